#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantorel {

// The evidence pictures of one directory, newest first, each under its file
// name, scaled to the window's width; a button opens each in the desktop's
// picture viewer. Close (or Escape) hides the window.
class EvidenceWindow : public Gtk::Window {
public:
    explicit EvidenceWindow(Gtk::Window& parent);

    // Shows these pictures (oldest first, as EvidenceFolder gives them) for
    // the directory named in the title; a note when there are none.
    void Show(const std::string& directory, const std::vector<std::filesystem::path>& pictures);

    // Shows the pictures of the directory for the profile from the evidence
    // folder in window, made (over parent) when it is not there yet.
    static void Open(std::unique_ptr<EvidenceWindow>& window, Gtk::Window& parent,
                     const std::filesystem::path& evidenceFolder, const std::string& profile,
                     const std::string& directory);

    // The pictures shown, top to bottom, and their captions.
    const std::vector<std::filesystem::path>& Pictures() const { return m_pictures; }
    const std::deque<Gtk::Label>& Captions() const { return m_captions; }

private:
    void Clear();
    static void OpenInViewer(const std::filesystem::path& picture);

    std::vector<std::filesystem::path> m_pictures;
    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ScrolledWindow m_scroller;
    Gtk::Box m_list{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label m_note;
    Gtk::Button m_closeButton{"_Close", true};
    std::deque<Gtk::Label> m_captions;
    std::deque<Gtk::Image> m_images;
    std::deque<Gtk::Button> m_openButtons;
};

} // namespace vantorel
