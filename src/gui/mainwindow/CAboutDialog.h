#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "browser/CBrowserCtrl.h"

namespace vantorel {

// The About box: the icon, the program's name and version, and a small page
// with a link to the vendor's home page, which opens in the desktop's browser.
class CAboutDialog : public Gtk::Dialog {
public:
    explicit CAboutDialog(Gtk::Window& parent);
    ~CAboutDialog() override;

    // How links leave the box; by default the desktop's default browser.
    void SetExternalOpener(std::function<void(const std::string&)> opener) { m_openExternal = std::move(opener); }

    CBrowserCtrl& Browser() { return m_browser; }

private:
    static gboolean OnDecidePolicy(WebKitWebView* view, void* decision, int type, CAboutDialog* self) noexcept;
    gboolean DecidePolicy(WebKitWebView* view, void* decision, int type);

    CBrowserCtrl m_browser;
    Gtk::Box m_row{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box m_column{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Image m_icon;
    Gtk::Label m_version{"Vantorel V1.0"};
    std::function<void(const std::string&)> m_openExternal;
};

} // namespace vantorel
