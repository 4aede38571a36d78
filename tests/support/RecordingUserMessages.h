#pragma once

#include <vector>

#include "platform/UserMessages.h"

namespace vantorel {

// Records every message in order, so a test can check the texts, captions
// and icons the user would have been shown.
class RecordingUserMessages : public UserMessages {
public:
    void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<ShownMessage> m_messages;
};

} // namespace vantorel
