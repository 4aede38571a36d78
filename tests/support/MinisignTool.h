#pragma once

#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::test {

// The trusted comment `minisign -S` writes for a file of this name, signed at
// timestamp; without one, now, and each call a second later than the last,
// so that a test's signatures install in the order they were made.
std::string TrustedComment(const std::string& file, std::uint64_t timestamp = 0);

// A key pair made by the real minisign tool (`minisign -G -W`: no password)
// in a folder of its own, and signatures made with it by `minisign -S`, so
// that the tests check the program against the tool maintainers use.
// Throws std::runtime_error when minisign fails.
class MinisignKey {
public:
    MinisignKey();

    // The base64 line of the public key: what VANTOREL_UPDATE_PUBLIC_KEY holds.
    const std::string& PublicKeyLine() const { return m_publicKeyLine; }

    // The signature file `minisign -S` writes for the document: the
    // prehashed algorithm, or with `legacy` the older one (`-l`).
    std::string Sign(const std::string& document, const std::string& trustedComment = TrustedComment("dirdata.xml"),
                     bool legacy = false) const;

private:
    TempDir m_folder;
    std::string m_publicKeyLine;
};

// One key for a whole test program: making one costs a process start.
const MinisignKey& SharedTestKey();

} // namespace vantorel::test
