#include "platform/DataFolder.h"

#include "platform/Environment.h"
#include "platform/ReplacementFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace vantorel {

namespace fs = std::filesystem;

namespace {

bool IsWritableFolder(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> AccountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

} // namespace

fs::path ResolveDataFolder(const DataFolderInputs& inputs) {
    if (inputs.overrideDir) {
        return fs::path(*inputs.overrideDir);
    }
    std::error_code ec;
    if (!inputs.executableDir.empty() && fs::is_regular_file(inputs.executableDir / "dirdata.xml", ec) &&
        IsWritableFolder(inputs.executableDir)) {
        return inputs.executableDir;
    }
    // XDG base directory rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (inputs.xdgDataHome && fs::path(*inputs.xdgDataHome).is_absolute()) {
        return fs::path(*inputs.xdgDataHome) / "vantorel";
    }
    const std::optional<std::string>& home = inputs.home ? inputs.home : inputs.accountHome;
    if (!home || home->empty()) {
        return {};
    }
    return fs::path(*home) / ".local" / "share" / "vantorel";
}

bool PrepareDataFolder(const fs::path& folder, const std::vector<fs::path>& shippedDatabases) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        return false;
    }
    const fs::path database = folder / "dirdata.xml";
    if (fs::exists(database, ec)) {
        return true;
    }
    for (const fs::path& shipped : shippedDatabases) {
        if (fs::is_regular_file(shipped, ec)) {
            CopyFileReplacing(shipped, database);
            break;
        }
    }
    return true;
}

fs::path ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fs::current_path(ec);
    }
    return exe.parent_path();
}

DataFolderInputs CurrentDataFolderInputs() {
    DataFolderInputs inputs;
    inputs.executableDir = ExecutableDir();
    inputs.overrideDir = NonEmptyEnvironment("VANTOREL_DATA_DIR");
    inputs.xdgDataHome = NonEmptyEnvironment("XDG_DATA_HOME");
    inputs.home = NonEmptyEnvironment("HOME");
    if (!inputs.home) {
        inputs.accountHome = AccountHome();
    }
    // Relative to the executable first, so an installation unpacked under any
    // prefix finds its own database; then the prefix the build was configured for.
    inputs.shippedDatabases.push_back(inputs.executableDir.parent_path() / "share" / "vantorel" / "dirdata.xml");
    inputs.shippedDatabases.push_back(fs::path(VANTOREL_INSTALL_DATADIR) / "dirdata.xml");
    return inputs;
}

std::string DataFolderProblem() {
    if (!ResolveDataFolder(CurrentDataFolderInputs()).empty()) {
        return {};
    }
    return "cannot find your home folder: HOME is not set and the system has no home folder for user id " +
           std::to_string(::getuid()) + ". Set HOME, or VANTOREL_DATA_DIR to the folder for Vantorel's data.";
}

fs::path DataFolder() {
    const DataFolderInputs inputs = CurrentDataFolderInputs();
    fs::path resolved = ResolveDataFolder(inputs);
    if (resolved.empty()) {
        throw std::runtime_error(DataFolderProblem());
    }
    if (resolved != inputs.executableDir) {
        PrepareDataFolder(resolved, inputs.shippedDatabases);
    }
    return resolved;
}

fs::path DatabasePath() {
    return DataFolder() / "dirdata.xml";
}

fs::path StateFilePath() {
    return DataFolder() / "sv.dat";
}

fs::path HistoryFilePath() {
    return DataFolder() / "history.sqlite";
}

fs::path OwnDatabasePath() {
    return DataFolder() / "mydirdata.xml";
}

fs::path FamiliesFilePath() {
    return DataFolder() / "families.xml";
}

bool IsDataFolderOwnFile(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    if (error || folder.empty()) {
        return false;
    }
    const fs::path name = absolute.filename();
    const fs::path place = fs::weakly_canonical(absolute.parent_path(), error);
    const fs::path data = error ? fs::path() : fs::weakly_canonical(folder, error);
    if (error || data.empty()) {
        return false;
    }
    // The file's folder is the data folder, or lies within it.
    auto inside = std::mismatch(data.begin(), data.end(), place.begin(), place.end());
    if (inside.first != data.end()) {
        return false;
    }
    if (inside.second != place.end()) {
        return true;
    }
    const std::string text = name.string();
    for (const char* own : {"dirdata.xml", "mydirdata.xml", "families.xml", "sv.dat", "history.sqlite"}) {
        if (text.rfind(own, 0) == 0) {
            return true;
        }
    }
    return text.empty() || text == "." || text == "..";
}

} // namespace vantorel
