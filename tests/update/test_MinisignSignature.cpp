/*
 * Tests minisign signature checking at three levels: parsing public keys and signature files;
 * verifying a whole document with VerifyMinisign, or a streamed one with MinisignFileCheck; and
 * CheckSignatureFile, which reads the .minisig file beside an installed database. Signatures come
 * from test::MinisignKey in prehashed and legacy (-l) form. Each refusal is matched on the start
 * of its reason text, so rewording a message breaks these tests. The trusted comment must also
 * carry a timestamp and the file's name, which ParseTrustedComment and UpdateFileName extract.
 */
#include "update/MinisignSignature.h"
#include "update/DatabaseTimestamp.h"
#include "update/SignatureFileCheck.h"
#include "util/UtcTime.h"

#include "support/MinisignTool.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel {
namespace {

// The signed document; its trailing newline is part of the signed bytes, so adding one more
// newline is already tampering.
const std::string kDatabase = "<r><directory name='Signed' submiturl='http://signed.example/'/></r>\n";

// Rebuilds text with the line at index (counted from 0) replaced, ending every line in \n,
// including a last line that had none; an empty text gives an empty result, and an index past the
// last line replaces nothing.
std::string ReplaceLine(const std::string& text, int index, const std::string& line) {
    std::string result;
    std::size_t start = 0;
    for (int i = 0; start < text.size(); ++i) {
        const std::size_t end = text.find('\n', start);
        result += (i == index ? line : text.substr(start, end - start)) + "\n";
        // At the last line end is npos, so start jumps to the end of the text and the loop stops.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
}

// Returns the line at index (counted from 0) without its \n; index must be below the number of
// lines.
std::string Line(const std::string& text, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

struct VerifyCase {
    const char* name;
    bool legacy;         // signed with minisign -l
    std::string checked; // the file as checked
    // Applied to the signature made over kDatabase to damage it; Same leaves it as it is.
    std::function<std::string(const std::string&)> changeSignature;
    // Builds the public-key line given to VerifyMinisign from the signing key and an unrelated
    // one.
    std::function<std::string(const test::MinisignKey& signer, const test::MinisignKey& other)> keyLine;
    std::string reason; // what the refusal starts with; empty: good
};

std::string Same(const std::string& signature) {
    return signature;
}
std::string SignersKey(const test::MinisignKey& signer, const test::MinisignKey&) {
    return signer.PublicKeyLine();
}

TEST(MinisignSignature, SignaturesMadeByMinisign) {
    // signer is the key shared across tests; other is a second key, whose signatures the signer's
    // public key refuses.
    const test::MinisignKey& signer = test::SharedTestKey();
    const test::MinisignKey other;
    // Prefix of every malformed-file reason; the cases add the specific part.
    const std::string malformed = "The signature file is not a minisign signature: ";
    // Every signature is made over kDatabase, so a case tampers either with checked, the bytes
    // verified, or with the signature text; the CRLF case shows that the line ends are not part of
    // what is signed.
    const VerifyCase cases[] = {
        {"good, prehashed", false, kDatabase, Same, SignersKey, ""},
        {"good, legacy", true, kDatabase, Same, SignersKey, ""},
        {"good, with CRLF line ends", false, kDatabase,
         [](const std::string& s) {
             // Turns each \n into \r\n, so the whole signature file uses CRLF line ends.
             std::string crlf;
             for (char c : s) {
                 crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             }
             return crlf;
         },
         SignersKey, ""},
        {"key line with white space around it", false, kDatabase, Same,
         [](const test::MinisignKey& k, const test::MinisignKey&) { return "  " + k.PublicKeyLine() + "\n"; }, ""},
        {"wrong key", false, kDatabase, Same,
         [](const test::MinisignKey&, const test::MinisignKey& o) { return o.PublicKeyLine(); },
         "The signature was made with another key"},
        {"tampered file, prehashed", false, kDatabase + " ", Same, SignersKey,
         "The signature does not match the database."},
        {"tampered file, legacy", true, "<r/>", Same, SignersKey, "The signature does not match the database."},
        {"tampered trusted comment", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 2, "trusted comment: file:other.xml"); }, SignersKey,
         "The signature's trusted comment does not match its signature."},
        {"truncated to two lines", false, kDatabase,
         [](const std::string& s) { return s.substr(0, s.find('\n', s.find('\n') + 1) + 1); }, SignersKey,
         malformed + "it has fewer than four lines."},
        {"truncated inside the signature line", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 1, Line(s, 1).substr(0, 40)); }, SignersKey,
         malformed + "the second line is not a signature."},
        {"truncated inside the last line", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 3, Line(s, 3).substr(0, 40)); }, SignersKey,
         malformed + "the fourth line is not the trusted comment's signature."},
        {"empty file", false, kDatabase, [](const std::string&) { return std::string(); }, SignersKey,
         malformed + "it has fewer than four lines."},
        {"garbage", false, kDatabase,
         [](const std::string&) { return std::string("<html>\n<body>Not Found</body>\n</html>\n\n"); }, SignersKey,
         malformed + "the first line is not an untrusted comment."},
        {"garbage in the signature line", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 1, "!!!!" + Line(s, 1).substr(4)); }, SignersKey,
         malformed + "the second line is not a signature."},
        {"unknown algorithm", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 1, "RX" + Line(s, 1).substr(2)); }, SignersKey,
         malformed + "its algorithm is unknown."},
        {"no trusted comment line", false, kDatabase,
         [](const std::string& s) { return ReplaceLine(s, 2, "untrusted comment: x"); }, SignersKey,
         malformed + "the third line is not a trusted comment."},
        {"key line that is not base64", false, kDatabase, Same,
         [](const test::MinisignKey&, const test::MinisignKey&) { return std::string("not a key: *&^%"); },
         "The update key is not a minisign public key."},
        {"key line cut short", false, kDatabase, Same,
         [](const test::MinisignKey& k, const test::MinisignKey&) { return k.PublicKeyLine().substr(0, 52) + "===="; },
         "The update key is not a minisign public key."},
        {"no key", false, kDatabase, Same,
         [](const test::MinisignKey&, const test::MinisignKey&) { return std::string(); },
         "No update key is set (VANTOREL_UPDATE_PUBLIC_KEY)."},
    };
    for (const VerifyCase& c : cases) {
        // Always signs kDatabase with the trusted comment file:dirdata.xml, then lets the case
        // change the signature.
        const std::string signature = c.changeSignature(signer.Sign(kDatabase, "file:dirdata.xml", c.legacy));
        // An empty result means the signature verified; otherwise it is the refusal's text.
        const std::string reason = VerifyMinisign(c.checked, signature, c.keyLine(signer, other));
        if (c.reason.empty()) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            // Only the start is compared, so a reason may add detail after it, such as the key ids
            // in the wrong-key case.
            EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
        }
    }
}

TEST(MinisignSignature, ReadsTheAlgorithmKeyIdAndTrustedCommentMinisignWrote) {
    const test::MinisignKey& signer = test::SharedTestKey();
    std::string error;
    // error receives the reason when parsing fails, and the optional is empty then.
    const auto key = ParseMinisignPublicKey(signer.PublicKeyLine(), error);
    ASSERT_TRUE(key) << error;
    for (const bool legacy : {false, true}) {
        const auto signature =
            ParseMinisignSignature(signer.Sign(kDatabase, "timestamp:1\tfile:a b.xml", legacy), error);
        ASSERT_TRUE(signature) << error;
        // Legacy (-l) signatures and the default prehashed ones are told apart by the parsed
        // algorithm.
        EXPECT_EQ(signature->algorithm, legacy ? MinisignAlgorithm::Legacy : MinisignAlgorithm::Prehashed);
        EXPECT_EQ(signature->keyId, key->keyId);
        EXPECT_EQ(signature->trustedComment, "timestamp:1\tfile:a b.xml");
        // An empty string means the signature passes the check against the key.
        EXPECT_EQ(CheckSignatureAgainstKey(*key, *signature), "");
    }
}

// The key id as the refusal names it is the one minisign prints in the public key's comment.
TEST(MinisignSignature, KeyIdIsPrintedAsMinisignPrintsIt) {
    const test::MinisignKey other;
    std::string error;
    const auto key = ParseMinisignPublicKey(other.PublicKeyLine(), error);
    ASSERT_TRUE(key) << error;
    // A signature by the shared key checked against other's public key; the refusal must name
    // other's key id.
    const std::string reason = VerifyMinisign(kDatabase, test::SharedTestKey().Sign(kDatabase), other.PublicKeyLine());
    EXPECT_NE(reason.find("the update key's is " + MinisignKeyIdText(key->keyId)), std::string::npos) << reason;
    // The eight bytes are printed last first in upper-case hex: 0x3f, the last byte, gives the
    // leading 3F, and 0xbf, the first, the closing BF.
    EXPECT_EQ(MinisignKeyIdText({0xbf, 0x5d, 0x68, 0x35, 0xea, 0x92, 0xe7, 0x3f}), "3FE792EA35685DBF");
}

TEST(MinisignSignature, SignatureFileLongerThanMinisignWritesIsRefused) {
    const std::string signature = test::SharedTestKey().Sign(kDatabase);
    std::string error;
    // Padding with newlines up to exactly kMaxSignatureFileBytes is still accepted: the limit
    // counts the whole file.
    EXPECT_TRUE(
        ParseMinisignSignature(signature + std::string(kMaxSignatureFileBytes - signature.size(), '\n'), error));
    // Appending kMaxSignatureFileBytes newlines passes the limit by the signature's own length and
    // is refused as too long.
    EXPECT_FALSE(ParseMinisignSignature(signature + std::string(kMaxSignatureFileBytes, '\n'), error));
    EXPECT_EQ(error, "The signature file is not a minisign signature: it is too long.");
}

// A file fed in pieces gives the verdict of the same file at once.
TEST(MinisignSignature, FileCheckInPiecesAgreesWithTheWholeFile) {
    const test::MinisignKey& signer = test::SharedTestKey();
    std::string error;
    const auto key = ParseMinisignPublicKey(signer.PublicKeyLine(), error);
    ASSERT_TRUE(key);
    std::string document;
    // 2000 comments make a document of several kilobytes, so pieces of 4095 bytes split it more
    // than once.
    for (int i = 0; i < 2000; ++i) {
        document += "<!-- " + std::to_string(i) + " -->";
    }
    for (const bool legacy : {false, true}) {
        const auto signature = ParseMinisignSignature(signer.Sign(document, "c", legacy), error);
        ASSERT_TRUE(signature) << error;
        // Pieces of 1, 7 and 4095 bytes and the whole document at once, each fed to a fresh
        // MinisignFileCheck.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4095}, document.size()}) {
            MinisignFileCheck check(*signature);
            for (std::size_t offset = 0; offset < document.size(); offset += piece) {
                // The last piece is shortened to what remains of the document.
                check.Feed(document.data() + offset, std::min(piece, document.size() - offset));
            }
            // The key is needed only at Finish, after all the bytes are fed.
            EXPECT_EQ(check.Finish(*key), "") << legacy << " " << piece;
        }
    }
}

// What minisign's trusted comment says, and the name an update address gives its file.
TEST(SignedStampTest, ReadsMinisignsTrustedCommentAndTheAddresssFileName) {
    std::string error;
    // Fields are tab-separated key:value pairs; the extra hashed field is ignored.
    const auto stamp = ParseTrustedComment("timestamp:1797270000\tfile:dirdata.xml\thashed", error);
    ASSERT_TRUE(stamp) << error;
    EXPECT_EQ(stamp->timestamp, 1797270000u);
    EXPECT_EQ(stamp->file, "dirdata.xml");
    // Refused: an empty comment, either field missing, a negative, an overflowing or a
    // space-padded timestamp, and an empty file name; each one sets error.
    for (const char* refused :
         {"", "file:dirdata.xml", "timestamp:1797270000", "timestamp:-1\tfile:a.xml",
          "timestamp:99999999999999999999999\tfile:a.xml", "timestamp:1 \tfile:a.xml", "timestamp:1\tfile:"}) {
        EXPECT_FALSE(ParseTrustedComment(refused, error)) << refused;
        EXPECT_FALSE(error.empty()) << refused;
    }
    // UpdateFileName takes the address's last path segment without query or fragment; an address
    // ending in / gives an empty name, and one without a scheme still gives its segment.
    EXPECT_EQ(UpdateFileName("https://www.vantorel.org/updates/dirdata.xml"), "dirdata.xml");
    EXPECT_EQ(UpdateFileName("http://127.0.0.1:8080/db.xml?v=2#top"), "db.xml");
    EXPECT_EQ(UpdateFileName("http://127.0.0.1:8080/"), "");
    EXPECT_EQ(UpdateFileName("127.0.0.1:8080/updates/db.xml"), "db.xml");
    // UtcTimeText prints the seconds count followed by its UTC time in parentheses.
    EXPECT_EQ(UtcTimeText(1797270000), "1797270000 (2026-12-14 17:40:00 UTC)");
}

struct SignatureFileCase {
    const char* name;
    std::function<void(const std::filesystem::path& database)> prepare; // writes the signature file, or not
    // Whether the signer's public-key line is passed; without it the check is refused for lack of
    // a key.
    bool withKey;
    std::string code; // empty: no problem
    // A text that the problem's message must contain.
    std::string reason;
};

TEST(SignatureFileCheck, WarnsWhenTheSignatureBesideTheDatabaseIsMissingOrDoesNotVerify) {
    const test::MinisignKey& signer = test::SharedTestKey();
    const test::MinisignKey other;
    // Makes a prepare step that writes key's signature of document beside the database as
    // <database>.minisig; the default trusted comment names dirdata.xml with a fixed timestamp.
    const auto signWith = [](const test::MinisignKey& key, const std::string& document, bool legacy = false,
                             const std::string& comment = test::TrustedComment("dirdata.xml", 1797270000)) {
        // key is captured by reference: signer refers to the shared key, and other lives until
        // every case has run.
        return [&key, document, legacy, comment](const std::filesystem::path& database) {
            test::WriteFileBytes(database.string() + ".minisig", key.Sign(document, comment, legacy));
        };
    };
    // Only a missing .minisig file gives signature-missing; every other failure, a missing key
    // included, gives signature-invalid.
    const SignatureFileCase cases[] = {
        {"good", signWith(signer, kDatabase), true, "", ""},
        {"good, legacy", signWith(signer, kDatabase, true), true, "", ""},
        {"missing", [](const std::filesystem::path&) {}, true, "signature-missing", "is missing"},
        {"another key", signWith(other, kDatabase), true, "signature-invalid", "made with another key"},
        {"another file", signWith(signer, kDatabase + "\n"), true, "signature-invalid", "does not match"},
        {"garbage", [](const std::filesystem::path& d) { test::WriteFileBytes(d.string() + ".minisig", "x"); }, true,
         "signature-invalid", "not a minisign signature"},
        {"no update key", signWith(signer, kDatabase), false, "signature-invalid", "No update key is set"},
        // An update needs the time of signing and the file's own name.
        {"no timestamp", signWith(signer, kDatabase, false, "file:dirdata.xml"), true, "signature-invalid",
         "does not say when the database was signed (timestamp:)"},
        {"no file name", signWith(signer, kDatabase, false, "timestamp:1797270000"), true, "signature-invalid",
         "does not say which file it signs (file:)"},
        {"another file's name", signWith(signer, kDatabase, false, test::TrustedComment("old.xml")), true,
         "signature-invalid", "The signature is of the file \"old.xml\", not of \"dirdata.xml\""},
    };
    for (const SignatureFileCase& c : cases) {
        // Each case gets its own folder, so no signature file from an earlier case remains.
        test::TempDir folder;
        const std::filesystem::path database = folder / "dirdata.xml";
        test::WriteFileBytes(database, kDatabase);
        c.prepare(database);
        std::optional<std::uint64_t> timestamp;
        // On success no problem is returned, and the signed timestamp is stored through the
        // pointer.
        const auto problem = CheckSignatureFile(database, c.withKey ? signer.PublicKeyLine() : "", &timestamp);
        if (c.code.empty()) {
            EXPECT_FALSE(problem) << c.name << ": " << problem->message;
            EXPECT_EQ(timestamp, std::optional<std::uint64_t>(1797270000)) << c.name;
            continue;
        }
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->code, c.code) << c.name;
        EXPECT_NE(problem->message.find(c.reason), std::string::npos) << c.name << ": " << problem->message;
        // Every message names the signature file's path, so the user knows which file is at fault.
        EXPECT_NE(problem->message.find((database.string() + ".minisig")), std::string::npos) << problem->message;
    }
}

} // namespace
} // namespace vantorel
