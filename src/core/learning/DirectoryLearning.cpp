/*
 * Carries one directory learned by hand from opening its page to saving it. Begin or
 * BeginReplacing resets the state and sets Filling. StartReading keeps the submission page and
 * hands out a token. ReviewForm maps the read fields to placeholders and holds each field's typed
 * value and name as pending. Accept turns the pending lists into the learned ones and sets
 * Learned. ProposeSuccessText compares an answer page with the kept page, and Save writes the
 * directory and ends the session.
 */
#include "learning/DirectoryLearning.h"

#include "automation/Placeholders.h"
#include "import/ImportReview.h"
#include "platform/ReplacementFile.h"
#include "learning/LearnedValue.h"
#include "learning/SuccessTextProposal.h"

namespace vantorel {

// Two three-byte UTF-8 sequences go around the name; the name itself is not escaped.
std::string QuotedName(const std::string& name) {
    return "\xE2\x80\x9C" + name + "\xE2\x80\x9D";
}

void DirectoryLearning::Begin(const std::string& name, const std::string& address) {
    // End first, so beginning over an older session drops its items, pending review, teach-family
    // flag and replacing mark, and makes its reading token stale.
    End();
    m_step = Step::Filling;
    m_name = name;
    m_address = address;
}

void DirectoryLearning::BeginReplacing(const std::string& name, const std::string& address) {
    // m_replacing is set after Begin because the End inside Begin clears it.
    Begin(name, address);
    m_replacing = true;
}

void DirectoryLearning::End() {
    m_step = Step::Idle;
    // Every token StartReading handed out before no longer matches, so IsCurrentReading rejects a
    // late answer of an ended session.
    ++m_reading;
    m_items.clear();
    m_typedValues.clear();
    m_reviewedTyped.clear();
    m_formFieldNames.clear();
    m_reviewedNames.clear();
    m_teachFamily = false;
    m_replacing = false;
    m_submissionPage.clear();
}

unsigned DirectoryLearning::StartReading(std::string submissionPage) {
    m_submissionPage = std::move(submissionPage);
    // Pre-increment: after Begin (m_reading 0 to 1) the first reading gets 2, the next 3.
    return ++m_reading;
}

DirectoryLearning::FormReview DirectoryLearning::ReviewForm(const LearnedForm& form, const CProfile& profile,
                                                            bool pageUnchanged) {
    FormReview review;
    // Stale reads are checked first, so a page that moved on never reports InFrame or NoneFilled.
    if (form.problem == LearnedForm::Problem::NotRead || !pageUnchanged) {
        review.problem = "The page changed while its form was read. Let the page load, fill the form again if need "
                         "be, and press Learn This Form once more.";
        review.warning = true;
        return review;
    }
    if (form.problem == LearnedForm::Problem::InFrame) {
        review.problem = "The form is inside a frame. Learn This Form reads forms of the page itself only; forms in "
                         "frames are not supported.";
        review.warning = true;
        return review;
    }
    if (form.problem == LearnedForm::Problem::NoneFilled || form.fields.empty()) {
        review.problem =
            "No form on this page has a field filled in. Fill the form by hand first, then press Learn This Form.";
        review.warning = true;
        return review;
    }
    // Pending lists restart on each review, so Accept only takes the last reviewed form's values
    // and names.
    m_reviewedTyped.clear();
    m_reviewedNames.clear();
    for (const LearnedForm::Field& field : form.fields) {
        LearnedValue learned = MapValueToPlaceholders(field.value, profile);
        std::string note = learned.fromProfile ? "from the profile" : "typed text, not in the profile";
        if (field.cut || learned.cut) {
            note += "; cut to " + std::to_string(kMaxLearnedValueBytes) + " bytes";
        }
        // Runs on the mapped value as well, so a profile field holding such characters is cleaned
        // too.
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
        // Excluded items are still proposed, unticked, so the user sees why each field was left
        // out.
        review.items.push_back(ProposedItem{OwnDirectoryItem{field.name, field.index, learned.value}, note, include});
        // Each field's raw typed value is kept, from the profile or not, so a proposed success
        // text leaves out anything that echoes it.
        m_reviewedTyped.push_back(field.value);
        // A refused name is left out of the names, while its typed value stays in m_reviewedTyped.
        if (nameProblem.empty()) {
            m_reviewedNames.push_back(field.name);
        }
    }
    return review;
}

std::string DirectoryLearning::RefuseItems(const std::vector<OwnDirectoryItem>& items) {
    if (items.empty()) {
        return "No field is included: there is nothing to fill.";
    }
    for (const OwnDirectoryItem& item : items) {
        if (std::string reason = RefuseXmlText(item.name); !reason.empty()) {
            std::string name = item.name;
            // Cleaned copy, so the message itself holds nothing XML refuses; only the first
            // refused name is reported.
            DropNonXmlCharacters(name);
            return "The field \"" + name + "\" cannot be kept: its name " + reason + " Untick it.";
        }
    }
    return {};
}

void DirectoryLearning::Accept(std::vector<OwnDirectoryItem> items) {
    m_items = std::move(items);
    m_typedValues = std::move(m_reviewedTyped);
    // A moved-from vector is valid but unspecified; clear makes the pending list surely empty.
    m_reviewedTyped.clear();
    m_formFieldNames = std::move(m_reviewedNames);
    m_reviewedNames.clear();
    m_step = Step::Learned;
}

std::string DirectoryLearning::ProposeSuccessText(const std::string& answerPage) const {
    // Qualified, because the member of the same name would otherwise hide the free function.
    std::string proposal = vantorel::ProposeSuccessText(m_submissionPage, answerPage, m_typedValues);
    DropNonXmlCharacters(proposal);
    return proposal;
}

std::string DirectoryLearning::Save(const std::filesystem::path& ownFile, std::string successText, bool nameTaken) {
    // A replacing save ignores nameTaken: the listed name is the entry being replaced.
    if (nameTaken && !m_replacing) {
        return "A directory named " + QuotedName(m_name) +
               " is listed by now, so this one cannot be saved under that name.";
    }
    DropNonXmlCharacters(successText);
    const OwnDirectory directory{m_name, m_address, successText, m_items};
    std::string error;
    if (m_replacing) {
        // The entry's place, variables and other attributes stay; the review
        // mark goes in the same write.
        std::string bytes;
        std::optional<std::string> replaced;
        // Each step runs only if the one before succeeded, and error holds the first failure's
        // reason.
        if (ReadWholeFileOrNothing(ownFile, bytes, error) &&
            (replaced = PutOwnDirectory(bytes, directory, &m_name, error)) &&
            (replaced = EndImportReviewText(*replaced, m_name, error)) &&
            WriteFileReplacing(ownFile, *replaced, kDataFileMode, error)) {
            // End only on success, so after a failure the learned items stay for another try.
            End();
            return {};
        }
        return "The directory could not be saved. " + error;
    }
    if (!PutOwnDirectoryInFile(ownFile, directory, nullptr, error)) {
        return "The directory could not be saved. " + error;
    }
    End();
    return {};
}

} // namespace vantorel
