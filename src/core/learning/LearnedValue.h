#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "profiles/CProfile.h"

namespace vantorel {

// The longest value a learned item keeps, in bytes; a longer one is cut.
inline constexpr std::size_t kMaxLearnedValueBytes = 4000;

// What a value the user typed into a form becomes in the directory's item.
struct LearnedValue {
    std::string value;        // the item's value: placeholders, separators and literal text
    bool fromProfile = false; // the value is made of the profile's fields (and separators) only
    bool cut = false;         // the value was longer than kMaxLearnedValueBytes and was cut
};

// Maps a form field's value back to the profile it was filled from:
// - a value equal to one of the profile's fields becomes that field's
//   placeholder ("#url#", "#title#", ... as the fill puts them in, then the
//   custom fields of its extras, "#phone#");
// - a value made of several fields joined by spaces or usual separators
//   (, ; : | - / < > ( ) and line breaks) becomes their placeholders joined
//   the same way ("#fname# #lname#");
// - surrounding spaces are ignored, and so are trailing slashes of the
//   profile's address and of the value that holds it;
// - a value that cannot be made of the profile's fields stays literal text.
// Empty profile fields match nothing. Where two fields have the same text,
// the one the fill puts in first wins ("#url#" before "#title#", ...).
LearnedValue MapValueToPlaceholders(std::string_view value, const CProfile& profile);

// Cuts text to at most maxBytes without splitting a UTF-8 sequence; whether it cut.
bool CutUtf8(std::string& text, std::size_t maxBytes);

} // namespace vantorel
