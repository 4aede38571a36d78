#pragma once

namespace vantorel {

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const LayoutRect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Where the main window's controls go for a client area of cx by cy pixels:
// the browser fills the left, the profile selector, the fill button and the
// directory list keep a fixed-width column on the right. Sizes are computed as
// they are, also when they come out zero or negative; whoever applies them
// clamps what the toolkit cannot take.
struct MainLayout {
    LayoutRect list;
    LayoutRect profileLabel;
    LayoutRect fillButton;
    LayoutRect profileSelector;
    LayoutRect browser;

    bool operator==(const MainLayout& other) const {
        return list == other.list && profileLabel == other.profileLabel && fillButton == other.fillButton &&
               profileSelector == other.profileSelector && browser == other.browser;
    }
};

MainLayout ComputeMainLayout(int cx, int cy);

// The heights the toolkit will give the controls whatever height they are
// asked to take: a control is never made smaller than it can draw itself.
struct ControlHeights {
    int profileLabel = 0;
    int profileSelector = 0;
    int fillButton = 0;
};

// The layout with no control running into the one below it: where the
// profile row or the fill button is taller than its rectangle and would
// cover the next control, that control moves down by the difference, and the
// list keeps its bottom edge. Positions and sizes stay as they are otherwise.
MainLayout SeparateStackedControls(MainLayout layout, const ControlHeights& heights);

} // namespace vantorel
