#include "app/CMainApp.h"
#include "app/CommandLine.h"
#include "platform/DataFolder.h"
#include "util/ExitStatus.h"
#include "util/TerminalText.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    // The checks run here, without a display and beside a window on the same
    // data folder; with no option the window starts.
    try {
        if (const std::optional<int> status = vantorel::RunCommandLine(argc, argv)) {
            return *status;
        }
    } catch (const std::exception& error) {
        const std::string reason = vantorel::TerminalText(error.what(), true);
        std::fprintf(stderr, "vantorel: the command stopped on an internal error: %s\n", reason.c_str());
        return vantorel::ExitStatusOf(vantorel::ExitCause::InternalError);
    }
    // Without a home folder there is no safe place for the profiles: say so
    // and stop before anything is shown.
    const std::string problem = vantorel::DataFolderProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "vantorel: %s\n", problem.c_str());
        return 1;
    }
    return vantorel::CMainApp::RunOnDataFolder(vantorel::DataFolder(), argc, argv);
}
