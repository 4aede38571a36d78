#include "platform/DataFolder.h"

#include "platform/Environment.h"
#include "platform/ReplacementFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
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

// The same file: one inode of one file system.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The path with every link and "." or ".." of its existing part resolved.
fs::path Resolved(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return path.lexically_normal();
    }
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

// Creates each missing folder of the path private to its owner, as the XDG
// base directory rule asks of the folders it names.
bool CreatePrivateFolders(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return true;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !CreatePrivateFolders(parent)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return errno == EEXIST && fs::is_directory(folder, ec);
    }
    // mkdir applies the umask, which may take more than group and others' bits.
    ::chmod(folder.c_str(), 0700);
    return true;
}

// Makes the folder 0700 and the program's own files in it 0600, whoever made
// them (an older version made the folder 0755 and its files 0644). Only files
// of this user that are files in the folder itself: a symbolic link there is
// not followed, and nothing else in the folder is changed.
void MakePrivate(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(dir, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 07777) != 0700) {
        ::fchmod(dir, 0700);
    }
    for (const fs::path& own : OwnDataFiles(folder)) {
        const int file =
            ::openat(dir, own.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0) {
            continue;
        }
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            (status.st_mode & 07777) != 0600) {
            ::fchmod(file, 0600);
        }
        ::close(file);
    }
    ::close(dir);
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
    if (!CreatePrivateFolders(folder) || !fs::is_directory(folder, ec)) {
        return false;
    }
    MakePrivate(folder);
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

std::vector<fs::path> OwnDataFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const char* name :
         {"sv.dat", "dirdata.xml", "dirdata.timestamp", "mydirdata.xml", "profiles.ini", "families.xml", "settings.ini",
          "history.sqlite", "history.sqlite-wal", "history.sqlite-shm"}) {
        files.push_back(folder / name);
    }
    return files;
}

std::string RefuseExportTarget(const fs::path& file, const fs::path& folder) {
    const fs::path target = Resolved(file);
    for (const fs::path& own : OwnDataFiles(folder)) {
        if (SameFile(file, own) || target == Resolved(own)) {
            return file.string() + " is Vantorel's own " + own.filename().string() + " in the data folder " +
                   folder.string() + "; an export never writes over it. Choose another file.";
        }
    }
    if (IsDataFolderOwnFile(file, folder)) {
        return file.string() + " is one of Vantorel's own files in the data folder " + folder.string() +
               "; an export never writes over it. Choose another file.";
    }
    return {};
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
    for (const std::string own :
         {"dirdata.xml", "mydirdata.xml", "families.xml", "sv.dat", "profiles.ini", "settings.ini", "history.sqlite"}) {
        // The file itself, its journals and the copies set aside, or a
        // replacement's temporary file (".sv.dat.XXXXXX").
        if (text.rfind(own, 0) == 0 || text.rfind("." + own + ".", 0) == 0) {
            return true;
        }
    }
    return text.empty() || text == "." || text == "..";
}

} // namespace vantorel
