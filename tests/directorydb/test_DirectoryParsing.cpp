// What the parser accepts: encodings, entities, and documents built to harm.
#include "directorydb/CDirectoryDatabase.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "DirectoryDbTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>

namespace vantorel {
namespace {

using test::DirectoryDbTest;
using test::Messages;
using test::TempDir;

// Prepends the byte-order mark U+FEFF so the parser can tell the byte order. Each code unit is
// split into a high and a low byte, and big-endian writes the high byte first: U+00E9 becomes 0x00
// 0xE9 big-endian and 0xE9 0x00 little-endian.
std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : u"\uFEFF" + text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The same directory name is written in six encodings, and each time it must come back as UTF-8.
// The UTF-16 declaration names only "UTF-16", so the byte order comes from the mark that
// Utf16Bytes adds.
TEST_F(DirectoryDbTest, EncodingsFromTheDeclarationAreReadAsUtf8) {
    const std::u16string utf16 =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><directory name=\"\u00e9\u20ac\"/></r>";
    struct Case {
        const char* label;
        std::string bytes;
        const char* name;
    } const cases[] = {
        {"UTF-8", "<?xml version='1.0' encoding='UTF-8'?><r><directory name='\xC3\xA9\xE2\x82\xAC'/></r>",
         "\xC3\xA9\xE2\x82\xAC"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF<r><directory name='\xC3\xA9\xE2\x82\xAC'/></r>", "\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16LE", Utf16Bytes(utf16, false), "\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16BE", Utf16Bytes(utf16, true), "\xC3\xA9\xE2\x82\xAC"},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r><directory name='caf\xE9'/></r>", "caf\xC3\xA9"},
        {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r><directory name='\x80 \x93q\x94'/></r>",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The file at one path is overwritten for each case. Names() must then hold exactly one
        // name, so each LoadFile replaces the document loaded before rather than adding to it.
        test::WriteFileBytes(dir / "dirdata.xml", c.bytes);
        EXPECT_TRUE(db.LoadFile((dir / "dirdata.xml").string()));
        EXPECT_EQ(Names(), std::vector<std::string>{c.name});
    }
    // None of the six loads may record a message, including a warning about encoding.
    EXPECT_EQ(messages.Messages(), Messages{});
}

TEST_F(DirectoryDbTest, InternalEntitiesAreResolved) {
    LoadXml(R"(<!DOCTYPE r [
          <!ENTITY site "example.com">
          <!ENTITY url "http://&site;/add?c=CAT">
          <!ENTITY more '<directory name="From entity" onsubmit="thanks"/>'>
        ]>
        <r>
          <directory name="&site;" submiturl="&url;">
            <variable name="CAT"><cond value="&site;"/></variable>
          </directory>
          &more;
        </r>)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"example.com", "From entity"}));
    EXPECT_EQ(db.GetDirectorySubmitPage("example.com", "", ""), "http://example.com/add?c=example.com");
    EXPECT_EQ(db.GetDirectoryOnSubmit("From entity"), "thanks");
    EXPECT_EQ(messages.Messages(), Messages{});
}

// External entities and DTDs are never read: a file they point at stays
// unread, whatever it holds.
TEST_F(DirectoryDbTest, ExternalEntitiesAndDtdsAreNotRead) {
    TempDir dir;
    const std::string secret = (dir / "secret.xml").string();
    const std::string dtd = (dir / "r.dtd").string();
    // The secret file is itself a valid directory element, so reading it would show up as a
    // directory named "leaked".
    test::WriteFileBytes(secret, "<directory name='leaked' onsubmit='leaked'/>");
    // If this DTD were read, its ATTLIST would give every directory the default onsubmit "leaked"
    // and would declare `leak`.
    test::WriteFileBytes(dtd, "<!ATTLIST directory onsubmit CDATA 'leaked'>\n<!ENTITY leak 'leaked'>");

    const std::string inContent =
        "<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + secret + "'>]><r><directory name='a'/>&e;</r>";
    // The unread external entity in content is dropped, and the load still succeeds with only "a".
    EXPECT_TRUE(db.LoadFromMemory(inContent));
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});

    const std::string viaDtd = "<!DOCTYPE r SYSTEM 'file://" + dtd + "'><r><directory name='a'/></r>";
    EXPECT_TRUE(db.LoadFromMemory(viaDtd));
    // No default attribute arrives from the unread DTD, so the lookup returns empty and records
    // kOnSubmitError. The Clear call empties the recorder so that the later checks start from
    // nothing.
    EXPECT_EQ(db.GetDirectoryOnSubmit("a"), "");
    EXPECT_EQ(messages.Messages(), Messages{test::kOnSubmitError});
    messages.Clear();

    const std::string viaParameterEntity =
        "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + dtd + "'> %p;]><r><directory name='&leak;'/></r>";
    // Had the parameter entity been read, `leak` would be declared and the
    // document would load with a directory named "leaked".
    EXPECT_FALSE(db.LoadFromMemory(viaParameterEntity));
    // The failed load also removes the document "a" that loaded before, leaving no directories.
    EXPECT_EQ(Names(), std::vector<std::string>{});

    // An external entity in an attribute is not well formed.
    const std::string inAttribute =
        "<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + secret + "'>]><r><directory name='&e;'/></r>";
    EXPECT_FALSE(db.LoadFromMemory(inAttribute));
    EXPECT_EQ(Names(), std::vector<std::string>{});
    // Loads rejected as not well formed record no message, unlike the missing onsubmit above.
    EXPECT_EQ(messages.Messages(), Messages{});
}

// Both the external DTD and the external entity point at a local server that counts every request
// to any path. The load must succeed without a single request reaching it.
TEST_F(DirectoryDbTest, NothingIsFetchedFromTheNetwork) {
    test::TestHttpServer server;
    // The counter is atomic because the handler runs on the server's threads while the test thread
    // reads it.
    std::atomic<int> requests{0};
    server.Server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("<!ENTITY e 'leaked'>", "application/xml-dtd");
    });
    server.Start();
    const std::string xml = "<!DOCTYPE r SYSTEM '" + server.Url("/r.dtd") + "' [<!ENTITY x SYSTEM '" +
                            server.Url("/x.xml") + "'>]><r><directory name='a'/>&x;</r>";
    EXPECT_TRUE(db.LoadFromMemory(xml));
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    server.Stop();
    EXPECT_EQ(requests.load(), 0);
}

// ru_maxrss is a high-water mark, in kilobytes on Linux, that never falls. Callers therefore
// compare two readings. The return value of getrusage is not checked, so a failed call yields 0
// from the zeroed struct.
long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// lol0 is "lol" and each lolN holds ten references to lol(N-1). lol9 therefore expands to 10^9
// copies, or 3,000,000,000 characters, from a prologue of a few hundred bytes. The body argument
// supplies the root element.
std::string BillionLaughs(const std::string& body) {
    std::string xml = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY lol0 'lol'>";
    for (int level = 1; level <= 9; ++level) {
        std::string refs;
        for (int i = 0; i < 10; ++i) {
            refs += "&lol" + std::to_string(level - 1) + ";";
        }
        xml += "<!ENTITY lol" + std::to_string(level) + " '" + refs + "'>";
    }
    return xml + "]>" + body;
}

// Declares one entity, `big`, and repeats the body that references it `copies` times. A 1 MiB
// entity referenced 2000 times expands to about 2 GiB. The 21-byte directory element times 1000,
// referenced 2000 times, makes 42,000,000 bytes and 2,000,000 directories.
std::string RepeatedEntity(const std::string& entity, const std::string& body, int copies) {
    std::string xml = "<!DOCTYPE r [<!ENTITY big '" + entity + "'>]><r>";
    for (int i = 0; i < copies; ++i) {
        xml += body;
    }
    return xml + "</r>";
}

// Entity expansion is bounded: documents that expand to gigabytes fail to
// load like any document that is not well formed, without using much memory.
TEST_F(DirectoryDbTest, DocumentsThatAmplifyDoNotLoad) {
    std::string directories;
    for (int i = 0; i < 1000; ++i) {
        directories += "<directory name=\"d\"/>";
    }
    struct Case {
        const char* label;
        std::string xml;
    } const cases[] = {
        {"nested entities in an attribute", BillionLaughs("<r><directory name='&lol9;'/></r>")},
        {"nested entities in content", BillionLaughs("<r><directory name='a'>&lol9;</directory></r>")},
        {"nested entities where directories stand", BillionLaughs("<r>&lol9;</r>")},
        {"one large entity in many attributes",
         RepeatedEntity(std::string(1 << 20, 'x'), "<directory name='d' onsubmit='&big;'/>", 2000)},
        {"many directories in an entity, many times", RepeatedEntity(directories, "&big;", 2000)},
    };
    const long before = PeakResidentKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(db.LoadFromMemory(c.xml));
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
    EXPECT_EQ(messages.Messages(), Messages{});
    // Peak memory across all five cases may grow by at most 200 * 1024 KB, that is 200 MiB.
    EXPECT_LT(PeakResidentKilobytes() - before, 200 * 1024);
}

} // namespace
} // namespace vantorel
