#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantorel::demo {

// The demo site's own minisign key pair, made at build time by `minisign -G
// -W` (an unencrypted secret key) in the build tree. The site signs the
// databases it serves with it, as a maintainer signs with `minisign -Sm`,
// and the demo and the tests trust its public key. It is a key for the demo
// only: its secret lies unprotected in the build tree.
class DemoUpdateKey {
public:
    // Reads the key pair from the build tree (or from `folder`, which holds
    // demo-update.pub and demo-update.key). Throws std::runtime_error when a
    // file is missing or is not a minisign key without a password.
    DemoUpdateKey();
    explicit DemoUpdateKey(const std::filesystem::path& folder);

    // The folder the build makes the key pair in.
    static std::filesystem::path BuildFolder();

    // The public key's base64 line: the value of VANTOREL_UPDATE_PUBLIC_KEY.
    const std::string& PublicKeyLine() const { return m_publicKeyLine; }

    // A minisign signature file for `document` (the prehashed algorithm,
    // "ED"), with the given trusted comment (one line).
    std::string Sign(std::string_view document, std::string_view trustedComment) const;

private:
    std::string m_publicKeyLine;
    std::array<unsigned char, 8> m_keyId{};
    std::array<unsigned char, 64> m_secretKey{};
};

// The trusted comment `minisign -S` writes for a file of this name signed
// now: "timestamp:<seconds>\tfile:<name>", which an update requires.
std::string DemoTrustedComment(std::string_view file);

} // namespace vantorel::demo
