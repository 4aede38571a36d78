#include "app/CMainApp.h"
#include "app/CommandLine.h"
#include "platform/DataFolder.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // The checks run here, without a display; with no option the window starts.
    if (const std::optional<int> status = vantorel::RunCommandLine(argc, argv)) {
        return *status;
    }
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
