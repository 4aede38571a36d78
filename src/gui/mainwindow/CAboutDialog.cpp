/*
 * Builds the modal About box: a resource icon, a plain version label, and an embedded web view
 * showing the program's own page. The dialog connects a decide-policy handler with itself as user
 * data and disconnects it in the destructor. The handler lets vantorel: pages and about:blank load
 * in the view. It sends http and https links to m_openExternal, which by default opens them on the
 * desktop, and drops every other address.
 */
#include "mainwindow/CAboutDialog.h"

#include "platform/CallbackGuard.h"
#include "platform/GLibPointers.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <webkit2/webkit2.h>

namespace vantorel {

CAboutDialog::CAboutDialog(Gtk::Window& parent) : Gtk::Dialog("About Vantorel", parent, true) {
    set_resizable(false);
    // The default opener frees any error through GErrorPtr and reports nothing.
    m_openExternal = [this](const std::string& uri) {
        // A desktop with no browser for the address has nothing to show.
        GError* error = nullptr;
        gtk_show_uri_on_window(Gtk::Window::gobj(), uri.c_str(), GDK_CURRENT_TIME, &error);
        const GErrorPtr ignored(error);
    };
    m_icon.set(Gdk::Pixbuf::create_from_resource("/org/vantorel/Vantorel/icons/vantorel-32.png"));
    // The version text is shown literally, with no markup and no mnemonic underline.
    m_version.set_use_markup(false);
    m_version.set_use_underline(false);
    m_version.set_xalign(0.0f);
    m_browser.Widget().set_size_request(207, 24);
    m_browser.Widget().get_accessible()->set_name("Vantorel home page");
    m_column.pack_start(m_version, Gtk::PACK_SHRINK);
    m_column.pack_start(m_browser.Widget(), Gtk::PACK_SHRINK);
    m_row.set_border_width(10);
    m_row.pack_start(m_icon, Gtk::PACK_SHRINK);
    m_row.pack_start(m_column, Gtk::PACK_EXPAND_WIDGET);
    get_content_area()->pack_start(m_row, Gtk::PACK_EXPAND_WIDGET);

    // OK is the default, so Enter closes the box.
    Gtk::Button* ok = add_button("OK", Gtk::RESPONSE_OK);
    ok->set_can_default(true);
    ok->grab_default();
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();

    // Connected before the first navigation, so every load the view asks for passes through
    // DecidePolicy.
    g_signal_connect(m_browser.GetWebView(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    m_browser.Navigate("vantorel://pages/about.html");
}

CAboutDialog::~CAboutDialog() {
    // Removes every handler on the view whose data is this dialog, before the members, the browser
    // among them, are destroyed.
    g_signal_handlers_disconnect_by_data(m_browser.GetWebView(), this);
}

// The static trampoline turns the C signal into a member call through GuardCallback, with FALSE as
// the result given in its place.
gboolean CAboutDialog::OnDecidePolicy(WebKitWebView* view, void* decision, int type, CAboutDialog* self) noexcept {
    return GuardCallback("the About box's link handler", FALSE,
                         [&] { return self->DecidePolicy(view, decision, type); });
}

gboolean CAboutDialog::DecidePolicy(WebKitWebView*, void* decision, int type) {
    // Other decisions, such as responses, return FALSE and get WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A null URI becomes an empty string, which matches no prefix below and is therefore ignored
    // without opening anything.
    const std::string target = uri != nullptr ? uri : "";
    // The box shows only its own page; every link leaves for the desktop's browser.
    if (target.rfind("vantorel:", 0) == 0 || target == "about:blank") {
        return FALSE;
    }
    // Ignored first, so the view never loads an outside address itself.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
        m_openExternal(target);
    }
    // TRUE tells WebKit the decision was handled here.
    return TRUE;
}

} // namespace vantorel
