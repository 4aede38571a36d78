// A download cut into deliveries of any sizes: the HTML tag scan, the database
// check (direct and threaded) and the loader must agree on it, whatever the cuts.
// See UpdateChunkChecks.h for how the input is laid out.

#include "UpdateChunkChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckUpdateChunks(input);
    if (!problem.empty()) {
        std::fprintf(stderr, "update chunks: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
