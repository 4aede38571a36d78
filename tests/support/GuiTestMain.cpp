// main() of every GUI test: GTK starts only when tests are run, so listing them
// needs no display.
#include <gtest/gtest.h>
#include <gtkmm.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // GTK's accessibility bridge talks to the session bus whenever the machine
    // can start one (dbus-x11 starts one for any X display), and the D-Bus
    // library keeps memory in it that LeakSanitizer reports. No test uses the
    // bridge: it stays off, so that a test's result does not depend on whether
    // a session bus can be started. NO_AT_BRIDGE=0 in the environment turns it
    // on for a run by hand.
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    // The listing checks on a schedule would start at every window's start-up
    // and add checks to the histories the tests read; only the tests of the
    // schedule turn it on. VANTOREL_SCHEDULED_CHECKS=1 turns it on for a run.
    g_setenv("VANTOREL_SCHEDULED_CHECKS", "0", FALSE);
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    return RUN_ALL_TESTS();
}
