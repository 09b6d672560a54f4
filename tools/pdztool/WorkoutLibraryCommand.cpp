// pdztool workout library: builds the workout grid of the main window headless from the
// given folders and prints the count header and each row's twelve columns.

#include <any>
#include <ostream>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "mainform/PedalzonF.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

int runLibrary(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string app, data, my, ext1, ext2, sport;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        else {
            err << "pdztool workout library: unknown option " << a << "\n";
            return pdztool::kUsage;
        }
    }
    if (app.empty() || data.empty() || my.empty()) {
        err << "pdztool workout library: --app, --data and --my are needed\n";
        return pdztool::kUsage;
    }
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
        form.configList.storeStringValue("MyExerciseDirectory", my);
        form.workoutLibrary.readAllExercises(nullptr);
        const auto* grid = form.findChildAs<ui::Grid>("sgExercises");
        if (!grid) {
            err << "pdztool workout library: no workout grid\n";
            rc = pdztool::kFailed;
        } else {
            out << grid->cellText(0, 0) << "\n";
            for (int r = 1; r < grid->rowCount(); ++r) {
                for (int c = 0; c < grid->colCount(); ++c) {
                    if (c > 0) out << " | ";
                    const ui::GridCell* cell = grid->cellIf(c, r);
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
        }
    }
    ui::App::instance().reset();
    return rc;
}

const bool registered = pdztool::registerCommand(
    {"workout library",
     "workout library --app DIR --data DIR --my DIR [--ext1 DIR] [--ext2 DIR] [--sport S]", &runLibrary});

}  // namespace
