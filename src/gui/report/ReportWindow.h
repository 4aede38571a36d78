#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/GLibPointers.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
typedef struct _GtkPrintSettings GtkPrintSettings;

namespace vantorel {

// The client's report as it will be read: the page shown by the engine, with
// Save (the file the command line writes), Print (the engine's print dialog,
// which can also save a PDF) and Close. The page is shown and nothing else:
// its links lead nowhere here, and no script runs in it.
class ReportWindow : public Gtk::Window {
public:
    // save writes the report to the file the user chose; false with a message in error.
    using SaveHandler = std::function<bool(const std::filesystem::path& file, std::string& error)>;

    // webData: where the engine keeps website data (ProgramWebContext).
    ReportWindow(Gtk::Window& parent, const std::filesystem::path& webData, SaveHandler save);
    ~ReportWindow() override;

    // Shows this report of this profile.
    void ShowReport(const std::string& profile, const std::string& html);

    // Prints the page shown with these settings and no dialog (a PDF file
    // through GTK's "Print to File" printer, say); finished hears the outcome
    // (an empty text, or what went wrong).
    void PrintWithSettings(GtkPrintSettings* settings, std::function<void(const std::string& error)> finished);

    // Writes the report shown to file, as Save does once the user chose it.
    bool Save(const std::filesystem::path& file, std::string& error) { return m_save(file, error); }

    // "With evidence": whether the report holds the evidence pictures. The
    // handler makes the report again when the user changes it.
    bool WithEvidence() const { return m_evidenceCheck.get_active(); }
    Gtk::CheckButton& EvidenceCheck() { return m_evidenceCheck; }
    void SetEvidenceHandler(std::function<void()> handler) { m_onEvidence = std::move(handler); }

    WebKitWebView* View() const { return m_view.get(); }
    const std::string& Html() const { return m_html; }

private:
    void OnSave();
    void OnPrint();
    WebKitPrintOperation* NewPrintOperation();

    SaveHandler m_save;
    std::string m_html;
    std::string m_profile;
    GObjectPtr<WebKitWebView> m_view;
    Gtk::Widget* m_viewWidget = nullptr;
    GObjectPtr<WebKitPrintOperation> m_operation; // the print started last
    std::function<void(const std::string&)> m_printed;
    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::CheckButton m_evidenceCheck{"_With evidence pictures", true};
    std::function<void()> m_onEvidence;
    Gtk::Button m_saveButton{"_Save…", true};
    Gtk::Button m_printButton{"_Print…", true};
    Gtk::Button m_closeButton{"_Close", true};
};

} // namespace vantorel
