// Sorting the workout grid, opening its selected row, the threshold-power check and the
// cell looks of the grid.
#include "mainform/library/Sort.h"
#include "mainform/downloads/DownloadsTab.h"

#include <algorithm>
#include <any>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/library/Filter.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "ui/App.h"
#include "ui/GridSort.h"

namespace {

// The column holding the content code that columns 2 and 8 sort by.
constexpr int kContentCol = 9;

bool contentSortColumn(int col) { return col == 2 || col == 8; }

// A missing control counts as hidden.
bool shown(const ui::Control* c) { return c && c->visible; }

template <class T>
T* find(WorkoutLibrary& library, const char* name) {
    // Callers test the result for null before using it.
    return library.form.findChildAs<T>(name);
}

}  // namespace

namespace workoutlibrary {

void sgExercisesCanSortColumn(WorkoutLibrary& library, int col, bool& allow) {
    // allow is set only for column 7; for every other column it is left as the caller passed it.
    if (col == 7) {
        allow = false;
        return;
    }
    // The info rows are removed before the grid sorts, for every sortable column.
    library.removeExerciseInfoRows(true);
    auto* grid = find<ui::Grid>(library, "sgExercises");
    if (!grid || !contentSortColumn(col) || grid->rowCount() <= 1 || grid->colCount() <= kContentCol) return;
    // Column 2 sorts by the code as built ("/C:..."), column 8 by its reverse ("/X:...").
    const std::string wanted = col == 2 ? "/C:" : "/X:";
    // Only row 1 is checked. If it already starts with the wanted prefix, the column is taken as
    // being in that form; otherwise every row's code is reversed character by character, so
    // sorting the same column twice does not undo it.
    if (grid->cellText(kContentCol, 1).rfind(wanted, 0) == 0) return;
    for (int r = 1; r < grid->rowCount(); ++r) {
        std::string code = grid->cellText(kContentCol, r);
        std::reverse(code.begin(), code.end());
        grid->setCellText(kContentCol, r, code);
    }
}

// For columns 2 and 8 the rows are compared byte by byte on column 9 and the result is reduced to
// -1, 0 or 1; other columns use compareCellTexts on their own text.
int sgExercisesCompareRows(const ui::Grid& g, int col, int rowA, int rowB) {
    const ui::Grid* grid = &g;
    const int c = contentSortColumn(col) ? kContentCol : col;
    if (contentSortColumn(col)) {
        const int r = grid->cellText(c, rowA).compare(grid->cellText(c, rowB));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return ui::compareCellTexts(grid->cellText(c, rowA), grid->cellText(c, rowB));
}

TDisplayExercisePtr getSelectedDisplayExercise(WorkoutLibrary& library) {
    auto* grid = find<ui::Grid>(library, "sgExercises");
    // Row 0 is the header, so a missing grid or a selection below row 1 gives null.
    if (!grid || grid->selectedRow() < 1) return nullptr;
    const std::string key = grid->cellText(grid->colCount() - 1, grid->selectedRow());
    const int index = TStringUtils::myStrToInt(key, -1);
    // The key must be a plain decimal index in range. Example: "7" is accepted, but "007" fails
    // because to_string(7) gives "7", and "-1" fails the range check.
    if (key.empty() || index < 0 || index >= library.displayExerciseList.count() || std::to_string(index) != key)
        return nullptr;
    const auto type = static_cast<TDisplayExerciseType>(library.currContentType);
    TDisplayExercisePtr v = library.displayExerciseList[index]->getCurrentExerciseType(type, 1);
    // Variant 1 of the current content type is preferred, else variant 2.
    return v ? v : library.displayExerciseList[index]->getCurrentExerciseType(type, 2);
}

void sgExercisesDblClickInner(WorkoutLibrary& library, ui::Control* sender, bool askJoinGroupSession,
                              bool askGpxWarmUp) {
    auto* grid = find<ui::Grid>(library, "sgExercises");
    if (!grid) return;
    const int row = grid->selectedRow();
    const std::string key = row >= 0 ? grid->cellText(grid->colCount() - 1, row) : std::string();
    if (key.empty()) {
        mlog::info("sgExercisesDblClickInner started empty");
        return;
    }
    mlog::info("sgExercisesDblClickInner start " + key);
    // With a race event's run chosen the workout is taken for the race (purpose 4); else
    // purpose 1, then 2.
    const bool inEvent = library.form.groupRemote.eventFormCreated && !library.form.groupRemote.eventRaceCode.empty();
    TDisplayExercisePtr entry = inEvent ? library.getDisplayExerciseByCode(key, 4) : nullptr;
    if (!entry) entry = library.getDisplayExerciseByCode(key, 1);
    if (!entry) entry = library.getDisplayExerciseByCode(key, 2);
    // An offer that is not yet a local workout is not opened. In a race it is downloaded at once.
    // With several downloads and a single content type it goes to a cell click on column 0.
    // Otherwise variant 2 is downloaded directly.
    if (entry && isDownloadExercise(entry.get())) {
        mlog::info("sgExercisesDblClickInner: no TExercise");
        const auto type = static_cast<TDisplayExerciseType>(library.currContentType);
        const bool videos = mainform::isCheckedBox(library.form.findChild("cbConfigShowVideos"));
        if (inEvent) {
            // The race workout's files come at once; the race view waits for them.
            library.form.contentCloud.inEventDownloadFiles = true;
            if (auto* download = dynamic_cast<TDownloadExercise*>(entry.get()))
                DownloadsTab::of(library.form).startExerciseDownload(download);
        } else if (library.getDisplayExerciseDownloadCount(key) != 1 &&
                   type != TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH &&
                   (videos || type != TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO)) {
            library.sgExercisesCellClick(0, row);
        } else {
            TDisplayExercisePtr offer = library.getDisplayExerciseByCode(key, 2);
            if (auto* download = dynamic_cast<TDownloadExercise*>(offer.get()))
                DownloadsTab::of(library.form).startExerciseDownload(download);
            library.removeExerciseInfoRows(true);
        }
        return;
    }
    library.removeExerciseInfoRows(true);
    library.form.showHourglass();
    if (ui::Control* info = find<ui::Control>(library, "lExercisesInfo")) info->visible = false;
    if (grid->selectedRow() > 0) {
        const ui::Control* panel = find<ui::Control>(library, "pExercise");
        const std::string from = sender ? sender->name : std::string();
        // The player tab is opened only when the exercise panel is hidden and the open was not
        // started by one of the three wizard buttons.
        if (!shown(panel) && from != "btWizardOpenFTPTest" && from != "btWizardGPXExercises" &&
            from != "btWizardOpenFreeTraining") {
            if (auto* tab = find<ui::TabItem>(library, "tiPlayer")) library.form.selectTab(tab);
            library.form.media.tiPlayerClick(sender);
        }
        library.readExercise(key, true, false, askJoinGroupSession, askGpxWarmUp, true);
        if (inEvent) library.form.groupRemote.prepareGroupSessionX(false);
        // The threshold-power check runs only when the grid itself asked for the open.
        if (sender == grid) checkForBikeOrFTP(library);
    }
    // The hourglass stays shown when processShowQuestion returns true.
    if (!library.form.questions.processShowQuestion()) library.form.hideHourglass();
    mlog::info("sgExercisesDblClickInner finished");
}

void checkForBikeOrFTP(WorkoutLibrary& library) {
    // Only ratio workouts need a threshold power.
    if (!library.exercise || !library.exercise->isRatioExercise()) return;
    WorkoutRun& run = library.form.workoutRun;
    const auto counts = [&](const char* panel, const char* frame, int ftp) {
        // A rider counts when its panel or frame is visible and its threshold power is 0 or less.
        return (shown(find<ui::Control>(library, panel)) || shown(find<ui::Control>(library, frame))) && ftp <= 0;
    };
    const bool one = counts("pRider1", "rRider1", run.ftp1);
    const bool two = counts("pRider2", "rRider2", run.ftp2);
    if (!one && !two) return;
    mlog::info("Check for Bike or FTP");
    std::string prefix;
    bool bike = false;
    // When both riders count, both names form the prefix and the message is shown if either rider
    // is a bike; a counted rider with no object is left out.
    if (one && run.rider1) {
        bike = run.rider1->isBike();
        if (two && run.rider2) {
            mlog::info("Check for Bike or FTP: rider 1+2");
            prefix = run.rider1->name + "+" + run.rider2->name + ": ";
            if (run.rider2->isBike()) bike = true;
        } else {
            mlog::info("Check for Bike or FTP: rider 1");
            prefix = run.rider1->name + ": ";
        }
    } else if (two && run.rider2) {
        mlog::info("Check for Bike or FTP: rider 2");
        prefix = run.rider2->name + ": ";
        bike = run.rider2->isBike();
    }
    mlog::info(std::string("Check for Bike or FTP: ") + (bike ? "true" : "false"));
    if (bike) {
        const std::string text =
            library.exercise->exerciseType == TExerciseType::TEST
                ? translation::get(2166,
                                   "The resistance is relativ to your FTP in this workout but we don´t know it.|You "
                                   "should input it in User-Profile-dialog,|otheriwse the test is started in SIM-Mode "
                                   "and you set the resistance with the gear shifter.|Alternativly you can start a "
                                   "FTP-Ramp-Test.")
                : translation::get(2209,
                                   "The resistance is relativ to your FTP in this workout but we don´t know it.|You "
                                   "should input it in User-Profile-dialog or start a FTP-Ramp-Test.");
        library.form.showInfo(prefix + text, mtInformation);
    }
    mlog::info("Select Exercise finished");
}

void refreshExerciseActionIcons(WorkoutLibrary& library) {
    auto* grid = find<ui::Grid>(library, "sgExercises");
    // The row key is read from column 11, so grids with fewer than 12 columns are skipped.
    if (!grid || grid->colCount() < 12) return;
    const auto type = static_cast<TDisplayExerciseType>(library.currContentType);
    // By each row's key: a sorted grid no longer holds entry i in row i + 1.
    for (int row = 1; row < grid->rowCount(); ++row) {
        const int index = TStringUtils::myStrToInt(grid->cellText(11, row), -1);
        if (index < 0 || index >= library.displayExerciseList.count()) continue;
        const TDisplayExercisePtr v = library.displayExerciseList[index]->getCurrentExerciseType(type, 0);
        if (!v) continue;
        const std::string action = isLocalExercise(v.get()) ? "Choose" : "Download";
        // The cell data keeps the icon name last set, so rows whose icon is unchanged are not set
        // again.
        if (const auto* now = std::any_cast<std::string>(&grid->cell(8, row).data); now && *now == action) continue;
        grid->setCellBitmap(8, row, library.form.getBitmap(action));
        grid->cell(8, row).data = action;
    }
}

void sgExercisesHeaderClick(WorkoutLibrary& library, int col) {
    if (auto* grid = find<ui::Grid>(library, "sgExercises")) grid->sortByColumn(col);
}

void sgExercisesGesture(WorkoutLibrary& library, const ui::GestureInfo& info, bool& handled) {
    using Id = ui::GestureInfo::Id;
    // Gestures over the page buttons' column belong to them.
    if (const ui::Control* up = find<ui::Control>(library, "sgExercisesUp"))
        if (info.location.x >= up->localToAbsolute({0, 0}).x) return;
    const char* name = info.id == Id::Pan        ? "Pan"
                       : info.id == Id::Zoom     ? "Zoom"
                       : info.id == Id::Rotate   ? "Rotate"
                       : info.id == Id::LongTap  ? "LongTap"
                       : info.id == Id::DoubleTap ? "DoubleTap"
                                                  : nullptr;
    bool started = false;
    if (name) {
        mlog::info(std::string("sgExercisesGesture: start (0) ") + name);
        started = true;
    }
    // Any other gesture leaves handled unchanged, so the grid treats it itself.
    if (info.id == Id::LongTap || info.id == Id::DoubleTap) {
        if (!started) mlog::info("sgExercisesGesture: start (1)");
        started = true;
        handled = true;
        // As a double click: the selected row's action icon.
        auto* grid = find<ui::Grid>(library, "sgExercises");
        // Acts only when a data row (above 0) is selected.
        if (grid && grid->selectedRow() > 0) library.sgExercisesCellClick(8, grid->selectedRow());
    }
    if (started) mlog::info("sgExercisesGesture: finished");
}

void bindSortControls(WorkoutLibrary& library) {
    // Hover images of the page, close and clear-filter buttons; the images pass the mouse to
    // their buttons, so both carry the handlers.
    const struct {
        const char* image;
        const char* button;
        const char* normal;
    } hovers[] = {{"iExercisesClearFilter", "btExercisesClearFilter", "ClearFilter"},
                  {"iExercisesUp", "sgExercisesUp", "ArrowUp"},
                  {"iExercisesDown", "sgExercisesDown", "ArrowDown"},
                  {"iExercisesPanelClose", "sgExercisesPanelClose", "ClosePanel"}};
    for (const auto& h : hovers) {
        auto* image = find<ui::Image>(library, h.image);
        if (!image) continue;
        const std::string normal = h.normal;
        const bool onlyEnabled = normal == "ClearFilter";
        // The clear-filter image changes only while its button is enabled, so a disabled button
        // keeps its image. The hover image is the normal name plus "H", e.g. "ArrowUp" becomes
        // "ArrowUpH".
        const auto show = [&library, image, normal, onlyEnabled](bool hover) {
            if (onlyEnabled) {
                const ui::Control* button = library.form.findChild("btExercisesClearFilter");
                if (!button || !button->enabled) return;
            }
            const std::string name = hover ? normal + "H" : normal;
            image->bitmap = library.form.getBitmap(name);
            image->bitmapName = name;
            image->repaint();
        };
        for (ui::Control* c : {static_cast<ui::Control*>(image), find<ui::Control>(library, h.button)}) {
            if (!c) continue;
            // The handlers keep a reference to library, so library must outlive these controls.
            c->onMouseEnter = [show](ui::Control*) { show(true); };
            c->onMouseLeave = [show](ui::Control*) { show(false); };
        }
    }
    auto* grid = find<ui::Grid>(library, "sgExercises");
    if (!grid) return;
    grid->onGesture = [&library](ui::Control*, const ui::GestureInfo& info, bool& handled) {
        sgExercisesGesture(library, info, handled);
    };
    TPedalzonF& form = library.form;
    grid->onGetCellLayout = [&form](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
        // The header row and all but the last three columns get size 14 before the standard layout
        // runs. Example: with 12 columns, columns 0 to 8 get it.
        if (row == 0 || col < g->colCount() - 3) layout.font.size = 14;
        form.sgStandardGetCellLayout(g, col, row, layout, state);
    };
}

}  // namespace workoutlibrary
