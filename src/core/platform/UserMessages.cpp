/*
 * Maps each message icon to a fixed lowercase name; a value outside the four enumerators falls
 * through to "unknown".
 */
#include "platform/UserMessages.h"

namespace vantorel {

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
