/*
 * Tests address text helpers: escaping bytes that are not valid UTF-8, telling script addresses as
 * a browser reads the scheme, which addresses a directory database may open or must refuse,
 * whether a page is on the submission page's host, and which addresses count as web addresses and
 * what their host is. It also checks that GuardCallback and CatchWorkerFailure catch any
 * exception, print on standard error which code stopped and why, and return the fallback or the
 * failure's text.
 */
#include "platform/AddressText.h"
#include "platform/CallbackGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantorel {
namespace {

TEST(AddressText, BytesOutsideUtf8AreEscaped) {
    struct Case {
        std::string address;
        std::string expected;
    };
    // Valid UTF-8, four-byte forms included, and existing %E9 escapes stay; every byte of a cut,
    // overlong, surrogate or out-of-range sequence becomes %XX, and so does a NUL byte, which the
    // length 23 keeps inside the string.
    const Case cases[] = {
        {"http://a.example/add.php?c=1&d=%E9#x", "http://a.example/add.php?c=1&d=%E9#x"},
        {"http://a.example/?q=caf\xC3\xA9", "http://a.example/?q=caf\xC3\xA9"},       // UTF-8 stays
        {"http://a.example/?q=caf\xE9", "http://a.example/?q=caf%E9"},                // Latin-1 byte
        {"http://a.example/?q=\xE2\x82", "http://a.example/?q=%E2%82"},               // cut sequence
        {"http://a.example/?q=\xC0\xAF", "http://a.example/?q=%C0%AF"},               // overlong form
        {"http://a.example/?q=\xED\xA0\x80", "http://a.example/?q=%ED%A0%80"},        // surrogate
        {"http://a.example/?q=\xF4\x90\x80\x80", "http://a.example/?q=%F4%90%80%80"}, // above U+10FFFF
        {"http://a.example/?q=\xF0\x9F\x98\x80", "http://a.example/?q=\xF0\x9F\x98\x80"},
        {std::string("http://a.example/?q=a\0b", 23), "http://a.example/?q=a%00b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeBytesOutsideUtf8(c.address), c.expected) << c.address;
    }
}

TEST(AddressText, ScriptAddressesAreToldAsABrowserReadsTheScheme) {
    // The scheme is matched without regard to case, after leading spaces or control bytes and with
    // tabs or newlines inside it dropped.
    for (const char* address : {"javascript:void(0)", "JavaScript:alert(1)", "  javascript:x", "\x01javascript:x",
                                "java\tscript:x", "jav\nascript:x"}) {
        EXPECT_TRUE(IsScriptAddress(address)) << address;
    }
    // A space inside the name, a missing colon, another scheme, the text later in the address and
    // a longer scheme name are all rejected.
    for (const char* address : {"", "javascript", "http://a.example/javascript:x", "vbscript:x", "java script:x",
                                "javascripts:x"}) {
        EXPECT_FALSE(IsScriptAddress(address)) << address;
    }
}

// A callback gives its fallback, a worker its failure's text; both say on
// standard error what stopped them.
TEST(CallbackGuard, AnExceptionIsReportedAndTheFallbackOrTheWorkersFailureGiven) {
    // Capture starts before the first guarded call and ends with GetCapturedStderr, so every line
    // printed in between is checked.
    testing::internal::CaptureStderr();
    // When the callable throws, the value form returns its fallback 7; when it does not, as with 3
    // below, it returns the callable's result.
    EXPECT_EQ(GuardCallback("the test's callback", 7, []() -> int { throw std::out_of_range("basic_string::substr"); }),
              7);
    bool ran = false;
    // The callable runs up to its throw; an exception not derived from std::exception is reported
    // as "an exception of unknown type".
    GuardCallback("the other callback", [&] {
        ran = true;
        throw 42;
    });
    EXPECT_EQ(GuardCallback("a quiet callback", 7, [] { return 3; }), 3);
    // A worker's failure comes back as the exception's text, the unknown-type text, or nullopt
    // when nothing was thrown.
    EXPECT_EQ(CatchWorkerFailure("the test's worker", [] { throw std::runtime_error("disk full"); }), "disk full");
    EXPECT_EQ(CatchWorkerFailure("the other worker", [] { throw 42; }), "an exception of unknown type");
    bool worked = false;
    EXPECT_EQ(CatchWorkerFailure("a quiet worker", [&] { worked = true; }), std::nullopt);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(worked);
    for (const char* line : {"the test's callback stopped: basic_string::substr",
                             "the other callback stopped: an exception of unknown type",
                             "the test's worker stopped: disk full",
                             "the other worker stopped: an exception of unknown type"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    }
    // Calls that do not throw print nothing.
    EXPECT_EQ(said.find("a quiet"), std::string::npos) << said;
}

TEST(AddressText, ADatabaseOpensOnlyWebAddressesAndTheProgramsPages) {
    // http and https in any case are opened, even after a leading space or with a tab inside the
    // scheme, as are the program's own vantorel pages.
    for (const char* address : {"http://dir.example/add", "HTTPS://dir.example/", " http://dir.example/", "ht\ttp://x/",
                                "vantorel://pages/start.html"}) {
        EXPECT_TRUE(IsOpenableDatabaseAddress(address)) << address;
    }
    for (const char* address : {"file:///etc/passwd", "FILE:///home/me/.ssh/id_rsa", " file:/etc/passwd",
                                "data:text/html,<form>", "javascript:alert(1)", "about:blank", "ftp://dir.example/",
                                "view-source:http://dir.example/", "blob:http://dir.example/x", "/etc/passwd",
                                "dir.example/add", ""}) {
        EXPECT_FALSE(IsOpenableDatabaseAddress(address)) << address;
        // Refused unless there is no scheme to refuse: those the engine itself cannot take.
        EXPECT_EQ(IsRefusedDatabaseAddress(address), !AddressScheme(address).empty()) << address;
    }
    EXPECT_FALSE(IsRefusedDatabaseAddress("http://dir.example/"));
    // The scheme is given in lower case after leading spaces are skipped; none is found in a bare
    // path or a host without a scheme.
    EXPECT_EQ(AddressScheme(" FILE:/x"), "file");
    EXPECT_EQ(AddressScheme("/etc/passwd"), "");
    EXPECT_EQ(AddressScheme("dir.example/add"), "");
}

TEST(AddressText, TheFillRunsOnlyOnTheSubmissionPagesHostOrItsWwwTwin) {
    struct Case {
        const char* submission;
        const char* page;
        bool fill;
    };
    const Case cases[] = {
        {"http://dir.example/add", "http://dir.example/add?step=2", true},
        {"http://dir.example/add", "https://dir.example:8443/form", true}, // the port does not count
        {"http://dir.example/add", "http://www.dir.example/add", true},
        {"http://www.dir.example/add", "http://dir.example/add", true},
        {"http://Dir.Example./add", "http://dir.example/", true},
        {"http://dir.example/add", "http://parked-domains.example/?d=dir.example", false},
        {"http://dir.example/add", "http://dir.example.evil.example/", false},
        {"http://dir.example/add", "http://sub.dir.example/", false},
        {"http://dir.example/add", "http://www2.dir.example/", false},
        {"http://127.0.0.1:8080/add", "http://localhost:8080/add", false},
        {"http://127.0.0.1:8080/add", "http://127.0.0.2:8080/add", false},
        {"http://dir.example/add", "about:blank", false},
        {"http://dir.example/add", "file:///etc/passwd", false},
        {"http://dir.example/add", "", false},
        {"", "about:blank", false},
        {"vantorel://pages/start.html", "vantorel://pages/guide.html", true},
        {"vantorel://pages/start.html", "http://dir.example/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSubmissionSite(c.submission, c.page), c.fill) << c.submission << " -> " << c.page;
    }
}

TEST(AddressText, OnlyWebAddressesGoToTheDesktopBrowserAndTheirHost) {
    struct Case {
        const char* address;
        bool web;
        const char* host;
    };
    // The host keeps its case as written and an IPv6 host its brackets, while user, password and
    // port are dropped; a host can be given even when the address is not a web address, as with
    // the space.
    const Case cases[] = {
        {"http://dir.example/add?x=1", true, "dir.example"},
        {"HTTPS://Dir.Example:8443/", true, "Dir.Example"},
        {"https://user:pw@dir.example#top", true, "dir.example"},
        {"http://[::1]:8080/submit", true, "[::1]"},
        {"http://127.0.0.1:5000", true, "127.0.0.1"},
        {"http:///path", false, ""},
        {"https://dir.example/a b", false, "dir.example"}, // a space is never passed on
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"mailto:me@dir.example", false, ""},
        {"ftp://dir.example/", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
        EXPECT_EQ(WebAddressHost(c.address), c.host) << c.address;
    }
    // The 21-byte address holds a NUL byte after the path, which keeps it from counting as a web
    // address.
    EXPECT_FALSE(IsWebAddress(std::string("http://dir.example/\0x", 21)));
}

} // namespace
} // namespace vantorel
