// The save/open panel: opening it, listing a folder into its grid, walking through folders
// and drives, the file-name edit, and OK and Cancel handing over to the follow-up actions.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideResultsLayout.h"
#include "mainform/history/RideHistoryActions.h"
#include "mainform/history/RideStorage.h"
#include "mainform/history/StoragePage.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "platform/Drives.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace {

// Colour of the action texts ("Select", "Open", "Save") in the last column of body rows. It is
// applied in the grid's cell-layout handler in bindControls.
constexpr ui::Color kLinkColor = 0xFFDF2D8E;

std::string lower(std::string s) {
    // Each char is cast to unsigned char before std::tolower, so bytes above 127 are not passed as
    // negative values. ShowSaveOpen uses this to compare drive names with the folder without
    // regard to case.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// An empty filter means no mask: in SELECTDIR mode the grid then drops the file-count column and
// shows only the name and link columns.
bool hasMask(const std::string& mask) { return !mask.empty(); }

// A folder text with "/" at its end (the panel's folders are real paths).
std::string withSlash(const std::string& folder) {
    // An empty folder is returned unchanged rather than becoming "/". A folder already ending in
    // '/' or '\\' is kept as it is, and "/data" becomes "/data/".
    if (folder.empty()) return folder;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder : folder + "/";
}

// Header text of column 1 after a listing: its text up to " (" and the count.
std::string countedHeader(const std::string& header, std::int64_t count) {
    // Everything from the first " (" onwards is replaced, so repeated listings don't pile up
    // counts. For example, "FileCount (*.xml)" with count 12 becomes "FileCount (12)", which drops
    // the mask text from the header.
    const auto cut = header.find(" (");
    return (cut == std::string::npos ? header : header.substr(0, cut)) + " (" + std::to_string(count) + ")";
}

}  // namespace

// ---- Controls

void RideStorage::bindControls() {
    // The panel's own answers are registered before the result page, the actions and the storage
    // page bind their controls.
    registerAnswers();
    // The result page's choice, folds, display options and small buttons.
    history.resultPage->bindControls();
    history.actions->registerAnswers();
    history.actions->bindControls();
    history.storagePage->bindControls();
    // Without a course map, no untitled-screenshot callback is installed.
    if (form.rideDisplay.courseMap)
        form.rideDisplay.courseMap->saveShareScreenshotUntitled = [this] { history.saveShareScreenshot(true); };
    mainform::results::bindFolds(form);
    form.rideDisplay.arrangeTrainingRiderButtons = [this] { mainform::results::arrangeTrainingRiderButtons(form); };
    // An already assigned drive lister is kept. Only an unset one gets the platform drive list,
    // which ShowSaveOpen calls on every opening.
    if (!listDrives) listDrives = [] { return platform::Drives::list(); };
    if (auto* ok = control<ui::Control>("btSaveOpenOK")) ok->onClick = [this](ui::Control* s) { btSaveOpenOKClick(s); };
    if (auto* cancel = control<ui::Control>("btSaveOpenCancel"))
        cancel->onClick = [this](ui::Control* s) { btSaveOpenCancelClick(s); };
    // The help button is hidden here and again on every opening in ShowSaveOpen.
    if (auto* help = control<ui::Control>("btSaveOpenHelp")) help->visible = false;
    if (auto* edit = control<ui::Edit>("eSaveOpenFilename")) {
        edit->onChange = [this](ui::Control* s) { eSaveOpenFilenameChange(s); };
        // The same handler runs on committed changes, on tracked changes and on key release, so
        // the OK button's text and enabled state follow each keystroke.
        edit->onChangeTracking = [this](ui::Control* s) { eSaveOpenFilenameChange(s); };
        edit->onKeyUp = [this](ui::Control* s, std::uint16_t&, char32_t&, ui::ShiftState) {
            eSaveOpenFilenameChange(s);
        };
    }
    if (auto* drives = control<ui::ComboBox>("cbSaveOpenDrives"))
        drives->onChange = [this](ui::Control* s) { cbSaveOpenDrivesChange(s); };
    if (auto* grid = control<ui::Grid>("sgSaveOpen")) {
        grid->onSelectCell = [this](ui::Grid*, int col, int row) { sgSaveOpenSelectCell(col, row); };
        grid->onCellDblClick = [this](ui::Grid* g, int, int) { sgSaveOpenDblClick(g); };
        grid->onCellClick = [this](ui::Grid*, int col, int row) { sgSaveOpenCellClick(col, row); };
        grid->onGesture = [this](ui::Control* s, const ui::GestureInfo& info, bool& handled) {
            sgSaveOpenGesture(s, info, handled);
        };
        grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
            // The standard layout is applied first; the lines below only override parts of it.
            form.sgStandardGetCellLayout(g, col, row, layout, state);
            // Laid out per drawing: the panel's texts change with every listing.
            layout.wordWrap = true;
            // Only body rows of the last column get the link style. The header row keeps the
            // standard layout.
            if (row >= g->fixedRows && col == g->colCount() - 1) {
                layout.hAlign = ui::TextAlign::Center;
                layout.fontColor = kLinkColor;
                layout.font.bold = true;
                layout.font.underline = true;
            }
        };
    }
    if (auto* load = control<ui::Control>("btWizardLoadTraining"))
        load->onClick = [this](ui::Control* s) {
            // The side menu selection is cleared and the trainings tab shown before the open panel
            // is raised through btTrainingsOpenClick.
            if (auto* menu = form.sideMenu()) menu->unselectAll();
            form.showTabControl("trainings", "trainings", true);
            btTrainingsOpenClick(s);
        };
    if (auto* save = control<ui::Control>("btTrainingsSave"))
        save->onClick = [this](ui::Control* s) { btTrainingsSaveClick(s); };
}

std::string RideStorage::myTrainingsFolder() const {
    // The result has a trailing slash so that doDisplaySaveOpenGrid can compare it with
    // withSlash(folder). It is empty when the config edit is missing.
    const auto* edit = control<ui::Edit>("eConfigMyTrainingsDirectory");
    return edit ? withSlash(edit->text) : std::string();
}

// ---- Opening

void RideStorage::ShowSaveOpen(TSaveOpenMode mode, const std::string& info, const std::string& directory,
                                   const std::string& fileName, const std::string& fileFilter, int followUpOK,
                                   int followUpCancel) {
    auto* panel = control<ui::Control>("pSaveOpen");
    auto* drives = control<ui::ComboBox>("cbSaveOpenDrives");
    auto* dirLabel = control<ui::Label>("lSaveOpenDir");
    auto* infoLabel = control<ui::Label>("lSaveOpenInfo");
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    auto* ok = control<ui::TextControl>("btSaveOpenOK");
    auto* cancel = control<ui::Control>("btSaveOpenCancel");
    auto* grid = control<ui::Grid>("sgSaveOpen");
    // All eight controls are needed; if any is missing, the panel is not opened and no state
    // changes.
    if (!panel || !drives || !dirLabel || !infoLabel || !edit || !ok || !cancel || !grid) return;

    // When the form is not maximized, the side menu item for translation id 8012 is clicked before
    // anything else.
    if (!form.maximized) {
        if (auto* menu = form.sideMenu()) menu->menuItemClickForTransId(8012, true);
    }
    form.moveExerciseToLayout();
    // Follow-up 11 opens with the exercise panel hidden; every other follow-up shows it.
    if (followUpOK == 11)
        form.hideExercise(nullptr);
    else
        form.showExercise(nullptr);
    // The panel is resized only when its position disagrees with the exercise panel: at y 0 while
    // the exercise is visible, or away from 0 while it is hidden.
    if ((form.pExercise->visible && panel->y == 0) || (!form.pExercise->visible && panel->y != 0))
        form.resizeSaveOpen();

    // This is reset so that the first selection after opening is not taken for a repeat of the
    // previous row (see sgSaveOpenSelectCell).
    saveOpenLastSelectRow = -1;
    if (auto* help = control<ui::Control>("btSaveOpenHelp")) help->visible = false;

    // With no drive lister the list is empty, so the drive box is hidden below.
    const std::vector<std::string> driveList = listDrives ? listDrives() : std::vector<std::string>{};
    mlog::info("ShowSaveOpen(" + std::to_string(followUpOK) + "/" + std::to_string(followUpCancel) + "): " + info +
               "|" + directory + "|" + fileName + "|" + fileFilter + "|" + std::to_string(driveList.size()));

    std::string folder = directory;
    std::error_code ec;
    // The error_code overload keeps a bad path from throwing. A missing, empty or non-directory
    // folder falls back to appPathRef.
    if (folder.empty() || !std::filesystem::is_directory(TFileUtils::adjustFilenameToOS(folder), ec))
        folder = form.appPathRef;

    // With fewer than two drives there is nothing to choose, so the box is hidden and the folder
    // label takes its place at x 6.
    if (driveList.size() < 2) {
        drives->visible = false;
        dirLabel->setPosition(6, dirLabel->y);
    } else {
        // The change handler is detached while items are added and selected; otherwise
        // setItemIndex would call cbSaveOpenDrivesChange and list the drive instead of the folder.
        // It is restored afterwards.
        auto handler = std::move(drives->onChange);
        drives->onChange = nullptr;
        drives->clear();
        int best = -1;
        std::size_t bestLength = 0;
        const std::string lowFolder = lower(withSlash(folder));
        for (std::size_t i = 0; i < driveList.size(); ++i) {
            drives->addItem(driveList[i]);
            const std::string d = lower(driveList[i]);
            // The longest drive name that prefixes the folder wins, and ">=" lets a later drive of
            // equal length win. For example, with folder "/media/usb/rides" and drives "/" and
            // "/media/usb/", the second wins (11 > 1). With no match, best stays -1.
            if (lowFolder.rfind(d, 0) == 0 && d.size() >= bestLength) {
                best = static_cast<int>(i);
                bestLength = d.size();
            }
        }
        drives->setItemIndex(best);
        // The label starts 5 px right of the drive box.
        dirLabel->setPosition(drives->x + drives->width + 5, dirLabel->y);
        drives->visible = true;
        drives->onChange = std::move(handler);
    }
    // The label is stretched to end 6 px before the panel's right edge.
    dirLabel->setSize(panel->width - 6 - dirLabel->x, dirLabel->height);

    std::string infoText = info;
    // Each '|' becomes CRLF. The search resumes at p + 2 to step over the two inserted characters,
    // so "a|b|c" becomes "a\r\nb\r\nc".
    for (std::size_t p = infoText.find('|'); p != std::string::npos; p = infoText.find('|', p + 2))
        infoText.replace(p, 1, "\r\n");
    infoLabel->setText(infoText);
    dirLabel->setText(folder);
    // The follow-ups, filter and mode are stored before the header is filled and the grid listed,
    // because fillSaveOpenGridHeader and doDisplaySaveOpenGrid read them.
    history.saveOpenFollowUpOK = followUpOK;
    history.saveOpenFollowUpCancel = followUpCancel;
    saveOpenFileFilter = fileFilter;
    saveOpenDialogMode = mode;
    edit->setText(fileName);
    // The OK button's state is set for the new name before the mode-specific setup below.
    eSaveOpenFilenameChange(edit);
    mlog::info("process Grid for saveOpenMode: " + std::to_string(static_cast<int>(mode)));

    if (mode == TSaveOpenMode::SELECTDIR) {
        // In SELECTDIR mode the file-name edit is hidden and OK moves up to the folder label's
        // row.
        ok->setText(translation::get(1014, "Select Directory"));
        edit->visible = false;
        ok->setPosition(ok->x, dirLabel->y);
        fillSaveOpenGridHeader();
        TFileUtils::checkDirSequence(folder);
        displaySaveOpenGrid(folder);
    } else {
        // The chosen text is kept in openBtText, because eSaveOpenFilenameChange switches back to
        // it whenever the name is not empty.
        if (mode == TSaveOpenMode::SELECTFILE)
            openBtText = translation::get(1015, "Select File");
        else if (mode == TSaveOpenMode::OPENFILE)
            openBtText = translation::get(1016, "Open File");
        else if (followUpOK == 7 || followUpOK == 8)
            openBtText = translation::get(1285, "Save Result");
        else
            openBtText = translation::get(1017, "Save File");
        ok->setText(openBtText);
        // The name can be typed only in SAVEFILE mode; in the other file modes it is filled by
        // selecting rows.
        edit->readOnly = mode != TSaveOpenMode::SAVEFILE;
        edit->visible = true;
        ok->setPosition(ok->x, edit->y + 3);
        fillSaveOpenGridHeader();
        mlog::info("process grid for history.saveOpenFollowUpOK: " + std::to_string(followUpOK));
        mlog::info("next step: displaySaveOpenGrid");
        displaySaveOpenGrid(folder);
    }
    cancel->setPosition(cancel->x, ok->y);
    // The grid starts 7 px below OK and ends 10 px above the panel's bottom. For example, with OK
    // at y 40 and height 30 and a panel 600 high, the grid top is 77 and its height 513.
    grid->setBounds(grid->x, ok->y + ok->height + 7, grid->width, panel->height - (ok->y + ok->height + 7) - 10);

    if (auto* menu = form.sideMenu()) menu->foldMenu();
    ui::Control* active = form.getActivePanel();
    // The previous panel is overwritten only when one is active, so afterPanelClosed can fall back
    // to it.
    if (active) panelBeforeSaveOpen = active;
    form.hidePanel(nullptr);
    form.settingsHelp.hideImageVideo(true, true);
    form.rideDisplay.freeMap(true);
    // Other panels and the exercise are disabled while the panel is up. afterPanelClosed
    // re-enables the panels, and Cancel also re-enables pExercise.
    form.enablePanels(false);
    form.pExercise->enabled = false;
    panel->bringToFront();
    panel->visible = true;
    mlog::info("finish: displaySaveOpenGrid");
}

void RideStorage::fillSaveOpenGridHeader() {
    auto* grid = control<ui::Grid>("sgSaveOpen");
    if (!grid) return;
    // Column widths are the grid width minus 30 and the fixed columns. The last 106-px column
    // holds the links.
    const float w = grid->width;
    const std::string mask = saveOpenFileFilter;
    // Old rows are cleared, leaving only the header row that is filled below.
    grid->clearRows();
    std::vector<std::pair<std::string, float>> columns;
    if (saveOpenDialogMode == TSaveOpenMode::SELECTDIR) {
        if (hasMask(mask)) {
            // For example, with width 1000 the name column gets 1000 - 30 - 150 - 106 = 714.
            columns = {{translation::get(1077, "Directory Name"), w - 30 - 150 - 106},
                       {translation::get(1078, "FileCount") + " (" + mask + ")", 150},
                       {"", 106}};
        } else {
            columns = {{translation::get(1077, "Directory Name"), w - 30 - 106}, {"", 106}};
        }
    } else if (saveOpenDialogMode == TSaveOpenMode::OPENFILE && history.saveOpenFollowUpOK == 11) {
        // The four detail columns take 700 px (100 + 200 + 200 + 200), so at width 1000 the name
        // column gets 164.
        columns = {{"Directory/File Name", w - 30 - 700 - 106},
                   {translation::get(1024, "Duration"), 100},
                   {"Rider", 200},
                   {translation::get(1118, "Date"), 200},
                   {"Exercise", 200},
                   {"", 106}};
    } else {
        // Column 1 here becomes "FileCount (n)" after each listing, through countedHeader.
        columns = {{"Directory/File Name", w - 30 - 150 - 106}, {"FileCount (" + mask + ")", 150}, {"", 106}};
    }
    grid->setColCount(static_cast<int>(columns.size()));
    grid->setRowCount(1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        grid->setCellText(static_cast<int>(c), 0, columns[c].first);
        grid->setColumnWidth(static_cast<int>(c), columns[c].second);
    }
}

// ---- Listing

void RideStorage::displaySaveOpenGrid(const std::string& folder) {
    // Nothing is listed by this call: it only leaves the folder and the processDisplaySaveOpenGrid
    // flag on rideDisplay. The grid still shows the old listing when it returns.
    form.rideDisplay.saveOpenGridSelection = folder;
    form.rideDisplay.processDisplaySaveOpenGrid = true;
}

void RideStorage::doDisplaySaveOpenGrid(const std::string& folder) {
    mlog::info("doDisplaySaveOpenGrid: " + folder);
    auto* grid = control<ui::Grid>("sgSaveOpen");
    auto* dirLabel = control<ui::Label>("lSaveOpenDir");
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    auto* ok = control<ui::Control>("btSaveOpenOK");
    // An empty folder or a missing control returns before the hourglass is shown.
    if (folder.empty() || !grid || !dirLabel || !edit || !ok) return;
    form.showHourglass();
    // This guard hides the hourglass on every return, including the error return after the catch.
    struct Busy {
        TPedalzonF& f;
        ~Busy() { f.hideHourglass(); }
    } busy{form};

    const std::string mask = saveOpenFileFilter;
    std::unique_ptr<TDirInfoList> dirs;
    TFileInfoList files;
    const bool fileForm = saveOpenDialogMode != TSaveOpenMode::SELECTDIR;
    const bool openTraining = saveOpenDialogMode == TSaveOpenMode::OPENFILE && history.saveOpenFollowUpOK == 11;
    try {
        // If getDirectories or getFileList throws, an error is shown and the old listing and
        // saveOpenLastSelection stay as they were.
        dirs = std::make_unique<TDirInfoList>(TFileUtils::getDirectories(TFileUtils::adjustFilenameToOS(folder), mask));
        if (fileForm) {
            TFileUtils::getFileList(files, TFileUtils::adjustFilenameToOS(folder), mask, true);
            // When opening for follow-up 11, files are sorted with ComparerDESCDate before they
            // are shown.
            if (openTraining) files.sort(&TFileInfoList::ComparerDESCDate);
        }
    } catch (const std::exception& e) {
        form.showInfo(translation::get(2294, "Can´t open the following path:") + " " + folder + " " + e.what(), mtError);
        return;
    }
    // The current folder is recorded only after a successful listing. ".." rows and file rows
    // resolve against it.
    saveOpenLastSelection = folder;
    dirLabel->setText(folder);

    grid->beginUpdate();
    std::vector<const TDirInfo*> rows;
    // The "." entry is never shown. Its fileCount is kept for the SELECTDIR header, and -1 means
    // it was absent.
    std::int64_t dotCount = -1;
    // When opening for follow-up 11 in the trainings folder, the ".." row is left out, so the
    // parent row cannot lead out of it.
    const bool hideParent = openTraining && withSlash(folder) == myTrainingsFolder();
    for (const TDirInfo* d : *dirs) {
        if (d->name == ".") {
            dotCount = d->fileCount;
            continue;
        }
        if (d->name == ".." && hideParent) continue;
        rows.push_back(d);
    }
    const int cols = grid->colCount();
    const int last = cols - 1;
    // Shrinking to the header row first drops the rows of the previous listing.
    grid->setRowCount(1);
    if (!fileForm) {
        grid->setRowCount(1 + static_cast<int>(rows.size()));
        int r = 1;
        for (const TDirInfo* d : rows) {
            grid->setCellText(0, r, d->name);
            // Column 1 exists in SELECTDIR mode only when there is a mask. A fileCount of -1 shows
            // as empty.
            if (cols > 2) grid->setCellText(1, r, d->fileCount == -1 ? "" : TStringUtils::IntToStrFormated(d->fileCount));
            grid->setCellText(last, r, "Select");
            ++r;
        }
        if (hasMask(mask) && cols > 2 && dotCount >= 0)
            grid->setCellText(1, 0, grid->cellText(1, 0) + " (" + std::to_string(dotCount) + ")");
    } else {
        grid->setRowCount(1 + static_cast<int>(rows.size() + files.count()));
        int r = 1;
        for (const TDirInfo* d : rows) {
            grid->setCellText(0, r, d->name);
            // Directory rows are marked "d" or "d-<count>" in column 1, and isFileRow reads that
            // mark to tell them from files.
            grid->setCellText(1, r, d->fileCount == -1 ? "d" : "d-" + TStringUtils::IntToStrFormated(d->fileCount));
            // Middle columns of directory rows are blanked.
            for (int c = 2; c < last; ++c) grid->setCellText(c, r, "");
            grid->setCellText(last, r, "Select");
            ++r;
        }
        // The header counts only files, not the directory rows.
        grid->setCellText(1, 0, countedHeader(grid->cellText(1, 0), files.count()));
        const std::string link = saveOpenDialogMode == TSaveOpenMode::SAVEFILE   ? "Save"
                                 : saveOpenDialogMode == TSaveOpenMode::OPENFILE ? "Open"
                                                                                 : "Select";
        for (const TFileInfo* f : files) {
            grid->setCellText(0, r, f->name);
            if (openTraining) {
                // Each file is read in full to fill the detail columns. A read failure is only
                // logged, and the row is filled from whatever the object holds.
                TTraining ride(f->getFilename());
                try {
                    ride.read(form.myFormatSettings, true, form.appPath, form.appPathRef, form.externalDevice1,
                              form.externalDevice2);
                } catch (const std::exception& e) {
                    mlog::info("doDisplaySaveOpenGrid: " + f->name + ": " + e.what());
                }
                std::string rider = ride.riderID;
                // The rider id is shown unless the rider list resolves it to a name.
                if (form.riderList)
                    if (const TRider* found = form.riderList->getRider(ride.riderID)) rider = found->name;
                // durationNetto is divided by 1000 before formatting, so 3,600,000 becomes 3600.
                grid->setCellText(1, r, TStringUtils::getDurationStr(static_cast<double>(ride.durationNetto / 1000)));
                grid->setCellText(2, r, rider);
                grid->setCellText(3, r, TStringUtils::myDatetimeToStr(ride.started, form.myFormatSettings));
                grid->setCellText(4, r, ride.exercise);
            } else {
                grid->setCellText(1, r, "f");
            }
            grid->setCellText(last, r, link);
            ++r;
        }
    }
    if (grid->rowCount() > 1) {
        // Row 1 is marked with the select handler detached, so the edit and label are left alone
        // and saveOpenLastSelectRow stays -1. sgSaveOpenDblClick takes over such an unadopted row.
        auto handler = std::move(grid->onSelectCell);
        grid->onSelectCell = nullptr;
        grid->selectRow(1);
        grid->onSelectCell = std::move(handler);
    }
    grid->topRow = 1;
    grid->endUpdate();
    if (fileForm) {
        // In file modes, OK stays usable only with a name; in SELECTDIR mode its state is left as
        // it was.
        ok->enabled = !edit->text.empty();
        mlog::info("doDisplaySaveOpenGrid: finished: " + folder);
    }
}

// ---- Selecting and navigating

bool RideStorage::isFileRow(int row) const {
    const auto* grid = control<ui::Grid>("sgSaveOpen");
    if (!grid) return false;
    // An empty column-1 text or "f" means a file. When opening for follow-up 11, column 1 holds
    // the duration, so a text containing ':' also counts as a file, while "d-1,234" does not.
    const std::string kind = grid->cellText(1, row);
    if (kind.empty() || kind == "f") return true;
    return history.saveOpenFollowUpOK == 11 && saveOpenDialogMode == TSaveOpenMode::OPENFILE &&
           kind.find(':') != std::string::npos;
}

void RideStorage::sgSaveOpenSelectCell(int, int row) {
    auto* grid = control<ui::Grid>("sgSaveOpen");
    auto* dirLabel = control<ui::Label>("lSaveOpenDir");
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    auto* ok = control<ui::Control>("btSaveOpenOK");
    // Header rows and rows outside the grid are ignored.
    if (!grid || !dirLabel || !edit || !ok || row < grid->fixedRows || row >= grid->rowCount()) return;
    // A second selection of the same row is ignored and the memory is cleared. For example,
    // selecting row 3 is handled, selecting 3 again is skipped, and a third selection of 3 is
    // handled again.
    if (row == saveOpenLastSelectRow) {
        saveOpenLastSelectRow = -1;
        return;
    }
    saveOpenLastSelectRow = row;
    const std::string name = grid->cellText(0, row);
    if (saveOpenDialogMode != TSaveOpenMode::SELECTDIR) {
        // A file row puts its name in the edit and restores the current folder in the label.
        if (isFileRow(row)) {
            edit->setText(name);
            dirLabel->setText(saveOpenLastSelection);
            eSaveOpenFilenameChange(edit);
        } else if (name != "..") {
            edit->setText("");
            dirLabel->setText(name);
            eSaveOpenFilenameChange(edit);
        }
    } else {
        // The parent row chooses the parent folder itself.
        dirLabel->setText(name == ".." ? TFileUtils::removeOneDir(saveOpenLastSelection) : name);
    }
    // OK ends up enabled after every handled selection, overriding the state
    // eSaveOpenFilenameChange just set.
    ok->enabled = true;
}

void RideStorage::sgSaveOpenDblClick(ui::Control*) {
    auto* grid = control<ui::Grid>("sgSaveOpen");
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    if (!grid || !edit) return;
    const int row = grid->selectedRow();
    if (row < grid->fixedRows || row >= grid->rowCount()) return;
    const std::string name = grid->cellText(0, row);
    // The "." row is never listed, but it is still ignored here.
    if (name == ".") return;
    form.showHourglass();
    if (name == "..") {
        std::string parent = TFileUtils::removeOneDir(saveOpenLastSelection);
        // An empty parent becomes "/", so the listing is still requested.
        if (parent.empty()) parent = "/";
        displaySaveOpenGrid(parent);
    } else if (saveOpenDialogMode != TSaveOpenMode::SELECTDIR && isFileRow(row)) {
        // The row the listing marked was never taken: take it now.
        if (edit->text.empty() && row != saveOpenLastSelectRow) sgSaveOpenSelectCell(0, row);
        // A file row confirms the panel only when a name ended up in the edit.
        if (!edit->text.empty()) btSaveOpenOKClick(grid);
    } else {
        // A directory row requests a listing of the row's name text as it is.
        displaySaveOpenGrid(name);
    }
    form.hideHourglass();
}

void RideStorage::sgSaveOpenCellClick(int col, int row) {
    auto* grid = control<ui::Grid>("sgSaveOpen");
    // Only non-empty body cells in the last column (the link texts) react to a single click.
    if (!grid || row < grid->fixedRows || col != grid->colCount() - 1 || grid->cellText(col, row).empty()) return;
    // The row selection and the double-click path are handed to App::synchronize rather than run
    // inside the grid's click handler.
    ui::App::instance().synchronize([this, grid, row] {
        if (grid->selectedRow() != row) grid->selectRow(row);
        sgSaveOpenDblClick(grid);
    });
}

void RideStorage::sgSaveOpenCellButtonClick(int col, int row) {
    auto* grid = control<ui::Grid>("sgSaveOpen");
    // Unlike sgSaveOpenCellClick, neither the column nor the cell text is checked.
    if (!grid || row < grid->fixedRows) return;
    (void)col;
    ui::App::instance().synchronize([this, grid, row] {
        if (grid->selectedRow() != row) grid->selectRow(row);
        sgSaveOpenDblClick(grid);
    });
}

void RideStorage::sgSaveOpenGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
    // Empty gestures return before anything is logged.
    if (info.id == ui::GestureInfo::Id::None) return;
    mlog::info("sgSaveOpenGesture: " + std::to_string(static_cast<int>(info.id)));
    // Only long tap and double tap act like a double click and are marked handled; other gestures
    // are left to the grid.
    if (info.id == ui::GestureInfo::Id::LongTap || info.id == ui::GestureInfo::Id::DoubleTap) {
        sgSaveOpenDblClick(sender);
        handled = true;
    }
}

void RideStorage::cbSaveOpenDrivesChange(ui::Control*) {
    auto* drives = control<ui::ComboBox>("cbSaveOpenDrives");
    // The selected drive text itself is the folder to list; an empty selection is ignored.
    if (!drives || drives->selectedText().empty()) return;
    displaySaveOpenGrid(drives->selectedText());
}

void RideStorage::eSaveOpenFilenameChange(ui::Control*) {
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    auto* ok = control<ui::TextControl>("btSaveOpenOK");
    if (!edit || !ok) return;
    // In SAVEFILE mode, OK is enabled exactly when a name is present.
    if (saveOpenDialogMode == TSaveOpenMode::SAVEFILE) ok->enabled = !edit->text.empty();
    if (saveOpenDialogMode != TSaveOpenMode::SELECTDIR)
        ok->setText(edit->text.empty() ? translation::get(1014, "Select Directory") : openBtText);
}

// ---- Confirming and declining

void RideStorage::afterPanelClosed(int okNumber) {
    // The panel is hidden and the other panels re-enabled. The panel active now, or failing that
    // the one saved on opening, is shown again.
    if (auto* panel = control<ui::Control>("pSaveOpen")) panel->visible = false;
    form.enablePanels(true);
    ui::Control* active = form.getActivePanel();
    if (!active) active = panelBeforeSaveOpen;
    // For follow-ups 7 and 8 the panel is not reshown when it is pWorkouts.
    if (!((okNumber == 7 || okNumber == 8) && active == form.pWorkouts)) form.showPanel(active);
    // The map was freed on opening, so it is redrawn when the gpx tab is showing.
    if (form.TabControl->visible && form.TabControl->activeTab() == form.pageTab("gpx"))
        form.rideDisplay.redisplayMap();
}

void RideStorage::btSaveOpenOKClick(ui::Control*) {
    // The follow-up is read first, and OK is disabled so a second click cannot start the action
    // twice.
    const int followUp = history.saveOpenFollowUpOK;
    mlog::info("SaveOpenOK " + std::to_string(followUp));
    auto* ok = control<ui::Control>("btSaveOpenOK");
    auto* dirLabel = control<ui::Label>("lSaveOpenDir");
    auto* edit = control<ui::Edit>("eSaveOpenFilename");
    if (!ok || !dirLabel || !edit) return;
    ok->enabled = false;
    // Follow-ups 7 and 8 mark a store in progress. The guard below sets the flag to false on every
    // exit, whatever it held before.
    if (followUp == 7 || followUp == 8) form.inStoreProcess = true;
    struct Clear {
        TPedalzonF& f;
        ~Clear() { f.inStoreProcess = false; }
    } clear{form};
    // The panel is closed before the name is cleaned and the follow-up runs.
    afterPanelClosed(followUp);

    if (saveOpenDialogMode == TSaveOpenMode::SAVEFILE) {
        std::string name = edit->text;
        // Any folder part of the typed name moves into the label. For example, "sub\\run.xml" with
        // label "/data" gives adjustDir("/data") + "sub/" in the label and "run.xml" as the name.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        if (const auto slash = name.rfind('/'); slash != std::string::npos) {
            dirLabel->setText(TFileUtils::adjustDir(dirLabel->text) + name.substr(0, slash + 1));
            name = name.substr(slash + 1);
        }
        // The name is cleaned with getStringForFilenameX, and both forms are logged when it
        // changes.
        const std::string cleaned = TStringUtils::getStringForFilenameX(name);
        if (cleaned != name) {
            mlog::info("Filename bef: " + name);
            mlog::info("Filename now: " + cleaned);
        }
        edit->setText(cleaned);
        // The target folder is passed to checkDirSequence before panelActionOK runs.
        TFileUtils::checkDirSequence(TFileUtils::adjustFilenameToOS(TFileUtils::adjustDir(dirLabel->text)));
    }
    panelActionOK(followUp);
}

void RideStorage::btSaveOpenCancelClick(ui::Control*) {
    const int followUp = history.saveOpenFollowUpCancel;
    mlog::info("SaveOpenCancel " + std::to_string(followUp));
    // The OK follow-up, not the cancel one, decides whether pWorkouts is reshown.
    afterPanelClosed(history.saveOpenFollowUpOK);
    form.pExercise->enabled = true;
    panelActionCancel(followUp);
}

void RideStorage::panelActionOK(int followUp) {
    // The action's folder is the label text through adjustDir, and the name is the edit text, or
    // empty without the edit.
    const std::string folder = TFileUtils::adjustDir(textOfDirLabel());
    const auto* edit = control<ui::Edit>("eSaveOpenFilename");
    const std::string name = edit ? edit->text : std::string();
    switch (followUp) {
        case 7: storeRiderTraining(1); break;
        case 8: storeRiderTraining(2); break;
        case 11:
            // Follow-up 11 first brings up the trainings tab if that tab is not visible, then
            // loads folder + name.
            if (!form.TabControl->visible || !form.pageTab("trainings") || !form.pageTab("trainings")->visible) {
                if (auto* menu = form.sideMenu()) menu->unselectAll();
                form.showTabControl("trainings", "trainings", true);
            }
            loadTraining(folder + name);
            break;
        case 21: storeLoadedTraining(folder, name); break;
        default: otherSaveOpenActionOK(followUp); break;
    }
}

void RideStorage::panelActionCancel(int followUp) {
    // Follow-ups 7 and 8 decline the ride of rider 1 or 2.
    if (followUp == 7 || followUp == 8) {
        declineRiderTraining(followUp == 7 ? 1 : 2);
    } else if (followUp <= 0) {
        if (form.TabControl->visible && form.TabControl->activeTab() == form.pageTab("player"))
            form.media.tiPlayerClick(nullptr);
    } else {
        otherSaveOpenActionCancel(followUp);
    }
}

std::string RideStorage::textOfDirLabel() const {
    const auto* label = control<ui::Label>("lSaveOpenDir");
    // This returns empty when the folder label is missing.
    return label ? label->text : std::string();
}
