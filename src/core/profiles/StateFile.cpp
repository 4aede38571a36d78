#include "profiles/StateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <streambuf>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "profiles/StateFileOps.h"
#include "profiles/StateFormat.h"

namespace vantorel {

namespace fs = std::filesystem;

namespace {

std::string ErrorReason(int error) {
    return error != 0 ? std::generic_category().message(error) : "the data could not be transferred";
}

} // namespace

bool ReadStateStream(std::istream& in, std::string& lastProfileName, CProfileList& profiles) {
    if (in.fail()) {
        return false;
    }
    std::string firstLine;
    std::getline(in, firstLine);
    if (in.bad()) {
        return false;
    }
    if (!in.eof() && !firstLine.empty() && firstLine.back() == '\r') {
        firstLine.pop_back();
    }
    // An empty file has an empty line 1 and an empty list; that is no error.
    in.clear(in.rdstate() & ~std::ios::failbit);
    CProfileList loaded;
    if (!loaded.Load(in)) {
        return false;
    }
    lastProfileName = std::move(firstLine);
    profiles = std::move(loaded);
    return true;
}

bool WriteStateStream(std::ostream& out, const std::string& firstLine, const CProfileList& profiles) {
    stateformat::LineWriter writer(out);
    writer.WriteLine(firstLine);
    const bool firstLineWritten = writer.Finish();
    return profiles.Save(out) && firstLineWritten;
}

bool ReadStateFile(const fs::path& path, std::string& lastProfileName, CProfileList& profiles, std::string& errorText) {
    errorText.clear();
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        const int error = errno;
        if (error != ENOENT) {
            errorText = "Could not read your profiles from " + path.string() + ": " + ErrorReason(error);
        }
        return false;
    }
    errno = 0;
    if (!ReadStateStream(in, lastProfileName, profiles)) {
        errorText = "Could not read your profiles from " + path.string() + ": " + ErrorReason(errno);
        return false;
    }
    return true;
}

bool ReadStateFile(const fs::path& path, std::string& lastProfileName, CProfileList& profiles) {
    std::string errorText;
    return ReadStateFile(path, lastProfileName, profiles, errorText);
}

namespace {

// An output stream buffer over a file descriptor, writing through the given
// calls. It keeps no buffer of its own (the line writer hands it large
// blocks) and remembers the errno of the first failed write.
class DescriptorBuf : public std::streambuf {
public:
    DescriptorBuf(const StateFileOps& ops, int fd) : m_ops(ops), m_fd(fd) {}
    int Error() const { return m_error; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        std::streamsize done = 0;
        while (done < size && m_error == 0) {
            const ssize_t written = m_ops.write(m_fd, data + done, static_cast<std::size_t>(size - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                m_error = written < 0 ? errno : EIO;
                break;
            }
            done += written;
        }
        return done;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    const StateFileOps& m_ops;
    int m_fd;
    int m_error = 0;
};

std::string SaveError(const fs::path& path, int error) {
    return "Could not save your profiles to " + path.string() + ": " + ErrorReason(error);
}

// The mode the new file gets: the old file's, so a user's choice survives;
// for a new file mkstemp's 0600, as the profiles hold e-mail addresses.
void KeepMode(const fs::path& path, int fd) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    }
}

// Makes the rename itself durable. Best effort: the new file is complete and
// in place whatever happens here.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the whole file into the open temporary file and makes it durable.
// Returns 0, or the errno of the step that failed (EIO when none was set).
int FillTemporary(const StateFileOps& ops, int fd, const std::string& firstLine, const CProfileList& profiles) {
    DescriptorBuf buffer(ops, fd);
    std::ostream out(&buffer);
    if (!WriteStateStream(out, firstLine, profiles)) {
        return buffer.Error() != 0 ? buffer.Error() : EIO;
    }
    if (ops.sync(fd) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

} // namespace

const StateFileOps& SystemStateFileOps() {
    static const StateFileOps ops{
        [](char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); },
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
    return ops;
}

bool WriteStateFileWith(const StateFileOps& ops, const fs::path& path, const std::string& firstLine,
                        const CProfileList& profiles, std::string& errorText) {
    const fs::path folder = path.parent_path();
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    errno = 0;
    const int fd = ops.createTemporary(temporary.data());
    if (fd < 0) {
        errorText = SaveError(path, errno);
        return false;
    }
    KeepMode(path, fd);
    errno = 0;
    int error = FillTemporary(ops, fd, firstLine, profiles);
    errno = 0;
    if (ops.close(fd) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    errno = 0;
    if (error == 0 && ops.rename(temporary.data(), path.c_str()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        ::unlink(temporary.data());
        errorText = SaveError(path, error);
        return false;
    }
    SyncFolder(folder);
    errorText.clear();
    return true;
}

bool WriteStateFile(const fs::path& path, const std::string& firstLine, const CProfileList& profiles,
                    std::string& errorText) {
    return WriteStateFileWith(SystemStateFileOps(), path, firstLine, profiles, errorText);
}

} // namespace vantorel
