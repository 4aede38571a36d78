// Any bytes as a list of directory addresses, text or CSV.

#include "ImportChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckDirectoryList(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "directory list: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
