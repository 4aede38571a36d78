#pragma once

// The example directories of the demo site and the directory database that
// describes them. Shared by the site, its executable and the tests.

#include <optional>
#include <string>
#include <vector>

namespace vantorel::demo {

// Names of the example directories, for tests that choose one.
inline constexpr const char* kPlainDirectory = "Demo Plain Directory";
inline constexpr const char* kTwoFormsDirectory = "Demo Two Forms Directory";
inline constexpr const char* kTextareaDirectory = "Demo Textarea Directory";
inline constexpr const char* kSelectDirectory = "Demo Select Directory";
inline constexpr const char* kOwnOnsubmitDirectory = "Demo Own Onsubmit Directory";
inline constexpr const char* kReactiveDirectory = "Demo Reactive Directory";
inline constexpr const char* kSlowDirectory = "Demo Slow Directory";
inline constexpr const char* kVerySlowDirectory = "Demo Very Slow Directory";
inline constexpr const char* kRejectingDirectory = "Demo Rejecting Directory";
inline constexpr const char* kCafeDirectory = "Demo Caf\xC3\xA9 Directory";
inline constexpr const char* kApostropheDirectory = "Demo Joe's Links";
// A local business listing: its items take the profile's custom fields
// #company#, #street#, #city#, #postcode#, #phone# and #hours#.
inline constexpr const char* kCitationDirectory = "Demo Citation Directory";

// The directories that only the damaged copy of the database lists: their
// pages went wrong the ways a real directory's page does, for the submission
// page check to find. The check shows them as "fields missing", "no form",
// "dead" (a parked domain) and "dead" (404).
inline constexpr const char* kLostFieldDirectory = "Demo Lost Field Directory";
inline constexpr const char* kClosedDirectory = "Demo Closed Directory";
inline constexpr const char* kParkedDirectory = "Demo Parked Directory";
inline constexpr const char* kGoneDirectory = "Demo Gone Directory";

// What the answer pages say. The accepting answers hold their success text;
// the rejecting answer holds neither.
inline constexpr const char* kSuccessText = "your site has been added to the review queue";
// What the answer of the directory that the demo database does not list says.
inline constexpr const char* kUnlistedSuccessText = "Thanks! Your suggestion was received and will be reviewed.";
inline constexpr const char* kCafeSuccessText = "Merci, votre site a \xC3\xA9t\xC3\xA9 re\xC3\xA7u";
// The Latin-1 answers hold this text in ISO-8859-1 ("\xE9" for "é"); here it is
// in UTF-8, as a directory database gives it.
inline constexpr const char* kLatin1SuccessText = "Merci, votre site a \xC3\xA9t\xC3\xA9 ajout\xC3\xA9";

// How long the slow directories take to answer.
inline constexpr int kSlowAnswerMs = 2000;
inline constexpr int kVerySlowAnswerMs = 10000;

struct DemoCond {
    std::optional<std::string> category;
    std::optional<std::string> subcategory;
    std::string value;
};

struct DemoVariable {
    std::string name;
    std::vector<DemoCond> conds;
};

struct DemoItem {
    std::string name;
    int index = 0;
    std::string type; // "edit", "combobox" or "checkbox"
    std::string value;
};

struct DemoDirectory {
    std::string name;
    std::string submitPath; // path and query on the site; may hold variable names
    std::string successText;
    std::vector<DemoVariable> variables;
    std::vector<DemoItem> items;
    // Path and query of the page that shows the sites this directory
    // accepted (its listingurl); empty: the directory has none.
    std::string listingPath = {};
};

// The example directories, in list order.
const std::vector<DemoDirectory>& DemoDirectories();

// A directory database (dirdata.xml) listing the example directories, their
// pages at `baseUrl` (say "http://127.0.0.1:8080"), with a comment marking it as
// an example.
std::string DemoDirdataXml(const std::string& baseUrl);

// The damaged directories, in list order (see kLostFieldDirectory).
const std::vector<DemoDirectory>& DamagedDirectories();

// A damaged copy of the demo's database: every example directory as
// DemoDirdataXml lists it, then the damaged directories.
std::string DamagedDirdataXml(const std::string& baseUrl);

// Escapes text for HTML or XML content and attribute values in quotes: & < > " '.
// With `breaksAsReferences`, tabs and line breaks become character references
// as well, which an XML parser hands back unchanged inside an attribute value
// (it would turn them into spaces otherwise).
std::string MarkupEscape(const std::string& text, bool breaksAsReferences = false);

} // namespace vantorel::demo
