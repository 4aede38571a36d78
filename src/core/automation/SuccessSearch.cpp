/*
 * Searches a page for a success text, first byte for byte. When that fails, it searches again in
 * the page converted to UTF-8 from its declared encoding.
 */
#include "automation/SuccessSearch.h"

#include "automation/PageEncoding.h"
#include "automation/Utf8Conversion.h"

#include <optional>
#include <string>

namespace vantorel {

namespace {

// With no zero byte, find gives npos and the whole text is kept.
std::string_view UpToFirstZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

bool PageContainsSuccessText(std::string_view pageSource, std::string_view successText, std::string_view contentType) {
    const std::string_view page = UpToFirstZero(pageSource);
    const std::string_view text = UpToFirstZero(successText);
    if (page.find(text) != std::string_view::npos) {
        return true;
    }
    const std::string encoding = DeclaredEncoding(contentType, page);
    // For an undeclared or UTF-8 page, conversion would change nothing, so the byte-wise result
    // stands.
    if (encoding.empty() || encoding == kUtf8Encoding) {
        return false;
    }
    const std::optional<std::string> converted = ConvertToUtf8(page, encoding);
    // A failed conversion counts as not found.
    return converted && converted->find(text) != std::string::npos;
}

} // namespace vantorel
