#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo-site/DemoDirectories.h"
#include "demo-site/DemoPages.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vantorel::demo {

// One submission the site received on one of its answer pages.
struct DemoSubmission {
    std::string path;   // "/answer/" and the answer's kind (see PlainSubmitPage), or "/slow/answer"
    std::string method; // "POST" or "GET"
    Fields fields;      // by field name; equal names in the order received

    // The first value of the named field; empty when it was not sent.
    std::string Field(const std::string& name) const;
    bool HasField(const std::string& name) const;
};

// The demo directory site: example submission pages of web directories and
// their answer pages, served over HTTP on 127.0.0.1 from threads of its own.
// Slow answers wait on their own request thread, so they hold up nothing else.
// Usable in-process by tests (start, point a dirdata.xml at it, read back what
// it received) and by the vantorel-demo-site program.
class DemoSite {
public:
    DemoSite();
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Listens on 127.0.0.1, on `port` or, with 0, on one the system picks, and
    // serves until Stop(). Throws std::runtime_error when the port cannot be
    // had or the site was started before.
    void Start(int port = 0);
    // Stops serving for good; slow answers still waiting are cut short.
    // Idempotent; the destructor stops the site too.
    void Stop();

    int Port() const { return m_port; }
    std::string BaseUrl() const;                            // "http://127.0.0.1:<port>"
    std::string Url(const std::string& pathAndQuery) const; // BaseUrl() + pathAndQuery

    // The directory database of the example directories, pointing at this
    // site. It is served at /dirdata.xml with its minisign signature at
    // /dirdata.xml.minisig (DemoUpdateKey), as the update fetches them.
    std::string DirdataXml() const;
    // Writes it to `path` (through a temporary file beside it and a rename).
    // Throws std::runtime_error when it cannot be written.
    void WriteDirdata(const std::filesystem::path& path) const;
    // The damaged copy of that database (DamagedDirdataXml), and the same for it.
    std::string DamagedDirdataXml() const;
    void WriteDamagedDirdata(const std::filesystem::path& path) const;

    // What has been received so far; safe to call from any thread.
    std::vector<DemoSubmission> Submissions() const;
    // Blocks until at least `count` submissions have been received or the
    // timeout has passed; whether they have. For tests without a main loop.
    bool WaitForSubmissions(std::size_t count, std::chrono::milliseconds timeout) const;
    // How many requests came for a path (without its query); all paths, also unknown ones.
    std::size_t RequestCount(const std::string& path) const;
    std::size_t TotalRequestCount() const;
    void ClearRecords();

    // From now on the end of a streamed slow answer waits until
    // ReleaseHeldAnswers() (or Stop()) instead of its delay, so that a test
    // decides when the answer has finished loading.
    void HoldStreamedAnswers();
    void ReleaseHeldAnswers();

private:
    void Route();
    // Answers with the signature of `document` made with the site's update
    // key; a 500 when the key cannot be read.
    void ServeSignature(httplib::Response& response, const std::string& document, const char* name) const;
    void Answer(const httplib::Request& request, httplib::Response& response, const std::string& kind);
    void SlowAnswer(const httplib::Request& request, httplib::Response& response);
    // A directory's listing: the accepted submissions whose site is on the
    // domain asked for, each as a link in the style of the kind of listing.
    void Listing(const httplib::Request& request, httplib::Response& response, const std::string& kind);
    DemoSubmission Record(const httplib::Request& request);
    // Waits `ms` unless the site stops first; false when it stopped.
    bool WaitUnlessStopping(int ms);
    // The wait before a streamed answer's end: its delay, or while answers
    // are held until they are released. False when the site stopped.
    bool WaitForAnswerEnd(int ms);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_stopSignal;
    mutable std::condition_variable m_submissionSignal;
    bool m_stopping = false;
    bool m_listenEnded = false;
    bool m_holding = false;
    std::vector<DemoSubmission> m_submissions;
    std::map<std::string, std::size_t> m_requestCounts;
};

} // namespace vantorel::demo
