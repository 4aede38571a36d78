#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel {

// How long a page takes text to be when it checks a field's maxlength: in
// UTF-16 code units, as browsers count. Bytes that are not well-formed UTF-8
// count one each.
std::size_t PageTextLength(std::string_view utf8);

// Which of a field's texts the fill puts in, given the field's maxlength
// (none: no limit). texts[0] is the profile's own, the rest its variants, in
// order. The texts that fit are the candidates; when several fit, the
// directory's name picks one (the sum of its bytes, modulo their number), so
// a directory always gets the same text and directories whose names differ
// in one letter get different ones. When none fits, the profile's own text
// goes in, and the page cuts it. An empty list gives 0.
std::size_t ChooseText(const std::vector<std::string>& texts, std::optional<std::size_t> maxLength,
                       std::string_view directory);

// The same decision for every maxlength at once, for a page that only knows
// the maxlength: pairs of (least maxlength, text index) with the largest
// first; a field takes the first pair whose least maxlength it reaches. The
// last pair's least maxlength is 0.
std::vector<std::pair<std::size_t, std::size_t>> TextChoices(const std::vector<std::string>& texts,
                                                             std::string_view directory);

} // namespace vantorel
