#include "platform/Settings.h"

#include "platform/Environment.h"

namespace vantorel {

Settings Settings::Defaults() {
    return Settings{VANTOREL_DEFAULT_START_PAGE, VANTOREL_DEFAULT_USER_GUIDE_URL, VANTOREL_DEFAULT_SUPPORT_URL,
                    VANTOREL_DEFAULT_UPDATE_URL, VANTOREL_DEFAULT_HOME_URL};
}

Settings Settings::Current() {
    const Settings defaults = Defaults();
    return Settings{NonEmptyEnvironment("VANTOREL_START_PAGE").value_or(defaults.startPage),
                    NonEmptyEnvironment("VANTOREL_USER_GUIDE_URL").value_or(defaults.userGuideUrl),
                    NonEmptyEnvironment("VANTOREL_SUPPORT_URL").value_or(defaults.supportUrl),
                    NonEmptyEnvironment("VANTOREL_UPDATE_URL").value_or(defaults.updateUrl),
                    NonEmptyEnvironment("VANTOREL_HOME_URL").value_or(defaults.homeUrl)};
}

} // namespace vantorel
