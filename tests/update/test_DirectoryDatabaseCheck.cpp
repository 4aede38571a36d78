/*
 * Tests DirectoryDatabaseCheck, which takes a document through one or more Feed calls and reports
 * through Finish whether it is a well-formed XML document whose root element is an r with no
 * prefix and no namespace. Each case runs twice, once whole and once a byte at a time, so the
 * verdict must not depend on how the input is split. Feed may already return false once a wrong
 * root is seen, and Finish then stays false. Further tests require that an exponential entity bomb
 * fails and that no external DTD or entity is fetched from the network or from a file.
 */
#include "update/DirectoryDatabaseCheck.h"

#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace vantorel {
namespace {

using namespace std::string_literals;

// Gives the whole document in one Feed call; the && skips Finish when Feed has already refused.
bool CheckWhole(const std::string& document) {
    DirectoryDatabaseCheck check;
    return check.Feed(document.data(), document.size()) && check.Finish();
}

// Feeds one byte per call and stops at the first refusal, so any state split across bytes (a tag
// name, an entity, a UTF-16 code unit) must carry over between calls.
bool CheckByteByByte(const std::string& document) {
    DirectoryDatabaseCheck check;
    for (char byte : document) {
        if (!check.Feed(&byte, 1)) {
            return false;
        }
    }
    return check.Finish();
}

struct CheckCase {
    const char* name;
    std::string document;
    // The expected verdict, the same for CheckWhole and for CheckByteByByte.
    bool isDatabase;
};

TEST(DirectoryDatabaseCheck, AcceptsWellFormedDocumentsWhoseRootIsR) {
    // The root must be exactly r: a capital R, a prefix and a default namespace all fail, as do a
    // document that ends early, a second root, trailing text and an undeclared entity.
    const CheckCase cases[] = {
        {"empty database", "<r/>", true},
        {"real shape", test::MakeDatabase(3), true},
        {"declared Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r><directory name='Caf\xe9'/></r>", true},
        {"UTF-16 with byte order mark", "\xff\xfe<\0r\0/\0>\0"s, true},
        {"own entities", "<!DOCTYPE r [<!ENTITY site 'Example'>]><r><directory name='&site;'>&site;</directory></r>",
         true},
        {"comments and processing instructions", "<!-- db --><?pi x?><r><![CDATA[<b>]]></r><!-- end -->", true},
        {"other root", "<database><directory/></database>", false},
        {"capital root", "<R/>", false},
        {"root with a prefix", "<x:r xmlns:x='urn:x'/>", false},
        {"root in a default namespace", "<r xmlns='urn:x'/>", false},
        {"HTML page", "<!DOCTYPE html><Html><body>Error</body></Html>", false},
        {"not XML", "Service unavailable", false},
        {"empty", "", false},
        {"only a declaration", "<?xml version='1.0'?>", false},
        {"cut off", "<r><directory name='a'>", false},
        {"two roots", "<r/><r/>", false},
        {"undeclared entity", "<r>&nbsp;</r>", false},
        {"text after the root", "<r/>trailing", false},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(CheckWhole(c.document), c.isDatabase) << c.name;
        EXPECT_EQ(CheckByteByByte(c.document), c.isDatabase) << c.name << ", byte by byte";
    }
}

// Feed already returns false on the html root before the document is complete, and Finish does not
// turn that into a success.
TEST(DirectoryDatabaseCheck, RefusesAWrongRootBeforeTheDocumentEnds) {
    DirectoryDatabaseCheck check;
    const std::string start = "<html><body>";
    EXPECT_FALSE(check.Feed(start.data(), start.size()));
    EXPECT_FALSE(check.Finish());
}

TEST(DirectoryDatabaseCheck, EntityExpansionBombDoesNotPass) {
    // Ten levels of entities, each one ten references to the level below: a0 is 10 characters, a1
    // is 100, and a9 would expand to 10^10.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 'aaaaaaaaaa'>";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "&a" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k) {
            value += previous;
        }
        bomb += "<!ENTITY a" + std::to_string(i) + " '" + value + "'>";
    }
    bomb += "]><r>&a9;</r>";
    // Only a false verdict is required.
    EXPECT_FALSE(CheckWhole(bomb));
}

// External entities and DTDs are never fetched: not from the network, not
// from a file.
TEST(DirectoryDatabaseCheck, LoadsNoExternalEntityOrDtd) {
    std::atomic<int> requests{0}; // outlives the server
    test::TestHttpServer server;
    // Any request would be counted and answered with a valid DTD, so a fetch would show in
    // requests.
    server.Server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("<!ENTITY x 'y'>", "application/xml-dtd");
    });
    server.Start();
    test::TempDir folder;
    test::WriteFileBytes(folder / "entity.txt", "local file");

    const std::string document = "<!DOCTYPE r SYSTEM '" + server.Url("/r.dtd") + "' [<!ENTITY net SYSTEM '" +
                                 server.Url("/e") +
                                 "'>"
                                 "<!ENTITY local SYSTEM 'file://" +
                                 (folder / "entity.txt").string() + "'>]><r>&net;&local;</r>";
    // The document passes, and the server saw not one request.
    EXPECT_TRUE(CheckWhole(document));
    EXPECT_EQ(requests.load(), 0);
}

} // namespace
} // namespace vantorel
