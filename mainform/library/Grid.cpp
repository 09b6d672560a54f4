// The workout grid: one row per library entry, the count header and the column layout.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "mainform/library/Delete.h"
#include "mainform/library/Description.h"
#include "mainform/library/Done.h"
#include "mainform/library/Filter.h"
#include "mainform/library/Layout.h"
#include "mainform/library/Plan.h"
#include "mainform/library/Search.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/shell/ShellControls.h"
#include "model/SpeedCalculator.h"
#include "ui/App.h"
#include "ui/Bitmap.h"
#include "ui/TextMetrics.h"

namespace {

constexpr int kCols = 12;

// Activations still queued for the next tick count: the sport type is asked for right after one.
TRider* activeRider(TPedalzonF& form) {
    if (form.workoutRun.rider1 && form.connections.currentChecked("cbConnectionsRider1"))
        return form.workoutRun.rider1;
    if (form.workoutRun.rider2 && form.connections.currentChecked("cbConnectionsRider2"))
        return form.workoutRun.rider2;
    return nullptr;
}

}  // namespace

// Assigns the class's callback members and the handlers of the grid, the search box and the
// panel's close control. It then lets the filter, delete, description, layout, plan, sort and done
// code bind their own controls.
void WorkoutLibrary::bindControls() {
    updateExerciseGrid = [this] {
        TDisplayExercisePtr offer;
        {
            std::lock_guard lock(form.rideDisplay.requestMutex);
            offer = ContentDownloads::of(form).curDownloadExercise;
        }
        workoutlibrary::updateExerciseGrid(*this, offer);
    };
    readAllExercises = [this](TStatusF* status) { doReadAllExercises(status); };
    sgExercisesCellButtonClickInner = [this](int row, bool ask) { doSgExercisesCellButtonClickInner(row, ask); };
    sgExercisesCellClickInner = [this](int row) { doSgExercisesCellClickInner(row); };
    getActiveRiderSportType = [this] {
        const TRider* rider = activeRider(form);
        // An empty string stands for "no active rider".
        return rider ? rider->typeStr : std::string();
    };
    // Without an "sgExercises" grid, none of its handlers are bound.
    if (auto* grid = control<ui::Grid>("sgExercises")) {
        grid->textInset = 5;
        // The header row is the grid's own: drop-down zones, sort permission, the sort.
        grid->onCellClick = [this](ui::Grid*, int col, int row) {
            if (row != 0) sgExercisesCellClick(col, row);
        };
        grid->onNeedFilterDropDown = [this](ui::Grid*, int col) {
            return workoutlibrary::sgExercisesNeedFilterDropDown(*this, col);
        };
        grid->onFilterDropDown = [this](ui::Grid*, int col) { workoutlibrary::showExerciseFilterDropDown(*this, col); };
        // The row taken as selected moves with its workout.
        auto selectedKey = std::make_shared<std::string>();
        grid->onCanSortColumn = [this, selectedKey](ui::Grid* g, int col, bool& allow) {
            workoutlibrary::sgExercisesCanSortColumn(*this, col, allow);
            *selectedKey = sgExercisesRow > 0 ? g->cellText(g->colCount() - 1, sgExercisesRow) : std::string();
        };
        grid->sortComparer = workoutlibrary::sgExercisesCompareRows;
        grid->onSorted = [this, selectedKey](ui::Grid* g, int) {
            // An empty key means no row was selected before the sort, so there is nothing to move.
            if (selectedKey->empty()) return;
            // If no row carries the key, sgExercisesRow keeps its old value.
            for (int r = 1; r < g->rowCount(); ++r)
                if (g->cellText(g->colCount() - 1, r) == *selectedKey) sgExercisesRow = r;
        };
        grid->onTopLeftChanged = [this](ui::Grid* g) { workoutlibrary::sgExercisesTopLeftChanged(*this, g->topRow); };
        grid->onCellDblClick = [this](ui::Grid* g, int, int row) {
            if (row < 1) return;
            g->selectRow(row);
            // A double click acts like a click on column 8, the Choose/Download button. It is
            // passed to App::synchronize instead of being run inline.
            ui::App::instance().synchronize([this, row] { sgExercisesCellClick(8, row); });
        };
    }
    if (auto* search = control<ui::Edit>("eExerciseSearch")) {
        search->onChange = [this](ui::Control* sender) { workoutlibrary::eExerciseSearchExit(*this, sender); };
        search->onKeyDown = [this](ui::Control* sender, std::uint16_t& key, char32_t&, ui::ShiftState) {
            // Keys 13 and 9 are Enter and Tab. They commit the search just as a text change does.
            if (key == 13 || key == 9 || key == 34) workoutlibrary::eExerciseSearchExit(*this, sender);
        };
    }
    if (ui::Control* close = control<ui::Control>("sgExercisesPanelClose"))
        close->onClick = [this](ui::Control*) { removeExerciseInfoRows(true); };
    workoutlibrary::bindFilterControls(*this);
    workoutlibrary::bindDeleteControls(*this);
    workoutlibrary::bindDescriptionControls(*this);
    workoutlibrary::bindLayout(*this);
    workoutlibrary::bindPlanControls(*this);
    workoutlibrary::bindSortControls(*this);
    workoutlibrary::bindDoneControls(*this);
    showExerciseDownloadProgress = [this] { workoutlibrary::showExerciseDownloadProgress(*this); };
    createSpeedCalculator = [this] { return workoutlibrary::createSpeedCalculator(*this); };
    getGpxSummaryText = [this](const std::string& line) { return workoutlibrary::getGpxSummaryText(*this, line); };
}

// Rebuilds the grid from displayExerciseList: the header goes in row 0 and entry i goes in row
// i+1. Along the way it computes NP/TSS for a bike rider with an FTP and collects the plan names
// and group-session flag for the type filter's items.
void WorkoutLibrary::buildExerciseGrid() {
    auto* grid = control<ui::Grid>("sgExercises");
    mlog::info("build grid for " + std::to_string(displayExerciseList.count()) + " new exercises");
    // The count is logged even when the grid is missing.
    if (!grid) return;
    // These date settings format planned dates: weekday, day, month name and year separated by
    // spaces, using short names in the chosen language.
    TFormatSettings dateSettings;
    TStringUtils::setShortNames(dateSettings, chosenLanguage());
    dateSettings.dateSeparator = " ";
    dateSettings.timeSeparator = ":";
    dateSettings.shortDateFormat = dateSettings.longDateFormat = "ddd, DD mmm YYYY";
    dateSettings.shortTimeFormat = dateSettings.longTimeFormat = "hh:mm";

    grid->beginUpdate();
    grid->clearRows();
    // Every row is cleared, so the last-row marker is reset and the info panel describing an old
    // row is hidden.
    sgExercicesLastRow = -1;
    if (ui::Control* panel = control<ui::Control>("sgExercisesPanel")) panel->visible = false;
    std::vector<std::pair<int, std::string>> plans;
    bool groupSession = false;
    grid->unhideAllRows();
    grid->setColCount(kCols);
    // There is one row per entry plus the header, so 40 entries give 41 rows.
    grid->setRowCount(displayExerciseList.count() + 1);
    const std::pair<int, const char*> headers[] = {{1019, "Name"}, {1020, "Group"}, {1290, "A/V"}, {1022, "Level"},
                                                   {1023, "Type"}, {1024, "Duration"}, {1423, "TSS"}, {1026, "Diagram"}};
    for (int c = 0; c < 8; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    grid->setCellText(8, 0, "");
    grid->setCellText(9, 0, "A/V");
    grid->setCellText(10, 0, "Code");
    grid->setCellText(11, 0, "FilenameExt");
    // Columns 9 to 11 are data columns kept at width 0.
    for (int c = 9; c < kCols; ++c) grid->setColumnWidth(c, 0);

    // The list is sorted before rows are written, so the index stored in column 11 matches the
    // sorted position.
    displayExerciseList.sort(displayExerciseList.Comparer);
    const auto type = static_cast<TDisplayExerciseType>(currContentType);
    const TRider* rider = activeRider(form);
    const int ftp = rider ? rider->getFTP(0) : -1;
    // The TSS column is shown later only if displayTSS is set here, which needs a bike rider with
    // an FTP of at least 1.
    if (rider && TStringUtils::isBike(rider->typeStr) && ftp >= 1) {
        mlog::info("Start NP/TSS-check");
        for (int i = 1; i < displayExerciseList.count(); ++i) {
            if (TDisplayExercisePtr v = displayExerciseList[i]->getCurrentExerciseType(type, 0)) {
                v->calcNP(ftp);
                v->calcTSS(ftp);
            }
        }
        displayTSS = true;
        mlog::info("Finished NP/TSS-check");
    } else {
        displayTSS = false;
    }

    for (int i = 0; i < displayExerciseList.count(); ++i) {
        const int row = i + 1;
        const TDisplayExercise& entry = *displayExerciseList[i];
        const TDisplayExercisePtr v = entry.getCurrentExerciseType(type, 0);
        // An entry with no variant for the current content type keeps an empty row, but that row
        // still counts in the grid.
        if (!v) continue;
        if (!v->plan.empty() && std::none_of(plans.begin(), plans.end(), [&](const auto& p) { return p.second == v->plan; }))
            plans.emplace_back(TStringUtils::myStrToInt(v->plan, 0), v->plan);
        // A variant that is a TExercise gets the name suffix, the planned date and the "Choose"
        // button. Any other variant gets "Download".
        const auto* local = dynamic_cast<const TExercise*>(v.get());
        std::string name = v->name;
        if (local) name += local->nameSuffix;
        // Codes starting with q or Q mark a group session. The planned date is added only for
        // local entries whose code starts with lowercase q.
        if (!v->code.empty() && (v->code[0] == 'q' || v->code[0] == 'Q')) groupSession = true;
        if (local && !v->code.empty() && v->code[0] == 'q' && !local->plannedDate.empty()) {
            TDateTime planned = 0;
            // The planned date is parsed first as date and time, then as date only. If both fail,
            // the name is left without a date.
            if (core::tryStrToDateTime(local->plannedDate, form.myShortFormatSettings, planned) ||
                core::tryStrToDate(local->plannedDate, form.myShortFormatSettings, planned)) {
                std::string text = core::formatDateTime(dateSettings.shortDateFormat, planned, dateSettings);
                // The time is added only when the value has a fractional day part. For example, a
                // fraction of .75 adds "18:00", while a whole-day value shows the date alone.
                if (planned != std::floor(planned)) text += " " + core::formatDateTime("hh:mm", planned, dateSettings);
                name += " (" + text + ")";
            } else {
                mlog::info("showSgExercises - ignore error: planned date " + local->plannedDate);
            }
        }
        grid->setCellText(0, row, name);
        grid->setCellText(1, row, v->group);
        grid->setCellBitmap(2, row, form.getBitmap(library::contentIconName(*v) + form.bitmapSuffix));
        // The icon name without bitmapSuffix is kept in the cell's data next to its bitmap.
        grid->cell(2, row).data = library::contentIconName(*v);
        grid->setCellText(3, row, v->getExerciseLevelStrTrans());
        grid->setCellText(4, row, v->getExerciseTypeStrTrans() + (v->bpmErg ? " (♥)" : ""));
        // When np is at least 1, the NP-based duration is shown; otherwise the plain duration is
        // used.
        grid->setCellText(5, row, TStringUtils::getDurationStr(v->np < 1 ? v->getDuration() : v->durationNP));
        // A TSS of 0 or less leaves the cell blank.
        grid->setCellText(6, row, v->tss > 0 ? std::to_string(v->tss) : std::string());
        grid->setCellBitmap(7, row, v->image.empty() ? nullptr : ui::bitmapFromBase64(v->image));
        const std::string action = local ? "Choose" : "Download";
        grid->setCellBitmap(8, row, form.getBitmap(action));
        grid->cell(8, row).data = action;
        grid->setCellText(9, row, library::contentCode(entry, v.get()));
        grid->setCellText(10, row, entry.code);
        grid->setCellText(11, row, std::to_string(i));
    }
    // The pairs sort by the number parsed from the plan name, with 0 as the default, and then by
    // the name. So "3" comes before "12", and names that don't parse fall together at 0 in
    // alphabetical order.
    std::stable_sort(plans.begin(), plans.end());
    dynamicTypeItems.clear();
    dynamicTypeItems.push_back(translation::get(1903, "Race"));
    // The order of the type items is: Race, Group-Sessions (only when present), Favorits, then the
    // plans in sorted order.
    if (groupSession) dynamicTypeItems.push_back("Group-Sessions");
    dynamicTypeItems.push_back("Favorits");
    for (const auto& p : plans) dynamicTypeItems.push_back(p.second);
    std::vector<std::string> planNames;
    for (const auto& p : plans) planNames.push_back(p.second);
    workoutlibrary::fillTypeFilterItems(*this, groupSession, planNames);
    grid->endUpdate();
}

// Stores the filter settings and clears updateExerciseDisplay. It then rebuilds the rows,
// reapplies the filter, refreshes the count header and lays out the columns, all within one grid
// update.
void WorkoutLibrary::refreshExerciseGrid(ui::Control* /*sender*/) {
    form.settingsHelp.storeExerciseFilterConfig();
    form.showHourglass();
    updateExerciseDisplay = false;
    if (auto* grid = control<ui::Grid>("sgExercises")) {
        grid->beginUpdate();
        buildExerciseGrid();
        // Building calls unhideAllRows, so an active filter has to be applied again to hide its
        // rows.
        if (!grid->filter.empty()) grid->applyFilter();
        updateExerciseCountHeader();
        // With a null sender, the layout runs its own beginUpdate/endUpdate pair nested inside
        // this one.
        sgExercisesApplyStyleLookup(nullptr);
        grid->endUpdate();
    }
    form.hideHourglass();
}

// Counts the hidden data rows and writes the result into the first header cell. For example, 31
// rows with 10 hidden give "Name (20/30)"; with nothing hidden the text is "Name (20)". The header
// text is always "Name", replacing the translated header.
void WorkoutLibrary::updateExerciseCountHeader() {
    auto* grid = control<ui::Grid>("sgExercises");
    if (!grid || grid->rowCount() < 1) return;
    int hidden = 0;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->isRowHidden(r)) ++hidden;
    const int visible = grid->rowCount() - 1 - hidden;
    std::string text = "Name (" + TStringUtils::IntToStrFormated(visible);
    if (hidden > 0) text += "/" + TStringUtils::IntToStrFormated(visible + hidden);
    grid->setCellText(0, 0, text + ")");
}

void WorkoutLibrary::sgExercisesApplyStyleLookup(ui::Control* sender) {
    // The layout waits for the form's first resize and for all 12 columns to exist.
    if (!form.firstResizeDone) return;
    auto* grid = control<ui::Grid>("sgExercises");
    if (!grid || grid->colCount() < kCols) return;
    const ui::Control* down = control<ui::Control>("sgExercisesDown");
    // The starting width is taken by the page-down button when it is visible, otherwise by the
    // scroll bar.
    float used = down && down->visible ? down->width : form.getScrollBarWidth();
    // When the call comes from the tiExercises tab, the layout skips its own
    // beginUpdate/endUpdate.
    const bool fromTab = sender && sender->name == "tiExercises";
    if (!fromTab) grid->beginUpdate();
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    ui::Font font;
    font.size = 14;
    const auto autoSize = [&](int col) {
        float w = 0;
        for (int r = 0; r < grid->rowCount(); ++r) w = std::max(w, metrics.textWidth(grid->cellText(col, r), font));
        // The header's text stays clear of its drop-down mark.
        if (grid->hasDropDownZone(col))
            w = std::max(w, metrics.textWidth(grid->cellText(col, 0), font) + ui::Grid::kDropDownZone);
        return w + 5;
    };
    for (int c = 0; c <= 5; ++c) {
        // The group column gets width 0 when removeExercisesGroup is set, and the A/V column is
        // fixed at 50. Every other column up to 5 is sized to its text, with a minimum of 50.
        float w = c == 1 && removeExercisesGroup ? 0.0f : std::max(50.0f, c == 2 ? 50.0f : autoSize(c));
        grid->setColumnWidth(c, w);
        used += w;
    }
    // The TSS column appears only in a grid wider than 1100 and only when TSS was computed.
    if (grid->width > 1100 && displayTSS) {
        float w = autoSize(6);
        if (w <= 0) w = 30;
        grid->setColumnWidth(6, w);
        used += w;
    } else {
        grid->setColumnWidth(6, 0);
    }
    grid->setColumnWidth(8, 75);
    grid->setColumnWidth(7, 170);
    used += 75 + 170;
    // Shrinks a column to 55% of its width. A 200-wide column becomes 110, and used drops by 90.
    const auto cut = [&](int col) {
        const float old = grid->columnWidth(col);
        grid->setColumnWidth(col, old * 0.55f);
        used -= old - old * 0.55f;
    };
    // The name column is cut first, but only when it is wider than a quarter of the grid. Word
    // wrap is then switched on so that cut columns wrap, and group, A/V, level and type are cut in
    // that order until the columns fit.
    if (used > grid->width && grid->columnWidth(0) > grid->width / 4) cut(0);
    grid->wordWrap = true;
    for (int col : {1, 2, 3, 4}) {
        if (used <= grid->width) break;
        if (col == 1 && removeExercisesGroup) continue;
        cut(col);
    }
    std::vector<int> growing = {0, 1, 3, 4, 5};
    if (displayTSS && grid->columnWidth(6) > 0) growing.push_back(6);
    if (removeExercisesGroup) growing.erase(std::find(growing.begin(), growing.end(), 1));
    // Leftover width is shared equally among the growing columns. For example, a width of 1000
    // with 880 used and 5 columns adds 24 to each. When the columns overflow, spare is 0, and
    // columns 2, 7 and 8 keep their widths.
    const float spare = std::max(0.0f, (grid->width - used) / static_cast<float>(growing.size()));
    for (int c : growing) grid->setColumnWidth(c, grid->columnWidth(c) + spare);
    // The remembered row is selected again, but only if it is still within the grid.
    if (sgExercisesRow > 0 && sgExercisesRow < grid->rowCount()) grid->selectRow(sgExercisesRow);
    if (!fromTab) grid->endUpdate();
}
