// Any bytes as dirdata.xml: the load and every query for every listed name
// and for a few names that are not listed, with categories and subcategories
// taken from the document's own conds.

#include "DirectoryDbQueries.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = vantorel::fuzz::CheckDirectoryDatabase(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "directory database: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
