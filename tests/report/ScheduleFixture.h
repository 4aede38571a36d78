#pragma once

#include "history/HistoryStore.h"
#include "profiles/CProfile.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantorel::test {

constexpr std::int64_t kScheduleDay = 24 * 60 * 60;
// The day the directories were sent, in every case.
constexpr std::int64_t kScheduleSent = 20000 * kScheduleDay;

// A data folder whose database lists directories with listing pages on a
// local server, a profile sent to some of them, and a clock the test sets.
// Each directory's listing page holds the site's link or not as the test
// says; a page can be held back until the test lets it go.
class ScheduleFixture {
public:
    ScheduleFixture() {
        m_server.Server().Get(R"(/list/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string name = request.matches[1];
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_arrived[name];
            m_signal.notify_all();
            m_signal.wait_for(lock, std::chrono::seconds(30), [&] { return m_held.count(name) == 0; });
            const bool listed = m_listed.count(name) != 0;
            response.set_content(std::string("<html><body>") +
                                     (listed ? "<a href=\"http://www.acme.example/\">Acme</a>" : "Nothing here") +
                                     "</body></html>",
                                 "text/html");
        });
        m_server.Start();
        m_profile.m_strName = "Acme";
        m_profile.m_strUrl = "http://www.acme.example/";
    }
    ~ScheduleFixture() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held.clear();
            m_signal.notify_all();
        }
        m_server.Stop();
    }

    // The database lists these directories, each with its listing page here.
    void WriteDatabase(const std::vector<std::string>& names) {
        std::string xml = "<r>";
        for (const std::string& name : names) {
            xml += "<directory name=\"" + name + "\" submiturl=\"" + m_server.Url("/submit/" + name) +
                   "\" onsubmit=\"ok\" listingurl=\"" + m_server.Url("/list/" + name) + "\"/>";
        }
        WriteFileBytes(Database(), xml + "</r>");
    }
    // The profile was sent to the directory on day (days after kScheduleSent).
    void Send(const std::string& name, double day = 0) {
        m_profile.m_sentDirectories.insert(name);
        HistoryStore store;
        std::string error;
        std::filesystem::path aside;
        ASSERT_TRUE(store.Open(History(), error, aside)) << error;
        ASSERT_TRUE(
            store.Add({At(day), "Acme", name, m_server.Url("/submit/" + name), AttemptOutcome::Sent, ""}, error))
            << error;
    }
    void SetListed(const std::string& name, bool listed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (listed) {
            m_listed.insert({name, true});
        } else {
            m_listed.erase(name);
        }
    }
    void Hold(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.insert({name, true});
    }
    // Waits (on a signal) until the directory's page has been asked for.
    bool WaitForRequest(const std::string& name) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_signal.wait_for(lock, std::chrono::seconds(20), [&] { return m_arrived[name] > 0; });
    }
    int Requests(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrived[name];
    }

    // The listing checks the history holds for the profile: directory → what each found, oldest first.
    std::map<std::string, std::vector<ListingFinding>> Checks() {
        HistoryStore store;
        std::string error;
        std::vector<ListingCheckRecord> records;
        EXPECT_TRUE(store.OpenForReading(History(), error)) << error;
        EXPECT_TRUE(store.ReadListingCheckRecords(records, error)) << error;
        std::map<std::string, std::vector<ListingFinding>> found;
        for (const ListingCheckRecord& record : records) {
            found[record.directory].push_back(record.finding);
        }
        return found;
    }

    static std::int64_t At(double day) { return kScheduleSent + static_cast<std::int64_t>(day * kScheduleDay); }
    std::filesystem::path Database() const { return m_folder / "dirdata.xml"; }
    std::filesystem::path History() const { return m_folder / "history.sqlite"; }

    TempDir m_folder;
    TestHttpServer m_server;
    CProfile m_profile;
    std::int64_t m_now = kScheduleSent;
    WallClock m_clock = [this] { return m_now; };

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::map<std::string, bool> m_listed;
    std::map<std::string, bool> m_held;
    std::map<std::string, int> m_arrived;
};

} // namespace vantorel::test
