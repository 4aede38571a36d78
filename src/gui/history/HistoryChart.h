#pragma once

#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

#include "history/HistoryWeeks.h"

namespace vantorel {

// A bar chart of weeks (HistoryWeeks): for each week a bar of the submissions
// and one of the new live listings, some weeks' dates under them, and a legend.
// It takes its colours from the theme, so it reads in light and dark themes
// alike. For assistive technology it is an image named for what it shows,
// whose description gives the figures in words (DescribeWeeks).
class HistoryChart : public Gtk::DrawingArea {
public:
    HistoryChart();

    // Shows these weeks in place of those shown.
    void SetWeeks(std::vector<ReportWeek> weeks);

    // The weeks drawn, and their description as assistive technology reads it.
    const std::vector<ReportWeek>& Weeks() const { return m_weeks; }
    std::string Description() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::vector<ReportWeek> m_weeks;
};

} // namespace vantorel
