#include "profiles/StateFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <streambuf>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReplacementFile.h"
#include "profiles/StateFileOps.h"
#include "profiles/StateFormat.h"

namespace vantorel {

namespace fs = std::filesystem;

namespace {

std::string ErrorReason(int error) {
    return error != 0 ? std::generic_category().message(error) : "the data could not be transferred";
}

} // namespace

void ReadStateBytes(std::string_view bytes, std::string& lastProfileName, CProfileList& profiles) {
    // Line 1 ends at its line feed, and a carriage return before that belongs
    // to the line end; a file without a line feed is line 1 alone, as it stands.
    std::string_view firstLine = bytes;
    std::string_view rest;
    if (const std::size_t feed = bytes.find('\n'); feed != std::string_view::npos) {
        firstLine = bytes.substr(0, feed);
        rest = bytes.substr(feed + 1);
        if (!firstLine.empty() && firstLine.back() == '\r') {
            firstLine.remove_suffix(1);
        }
    }
    // An empty file has an empty line 1 and an empty list; that is no error.
    CProfileList loaded;
    loaded.LoadBytes(rest);
    lastProfileName = firstLine;
    profiles = std::move(loaded);
}

bool ReadStateStream(std::istream& in, std::string& lastProfileName, CProfileList& profiles) {
    std::string bytes;
    if (!stateformat::ReadWholeStream(in, bytes)) {
        return false;
    }
    ReadStateBytes(bytes, lastProfileName, profiles);
    return true;
}

bool WriteStateStream(std::ostream& out, const std::string& firstLine, const CProfileList& profiles) {
    stateformat::LineWriter writer(out);
    writer.WriteLine(firstLine);
    const bool firstLineWritten = writer.Finish();
    return profiles.Save(out) && firstLineWritten;
}

namespace {

// The whole file in one buffer, its size taken from the file system first so
// that the bytes arrive in one read into memory of the right size. A file
// that grows meanwhile is read to its end all the same.
class WholeFile {
public:
    // False with errno set when the file could not be read.
    bool Read(int fd) {
        struct stat status {};
        std::size_t capacity = 64 * 1024;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            capacity = static_cast<std::size_t>(status.st_size) + 1; // + 1 sees the end in the same read
        }
        m_data.reset(new char[capacity]);
        m_size = 0;
        for (;;) {
            if (m_size == capacity) {
                std::unique_ptr<char[]> larger(new char[capacity * 2]);
                std::memcpy(larger.get(), m_data.get(), m_size);
                m_data = std::move(larger);
                capacity *= 2;
            }
            const ssize_t got = ::read(fd, m_data.get() + m_size, capacity - m_size);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (got == 0) {
                return true;
            }
            m_size += static_cast<std::size_t>(got);
        }
    }

    std::string_view Bytes() const { return std::string_view(m_data.get(), m_size); }

private:
    std::unique_ptr<char[]> m_data; // not cleared first: every byte used is read
    std::size_t m_size = 0;
};

} // namespace

bool ReadStateFile(const fs::path& path, std::string& lastProfileName, CProfileList& profiles, std::string& errorText) {
    errorText.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT) {
            errorText = "Could not read your profiles from " + path.string() + ": " + ErrorReason(error);
        }
        return false;
    }
    WholeFile file;
    errno = 0;
    const bool read = file.Read(fd);
    const int error = errno;
    ::close(fd);
    if (!read) {
        errorText = "Could not read your profiles from " + path.string() + ": " + ErrorReason(error);
        return false;
    }
    ReadStateBytes(file.Bytes(), lastProfileName, profiles);
    return true;
}

bool ReadStateFile(const fs::path& path, std::string& lastProfileName, CProfileList& profiles) {
    std::string errorText;
    return ReadStateFile(path, lastProfileName, profiles, errorText);
}

namespace {

// An output stream buffer over a replacement file. It keeps no buffer of its
// own: the line writer hands it large blocks.
class ReplacementBuf : public std::streambuf {
public:
    explicit ReplacementBuf(ReplacementFile& file) : m_file(file) {}
    bool Failed() const { return m_failed; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (m_failed || !m_file.Write(data, static_cast<std::size_t>(size))) {
            m_failed = true;
            return 0;
        }
        return size;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    ReplacementFile& m_file;
    bool m_failed = false;
};

std::string SaveError(const fs::path& path, int error) {
    return "Could not save your profiles to " + path.string() + ": " + ErrorReason(error);
}

// The state file is always 0600, as the profiles hold e-mail addresses (an old
// file that an earlier version left readable by others becomes private at the
// next save). The mode is a courtesy: a file system that refuses it does not
// stop the profiles from being saved.
constexpr ReplacementMode kStateFileMode{0600, false, false};

} // namespace

const StateFileOps& SystemStateFileOps() {
    return SystemFileReplaceOps();
}

bool WriteStateFileWith(const StateFileOps& ops, const fs::path& path, const std::string& firstLine,
                        const CProfileList& profiles, std::string& errorText) {
    ReplacementFile file(kStateFileMode, ops);
    if (!file.Create(path)) {
        errorText = SaveError(path, file.Failure().error);
        return false;
    }
    ReplacementBuf buffer(file);
    std::ostream out(&buffer);
    if (!WriteStateStream(out, firstLine, profiles)) {
        // A stream that failed on its own, with every write taken, still failed.
        errorText = SaveError(path, buffer.Failed() ? file.Failure().error : EIO);
        return false;
    }
    if (!file.Install()) {
        errorText = SaveError(path, file.Failure().error);
        return false;
    }
    errorText.clear();
    return true;
}

bool WriteStateFile(const fs::path& path, const std::string& firstLine, const CProfileList& profiles,
                    std::string& errorText) {
    return WriteStateFileWith(SystemStateFileOps(), path, firstLine, profiles, errorText);
}

} // namespace vantorel
