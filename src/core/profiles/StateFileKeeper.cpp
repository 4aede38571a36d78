/*
 * Holds one state file path with a reader and a writer, which default to ReadStateFile and
 * WriteStateFile when none is given. Read clears errorText and calls the reader. When that fails
 * with a message, Read sets m_refused and adds advice for the user. Write checks that flag before
 * it calls the writer, so Read must run first for a refusal to take effect. A read that fails with
 * an empty message, meaning no file, leaves writes allowed.
 */
#include "profiles/StateFileKeeper.h"

#include <utility>

#include "profiles/StateFile.h"

namespace vantorel {

StateFileKeeper::StateFileKeeper(std::filesystem::path path, Reader reader, Writer writer)
    : m_path(std::move(path)), m_reader(std::move(reader)), m_writer(std::move(writer)) {
    // A default-constructed std::function is empty, which is how "no reader given" is detected
    // here.
    if (!m_reader) {
        m_reader = [](const std::filesystem::path& path, std::string& lastProfileName, CProfileList& profiles,
                      std::string& errorText) { return ReadStateFile(path, lastProfileName, profiles, errorText); };
    }
    if (!m_writer) {
        m_writer = [](const std::filesystem::path& path, const std::string& firstLine, const CProfileList& profiles,
                      std::string& errorText) { return WriteStateFile(path, firstLine, profiles, errorText); };
    }
}

bool StateFileKeeper::Read(std::string& lastProfileName, CProfileList& profiles, std::string& errorText) {
    // Cleared first, so after a false result an empty text can only mean the reader found no file.
    errorText.clear();
    if (m_reader(m_path, lastProfileName, profiles, errorText)) {
        return true;
    }
    // An empty message means a first run with no file, so writes stay allowed and nothing is
    // refused.
    if (!errorText.empty()) {
        // Nothing shown here clears the flag, so refusal lasts for this keeper's lifetime.
        m_refused = true;
        errorText += "\n\nYour profiles will not be saved until that file can be read, so that nothing in it is "
                     "written over. Close Vantorel, make the file readable again, and start Vantorel again.";
    }
    return false;
}

bool StateFileKeeper::Write(const std::string& firstLine, const CProfileList& profiles, std::string& errorText) {
    // Checked before the writer is called, so a refused write never touches the file.
    if (m_refused) {
        errorText = "Your profiles were not saved: " + m_path.string() +
                    " could not be read when Vantorel started, and it is kept as it is.";
        return false;
    }
    return m_writer(m_path, firstLine, profiles, errorText);
}

} // namespace vantorel
