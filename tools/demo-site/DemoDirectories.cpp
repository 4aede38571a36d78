/*
 * Builds the example directories of the demo site as fixed data and writes them out as a directory
 * database in XML. MakeDirectories and MakeDamagedDirectories each fill a list once, and a
 * function-local static keeps it for later calls. AppendDirectory turns one directory into a
 * directory element with its variable conds and items, and each attribute value goes through
 * MarkupEscape with breaks written as references. DirdataXml wraps one or more lists in a comment
 * header and a root r element. DemoDirdataXml passes it the example list alone; DamagedDirdataXml
 * passes the example list followed by the damaged one.
 */
#include "demo-site/DemoDirectories.h"

namespace vantorel::demo {

namespace {

// Every text field item is built here with type edit. index picks among fields that share a name
// and is 0 unless given, as it is for the second form's email.
DemoItem Edit(std::string name, std::string value, int index = 0) {
    return DemoItem{std::move(name), index, "edit", std::move(value)};
}

std::vector<DemoDirectory> MakeDirectories() {
    // The section of the plain page and a category number both depend on the
    // profile: the first cond that matches wins, a cond without conditions is
    // the default.
    const DemoVariable section{"%section%",
                               {{"Computers", "Software", "computers-software"},
                                {"Computers", std::nullopt, "computers"},
                                {"Arts", std::nullopt, "arts"},
                                {std::nullopt, std::nullopt, "general"}}};
    // The last cond has both conditions empty (the braces give empty optionals), so a profile in
    // neither category gets the default "1".
    const DemoVariable catid{"%catid%",
                             {{"Computers", std::nullopt, "12"}, {"Arts", std::nullopt, "7"}, {{}, {}, "1"}}};
    // The url, title and description items that most directories share; with() copies them and
    // appends each directory's extra items after them.
    const std::vector<DemoItem> siteItems = {Edit("url", "#url#"), Edit("title", "#title#"),
                                             Edit("description", "#desc#")};
    // Takes the base list by value, so no use of it ever changes siteItems itself.
    auto with = [](std::vector<DemoItem> items, std::initializer_list<DemoItem> more) {
        items.insert(items.end(), more);
        return items;
    };

    std::vector<DemoDirectory> directories;
    directories.push_back(
        {kPlainDirectory,
         "/plain/%section%/submit.html",
         kSuccessText,
         {section, catid},
         with(siteItems, {Edit("keywords", "#keywords#"), Edit("email", "#email#"), Edit("owner", "#fname# #lname#"),
                          Edit("catid", "%catid%"), DemoItem{"agree", 0, "checkbox", "yes"}}),
         "/listings/search?site=#domain#"});
    // The page's first form also has a field named email; index 1 is the
    // submission form's, which is filled last and so is the form hooked.
    directories.push_back({kTwoFormsDirectory,
                           "/twoforms/submit.html",
                           kSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#", 1)}),
                           "/listings/nofollow?site=#domain#"});
    // The description item joins several profile fields around two line breaks; Attr keeps those
    // breaks as character references in the XML.
    directories.push_back(
        {kTextareaDirectory,
         "/textarea/submit.html",
         kSuccessText,
         {},
         {Edit("url", "#url#"), Edit("title", "#title#"),
          Edit("description", "#desc#\n\nContact: #fname# #lname# <#email#>"), Edit("keywords", "#keywords#")},
         "/listings/redirect?site=#domain#"});
    // A select list is left as it is, whatever the item says.
    directories.push_back(
        {kSelectDirectory,
         "/select/submit.html",
         kSuccessText,
         {},
         {Edit("url", "#url#"), Edit("title", "#title#"), DemoItem{"category", 0, "combobox", "#cat#"}}});
    directories.push_back({kOwnOnsubmitDirectory,
                           "/onsubmit/submit.html",
                           kSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#")})});
    directories.push_back(
        {kReactiveDirectory, "/reactive/submit.html", kSuccessText, {}, with(siteItems, {Edit("email", "#email#")})});
    // The delay query is built from kSlowAnswerMs, so the submit path ends in delay=2000.
    directories.push_back({kSlowDirectory,
                           "/slow/submit.html?delay=" + std::to_string(kSlowAnswerMs),
                           kSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#")})});
    directories.push_back({kVerySlowDirectory,
                           "/slow/submit.html?delay=" + std::to_string(kVerySlowAnswerMs) + "&stream=1",
                           kSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#")})});
    // Uses the plain page with a fixed section and a query that picks the reply. The success text
    // stays kSuccessText, which the rejected answer page does not contain.
    directories.push_back({kRejectingDirectory,
                           "/plain/general/submit.html?answer=rejected",
                           kSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#")})});
    // PlainSubmitPage posts this form to /answer/cafe, and the cafe page that AnswerPage writes
    // holds kCafeSuccessText, which is the success text listed here.
    directories.push_back({kCafeDirectory,
                           "/plain/general/submit.html?answer=cafe",
                           kCafeSuccessText,
                           {},
                           with(siteItems, {Edit("email", "#email#")})});
    // Has the section variable but no catid and no email item; owner is the only item it adds to
    // the shared ones.
    directories.push_back({kApostropheDirectory,
                           "/plain/%section%/submit.html",
                           kSuccessText,
                           {section},
                           with(siteItems, {Edit("owner", "#fname# #lname#")})});
    // Name, address and phone each go to a field of their own.
    directories.push_back({kCitationDirectory,
                           "/citation/submit.html",
                           kSuccessText,
                           {},
                           {Edit("company", "#company#"), Edit("street", "#street#"), Edit("city", "#city#"),
                            Edit("postcode", "#postcode#"), Edit("phone", "#phone#"), Edit("url", "#url#"),
                            Edit("title", "#title#"), Edit("hours", "#hours#")}});
    return directories;
}

// The same fields as the other directories; each page has lost something.
std::vector<DemoDirectory> MakeDamagedDirectories() {
    // All four damaged directories share this one item list, and none of them has a listing path.
    const std::vector<DemoItem> items = {Edit("url", "#url#"), Edit("title", "#title#"),
                                         Edit("description", "#desc#"), Edit("email", "#email#")};
    return {
        {kLostFieldDirectory, "/damaged/lost-field/submit.html", kSuccessText, {}, items},
        {kClosedDirectory, "/damaged/closed/submit.html", kSuccessText, {}, items},
        {kParkedDirectory, "/damaged/parked/", kSuccessText, {}, items},
        {kGoneDirectory, "/damaged/gone/submit.html", kSuccessText, {}, items},
    };
}

// Every attribute value in the database goes through this, with tabs and line breaks written as
// character references.
std::string Attr(const std::string& text) {
    return MarkupEscape(text, true);
}

// Submit and listing paths are joined to baseUrl by plain concatenation, and each path already
// starts with a slash.
void AppendDirectory(std::string& xml, const std::string& baseUrl, const DemoDirectory& directory) {
    xml += "  <directory name=\"" + Attr(directory.name) + "\"\n";
    xml += "             submiturl=\"" + Attr(baseUrl + directory.submitPath) + "\"\n";
    xml += "             onsubmit=\"" + Attr(directory.successText) + "\"";
    // An empty listingPath leaves the listingurl attribute out altogether.
    if (!directory.listingPath.empty()) {
        xml += "\n             listingurl=\"" + Attr(baseUrl + directory.listingPath) + "\"";
    }
    xml += ">\n";
    // Conds are written in list order, which the first-match rule depends on.
    for (const DemoVariable& variable : directory.variables) {
        xml += "    <variable name=\"" + Attr(variable.name) + "\">\n";
        for (const DemoCond& cond : variable.conds) {
            xml += "      <cond";
            // An absent category or subcategory leaves its attribute out, so a cond with neither
            // one is the unconditional default.
            if (cond.category) {
                xml += " category=\"" + Attr(*cond.category) + "\"";
            }
            if (cond.subcategory) {
                xml += " subcategory=\"" + Attr(*cond.subcategory) + "\"";
            }
            xml += " value=\"" + Attr(cond.value) + "\"/>\n";
        }
        xml += "    </variable>\n";
    }
    for (const DemoItem& item : directory.items) {
        xml += "    <item name=\"" + Attr(item.name) + "\" index=\"" + std::to_string(item.index) + "\" type=\"" +
               Attr(item.type) + "\" value=\"" + Attr(item.value) + "\"/>\n";
    }
    xml += "  </directory>\n";
}

} // namespace

// Built on the first call and kept for the life of the program; later calls return the same list.
const std::vector<DemoDirectory>& DemoDirectories() {
    static const std::vector<DemoDirectory> directories = MakeDirectories();
    return directories;
}

// Works byte by byte, so UTF-8 sequences pass through unchanged, because none of their bytes
// equals an escaped ASCII character.
std::string MarkupEscape(const std::string& text, bool breaksAsReferences) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\t':
        case '\n':
        case '\r':
            // The reference uses the character's code: a tab becomes &#9; and a line feed becomes
            // &#10;.
            if (breaksAsReferences) {
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
                break;
            }
            // Without breaksAsReferences, the break falls into the default case and is copied as
            // it is.
            [[fallthrough]];
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// `what` follows the header words "EXAMPLE directory database" directly, so it is either empty or
// starts with a space. The lists are written one after another in the order given.
std::string DirdataXml(const std::string& baseUrl, const char* what,
                       std::initializer_list<const std::vector<DemoDirectory>*> lists) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!--\n"
                      "  EXAMPLE directory database" +
                      std::string(what) +
                      ", written by the Vantorel demo site (vantorel-demo-site).\n"
                      "  Every directory below is an example page served by that site at " +
                      baseUrl +
                      ";\n"
                      "  none of them is a real web directory. For the demo and the tests only.\n"
                      "-->\n"
                      "<r>\n";
    for (const std::vector<DemoDirectory>* list : lists) {
        for (const DemoDirectory& directory : *list) {
            AppendDirectory(xml, baseUrl, directory);
        }
    }
    xml += "</r>\n";
    return xml;
}

} // namespace

std::string DemoDirdataXml(const std::string& baseUrl) {
    return DirdataXml(baseUrl, "", {&DemoDirectories()});
}

// Built once on the first call, the same way as DemoDirectories.
const std::vector<DemoDirectory>& DamagedDirectories() {
    static const std::vector<DemoDirectory> directories = MakeDamagedDirectories();
    return directories;
}

std::string DamagedDirdataXml(const std::string& baseUrl) {
    return DirdataXml(baseUrl, " (a damaged copy, for the submission page check)",
                      {&DemoDirectories(), &DamagedDirectories()});
}

} // namespace vantorel::demo
