#include "profiles/StateFile.h"

#include <cerrno>
#include <fstream>
#include <streambuf>
#include <system_error>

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

// A first state file gets 0600, as the profiles hold e-mail addresses; an old
// file's mode is kept. The mode is a courtesy: a file system that refuses it
// does not stop the profiles from being saved.
constexpr ReplacementMode kStateFileMode{0600, false};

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
