/*
 * Gives the build-time source and build folders, each copied into a function-local static on its
 * first call.
 */
#include "support/ProjectPaths.h"

namespace vantorel::test {

const std::string& ProjectSourceDir() {
    static const std::string folder = VANTOREL_SOURCE_DIR;
    return folder;
}

const std::string& ProjectBinaryDir() {
    static const std::string folder = VANTOREL_BINARY_DIR;
    return folder;
}

} // namespace vantorel::test
