/*
 * Tests how Settings::Current builds its values: each starts from Settings::Defaults and is
 * replaced by a VANTOREL_ environment variable when that is set, non-empty and parses. The Parse
 * helpers give the rules for sizes, seconds and switches, and the tests that set variables unset
 * them again at their end.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace vantorel {
namespace {

TEST(Settings, EnvironmentOverridesEachDefault) {
    const Settings defaults = Settings::Defaults();
    ::unsetenv("VANTOREL_UPDATE_URL");
    ::setenv("VANTOREL_START_PAGE", "http://127.0.0.1:1/start", 1);
    ::setenv("VANTOREL_SUPPORT_URL", "", 1); // empty counts as unset
    const Settings current = Settings::Current();
    EXPECT_EQ(current.startPage, "http://127.0.0.1:1/start");
    EXPECT_EQ(current.supportUrl, defaults.supportUrl);
    EXPECT_EQ(current.updateUrl, defaults.updateUrl);
    EXPECT_EQ(current.userGuideUrl, defaults.userGuideUrl);
    ::unsetenv("VANTOREL_START_PAGE");
    ::unsetenv("VANTOREL_SUPPORT_URL");
}

TEST(Settings, ShippedPagesWorkOffline) {
    const Settings defaults = Settings::Defaults();
    // rfind from position 0 can only match at the start, so this is a starts-with check for the
    // built-in scheme.
    EXPECT_EQ(defaults.startPage.rfind("vantorel://", 0), 0u);
    EXPECT_EQ(defaults.userGuideUrl.rfind("vantorel://", 0), 0u);
}

TEST(Settings, UpdateKeyAndLimitsComeFromTheEnvironmentWhenValid) {
    const Settings defaults = Settings::Defaults();
    // 256u << 20 is 256 MiB and 4u << 20 is 4 MiB.
    EXPECT_EQ(defaults.updateSizeLimit, 256u << 20);
    EXPECT_EQ(defaults.updateTimeLimit, std::chrono::minutes(10));
    EXPECT_EQ(defaults.evidencePictureLimit, 4u << 20);
    ::setenv("VANTOREL_UPDATE_PUBLIC_KEY", "RWSkey", 1);
    ::setenv("VANTOREL_UPDATE_SIZE_LIMIT", "64K", 1);
    ::setenv("VANTOREL_UPDATE_TIME_LIMIT", "5", 1);
    ::setenv("VANTOREL_EVIDENCE_PICTURE_LIMIT", "1M", 1);
    Settings current = Settings::Current();
    EXPECT_EQ(current.evidencePictureLimit, 1u << 20);
    EXPECT_EQ(current.updatePublicKey, "RWSkey");
    EXPECT_EQ(current.updateSizeLimit, 64u * 1024);
    // A bare number is read as seconds: "5" gives five seconds.
    EXPECT_EQ(current.updateTimeLimit, std::chrono::seconds(5));
    // A value that does not read keeps the default.
    ::setenv("VANTOREL_UPDATE_SIZE_LIMIT", "lots", 1);
    ::setenv("VANTOREL_UPDATE_TIME_LIMIT", "-1", 1);
    ::setenv("VANTOREL_EVIDENCE_PICTURE_LIMIT", "0", 1);
    current = Settings::Current();
    EXPECT_EQ(current.evidencePictureLimit, defaults.evidencePictureLimit);
    EXPECT_EQ(current.updateSizeLimit, defaults.updateSizeLimit);
    EXPECT_EQ(current.updateTimeLimit, defaults.updateTimeLimit);
    for (const char* name : {"VANTOREL_UPDATE_PUBLIC_KEY", "VANTOREL_UPDATE_SIZE_LIMIT", "VANTOREL_UPDATE_TIME_LIMIT",
                             "VANTOREL_EVIDENCE_PICTURE_LIMIT"}) {
        ::unsetenv(name);
    }
    // Once unset, the key goes back to its default.
    EXPECT_EQ(Settings::Current().updatePublicKey, defaults.updatePublicKey);
}

TEST(Settings, SizesAndSecondsAreRead) {
    // Sizes are plain decimal with an optional K, M or G in either case, each a power of 1024:
    // "3k" is 3 × 1024 = 3072 and "256M" is 256 << 20. Zero, empty text, a lone suffix, a trailing
    // B, spaces, a sign or a fraction are refused, as is any value past 2^64 − 1, whether written
    // out or reached by the multiplier (17179869184 × 2^30 = 2^64).
    const std::pair<const char*, std::optional<std::uint64_t>> sizes[] = {
        {"1", 1},
        {"268435456", 268435456},
        {"256M", 256u << 20},
        {"256m", 256u << 20},
        {"3k", 3072},
        {"2G", 2ull << 30},
        {"0", std::nullopt},
        {"0K", std::nullopt},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"12MB", std::nullopt},
        {" 12", std::nullopt},
        {"-5", std::nullopt},
        {"1.5M", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"17179869184G", std::nullopt}, // 2^64 bytes
    };
    for (const auto& [text, expected] : sizes) {
        EXPECT_EQ(ParseSizeSetting(text), expected) << text;
    }
    // Seconds take no suffix and must be above zero, and a value as large as 99999999999999 is
    // refused.
    const std::pair<const char*, std::optional<std::chrono::seconds>> seconds[] = {
        {"600", std::chrono::seconds(600)},
        {"1", std::chrono::seconds(1)},
        {"0", std::nullopt},
        {"10m", std::nullopt},
        {"", std::nullopt},
        {"99999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : seconds) {
        EXPECT_EQ(ParseSecondsSetting(text), expected) << text;
    }
    // Switches ignore case but not spaces; an empty or unknown word gives no value rather than
    // false.
    const std::pair<const char*, std::optional<bool>> switches[] = {
        {"on", true}, {"ON", true}, {"1", true}, {"yes", true}, {"True", true},
        {"off", false}, {"Off", false}, {"0", false}, {"no", false}, {"false", false},
        {"", std::nullopt}, {"maybe", std::nullopt}, {" off", std::nullopt},
    };
    for (const auto& [text, expected] : switches) {
        EXPECT_EQ(ParseSwitchSetting(text), expected) << text;
    }
}

} // namespace
} // namespace vantorel
