// vantorel-demo-site: serves the demo directory site on 127.0.0.1 until it gets
// SIGINT or SIGTERM.
//
//   vantorel-demo-site [--port N] [--write-dirdata PATH] [--write-damaged-dirdata PATH]
//                      [--write-import-list PATH]
//
// Prints the port it listens on, on one line, once it serves (and, with
// --write-dirdata, once the directory database pointing at it is written;
// with --write-damaged-dirdata, its damaged copy; with --write-import-list,
// once the import's directory sites serve on their own loopback hosts and
// the list of their addresses is written), so a script can read the port
// and go on.

#include "demo-site/DemoSite.h"
#include "demo-site/ImportDemo.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <pthread.h>

namespace {

struct Options {
    int port = 0;
    std::optional<std::string> dirdataPath;
    std::optional<std::string> damagedDirdataPath;
    std::optional<std::string> importListPath;
};

std::optional<int> ParsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    if (port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) {
            return std::nullopt; // every option takes a value
        }
        const std::string value = argv[++i];
        if (argument == "--port") {
            const auto port = ParsePort(value);
            if (!port) {
                return std::nullopt;
            }
            options.port = *port;
        } else if (argument == "--write-dirdata" && !value.empty()) {
            options.dirdataPath = value;
        } else if (argument == "--write-damaged-dirdata" && !value.empty()) {
            options.damagedDirdataPath = value;
        } else if (argument == "--write-import-list" && !value.empty()) {
            options.importListPath = value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: vantorel-demo-site [--port N] [--write-dirdata PATH] [--write-damaged-dirdata PATH]\n"
                     "                         [--write-import-list PATH]\n"
                     "  --port N              listen on 127.0.0.1:N (0 or none: a free port)\n"
                     "  --write-dirdata PATH  write a directory database of the demo directories to PATH\n"
                     "  --write-damaged-dirdata PATH\n"
                     "                        write a damaged copy of it to PATH: four more directories whose\n"
                     "                        pages went wrong, for the submission page check\n"
                     "  --write-import-list PATH\n"
                     "                        serve web directories for the import on loopback hosts of their own\n"
                     "                        and write the list of their addresses to PATH\n";
        return 2;
    }

    // Block the stop signals in every thread (the server's threads inherit the
    // mask) and take them with sigwait, so that stopping runs as plain code.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vantorel::demo::DemoSite site;
    std::unique_ptr<vantorel::demo::ImportDemoSites> importSites;
    try {
        site.Start(options->port);
        if (options->dirdataPath) {
            site.WriteDirdata(*options->dirdataPath);
        }
        if (options->damagedDirdataPath) {
            site.WriteDamagedDirdata(*options->damagedDirdataPath);
        }
        if (options->importListPath) {
            importSites = std::make_unique<vantorel::demo::ImportDemoSites>(site.Url("/twoforms/submit.html"));
            importSites->Start();
            importSites->WriteList(*options->importListPath);
        }
    } catch (const std::exception& error) {
        std::cerr << "vantorel-demo-site: " << error.what() << '\n';
        return 1;
    }
    std::cout << site.Port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    if (importSites) {
        importSites->Stop();
    }
    site.Stop();
    return 0;
}
