// pdztool serve http|https DIR [--port N]: the loopback web server of the web tests on
// 127.0.0.1, answering from DIR's routes.json and files. Prints its address, the CA file of an
// HTTPS server, the settings that point the program at it (DIR/settings.json) and "ready", then
// each request as it arrives ("METHOD TARGET", secrets masked), until it is stopped (SIGINT or
// SIGTERM).

#include <signal.h>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "tools/httpfake/HttpFake.h"
#include "tools/pdztool/Command.h"

namespace {

int runServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2 || (args[0] != "http" && args[0] != "https")) {
        err << "usage: pdztool serve http|https DIR [--port N]\n";
        return pdztool::kUsage;
    }
    int port = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            port = std::atoi(args[++i].c_str());
        } else {
            err << "pdztool serve: unknown argument " << args[i] << "\n";
            return pdztool::kUsage;
        }
    }
    // The server's threads inherit the blocked signals; this thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const auto scheme = args[0] == "https" ? httpfake::Server::Scheme::Https : httpfake::Server::Scheme::Http;
    httpfake::Server server(scheme, args[1], port);
    if (!server.running()) {
        err << "pdztool serve: " << (server.problem().empty() ? "cannot start" : server.problem()) << "\n";
        return pdztool::kFailed;
    }
    std::mutex outMutex;
    {
        std::lock_guard lock(outMutex);
        out << "address " << server.address() << "\n";
        if (!server.caFile().empty()) out << "ca " << server.caFile() << "\n";
        for (const auto& [key, value] : server.settings()) out << "setting " << key << "=" << value << "\n";
        out << "ready\n" << std::flush;
    }
    server.onRequest([&](const httpfake::Recorded& r) {
        std::lock_guard lock(outMutex);
        out << r.line() << "\n" << std::flush;
    });
    int signal = 0;
    sigwait(&stop, &signal);
    server.onRequest(nullptr);
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"serve", "serve http|https DIR [--port N]", &runServe});

}  // namespace
