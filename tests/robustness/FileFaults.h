#pragma once

// Faults injected into the file calls the database update makes while it
// writes and installs the new file. The test program is linked with
// --wrap for mkostemp, write, fchmod, fsync, close and rename, so every call
// from the program's own code comes here first; calls from shared libraries
// (libc's own, libcurl, the HTTP server) do not. Only the temporary file that
// the wrapped mkostemp created is ever made to fail; everything else passes
// straight through.

#include <string>

namespace vantorel::test {

enum class FileStep { None, Create, Write, WriteMidway, Chmod, Sync, Close, Rename };

struct FileFault {
    FileStep step = FileStep::None;
    int error = 0;
};

// Arms one fault for the calls that follow; FileStep::None disarms.
void InjectFileFault(FileFault fault);

// The path of the last temporary file created through mkostemp, and how
// often the armed fault has struck.
std::string LastTemporaryFile();
int FaultsStruck();

} // namespace vantorel::test
