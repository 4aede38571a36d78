#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Dialog;
class TreeView;
class Widget;
class Window;
} // namespace Gtk

namespace vantorel::test {

class CountingClock;

// Runs the default main context until done() holds or the time-out passes.
// Returns done() at the end. Never sleeps longer than one short tick at a time.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs the default main context for the given time.
void PumpFor(std::chrono::milliseconds duration);

// Runs the default main context until the window whose clock this is has run
// `ticks` more timer ticks, each of them seeing the clock as it is now. False when they did not come in
// time: a pause that proves nothing is a failure, not a pass.
bool WaitForTicks(const CountingClock& clock, int ticks, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs the default main context until it has done everything it had ready at
// idle priority or above (a window closed by a key press is closed from an
// idle callback). False when that did not come in time.
bool WaitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Arranges for handler to be called, from the main loop, with each modal dialog
// that is shown from now on (a dialog run() by the code under test), once per
// dialog. The handler answers it (response(), or fills its entries first).
// A handler may itself open a nested modal dialog; that one is answered too,
// while the first handler waits. The arrangement ends with the object.
// Dialogs are seen as the toolkit shows them (an emission hook on "show"),
// so one that opens and closes again before the main loop comes back is
// counted and named too; the handler is called only for one still shown.
class DialogResponder {
public:
    explicit DialogResponder(std::function<void(Gtk::Dialog&)> handler);
    ~DialogResponder();
    DialogResponder(const DialogResponder&) = delete;
    DialogResponder& operator=(const DialogResponder&) = delete;

    // Every modal dialog shown since the responder was made, answered or not.
    int HandledCount() const { return m_handled; }
    // Their titles, in the order they were shown.
    const std::vector<std::string>& ShownTitles() const { return m_titles; }

private:
    static int OnShow(void* hint, unsigned count, const void* values, void* self);
    void Take(void* widget);
    bool Poll();
    std::function<void(Gtk::Dialog&)> m_handler;
    unsigned m_source = 0;
    unsigned m_showSignal = 0;
    unsigned long m_hook = 0;
    // Cleared when the responder goes: a handler call still queued then does nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_handled = 0;
    std::vector<std::string> m_titles;
};

// Delivers a key press to window as if typed on the keyboard: the window's
// key handling (mnemonics, bindings, the focused widget) decides what it does.
void SendKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0));

// Gives window the keyboard focus, as the user's click on it would, and waits
// until it has it. Some widgets move the focus differently in an inactive window.
bool Activate(Gtk::Window& window);

// Finds a descendant widget by its accessible name or label text, depth first.
Gtk::Widget* FindWidgetByName(Gtk::Widget& root, const std::string& name);

// The widget that a descendant label with this text (mnemonic underscore
// included) names, as its mnemonic reaches it; nullptr when there is none.
Gtk::Widget* WidgetLabelled(Gtk::Widget& root, const std::string& label);

// Picks the entry with this text in the list of the drop-down that the label
// names, as the user's choice does (the handlers run). False when there is
// no such drop-down or it does not offer the text.
bool PickLabelled(Gtk::Widget& root, const std::string& label, const std::string& text);

// The texts a tree view shows, row by row from the top, a text column's cell
// each, as drawn (through the columns' cell renderers, sorted and filtered).
std::vector<std::vector<std::string>> ShownCells(Gtk::TreeView& view);

// The first descendant (or root itself), depth first, for which matches holds.
Gtk::Widget* FindWidgetWhere(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& matches);

// Whether the check box that a toggle column shows in this row is ticked, as drawn.
bool CellTicked(Gtk::TreeView& view, int column, int row);
// Ticks or unticks it as the user's click does: the column's renderer
// reports the click, and the view's own handler changes the row.
void UserTicksCell(Gtk::TreeView& view, int column, int row, bool ticked);
// Types text into an editable text cell as the user's edit ends: the
// renderer reports the edit, and the view's own handler keeps it.
void UserEditsCell(Gtk::TreeView& view, int column, int row, const std::string& text);

} // namespace vantorel::test
