/*
 * Loads a minisign key pair from two text files and writes minisign signature files with it. The
 * constructor keeps the public key line as read. From the decoded secret key it keeps only the key
 * id and the Ed25519 secret key. Sign uses both to sign a BLAKE2b hash of the document, then signs
 * that signature together with the trusted comment.
 */
#include "demo-site/DemoUpdateKey.h"

#include <sodium.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace vantorel::demo {

namespace {

// The layout of an unencrypted minisign secret key, once decoded: algorithm
// "Ed", key derivation "\0\0" (none), checksum algorithm, 32 bytes of salt,
// two 8-byte limits, then the key id, the 64-byte Ed25519 secret key and a
// 32-byte checksum.
constexpr std::size_t kSecretKeyFileBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
// 54 bytes in: after the 2+2+2 header bytes, 32 bytes of salt and two 8-byte limits. The secret
// key follows the 8-byte id at 62.
constexpr std::size_t kKeyIdOffset = 2 + 2 + 2 + 32 + 8 + 8;

// The second line of a minisign key file: the key itself.
std::string KeyLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    // The first line, minisign's untrusted comment, is skipped; a missing file, a file of one line
    // or an empty second line all throw.
    if (!std::getline(in, line) || !std::getline(in, line) || line.empty()) {
        throw std::runtime_error("cannot read the demo update key " + path.string() +
                                 " (it is made by building the vantorel_demo_site target)");
    }
    // Dropping trailing CR and spaces makes a file with CRLF line ends give the same key text.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::string Base64(const unsigned char* data, std::size_t size) {
    // The reported length counts a terminating NUL, so the string stops there: 74 bytes give 100
    // characters plus one.
    std::vector<char> text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    return std::string(text.data());
}

} // namespace

DemoUpdateKey::DemoUpdateKey() : DemoUpdateKey(BuildFolder()) {}

DemoUpdateKey::DemoUpdateKey(const std::filesystem::path& folder) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
    m_publicKeyLine = KeyLine(folder / "demo-update.pub");
    const std::string secretLine = KeyLine(folder / "demo-update.key");
    // Any decoded length other than kSecretKeyFileBytes is rejected, whether the decoder itself
    // fails or the length check below differs.
    unsigned char secret[kSecretKeyFileBytes + 1];
    std::size_t length = 0;
    // The first four bytes must be "Ed" and then a zero key-derivation id; an encrypted key
    // carries another id and is refused.
    if (sodium_base642bin(secret, sizeof secret, secretLine.data(), secretLine.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != kSecretKeyFileBytes || std::memcmp(secret, "Ed\0\0", 4) != 0) {
        throw std::runtime_error("the demo update key is not an unencrypted minisign secret key");
    }
    std::memcpy(m_keyId.data(), secret + kKeyIdOffset, m_keyId.size());
    std::memcpy(m_secretKey.data(), secret + kKeyIdOffset + m_keyId.size(), m_secretKey.size());
    sodium_memzero(secret, sizeof secret);
}

std::filesystem::path DemoUpdateKey::BuildFolder() {
    return VANTOREL_DEMO_KEY_DIR;
}

std::string DemoUpdateKey::Sign(std::string_view document, std::string_view trustedComment) const {
    // Generichash at its maximum size is 64-byte BLAKE2b, the prehash that the "ED" algorithm
    // signs in place of the raw document.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(document.data()), document.size(),
                       nullptr, 0);
    std::vector<unsigned char> signature{'E', 'D'};
    signature.insert(signature.end(), m_keyId.begin(), m_keyId.end());
    // The blob is "ED", the 8-byte key id and the 64-byte signature of the hash: 74 bytes in all.
    signature.resize(signature.size() + crypto_sign_BYTES);
    crypto_sign_detached(signature.data() + 2 + m_keyId.size(), nullptr, hash, sizeof hash, m_secretKey.data());

    // The global signature covers that 64-byte signature followed by the trusted comment's bytes,
    // which ties the comment to this document's signature.
    std::vector<unsigned char> signedComment(signature.begin() + 2 + m_keyId.size(), signature.end());
    signedComment.insert(signedComment.end(), trustedComment.begin(), trustedComment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, signedComment.data(), signedComment.size(), m_secretKey.data());

    return "untrusted comment: signature from the Vantorel demo site's key\n" +
           Base64(signature.data(), signature.size()) + "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           Base64(global, sizeof global) + "\n";
}

std::string DemoTrustedComment(std::string_view file) {
    return "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + std::string(file);
}

} // namespace vantorel::demo
