/*
 * UTF-8 validation and cleaning for text that is stored or shown. Scan walks a text with
 * DecodeUtf8, giving each well-formed, accepted sequence to one handler and each malformed byte or
 * refused character to another. Rebuild runs two Scan passes to replace or drop what is refused.
 * It uses IsStorableCharacter as the filter for MakeStorable and StorableText, and accepts every
 * character for ValidUtf8. RefuseStorableText and IsValidUtf8 stop at the first refusal.
 */
#include "util/StoredText.h"

#include <cstdio>

namespace vantorel {
namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Calls onGood(at, length) for each well-formed sequence and onBad(at,
// length) for each byte that is not part of one (length 1) and each
// character `keep` refuses; stops early when a handler returns false.
template <typename Keep, typename Good, typename Bad>
void Scan(std::string_view text, Keep keep, Good onGood, Bad onBad) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t character = 0;
        const std::size_t length = DecodeUtf8(text, at, character);
        // A malformed byte is reported with length 1 so the walk resynchronises at the next byte.
        // A well-formed but refused character is reported with its full length, so it is replaced
        // or dropped as one unit.
        const bool go = length != 0 && keep(character) ? onGood(at, length) : onBad(at, length == 0 ? 1 : length);
        if (!go) {
            return;
        }
        at += length == 0 ? 1 : length;
    }
}

bool AnyCharacter(char32_t) {
    return true;
}

// The text rebuilt with each refused byte or character replaced or dropped;
// untouched (and false) when all of it is kept.
template <typename Keep>
bool Rebuild(std::string& text, Keep keep, Unstorable what) {
    bool changed = false;
    // This first pass only detects: the bad handler records the change and returns false, stopping
    // at the first refusal so that clean text is never copied.
    Scan(
        text, keep, [](std::size_t, std::size_t) { return true; },
        [&](std::size_t, std::size_t) { return !(changed = true); });
    if (!changed) {
        return false;
    }
    std::string kept;
    kept.reserve(text.size() + 8);
    Scan(
        text, keep,
        [&](std::size_t at, std::size_t length) {
            kept.append(text, at, length);
            return true;
        },
        [&](std::size_t, std::size_t) {
            if (what == Unstorable::Replace) {
                kept += kReplacementCharacter;
            }
            return true;
        });
    text = std::move(kept);
    return true;
}

} // namespace

std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& character) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // Leads 0xC0 and 0xC1 pass this mask, but their value always falls below minimum, so an
        // overlong C0 80 for U+0000 returns 0.
        length = 2, minimum = 0x80, character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        // Leads 0xF5 to 0xF7 also match here and are refused by the U+10FFFF limit below.
        length = 4, minimum = 0x10000, character = lead & 0x07;
    } else {
        return 0;
    }
    // This is checked before any continuation byte is read, so a sequence cut off at the end never
    // reads past text.
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
        character = (character << 6) | (byte(k) & 0x3F);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    return character < minimum || character > 0x10FFFF || surrogate ? 0 : length;
}

bool IsStorableCharacter(char32_t character) {
    if (character < 0x20) {
        return character == 0x9 || character == 0xA || character == 0xD;
    }
    if (character >= 0x7F && character <= 0x9F) {
        return false; // DEL and the C1 controls
    }
    // The mask matches the last two code points of every plane: U+1FFFF & 0xFFFE is 0xFFFE.
    const bool nonCharacter = (character >= 0xFDD0 && character <= 0xFDEF) || (character & 0xFFFE) == 0xFFFE;
    return !nonCharacter && character <= 0x10FFFF;
}

bool MakeStorable(std::string& text, Unstorable what) {
    return Rebuild(text, IsStorableCharacter, what);
}

std::string StorableText(std::string_view text) {
    std::string stored(text);
    MakeStorable(stored);
    return stored;
}

std::string RefuseStorableText(std::string_view text) {
    std::string reason;
    Scan(
        text, IsStorableCharacter, [](std::size_t, std::size_t) { return true; },
        [&](std::size_t at, std::size_t length) {
            char32_t character = 0;
            // A malformed byte arrives with length 1 but decodes to 0, which tells it apart from a
            // one-byte control character.
            if (DecodeUtf8(text, at, character) != length) {
                reason = "holds bytes that are not UTF-8 text.";
                return false;
            }
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
            // Characters from U+0020 on, other than U+FFFE and U+FFFF, are XML characters refused
            // only here. The rest are not XML characters at all, so U+0001 gives "holds the
            // character U+0001, which XML 1.0 does not allow."
            const bool xml = character >= 0x20 && character != 0xFFFE && character != 0xFFFF;
            reason = "holds the character " + std::string(code) +
                     (xml ? ", a control character or non-character that is not stored."
                          : ", which XML 1.0 does not allow.");
            return false;
        });
    return reason;
}

bool IsValidUtf8(std::string_view bytes) {
    bool valid = true;
    Scan(
        bytes, AnyCharacter, [](std::size_t, std::size_t) { return true; },
        [&](std::size_t, std::size_t) { return valid = false; });
    return valid;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string valid(bytes);
    Rebuild(valid, AnyCharacter, Unstorable::Replace);
    return valid;
}

} // namespace vantorel
