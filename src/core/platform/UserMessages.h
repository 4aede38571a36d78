#pragma once

#include <string>

namespace vantorel {

// The icon a message carries. The GUI maps these onto Gtk::MessageType.
enum class MessageIcon {
    None,    // a plain message with an OK button only
    Error,   // error icon
    Warning, // warning icon
    Information,
};

// What the core calls instead of showing a message box itself. The call blocks
// until the user has dismissed the message, as a modal message box does; the
// caller goes on afterwards. The caption is given in full: a message that names
// no caption of its own is given the application's name by its caller.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // A message with a second, smaller paragraph under its text: the detail
    // of what went wrong, or what to do about it. Where messages have only one
    // text, the detail follows it after a blank line.
    virtual void ShowDetailed(const std::string& text, const std::string& detail, const std::string& caption,
                              MessageIcon icon) {
        Show(detail.empty() ? text : text + "\n\n" + detail, caption, icon);
    }
};

// One message as shown.
struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;

    bool operator==(const ShownMessage& other) const {
        return text == other.text && caption == other.caption && icon == other.icon;
    }
};

const char* MessageIconName(MessageIcon icon);

} // namespace vantorel
