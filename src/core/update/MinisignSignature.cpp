/*
 * Parses minisign public keys and signature files and verifies them with libsodium. A caller
 * parses the key line and the signature file, passes both to CheckSignatureAgainstKey for the key
 * id and the trusted comment, then streams the file through MinisignFileCheck, whose Finish checks
 * the file's own signature. VerifyMinisign runs that same sequence on a file held in memory.
 * Failures come back as sentences for the user, through an error out-parameter or as a non-empty
 * return, and the functions that use libsodium call SodiumReady first.
 */
#include "update/MinisignSignature.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vantorel {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// minisign's own limits on the comment lines, their prefixes included.
constexpr std::size_t kMaxUntrustedCommentBytes = 1024;
constexpr std::size_t kMaxTrustedCommentBytes = 8192;
// Decoded sizes: two algorithm bytes, the eight-byte key id, then the 32-byte key or the 64-byte
// signature, giving 42 and 74 bytes.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;
constexpr std::size_t kGlobalSignatureBytes = 64;
constexpr std::size_t kHashBytes = 64; // BLAKE2b-512

// libsodium's set-up is idempotent and thread-safe; without it the random
// source and the fast code paths are not chosen.
bool SodiumReady() {
    // Initialised once, on the first call, through a function-local static; a failed sodium_init
    // stays failed, so every later call reports libsodium as not ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decodes standard base64 (with its padding) into exactly `size` bytes:
// false for anything else, shorter or longer or with a stray character.
bool DecodeExactly(std::string_view text, unsigned char* out, std::size_t size) {
    if (text.empty()) {
        return false;
    }
    // One byte of room past size: text that decodes to more than size bytes is always rejected,
    // either because the decoder runs out of room or because the length check below fails.
    std::vector<unsigned char> decoded(size + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // With no characters to ignore, white space inside the text fails. end must reach the end of
    // the text, so trailing characters where the decoder stopped also fail.
    if (sodium_base642bin(decoded.data(), decoded.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size) {
        return false;
    }
    std::memcpy(out, decoded.data(), size);
    return true;
}

std::string_view Trim(std::string_view text) {
    const char* const space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    // An empty or all-white-space input gives an empty view. Callers treat that as missing.
    if (first == std::string_view::npos) {
        return {};
    }
    // first was found, so find_last_not_of cannot return npos here.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The next line of `text`, without its "\n" or "\r\n"; none at the end.
std::optional<std::string_view> NextLine(std::string_view& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Example: "abc\r\ndef" returns "abc" and leaves "def". A last line without a line end is
    // returned whole and empties text, so the next call gives none. A blank line in between gives
    // an empty view, not none.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<MinisignSignature> Malformed(std::string& error, const char* why) {
    error = std::string("The signature file is not a minisign signature: ") + why + ".";
    return std::nullopt;
}

bool VerifyDetached(const std::array<unsigned char, 64>& signature, const unsigned char* message, std::size_t size,
                    const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message, size, key.key.data()) == 0;
}

} // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line, std::string& error) {
    line = Trim(line);
    unsigned char bytes[kPublicKeyBytes];
    // This is checked after trimming, so a key line of white space alone reads as unset rather
    // than as malformed.
    if (line.empty()) {
        error = "No update key is set (VANTOREL_UPDATE_PUBLIC_KEY).";
        return std::nullopt;
    }
    // A key must decode to exactly 42 bytes beginning with "Ed".
    if (!SodiumReady() || !DecodeExactly(line, bytes, sizeof bytes) || std::memcmp(bytes, "Ed", 2) != 0) {
        error = "The update key is not a minisign public key.";
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), bytes + 2, key.keyId.size());
    std::memcpy(key.key.data(), bytes + 2 + key.keyId.size(), key.key.size());
    return key;
}

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text, std::string& error) {
    if (text.size() > kMaxSignatureFileBytes) {
        return Malformed(error, "it is too long");
    }
    if (!SodiumReady()) {
        return Malformed(error, "the cryptography library could not start");
    }
    // The lines are read in order, and a later one exists only if the earlier ones did. Once the
    // fourth is present, all four dereferences below are valid.
    const auto untrusted = NextLine(text);
    const auto encodedSignature = NextLine(text);
    const auto trusted = NextLine(text);
    const auto encodedGlobal = NextLine(text);
    if (!encodedGlobal) {
        return Malformed(error, "it has fewer than four lines");
    }
    // The size limit counts the prefix too: the whole first line may hold at most 1024 bytes.
    if (!StartsWith(*untrusted, kUntrustedPrefix) || untrusted->size() > kMaxUntrustedCommentBytes) {
        return Malformed(error, "the first line is not an untrusted comment");
    }
    unsigned char bytes[kSignatureBytes];
    if (!DecodeExactly(*encodedSignature, bytes, sizeof bytes)) {
        return Malformed(error, "the second line is not a signature");
    }
    MinisignSignature signature;
    if (std::memcmp(bytes, "ED", 2) == 0) {
        signature.algorithm = MinisignAlgorithm::Prehashed;
    } else if (std::memcmp(bytes, "Ed", 2) == 0) {
        signature.algorithm = MinisignAlgorithm::Legacy;
    } else {
        return Malformed(error, "its algorithm is unknown");
    }
    std::memcpy(signature.keyId.data(), bytes + 2, signature.keyId.size());
    std::memcpy(signature.signature.data(), bytes + 2 + signature.keyId.size(), signature.signature.size());
    if (!StartsWith(*trusted, kTrustedPrefix) || trusted->size() > kMaxTrustedCommentBytes) {
        return Malformed(error, "the third line is not a trusted comment");
    }
    // Only the text after the prefix is kept. It is what the global signature covers, after the 64
    // signature bytes.
    signature.trustedComment = std::string(trusted->substr(kTrustedPrefix.size()));
    if (!DecodeExactly(*encodedGlobal, signature.globalSignature.data(), kGlobalSignatureBytes)) {
        return Malformed(error, "the fourth line is not the trusted comment's signature");
    }
    return signature;
}

std::string MinisignKeyIdText(const MinisignKeyId& keyId) {
    // minisign prints the id as a little-endian 64-bit number.
    std::string text;
    // Iterates from the last byte to the first: id bytes 01 02 03 04 05 06 07 08 print as
    // 0807060504030201.
    for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(*byte));
        text += digits;
    }
    return text;
}

std::string CheckSignatureAgainstKey(const MinisignPublicKey& key, const MinisignSignature& signature) {
    // The key id is compared first, so a signature from another key gets a message naming both ids
    // instead of a bare verification failure.
    if (signature.keyId != key.keyId) {
        return "The signature was made with another key (key id " + MinisignKeyIdText(signature.keyId) +
               ", the update key's is " + MinisignKeyIdText(key.keyId) + ").";
    }
    // The signed message is the 64-byte file signature followed by the trusted comment's bytes,
    // with no separator. A 10-byte comment makes a 74-byte message.
    std::vector<unsigned char> signedComment(signature.signature.begin(), signature.signature.end());
    signedComment.insert(signedComment.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (!SodiumReady() || !VerifyDetached(signature.globalSignature, signedComment.data(), signedComment.size(), key)) {
        return "The signature's trusted comment does not match its signature.";
    }
    return {};
}

struct MinisignFileCheck::HashState {
    crypto_generichash_state state;
};

// Keeps a reference, so the signature must outlive the check. Only a prehashed signature gets a
// hash state, and whether m_hash is set tells Feed and Finish which path to take.
MinisignFileCheck::MinisignFileCheck(const MinisignSignature& signature) : m_signature(signature) {
    SodiumReady();
    if (signature.algorithm == MinisignAlgorithm::Prehashed) {
        m_hash = std::make_unique<HashState>();
        // An unkeyed 64-byte BLAKE2b, which is the hash the "ED" algorithm signs.
        crypto_generichash_init(&m_hash->state, nullptr, 0, kHashBytes);
    }
}

MinisignFileCheck::~MinisignFileCheck() = default;

void MinisignFileCheck::Feed(const char* data, std::size_t size) {
    if (m_hash) {
        crypto_generichash_update(&m_hash->state, reinterpret_cast<const unsigned char*>(data), size);
    } else {
        m_file.append(data, size);
    }
}

std::string MinisignFileCheck::Finish(const MinisignPublicKey& key) {
    bool good = false;
    if (m_hash) {
        unsigned char hash[kHashBytes];
        crypto_generichash_final(&m_hash->state, hash, sizeof hash);
        good = VerifyDetached(m_signature.signature, hash, sizeof hash, key);
    } else {
        good = VerifyDetached(m_signature.signature, reinterpret_cast<const unsigned char*>(m_file.data()),
                              m_file.size(), key);
        // Swapping with an empty string releases the buffered file's memory, which clear would
        // keep.
        std::string().swap(m_file);
    }
    return good ? std::string() : "The signature does not match the database.";
}

// Checks in this order: key line, signature file, key id and trusted comment, then the file. The
// first failure's reason is returned.
std::string VerifyMinisign(std::string_view file, std::string_view signatureText, std::string_view publicKeyLine) {
    std::string error;
    const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(publicKeyLine, error);
    if (!key) {
        return error;
    }
    const std::optional<MinisignSignature> signature = ParseMinisignSignature(signatureText, error);
    if (!signature) {
        return error;
    }
    error = CheckSignatureAgainstKey(*key, *signature);
    if (!error.empty()) {
        return error;
    }
    MinisignFileCheck check(*signature);
    check.Feed(file.data(), file.size());
    return check.Finish(*key);
}

} // namespace vantorel
