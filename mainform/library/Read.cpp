// Reading the workout library from its folders.
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <system_error>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "forms/EmailUtils.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StatusForm.h"
#include "ride/Training.h"

namespace {

// Returns false for an empty path without asking the filesystem; the error_code overload turns a
// failed check into false instead of an exception, and the path is adjusted to the OS form before
// the check.
bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(TFileUtils::adjustFilenameToOS(path), ec);
}

// Strips spaces, tabs, CR and LF from both ends, and gives an empty string for empty or all-blank
// text. Example: "  a b\n" gives first 2 and last 4, so the result is substr(2, 3), which is "a
// b".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// An empty folder stays empty so callers can still tell "no folder"; any other folder goes through
// adjustDir, and callers append sub-paths straight onto the result.
std::string withSlash(const std::string& dir) { return dir.empty() ? dir : TFileUtils::adjustDir(dir); }

// The external device's downloaded-workout folder, or empty when it does not exist.
std::string externalFolder(const std::string& device) {
    if (!isDir(device)) return {};
    // Both the device folder and its downloads/exercises sub-folder must exist, else the result is
    // empty and the device is left out of the read.
    const std::string folder = withSlash(device) + "downloads/exercises";
    return isDir(folder) ? folder : std::string();
}

// A rider's training counts as running only when its set flag is on, the pointer is non-null, it
// has started (started > 0) and it is not stopped; a never-started or stopped training does not
// block the rebuild.
bool rideRuns(const std::shared_ptr<TTraining>& training, bool set) {
    return set && training && training->started > 0 && !training->isStopped;
}

}  // namespace

// Falls back to "EN" when the language combo box is missing or has no selection (itemIndex -1).
std::string WorkoutLibrary::chosenLanguage() const {
    const auto* language = control<ui::ComboBox>("cbConfigLanguage");
    return language && language->itemIndex() >= 0 ? language->selectedText() : std::string("EN");
}

void WorkoutLibrary::doReadAllExercises(TStatusF* statusForm) {
    // This skip leaves updateExerciseList as it is; only the running-workout skip below marks the
    // list as stale.
    if (form.contentCloud.inDownloadFiles) {
        mlog::info("Skip readAllExercises as in Download-process");
        return;
    }
    const ui::Control* pause = control<ui::Control>("btPause");
    WorkoutRun& run = form.workoutRun;
    if ((pause && pause->visible && pause->enabled) || rideRuns(run.trainingRider1.load(), run.trainingRider1Set) ||
        rideRuns(run.trainingRider2.load(), run.trainingRider2Set)) {
        // Marks the list as stale; a completed rebuild sets it back to false once all folders are
        // read.
        updateExerciseList = true;
        mlog::info("Skip readAllExercises as an workout is running");
        return;
    }
    mlog::info("Read All Exercises");
    std::string current;
    // The open workout is noted before freeExercise so it can be read again after the rebuild; a
    // simple run is kept as the marker "SIMPLE", which is passed on later as an empty filename.
    const bool hadExercise = static_cast<bool>(exercise);
    if (exercise) current = run.simpleExercise ? "SIMPLE" : exercise->filename;
    freeExercise();
    // A failing clear is only logged with the entry count, and the rebuild carries on.
    try {
        displayExerciseList.clear();
    } catch (const std::exception&) {
        mlog::info("Ignore Clear-Exception: " + std::to_string(displayExerciseList.count()));
    }
    auto* grid = control<ui::Grid>("sgExercises");
    // Paired with endUpdate further down; there is no return between the two, so the grid is not
    // left in update mode on the normal path.
    if (grid) grid->beginUpdate();

    // The folders feeding the list: 1 the application's own, 2 the downloads under program data, 3
    // the user's folder from the settings, 4 and 5 the external devices (empty when missing).
    exercisePath1 = form.appPath + "exercises";
    exercisePath2 = withSlash(form.programDataDirectory) + "downloads/exercises";
    // The settings store the folder with its placeholders.
    exercisePath3 = withSlash(form.resolvedFolder(form.configList.getStringValue(
        "MyExerciseDirectory", withSlash(form.programDataDirectory) + "myExercises")));
    exercisePath4 = externalFolder(form.externalDevice1);
    exercisePath5 = externalFolder(form.externalDevice2);

    const std::string buildText = translation::get(2526, "Build Workout-List");
    const auto progress = [&](int percent) {
        if (statusForm) form.setStartProgress(statusForm, percent, std::to_string(percent) + "% " + buildText);
    };
    progress(10);
    bool first = true;
    const auto same = [](const std::string& a, const std::string& b) { return withSlash(a) == withSlash(b); };
    // The user's folder is read only when it is not blank and not the same folder as 1 or 2,
    // compared with trailing slashes made alike. Otherwise it is cleared. Example: a setting that
    // resolves to the downloads folder equals path 2, so path 3 is cleared and the application
    // folder becomes the first read.
    if (!trimmed(exercisePath3).empty() && !same(exercisePath3, exercisePath1) && !same(exercisePath3, exercisePath2)) {
        readExercises(exercisePath3, first, true, false);
        // Only the first folder read gets first = true, which puts the empty exercise into its
        // list.
        first = false;
    } else {
        exercisePath3.clear();
    }
    progress(20);
    // The application folder is always read; isApp gives its entries no name suffix and the label
    // "Misc".
    readExercises(exercisePath1, first, false, true);
    progress(30);
    // The downloads folder is skipped and cleared when it is the application folder itself, so no
    // workout is added twice.
    if (!trimmed(exercisePath2).empty() && !same(exercisePath2, exercisePath1))
        readExercises(exercisePath2, false, false, false);
    else
        exercisePath2.clear();
    progress(40);
    // Device workouts get the ¹ or ² name suffix while being read.
    for (const std::string* path : {&exercisePath4, &exercisePath5})
        if (!trimmed(*path).empty()) readExercises(*path, false, false, false);
    progress(50);
    if (grid) {
        // Filter conditions are cleared before the download offers are added and the grid is
        // built.
        grid->filter.clear();
        grid->removeFilter();
    }
    updateExerciseList = false;
    updateExerciseDisplay = false;
    // Offers from the download list are added after all local workouts.
    addDownloadsToExercises();
    progress(70);
    buildExerciseGrid();
    progress(90);
    // Only riders whose downloadTrainingDataPlatform equals 256 are checked. The next plan workout
    // is looked up in the rebuilt list and stored on the rider (null when none), and only a found
    // one is read as the workout of the day.
    for (int i = 1; i <= 2; ++i) {
        TRider* rider = i == 1 ? run.rider1 : run.rider2;
        if (!rider || rider->downloadTrainingDataPlatform != 256) continue;
        const std::string prefix = "Check for Workout of the day for Rider " + std::to_string(i) + ": ";
        mlog::info(prefix + (rider->riderPlan ? rider->riderPlan->plan : std::string("not riderPlan found")));
        const TDisplayExercisePtr next = displayExerciseList.getNextPlanExercise(rider->riderPlan.get());
        rider->workoutOfTheDay = next.get();
        if (next) readWorkoutOfTheDay(i == 1, rider);
    }
    currContentType = static_cast<int>(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
    for (const char* name : {"btExercisesAllMin", "btExercisesWithAll", "btExercisesAll"})
        if (auto* b = control<ui::TextControl>(name)) b->textSettings.fontColor = 0xFF000000;
    // The grid counts as filtered when it has conditions or hides rows; this sets both the
    // clear-filter button's enabled state and its image ("ClearFilter" or "ClearFilterD").
    const bool filtered = grid && (!grid->filter.empty() || grid->visibleRowCount() < grid->rowCount());
    if (ui::Control* clear = control<ui::Control>("btExercisesClearFilter")) clear->enabled = filtered;
    if (auto* image = control<ui::Image>("iExercisesClearFilter"))
        image->bitmap = form.getBitmap(filtered ? "ClearFilter" : "ClearFilterD");
    updateExerciseCountHeader();
    sgExercisesApplyStyleLookup(grid);
    if (grid) {
        grid->endUpdate();
        grid->selectRow(-1);
    }
    // Reopens the workout noted above. When reading it yields no workout, the side menu hides its
    // action and fullscreen entries.
    if (hadExercise) {
        readExerciseFromFilename(current == "SIMPLE" ? std::string() : current, form.sportType, false, true, false,
                                 false, false, true);
        if (!exercise) {
            if (TMyMenuItemList* menu = form.sideMenu()) {
                menu->hideAction();
                menu->hideFullscreen();
            }
        }
    }
    mlog::info("Readed All Exercises");
}

// Reads one folder: collects its *.pdzx files, drops tutorials, parses each with the chosen
// language, sorts, groups, and moves each into displayExerciseList with its group and name suffix.
// An error in one file is logged and skipped; any other exception ends this folder and is
// reported.
void WorkoutLibrary::readExercises(const std::string& folderIn, bool first, bool isMy, bool isApp) {
    const std::string folder = withSlash(folderIn);
    mlog::info("Read Exercises from " + folder);
    if (form.updateLabelList) form.updateLabelList->addNewElement(control<ui::Control>("lExercises"), isApp ? "Misc" : folder);
    try {
        TFileInfoList files;
        // A missing folder leaves the file list empty, so only the empty exercise (when first) can
        // be added.
        if (isDir(folder))
            TFileUtils::getFileList(files, folder, "*.pdzx", false);
        else
            mlog::info("Directory " + folder + " doesn´t exists");
        // Walks backwards so deleteAt does not shift entries that are still to be checked.
        for (int i = files.count() - 1; i >= 0; --i)
            if (files[i]->name.find("Pedalzon_Tutorial_") != std::string::npos) files.deleteAt(i);

        TExerciseList list(true);
        const std::string language = chosenLanguage();
        for (const TFileInfo* file : files) {
            const std::string name = file->getFilename();
            // Each file has its own try, so one broken file does not stop the rest of the folder.
            try {
                list.read(name, language, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2,
                          form.sportType);
            } catch (const std::exception& e) {
                mlog::error("Error in exercise-file " + name + ": " + e.what());
            }
        }
        mlog::info("Readed files (" + std::to_string(files.count()) + ")");
        list.sort(list.Comparer);
        mlog::info("Sorted files");
        // The user's folder skips workGroup; its groups come from the plan or the sub-folder
        // below.
        if (!isMy) {
            try {
                list.workGroup(folder);
                // A workout lying directly in a media folder counts as lying in the library
                // folder itself: the folder word would otherwise be left as its group.
                for (TExercise* e : list)
                    if (e->plan.empty() && (e->group == "noMedia" || e->group == "freeMedia" ||
                                            e->group == "freeAudio" || e->group == "freeVideo"))
                        e->group = e->exerciseType == TExerciseType::TEST ? "Test" : "Standard";
            } catch (const std::exception& e) {
                mlog::info(std::string("downloadList.workGroup: ") + e.what());
                sendErrorReport("exerciseList.workGroup", e.what());
            }
        }
        if (first) list.createEmptyExercise(form.runDisplay, form.sportType);
        mlog::info("add exercises for " + std::to_string(list.count()) + " new exercises");

        // The list hands every workout on; those not passed on are freed here.
        std::vector<std::unique_ptr<TExercise>> workouts;
        // Ownership is switched off before clear() so clearing does not free the objects the
        // unique_ptrs now hold.
        list.setOwnsObjects(false);
        for (TExercise* e : list) workouts.emplace_back(e);
        list.clear();
        int added = 0;
        for (std::size_t i = 0; i < workouts.size(); ++i) {
            TExercise& w = *workouts[i];
            // Entries with the codes metro, music and video are never put into the list; their
            // unique_ptr frees them.
            if (w.code == "metro" || w.code == "music" || w.code == "video") continue;
            if (isMy) {
                if (!w.plan.empty()) {
                    w.group = w.plan;
                } else if (!(first && i == 0)) {
                    std::string dir = w.getDirectory();
                    std::string rest = dir.compare(0, folder.size(), folder) == 0 ? dir.substr(folder.size()) : dir;
                    while (!rest.empty() && (rest.back() == '/' || rest.back() == '\\')) rest.pop_back();
                    for (char& c : rest)
                        if (c == '/') c = '\\';
                    // A workout lying directly in the folder leaves rest empty, so its group comes
                    // from myFolderGroup with the file name and code.
                    w.group = rest.empty() ? library::myFolderGroup(TFileUtils::removePath(w.filename), w.code)
                                           : "My\\" + rest;
                }
            }
            const std::string dir = w.getDirectory();
            // The suffix comes from a substring match on the directory, with device 1 tested
            // before device 2; application workouts never get one.
            if (isApp)
                w.nameSuffix.clear();
            else if (!exercisePath4.empty() && dir.find(exercisePath4) != std::string::npos)
                w.nameSuffix = "¹";
            else if (!exercisePath5.empty() && dir.find(exercisePath5) != std::string::npos)
                w.nameSuffix = "²";
            else
                w.nameSuffix.clear();
            // Ownership moves from the unique_ptr into a shared_ptr handed to the display list.
            displayExerciseList.addEntry(std::shared_ptr<TExercise>(workouts[i].release()));
            ++added;
        }
        mlog::info("Found " + TStringUtils::IntToStrFormated(added) + " new exercises");
    } catch (const std::exception& e) {
        mlog::info(std::string("readExercises: ") + e.what());
        sendErrorReport("readExercises", e.what());
    }
}

// Adds the online offers to the display list: waits for a pending list download, reads the
// download times, reads the download list, resets the stored version when reading fails, groups
// the offers and adds all but metro, music and video.
void WorkoutLibrary::addDownloadsToExercises() {
    ContentCloud& cloud = form.contentCloud;
    try {
        mlog::info("addDownloadsToExercises");
        // The update check may be storing a newer list right now.
        if (cloud.programVersion.currentDownloadVersion() < cloud.programVersion.downloadVersion()) {
            // Waits at most 11 steps of downloadWaitStepMs, stopping early once the versions
            // match; after that it goes on even if they still differ, blocking the calling thread
            // meanwhile.
            for (int i = 0; i < 11; ++i) {
                mlog::info("Wait for newer dlst-download");
                std::this_thread::sleep_for(std::chrono::milliseconds(downloadWaitStepMs));
                if (cloud.programVersion.downloadVersionsEqual()) break;
            }
        }
        std::map<std::string, std::string> times = DownloadsTab::of(form).readDownloadTimes();
        const auto freeMedia = times.find("{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf");
        // The times are compared as strings, which matches time order only for stamps in this same
        // zero-padded form.
        if (freeMedia != times.end() && freeMedia->second < "2023-02-21 00:00") cloud.downloadFreeMediaPdzf(times);
        TDownloadList::ReadArgs args = cloud.downloadReadArgs();
        args.downloadedFiles = &times;
        args.filterMode = 0;
        const auto* types = control<ui::ComboBox>("btDownloadExerciseTypeList");
        // Uses the type combo's index, or 1 when the combo is missing or has no selection.
        args.exerciseMode = types && types->itemIndex() >= 0 ? types->itemIndex() : 1;
        args.clearList = false;
        TDownloadList& list = cloud.DownloadList;
        // clearList is false in the arguments, so the list is emptied here before reading.
        list.doClearList();
        if (list.read(args) == -1) {
            mlog::info("Force download with next restart");
            // Saved only when a version was set: a computer without any list saves nothing.
            const bool stored = cloud.programVersion.currentDownloadVersion() != 0 ||
                                form.configList.getIntValue("DownloadVersion", 0) != 0;
            cloud.programVersion.setCurrentDownloadVersion(0);
            if (stored) {
                form.configList.storeIntValue("DownloadVersion", 0);
                mainform::settings::configSaveEnabled(form, 1);
                mainform::settings::btConfigSaveClick(form, nullptr);
            }
        }
        try {
            list.workGroup();
        } catch (const std::exception& e) {
            mlog::info(std::string("downloadList.workGroup: ") + e.what());
            sendErrorReport("downloadList.workGroup", e.what());
        }
        mlog::info("add " + std::to_string(list.downloadExerciseList.size()) + " new downloads");
        for (const std::shared_ptr<TDownloadExercise>& offer : list.downloadExerciseList)
            if (offer->code != "metro" && offer->code != "music" && offer->code != "video")
                displayExerciseList.addEntry(offer);
        // The download list is emptied again once its offers are handed to the display list.
        list.doClearList();
    } catch (const std::exception& e) {
        mlog::info(std::string("addDownloadsToExercises: ") + e.what());
        sendErrorReport("addDownloadsToExercises", e.what());
    }
}

void WorkoutLibrary::readWorkoutOfTheDay(bool firstRider, TRider* rider) {
    mlog::info(std::string("readWorkoutOfTheDay for rider ") + (firstRider ? "1" : "2") +
               (rider && rider->workoutOfTheDay ? ": " + rider->workoutOfTheDay->name : std::string()));
    form.contentCloud.readWorkoutOfTheDay(firstRider, rider);
}

// Sends at most one report per library object: the flag is set before the address check, so a
// missing address also uses up the one report. The log file is attached only when its name is
// non-empty and it exists as a regular file under appPathRef/logs/.
void WorkoutLibrary::sendErrorReport(const std::string& subject, const std::string& message) {
    if (errorReportSent) return;
    errorReportSent = true;
    const std::string address = TEMailUtils::settings.supportEmail;
    if (address.empty()) {
        mlog::info("error report not sent: no support address (" + subject + ": " + message + ")");
        return;
    }
    const std::string log = TFileUtils::adjustDir(form.appPathRef) + "logs/" + mlog::logFileName();
    std::error_code ec;
    TEMailUtils::sendEmail(address, subject, message,
                           !mlog::logFileName().empty() && std::filesystem::is_regular_file(log, ec) ? log : "",
                           false, false, "", "", 0, 0, form.connections.getRider1OrDefaultEmail());
}
