// pdztool workout library: builds the workout grid of the main window headless from the
// given folders, runs the chosen filters (type, duration, media, favourites) as the page's
// buttons would, and prints the count header and the twelve columns of each row shown.

#include <any>
#include <ostream>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "mainform/library/Filter.h"
#include "mainform/shell/PedalzonF.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// "data" becomes "data/"; an empty string or one already ending in '/' is left unchanged.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// The filter button of a choice; empty for an unknown one.
std::string typeButton(const std::string& v) {
    // Choices are matched exactly and case-sensitively, so "All" is not "all" and falls through to
    // typeFilterItem.
    const std::pair<const char*, const char*> names[] = {
        {"all", "btExercisesAll"},        {"My", "btExercisesOpenMy"},       {"FTP", "btExercisesOpenFTP"},
        {"Standard", "btExercisesOpenSimple"}, {"Structured", "btExercisesOpenStruct"},
        {"Weekplans", "btExercisesOpenWeek"}, {"GPX", "btExercisesOpenGPX"}, {"Race", "btExercisesOpenRace"}};
    for (const auto& [choice, button] : names)
        if (v == choice) return button;
    return {};
}

// A row the filters let through: hiding it lowers the count of rows shown.
bool rowShown(ui::Grid& grid, int row) {
    // The row is hidden and then unhidden, so the grid ends as it started; a row the filters
    // already hide does not lower the count and yields false.
    const int all = grid.visibleRowCount();
    grid.hideRow(row);
    const bool shown = grid.visibleRowCount() < all;
    grid.unhideRow(row);
    return shown;
}

int runLibrary(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string app, data, my, ext1, ext2, sport, type, duration, media;
    bool favourites = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--favourites") {
            favourites = true;
            continue;
        }
        // Every option but --favourites takes the next word, so any other option as the last word
        // fails here before it is checked as known.
        if (i + 1 >= args.size()) {
            err << "pdztool workout library: " << a << " needs a value\n";
            return pdztool::kUsage;
        }
        const std::string& v = args[++i];
        if (a == "--app") app = v;
        else if (a == "--data") data = v;
        else if (a == "--my") my = v;
        else if (a == "--ext1") ext1 = v;
        else if (a == "--ext2") ext2 = v;
        else if (a == "--sport") sport = v;
        else if (a == "--type") type = v;
        else if (a == "--duration") duration = v;
        else if (a == "--media") media = v;
        else {
            err << "pdztool workout library: unknown option " << a << "\n";
            return pdztool::kUsage;
        }
    }
    if (app.empty() || data.empty() || my.empty()) {
        err << "pdztool workout library: --app, --data and --my are needed\n";
        return pdztool::kUsage;
    }
    // Duration and media choices are validated before the UI is started, so a bad choice never
    // builds the form.
    const bool durationKnown = duration.empty() || duration == "all" || duration == "45" || duration == "60" ||
                               duration == "80" || duration == "100" || duration == "120";
    const bool mediaKnown = media.empty() || media == "all" || media == "music" || media == "video" || media == "both";
    if (!durationKnown || !mediaKnown) {
        err << "pdztool workout library: unknown filter choice\n";
        return pdztool::kUsage;
    }
    // The app is reset and bound to this thread before the form exists and reset again after the
    // block below has destroyed the form.
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    int rc = pdztool::kOk;
    {
        TPedalzonF form;
        form.appPath = withSlash(app);
        form.programDataDirectory = data;
        form.appPathRef = withSlash(data);
        form.externalDevice1 = ext1;
        form.externalDevice2 = ext2;
        form.sportType = sport;
        // The "my" folder must be in the config before readAllExercises reads the workouts.
        form.configList.storeStringValue("MyExerciseDirectory", my);
        form.workoutLibrary.readAllExercises(nullptr);
        WorkoutLibrary& lib = form.workoutLibrary;
        if (!type.empty()) {
            // A known choice clicks its button through btExercisesOpenMyClick with that button as
            // sender; any other text goes to typeFilterItem.
            if (const std::string button = typeButton(type); !button.empty())
                workoutlibrary::btExercisesOpenMyClick(lib, form.findChild(button));
            else
                workoutlibrary::typeFilterItem(lib, type);  // "GROUP_SESSIONS" or a plan's name
        }
        // The favourites filter is applied after the type filter.
        if (favourites) workoutlibrary::typeFilterItem(lib, "FAVORITS");
        if (!duration.empty())
            workoutlibrary::btExercises45minClick(
                lib, form.findChild(duration == "all" ? std::string("btExercisesAllMin") : "btExercises" + duration + "min"));
        if (!media.empty()) {
            // The value "all" selects btExercisesWithAll; an empty media value skips this step.
            const char* sender = media == "music" ? "btExercisesWithMusic"
                                 : media == "video" ? "btExercisesWithVideo"
                                 : media == "both"  ? "cbExercisesMedia"
                                                    : "btExercisesWithAll";
            workoutlibrary::btExercisesWithMusicClick2(lib, form.findChild(sender));
        }
        // The info is taken only after all filters have run, so a message raised by any of them is
        // printed after the rows.
        const auto info = form.questions.takeInfo();
        auto* grid = form.findChildAs<ui::Grid>("sgExercises");
        if (!grid) {
            err << "pdztool workout library: no workout grid\n";
            rc = pdztool::kFailed;
        } else {
            // Cell (0,0) holds the count header.
            out << grid->cellText(0, 0) << "\n";
            for (int r = 1; r < grid->rowCount(); ++r) {
                // Rows are probed only while a filter is active; otherwise every row is printed.
                if (grid->filterActive() && !rowShown(*grid, r)) continue;
                for (int c = 0; c < grid->colCount(); ++c) {
                    if (c > 0) out << " | ";
                    const ui::GridCell* cell = grid->cellIf(c, r);
                    // Columns 2 and 8 print the std::string stored in the cell data, or nothing
                    // when the cell is missing or holds another type. Column 7 only reports
                    // whether a diagram bitmap exists.
                    if (c == 2 || c == 8) {
                        const auto* name = cell ? std::any_cast<std::string>(&cell->data) : nullptr;
                        out << (name ? *name : std::string());
                    } else if (c == 7) {
                        out << (cell && cell->bitmap ? "diagram yes" : "diagram no");
                    } else {
                        out << grid->cellText(c, r);
                    }
                }
                out << "\n";
            }
            if (info) out << "Info: " << info->text << "\n";
        }
    }
    ui::App::instance().reset();
    return rc;
}

const bool registered = pdztool::registerCommand(
    {"workout library",
     "workout library --app DIR --data DIR --my DIR [--ext1 DIR] [--ext2 DIR] [--sport S]\n"
     "    [--type all|My|FTP|Standard|Structured|Weekplans|GPX|Race|GROUP_SESSIONS|PLAN]\n"
     "    [--duration all|45|60|80|100|120] [--media all|music|video|both] [--favourites]", &runLibrary});

}  // namespace
