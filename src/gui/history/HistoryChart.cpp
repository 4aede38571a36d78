/*
 * Draws a bar chart of weekly submissions and new live listings. SetWeeks stores the weeks,
 * updates the accessible description and asks for a redraw. on_draw takes its colours from the
 * theme, then draws a legend, a scale from zero to the largest count, two bars per week and, where
 * there is room, a date under the week. With no weeks it draws only the legend and a note.
 */
#include "history/HistoryChart.h"

#include <atk/atk.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <utility>

namespace vantorel {
namespace {

// The accessible name given to screen readers.
constexpr const char* kName = "Submissions and new live listings per week";
constexpr int kHeight = 150;
constexpr double kPad = 6;

struct Colour {
    double red, green, blue, alpha;
    void Use(const Cairo::RefPtr<Cairo::Context>& cr) const { cr->set_source_rgba(red, green, blue, alpha); }
};

// The alpha is multiplied, so a faded colour keeps whatever transparency the theme already had.
Colour FromGdk(const Gdk::RGBA& colour, double alpha) {
    return {colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha() * alpha};
}

} // namespace

HistoryChart::HistoryChart() {
    set_size_request(-1, kHeight);
    get_accessible()->set_name(kName);
    atk_object_set_role(get_accessible()->gobj(), ATK_ROLE_CHART);
    // Going through SetWeeks gives the empty chart its accessible description from the start.
    SetWeeks({});
}

void HistoryChart::SetWeeks(std::vector<ReportWeek> weeks) {
    m_weeks = std::move(weeks);
    get_accessible()->set_description(Description());
    queue_draw();
}

std::string HistoryChart::Description() const {
    return DescribeWeeks(m_weeks);
}

bool HistoryChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Glib::RefPtr<Gtk::StyleContext> style = get_style_context();
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    style->render_background(cr, 0, 0, width, height);

    // The text's colour for words, axis and the submissions (faded); the
    // theme's selection colour for the new live listings.
    const Gdk::RGBA text = style->get_color(get_state_flags());
    Gdk::RGBA accent;
    // Some themes do not define this colour, so a fixed blue is used instead.
    if (!style->lookup_color("theme_selected_bg_color", accent)) {
        accent.set_rgba(0.21, 0.52, 0.89);
    }
    const Colour words = FromGdk(text, 1.0);
    const Colour axis = FromGdk(text, 0.35);
    const Colour sentColour = FromGdk(text, 0.5);
    const Colour liveColour = FromGdk(accent, 1.0);

    Glib::RefPtr<Pango::Layout> layout = create_pango_layout("");
    int textWidth = 0;
    int textHeight = 0;
    // Each call also updates textWidth and textHeight, which the legend loop then uses to move
    // along.
    const auto write = [&](const Glib::ustring& shown, double atX, double atY) {
        layout->set_text(shown);
        layout->get_pixel_size(textWidth, textHeight);
        cr->move_to(atX, atY);
        layout->show_in_cairo_context(cr);
    };

    // The legend along the top.
    double x = kPad;
    const std::pair<const char*, Colour> series[] = {{"Submissions", sentColour}, {"New live listings", liveColour}};
    // "Xg" has both a tall letter and one that hangs below the line, so it measures a full line
    // height.
    layout->set_text("Xg");
    layout->get_pixel_size(textWidth, textHeight);
    const double line = textHeight;
    for (const auto& [label, colour] : series) {
        colour.Use(cr);
        cr->rectangle(x, kPad + line / 4, line / 2, line / 2);
        cr->fill();
        words.Use(cr);
        write(label, x + line * 0.75, kPad);
        // The next entry starts after the swatch, the label and a gap one and a half lines wide.
        x += line * 0.75 + textWidth + line * 1.5;
    }
    if (m_weeks.empty()) {
        words.Use(cr);
        write("Nothing sent yet.", kPad, kPad + line * 1.5);
        return true;
    }

    // Starting at 1 keeps the division in the bar height away from zero when every count is zero.
    int top = 1;
    for (const ReportWeek& week : m_weeks) {
        top = std::max({top, week.sent, week.newLive});
    }
    layout->set_text(std::to_string(top));
    layout->get_pixel_size(textWidth, textHeight);
    const double left = kPad + textWidth + kPad;
    const double plotTop = kPad + line * 1.5;
    // Room is kept below the axis for one line of dates.
    const double plotBottom = height - kPad - line - 2;
    // The max keeps the plot at least one pixel wide and tall when the widget is squeezed very
    // small.
    const double plotWidth = std::max(1.0, width - left - kPad);
    const double plotHeight = std::max(1.0, plotBottom - plotTop);

    // The scale: the highest count at the top, zero on the axis.
    words.Use(cr);
    write(std::to_string(top), kPad, plotTop - line / 2);
    write("0", left - kPad - line / 2, plotBottom - line / 2);
    axis.Use(cr);
    cr->set_line_width(1);
    cr->move_to(left, plotTop + 0.5);
    cr->line_to(left + plotWidth, plotTop + 0.5);
    cr->move_to(left, plotBottom + 0.5);
    cr->line_to(left + plotWidth, plotBottom + 0.5);
    cr->stroke();

    const double slot = plotWidth / static_cast<double>(m_weeks.size());
    // Two bars of 40% each, starting 10% into the slot, leave the pair centred within the slot.
    const double bar = std::max(1.0, slot * 0.4);
    layout->set_text("0000-00-00");
    layout->get_pixel_size(textWidth, textHeight);
    // Labels far enough apart not to touch.
    const std::size_t labelEvery =
        std::max<std::size_t>(1, static_cast<std::size_t>((textWidth + line) / std::max(1.0, slot)) + 1);
    for (std::size_t i = 0; i < m_weeks.size(); ++i) {
        const ReportWeek& week = m_weeks[i];
        const double start = left + slot * static_cast<double>(i) + slot * 0.1;
        const int counts[] = {week.sent, week.newLive};
        for (std::size_t b = 0; b < 2; ++b) {
            // Example: with top 10, a count of 5 and a 100-pixel plot, the bar is 50 pixels tall.
            const double tall = plotHeight * counts[b] / top;
            series[b].second.Use(cr);
            cr->rectangle(start + bar * static_cast<double>(b), plotBottom - tall, bar, tall);
            cr->fill();
        }
        if (i % labelEvery == 0) {
            words.Use(cr);
            write(week.monday, start, plotBottom + 2);
        }
    }
    return true;
}

} // namespace vantorel
