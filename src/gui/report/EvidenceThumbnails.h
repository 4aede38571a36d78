#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/ClientReport.h"
#include "report/DirectoryStatus.h"

namespace vantorel {

// The evidence pictures of the profile's directories, in the statuses' order
// and each directory's oldest first, scaled down to thumbnails for the
// report. A picture that cannot be read is left out. The window's report and
// the command line's take them from here, so both have the same bytes.
std::vector<ClientReportInput::Picture> EvidenceThumbnails(const std::filesystem::path& evidenceFolder,
                                                           const std::string& profile,
                                                           const std::vector<DirectoryStatus>& statuses);

} // namespace vantorel
