/*
 * Wraps the minisign command-line tool for tests: MinisignKey makes a key pair in its folder when
 * constructed and keeps the public key line, and Sign writes a document to a file, signs it with
 * that key and returns the signature file's text. TrustedComment builds the comment a signature
 * carries, and SharedTestKey makes one key for the whole process.
 */
#include "support/MinisignTool.h"

#include "support/ProgramRun.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <stdexcept>

namespace vantorel::test {

std::string TrustedComment(const std::string& file, std::uint64_t timestamp) {
    static std::atomic<std::uint64_t> later{0};
    if (timestamp == 0) {
        // Zero means now, plus a counter so that calls within one second still differ: at time
        // 1000, three calls give 1000, 1001 and 1002.
        timestamp = static_cast<std::uint64_t>(std::time(nullptr)) + later++;
    }
    // For example "timestamp:1000\tfile:a.txt".
    return "timestamp:" + std::to_string(timestamp) + "\tfile:" + file;
}

MinisignKey::MinisignKey() {
    const std::string publicFile = (m_folder / "test.pub").string();
    const std::string secretFile = (m_folder / "test.key").string();
    // A non-zero exit status throws, so a key object always has its files.
    if (RunProgram({"minisign", "-G", "-W", "-f", "-p", publicFile, "-s", secretFile}).status != 0) {
        throw std::runtime_error("minisign -G failed (is minisign installed? scripts/setup.sh installs it)");
    }
    const std::string text = ReadFileBytes(publicFile);
    // The public key file's second line is kept: for "comment\nKEY\n" start is 8 and the substring
    // runs to the next newline, giving "KEY".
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
    if (RunProgram(command).status != 0) {
        throw std::runtime_error("minisign -S failed");
    }
    std::string signature = ReadFileBytes(signatureFile);
    ::unlink(documentFile.c_str());
    ::unlink(signatureFile.c_str());
    return signature;
}

const MinisignKey& SharedTestKey() {
    // Made once, on the first call; if construction throws, the language retries it on the next
    // call.
    static const MinisignKey key;
    return key;
}

} // namespace vantorel::test
