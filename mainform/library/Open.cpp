// Opening a workout of the library: the row's action icon, the key of an entry, a file name.
#include <filesystem>
#include <system_error>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/library/CourseStart.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "ride/Training.h"

namespace {

// True only for a non-empty name that is a regular file after adjustFilenameToOS; a filesystem
// error lands in ec and counts as absent, so no exception escapes.
bool fileThere(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(TFileUtils::adjustFilenameToOS(name), ec);
}

// The built-in test and tutorial workouts; "/" and "\" both count as separators.
bool isTestWorkoutFile(std::string filename) {
    // Turning every "/" into "\" first lets one table match both separator styles; the parameter
    // is a copy, so the caller's name stays unchanged.
    for (char& c : filename)
        if (c == '/') c = '\\';
    static const char* const names[] = {"exercises\\noMedia\\FTP-Test-Fast.pdzx",
                                        "exercises\\noMedia\\FTP-Test-Full.pdzx",
                                        "exercises\\noMedia\\Ramp-Test.pdzx",
                                        "exercises\\noMedia\\FTP-Advanced.pdzx",
                                        "exercises\\noMedia\\PowerDurationProfile-Level-5.pdzx",
                                        "exercises\\noMedia\\PowerDurationProfile-Level-6+7.pdzx",
                                        "exercises\\noMedia\\CriticalPowerKayakTest.pdzx",
                                        "exercises\\noMedia\\CriticalPowerSwimTest.pdzx",
                                        "exercises\\webMedia\\Pedalzon_Tutorial_"};
    // A substring match, so each name counts anywhere inside a longer path, and the last entry,
    // being a prefix, matches every tutorial file that begins with it.
    for (const char* name : names)
        if (filename.find(name) != std::string::npos) return true;
    return false;
}

// Only the first occurrence is replaced; a text without `from` is left unchanged.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

// The grid's last column holds each row's entry key, which goes to selectExercise with the GPX
// warm-up question enabled; without the grid nothing is selected.
void WorkoutLibrary::doSgExercisesCellButtonClickInner(int row, bool askJoinGroupSession) {
    mlog::info("sgExercisesCellButtonClickInner");
    if (ui::Control* info = control<ui::Control>("lExercisesInfo")) info->visible = false;
    auto* grid = control<ui::Grid>("sgExercises");
    if (!grid) return;
    selectExercise(grid->cellText(grid->colCount() - 1, row), row, askJoinGroupSession, true);
}

// Three outcomes by the key's entry: a local workout is read and shown, a download is started when
// one variant is to be taken, and otherwise the grid row carrying the same key is clicked. An
// empty key does nothing.
void WorkoutLibrary::selectExercise(const std::string& key, int /*row*/, bool askJoinGroupSession, bool askGpxWarmUp) {
    if (key.empty()) return;
    // Lookup mode 3 first and mode 2 as a fallback; a null entry goes on to the download branch
    // below.
    TDisplayExercisePtr entry = getDisplayExerciseByCode(key, 3);
    if (!entry) entry = getDisplayExerciseByCode(key, 2);
    if (entry && isLocalExercise(entry.get())) {
        // The outer hourglass pair brackets the whole read, including the paths where readExercise
        // returns early after asking a question.
        form.showHourglass();
        form.moveExerciseToLayout();
        form.showExercise(nullptr);
        readExercise(key, true, false, askJoinGroupSession, askGpxWarmUp, true);
        form.hideHourglass();
        mlog::info("Select Exercise readed");
        workoutlibrary::checkForBikeOrFTP(*this);
        removeExerciseInfoRows(true);
        mlog::info("Select Exercise finished");
        return;
    }
    // A download: several variants are offered in its info rows; a single one starts at once.
    const auto type = static_cast<TDisplayExerciseType>(currContentType);
    const bool videos = mainform::isCheckedBox(form.findChild("cbConfigShowVideos"));
    // The download starts at once for a single variant, for content type BOTH, or for AUDIO while
    // videos are not shown; for example, two variants with type AUDIO and the video box checked
    // skip this branch and reach the grid click below.
    if (getDisplayExerciseDownloadCount(key) == 1 || type == TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH ||
        (!videos && type == TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO)) {
        TDownloadExercise* offer = dynamic_cast<TDownloadExercise*>(entry.get());
        // The one variant still to download, whatever the content type shows.
        if (const TDisplayExercise* group = offer ? nullptr : getDisplayExerciseByIndex(key))
            for (const TDisplayExercisePtr* slot :
                 {&group->audioExercise, &group->audioVideoExercise, &group->videoExercise, &group->exerciseOnly})
                if (!offer) offer = dynamic_cast<TDownloadExercise*>(slot->get());
        // Without an offer only the log line and the removal of the info rows happen.
        mlog::info("Select Exercise download " + key + (offer ? std::string() : std::string(" (none)")));
        if (offer) DownloadsTab::of(form).startExerciseDownload(offer);
        removeExerciseInfoRows(true);
        return;
    }
    auto* grid = control<ui::Grid>("sgExercises");
    if (grid) {
        // Row 0 is skipped; the first row whose last column equals the key gets a click on column
        // 0, and the search stops there.
        for (int r = 1; r < grid->rowCount(); ++r) {
            if (grid->cellText(grid->colCount() - 1, r) == key) {
                sgExercisesCellClick(0, r);
                break;
            }
        }
    }
}

void WorkoutLibrary::freeExercise() {
    if (exercise && exercise->avoidFree) {
        mlog::info("freeExercise: kept (avoidFree)");
    }
    // The run's current sequence and leg belong to the freed workout.
    form.workoutRun.curSeq = nullptr;
    form.workoutRun.curLeg = nullptr;
    // Both pointers are dropped because a free training holds the same workout in each of them.
    exercise.reset();
    simpleExercise.reset();
}

// Makes a library entry (key) or the workout already in exercise (empty key) current, prepares the
// display and run state, and may end by asking about a group session, a GPX warm-up or the
// metronome. Keys "0" and "0-E" mean free training. Nothing happens while a training runs; an
// unknown key or a non-local entry ends the read before the display is touched.
void WorkoutLibrary::readExercise(const std::string& key, bool interactive, bool forStoredRide,
                                  bool askJoinGroupSession, bool askGpxWarmUp, bool resetCourseStart) {
    WorkoutRun& run = form.workoutRun;
    const ui::Control* stop = control<ui::Control>("btStop");
    // A rider's training counts as crashed only when its set flag is on, it is non-null and it is
    // marked crashed.
    const auto crashed = [](const std::shared_ptr<TTraining>& t, bool set) { return set && t && t->isCrashed; };
    // Stop enabled means trainings are running; the read is refused unless at least one rider's
    // training has crashed.
    if (stop && stop->enabled && !crashed(run.trainingRider1.load(), run.trainingRider1Set) &&
        !crashed(run.trainingRider2.load(), run.trainingRider2Set)) {
        form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
        return;
    }
    mlog::info("readExercise: start " + key);
    if (interactive) form.showHourglass();
    suppressAudio = false;
    suppressVideo = false;
    // Same reset as readExerciseFromFilename does; with resetCourseStart false, skip values set
    // earlier are kept.
    if (resetCourseStart) {
        run.skipCurSeqNr = -1;
        run.skipCurGPXZoom = -1;
        run.skipCurGPXTime = 0;
    }
    // Read once here; it only gates the GPX warm-up question near the end.
    const bool invite = inviteForGroupSession;
    if (!key.empty()) {
        // Lookup mode 1; only a local TExercise can be read, so an offer or an unknown key returns
        // with the current workout unchanged.
        const TDisplayExercisePtr entry = getDisplayExerciseByCode(key, 1);
        if (!entry) {
            if (interactive) form.hideHourglass();
            mlog::info("readExercise: no entry for key " + key);
            return;
        }
        auto local = std::dynamic_pointer_cast<TExercise>(entry);
        if (!local) {
            if (interactive) form.hideHourglass();
            return;
        }
        // The run's current sequence and leg belong to the workout being replaced.
        if (exercise != local) {
            run.curSeq = nullptr;
            run.curLeg = nullptr;
        }
        exercise = local;
    }
    // With an empty key the caller must already have set exercise, as readExerciseFromFilename
    // does.
    if (!exercise) {
        if (interactive) form.hideHourglass();
        return;
    }
    auto* title = control<ui::TextControl>("lExercises");
    auto* grid = control<ui::Grid>("sgExercises");
    auto* sync = control<ui::CheckBox>("cbSync");
    bool redoLayout = false;
    // Free training: the workout is also kept as simpleExercise, every leg and sequence counter
    // starts at 0, sync is unchecked and disabled, and grid row 1 is selected.
    const bool free = key == "0" || key == "0-E";
    if (free) {
        // The layout is redone only on a switch between free and structured training; for example,
        // free training after free training leaves redoLayout false.
        redoLayout = !run.simpleExercise;
        run.simpleExercise = true;
        simpleExercise = exercise;
        testExercise = false;
        run.testXExercise = false;
        if (title) title->setText(translation::get(6000, "Free Training"));
        run.curLegNr = run.curSeqNr = run.nextLegNr = run.nextSeqNr = 0;
        if (sync) {
            sync->setChecked(false);
            sync->enabled = false;
        }
        if (grid) grid->selectRow(1);
        sgExercisesRow = 1;
        lastRiderCount = -1;
        mainform::clearTexts(form, {"lNextLegInfo", "lNextWattLeg", "lNextTimeLeg", "lNextLegType", "lNextWattType",
                                    "lNextTimeType", "lNextInfo"});
    } else {
        redoLayout = run.simpleExercise;
        run.simpleExercise = false;
        simpleExercise.reset();
        testExercise = isTestWorkoutFile(exercise->filename);
        if (TMyMenuItemList* menu = form.sideMenu()) {
            menu->showAction(mainform::isCheckedBox(form.findChild("cbConfigShowEditor")));
            menu->hideFullscreen();
        }
        std::string shown = exercise->filename;
        if (!form.programDataDirectory.empty() && shown.compare(0, form.programDataDirectory.size(), form.programDataDirectory) == 0)
            replaceFirst(shown, form.programDataDirectory, "...\\");
        if (title) title->setText(shown);
        // A listed workout whose file is gone keeps its path as the title, but nothing further is
        // read.
        if (!fileThere(exercise->filename)) {
            if (interactive) form.hideHourglass();
            return;
        }
        mlog::info("Read Exercise " + key + " " + exercise->filename);
        if (sync) {
            sync->setChecked(true);
            sync->enabled = true;
        }
        if (interactive && grid) {
            // The decoded index, as text, is matched against the last column from row 2 on; a
            // negative index skips the search.
            const library::EntryKey k = library::decodeEntryKey(key);
            for (int r = 2; r < grid->rowCount() && k.index >= 0; ++r) {
                if (grid->cellText(grid->colCount() - 1, r) == std::to_string(k.index)) {
                    grid->selectRow(r);
                    mlog::info("Select sgExerciseRow " + std::to_string(r));
                    sgExercisesRow = r;
                    break;
                }
            }
        }
    }
    // Timer and rider value labels are rearranged once, only after a switch between free and
    // structured training.
    if (redoLayout) {
        form.resizeTimer1();
        form.arrangeRiderValueLabels();
    }
    form.containsGPXParts = exercise->containsGPXParts();
    bool courseError = false;
    std::string courseErrorDetail;
    // GPX data is read now, sized by the exercise area's width (0 without that control); a false
    // result and an exception both mark a course error, which is reported only after the display
    // is set up.
    if (form.containsGPXParts) {
        try {
            std::unique_ptr<TMySpeedCalculator> calculator;
            // Without a factory, or when it yields nothing, the read gets a null calculator.
            if (createSpeedCalculator) calculator = createSpeedCalculator().value_or(nullptr);
            const ui::Control* rect = control<ui::Control>("rExercise");
            courseError = !exercise->readGPXData(rect ? rect->width : 0, false, calculator.get(), false, -1);
        } catch (const std::exception& e) {
            courseError = true;
            mlog::info(std::string("Can´t read GPX-File: ") + e.what());
            // The exception text is appended to the error message after a "|", the separator the
            // translated texts also use between their parts.
            courseErrorDetail = std::string("|") + e.what();
        }
    }
    // A coded workout gets "Code X: " in front of the title shown so far.
    if (!exercise->code.empty() && title) title->setText("Code " + exercise->code + ": " + title->text);
    if (form.rideDisplay.allowOSMap || form.rideDisplay.allowGMap) {
        mlog::info("allowMap " + TStringUtils::BoolToStr(form.rideDisplay.allowOSMap) + "/" +
                   TStringUtils::BoolToStr(form.rideDisplay.allowGMap));
        if (form.containsGPXParts) workoutlibrary::setCourseStartPosition(*this);
    }
    // Only a workout with GPX parts stores the visible rider count; any other stores -1.
    lastRiderCount = form.containsGPXParts ? getVisibleRiderCount() : -1;
    workoutlibrary::setResumeSummary(*this);
    // What the previous workout or course left as its upcoming segment goes; the display
    // below fills in this one's.
    mainform::clearTexts(form, {"lNextLegInfo", "lNextWattLeg", "lNextTimeLeg", "lNextLegType", "lNextWattType",
                                "lNextTimeType", "lNextInfo"});
    if (!form.containsGPXParts) {
        form.sensorIntake.labelTimeAscDscPart2.clear();
        form.sensorIntake.labelTimeAscDscPart3.clear();
    }
    mlog::info("displayInitExercise");
    run.displayInitExercise(interactive, false, forStoredRide);
    if (interactive && run.simpleExercise) form.showNextInfoTTL = core::Clock::now() + 10000.0 / 86400000.0;
    // A stored structured workout whose version is not 6 is set to 6 and saved; updateExerciseList
    // is restored so the save leaves it as it was, and a failed save is only logged.
    if (exercise->versionNr != 6 && !exercise->filename.empty() && !run.simpleExercise) {
        const bool keep = updateExerciseList;
        exercise->versionNr = 6;
        try {
            exercise->saveAs(form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        } catch (const std::exception& e) {
            mlog::error(std::string("readExercise: version upgrade not saved: ") + e.what());
        }
        updateExerciseList = keep;
    }
    mlog::info("readExercise: end");
    form.showExercise(nullptr);
    // Asked only for an interactive read outside stored rides, with no course error, once the form
    // has finished activating, and for a code starting with q or Q; the read ends here with
    // follow-up 46, so no GPX or metronome question follows.
    if (askJoinGroupSession && !courseError && interactive && !forStoredRide && form.finishedFormActivated &&
        !exercise->code.empty() && (exercise->code[0] == 'q' || exercise->code[0] == 'Q')) {
        form.showQuestion(translation::get(3058, "Would you join the running group-exercise or ride alone?|Opening "
                                                 "for group-session takes a while."),
                          46, 46);
        return;
    }
    // Shown after the display is set up, so the workout appears even though its GPX data failed.
    if (courseError) {
        form.showInfo(translation::get(2382, "Error while reading the GPX-file (if it's a GPX-file from Pedalzon you "
                                             "can download after the next app start again).") +
                          courseErrorDetail,
                      mtError);
        return;
    }
    // A course with no structured parts, read without a group invitation, offers a warm-up and
    // cool-down under follow-up 55.
    if (!invite && askGpxWarmUp && form.containsGPXParts && !exercise->containsStructuredParts()) {
        form.showQuestion(translation::get(3062, "Do you want to ride a warmup/cooldown before/after the GPX-Part"), 55,
                          55);
        return;
    }
    // A true result ends the read here, before the hourglass is hidden below.
    if (workoutlibrary::askForMetronome(*this, forStoredRide)) return;
    if (interactive) form.hideHourglass();
}

void WorkoutLibrary::readExerciseFromFilename(std::string fileName, const std::string& sportTypeArg, bool fileOnly,
                                              bool interactive, bool forStoredRide, bool askJoinGroupSession,
                                              bool askGpxWarmUp, bool resetCourseStart) {
    // Only the first of each placeholder is replaced, and its trailing backslash goes with it:
    // "{appPath}\x.pdzx" becomes appPath followed directly by x.pdzx.
    replaceFirst(fileName, "{programData}\\", form.appPathRef);
    replaceFirst(fileName, "{appPath}\\", form.appPath);
    if (resetCourseStart) {
        form.workoutRun.skipCurSeqNr = -1;
        form.workoutRun.skipCurGPXZoom = -1;
        form.workoutRun.skipCurGPXTime = 0;
    }
    mlog::info("Read Exercise from filename: " + fileName);
    freeExercise();
    if (!fileOnly) {
        // An empty key from the search skips to the direct read of the file.
        const std::string key = fileName.empty() ? std::string("0-E") : displayExerciseList.searchForFilename(fileName);
        if (!key.empty()) {
            mlog::info("Read Exercise from filename with index " + key);
            readExercise(key, interactive, forStoredRide, askJoinGroupSession, askGpxWarmUp, resetCourseStart);
            // The entry's read left no workout, for example because its file was missing, so the
            // file is read directly instead.
            if (exercise) return;
        }
    }
    if (fileThere(fileName)) {
        try {
            TExerciseList list(true);
            const bool ok = list.read(fileName, chosenLanguage(), form.appPath, form.appPathRef, form.externalDevice1,
                                      form.externalDevice2, sportTypeArg);
            if (ok && list.count() > 0) {
                // The file's first workout is taken out of the temporary list and owned by
                // exercise from here on.
                exercise.reset(list.extract(0));
                exercise->freeAfter = true;
                // Kayak, Rower and Swim use pace on GPX parts; any other sport type turns pace
                // off.
                form.workoutRun.gpxUsePace = exercise->sportType == "Kayak" || exercise->sportType == "Rower" || exercise->sportType == "Swim";
                // The empty key makes readExercise work on the workout just set.
                readExercise("", interactive, forStoredRide, askJoinGroupSession, askGpxWarmUp, resetCourseStart);
            } else if (!ok) {
                form.showInfo(translation::get(2379, "Workout-Datei is empty, so I couldn't open it."), mtError);
            }
        } catch (const std::exception& e) {
            mlog::error("Error in exercise-file " + fileName + ": " + e.what());
        }
    } else {
        mlog::error("Can´t find exercise-file " + fileName);
    }
}

// A rider counts when either its panel or its frame is visible; missing controls count as hidden,
// so the result is 0, 1 or 2.
int WorkoutLibrary::getVisibleRiderCount() const {
    const auto shown = [this](const char* panel, const char* frame) {
        const ui::Control* p = control<ui::Control>(panel);
        const ui::Control* f = control<ui::Control>(frame);
        return (p && p->visible) || (f && f->visible);
    };
    return (shown("pRider1", "rRider1") ? 1 : 0) + (shown("pRider2", "rRider2") ? 1 : 0);
}
