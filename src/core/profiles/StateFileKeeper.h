#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "profiles/CProfile.h"

namespace vantorel {

// The program's one state file over a session. A file that is there but could
// not be read at start-up still holds the user's profiles and marks: the list
// in memory then starts empty, and writing it would replace them with nothing.
// So once a read has failed, every write is refused and the file is left
// exactly as it is, until the program is started again with a readable file.
class StateFileKeeper {
public:
    // How the state file is read; ReadStateFile unless a test says otherwise.
    using Reader = std::function<bool(const std::filesystem::path&, std::string& lastProfileName,
                                      CProfileList& profiles, std::string& errorText)>;
    // How it is written; WriteStateFile unless a test says otherwise.
    using Writer = std::function<bool(const std::filesystem::path&, const std::string& firstLine,
                                      const CProfileList& profiles, std::string& errorText)>;

    explicit StateFileKeeper(std::filesystem::path path, Reader reader = {}, Writer writer = {});

    // Reads the file into lastProfileName and profiles. False when there is
    // nothing to take: errorText is then empty for a first run (no file) and
    // otherwise says, for the user, why the file could not be read and that
    // the profiles will not be saved.
    bool Read(std::string& lastProfileName, CProfileList& profiles, std::string& errorText);

    // Writes the file (see WriteStateFile). Refused, with the reason in
    // errorText, after a failed read.
    bool Write(const std::string& firstLine, const CProfileList& profiles, std::string& errorText);

    // Whether writes are refused because the file could not be read.
    bool WritesRefused() const { return m_refused; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    Reader m_reader;
    Writer m_writer;
    bool m_refused = false;
};

} // namespace vantorel
