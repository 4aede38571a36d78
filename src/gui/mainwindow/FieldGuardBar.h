#pragma once

#include <gtkmm/infobar.h>
#include <gtkmm/label.h>

#include "session/SubmissionSession.h"

namespace vantorel {

// The field guard's bar above the page: after a fill, it says which fields to
// look at before sending the form (see DescribeFieldGuard). It only informs:
// it never blocks the submission, never takes the focus, and sits above the
// browser rather than on the page, so it never covers the form. It goes away
// when the next directory opens, after a fill with nothing to say, and with
// its close button. It follows the session it is given for as long as it lives.
class FieldGuardBar : public SessionObserver {
public:
    explicit FieldGuardBar(SubmissionSession& session);
    ~FieldGuardBar() override;
    FieldGuardBar(const FieldGuardBar&) = delete;
    FieldGuardBar& operator=(const FieldGuardBar&) = delete;

    Gtk::InfoBar& Bar() { return m_bar; }
    // What the bar says now; empty while it is hidden.
    std::string Text() const;

    // SessionObserver
    void OnDirectoryOpened(const std::string& profile, const std::string& directory,
                           const std::string& address) override;
    void OnPageFilled(const FillResult& result) override;

private:
    SubmissionSession& m_session;
    Gtk::InfoBar m_bar;
    Gtk::Label m_text;
};

} // namespace vantorel
