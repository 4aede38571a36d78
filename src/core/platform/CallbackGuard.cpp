#include "platform/CallbackGuard.h"

#include <cstdio>

namespace vantorel {

void ReportEscapedException(const char* callback, const char* what) noexcept {
    std::fprintf(stderr, "vantorel: %s stopped: %s\n", callback != nullptr ? callback : "a callback",
                 what != nullptr ? what : "");
}

} // namespace vantorel
