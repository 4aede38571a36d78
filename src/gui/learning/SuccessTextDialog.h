#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// Asks, on the answer page of a directory being learned, for its success
// text (the proposal given, or the user's own) and whether the submission went
// through. Save is taken only with a success text; the check box says whether
// the directory is to be marked sent for the profile.
class SuccessTextDialog : public Gtk::Dialog {
public:
    SuccessTextDialog(Gtk::Window& parent, const std::string& directory, const std::string& profile,
                       const std::string& proposal);

    // True when the user saved.
    bool RunModal();
    std::string SuccessText() const { return m_text.get_text(); }
    bool WentThrough() const { return m_wentThrough.get_active(); }


private:
    Gtk::Label m_intro;
    Gtk::Label m_textLabel{"_Success text:", true};
    Gtk::Entry m_text;
    Gtk::CheckButton m_wentThrough;
    Gtk::Label m_reason;
};

// Asks for the success text of a directory on its answer page (source, as
// the server sent it with contentType): the text to keep, without the
// characters mydirdata.xml cannot hold, and whether the submission went
// through; nothing when the user cancelled. A text the page does not hold is
// kept as typed, and the user is warned of it.
std::optional<SuccessTextAnswer> AskSuccessText(Gtk::Window& parent, UserMessages& messages,
                                                const std::string& directory, const std::string& profile,
                                                const std::string& proposal, const std::string& source,
                                                const std::string& contentType);

} // namespace vantorel
