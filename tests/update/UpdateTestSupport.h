#pragma once

// Helpers shared by the update tests: databases to serve and their
// signatures, a gate that holds a server's answer back until the test lets it
// go, a folder listing, and a listening socket that never answers.

#include "support/MinisignTool.h"
#include "update/UpdateWorker.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::test {

// A directory database with the given number of directories, each a few
// hundred bytes, in the file's real shape.
inline std::string MakeDatabase(std::size_t directories) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
    for (std::size_t i = 0; i < directories; ++i) {
        const std::string n = std::to_string(i);
        xml += "<directory name=\"Directory " + n + "\" submiturl=\"http://dir" + n +
               ".example/submit?cat=%cat%\" onsubmit=\"Thank you for your submission\">\n"
               "<variable name=\"%cat%\"><cond category=\"Arts\" value=\"12\"/><cond value=\"1\"/></variable>\n"
               "<item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>\n"
               "<item name=\"title\" index=\"0\" type=\"edit\" value=\"#title#\"/>\n"
               "<item name=\"email\" index=\"0\" type=\"edit\" value=\"#email#\"/>\n"
               "</directory>\n";
    }
    xml += "</r>\n";
    return xml;
}

// Update parameters for a test: short connect time-out, the given stall
// time-out, and the test key (SharedTestKey) as the update key.
inline UpdateParameters TestParameters(const std::string& url, const std::filesystem::path& databasePath,
                                       std::chrono::seconds stallTimeout) {
    UpdateParameters parameters;
    parameters.updateUrl = url;
    parameters.databasePath = databasePath;
    parameters.timestampPath = databasePath.parent_path() / "dirdata.timestamp";
    parameters.connectTimeout = std::chrono::seconds(5);
    parameters.stallTimeout = stallTimeout;
    parameters.publicKey = SharedTestKey().PublicKeyLine();
    return parameters;
}

// Serves at path + ".minisig" the test key's signature of `document`, made
// once, before the server starts, with the trusted comment minisign writes
// for the file the path names, signed now.
inline void ServeSignature(httplib::Server& server, const std::string& path, const std::string& document) {
    const std::string signature = SharedTestKey().Sign(document, TrustedComment(path.substr(path.rfind('/') + 1)));
    server.Get(path + ".minisig", [signature](const httplib::Request&, httplib::Response& response) {
        response.set_content(signature, "text/plain");
    });
}

// Blocks whoever waits on it until it is opened. Opened when it goes away, so
// a server thread held by it can always finish.
class Gate {
public:
    ~Gate() { Open(); }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

inline std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A socket on 127.0.0.1 that listens but never accepts: the system completes
// the connection, and then nothing ever answers.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace vantorel::test
