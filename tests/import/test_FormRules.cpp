// How the import reads a form: the fields' texts from the page, the rules that
// map them to the profile's placeholders in several languages, the links that
// lead to a submission page, and the choice of the form beside a search box
// and a login form. The forms are our own, written in the styles found on
// directories.

#include "import/FieldRules.h"
#include "import/FormMapping.h"
#include "import/PageForms.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

FormField Field(const char* tag, const char* type, const char* name, const char* label = "",
                const char* placeholder = "", const char* ariaLabel = "", const char* id = "") {
    FormField field;
    field.tag = tag;
    field.type = type;
    field.name = name;
    field.id = id;
    field.label = label;
    field.placeholder = placeholder;
    field.ariaLabel = ariaLabel;
    field.key = *name != '\0' ? name : id;
    return field;
}

TEST(FormRules, FoldsTextForTheRules) {
    EXPECT_EQ(FoldForRules("E-Mail-Adresse"), "e mail adresse");
    EXPECT_EQ(FoldForRules("eMailAdresse"), "e mail adresse");
    EXPECT_EQ(FoldForRules("  Mots-cl\xC3\xA9s :"), "mots cles");
    EXPECT_EQ(FoldForRules("Tytu\xC5\x82 strony"), "tytul strony");
    EXPECT_EQ(FoldForRules("LINK_URL"), "link url");
    EXPECT_EQ(FoldForRules("Descri\xC3\xA7\xC3\xA3o"), "descricao");
}

TEST(FormRules, MapFieldsInEveryLanguage) {
    struct Case {
        FormField field;
        const char* placeholder; // "" when the field is left alone
        bool sure;
    };
    const Case cases[] = {
        // Types say most.
        {Field("input", "url", "f1"), "#url#", true},
        {Field("input", "email", "f2"), "#email#", true},
        // English names, labels, placeholders, aria-labels.
        {Field("input", "text", "LINK_URL"), "#url#", true},
        {Field("input", "text", "siteurl"), "#url#", true},
        {Field("input", "text", "x", "Website title"), "#title#", true},
        {Field("input", "text", "x", "Link title"), "#title#", true},
        {Field("textarea", "", "x", "Site description"), "#desc#", true},
        {Field("input", "text", "x", "", "Keywords, separated by commas"), "#keywords#", true},
        {Field("input", "text", "x", "", "", "Your e-mail address"), "#email#", true},
        {Field("input", "text", "x", "Your name"), "#fname# #lname#", true},
        {Field("input", "text", "fname"), "#fname#", true},
        {Field("input", "text", "x", "Last name"), "#lname#", true},
        {Field("input", "text", "x", "Subcategory"), "#subcat#", true},
        // French.
        {Field("input", "text", "c1", "Adresse de votre site"), "#url#", true},
        {Field("input", "text", "c2", "Titre du site"), "#title#", true},
        {Field("input", "text", "c3", "Mots-cl\xC3\xA9s"), "#keywords#", true},
        {Field("input", "text", "c4", "Votre courriel"), "#email#", true},
        {Field("input", "text", "c5", "Pr\xC3\xA9nom"), "#fname#", true},
        {Field("input", "text", "c6", "Nom de famille"), "#lname#", true},
        {Field("input", "text", "c7", "Votre nom"), "#fname# #lname#", true},
        // German.
        {Field("input", "text", "a", "Webseite"), "#url#", true},
        {Field("input", "text", "a", "Titel"), "#title#", true},
        {Field("textarea", "", "a", "Beschreibung"), "#desc#", true},
        {Field("input", "text", "a", "Schl\xC3\xBCsselw\xC3\xB6rter"), "#keywords#", true},
        {Field("input", "text", "a", "Vorname"), "#fname#", true},
        {Field("input", "text", "a", "Nachname"), "#lname#", true},
        // Spanish.
        {Field("input", "text", "a", "Sitio web"), "#url#", true},
        {Field("input", "text", "a", "T\xC3\xADtulo"), "#title#", true},
        {Field("textarea", "", "a", "Descripci\xC3\xB3n"), "#desc#", true},
        {Field("input", "text", "a", "Palabras clave"), "#keywords#", true},
        {Field("input", "text", "a", "Apellidos"), "#lname#", true},
        // Italian.
        {Field("input", "text", "a", "Indirizzo del sito"), "#url#", true},
        {Field("input", "text", "a", "Titolo"), "#title#", true},
        {Field("input", "text", "a", "Parole chiave"), "#keywords#", true},
        {Field("input", "text", "a", "Nome e cognome"), "#fname# #lname#", true},
        // Dutch.
        {Field("input", "text", "a", "Titel van de site"), "#title#", true},
        {Field("textarea", "", "a", "Omschrijving"), "#desc#", true},
        {Field("input", "text", "a", "Trefwoorden"), "#keywords#", true},
        {Field("input", "text", "a", "Voornaam"), "#fname#", true},
        // Portuguese.
        {Field("input", "text", "a", "Endere\xC3\xA7o do site"), "#url#", true},
        {Field("textarea", "", "a", "Descri\xC3\xA7\xC3\xA3o"), "#desc#", true},
        {Field("input", "text", "a", "Palavras-chave"), "#keywords#", true},
        {Field("input", "text", "a", "Sobrenome"), "#lname#", true},
        // Polish.
        {Field("input", "text", "a", "Adres strony"), "#url#", true},
        {Field("input", "text", "a", "Tytu\xC5\x82"), "#title#", true},
        {Field("textarea", "", "a", "Opis"), "#desc#", true},
        {Field("input", "text", "a", "S\xC5\x82owa kluczowe"), "#keywords#", true},
        {Field("input", "text", "a", "Imi\xC4\x99 i nazwisko"), "#fname# #lname#", true},
        // A text area that says nothing is the description, unsure.
        {Field("textarea", "", "t1"), "#desc#", false},
        // A bare "name" is a person's name.
        {Field("input", "text", "name"), "#fname# #lname#", true},
        // Texts that disagree make the guess unsure.
        {Field("input", "text", "url", "Your e-mail"), "#email#", false},
        // Left alone: what the profile does not hold, and what is never filled.
        {Field("input", "text", "RECPR_URL", "Reciprocal link URL"), "", false},
        {Field("input", "text", "phone", "Telephone"), "", false},
        {Field("input", "text", "x", "Nothing to see"), "", false},
        {Field("input", "hidden", "url"), "", false},
        {Field("input", "password", "url"), "", false},
        {Field("input", "file", "url"), "", false},
        {Field("input", "checkbox", "url"), "", false},
        {Field("select", "", "category"), "", false},
        {Field("input", "text", "captcha_code"), "", false},
        {Field("input", "text", "x", "Code de s\xC3\xA9" "curit\xC3\xA9"), "", false},
        {Field("input", "text", "x", "What is 3 + 4?"), "", false},
    };
    for (const Case& c : cases) {
        const FieldGuess guess = GuessFieldByRules(c.field);
        const std::string what = c.field.name + " / " + c.field.label + " / " + c.field.placeholder + " / " +
                                 c.field.ariaLabel;
        EXPECT_EQ(guess.placeholder, c.placeholder) << what << " (" << guess.basis << ")";
        if (*c.placeholder != '\0') {
            EXPECT_EQ(guess.confidence >= kSureConfidence, c.sure) << what << ": " << guess.confidence;
        }
    }
}

TEST(FormRules, ReadsLabelsNearbyTextAndTheFillsIndexFromThePage) {
    const PageSummary page = SummarisePage(
        "<html><head><title>  Blue\n Links </title></head><body>"
        "<input name='url' id='top'>"
        "<form action='/add'><table><tr><td>Site URL:</td><td><input name='url'></td></tr>"
        "<tr><td><label for='t'>Titre</label></td><td><input id='t'></td></tr>"
        "<tr><td><label>Votre nom <input name='n'></label></td></tr>"
        "<tr><td><textarea name='d' placeholder='About it' aria-label='Description' required></textarea></td></tr>"
        "</table></form><a href='/submit.php'>Submit <img alt='your site'></a></body></html>");
    EXPECT_EQ(page.title, "Blue Links");
    ASSERT_EQ(page.forms.size(), 1u);
    const std::vector<FormField>& fields = page.forms[0].fields;
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].key, "url");
    EXPECT_EQ(fields[0].index, 1) << "the field outside the form comes first in the document";
    EXPECT_EQ(fields[0].nearby, "Site URL:");
    EXPECT_EQ(fields[1].key, "t");
    EXPECT_EQ(fields[1].label, "Titre");
    EXPECT_EQ(fields[2].label, "Votre nom");
    EXPECT_EQ(fields[3].placeholder, "About it");
    EXPECT_EQ(fields[3].ariaLabel, "Description");
    EXPECT_TRUE(fields[3].required);
    ASSERT_EQ(page.links.size(), 1u);
    EXPECT_EQ(page.links[0].href, "/submit.php");
    EXPECT_EQ(page.links[0].text, "Submit your site");
}

TEST(FormRules, ReadsTheNearestTextAriaLabelledByAndWhatTheUserCannotType) {
    const PageSummary page = SummarisePage(
        "<form><table><tr><td>Title:</td><td><input name='t'><br>Between 3 and 60 characters,"
        " capitalize each word</td></tr>"
        "<tr><td>&nbsp;</td><td>Tip: the title of your home page.</td></tr>"
        "<tr><td>URL:</td><td><input name='u'> (with http://)</td></tr>"
        "<tr><td><span id='d1'>Site</span> <span id='d2'>description</span></td>"
        "<td><textarea name='d' aria-labelledby='d1 d2'></textarea></td></tr>"
        "<tr><td><input name='left' readonly> <input name='c' style='display: none'>"
        " <input name='x' disabled><input hidden name='h'></td></tr></table></form>");
    ASSERT_EQ(page.forms.size(), 1u);
    const std::vector<FormField>& fields = page.forms[0].fields;
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].nearby, "Title:");
    EXPECT_EQ(fields[1].nearby, "URL:") << "the help text under the title never names the address";
    EXPECT_EQ(fields[2].ariaLabel, "Site description");
    EXPECT_TRUE(fields[3].readOnly);
    EXPECT_TRUE(fields[4].hiddenSelf);
    EXPECT_TRUE(fields[5].readOnly);
    EXPECT_TRUE(fields[6].hiddenSelf);
    EXPECT_FALSE(fields[0].readOnly || fields[0].hiddenSelf);
    for (std::size_t i = 3; i < fields.size(); ++i) {
        EXPECT_TRUE(IsNeverFilled(fields[i])) << fields[i].name;
    }
    // A control without a name is not sent: never filled.
    EXPECT_TRUE(IsNeverFilled(Field("input", "text", "", "URL", "", "", "siteurl")));
}

TEST(FormRules, OneAddressOneTitleAndNoSecondLinksPerForm) {
    const FamilyStore families;
    struct Case {
        const char* what;
        const char* html;
        const char* mapped; // name=value of each mapped field, in order
    };
    const Case cases[] = {
        {"feeds, logos and social profiles never take the address or title",
         "<form><label>RSS feed URL <input name='d'></label><label>Titre du flux <input name='e'></label>"
         "<label>Logo URL <input name='f'></label><label>Facebook page <input name='g'></label>"
         "<label>Custom URL <input name='h'></label><label>Site URL <input name='a'></label>"
         "<label>Title <input name='b'></label><label>Description <textarea name='c'></textarea></label></form>",
         "a=#url# b=#title# c=#desc#"},
        {"numbered extra links are left for the user",
         "<form><label>Title <input name='TITLE'></label><label>URL <input name='URL'></label>"
         "<label>Title 1 <input name='TITLE1'></label><label>URL 1 <input name='URL1'></label>"
         "<label>Description <textarea name='D'></textarea></label>"
         "<label>Description 1 <textarea name='D1'></textarea></label></form>",
         "TITLE=#title# URL=#url# D=#desc#"},
        {"only the surest address", "<form><input type='url' name='site'><label>Site <input name='s2'></label>"
                                    "<label>Title <input name='t'></label></form>",
         "site=#url# t=#title#"},
        {"reciprocal and back links, run together or not",
         "<form><label>URL <input name='url'></label><label>Title <input name='t'></label>"
         "<input name='linkback_url'><input name='recprurl'><input name='backlinkurl'></form>",
         "url=#url# t=#title#"},
        {"a postal address, a state, a province never take the address",
         "<form><label>Website <input name='w'></label><label>Titel <input name='t'></label>"
         "<label>Adresse <input name='a'></label><label>Provincia <input name='p'></label>"
         "<label>State <input name='s'></label><label>Street address <input name='st'></label></form>",
         "w=#url# t=#title#"},
        {"category numbers and new categories are left alone",
         "<form><label>URL <input name='u'></label><label>Title <input name='t'></label>"
         "<label>Category <input name='category_id'></label><label>Suggest a new category <input name='c2'></label>"
         "<label>Category <input name='cat'></label></form>",
         "u=#url# t=#title# cat=#cat#"},
        {"a bare name where no title is asked for is the site's",
         "<form><p>URL</p><p><input name='url'></p><p>Name</p><p><input name='name'></p>"
         "<p>E-mail</p><p><input name='email'></p></form>",
         "url=#url# name=#title# email=#email#"},
        {"the label decides over a name attribute",
         "<form><label for='n'>Site title</label><input id='n' name='name'><label>URL <input name='u'></label>"
         "<label>Your name <input name='title2'></label></form>",
         "name=#title# u=#url# title2=#fname# #lname#"},
        {"Russian", "<form><label>Название сайта <input name='a'></label><label>Адрес сайта <input name='b'></label>"
                    "<label>ОПИСАНИЕ <textarea name='c'></textarea></label><label>Ключевые слова <input name='d'></label>"
                    "<label>Обратная ссылка <input name='e'></label><label>Город <input name='f'></label>"
                    "<label>Защитный код <input name='g'></label></form>",
         "a=#title# b=#url# c=#desc# d=#keywords#"},
    };
    for (const Case& c : cases) {
        const PageSummary page = SummarisePage(c.html);
        ASSERT_EQ(page.forms.size(), 1u) << c.what;
        std::string mapped;
        for (const MappedField& field : MapForm(page.forms[0], families).fields) {
            mapped += (mapped.empty() ? "" : " ") + field.name + "=" + field.value;
        }
        EXPECT_EQ(mapped, c.mapped) << c.what;
    }
}

TEST(FormRules, FindsTheLinksToASubmissionPage) {
    struct Case {
        const char* text;
        const char* href;
        bool followed; // score of at least 2
    };
    const Case cases[] = {
        {"Submit your site", "/submit.php", true},
        {"Add URL", "/index.php?p=1", true},
        {"Suggest a link", "/links", true},
        {"Ajouter un site", "/page3", true},
        {"Proposer votre site", "/x", true},
        {"Seite eintragen", "/x", true},
        {"Webseite anmelden", "/x", true},
        {"A\xC3\xB1" "adir sitio", "/x", true},
        {"Aggiungi il tuo sito", "/x", true},
        {"Site aanmelden", "/x", true},
        {"Adicionar site", "/x", true},
        {"Dodaj stron\xC4\x99", "/x", true},
        {"", "/addurl.html", true},
        {"Click here", "/suggest-site/", true},
        {"Home", "/", false},
        {"About us", "/about", false},
        {"Address book", "/address", false},
        {"Submit", "javascript:submit()", false},
        {"Submit your site", "mailto:owner@directory.example", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubmissionLinkScore(PageLink{c.href, c.text}) >= 2, c.followed) << c.text << " " << c.href;
    }
    EXPECT_GT(SubmissionLinkScore(PageLink{"/submit.php", "Submit your site"}),
              SubmissionLinkScore(PageLink{"/suggest.php", "Click"}));
}

// A directory's page with a search box and a login form beside the real one.
const char kThreeForms[] = R"(<html><body>
<form action="/search" method="get"><input name="q" placeholder="Search"><input type="submit" value="Go"></form>
<form action="/login" method="post"><label>E-mail <input type="email" name="login_email"></label>
  <label>Site <input name="site_url"></label><input type="password" name="pw"><button>Log in</button></form>
<form action="/add" method="post"><label>URL <input name="u"></label><label>Title <input name="t"></label>
  <label>Description <textarea name="d"></textarea></label><input type="submit"></form>
</body></html>)";

TEST(FormRules, ChoosesTheSubmissionFormNeverASearchBoxOrALogin) {
    const PageSummary page = SummarisePage(kThreeForms);
    ASSERT_EQ(page.forms.size(), 3u);
    EXPECT_EQ(ClassifyForm(page.forms[0]), FormKind::Search);
    EXPECT_EQ(ClassifyForm(page.forms[1]), FormKind::Login);
    EXPECT_EQ(ClassifyForm(page.forms[2]), FormKind::Submission);
    EXPECT_EQ(ChooseSubmissionForm(page), std::optional<std::size_t>(2));

    struct Case {
        const char* what;
        const char* html;
        bool chosen;
    };
    const Case cases[] = {
        {"a search form by its role", "<form role='search'><input name='url'><input name='title'></form>", false},
        {"a search field", "<form><input type='search' name='u'><input name='url'><input name='title'></form>", false},
        {"a newsletter", "<form><input type='email' name='email'><button>Subscribe</button></form>", false},
        {"an address without a title or description", "<form><input name='url'><input name='email'></form>", false},
        {"a URL and a description", "<form><input name='url'><textarea name='description'></textarea></form>", true},
        {"fields outside a form", "<input name='url'><input name='title'>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSubmissionForm(SummarisePage(c.html)).has_value(), c.chosen) << c.what;
    }
}

TEST(FormRules, MapsAFormByTheRules) {
    const PageSummary page = SummarisePage(
        "<form><label for='a'>Adresse de votre site</label><input id='a' name='f1' type='url'>"
        "<label for='b'>Titre</label><input id='b' name='f2'>"
        "<label>Votre nom <input name='f3'></label><label>Nom <input name='f4'></label>"
        "<label>Description <textarea name='f5'></textarea></label>"
        "<input type='hidden' name='token' value='x'><select name='cat'><option>A</option></select>"
        "<label>Code de s\xC3\xA9" "curit\xC3\xA9 <input name='f6' required></label></form>");
    ASSERT_EQ(page.forms.size(), 1u);
    const FamilyStore families;
    const FormMapping mapping = MapForm(page.forms[0], families);
    EXPECT_EQ(mapping.mappedBy, "rules");
    std::vector<std::string> mapped;
    for (const MappedField& field : mapping.fields) {
        mapped.push_back(field.name + "=" + field.value);
    }
    // One field only takes the whole name: the surer one.
    EXPECT_EQ(mapped, (std::vector<std::string>{"f1=#url#", "f2=#title#", "f3=#fname# #lname#", "f5=#desc#"}));
    EXPECT_FALSE(mapping.needsReview) << (mapping.doubts.empty() ? "" : mapping.doubts[0]);

    // Without an address field, or with a required field left empty, it needs review.
    const PageSummary unsure = SummarisePage(
        "<form><label>Title <input name='t'></label><label>Description <textarea name='d'></textarea></label>"
        "<label>Phone <input name='p' required></label></form>");
    const FormMapping review = MapForm(unsure.forms[0], families);
    EXPECT_TRUE(review.needsReview);
    ASSERT_EQ(review.doubts.size(), 2u);
    EXPECT_EQ(review.doubts[0], "no field takes the site's address");
    EXPECT_EQ(review.doubts[1], "the required field p is left empty");
}

} // namespace
} // namespace vantorel
