#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Why a database file's signature file (the file's name with ".minisig"
// appended, as published beside it) would not let an update install it.
struct SignatureFileProblem {
    std::string code;    // "signature-missing" or "signature-invalid", for scripts
    std::string message; // for the maintainer
};

// Checks FILE.minisig against FILE and the update key's base64 line, and
// that its trusted comment gives the time of signing and FILE's own name, as
// an update requires. None when the signature is good. The file is read in
// pieces; it is never written. timestamp, when given, receives the signed
// timestamp whenever the signature is made with the key and says one.
std::optional<SignatureFileProblem> CheckSignatureFile(const std::filesystem::path& file,
                                                       std::string_view publicKeyLine,
                                                       std::optional<std::uint64_t>* timestamp = nullptr);

} // namespace vantorel
