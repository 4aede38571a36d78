#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// The length of the UTF-8 sequence at text[at] (at < text.size()) and the
// character it encodes; 0 when the bytes there are not a well-formed sequence
// (overlong forms and surrogates are not).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& character);

// Whether a character may stand in text that the program stores or shows
// (mydirdata.xml, families.xml, a results row, a message): a character of
// XML 1.0, but no control character other than tab, line feed and carriage
// return (no C0 control, no DEL, no C1 control, which could drive a terminal)
// and none of Unicode's non-characters (U+FDD0 to U+FDEF, and the last two of
// every plane, such as U+FFFE and U+FFFF).
bool IsStorableCharacter(char32_t character);

// What becomes of what text cannot hold: each byte that is not part of valid
// UTF-8 and each character IsStorableCharacter refuses.
enum class Unstorable {
    Replace, // becomes U+FFFD
    Drop,    // goes
};

// The one cleaning of outside text before it is stored or shown: afterwards
// the text is valid UTF-8 and valid XML character data. Whether anything was
// replaced or dropped.
bool MakeStorable(std::string& text, Unstorable what = Unstorable::Replace);
// The same as a copy, with every unstorable byte and character replaced.
std::string StorableText(std::string_view text);

// Why the text cannot be stored as it is ("holds bytes that are not UTF-8
// text.", "holds the character U+0001, ..."); empty when it can.
std::string RefuseStorableText(std::string_view text);

// Whether the bytes are well-formed UTF-8 (whatever characters they hold).
bool IsValidUtf8(std::string_view bytes);

// Text that can be shown and exported as UTF-8: each byte that is not part of
// valid UTF-8 becomes U+FFFD; every character is kept.
std::string ValidUtf8(std::string_view bytes);

} // namespace vantorel
