#pragma once

#include "platform/UserMessages.h"

namespace vantorel::test {

// Drops every message: for a test or a benchmark that looks only at results.
class SilentUserMessages : public UserMessages {
public:
    void Show(const std::string&, const std::string&, MessageIcon) override {}
};

} // namespace vantorel::test
