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

} // namespace vantorel
