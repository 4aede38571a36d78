// Any bytes as a directory's page: its forms read, one chosen and mapped.

#include "ImportChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckFormAnalysis(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "form analysis: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
