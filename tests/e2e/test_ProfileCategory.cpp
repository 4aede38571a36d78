// A profile's category chosen in "Profile Data" decides which submission page
// a directory opens, through the real window and the demo site.

#include "support/MenuBarActions.h"
#include "E2eFixture.h"

#include "profiles/CProfileData.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

#include <algorithm>

namespace vantorel::test {
namespace {

// Whether the dialog says that the directories will use their default values.
bool HintShown(Gtk::Dialog& dialog) {
    auto* grid = FindFirst<Gtk::Grid>(dialog);
    for (Gtk::Widget* child : grid == nullptr ? std::vector<Gtk::Widget*>{} : grid->get_children()) {
        auto* label = dynamic_cast<Gtk::Label*>(child);
        if (label != nullptr && label->get_visible() &&
            label->get_text().find("default values") != Glib::ustring::npos) {
            return true;
        }
    }
    return false;
}

class ProfileCategoryTest : public E2eTest {};

TEST_F(ProfileCategoryTest, CategoryPickedInTheDialogDecidesTheDirectoryAddress) {
    StartWindow();
    // "Computers" is no built-in category: only the demo database's conds
    // put it in the list. The plain directory's address depends on it.
    bool categoryOffered = false;
    bool categoryMatched = false;
    bool dataAnswered = false;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        if (dynamic_cast<CProfileData*>(&dialog) != nullptr) {
            TypeInto(dialog, {{"Profile name", "carol"}, {"URL", "http://carol.example/"}});
            categoryOffered = PickFromDropDown(dialog, "Category", "Computers");
            categoryMatched = !HintShown(dialog);
            dataAnswered = true;
            ClickButton(dialog, "OK");
            return;
        }
        ASSERT_EQ(dialog.get_title(), "Profile Manager");
        ClickButton(dialog, "_Add");
        dialog.response(Gtk::RESPONSE_DELETE_EVENT);
    });
    ChooseCommand(*m_dialog, "_Settings", "Manage Profiles");
    ASSERT_TRUE(dataAnswered);
    ASSERT_TRUE(categoryOffered);
    EXPECT_TRUE(categoryMatched);

    UserSelectsProfile("carol");
    ASSERT_EQ(Session().CurrentProfile().m_strCategory, "Computers");
    ChooseDirectory(demo::kPlainDirectory);
    EXPECT_TRUE(WaitForPage("/plain/computers/submit.html"));
    EXPECT_EQ(RunPageScript("document.getElementById('section-name').textContent"), "computers");
    EXPECT_EQ(PageValue("catid"), "12");
    EXPECT_EQ(PageValue("url"), "http://carol.example/");
    // Every variable found its value: no "error on variable".
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
} // namespace vantorel::test
