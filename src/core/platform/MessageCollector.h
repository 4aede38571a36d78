#pragma once

#include <vector>

#include "platform/UserMessages.h"

namespace vantorel {

// Keeps the messages it is given instead of showing them, for work that
// reports what the core said in a report of its own (the page check turns the
// database's messages about a directory into that directory's notes).
class MessageCollector : public UserMessages {
public:
    void Show(const std::string& text, const std::string& caption, MessageIcon icon) override {
        m_messages.push_back(ShownMessage{text, caption, icon});
    }

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<ShownMessage> m_messages;
};

} // namespace vantorel
