/*
 * Starts xdg-open for one target with posix_spawnp, passing the target as a single argument, and
 * returns without waiting. A detached thread reaps the child and reports failures through the
 * Reporter. setOpener stores a replacement in a function-local static guarded by openerMutex. open
 * copies it under the lock and calls the copy outside the lock, so a replacement made during the
 * call does not affect it.
 */
#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

void tell(const Shell::Reporter& report, const std::string& line) {
    if (report) report(line);
}

std::mutex openerMutex;
Shell::Opener& opener() {
    static Shell::Opener o;
    return o;
}

}  // namespace

bool Shell::open(const std::string& target, const Reporter& report) {
    if (target.empty()) {
        tell(report, "xdg-open: nothing to open");
        return false;
    }
    if (target.front() == '-') {
        tell(report, "xdg-open: refused to open " + target);
        return false;
    }
    Opener standIn;
    {
        std::lock_guard lock(openerMutex);
        standIn = opener();
    }
    // A replacement's answer is returned as it is; open reports nothing for it.
    if (standIn) return standIn(target);
    std::string program = "xdg-open";
    std::string argument = target;
    // argv needs non-const char pointers; the local copies outlive the posix_spawnp call.
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself rather than setting errno, hence strerror(rc).
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        tell(report, "xdg-open " + target + " could not be started: " + std::strerror(rc));
        return false;
    }
    // Collect the child so that it leaves no zombie; the desktop program it starts lives on.
    std::thread([pid, target, report] {
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        if (done < 0) {
            tell(report, "xdg-open " + target + ": " + std::strerror(errno));
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            tell(report, "xdg-open " + target + " failed (exit " + std::to_string(WEXITSTATUS(status)) + ")");
        } else if (WIFSIGNALED(status)) {
            tell(report, "xdg-open " + target + " ended by signal " + std::to_string(WTERMSIG(status)));
        }
    }).detach();
    return true;
}

void Shell::setOpener(Opener o) {
    std::lock_guard lock(openerMutex);
    opener() = std::move(o);
}

}  // namespace platform
