#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantorel::test {

// A real HTTP server on 127.0.0.1 (or another loopback address), on a port the
// system picks, serving from its own thread. Register handlers on Server()
// before Start().
class TestHttpServer {
public:
    // One request per connection: a browser's idle keep-alive connection would
    // otherwise hold Stop() up for the server's keep-alive time-out.
    TestHttpServer() { m_server.set_keep_alive_max_count(1); }
    ~TestHttpServer() { Stop(); }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& Server() { return m_server; }

    // Every address of 127.0.0.0/8 is this machine's on Linux: a server of
    // its own on each of several addresses makes several hosts for a client.
    void Start(const std::string& address = "127.0.0.1") {
        m_address = address;
        m_port = m_server.bind_to_any_port(address);
        if (m_port <= 0) {
            throw std::runtime_error("cannot bind a port on " + address);
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The socket listens already. Waiting for the accept loop matters for
        // Stop(): the installed cpp-httplib (0.11) has no wait_until_ready(), and
        // its stop() does nothing before the loop runs, which would hang join().
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }

    void Stop() {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://" + m_address + ":" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::string m_address = "127.0.0.1";
    int m_port = 0;
};

} // namespace vantorel::test
