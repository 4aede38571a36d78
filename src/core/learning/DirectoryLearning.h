#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "directorydb/OwnDirectoryFile.h"
#include "learning/LearnedForm.h"
#include "profiles/CProfile.h"

namespace vantorel {

// A directory's (or a text's) name as the learning messages quote it.
std::string QuotedName(const std::string& name);

// One new directory learned from a submission done by hand, from the moment
// its page opens to the moment it is saved among the user's own directories
// (mydirdata.xml). The session owns it and moves it along; the window reads
// the form off the page and shows the dialogs.
class DirectoryLearning {
public:
    enum class Step {
        Idle,     // no directory is being added
        Filling,  // the page is open; the user fills the form, then learns it
        Learned,  // the form is learned and hooked; its submission is awaited
    };

    // A learned field as proposed to the user: what would be saved, why, and
    // whether it is ticked to be kept.
    struct ProposedItem {
        OwnDirectoryItem item;
        std::string note;
        bool include = true;
    };
    // What reading a form gave: a reason it cannot be learned (problem, and
    // whether it is a warning), or the fields proposed.
    struct FormReview {
        std::string problem;
        bool warning = false;
        std::vector<ProposedItem> items;
    };

    Step CurrentStep() const { return m_step; }
    bool Active() const { return m_step != Step::Idle; }
    const std::string& DirectoryName() const { return m_name; }
    const std::string& Address() const { return m_address; }
    const std::vector<OwnDirectoryItem>& LearnedItems() const { return m_items; }
    // The names of the learned form's fields (each field read, kept or not):
    // the signature of the family it may teach.
    const std::vector<std::string>& FormFieldNames() const { return m_formFieldNames; }

    // Whether the learned form is to fill every directory with the same form
    // (the user's "use this for every directory with the same form"): saved,
    // it becomes one of the user's form families. Begin clears it.
    void SetTeachFamily(bool teach) { m_teachFamily = teach; }
    bool TeachesFamily() const { return m_teachFamily; }

    // The page of a new directory was opened: its form is to be filled by hand.
    void Begin(const std::string& name, const std::string& address);
    // The form of one of the user's own directories (one imported as "needs
    // review") is learned again from its page as it is shown: saved, the
    // learned directory takes the old one's place, and its review mark goes.
    void BeginReplacing(const std::string& name, const std::string& address);
    bool Replacing() const { return m_replacing; }
    // The adding ends without a directory; a reading still under way is moot.
    void End();

    // A reading of the page's form starts: the page's own source is kept (a
    // success text is something the answer has and this page has not). The
    // token tells the reading's answer from a later one's.
    unsigned StartReading(std::string submissionPage);
    bool IsCurrentReading(unsigned token) const { return Active() && token == m_reading; }

    // Maps the form's values back to the profile's placeholders, saying for
    // each field where its value comes from and what was changed in it.
    // pageUnchanged is false when the page moved on while it was read.
    FormReview ReviewForm(const LearnedForm& form, const CProfile& profile, bool pageUnchanged);
    // Why these items cannot be kept (empty: they can).
    static std::string RefuseItems(const std::vector<OwnDirectoryItem>& items);
    // The user kept these of the reviewed fields: the form is learned.
    void Accept(std::vector<OwnDirectoryItem> items);

    // A success text for the answer page, from what it has and the
    // submission page has not, leaving out what the user typed.
    std::string ProposeSuccessText(const std::string& answerPage) const;
    // Writes the learned directory with this success text into the user's own
    // file (nameTaken: the database lists the name by now; for a directory
    // learned again, its entry is replaced instead). Empty when saved,
    // when the adding is over; otherwise the reason, and nothing changed.
    std::string Save(const std::filesystem::path& ownFile, std::string successText, bool nameTaken);

private:
    Step m_step = Step::Idle;
    unsigned m_reading = 0;
    std::string m_name;
    std::string m_address;
    std::string m_submissionPage;
    std::vector<OwnDirectoryItem> m_items;
    std::vector<std::string> m_typedValues;   // what the user typed, which an answer may repeat
    std::vector<std::string> m_reviewedTyped; // the same, for the fields under review
    std::vector<std::string> m_formFieldNames;
    std::vector<std::string> m_reviewedNames; // the same, for the fields under review
    bool m_teachFamily = false;
    bool m_replacing = false;
};

} // namespace vantorel
