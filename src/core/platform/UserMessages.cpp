#include "platform/UserMessages.h"

namespace vantorel {

void RecordingUserMessages::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    m_messages.push_back(ShownMessage{text, caption, icon});
}

const char* MessageIconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return "none";
    case MessageIcon::Error:
        return "error";
    case MessageIcon::Warning:
        return "warning";
    case MessageIcon::Information:
        return "information";
    }
    return "unknown";
}

} // namespace vantorel
