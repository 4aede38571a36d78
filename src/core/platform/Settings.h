#pragma once

#include <string>

namespace vantorel {

// The program's web addresses. Each has a default compiled in from the CMake
// cache variable of the same name and is overridden by the environment
// variable of that name when it is set and not empty.
struct Settings {
    std::string startPage;    // VANTOREL_START_PAGE
    std::string userGuideUrl; // VANTOREL_USER_GUIDE_URL
    std::string supportUrl;   // VANTOREL_SUPPORT_URL
    std::string updateUrl;    // VANTOREL_UPDATE_URL
    std::string homeUrl;      // VANTOREL_HOME_URL: the vendor's home page, linked from the About box

    // The settings of this process, read from the environment on every call.
    static Settings Current();
    // The compiled-in defaults alone.
    static Settings Defaults();
};

// The application's name: the caption of every message that gives none of its own.
inline constexpr const char* kApplicationName = "vantorel";

} // namespace vantorel
