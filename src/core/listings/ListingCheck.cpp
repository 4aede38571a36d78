#include "listings/ListingCheck.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "automation/Placeholders.h"
#include "checks/PageFetcher.h"
#include "net/CurlUrl.h"
#include "util/AsciiCase.h"
#include "util/ReplaceAll.h"

namespace vantorel {
namespace {

// Deleter that lets a unique_ptr own a parsed document and free it with xmlFreeDoc.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// Deleter for the strings libxml2 allocates for attribute values and text content.
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

using Url = std::optional<CurlUrl>;

// One part of the address, empty when it has none.
std::string Part(const CurlUrl& url, CURLUPart part) {
    // Get yields no value for a part the address lacks, so callers cannot tell an absent part from
    // an empty one.
    return url.Get(part).value_or(std::string());
}

// The parsed address when it is an http or https one.
Url ParseHttp(const std::string& address) {
    CurlUrl url;
    if (!url.Set(address)) {
        return std::nullopt;
    }
    const std::string scheme = AsciiLower(Part(url, CURLUPART_SCHEME));
    return scheme == "http" || scheme == "https" ? Url(std::move(url)) : std::nullopt;
}

// A host in the form hosts compare in: lower case, no trailing dot.
std::string HostKey(std::string host) {
    // Callers compare hosts after this, so "Dir.Org." and "dir.org" count as the same host.
    host = AsciiLower(host);
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

std::string WithoutWww(const std::string& host) {
    return host.rfind("www.", 0) == 0 ? host.substr(4) : host;
}

// Empty for any address that is not parseable http or https.
std::string HostOf(const std::string& address) {
    const Url url = ParseHttp(address);
    return url ? HostKey(Part(*url, CURLUPART_HOST)) : std::string();
}

bool IsSiteHost(const std::string& host, const std::string& siteDomain) {
    return !siteDomain.empty() && (host == siteDomain || host == "www." + siteDomain);
}

// Returns -1 for a byte that is not a hex digit, which PercentDecode treats as a malformed escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Form-style decoding: "a%2Fb+c" gives "a/b c"; a '%' not followed by two hex digits, as in "%zz"
// or a trailing "%4", is kept as it stands.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Keeps only the RFC 3986 unreserved bytes and escapes every other byte as upper-case %XX, each
// UTF-8 byte separately: a space gives "%20", and a two-byte character gives two escapes.
std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// Whether a query value names the site: an address on its host, or the bare
// host with or without a path ("example.com/page").
bool ValueNamesSite(const std::string& value, const std::string& siteDomain) {
    // Expects siteDomain in lower case, as SiteDomain returns it; only the value is lower-cased
    // here.
    const std::string lower = AsciiLower(value);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) {
        return IsSiteHost(HostOf(value), siteDomain);
    }
    // Without a scheme, the host must be followed by the end of the value or by one of "/:?#", so
    // "example.company.org" does not name "example.com".
    for (const std::string& host : {siteDomain, "www." + siteDomain}) {
        if (lower.rfind(host, 0) == 0 &&
            (lower.size() == host.size() || std::strchr("/:?#", lower[host.size()]) != nullptr)) {
            return true;
        }
    }
    return false;
}

// libxml2 hands out strings as unsigned char; this only reinterprets the pointer.
const char* Text(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// An absent attribute and an empty one both give "", which callers treat alike.
std::string AttributeValue(const xmlNode& element, const char* name) {
    std::unique_ptr<xmlChar, XmlCharFree> value(xmlGetNoNsProp(&element, reinterpret_cast<const xmlChar*>(name)));
    return value ? Text(value.get()) : "";
}

// The text of the element and of all its descendants, concatenated; used as a link's label.
std::string ContentOf(const xmlNode& element) {
    std::unique_ptr<xmlChar, XmlCharFree> value(xmlNodeGetContent(&element));
    return value ? Text(value.get()) : "";
}

// Splits at any one of the separator bytes, drops empty pieces and lower-cases each piece: "a&&B"
// with "&" gives {"a", "b"}.
std::vector<std::string> Tokens(const std::string& text, const char* separators) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!token.empty()) {
            tokens.push_back(AsciiLower(token));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return tokens;
}

// The output order is fixed whatever the attribute's order: "Sponsored NoFollow" gives "nofollow
// sponsored", and a rel with none of the three, such as "noopener", gives "follow".
std::string RelOf(const std::string& rel) {
    const std::vector<std::string> tokens = Tokens(rel, " \t\r\n\f");
    std::string kinds;
    for (const char* kind : {"nofollow", "ugc", "sponsored"}) {
        if (std::find(tokens.begin(), tokens.end(), kind) != tokens.end()) {
            kinds += (kinds.empty() ? "" : " ") + std::string(kind);
        }
    }
    return kinds.empty() ? "follow" : kinds;
}

// Letters and digits, ASCII in lower case; other bytes of UTF-8 kept.
std::string Folded(const std::string& text) {
    std::string out;
    for (char c : AsciiLower(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || byte >= 0x80) {
            out += c;
        }
    }
    return out;
}

// Cuts at the first '#'; an address without one comes back whole.
std::string WithoutFragment(const std::string& address) {
    return address.substr(0, address.find('#'));
}

// The elements of the document, depth first, without recursion: a page may
// nest deeper than a stack should.
template <typename Visit> void ForEachElement(xmlNode* root, Visit visit) {
    std::vector<xmlNode*> stack;
    for (xmlNode* node = root; node != nullptr; node = node->next) {
        stack.push_back(node);
    }
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        visit(*node);
        std::vector<xmlNode*> children;
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            children.push_back(child);
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

} // namespace

std::string SiteDomain(const std::string& siteUrl) {
    std::string address = siteUrl;
    const std::size_t first = address.find_first_not_of(" \t\r\n");
    address = first == std::string::npos ? std::string() : address.substr(first);
    // On an all-blank address the string is already empty, and npos + 1 wraps to 0, so the erase
    // does nothing.
    address.erase(address.find_last_not_of(" \t\r\n") + 1);
    if (address.find("://") == std::string::npos) {
        // "example.com" and "example.com:8080/x" are sites; "mailto:..." is not.
        const std::size_t colon = address.find(':');
        // Everything before the colon must be made of scheme characters: "mailto:a@b" ends at the
        // colon followed by 'a' and gives "", while "example.com:8080" has a digit after the colon
        // and is read as a host with a port.
        const std::size_t schemeEnd = address.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
        if (colon != std::string::npos && schemeEnd == colon &&
            (colon + 1 == address.size() || address[colon + 1] < '0' || address[colon + 1] > '9')) {
            return {};
        }
        address = "http://" + address;
    }
    return WithoutWww(HostOf(address));
}

// Setting a relative link on a handle that already holds the base makes CurlUrl resolve it against
// that base; CURLU_URLENCODE escapes bytes such as spaces that cannot stand in an address.
std::string ResolveAddress(const std::string& base, const std::string& link) {
    Url url = ParseHttp(base);
    if (!url) {
        return {};
    }
    // Spaces and controls around an address are not part of it, as browsers read it.
    std::string trimmed = link;
    const std::size_t first = trimmed.find_first_not_of(" \t\r\n\f");
    trimmed = first == std::string::npos ? std::string() : trimmed.substr(first);
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n\f") + 1);
    if (!url->Set(trimmed, CURLU_URLENCODE)) {
        return {};
    }
    const std::string scheme = AsciiLower(Part(*url, CURLUPART_SCHEME));
    // Resolution can yield another scheme, for example from "mailto:" or "javascript:" links; such
    // links are dropped here.
    if (scheme != "http" && scheme != "https") {
        return {};
    }
    return Part(*url, CURLUPART_URL);
}

SiteLinkKind MatchSiteLink(const std::string& address, const std::string& siteDomain,
                           const std::string& directoryHost) {
    const Url url = ParseHttp(address);
    if (!url || siteDomain.empty()) {
        return SiteLinkKind::None;
    }
    const std::string host = HostKey(Part(*url, CURLUPART_HOST));
    if (IsSiteHost(host, siteDomain)) {
        return SiteLinkKind::Direct;
    }
    const std::string directory = WithoutWww(HostKey(directoryHost));
    if (directory.empty() || WithoutWww(host) != directory) {
        return SiteLinkKind::None;
    }
    for (const std::string& pair : Tokens(Part(*url, CURLUPART_QUERY), "&;")) {
        const std::size_t equals = pair.find('=');
        const std::string value = PercentDecode(equals == std::string::npos ? pair : pair.substr(equals + 1));
        if (ValueNamesSite(value, siteDomain)) {
            return SiteLinkKind::Redirect;
        }
    }
    return SiteLinkKind::None;
}

ListingPageFindings AnalyseListingPage(std::string_view html, const std::string& pageUrl,
                                       const std::string& siteDomain) {
    ListingPageFindings findings;
    if (html.empty()) {
        return findings;
    }
    // Broken markup is recovered rather than rejected, nothing is fetched from the network, and
    // parser errors and warnings are not printed.
    constexpr int kOptions =
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT;
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, kOptions));
    // A page the parser cannot read gives findings with nothing found.
    if (!doc) {
        return findings;
    }
    // The first base element with an address decides how the others resolve.
    std::string base = pageUrl;
    bool haveBase = false;
    ForEachElement(doc->children, [&](const xmlNode& element) {
        if (!haveBase && std::strcmp(Text(element.name), "base") == 0) {
            const std::string href = AttributeValue(element, "href");
            // A base whose address does not resolve is ignored, and a later base element may still
            // be taken.
            const std::string resolved = href.empty() ? std::string() : ResolveAddress(pageUrl, href);
            if (!resolved.empty()) {
                base = resolved;
                haveBase = true;
            }
        }
    });
    const std::string pageHost = HostOf(pageUrl);
    // Seeded with the page's own address so that links back to the page itself never become pages
    // to visit.
    std::set<std::string> seenOwn{WithoutFragment(pageUrl)};
    ForEachElement(doc->children, [&](const xmlNode& element) {
        const char* name = Text(element.name);
        if (std::strcmp(name, "meta") == 0) {
            // Several robots metas add up; "none" sets both noindex and nofollow.
            if (AsciiLower(AttributeValue(element, "name")) == "robots") {
                for (const std::string& token : Tokens(AttributeValue(element, "content"), ", \t\r\n")) {
                    findings.noindex = findings.noindex || token == "noindex" || token == "none";
                    findings.nofollow = findings.nofollow || token == "nofollow" || token == "none";
                }
            }
            return;
        }
        if (std::strcmp(name, "link") == 0) {
            const std::vector<std::string> rel = Tokens(AttributeValue(element, "rel"), " \t\r\n\f");
            // Only the first canonical that resolves is kept; one with an unresolvable href leaves
            // canonical empty, so a later one can still fill it.
            if (findings.canonical.empty() && std::find(rel.begin(), rel.end(), "canonical") != rel.end()) {
                findings.canonical = ResolveAddress(base, AttributeValue(element, "href"));
            }
            return;
        }
        if (std::strcmp(name, "a") != 0 && std::strcmp(name, "area") != 0) {
            return;
        }
        const std::string href = AttributeValue(element, "href");
        const std::string address = href.empty() ? std::string() : ResolveAddress(base, href);
        if (address.empty()) {
            return;
        }
        // Redirects are recognised by the host of pageUrl, the page actually fetched, not by the
        // base element's host.
        const SiteLinkKind kind = MatchSiteLink(address, siteDomain, pageHost);
        // Links to the site are kept each time they appear and never become own links.
        if (kind != SiteLinkKind::None) {
            findings.links.push_back(SiteLink{address, kind, RelOf(AttributeValue(element, "rel"))});
            return;
        }
        const std::string own = WithoutFragment(address);
        if (!pageHost.empty() && WithoutWww(HostOf(own)) == WithoutWww(pageHost) && seenOwn.insert(own).second) {
            findings.ownLinks.emplace_back(own, ContentOf(element));
        }
    });
    return findings;
}

// Matching is a substring test on the folded address (percent-decoded first) or label, so category
// "Home" also matches "/homepage/".
bool IsCategoryLink(const std::string& address, const std::string& text, const std::string& category,
                    const std::string& subcategory) {
    const std::string wantCategory = Folded(category);
    const std::string wantSubcategory = Folded(subcategory);
    // With neither a category nor a subcategory, every link qualifies.
    if (wantCategory.empty() && wantSubcategory.empty()) {
        return true;
    }
    const std::string decoded = Folded(PercentDecode(address));
    const std::string label = Folded(text);
    for (const std::string& want : {wantCategory, wantSubcategory}) {
        if (!want.empty() && (decoded.find(want) != std::string::npos || label.find(want) != std::string::npos)) {
            return true;
        }
    }
    return false;
}

std::string ResolveListingAddress(const std::string& address, const CProfile& profile) {
    // Only kListingAddressPlaceholders: any other placeholder stays as it is
    // written (and the database check reports it).
    const std::pair<std::string_view, std::string> values[] = {
        {"#domain#", SiteDomain(profile.m_strUrl)},
        {"#url#", profile.m_strUrl},
        {"#cat#", profile.m_strCategory},
        {"#subcat#", profile.m_strSubcategory},
    };
    // Ties this table to kListingAddressPlaceholders: adding a placeholder there fails to compile
    // until a value is added here.
    static_assert(sizeof values / sizeof values[0] == kListingAddressPlaceholders.size(),
                  "a value for each placeholder a listing address takes");
    std::string text = address;
    for (const auto& [placeholder, value] : values) {
        if (text.find(placeholder) != std::string::npos) {
            text = ReplaceAllOccurrences(text, std::string(placeholder), PercentEncode(value));
        }
    }
    return text;
}

std::vector<ListingTarget> BuildListingTargets(CDirectoryDatabase& database, const CProfile& profile,
                                               MessageCollector& messages) {
    std::vector<std::string> names;
    database.GetDirectoryNames(names);
    std::vector<ListingTarget> targets;
    std::set<std::string> listed;
    for (const std::string& name : names) {
        // Only sent directories are kept, and a name the database lists twice is kept once.
        if (profile.m_sentDirectories.count(name) == 0 || !listed.insert(name).second) {
            continue;
        }
        // Cleared for each directory so that its notes hold only messages collected during its own
        // lookups.
        messages.Clear();
        ListingTarget target;
        target.directory = name;
        target.category = profile.m_strCategory;
        target.subcategory = profile.m_strSubcategory;
        target.submitAddress = database.GetDirectorySubmitPage(name, profile.m_strCategory, profile.m_strSubcategory);
        if (std::optional<std::string> listing =
                database.GetDirectoryListingPage(name, profile.m_strCategory, profile.m_strSubcategory)) {
            target.listingAddress = ResolveListingAddress(*listing, profile);
        }
        for (const ShownMessage& message : messages.Messages()) {
            // A message becomes "text: caption", or only its text without a caption; repeated
            // notes are kept once.
            std::string note = message.caption.empty() ? message.text : message.text + ": " + message.caption;
            if (std::find(target.notes.begin(), target.notes.end(), note) == target.notes.end()) {
                target.notes.push_back(std::move(note));
            }
        }
        targets.push_back(std::move(target));
    }
    // Sent directories the database no longer lists get no addresses, so Run finishes them as
    // Unknown with "no address to look at".
    for (std::string_view sent : profile.m_sentDirectories) {
        if (listed.count(std::string(sent)) == 0) {
            ListingTarget target;
            target.directory = std::string(sent);
            target.notes.push_back("the directory database no longer lists this directory");
            targets.push_back(std::move(target));
        }
    }
    return targets;
}

// Unknown and any value outside the enum fall through to "could not check".
const char* ListingStatusName(ListingStatus status) {
    switch (status) {
    case ListingStatus::Live:
        return "live";
    case ListingStatus::NotFound:
        return "not found";
    case ListingStatus::Unknown:
        break;
    }
    return "could not check";
}

namespace {

// The root of the submission page's site: its scheme, host and port.
std::string SiteRoot(const std::string& submitAddress) {
    Url url = ParseHttp(submitAddress);
    if (!url) {
        return {};
    }
    for (CURLUPart part : {CURLUPART_PATH, CURLUPART_QUERY, CURLUPART_FRAGMENT, CURLUPART_USER,
                           CURLUPART_PASSWORD}) {
        url->Clear(part);
    }
    return Part(*url, CURLUPART_URL);
}

// Only 404 and 410 mean the page is gone; any other error status leaves the result Unknown.
bool IsGone(long httpStatus) {
    return httpStatus == 404 || httpStatus == 410;
}

// One directory's check in progress.
struct DirectoryCheck {
    std::vector<std::string> pages;                 // in the order they are judged: listing or root first
    std::vector<std::optional<ListingPageFindings>> found; // per page, once read
    std::size_t pending = 0;
    bool searching = false; // the site root and its category pages, not a listing page
};

class ListingRun {
public:
    // The queue's callback holds this, so the object must stay in place until the queue has run;
    // RunListingChecks keeps it as a temporary for the whole call.
    ListingRun(const std::vector<ListingTarget>& targets, const std::string& siteUrl, const PageCheckOptions& options)
        : m_targets(targets), m_domain(SiteDomain(siteUrl)), m_options(options), m_checks(targets.size()),
          m_queue(options, [this](std::size_t tag, FetchedPage page) { OnPage(tag, std::move(page)); }) {
        m_results.resize(targets.size());
    }

    std::vector<ListingResult> Run() {
        for (std::size_t i = 0; i < m_targets.size(); ++i) {
            const ListingTarget& target = m_targets[i];
            ListingResult& result = m_results[i];
            result.directory = target.directory;
            result.notes = target.notes;
            // Without a host to look for, every directory finishes as Unknown and nothing is
            // fetched.
            if (m_domain.empty()) {
                Finish(i, ListingStatus::Unknown, FetchFailure::Address, "the profile's URL has no host to look for");
                continue;
            }
            DirectoryCheck& check = m_checks[i];
            check.searching = target.listingAddress.empty();
            // With a listing address only that page is read; otherwise the search starts at the
            // submission site's root.
            const std::string first = check.searching ? SiteRoot(target.submitAddress) : target.listingAddress;
            if (first.empty()) {
                Finish(i, ListingStatus::Unknown, FetchFailure::Address,
                       target.submitAddress.empty() ? "no address to look at" : "not an http or https address");
                continue;
            }
            result.listingAddress = first;
            AddPage(i, first);
        }
        // OnPage fills m_results as the queue hands pages back; they are returned once the queue's
        // Run returns.
        m_queue.Run();
        return std::move(m_results);
    }

private:
    // A tag is an index into m_tags, numbered across all directories, and maps a fetched page back
    // to its directory and its page index.
    void AddPage(std::size_t directory, const std::string& address) {
        DirectoryCheck& check = m_checks[directory];
        check.pages.push_back(address);
        check.found.emplace_back();
        ++check.pending;
        m_tags.emplace_back(directory, check.pages.size() - 1);
        m_queue.Add(address, m_tags.size() - 1);
    }

    void OnPage(std::size_t tag, FetchedPage page) {
        const auto [directory, index] = m_tags[tag];
        DirectoryCheck& check = m_checks[directory];
        ListingResult& result = m_results[directory];
        --check.pending;
        // The first cancelled page marks the directory done as Unknown; Finish is not called, so
        // progress does not count it, and later cancelled pages of the directory change nothing.
        if (page.failure == FetchFailure::Cancelled) {
            if (!m_done[directory]) {
                m_done[directory] = true;
                result.status = ListingStatus::Unknown;
                result.failure = FetchFailure::Cancelled;
                result.detail = "cancelled";
            }
            return;
        }
        ++result.pages;
        // A page counts as read when the fetch succeeded with a status below 400.
        const bool read = page.failure == FetchFailure::None && page.httpStatus < 400;
        // A failed first page ends the directory: 404 or 410 give NotFound, another status gives
        // Unknown with "HTTP status 500"-style detail, and a fetch failure keeps its own failure
        // and detail.
        if (index == 0 && !read) {
            // The listing page, or the site root, is where everything starts.
            const bool gone = page.failure == FetchFailure::None && IsGone(page.httpStatus);
            Finish(directory, gone ? ListingStatus::NotFound : ListingStatus::Unknown,
                   page.failure == FetchFailure::None ? FetchFailure::Http : page.failure,
                   page.failure == FetchFailure::None ? "HTTP status " + std::to_string(page.httpStatus)
                                                      : page.detail);
            return;
        }
        if (read) {
            // The address after redirects is the base for relative links, since that is where the
            // page ended up.
            const std::string pageUrl = page.finalUrl.empty() ? page.address : page.finalUrl;
            check.found[index] = AnalyseListingPage(page.body, pageUrl, m_domain);
            // Only a searched root without links to the site is expanded, so category pages are
            // one level deep and are never expanded themselves.
            if (index == 0 && check.searching && check.found[0]->links.empty()) {
                const ListingTarget& target = m_targets[directory];
                for (const auto& [address, text] : check.found[0]->ownLinks) {
                    // The cap counts the root as well, so with kMaxListingPages at 20 at most 19
                    // category pages are added.
                    if (check.pages.size() >= kMaxListingPages) {
                        break;
                    }
                    if (IsCategoryLink(address, text, target.category, target.subcategory)) {
                        AddPage(directory, address);
                    }
                }
            }
        }
        // Pages added just above raised pending before this test, so Judge waits for them.
        if (check.pending == 0) {
            Judge(directory);
        }
    }

    // Runs only when the directory's first page was read, since a failed first page finishes
    // earlier and queues nothing more; with no page holding links, page 0 is chosen and its
    // findings exist.
    void Judge(std::size_t directory) {
        DirectoryCheck& check = m_checks[directory];
        ListingResult& result = m_results[directory];
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < check.pages.size(); ++i) {
            if (check.found[i] && !check.found[i]->links.empty()) {
                chosen = i;
                break;
            }
        }
        const ListingPageFindings& findings = *check.found[chosen];
        result.listingAddress = check.pages[chosen];
        result.links = findings.links;
        result.noindex = findings.noindex;
        result.nofollow = findings.nofollow;
        result.canonical = findings.canonical;
        // Live when the chosen page holds any link to the site, otherwise NotFound.
        Finish(directory, result.links.empty() ? ListingStatus::NotFound : ListingStatus::Live, FetchFailure::None, "");
    }

    // Each call counts one more finished directory and reports it against the total number of
    // targets.
    void Finish(std::size_t directory, ListingStatus status, FetchFailure failure, std::string detail) {
        ListingResult& result = m_results[directory];
        result.status = status;
        result.failure = failure;
        result.detail = std::move(detail);
        m_done[directory] = true;
        ++m_finished;
        if (m_options.onProgress) {
            m_options.onProgress(m_finished, m_targets.size());
        }
    }

    const std::vector<ListingTarget>& m_targets;
    const std::string m_domain;
    const PageCheckOptions& m_options;
    std::vector<DirectoryCheck> m_checks;
    std::vector<ListingResult> m_results;
    std::vector<std::pair<std::size_t, std::size_t>> m_tags; // tag: directory and page
    // Initialised from m_targets, which is declared earlier and so is already bound when this
    // runs.
    std::vector<bool> m_done = std::vector<bool>(m_targets.size(), false);
    std::size_t m_finished = 0;
    // Declared last, so it is built after, and destroyed before, the members its callback touches.
    PageFetchQueue m_queue;
};

} // namespace

// The temporary ListingRun lives until Run returns, so its callback never refers to a destroyed
// object.
std::vector<ListingResult> RunListingChecks(const std::vector<ListingTarget>& targets, const std::string& siteUrl,
                                            const PageCheckOptions& options) {
    return ListingRun(targets, siteUrl, options).Run();
}

} // namespace vantorel
