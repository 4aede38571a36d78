// Learning a directory that the database does not list, through the real
// window and WebKit on the demo site: add it, fill its form by hand, learn the
// form, submit, confirm the success text; then the directory fills itself.

#include "E2eFixture.h"

#include "automation/DirectoryListEntry.h"
#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/OwnDirectoryFile.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/SuccessTextDialog.h"
#include "support/GuiTestSupport.h"
#include "support/LearningDialogs.h"
#include "support/MenuBarActions.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <glibmm/main.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <functional>

namespace vantorel::test {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Quotes, an ampersand, markup and non-ASCII text, which must come back byte for byte.
const char kNewName[] = "Suggest \"Sites\" & Caf\xC3\xA9 <Links>";
const char kPage[] = "/unlisted/submit.html";
const char kAnswer[] = "/unlisted/answer";
const char kReferrer[] = "A friend's blog & \"more\" \xE2\x80\x94 merci";

Gtk::Entry& EntryNamed(Gtk::Widget& root, const std::string& name) {
    auto* entry = dynamic_cast<Gtk::Entry*>(FindWidgetByName(root, name));
    EXPECT_NE(entry, nullptr) << name;
    return *entry;
}

// Calls step from the main loop once condition holds (checked on each pass),
// so that a dialog's handler can wait for what its own run loop shows.
void WhenReady(std::function<bool()> condition, std::function<void()> step) {
    Glib::signal_timeout().connect(
        [condition = std::move(condition), step = std::move(step)] {
            if (!condition()) {
                return true;
            }
            step();
            return false;
        },
        10);
}

class LearnDirectoryTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        setenv("VANTOREL_UPDATE_URL", m_site.Url("/dirdata.xml").c_str(), 1);
    }
    void TearDown() override {
        E2eTest::TearDown();
        unsetenv("VANTOREL_UPDATE_URL");
    }

    WebKitWebView* View() { return m_dialog->Parts().page.Browser().GetWebView(); }

    // Types text into the page's field as the keyboard would: the field takes
    // the focus and the text goes in through the engine's editing.
    void TypeInto(const std::string& id, const std::string& text) {
        ASSERT_EQ(RunPageScript("document.getElementById('" + id + "').focus(); 'focused'"), "focused");
        webkit_web_view_execute_editing_command_with_argument(View(), "InsertText", text.c_str());
        ASSERT_TRUE(PumpUntil([&] { return PageValue(id) == text; })) << id << " holds " << PageValue(id);
    }

    void FillByHand(const CProfile& profile) {
        TypeInto("q", "hammers"); // the search form above, which is not the one learned
        TypeInto("site_url", profile.m_strUrl);
        TypeInto("site_name", profile.m_strLinkTitle);
        TypeInto("about", profile.m_strDescription);
        TypeInto("contact", profile.m_strFirstName + " " + profile.m_strLastName);
        TypeInto("password", "secret");
        TypeInto("contact_email", "  " + profile.m_strEmail + " ");
        TypeInto("referrer", kReferrer);
    }

    // Runs a command of the Directories menu: from the keyboard with its
    // shortcut, or as the user's click on the menu item does.
    void Command(bool keyboard, guint key, const std::string& item) {
        if (keyboard) {
            SendKey(*m_dialog, key, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        } else {
            Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(ChooseMenuItem(*bar, "_Directories", item)) << item;
        }
    }
    void LearnThisForm() { Command(false, GDK_KEY_t, "Learn _This Form"); }

    // Confirms a dialog: Enter in its focused entry, or its OK button.
    static void Confirm(Gtk::Dialog& dialog, bool keyboard) {
        if (keyboard) {
            SendKey(dialog, GDK_KEY_Return);
        } else {
            dialog.response(Gtk::RESPONSE_OK);
        }
    }

    // Add Directory: a taken name is refused with its reason, then the new one is taken.
    void AddDirectory(bool keyboard) {
        std::string refusal;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            Gtk::Entry& name = EntryNamed(dialog, "Name");
            EntryNamed(dialog, "Submission page").set_text(m_site.Url(kPage));
            name.set_text(demo::kPlainDirectory);
            name.grab_focus();
            Confirm(dialog, keyboard);
            auto* reason = dynamic_cast<Gtk::Label*>(FindWidgetByName(dialog, "Reason"));
            Gtk::Dialog* shown = &dialog;
            WhenReady([reason] { return !reason->get_text().empty(); },
                      [&refusal, reason, shown, keyboard] {
                          refusal = reason->get_text();
                          EntryNamed(*shown, "Name").set_text(kNewName);
                          Confirm(*shown, keyboard);
                      });
        });
        Command(keyboard, GDK_KEY_a, "_Add Directory…");
        ASSERT_TRUE(WaitForPage(kPage));
        EXPECT_NE(refusal.find("already listed"), std::string::npos) << refusal;
        EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Filling);
        EXPECT_TRUE(m_dialog->Parts().learning.Learner().Bar().get_visible());
    }

    // Starts adding a directory whose submission page is at path, as the menu does.
    void AddDirectoryAt(const std::string& path) {
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            EntryNamed(dialog, "Name").set_text(kNewName);
            EntryNamed(dialog, "Submission page").set_text(m_site.Url(path));
            dialog.response(Gtk::RESPONSE_OK);
        });
        Command(false, GDK_KEY_a, "_Add Directory…");
        ASSERT_TRUE(WaitForPage(path));
    }

    void LearnForm(bool keyboard) {
        std::vector<OwnDirectoryItem> previewed;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            auto* preview = dynamic_cast<DirectoryItemsDialog*>(&dialog);
            ASSERT_NE(preview, nullptr);
            previewed = preview->IncludedItems();
            if (keyboard) {
                FormFieldsOf(*preview)->grab_focus();
                SendKey(dialog, GDK_KEY_o, GDK_MOD1_MASK); // the OK button's mnemonic
            } else {
                dialog.response(Gtk::RESPONSE_OK);
            }
        });
        Command(keyboard, GDK_KEY_t, "Learn _This Form");
        ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }))
            << (m_messages.Messages().empty() ? "" : m_messages.Messages().back().text);
        // The submission form's text fields, in page order; the search form,
        // the hidden and the password field are left out.
        const std::vector<OwnDirectoryItem> expected = {
            {"site_url", 0, "#url#"},
            {"site_name", 0, "#title#"},
            {"about", 0, "#desc#"},
            {"contact", 0, "#fname# #lname#"},
            {"contact_email", 0, "#email#"},
            {"referrer", 0, kReferrer},
        };
        ASSERT_EQ(previewed.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(previewed[i].name, expected[i].name);
            EXPECT_EQ(previewed[i].index, expected[i].index);
            EXPECT_EQ(previewed[i].value, expected[i].value) << expected[i].name;
        }
    }

    // Submits the learned form and confirms the proposed success text.
    void SubmitAndConfirm(bool keyboard) {
        std::string proposal;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            auto* success = dynamic_cast<SuccessTextDialog*>(&dialog);
            ASSERT_NE(success, nullptr);
            proposal = success->SuccessText();
            EXPECT_TRUE(success->WentThrough());
            if (keyboard) {
                SuccessTextEntryOf(*success)->grab_focus();
            }
            Confirm(dialog, keyboard);
        });
        const int submissionsBefore = m_harness.recorded.submissions;
        ClickInPage("send");
        ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions > submissionsBefore; }))
            << "the learned form's submission was not reported";
        ASSERT_TRUE(WaitForPage(kAnswer));
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Idle; }));
        EXPECT_EQ(proposal, demo::kUnlistedSuccessText);
    }

    void LearnWholeLoop(bool keyboard) {
        StartWindow();
        AddDirectory(keyboard);
        FillByHand(AcmeProfile());
        LearnForm(keyboard);
        SubmitAndConfirm(keyboard);
        EXPECT_FALSE(m_dialog->Parts().learning.Learner().Bar().get_visible());
        // Saved, listed last, marked sent for the profile, and kept at once.
        const std::vector<std::string> entries = m_dialog->Parts().list.Texts();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(DirectoryNameOfEntry(entries.back()), kNewName);
        EXPECT_TRUE(EntryShowsSent(entries.back()));
        EXPECT_TRUE(StateFileSays("acme", kNewName));
        EXPECT_TRUE(m_messages.Messages().empty())
            << (m_messages.Messages().empty() ? "" : m_messages.Messages().front().text);
    }

    // The file as the program reads it.
    std::optional<OwnDirectory> SavedDirectory() {
        RecordingUserMessages quiet;
        CDirectoryDatabase database(quiet);
        database.LoadOwnFile((m_data / "mydirdata.xml").string());
        return ReadOwnDirectory(database.OwnModel(), kNewName);
    }

    // Chooses the learned directory for the selected profile and submits what
    // the automatic fill put in; true when its check marked it sent.
    void SubmitFilledByItself(const std::string& profile) {
        const int checksBefore = FinishedCheckCount();
        ChooseDirectory(kNewName);
        SubmitAndWaitForAnswer(kAnswer);
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() > checksBefore; }));
        EXPECT_TRUE(StateFileSays(profile, kNewName));
    }
};

TEST_F(LearnDirectoryTest, WholeLoopWithTheMouse) {
    LearnWholeLoop(false);
    const std::optional<OwnDirectory> saved = SavedDirectory();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->submiturl, m_site.Url(kPage));
    EXPECT_EQ(saved->onsubmit, demo::kUnlistedSuccessText);
    ASSERT_EQ(saved->items.size(), 6u);
    EXPECT_EQ(saved->items[3].value, "#fname# #lname#");
    EXPECT_EQ(saved->items[5].value, kReferrer);
    // The site got the form as the user filled it.
    const std::vector<demo::DemoSubmission> received = m_site.Submissions();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Field("contact"), "Zo\xC3\xAB Lee");
    EXPECT_EQ(received[0].Field("token"), "a1b2c3");
}

TEST_F(LearnDirectoryTest, WholeLoopFromTheKeyboardThenItFillsItselfAfterARestartAndSurvivesAnUpdate) {
    LearnWholeLoop(true);
    const std::string ownFile = ReadFileBytes(m_data / "mydirdata.xml");

    // After a restart the directory is listed, fills itself for another
    // profile with that profile's values, and its check marks it sent.
    m_dialog.reset();
    StartWindow();
    ASSERT_GE(IndexOf(kNewName), 0);
    EXPECT_TRUE(EntryShowsSent(EntryOf(kNewName)));
    UserSelectsProfile("bravo");
    SubmitFilledByItself("bravo");
    const std::vector<demo::DemoSubmission> received = m_site.Submissions();
    ASSERT_EQ(received.size(), 2u);
    const CProfile bravo = BravoProfile();
    EXPECT_EQ(received[1].Field("site_url"), bravo.m_strUrl);
    EXPECT_EQ(received[1].Field("site_name"), bravo.m_strLinkTitle);
    EXPECT_EQ(received[1].Field("contact"), bravo.m_strFirstName + " " + bravo.m_strLastName);
    EXPECT_EQ(received[1].Field("contact_email"), bravo.m_strEmail);
    EXPECT_EQ(received[1].Field("referrer"), kReferrer);
    EXPECT_FALSE(received[1].HasField("password") && !received[1].Field("password").empty());

    // Update Directory Database replaces dirdata.xml and leaves the user's file alone.
    WriteDatabase("<r/>");
    DialogResponder anyDialog([](Gtk::Dialog&) {}); // the update's progress ends by itself
    ASSERT_TRUE(ChooseMenuItem(*FindMenuBar(*m_dialog), "_Settings", "Update Directory Database"));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(ReadFileBytes(m_data / "dirdata.xml"), "<r/>") << m_messages.Messages()[0].text;
    EXPECT_EQ(ReadFileBytes(m_data / "mydirdata.xml"), ownFile);
    ASSERT_GE(IndexOf(kNewName), 0);
    EXPECT_GE(IndexOf(demo::kPlainDirectory), 0);
}

TEST_F(LearnDirectoryTest, HostilePageCannotChangeWhatIsLearnedNorForgeTheSubmission) {
    StartWindow();
    AddDirectoryAt("/hostile/dom/submit.html");
    // The page replaced getElementById and friends in its own world; the test
    // reaches the fields through what it left alone.
    const CProfile acme = AcmeProfile();
    for (const auto& [field, text] : {std::pair<std::string, std::string>{"url", acme.m_strUrl},
                                      {"title", acme.m_strLinkTitle},
                                      {"description", acme.m_strDescription}}) {
        const std::string element = "document.forms[0].elements.namedItem('" + field + "')";
        ASSERT_EQ(RunPageScript(element + ".focus(); 'focused'"), "focused");
        webkit_web_view_execute_editing_command_with_argument(View(), "InsertText", text.c_str());
        ASSERT_TRUE(PumpUntil([&] { return RunPageScript(element + ".value") == text; })) << field;
    }
    std::vector<OwnDirectoryItem> previewed;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        previewed = dynamic_cast<DirectoryItemsDialog&>(dialog).IncludedItems();
        dialog.response(Gtk::RESPONSE_OK);
    });
    LearnThisForm();
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }));
    ASSERT_EQ(previewed.size(), 3u);
    EXPECT_EQ(previewed[0].name, "url");
    EXPECT_EQ(previewed[0].value, "#url#");
    EXPECT_EQ(previewed[1].name, "title");
    EXPECT_EQ(previewed[1].value, "#title#");
    EXPECT_EQ(previewed[2].name, "description");
    EXPECT_EQ(previewed[2].value, "#desc#");
    // The page forges submission reports and submit events all the while:
    // none of them counts as the learned form's submission.
    const int before = m_harness.recorded.submissions;
    ASSERT_TRUE(PumpUntil([&] { return std::atoi(RunPageScript("String(window.forged)").c_str()) >= 10; }));
    LetTimerRun();
    EXPECT_EQ(m_harness.recorded.submissions, before);
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Learned);
}

// A form whose field name the file cannot hold, a value with a character it
// cannot hold, and a field the page pre-filled with a placeholder's text: the
// preview says so for each, the name is refused, the character dropped, and
// the placeholder's text kept only once the user ticks it.
TEST_F(LearnDirectoryTest, WhatTheFileCannotHoldIsRefusedOrDroppedAndAPlaceholdersTextIsKeptOnlyWhenConfirmed) {
    StartWindow();
    AddDirectoryAt(kPage);
    ASSERT_EQ(RunPageScript("var form = document.getElementById('site_url').form;"
                            "[['bad\\u0001name', 'x'], ['prefilled', '#email#'], ['note', 'be\\u0007ll']]"
                            ".forEach(function (f) { var input = document.createElement('input');"
                            " input.name = f[0]; input.value = f[1]; form.appendChild(input); }); 'added'"),
              "added");
    TypeInto("site_url", AcmeProfile().m_strUrl);
    Table shown;
    std::string refusal;
    {
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        auto* preview = dynamic_cast<DirectoryItemsDialog*>(&dialog);
        ASSERT_NE(preview, nullptr);
        shown = ShownCells(*FormFieldsOf(*preview));
        ASSERT_EQ(shown.size(), 4u);
        // Ticking the refused field is refused in turn, with the reason.
        UserTicksCell(*FormFieldsOf(*preview), kIncludeColumn, 1, true);
        dialog.response(Gtk::RESPONSE_OK);
        auto* reason = dynamic_cast<Gtk::Label*>(FindWidgetByName(dialog, "Reason"));
        WhenReady([reason] { return !reason->get_text().empty(); },
                  [&refusal, reason, preview] {
                      refusal = reason->get_text();
                      UserTicksCell(*FormFieldsOf(*preview), kIncludeColumn, 1, false);
                      UserTicksCell(*FormFieldsOf(*preview), kIncludeColumn, 2, true); // the user confirms the placeholder's text
                      preview->response(Gtk::RESPONSE_OK);
                  });
    });
    ChooseCommand(*m_dialog, "_Directories", "Learn _This Form");
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }))
        << (m_messages.Messages().empty() ? "" : m_messages.Messages().back().text);
    } // the preview's responder ends: the success text dialog has its own
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1][1], "bad\x01name");
    EXPECT_NE(shown[1][4].find("cannot be kept"), std::string::npos) << shown[1][4];
    EXPECT_NE(shown[1][4].find("U+0001"), std::string::npos) << shown[1][4];
    EXPECT_EQ(shown[2][3], "#email#");
    EXPECT_NE(shown[2][4].find("#email#"), std::string::npos) << shown[2][4];
    EXPECT_NE(shown[2][4].find("tick Include"), std::string::npos) << shown[2][4];
    EXPECT_EQ(shown[3][3], "bell");
    EXPECT_NE(shown[3][4].find("dropped"), std::string::npos) << shown[3][4];
    EXPECT_NE(refusal.find("cannot be kept"), std::string::npos) << refusal;

    SubmitAndConfirm(false);
    const std::optional<OwnDirectory> saved = SavedDirectory();
    ASSERT_TRUE(saved.has_value()) << "the saved file loads again";
    ASSERT_EQ(saved->items.size(), 3u);
    EXPECT_EQ(saved->items[0].value, "#url#");
    EXPECT_EQ(saved->items[1].name, "prefilled");
    EXPECT_EQ(saved->items[1].value, "#email#");
    EXPECT_EQ(saved->items[2].value, "bell");
}

TEST_F(LearnDirectoryTest, FormInAFrameIsSaidToBeUnsupported) {
    StartWindow();
    AddDirectoryAt("/unlisted/framed.html");
    LearnThisForm();
    ASSERT_TRUE(PumpUntil([&] { return !m_messages.Messages().empty(); }));
    EXPECT_NE(m_messages.Messages()[0].text.find("inside a frame"), std::string::npos) << m_messages.Messages()[0].text;
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Filling);
}

TEST_F(LearnDirectoryTest, PageThatGoesAwayWhileItIsReadIsReportedAndCanBeLearnedAgain) {
    StartWindow();
    AddDirectoryAt(kPage);
    TypeInto("site_url", AcmeProfile().m_strUrl);
    LearnThisForm();
    m_dialog->Parts().page.Browser().Navigate(m_site.Url("/"));
    ASSERT_TRUE(PumpUntil([&] { return !m_messages.Messages().empty(); }));
    EXPECT_NE(m_messages.Messages()[0].text.find("The page changed"), std::string::npos)
        << m_messages.Messages()[0].text;
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Filling);
    // Back on the page, the form is learned as usual.
    ASSERT_TRUE(WaitForPage("/"));
    m_dialog->Parts().page.Browser().Navigate(m_site.Url(kPage));
    ASSERT_TRUE(WaitForPage(kPage));
    TypeInto("contact", "Zo\xC3\xAB Lee");
    DialogResponder responder([](Gtk::Dialog& dialog) { dialog.response(Gtk::RESPONSE_OK); });
    LearnThisForm();
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }));
    ASSERT_EQ(m_dialog->Parts().session.LearningFlow().LearnedItems().size(), 1u);
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().LearnedItems()[0].value, "#fname# #lname#");
}

TEST_F(LearnDirectoryTest, ChoosingAnotherDirectoryEndsTheAdding) {
    StartWindow();
    AddDirectoryAt(kPage);
    ChooseDirectory(demo::kPlainDirectory);
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Idle);
    EXPECT_FALSE(m_dialog->Parts().learning.Learner().Bar().get_visible());
    EXPECT_FALSE(m_dialog->Parts().session.Learning());
    EXPECT_FALSE(std::filesystem::exists(m_data / "mydirdata.xml"));
}

// The ways users give up or slip while adding a directory, each through the
// window: Learn This Form before anything is filled, Stop Adding, and Learn
// This Form when nothing is being added.
TEST_F(LearnDirectoryTest, NothingFilledIsSaidAndStopAddingGivesUp) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    AddDirectoryAt(kPage);
    SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return !m_messages.Messages().empty(); }));
    EXPECT_EQ(m_messages.Messages()[0].text.rfind("No form on this page has a field filled in.", 0), 0u)
        << m_messages.Messages()[0].text;
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Filling);

    auto* stop = dynamic_cast<Gtk::Button*>(FindWidgetByName(m_dialog->Parts().learning.Learner().Bar(), "Stop Adding"));
    ASSERT_NE(stop, nullptr);
    stop->clicked();
    EXPECT_EQ(m_dialog->Parts().session.LearningFlow().CurrentStep(), DirectoryLearning::Step::Idle);
    EXPECT_FALSE(m_dialog->Parts().learning.Learner().Bar().get_visible());
    EXPECT_FALSE(m_dialog->Parts().session.Learning());
    EXPECT_FALSE(std::filesystem::exists(m_data / "mydirdata.xml"));
    EXPECT_FALSE(m_harness.IndexOf(kNewName).has_value());

    SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_messages.Messages().size() == 2u; }));
    EXPECT_EQ(m_messages.Messages()[1].text.rfind("Learn This Form reads the form of a directory being added.", 0), 0u)
        << m_messages.Messages()[1].text;
}

// The focus left outside every form: the form with the most fields filled is
// learned; a value longer than 4000 bytes is cut, and the preview says so.
TEST_F(LearnDirectoryTest, FocusOutsideAnyFormLearnsTheFullestFormAndALongValueIsCut) {
    StartWindow();
    AddDirectoryAt(kPage);
    TypeInto("q", "hammers");
    TypeInto("site_url", AcmeProfile().m_strUrl);
    TypeInto("site_name", AcmeProfile().m_strLinkTitle);
    TypeInto("about", std::string(5000, 'x'));
    ASSERT_EQ(RunPageScript("document.activeElement.blur(); String(document.activeElement === document.body)"),
              "true");
    std::vector<OwnDirectoryItem> previewed;
    std::vector<std::vector<std::string>> shown;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        auto& preview = dynamic_cast<DirectoryItemsDialog&>(dialog);
        previewed = preview.IncludedItems();
        shown = ShownCells(*FormFieldsOf(preview));
        dialog.response(Gtk::RESPONSE_OK);
    });
    SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }))
        << (m_messages.Messages().empty() ? "" : m_messages.Messages().back().text);
    ASSERT_EQ(previewed.size(), 3u);
    EXPECT_EQ(previewed[0].name, "site_url");
    EXPECT_EQ(previewed[1].name, "site_name");
    EXPECT_EQ(previewed[2].name, "about");
    EXPECT_EQ(previewed[2].value, std::string(4000, 'x'));
    std::string notes;
    for (const std::vector<std::string>& row : shown) {
        for (const std::string& cell : row) {
            notes += cell + "|";
        }
    }
    EXPECT_NE(notes.find("cut to 4000 bytes"), std::string::npos) << notes;
}

class OwnDirectoryCommandsTest : public LearnDirectoryTest {
protected:
    void SetUp() override {
        LearnDirectoryTest::SetUp();
        const OwnDirectory own{kNewName, m_site.Url(kPage), demo::kUnlistedSuccessText,
                               {{"site_url", 0, "#url#"}, {"site_name", 0, "#title#"}, {"referrer", 0, kReferrer}}};
        std::string error;
        ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", own, nullptr, error)) << error;
    }

    void Select(const std::string& directory) { m_dialog->Parts().list.Select(IndexOf(directory)); }
    // A command of the Directories menu, chosen as the user's click chooses it.
    void Choose(const std::string& item) {
        Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(ChooseMenuItem(*bar, "_Directories", item)) << item;
    }
    int EntriesNamed(const std::string& directory) {
        int count = 0;
        for (const std::string& entry : m_dialog->Parts().list.Texts()) {
            count += DirectoryNameOfEntry(entry) == directory ? 1 : 0;
        }
        return count;
    }
};

TEST_F(OwnDirectoryCommandsTest, EditChangesTheSelectedOwnDirectoryOnly) {
    StartWindow();
    Select(demo::kPlainDirectory);
    Choose("_Edit Own Directory…");
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("comes from the directory database"), std::string::npos);

    const std::string renamed = "Renamed & \"Co\" \xE6\x97\xA5";
    Select(kNewName);
    int shown = 0;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        auto& edit = dynamic_cast<DirectoryItemsDialog&>(dialog);
        ++shown;
        EXPECT_EQ(edit.Name(), kNewName);
        EXPECT_EQ(edit.SuccessText(), demo::kUnlistedSuccessText);
        EntryNamed(dialog, "Name").set_text(renamed);
        UserTicksCell(*FormFieldsOf(edit), kIncludeColumn, 0, false);
        UserEditsCell(*FormFieldsOf(edit), kValueColumn, 1, "#title# (edited)");
        dialog.response(Gtk::RESPONSE_OK);
    });
    Choose("_Edit Own Directory…");
    EXPECT_EQ(shown, 1);
    ASSERT_GE(IndexOf(renamed), 0);
    EXPECT_FALSE(m_harness.IndexOf(kNewName).has_value());
    EXPECT_EQ(m_dialog->Parts().list.Selected(), IndexOf(renamed));
    RecordingUserMessages quiet;
    CDirectoryDatabase database(quiet);
    database.LoadOwnFile((m_data / "mydirdata.xml").string());
    const std::optional<OwnDirectory> saved = ReadOwnDirectory(database.OwnModel(), renamed);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->items.size(), 2u);
    EXPECT_EQ(saved->items[0].name, "site_name");
    EXPECT_EQ(saved->items[0].value, "#title# (edited)");
    EXPECT_EQ(saved->items[1].value, kReferrer);
}

TEST_F(OwnDirectoryCommandsTest, RemoveAsksFirstAndKeepsTheSentMarksForTheNameComingBack) {
    StartWindow();
    const int index = IndexOf(kNewName);
    ASSERT_TRUE(m_dialog->Parts().session.MarkSentByHand(index, index));
    Select(kNewName);
    int answer = Gtk::RESPONSE_CANCEL;
    auto responder = std::make_unique<DialogResponder>([&](Gtk::Dialog& dialog) { dialog.response(answer); });
    Choose("_Remove Own Directory");
    EXPECT_GE(IndexOf(kNewName), 0) << "cancelled: still there";
    answer = Gtk::RESPONSE_OK;
    const std::string before = ReadFileBytes(m_data / "mydirdata.xml");
    Choose("_Remove Own Directory");
    EXPECT_EQ(responder->HandledCount(), 2);
    responder.reset();
    EXPECT_FALSE(m_harness.IndexOf(kNewName).has_value());
    EXPECT_NE(ReadFileBytes(m_data / "mydirdata.xml"), before);
    EXPECT_TRUE(StateFileSays("acme", kNewName));
    // Added again through Add Directory and learned anew, the name's mark
    // comes back. Its success text is not on the answer page, which the user
    // is told, and the user unticks "went through": no new mark is made.
    AddDirectoryAt(kPage);
    TypeInto("site_url", AcmeProfile().m_strUrl);
    DialogResponder learn([](Gtk::Dialog& dialog) {
        if (auto* success = dynamic_cast<SuccessTextDialog*>(&dialog)) {
            SuccessTextEntryOf(*success)->set_text("Not on this answer page");
            WentThroughBoxOf(*success)->set_active(false);
        }
        dialog.response(Gtk::RESPONSE_OK);
    });
    SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }));
    const int submissions = m_harness.recorded.submissions;
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions > submissions; }));
    ASSERT_TRUE(WaitForPage(kAnswer));
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.LearningFlow().CurrentStep() == DirectoryLearning::Step::Idle; }));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("does not hold the success text"), std::string::npos)
        << m_messages.Messages()[0].text;
    ASSERT_GE(IndexOf(kNewName), 0);
    EXPECT_TRUE(EntryShowsSent(EntryOf(kNewName)));
    RecordingUserMessages quiet;
    CDirectoryDatabase database(quiet);
    database.LoadOwnFile((m_data / "mydirdata.xml").string());
    const std::optional<OwnDirectory> saved = ReadOwnDirectory(database.OwnModel(), kNewName);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->onsubmit, "Not on this answer page");
    std::vector<AttemptRecord> records;
    std::string error;
    ASSERT_TRUE(m_dialog->Parts().history.Store().ReadAll(records, error)) << error;
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().directory, kNewName);
    EXPECT_EQ(records.back().outcome, AttemptOutcome::NotConfirmed);
}

// An update brings a directory whose name the user gave one of their own:
// it is listed once, answered from the database, the user hears of it once,
// and Edit and Remove Own Directory still act on the user's entry in their file.
TEST_F(OwnDirectoryCommandsTest, AnUpdateThatBringsAnOwnNameListsItOnceAndTheOwnEntryStaysReachable) {
    const OwnDirectory own{demo::kPlainDirectory, m_site.Url(kPage), demo::kUnlistedSuccessText,
                           {{"site_url", 0, "#url#"}}};
    std::string error;
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", own, nullptr, error)) << error;
    WriteDatabase("<r><directory name='Other' submiturl='" + m_site.Url("/plain") + "' onsubmit='x'/></r>");
    StartWindow();
    ASSERT_EQ(EntriesNamed(demo::kPlainDirectory), 1);
    EXPECT_TRUE(m_dialog->Parts().session.Database().IsOwnDirectory(demo::kPlainDirectory));

    std::string editedAddress;
    int removeQuestions = 0;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        if (auto* edit = dynamic_cast<DirectoryItemsDialog*>(&dialog)) {
            editedAddress = edit->Address();
            dialog.response(Gtk::RESPONSE_CANCEL);
        } else if (dynamic_cast<Gtk::MessageDialog*>(&dialog) != nullptr) {
            ++removeQuestions;
            dialog.response(Gtk::RESPONSE_OK);
        } // the update's progress ends by itself
    });
    Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
    ASSERT_TRUE(ChooseMenuItem(*bar, "_Settings", "Update Directory Database"));
    ASSERT_GE(IndexOf(demo::kSlowDirectory), 0) << "the update was not installed";
    EXPECT_EQ(EntriesNamed(demo::kPlainDirectory), 1);
    EXPECT_EQ(EntriesNamed(kNewName), 1);
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    const std::string told = m_messages.Messages()[1].text;
    EXPECT_NE(told.find(demo::kPlainDirectory), std::string::npos) << told;
    EXPECT_EQ(told.find(kNewName), std::string::npos) << told;

    // Edit reaches the user's entry, with the address the user gave it.
    Select(demo::kPlainDirectory);
    Choose("_Edit Own Directory…");
    EXPECT_EQ(editedAddress, m_site.Url(kPage));
    // Remove takes it from the user's file; the database's directory stays listed, once.
    Choose("_Remove Own Directory");
    EXPECT_EQ(removeQuestions, 1);
    RecordingUserMessages quiet;
    CDirectoryDatabase database(quiet);
    database.LoadOwnFile((m_data / "mydirdata.xml").string());
    EXPECT_FALSE(ReadOwnDirectory(database.OwnModel(), demo::kPlainDirectory).has_value());
    EXPECT_TRUE(ReadOwnDirectory(database.OwnModel(), kNewName).has_value());
    EXPECT_EQ(EntriesNamed(demo::kPlainDirectory), 1);
    EXPECT_EQ(m_messages.Messages().size(), 2u);

    // A second update brings nothing new: nothing more to tell.
    ASSERT_TRUE(ChooseMenuItem(*bar, "_Settings", "Update Directory Database"));
    EXPECT_EQ(m_messages.Messages().size(), 3u);
}

} // namespace
} // namespace vantorel::test
