#include "checks/PageCheck.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "checks/HtmlPage.h"

namespace vantorel {
namespace {

using html::AttributeValue;
using html::IsNamedByName;
using html::Text;

// Texts that parking services and registrars put on the pages of domains that
// no longer host a site. Compared with the page in lower case.
const char* const kParkedSigns[] = {
    "this domain is for sale",
    "this domain may be for sale",
    "buy this domain",
    "domain is parked",
    "this domain has been parked",
    "parked free, courtesy of",
    "this domain name has expired",
    "this domain has expired",
    "domain has been suspended",
    "this site has been closed",
    "this directory is closed",
    "sedoparking.com",
    "parkingcrew.net",
    "bodis.com",
    "hugedomains.com",
};

} // namespace

std::string ParkedDomainSign(std::string_view html) {
    std::string lower(html);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const char* sign : kParkedSigns) {
        if (lower.find(sign) != std::string::npos) {
            return sign;
        }
    }
    return {};
}

namespace {

// How many elements of the document each name or id names, counting an
// element whose id and name are equal once; and whether there is a form.
struct ElementIndex {
    std::map<std::string, std::size_t, std::less<>> counts;
    bool hasForm = false;

    void Add(const xmlNode& element) {
        const char* name = Text(element.name);
        hasForm = hasForm || std::strcmp(name, "form") == 0;
        const std::string id = AttributeValue(element, "id");
        const std::string named = IsNamedByName(name) ? AttributeValue(element, "name") : std::string();
        if (!id.empty()) {
            ++counts[id];
        }
        if (!named.empty() && named != id) {
            ++counts[named];
        }
    }

    void AddTree(const xmlNode* first) {
        for (const xmlNode* node = first; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE) {
                Add(*node);
                AddTree(node->children);
            }
        }
    }
};

} // namespace

PageAnalysis AnalysePage(std::string_view html, const FillPlan& plan) {
    PageAnalysis analysis;
    analysis.parkedSign = ParkedDomainSign(html);
    ElementIndex index;
    if (const html::DocPtr doc = html::ParsePage(html)) {
        index.AddTree(doc->children);
    }
    analysis.hasForm = index.hasForm;
    for (const FillStep& step : plan) {
        ItemCheck item;
        item.name = step.name;
        item.index = step.index;
        const auto found = index.counts.find(step.name);
        item.candidates = found != index.counts.end() ? found->second : 0;
        item.found = step.index >= 0 && static_cast<std::size_t>(step.index) < item.candidates;
        analysis.items.push_back(std::move(item));
    }
    return analysis;
}

} // namespace vantorel
