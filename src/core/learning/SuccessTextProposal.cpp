#include "learning/SuccessTextProposal.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "learning/LearnedValue.h"

namespace vantorel {
namespace {

constexpr std::size_t kMinLength = 8;
// The bounds of the work on a large answer page, so that learning never
// keeps the window waiting: the text between tags looked at (a success
// message is a sentence among the page's first screens of text; scripts and
// styles are skipped and do not count), and the bytes of the submission page
// searched for candidates in all. A page beyond them gets the best proposal
// of what was looked at.
constexpr std::size_t kMaxCandidateBytes = 256 * 1024;
constexpr std::size_t kMaxSubmissionSearchBytes = 64u << 20;
constexpr std::string_view kSpaces = " \t\r\n\f\v";
constexpr std::array<std::string_view, 8> kSuccessWords = {"thank",    "received", "added", "submitted",
                                                           "success", "accepted", "merci", "danke"};

struct Piece {
    std::string_view text;
    bool inHeading = false;
};

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                                                       : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// isalnum in the C locale, without a call into the C library for each byte.
bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The name of the tag that starts at `at` (just after '<'), in lower case,
// with a leading '/' for an end tag; only as much of it as the callers tell
// apart (a longer name is cut, and no name they look for is that long).
std::string_view TagName(std::string_view page, std::size_t at, std::array<char, 8>& buffer) {
    std::size_t length = 0;
    if (at < page.size() && page[at] == '/') {
        buffer[length++] = '/';
        ++at;
    }
    while (at < page.size() && IsAsciiAlnum(page[at])) {
        if (length == buffer.size()) {
            return std::string_view(); // longer than any name looked for
        }
        buffer[length++] = Lower(page[at++]);
    }
    return std::string_view(buffer.data(), length);
}

// Where c is, at or after from; npos when nowhere. What the page has next is
// usually near (the end of a tag, the next tag after a line break): a few
// bytes are looked at here before the C library's memchr takes the rest.
std::size_t FindChar(std::string_view page, std::size_t from, char c) {
    const std::size_t near = std::min(page.size(), from + 16);
#if defined(__SSE2__)
    if (from + 16 <= page.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + from));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
        if (found != 0) {
            return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
        return near < page.size() ? page.find(c, near) : std::string_view::npos;
    }
#endif
    for (std::size_t i = from; i < near; ++i) {
        if (page[i] == c) {
            return i;
        }
    }
    return near < page.size() ? page.find(c, near) : std::string_view::npos;
}

// Where "</" is, at or after from; npos when nowhere. A script's or a style's
// body (where '<' is a common operator) is passed over sixteen bytes a step.
std::size_t FindEndTagOpen(std::string_view page, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i less = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    // Where "</" begins among the sixteen bytes at p, one bit each.
    const auto pairs = [&](const char* p) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(here, less), _mm_cmpeq_epi8(next, slash));
    };
    // Four steps at a time, with one test for all of them.
    for (; i + 65 <= page.size(); i += 64) {
        const char* p = page.data() + i;
        const __m128i a = pairs(p);
        const __m128i b = pairs(p + 16);
        const __m128i c = pairs(p + 32);
        const __m128i d = pairs(p + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
            break; // the step below finds which
        }
    }
    for (; i + 17 <= page.size(); i += 16) {
        const int found = _mm_movemask_epi8(pairs(page.data() + i));
        if (found != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; i + 1 < page.size(); ++i) {
        if (page[i] == '<' && page[i + 1] == '/') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where "</name" begins, in any case, at or after from; npos when nowhere.
std::size_t FindEndTag(std::string_view page, std::size_t from, std::string_view name) {
    for (std::size_t open = FindEndTagOpen(page, from); open != std::string_view::npos;
         open = FindEndTagOpen(page, open + 1)) {
        std::size_t k = 0;
        while (k < name.size() && open + 2 + k < page.size() && Lower(page[open + 2 + k]) == name[k]) {
            ++k;
        }
        if (k == name.size()) {
            return open;
        }
    }
    return std::string_view::npos;
}

// The texts between the tags of the page, outside scripts, styles and
// comments, of kMinLength bytes or more, in one pass over the page: each byte is looked at a bounded
// number of times. Collecting stops after kMaxCandidateBytes of text.
std::vector<Piece> TextPieces(std::string_view page) {
    std::vector<Piece> pieces;
    std::size_t collected = 0;
    std::size_t at = 0;
    bool inHeading = false;
    std::array<char, 8> nameBuffer{};
    while (at < page.size()) {
        const std::size_t open = FindChar(page, at, '<');
        const std::string_view text = Trim(page.substr(at, open == std::string_view::npos ? open : open - at));
        if (text.size() >= kMinLength) { // a shorter text is never proposed
            pieces.push_back(Piece{text, inHeading});
            collected += text.size();
            if (collected >= kMaxCandidateBytes) {
                break;
            }
        }
        if (open == std::string_view::npos) {
            break;
        }
        if (open + 1 < page.size() && page[open + 1] == '!' && page.compare(open, 4, "<!--") == 0) {
            const std::size_t close = page.find("-->", open + 4);
            at = close == std::string_view::npos ? page.size() : close + 3;
            continue;
        }
        const std::string_view name = TagName(page, open + 1, nameBuffer);
        std::size_t close = FindChar(page, open, '>');
        if (close == std::string_view::npos) {
            break;
        }
        if ((name.size() == 6 && name == "script") || (name.size() == 5 && name == "style")) {
            const std::size_t end = FindEndTag(page, close, name);
            close = end == std::string_view::npos ? page.size() : FindChar(page, end, '>');
            if (close == std::string_view::npos) {
                break;
            }
        }
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            inHeading = true;
        } else if (name.size() == 3 && name[0] == '/' && name[1] == 'h') {
            inHeading = false;
        }
        at = close + 1;
    }
    return pieces;
}

// Whether word (in lower case) begins at text[at], in any case.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (Lower(text[at + k]) != word[k]) {
            return false;
        }
    }
    return true;
}

// Calls found(word index, position) for each place where a success word
// begins, in one pass over the text: each byte is looked up in a table of
// the words that begin with it (most bytes begin none), and only those words
// are compared.
template <typename Found>
void ForEachSuccessWord(std::string_view text, Found found) {
    static const std::array<std::uint8_t, 256> kStarting = [] {
        std::array<std::uint8_t, 256> starting{};
        for (std::size_t w = 0; w < kSuccessWords.size(); ++w) {
            const char first = kSuccessWords[w][0];
            starting[static_cast<unsigned char>(first)] |= static_cast<std::uint8_t>(1u << w);
            starting[static_cast<unsigned char>(first - 'a' + 'A')] |= static_cast<std::uint8_t>(1u << w);
        }
        return starting;
    }();
    static_assert(kSuccessWords.size() <= 8, "one bit for each word");
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (unsigned words = kStarting[static_cast<unsigned char>(text[at])]; words != 0; words &= words - 1) {
            const auto w = static_cast<std::size_t>(__builtin_ctz(words));
            if (WordAt(text, at, kSuccessWords[w])) {
                found(w, at);
            }
        }
    }
}

// Where a success word begins in text, or npos.
std::size_t SuccessWordAt(std::string_view text) {
    std::size_t best = std::string_view::npos;
    ForEachSuccessWord(text, [&best](std::size_t, std::size_t at) { best = std::min(best, at); });
    return best;
}

// How strongly the text speaks of success: each success word counts two,
// "thank" three, however often it appears.
int WordScore(std::string_view text) {
    std::array<bool, kSuccessWords.size()> seen{};
    ForEachSuccessWord(text, [&seen](std::size_t word, std::size_t) { seen[word] = true; });
    int score = 0;
    for (std::size_t w = 0; w < kSuccessWords.size(); ++w) {
        if (seen[w]) {
            score += kSuccessWords[w] == "thank" ? 3 : 2;
        }
    }
    return score;
}

// The sentence around `at`, or the text cut to the longest proposal.
std::string_view Shorten(std::string_view text, std::size_t at) {
    if (text.size() <= kMaxProposedSuccessText) {
        return text;
    }
    if (at != std::string_view::npos) {
        const std::size_t before = text.find_last_of(".!?", at);
        const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
        const std::size_t after = text.find_first_of(".!?", at);
        const std::size_t end = after == std::string_view::npos ? text.size() : after + 1;
        text = Trim(text.substr(begin, end - begin));
    }
    std::string cut(text);
    CutUtf8(cut, kMaxProposedSuccessText);
    return text.substr(0, cut.size());
}

} // namespace

std::string ProposeSuccessText(std::string_view submissionPage, std::string_view answerPage,
                               const std::vector<std::string>& submittedValues) {
    const Piece* best = nullptr;
    int bestScore = -1;
    std::size_t searched = 0; // bytes of the submission page searched so far
    const std::vector<Piece> pieces = TextPieces(answerPage);
    for (const Piece& piece : pieces) {
        // Only a piece that would beat the best so far needs the costlier
        // checks; the earliest of equals still wins.
        const int score = WordScore(piece.text) + (piece.inHeading ? 1 : 0);
        if (score <= bestScore || !IsUtf8(piece.text)) {
            continue;
        }
        if (searched >= kMaxSubmissionSearchBytes) {
            break;
        }
        searched += submissionPage.size();
        if (submissionPage.find(piece.text) != std::string_view::npos) {
            continue;
        }
        bool echoesValue = false;
        for (const std::string& value : submittedValues) {
            const std::string_view trimmed = Trim(value);
            echoesValue = echoesValue || (trimmed.size() >= 3 && piece.text.find(trimmed) != std::string_view::npos);
        }
        if (echoesValue) {
            continue;
        }
        best = &piece;
        bestScore = score;
    }
    if (best == nullptr) {
        return {};
    }
    return std::string(Shorten(best->text, SuccessWordAt(best->text)));
}

} // namespace vantorel
