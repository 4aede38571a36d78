#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vantorel {

// The file system calls a replacement makes, gathered so that a test can make
// any one of them fail (a full disk, an interrupted write, a rename that is
// refused) and check that the old file survives. The program itself always
// uses SystemFileReplaceOps().
struct FileReplaceOps {
    // mkstemp: creates the file named by the template (ending in XXXXXX, which
    // it replaces) exclusively, mode 0600; returns the descriptor or -1.
    std::function<int(char* pathTemplate)> createTemporary;
    // write(2): may write less than asked; -1 with errno on failure.
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    // fsync(2): 0, or -1 with errno.
    std::function<int(int fd)> sync;
    // close(2): 0, or -1 with errno.
    std::function<int(int fd)> close;
    // rename(2): 0, or -1 with errno.
    std::function<int(const char* from, const char* to)> rename;
    // fchmod(2): 0, or -1 with errno.
    std::function<int(int fd, mode_t mode)> chmod;
};

// The real calls.
const FileReplaceOps& SystemFileReplaceOps();

// The permissions the new file gets.
struct ReplacementMode {
    mode_t newFile = 0600; // the mode of the new file
    // Whether an existing target's mode is kept instead (a file the user owns
    // and may have given a mode of their choice). A data file is private
    // whatever mode an older version left it with, so it never keeps its own.
    bool keepExisting = false;
    // Whether a refused chmod fails the replacement; when it does not, the new
    // file keeps the temporary file's 0600.
    bool required = true;
};

// A file of the data folder: private to its owner (0600), always.
inline constexpr ReplacementMode kDataFileMode{0600, false, true};

// A file the user named (an export): a new one gets what any program's new
// file gets, 0666 less the process's umask; an existing one keeps its mode.
ReplacementMode ExportFileMode();

// The process's file mode creation mask, read without changing it (umask(2)
// reads it only by setting it, which would race with other threads).
mode_t CurrentUmask();

// The step at which a replacement failed, the error it met and the path that
// step was about: the target's folder for Create, the temporary file for
// Write and Finish (mode, flush and close), the target for Rename.
struct ReplaceFailure {
    enum class Step { None, Create, Write, Finish, Rename };
    Step step = Step::None;
    int error = 0; // errno; 0 only when creating failed without saying why
    std::filesystem::path path;
};

// The next version of a file, written beside it under a name of its own
// (created exclusively, so nobody else's file is ever opened or replaced),
// flushed to disk and put in its place by one rename, after which the folder
// is flushed too. Until Install succeeds the target stays as it was, byte for
// byte; a replacement that is dropped without Install, or whose Install or
// any Write fails, removes its temporary file.
class ReplacementFile {
public:
    explicit ReplacementFile(ReplacementMode mode = kDataFileMode, const FileReplaceOps& ops = SystemFileReplaceOps());
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file in the target's folder.
    bool Create(const std::filesystem::path& target);

    // Appends bytes; false when they could not all be written.
    bool Write(const char* data, std::size_t size);

    // Gives the file its mode, flushes it to disk and renames it over the target.
    bool Install();

    // Why the last call that returned false failed.
    const ReplaceFailure& Failure() const { return m_failure; }

private:
    bool Fail(ReplaceFailure::Step step, const std::filesystem::path& path);
    void Discard();

    static constexpr std::size_t kFlushStep = 4u << 20;

    ReplacementMode m_mode;
    const FileReplaceOps& m_ops;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    std::size_t m_written = 0; // bytes written so far
    std::size_t m_flushed = 0; // bytes whose disk write has been started
    ReplaceFailure m_failure;
};

// Replaces the target by a copy of the source file, through a ReplacementFile.
// Returns false, leaving the target as it was, when the source cannot be read
// or the copy cannot be written.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       ReplacementMode mode = kDataFileMode);

// Replaces the file by text, through a ReplacementFile with the given mode.
// False with a message for the user in error ("Could not write <file>: <reason>.").
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text, ReplacementMode mode,
                        std::string& error);

// Writes text to the file the user named through a replacement (the old file
// stays whole until the new one is complete), a new file with the mode given
// (by default what any program's new file gets, ExportFileMode). Refused when
// the file is one of dataFolder's own (RefuseExportTarget; nothing is
// refused when it is empty). False with a message for the user in error.
bool WriteExportFile(const std::filesystem::path& file, std::string_view text, const std::filesystem::path& dataFolder,
                     std::string& error, ReplacementMode mode = ExportFileMode());

// The message for a replacement of file that failed.
std::string ReplaceFailureText(const std::filesystem::path& file, const ReplaceFailure& failure);

// Reads a whole file into bytes. False when it could not be read, with errno
// in error (ENOENT when there is no such file).
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, int& error);

} // namespace vantorel
