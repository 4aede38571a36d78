/*
 * Checks a database on disk against the signature file beside it (its name plus ".minisig"). The
 * steps run in the order an update uses: parse the key, parse the signature, check the key id and
 * trusted comment, read the signed stamp and its file name, then stream the database through
 * MinisignFileCheck. Each failure becomes a SignatureFileProblem with a code, "signature-missing"
 * or "signature-invalid", and a message. None means the database passes.
 */
#include "update/SignatureFileCheck.h"

#include "update/DatabaseTimestamp.h"
#include "update/MinisignSignature.h"

#include <fstream>
#include <iterator>

namespace vantorel {

namespace {

SignatureFileProblem Invalid(const std::filesystem::path& signatureFile, const std::string& reason) {
    return {"signature-invalid",
            signatureFile.string() + " does not verify against the update key, so an update refuses it: " + reason};
}

} // namespace

std::optional<SignatureFileProblem> CheckSignatureFile(const std::filesystem::path& file,
                                                       std::string_view publicKeyLine,
                                                       std::optional<std::uint64_t>* timestamp) {
    const std::filesystem::path signatureFile = file.string() + ".minisig";
    std::ifstream signatureIn(signatureFile, std::ios::binary);
    if (!signatureIn) {
        return SignatureFileProblem{"signature-missing", signatureFile.string() +
                                                             " is missing: an update refuses a database without "
                                                             "its signature (minisign -Sm " +
                                                             file.filename().string() + ")"};
    }
    // One byte more than a signature file may hold, so that a longer one is refused as such.
    std::string signatureText(kMaxSignatureFileBytes + 1, '\0');
    signatureIn.read(signatureText.data(), static_cast<std::streamsize>(signatureText.size()));
    // gcount is at most kMaxSignatureFileBytes + 1. A file that fills the whole buffer is then
    // refused by ParseMinisignSignature as too long.
    signatureText.resize(static_cast<std::size_t>(signatureIn.gcount()));

    std::string error;
    const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(publicKeyLine, error);
    if (!key) {
        return Invalid(signatureFile, error);
    }
    const std::optional<MinisignSignature> signature = ParseMinisignSignature(signatureText, error);
    if (!signature) {
        return Invalid(signatureFile, error);
    }
    error = CheckSignatureAgainstKey(*key, *signature);
    if (!error.empty()) {
        return Invalid(signatureFile, error);
    }
    const std::optional<SignedStamp> stamp = ParseTrustedComment(signature->trustedComment, error);
    if (!stamp) {
        return Invalid(signatureFile, error);
    }
    // The timestamp is handed back as soon as the trusted comment is read, even when a later step
    // fails.
    if (timestamp != nullptr) {
        *timestamp = stamp->timestamp;
    }
    // No installed record is passed, so the stamp is compared only against this database's file
    // name.
    error = RefuseStampBeforeDownload(*stamp, file.filename().string(), std::nullopt);
    if (!error.empty()) {
        return Invalid(signatureFile, error);
    }
    std::ifstream in(file, std::ios::binary);
    MinisignFileCheck check(*signature);
    char buffer[64 * 1024];
    // The loop also feeds the last short read, whose read call fails but whose gcount is positive.
    // A stream that never opened, or hit a read error, stops without reaching eof and is reported
    // as unreadable below.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        check.Feed(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (!in.eof()) {
        return Invalid(signatureFile, "The database cannot be read.");
    }
    error = check.Finish(*key);
    if (!error.empty()) {
        return Invalid(signatureFile, error);
    }
    return std::nullopt;
}

} // namespace vantorel
