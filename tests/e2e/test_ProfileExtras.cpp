// What a profile holds beyond the state file, through the real window and the
// demo site: variants and custom fields edited in Profile Data reach
// profiles.ini and the fill of a citation-style directory, and the field
// guard's bar names the fields a page will not take as filled.

#include "support/MenuBarActions.h"
#include "E2eFixture.h"

#include "profiles/CProfileData.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

#include <atkmm/object.h>
#include <gtkmm/button.h>
#include <sys/stat.h>

#include <map>

namespace vantorel::test {
namespace {

// The field guard's bar of the window: the info bar named "Field check".
Gtk::InfoBar* FindGuardBar(Gtk::Widget& root) {
    return dynamic_cast<Gtk::InfoBar*>(FindWidgetByName(root, "Field check"));
}

// What the bar says while it is shown; empty while it is hidden.
std::string GuardText(Gtk::InfoBar& bar) {
    if (!bar.get_visible()) {
        return {};
    }
    auto* text = FindFirst<Gtk::Label>(*bar.get_content_area());
    return text == nullptr ? std::string() : std::string(text->get_text());
}

constexpr char kLongTitle[] = "Acme Tools and Hardware for Every Workshop"; // 42 characters
constexpr char kShortTitle[] = "Acme Tools, Springfield";                   // fits the page's 30

class ProfileExtrasTest : public E2eTest {
protected:
    // Edits acme in Profile Manager: the texts as given, then, from the last
    // name on by keyboard, the extras part opened and filled in.
    void EditAcme(const std::map<std::string, std::string>& texts, const std::string& fields) {
        bool edited = false;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (dynamic_cast<CProfileData*>(&dialog) != nullptr) {
                TypeInto(dialog, texts);
                FindEntry(dialog, "Last name")->grab_focus();
                SendKey(dialog, GDK_KEY_Tab);
                EXPECT_EQ(DescribeFocus(dialog), "Variants and custom fields");
                SendKey(dialog, GDK_KEY_space);
                SendKey(dialog, GDK_KEY_Tab);
                EXPECT_EQ(DescribeFocus(dialog), "Title variant 1");
                TypeInto(dialog, {{"Title variant 1", kShortTitle}});
                FindFirst<Gtk::TextView>(dialog)->get_buffer()->set_text(fields);
                edited = true;
                ClickButton(dialog, "OK");
                return;
            }
            ASSERT_EQ(dialog.get_title(), "Profile Manager");
            ASSERT_TRUE(SelectListEntry(dialog, "acme"));
            ClickButton(dialog, "_Edit");
            dialog.response(Gtk::RESPONSE_DELETE_EVENT);
        });
        ChooseCommand(*m_dialog, "_Settings", "Manage Profiles");
        ASSERT_TRUE(edited);
    }
};

constexpr char kCitationFields[] = "company=Acme Tools Ltd\n"
                                   "street=1 Main Street\n"
                                   "city=Springfield\n"
                                   "postcode=12345\n"
                                   "phone=+1 555 0100\n"
                                   "hours=Mo-Fr 9-17\n";

TEST_F(ProfileExtrasTest, EditedExtrasAreKeptInProfilesIniAndFillACitationDirectory) {
    StartWindow();
    GTEST_ASSERT_NE(FindGuardBar(*m_dialog), nullptr);
    EditAcme({}, kCitationFields);

    // The extras went to profiles.ini, private, and sv.dat stays as it was.
    const std::string ini = ReadFileBytes(m_data / "profiles.ini");
    EXPECT_NE(ini.find("name=acme\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string("title-variants=") + kShortTitle + ";\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("field-city=Springfield\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("field-phone=+1 555 0100\n"), std::string::npos) << ini;
    struct stat status {};
    ASSERT_EQ(::stat((m_data / "profiles.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(StateFileBytes(), InitialStateFile());

    // Name, address and phone each go to their own field of the citation form.
    ChooseDirectory(demo::kCitationDirectory);
    EXPECT_EQ(PageValue("company"), "Acme Tools Ltd");
    EXPECT_EQ(PageValue("street"), "1 Main Street");
    EXPECT_EQ(PageValue("city"), "Springfield");
    EXPECT_EQ(PageValue("postcode"), "12345");
    EXPECT_EQ(PageValue("phone"), "+1 555 0100");
    EXPECT_EQ(PageValue("hours"), "Mo-Fr 9-17");
    // Everything fits and nothing is missing: the bar says nothing.
    EXPECT_EQ(GuardText(*FindGuardBar(*m_dialog)), "");

    SubmitAndWaitForAnswer();
    const demo::DemoSubmission sent = m_site.Submissions().back();
    EXPECT_EQ(sent.Field("company"), "Acme Tools Ltd");
    EXPECT_EQ(sent.Field("city"), "Springfield");
    EXPECT_EQ(sent.Field("phone"), "+1 555 0100");
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_TRUE(StateFileSays("acme", demo::kCitationDirectory));
}

TEST_F(ProfileExtrasTest, TheFillTakesTheVariantThatFitsTheField) {
    StartWindow();
    // The profile's own title is too long for the citation page's 30.
    EditAcme({{"Link title", kLongTitle}}, kCitationFields);
    ChooseDirectory(demo::kCitationDirectory);
    EXPECT_EQ(PageValue("title"), kShortTitle);
    EXPECT_NE(LastFillResult().texts.find(kShortTitle), std::string::npos) << LastFillResult().texts;
}

// The citation page without the item for its required opening hours, with
// the profile's long title and an item for a field the page does not have.
std::string GuardedDatabase(const demo::DemoSite& site) {
    return "<r>\n  <directory name=\"Guarded\" submiturl=\"" + site.Url("/citation/submit.html") +
           "\" onsubmit=\"added\">\n"
           "    <item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>\n"
           "    <item name=\"title\" index=\"0\" type=\"edit\" value=\"" + kLongTitle + "\"/>\n"
           "    <item name=\"fax\" index=\"0\" type=\"edit\" value=\"#email#\"/>\n"
           "  </directory>\n"
           "  <directory name=\"Plain\" submiturl=\"" + site.Url("/citation/submit.html") +
           "\" onsubmit=\"added\">\n"
           "    <item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>\n"
           "    <item name=\"hours\" index=\"0\" type=\"edit\" value=\"always\"/>\n"
           "  </directory>\n</r>\n";
}

TEST_F(ProfileExtrasTest, TheGuardBarNamesCutEmptyRequiredAndMissingFieldsAndGoesAway) {
    WriteDatabase(GuardedDatabase(m_site));
    StartWindow();
    Gtk::InfoBar* bar = FindGuardBar(*m_dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->get_visible());

    ChooseDirectory("Guarded");
    EXPECT_EQ(GuardText(*bar), "Check the form before sending it: \"title\" is longer than the 30 characters the page "
                               "keeps; \"hours\" is required and still empty; \"fax\" is not on this page.");
    // Only a note: the page was filled and its form hooked all the same, and
    // the bar lies above the browser, outside the page.
    EXPECT_EQ(PageValue("url"), AcmeProfile().m_strUrl);
    EXPECT_TRUE(LastFillResult().hooked);
    EXPECT_FALSE(bar->is_ancestor(m_dialog->Parts().page.Browser().Widget()));
    EXPECT_FALSE(bar->has_focus());

    // The next directory's fill has nothing to say: the bar goes.
    ChooseDirectory("Plain");
    EXPECT_EQ(GuardText(*bar), "");

    // Its close button takes it away too.
    ChooseDirectory("Guarded");
    ASSERT_NE(GuardText(*bar), "");
    auto* close = dynamic_cast<Gtk::Button*>(
        FindWidgetWhere(*bar, [](Gtk::Widget& widget) { return dynamic_cast<Gtk::Button*>(&widget) != nullptr; }));
    ASSERT_NE(close, nullptr);
    close->clicked();
    EXPECT_EQ(GuardText(*bar), "");
}

} // namespace
} // namespace vantorel::test
