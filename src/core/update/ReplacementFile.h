#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vantorel {

// The next version of a file, written beside it under a name of its own
// (created exclusively, so nobody else's file is ever opened or replaced) and
// put in its place by one rename. Until Install succeeds the target stays as
// it was, byte for byte; a replacement that is dropped without Install, or
// whose Install fails, is removed.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file in the target's folder. On failure, error
    // says why.
    bool Create(const std::filesystem::path& target, std::string& error);

    // Appends bytes; false (with error) when they could not all be written.
    bool Write(const char* data, std::size_t size, std::string& error);

    // Flushes the file to disk, gives it the target's permissions and renames
    // it over the target.
    bool Install(std::string& error);

    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

private:
    void Discard();

    static constexpr std::size_t kFlushStep = 4u << 20;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    std::size_t m_written = 0; // bytes written so far
    std::size_t m_flushed = 0; // bytes whose disk write has been started
};

} // namespace vantorel
