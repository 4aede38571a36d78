#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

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
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
        const MainLayout layout = ComputeMainLayout(c.cx, c.cy);
        EXPECT_EQ(layout.list, c.list);
        EXPECT_EQ(layout.profileLabel, c.label);
        EXPECT_EQ(layout.fillButton, c.button);
        EXPECT_EQ(layout.profileSelector, c.combo);
        EXPECT_EQ(layout.browser, c.browser);
    }
}

} // namespace
} // namespace vantorel
