#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Appends `bytes` to `out` as a JSON string literal, quotes included. Any byte
// string gives valid JSON that JavaScript's JSON.parse accepts:
// - quotation marks and backslashes are escaped, control characters become
//   \b \f \n \r \t or \u00XX;
// - U+2028 and U+2029 become \u2028 and \u2029, so the text stays valid even
//   where it is read as JavaScript source;
// - the program's texts are UTF-8, but profile fields come from a file the user
//   may have written in another encoding: each ill-formed part of the input is
//   replaced by U+FFFD, one U+FFFD per maximal ill-formed subpart (the Unicode
//   recommendation, which is also what a browser's UTF-8 decoder does). Valid
//   UTF-8 passes unchanged.
void AppendJsonString(std::string& out, std::string_view bytes);

// The same, as a new string.
std::string ToJsonString(std::string_view bytes);

} // namespace vantorel
