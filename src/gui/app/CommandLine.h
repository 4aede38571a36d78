#pragma once

#include <optional>

namespace vantorel {

// The command-line tools, which run without a display:
//   --check-database [FILE]                 checks a directory database offline (and FILE.minisig)
//   --check-pages [FILE] [--profile NAME]   fetches and checks every submission page
//   --export-history [--profile NAME] FILE  writes the submission history as CSV (- : standard output)
//   --format text|json, --version, --help
// Returns the exit status when the arguments asked for one of them (or were
// wrong), nothing when the window is to start. argv is not changed.
std::optional<int> RunCommandLine(int argc, char** argv);

} // namespace vantorel
