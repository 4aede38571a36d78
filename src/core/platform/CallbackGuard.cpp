/*
 * Holds the out-of-line parts of the callback and worker guards: one line on standard error for
 * each escaped exception, and a copy of its text that cannot throw.
 */
#include "platform/CallbackGuard.h"

#include <cstdio>

namespace vantorel {

void ReportEscapedException(const char* callback, const char* what) noexcept {
    std::fprintf(stderr, "vantorel: %s stopped: %s\n", callback != nullptr ? callback : "a callback",
                 what != nullptr ? what : "");
}

std::string WorkerFailureText(const char* what) noexcept {
    try {
        return what != nullptr ? std::string(what) : std::string();
    } catch (...) {
        // The fallback literal converts without the copy that just failed.
        return "out of memory"; // short enough to need no allocation
    }
}

} // namespace vantorel
