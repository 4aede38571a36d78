#pragma once

#include <string>

namespace vantorel::test {

// The folder this clone's sources are in, and the build folder the tests were built in.
const std::string& ProjectSourceDir();
const std::string& ProjectBinaryDir();

} // namespace vantorel::test
