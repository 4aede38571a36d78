/*
 * Builds the program's settings from compiled-in defaults and environment overrides, with parsers
 * for three kinds of value: sizes with an optional binary suffix, positive second counts and
 * on/off switches. Current starts from Defaults, takes each string from its variable when that is
 * set and not empty, and passes each limit's variable through its parser, keeping the default when
 * the parser refuses it.
 */
#include "platform/Settings.h"

#include "platform/Environment.h"
#include "util/LeadingInteger.h"

#include <limits>

namespace vantorel {

namespace {

// An unset or empty variable and one the parser refuses both give fallback; the template ties the
// parser's result type to the field's type.
template <typename T> T FromEnvironment(const char* name, std::optional<T> (*parse)(std::string_view), T fallback) {
    const std::optional<std::string> text = NonEmptyEnvironment(name);
    if (!text) {
        return fallback;
    }
    return parse(*text).value_or(fallback);
}

} // namespace

std::optional<std::uint64_t> ParseSizeSetting(std::string_view text) {
    unsigned shift = 0;
    if (!text.empty()) {
        // Only the last character can be a suffix, so "10KB" keeps shift 0 and is handed whole to
        // ParseDecimalDigits.
        switch (text.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
    }
    if (shift != 0) {
        text.remove_suffix(1);
    }
    const std::optional<std::uint64_t> number = ParseDecimalDigits(text);
    // The bound is checked before shifting: with shift 30 the number may be at most 2^34 − 1, so
    // "17179869184G" is refused instead of wrapping around.
    if (!number || *number == 0 || *number > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    // For example, "4M" gives 4 << 20 = 4194304.
    return *number << shift;
}

std::optional<std::chrono::seconds> ParseSecondsSetting(std::string_view text) {
    const std::optional<std::uint64_t> number = ParseDecimalDigits(text);
    // Far beyond any wait, and still a count every clock can add.
    constexpr std::uint64_t kLongest = 10ull * 365 * 24 * 3600;
    if (!number || *number == 0 || *number > kLongest) {
        return std::nullopt;
    }
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*number));
}

std::optional<bool> ParseSwitchSetting(std::string_view text) {
    std::string folded;
    // Only ASCII capitals are folded, so the result does not depend on the locale; spaces are not
    // trimmed, so " on" is refused.
    for (const char c : text) {
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (folded == "on" || folded == "1" || folded == "yes" || folded == "true") {
        return true;
    }
    if (folded == "off" || folded == "0" || folded == "no" || folded == "false") {
        return false;
    }
    return std::nullopt;
}

Settings Settings::Defaults() {
    Settings defaults{VANTOREL_DEFAULT_START_PAGE, VANTOREL_DEFAULT_USER_GUIDE_URL, VANTOREL_DEFAULT_SUPPORT_URL,
                      VANTOREL_DEFAULT_UPDATE_URL, VANTOREL_DEFAULT_HOME_URL,       VANTOREL_DEFAULT_UPDATE_PUBLIC_KEY};
    // The build checks both values (src/CMakeLists.txt), so they always parse.
    defaults.updateSizeLimit = ParseSizeSetting(VANTOREL_DEFAULT_UPDATE_SIZE_LIMIT).value_or(256u << 20);
    defaults.updateTimeLimit =
        ParseSecondsSetting(VANTOREL_DEFAULT_UPDATE_TIME_LIMIT).value_or(std::chrono::minutes(10));
    // A compiled-in value that is not one of the accepted words leaves evidence on.
    defaults.evidence = ParseSwitchSetting(VANTOREL_DEFAULT_EVIDENCE).value_or(true);
    defaults.evidenceSizeLimit = ParseSizeSetting(VANTOREL_DEFAULT_EVIDENCE_SIZE_LIMIT).value_or(200ull << 20);
    defaults.evidencePictureLimit = ParseSizeSetting(VANTOREL_DEFAULT_EVIDENCE_PICTURE_LIMIT).value_or(4ull << 20);
    return defaults;
}

Settings Settings::Current() {
    const Settings defaults = Defaults();
    // An empty variable counts as unset here, so it cannot clear a setting such as
    // updatePublicKey; only a non-empty value replaces the default.
    Settings current{NonEmptyEnvironment("VANTOREL_START_PAGE").value_or(defaults.startPage),
                     NonEmptyEnvironment("VANTOREL_USER_GUIDE_URL").value_or(defaults.userGuideUrl),
                     NonEmptyEnvironment("VANTOREL_SUPPORT_URL").value_or(defaults.supportUrl),
                     NonEmptyEnvironment("VANTOREL_UPDATE_URL").value_or(defaults.updateUrl),
                     NonEmptyEnvironment("VANTOREL_HOME_URL").value_or(defaults.homeUrl),
                     NonEmptyEnvironment("VANTOREL_UPDATE_PUBLIC_KEY").value_or(defaults.updatePublicKey)};
    current.updateSizeLimit =
        FromEnvironment("VANTOREL_UPDATE_SIZE_LIMIT", &ParseSizeSetting, defaults.updateSizeLimit);
    current.updateTimeLimit =
        FromEnvironment("VANTOREL_UPDATE_TIME_LIMIT", &ParseSecondsSetting, defaults.updateTimeLimit);
    current.evidence = FromEnvironment("VANTOREL_EVIDENCE", &ParseSwitchSetting, defaults.evidence);
    current.evidenceSizeLimit =
        FromEnvironment("VANTOREL_EVIDENCE_SIZE_LIMIT", &ParseSizeSetting, defaults.evidenceSizeLimit);
    current.evidencePictureLimit =
        FromEnvironment("VANTOREL_EVIDENCE_PICTURE_LIMIT", &ParseSizeSetting, defaults.evidencePictureLimit);
    return current;
}

} // namespace vantorel
