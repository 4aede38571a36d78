// The minisign key and signature readers and the verifier, on any input: see
// MinisignParse.h for the properties and the input's layout.

#include "MinisignParse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckMinisignParse(input);
    if (!problem.empty()) {
        std::fprintf(stderr, "minisign: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
