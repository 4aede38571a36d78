#pragma once

// The properties the import's fuzzers hold the list reader and the form
// analysis to, shared with the replay of their corpora in the tests. Each
// returns what went wrong, or an empty text.

#include "import/DirectoryList.h"
#include "import/FieldRules.h"
#include "import/FormMapping.h"
#include "import/PageForms.h"
#include "platform/AddressText.h"

#include <algorithm>
#include <string>

namespace vantorel::fuzz {

// Any bytes as a list: every address is a non-empty text without surrounding
// spaces on a line of the file, and what it normalises to is a web address
// or nothing.
inline std::string CheckDirectoryList(const std::string& bytes) {
    const DirectoryList list = ParseDirectoryList(bytes);
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                       std::count(bytes.begin(), bytes.end(), '\r')) + 1;
    if (list.addresses.size() > kMaxListedAddresses) {
        return "more addresses than a list may hold";
    }
    for (const ListedAddress& address : list.addresses) {
        if (address.text.empty() || address.text.front() == ' ' || address.text.back() == ' ') {
            return "an empty or untrimmed address";
        }
        if (address.line == 0 || address.line > lines) {
            return "an address on line " + std::to_string(address.line) + " of " + std::to_string(lines);
        }
        const std::string normal = NormaliseListedAddress(address.text);
        if (!normal.empty() && !IsWebAddress(normal)) {
            return "\"" + normal + "\" is not a web address";
        }
    }
    return {};
}

// Any bytes as a page: the summary stays within its limits, the form chosen
// is one of the page's submission forms, and its mapping fills only fields
// of that form that the import may fill, with confidences between 0 and 1.
inline std::string CheckFormAnalysis(const std::string& bytes) {
    const PageSummary page = SummarisePage(bytes);
    if (page.forms.size() > kMaxSummaryForms || page.links.size() > kMaxSummaryLinks) {
        return "the summary holds more than its limits";
    }
    for (const PageLink& link : page.links) {
        if (SubmissionLinkScore(link) < 0) {
            return "a negative link score";
        }
    }
    const std::optional<std::size_t> chosen = ChooseSubmissionForm(page);
    if (!chosen) {
        return {};
    }
    if (*chosen >= page.forms.size() || ClassifyForm(page.forms[*chosen]) != FormKind::Submission) {
        return "the chosen form is not a submission form";
    }
    const PageForm& form = page.forms[*chosen];
    if (form.fields.size() > kMaxSummaryFields) {
        return "a form holds more fields than its limit";
    }
    static const FamilyStore families;
    const FormMapping mapping = MapForm(form, families);
    for (const MappedField& mapped : mapping.fields) {
        if (mapped.confidence < 0 || mapped.confidence > 1) {
            return "a confidence outside 0 to 1";
        }
        const auto field = std::find_if(form.fields.begin(), form.fields.end(), [&](const FormField& f) {
            return f.key == mapped.name && f.index == mapped.index;
        });
        if (mapping.mappedBy == "rules" && (field == form.fields.end() || IsNeverFilled(*field))) {
            return "the rules fill " + mapped.name + ", which the form does not let them fill";
        }
    }
    return {};
}

} // namespace vantorel::fuzz
