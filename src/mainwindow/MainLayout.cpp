/*
 * Places each control by offsetting from the client size; at 900 by 600 the list starts at x 665
 * and is 515 high.
 */
#include "mainwindow/MainLayout.h"

namespace vantorel {

MainLayout ComputeMainLayout(int cx, int cy) {
    MainLayout layout;
    layout.list = {cx - 235, 70, 220, cy - 85};
    layout.profileLabel = {cx - 230, 14, 35, 15};
    layout.fillButton = {cx - 190, 40, 140, 22};
    layout.profileSelector = {cx - 180, 11, 150, 20};
    layout.browser = {10, 10, cx - 260, cy - 25};
    return layout;
}

} // namespace vantorel
