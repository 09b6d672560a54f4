// Failing disks in a window scenario: a full disk or a locked folder for the program's writes,
// a file or folder of the home removed while the program runs, and a close the window's close
// query may refuse.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/FileUtilsPaths.h"
#include "mainform/shell/PedalzonF.h"
#include "tools/pdztool/WindowRun.h"

namespace fs = std::filesystem;

namespace windowscenario {

namespace {

Line stepLine(std::vector<std::string> pattern, std::size_t words, std::string usage,
              std::function<void(const Step&, const Paths&)> check, std::function<void(Run&, const Step&)> run) {
    Line line;
    line.pattern = std::move(pattern);
    line.words = words;
    line.usage = std::move(usage);
    line.check = std::move(check);
    line.run = std::move(run);
    return line;
}

// disk full BYTES|off: the writes after this line fail with "No space left on device" once
// they would pass BYTES in all.
void runDiskFull(Run&, const Step& s) {
    if (s.words[2] == "off") {
        TFileUtils::setDiskSpaceForTests(std::nullopt);
        return;
    }
    TFileUtils::setDiskSpaceForTests(std::stoll(s.words[2]));
}

// disk lock PATH|off: creating or writing a file below the folder fails with "Permission
// denied".
void runDiskLock(Run& run, const Step& s) {
    TFileUtils::setLockedFolderForTests(s.words[2] == "off" ? std::string() : run.paths().inHome(s.words[2]));
}

void runRemove(Run& run, const Step& s) {
    const std::string path = run.paths().inHome(s.words[1]);
    if (path == run.paths().home) throw LineError("the home itself is not removed");
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) throw LineError("cannot remove " + path + ": " + ec.message());
}

// The window is asked to close as by its close button; a close query that asks first keeps
// it open, and so must this one.
void runClose(Run& run, const Step&) {
    TPedalzonF& form = run.form();
    form.close();
    run.settle();
    if (!form.isShown()) throw LineError("the window closed (a window that may close ends with quit)");
}

const bool registered[] = {
    registerLine(stepLine({"disk", "full"}, 3, "disk full BYTES|off",
                          [](const Step& s, const Paths&) {
                              need(s.words[2] == "off" || isCount(s.words[2]), "disk full BYTES|off");
                          },
                          runDiskFull)),
    registerLine(stepLine({"disk", "lock"}, 3, "disk lock PATH|off",
                          [](const Step& s, const Paths& paths) {
                              if (s.words[2] != "off") paths.inHome(s.words[2]);
                          },
                          runDiskLock)),
    registerLine(stepLine({"remove"}, 2, "remove PATH",
                          [](const Step& s, const Paths& paths) { paths.inHome(s.words[1]); }, runRemove)),
    registerLine(stepLine({"close"}, 1, "close", {}, runClose)),
};

}  // namespace

}  // namespace windowscenario
