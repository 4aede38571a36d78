#include "support/GuiTestSupport.h"

#include "support/CountingClock.h"

#include <gtest/gtest.h>

#include <gtkmm.h>

#include <thread>

namespace vantorel::test {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A short periodic source guarantees that a blocking iteration wakes up
    // regularly to look at done() and the clock.
    const guint waker = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool result = done();
    while (!result && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        result = done();
    }
    g_source_remove(waker);
    return result;
}

void PumpFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration + std::chrono::seconds(1));
}

bool WaitForTicks(const CountingClock& clock, int ticks, std::chrono::milliseconds timeout) {
    // Ticks run on this thread, so none is half done now: each read counted
    // from here on belongs to a tick that began after the call.
    const int before = clock.Reads();
    return PumpUntil([&] { return clock.Reads() >= before + ticks; }, timeout);
}

bool WaitUntilIdle(std::chrono::milliseconds timeout) {
    auto reached = std::make_shared<bool>(false);
    auto* keep = new std::shared_ptr<bool>(reached);
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer flag) -> gboolean {
            **static_cast<std::shared_ptr<bool>*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        keep, [](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
    return PumpUntil([&] { return *reached; }, timeout);
}

DialogResponder::DialogResponder(std::function<void(Gtk::Dialog&)> handler) : m_handler(std::move(handler)) {
    m_showSignal = g_signal_lookup("show", GTK_TYPE_WIDGET);
    m_hook = g_signal_add_emission_hook(
        m_showSignal, 0,
        [](GSignalInvocationHint* hint, guint count, const GValue* values, gpointer self) -> gboolean {
            return OnShow(hint, count, values, self);
        },
        this, nullptr);
    // A dialog made visible before it was made modal (run() on a shown
    // dialog) is not shown again: a look now and then finds it.
    m_source = g_timeout_add(
        20, [](gpointer self) -> gboolean { return static_cast<DialogResponder*>(self)->Poll(); }, this);
}

DialogResponder::~DialogResponder() {
    *m_alive = false;
    g_signal_remove_emission_hook(m_showSignal, m_hook);
    if (m_source != 0) {
        g_source_remove(m_source);
    }
}

int DialogResponder::OnShow(void*, unsigned count, const void* values, void* self) {
    if (count > 0) {
        auto* shown = static_cast<GObject*>(g_value_get_object(static_cast<const GValue*>(values)));
        if (GTK_IS_DIALOG(shown)) {
            static_cast<DialogResponder*>(self)->Take(shown);
        }
    }
    return TRUE; // the hook stays
}

bool DialogResponder::Poll() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (dynamic_cast<Gtk::Dialog*>(window) != nullptr && window->get_visible()) {
            Take(window->gobj());
        }
    }
    return G_SOURCE_CONTINUE;
}

void DialogResponder::Take(void* widget) {
    GtkWindow* dialog = GTK_WINDOW(widget);
    if (!gtk_window_get_modal(dialog)) {
        return;
    }
    // Marked on the object itself: a later dialog may reuse the address.
    GObject* object = G_OBJECT(dialog);
    if (g_object_get_data(object, "vantorel-test-seen") != nullptr) {
        return;
    }
    g_object_set_data(object, "vantorel-test-seen", GINT_TO_POINTER(1));
    ++m_handled;
    const char* title = gtk_window_get_title(dialog);
    m_titles.emplace_back(title != nullptr ? title : "");
    // The handler runs from an idle source of its own, once the code that
    // showed the dialog waits in it: it may open a nested dialog and wait in
    // that dialog's main loop, while the nested one is answered the same way.
    struct Call {
        DialogResponder* self;
        GObject* dialog; // a reference of its own: the dialog may be gone from the screen by then
        std::shared_ptr<bool> alive;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* call = static_cast<Call*>(data);
            if (*call->alive && gtk_widget_get_visible(GTK_WIDGET(call->dialog))) {
                call->self->m_handler(*Glib::wrap(GTK_DIALOG(call->dialog)));
            }
            return G_SOURCE_REMOVE;
        },
        new Call{this, G_OBJECT(g_object_ref(object)), m_alive},
        [](gpointer data) {
            auto* call = static_cast<Call*>(data);
            g_object_unref(call->dialog);
            delete call;
        });
}

void SendKey(Gtk::Window& window, guint keyval, GdkModifierType state) {
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    // Key bindings are looked up by hardware key code, so the event carries
    // the code that produces keyval on this display's keyboard map.
    GdkKeymapKey* keys = nullptr;
    gint keyCount = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &keyCount);

    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    if (keyCount > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
    g_free(keys);
}

bool Activate(Gtk::Window& window) {
    window.present();
    return PumpUntil([&] { return window.is_active(); }, std::chrono::seconds(10));
}

Gtk::Widget* WidgetLabelled(Gtk::Widget& root, const std::string& label) {
    if (auto* text = dynamic_cast<Gtk::Label*>(&root); text != nullptr && text->get_label() == label) {
        return text->get_mnemonic_widget();
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = WidgetLabelled(*child, label)) {
                return found;
            }
        }
    }
    return nullptr;
}

bool PickLabelled(Gtk::Widget& root, const std::string& label, const std::string& text) {
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(WidgetLabelled(root, label));
    if (combo == nullptr) {
        return false;
    }
    combo->set_active_text(text);
    return combo->get_active_text() == text;
}

Gtk::Widget* FindWidgetByName(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        return &root;
    }
    if (auto accessible = root.get_accessible()) {
        if (accessible->get_name() == name) {
            return &root;
        }
    }
    if (auto* button = dynamic_cast<Gtk::Button*>(&root)) {
        if (button->get_label() == name) {
            return &root;
        }
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = FindWidgetByName(*child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

Gtk::Widget* FindWidgetWhere(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& matches) {
    if (matches(root)) {
        return &root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = FindWidgetWhere(*child, matches)) {
                return found;
            }
        }
    }
    return nullptr;
}

namespace {

// The column's first renderer, given the data of this row as when it is drawn.
template <typename Renderer> Renderer* CellOf(Gtk::TreeView& view, int column, int row) {
    Gtk::TreeViewColumn* shown = view.get_column(column);
    const Gtk::TreeModel::iterator iter = view.get_model()->children()[static_cast<unsigned>(row)];
    if (shown == nullptr || !iter) {
        ADD_FAILURE() << "no cell at column " << column << ", row " << row;
        return nullptr;
    }
    shown->cell_set_cell_data(view.get_model(), iter, false, false);
    auto* renderer = dynamic_cast<Renderer*>(shown->get_first_cell());
    EXPECT_NE(renderer, nullptr) << "column " << column << " is not of the renderer asked for";
    return renderer;
}

} // namespace

bool CellTicked(Gtk::TreeView& view, int column, int row) {
    auto* toggle = CellOf<Gtk::CellRendererToggle>(view, column, row);
    return toggle != nullptr && toggle->get_active();
}

void UserTicksCell(Gtk::TreeView& view, int column, int row, bool ticked) {
    auto* toggle = CellOf<Gtk::CellRendererToggle>(view, column, row);
    if (toggle != nullptr && toggle->get_active() != ticked) {
        g_signal_emit_by_name(toggle->gobj(), "toggled", std::to_string(row).c_str());
    }
}

void UserEditsCell(Gtk::TreeView& view, int column, int row, const std::string& text) {
    if (auto* cell = CellOf<Gtk::CellRendererText>(view, column, row)) {
        g_signal_emit_by_name(cell->gobj(), "edited", std::to_string(row).c_str(), text.c_str());
    }
}

std::vector<std::vector<std::string>> ShownCells(Gtk::TreeView& view) {
    std::vector<std::vector<std::string>> table;
    for (const Gtk::TreeModel::iterator& row : view.get_model()->children()) {
        std::vector<std::string> cells;
        for (Gtk::TreeViewColumn* column : view.get_columns()) {
            column->cell_set_cell_data(view.get_model(), row, false, false);
            auto* cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell());
            cells.push_back(cell == nullptr ? std::string() : cell->property_text().get_value().raw());
        }
        table.push_back(std::move(cells));
    }
    return table;
}

} // namespace vantorel::test
