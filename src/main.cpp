#include "app/CMainApp.h"
#include "platform/DataFolder.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Without a home folder there is no safe place for the profiles: say so
    // and stop before anything is shown.
    const std::string problem = vantorel::DataFolderProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "vantorel: %s\n", problem.c_str());
        return 1;
    }
    auto app = vantorel::CMainApp::create();
    return app->run(argc, argv);
}
