// Any bytes as a state file: reading, saving and reading again must agree.

#include "StateFileRoundTrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckStateFileRoundTrip(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "state file round trip: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
