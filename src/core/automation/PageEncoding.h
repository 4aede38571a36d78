#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The name (for iconv) of the encoding every declaration below calls UTF-8.
inline constexpr const char* kUtf8Encoding = "UTF-8";

// The encoding a browser decodes an HTML page with, as far as the page and its
// server declare one, given the value of the answer's Content-Type header (empty
// when there was none) and the page's bytes. In order, as browsers look:
//  - a UTF-8 byte order mark at the start of the page;
//  - the charset parameter of the Content-Type header;
//  - the first meta element among the page's first 1024 bytes that declares a
//    charset, either <meta charset="..."> or <meta http-equiv="Content-Type"
//    content="...; charset=...">, with or without quotes, in any letter case.
//    Meta elements inside comments do not count.
// A label the browsers do not know is passed over, as they pass over it. Labels
// are mapped as browsers map them: "iso-8859-1", "latin1", "us-ascii" and their
// like all mean windows-1252, for instance.
//
// Gives the encoding's name for iconv ("WINDOWS-1252", kUtf8Encoding, ...), or
// an empty text when nothing known is declared. The UTF-16 labels are not known
// here: the page source ends at its first zero byte, so such a page cannot be
// searched anyway.
std::string DeclaredEncoding(std::string_view contentType, std::string_view page);

// The encoding's name for iconv for one label ("ISO-8859-1", " Latin1 "), as
// browsers map labels; empty for a label they do not know.
std::string EncodingForLabel(std::string_view label);

} // namespace vantorel
