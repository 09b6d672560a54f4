// pdztool workout entry FILE.pdzx --data DIR [--app DIR]: prints the download-list
// entry of the first workout of a workout file, with its workout files, the
// program-data folder DIR standing for "{programData}\" (playlist media are not
// read: the entry lists the playlist file but no media lines).

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "model/DownloadListEntry.h"
#include "model/Exercises.h"
#include "tools/pdztool/Command.h"

namespace {

constexpr const char* kUsage = "usage: pdztool workout entry FILE.pdzx --data DIR [--app DIR]\n";

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

int runEntry(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, data, app;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data" || a == "--app") {
            if (i + 1 >= args.size()) {
                err << "pdztool workout entry: " << a << " needs a value\n";
                return pdztool::kUsage;
            }
            (a == "--data" ? data : app) = args[++i];
        } else if (file.empty()) {
            file = a;
        } else {
            err << kUsage;
            return pdztool::kUsage;
        }
    }
    if (file.empty() || data.empty()) {
        err << kUsage;
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout entry: no such file " << file << "\n";
        return pdztool::kNotFound;
    }
    TDownloadEntryFolders folders;
    folders.appPathRef = withSlash(data);
    folders.appPath = withSlash(app);
    TExerciseList list(true);
    if (!list.read(file, "en", folders.appPath, folders.appPathRef, "", "", "All") || list.count() == 0) {
        err << "pdztool workout entry: " << file << " holds no workout\n";
        return pdztool::kFailed;
    }
    TExercise& exercise = *list[0];
    // The reader keeps the stored name; the entry needs the file on disk.
    exercise.filename = file;
    std::vector<std::string> lines;
    writeDownloadListEntry(&lines, exercise, {}, folders, true, core::Clock::now());
    for (const std::string& line : lines) out << line << "\n";
    return pdztool::kOk;
}

const bool registered =
    pdztool::registerCommand({"workout entry", "workout entry FILE.pdzx --data DIR [--app DIR]", &runEntry});

}  // namespace
