/*
 * Searches the page source for the success text, with each one cut at its first zero byte.
 */
#include "automation/SuccessSearch.h"

namespace vantorel {

namespace {

std::string_view UpToFirstZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

bool PageContainsSuccessText(std::string_view pageSource, std::string_view successText) {
    return UpToFirstZero(pageSource).find(UpToFirstZero(successText)) != std::string_view::npos;
}

} // namespace vantorel
