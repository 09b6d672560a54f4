// The start page's workout buttons, the last workout, the tutorial and the link buttons.

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/history/CrashResume.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideStorage.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/library/Filter.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/media/Media.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"
#include "mainform/shell/Urls.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "core/Numbers.h"
#include "model/Rider.h"

namespace mainform::startpage {

namespace {

// Font colours of the workout-page type buttons: kMarked for the chosen button, kUnmarked for the
// all button.
constexpr ui::Color kMarked = 0xFF000000;
constexpr ui::Color kUnmarked = 0xFFFFFFFF;

// False for a null control, so callers can test a null sender without a check of their own.
bool named(const ui::Control* c, const char* name) { return c && c->name == name; }

ui::Grid* exerciseGrid(TPedalzonF& form) { return form.findChildAs<ui::Grid>("sgExercises"); }

void setClearFilter(TPedalzonF& form, bool enabled) {
    if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = enabled;
}

// After the grid's filter list is applied, the count header and row styles are refreshed. The
// clear-filter button is enabled because a filter is now in force.
void applyFilter(TPedalzonF& form, ui::Grid& grid) {
    grid.applyFilter();
    form.workoutLibrary.updateExerciseCountHeader();
    form.workoutLibrary.sgExercisesApplyStyleLookup(&grid);
    setClearFilter(form, true);
}

// Selects the type combo's entry that stands for the workout-page button, quietly.
void selectType(TPedalzonF& form, const char* button) {
    auto* combo = form.findChildAs<ui::ComboBox>("cbExercisesType");
    if (!combo) return;
    const ui::Control* target = form.findChild(button);
    int found = -1;
    // Each item may carry the button it stands for as a ui::Control* in its object. any_cast on a
    // pointer gives null for any other type, so such items are skipped. With no match, -1 is
    // passed on.
    for (int i = 0; i < combo->count(); ++i) {
        const std::any& object = combo->items[static_cast<std::size_t>(i)].object;
        if (const auto* c = std::any_cast<ui::Control*>(&object); c && *c == target) found = i;
        if (found >= 0) break;
    }
    mainform::setItemIndexQuietly(combo, found);
}

// Only the all button is reset; other type buttons keep their colour.
void markButton(TPedalzonF& form, const char* button) {
    if (auto* all = form.findChildAs<ui::TextControl>("btExercisesAll")) all->textSettings.fontColor = kUnmarked;
    if (auto* b = form.findChildAs<ui::TextControl>(button)) b->textSettings.fontColor = kMarked;
}

// At least one row counts as fixed, so a grid with fixedRows 0 and only one visible row is still
// empty.
bool emptyGrid(const ui::Grid& grid) { return grid.visibleRowCount() <= std::max(1, grid.fixedRows); }

// The filter matched nothing: all filters go again and the information follows.
void noFittingRows(TPedalzonF& form, ui::Grid& grid, const std::string& info) {
    // All filters go, so the whole list shows behind the information. The hourglass the caller
    // showed is hidden here.
    grid.filter.clear();
    grid.removeFilter();
    form.workoutLibrary.updateExerciseCountHeader();
    setClearFilter(form, !grid.filter.empty() || grid.visibleRowCount() < grid.rowCount());
    form.showInfo(info, TMsgDlgType::mtInformation);
    form.hideHourglass();
}

// A missing key gives the empty string.
std::string stored(TPedalzonF& form, const char* key) { return form.configList.getStringValue(key, ""); }

// Looks the stored name up in the app folders and on both external devices.
std::string resolve(TPedalzonF& form, const std::string& name) {
    return TFileUtils::searchFilename(name, form.appPath, form.appPathRef, form.externalDevice1,
                                      form.externalDevice2);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // An empty path is never a file, and a file system error counts as not existing.
    return !path.empty() && std::filesystem::is_regular_file(TFileUtils::adjustFilenameToOS(path), ec);
}

// With only a stored workout it opens directly. With only a course whose file exists, the course
// opens. With both, question 104 lets the user choose. A course whose file is missing counts as
// absent, and with nothing stored nothing opens.
void openLast(TPedalzonF& form) {
    const std::string course = stored(form, "GPXWorkout");
    const bool found = !course.empty() && fileExists(resolve(form, course));
    const std::string exercise = stored(form, "ExerciseFile");
    if (!found && !exercise.empty()) {
        openLastExercise(form, false);
    } else if (found && exercise.empty()) {
        openLastExercise(form, true);
    } else if (found) {
        form.showQuestion(lastWorkoutQuestion(stored(form, "GPXWorkoutName"), stored(form, "ExerciseName")), 104, 104);
    }
}

void openFreeTraining(TPedalzonF& form, ui::Grid& grid) {
    WorkoutLibrary& library = form.workoutLibrary;
    // The first display entry is taken as the free training. If its duration is not 900 s, it is
    // replaced by a fresh empty workout that keeps the old file name and code.
    if (library.displayExerciseList.count() > 0) {
        TDisplayExercise* first = library.displayExerciseList.items(0);
        if (first && first->exerciseOnly && first->exerciseOnly->getDuration() != 900) {
            mlog::info("Free training replaced by a new one of 900 s");
            std::shared_ptr<TExercise> fresh = TExerciseList::createEmptyExerciseX(form.runDisplay, form.sportType);
            fresh->filename = first->exerciseOnly->filename;
            fresh->code = first->exerciseOnly->code;
            first->exerciseOnly = fresh;
        }
    }
    applyFilter(form, grid);
    // The last row the filter left.
    int last = -1;
    // Walks up from the bottom row to row max(1, fixedRows). With no visible row left, only the
    // hourglass is hidden.
    for (int r = grid.rowCount() - 1; r >= std::max(1, grid.fixedRows) && last < 0; --r)
        if (!grid.isRowHidden(r)) last = r;
    if (last < 0) {
        form.hideHourglass();
        return;
    }
    grid.selectRow(last);
    // Opening takes the library's double-click path with the free-training button as sender, then
    // the trainings area is shown.
    workoutlibrary::sgExercisesDblClickInner(library, form.findChild("btWizardOpenFreeTraining"), false, false);
    form.showActionArea("trainings");
    form.rideHistory.tiTrainingsClick(form.findChild("btWizardOpenFreeTraining"));
    form.hideHourglass();
}

bool gridTallEnough(TPedalzonF& form, const ui::Grid& grid) {
    const ui::Control* panel = form.pExercise;
    // The grid must show more than four default rows. When the exercise panel is hidden, its
    // height is taken off first, e.g. grid 300, panel 120 and row 40 give 180 > 160, which passes.
    const float rows4 = 4 * grid.defaultRowHeight;
    if (panel && panel->visible) return grid.height > rows4;
    return grid.height - (panel ? panel->height : 0) > rows4;
}

void openTest(TPedalzonF& form, ui::Grid& grid) {
    WorkoutLibrary& library = form.workoutLibrary;
    const auto open = [&](int row) {
        grid.selectRow(row);
        workoutlibrary::sgExercisesDblClickInner(library, form.findChild("btWizardOpenFTPTest"), false, false);
    };
    std::vector<int> rows;
    // Collects the visible data rows. A single row is opened whatever workout it holds.
    for (int r = std::max(1, grid.fixedRows); r < grid.rowCount(); ++r)
        if (!grid.isRowHidden(r)) rows.push_back(r);
    if (rows.size() == 1) {
        open(rows.front());
        return;
    }
    // Otherwise the first row is opened whose workout, found by the code in the last column, has a
    // file name containing "Ramp-Test.pdzx". With no such row nothing opens.
    for (int r : rows) {
        const std::string code = grid.cellText(grid.colCount() - 1, r);
        TDisplayExercisePtr workout = library.getDisplayExerciseByCode(code, 3);
        if (workout && workout->filename.find("Ramp-Test.pdzx") != std::string::npos) {
            open(r);
            return;
        }
    }
}

}  // namespace

std::string linkAddress(const std::string& row) {
    struct Link {
        const char* row;
        int textId;
    };
    static constexpr Link kLinks[] = {{"website", 1521}, {"websiteEn", 1521}, {"contactPage", 1522},
                                      {"faq", 1528},     {"privacy", 1545},   {"newsletter", 1549},
                                      {"videoHelp", 1267}, {"youtube", 1461}, {"facebook", 1460},
                                      {"club", 0}};
    // A row missing from the table gives the default address untranslated, and so does "club",
    // whose id is 0.
    for (const Link& l : kLinks) {
        if (row != l.row) continue;
        const std::string fallback = mainform::defaultUrl(row);
        // One text stands for the home page and its English section: only the home page reads it.
        if (l.textId == 0 || row == "websiteEn") return fallback;
        return translation::get(l.textId, fallback);
    }
    return mainform::defaultUrl(row);
}

// Joins three translated parts around the course name, each set off by blank lines. The workout
// name is added only when it differs; with equal names a single space joins the second part to the
// last.
std::string lastWorkoutQuestion(const std::string& courseName, const std::string& exerciseName) {
    const std::string br = "\r\n";
    std::string text = translation::get(3120, "Do you want to continue the \"Real Route (GPX)\"-Workout") + br + br +
                       courseName + br + br + translation::get(3121, "or do you want to open the workout");
    if (courseName != exerciseName)
        text += br + br + exerciseName + br + br;
    else
        text += " ";
    return text + translation::get(3122, "from the start?");
}

// Handles the start page's workout buttons by the sender's name. It refreshes the library, drops
// all grid filters and adds the one filter that fits the button. Each return after the hourglass
// is shown hides it again, directly or through noFittingRows or openFreeTraining.
void btWizardOpenWeekExerciseXClick(TPedalzonF& form, ui::Control* sender) {
    WorkoutLibrary& library = form.workoutLibrary;
    if (form.groupRemote.raceEvent) {
        if (form.groupRemote.isGroupSession) {
            form.settingsHelp.menuItemClickForTransId(8002, true);
        } else {
            form.groupRemote.showEventForm();
        }
        return;
    }
    const bool last = named(sender, "btWizardOpenLast");
    // A last-workout button tagged "CRASH" reopens the crashed ride. Untagged, while the stop
    // button is enabled, it goes to the menu item with translation id 8002 instead.
    const bool crash = last && sender->tagString == "CRASH";
    const ui::Control* stop = form.workoutRun.c.btStop;
    if (last && stop && stop->enabled && !crash) {
        form.settingsHelp.menuItemClickForTransId(8002, true);
        return;
    }
    // With Alt held the click only sets full screen. From full screen the window first passes
    // through normal, sizeable and maximized with the exit item hidden, then goes full screen
    // again with it shown.
    if (TPedalzonF::isAltKeyPressed()) {
        TMyMenuItemList* menu = form.sideMenu();
        if (form.windowState == ui::WindowState::FullScreen) {
            form.setWindowState(ui::WindowState::Normal);
            form.borderStyle = ui::BorderStyle::Sizeable;
            form.setWindowState(ui::WindowState::Maximized);
            if (menu) menu->hideExit();
        }
        form.setWindowState(ui::WindowState::FullScreen);
        if (menu) menu->showExit(true);
        return;
    }
    form.showHourglass();
    mlog::info("WizardOpen");
    form.planDownloads.resetDownloadCode();
    if (crash) {
        CrashResume(form).openCrashFiles();
        form.hideHourglass();
        return;
    }
    // A pending list update rereads all workouts; failing that, a pending display update only
    // refreshes the grid.
    if (library.updateExerciseList) {
        library.readAllExercises(nullptr);
    } else if (library.updateExerciseDisplay) {
        library.refreshExerciseGrid(sender);
    }
    form.sensorIntake.CheckStartPreBLESearch();
    ui::Grid* grid = exerciseGrid(form);
    // Dropping all filters first lets each button start from the full list.
    if (grid) {
        grid->filter.clear();
        grid->removeFilter();
    }
    workoutlibrary::resetExerciseFilterButtons(library);
    form.planDownloads.placeActivatePlanButton(0, 0);
    if (last) {
        openLast(form);
        form.hideHourglass();
        return;
    }
    if (!grid) {
        form.hideHourglass();
        return;
    }
    const auto addFilter = [&](const char* log, int column, const std::string& condition) {
        mlog::info(log);
        // A hidden column, width 0 or less, gets the default width, so the filtered column shows.
        if (column < grid->colCount() && grid->columnWidth(column) <= 0)
            grid->setColumnWidth(column, grid->defaultColumnWidth);
        grid->filter.push_back({column, condition, true, false});
    };
    const std::string noFitting = translation::get(
        2063, "No fitting exercise found. You can create also your own workouts \"create new workout\".");
    // Column 1 is matched with "*GPX*" for courses, "!*GPX* & !Free & !Test" for structured
    // workouts, "My*" for the user's own and "Free" for the free training. The test button filters
    // column 4 for "Test".
    if (named(sender, "btWizardGPXExercises")) {
        addFilter("WizardOpen: GPXExercises", 1, "*GPX*");
        library.removeExercisesGroup = false;
        applyFilter(form, *grid);
        selectType(form, "btExercisesOpenGPX");
        // An empty result takes all filters off and shows the information. The button stays
        // unmarked and the panel is not switched.
        if (emptyGrid(*grid)) return noFittingRows(form, *grid, noFitting);
        markButton(form, "btExercisesOpenGPX");
        form.settingsHelp.configSaveEnabled(1);
    } else if (named(sender, "btWizardStructuredExercises")) {
        addFilter("WizardOpen: StructuredExercises", 1, "!*GPX* & !Free & !Test");
        library.removeExercisesGroup = true;
        applyFilter(form, *grid);
        selectType(form, "btExercisesOpenStruct");
        if (emptyGrid(*grid)) return noFittingRows(form, *grid, noFitting);
        markButton(form, "btExercisesOpenStruct");
        form.settingsHelp.configSaveEnabled(1);
    } else if (named(sender, "btWizardOpenFTPTest")) {
        // The test filter has no empty check. A warning shows when neither rider is ready for a
        // test.
        addFilter("WizardOpen: OpenFTPTest", 4, "\"Test\"");
        applyFilter(form, *grid);
        selectType(form, "btExercisesOpenFTP");
        markButton(form, "btExercisesOpenFTP");
        form.settingsHelp.configSaveEnabled(1);
        const TRider* r1 = form.workoutRun.rider1;
        const TRider* r2 = form.workoutRun.rider2;
        if (!(r1 && r1->isReadyForTest()) && !(r2 && r2->isReadyForTest()))
            form.showInfo(translation::get(2064, "If you have a smart trainer and/or a powermeter, you should activate "
                                                 "it in the rider configuration before starting the test"),
                          TMsgDlgType::mtInformation);
    } else if (named(sender, "btWizardOpenMy")) {
        addFilter("WizardOpen: OpenMy", 1, "My*");
        applyFilter(form, *grid);
        selectType(form, "btExercisesOpenMy");
        if (emptyGrid(*grid))
            return noFittingRows(form, *grid,
                                 translation::get(2277, "No fitting exercise found, please create them first with "
                                                        "\"Create new workout\" on startpage."));
        markButton(form, "btExercisesOpenMy");
    } else if (named(sender, "btWizardOpenFreeTraining")) {
        addFilter("WizardOpen: OpenFreeTraining", 1, "\"Free\"");
        // The free training leaves here and never reaches the panel code below.
        openFreeTraining(form, *grid);
        return;
    }
    mlog::info("WizardOpen: activeTab");
    form.showPanel(form.pWorkouts);
    // Every button but the test checks for download information. The test, outside phone mode,
    // hides the info label and opens a test row, but only when the grid is tall enough and no ride
    // is running.
    if (!named(sender, "btWizardOpenFTPTest")) {
        workoutlibrary::checkForExercisesDownloadInfo(library, false);
    } else if (!form.settingsHelp.isPhoneMode) {
        if (ui::Control* info = form.findChild("lExercisesInfo")) info->visible = false;
        const bool running = stop && stop->enabled;
        if (gridTallEnough(form, *grid) && !running) openTest(form, *grid);
    }
    form.settingsHelp.configSaveEnabled(1);
    form.hideHourglass();
}

// E.g. legs of 60, 120 and 60 s: position 90 gives leg 1 with rest 90, and position 180 gives leg
// 2 with rest 60. Position 240 or more gives -1 and leaves rest unchanged.
int legAtCourseSeconds(const std::vector<double>& legDurations, double courseSeconds, double& rest) {
    double sum = 0;
    for (std::size_t i = 0; i < legDurations.size(); ++i) {
        sum += legDurations[i];
        // A position on a leg's end goes on in the next leg.
        if (sum > courseSeconds) {
            rest = sum - courseSeconds;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void openLastExercise(TPedalzonF& form, bool withCourse) {
    WorkoutRun& run = form.workoutRun;
    WorkoutLibrary& library = form.workoutLibrary;
    std::string file;
    if (withCourse) {
        file = stored(form, "GPXWorkout");
        // A missing or unconvertible setting gives -1, so the loops below skip no sequences or
        // points.
        run.skipCurSeqNr = mainform::intSetting(form.configList, "GPXWorkoutSeq", -1);
        run.skipCurGPXZoom = mainform::intSetting(form.configList, "GPXWorkoutGPX", -1);
        mlog::info("WizardOpen: Last true " + std::to_string(run.skipCurSeqNr) + " " +
                   std::to_string(run.skipCurGPXZoom));
    } else {
        file = stored(form, "ExerciseFile");
        mlog::info("WizardOpen: Last false");
    }
    const std::string path = resolve(form, file);
    try {
        // A read that throws is logged and the exercise freed, so the missing-file message below
        // shows instead.
        library.readExerciseFromFilename(path, form.sportType, false, true, false, false, false, !withCourse);
    } catch (const std::exception& e) {
        mlog::error("openLastExercise: " + std::string(e.what()));
        library.freeExercise();
    }
    TExercise* exercise = library.exercise.get();
    if (withCourse && exercise) {
        mlog::info("GPXWorkout " + std::to_string(run.skipCurSeqNr) + " " + std::to_string(run.skipCurGPXZoom));
        // Time gone adds every sequence before the stored one, plus the stored sequence's GPX
        // points before the stored point. courseSeconds keeps only the points, e.g. sequences of
        // 300 and 600 s, sequence 1, point 2, points of 10 s: gone rises by 320, courseSeconds is
        // 20.
        double gone = run.exerciseDurationGonePlanned;
        const int seqCount = exercise->sequenceList.count();
        for (int i = 0; i < run.skipCurSeqNr && i < seqCount; ++i) gone += exercise->sequenceList.items(i)->getDuration();
        double courseSeconds = 0;
        if (run.skipCurSeqNr >= 0 && run.skipCurSeqNr < seqCount) {
            const TSequence* seq = exercise->sequenceList.items(run.skipCurSeqNr);
            if (seq->gpxList)
                for (int i = 0; i < run.skipCurGPXZoom && i < seq->gpxList->count(); ++i) {
                    const double sec = seq->gpxList->items(i)->sec;
                    gone += sec;
                    courseSeconds += sec;
                }
        }
        run.exerciseDurationGonePlanned = gone;
        // The current leg and leg timers are moved only when the run's current sequence is the
        // stored one.
        if (run.curSeqNr == run.skipCurSeqNr && run.curSeq) {
            std::vector<double> durations;
            for (int i = 0; i < run.curSeq->legList.count(); ++i) durations.push_back(run.curSeq->legList.items(i)->duration);
            double rest = 0;
            if (const int i = legAtCourseSeconds(durations, courseSeconds, rest); i >= 0) {
                TLeg* leg = run.curSeq->legList.items(i);
                run.curLegNr = i;
                run.curLeg = leg;
                run.legDuration = leg->duration;
                run.legDurationRest = rest;
                run.legDurationGone = leg->duration - rest;
                run.legDurationGoneReal = leg->duration - rest;
                run.diffLegGone = run.legDurationGone;
            }
            run.inSkipSeq = true;
            run.nextSkipSeq = false;
            // Rounded half to even, e.g. 20.5 s becomes 20.
            run.curSeq->gpxOffset = static_cast<std::int32_t>(core::roundHalfEven(courseSeconds));
            run.initNextNr();
        }
        run.skipCurGPXTime = run.exerciseDurationGonePlanned;
        // The start mark counts the time gone twice, as stored rides expect.
        run.exerciseDoneStart = run.exerciseDurationGonePlanned + run.skipCurGPXTime;
        form.rideDisplay.createProgressLine();
        // The remaining time shrinks by the restored time before the leg times are redrawn.
        run.exerciseDurationRest -= run.exerciseDurationGonePlanned;
        form.rideDisplay.displayLegTimes();
        form.fitNextInfoMemo();
    }
    if (!library.exercise) {
        // This also follows a failed read, and it shows the path that was tried.
        form.showInfo(translation::get(2321, "Last exercise not available with the following filename:") + "|" + path,
                      TMsgDlgType::mtError);
        return;
    }
    if (ui::Grid* grid = exerciseGrid(form)) {
        // The row is found by its last-column value, the file name plus "|0". Column 1 is then
        // filtered to that row's exact name, and the row is looked up again because filtering may
        // move it. With no match the grid is left as it is.
        const std::string cell = library.exercise->filename + "|0";
        const int last = grid->colCount() - 1;
        const auto findRow = [&]() {
            for (int r = 1; r < grid->rowCount(); ++r)
                if (grid->cellText(last, r) == cell) return r;
            return -1;
        };
        if (const int row = findRow(); row > 0) {
            grid->filter.push_back({1, "\"" + grid->cellText(1, row) + "\"", true, false});
            applyFilter(form, *grid);
            if (const int again = findRow(); again > 0) {
                grid->selectRow(again);
                library.sgExercisesRow = again;
            }
        }
    }
    form.showActionArea("");
}

void btWizardStructuredExercisesClick(TPedalzonF& form, ui::Control* sender) {
    const ui::Control* gpx = form.findChild("btWizardGPXExercises");
    // Without a sender, or while the GPX button is visible, structured workouts open at once.
    // Otherwise question 108 asks which kind to open.
    if (!sender || (gpx && gpx->visible)) {
        btWizardOpenWeekExerciseXClick(form, form.findChild("btWizardStructuredExercises"));
        return;
    }
    form.showQuestion(translation::get(3132, "Choose the type of workout:"), 108, 108);
}

void btWizardTutorialClick(TPedalzonF& form, ui::Control* sender) {
    form.showHourglass();
    const auto* language = form.findChildAs<ui::ComboBox>("cbConfigLanguage");
    // The German tutorial is used when the language combo shows "DE", and the English one
    // otherwise.
    const bool german = language && language->selectedText() == "DE";
    const std::string file = form.appPath + "exercises\\webMedia\\" +
                             (german ? "Pedalzon_Tutorial_DE.pdzx" : "Pedalzon_Tutorial_EN.pdzx");
    form.workoutLibrary.readExerciseFromFilename(file, form.sportType, false, true, false, false, false, true);
    form.showActionArea("");
    form.media.tiPlayerClick(sender);
    // After the player view opens, playback starts as if btPlay had been clicked.
    form.workoutRun.btPlayClickInner(form.findChild("btPlay"));
    form.hideHourglass();
}

}  // namespace mainform::startpage
