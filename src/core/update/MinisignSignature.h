#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Detached signatures in the format of the minisign tool, checked with
// libsodium. A public key is the base64 line of a minisign.pub file:
//   base64("Ed" || key id (8 bytes) || Ed25519 public key (32 bytes))
// and a signature file (FILE.minisig) has four lines:
//   untrusted comment: <text>
//   base64(algorithm (2 bytes) || key id (8 bytes) || Ed25519 signature (64 bytes))
//   trusted comment: <text>
//   base64(Ed25519 signature of the first signature followed by the trusted comment's text)
// The algorithm "ED" signs the BLAKE2b-512 hash of the file; the older "Ed"
// signs the file itself. A signature is good when its key id is the key's,
// the file's signature verifies, and so does the trusted comment's.

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
    MinisignKeyId keyId{};
    std::array<unsigned char, 32> key{};
};

enum class MinisignAlgorithm {
    Legacy,    // "Ed": the file itself is signed
    Prehashed, // "ED": the file's BLAKE2b-512 hash is signed
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    MinisignKeyId keyId{};
    std::array<unsigned char, 64> signature{};
    std::string trustedComment; // the text after "trusted comment: "
    std::array<unsigned char, 64> globalSignature{};
};

// The longest signature file read: minisign's own limits on the two comment
// lines, the two signature lines and their line ends.
inline constexpr std::size_t kMaxSignatureFileBytes = 16 * 1024;

// Reads a public key's base64 line; surrounding white space is ignored.
// None, with the reason in `error`, when it is not a minisign public key.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line, std::string& error);

// Reads a signature file. None, with the reason in `error`, when it is not
// one. Lines may end in "\r\n"; what follows the fourth line is ignored, as
// minisign ignores it.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text, std::string& error);

// A key id as minisign prints it: 16 hexadecimal digits.
std::string MinisignKeyIdText(const MinisignKeyId& keyId);

// Checks what does not depend on the file: that the signature was made with
// the key and that its trusted comment is the one signed. Empty when both
// hold, otherwise the reason, as a sentence for the user.
std::string CheckSignatureAgainstKey(const MinisignPublicKey& key, const MinisignSignature& signature);

// Takes a file in pieces, as it is downloaded, and checks the file's
// signature at the end. A prehashed signature costs a hash state; a legacy
// one keeps the whole file in memory, as Ed25519 needs it at once.
class MinisignFileCheck {
public:
    explicit MinisignFileCheck(const MinisignSignature& signature);
    ~MinisignFileCheck();
    MinisignFileCheck(const MinisignFileCheck&) = delete;
    MinisignFileCheck& operator=(const MinisignFileCheck&) = delete;

    void Feed(const char* data, std::size_t size);

    // After the last byte: empty when the file's signature verifies with the
    // key, otherwise the reason. Does not check the key id or the trusted
    // comment (CheckSignatureAgainstKey does).
    std::string Finish(const MinisignPublicKey& key);

private:
    struct HashState;
    const MinisignSignature& m_signature;
    std::unique_ptr<HashState> m_hash; // for a prehashed signature
    std::string m_file;                // for a legacy one
};

// The whole check of a file held in memory: the key line, the signature
// file and the file. Empty when the signature is good, otherwise the reason.
std::string VerifyMinisign(std::string_view file, std::string_view signatureText, std::string_view publicKeyLine);

} // namespace vantorel
