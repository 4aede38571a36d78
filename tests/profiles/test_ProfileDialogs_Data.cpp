// The "Profile Data" dialog, run modally under the display and answered from
// the main loop as a user would.

#include "profiles/CProfileData.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "support/GuiTestSupport.h"
#include "directorydb/DirectoryModel.h"
#include "support/ProfileDialogActions.h"
#include "support/SampleProfile.h"

namespace vantorel {
namespace {

using namespace test;

// The full sample profile with a description that begins and ends with spaces.
CProfile FullProfile() {
    CProfile profile = SampleProfile("site", "Arts", "Painting");
    // The spaces at both ends show whether the dialog trims texts; tests expect them back
    // unchanged.
    profile.m_strDescription = "  described with spaces  ";
    return profile;
}

// The hint label is recognised only by this exact text, so FindHint finds nothing if the dialog's
// wording differs.
const std::string kHint = "No directory has values of its own for this category and subcategory: "
                          "the directories will use their default values.";

// Returns the grid row a child starts on, read from the grid's top-attach child property; row
// starts at 0 and is returned unchanged if the read sets nothing.
int TopRow(Gtk::Grid& grid, Gtk::Widget& child) {
    int row = 0;
    gtk_container_child_get(GTK_CONTAINER(grid.gobj()), child.gobj(), "top-attach", &row, nullptr);
    return row;
}

// The drop-down whose entry has this accessible name.
Gtk::ComboBoxText& ComboOf(Gtk::Dialog& dialog, const std::string& name) {
    // Throws instead of returning null, so callers can bind a reference and chain calls on it.
    Gtk::ComboBoxText* dropDown = FindDropDown(dialog, name);
    if (dropDown == nullptr) {
        throw std::runtime_error("no drop-down named " + name);
    }
    return *dropDown;
}

Gtk::Label* FindHint(Gtk::Dialog& dialog) {
    // Only the first grid's direct children are searched, and the hint is matched by its full text
    // rather than by a name.
    for (Gtk::Widget* child : FindFirst<Gtk::Grid>(dialog)->get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child); label != nullptr && label->get_text() == kHint) {
            return label;
        }
    }
    return nullptr;
}

// Fixture that owns a parent window and one CProfileData; m_parent is declared first because
// m_dialog is constructed with it and must be transient for it.
class ProfileDataTest : public ::testing::Test {
protected:
    // With no argument the dialog gets the built-in categories only; ProfileDataChoicesTest passes
    // database choices instead.
    explicit ProfileDataTest(CategoryChoices choices = CategoryChoices()) : m_dialog(m_parent, std::move(choices)) {}

    // Runs a dialog holding values; answer acts on it once it is shown.
    int Run(const CProfile& values, std::function<void(Gtk::Dialog&)> answer) {
        // The values are set before run, so the answer sees them already in the widgets.
        m_dialog.SetProfile(values);
        DialogResponder responder(std::move(answer));
        // run blocks in the modal main loop until the answer sends a response; the responder calls
        // the answer once the dialog is shown.
        const int result = m_dialog.run();
        // Checks that the answer really ran once; otherwise every expectation inside it would be
        // skipped without notice.
        EXPECT_EQ(responder.HandledCount(), 1);
        return result;
    }

    Gtk::Window m_parent;
    CProfileData m_dialog;
};

TEST_F(ProfileDataTest, ShowsTheFormWithOkFocusedAndFirstInTheTabOrder) {
    std::vector<std::string> forward;
    std::vector<std::string> backward;
    std::string focusAtOpening;
    // The answer records the focus at opening, then walks the tab order forward and back before
    // cancelling.
    Run(CProfile(), [&](Gtk::Dialog& dialog) {
        focusAtOpening = DescribeFocus(dialog);
        // Thirteen stops make the full cycle: Cancel, the ten texts, the closed extras part and OK
        // again, which proves the order wraps back to its start.
        for (int i = 0; i < 13; ++i) {
            SendKey(dialog, GDK_KEY_Tab);
            forward.push_back(DescribeFocus(dialog));
        }
        // Starting from OK, three Shift+Tab presses must pass the extras part, Last name and First
        // name in reverse order.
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
    // OK being the default widget is what lets Enter in an entry end the dialog with OK in the
    // Endings cases.
    auto* defaultButton = dynamic_cast<Gtk::Button*>(m_dialog.get_default_widget());
    ASSERT_NE(defaultButton, nullptr);
    EXPECT_EQ(defaultButton->get_label(), "OK");

    EXPECT_EQ(focusAtOpening, "OK");
    // The extras part, closed, is one stop after the ten texts.
    EXPECT_EQ(forward, (std::vector<std::string>{"Cancel", "Profile name", "URL", "Link title", "Site description",
                                                 "Category", "Subcategory", "Keywords", "Email", "First name",
                                                 "Last name", "Variants and custom fields", "OK"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"Variants and custom fields", "Last name", "First name"}));
}

TEST_F(ProfileDataTest, LabelsTheFieldsWithTheCategoriesBelowTheDescription) {
    auto* grid = FindFirst<Gtk::Grid>(m_dialog);
    ASSERT_NE(grid, nullptr);
    // The dialog is shown so that visibility and layout are those of an open window; it is hidden
    // again at the end of the test.
    m_dialog.show();
    std::vector<std::pair<int, std::string>> visibleLabels;
    std::vector<Gtk::ComboBoxText*> dropDowns;
    for (Gtk::Widget* child : grid->get_children()) {
        // get_children gives no layout order, so each label's row is kept to sort them top to
        // bottom below.
        const int row = TopRow(*grid, *child);
        // The hint is a label too but is left out, so the list holds only field labels.
        if (auto* label = dynamic_cast<Gtk::Label*>(child);
            label != nullptr && label->get_visible() && label->get_text() != kHint) {
            visibleLabels.emplace_back(row, label->get_label());
            // A label uses a mnemonic exactly when its text starts with an underscore, as
            // "_Category:" and "_Subcategory:" do.
            EXPECT_EQ(label->get_use_underline(), label->get_label()[0] == '_') << label->get_label();
        } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(child)) {
            dropDowns.push_back(combo);
        }
    }
    // Sorting the pairs orders labels by row first, giving the order seen on screen.
    std::sort(visibleLabels.begin(), visibleLabels.end());
    std::vector<std::string> labels;
    for (const auto& [row, text] : visibleLabels) {
        labels.push_back(text);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Profile name:", "URL:", "Link title:", "Site description:", "_Category:",
                                        "_Subcategory:", "Keywords:", "Email:", "First name:", "Last name:"}));

    // The two drop-downs are shown, take free text, and are named by their
    // labels; with no database the category one offers the 46 categories in
    // sorted order.
    ASSERT_EQ(dropDowns.size(), 2U);
    for (Gtk::ComboBoxText* combo : dropDowns) {
        EXPECT_TRUE(combo->get_visible());
        EXPECT_TRUE(combo->get_has_entry());
    }
    // The accessible name "Category" sits on the drop-down's own entry, so looking up that name
    // finds the entry inside the combo.
    EXPECT_EQ(FindEntry(m_dialog, "Category"), ComboOf(m_dialog, "Category").get_entry());
    EXPECT_EQ(FindEntry(m_dialog, "Subcategory"), ComboOf(m_dialog, "Subcategory").get_entry());
    const std::vector<std::string> categories = DropDownTexts(ComboOf(m_dialog, "Category"));
    ASSERT_EQ(categories.size(), 46U);
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_EQ(categories.front(), "Accounting");
    EXPECT_EQ(categories.back(), "Wholesale Trade");
    // Each of these four categories must appear exactly once in the list.
    for (const char* separate : {"Arts", "Entertainment", "Business", "Society"}) {
        EXPECT_EQ(std::count(categories.begin(), categories.end(), separate), 1) << separate;
    }
    // With no database there are no subcategories to offer for the empty category.
    EXPECT_TRUE(DropDownTexts(ComboOf(m_dialog, "Subcategory")).empty());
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
    EXPECT_EQ(shownUrl, "http://site.example/tools?a=1&b=2");
    EXPECT_EQ(shownDescription, "  described with spaces  ");
    CProfile expected = given;
    // GetProfile returns no sent directories, so the expected profile drops them before comparing.
    expected.m_sentDirectories.clear(); // the dialog deals in the ten texts only
    EXPECT_EQ(m_dialog.GetProfile(), expected);
}

// Runs the same typing under each way of ending the dialog listed in INSTANTIATE_TEST_SUITE_P
// below.
class ProfileDataEndingTest : public ProfileDataTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProfileDataEndingTest, TypedTextsComeBackExactlyOnlyWithOk) {
    const Ending& ending = GetParam();
    const int result = Run(FullProfile(), [&](Gtk::Dialog& dialog) {
        // Spaces at both ends and emptied fields check that typed texts are returned exactly as
        // typed.
        TypeInto(dialog, {{"Profile name", " Renamed "},
                          {"URL", "  http://new.example/  "},
                          {"Category", " Own category "},
                          {"Subcategory", ""},
                          {"Last name", ""}});
        ending.act(dialog);
    });

    EXPECT_EQ(result, ending.expectedResult);
    // Only an OK ending is checked for texts; Cancel, Escape and the close box are checked by
    // their result code alone.
    if (result == Gtk::RESPONSE_OK) {
        CProfile expected = FullProfile();
        expected.m_strName = " Renamed ";
        expected.m_strUrl = "  http://new.example/  ";
        expected.m_strCategory = " Own category ";
        expected.m_strSubcategory = "";
        expected.m_strLastName = "";
        EXPECT_EQ(m_dialog.GetProfile(), expected);
    }
}

// A small database: a category of its own (Computers), one the program
// offers already (Arts), a subcategory used with no category, and defaults.
const char kDatabase[] = R"(<r>
  <directory name="One" submiturl="http://one/S">
    <variable name="S">
      <cond category="Computers" subcategory="Software" value="cs"/>
      <cond category="Computers" subcategory="Hardware" value="ch"/>
      <cond category="Arts" subcategory="Film" value="af"/>
      <cond subcategory="Regional" value="r"/>
      <cond value="default"/>
    </variable>
  </directory>
  <directory name="Two" submiturl="http://two/S">
    <variable name="S"><cond category="Zoology" value="z"/><cond category="Computers" value="c"/></variable>
  </directory>
</r>)";

// Throws when the database does not read, so a broken test database fails fixture construction
// instead of yielding empty choices.
CategoryChoices DatabaseChoices() {
    const DirectoryModel::ReadOutcome outcome = DirectoryModel::ReadMemory(kDatabase);
    if (!outcome.model) {
        throw std::runtime_error("the test database does not read");
    }
    return CategoryChoices(*outcome.model);
}

class ProfileDataChoicesTest : public ProfileDataTest {
protected:
    // Every test of this fixture sees the categories merged from kDatabase.
    ProfileDataChoicesTest() : ProfileDataTest(DatabaseChoices()) {}
};

TEST_F(ProfileDataChoicesTest, CategoryListMergesTheDatabaseAndSubcategoriesFollowTheCategory) {
    std::vector<std::string> categories;
    std::vector<std::vector<std::string>> subcategories;
    std::string subcategoryAfterChanges;
    const int result = Run(CProfile(), [&](Gtk::Dialog& dialog) {
        Gtk::ComboBoxText& category = ComboOf(dialog, "Category");
        Gtk::ComboBoxText& subcategory = ComboOf(dialog, "Subcategory");
        // Before any category is chosen the subcategory list holds only "Regional", the one
        // subcategory used with no category.
        categories = DropDownTexts(category);
        subcategories.push_back(DropDownTexts(subcategory));
        // Typed by hand...
        TypeInto(dialog, {{"Category", "Computers"}});
        subcategories.push_back(DropDownTexts(subcategory));
        // ...a subcategory picked from its list...
        EXPECT_TRUE(PickFromDropDown(dialog, "Subcategory", "Software"));
        // ...and another category picked from the list: the subcategory
        // stays as chosen, only its list changes.
        EXPECT_TRUE(PickFromDropDown(dialog, "Category", "Arts"));
        subcategories.push_back(DropDownTexts(subcategory));
        // The lower-case spelling is another category with no conds, so only "Regional" remains.
        TypeInto(dialog, {{"Category", "computers"}});
        subcategories.push_back(DropDownTexts(subcategory));
        subcategoryAfterChanges = subcategory.get_entry()->get_text();
        dialog.response(Gtk::RESPONSE_OK);
    });

    // The 46, with Computers and Zoology added and Arts once.
    EXPECT_EQ(categories.size(), 48U);
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_EQ(std::adjacent_find(categories.begin(), categories.end()), categories.end());
    for (const char* category : {"Arts", "Computers", "Zoology", "Accounting"}) {
        EXPECT_EQ(std::count(categories.begin(), categories.end(), category), 1) << category;
    }
    using Texts = std::vector<std::string>;
    EXPECT_EQ(subcategories, (std::vector<Texts>{{"Regional"},
                                                 {"Hardware", "Regional", "Software"},
                                                 {"Film", "Regional"},
                                                 {"Regional"}})); // another letter case is another category
    EXPECT_EQ(subcategoryAfterChanges, "Software");
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    // The category is returned in the letter case the user typed, not corrected to the listed
    // "Computers".
    EXPECT_EQ(m_dialog.GetProfile().m_strCategory, "computers");
    EXPECT_EQ(m_dialog.GetProfile().m_strSubcategory, "Software");
}

// Each pair is typed in turn inside one run, and the hint's visibility is recorded after each.
TEST_F(ProfileDataChoicesTest, HintShowsWhileThePairMatchesNoCondAndNeverBlocksOk) {
    const struct {
        const char* category;
        const char* subcategory;
        bool hint;
    } cases[] = {
        {"Computers", "Software", false},
        {"Computers", "", false}, // the cond with the category alone
        {"Accounting", "", true}, // the 46 offer it, no cond uses it
        {"Arts", "", true},       // Arts has a cond with Film only
        {"Arts", "Film", false},
        {"Accounting", "Regional", false},
        {"", "", true},
        {"Zoology", "Anything", false},
        {"Computers ", "Software", true}, // texts compare exactly
    };
    std::vector<bool> shown;
    bool belowTheFields = false;
    const int result = Run(CProfile(), [&](Gtk::Dialog& dialog) {
        Gtk::Label* hint = FindHint(dialog);
        ASSERT_NE(hint, nullptr);
        auto* grid = FindFirst<Gtk::Grid>(dialog);
        // The hint must sit in the row right under the subcategory and above Keywords.
        belowTheFields = TopRow(*grid, *hint) == TopRow(*grid, ComboOf(dialog, "Subcategory")) + 1 &&
                         TopRow(*grid, *hint) < TopRow(*grid, *FindEntry(dialog, "Keywords"));
        for (const auto& c : cases) {
            TypeInto(dialog, {{"Category", c.category}, {"Subcategory", c.subcategory}});
            // Both visible and mapped are required, so a label marked visible but not on screen
            // does not count as shown.
            shown.push_back(hint->get_visible() && hint->get_mapped());
        }
        // The last pair matches nothing; "OK" still takes it as it stands.
        ClickButton(dialog, "OK");
    });

    EXPECT_TRUE(belowTheFields);
    // at() is used so that if the answer returned early and recorded fewer results, the test
    // reports an exception instead of reading past the end.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown.at(i), cases[i].hint) << '"' << cases[i].category << "\" / \"" << cases[i].subcategory << '"';
    }
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    // The last typed pair is kept as typed, trailing space included, although it matches no cond.
    EXPECT_EQ(m_dialog.GetProfile().m_strCategory, "Computers ");
}

TEST_F(ProfileDataChoicesTest, CategoryBytesComeBackExactlyAndTheHintJudgesThem) {
    // Texts from an old state file: bytes that are not UTF-8, and spaces.
    CProfile given = FullProfile();
    // Both texts are non-UTF-8 bytes the dialog cannot display as they are; they must still come
    // back unchanged.
    given.m_strCategory = "Comp\xfcters";
    given.m_strSubcategory = "  Soft\xffware ";
    bool hintShown = false;
    std::string shownCategory;
    const int result = Run(given, [&](Gtk::Dialog& dialog) {
        // No cond uses these bytes, so the hint is shown as soon as the profile is set.
        hintShown = FindHint(dialog)->get_visible();
        shownCategory = FindEntry(dialog, "Category")->get_text();
        dialog.response(Gtk::RESPONSE_OK);
    });
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    EXPECT_TRUE(hintShown);
    // The invalid byte 0xFC is displayed as U+FFFD, whose UTF-8 form is EF BF BD, while the stored
    // bytes stay as given.
    EXPECT_EQ(shownCategory, "Comp\xef\xbf\xbdters"); // shown with a replacement character
    // Pressing OK without edits returns the original bytes, not the replacement text shown in the
    // entry.
    EXPECT_EQ(m_dialog.GetProfile(), given);

    // The same texts as the database's are judged as those bytes.
    given.m_strCategory = "Computers";
    given.m_strSubcategory = "Software";
    // SetProfile alone, without running the dialog, already updates the hint for the new pair.
    m_dialog.SetProfile(given);
    EXPECT_FALSE(FindHint(m_dialog)->get_visible());
}

// Focuses the named entry and presses Return there; a missing entry stops this helper through
// ASSERT_NE.
void PressEnterIn(Gtk::Dialog& dialog, const std::string& entryName) {
    Gtk::Entry* entry = FindEntry(dialog, entryName);
    ASSERT_NE(entry, nullptr);
    entry->grab_focus();
    SendKey(dialog, GDK_KEY_Return);
}

// Enter in any entry, including the subcategory drop-down's entry, ends with OK; Escape and the
// close box both give RESPONSE_DELETE_EVENT.
INSTANTIATE_TEST_SUITE_P(
    Endings, ProfileDataEndingTest,
    ::testing::Values(
        Ending{"OkButton", [](Gtk::Dialog& d) { ClickButton(d, "OK"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInFirstEntry", [](Gtk::Dialog& d) { PressEnterIn(d, "Profile name"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInDescription", [](Gtk::Dialog& d) { PressEnterIn(d, "Site description"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInSubcategory", [](Gtk::Dialog& d) { PressEnterIn(d, "Subcategory"); }, Gtk::RESPONSE_OK},
        Ending{"EnterInLastEntry", [](Gtk::Dialog& d) { PressEnterIn(d, "Last name"); }, Gtk::RESPONSE_OK},
        Ending{"CancelButton", [](Gtk::Dialog& d) { ClickButton(d, "Cancel"); }, Gtk::RESPONSE_CANCEL},
        Ending{"EscapeKey", [](Gtk::Dialog& d) { SendKey(d, GDK_KEY_Escape); }, Gtk::RESPONSE_DELETE_EVENT},
        Ending{"CloseBox", [](Gtk::Dialog& d) { d.close(); }, Gtk::RESPONSE_DELETE_EVENT}),
    EndingName);

// Six title variants, one more than the dialog's five title entries, plus a group, a skip list and
// a field value with a line break, none of which the dialog can show.
ProfileExtras GivenExtras() {
    ProfileExtras extras;
    extras.group = "client-7";
    extras.titleVariants = {"Second title", "T3", "T4", "T5", "T6", "Seventh, from the file"};
    extras.descriptionVariants = {"Another description"};
    extras.skip = {"Alpha Links"};
    extras.fields = {{"phone", "+1 555 0100"}, {"note", "two\nlines"}};
    return extras;
}

Gtk::TextView* FindTextView(Gtk::Dialog& dialog) {
    return FindFirst<Gtk::TextView>(dialog);
}

TEST_F(ProfileDataTest, ExtrasAreReachedByKeyboardAfterTheTextsAndComeBackEdited) {
    std::vector<std::string> order;
    bool openedByKey = false;
    const int result = Run(FullProfile(), [&](Gtk::Dialog& dialog) {
        auto* expander = FindFirst<Gtk::Expander>(dialog);
        ASSERT_NE(expander, nullptr);
        // A profile without extras opens with this part closed.
        EXPECT_FALSE(expander->get_expanded()) << "a profile without extras shows the part closed";
        FindEntry(dialog, "Last name")->grab_focus();
        SendKey(dialog, GDK_KEY_Tab);
        EXPECT_EQ(DescribeFocus(dialog), "Variants and custom fields");
        // Space toggles the focused expander, opening the part from the keyboard.
        SendKey(dialog, GDK_KEY_space);
        openedByKey = expander->get_expanded();
        // Twelve stops: five title entries, five description entries, the custom fields and OK.
        for (int i = 0; i < 12; ++i) {
            SendKey(dialog, GDK_KEY_Tab);
            order.push_back(DescribeFocus(dialog));
        }
        TypeInto(dialog, {{"Title variant 1", "Short"}, {"Title variant 3", "Third"}, {"Description variant 1", "D2"}});
        // Spaces around "=" are accepted, and the blank last line yields no field.
        FindTextView(dialog)->get_buffer()->set_text("phone = +1 555 0100\ncity=Springfield\n");
        ClickButton(dialog, "OK");
    });

    EXPECT_TRUE(openedByKey);
    EXPECT_EQ(order, (std::vector<std::string>{"Title variant 1", "Title variant 2", "Title variant 3",
                                               "Title variant 4", "Title variant 5", "Description variant 1",
                                               "Description variant 2", "Description variant 3",
                                               "Description variant 4", "Description variant 5", "Custom fields",
                                               "OK"}));
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    // AcceptExtras is checked after run returns; it returns true here because both custom-field
    // lines are valid.
    EXPECT_TRUE(m_dialog.AcceptExtras());
    const CProfile got = m_dialog.GetProfile();
    // The ten texts are untouched by the extras.
    CProfile texts = got;
    // Clearing the extras lets the ten texts be compared alone with the profile that was given.
    texts.SetExtras(ProfileExtras());
    EXPECT_EQ(texts, FullProfile());
    // Filled entries 1 and 3 come back packed as {"Short", "Third"}; the empty second entry leaves
    // no gap.
    EXPECT_EQ(got.Extras().titleVariants, (std::vector<std::string>{"Short", "Third"}));
    EXPECT_EQ(got.Extras().descriptionVariants, (std::vector<std::string>{"D2"}));
    EXPECT_EQ(got.Extras().fields, (std::vector<CustomField>{{"phone", "+1 555 0100"}, {"city", "Springfield"}}));
}

TEST_F(ProfileDataTest, GivenExtrasShowOpenAndComeBackExactlyWhateverTheDialogCannotShow) {
    CProfile given = FullProfile();
    given.SetExtras(GivenExtras());
    bool open = false;
    std::string fifthTitle;
    std::string secondDescription = "unread";
    const int result = Run(given, [&](Gtk::Dialog& dialog) {
        open = FindFirst<Gtk::Expander>(dialog)->get_expanded();
        // The five title entries show "Second title" to "T6", so the fifth shows "T6" and the
        // sixth variant is kept out of view.
        fifthTitle = FindEntry(dialog, "Title variant 5")->get_text();
        secondDescription = FindEntry(dialog, "Description variant 2")->get_text();
        ClickButton(dialog, "OK");
    });
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    EXPECT_TRUE(open);
    EXPECT_EQ(fifthTitle, "T6");
    // Only one description variant was given, so the second entry stays empty.
    EXPECT_EQ(secondDescription, "");
    EXPECT_TRUE(m_dialog.AcceptExtras());
    // The sixth title, the skip list, the group and a value with a line break
    // are not shown; all of them are kept.
    EXPECT_EQ(m_dialog.GetProfile().Extras(), GivenExtras());

}

TEST_F(ProfileDataTest, EmptiedVariantsAreDroppedAndThoseBeyondTheFifthStay) {
    CProfile given = FullProfile();
    given.SetExtras(GivenExtras());
    Run(given, [&](Gtk::Dialog& dialog) {
        // Emptying the first two shown variants leaves T4, T5 and T6 shown, and the unshown sixth
        // stays after them.
        TypeInto(dialog, {{"Title variant 1", ""}, {"Title variant 2", ""}});
        ClickButton(dialog, "OK");
    });
    EXPECT_EQ(m_dialog.GetProfile().Extras().titleVariants,
              (std::vector<std::string>{"T4", "T5", "T6", "Seventh, from the file"}));
}

TEST_F(ProfileDataTest, WrongCustomFieldsAreShownInTheDialogAndKeepTheGivenExtras) {
    CProfile given = FullProfile();
    given.SetExtras(GivenExtras());
    bool accepted = true;
    std::string problem;
    std::string focus;
    Run(given, [&](Gtk::Dialog& dialog) {
        FindTextView(dialog)->get_buffer()->set_text("phone=1\nCity=Springfield\n");
        ClickButton(dialog, "OK");
    });
    // AcceptExtras is called after run has returned, when the dialog is no longer running, and
    // reports the error into the dialog.
    accepted = m_dialog.AcceptExtras();
    // The problem is said in the part itself, below the custom fields.
    if (auto* box = dynamic_cast<Gtk::Box*>(FindTextView(m_dialog)->get_parent()->get_parent())) {
        for (Gtk::Widget* child : box->get_children()) {
            auto* label = dynamic_cast<Gtk::Label*>(child);
            if (label != nullptr && label->get_visible() && label->get_text().find("line 2") != Glib::ustring::npos) {
                problem = label->get_text();
            }
        }
    }
    // A rejected entry also moves the focus to the custom fields.
    focus = DescribeFocus(m_dialog);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(problem, "Custom fields, line 2: \"City\" is not a field name. A name is made of lower-case letters, "
                       "digits and -.");
    EXPECT_EQ(focus, "Custom fields");
    // Because the custom fields were rejected, the extras returned are exactly the given ones.
    EXPECT_EQ(m_dialog.GetProfile().Extras(), GivenExtras());
}

TEST_F(ProfileDataTest, AltVOpensTheExtrasAndAltFGoesToTheCustomFields) {
    bool opened = false;
    std::string focus;
    Run(CProfile(), [&](Gtk::Dialog& dialog) {
        // Alt+V opens the extras part and Alt+F focuses the custom fields.
        SendKey(dialog, GDK_KEY_v, GDK_MOD1_MASK);
        opened = FindFirst<Gtk::Expander>(dialog)->get_expanded();
        SendKey(dialog, GDK_KEY_f, GDK_MOD1_MASK);
        focus = DescribeFocus(dialog);
        dialog.response(Gtk::RESPONSE_CANCEL);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(focus, "Custom fields");
}

TEST(ProfileDataUnsaved, ExtrasThatCannotBeSavedAreShownButNotChangeable) {
    Gtk::Window parent;
    // The third argument false makes the extras read-only: shown, but not editable.
    CProfileData dialog(parent, CategoryChoices(), false);
    CProfile given = FullProfile();
    given.SetExtras(GivenExtras());
    dialog.SetProfile(given);
    EXPECT_TRUE(FindFirst<Gtk::Expander>(dialog)->get_expanded());
    EXPECT_FALSE(FindEntry(dialog, "Title variant 1")->is_sensitive());
    EXPECT_EQ(FindEntry(dialog, "Title variant 1")->get_text(), "Second title");
    EXPECT_FALSE(FindFirst<Gtk::TextView>(dialog)->get_editable());
    // The explanation must be present in the dialog as a widget that FindWidgetByName finds by
    // this text.
    EXPECT_NE(FindWidgetByName(dialog, "profiles.ini could not be read when Vantorel started, so the variants and "
                                       "custom fields cannot be changed until it is started again with a readable "
                                       "file."),
              nullptr);
    // Read-only extras are accepted as they are and returned unchanged.
    EXPECT_TRUE(dialog.AcceptExtras());
    EXPECT_EQ(dialog.GetProfile().Extras(), GivenExtras());
}

TEST_F(ProfileDataTest, PastedTextStopsAtItsFirstLineBreak) {
    // A line break in a profile text would split it over two lines of the
    // state file; a single-line field takes only the first line of a paste.
    const int result = Run(CProfile(), [&](Gtk::Dialog& dialog) {
        Gtk::Entry* entry = FindEntry(dialog, "Keywords");
        ASSERT_NE(entry, nullptr);
        entry->grab_focus();
        // The clipboard holds two lines; only the first should reach the single-line entry.
        Gtk::Clipboard::get()->set_text("first line\nsecond line");
        entry->paste_clipboard();
        // A clipboard paste finishes asynchronously, so the main loop is pumped until text arrives
        // before ending the dialog.
        PumpUntil([&] { return !entry->get_text().empty(); });
        dialog.response(Gtk::RESPONSE_OK);
    });
    EXPECT_EQ(result, Gtk::RESPONSE_OK);
    // Keywords hold only "first line"; the text after the line break is dropped.
    EXPECT_EQ(m_dialog.GetProfile().m_strKeywords, "first line");
}

} // namespace
} // namespace vantorel
