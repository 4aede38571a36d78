#include "support/MinisignTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace vantorel::test {

int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MinisignKey::MinisignKey() {
    const std::string publicFile = (m_folder / "test.pub").string();
    const std::string secretFile = (m_folder / "test.key").string();
    if (RunProgram({"minisign", "-G", "-W", "-f", "-p", publicFile, "-s", secretFile}) != 0) {
        throw std::runtime_error("minisign -G failed (is minisign installed? scripts/setup.sh installs it)");
    }
    const std::string text = ReadFileBytes(publicFile);
    const std::size_t start = text.find('\n') + 1;
    m_publicKeyLine = text.substr(start, text.find('\n', start) - start);
}

std::string MinisignKey::Sign(const std::string& document, const std::string& trustedComment, bool legacy) const {
    // Each signature in files of its own, so that tests on several threads never share one.
    static std::atomic<int> counter{0};
    const std::string name = "document-" + std::to_string(counter++);
    const std::string documentFile = (m_folder / name).string();
    const std::string signatureFile = documentFile + ".minisig";
    WriteFileBytes(documentFile, document);
    std::vector<std::string> command{"minisign", "-S",          "-s", (m_folder / "test.key").string(),
                                     "-m",       documentFile,  "-x", signatureFile,
                                     "-t",       trustedComment};
    if (legacy) {
        command.push_back("-l");
    }
    if (RunProgram(command) != 0) {
        throw std::runtime_error("minisign -S failed");
    }
    std::string signature = ReadFileBytes(signatureFile);
    ::unlink(documentFile.c_str());
    ::unlink(signatureFile.c_str());
    return signature;
}

const MinisignKey& SharedTestKey() {
    static const MinisignKey key;
    return key;
}

} // namespace vantorel::test
