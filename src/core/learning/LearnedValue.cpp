#include "learning/LearnedValue.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vantorel {
namespace {

struct Field {
    const char* placeholder;
    std::string CProfile::*member;
    bool address; // trailing slashes do not count
};

// The fill's order: where two fields hold the same text, the earlier wins.
const Field kFields[] = {
    {"#url#", &CProfile::m_strUrl, true},
    {"#title#", &CProfile::m_strLinkTitle, false},
    {"#desc#", &CProfile::m_strDescription, false},
    {"#cat#", &CProfile::m_strCategory, false},
    {"#subcat#", &CProfile::m_strSubcategory, false},
    {"#keywords#", &CProfile::m_strKeywords, false},
    {"#email#", &CProfile::m_strEmail, false},
    {"#fname#", &CProfile::m_strFirstName, false},
    {"#lname#", &CProfile::m_strLastName, false},
};

constexpr std::string_view kSpaces = " \t\r\n\f\v";
constexpr std::string_view kSeparators = " \t\r\n\f\v,;:|-/<>()";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

std::string_view TrimSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    return text;
}

// A profile field as it is matched: trimmed, an address without its trailing slashes.
struct Candidate {
    std::string placeholder;
    bool address;
    std::string_view text;
};

std::vector<Candidate> Candidates(const CProfile& profile) {
    std::vector<Candidate> candidates;
    for (const Field& field : kFields) {
        std::string_view text = Trim(profile.*field.member);
        if (field.address) {
            text = TrimSlashes(text);
        }
        if (!text.empty()) {
            candidates.push_back(Candidate{field.placeholder, field.address, text});
        }
    }
    // The custom fields come after the built-in ones, as the fill puts them in.
    for (const CustomField& field : profile.Extras().fields) {
        const std::string_view text = Trim(field.value);
        if (!text.empty()) {
            candidates.push_back(Candidate{"#" + field.name + "#", false, text});
        }
    }
    // Longer texts first, so that "Ann Lee" is tried before "Ann"; the fill's
    // order among equal lengths.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.text.size() > b.text.size(); });
    return candidates;
}

// Splits text into profile fields and runs of separators, from `at` on.
// Each field must be followed by a separator or the end. The result is the
// value with placeholders; nothing when the text cannot be so split. Failed
// positions are remembered, so the search stays linear in the text's length
// times the number of fields.
class Segmenter {
public:
    Segmenter(std::string_view text, const std::vector<Candidate>& candidates)
        : m_text(text), m_candidates(candidates), m_failed(text.size() + 1, false) {}

    std::optional<std::string> From(std::size_t at) {
        if (at == m_text.size()) {
            return std::string();
        }
        if (m_failed[at]) {
            return std::nullopt;
        }
        for (const Candidate& candidate : m_candidates) {
            if (m_text.compare(at, candidate.text.size(), candidate.text) != 0) {
                continue;
            }
            std::size_t end = at + candidate.text.size();
            if (candidate.address) {
                while (end < m_text.size() && m_text[end] == '/') {
                    ++end;
                }
            }
            if (end < m_text.size() && !IsSeparator(m_text[end])) {
                continue; // a field ends only at a separator or the end
            }
            if (std::optional<std::string> rest = From(end)) {
                return candidate.placeholder + *rest;
            }
        }
        // A run of separators stays as it is.
        if (IsSeparator(m_text[at])) {
            std::size_t end = at;
            while (end < m_text.size() && IsSeparator(m_text[end])) {
                ++end;
            }
            if (std::optional<std::string> rest = From(end)) {
                return std::string(m_text.substr(at, end - at)) + *rest;
            }
        }
        m_failed[at] = true;
        return std::nullopt;
    }

private:
    static bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

    std::string_view m_text;
    const std::vector<Candidate>& m_candidates;
    std::vector<bool> m_failed;
};

} // namespace

bool CutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return false;
    }
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the sequence that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return true;
}

LearnedValue MapValueToPlaceholders(std::string_view value, const CProfile& profile) {
    LearnedValue learned;
    const std::string_view trimmed = Trim(value);
    const std::vector<Candidate> candidates = Candidates(profile);
    if (!trimmed.empty() && !candidates.empty()) {
        Segmenter segmenter(trimmed, candidates);
        std::optional<std::string> mapped = segmenter.From(0);
        // Separators alone are no field of the profile.
        if (mapped && *mapped != trimmed) {
            learned.value = std::move(*mapped);
            learned.fromProfile = true;
            return learned;
        }
    }
    learned.value = std::string(value);
    learned.cut = CutUtf8(learned.value, kMaxLearnedValueBytes);
    return learned;
}

} // namespace vantorel
