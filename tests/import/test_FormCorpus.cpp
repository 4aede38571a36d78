// The import's field mapping over a corpus of submission pages rebuilt from
// the public forms of web directory scripts, in several languages: for each
// page the form a person would submit and the profile value a person would
// put in each field the user can type into. The pages (tests/import/corpus)
// are our own; each reproduces the field names, ids, labels, types, hidden
// fields, captchas and the search or login forms beside them as the script
// renders them.

#include "import/FieldRules.h"
#include "import/FormMapping.h"
#include "import/PageForms.h"
#include "support/ProjectPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace vantorel {
namespace {

// One saved page of the corpus and what a person would do with it.
struct CorpusPage {
    const char* file;
    const char* script;   // the directory script whose form the page reproduces
    const char* language;
    // An index into the page's forms in the order SummarisePage returns them. With -1,
    // ChooseSubmissionForm must return nothing.
    int form;             // the form a person submits; -1: none can be mapped (built by script)
    // Every field of that form the user can type into, "name=value", split
    // by "|"; an empty value: a person leaves it alone; "!": a captcha, never
    // filled.
    const char* expected;
};

// Values use profile placeholders such as #title# and #url#, and "#fname# #lname#" joins two of
// them. A field listed with an empty value counts as right only when the mapping leaves it empty.
// Every typeable, named field of the chosen form must appear here, or the test fails.
const CorpusPage kCorpus[] = {
    {"phpld2-gpl.html", "phpLD 2 (GPL Link Directory)", "English", 1,
     "TITLE=#title#|URL=#url#|DESCRIPTION=#desc#|TITLE1=|URL1=|DESCRIPTION1=|TITLE2=|URL2=|DESCRIPTION2=|"
     "OWNER_NAME=#fname# #lname#|OWNER_EMAIL=#email#|RECPR_URL=|RECPR_TEXT=|g-recaptcha-response=!"},
    {"phpld3-scriptmind.html", "phpLD 3 (ScriptMind Links)", "English", 2,
     "TITLE=#title#|URL=#url#|TITLE1=|URL1=|TITLE2=|URL2=|DESCRIPTION=#desc#|OWNER_NAME=#fname# #lname#|"
     "OWNER_EMAIL=#email#|RECPR_URL=|RECPR_TEXT="},
    {"phpld3-nl.html", "phpLD 3 (Dutch language pack)", "Dutch", 1,
     "TITLE=#title#|URL=#url#|DESCRIPTION=#desc#|META_KEYWORDS=#keywords#|OWNER_NAME=#fname# #lname#|"
     "OWNER_EMAIL=#email#|RECPR_URL=|CAPTCHA=!"},
    {"qlwebds.html", "qlWebDS Pro", "English", 1,
     "title=#title#|left=|url=#url#|title1=|url1=|description_short=#desc#|left1=|description=#desc#|left2=|"
     "keywords=#keywords#|left3=|reciprocal=|my_reciprocal=|company=|email=#email#|facebook_url=|twitter_url=|"
     "youtube_url=|embedded_video_title=|embedded_video_code=|product=|address=|city=|state=|zip=|tel=|fax=|note=|"
     "captcha=!"},
    {"arfooo-fr.html", "Arfooo", "French", 1,
     "categoryId=|proposalForCategory=|webmasterEmail=#email#|siteTitle=#title#|url=#url#|rssTitle=|rssFeedOfSite=|"
     "description=#desc#|address=|zipCode=|city=|country=|phoneNumber=|faxNumber=|proposalForKeywords=#keywords#|"
     "returnBond=|backLinkCode1=|captchaCode=!"},
    {"arfooo-pl.html", "Arfooo (Polish translation)", "Polish", 1,
     "categoryId=|proposalForCategory=|webmasterEmail=#email#|siteTitle=#title#|url=#url#|rssTitle=|rssFeedOfSite=|"
     "description=#desc#|address=|zipCode=|city=|country=|phoneNumber=|faxNumber=|proposalForKeywords=#keywords#|"
     "returnBond=|backLinkCode1=|captchaCode=!"},
    {"mylinksmanager-ru.html", "My Links Manager", "Russian", 1,
     "name=#title#|url=#url#|reciprocal_link=|email=#email#|keywords=#keywords#|description=#desc#|"
     "full_description=#desc#|htmlcode_banner=|securityCode=!"},
    {"libarea-ru.html", "LibArea (site catalogue)", "Russian", 1,
     "link_url=#url#|link_title=#title#|link_content=#desc#"},
    {"ezlink.html", "eZ publish link directory (ezlink)", "English", 1,
     "title=#title#|url=#url#|keywords=#keywords#|description=#desc#"},
    {"esyndicat.html", "eSyndiCat (fields built by script)", "English", -1, ""},
    {"joomla-weblinks-de.html", "Joomla Web Links", "German", 1,
     "jform[title]=#title#|jform[alias]=|jform[url]=#url#|jform[description]=#desc#"},
    {"joomla-weblinks-es.html", "Joomla Web Links", "Spanish", 1,
     "jform[title]=#title#|jform[alias]=|jform[url]=#url#|jform[description]=#desc#"},
    {"joomla-weblinks-pt.html", "Joomla Web Links", "Portuguese", 1,
     "jform[title]=#title#|jform[alias]=|jform[url]=#url#|jform[description]=#desc#"},
    {"freeglobes-fr.html", "Freeglobes", "French", 1,
     "titre=#title#|url=#url#|description=#desc#|mots_cles=#keywords#|nom=#fname# #lname#|email=#email#|"
     "url_retour=|code_verif=!"},
    {"wsnlinks.html", "WSN Links", "English", 2,
     "name=#title#|url=#url#|description=#desc#|image=|email=#email#|recipurl=|captcha=!"},
    {"linkman.html", "LinkMan", "English", 0,
     "name=#fname# #lname#|email=#email#|title=#title#|url=#url#|recurl=|description=#desc#|secnumber=!"},
    {"indexscript.html", "IndexScript", "English", 1,
     "site_title=#title#|site_url=#url#|site_description=#desc#|site_keywords=#keywords#|"
     "owner_name=#fname# #lname#|owner_email=#email#|backlink=|verify=!"},
    {"phplinkbid.html", "PHP Link Bid", "English", 1,
     "link_title=#title#|link_url=#url#|link_desc=#desc#|bid=|contact_name=#fname# #lname#|"
     "contact_email=#email#|banner_url="},
    {"openld.html", "OpenLD", "English", 1,
     "resource[title]=#title#|resource[url]=#url#|resource[feed]=|resource[description]=#desc#|"
     "resource[tags]=#keywords#|resource[email]=#email#|resource[new_category]="},
    {"gossamer-links.html", "Gossamer Links", "English", 1,
     "Title=#title#|URL=#url#|Description=#desc#|Contact_Name=#fname# #lname#|Contact_Email=#email#"},
    {"link-library.html", "Link Library (WordPress)", "English", 1,
     "link_name=#title#|link_url=#url#|link_rss=|link_description=#desc#|link_textfield=#desc#|link_image=|"
     "ll_reciprocal=|ll_secondwebaddr=|ll_telephone=|ll_email=#email#|ll_submittername=#fname# #lname#|"
     "ll_submitteremail=#email#|ll_customurl_1=|confirm_code=!"},
    {"sobi2-de.html", "SOBI2", "German", 2,
     "entryTitle=#title#|field_street=|field_postcode=|field_city=|field_federal_state=|field_phone=|"
     "field_email=#email#|field_website=#url#|field_description=#desc#|metakey=#keywords#"},
    {"mosets-tree-it.html", "Mosets Tree", "Italian", 1,
     "link_name=#title#|link_desc=#desc#|address=|city=|state=|postcode=|telephone=|email=#email#|website=#url#|"
     "metakey=#keywords#"},
    {"phpmydirectory.html", "phpMyDirectory", "English", 1,
     "title=#title#|friendly_url=|description_short=#desc#|description=#desc#|keywords=#keywords#|phone=|"
     "www=#url#|mail=#email#|listing_address1=|listing_zip=|facebook_page_id=|twitter_id="},
};

// Fields the user can type into: what a person fills or leaves alone.
bool IsTypeable(const FormField& field) {
    // A textarea always counts. An input counts only when its type is one of the listed ones, so
    // hidden, password, checkbox and other inputs, and any other tag, are never scored.
    if (field.tag == "textarea") {
        return true;
    }
    static const char* const kTypes[] = {"text", "url", "email", "tel", "number"};
    return field.tag == "input" &&
           std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* type) { return field.type == type; });
}

// Turns the table text into a name-to-value map; an empty text gives an empty map.
std::map<std::string, std::string> Expected(const char* text) {
    std::map<std::string, std::string> expected;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, '|');) {
        // The '=' is searched for after any ']', so an '=' inside brackets cannot split the name.
        // For example, "resource[title]=#title#" splits at the '=' right after the ']', giving
        // "resource[title]" and "#title#".
        const std::size_t equals = item.find('=', item.find(']') == std::string::npos ? 0 : item.find(']'));
        // If a name repeats, the later item wins.
        expected[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return expected;
}

// Reads the page in binary mode. A file that cannot be opened gives an empty string, which the
// ASSERT_FALSE in the test turns into a failure.
std::string ReadPage(const char* file) {
    std::ifstream in(test::ProjectSourceDir() + "/tests/import/corpus/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FormCorpus, MapsTheFieldsOfRealDirectoryScriptsAsAPersonWould) {
    // No user file is loaded, so only the shipped families can match.
    const FamilyStore families;
    std::size_t right = 0;
    std::size_t total = 0;
    std::set<std::string> languages;
    std::set<std::string> scripts;
    for (const CorpusPage& page : kCorpus) {
        SCOPED_TRACE(std::string(page.file) + " (" + page.script + ")");
        const std::string html = ReadPage(page.file);
        ASSERT_FALSE(html.empty());
        const PageSummary summary = SummarisePage(html);
        const std::optional<std::size_t> chosen = ChooseSubmissionForm(summary);
        // Pages with no mappable form are checked only for refusal. They count toward neither the
        // score nor the script and language totals.
        if (page.form < 0) {
            EXPECT_FALSE(chosen.has_value()) << "a form no person could map is not added";
            continue;
        }
        languages.insert(page.language);
        scripts.insert(page.script);
        // Never a search box or a login form: the right form, or none.
        ASSERT_TRUE(chosen.has_value());
        // An ASSERT inside the loop ends the whole test, not just this page. A wrong form choice
        // therefore fails the test before any score is printed.
        ASSERT_EQ(*chosen, static_cast<std::size_t>(page.form));
        const PageForm& form = summary.forms[*chosen];
        const FormMapping mapping = MapForm(form, families);
        // The mapping's names are looked up below by each form field's key, while the table is
        // looked up by the field's name.
        std::map<std::string, std::string> mapped;
        for (const MappedField& field : mapping.fields) {
            mapped[field.name] = field.value;
        }
        const std::map<std::string, std::string> expected = Expected(page.expected);
        for (const FormField& field : form.fields) {
            const auto got = mapped.find(field.key);
            const std::string value = got != mapped.end() ? got->second : std::string();
            const auto wanted = expected.find(field.name);
            const bool captcha = wanted != expected.end() && wanted->second == "!";
            // This check runs before the scoring filter. Nameless and non-typeable fields must
            // still come out empty, as must read-only, hiddenSelf and captcha fields.
            if (!IsTypeable(field) || field.name.empty() || field.readOnly || field.hiddenSelf || captcha) {
                // Never filled, whatever else a page says.
                EXPECT_EQ(value, "") << field.key << " is never filled";
            }
            // Read-only and hidden-self fields that are typeable and named are still scored
            // against their table value.
            if (!IsTypeable(field) || field.name.empty()) {
                continue;
            }
            if (wanted == expected.end()) {
                // A missing table entry fails the test but adds nothing to the total.
                ADD_FAILURE() << field.name << " is missing from the table";
                continue;
            }
            ++total;
            // A captcha field is right only when left empty; the "!" itself is never compared.
            if (value == (captcha ? std::string() : wanted->second)) {
                ++right;
            } else {
                // A mismatch is printed rather than failed, so only the overall score below
                // decides the test.
                std::cout << "  " << page.file << ": " << field.name << " got \"" << value << "\", a person puts \""
                          << wanted->second << "\"\n";
            }
        }
    }
    // With no scored fields the score is 0, which fails the threshold.
    const double score = total == 0 ? 0 : static_cast<double>(right) / static_cast<double>(total);
    std::cout << "Form corpus: " << std::size(kCorpus) << " pages, " << scripts.size() << " scripts, "
              << languages.size() << " languages; " << right << " of " << total << " fields right ("
              << static_cast<int>(score * 1000 + 0.5) / 10.0 << "%)\n";
    EXPECT_GE(score, 0.95);
}

} // namespace
} // namespace vantorel
