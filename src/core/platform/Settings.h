#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// The program's settings. Each has a default compiled in from the CMake cache
// variable of the same name and is overridden by the environment variable of
// that name when it is set and not empty. A limit whose variable does not
// hold a valid value keeps its default.
struct Settings {
    std::string startPage;    // VANTOREL_START_PAGE
    std::string userGuideUrl; // VANTOREL_USER_GUIDE_URL
    std::string supportUrl;   // VANTOREL_SUPPORT_URL
    std::string updateUrl;    // VANTOREL_UPDATE_URL
    std::string homeUrl;      // VANTOREL_HOME_URL: the vendor's home page, linked from the About box
    // VANTOREL_UPDATE_PUBLIC_KEY: the base64 line of the minisign public key
    // that signs the database updates. Empty: no update is installed.
    std::string updatePublicKey;
    // VANTOREL_UPDATE_SIZE_LIMIT: the largest update download, in bytes, or
    // with the suffix K, M or G in units of 1024, 1024² or 1024³.
    std::uint64_t updateSizeLimit = 0;
    // VANTOREL_UPDATE_TIME_LIMIT: the longest an update download may take, in seconds.
    std::chrono::seconds updateTimeLimit{0};
    // VANTOREL_EVIDENCE: "off" (or "0", "no", "false") keeps no pictures of
    // the pages submitted and their answers.
    bool evidence = true;
    // VANTOREL_EVIDENCE_SIZE_LIMIT: the most all evidence pictures together
    // may take, as VANTOREL_UPDATE_SIZE_LIMIT is written; the oldest go first.
    std::uint64_t evidenceSizeLimit = 200ull << 20;
    // VANTOREL_EVIDENCE_PICTURE_LIMIT: the most one evidence picture may
    // take, written the same way; a page too large for it is pictured smaller.
    std::uint64_t evidencePictureLimit = 4ull << 20;

    // The settings of this process, read from the environment on every call.
    static Settings Current();
    // The compiled-in defaults alone.
    static Settings Defaults();
};

// A size as VANTOREL_UPDATE_SIZE_LIMIT takes it: decimal digits, then
// optionally K, M or G (either case). None for anything else, for 0 and for
// a size beyond 2^64.
std::optional<std::uint64_t> ParseSizeSetting(std::string_view text);

// A switch: "on", "1", "yes", "true" or "off", "0", "no", "false", in any
// letter case. None for anything else.
std::optional<bool> ParseSwitchSetting(std::string_view text);

// A number of seconds: decimal digits only, more than 0. None otherwise.
std::optional<std::chrono::seconds> ParseSecondsSetting(std::string_view text);

// The application's name: the caption of every message that gives none of its own.
inline constexpr const char* kApplicationName = "vantorel";

} // namespace vantorel
