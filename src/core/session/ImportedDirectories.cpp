// The session's part in imported directories: the success text the user
// confirms on the answer page of an imported directory's first submission,
// and the form family a learned directory teaches them.

#include "session/SubmissionSession.h"

#include "automation/SuccessSearch.h"
#include "directorydb/OwnDirectoryFile.h"
#include "import/FormFamilies.h"
#include "learning/SuccessTextProposal.h"
#include "platform/Settings.h"

namespace vantorel {

// Keeps the source of the page just filled, so that OfferSuccessText can set it beside the answer
// page. It only does so while a question is set up and the current directory still awaits its
// success text.
void SubmissionSession::KeepSubmissionPage() {
    if (!m_successTextQuestion || !m_database.AwaitsSuccessText(m_strCurrentDirectory)) {
        return;
    }
    const std::string directory = m_strCurrentDirectory;
    // A page kept for an earlier fill is dropped first, so it is never paired with this
    // submission's answer.
    m_submissionPageDirectory.clear();
    m_submissionPage.clear();
    // The read answers later; the weak copy tells the callback whether the session still exists.
    std::weak_ptr<bool> alive = m_alive;
    m_page.ReadAnswerPage(
        [this, alive, directory](bool ok, const std::string& source, const std::string&, const std::string&) {
            // A page read after another directory was chosen belongs to none.
            if (alive.expired() || !ok || directory != m_strCurrentDirectory) {
                return;
            }
            m_submissionPageDirectory = directory;
            m_submissionPage = source;
        });
}

// Asks the user to confirm a success text for an imported directory and saves it as the
// directory's onsubmit attribute in the own file. True only when the user says the submission went
// through and the directory is marked sent.
bool SubmissionSession::OfferSuccessText(const std::string& profileName, const std::string& directory,
                                         const std::string& source, const std::string& contentType,
                                         const std::string& answerAddress) {
    if (!m_successTextQuestion) {
        return false;
    }
    // What the fill typed is left out of the proposal: another profile's
    // answer would not repeat it.
    std::vector<std::string> submitted;
    for (const FillStep& step : m_lastPlan) {
        submitted.push_back(step.value);
        submitted.insert(submitted.end(), step.texts.begin(), step.texts.end());
    }
    // The kept page is used only if it was kept for this directory; otherwise the proposal is made
    // from the answer alone.
    const std::string submissionPage = m_submissionPageDirectory == directory ? m_submissionPage : std::string();
    SuccessTextOffer offer{profileName, directory,   ProposeSuccessText(submissionPage, source, submitted),
                           source,      contentType, answerAddress};
    const std::optional<SuccessTextAnswer> answer = m_successTextQuestion(offer);
    if (!answer) {
        return false;
    }
    std::string text = answer->text;
    // The text is written into the own directories' file, so characters it cannot hold are
    // removed; nothing left means nothing is saved.
    DropNonXmlCharacters(text);
    if (text.empty()) {
        return false;
    }
    std::string error;
    if (!ChangeOwnAttributesInFile(m_paths.ownDatabase, directory, {{"onsubmit", text}}, {}, error)) {
        m_messages.Show("The success text of " + directory + " could not be saved: " + error, kApplicationName,
                        MessageIcon::Error);
        return false;
    }
    m_submissionPageDirectory.clear();
    m_submissionPage.clear();
    // The database is read again so the saved text is used. Refilling the list loses the
    // selection, so the directory is selected again.
    m_database.Load(m_paths);
    FillDirectoryList(m_currentProfile.m_strName);
    SelectDirectory(directory);
    // A confirmed text stays saved even when the submission did not go through; only the sent mark
    // waits.
    if (!answer->wentThrough) {
        return false;
    }
    MarkSent(profileName, directory);
    return true;
}

// Returns the status line to show when the learned form was spread to matching imported
// directories, or empty after a warning.
std::string SubmissionSession::TeachFamily(const std::string& directory, const std::vector<std::string>& formFieldNames,
                                           const std::vector<OwnDirectoryItem>& items) {
    const FormFamily family = FamilyFromLearnedForm(directory, formFieldNames, items);
    const std::string lost = "The directory " + directory +
                             " is saved, but its form could not be kept for every directory with the same form. ";
    // With fewer than two fields in the signature, nothing is saved or changed.
    if (family.signature.size() < 2) {
        m_messages.Show(lost + "A form with fewer than two named fields filled in would match too many others.",
                        kApplicationName, MessageIcon::Warning);
        return {};
    }
    FamilyStore store;
    std::string error;
    std::size_t changed = 0;
    // The steps stop at the first failure, and error holds that step's reason: a family that
    // cannot be stored is never applied to the imported file.
    if (!store.LoadUserFile(m_paths.families, error) || !store.AddFamily(family, error) ||
        !ApplyFamilyToImportedFile(m_paths.ownDatabase, family, changed, error)) {
        m_messages.Show(lost + error, kApplicationName, MessageIcon::Warning);
        return {};
    }
    // With changed at 1 this reads "1 imported directory changed"; any other count uses
    // "directories".
    return "The form of " + directory + " now fills every directory with the same form: " + std::to_string(changed) +
           (changed == 1 ? " imported directory" : " imported directories") + " changed, and later imports use it.";
}

bool SubmissionSession::BeginRelearning() {
    if (const std::string why = WhyNoLearning(); !why.empty()) {
        m_messages.Show(why, kApplicationName, MessageIcon::Warning);
        return false;
    }
    // Only a directory the database counts as the user's own is read; a failed read also ends in
    // the warning.
    const std::optional<OwnDirectory> own = m_database.IsOwnDirectory(m_strCurrentDirectory)
                                                ? ReadOwnDirectory(m_database.OwnModel(), m_strCurrentDirectory)
                                                : std::nullopt;
    if (!own) {
        m_messages.Show("Only a directory of your own can have its form learned again.", kApplicationName,
                        MessageIcon::Warning);
        return false;
    }
    // The page stays as it is shown: its form is what is learned. A
    // submission made before this one belongs to the directory as it was.
    m_learning.BeginReplacing(own->name, own->submiturl);
    // No automatic fill runs on the page shown, and the outcome watch restarts as it does when a
    // directory is chosen.
    m_bFillPending = false;
    m_watcher.OnDirectoryChosen();
    return true;
}

} // namespace vantorel
