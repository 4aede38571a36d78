// Any bytes as profiles.ini: see ProfilesIniChecks.h.

#include "ProfilesIniChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckProfilesIni(bytes);
    // Any message from the check means a property failed, and aborting makes the fuzzer keep this
    // input as a crash.
    if (!problem.empty()) {
        std::fprintf(stderr, "profiles_ini: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
