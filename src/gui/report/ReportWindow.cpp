/*
 * Shows a report's HTML in a WebKit view with scripts off and followed links refused, and offers
 * Save, Print and a "With evidence" check. Save asks for a file and passes it to the SaveHandler.
 * Print runs the engine's dialog, while PrintWithSettings prints without one and reports the
 * outcome through m_printed. Each print makes a new WebKitPrintOperation whose handlers carry this
 * window, so the handlers of the one before, and those still connected at destruction, are
 * disconnected.
 */
#include "report/ReportWindow.h"

#include "browser/CBrowserCtrl.h"
#include "platform/CallbackGuard.h"
#include "widgets/GtkUserMessages.h"

#include <gtkmm/filechooserdialog.h>
#include <webkit2/webkit2.h>

namespace vantorel {
namespace {

// The report's page stays; a link followed from it is not opened here.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    return GuardCallback("the report's link handler", FALSE, [&]() -> gboolean {
        // Decisions other than these two fall to WebKit's default handling by returning FALSE.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // Only a plain navigation of type OTHER passes; a link click or any new-window request is
        // ignored.
        if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
            type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            return FALSE; // the page's own load
        }
        webkit_policy_decision_ignore(decision);
        // TRUE tells WebKit the decision was made here.
        return TRUE;
    });
}

} // namespace

ReportWindow::ReportWindow(Gtk::Window& parent, const std::filesystem::path& webData, SaveHandler save)
    : m_save(std::move(save)) {
    set_title("Report");
    set_transient_for(parent);
    set_default_size(900, 700);
    set_border_width(8);
    // g_object_ref_sink takes the new view's floating reference, so m_view holds a full reference
    // to it.
    m_view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(ProgramWebContext(webData)))));
    // The report holds no script; none runs, whatever a name in it says.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_web_view_set_settings(m_view.get(), settings);
    g_object_unref(settings);
    g_signal_connect(m_view.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    m_viewWidget = Glib::wrap(GTK_WIDGET(m_view.get()));
    m_viewWidget->get_accessible()->set_name("Report");

    m_saveButton.signal_clicked().connect(sigc::mem_fun(*this, &ReportWindow::OnSave));
    m_printButton.signal_clicked().connect(sigc::mem_fun(*this, &ReportWindow::OnPrint));
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &ReportWindow::hide));
    // The handler may not have been set yet, hence the check.
    m_evidenceCheck.signal_toggled().connect([this] {
        if (m_onEvidence) {
            m_onEvidence();
        }
    });
    m_buttons.pack_start(m_evidenceCheck, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_closeButton, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_printButton, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_saveButton, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_buttons, Gtk::PACK_SHRINK);
    m_layout.pack_start(*m_viewWidget, Gtk::PACK_EXPAND_WIDGET);
    add(m_layout);
    show_all_children();
    m_saveButton.grab_focus();
}

ReportWindow::~ReportWindow() {
    // A print still running finishes without telling this window.
    if (m_operation) {
        g_signal_handlers_disconnect_by_data(m_operation.get(), this);
    }
    // The decide-policy handler was connected with no data, so it is found here by its function.
    g_signal_handlers_disconnect_matched(m_view.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(&OnDecidePolicy), nullptr);
    // The view is taken out of the layout while m_view still holds it.
    m_layout.remove(*m_viewWidget);
}

void ReportWindow::ShowReport(const std::string& profile, const std::string& html) {
    m_profile = profile;
    // m_html keeps the text for Html(), which the save handler writes.
    m_html = html;
    set_title("Report: " + profile);
    webkit_web_view_load_html(m_view.get(), m_html.c_str(), "about:blank");
}

void ReportWindow::OnSave() {
    Gtk::FileChooserDialog chooser(*this, "Save Report", Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_current_name("report.html");
    if (chooser.run() != Gtk::RESPONSE_ACCEPT) {
        return;
    }
    const std::string file = chooser.get_filename();
    // The dialog is hidden before writing, so an error box does not appear over it.
    chooser.hide();
    std::string error;
    if (!Save(file, error)) {
        GtkUserMessages messages;
        // The error box is parented to this window, not the main one.
        messages.SetParent(this);
        messages.ShowDetailed("The report could not be saved", file + ": " + error, get_title(), MessageIcon::Error);
    }
}

WebKitPrintOperation* ReportWindow::NewPrintOperation() {
    // The window keeps the operation it started last; the handlers of the one
    // before hear nothing more.
    if (m_operation) {
        g_signal_handlers_disconnect_by_data(m_operation.get(), this);
    }
    m_operation.reset(webkit_print_operation_new(m_view.get()));
    // The unary + turns each capture-less lambda into a plain function pointer that G_CALLBACK can
    // take, with this as the user data.
    g_signal_connect(m_operation.get(), "finished", G_CALLBACK(+[](WebKitPrintOperation*, ReportWindow* self) {
                         GuardCallback("the report's print", [&] {
                             // The std::function is moved out and then set to nullptr, since a
                             // moved-from one is not sure to be empty. Whichever of finished and
                             // failed runs first takes the callback; the other finds nothing to
                             // call.
                             if (auto printed = std::move(self->m_printed)) {
                                 self->m_printed = nullptr;
                                 printed("");
                             }
                         });
                     }),
                     this);
    g_signal_connect(m_operation.get(), "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, ReportWindow* self) {
                         GuardCallback("the report's print", [&] {
                             if (auto printed = std::move(self->m_printed)) {
                                 self->m_printed = nullptr;
                                 // A failure with no GError is told as "printing failed".
                                 printed(error != nullptr ? error->message : "printing failed");
                             }
                         });
                     }),
                     this);
    return m_operation.get();
}

void ReportWindow::OnPrint() {
    // The engine's print dialog: a printer, or "Print to File" for a PDF.
    m_printed = nullptr;
    webkit_print_operation_run_dialog(NewPrintOperation(), gobj());
}

void ReportWindow::PrintWithSettings(GtkPrintSettings* settings,
                                     std::function<void(const std::string& error)> finished) {
    // A callback still waiting from an earlier print is replaced without being called.
    m_printed = std::move(finished);
    WebKitPrintOperation* operation = NewPrintOperation();
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
}

} // namespace vantorel
