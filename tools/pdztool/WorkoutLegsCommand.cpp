// pdztool workout legs FILE.pdzx [--miles] [--sport S]: prints the editor's leg grid of each
// workout of a workout file, one line per grid row (the header first), the eight cells
// separated by tabs. --sport is the window's sport (it decides for a workout without one).

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/LegGrid.h"
#include "tools/pdztool/Command.h"

namespace {

constexpr const char* kUsage = "usage: pdztool workout legs FILE.pdzx [--miles] [--sport S]\n";

void printCells(const editor::LegGridCells& cells, std::ostream& out) {
    for (std::size_t c = 0; c < cells.size(); ++c) out << (c ? "\t" : "") << cells[c];
    out << "\n";
}

int runWorkoutLegs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::string sport = "Bike";
    bool metric = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--miles") {
            metric = false;
        } else if (args[i] == "--sport") {
            if (i + 1 >= args.size()) {
                err << kUsage;
                return pdztool::kUsage;
            }
            sport = args[++i];
        } else if (file.empty()) {
            file = args[i];
        } else {
            err << kUsage;
            return pdztool::kUsage;
        }
    }
    if (file.empty()) {
        err << kUsage;
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout legs: no such file " << file << "\n";
        return pdztool::kNotFound;
    }
    TExerciseList list(true);
    if (!list.read(file, "en", "", "", "", "", "All") || list.count() == 0) {
        err << "pdztool workout legs: " << file << " holds no workout\n";
        return pdztool::kFailed;
    }
    for (int i = 0; i < list.count(); ++i) {
        const TExercise& ex = *list[i];
        editor::LegTextOptions options;
        options.isRun = editor::isRunWorkout(&ex, sport == "Run");
        options.ratio = ex.ratioExercise;
        options.metric = metric;
        if (list.count() > 1) out << (i ? "\n" : "") << "# workout " << i + 1 << ": " << ex.name << "\n";
        printCells(editor::legGridHeaders(options), out);
        for (const editor::LegGridRow& row : editor::legGridRows(ex, options)) printCells(row.cells, out);
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"workout legs", "workout legs FILE.pdzx [--miles] [--sport S]", &runWorkoutLegs});

}  // namespace
