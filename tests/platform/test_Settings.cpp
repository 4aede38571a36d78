#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    EXPECT_EQ(defaults.startPage.rfind("vantorel://", 0), 0u);
    EXPECT_EQ(defaults.userGuideUrl.rfind("vantorel://", 0), 0u);
}

} // namespace
} // namespace vantorel
