// Saving the edited workout: the save buttons, writing the workout file with its header
// fields and diagram picture, its course files and its place in the library.

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/Clock.h"
#include "core/FileLists.h"
#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/DisplayExercises.h"
#include "model/DownloadListEntry.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "model/WorkoutReaders.h"
#include "ride/Training.h"
#include "ui/BitmapUtils.h"

namespace fs = std::filesystem;

namespace {

// These follow-up numbers are passed to the save panel as its OK and cancel actions. The chained
// handlers in bindControls catch these four numbers before any earlier handler sees them, so
// another user of the panel chain with the same number would never get it.
constexpr int kSaveFollowUp = 10;
constexpr int kSaveAsFollowUp = 27;
constexpr int kPlaylistFollowUp = 9;
constexpr int kPlaylistAsFollowUp = 26;
// Question numbers tie a showQuestion prompt to the Yes and No handlers that registerAnswer
// installs. They go through the answer registry, not the panel actions.
constexpr int kEmptyWorkoutQuestion = 9;
constexpr int kMissingFolderQuestion = 10;

// An empty path counts as absent. The error_code overload keeps filesystem errors from throwing,
// so a path that cannot be checked also reads as absent.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// Like exists: an empty path or a failed check reads as not a folder.
bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// An empty part never matches. An unset folder, such as an empty external device path, therefore
// does not make every file look contained.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// Lowercases byte by byte. The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The first `from` in `text` (letter case ignored when asked) replaced by `to`.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to, bool ignoreCase) {
    // With ignoreCase the position is found in lowercased copies but the cut is made in the
    // original text. This works because byte-wise tolower keeps the length. For example,
    // "Ride.PDZP" with ".pdzp" to ".pdzx" gives "Ride.pdzx".
    const auto pos = ignoreCase ? lower(text).find(lower(from)) : text.find(from);
    if (pos == std::string::npos) return text;
    return text.substr(0, pos) + to + text.substr(pos + from.size());
}

// A tail longer than the text never matches. The comparison is case-sensitive.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string textOf(TPedalzonF& form, const char* name) { return mainform::textOf(form.findChild(name)); }

// When the form keeps an enable-checkbox list, that list's recorded state for the box is used
// instead of the box's own check mark.
bool isChecked(TPedalzonF& form, const char* name) {
    const ui::Control* box = form.findChild(name);
    if (form.enableCheckBoxList && box) return form.enableCheckBoxList->getCurrentState(box);
    return mainform::isCheckedBox(box);
}

// A control that is not found is skipped.
void setEnabled(TPedalzonF& form, const char* name, bool on) {
    if (ui::Control* c = form.findChild(name)) c->enabled = on;
}

// The dot prefix stands for the program-data folder in a playlist reference.
std::string dotPrefix() { return std::string(".") + '/'; }

// A file under the data folder becomes "./" plus the rest. For example, if adjustDir gives
// "/data/", then "/data/lists/a.pdzp" becomes "./lists/a.pdzp". An empty appPathRef or a file
// elsewhere is returned unchanged.
std::string withDotPrefix(const TPedalzonF& form, const std::string& file) {
    const std::string data = TFileUtils::adjustDir(form.appPathRef);
    if (!form.appPathRef.empty() && file.compare(0, data.size(), data) == 0) return dotPrefix() + file.substr(data.size());
    return file;
}

// The reverse of withDotPrefix. It accepts "./" or ".\", drops those two characters and puts the
// data folder in front, so "./lists/a.pdzp" becomes adjustDir(appPathRef) + "lists/a.pdzp".
std::string withoutDotPrefix(const TPedalzonF& form, const std::string& file) {
    const std::string dot = dotPrefix();
    if (file.compare(0, dot.size(), dot) == 0 || file.compare(0, 2, ".\\") == 0)
        return TFileUtils::adjustDir(form.appPathRef) + file.substr(2);
    return file;
}

// The program's own library folder; a workout whose file name holds it is one of them.
std::string programLibraryFolder(const TPedalzonF& form) { return form.appPath + "exercises"; }

// A substring test, so the library folder may appear anywhere in the file name. With an empty
// appPath no file is in the library.
bool inProgramLibrary(const TPedalzonF& form, const std::string& file) {
    return !form.appPath.empty() && contains(file, programLibraryFolder(form));
}

// The editor's name made file-safe, or the new-workout text.
std::string proposedBaseName(TPedalzonF& form) {
    const std::string name = textOf(form, "eEditorName");
    return TStringUtils::getStringForFilename(
        name.empty() ? translation::get(1802, "New workout (please change this name)") : name);
}

// Unlike proposedBaseName, an empty editor name gives the fixed "NewExercise.pdzx" rather than the
// translated new-workout text.
std::string newExerciseFileName(TPedalzonF& form) {
    const std::string name = textOf(form, "eEditorName");
    return name.empty() ? std::string("NewExercise.pdzx") : TStringUtils::getStringForFilename(name) + ".pdzx";
}

// Every save dialog here goes through the ride-history save/open panel. The ok and cancel numbers
// come back later through otherSaveOpenActionOK and otherSaveOpenActionCancel, as wired in
// bindControls.
void showSavePanel(TPedalzonF& form, const std::string& title, const std::string& folder, const std::string& name,
                   const std::string& filter, int ok, int cancel) {
    form.rideHistory.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, folder, name, filter, ok, cancel);
}

std::string saveWorkoutTitle() { return translation::get(4003, "Save Workout"); }

// The player is redrawn only when it is the visible active tab, so saving from the editor does not
// switch pages.
void refreshPlayer(TPedalzonF& form) {
    if (form.TabControl && form.TabControl->visible && form.TabControl->activeTab() == form.pageTab("player"))
        form.media.tiPlayerClick(nullptr);
}

// Writes one zip archive holding the source under its own name, compressed with Deflate.
void zipSingleFile(const std::string& source, const std::string& target) {
    int error = 0;
    // ZIP_TRUNCATE empties any archive already at the target, so the result holds only this one
    // entry.
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed for " + target);
    zip_source_t* src = zip_source_file(archive, source.c_str(), 0, 0);
    if (!src) {
        // zip_discard frees the archive without writing anything.
        zip_discard(archive);
        throw std::runtime_error("zip_source_file failed for " + source);
    }
    const zip_int64_t index = zip_file_add(archive, TFileUtils::removePath(source).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller and must be freed here.
        // Once added, the archive owns it.
        zip_source_free(src);
        zip_discard(archive);
        throw std::runtime_error("zip_file_add failed for " + source);
    }
    // The entry is only read and compressed when zip_close runs.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    // zip_close is where the source is actually read and the archive written, so read and write
    // errors show up here. The message is copied before zip_discard frees the archive.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("zip_close failed for " + target + ": " + message);
    }
}

// The workout's diagram, drawn without its details, as the workout's picture.
void takeDiagramPicture(WorkoutSave& ws, TExercise* ex, const char* logPrefix) {
    TPedalzonF& form = ws.form;
    auto* diagram = form.findChild("rExercise");
    // Without the diagram control no picture is taken and ex->image keeps its earlier value.
    if (!diagram) return;
    // The workout is redrawn for the shot with false and switched back with true afterwards. The
    // caught exception means the restore at the end runs even when the screenshot fails.
    form.rideDisplay.displayExercise(ex, false);
    try {
        // The width cap comes from getExerciseScreenshotMaxWidth: 170 for a workout without a
        // plan, 510 with one.
        ex->image = TBitmapUtils::takeScreenshotToBase64(TFileUtils::adjustDir(form.appPathRef) + "help.png", *diagram,
                                                         false, ws.getExerciseScreenshotMaxWidth(*ex));
    } catch (const std::exception& e) {
        // A missing picture is only logged, and the save goes on without a new image.
        mlog::info(std::string(logPrefix) + ": no diagram picture: " + e.what());
    }
    form.rideDisplay.displayExercise(ex, true);
}

// Writes the workout file; a failure is logged and shown.
bool writeWorkout(TPedalzonF& form, TExercise& ex) {
    // Returns false after logging and telling the user. Callers stop there, before changing
    // buttons or the library.
    try {
        ex.saveAs(form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        return true;
    } catch (const std::exception& e) {
        mlog::error("saveExercise " + ex.filename + ": " + e.what());
        form.showInfo(translation::get(2089, "Can´t save workout") + " " + ex.filename + " " +
                          translation::get(2090, "."),
                      mtError);
        return false;
    }
}

}  // namespace

// ---- One per window

WorkoutSave::WorkoutSave(TPedalzonF& owner) : FormPart(owner) {}

// Each call makes a new part and replaces the pointer the workout editor holds.
WorkoutSave& WorkoutSave::create(TPedalzonF& form) {
    // A window created where an earlier one was gets a fresh part.
    auto part = std::make_shared<WorkoutSave>(form);
    form.workoutEditor.workoutSave = part;
    // A raw pointer into the media part's playlist files. Every use in this file checks it for
    // null first.
    part->playlists = form.media.playlistFiles.get();
    // The player's edit mode: the chosen grid's start and length fields into its playlist.
    part->saveStartPosDurationChange = [&form](int playlist) {
        auto* grid = form.findChildAs<ui::Grid>(playlist == 2 ? "sgPlayList2" : "sgPlayList");
        form.workoutEditor.saveStartPosDurationChange(playlist - 1, grid, form.findChild("teStartPos"),
                                                      form.findChild("teDuration"));
    };
    part->bindControls();
    return *part;
}

// The library keeps ownership. The result is null when no workout is loaded, and every caller here
// checks for that.
TExercise* WorkoutSave::exercise() const { return form.workoutLibrary.exercise.get(); }

// ---- Folders and small queries

std::string WorkoutSave::myWorkoutsFolder() const {
    // The configured folder field wins. Its resolved form is used when non-empty, else the raw
    // text. With an empty field, the import part's own-workouts folder is used.
    const std::string field = textOf(form, "eConfigMyExerciseDirectory");
    if (!field.empty()) {
        const std::string resolved = form.resolvedFolder(field);
        return TFileUtils::adjustDir(resolved.empty() ? field : resolved);
    }
    return form.workoutImport.myExerciseDirectory();
}

// Tries the folder, then its "my" subfolder, then the folder of fileName, and finally returns the
// folder even if it does not exist. For example, a missing folder with no "my" subfolder and
// fileName "/x/ride.pdzx" gives getPath of that file.
std::string WorkoutSave::resolveSaveDirectory(const std::string& folder, const std::string& fileName) const {
    if (isDir(folder)) return folder;
    const std::string my = TFileUtils::adjustDir(folder) + "my";
    if (isDir(my)) return my;
    if (!fileName.empty()) return TFileUtils::getPath(fileName);
    return folder;
}

// The cap is 170 when the workout has no plan and 510 when it has one.
float WorkoutSave::getExerciseScreenshotMaxWidth(const TDisplayExerciseBase& workout) const {
    return workout.plan.empty() ? 170.0F : 510.0F;
}

void WorkoutSave::setExerciseSportFromRider(TExercise* workout) {
    if (!workout) return;
    // The rider-1 connection box state is passed along with both riders. The sport type changes
    // only when a value comes back.
    const auto sport =
        exerciseSportFromRiders(form.workoutRun.rider1, form.workoutRun.rider2, isChecked(form, "cbConnectionsRider1"));
    if (sport) workout->sportType = *sport;
}

// ---- Course files

void WorkoutSave::copyCourseFilesToMyWorkouts() {
    TExercise* ex = exercise();
    if (!ex) return;
    const std::string my = myWorkoutsFolder();
    // A course whose path contains any of these folders is left where it is. Empty entries never
    // match, because contains rejects an empty part.
    const std::vector<std::string> known = {TFileUtils::adjustDir(form.appPathRef), form.appPath, form.externalDevice1,
                                            form.externalDevice2, my};
    for (TSequence* seq : ex->sequenceList) {
        if (seq->gpxFilename.empty()) continue;
        const std::string source = seq->gpxFilename;
        mlog::info("Check for " + source);
        if (std::any_of(known.begin(), known.end(), [&](const std::string& f) { return contains(source, f); }))
            continue;
        // The target is the GPX subfolder of the own-workouts folder, keeping the course's file
        // name.
        std::string target = TFileUtils::adjustDir(TFileUtils::adjustDir(my) + "GPX") + TFileUtils::removePath(source);
        // A failed copy keeps the course where it is; the workout is saved all the same.
        try {
            const std::string real = TFileUtils::adjustFilenameToOS(source);
            // The ".zip" test is case-insensitive. A course that is already zipped is copied as
            // is; any other course is zipped under its name plus ".zip", so "alps.gpx" becomes
            // "alps.gpx.zip".
            if (endsWith(lower(target), ".zip")) {
                // An existing target is neither overwritten nor rebuilt, yet it still becomes the
                // sequence's course. Two courses with the same file name therefore end up sharing
                // one archive.
                if (!exists(target)) {
                    TFileUtils::checkDirSequence(TFileUtils::getPath(target));
                    mlog::info("Copy GPX-File " + source + " to myExercises: " + target);
                    fs::copy_file(real, target, fs::copy_options::overwrite_existing);
                }
            } else {
                target += ".zip";
                if (!exists(target)) {
                    mlog::info("Zip GPX-File " + source + " to myExercises: " + target);
                    TFileUtils::checkDirSequence(TFileUtils::getPath(target));
                    zipSingleFile(real, target);
                }
            }
            // Reached only when nothing threw, so the reference changes only after a copy, a zip,
            // or an existing target.
            seq->gpxFilename = target;
        } catch (const std::exception& e) {
            mlog::error("copyCourseFilesToMyWorkouts " + source + ": " + e.what());
        }
    }
}

// ---- Writing the workout

bool WorkoutSave::saveExercise(const std::string& name, const std::string& folderIn, bool newEntry, bool newFile) {
    TExercise* ex = exercise();
    if (!ex) return false;
    const std::string folder = TFileUtils::adjustDir(folderIn);
    // 1. Folder and file name.
    if (!isDir(folder)) TFileUtils::checkDirSequence(folder);
    ex->filename = folder + name;
    // 2. The remembered workout, unless it is a group-session code.
    if (ex->code.empty() || (ex->code[0] != 'q' && ex->code[0] != 'Q')) {
        if (auto* field = form.findChildAs<ui::TextControl>("eConfigExerciseFile")) field->setText(ex->filename);
        form.configList.storeStringValue("ExerciseName", ex->name);
    }
    // 3. A new entry under a new name is no longer the plan's or the code's.
    if (newEntry && newFile) {
        ex->code.clear();
        ex->plan.clear();
        ex->planTrans.clear();
    }
    // 4.
    form.settingsHelp.configSaveEnabled(1);
    // 5. A playlist beside the workout is stored by its name alone; the full reference
    // comes back on every way out.
    struct RestorePlaylist {
        TExercise& workout;
        std::string full;
        ~RestorePlaylist() { workout.playlist = full; }
    } restore{*ex, ex->playlist};
    // Compares the playlist's folder, after expanding a "./" reference, with the target folder.
    // For example, "./my/a.pdzp" saved into that same folder becomes "a.pdzp".
    if (!ex->playlist.empty() &&
        TFileUtils::adjustDir(TFileUtils::getPath(withoutDotPrefix(form, ex->playlist))) == folder)
        ex->playlist = TFileUtils::removePath(ex->playlist);
    // 6. Header fields from the editor.
    const std::string language = form.workoutLibrary.chosenLanguage();
    ex->name = textOf(form, "eEditorName");
    // The name and the comment are also stored in their translated sets under the chosen language.
    ex->nameTrans.setText(ex->name, language);
    ex->startImage = textOf(form, "eEditorStartImage");
    ex->comment = textOf(form, "eEditorComment");
    ex->commentTrans.setText(ex->comment, language);
    ex->author = textOf(form, "eEditorAuthor");
    if (auto* ratio = form.findChildAs<ui::ComboBox>("cbEditorMaxRatio")) {
        // An unselected ratio first lets checkLegLevelRatio pick one. A box still unselected, or
        // text without a number, leaves the stored ratio unchanged.
        if (ratio->itemIndex() < 0) form.workoutEditor.checkLegLevelRatio();
        try {
            if (ratio->itemIndex() >= 0) ex->maxLevelRatioDisplay = std::stoi(ratio->selectedText());
        } catch (const std::exception&) {
            mlog::info("saveExercise: no number in " + ratio->selectedText());
        }
    }
    ex->ratioExercise = form.workoutRun.ratioExercise;
    // Level and type are cast straight from the item index, so the combo items must stay in the
    // enums' order.
    if (auto* level = form.findChildAs<ui::ComboBox>("cbEditorLevel"); level && level->itemIndex() >= 0)
        ex->exerciseLevel = static_cast<TExerciseLevel>(level->itemIndex());
    if (auto* type = form.findChildAs<ui::ComboBox>("cbEditorType"); type && type->itemIndex() >= 0)
        ex->exerciseType = static_cast<TExerciseType>(type->itemIndex());
    // The riders' sport only fills an empty sport type.
    if (ex->sportType.empty()) setExerciseSportFromRider(ex);
    ex->avoidFree = true;
    // 7.
    copyCourseFilesToMyWorkouts();
    // 8. The diagram as picture, drawn without its details.
    takeDiagramPicture(*this, ex, "saveExercise");
    // 9.
    if (!writeWorkout(form, *ex)) return false;
    // 10. (The playlist reference is restored by the guard.)
    setEnabled(form, "btEditorSave", false);
    setEnabled(form, "btEditorUpload", true);
    setEnabled(form, "btEditorGroupSession", true);
    form.workoutEditor.updateEditorButtonImages();
    // 11. The workout's place in the library.
    WorkoutLibrary& lib = form.workoutLibrary;
    bool found = false;
    // Searches all four slots of every display entry for this very object. The match is by
    // pointer, not by file name.
    for (const TDisplayExercise* entry : lib.displayExerciseList) {
        for (const TDisplayExercisePtr& slot :
             {entry->audioExercise, entry->videoExercise, entry->audioVideoExercise, entry->exerciseOnly})
            if (slot.get() == ex) found = true;
    }
    if (found && newEntry) {
        lib.updateExerciseList = true;
        ex->avoidFree = true;
    }
    const std::string my = myWorkoutsFolder();
    // A new workout outside the own-workouts folder only flags a list reload. Inside it, the
    // workout is added directly, with a group taken from its subfolder.
    if (!found) {
        if (!contains(folder, my)) {
            lib.updateExerciseList = true;
        } else {
            // For example, my "/u/My/" and folder "/u/My/Tours/Alps/" give "Tours/Alps/", then
            // "\Tours\Alps\", then group "My\Tours\Alps". A folder equal to my gives "\", which
            // becomes empty, so the group is "My".
            std::string sub = folder.substr(folder.find(my) + my.size());
            std::replace(sub.begin(), sub.end(), '/', '\\');
            sub = "\\" + sub;
            if (!sub.empty() && sub.back() == '\\') sub.pop_back();
            ex->group = "My" + sub;
            // lib.exercise is the shared owner, and exercise() returns its raw pointer.
            lib.displayExerciseList.addEntry(lib.exercise);
            lib.updateExerciseDisplay = true;
        }
    } else if (!lib.updateExerciseList) {
        lib.updateExerciseDisplay = true;
    }
    return true;
}

void WorkoutSave::storeExercise() {
    TExercise* ex = exercise();
    const ui::Control* save = form.findChild("btEditorSave");
    const bool saveEnabled = save && save->enabled;
    const bool simple = form.workoutRun.simpleExercise;
    // Stores only an imported workout that has a file name, or, when not in simple mode, a workout
    // whose Save button is still enabled. Anything else is logged with the deciding values.
    if (!ex || !((ex->importedExercise && !ex->filename.empty()) || (!simple && saveEnabled))) {
        if (!ex) {
            mlog::info("exercise not stored: nil");
        } else {
            mlog::info("exercise not stored: " + TStringUtils::BoolToStr(ex->importedExercise) + " " + ex->filename +
                       " playlist " + TStringUtils::BoolToStr(simple) + " " + TStringUtils::BoolToStr(saveEnabled));
        }
        return;
    }
    try {
        mlog::info("storeExercise");
        // A workout without a file, or one inside the program's library, is redirected into the
        // own-workouts folder before saving.
        if (ex->filename.empty() || inProgramLibrary(form, ex->filename)) {
            // Named inside the own-workouts folder whatever the workout's name holds; the
            // program's own library is never written.
            std::string safe = TStringUtils::getStringForFilename(ex->name);
            if (safe.empty()) safe = "NewExercise";
            ex->filename = myWorkoutsFolder() + safe + ".pdzx";
            // Each rider whose training is set gets its ride's workout file name updated to the
            // new path.
            for (int r = 1; r <= 2; ++r) {
                const bool set = r == 1 ? form.workoutRun.trainingRider1Set.load() : form.workoutRun.trainingRider2Set.load();
                if (!set) continue;
                if (const auto ride = form.workoutRun.ride(r)) ride->exerciseFilename = ex->filename;
            }
        }
        // Write errors inside saveExercise are shown there. Exceptions from anything else in this
        // block reach the catch below.
        saveExercise(TFileUtils::removePath(ex->filename), TFileUtils::getPath(ex->filename));
        // A dot-prefixed reference names a file in the program-data folder.
        if (!ex->playlist.empty() && playlists) playlists->saveAs(withoutDotPrefix(form, ex->playlist));
    } catch (const std::exception& e) {
        mlog::error(std::string("storeTrainings-Error to store exercise: ") + e.what());
    }
}

// ---- The save buttons

void WorkoutSave::btPlayListSaveClick(ui::Control* sender) {
    TExercise* ex = exercise();
    ui::Control* btSave = form.findChild("btEditorSave");
    ui::Control* btSaveAs = form.findChild("btEditorSaveAs");
    ui::Control* btPlayListSave = form.findChild("btPlayListSave");
    WorkoutLibrary& lib = form.workoutLibrary;
    std::string& playListFilename = form.media.playListFilename;
    // 1. The installed library is never overwritten.
    if (ex && sender == btSave) {
        // Compares with the original install path appPathOrg. A workout from there turns Save into
        // Save As, so a new name must be chosen.
        const std::string installed = TFileUtils::adjustDir(TFileUtils::adjustDir(form.appPathOrg) + "exercises");
        if (!form.appPathOrg.empty() && ex->filename.compare(0, installed.size(), installed) == 0) sender = btSaveAs;
    }
    // 2. The download-list entry goes to the clipboard.
    if (TPedalzonF::isControlKeyPressed() && !inTrainingPeaksBulk) {
        if (!ex) return;
        // The media entry lists the files of both playlists when they exist, and the folder set
        // gives the four base paths.
        TDownloadEntryMedia media;
        if (playlists) {
            media.playList1 = playlists->fileNames(1);
            media.playList2 = playlists->fileNames(2);
        }
        TDownloadEntryFolders folders{form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2};
        writeDownloadListEntry(nullptr, *ex, media, folders, true, core::Clock::now());
        form.showInfo(translation::get(2032, "Get workout entry for Download-dlst-File from Clipboard"),
                      mtInformation);
        return;
    }
    // 3. A variant opened without its music or video is saved under another name only.
    if (sender == btSave && (lib.suppressAudio || lib.suppressVideo)) {
        if (lib.suppressAudio && lib.suppressVideo)
            form.showInfo(translation::get(2314, "You have to store the workout with a different name to avoid to "
                                                 "overwrite the version with music+video."),
                          mtInformation);
        else if (lib.suppressAudio)
            form.showInfo(translation::get(2312, "You have to store the workout with a different name to avoid to "
                                                 "overwrite the version with music."),
                          mtInformation);
        else
            form.showInfo(translation::get(2313, "You have to store the workout with a different name to avoid to "
                                                 "overwrite the version with video."),
                          mtInformation);
        return;
    }
    // 4. What the playlists hold.
    lib.suppressAudio = lib.suppressVideo = false;
    if (ex) ex->containsVideo = ex->containsAudio = false;
    if (playlists) {
        for (int p = 1; p <= 2; ++p) {
            bool& video = playlists->containsVideo(p);
            bool& audio = playlists->containsAudio(p);
            for (const std::string& file : playlists->fileNames(p)) {
                if (TFileUtils::isVideo(file)) {
                    video = true;
                    if (ex) ex->containsVideo = true;
                } else if (TFileUtils::isAudio(file)) {
                    audio = true;
                    if (ex) ex->containsAudio = true;
                }
                // Stops scanning a playlist once both kinds are found. The workout's flags are
                // already set by then.
                if (video && audio) break;
            }
        }
    }
    // 5. Playlist edit mode takes over the grid's edits.
    if (sender && sender == btPlayListSave && isChecked(form, "cbPlayEdit")) {
        // With the image radio button on, playlist 2's grid is saved; otherwise playlist 1's.
        saveStartPosDurationChange(isChecked(form, "rbPlayImage") ? 2 : 1);
        return;
    }
    // 6. The playlists first.
    const bool hasEntries = playlists && (!playlists->fileNames(1).empty() || !playlists->fileNames(2).empty());
    if (hasEntries) {
        // Plain Save with a known playlist name writes it directly. Every other case opens the
        // playlist panel and returns, and the workout continues in playlistPanelOK or
        // playlistPanelCancel.
        if (sender == btSave && !playListFilename.empty()) {
            try {
                playlists->saveAs(playListFilename);
            } catch (const std::exception& e) {
                mlog::error("save playlist " + playListFilename + ": " + e.what());
                form.showInfo(translation::get(2091, "Can´t save playlist") + " " + (ex ? ex->filename : std::string()) +
                                  " " + translation::get(2092, "."),
                              mtError);
                return;
            }
            if (ex) {
                // The reference gets the dot prefix when the playlist lies under the data folder.
                // A workout without a file takes the playlist's name, so "Alps.PDZP" gives
                // "Alps.pdzx".
                ex->playlist = withDotPrefix(form, playListFilename);
                if (ex->filename.empty()) ex->filename = replaceFirst(playListFilename, ".pdzp", ".pdzx", true);
            }
        } else {
            const std::string title = translation::get(4008, "Save Playlist");
            // Save As keeps its own number, so playlistPanelOK later opens the workout panel as
            // Save As too (kPlaylistAsFollowUp leads to kSaveAsFollowUp).
            const int followUp = sender && sender == btSaveAs ? kPlaylistAsFollowUp : kPlaylistFollowUp;
            if (!playListFilename.empty()) {
                showSavePanel(form, title, TFileUtils::getPath(playListFilename),
                              TFileUtils::removePath(playListFilename), "*.pdzp", followUp, followUp);
                return;
            }
            // The proposed name is stored before the panel opens, so playListFilename stays set
            // even if the panel is cancelled. The two panels below always use kPlaylistFollowUp.
            playListFilename = proposedBaseName(form) + ".pdzp";
            // Proposes the workout's own folder and name with ".pdzp" in place of the first
            // ".pdzx", unless the workout is in the program's library.
            if (ex && !ex->filename.empty() && !inProgramLibrary(form, ex->filename)) {
                showSavePanel(form, title, TFileUtils::getPath(ex->filename),
                              replaceFirst(TFileUtils::removePath(ex->filename), ".pdzx", ".pdzp", false), "*.pdzp",
                              kPlaylistFollowUp, kPlaylistFollowUp);
            } else {
                const std::string my = myWorkoutsFolder();
                if (!isDir(my)) TFileUtils::checkDirSequence(my);
                showSavePanel(form, title, my, playListFilename, "*.pdzp", kPlaylistFollowUp, kPlaylistFollowUp);
            }
            return;
        }
    } else {
        // 7.
        playListFilename.clear();
        if (ex) ex->playlist.clear();
    }
    // 8. The workout.
    if (!ex) return;
    const bool nameNeeded = (sender && sender == btSaveAs) || ex->filename.empty();
    // A new workout or a library workout needs a fresh name in the own-workouts folder. If that
    // folder is missing, the user is asked, and missingFolderAnswer opens the panel.
    if (nameNeeded && (ex->filename.empty() || inProgramLibrary(form, ex->filename))) {
        const std::string proposed =
            ex->filename.empty() ? proposedBaseName(form) + ".pdzx" : TFileUtils::removePath(ex->filename);
        const std::string my = myWorkoutsFolder();
        if (isDir(my)) {
            showSavePanel(form, saveWorkoutTitle(), my, proposed, "*.pdzx", kSaveFollowUp, 0);
        } else {
            // A library workout keeps only its bare file name here, so it no longer points into
            // the library.
            if (inProgramLibrary(form, ex->filename)) ex->filename = proposed;
            form.showQuestion(translation::get(1007, "MyWorkouts-Directory") + " " + my + " " +
                                  translation::get(3004, "does not exists, should I´ve create it?"),
                              kMissingFolderQuestion, kMissingFolderQuestion);
        }
    } else if (nameNeeded) {
        // Save As for a workout with its own file starts the panel at its current folder and name.
        showSavePanel(form, saveWorkoutTitle(), TFileUtils::getPath(ex->filename), TFileUtils::removePath(ex->filename),
                      "*.pdzx", kSaveAsFollowUp, 0);
    } else if (sender && sender == btSave) {
        // A workout with zero duration whose file exists leads to a delete-or-save question,
        // answered by emptyWorkoutYes or emptyWorkoutNo.
        if (ex->getDuration() == 0 && exists(TFileUtils::adjustFilenameToOS(ex->filename))) {
            form.showQuestion(translation::get(3000, "Delete the empty workout (Yes) or save it (No)?"),
                              kEmptyWorkoutQuestion, kEmptyWorkoutQuestion);
            return;
        }
        saveExercise(TFileUtils::removePath(ex->filename), TFileUtils::getPath(ex->filename));
        form.workoutEditor.updateStartedRideTargets();
    }
}

// ---- Answers and panel actions

namespace {

void emptyWorkoutYes(WorkoutSave& ed) {
    TPedalzonF& form = ed.form;
    TExercise* ex = ed.exercise();
    if (!ex) return;
    std::error_code ec;
    // Deletion errors go into ec and are not reported.
    if (!ex->filename.empty() && fs::remove(TFileUtils::adjustFilenameToOS(ex->filename), ec))
        mlog::info("Deleted File: " + ex->filename);
    // The library is read again right away when the exercises tab is active; otherwise a reload is
    // flagged for later.
    if (form.TabControl && form.TabControl->activeTab() == form.pageTab("exercises"))
        form.workoutLibrary.readAllExercises(nullptr);
    else
        form.workoutLibrary.updateExerciseList = true;
}

void emptyWorkoutNo(WorkoutSave& ed) {
    TPedalzonF& form = ed.form;
    TExercise* ex = ed.exercise();
    if (!ex) return;
    // Takes the full playlist name from the media part. Unlike saveExercise, it does not shorten
    // the playlist name, fill translations, copy courses or place the workout in the library. A
    // ratio without a number is ignored silently.
    ex->playlist = form.media.playListFilename;
    ex->name = textOf(form, "eEditorName");
    ex->startImage = textOf(form, "eEditorStartImage");
    ex->comment = textOf(form, "eEditorComment");
    ex->author = textOf(form, "eEditorAuthor");
    if (auto* ratio = form.findChildAs<ui::ComboBox>("cbEditorMaxRatio"); ratio && ratio->itemIndex() >= 0) {
        try {
            ex->maxLevelRatioDisplay = std::stoi(ratio->selectedText());
        } catch (const std::exception&) {
        }
    }
    if (auto* level = form.findChildAs<ui::ComboBox>("cbEditorLevel"); level && level->itemIndex() >= 0)
        ex->exerciseLevel = static_cast<TExerciseLevel>(level->itemIndex());
    if (auto* type = form.findChildAs<ui::ComboBox>("cbEditorType"); type && type->itemIndex() >= 0)
        ex->exerciseType = static_cast<TExerciseType>(type->itemIndex());
    takeDiagramPicture(ed, ex, "empty workout");
    writeWorkout(form, *ex);
    // The reload is flagged whatever the write returned.
    form.workoutLibrary.updateExerciseList = true;
}

void missingFolderAnswer(WorkoutSave& ed, bool create) {
    TPedalzonF& form = ed.form;
    const std::string my = ed.myWorkoutsFolder();
    const std::string file = ed.exercise() ? ed.exercise()->filename : std::string();
    std::string start;
    // Yes creates the folder and starts the panel there, or at resolveSaveDirectory's fallback. No
    // starts from the program-data folder, with the same fallbacks.
    if (create) {
        TFileUtils::checkDirSequence(my);
        start = ed.resolveSaveDirectory(my, file);
    } else {
        start = ed.resolveSaveDirectory(form.programDataDirectory, file);
    }
    showSavePanel(form, saveWorkoutTitle(), start, newExerciseFileName(form), "*.pdzx", kSaveFollowUp, kSaveFollowUp);
}

std::string panelFolder(TPedalzonF& form) {
    // Reads the folder and file name the panel shows after OK.
    return TFileUtils::adjustDir(mainform::textOf(form.findChild("lSaveOpenDir")));
}

std::string panelName(TPedalzonF& form) { return mainform::textOf(form.findChild("eSaveOpenFilename")); }

// OK 9 and 26: the playlists under the chosen name, then the workout's panel.
void playlistPanelOK(WorkoutSave& ed, int followUp) {
    TPedalzonF& form = ed.form;
    const std::string folder = panelFolder(form);
    std::string name = panelName(form);
    // The suffix test is case-sensitive, so "a.PDZP" becomes "a.PDZP.pdzp".
    if (!endsWith(name, ".pdzp")) name += ".pdzp";
    const std::string path = folder + name;
    if (ed.playlists) {
        try {
            // A failed write stops before playListFilename or the workout is touched.
            ed.playlists->saveAs(path);
        } catch (const std::exception& e) {
            mlog::error("save playlist " + path + ": " + e.what());
            form.showInfo(translation::get(2091, "Can´t save playlist") + " " + path + " " + translation::get(2092, "."),
                          mtError);
            return;
        }
    }
    form.media.playListFilename = path;
    TExercise* ex = ed.exercise();
    // Without a workout, only the player is refreshed.
    if (!ex) {
        refreshPlayer(form);
        return;
    }
    const std::string previous = TFileUtils::removePath(ex->playlist);
    ex->playlist = path;
    const std::string freeMedia = TFileUtils::adjustDir(form.appPathRef) + "downloads/exercises/freeMedia/";
    // A playlist in the freeMedia downloads detaches a workout that is in the own-workouts folder.
    // Its cleared file then takes the playlist's path with ".pdzx".
    if (contains(path, freeMedia) && contains(ex->filename, ed.myWorkoutsFolder())) ex->filename.clear();
    // A rename keeps the workout's folder but follows the playlist name. For example,
    // "/u/My/old.pdzx" with the chosen name "new.pdzp" becomes "/u/My/new.pdzx".
    if (name != previous || ex->filename.empty() || inProgramLibrary(form, ex->filename)) {
        // The program's own library is never written: its workouts go beside their playlist.
        if (ex->filename.empty() || inProgramLibrary(form, ex->filename))
            ex->filename = replaceFirst(path, ".pdzp", ".pdzx", true);
        else
            ex->filename = TFileUtils::getPath(ex->filename) + replaceFirst(name, ".pdzp", ".pdzx", true);
    }
    // kPlaylistFollowUp leads to kSaveFollowUp and kPlaylistAsFollowUp leads to kSaveAsFollowUp.
    // The panel is opened with cancel 0.
    showSavePanel(form, saveWorkoutTitle(), TFileUtils::getPath(ex->filename), TFileUtils::removePath(ex->filename),
                  "*.pdzx", followUp == kPlaylistFollowUp ? kSaveFollowUp : kSaveAsFollowUp, 0);
}

// OK 10 and 27: the workout under the chosen name.
void workoutPanelOK(WorkoutSave& ed) {
    TPedalzonF& form = ed.form;
    TExercise* ex = ed.exercise();
    if (!ex) return;
    const std::string folder = panelFolder(form);
    std::string name = panelName(form);
    if (!endsWith(name, ".pdzx")) name += ".pdzx";
    WorkoutRun& run = form.workoutRun;
    // Rider 1's sport wins when its connection box is checked; rider 2's is used only otherwise.
    if (run.rider1 && isChecked(form, "cbConnectionsRider1"))
        ex->sportType = run.rider1->typeStr;
    else if (run.rider2 && isChecked(form, "cbConnectionsRider2"))
        ex->sportType = run.rider2->typeStr;
    // The name field is rewritten only while it still shows the workout's name or the new-workout
    // text. Underscores are removed and the first ".pdzx" dropped, so "Alps_Tour.pdzx" shows as
    // "AlpsTour".
    if (auto* field = form.findChildAs<ui::TextControl>("eEditorName"); field && ex->filename != name) {
        if (field->text == ex->name || field->text == translation::get(1802, "New workout (please change this name)")) {
            std::string shown = name;
            shown.erase(std::remove(shown.begin(), shown.end(), '_'), shown.end());
            field->setText(replaceFirst(shown, ".pdzx", "", false));
        }
    }
    // Both flags are true, so saveExercise clears code and plan.
    ed.saveExercise(name, folder, true, true);
    setEnabled(form, "btPlayListSave", false);
    setEnabled(form, "btEditorSave", false);
    setEnabled(form, "btEditorUpload", true);
    setEnabled(form, "btEditorGroupSession", true);
    ed.form.workoutEditor.updateEditorButtonImages();
    // The wizard's own-workouts button appears once the folder or its GPX subfolder holds files.
    if (ui::Control* mine = form.findChild("btWizardOpenMy"); mine && !mine->visible) {
        const std::string my = ed.myWorkoutsFolder();
        mine->visible = TFileUtils::getFileCount(my) > 0 || TFileUtils::getFileCount(my + "GPX") > 0;
        form.settingsHelp.rearrangeWizardButtons();
    }
    refreshPlayer(form);
}

void playlistPanelCancel(WorkoutSave& ed, int followUp) {
    TPedalzonF& form = ed.form;
    TExercise* ex = ed.exercise();
    // A cancelled playlist panel still offers the workout panel when the workout has no file yet.
    // It starts in the playlist's folder with an empty name.
    if (ex && ex->filename.empty()) {
        const int next = followUp == kPlaylistFollowUp ? kSaveFollowUp : kSaveAsFollowUp;
        showSavePanel(form, saveWorkoutTitle(), TFileUtils::getPath(form.media.playListFilename), "", "*.pdzx", next,
                      next);
        return;
    }
    refreshPlayer(form);
}

}  // namespace

namespace {

// The save panel took the riding panel into the main layout: with the editor shown again it
// goes back above the editor, so that it leaves the tab row free.
void backToEditorPage(TPedalzonF& form) {
    // Skipped in fullscreen, when the tabs are hidden, on any tab but the editor, or when the
    // panel is already parented to the editor.
    if (form.inFullscreenMode || !form.TabControl || !form.TabControl->visible) return;
    if (form.TabControl->activeTab() != form.pageTab("editor") || form.pExerciseParent == "EDITOR") return;
    form.myResizeEditor();
}

}  // namespace

void WorkoutSave::bindControls() {
    if (ui::Control* b = control<ui::Control>("btEditorSave"))
        b->onClick = [this](ui::Control* sender) { btPlayListSaveClick(sender); };
    if (ui::Control* b = control<ui::Control>("btEditorSaveAs"))
        b->onClick = [this](ui::Control* sender) { btPlayListSaveClick(sender); };
    if (ui::Control* b = control<ui::Control>("btPlayListSave"))
        b->onClick = [this](ui::Control* sender) { btPlayListSaveClick(sender); };
    // Each picture passes its own button as the sender, so the sender comparisons in
    // btPlayListSaveClick treat it like the button.
    for (const char* image : {"iEditorSave", "iEditorSaveAs", "iPlayListSave"}) {
        ui::Control* picture = control<ui::Control>(image);
        if (!picture) continue;
        const std::string button = std::string(image) == "iEditorSave"     ? "btEditorSave"
                                   : std::string(image) == "iEditorSaveAs" ? "btEditorSaveAs"
                                                                           : "btPlayListSave";
        picture->onClick = [this, button](ui::Control*) { btPlayListSaveClick(control<ui::Control>(button)); };
    }
    form.registerAnswer({kEmptyWorkoutQuestion}, mainform::Answer::Yes,
                        [this](ui::Control*, int) { emptyWorkoutYes(*this); });
    form.registerAnswer({kEmptyWorkoutQuestion}, mainform::Answer::No,
                        [this](ui::Control*, int) { emptyWorkoutNo(*this); });
    form.registerAnswer({kMissingFolderQuestion}, mainform::Answer::Yes,
                        [this](ui::Control*, int) { missingFolderAnswer(*this, true); });
    form.registerAnswer({kMissingFolderQuestion}, mainform::Answer::No,
                        [this](ui::Control*, int) { missingFolderAnswer(*this, false); });
    // The panel's workout actions; other numbers go on to whoever handled them before.
    RideStorage& storage = *form.rideHistory.storage;
    auto previousOK = storage.otherSaveOpenActionOK;
    storage.otherSaveOpenActionOK = [this, previousOK](int followUp) {
        if (followUp == kPlaylistFollowUp || followUp == kPlaylistAsFollowUp)
            playlistPanelOK(*this, followUp);
        else if (followUp == kSaveFollowUp || followUp == kSaveAsFollowUp)
            workoutPanelOK(*this);
        else {
            if (previousOK) previousOK(followUp);
            return;
        }
        // Runs only after this part's own OK actions.
        backToEditorPage(form);
    };
    auto previousCancel = storage.otherSaveOpenActionCancel;
    storage.otherSaveOpenActionCancel = [this, previousCancel](int followUp) {
        if (followUp == kPlaylistFollowUp || followUp == kPlaylistAsFollowUp)
            playlistPanelCancel(*this, followUp);
        else if (followUp != kSaveFollowUp && followUp != kSaveAsFollowUp) {
            if (previousCancel) previousCancel(followUp);
            return;
        }
        backToEditorPage(form);
    };
}
