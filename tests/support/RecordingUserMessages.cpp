/*
 * Keeps each shown message's text, caption and icon, in the order of the calls.
 */
#include "support/RecordingUserMessages.h"

namespace vantorel {

void RecordingUserMessages::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    m_messages.push_back(ShownMessage{text, caption, icon});
}

} // namespace vantorel
