#pragma once

// What the signature and key readers must do for any input whatever: never
// crash, read back what they would write, and never let anything but the
// real signature verify. The fixed key and the two signatures below (one
// prehashed, one legacy) were made once with minisign for kSignedMessage;
// the fuzzer cannot know the secret key, so any input that verifies must
// carry exactly those signatures (only the untrusted comment, the line ends
// and what follows the fourth line may differ). Shared by the fuzz target and
// the regression test that replays the corpus.
//
// Input layout: a key line, "\n", then a signature file. The signature is
// checked against the key line read from the input, and against the fixed key.

#include <sodium.h>

#include <string>
#include <string_view>
#include <vector>

#include "update/MinisignSignature.h"

namespace vantorel::fuzz {

inline constexpr std::string_view kSignedMessage = "<r/>\n";
inline constexpr std::string_view kFixedPublicKey = "RWSNnQfxUWprUSzkTdtXpOis4Yle+yv0ie+MdX0tuYbiqsrYh/1ETGjT";
inline constexpr std::string_view kGoodSignatures[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUSNnQfxUWprURl/5LjKXUCgBKY/EKXIemLQL/sSk+er9Q89tzKGwJtjZUOJeN3i1buJqjF4TW0jOsD3kgGW2MegraKXhMdChgA=\n"
    "trusted comment: timestamp:1797270000\tfile:dirdata.xml\n"
    "9o6mQjtvIi9hMtWjyCR00FW3aGa8ox9a8fFLBTrdOMAnIw+p4lO5qKhxVQrmjjBGTDJYNL0mGkWr9DmKaikeBA==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWSNnQfxUWprUezEUS6UP28RdWJ3jclZHFCKpseHId/nno1GSkEXhKPa8KiABA4xjih99Ujt2pSBklUKmPckRVcqBgkINjjrWwE=\n"
    "trusted comment: file:dirdata.xml\n"
    "Ct1cV8mvaUALg41lt/UsJnHYipeYX52uVdxOIyz9z82xjtycn1z2tf9n/UlROI2ki1SEej1fNMxYEzuQ6fGABQ==\n",
};

inline std::string Base64(const unsigned char* data, std::size_t size) {
    std::vector<char> text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    return std::string(text.data());
}

// A signature file as minisign writes it.
inline std::string Format(const MinisignSignature& signature) {
    std::vector<unsigned char> first;
    const char* algorithm = signature.algorithm == MinisignAlgorithm::Prehashed ? "ED" : "Ed";
    first.insert(first.end(), algorithm, algorithm + 2);
    first.insert(first.end(), signature.keyId.begin(), signature.keyId.end());
    first.insert(first.end(), signature.signature.begin(), signature.signature.end());
    return "untrusted comment: x\n" + Base64(first.data(), first.size()) +
           "\ntrusted comment: " + signature.trustedComment + "\n" + Base64(signature.globalSignature.data(), 64) +
           "\n";
}

inline bool Same(const MinisignSignature& a, const MinisignSignature& b) {
    return a.algorithm == b.algorithm && a.keyId == b.keyId && a.signature == b.signature &&
           a.trustedComment == b.trustedComment && a.globalSignature == b.globalSignature;
}

// Empty when the input behaves, otherwise what went wrong.
inline std::string CheckMinisignParse(std::string_view input) {
    const std::size_t end = input.find('\n');
    const std::string_view keyLine = input.substr(0, end);
    const std::string_view signatureText = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    std::string error;
    if (const auto key = ParseMinisignPublicKey(keyLine, error)) {
        std::vector<unsigned char> bytes{'E', 'd'};
        bytes.insert(bytes.end(), key->keyId.begin(), key->keyId.end());
        bytes.insert(bytes.end(), key->key.begin(), key->key.end());
        const auto again = ParseMinisignPublicKey(Base64(bytes.data(), bytes.size()), error);
        if (!again || again->keyId != key->keyId || again->key != key->key) {
            return "a key read back differently";
        }
    } else if (error.empty()) {
        return "a refused key without a reason";
    }

    const auto signature = ParseMinisignSignature(signatureText, error);
    if (signature) {
        const auto again = ParseMinisignSignature(Format(*signature), error);
        if (!again || !Same(*again, *signature)) {
            return "a signature read back differently";
        }
    } else if (error.empty()) {
        return "a refused signature without a reason";
    }

    const auto fixedKey = ParseMinisignPublicKey(kFixedPublicKey, error);
    for (const std::string_view publicKey : {keyLine, kFixedPublicKey}) {
        const std::string verdict = VerifyMinisign(kSignedMessage, signatureText, publicKey);
        std::string keyError;
        const auto key = ParseMinisignPublicKey(publicKey, keyError);
        if (verdict.empty()) {
            bool known = false;
            for (const std::string_view good : kGoodSignatures) {
                known |= signature && Same(*signature, *ParseMinisignSignature(good, error));
            }
            if (!known || !key || key->key != fixedKey->key || key->keyId != fixedKey->keyId) {
                return "a signature verified that was not made with the fixed key";
            }
        }
        // Fed in two pieces, the file check agrees with the check of the whole.
        if (key && signature && CheckSignatureAgainstKey(*key, *signature).empty()) {
            MinisignFileCheck check(*signature);
            check.Feed(kSignedMessage.data(), 2);
            check.Feed(kSignedMessage.data() + 2, kSignedMessage.size() - 2);
            if (check.Finish(*key).empty() != verdict.empty()) {
                return "the file check in pieces disagrees with the whole";
            }
        }
    }
    return {};
}

} // namespace vantorel::fuzz
