#include "platform/Settings.h"

#include <cstdlib>

namespace vantorel {

namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

} // namespace

Settings Settings::Defaults() {
    return Settings{VANTOREL_DEFAULT_START_PAGE, VANTOREL_DEFAULT_USER_GUIDE_URL, VANTOREL_DEFAULT_SUPPORT_URL,
                    VANTOREL_DEFAULT_UPDATE_URL, VANTOREL_DEFAULT_HOME_URL};
}

Settings Settings::Current() {
    const Settings defaults = Defaults();
    return Settings{FromEnvironment("VANTOREL_START_PAGE", defaults.startPage.c_str()),
                    FromEnvironment("VANTOREL_USER_GUIDE_URL", defaults.userGuideUrl.c_str()),
                    FromEnvironment("VANTOREL_SUPPORT_URL", defaults.supportUrl.c_str()),
                    FromEnvironment("VANTOREL_UPDATE_URL", defaults.updateUrl.c_str()),
                    FromEnvironment("VANTOREL_HOME_URL", defaults.homeUrl.c_str())};
}

} // namespace vantorel
