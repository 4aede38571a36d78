// The "Profile Manager" dialog over the live profile list, run modally under
// the display. The tests act from the main loop while it is shown; the nested
// "Profile Data" dialogs it opens are answered from a queue.

#include "profiles/CProfilesConfigurator.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <functional>
#include <map>

#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

namespace vantorel {
namespace {

using namespace test;
using Answer = std::function<void(Gtk::Dialog&)>;
using Texts = std::vector<std::string>;

// Drives the Profile Manager dialog that CProfilesConfigurator shows over a CProfileList. The
// tests compare the dialog's list, its selection and its focus with the underlying list.
// RunManager installs one responder that tells the two dialogs apart by title. For the manager, it
// runs the test's script from the main loop and then presses Close. Each nested Profile Data
// dialog takes the next answer from m_answers, in the order the answers were pushed, and is
// counted in m_profileDataShown. A test must queue every answer before calling RunManager, and any
// answer left unused counts as a failure.
CProfile Profile(const std::string& name, const std::string& url = "") {
    CProfile profile;
    profile.m_strName = name;
    profile.m_strUrl = url;
    return profile;
}

// A "Profile Data" answer: type the texts, then respond.
Answer Type(std::map<std::string, std::string> texts, Gtk::ResponseType response = Gtk::RESPONSE_OK) {
    // The map is moved into the closure, so the answer stays valid after the caller's map is gone.
    // The texts are typed before the response is given, so the dialog reads them as it ends.
    return [texts = std::move(texts), response](Gtk::Dialog& dialog) {
        TypeInto(dialog, texts);
        dialog.response(response);
    };
}

class ProfileManagerTest : public ::testing::Test {
protected:
    // Shows the Profile Manager. Once it is up, script runs from its main loop
    // (so it can open nested dialogs); then "Close" is pressed unless the
    // script ended the dialog itself (endsItself).
    int RunManager(std::function<void(Gtk::Dialog&)> script, bool endsItself = false) {
        // The same responder sees the manager and every nested Profile Data dialog. Only the title
        // tells them apart, and any other title fails the EXPECT_EQ below.
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (dialog.get_title() == "Profile Data") {
                AnswerProfileData(dialog);
                return;
            }
            EXPECT_EQ(dialog.get_title(), "Profile Manager");
            // The script is deferred to an idle callback so that DoModal's main loop is already
            // running when the script opens nested dialogs. Capturing script and dialog by
            // reference is sound because DoModal, and so this frame, has not returned while the
            // callback runs.
            Glib::signal_idle().connect_once([&dialog, &script, endsItself] {
                script(dialog);
                if (!endsItself) {
                    // Pressing Close is what makes DoModal return. With endsItself, the script has
                    // already ended the dialog in its own way.
                    ClickButton(dialog, "Close");
                }
            });
        });
        // DoModal blocks until the manager ends and returns its response id, which some tests
        // check against the way it was ended.
        const int result = m_manager.DoModal(m_parent);
        // An answer left in the queue means fewer Profile Data dialogs opened than the test
        // expected.
        EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " Profile Data answers left unused";
        return result;
    }

    // Every showing is counted, expected or not. An unexpected dialog is cancelled so that its
    // nested loop still ends and the test fails instead of hanging.
    void AnswerProfileData(Gtk::Dialog& dialog) {
        ++m_profileDataShown;
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected Profile Data dialog";
            dialog.response(Gtk::RESPONSE_CANCEL);
            return;
        }
        // The answer is moved out and popped before it runs, so answers are used strictly
        // first-in, first-out.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        answer(dialog);
    }

    // These names come in the list's own insertion order, not in the dialog's sorted order.
    Texts Names() const {
        Texts names;
        m_manager.GetProfiles().GetProfileNames(names);
        return names;
    }

    // at() throws on a position past the end, so a list shorter than expected fails loudly.
    const CProfile& At(size_t position) const { return m_manager.GetProfiles().Profiles().at(position); }

    Gtk::Window m_parent;
    CProfileList m_profiles;
    // m_profiles is declared before m_manager, so it is constructed first; m_manager is built from
    // it.
    CProfilesConfigurator m_manager{m_profiles};
    std::deque<Answer> m_answers;
    // This counts Profile Data showings, including cancelled and unexpected ones.
    int m_profileDataShown = 0;
};

TEST_F(ProfileManagerTest, ListsTheNamesSortedWithoutCaseWithCloseFocused) {
    for (const char* name : {"b", "A", "c"}) {
        m_manager.GetProfiles().AddProfile(Profile(name));
    }
    Texts entries;
    // Starting from 0 rather than empty means the nullopt check below proves that no row was
    // selected.
    std::optional<size_t> selected = 0;
    std::string focusAtOpening;
    Texts tabOrder;
    RunManager([&](Gtk::Dialog& dialog) {
        entries = ListEntries(dialog);
        selected = SelectedListEntry(dialog);
        focusAtOpening = DescribeFocus(dialog);
        // Key events are sent only once the dialog is active. The ASSERT stops the script if it
        // cannot be activated.
        ASSERT_TRUE(Activate(dialog));
        // Five Tabs go through the list, the three buttons and back round to Close.
        for (int i = 0; i < 5; ++i) {
            SendKey(dialog, GDK_KEY_Tab);
            tabOrder.push_back(DescribeFocus(dialog));
        }
        EXPECT_EQ(dialog.get_title(), "Profile Manager");
        auto* frame = FindFirst<Gtk::Frame>(dialog);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->get_label(), "Available profiles");
        auto* defaultButton = dynamic_cast<Gtk::Button*>(dialog.get_default_widget());
        ASSERT_NE(defaultButton, nullptr);
        EXPECT_EQ(defaultButton->get_label(), "Close");
    });

    // "b", "A", "c" are shown as "A", "b", "c": the order ignores case.
    EXPECT_EQ(entries, (Texts{"A", "b", "c"}));
    EXPECT_EQ(selected, std::nullopt);
    EXPECT_EQ(focusAtOpening, "Close");
    EXPECT_EQ(tabOrder, (Texts{"Available profiles", "_Add", "_Edit", "_Remove", "Close"}));
    // The list itself keeps the order in which the profiles were added.
    EXPECT_EQ(Names(), (Texts{"b", "A", "c"}));
}

TEST_F(ProfileManagerTest, AddWithOkAtOnceAddsAnEmptyProfile) {
    Texts shown;
    m_answers.push_back([&](Gtk::Dialog& dialog) {
        for (const char* field : {"Profile name", "URL", "Link title", "Site description", "Keywords", "Email",
                                  "First name", "Last name"}) {
            shown.push_back(FindEntry(dialog, field)->get_text());
        }
        dialog.response(Gtk::RESPONSE_OK);
    });
    Texts entries;
    RunManager([&](Gtk::Dialog& dialog) {
        m_manager.OnAdd();
        entries = ListEntries(dialog);
    });

    // These are eight empty strings, one for each field read above. The new profile starts with
    // every field empty.
    EXPECT_EQ(shown, Texts(8, ""));
    // An empty name is accepted and listed as one empty entry.
    EXPECT_EQ(entries, Texts{""});
    ASSERT_EQ(Names(), Texts{""});
    EXPECT_EQ(At(0), CProfile());
}

TEST_F(ProfileManagerTest, CancelledAddsKeepNothingWhileEarlierAddsStay) {
    // The four answers end the four adds with OK, Cancel, Escape and the close box. Only the first
    // one keeps its profile.
    m_answers.push_back(Type({{"Profile name", "Kept"}, {"URL", "http://kept.example/"}}));
    m_answers.push_back(Type({{"Profile name", "Cancelled"}}, Gtk::RESPONSE_CANCEL));
    m_answers.push_back([](Gtk::Dialog& dialog) {
        TypeInto(dialog, {{"Profile name", "Escaped"}});
        SendKey(dialog, GDK_KEY_Escape);
    });
    m_answers.push_back([](Gtk::Dialog& dialog) {
        TypeInto(dialog, {{"Profile name", "Closed"}});
        dialog.close();
    });
    Texts entries;
    // endsItself is true because the script leaves with Escape, which gives RESPONSE_DELETE_EVENT.
    const int result = RunManager(
        [&](Gtk::Dialog& dialog) {
            for (int i = 0; i < 4; ++i) {
                m_manager.OnAdd();
            }
            entries = ListEntries(dialog);
            // Leaving the manager with Esc undoes nothing.
            SendKey(dialog, GDK_KEY_Escape);
        },
        true);

    EXPECT_EQ(result, Gtk::RESPONSE_DELETE_EVENT);
    // All four dialogs were shown, even though three of them were dismissed.
    EXPECT_EQ(m_profileDataShown, 4);
    EXPECT_EQ(entries, Texts{"Kept"});
    ASSERT_EQ(Names(), Texts{"Kept"});
    EXPECT_EQ(At(0).m_strUrl, "http://kept.example/");
}

TEST_F(ProfileManagerTest, EditKeepsPositionSentSetAndTheHiddenCategory) {
    // The category, subcategory and sent directories are never typed into, so they must come
    // through the edit unchanged.
    CProfile edited = Profile("Beta", "http://beta.example/");
    edited.m_strCategory = "Arts";
    edited.m_strSubcategory = "Painting";
    edited.m_sentDirectories = {"Directory One", "Directory Two"};
    m_manager.GetProfiles().AddProfile(Profile("alpha"));
    m_manager.GetProfiles().AddProfile(edited);
    m_manager.GetProfiles().AddProfile(Profile("Gamma"));

    std::string urlShown;
    // The dialog is prefilled from the chosen profile: its URL is read before anything is typed.
    m_answers.push_back([&](Gtk::Dialog& dialog) {
        urlShown = FindEntry(dialog, "URL")->get_text();
        TypeInto(dialog, {{"Profile name", "Zulu"}, {"URL", "  http://new.example/  "}});
        dialog.response(Gtk::RESPONSE_OK);
    });
    // The second edit types new texts and then cancels, so nothing it typed may be stored.
    m_answers.push_back(Type({{"Profile name", "Not kept"}, {"URL", "not kept"}}, Gtk::RESPONSE_CANCEL));
    Texts afterEdit;
    std::optional<size_t> selectedAfterEdit = 0;
    Texts afterCancel;
    RunManager([&](Gtk::Dialog& dialog) {
        ASSERT_EQ(ListEntries(dialog), (Texts{"alpha", "Beta", "Gamma"}));
        // Row 1 of the sorted view ("alpha", "Beta", "Gamma") is Beta.
        ASSERT_TRUE(SelectListEntry(dialog, size_t{1}));
        m_manager.OnEdit();
        afterEdit = ListEntries(dialog);
        selectedAfterEdit = SelectedListEntry(dialog);
        ASSERT_TRUE(SelectListEntry(dialog, size_t{0}));
        m_manager.OnEdit();
        afterCancel = ListEntries(dialog);
    });

    EXPECT_EQ(urlShown, "http://beta.example/");
    // After the rename, the view sorts again and Zulu moves to the end. The selection is cleared,
    // so the cancelled edit that follows has to select again.
    EXPECT_EQ(afterEdit, (Texts{"alpha", "Gamma", "Zulu"}));
    EXPECT_EQ(selectedAfterEdit, std::nullopt);
    EXPECT_EQ(afterCancel, afterEdit);
    // In the list itself, the renamed profile keeps position 1. Its URL is stored as typed, spaces
    // included.
    EXPECT_EQ(Names(), (Texts{"alpha", "Zulu", "Gamma"}));
    CProfile expected = edited;
    expected.m_strName = "Zulu";
    expected.m_strUrl = "  http://new.example/  ";
    EXPECT_EQ(At(1), expected);
    EXPECT_EQ(At(0), Profile("alpha"));
}

TEST_F(ProfileManagerTest, EntriesOfTwoProfilesNamedSiteStandForTheFirst) {
    m_manager.GetProfiles().AddProfile(Profile("Site", "one"));
    m_manager.GetProfiles().AddProfile(Profile("Other"));
    m_manager.GetProfiles().AddProfile(Profile("Site", "two"));

    Texts urlsShown;
    // showUrl builds answers that record the URL the dialog shows before typing. Its texts default
    // to none, so the cancelling answer types nothing.
    const auto showUrl = [&](Gtk::ResponseType response, std::map<std::string, std::string> texts = {}) {
        return [&urlsShown, response, texts](Gtk::Dialog& dialog) {
            urlsShown.push_back(FindEntry(dialog, "URL")->get_text());
            TypeInto(dialog, texts);
            dialog.response(response);
        };
    };
    // Trace: editing the second "Site" entry shows "one", and the first profile's URL becomes "one
    // edited". Removing entry 2 removes that same first profile. Editing the last "Site" entry
    // then shows "two", and that edit is cancelled.
    m_answers.push_back(showUrl(Gtk::RESPONSE_OK, {{"URL", "one edited"}}));
    m_answers.push_back(showUrl(Gtk::RESPONSE_CANCEL));
    Texts afterEdit;
    Texts afterRemove;
    RunManager([&](Gtk::Dialog& dialog) {
        ASSERT_EQ(ListEntries(dialog), (Texts{"Other", "Site", "Site"}));
        // Either "Site" entry reaches the first profile named Site.
        ASSERT_TRUE(SelectListEntry(dialog, size_t{2}));
        m_manager.OnEdit();
        afterEdit = ListEntries(dialog);
        ASSERT_TRUE(SelectListEntry(dialog, size_t{2}));
        m_manager.OnRemove();
        afterRemove = ListEntries(dialog);
        // The remaining entry now stands for the second one.
        ASSERT_TRUE(SelectListEntry(dialog, size_t{1}));
        m_manager.OnEdit();
    });

    EXPECT_EQ(afterEdit, (Texts{"Other", "Site", "Site"}));
    EXPECT_EQ(afterRemove, (Texts{"Other", "Site"}));
    EXPECT_EQ(urlsShown, (Texts{"one", "two"}));
    EXPECT_EQ(Names(), (Texts{"Other", "Site"}));
    // The surviving Site is the one added last, with its URL "two" untouched.
    EXPECT_EQ(At(1).m_strUrl, "two");
}

// Moving the focus onto the list, by Tab or by grab_focus, selects no row, so Remove does nothing.
// Space on the row under the cursor does select it.
TEST_F(ProfileManagerTest, FocusAloneSelectsNoProfileSoRemoveRemovesNothing) {
    m_manager.GetProfiles().AddProfile(Profile("First"));
    m_manager.GetProfiles().AddProfile(Profile("Second"));
    std::string focused;
    std::optional<size_t> selectedByTab = 0;
    std::optional<size_t> selectedByGrab = 0;
    // This one starts empty because a value is expected here.
    std::optional<size_t> selectedByKey;
    RunManager([&](Gtk::Dialog& dialog) {
        ASSERT_TRUE(Activate(dialog));
        SendKey(dialog, GDK_KEY_Tab);
        focused = DescribeFocus(dialog);
        selectedByTab = SelectedListEntry(dialog);
        ClickButton(dialog, "_Remove");
        auto* list = FindFirst<Gtk::TreeView>(dialog);
        ASSERT_NE(list, nullptr);
        list->grab_focus();
        selectedByGrab = SelectedListEntry(dialog);
        ClickButton(dialog, "_Remove");
        // The user's own choice still selects: Space on the row under the cursor.
        list->grab_focus();
        SendKey(dialog, GDK_KEY_space);
        selectedByKey = SelectedListEntry(dialog);
    });
    EXPECT_EQ(focused, "Available profiles");
    EXPECT_EQ(selectedByTab, std::nullopt);
    EXPECT_EQ(selectedByGrab, std::nullopt);
    EXPECT_EQ(selectedByKey, std::optional<size_t>(0));
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));
}

// OnAdd, OnEdit and OnRemove called before any showing open nothing and change nothing.
// m_profileDataShown staying 0 at the end covers them too.
TEST_F(ProfileManagerTest, NothingActsWithoutSelectionOrOnDoubleClick) {
    m_manager.GetProfiles().AddProfile(Profile("First"));
    m_manager.GetProfiles().AddProfile(Profile("Second"));
    // Without the dialog the commands have nothing to act on.
    m_manager.OnAdd();
    m_manager.OnEdit();
    m_manager.OnRemove();
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));

    Texts entries;
    RunManager([&](Gtk::Dialog& dialog) {
        // No entry is selected yet, so the buttons and direct calls have nothing to act on.
        ClickButton(dialog, "_Edit");
        ClickButton(dialog, "_Remove");
        m_manager.OnEdit();
        m_manager.OnRemove();
        // A double click on an entry is no command.
        auto* list = FindFirst<Gtk::TreeView>(dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->get_accessible()->get_name(), "Available profiles");
        ASSERT_TRUE(SelectListEntry(dialog, size_t{0}));
        // row_activated stands in for a double click on the selected first row. The list must stay
        // the same and no Profile Data dialog may open.
        list->row_activated(Gtk::TreePath("0"), *list->get_column(0));
        entries = ListEntries(dialog);
        // A second showing while this one runs is refused.
        EXPECT_EQ(m_manager.DoModal(m_parent), Gtk::RESPONSE_NONE);
    });

    EXPECT_EQ(m_profileDataShown, 0);
    EXPECT_EQ(entries, (Texts{"First", "Second"}));
    EXPECT_EQ(Names(), (Texts{"First", "Second"}));
}

// Trace: Add clicked gives "Clicked", and Alt+A adds "Typed". Row 1 of the sorted view is "Typed",
// which Alt+E renames to "Typed again". Row 0 is "Clicked", which Alt+R removes.
TEST_F(ProfileManagerTest, ButtonsAndMnemonicsRunTheCommands) {
    m_answers.push_back(Type({{"Profile name", "Clicked"}}));
    m_answers.push_back(Type({{"Profile name", "Typed"}}));
    m_answers.push_back(Type({{"Profile name", "Typed again"}}));
    // A button pressed from the keyboard clicks a moment later, once it has
    // been shown pressed.
    const auto pressAlt = [](Gtk::Dialog& dialog, guint key, const std::function<bool()>& done) {
        SendKey(dialog, key, GDK_MOD1_MASK);
        EXPECT_TRUE(PumpUntil(done)) << gdk_keyval_name(key);
    };
    Texts afterAdds;
    Texts afterEdit;
    RunManager([&](Gtk::Dialog& dialog) {
        ClickButton(dialog, "_Add");
        ASSERT_TRUE(Activate(dialog));
        pressAlt(dialog, GDK_KEY_a, [&] { return m_profileDataShown == 2; });
        afterAdds = ListEntries(dialog);
        ASSERT_TRUE(SelectListEntry(dialog, size_t{1}));
        pressAlt(dialog, GDK_KEY_e, [&] { return m_profileDataShown == 3; });
        afterEdit = ListEntries(dialog);
        ASSERT_TRUE(SelectListEntry(dialog, size_t{0}));
        pressAlt(dialog, GDK_KEY_r, [&] { return ListEntries(dialog).size() == 1; });
    });

    EXPECT_EQ(m_profileDataShown, 3);
    EXPECT_EQ(afterAdds, (Texts{"Clicked", "Typed"}));
    EXPECT_EQ(afterEdit, (Texts{"Clicked", "Typed again"}));
    EXPECT_EQ(Names(), Texts{"Typed again"});
}

// Each way of ending the manager; changes made before stay, and the next
// showing lists them.
class ProfileManagerEndingTest : public ProfileManagerTest, public ::testing::WithParamInterface<Ending> {};

// Each way of ending the dialog gives its own response id. The added profile stays, and a second
// showing, closed with the default Close, lists it again.
TEST_P(ProfileManagerEndingTest, KeepsEveryChange) {
    m_answers.push_back(Type({{"Profile name", "New"}}));
    const int result = RunManager(
        [&](Gtk::Dialog& dialog) {
            m_manager.OnAdd();
            GetParam().act(dialog);
        },
        true);
    EXPECT_EQ(result, GetParam().expectedResult);
    EXPECT_EQ(Names(), Texts{"New"});

    Texts shownAgain;
    RunManager([&](Gtk::Dialog& dialog) { shownAgain = ListEntries(dialog); });
    EXPECT_EQ(shownAgain, Texts{"New"});
}

// Close and Enter both give RESPONSE_CLOSE, since Close is the default button. Escape and the
// close box give RESPONSE_DELETE_EVENT.
INSTANTIATE_TEST_SUITE_P(
    Endings, ProfileManagerEndingTest,
    ::testing::Values(Ending{"CloseButton", [](Gtk::Dialog& d) { ClickButton(d, "Close"); }, Gtk::RESPONSE_CLOSE},
                      Ending{"EnterOnClose", [](Gtk::Dialog& d) { SendKey(d, GDK_KEY_Return); }, Gtk::RESPONSE_CLOSE},
                      Ending{"EscapeKey", [](Gtk::Dialog& d) { SendKey(d, GDK_KEY_Escape); },
                             Gtk::RESPONSE_DELETE_EVENT},
                      Ending{"CloseBox", [](Gtk::Dialog& d) { d.close(); }, Gtk::RESPONSE_DELETE_EVENT}),
    EndingName);

} // namespace
} // namespace vantorel
