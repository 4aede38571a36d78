#include "learning/DirectoryLearner.h"

#include "browser/BrowserPage.h"
#include "browser/PageDriver.h"
#include "automation/Placeholders.h"
#include "automation/SuccessSearch.h"
#include "learning/AddDirectoryDialog.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/SuccessTextDialog.h"
#include "learning/LearnedValue.h"
#include "learning/SuccessTextProposal.h"
#include "browser/CBrowserCtrl.h"
#include "learning/RunUntilAccepted.h"
#include "platform/DataFolder.h"
#include "platform/Settings.h"

namespace vantorel {

namespace {

constexpr int kLearnResponse = 1;
constexpr int kCancelResponse = 2;

const char kLearnIntro[] =
    "These fields of the form were learned from what you typed. Values taken from the profile became "
    "placeholders, so the form fills itself for every profile; typed text that matches no field of the profile "
    "stays as it is (see Note). Edit a value by clicking it, and untick what is not to be filled.";

} // namespace

DirectoryLearner::DirectoryLearner(Gtk::Window& parent, SubmissionSession& session, BrowserPage& page,
                                   UserMessages& messages)
    : m_parent(parent), m_session(session), m_driver(page.Driver()), m_browser(page.Browser()), m_messages(messages) {
    m_barText.set_xalign(0);
    m_barText.set_line_wrap(true);
    m_barText.get_accessible()->set_name("Adding a directory");
    dynamic_cast<Gtk::Container*>(m_bar.get_content_area())->add(m_barText);
    m_bar.add_button("_Learn This Form", kLearnResponse)->get_accessible()->set_name("Learn This Form");
    m_bar.add_button("Stop _Adding", kCancelResponse)->get_accessible()->set_name("Stop Adding");
    m_bar.set_message_type(Gtk::MESSAGE_INFO);
    m_bar.get_accessible()->set_name("Add Directory");
    m_bar.signal_response().connect([this](int response) {
        if (response == kLearnResponse) {
            OnLearnThisForm();
        } else if (response == kCancelResponse) {
            Cancel();
        }
    });
    m_barText.show();
    m_bar.set_no_show_all(true);
    m_bar.hide();
    m_session.AddObserver(*this);
}

DirectoryLearner::~DirectoryLearner() {
    *m_alive = false;
    m_session.RemoveObserver(*this);
}

void DirectoryLearner::Tell(const std::string& text, MessageIcon icon) {
    m_messages.Show(text, kApplicationName, icon);
}

void DirectoryLearner::ShowBar(const std::string& text) {
    m_barText.set_text(text);
    m_bar.set_no_show_all(false);
    m_bar.show_all();
}

void DirectoryLearner::HideBar() {
    m_bar.hide();
    m_bar.set_no_show_all(true);
}

void DirectoryLearner::Cancel() {
    if (m_step == Step::Idle) {
        return;
    }
    m_step = Step::Idle;
    ++m_reading; // a reading still under way belongs to the adding that ends
    m_session.EndLearning();
    HideBar();
}

void DirectoryLearner::OnAddDirectory() {
    if (!m_session.HaveProfile()) {
        Tell("Please create a profile first! Its values are what the new directory's form is learned from.",
             MessageIcon::Warning);
        return;
    }
    if (m_session.Database().OwnState() == CDirectoryDatabase::OwnFileState::Damaged) {
        Tell("mydirdata.xml, which keeps your own directories, cannot be read. Mend it or move it away before "
             "adding a directory, so that nothing in it is lost.",
             MessageIcon::Warning);
        return;
    }
    AddDirectoryDialog dialog(m_parent,
                               [this](const std::string& name) { return m_session.Database().HasDirectory(name); });
    if (!dialog.RunModal()) {
        return;
    }
    Cancel();
    m_name = dialog.Name();
    m_address = dialog.Address();
    m_items.clear();
    m_opening = true;
    const bool opened = m_session.OpenPageForLearning(m_name, m_address);
    m_opening = false;
    if (!opened) {
        return;
    }
    m_step = Step::Filling;
    ShowBar("Adding " + QuotedName(m_name) +
            ": fill the form by hand with the profile's values, then press Learn This Form (Ctrl+Shift+T).");
}

void DirectoryLearner::OnLearnThisForm() {
    if (m_step == Step::Idle) {
        Tell("Learn This Form reads the form of a directory being added. Choose Directories \xE2\x86\x92 Add "
             "Directory\xE2\x80\xA6 first.");
        return;
    }
    if (m_browser.GetReadyState() != CBrowserCtrl::READYSTATE_COMPLETE) {
        Tell("The page is still loading. Learn This Form reads it once it has loaded.");
        return;
    }
    const unsigned reading = ++m_reading;
    const std::string address = m_browser.GetUri();
    std::weak_ptr<bool> alive = m_alive;
    // The submission page's own source first: the success text is to be
    // something the answer has and this page has not.
    m_driver.GetPageSource([this, alive, address, reading](bool ok, std::string bytes) {
        if (alive.expired() || reading != m_reading || m_step == Step::Idle) {
            return;
        }
        m_submissionPage = ok ? std::move(bytes) : std::string();
        m_driver.Learn(static_cast<int>(kMaxLearnedValueBytes), [this, alive, address, reading](const LearnedForm& form) {
            // A later reading, or the end of the adding, makes this one moot.
            if (!alive.expired() && reading == m_reading && m_step != Step::Idle) {
                OnFormRead(form, address);
            }
        });
    });
}

void DirectoryLearner::OnFormRead(const LearnedForm& form, const std::string& address) {
    if (form.problem == LearnedForm::Problem::NotRead || m_browser.GetUri() != address ||
        m_browser.GetReadyState() != CBrowserCtrl::READYSTATE_COMPLETE) {
        Tell("The page changed while its form was read. Let the page load, fill the form again if need be, and "
             "press Learn This Form once more.",
             MessageIcon::Warning);
        return;
    }
    if (form.problem == LearnedForm::Problem::InFrame) {
        Tell("The form is inside a frame. Learn This Form reads forms of the page itself only; forms in frames "
             "are not supported.",
             MessageIcon::Warning);
        return;
    }
    if (form.problem == LearnedForm::Problem::NoneFilled || form.fields.empty()) {
        Tell("No form on this page has a field filled in. Fill the form by hand first, then press Learn This Form.",
             MessageIcon::Warning);
        return;
    }
    if (!Preview(form)) {
        return;
    }
    m_step = Step::Learned;
    ShowBar("Adding " + QuotedName(m_name) + ": the form is learned (" + std::to_string(m_items.size()) +
            " fields). Submit it as usual; on the answer page you confirm its success text.");
}

bool DirectoryLearner::Preview(const LearnedForm& form) {
    std::vector<ItemRow> rows;
    std::vector<std::string> typed;
    for (const LearnedForm::Field& field : form.fields) {
        LearnedValue learned = MapValueToPlaceholders(field.value, m_session.CurrentProfile());
        std::string note = learned.fromProfile ? "from the profile" : "typed text, not in the profile";
        if (field.cut || learned.cut) {
            note += "; cut to " + std::to_string(kMaxLearnedValueBytes) + " bytes";
        }
        if (DropNonXmlCharacters(learned.value)) {
            note += "; characters that XML 1.0 does not allow were dropped";
        }
        bool include = true;
        const std::string nameProblem = RefuseXmlText(field.name);
        if (!nameProblem.empty()) {
            // Kept, the name would make mydirdata.xml unreadable.
            note = "cannot be kept: the field's name " + nameProblem;
            include = false;
        } else if (!learned.fromProfile && !PlaceholdersIn(learned.value).empty()) {
            // A page that came pre-filled with a placeholder's text: kept, it
            // would send every profile's own value there.
            note = "check: typed text holding " + std::string(PlaceholdersIn(learned.value).front()) +
                   ", which every profile's own value replaces; tick Include to keep it so";
            include = false;
        }
        rows.push_back(ItemRow{OwnDirectoryItem{field.name, field.index, learned.value}, note, include});
        typed.push_back(field.value);
    }
    DirectoryItemsDialog dialog(m_parent, "Learn This Form", kLearnIntro, rows);
    if (!dialog.RunModal([&dialog] {
            const std::vector<OwnDirectoryItem> items = dialog.IncludedItems();
            if (items.empty()) {
                return std::string("No field is included: there is nothing to fill.");
            }
            for (const OwnDirectoryItem& item : items) {
                if (std::string reason = RefuseXmlText(item.name); !reason.empty()) {
                    std::string name = item.name;
                    DropNonXmlCharacters(name);
                    return "The field \"" + name + "\" cannot be kept: its name " + reason + " Untick it.";
                }
            }
            return std::string();
        })) {
        return false;
    }
    m_items = dialog.IncludedItems();
    m_typedValues = std::move(typed);
    return true;
}

void DirectoryLearner::OnDirectoryOpened(const std::string&, const std::string&, const std::string&) {
    // Another directory was chosen: the adding ends.
    if (!m_opening) {
        Cancel();
    }
}

void DirectoryLearner::OnLearningAnswer(const std::string& profile, const std::string& directory, bool readable,
                                        const std::string& source, const std::string& contentType,
                                        const std::string& answerAddress) {
    if (m_step != Step::Learned || directory != m_name) {
        return;
    }
    if (!readable) {
        Tell("The answer page could not be read. Submit the form again to learn its success text.",
             MessageIcon::Warning);
        return;
    }
    std::string proposal = ProposeSuccessText(m_submissionPage, source, m_typedValues);
    DropNonXmlCharacters(proposal);
    SuccessTextDialog dialog(m_parent, m_name, profile, proposal);
    if (!dialog.RunModal()) {
        ShowBar("Adding " + QuotedName(m_name) +
                ": no success text yet. Submit the form again, or press Stop Adding to give up.");
        return;
    }
    // Saved without the characters the file cannot hold, and checked as saved.
    std::string successText = dialog.SuccessText();
    DropNonXmlCharacters(successText);
    if (!PageContainsSuccessText(source, successText, contentType)) {
        Tell("This answer page does not hold the success text " + QuotedName(successText) +
                 ". It is saved as you typed it; answer pages that lack it will not be marked sent.",
             MessageIcon::Warning);
    }
    Save(successText, dialog.WentThrough(), answerAddress);
}

void DirectoryLearner::Save(const std::string& successText, bool wentThrough, const std::string& answerAddress) {
    if (m_session.Database().HasDirectory(m_name)) {
        Tell("A directory named " + QuotedName(m_name) + " is listed by now, so this one cannot be saved under that name.",
             MessageIcon::Error);
        return;
    }
    const OwnDirectory directory{m_name, m_address, successText, m_items};
    std::string error;
    if (!PutOwnDirectoryInFile(OwnDatabasePath(), directory, nullptr, error)) {
        Tell("The directory could not be saved. " + error, MessageIcon::Error);
        return;
    }
    const std::string name = m_name;
    m_step = Step::Idle;
    HideBar();
    m_session.FinishLearning(name, wentThrough, answerAddress);
}

} // namespace vantorel
