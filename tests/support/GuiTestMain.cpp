// main() of every GUI test: GTK starts only when tests are run, so listing them
// needs no display.
#include <gtest/gtest.h>
#include <gtkmm.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    return RUN_ALL_TESTS();
}
