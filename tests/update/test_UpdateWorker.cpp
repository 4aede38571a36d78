/*
 * Tests RunUpdate end to end against a local HTTP server: the download, its checks and the install
 * into the database folder. Each test starts from kOldDatabase in a fresh temporary folder, serves
 * a document and usually its signature, and checks the UpdateOutcome; a refused update must leave
 * the old database and no other file. Gates hold server handlers at known points, so that an
 * answer can stall or be split; TearDown opens every gate before stopping the server so that no
 * handler stays blocked. The cases cover HTTP status, HTML markers, the XML's shape, signatures,
 * size and time limits, redirects, cancelling and the signed timestamp kept in dirdata.timestamp.
 */
#include "update/UpdateWorker.h"

#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using test::Gate;

// The database every test starts from; ExpectDatabaseUntouched compares against it byte for byte.
const std::string kOldDatabase = "<r><directory name='Old' submiturl='http://old.example/'/></r>\n";

class UpdateWorkerTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder holding only this database.
    void SetUp() override { test::WriteFileBytes(DatabasePath(), kOldDatabase); }

    fs::path DatabasePath() const { return m_folder / "dirdata.xml"; }

    // A stall time-out no answer of a busy machine's server comes near: a
    // download that goes well never ends by it.
    UpdateParameters Parameters(const std::string& url) const {
        return test::TestParameters(url, DatabasePath(), std::chrono::seconds(120));
    }
    // For the tests of a stall, which should end quickly.
    UpdateParameters StallingParameters(const std::string& url) const {
        return test::TestParameters(url, DatabasePath(), std::chrono::seconds(1));
    }

    // Serves body at path with the given status and type, serves its signature too, and starts the
    // server.
    void StartServing(const std::string& path, const std::string& body, int status = 200,
                      const char* type = "application/xml") {
        // The handler captures by value, so it does not depend on the caller's strings.
        m_server.Server().Get(path, [=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, type);
        });
        test::ServeSignature(m_server.Server(), path, body);
        m_server.Start();
    }

    // The database as it was, and nothing else in its folder.
    void ExpectDatabaseUntouched(const std::string& context = {}) const {
        EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase) << context;
        EXPECT_EQ(test::FolderEntries(m_folder.Path()), std::set<std::string>{"dirdata.xml"}) << context;
    }

    // Opened before the server stops, so no handler is left waiting on one.
    void TearDown() override {
        m_release.Open();
        m_requested.Open();
        m_firstChunkArrived.Open();
        m_server.Stop();
    }

    test::TempDir m_folder;
    Gate m_release;           // holds a stalling answer back
    Gate m_requested;         // opened by a handler once the request has come
    Gate m_firstChunkArrived; // opened by the test once the first chunk is in
    test::TestHttpServer m_server;
    // Set by the trickle test to end its endless answer.
    std::atomic<bool> m_stopTrickle{false};
};

// Compares failures by name, so a mismatch prints readable names; the detail is added for context.
void ExpectFailure(const UpdateOutcome& report, UpdateFailure failure, const std::string& context = {}) {
    EXPECT_EQ(report.result, UpdateOutcome::NotRetrieved) << context;
    EXPECT_STREQ(UpdateFailureName(report.failure), UpdateFailureName(failure)) << context << ": " << report.detail;
}

TEST_F(UpdateWorkerTest, InstallsTheDocumentByteForByteAndPrivate) {
    const std::string database = test::MakeDatabase(200); // many chunks
    std::string userAgent, method;
    m_server.Server().Get("/updates/dirdata.xml", [&](const httplib::Request& request, httplib::Response& response) {
        userAgent = request.get_header_value("User-Agent");
        method = request.method;
        response.set_content(database, "application/xml");
    });
    test::ServeSignature(m_server.Server(), "/updates/dirdata.xml", database);
    m_server.Start();
    // A database an earlier version left readable by others.
    ::chmod(DatabasePath().c_str(), 0644);

    std::uint64_t lastReceived = 0;
    std::optional<std::uint64_t> lastTotal;
    UpdateParameters parameters = Parameters(m_server.Url("/updates/dirdata.xml"));
    // Progress must never go backwards; the last call's values are kept to compare with the
    // document's size.
    parameters.onProgress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
    };
    const UpdateOutcome report = RunUpdate(parameters);

    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
    // Beside it, only its signed timestamp (AnOlderOrAnotherDatabaseDoesNotReplaceTheInstalledOne).
    EXPECT_EQ(test::FolderEntries(m_folder.Path()), (std::set<std::string>{"dirdata.timestamp", "dirdata.xml"}));
    // The request carries a fixed browser-like User-Agent and uses GET.
    EXPECT_EQ(userAgent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)");
    EXPECT_EQ(method, "GET");
    EXPECT_EQ(lastReceived, database.size());
    // The total is known because set_content sends a Content-Length.
    EXPECT_EQ(lastTotal, std::optional<std::uint64_t>(database.size()));
    struct stat status {};
    ASSERT_EQ(::stat(DatabasePath().c_str(), &status), 0);
    // The install makes the file 0600, although the file it replaced was 0644.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "a data file is private";
}

TEST_F(UpdateWorkerTest, AddressWithoutSchemeIsAnHttpAddress) {
    StartServing("/db.xml", "<r/>");
    const std::string url = "127.0.0.1:" + std::to_string(m_server.Port()) + "/db.xml";
    EXPECT_EQ(RunUpdate(Parameters(url)).result, UpdateOutcome::Installed);
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), "<r/>");
}

struct RefusedAnswer {
    const char* name;
    int status;
    std::string body;
    const char* type;
    // The failure this answer must end with.
    UpdateFailure failure;
};

TEST_F(UpdateWorkerTest, RefusedAnswersLeaveTheDatabaseAsItWas) {
    // The order of the checks: an error status wins over the body, a lowercase or capital html tag
    // refuses even a valid database, and a mixed-case page is caught only by the XML check.
    const RefusedAnswer answers[] = {
        {"404 error page", 404, "<html><body>Not Found</body></html>", "text/html", UpdateFailure::HttpStatus},
        {"404 with a database body", 404, "<r/>", "application/xml", UpdateFailure::HttpStatus},
        {"500 error", 500, "<r/>", "application/xml", UpdateFailure::HttpStatus},
        {"200 HTML page", 200, "<HTML><BODY>Moved</BODY></HTML>", "text/html", UpdateFailure::HtmlPage},
        {"HTML tag inside a valid database", 200, "<r><!-- <html> --></r>", "application/xml", UpdateFailure::HtmlPage},
        {"mixed-case HTML page", 200, "<!DOCTYPE html><Html><body>Error</body></Html>", "text/html",
         UpdateFailure::NotDirectoryDatabase},
        {"not XML", 200, "Service temporarily unavailable", "text/plain", UpdateFailure::NotDirectoryDatabase},
        {"XML with another root", 200, "<database><directory name='x'/></database>", "application/xml",
         UpdateFailure::NotDirectoryDatabase},
        {"empty body", 200, "", "application/xml", UpdateFailure::NotDirectoryDatabase},
        {"unterminated database", 200, "<r><directory name='a'>", "application/xml",
         UpdateFailure::NotDirectoryDatabase},
    };
    int index = 0;
    for (const RefusedAnswer& answer : answers) {
        // Each answer has its own path, /0, /1 and so on, all on one server started once; answer
        // is captured by reference, as the array outlives every request.
        m_server.Server().Get("/" + std::to_string(index), [&answer](const httplib::Request&, httplib::Response& r) {
            r.status = answer.status;
            r.set_content(answer.body, answer.type);
        });
        // A signature is served beside each answer, so a missing signature is not what refuses it.
        test::ServeSignature(m_server.Server(), "/" + std::to_string(index), answer.body);
        ++index;
    }
    m_server.Start();
    index = 0;
    for (const RefusedAnswer& answer : answers) {
        // index counts again from 0, so each run fetches the path its answer was set up at.
        const UpdateOutcome report = RunUpdate(Parameters(m_server.Url("/" + std::to_string(index++))));
        ExpectFailure(report, answer.failure, answer.name);
        ExpectDatabaseUntouched(answer.name);
    }
}

// A database whose HTML tag sits across the border between the first two
// 4095-byte chunks. The server sends the first chunk and holds the rest back
// until the worker has received it, so the tag also spans two deliveries.
class SplitTagTest : public UpdateWorkerTest {
protected:
    // Sends the first 4095 bytes and waits until the worker reports at least that many received
    // before sending the rest, so the tag cannot arrive in one read.
    UpdateOutcome Download(const std::string& document) {
        const std::size_t border = 4095;
        m_server.Server().Get("/split.xml", [&, document](const httplib::Request&, httplib::Response& response) {
            // document is copied into both lambdas; the gate is reached through the captured this.
            response.set_chunked_content_provider("application/xml", [&, document](size_t, httplib::DataSink& sink) {
                sink.write(document.data(), border);
                // Waits until onProgress opens the gate; TearDown opens it too, so a failed test
                // does not leave the handler blocked.
                m_firstChunkArrived.Wait();
                sink.write(document.data() + border, document.size() - border);
                sink.done();
                return true;
            });
        });
        test::ServeSignature(m_server.Server(), "/split.xml", document);
        m_server.Start();
        UpdateParameters parameters = Parameters(m_server.Url("/split.xml"));
        parameters.onProgress = [&](std::uint64_t received, std::optional<std::uint64_t>) {
            // Progress reaches 4095 only once the whole first piece is in.
            if (received >= border) {
                m_firstChunkArrived.Open();
            }
        };
        return RunUpdate(parameters);
    }

    // Puts tag at offset inside a comment of an <r> document, padding with dots, and adds 5000
    // newlines so the document runs past the first chunk; offset must be at least 7. With offset
    // 4092 the six-byte tag covers bytes 4092 to 4097: three in the first chunk and three in the
    // second.
    static std::string DatabaseWithTagAt(std::size_t offset, const std::string& tag) {
        std::string document = "<r><!--";
        document.append(offset - document.size(), '.');
        document += tag + " --></r>";
        return document + std::string(5000, '\n');
    }
};

TEST_F(SplitTagTest, TagAcrossTheChunkBorderIsRefused) {
    // The tag is refused although it comes in two deliveries.
    const UpdateOutcome report = Download(DatabaseWithTagAt(4092, "<html>"));
    ExpectFailure(report, UpdateFailure::HtmlPage);
    ExpectDatabaseUntouched();
}

TEST_F(SplitTagTest, SameDocumentWithoutTheTagIsInstalled) {
    // <htm1>, with a digit, is no marker, so the same shape is a valid database and installs.
    const std::string document = DatabaseWithTagAt(4092, "<htm1>");
    const UpdateOutcome report = Download(document);
    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == document); // not printed: too long
}

TEST_F(UpdateWorkerTest, AnswerCutOffMidwayIsRefused) {
    const std::string database = test::MakeDatabase(100);
    m_server.Server().Get("/cut.xml", [database](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(database.size(), "application/xml",
                                      [database](size_t, size_t, httplib::DataSink& sink) {
                                          // Only half of the announced length is sent before the
                                          // connection closes.
                                          sink.write(database.data(), database.size() / 2);
                                          return false; // the server closes the connection
                                      });
    });
    test::ServeSignature(m_server.Server(), "/cut.xml", database);
    m_server.Start();
    // A body shorter than its Content-Length is a connection failure rather than a cut-off
    // document for the XML check.
    ExpectFailure(RunUpdate(Parameters(m_server.Url("/cut.xml"))), UpdateFailure::Connection);
    ExpectDatabaseUntouched();
}

TEST_F(UpdateWorkerTest, ConnectionRefused) {
    m_server.Start();
    const std::string url = m_server.Url("/dirdata.xml");
    m_server.Stop(); // the port is free again: nobody listens there
    ExpectFailure(RunUpdate(Parameters(url)), UpdateFailure::Connection);
    ExpectDatabaseUntouched();
}

// A server that stops sending ends the update after the stall time-out.
TEST_F(UpdateWorkerTest, StalledServersEndByTheTimeOut) {
    // Sends the start of a document, then waits until m_release opens, which happens only in
    // TearDown.
    m_server.Server().Get("/stall.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [this](size_t, httplib::DataSink& sink) {
            sink.write("<r>", 3);
            m_release.Wait();
            return false;
        });
    });
    test::ServeSignature(m_server.Server(), "/stall.xml", "<r/>");
    m_server.Start();
    // A listener that accepts the connection and never answers.
    test::SilentListener silent;
    const std::pair<const char*, std::string> servers[] = {
        {"headers, then nothing", m_server.Url("/stall.xml")},
        {"connection accepted, no answer", silent.Url("/dirdata.xml")},
    };
    for (const auto& [name, url] : servers) {
        const auto start = steady_clock::now();
        // Both the stall after the headers and the silence before any answer end with TimedOut
        // under the one-second stall time-out.
        ExpectFailure(RunUpdate(StallingParameters(url)), UpdateFailure::TimedOut, name);
        // Bounded by the one-second stall time-out, far below anything a hang would take.
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20)) << name;
        ExpectDatabaseUntouched(name);
    }
}

TEST_F(UpdateWorkerTest, CancelEndsAStalledDownload) {
    m_server.Server().Get("/stall.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [this](size_t, httplib::DataSink& sink) {
            sink.write("<r>", 3);
            // Opened once the first bytes are sent, so the cancel comes while the download is
            // stalled.
            m_requested.Open();
            m_release.Wait();
            return false;
        });
    });
    test::ServeSignature(m_server.Server(), "/stall.xml", "<r/>");
    m_server.Start();
    std::atomic<bool> cancel{false};
    UpdateParameters parameters = Parameters(m_server.Url("/stall.xml"));
    // A stall time-out far beyond the test's bound, so only the cancel can end the download
    // quickly.
    parameters.stallTimeout = std::chrono::seconds(300);
    // The worker reads the flag through this pointer while it waits for data.
    parameters.cancel = &cancel;
    std::thread canceller([&] {
        m_requested.Wait();
        // Set from another thread, which is why the flag is atomic.
        cancel = true;
    });
    const auto start = steady_clock::now();
    const UpdateOutcome report = RunUpdate(parameters);
    canceller.join();
    // A cancel is its own failure, not a time-out.
    ExpectFailure(report, UpdateFailure::Cancelled);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20)); // not the 300-second time-out
    ExpectDatabaseUntouched();
}

TEST_F(UpdateWorkerTest, DatabaseFolderThatCannotTakeTheFile) {
    StartServing("/dirdata.xml", "<r/>");
    // A "folder" that is a regular file: no temporary file can be made in it.
    test::WriteFileBytes(m_folder / "plainfile", "x");
    UpdateParameters parameters = Parameters(m_server.Url("/dirdata.xml"));
    // The database path's parent is a regular file.
    parameters.databasePath = m_folder / "plainfile" / "dirdata.xml";
    ExpectFailure(RunUpdate(parameters), UpdateFailure::TemporaryFile);
    // The file standing as the folder keeps its content.
    EXPECT_EQ(test::ReadFileBytes(m_folder / "plainfile"), "x");
}

TEST_F(UpdateWorkerTest, DatabasePathThatCannotBeReplaced) {
    StartServing("/dirdata.xml", "<r/>");
    // The download succeeds, but a non-empty folder stands where the database goes.
    const fs::path blocked = m_folder / "blocked";
    fs::create_directory(blocked);
    test::WriteFileBytes(blocked / "keep", "k");
    UpdateParameters parameters = Parameters(m_server.Url("/dirdata.xml"));
    // The database path is the folder itself, so the download succeeds but putting the file in its
    // place fails.
    parameters.databasePath = blocked;
    ExpectFailure(RunUpdate(parameters), UpdateFailure::Install);
    // No temporary file is left in the folder, and blocked keeps its own content.
    EXPECT_EQ(test::FolderEntries(m_folder.Path()), (std::set<std::string>{"blocked", "dirdata.xml"}));
    EXPECT_EQ(test::FolderEntries(blocked), std::set<std::string>{"keep"});
}

TEST_F(UpdateWorkerTest, MissingAddressOrPath) {
    // An empty address is refused before any connection.
    ExpectFailure(RunUpdate(Parameters("")), UpdateFailure::InvalidParameters);
    UpdateParameters noPath = Parameters("http://127.0.0.1:1/");
    // The address is fine, but the database path is empty.
    noPath.databasePath.clear();
    ExpectFailure(RunUpdate(noPath), UpdateFailure::InvalidParameters);
    ExpectDatabaseUntouched();
}

TEST_F(UpdateWorkerTest, RedirectsAreFollowedOnlyToWebAddresses) {
    const fs::path localDatabase = m_folder / "local.xml";
    test::WriteFileBytes(localDatabase, "<r><directory name='local'/></r>");
    m_server.Server().Get("/good.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<r><directory name='new'/></r>", "application/xml");
    });
    m_server.Server().Get(
        "/to-good", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/good.xml"); });
    m_server.Server().Get("/to-file", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file://" + localDatabase.string());
    });
    // Redirects to itself without end; the update must end with a failure instead of looping.
    m_server.Server().Get("/loop",
                          [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
    // The signature is fetched from the address as given, beside the document.
    for (const char* path : {"/to-good", "/to-file", "/loop"}) {
        // Each signature signs the good document, so /to-good can install once its redirect is
        // followed.
        test::ServeSignature(m_server.Server(), path, "<r><directory name='new'/></r>");
    }
    m_server.Start();

    const std::pair<std::string, UpdateFailure> refused[] = {
        {m_server.Url("/to-file"), UpdateFailure::Connection},
        {m_server.Url("/loop"), UpdateFailure::Connection},
        {"file://" + localDatabase.string(), UpdateFailure::Connection},
        {"ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/good.xml", UpdateFailure::Connection},
    };
    for (const auto& [url, failure] : refused) {
        ExpectFailure(RunUpdate(Parameters(url)), failure, url);
        EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase) << url;
    }
    // Run last, after the refused cases have left the database unchanged.
    const UpdateOutcome report = RunUpdate(Parameters(m_server.Url("/to-good")));
    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), "<r><directory name='new'/></r>");
}

// A refused signature, and with it the reason shown to the user.
struct SignatureRefusal {
    const char* name;
    std::function<void(httplib::Server&, const std::string& database)> serveSignature; // at /db.xml.minisig
    std::string publicKey;                                                             // "" : the test key
    std::string reason;                                                                // the detail's start
    bool documentFetched; // whether the document is downloaded before the refusal
};

TEST_F(UpdateWorkerTest, SignatureRefusalsSayWhyAndLeaveTheDatabaseAsItWas) {
    const std::string database = test::MakeDatabase(20);
    const test::MinisignKey otherKey;
    // Makes a serveSignature step that answers /db.xml.minisig with text and status.
    auto serveText = [](std::string text, int status = 200) {
        return [text, status](httplib::Server& server, const std::string&) {
            server.Get("/db.xml.minisig", [text, status](const httplib::Request&, httplib::Response& response) {
                response.status = status;
                response.set_content(text, "text/plain");
            });
        };
    };
    // A good signature of database by the test key.
    const std::string good = test::SharedTestKey().Sign(database);
    // Where the trusted comment line starts, just after its \n.
    const std::size_t comment = good.find("\ntrusted comment: ") + 1;
    // Replaces that line with one naming another file and keeps the rest, so the signature over
    // the comment no longer holds.
    const std::string tamperedComment =
        good.substr(0, comment) + "trusted comment: file:other.xml" + good.substr(good.find('\n', comment));
    // documentFetched is true only where the refusal needs the document's bytes, that is a
    // signature of another document; every other refusal comes from the signature file or the key
    // alone, before the document is requested.
    const SignatureRefusal refusals[] = {
        {"no signature", [](httplib::Server&, const std::string&) {}, "", "The update has no signature (", false},
        {"signature answer is an error page", serveText("<html>gone</html>", 410), "", "The update has no signature (",
         false},
        {"garbage signature", serveText("Service unavailable\n"), "", "The signature file is not a minisign signature",
         false},
        {"truncated signature", serveText(good.substr(0, good.size() / 2)), "",
         "The signature file is not a minisign signature", false},
        {"signature too long", serveText(good + std::string(20000, '\n')), "",
         "The signature file is not a minisign signature: it is too long.", false},
        {"signature by another key", serveText(otherKey.Sign(database)), "", "The signature was made with another key",
         false},
        {"tampered trusted comment", serveText(tamperedComment), "",
         "The signature's trusted comment does not match its signature.", false},
        {"signature of another document",
         serveText(test::SharedTestKey().Sign(database + " ", test::TrustedComment("db.xml"))), "",
         "The signature does not match the database.", true},
        {"legacy signature of another document",
         serveText(test::SharedTestKey().Sign("<r/>", test::TrustedComment("db.xml"), true)), "",
         "The signature does not match the database.", true},
        {"no update key", serveText(good), "-", "No update key is set (VANTOREL_UPDATE_PUBLIC_KEY).", false},
        {"update key that is not a key", serveText(good), "RWQ not base64!",
         "The update key is not a minisign public key.", false},
    };
    for (const SignatureRefusal& refusal : refusals) {
        // A new server for each case, so each case registers its own /db.xml.minisig.
        test::TestHttpServer server;
        // Counts document requests, to tell whether the worker fetched the document before
        // refusing.
        std::atomic<int> documentRequests{0};
        server.Server().Get("/db.xml", [&](const httplib::Request&, httplib::Response& response) {
            ++documentRequests;
            response.set_content(database, "application/xml");
        });
        refusal.serveSignature(server.Server(), database);
        server.Start();
        UpdateParameters parameters = Parameters(server.Url("/db.xml"));
        // An empty publicKey keeps the test key; "-" sets the key to an empty string.
        if (!refusal.publicKey.empty()) {
            parameters.publicKey = refusal.publicKey == "-" ? "" : refusal.publicKey;
        }
        const UpdateOutcome report = RunUpdate(parameters);
        ExpectFailure(report, UpdateFailure::Signature, refusal.name);
        // The detail must start with the expected reason.
        EXPECT_EQ(report.detail.substr(0, refusal.reason.size()), refusal.reason)
            << refusal.name << ": " << report.detail;
        EXPECT_EQ(documentRequests > 0, refusal.documentFetched) << refusal.name;
        ExpectDatabaseUntouched(refusal.name);
    }
}

TEST_F(UpdateWorkerTest, LegacySignatureInstallsToo) {
    const std::string database = test::MakeDatabase(50);
    // A legacy (-l) signature whose trusted comment names db.xml, the served file's name.
    const std::string signature = test::SharedTestKey().Sign(database, test::TrustedComment("db.xml"), true);
    m_server.Server().Get("/db.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    m_server.Server().Get("/db.xml.minisig", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(signature, "text/plain");
    });
    m_server.Start();
    const UpdateOutcome report = RunUpdate(Parameters(m_server.Url("/db.xml")));
    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
}

// The signed timestamp and file name keep an older database, or another
// file, from replacing the installed one; each refusal says why and leaves
// the database and its record as they were. Signed by the real minisign.
TEST_F(UpdateWorkerTest, AnOlderOrAnotherDatabaseDoesNotReplaceTheInstalledOne) {
    const std::uint64_t installedAt = 1797270000;
    const std::string installed = test::MakeDatabase(3);
    const std::string other = test::MakeDatabase(4);
    // The record beside the database, holding the installed update's timestamp.
    const fs::path record = m_folder / "dirdata.timestamp";
    struct Served {
        const char* name;
        std::string document;
        std::string comment;
        std::string reason; // the refusal's start; empty: installed
        // Whether the document is requested before the refusal.
        bool documentFetched;
    };
    // Serves the document and a signature with the given trusted comment from a fresh server, runs
    // the update and checks its result.
    const auto run = [&](const Served& served) {
        test::TestHttpServer server;
        std::atomic<int> documentRequests{0};
        server.Server().Get("/db.xml", [&](const httplib::Request&, httplib::Response& response) {
            ++documentRequests;
            response.set_content(served.document, "application/xml");
        });
        // The signature is made before the server starts, from the case's own comment.
        const std::string signature = test::SharedTestKey().Sign(served.document, served.comment);
        server.Server().Get("/db.xml.minisig", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(signature, "text/plain");
        });
        server.Start();
        const UpdateOutcome report = RunUpdate(Parameters(server.Url("/db.xml")));
        if (served.reason.empty()) {
            EXPECT_EQ(report.result, UpdateOutcome::Installed) << served.name << ": " << report.detail;
        } else {
            ExpectFailure(report, UpdateFailure::Signature, served.name);
            EXPECT_EQ(report.detail.substr(0, served.reason.size()), served.reason)
                << served.name << ": " << report.detail;
            EXPECT_EQ(documentRequests > 0, served.documentFetched) << served.name;
        }
    };

    // The first update after the database came without a record: any date goes.
    run({"first", installed, test::TrustedComment("db.xml", installedAt), "", true});
    // The later runs compare against this install.
    ASSERT_EQ(test::ReadFileBytes(DatabasePath()), installed);
    const std::string recorded = test::ReadFileBytes(record);
    // The record starts with the timestamp line, followed by a blake2b-256 line.
    EXPECT_EQ(recorded.rfind("timestamp:1797270000\nblake2b-256:", 0), 0u) << recorded;
    struct stat info {};
    ASSERT_EQ(::stat(record.c_str(), &info), 0);
    // The record is private too: mode 0600, with no set-id or sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(test::FolderEntries(m_folder.Path()), (std::set<std::string>{"dirdata.timestamp", "dirdata.xml"}));

    // Only "same time, other bytes" needs the document: an equal timestamp is refused once the
    // bytes turn out to differ, while an older timestamp, another file's name or a malformed
    // comment is refused from the signature alone.
    const Served refused[] = {
        {"older", other, test::TrustedComment("db.xml", installedAt - 1), "The update was signed at 1797269999 (",
         false},
        {"same time, other bytes", other, test::TrustedComment("db.xml", installedAt),
         "The update carries the installed database's timestamp (1797270000 (", true},
        {"another file's name", other, test::TrustedComment("dirdata-old.xml", installedAt + 1),
         "The signature is of the file \"dirdata-old.xml\", not of \"db.xml\"", false},
        {"no timestamp", other, "file:db.xml", "The signature's trusted comment does not say when", false},
        {"a timestamp that is not a number", other, "timestamp:soon\tfile:db.xml",
         "The signature's trusted comment holds no valid timestamp", false},
        {"no file name", other, "timestamp:1797270001", "The signature's trusted comment does not say which file",
         false},
    };
    // After each refusal the database, the record and the folder's entries are as they were.
    for (const Served& served : refused) {
        run(served);
        EXPECT_EQ(test::ReadFileBytes(DatabasePath()), installed) << served.name;
        EXPECT_EQ(test::ReadFileBytes(record), recorded) << served.name;
        EXPECT_EQ(test::FolderEntries(m_folder.Path()), (std::set<std::string>{"dirdata.timestamp", "dirdata.xml"}))
            << served.name;
    }

    // The installed database again is no harm; a newer one installs.
    run({"same database again", installed, test::TrustedComment("db.xml", installedAt), "", true});
    // An extra field after file: still counts; a timestamp one second newer installs and updates
    // the record.
    run({"newer", other, "timestamp:1797270001\tfile:db.xml\thashed", "", true});
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), other);
    EXPECT_EQ(test::ReadFileBytes(record).rfind("timestamp:1797270001\n", 0), 0u);

    // A damaged record refuses every update, and says how to go on.
    test::WriteFileBytes(record, "yesterday");
    // The refusal names the record's path and comes before the document is fetched, even for a
    // newer timestamp.
    run({"damaged record", installed, test::TrustedComment("db.xml", installedAt + 5), record.string() + " is damaged",
         false});
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), other);
}

// A document past the size limit stops the download, whether the server
// announces its length or streams without end.
TEST_F(UpdateWorkerTest, DocumentLargerThanTheSizeLimitIsStopped) {
    const std::string database = test::MakeDatabase(2000); // some 700 KB
    m_server.Server().Get("/announced.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    m_server.Server().Get("/endless.xml", [&](const httplib::Request&, httplib::Response& response) {
        // An endless chunked answer: each call sends 4096 empty x elements, 16384 bytes, with <r>
        // before the first, so the document stays well formed as far as it goes.
        response.set_chunked_content_provider("application/xml", [](size_t offset, httplib::DataSink& sink) {
            std::string piece = offset == 0 ? "<r>" : "";
            for (int i = 0; i < 4096; ++i) {
                piece += "<x/>"; // a well-formed start of a database, however long
            }
            return sink.write(piece.data(), piece.size()); // until the client goes away
        });
    });
    test::ServeSignature(m_server.Server(), "/announced.xml", database);
    // This signature, of <r/>, would refuse the stream only at its end, which the size limit comes
    // before.
    test::ServeSignature(m_server.Server(), "/endless.xml", "<r/>");
    m_server.Start();
    // Both the document served whole and the one streamed without end.
    for (const char* path : {"/announced.xml", "/endless.xml"}) {
        UpdateParameters parameters = Parameters(m_server.Url(path));
        // 100 KB, far below both documents.
        parameters.sizeLimit = 100 * 1024;
        parameters.timeLimit = std::chrono::seconds(30); // without the size limit, the endless one ends here
        ExpectFailure(RunUpdate(parameters), UpdateFailure::TooLarge, path);
        ExpectDatabaseUntouched(path);
    }
    // Right at the limit it goes through.
    UpdateParameters exact = Parameters(m_server.Url("/announced.xml"));
    // A limit equal to the size is allowed: only more bytes than the limit are refused.
    exact.sizeLimit = database.size();
    EXPECT_EQ(RunUpdate(exact).result, UpdateOutcome::Installed);
}

// A server that keeps sending a byte now and then never stalls, and is still
// stopped by the time limit.
TEST_F(UpdateWorkerTest, TricklingServerIsStoppedByTheTimeLimit) {
    m_server.Server().Get("/trickle.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [this](size_t offset, httplib::DataSink& sink) {
            sink.write(offset == 0 ? "<r>" : " ", offset == 0 ? 3 : 1);
            // The server's pace: a byte each 50 ms, until the test ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Keeps sending until the test sets m_stopTrickle after RunUpdate returns.
            return !m_stopTrickle.load();
        });
    });
    test::ServeSignature(m_server.Server(), "/trickle.xml", "<r/>");
    m_server.Start();
    UpdateParameters parameters = Parameters(m_server.Url("/trickle.xml"));
    // The time limit bounds the whole download, while the stall time-out is never reached because
    // a byte keeps coming.
    parameters.timeLimit = std::chrono::seconds(1);
    const auto start = steady_clock::now();
    const UpdateOutcome report = RunUpdate(parameters);
    // Set only after the update has ended, so the trickle lasts the whole run.
    m_stopTrickle = true;
    ExpectFailure(report, UpdateFailure::TimedOut);
    // The update lasts about the one-second limit; 900 ms allows for timer slack.
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20)); // the stall time-out is 120 s
    ExpectDatabaseUntouched();
}

// The limits set for the program (its environment) stop the real download:
// a low size limit a larger document, a short time limit a slow answer. The
// signature and the document share one deadline: each of them alone comes in
// time, the two together do not.
TEST_F(UpdateWorkerTest, TheSettingsLimitsStopTheDownload) {
    const std::string large = test::MakeDatabase(400); // some 140 KB
    const std::string small = "<r><directory name='New' submiturl='http://new.example/'/></r>\n";
    constexpr auto kPiece = std::chrono::seconds(2); // what the signature, then the document, take
    // The handlers keep copies: one may still be sending when the test ends.
    m_server.Server().Get("/large.xml", [large](const httplib::Request&, httplib::Response& response) {
        response.set_content(large, "application/xml");
    });
    test::ServeSignature(m_server.Server(), "/large.xml", large);
    // Sends three bytes at once, then the rest after kPiece.
    m_server.Server().Get("/slow.xml", [small, kPiece](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [small, kPiece](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                // The provider returns at once and is called again with offset 3 for the rest.
                return sink.write(small.data(), 3);
            }
            std::this_thread::sleep_for(kPiece); // the server's pace
            sink.write(small.data() + 3, small.size() - 3);
            sink.done();
            return true;
        });
    });
    // Its comment names slow.xml, the served file's name, as the name must match.
    const std::string signature = test::SharedTestKey().Sign(small, test::TrustedComment("slow.xml"));
    // The signature's answer takes kPiece as well, so signature and document together take about
    // four seconds against the three-second limit.
    m_server.Server().Get("/slow.xml.minisig", [signature, kPiece](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(kPiece);
        response.set_content(signature, "text/plain");
    });
    m_server.Start();

    // Limits are given as environment strings, 100K for the size and 3 seconds for the time;
    // nullptr means the variable is unset.
    const struct {
        const char* path;
        const char* sizeLimit;
        const char* timeLimit;
        std::optional<UpdateFailure> failure;
    } cases[] = {
        {"/large.xml", "100K", nullptr, UpdateFailure::TooLarge},
        {"/large.xml", nullptr, nullptr, std::nullopt}, // the same document within the default limits
        {"/slow.xml", nullptr, "3", UpdateFailure::TimedOut},
    };
    for (const auto& c : cases) {
        // Labels each failure with the path and the limits, "-" for one left unset.
        SCOPED_TRACE(std::string(c.path) + " " + (c.sizeLimit ? c.sizeLimit : "-") + " " +
                     (c.timeLimit ? c.timeLimit : "-"));
        // Each case starts from the old database.
        test::WriteFileBytes(DatabasePath(), kOldDatabase);
        std::filesystem::remove(m_folder.Path() / "dirdata.timestamp"); // an earlier case's install
        ::setenv("VANTOREL_UPDATE_URL", m_server.Url(c.path).c_str(), 1);
        ::setenv("VANTOREL_UPDATE_PUBLIC_KEY", test::SharedTestKey().PublicKeyLine().c_str(), 1);
        // Sets each limit the case gives and unsets the other, so an earlier case's value does not
        // carry over.
        for (const auto& [name, value] :
             {std::pair{"VANTOREL_UPDATE_SIZE_LIMIT", c.sizeLimit}, std::pair{"VANTOREL_UPDATE_TIME_LIMIT", c.timeLimit}}) {
            if (value != nullptr) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        // DefaultUpdateParameters reads the address, the key and the limits from the environment;
        // DataPaths::In points it at the test folder.
        const UpdateOutcome outcome = RunUpdate(DefaultUpdateParameters(DataPaths::In(DatabasePath().parent_path())));
        // Cleared right after the run, so no other test sees them.
        for (const char* name : {"VANTOREL_UPDATE_URL", "VANTOREL_UPDATE_PUBLIC_KEY", "VANTOREL_UPDATE_SIZE_LIMIT",
                                 "VANTOREL_UPDATE_TIME_LIMIT"}) {
            ::unsetenv(name);
        }
        if (c.failure) {
            ExpectFailure(outcome, *c.failure);
            ExpectDatabaseUntouched();
        } else {
            // Within the default limits the same large document installs, so the 100K limit alone
            // refused it.
            EXPECT_EQ(outcome.result, UpdateOutcome::Installed) << outcome.detail;
        }
    }
}

} // namespace
} // namespace vantorel
