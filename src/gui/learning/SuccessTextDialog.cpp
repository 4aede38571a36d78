/*
 * Builds the modal dialog that asks for an answer page's success text and whether the submission
 * went through. AskSuccessText runs it, drops characters the file cannot hold, and checks the
 * result against the answer page's source, warning but still returning the text when the page
 * lacks it.
 */
#include "learning/SuccessTextDialog.h"

#include <gtkmm/box.h>

#include "automation/SuccessSearch.h"
#include "directorydb/OwnDirectoryFile.h"
#include "learning/DirectoryLearning.h"
#include "learning/RunUntilAccepted.h"
#include "platform/Settings.h"

namespace vantorel {

SuccessTextDialog::SuccessTextDialog(Gtk::Window& parent, const std::string& directory, const std::string& profile,
                                       const std::string& proposal)
    : Gtk::Dialog("Success Text", parent, true),
      m_wentThrough("The submission _went through: mark " + MnemonicSafe(directory) + " sent for " +
                        MnemonicSafe(profile),
                    true) {
    set_default_size(560, -1);
    Gtk::Box& content = *get_content_area();
    content.set_spacing(6);
    content.set_border_width(12);
    // With a proposal the intro explains where it came from; with none it asks the user to type
    // one.
    m_intro.set_text(proposal.empty()
                         ? "Type a short piece of this answer page's text that shows the submission succeeded. "
                           "The program looks for it on the answer pages of " +
                               directory + " from now on."
                         : "This text is on the answer page but was not on the submission page. The program looks "
                           "for it on the answer pages of " +
                               directory + " from now on. Keep it, or type a better one.");
    m_intro.set_xalign(0);
    m_intro.set_line_wrap(true);
    m_textLabel.set_xalign(0);
    m_textLabel.set_mnemonic_widget(m_text);
    m_text.set_text(proposal);
    // Enter in the text entry activates the default response, Save.
    m_text.set_activates_default(true);
    m_text.get_accessible()->set_name("Success text");
    // The submission is assumed to have gone through unless the user unticks it.
    m_wentThrough.set_active(true);
    m_reason.set_xalign(0);
    m_reason.get_accessible()->set_name("Reason");
    content.pack_start(m_intro, Gtk::PACK_SHRINK);
    content.pack_start(m_textLabel, Gtk::PACK_SHRINK);
    content.pack_start(m_text, Gtk::PACK_SHRINK);
    content.pack_start(m_wentThrough, Gtk::PACK_SHRINK);
    content.pack_start(m_reason, Gtk::PACK_SHRINK);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("_Save", Gtk::RESPONSE_OK);
    // Save is the default response, so Enter saves.
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

bool SuccessTextDialog::RunModal() {
    // An empty text is the only thing refused; the dialog stays open with the reason shown.
    return RunUntilAccepted(*this, m_reason, [this] {
        return SuccessText().empty() ? "The success text is empty: without one no answer page can be checked."
                                     : std::string();
    });
}

std::optional<SuccessTextAnswer> AskSuccessText(Gtk::Window& parent, UserMessages& messages,
                                                const std::string& directory, const std::string& profile,
                                                const std::string& proposal, const std::string& source,
                                                const std::string& contentType) {
    SuccessTextDialog dialog(parent, directory, profile, proposal);
    if (!dialog.RunModal()) {
        return std::nullopt;
    }
    // Saved without the characters the file cannot hold, and checked as saved.
    SuccessTextAnswer answer{dialog.SuccessText(), dialog.WentThrough()};
    // Characters are dropped before the check, so the check covers the text as it will be saved.
    DropNonXmlCharacters(answer.text);
    // A missing text only warns: the answer is still returned and saved.
    if (!PageContainsSuccessText(source, answer.text, contentType)) {
        messages.Show("This answer page does not hold the success text " + QuotedName(answer.text) +
                          ". It is saved as you typed it; answer pages that lack it will not be marked sent.",
                      kApplicationName, MessageIcon::Warning);
    }
    return answer;
}

} // namespace vantorel
