#pragma once

#include <string>
#include <vector>

#include "session/SubmissionSession.h"

namespace vantorel::test {

// The window as a session test sees it: what the session asked it to show,
// a page that is always complete HTML, and answers never read.
class RecordingSessionView : public SessionView {
public:
    void Navigate(const std::string& address) override {
        navigations.push_back(address);
        shown = address;
    }
    void NavigateFromDatabase(const std::string& address, const std::string&) override { Navigate(address); }
    std::string PageAddress() const override { return shown; }
    void ShowStatus(const std::string& note) override { notes.push_back(note); }
    bool PageComplete() const override { return true; }
    bool PageIsHtml() const override { return true; }
    void FillPage(const std::string& planJson) override { plans.push_back(planJson); }
    void ReadAnswerPage(AnswerPage) override {}
    void ShowProfiles(const std::vector<std::string>&, const std::string*) override {}
    void ShowDirectoryEntries(const std::vector<std::string>& shown) override { entries = shown; }
    void ReplaceDirectoryEntry(std::size_t index, const std::string& text) override { entries.at(index) = text; }
    void SelectDirectoryEntry(int index) override { selected = index; }

    std::vector<std::string> navigations;
    std::string shown;              // the address of the page shown last
    std::vector<std::string> notes; // the status notes
    std::vector<std::string> plans; // the fill plans, as JSON
    std::vector<std::string> entries;
    int selected = -1;
};

} // namespace vantorel::test
