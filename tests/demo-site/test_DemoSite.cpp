/*
 * Starts a local demo web site before each test and checks it over real HTTP. Its submission pages
 * must carry the form fields each demo directory names, and its answer pages must echo posted
 * fields HTML-escaped and record each submission. Latin-1, slow and streamed answers must behave
 * as each test states, and the directory databases it serves or writes must be signed, well formed
 * and loadable by CDirectoryDatabase. Each test sends requests through a fresh httplib client on
 * the site's port, then inspects what the site recorded through Submissions, RequestCount,
 * WaitForSubmissions and ClearRecords. The libxml2 helpers near the end parse the written database
 * so its attributes can be compared with DemoDirectories().
 */
#include "automation/FillPlan.h"
#include "demo-site/DemoSite.h"
#include "demo-site/DemoUpdateKey.h"
#include "directorydb/CDirectoryDatabase.h"
#include "support/TempDir.h"
#include "support/RecordingUserMessages.h"
#include "update/MinisignSignature.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace vantorel::demo {
namespace {

using namespace std::chrono_literals;

// Each test owns its own DemoSite, started in SetUp without a port, so clients connect to whatever
// Port() then reports rather than to a fixed number.
class DemoSiteTest : public ::testing::Test {
protected:
    void SetUp() override { m_site.Start(); }

    // Returns a new client on each call, so concurrent requests from different threads never share
    // one; the 30 s read timeout bounds how long a test can hang on an answer that never comes.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", m_site.Port());
        client.set_read_timeout(30, 0);
        return client;
    }

    // A submission page's path with every variable at its default.
    static std::string DefaultPath(const DemoDirectory& directory) {
        std::string path = directory.submitPath;
        // Only the first %section% is replaced, and 9 is the length of "%section%". A path such as
        // "/plain/%section%/submit.html" becomes "/plain/general/submit.html"; a path without the
        // marker is returned unchanged.
        if (const auto at = path.find("%section%"); at != std::string::npos) {
            path.replace(at, 9, "general");
        }
        return path;
    }

    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        // Counts non-overlapping matches, because the search resumes after the end of each match:
        // "aa" is found once in "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++count;
        }
        return count;
    }

    DemoSite m_site;
};

TEST_F(DemoSiteTest, EverySubmissionPageHoldsTheElementsItsItemsName) {
    for (const DemoDirectory& directory : DemoDirectories()) {
        SCOPED_TRACE(directory.name);
        const auto response = Client().Get(DefaultPath(directory));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(response->body.find("<form id=\"submission\""), std::string::npos);
        for (const DemoItem& item : directory.items) {
            // EXPECT_GT against the index means an item with index n must appear at least n+1
            // times. An item with index 2 therefore needs three fields of that name on the page.
            EXPECT_GT(Count(response->body, "name=\"" + item.name + "\""), static_cast<std::size_t>(item.index))
                << item.name;
        }
    }
}

TEST_F(DemoSiteTest, PlainPageShowsItsSectionAndAnswerKind) {
    const auto page = Client().Get("/plain/computers-software/submit.html?answer=cafe");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("value=\"computers-software\""), std::string::npos);
    EXPECT_NE(page->body.find("action=\"/answer/cafe\""), std::string::npos);
    // %3Cscript%3E is the URL-encoded form of a script tag. An answer kind the page does not
    // accept falls back to the ok action and is never echoed raw into the page.
    const auto other = Client().Get("/plain/general/submit.html?answer=%3Cscript%3E");
    ASSERT_TRUE(other);
    EXPECT_NE(other->body.find("action=\"/answer/ok\""), std::string::npos);
    EXPECT_EQ(other->body.find("<script>"), std::string::npos);
    // A section holding characters outside the accepted set gets a 404 rather than a page built
    // from it.
    const auto badSection = Client().Get("/plain/a%3Cb/submit.html");
    ASSERT_TRUE(badSection);
    EXPECT_EQ(badSection->status, 404);
}

TEST_F(DemoSiteTest, AnswerEchoesWhatWasPostedEscapedAndRecordsIt) {
    const std::string nasty = "<script>alert('x')</script> & \"quoted\"";
    // The title holds all five characters HTML escaping must handle, the url holds an ampersand
    // inside a query, and the description holds a newline that must come back unchanged.
    const httplib::Params posted = {
        {"url", "http://example.org/?a=1&b=2"}, {"title", nasty}, {"description", "Caf\xC3\xA9\nline two"}};
    const auto response = Client().Post("/answer/ok", posted);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    const std::string& body = response->body;
    EXPECT_NE(body.find(kSuccessText), std::string::npos);
    EXPECT_EQ(body.find("<script>"), std::string::npos);
    // The single quote is expected as &#39;, so escaping covers <, >, &, the double quote and the
    // apostrophe.
    EXPECT_NE(body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;quoted&quot;"), std::string::npos);
    EXPECT_NE(body.find("http://example.org/?a=1&amp;b=2"), std::string::npos);
    EXPECT_NE(body.find("Caf\xC3\xA9\nline two"), std::string::npos);

    // A zero wait suffices because the submission is already recorded by the time its answer has
    // been received.
    ASSERT_TRUE(m_site.WaitForSubmissions(1, 0ms));
    const auto submissions = m_site.Submissions();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].path, "/answer/ok");
    EXPECT_EQ(submissions[0].method, "POST");
    // Recorded fields keep the raw posted values, not the escaped text shown in the page.
    EXPECT_EQ(submissions[0].Field("title"), nasty);
    EXPECT_EQ(submissions[0].Field("url"), "http://example.org/?a=1&b=2");
    EXPECT_EQ(submissions[0].Field("description"), "Caf\xC3\xA9\nline two");
    // A field that was not posted is absent rather than present and empty.
    EXPECT_FALSE(submissions[0].HasField("email"));
}

TEST_F(DemoSiteTest, OnlyTheAcceptingAnswersHoldTheirSuccessText) {
    const auto ok = Client().Post("/answer/ok", httplib::Params{});
    const auto rejected = Client().Post("/answer/rejected", httplib::Params{});
    const auto cafe = Client().Get("/answer/cafe?url=x");
    ASSERT_TRUE(ok && rejected && cafe);
    EXPECT_NE(ok->body.find(kSuccessText), std::string::npos);
    EXPECT_EQ(rejected->body.find(kSuccessText), std::string::npos);
    EXPECT_EQ(rejected->body.find(kCafeSuccessText), std::string::npos);
    EXPECT_NE(cafe->body.find(kCafeSuccessText), std::string::npos);
    // Every answer path records a submission whatever its outcome, in arrival order. The third is
    // therefore the GET to cafe, with its query parameter recorded as a field.
    const auto submissions = m_site.Submissions();
    ASSERT_EQ(submissions.size(), 3u);
    EXPECT_EQ(submissions[2].method, "GET");
    EXPECT_EQ(submissions[2].Field("url"), "x");
}

TEST_F(DemoSiteTest, Latin1AnswersHoldTheirTextInLatin1AndDeclareIt) {
    const std::string latin1Text = "Merci, votre site a \xE9t\xE9 ajout\xE9";
    struct Case {
        const char* kind;
        const char* contentType;
        bool metaInPage;
    };
    for (const Case& c :
         {Case{"latin1", "text/html; charset=ISO-8859-1", false}, Case{"latin1-meta", "text/html", true}}) {
        SCOPED_TRACE(c.kind);
        const auto form = Client().Get(std::string("/plain/general/submit.html?answer=") + c.kind);
        ASSERT_TRUE(form);
        EXPECT_NE(form->body.find(std::string("action=\"/answer/") + c.kind + "\""), std::string::npos);
        const auto answer = Client().Post(std::string("/answer/") + c.kind, httplib::Params{{"url", "x"}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.contentType);
        // The body must carry the Latin-1 bytes themselves, and no part of it may mention utf-8.
        EXPECT_NE(answer->body.find(latin1Text), std::string::npos);
        EXPECT_EQ(answer->body.find(kLatin1SuccessText), std::string::npos);
        EXPECT_EQ(answer->body.find("utf-8"), std::string::npos);
        EXPECT_EQ(answer->body.find("charset=iso-8859-1\">") != std::string::npos, c.metaInPage);
    }
    // Only the two answer posts count; the form GETs are page requests, not submissions.
    EXPECT_EQ(m_site.Submissions().size(), 2u);
}

TEST_F(DemoSiteTest, MultipartPostsAreRecordedToo) {
    const httplib::MultipartFormDataItems items = {{"title", "A <b>title</b>", "", ""}};
    // Multipart bodies are handled like url-encoded ones: the field is echoed escaped and recorded
    // raw.
    const auto response = Client().Post("/answer/ok", items);
    ASSERT_TRUE(response);
    EXPECT_NE(response->body.find("A &lt;b&gt;title&lt;/b&gt;"), std::string::npos);
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    EXPECT_EQ(m_site.Submissions()[0].Field("title"), "A <b>title</b>");
}

// Both databases are served with a signature by the site's own key, which
// the program verifies as it verifies the maintainers'.
TEST_F(DemoSiteTest, DatabasesAreServedSignedWithTheDemoKey) {
    // VerifyMinisign returns an empty string when the signature matches and a non-empty message
    // otherwise, as the two checks below rely on.
    const std::string publicKey = DemoUpdateKey().PublicKeyLine();
    for (const std::string path : {"/dirdata.xml", "/dirdata-damaged.xml"}) {
        const auto database = Client().Get(path.c_str());
        const auto signature = Client().Get((path + ".minisig").c_str());
        ASSERT_TRUE(database && signature) << path;
        EXPECT_EQ(signature->status, 200) << path;
        EXPECT_EQ(VerifyMinisign(database->body, signature->body, publicKey), "") << path;
        // Appending one byte must make verification fail, which proves the empty result above is
        // not an unconditional pass.
        EXPECT_NE(VerifyMinisign(database->body + " ", signature->body, publicKey), "") << path;
    }
    // The served bytes are exactly the string DirdataXml() returns.
    EXPECT_EQ(Client().Get("/dirdata.xml")->body, m_site.DirdataXml());
}

TEST_F(DemoSiteTest, CountsRequestsByPath) {
    ASSERT_TRUE(Client().Get("/"));
    ASSERT_TRUE(Client().Get("/?x=1"));
    const auto missing = Client().Get("/no/such/page");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // Requests are counted by path without the query, so "/" and "/?x=1" both count for "/". A 404
    // is counted too, and ClearRecords resets the total to zero.
    EXPECT_EQ(m_site.RequestCount("/"), 2u);
    EXPECT_EQ(m_site.RequestCount("/no/such/page"), 1u);
    EXPECT_EQ(m_site.RequestCount("/answer/ok"), 0u);
    EXPECT_EQ(m_site.TotalRequestCount(), 3u);
    m_site.ClearRecords();
    EXPECT_EQ(m_site.TotalRequestCount(), 0u);
}

TEST_F(DemoSiteTest, ASlowAnswerHoldsUpNoOtherRequestAndStopCutsItShort) {
    // The site answers requests concurrently: while one POST sleeps for 30000 ms, five page
    // requests still succeed. Stop then cuts the sleeping answer short, so it never returns 200.
    std::atomic<bool> slowAnswered{false};
    // Written by the thread and read only after join, so unlike slowAnswered it needs no atomic.
    int slowStatus = 0;
    std::thread slow([&] {
        const auto response = Client().Post("/slow/answer?delay=30000", httplib::Params{{"url", "x"}});
        slowStatus = response ? response->status : -1;
        slowAnswered = true;
    });
    // The slow submission is recorded when it arrives, before it is answered.
    ASSERT_TRUE(m_site.WaitForSubmissions(1, 10s));
    // Each page request must succeed while the slow answer is still pending.
    for (int i = 0; i < 5; ++i) {
        const auto page = Client().Get("/twoforms/submit.html");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
    }
    EXPECT_FALSE(slowAnswered);
    m_site.Stop();
    slow.join();
    // The result is -1 when the connection broke, and any status other than 200 also passes.
    EXPECT_NE(slowStatus, 200);
}

TEST_F(DemoSiteTest, DelayedAnswerComesWhole) {
    // A short delay still yields the complete answer, including the escaped title.
    const auto response = Client().Post("/slow/answer?delay=200", httplib::Params{{"title", "<t>"}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_NE(response->body.find(kSuccessText), std::string::npos);
    EXPECT_NE(response->body.find("&lt;t&gt;"), std::string::npos);
}

// With stream=1 the answer arrives in at least two chunks, and the first holds no success text. A
// reader that looks only at the first chunk therefore cannot see success early.
TEST_F(DemoSiteTest, StreamedAnswerSendsItsSuccessTextLast) {
    std::vector<std::string> parts;
    httplib::Client client = Client();
    httplib::Request request;
    request.method = "GET";
    request.path = "/slow/answer?delay=300&stream=1&url=x";
    // Stores each chunk as it arrives; returning true tells httplib to keep receiving.
    request.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
        parts.emplace_back(data, length);
        return true;
    };
    const auto response = client.send(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts.front().find(kSuccessText), std::string::npos);
    std::string whole;
    for (const std::string& part : parts) {
        whole += part;
    }
    EXPECT_NE(whole.find(kSuccessText), std::string::npos);
    EXPECT_NE(whole.find("</html>"), std::string::npos);
}

// Deleter that lets unique_ptr release a parsed document with libxml's own free function.
struct XmlDocFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Returns the attribute's text, or an empty string when it is absent. xmlGetProp hands back an
// allocated copy, which the unique_ptr releases with xmlFree.
std::string Attribute(xmlNode* node, const char* name) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)),
                                                      xmlFree);
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

// Collects only direct element children with exactly this name, in document order; text, comments
// and deeper nodes are skipped.
std::vector<xmlNode*> Children(xmlNode* parent, const std::string& name) {
    std::vector<xmlNode*> nodes;
    for (xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

TEST_F(DemoSiteTest, WrittenDirdataIsWellFormedAndPointsAtTheSite) {
    test::TempDir folder;
    m_site.WriteDirdata(folder / "dirdata.xml");
    // No temporary .part file may remain next to the written database.
    EXPECT_FALSE(std::filesystem::exists(folder / "dirdata.xml.part"));
    const std::string bytes = test::ReadFileBytes(folder / "dirdata.xml");
    EXPECT_EQ(bytes, m_site.DirdataXml());
    EXPECT_NE(bytes.find("<!--\n  EXAMPLE directory database"), std::string::npos);

    std::unique_ptr<xmlDoc, XmlDocFree> document(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "dirdata.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(document);
    xmlNode* root = xmlDocGetRootElement(document.get());
    ASSERT_STREQ(reinterpret_cast<const char*>(root->name), "r");
    const auto directories = Children(root, "directory");
    ASSERT_EQ(directories.size(), DemoDirectories().size());
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const DemoDirectory& expected = DemoDirectories()[i];
        EXPECT_EQ(Attribute(directories[i], "name"), expected.name);
        // submiturl is the site's absolute URL of the raw submitPath, with any %section% still in
        // it; the database resolves that marker later.
        EXPECT_EQ(Attribute(directories[i], "submiturl"), m_site.Url(expected.submitPath));
        EXPECT_EQ(Attribute(directories[i], "onsubmit"), expected.successText);
        const auto items = Children(directories[i], "item");
        ASSERT_EQ(items.size(), expected.items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(Attribute(items[k], "name"), expected.items[k].name);
            EXPECT_EQ(Attribute(items[k], "value"), expected.items[k].value); // line breaks survive
            EXPECT_EQ(Attribute(items[k], "index"), std::to_string(expected.items[k].index));
        }
    }
    // Looked up by attribute to show that a name with an apostrophe survives writing and parsing.
    const auto apostrophe = std::find_if(directories.begin(), directories.end(),
                                         [](xmlNode* node) { return Attribute(node, "name") == "Demo Joe's Links"; });
    EXPECT_NE(apostrophe, directories.end());

    const auto served = Client().Get("/dirdata.xml");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, bytes);
}

// The program's own database reads the written file as the demo needs it: every
// directory listed, addresses resolved per category, items in order, no message.
TEST_F(DemoSiteTest, WrittenDirdataLoadsIntoTheDirectoryDatabase) {
    test::TempDir folder;
    m_site.WriteDirdata(folder / "dirdata.xml");
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    ASSERT_TRUE(database.LoadFile((folder / "dirdata.xml").string()));

    std::vector<std::string> names;
    ASSERT_TRUE(database.GetDirectoryNames(names));
    std::vector<std::string> expectedNames;
    for (const DemoDirectory& directory : DemoDirectories()) {
        expectedNames.push_back(directory.name);
        EXPECT_EQ(database.GetDirectoryOnSubmit(directory.name), directory.successText);
        // Category Science with no subcategory must resolve to the same address DefaultPath gives,
        // the general section.
        const std::string address = database.GetDirectorySubmitPage(directory.name, "Science", "");
        EXPECT_EQ(address, m_site.Url(DefaultPath(directory)));
        // Strips the base URL, because the client is already bound to host and port and needs only
        // the path.
        const auto page = Client().Get(address.substr(m_site.BaseUrl().size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200) << address;
    }
    EXPECT_EQ(names, expectedNames);

    // Computers with Software resolves to the computers-software section, and Arts with Painting
    // to the arts section.
    EXPECT_EQ(database.GetDirectorySubmitPage(kPlainDirectory, "Computers", "Software"),
              m_site.Url("/plain/computers-software/submit.html"));
    EXPECT_EQ(database.GetDirectorySubmitPage(kApostropheDirectory, "Arts", "Painting"),
              m_site.Url("/plain/arts/submit.html"));

    CProfile profile;
    profile.m_strUrl = "http://example.org/";
    profile.m_strCategory = "Computers";
    profile.m_strFirstName = "Ada";
    profile.m_strLastName = "Lovelace";
    // BuildFillPlan turns the plain directory's items and the profile into 8 steps. The url comes
    // from the profile, the owner joins first and last name, and catid resolves to 12 for
    // Computers.
    const FillPlan plan = BuildFillPlan(database, kPlainDirectory, profile);
    ASSERT_EQ(plan.size(), 8u);
    EXPECT_EQ(plan[0], (FillStep{"url", 0, "http://example.org/"}));
    EXPECT_EQ(plan[5], (FillStep{"owner", 0, "Ada Lovelace"}));
    EXPECT_EQ(plan[6], (FillStep{"catid", 0, "12"}));
    const FillPlan textarea = BuildFillPlan(database, kTextareaDirectory, profile);
    ASSERT_EQ(textarea.size(), 4u);
    // Profile fields left empty come out empty, so the contact line ends in a pair of empty angle
    // brackets.
    EXPECT_EQ(textarea[2].value, "\n\nContact: Ada Lovelace <>");
    EXPECT_TRUE(messages.Messages().empty());
}

// The damaged copy lists every example directory as the demo's database does,
// then the damaged ones, whose pages lost a field, have no form, are parked or
// are gone.
TEST_F(DemoSiteTest, TheDamagedCopyAddsPagesThatWentWrong) {
    test::TempDir folder;
    m_site.WriteDamagedDirdata(folder / "dirdata.xml");
    const std::string bytes = test::ReadFileBytes(folder / "dirdata.xml");
    EXPECT_EQ(bytes, m_site.DamagedDirdataXml());
    const std::string intact = m_site.DirdataXml();
    // Takes the intact database's directory list, from "<r>\n" up to but not including "</r>",
    // which must appear unchanged inside the damaged copy.
    const std::size_t directoriesStart = intact.find("<r>\n");
    const std::size_t directoriesEnd = intact.rfind("</r>");
    EXPECT_NE(bytes.find(intact.substr(directoriesStart, directoriesEnd - directoriesStart)), std::string::npos);
    const auto served = Client().Get("/dirdata-damaged.xml");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, bytes);

    struct Page {
        const char* name;
        int status;
        bool form;
        const char* shows;
    };
    // Entries are in the same order as DamagedDirectories(). Each gives the page's expected
    // status, whether it has a form, and a text it must show.
    const Page pages[] = {
        {kLostFieldDirectory, 200, true, "name=\"description\""},
        {kClosedDirectory, 200, false, "takes no new sites"},
        {kParkedDirectory, 200, true, "This domain is for sale"},
        {kGoneDirectory, 404, false, "Not Found"},
    };
    ASSERT_EQ(DamagedDirectories().size(), std::size(pages));
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const DemoDirectory& directory = DamagedDirectories()[i];
        EXPECT_EQ(directory.name, pages[i].name);
        EXPECT_NE(bytes.find("submiturl=\"" + m_site.Url(directory.submitPath) + "\""), std::string::npos);
        const auto page = Client().Get(directory.submitPath);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, pages[i].status) << directory.name;
        EXPECT_EQ(page->body.find("<form") != std::string::npos, pages[i].form) << directory.name;
        EXPECT_NE(page->body.find(pages[i].shows), std::string::npos) << directory.name;
        // None of the damaged pages offers a title field.
        EXPECT_EQ(page->body.find("name=\"title\""), std::string::npos) << directory.name;
    }
}

TEST_F(DemoSiteTest, StartTwiceOrOnAPortInUseFails) {
    // Starting a site that is already running throws, and so does a second site on the same port;
    // Stop may then be called twice.
    EXPECT_THROW(m_site.Start(), std::runtime_error);
    DemoSite other;
    EXPECT_THROW(other.Start(m_site.Port()), std::runtime_error);
    m_site.Stop();
    m_site.Stop();
}

TEST(DemoSiteFiles, WritingIntoAMissingFolderThrowsAndLeavesNothing) {
    test::TempDir folder;
    DemoSite site;
    EXPECT_THROW(site.WriteDirdata(folder / "missing" / "dirdata.xml"), std::runtime_error);
    // The failed write leaves nothing in the folder, neither partial nor final.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
} // namespace vantorel::demo
