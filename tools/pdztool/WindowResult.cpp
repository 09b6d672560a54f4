// The result-table line of a window scenario: the newest ride file under the home folder
// that matches a pattern is read and its table built headless, with the code of
// `pdztool ride table`; every cell must equal the window's grid.

#include <fnmatch.h>

#include <filesystem>
#include <memory>
#include <string>

#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideResultTable.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

namespace fs = std::filesystem;

const std::string kUsage = "expect GRID ride GLOB";

// The newest file under the home folder whose relative path matches the pattern.
std::string newestFile(Run& run, const std::string& word) {
    const std::string glob = run.paths().homeGlob(word);
    const std::string& home = run.paths().home;
    std::string best;
    fs::file_time_type bestTime{};
    std::error_code ec;
    // One error_code serves every call in the loop, so any failed call ends the walk and keeps the
    // best file found so far.
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = fs::relative(it->path(), home, ec).generic_string();
        if (::fnmatch(glob.c_str(), rel.c_str(), 0) != 0) continue;
        const fs::file_time_type t = fs::last_write_time(it->path(), ec);
        // Only a strictly newer time replaces the best file, so among equal times the one met
        // first in the walk's order wins.
        if (best.empty() || t > bestTime) {
            best = it->path().string();
            bestTime = t;
        }
    }
    // The line is retried, so a ride file written a little later can still be found on a later
    // try.
    if (best.empty()) throw LineError("no file under the home folder matches");
    return best;
}

void runExpectRide(Run& run, const Step& s) {
    const ui::Grid& grid = run.findAs<ui::Grid>(s.words[1], "a grid");
    const std::string file = newestFile(run, s.words[3]);
    TPedalzonF& form = run.form();
    // read returns an empty string on success; any other text is the reason the file could not be
    // read.
    TTraining ride(file);
    const std::string error =
        ride.read(form.myFormatSettings, false, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
    if (!error.empty()) throw LineError(file + " does not read: " + error);
    namespace r = mainform::results;
    r::TableOptions options;
    options.metricSystem = form.metricSystem;
    // The table follows the result page's view only when that page exists.
    options.shareView = form.rideHistory.resultPage && form.rideHistory.resultPage->inStravaView;
    options.formatSettings = form.myFormatSettings;
    // Without a rider list, or for an unknown rider ID, the table is built with a null rider.
    const TRider* rider = form.riderList ? form.riderList->getRider(ride.riderID) : nullptr;
    const r::ResultTable table = r::buildResultTable(ride, rider, options);
    // The sizes are compared first, so the cell loop below stays inside both the grid and the
    // table. The message gives columns x rows.
    if (grid.rowCount() != table.rowCount || grid.colCount() != table.colCount)
        throw LineError(s.words[1] + " has " + std::to_string(grid.colCount()) + "x" + std::to_string(grid.rowCount()) +
                        " cells, the ride's table " + std::to_string(table.colCount) + "x" +
                        std::to_string(table.rowCount));
    for (int row = 0; row < table.rowCount; ++row) {
        for (int col = 0; col < table.colCount; ++col) {
            const std::string& want = table.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            // cellText takes the column first, while the table's rows are indexed by row and then
            // by column.
            const std::string have = grid.cellText(col, row);
            if (have != want)
                throw LineError("cell " + std::to_string(col) + " " + std::to_string(row) + " is " + quoted(have) +
                                ", the ride's table has " + quoted(want));
        }
    }
}

Line expectRideLine() {
    Line line;
    line.pattern = {"expect", "*", "ride"};
    line.usage = kUsage;
    line.retried = true;
    // The check calls homeGlob only so that a pattern outside the home throws before the run. Its
    // result is not used.
    line.check = [](const Step& s, const Paths& paths) {
        need(s.words.size() == 4, kUsage);
        paths.homeGlob(s.words[3]);
    };
    line.run = runExpectRide;
    return line;
}

// The kind is registered during static initialisation, before any scenario is read.
const bool registered[] = {registerLine(expectRideLine())};

}  // namespace

}  // namespace windowscenario
