// The storage page's file list: the clean-up check, the copy listing, ticking, and copying,
// moving and deleting the ticked files.

#include <cctype>
#include <filesystem>
#include <memory>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "mainform/history/StorageFiles.h"
#include "mainform/history/StoragePage.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/DisplayExercises.h"
#include "model/FileUsage.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace {

// Translation id of the question text that checkForRemovableFiles shows; kRemovableFilesYes below
// is passed to showQuestion as the modal's result code.
constexpr int kRemovableFilesQuestion = 3077;
constexpr int kRemovableFilesYes = 63;

// An empty path gives false, and the error_code overload turns a missing or unreadable path into
// false rather than an exception.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Same rules as isFile, for folders: empty, missing or unreadable paths give false.
bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// A control that isn't found gives an empty string, which callers read as "no folder configured".
std::string textOf(const TPedalzonF& form, const char* name) {
    const auto* control = form.findChildAs<ui::TextControl>(name);
    return control ? control->text : std::string();
}

// Builds the progress label from translated words; position 3 and total 10 give "Process 3 of 10".
std::string progressText(int position, int total) {
    return translation::get(1057, "Process") + " " + TStringUtils::IntToStrFormated(position) + " " +
           translation::get(1058, "of") + " " + TStringUtils::IntToStrFormated(total);
}

// True for the empty string and for text made only of spaces, tabs, CR or LF.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Compares a lowered copy, so "Pause.P" and "PAUSE.P" match too.
bool isPauseName(const std::string& name) {
    std::string low = name;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low == "pause.p";
}

// Splits at the last dot: "a.b.mp4" gives base "a.b" and ext "mp4"; a name without a dot keeps its
// full text as base with an empty ext; ".x" gives an empty base and ext "x".
void splitName(const std::string& name, std::string& base, std::string& ext) {
    const auto dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// ---- Clean-up check

void StoragePage::collectStorageFileUsage(TFileUsageList* usage, TFileInfoList* candidates, bool onlyDownloads) {
    // Both output lists are required; with either one null nothing is collected.
    if (!usage || !candidates) return;
    const std::string& appPath = form.appPath;
    const std::string& ref = form.appPathRef;
    const std::string& ext1 = form.externalDevice1;
    const std::string& ext2 = form.externalDevice2;
    const std::string language = form.workoutLibrary.chosenLanguage();
    // Resolves a stored name against the app, reference and device roots; an existing file is
    // counted in usage, otherwise the stored name is recorded as missing together with the workout
    // that refers to it; only an existing resolved path is returned, so the caller can tell
    // whether the file can be opened.
    auto count = [&](const std::string& stored, const std::string& foundIn) {
        const std::string real = TFileUtils::searchFilenameElseEmpty(stored, appPath, ref, ext1, ext2);
        if (isFile(real)) usage->countEntry(real, appPath, ref, ext1, ext2);
        else usage->addNotExistingFile(stored, foundIn);
        return isFile(real) ? real : std::string();
    };
    // Walks every display exercise and its four variant slots; a slot that doesn't hold a
    // TExercise is skipped.
    for (const TDisplayExercise* entry : form.workoutLibrary.displayExerciseList) {
        for (const TDisplayExercisePtr* slot :
             {&entry->audioVideoExercise, &entry->audioExercise, &entry->videoExercise, &entry->exerciseOnly}) {
            const auto* workout = dynamic_cast<const TExercise*>(slot->get());
            if (!workout) continue;
            if (!isBlank(workout->startImage)) count(workout->startImage, workout->filename);
            // Every sequence's GPX file counts, whether or not the start image was blank.
            for (const TSequence* seq : workout->sequenceList)
                if (!seq->gpxFilename.empty()) count(seq->gpxFilename, workout->filename);
            if (isBlank(workout->playlist)) continue;
            // A playlist that can't be found has already been recorded as missing here, so its
            // entries aren't examined.
            const std::string playlist = count(workout->playlist, workout->filename);
            if (playlist.empty()) continue;
            TPlayList first;
            // open fills `first` and may also return a second list; both are walked below, and a
            // null second list is skipped.
            std::unique_ptr<TPlayList> second = first.open(playlist, appPath, ref, ext1, ext2, language);
            for (const TPlayList* list : {&first, second.get()}) {
                if (!list) continue;
                for (const TPlayEntry* item : *list) {
                    // Pause entries are skipped whether they carry the pause flag or only the
                    // pause file name.
                    if (item->isPause() || isPauseName(item->filename)) continue;
                    // Playlist items are only adjusted to OS form, not searched across the roots;
                    // missing ones are recorded against the playlist's path.
                    const std::string file = TFileUtils::adjustFilenameToOS(item->filename);
                    if (isFile(file)) usage->countEntry(file, appPath, ref, ext1, ext2);
                    else usage->addNotExistingFile(item->filename, playlist);
                }
            }
        }
    }
    usage->sortByName();
    // The folder set combines the form's roots with the user's own media, exercise and trainings
    // folders from the config page.
    storage::StorageFolders folders;
    folders.appPath = appPath;
    folders.appPathRef = ref;
    folders.externalDevice1 = ext1;
    folders.externalDevice2 = ext2;
    folders.myMedia = textOf(form, "eConfigMyMediaDirectory");
    folders.myExercises = textOf(form, "eConfigMyExerciseDirectory");
    folders.myTrainings = textOf(form, "eConfigMyTrainingsDirectory");
    // Without a configured trainings folder, "myTrainings" under the reference path is used.
    if (folders.myTrainings.empty()) folders.myTrainings = ref + "myTrainings";
    // Only non-empty own folders are normalized, first to OS form and then through adjustDir.
    for (std::string* own : {&folders.myMedia, &folders.myExercises, &folders.myTrainings})
        if (!own->empty()) *own = TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(*own));
    // Candidates are listed from all folders and then filtered against the usage; onlyDownloads is
    // handed to the filter, and the usage list is reduced with removeNonDuplicates only after that
    // filtering.
    storage::listStorageFiles(*candidates, folders);
    storage::filterCandidates(*candidates, *usage, folders, onlyDownloads);
    usage->removeNonDuplicates();
}

void StoragePage::btStorageCleanUpClick(ui::Control*) {
    ui::Grid* grid = files();
    auto* copy = control<ui::Button>("btStorageProcessCopy");
    auto* move = control<ui::Control>("btStorageProcessMove");
    // The grid and the copy/delete button are required; the move button is optional throughout.
    if (!grid || !copy) return;
    for (int slot = 1; slot <= 2; ++slot) {
        const std::string& device = slot == 1 ? form.externalDevice1 : form.externalDevice2;
        // The device chosen by downloadDeviceM (1 or 2) must be present as a folder; otherwise an
        // error is shown and nothing in the page has changed yet.
        if (form.downloadDeviceM == slot && !isDir(device)) {
            form.showInfo(translation::get(2043, "Connect the following device first: ") + device, mtError);
            return;
        }
    }
    // The page switches to delete mode: move is hidden and the copy button is relabelled and
    // tagged "delete", and it stays disabled until the list is filled.
    form.showHourglass();
    if (move) move->visible = false;
    copy->enabled = false;
    copy->setText(translation::get(1051, "Delete"));
    copy->hint = translation::get(7447, "Delete the selected data");
    copy->tagString = "delete";
    setLabel(translation::get(1052, "Check for cleanup"));
    // Lets the label repaint before the long scan starts.
    TPedalzonF::processMessages();
    TFileUsageList usage;
    TFileInfoList candidates;
    collectStorageFileUsage(&usage, &candidates, false);
    // These roots are only used to shorten the folder names shown in column 1.
    storage::StorageFolders folders;
    folders.appPath = form.appPath;
    folders.appPathRef = form.appPathRef;
    folders.externalDevice1 = form.externalDevice1;
    folders.externalDevice2 = form.externalDevice2;
    // Merges candidates and usage into display rows; the callback keeps the label and the UI
    // updated during the merge.
    const std::vector<storage::CleanUpRow> rows = storage::cleanUpRows(
        candidates, usage, static_cast<int>(form.downloadDeviceE), static_cast<int>(form.downloadDeviceM),
        [this](int position, int total) {
            setLabel(progressText(position, total));
            TPedalzonF::processMessages();
        });
    startFilesListing("delete");
    grid->beginUpdate();
    grid->clearRows();
    // Seven columns: tick box, folder, base name, extension, size, reason and the full filename,
    // which the process handler reads from the last column; row 0 holds the headers.
    grid->setColCount(7);
    grid->setRowCount(static_cast<int>(rows.size()) + 1);
    const char* headers[] = {"", "Directory", "File", "Type", "Size", "Reason", "Filename"};
    const int headerIds[] = {0, 1038, 1053, 1023, 1054, 1055, 1056};
    for (int c = 0; c < 7; ++c) grid->setCellText(c, 0, c ? translation::get(headerIds[c], headers[c]) : "");
    int r = 1;
    for (const storage::CleanUpRow& row : rows) {
        ui::GridCell& box = grid->cell(0, r);
        // A file that wasn't found has nothing to delete, so it gets no tick box.
        box.checkBox = row.reason != storage::Reason::NotFound;
        box.checked = false;
        std::string base, ext;
        splitName(row.name, base, ext);
        grid->setCellText(1, r, storage::shortenFolder(row.folder, folders));
        grid->setCellText(2, r, base);
        grid->setCellText(3, r, ext);
        // Existing files show their size; missing ones show "-" and name where they were
        // referenced.
        switch (row.reason) {
            case storage::Reason::NotUsed:
                grid->setCellText(4, r, TStringUtils::getFileSizeStringExt(row.size, 1));
                grid->setCellText(5, r, translation::get(1059, "not used"));
                break;
            case storage::Reason::Duplicate:
                grid->setCellText(4, r, TStringUtils::getFileSizeStringExt(row.size, 1));
                grid->setCellText(5, r, translation::get(1060, "duplicate"));
                break;
            case storage::Reason::NotFound:
                grid->setCellText(4, r, "-");
                grid->setCellText(5, r, translation::get(1041, "not found") + " (" + row.foundIn + ")");
                break;
        }
        grid->setCellText(6, r, row.fullName());
        ++r;
    }
    // The current filter is reapplied to the new rows before the buttons are enabled again.
    reapplyFilesFilter();
    copy->enabled = true;
    if (move) move->enabled = true;
    grid->endUpdate();
    sgStorageFilesApplyStyleLookup();
    setLabel(storage::cleanUpSummary(rows, translation::get(1061, "entries")));
    form.hideHourglass();
}

void StoragePage::checkForRemovableFiles() {
    TFileUsageList usage;
    auto candidates = std::make_unique<TFileInfoList>();
    // Only the onlyDownloads candidates are offered here, unlike the full clean-up list.
    collectStorageFileUsage(&usage, candidates.get(), true);
    // No question is shown when there is nothing to delete.
    if (candidates->empty()) {
        mlog::info("Check for removable files: nothing to delete");
        return;
    }
    mlog::info("Check for removable files: " + std::to_string(candidates->count()));
    std::string text = translation::get(kRemovableFilesQuestion, "Should I delete the following unused files?");
    // Each file name is appended after a "|" separator following the question text.
    for (const TFileInfo* file : *candidates) text += "|" + file->name;
    // The candidate list is moved into the modal context, so it lives until the question is
    // answered.
    form.showQuestion(text, kRemovableFilesYes, 0, TModalContext{std::move(candidates), {}});
}

// ---- Copy listing

void StoragePage::sgStorageCellButtonClick(int col, int row) {
    // The whole handler runs through synchronize on the app.
    ui::App::instance().synchronize([this, col, row] {
        ui::Grid* grid = paths();
        ui::Grid* list = files();
        auto* copy = control<ui::Button>("btStorageProcessCopy");
        auto* move = control<ui::Control>("btStorageProcessMove");
        if (!grid || !list || !copy) return;
        // Rows 1 to 3 of the paths grid stand for the reference path, device 1 and device 2; the
        // clicked row becomes the source. Other rows keep the previous source and target.
        if (row >= 1 && row <= 3) {
            grid->selectRow(row);
            const std::string folders[] = {form.appPathRef, form.externalDevice1, form.externalDevice2};
            storageSourceDir = folders[row - 1];
            // The two folders other than the source: row 1 gives {1, 2}, row 2 gives {0, 2} and
            // row 3 gives {0, 1}.
            const int others[2] = {row == 1 ? 1 : 0, row == 3 ? 1 : 2};
            // Column 6 picks the first of the other folders and any other column the second; for
            // example row 2, column 6 targets the reference path, while row 2, column 7 targets
            // device 2.
            const int k = col == 6 ? 0 : 1;
            // An empty button cell leaves the target empty, and an empty target then fails the
            // folder check below.
            storageTargetDir = grid->cellText(col, row).empty() ? std::string() : folders[others[k]];
        }
        // Source and target must both exist as folders before anything in the page changes.
        for (const std::string* dir : {&storageSourceDir, &storageTargetDir}) {
            if (!isDir(*dir)) {
                form.showInfo(translation::get(2043, "Connect the following device first: ") + *dir, mtError);
                return;
            }
        }
        form.showHourglass();
        // Copy mode shows the move button but keeps it disabled until the listing is complete.
        if (move) {
            move->visible = true;
            move->enabled = false;
        }
        copy->enabled = false;
        copy->setText(translation::get(1049, "Copy"));
        copy->hint = translation::get(7134, "Copy the selected data");
        copy->tagString = "copy";
        setLabel(translation::get(1067, "Read directory"));
        TPedalzonF::processMessages();
        // The names to offer come from comparing the source with the target under the chosen
        // language; copyListing turns them into rows, with the callback updating the progress
        // label.
        const std::vector<std::string> names =
            storage::copyCandidates(storageSourceDir, storageTargetDir, form.workoutLibrary.chosenLanguage());
        const std::vector<storage::CopyRow> rows =
            storage::copyListing(names, storageSourceDir, [this](int i, int n) {
                setLabel(translation::get(1057, "Process") + " " + TStringUtils::IntToStrFormated(i) + " " +
                         translation::get(1058, "of") + " " + TStringUtils::IntToStrFormated(n));
                TPedalzonF::processMessages();
            });
        // The mode string carries the source and the target, each on its own line after "copy".
        startFilesListing("copy\n" + storageSourceDir + "\n" + storageTargetDir);
        list->beginUpdate();
        list->clearRows();
        // Six columns, with no reason column; the full filename is again in the last column.
        list->setColCount(6);
        list->setRowCount(static_cast<int>(rows.size()) + 1);
        const char* headers[] = {"", "Directory", "File", "Type", "Size", "Filename"};
        const int headerIds[] = {0, 1038, 1053, 1023, 1054, 1056};
        for (int c = 0; c < 6; ++c) list->setCellText(c, 0, c ? translation::get(headerIds[c], headers[c]) : "");
        int r = 1;
        for (const storage::CopyRow& row : rows) {
            ui::GridCell& box = list->cell(0, r);
            // Every copy row can be ticked, and all rows start unticked.
            box.checkBox = true;
            box.checked = false;
            list->setCellText(1, r, row.folder);
            // Only the displayed text of "All in Dir" rows is translated; the full filename column
            // is left as it is.
            list->setCellText(2, r, row.name == "All in Dir" ? translation::get(1066, "All in Dir") : row.name);
            list->setCellText(3, r, row.type);
            list->setCellText(4, r, TStringUtils::getFileSizeStringExt(row.size, 1));
            list->setCellText(5, r, row.fullName);
            ++r;
        }
        reapplyFilesFilter();
        copy->enabled = true;
        if (move) move->enabled = true;
        list->endUpdate();
        sgStorageFilesApplyStyleLookup();
        setLabel("");
        form.hideHourglass();
    });
}

void StoragePage::sgStorageFilesCellCheckBoxClick(int col, int row) {
    ui::Grid* list = files();
    // Only tick-box clicks on data rows are handled, and none in delete mode, where each row is
    // ticked by itself.
    if (!list || col != 0 || row < 1 || modeTag() == "delete") return;
    const int last = list->colCount() - 1;
    // The clicked box's new state is copied to the rows it governs.
    const bool state = list->cell(0, row).checked;
    list->beginUpdate();
    // Rows a filter hides are left as they are.
    if (row == 1 && list->cellText(1, 1) == ".") {
        for (int r = 2; r < list->rowCount(); ++r)
            if (!list->isRowHidden(r)) list->cell(0, r).checked = state;
    } else if (list->cellText(last, row).empty()) {
        const std::string head = list->cellText(1, row);
        // An empty header folder ticks nothing; the run stops at the first visible row outside the
        // prefix.
        for (int r = row + 1; r < list->rowCount() && !head.empty(); ++r) {
            // Hidden rows are passed over before the prefix test, so they don't end the run.
            if (list->isRowHidden(r)) continue;
            if (list->cellText(1, r).rfind(head, 0) != 0) break;
            list->cell(0, r).checked = state;
        }
    }
    list->endUpdate();
}

// ---- Processing

void StoragePage::btStorageProcessMoveClick(ui::Control* sender) {
    ui::Grid* list = files();
    auto* copy = control<ui::Button>("btStorageProcessCopy");
    auto* move = control<ui::Control>("btStorageProcessMove");
    if (!list || !copy) return;
    // No second run inside the first one.
    if (!copy->enabled && (!move || !move->enabled)) return;
    form.showHourglass();
    copy->enabled = false;
    if (move) move->enabled = false;
    const bool deleteMode = modeTag() == "delete";
    // Delete mode wins whichever button was pressed; otherwise the move button means Move and any
    // other sender means Copy.
    const storage::Operation operation = deleteMode ? storage::Operation::Delete
                                         : sender == move ? storage::Operation::Move
                                                          : storage::Operation::Copy;
    // The last column holds the full filename in both the six- and the seven-column layouts.
    const int last = list->colCount() - 1;
    std::vector<storage::ListedRow> rows;
    // The rows shown: what a filter hides is not processed.
    for (int r = 1; r < list->rowCount(); ++r) {
        if (list->isRowHidden(r)) continue;
        const ui::GridCell* box = list->cellIf(0, r);
        // Unticked rows are passed too, carrying their tick state with folder, type and full
        // filename.
        rows.push_back({box && box->checked, list->cellText(1, r), list->cellText(3, r), list->cellText(last, r)});
    }
    // The second argument is true for copy and move and false for delete.
    const std::vector<std::string> names = storage::buildWorkList(rows, !deleteMode);
    const std::string word = operation == storage::Operation::Copy   ? "Copy "
                             : operation == storage::Operation::Move ? "Move "
                                                                     : "Delete ";
    // This count is the work list's size, and it is used in every later label and in the final
    // message.
    const std::string count = TStringUtils::IntToStrFormated(static_cast<std::int64_t>(names.size()));
    setLabel(word + count + " files");
    TPedalzonF::processMessages();
    // The callback's label reads, for example, "Copy 3-10 files" for item 3 of 10; the callback's
    // second argument is not used.
    const storage::ProcessOutcome outcome = storage::processWorkList(
        names, operation, storageSourceDir, storageTargetDir, storageRoots(), [this, &word, &count](int i, int) {
            setLabel(word + TStringUtils::IntToStrFormated(i) + "-" + count + " files");
            TPedalzonF::processMessages();
        });
    // A failure is reported only through a non-empty failedName; a delete message has no target
    // part.
    if (!outcome.failedName.empty()) {
        switch (operation) {
            case storage::Operation::Copy:
                form.showInfo(translation::get(2044, "Can´t copy file ") + outcome.failedName + " -> " +
                                  outcome.target + ": " + outcome.message,
                              mtError);
                break;
            case storage::Operation::Move:
                form.showInfo(translation::get(2045, "Can´t move file ") + outcome.failedName + " -> " +
                                  outcome.target + ": " + outcome.message,
                              mtError);
                break;
            case storage::Operation::Delete:
                form.showInfo(translation::get(2046, "Can´t delete file ") + outcome.failedName + ": " +
                                  outcome.message,
                              mtError);
                break;
        }
    }
    TPedalzonF::processMessages();
    // The listing is refreshed after every run, whether or not an item failed.
    btStorageRefreshClick(sender);
    copy->enabled = true;
    if (move) move->enabled = true;
    form.hideHourglass();
    // The final message reports the work list's size for the operation that ran.
    const std::string done = operation == storage::Operation::Copy   ? translation::get(1789, "files copied.")
                             : operation == storage::Operation::Move ? translation::get(1790, "files moved.")
                                                                     : translation::get(1791, "files deleted.");
    setLabel(count + " " + done);
    form.showInfo(count + " " + done, mtInformation);
}
