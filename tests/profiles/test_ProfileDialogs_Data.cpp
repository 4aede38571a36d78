// The "Profile Data" dialog, run modally under the display and answered from
// the main loop as a user would.

#include "profiles/CProfileData.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>

#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

namespace vantorel {
namespace {

using namespace test;

CProfile FullProfile() {
    CProfile profile;
    profile.m_strName = "My site";
    profile.m_strUrl = "http://site.example/";
    profile.m_strLinkTitle = "Site title";
    profile.m_strDescription = "  described with spaces  ";
    profile.m_strCategory = "Arts";
    profile.m_strSubcategory = "Painting";
    profile.m_strKeywords = "one, two";
    profile.m_strEmail = "owner@site.example";
    profile.m_strFirstName = "Ann";
    profile.m_strLastName = "Smith";
    return profile;
}

class ProfileDataTest : public ::testing::Test {
protected:
    // Runs a dialog holding values; answer acts on it once it is shown.
    int Run(const CProfile& values, std::function<void(Gtk::Dialog&)> answer) {
        m_dialog.SetProfile(values);
        DialogResponder responder(std::move(answer));
        const int result = m_dialog.run();
        EXPECT_EQ(responder.HandledCount(), 1);
        return result;
    }

    Gtk::Window m_parent;
    CProfileData m_dialog{m_parent};
};

TEST_F(ProfileDataTest, ShowsTheFormWithOkFocusedAndFirstInTheTabOrder) {
    std::vector<std::string> forward;
    std::vector<std::string> backward;
    std::string focusAtOpening;
    Run(CProfile(), [&](Gtk::Dialog& dialog) {
        focusAtOpening = DescribeFocus(dialog);
        for (int i = 0; i < 10; ++i) {
            SendKey(dialog, GDK_KEY_Tab);
            forward.push_back(DescribeFocus(dialog));
        }
        for (int i = 0; i < 3; ++i) {
            SendKey(dialog, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
            backward.push_back(DescribeFocus(dialog));
        }
        dialog.response(Gtk::RESPONSE_CANCEL);
    });

    EXPECT_EQ(m_dialog.get_title(), "Profile Data");
    EXPECT_TRUE(m_dialog.get_modal());
    EXPECT_EQ(m_dialog.get_transient_for(), &m_parent);
    auto* frame = FindFirst<Gtk::Frame>(m_dialog);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->get_label(), "Profile details");
    auto* defaultButton = dynamic_cast<Gtk::Button*>(m_dialog.get_default_widget());
    ASSERT_NE(defaultButton, nullptr);
    EXPECT_EQ(defaultButton->get_label(), "OK");

    EXPECT_EQ(focusAtOpening, "OK");
    EXPECT_EQ(forward, (std::vector<std::string>{"Cancel", "Profile name", "URL", "Link title", "Site description",
                                                 "Keywords", "Email", "First name", "Last name", "OK"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"Last name", "First name", "Email"}));
}

TEST_F(ProfileDataTest, LabelsTheVisibleFieldsAndHidesTheCategories) {
    auto* grid = FindFirst<Gtk::Grid>(m_dialog);
    ASSERT_NE(grid, nullptr);
    std::vector<std::pair<int, std::string>> visibleLabels;
    std::vector<Gtk::ComboBoxText*> dropDowns;
    for (Gtk::Widget* child : grid->get_children()) {
        int row = 0;
        gtk_container_child_get(GTK_CONTAINER(grid->gobj()), child->gobj(), "top-attach", &row, nullptr);
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            if (label->get_visible()) {
                visibleLabels.emplace_back(row, label->get_text());
            } else {
                EXPECT_TRUE(label->get_text() == "Category:" || label->get_text() == "Subcategory:");
            }
        } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(child)) {
            dropDowns.push_back(combo);
        }
    }
    std::sort(visibleLabels.begin(), visibleLabels.end());
    std::vector<std::string> labels;
    for (const auto& [row, text] : visibleLabels) {
        labels.push_back(text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Profile name:", "URL:", "Link title:", "Site description:",
                                                "Keywords:", "Email:", "First name:", "Last name:"}));

    // The category and subcategory drop-downs exist but are never shown. The
    // category one offers the 46 categories in sorted order.
    ASSERT_EQ(dropDowns.size(), 2U);
    m_dialog.show();
    for (Gtk::ComboBoxText* combo : dropDowns) {
        EXPECT_FALSE(combo->get_visible());
        EXPECT_TRUE(combo->get_has_entry());
    }
    std::vector<std::string> categories;
    std::vector<std::string> subcategories;
    for (auto [combo, texts] : {std::pair{dropDowns[0], &categories}, std::pair{dropDowns[1], &subcategories}}) {
        for (const Gtk::TreeRow& row : combo->get_model()->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            texts->push_back(text);
        }
    }
    if (categories.empty()) {
        std::swap(categories, subcategories);
    }
    EXPECT_TRUE(subcategories.empty());
    ASSERT_EQ(categories.size(), 46U);
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_EQ(categories.front(), "Accounting");
    EXPECT_EQ(categories.back(), "Wholesale Trade");
    for (const char* separate : {"Arts", "Entertainment", "Business", "Society"}) {
        EXPECT_EQ(std::count(categories.begin(), categories.end(), separate), 1) << separate;
    }
    m_dialog.hide();
}

TEST_F(ProfileDataTest, GivesBackEveryTextUnchangedWhenOkIsPressedAtOnce) {
    CProfile given = FullProfile();
    // A name from an old state file need not be valid UTF-8.
    given.m_strName = "Caf\xe9 site";
    given.m_sentDirectories = {"Alpha"};
    std::string shownUrl;
    std::string shownDescription;
    const int result = Run(given, [&](Gtk::Dialog& dialog) {
        shownUrl = FindEntry(dialog, "URL")->get_text();
        shownDescription = FindEntry(dialog, "Site description")->get_text();
        dialog.response(Gtk::RESPONSE_OK);
    });

    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    EXPECT_EQ(shownUrl, "http://site.example/");
    EXPECT_EQ(shownDescription, "  described with spaces  ");
    CProfile expected = given;
    expected.m_sentDirectories.clear(); // the dialog deals in the ten texts only
    EXPECT_EQ(m_dialog.GetProfile(), expected);
}

class ProfileDataEndingTest : public ProfileDataTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProfileDataEndingTest, TypedTextsComeBackExactlyOnlyWithOk) {
    const Ending& ending = GetParam();
    const int result = Run(FullProfile(), [&](Gtk::Dialog& dialog) {
        TypeInto(dialog, {{"Profile name", " Renamed "}, {"URL", "  http://new.example/  "}, {"Last name", ""}});
        ending.act(dialog);
    });

    EXPECT_EQ(result, ending.expectedResult);
    if (result == Gtk::RESPONSE_OK) {
        CProfile expected = FullProfile();
        expected.m_strName = " Renamed ";
        expected.m_strUrl = "  http://new.example/  ";
        expected.m_strLastName = "";
        EXPECT_EQ(m_dialog.GetProfile(), expected);
    }
}

void PressEnterIn(Gtk::Dialog& dialog, const std::string& entryName) {
    Gtk::Entry* entry = FindEntry(dialog, entryName);
    ASSERT_NE(entry, nullptr);
    entry->grab_focus();
    SendKey(dialog, GDK_KEY_Return);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProfileDataEndingTest,
    ::testing::Values(
        Ending{"OkButton", [](Gtk::Dialog& d) { ClickButton(d, "OK"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInFirstEntry", [](Gtk::Dialog& d) { PressEnterIn(d, "Profile name"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInDescription", [](Gtk::Dialog& d) { PressEnterIn(d, "Site description"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInLastEntry", [](Gtk::Dialog& d) { PressEnterIn(d, "Last name"); }, Gtk::RESPONSE_OK},
        Ending{"CancelButton", [](Gtk::Dialog& d) { ClickButton(d, "Cancel"); }, Gtk::RESPONSE_CANCEL},
        Ending{"EscapeKey", [](Gtk::Dialog& d) { SendKey(d, GDK_KEY_Escape); }, Gtk::RESPONSE_DELETE_EVENT},
        Ending{"CloseBox", [](Gtk::Dialog& d) { d.close(); }, Gtk::RESPONSE_DELETE_EVENT}),
    EndingName);

TEST_F(ProfileDataTest, PastedTextStopsAtItsFirstLineBreak) {
    // A line break in a profile text would split it over two lines of the
    // state file; a single-line field takes only the first line of a paste.
    const int result = Run(CProfile(), [&](Gtk::Dialog& dialog) {
        Gtk::Entry* entry = FindEntry(dialog, "Keywords");
        ASSERT_NE(entry, nullptr);
        entry->grab_focus();
        Gtk::Clipboard::get()->set_text("first line\nsecond line");
        entry->paste_clipboard();
        PumpUntil([&] { return !entry->get_text().empty(); });
        dialog.response(Gtk::RESPONSE_OK);
    });
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    EXPECT_EQ(m_dialog.GetProfile().m_strKeywords, "first line");
}

} // namespace
} // namespace vantorel
