#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The longest success text proposed, in bytes.
inline constexpr std::size_t kMaxProposedSuccessText = 120;

// Proposes a success text for a directory learned from one submission: a
// short piece of the answer page's source that the submission page's source
// did not have, as the success check will look for it (a piece of the raw
// bytes, markup references as they stand).
//
// The candidates are the texts between tags outside scripts and styles,
// trimmed, of at least 8 bytes and valid UTF-8. Candidates that the
// submission page also holds, or that hold one of the submitted values
// (`submittedValues`, which a second profile would not repeat), are left
// out. Of the rest, the one with the most words such as thank, received,
// added or submitted wins ("thank" weighs most), a heading counting a little
// more, and among equals the earliest. A long candidate
// is cut to the sentence with such a word, or to kMaxProposedSuccessText
// bytes. Empty when nothing fits.
std::string ProposeSuccessText(std::string_view submissionPage, std::string_view answerPage,
                               const std::vector<std::string>& submittedValues);

} // namespace vantorel
