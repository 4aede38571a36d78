/*
 * Chooses among alternative texts for a field by how long a page counts each one and by the
 * directory's name. PageTextLength measures texts in UTF-16 code units. ChooseText keeps the texts
 * within a maxlength and picks one by a byte sum of the directory name. TextChoices lists the
 * choice made for each range of maxlength.
 */
#include "automation/TextVariants.h"

#include <algorithm>

namespace vantorel {

std::size_t PageTextLength(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            // Lead bytes E0..EF announce three bytes. F5..FF, like continuation bytes and C0, C1,
            // count as a single byte.
            length = lead <= 0xEF ? 3 : 1;
        } else if (lead >= 0xC2) {
            length = 2;
        }
        // A truncated sequence, or one whose later bytes are not 80..BF, counts its lead byte as
        // one unit. "é" (C3 A9) counts 1, and a four-byte character counts 2.
        bool wellFormed = i + length <= utf8.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!wellFormed) {
            length = 1;
        }
        units += length == 4 ? 2 : 1; // beyond the basic plane: a surrogate pair
        i += length;
    }
    return units;
}

std::size_t ChooseText(const std::vector<std::string>& texts, std::optional<std::size_t> maxLength,
                       std::string_view directory) {
    std::vector<std::size_t> fitting;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!maxLength || PageTextLength(texts[i]) <= *maxLength) {
            fitting.push_back(i);
        }
    }
    if (fitting.empty()) {
        // When nothing fits, the first text is chosen even though it is too long.
        return 0;
    }
    std::size_t sum = 0;
    for (const char c : directory) {
        sum += static_cast<unsigned char>(c);
    }
    // For example, directory "ab" sums to 97+98=195, and with two fitting texts 195 % 2 = 1 picks
    // the second of them.
    return fitting[sum % fitting.size()];
}

std::vector<std::pair<std::size_t, std::size_t>> TextChoices(const std::vector<std::string>& texts,
                                                             std::string_view directory) {
    // The choice changes only where a maxlength reaches one more text's
    // length, so the lengths (and 0) are the only thresholds.
    std::vector<std::size_t> thresholds{0};
    for (const std::string& text : texts) {
        thresholds.push_back(PageTextLength(text));
    }
    // Largest first, so the pairs run from the longest maxlength down to 0.
    std::sort(thresholds.begin(), thresholds.end(), std::greater<>());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    std::vector<std::pair<std::size_t, std::size_t>> choices;
    for (const std::size_t least : thresholds) {
        // For instance, texts "abc" and "a" with directory "b" (sum 98) give thresholds 3, 1, 0
        // and pairs (3,0), (1,1), (0,0). The last pair comes from the fallback to index 0.
        const std::size_t index = ChooseText(texts, least, directory);
        // Equal neighbours make one pair: the larger threshold is not needed.
        if (!choices.empty() && choices.back().second == index) {
            // The pair keeps the smallest maxlength that still yields its index.
            choices.back().first = least;
        } else {
            choices.emplace_back(least, index);
        }
    }
    return choices;
}

} // namespace vantorel
