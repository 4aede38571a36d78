#include "learning/SuccessTextProposal.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "learning/LearnedValue.h"
#include "util/AsciiCase.h"

namespace vantorel {
namespace {

constexpr std::size_t kMinLength = 8;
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

// The name of the tag that starts at `at` (just after '<'), in lower case,
// with a leading '/' for an end tag.
std::string TagName(std::string_view page, std::size_t at) {
    std::size_t end = at;
    if (end < page.size() && page[end] == '/') {
        ++end;
    }
    while (end < page.size() && (std::isalnum(static_cast<unsigned char>(page[end])) != 0)) {
        ++end;
    }
    return AsciiLower(page.substr(at, end - at));
}

// The texts between the tags of the page, outside scripts, styles and comments.
std::vector<Piece> TextPieces(std::string_view page) {
    std::vector<Piece> pieces;
    std::size_t at = 0;
    bool inHeading = false;
    while (at < page.size()) {
        const std::size_t open = page.find('<', at);
        const std::string_view text = Trim(page.substr(at, open == std::string_view::npos ? open : open - at));
        if (!text.empty()) {
            pieces.push_back(Piece{text, inHeading});
        }
        if (open == std::string_view::npos) {
            break;
        }
        if (page.compare(open, 4, "<!--") == 0) {
            const std::size_t close = page.find("-->", open + 4);
            at = close == std::string_view::npos ? page.size() : close + 3;
            continue;
        }
        const std::string name = TagName(page, open + 1);
        std::size_t close = page.find('>', open);
        if (close == std::string_view::npos) {
            break;
        }
        if (name == "script" || name == "style") {
            const std::size_t end = AsciiLower(page.substr(close)).find("</" + name);
            close = end == std::string::npos ? page.size() : page.find('>', close + end);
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

// Where a success word begins in text, or npos.
std::size_t SuccessWordAt(std::string_view text) {
    const std::string lower = AsciiLower(text);
    std::size_t best = std::string::npos;
    for (std::string_view word : kSuccessWords) {
        best = std::min(best, lower.find(word));
    }
    return best;
}

// How strongly the text speaks of success: each success word counts two,
// "thank" three.
int WordScore(std::string_view text) {
    const std::string lower = AsciiLower(text);
    int score = 0;
    for (std::string_view word : kSuccessWords) {
        if (lower.find(word) != std::string::npos) {
            score += word == "thank" ? 3 : 2;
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
    const std::vector<Piece> pieces = TextPieces(answerPage);
    for (const Piece& piece : pieces) {
        if (piece.text.size() < kMinLength || !IsUtf8(piece.text) ||
            submissionPage.find(piece.text) != std::string_view::npos) {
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
        const int score = WordScore(piece.text) + (piece.inHeading ? 1 : 0);
        if (score > bestScore) {
            best = &piece;
            bestScore = score;
        }
    }
    if (best == nullptr) {
        return {};
    }
    return std::string(Shorten(best->text, SuccessWordAt(best->text)));
}

} // namespace vantorel
