/*
 * Checks ComputeMainLayout against fixed rectangles for three client sizes, and
 * SeparateStackedControls, which takes such a layout plus measured control heights and moves the
 * fill button and the top of the list down when a control above them is measured taller than its
 * rectangle. The second test builds its template from ComputeMainLayout(927, 645), so both
 * functions are checked together.
 */
#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// One client size with the rectangle expected for each of the five controls; the numbers move with
// the size, for example the list's x is cx minus 235 and its height cy minus 85, so 900x600 gives
// 665 and 515.
struct LayoutCase {
    int cx;
    int cy;
    LayoutRect list;
    LayoutRect label;
    LayoutRect button;
    LayoutRect combo;
    LayoutRect browser;
};

TEST(MainLayout, ControlsFollowTheClientArea) {
    const LayoutCase cases[] = {
        {900, 600, {665, 70, 220, 515}, {670, 14, 35, 15}, {710, 40, 140, 22}, {720, 11, 150, 20}, {10, 10, 640, 575}},
        {927, 645, {692, 70, 220, 560}, {697, 14, 35, 15}, {737, 40, 140, 22}, {747, 11, 150, 20}, {10, 10, 667, 620}},
        // A tiny window: the figures are passed on as computed, negative ones included.
        {100, 50, {-135, 70, 220, -35}, {-130, 14, 35, 15}, {-90, 40, 140, 22}, {-80, 11, 150, 20}, {10, 10, -160, 25}},
    };
    for (const LayoutCase& c : cases) {
        // Names the failing case by its size, such as "900x600".
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        const MainLayout layout = ComputeMainLayout(c.cx, c.cy);
        EXPECT_EQ(layout.list, c.list);
        EXPECT_EQ(layout.profileLabel, c.label);
        EXPECT_EQ(layout.fillButton, c.button);
        EXPECT_EQ(layout.profileSelector, c.combo);
        EXPECT_EQ(layout.browser, c.browser);
    }
}

TEST(MainLayout, TallerControlsPushTheOnesBelowDown) {
    const MainLayout base = ComputeMainLayout(927, 645); // selector 11+20, button 40+22, list 70..630
    struct Case {
        const char* what;
        ControlHeights heights;
        int buttonY;
        int listY;
    };
    // By these cases the three heights are the label's, the selector's and the button's; with the
    // selector at 34 its bottom is 11+34=45, past the button's top of 40, so the button moves to
    // 45, then 45+34=79 moves the list top to 79.
    const Case cases[] = {
        {"controls no taller than their rectangles", {15, 20, 22}, 40, 70},
        {"selector reaches into the button", {17, 34, 22}, 45, 70},
        {"label is the taller of the profile row", {40, 20, 22}, 54, 76},
        {"button reaches into the list", {17, 20, 34}, 40, 74},
        {"both", {17, 34, 34}, 45, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The base layout is passed in unchanged and a moved copy comes back, so base stays the
        // reference for the checks below.
        const MainLayout layout = SeparateStackedControls(base, c.heights);
        EXPECT_EQ(layout.fillButton.y, c.buttonY);
        EXPECT_EQ(layout.list.y, c.listY);
        // Everything else keeps its template place, and the list its bottom edge.
        EXPECT_EQ(layout.list.y + layout.list.height, base.list.y + base.list.height);
        EXPECT_EQ(layout.fillButton.x, base.fillButton.x);
        // The button keeps its template height of 22 even when measured taller; only the list
        // below makes room for it.
        EXPECT_EQ(layout.fillButton.height, base.fillButton.height);
        EXPECT_EQ(layout.profileSelector, base.profileSelector);
        EXPECT_EQ(layout.profileLabel, base.profileLabel);
        EXPECT_EQ(layout.browser, base.browser);
    }
}

} // namespace
} // namespace vantorel
