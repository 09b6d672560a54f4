#pragma once
// Opens web addresses, documents and folders with the desktop's default programs.

#include <functional>
#include <string>

namespace platform {

class Shell {
public:
    // Receives one line per failure; may be called on another thread.
    using Reporter = std::function<void(const std::string& line)>;

    // Runs xdg-open (found through PATH) with the target as its only argument, never through
    // a shell, and returns at once. False when it could not be started (reported). A target
    // that xdg-open would take for an option ("-...") is refused. A non-zero exit of xdg-open
    // is reported later from the thread that waits for it.
    static bool open(const std::string& target, const Reporter& report = {});

    // Stands in for xdg-open (test drivers: nothing leaves the run); its answer is open's.
    // An empty opener restores xdg-open.
    using Opener = std::function<bool(const std::string& target)>;
    static void setOpener(Opener opener);
};

}  // namespace platform
