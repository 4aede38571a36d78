/*
 * Creates the application and runs it with the command line.
 */
#include "app/CMainApp.h"

int main(int argc, char** argv) {
    auto app = vantorel::CMainApp::create();
    return app->run(argc, argv);
}
