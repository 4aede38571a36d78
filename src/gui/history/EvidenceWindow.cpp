/*
 * Shows one directory's evidence pictures in a scrolling list, newest first. Show rebuilds the
 * list each time it is called. Each picture gets a caption with its file name and any note, a
 * button that opens it in the desktop viewer, and the image itself. Captions, images and buttons
 * live in deques, so references to them stay valid as more are added. Open keeps a single window
 * in the caller's pointer and reuses it on later calls.
 */
#include "history/EvidenceWindow.h"

#include "history/Evidence.h"
#include "history/EvidencePicture.h"

#include <gdkmm/pixbuf.h>
#include <giomm/appinfo.h>
#include <giomm/file.h>

namespace vantorel {
namespace {

// The widest a picture is shown; the viewer shows it whole.
constexpr int kShownWidth = 760;

} // namespace

// Passing false connects the Escape handler before the default one, so Escape hides the window and
// stops there.
EvidenceWindow::EvidenceWindow(Gtk::Window& parent) {
    set_transient_for(parent);
    set_default_size(820, 640);
    set_border_width(8);
    m_scroller.add(m_list);
    m_layout.pack_start(m_note, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_scroller, Gtk::PACK_EXPAND_WIDGET);
    m_closeButton.set_halign(Gtk::ALIGN_END);
    m_closeButton.signal_clicked().connect([this] { hide(); });
    m_layout.pack_start(m_closeButton, Gtk::PACK_SHRINK);
    add(m_layout);
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape) {
                hide();
                return true;
            }
            return false;
        },
        false);
    m_note.set_xalign(0);
    show_all_children();
}

// The list first lets go of every row and image. Only then are the deques that own captions,
// images and buttons emptied.
void EvidenceWindow::Clear() {
    for (Gtk::Widget* child : m_list.get_children()) {
        m_list.remove(*child);
    }
    m_captions.clear();
    m_images.clear();
    m_openButtons.clear();
    m_pictures.clear();
}

void EvidenceWindow::Show(const std::string& directory, const std::vector<std::filesystem::path>& pictures) {
    Clear();
    // Names are UTF-8 wherever they come from (the database, the history),
    // whatever the locale's character set.
    set_title("Evidence: " + directory);
    m_note.set_text(pictures.empty() ? "No pictures are kept for this directory and profile." :
                                       "The page as it was sent (submitted) and its answer (answer), newest first.");
    // Walking the pictures in reverse turns the oldest-first input into newest-first rows.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        const std::filesystem::path picture = *it;
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        try {
            pixbuf = Gdk::Pixbuf::create_from_file(picture.string());
        } catch (const Glib::Error&) {
            // A skipped file never reaches m_pictures, so Pictures() lists only pictures that are
            // actually shown.
            continue; // not a picture the toolkit can read: left out
        }
        if (pixbuf->get_width() > kShownWidth) {
            // Multiplying before dividing keeps the integer result exact. Example: a 1520×3000
            // picture becomes 760×1500.
            const int height = std::max(1, pixbuf->get_height() * kShownWidth / pixbuf->get_width());
            pixbuf = pixbuf->scale_simple(kShownWidth, height, Gdk::INTERP_BILINEAR);
        }
        m_pictures.push_back(picture);
        Gtk::Box& row = *Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        // A picture that is not the whole page at its size says so.
        const std::string note = EvidencePictureNoteOf(pixbuf->gobj());
        // Because these are deque elements, the references stay valid as later rows are emplaced.
        Gtk::Label& caption = m_captions.emplace_back(picture.filename().string() + (note.empty() ? "" : "\n" + note));
        caption.set_xalign(0);
        caption.set_selectable(true);
        Gtk::Button& open = m_openButtons.emplace_back("Open in _Viewer", true);
        // The path is captured by value because the loop's variable is gone by the time the button
        // is clicked.
        open.signal_clicked().connect([picture] { OpenInViewer(picture); });
        row.pack_start(caption, Gtk::PACK_EXPAND_WIDGET);
        row.pack_end(open, Gtk::PACK_SHRINK);
        m_list.pack_start(row, Gtk::PACK_SHRINK);
        Gtk::Image& image = m_images.emplace_back(pixbuf);
        image.set_halign(Gtk::ALIGN_START);
        m_list.pack_start(image, Gtk::PACK_SHRINK);
    }
    // Newly packed rows stay hidden until shown. present also raises a window that is already
    // open.
    m_list.show_all();
    present();
}

// The window is made only when the caller's pointer is empty; otherwise the existing one is
// refilled.
void EvidenceWindow::Open(std::unique_ptr<EvidenceWindow>& window, Gtk::Window& parent,
                          const std::filesystem::path& evidenceFolder, const std::string& profile,
                          const std::string& directory) {
    if (!window) {
        window = std::make_unique<EvidenceWindow>(parent);
    }
    window->Show(directory, EvidenceFolder(evidenceFolder).PicturesOf(profile, directory));
}

void EvidenceWindow::OpenInViewer(const std::filesystem::path& picture) {
    try {
        // The file is handed to the desktop as a file URI built from its path.
        Gio::AppInfo::launch_default_for_uri(Gio::File::create_for_path(picture.string())->get_uri());
    } catch (const Glib::Error&) {
        // No viewer on this desktop: the picture stays shown here.
    }
}

} // namespace vantorel
