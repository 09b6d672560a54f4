// pdztool storage: the storage page of the main window headless. "cleanup" runs the clean-up
// check over the given folders (with the library read from them), "copy" and "move" list the
// files one storage folder lacks from another; each prints the file list, ticks the given rows,
// processes them as the page's button would, and prints the label and the information.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "mainform/history/StoragePage.h"
#include "mainform/shell/PedalzonF.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Appends a slash only to a non-empty path that lacks one, so "data" becomes "data/" while an
// unset folder such as --alt1 stays "".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Appends the comma-separated numbers to rows: "3,12" gives 3 and 12, while an empty part or any
// non-digit fails, as in "3,,5" or "-1". An empty text adds nothing and so returns false.
bool parseRows(const std::string& text, std::vector<int>& rows) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
        rows.push_back(std::stoi(part));
    }
    return !rows.empty();
}

// Column 0 shows the tick state, "[x]" or "[ ]", or three spaces where the cell has no check box;
// columns 1 onward follow, separated by " | ", each line led by its row index.
void printList(const ui::Grid& grid, std::ostream& out) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        const ui::GridCell* box = grid.cellIf(0, r);
        out << r << " " << (box && box->checkBox ? (box->checked ? "[x]" : "[ ]") : "   ");
        for (int c = 1; c < grid.colCount(); ++c) out << " | " << grid.cellText(c, r);
        out << "\n";
    }
}

int runStorage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string usage = "pdztool storage: ";
    if (args.empty() || (args[0] != "cleanup" && args[0] != "copy" && args[0] != "move")) {
        err << usage << "cleanup, copy or move is needed\n";
        return pdztool::kUsage;
    }
    const std::string mode = args[0];
    std::string std_, alt1, alt2, app, my;
    int mediaTarget = 0, from = 0, to = 0;
    std::vector<int> rows;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option takes a value, and this is checked before the option is recognised, so a
        // stray last word is reported as needing a value.
        if (i + 1 >= args.size()) {
            err << usage << a << " needs a value\n";
            return pdztool::kUsage;
        }
        const std::string& v = args[++i];
        bool ok = true;
        // An option that belongs to the other mode falls through to "unknown option". --delete and
        // --tick both fill rows, and the digit options store their value even when ok is false,
        // though the run then ends.
        if (a == "--std") std_ = v;
        else if (a == "--alt1") alt1 = v;
        else if (a == "--alt2") alt2 = v;
        else if (a == "--app" && mode == "cleanup") app = v;
        else if (a == "--my" && mode == "cleanup") my = v;
        else if (a == "--media-target" && mode == "cleanup") ok = v.size() == 1 && v[0] >= '0' && v[0] <= '2', mediaTarget = v[0] - '0';
        else if (a == "--from" && mode != "cleanup") ok = v.size() == 1 && v[0] >= '1' && v[0] <= '3', from = v[0] - '0';
        else if (a == "--to" && mode != "cleanup") ok = v.size() == 1 && v[0] >= '1' && v[0] <= '3', to = v[0] - '0';
        else if ((a == "--delete" && mode == "cleanup") || (a == "--tick" && mode != "cleanup")) ok = parseRows(v, rows);
        else {
            err << usage << "unknown option " << a << "\n";
            return pdztool::kUsage;
        }
        if (!ok) {
            err << usage << "bad value for " << a << ": " << v << "\n";
            return pdztool::kUsage;
        }
    }
    // --from and --to must name two different folders, so "--from 2 --to 2" is refused.
    if (std_.empty() || (mode != "cleanup" && (from == 0 || to == 0 || from == to))) {
        err << usage << "--std is needed" << (mode == "cleanup" ? "" : ", and --from and --to of two folders") << "\n";
        return pdztool::kUsage;
    }
    // The app is reset before the form is built and again after the form's scope has ended, so
    // each run starts and leaves without forms or pending work.
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    int rc = pdztool::kOk;
    {
        TPedalzonF form;
        // Without --app, the program folder is the --std folder.
        form.appPath = withSlash(app.empty() ? std_ : app);
        form.programDataDirectory = std_;
        form.appPathRef = withSlash(std_);
        form.externalDevice1 = withSlash(alt1);
        form.externalDevice2 = withSlash(alt2);
        form.downloadDeviceM = mediaTarget;
        if (!my.empty()) form.configList.storeStringValue("MyExerciseDirectory", my);
        StoragePage& page = *form.rideHistory.storagePage;
        // Opening the storage page is what puts the grid and the two process buttons into the
        // form, so the lookups below can find them.
        page.tiStorageClick(nullptr);
        auto* grid = form.findChildAs<ui::Grid>("sgStorageFiles");
        auto* copy = form.findChild("btStorageProcessCopy");
        auto* move = form.findChild("btStorageProcessMove");
        if (!grid || !copy || !move) {
            err << usage << "no storage page\n";
            return pdztool::kFailed;
        }
        if (mode == "cleanup") {
            // The library is read first, so the clean-up check can compare against it.
            form.workoutLibrary.readAllExercises(nullptr);
            page.btStorageCleanUpClick(form.findChild("btStorageCleanUp"));
        } else {
            const int other6 = from == 1 ? 2 : 1;  // the row the first link of a row copies to
            // With --from 1, other6 is 2, so --to 2 clicks column 6 and --to 3 clicks column 7.
            // With --from 3, other6 is 1, so --to 1 clicks column 6 and --to 2 clicks column 7.
            page.sgStorageCellClick(to == other6 ? 6 : 7, from);
        }
        printList(*grid, out);
        out << "lStorage: " << form.findChildAs<ui::TextControl>("lStorage")->text << "\n";
        while (auto info = form.questions.takeInfo()) out << "Info: " << info->text << "\n";
        // Row 0 and out-of-range rows are refused. A row without a box makes the exit code kFailed
        // but does not stop the other rows or the processing.
        if (!rows.empty()) {
            for (int row : rows) {
                ui::GridCell* box = row > 0 && row < grid->rowCount() ? &grid->cell(0, row) : nullptr;
                if (!box || !box->checkBox) {
                    err << usage << "row " << row << " holds no check box\n";
                    rc = pdztool::kFailed;
                    continue;
                }
                // The box is flipped first, then the grid's click handler runs, as it would after
                // a user's click.
                box->checked = !box->checked;
                page.sgStorageFilesCellCheckBoxClick(0, row);
            }
            // One handler serves both modes and is told which button sent it; cleanup passes the
            // copy button.
            page.btStorageProcessMoveClick(mode == "move" ? move : copy);
            printList(*grid, out);
            out << "lStorage: " << form.findChildAs<ui::TextControl>("lStorage")->text << "\n";
            while (auto info = form.questions.takeInfo()) out << "Info: " << info->text << "\n";
        }
    }
    ui::App::instance().reset();
    return rc;
}

// Registration runs during static initialisation, so the command is listed without being called
// from elsewhere.
const bool registered = pdztool::registerCommand(
    {"storage",
     "storage cleanup --std DIR [--alt1 DIR] [--alt2 DIR] [--app DIR] [--my DIR] [--media-target 0|1|2]\n"
     "    [--delete ROW,...]\n"
     "storage copy|move --from 1|2|3 --to 1|2|3 --std DIR [--alt1 DIR] [--alt2 DIR] [--tick ROW,...]",
     &runStorage});

}  // namespace
