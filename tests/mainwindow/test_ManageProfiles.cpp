/*
 * Drives Settings > Manage Profiles in the real main dialog and checks what adding, cancelling,
 * removing, renaming and editing profiles does to the session's current profile, the profile
 * selector, the list's sent marks and the state file. ManageProfiles answers every dialog of one
 * command through a single DialogResponder: Profile Data dialogs take their answers from a queue
 * in order, and the Profile Manager gets the test's actions and is then closed. By these tests the
 * state file's first line holds the current profile's name, which FirstLine reads.
 */
#include "support/MenuBarActions.h"
#include "MainDialogFixture.h"

#include "profiles/CProfileData.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

#include <optional>

namespace vantorel::test {
namespace {

using Entries = std::vector<std::string>;

CProfile Profile(const std::string& name, const std::string& category = "") {
    CProfile profile;
    profile.m_strName = name;
    profile.m_strUrl = "http://" + name + ".example/";
    profile.m_strCategory = category;
    return profile;
}

class ManageProfilesTest : public MainDialogFixture {
protected:
    // Runs "Manage Profiles": inManager acts on the shown Profile Manager (its
    // Add and Edit open "Profile Data" dialogs, answered in turn from answers:
    // a profile means OK with those values, nothing means Cancel); then the
    // manager is closed.
    void ManageProfiles(const std::function<void(Gtk::Dialog&)>& inManager,
                        std::vector<std::optional<CProfile>> answers = {}) {
        // Index of the next answer; the responder shares it by reference, so the check after the
        // command can see how many answers were used.
        size_t next = 0;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (auto* data = dynamic_cast<CProfileData*>(&dialog)) {
                ASSERT_LT(next, answers.size()) << "an unexpected Profile Data dialog";
                const std::optional<CProfile>& answer = answers[next++];
                if (answer) {
                    // The values are set before OK so the dialog holds them when its OK response
                    // is handled.
                    data->SetProfile(*answer);
                    data->response(Gtk::RESPONSE_OK);
                } else {
                    data->response(Gtk::RESPONSE_CANCEL);
                }
                return;
            }
            // Any dialog other than Profile Data is taken for the manager; Profile Data dialogs
            // opened by inManager's clicks reach this same responder while inManager runs.
            EXPECT_EQ(dialog.get_title(), "Profile Manager");
            inManager(dialog);
            // The manager is closed with the response a window close gives, after the test's
            // actions are done.
            dialog.response(Gtk::RESPONSE_DELETE_EVENT);
        });
        ChooseCommand(*m_dialog, "_Settings", "Manage Profiles");
        EXPECT_EQ(next, answers.size()) << "Profile Data dialogs left unanswered";
    }

    void SelectInManager(Gtk::Dialog& manager, const std::string& text) {
        ASSERT_TRUE(SelectListEntry(manager, text)) << text;
    }

    // Without a newline find gives npos and substr returns the whole text.
    std::string FirstLine() {
        const std::string bytes = StateFileBytes();
        return bytes.substr(0, bytes.find('\n'));
    }
};

TEST_F(ManageProfilesTest, AddingTheFirstProfileMakesItCurrent) {
    StartWindow();
    ManageProfiles([](Gtk::Dialog& manager) { ClickButton(manager, "_Add"); }, {Profile("Site", "Arts")});
    EXPECT_TRUE(m_dialog->Parts().session.HaveProfile());
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Site");
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Site"}));
    EXPECT_EQ(m_dialog->Parts().profileSelector.SelectedText(), "Site");
    // With a profile current each of the list's three directories gets a sent mark; the marks go
    // away again when no profile is left.
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A [not sent]", "B c [not sent]", "A [not sent]"}));
    EXPECT_EQ(FirstLine(), "Site");
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(ManageProfilesTest, CancelledAddKeepsOnlyWhatWasConfirmed) {
    StartWindow();
    ManageProfiles(
        [](Gtk::Dialog& manager) {
            ClickButton(manager, "_Add");
            ClickButton(manager, "_Add");
        },
        {Profile("Kept"), std::nullopt});
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Kept"}));
    // By the state file's layout, count 1 followed by Kept means only the confirmed profile was
    // stored.
    EXPECT_NE(StateFileBytes().find("\n1\nKept\n"), std::string::npos) << StateFileBytes();
}

TEST_F(ManageProfilesTest, RemovingTheCurrentProfileMakesTheFirstOneCurrent) {
    StartWindow();
    ManageProfiles(
        [](Gtk::Dialog& manager) {
            ClickButton(manager, "_Add");
            ClickButton(manager, "_Add");
        },
        {Profile("First"), Profile("Second")});
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "First");
    // The second profile is made current so its removal below has something to move away from.
    UserSelectsProfile("Second");
    ASSERT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Second");

    ManageProfiles([&](Gtk::Dialog& manager) {
        SelectInManager(manager, "Second");
        ClickButton(manager, "_Remove");
    });
    // Removing the current profile makes the first remaining one current, in the session, the
    // selector and the file.
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "First");
    EXPECT_EQ(m_dialog->Parts().profileSelector.SelectedText(), "First");
    EXPECT_EQ(FirstLine(), "First");

    ManageProfiles([&](Gtk::Dialog& manager) {
        SelectInManager(manager, "First");
        ClickButton(manager, "_Remove");
    });
    EXPECT_FALSE(m_dialog->Parts().session.HaveProfile());
    EXPECT_TRUE(m_dialog->Parts().profileSelector.Texts().empty());
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A", "B c", "A"}));
    // With no profiles left the file holds an empty name line and a count of 0.
    EXPECT_EQ(StateFileBytes(), "\n0\n");
}

TEST_F(ManageProfilesTest, RenamingTheCurrentProfileMakesTheFirstOneCurrent) {
    StartWindow();
    ManageProfiles(
        [](Gtk::Dialog& manager) {
            ClickButton(manager, "_Add");
            ClickButton(manager, "_Add");
        },
        {Profile("Zed"), Profile("Amy")});
    UserSelectsProfile("Amy");
    ManageProfiles(
        [&](Gtk::Dialog& manager) {
            SelectInManager(manager, "Amy");
            ClickButton(manager, "_Edit");
        },
        {Profile("Amelia")});
    // The list's first profile is Zed, though the selector shows Amelia first.
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Zed");
    // The selector lists names in sorted order, while the session's first profile is the first one
    // added.
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Amelia", "Zed"}));
    EXPECT_EQ(m_dialog->Parts().profileSelector.SelectedText(), "Zed");
}

TEST_F(ManageProfilesTest, EditedValuesOfTheCurrentProfileTakeEffectAtOnce) {
    StartWindow();
    ManageProfiles([](Gtk::Dialog& manager) { ClickButton(manager, "_Add"); }, {Profile("Site", "Business")});
    CProfile changed = Profile("Site", "Arts");
    changed.m_strUrl = "http://changed.example/";
    ManageProfiles(
        [&](Gtk::Dialog& manager) {
            SelectInManager(manager, "Site");
            ClickButton(manager, "_Edit");
        },
        {changed});
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strUrl, "http://changed.example/");
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strCategory, "Arts");
}

TEST_F(ManageProfilesTest, ClosingWithoutChangesRewritesTheFileAndReopensThePage) {
    StartWindow();
    ManageProfiles([](Gtk::Dialog& manager) { ClickButton(manager, "_Add"); }, {Profile("Site", "Arts")});
    UserSelectsDirectory(0);
    ASSERT_TRUE(WaitForPage(m_server.Url("/submit/a/arts/none")));
    // The state file is deleted so the check below shows that closing the manager writes it again
    // even when nothing changed.
    std::filesystem::remove(m_data / "sv.dat");

    ManageProfiles([](Gtk::Dialog&) {});
    EXPECT_TRUE(StateFileExists());
    EXPECT_EQ(FirstLine(), "Site");
    EXPECT_EQ(m_dialog->Parts().list.Selected(), 0);
    EXPECT_TRUE(m_dialog->Parts().session.FillPending());
    // A second request for the same submission path shows the chosen directory's page was loaded
    // again.
    ASSERT_TRUE(PumpUntil([&] { return RequestedPaths().size() == 2; }));
    EXPECT_EQ(RequestedPaths()[1], "/submit/a/arts/none");
}

TEST_F(ManageProfilesTest, TwoProfilesOfTheSameNameBothShow) {
    StartWindow();
    ManageProfiles(
        [](Gtk::Dialog& manager) {
            ClickButton(manager, "_Add");
            ClickButton(manager, "_Add");
        },
        {Profile("Site", "Arts"), Profile("Site", "Business")});
    // Duplicate names are not merged; both are listed.
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Site", "Site"}));
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strCategory, "Arts") << "a name stands for its first profile";
}

} // namespace
} // namespace vantorel::test
