// An update whose bytes break the encoding they declare. The loader cannot
// read such a file; the update's check once passed it (libxml2 halts its push
// parser on a conversion error without marking the document ill-formed), so
// the update replaced a working database with one that loads empty.

#include "directorydb/CDirectoryDatabase.h"
#include "support/SilentUserMessages.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/DirectoryDatabaseCheck.h"
#include "update/UpdateTestSupport.h"
#include "update/UpdateWorker.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// The working database that each failed update must leave byte for byte in place.
const std::string kOldDatabase = "<r><directory name='Old' submiturl='http://old.example/'/></r>\n";

// Builds UTF-16 little-endian text with a leading FF FE byte order mark by putting a zero byte
// after each character. This holds only for ASCII input.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xff\xfe";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct BrokenDocument {
    const char* label;
    std::string bytes;
};

// The first document splices a high surrogate (bytes 00 D8) followed by 'A' instead of a low
// surrogate. The substr(2) drops the second byte order mark that Utf16 adds to the closing tag.
const BrokenDocument kBroken[] = {
    {"UTF-16 with a lone surrogate",
     Utf16("<r><directory name='a'/>") + std::string("\x00\xd8\x41\x00", 4) + Utf16("</r>").substr(2)},
    {"ISO-2022-JP with a broken escape",
     "<?xml version='1.0' encoding='ISO-2022-JP'?><r><directory name='a\x1b$Bxx'/></r>"},
    {"Shift_JIS cut inside a character", "<?xml version='1.0' encoding='Shift_JIS'?><r><directory name='a\x81'/></r>"},
};

TEST(UpdateEncodings, ADocumentThatBreaksItsEncodingIsRefusedAndTheOldDatabaseStays) {
    test::TestHttpServer server;
    // Picks the served document by the number in the path. Only indexes within kBroken are
    // requested below.
    server.Server().Get(R"(/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(kBroken[std::stoi(request.matches[1])].bytes, "application/xml");
    });
    for (std::size_t i = 0; i < std::size(kBroken); ++i) {
        // Every document is served with a valid signature, so the refusal must come from the
        // content check and not from signature verification.
        test::ServeSignature(server.Server(), "/" + std::to_string(i), kBroken[i].bytes);
    }
    server.Start();
    for (std::size_t i = 0; i < std::size(kBroken); ++i) {
        const BrokenDocument& document = kBroken[i];
        SCOPED_TRACE(document.label);
        test::SilentUserMessages messages;
        CDirectoryDatabase db(messages);
        // A precondition of the test: the loader itself refuses each document.
        EXPECT_FALSE(db.LoadFromMemory(document.bytes)) << "the loader cannot read it";
        DirectoryDatabaseCheck check;
        // The check accepts only when Feed and Finish both succeed; && skips Finish once Feed has
        // already refused.
        EXPECT_FALSE(check.Feed(document.bytes.data(), document.bytes.size()) && check.Finish());

        // A fresh folder per document, so one case's outcome cannot affect the next.
        test::TempDir folder;
        test::WriteFileBytes(folder / "dirdata.xml", kOldDatabase);
        UpdateParameters parameters;
        parameters.updateUrl = server.Url("/" + std::to_string(i));
        parameters.databasePath = folder / "dirdata.xml";
        parameters.timestampPath = folder / "dirdata.timestamp";
        parameters.publicKey = test::SharedTestKey().PublicKeyLine();
        // The update must stop before installing, report NotDirectoryDatabase and leave the old
        // file exactly as it was.
        const UpdateOutcome report = RunUpdate(parameters);
        EXPECT_EQ(report.result, UpdateOutcome::NotRetrieved);
        EXPECT_STREQ(UpdateFailureName(report.failure), "NotDirectoryDatabase") << report.detail;
        EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), kOldDatabase);
    }
}

} // namespace
} // namespace vantorel
