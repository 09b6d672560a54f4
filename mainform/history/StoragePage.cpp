/*
 * Runs the storage page's two grids. The paths grid "sgStorage" has a header row, then one row
 * each for the standard path, alternate path 1 and alternate path 2. The file list
 * "sgStorageFiles" is filled by the listings. tiStorageClick builds the paths grid when the page
 * opens, and btStorageRefreshClick fills the used and free sizes and repeats a shown listing or
 * clean-up check. Clicks on the paths grid clear, choose or search alternate folders and set the
 * download targets, all of which live on the form. Picture names are kept in cell data so later
 * clicks can read them back, and column widths are fitted to the texts after each fill and on
 * resize.
 */
#include "mainform/history/StoragePage.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/history/StorageFiles.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/media/Media.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/DisplayExercises.h"
#include "model/FileUsage.h"
#include "platform/Drives.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace fs = std::filesystem;

namespace {

// Text colour of the copy-link cells in columns 6 and 7 of the paths grid.
const ui::Color kLinkColor = 0xFFDF2D8E;

// False for an empty path; the error code turns a missing or unreadable folder into false instead
// of an exception.
bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// `fraction` goes to the formatter unchanged; both size columns pass 2.
std::string sizeText(std::int64_t size, int fraction) { return TStringUtils::getFileSizeStringExt(size, fraction); }

// The width a column's texts and pictures need.
float fittedWidth(const ui::Grid& grid, int col, float fontSize) {
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    float width = 0;
    for (int r = 0; r < grid.rowCount(); ++r) {
        const ui::GridCell* cell = grid.cellIf(col, r);
        if (!cell) continue;
        ui::Font font;
        font.size = fontSize;
        // Bold only where the paths grid's layout draws bold (link columns below the header), so
        // the measured width matches the drawn text.
        font.bold = r > 0 && (col == 6 || col == 7) && grid.name == "sgStorage";
        if (!cell->text.empty()) width = std::max(width, metrics.textWidth(cell->text, font) + 2 * grid.textInset);
        // A picture or check box needs at least 30 even without text.
        if (cell->bitmap || cell->checkBox) width = std::max(width, 30.f);
    }
    // Rounded up so a fractional width cannot clip the text.
    return std::ceil(width);
}

}  // namespace

// Hands the history part its callbacks, so tab clicks, resizes and the usage collection reach this
// page; the mount-point list defaults to the platform's drives and can be replaced by any other
// function.
StoragePage::StoragePage(TPedalzonF& owner, RideHistory& part) : FormPart(owner), history(part) {
    history.tiStorageClick = [this](ui::Control* sender) { tiStorageClick(sender); };
    history.myResizeStorage = [this] { myResizeStorage(); };
    history.collectStorageFileUsage = [this](TFileUsageList* usage, TFileInfoList* list, bool onlyDownloads) {
        collectStorageFileUsage(usage, list, onlyDownloads);
    };
    listMountPoints = [] { return platform::Drives::list(); };
}

// Null when the form lacks the control; every caller checks for it.
ui::Grid* StoragePage::paths() const { return control<ui::Grid>("sgStorage"); }
ui::Grid* StoragePage::files() const { return control<ui::Grid>("sgStorageFiles"); }

void StoragePage::setLabel(const std::string& text) {
    if (auto* label = control<ui::TextControl>("lStorage")) label->setText(text);
}

// A null picture clears both the bitmap and the stored name, which imageOf then reads as empty.
void StoragePage::setImage(int col, int row, const char* image) {
    ui::Grid* grid = paths();
    if (!grid) return;
    grid->setCellBitmap(col, row, image ? form.getFNCBitmap(image) : nullptr);
    // The picture's name stays with the cell (clicks and checks read it).
    grid->cell(col, row).data = image ? std::string(image) : std::string();
}

std::string StoragePage::imageOf(int col, int row) const {
    const ui::Grid* grid = paths();
    const ui::GridCell* cell = grid ? grid->cellIf(col, row) : nullptr;
    // Empty when the grid, the cell or a string in its data is missing, so a cell never given a
    // picture reads as none.
    const auto* name = cell ? std::any_cast<std::string>(&cell->data) : nullptr;
    return name ? *name : std::string();
}

bool StoragePage::isActive() const {
    // False when the form has no tab control.
    return form.TabControl && form.TabControl->activeTab() == control<ui::TabItem>("tiStorage");
}

// Empty when the button is missing; the value "delete" marks the clean-up mode, which the refresh
// reruns instead of a copy listing.
std::string StoragePage::modeTag() const {
    const auto* copy = control<ui::Control>("btStorageProcessCopy");
    return copy ? copy->tagString : std::string();
}

// Order: standard path, alternate 1, alternate 2, program folder; unset alternates stay in as
// empty strings.
std::vector<std::string> StoragePage::storageRoots() const {
    return {form.appPathRef, form.externalDevice1, form.externalDevice2, form.appPath};
}

void StoragePage::bindControls() {
    registerAnswers();
    if (ui::Grid* grid = paths()) {
        // Columns: 0 row name, 1 folder, 2 clear picture, 3 search picture, 4 used, 5 free, 6 and
        // 7 copy links, 8 exercise download target, 9 media target. Rows: header, standard path,
        // alternate 1, alternate 2.
        grid->setColCount(10);
        grid->setRowCount(4);
        grid->fixedRows = 1;
        grid->fixedCols = 1;
        grid->defaultRowHeight = 32;
        for (int r = 0; r < 4; ++r) grid->setRowHeight(r, 32);
        grid->onCellClick = [this](ui::Grid*, int col, int row) { sgStorageCellClick(col, row); };
        grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
            form.sgStandardGetCellLayout(g, col, row, layout, state);
            layout.font.size = 14;
            // Link columns below the header; fittedWidth measures them bold to match.
            if (row >= 1 && col >= 1 && (col == 6 || col == 7)) {
                layout.fontColor = kLinkColor;
                layout.hAlign = ui::TextAlign::Center;
                layout.font.bold = true;
                layout.font.underline = true;
            }
        };
    }
    if (ui::Grid* grid = files()) {
        grid->fixedCols = 0;
        grid->showScrollBars = true;
        grid->onCellCheckBoxClick = [this](ui::Grid*, int col, int row) { sgStorageFilesCellCheckBoxClick(col, row); };
        grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
            form.sgStandardGetCellLayout(g, col, row, layout, state);
            layout.font.size = 13;
        };
        // The check-box column and the full-name column are not sortable.
        grid->onCanSortColumn = [](ui::Grid* g, int col, bool& allow) { allow = col > 0 && col < g->colCount() - 1; };
        grid->onNeedFilterDropDown = [this](ui::Grid*, int col) { return sgStorageFilesNeedFilterDropDown(col); };
        grid->onFilterDropDown = [this](ui::Grid*, int col) { showStorageFilesFilterDropDown(col); };
    }
    auto bindClick = [this](const char* name, std::function<void(ui::Control*)> handler) {
        if (auto* c = control<ui::Control>(name)) c->onClick = std::move(handler);
    };
    bindClick("btStorageRefresh", [this](ui::Control* s) { btStorageRefreshClick(s); });
    bindClick("btStorageSearch", [this](ui::Control* s) { btStorageSearchClick(s); });
    bindClick("btStorageCleanUp", [this](ui::Control* s) { btStorageCleanUpClick(s); });
    // Copy and move share one handler; both start disabled.
    bindClick("btStorageProcessCopy", [this](ui::Control* s) { btStorageProcessMoveClick(s); });
    bindClick("btStorageProcessMove", [this](ui::Control* s) { btStorageProcessMoveClick(s); });
    for (const char* name : {"btStorageProcessCopy", "btStorageProcessMove"})
        if (auto* c = control<ui::Control>(name)) c->enabled = false;
}

void StoragePage::registerAnswers() {
    // A folder found for alternate path 1 or 2 (the question's text holds it).
    form.registerAnswer({19, 20}, TPedalzonF::Answer::Yes, [this](ui::Control*, int followUp) {
        // Questions 19 and 20 offer a found folder for alternate 1 and 2; the folder is read from
        // the question's text and passed through the member checkStoragePath.
        const std::string folder = checkStoragePath(form.questions.modalResultString());
        (followUp == 19 ? form.externalDevice1 : form.externalDevice2) = folder;
        form.settingsHelp.configSaveEnabled(1);
        // Exercises and play files are read again so the new folder's files are known; the page is
        // rebuilt only while it is shown.
        form.workoutLibrary.readAllExercises(nullptr);
        form.media.readPlayFiles(nullptr);
        if (isActive()) tiStorageClick(nullptr);
    });
}

// ---- Opening and the paths grid

void StoragePage::tiStorageClick(ui::Control*) {
    // Runs on the UI thread; the rebuild of the paths grid sits inside one grid update.
    ui::App::instance().synchronize([this] {
        mlog::info("tiStorageClick");
        form.tabClickCheck(true, true, true);
        // A resize requested while the page was hidden is carried out now.
        if (needResizeStorage) myResizeStorage();
        ui::Grid* grid = paths();
        if (!grid) return;
        setLabel(translation::get(1045, "Read infos"));
        // Lets the label paint before the slow size reads.
        TPedalzonF::processMessages();
        grid->beginUpdate();
        const std::string folders[] = {form.appPathRef, form.externalDevice1, form.externalDevice2};
        grid->setCellText(1, 0, translation::get(1038, "Directory"));
        grid->setCellText(4, 0, translation::get(1039, "used mem"));
        grid->setCellText(5, 0, translation::get(1040, "free mem"));
        grid->setCellText(0, 1, translation::get(1042, "Standard-Path"));
        grid->setCellText(0, 2, translation::get(1043, "Alt-Path 1"));
        grid->setCellText(0, 3, translation::get(1044, "Alt-Path 2"));
        for (int r = 1; r <= 3; ++r) grid->setCellText(1, r, folders[r - 1]);
        // Only the alternates can be cleared or searched; the clear picture appears only when the
        // folder is set.
        for (int r = 2; r <= 3; ++r) {
            setImage(2, r, folders[r - 1].empty() ? nullptr : "Delete4");
            setImage(3, r, "Search");
        }
        for (int r = 1; r <= 3; ++r) {
            const bool set = !folders[r - 1].empty();
            grid->setCellText(4, r, set ? "???" : "");
            grid->setCellText(5, r, set ? "???" : "");
        }
        grid->setCellText(6, 0, translation::get(1046, "Copy/Move to"));
        grid->setCellText(7, 0, "");
        grid->setCellText(8, 0, translation::get(1047, "Download Exercises to"));
        grid->setCellText(9, 0, translation::get(1048, "Media-Files to"));
        // The targets are folder indexes 0 to 2, so the ticked row is index + 1; e.g.
        // downloadDeviceM 2 ticks row 3 of column 9. Rows with a folder that is not the target
        // show Unchecked, rows without a folder no picture.
        const int targets[2] = {static_cast<int>(form.downloadDeviceE), static_cast<int>(form.downloadDeviceM)};
        for (int k = 0; k < 2; ++k) {
            const int col = 8 + k;
            for (int r = 1; r <= 3; ++r) {
                if (r == targets[k] + 1) setImage(col, r, "Checked");
                else if (!folders[r - 1].empty()) setImage(col, r, "Unchecked");
                else setImage(col, r, nullptr);
            }
        }
        displayStorageCopyLinks();
        // Fills the used and free sizes.
        btStorageRefreshClick(nullptr);
        grid->endUpdate();
        sgStorageApplyStyleLookup();
        // Nothing is ticked after the rebuild, so copy and move are disabled again.
        for (const char* name : {"btStorageProcessCopy", "btStorageProcessMove"})
            if (auto* c = control<ui::Control>(name)) c->enabled = false;
        // An empty key drops a kept filter unless the last listing key was empty too; the file
        // list is then cut to one blank header row.
        startFilesListing({});
        if (ui::Grid* list = files()) {
            list->clearRows();
            list->setRowCount(1);
            for (int c = 0; c < list->colCount(); ++c) list->setCellText(c, 0, "");
        }
        setLabel("");
    });
}

void StoragePage::displayStorageCopyLinks() {
    ui::Grid* grid = paths();
    if (!grid) return;
    const std::string folders[] = {form.appPathRef, form.externalDevice1, form.externalDevice2};
    const std::string names[] = {translation::get(1042, "Standard-Path"), translation::get(1043, "Alt-Path 1"),
                                 translation::get(1044, "Alt-Path 2")};
    for (int r = 1; r <= 3; ++r) {
        // Indexes of the other two folders for row r: row 1 gives 1 and 2, row 2 gives 0 and 2,
        // row 3 gives 0 and 1. Column 6 links to the first, column 7 to the second.
        const int others[2] = {r == 1 ? 1 : 0, r == 3 ? 1 : 2};
        for (int k = 0; k < 2; ++k) {
            // A link shows only when both ends are set. With alternate 2 unset, column 7 stays
            // empty on every row, which is why sgStorageApplyStyleLookup hides that column then.
            const bool both = !folders[r - 1].empty() && !folders[others[k]].empty();
            grid->setCellText(6 + k, r, both ? names[others[k]] : "");
        }
    }
}

std::string StoragePage::checkStoragePath(const std::string& path) {
    const std::string folder = storage::checkStoragePath(path);
    // The search button is updated only for a non-empty text; it is enabled while a slot is free,
    // judged before the caller stores the result.
    if (!path.empty())
        if (auto* search = control<ui::Control>("btStorageSearch"))
            search->enabled = form.externalDevice1.empty() || form.externalDevice2.empty();
    return folder;
}

void StoragePage::setAlternateStoragePath(ui::Control* sender, int row, const std::string& folder) {
    ui::Grid* grid = paths();
    // Row 2 is alternate 1 and row 3 alternate 2; other rows do nothing.
    if (!grid || (row != 2 && row != 3)) return;
    std::string& device = row == 2 ? form.externalDevice1 : form.externalDevice2;
    grid->beginUpdate();
    grid->setCellText(1, row, folder);
    form.settingsHelp.configSaveEnabled(1);
    grid->setCellText(4, row, "???");
    grid->setCellText(5, row, "???");
    // A slot set for the first time gets its target and clear pictures. Replacing a set folder
    // while a download target is off the standard path marks the exercise list for rereading.
    if (device.empty()) {
        setImage(8, row, "Unchecked");
        setImage(9, row, "Unchecked");
        setImage(2, row, "Delete4");
    } else if (form.downloadDeviceE != 0 || form.downloadDeviceM != 0) {
        form.workoutLibrary.updateExerciseList = true;
    }
    // The slot takes the folder from the cell just written, after the empty check above has used
    // its old value.
    device = grid->cellText(1, row);
    if (auto* search = control<ui::Control>("btStorageSearch"))
        search->enabled = form.externalDevice1.empty() || form.externalDevice2.empty();
    displayStorageCopyLinks();
    // Measures the new folder and repeats a shown listing.
    btStorageRefreshClick(sender);
    grid->endUpdate();
    sgStorageApplyStyleLookup();
}

void StoragePage::btStorageRefreshClick(ui::Control*) {
    ui::Grid* grid = paths();
    if (!grid) return;
    form.showHourglass();
    const std::string folders[] = {form.appPathRef, form.externalDevice1, form.externalDevice2};
    for (int r = 1; r <= 3; ++r) {
        const std::string& folder = folders[r - 1];
        // The standard path is always measured; an alternate shows blank when unset and "not
        // found" when its folder is missing.
        if (r > 1 && folder.empty()) {
            grid->setCellText(4, r, "");
            grid->setCellText(5, r, "");
        } else if (r > 1 && !isDir(folder)) {
            grid->setCellText(4, r, translation::get(1041, "not found"));
            grid->setCellText(5, r, translation::get(1041, "not found"));
        } else {
            grid->setCellText(4, r, sizeText(TFileUtils::getDirSize(folder, true), 2));
            grid->setCellText(5, r, sizeText(TFileUtils::getDiskFree(folder), 2));
        }
    }
    ui::Grid* list = files();
    // A shown copy listing (header text present, not the clean-up mode) is repeated. The row is
    // the one whose folder is the listing's source, and the column is 6 when the target is that
    // row's first other folder, else 7, the same pairs displayStorageCopyLinks uses.
    if (list && modeTag() != "delete" && !list->cellText(1, 0).empty()) {
        for (int r = 1; r <= 3; ++r) {
            if (folders[r - 1].empty() || folders[r - 1] != storageSourceDir) continue;
            const int other6 = r == 1 ? 1 : 0;
            const int col = storageTargetDir == folders[other6] ? 6 : 7;
            sgStorageCellButtonClick(col, r);
            break;
        }
    }
    // In clean-up mode the check runs again instead.
    if (modeTag() == "delete") btStorageCleanUpClick(nullptr);
    form.hideHourglass();
}

void StoragePage::btStorageSearchClick(ui::Control*) {
    form.showHourglass();
    // Number of set slots, 0 to 2.
    auto setCount = [this] { return !form.externalDevice1.empty() + !form.externalDevice2.empty(); };
    const int before = setCount();
    // Each search skips folders already set, so with both slots empty the second search cannot
    // return the first one's drive; one matching drive gives found = 1.
    if (form.externalDevice1.empty()) searchStorageDrive(1);
    if (form.externalDevice2.empty()) searchStorageDrive(2);
    const int found = setCount() - before;
    if (found > 0) {
        setLabel(translation::get(1063, "Found") + " " + std::to_string(found) + " " +
                 (found == 1 ? translation::get(1064, "new path") : translation::get(1065, "new paths")));
        // New folders bring new exercises and play files, so both are read again.
        form.workoutLibrary.readAllExercises(nullptr);
        form.media.readPlayFiles(nullptr);
        sgStorageApplyStyleLookup();
    } else {
        form.showInfo(translation::get(2202, "I can´t find another USB-Stick or a SD-Card with the root-directory "
                                             "Pedalzon (z.B. D:\\Pedalzon)."),
                      mtError);
        setLabel(translation::get(1062, "Won't found any new paths"));
    }
    form.hideHourglass();
}

bool StoragePage::searchStorageDrive(int slot) {
    const std::string found =
        storage::searchStorageDrive(listMountPoints ? listMountPoints() : std::vector<std::string>{},
                                    form.externalDevice1, form.externalDevice2);
    if (found.empty()) return false;
    // Slot 1 is row 2 and slot 2 is row 3.
    setAlternateStoragePath(control<ui::Control>("btStorageSearch"), slot + 1, found);
    return true;
}

void StoragePage::sgStorageCellClick(int col, int row) {
    ui::Grid* grid = paths();
    // Only the three folder rows react.
    if (!grid || row < 1 || row > 3) return;
    if (col == 6 || col == 7) {
        sgStorageCellButtonClick(col, row);
        return;
    }
    if ((col == 2 || col == 3) && row >= 2) {
        grid->selectRow(row);
        std::string& device = row == 2 ? form.externalDevice1 : form.externalDevice2;
        // Column 2 clears the alternate; a download target on it falls back to the standard path
        // (index 0), whose row gets the tick.
        if (col == 2) {
            if (device.empty()) return;
            form.settingsHelp.configSaveEnabled(1);
            grid->setCellText(1, row, "");
            device.clear();
            if (auto* search = control<ui::Control>("btStorageSearch")) search->enabled = true;
            setImage(2, row, nullptr);
            setImage(8, row, nullptr);
            setImage(9, row, nullptr);
            // Row 2 has index 1 and row 3 index 2, hence row - 1.
            if (form.downloadDeviceE == row - 1) {
                form.downloadDeviceE = 0;
                setImage(8, 1, "Checked");
            }
            if (form.downloadDeviceM == row - 1) {
                form.downloadDeviceM = 0;
                setImage(9, 1, "Checked");
            }
            grid->setCellText(4, row, "");
            grid->setCellText(5, row, "");
            displayStorageCopyLinks();
            sgStorageApplyStyleLookup();
            return;
        }
        // Column 3 chooses a folder starting at the current one; checkStoragePath adds the storage
        // folder, and the choice is applied only when non-empty and changed.
        const std::string start = grid->cellText(1, row);
        const std::string chosen = checkStoragePath(form.selectDirectory(
            translation::get(4016, "Choose an alternate folder for the workout/media-files"), start, true));
        if (!chosen.empty() && chosen != start) setAlternateStoragePath(grid, row, chosen);
        return;
    }
    // Columns 8 and 9 make a row with a folder the download target.
    if ((col == 8 || col == 9) && !grid->cellText(1, row).empty()) {
        (col == 8 ? form.downloadDeviceE : form.downloadDeviceM) = row - 1;
        const int targets[2] = {static_cast<int>(form.downloadDeviceE), static_cast<int>(form.downloadDeviceM)};
        for (int k = 0; k < 2; ++k)
            for (int r = 1; r <= 3; ++r) {
                if (r == targets[k] + 1) setImage(8 + k, r, "Checked");
                else if (!imageOf(8 + k, r).empty()) setImage(8 + k, r, "Unchecked");
            }
        form.workoutLibrary.updateExerciseList = true;
        form.settingsHelp.configSaveEnabled(1);
    }
}

void StoragePage::sgStorageApplyStyleLookup() {
    ui::Grid* grid = paths();
    // Nothing to fit before the page was first opened, while the row names are still unset.
    if (!grid || grid->cellText(0, 1).empty()) return;
    grid->beginUpdate();
    float w[10];
    // Extra room per column on top of its fitted text width.
    const float extra[10] = {15, 5, 0, 0, 25, 25, 0, 0, 5, 5};
    for (int c = 0; c < 10; ++c) w[c] = fittedWidth(*grid, c, 14) + extra[c];
    const bool anyAlt = !form.externalDevice1.empty() || !form.externalDevice2.empty();
    // The clear column shows only while an alternate is set; the search column always shows.
    w[2] = anyAlt ? 45 : 0;
    w[3] = 45;
    w[6] = std::max(125.f, fittedWidth(*grid, 6, 14));
    // Column 7 only holds links when alternate 2 is set, so it is hidden otherwise.
    w[7] = form.externalDevice2.empty() ? 0 : std::max(125.f, fittedWidth(*grid, 7, 14));
    float sum = 0;
    for (float v : w) sum += v;
    // Width left after all columns and a 3-wide margin. A shortfall comes off the folder column,
    // never below 40; a surplus over 10 adds a tenth of it to each shown column, e.g. 97 left
    // gives each 9.7.
    const float rest = grid->width - sum - 3;
    if (rest < 0) w[1] = std::max(40.f, w[1] + rest);
    else if (rest > 10)
        for (int c = 0; c < 10; ++c)
            if (w[c] > 0) w[c] += rest / 10;
    for (int c = 0; c < 10; ++c) grid->setColumnWidth(c, w[c]);
    grid->endUpdate();
}

void StoragePage::sgStorageFilesApplyStyleLookup() {
    ui::Grid* grid = files();
    // Nothing to fit until a listing has filled row 1.
    if (!grid || grid->rowCount() < 2 || grid->cellText(1, 1).empty()) return;
    grid->beginUpdate();
    const int n = grid->colCount();
    std::vector<float> w(n, 0);
    // Check boxes take 30; the last column holds the full name and is hidden with width 0.
    w[0] = 30;
    w[n - 1] = 0;
    for (int c = 1; c < n - 1; ++c) {
        w[c] = fittedWidth(*grid, c, 13) + 10;
        // A header offering a drop-down keeps its text clear of the zone's arrow.
        if (grid->hasDropDownZone(c)) {
            ui::Font font;
            font.size = 13;
            const float header = ui::TextMetrics::current().textWidth(grid->cellText(c, 0), font) + 2 * grid->textInset;
            w[c] = std::max(w[c], std::ceil(header + ui::Grid::kDropDownZone));
        }
    }
    float sum = 0;
    for (float v : w) sum += v;
    // The scroll bar's width stays free. A surplus over 10 goes to the middle columns at rest/(n -
    // 1) each, so with n - 2 such columns slightly less than all of it is used.
    const float rest = grid->width - form.getScrollBarWidth() - 3 - sum;
    if (rest < 0) w[1] = std::max(40.f, w[1] + rest);
    else if (rest > 10)
        for (int c = 1; c < n - 1; ++c) w[c] += rest / (n - 1);
    for (int c = 0; c < n; ++c) grid->setColumnWidth(c, w[c]);
    grid->endUpdate();
}

void StoragePage::myResizeStorage() {
    // While hidden, the layout waits for tiStorageClick, which checks needResizeStorage.
    if (!isActive()) {
        needResizeStorage = true;
        return;
    }
    ui::Grid* grid = paths();
    ui::Grid* list = files();
    if (!grid || !list || !form.TabControl) return;
    // The paths grid keeps its left margin on the right too; the file list ends at the same right
    // edge.
    grid->width = form.TabControl->width - 2 * grid->x;
    list->width = grid->width - (list->x - grid->x);
    // The list reaches down to 22 above the tab's height.
    list->height = form.getTabHeight() - 22 - list->y;
    const float bottom = list->y + list->height;
    if (auto* refresh = control<ui::Control>("btStorageRefresh")) {
        // Refresh sits 1 above the list's bottom edge and search 8 above refresh.
        refresh->y = bottom - 1 - refresh->height;
        if (auto* search = control<ui::Control>("btStorageSearch")) search->y = refresh->y - 8 - search->height;
    }
    sgStorageApplyStyleLookup();
    sgStorageFilesApplyStyleLookup();
    needResizeStorage = false;
}
