#pragma once
// A stand-in for xdg-open, first on PATH while it lives, that writes its arguments one per line.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"

class FakeXdgOpen {
public:
    FakeXdgOpen() : path_("PATH", dir_.dir() + "bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "")) {
        const std::string script = dir_.write("bin/xdg-open",
                                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                  dir_.file("args.tmp") + "\"\nmv \"" + dir_.file("args.tmp") +
                                                  "\" \"" + dir_.file("args") + "\"\n");
        ::chmod(script.c_str(), 0755);
    }
    // The arguments of the first run (waits up to five seconds).
    std::optional<std::string> arguments() const {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(dir_.file("args"))) return testsupport::readFile(dir_.file("args"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    bool ran() const { return std::filesystem::exists(dir_.file("args")); }

private:
    testsupport::TempDir dir_;
    testsupport::EnvVar path_;
};
