#include "automation/Utf8Conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace vantorel {

namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
const std::size_t kFailed = static_cast<std::size_t>(-1);

struct IconvClose {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
using IconvPtr = std::unique_ptr<void, IconvClose>;

IconvPtr OpenToUtf8(const std::string& encoding) {
    iconv_t handle = iconv_open("UTF-8", encoding.c_str());
    if (handle == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
        return nullptr;
    }
    return IconvPtr(handle);
}

} // namespace

std::optional<std::string> ConvertToUtf8(std::string_view text, const std::string& encoding) {
    const IconvPtr converter = OpenToUtf8(encoding);
    if (!converter) {
        return std::nullopt;
    }
    const auto handle = static_cast<iconv_t>(converter.get());
    std::string converted;
    char buffer[4096];
    // iconv takes its input as char** but does not write to it.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t inBefore = inLeft;
        const bool failed = iconv(handle, &in, &inLeft, &out, &outLeft) == kFailed;
        const int error = errno;
        converted.append(buffer, static_cast<std::size_t>(out - buffer));
        // A full buffer only asks for another round; anything else that stops
        // the conversion (a byte outside the encoding, a sequence cut short)
        // costs one byte, so that every round gets on.
        const bool stuck = out == buffer && inLeft == inBefore;
        if (failed && (error != E2BIG || stuck)) {
            converted += kReplacementCharacter;
            ++in;
            --inLeft;
            iconv(handle, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        }
    }
    // A stateful encoding may owe a last sequence.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(handle, nullptr, nullptr, &out, &outLeft);
    converted.append(buffer, static_cast<std::size_t>(out - buffer));
    return converted;
}

} // namespace vantorel
