/*
 * Places the main window's controls for a client size, then moves the fill button and the list
 * down wherever the toolkit draws the profile row or the button taller than its rectangle.
 */
#include "mainwindow/MainLayout.h"

#include <algorithm>

namespace vantorel {

MainLayout ComputeMainLayout(int cx, int cy) {
    MainLayout layout;
    // With cx 800 the list starts at x 565, and the browser, at x 10 and 540 wide, ends at 550,
    // leaving a 15-pixel gap.
    layout.list = {cx - 235, 70, 220, cy - 85};
    layout.profileLabel = {cx - 230, 14, 35, 15};
    layout.fillButton = {cx - 190, 40, 140, 22};
    layout.profileSelector = {cx - 180, 11, 150, 20};
    layout.browser = {10, 10, cx - 260, cy - 25};
    return layout;
}

MainLayout SeparateStackedControls(MainLayout layout, const ControlHeights& heights) {
    const auto bottom = [](const LayoutRect& rect, int drawnHeight) {
        return rect.y + std::max(rect.height, drawnHeight);
    };
    // The label's bottom is 14 + 15 = 29 and the selector's 11 + 20 = 31; a selector drawn 30 high
    // moves that bottom to 41.
    const int profileRowBottom = std::max(bottom(layout.profileLabel, heights.profileLabel),
                                          bottom(layout.profileSelector, heights.profileSelector));
    // Continuing the example, the button moves from 40 to 41. Its bottom, 63, stays above the list
    // at 70, so the list is left alone.
    layout.fillButton.y = std::max(layout.fillButton.y, profileRowBottom);
    const int buttonBottom = bottom(layout.fillButton, heights.fillButton);
    if (buttonBottom > layout.list.y) {
        const int listBottom = layout.list.y + layout.list.height;
        layout.list.y = buttonBottom;
        // Only the top moves: the list shrinks by the overlap so its bottom edge stays where it
        // was.
        layout.list.height = listBottom - buttonBottom;
    }
    return layout;
}

} // namespace vantorel
