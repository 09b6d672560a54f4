// Stopping a run before its end: the stop question, the end of the rides, the idle riding
// screen with the start picture, and the hand-over of the rides to storing.

#include <filesystem>

#include "core/ConfigUtils.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "ui/Bitmap.h"

namespace {

// Ends a run from the stop button. runBtStopClickX either asks first, ends a pending device
// reconnect, or stops both rides, resets the run's controls and rider grids and hands the rides to
// storing. stopQuestionAnswer records the answer in askForStop and calls the stop click again,
// which then passes the question. A workout made on the fly (simpleExercise) is saved as a workout
// of its own when a ride ran long enough, otherwise replaced by workout "0". showStartPicture puts
// the exercise's start image, or the configured one, on the image control.
void enable(ui::Control* control, bool on) {
    if (control) control->enabled = on;
}

void show(ui::Control* control, bool on) {
    if (control) control->visible = on;
}

}  // namespace

// 2 means never ask again: the option is unchecked and stored in the configuration, which is saved
// at once. Any nonzero value lets the following stop click pass the question.
void WorkoutRun::stopQuestionAnswer(int askValue) {
    askForStop = askValue;
    if (askValue == 2) {
        if (c.cbConfigAskForStop) c.cbConfigAskForStop->setChecked(false);
        form.configList.storeIntValue("AskForStop", 2);
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(nullptr);
    }
    btStopClick(c.btStop);
}

void WorkoutRun::runBtStopClickX(ui::Control* sender) {
    // The stop question: the run is paused first, the answer decides.
    if (exerciseDurationGoneReal > 10 && askForStop == 0 && !raceOpen()) {
        btPauseClick(c.btPause);
        form.showQuestion(
            translation::get(3116, "Do you really want to stop the workout or do you want to pause only?"), 100, 0);
        return;
    }
    mlog::info("btStopClickX");
    // A participant who was waiting for a group session leaves the waiting state first.
    if (form.gs && form.gs->isGroupSessionUserReady) {
        mlog::info("GroupSession: Stop with isGroupSessionUserReady");
        form.gs->isGroupSessionUserReady = false;
        mlog::info("begin: Stop for waiting to GroupSession");
        groupsession::of(form).participantStopsWaiting();
        mlog::info("end: Stop for waiting to GroupSession");
    }
    mlog::info("btStopClickX (1)");
    // While all devices are reconnected for a start, the stop ends that reconnect instead: no ride
    // is stopped, stop goes inactive and play is shown again.
    if (form.rideDisplay.startAfterReconnectAll == 1) {
        mlog::info("startAfterReconnectAll=1");
        form.connections.btConnectionsReconnectAllClick(c.btStop);
        enable(c.btStop, false);
        enable(c.rStop, false);
        setImage(c.btStop, "StopD");
        if (!raceOpen()) {
            setPlayButtons(true);
            setImage(c.btPlay, "PlayRound");
        }
        show(c.btPlay, true);
        show(c.rPlay, true);
        show(c.btPause, false);
        show(c.rPause, false);
        trainingDevicesCheckYet = false;
        mlog::info("enabledPlay (btStopClickX.startAfterReconnectAll = 1)");
        if (form.inFullscreenMode) form.settingsHelp.resetFullScreen();
        return;
    }
    mlog::info("startAfterReconnectAll<>1");
    // From here on the run ends; pause and stop go inactive at once.
    for (ui::Control* b : {static_cast<ui::Control*>(c.btPause), static_cast<ui::Control*>(c.btStop), c.rPause, c.rStop})
        enable(b, false);
    if (c.rCountdown && c.rCountdown->visible) {
        if (c.lCountdown) c.lCountdown->setText("");
        c.rCountdown->visible = false;
    }
    setImage(c.btStop, "StopD");
    for (ui::Image* image : c.btRiderPause) setImage(image, "PauseRoundG");
    // Forced SIM mode ends for both riders, and their mode buttons are redrawn.
    forceSIMMode1 = false;
    forceSIMMode2 = false;
    displayERGSIMButtons(1);
    displayERGSIMButtons(2);
    checkedProfiles = false;
    autoPauseForStart = false;
    // Setting the TTL to now lets the next-leg info expire at once.
    form.showNextInfoTTL = core::Clock::now();
    mlog::info("check Buttons");
    enabledWardButtons(false);
    if (auto* tab = dynamic_cast<ui::TextControl*>(c.tiExercises)) {
        tab->autoSize = true;
        tab->setText(translation::get(1542, "Workouts"));
    }
    mlog::info("Stop Exercise");
    form.rideDisplay.clearProgressLines();
    // Only riders with a set training are stopped; each first gets this run's planned seconds
    // added to its starting count.
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        const auto training = ride(r);
        if (!set || !training) continue;
        training->addExerciseDoneSeconds(r == 1 ? exerciseDoneStart1 : exerciseDoneStart2,
                                         exerciseDurationGonePlanned);
        training->stop(getWorkoutInfo());
    }
    mlog::info("Stopped training (0)");
    // The targets of the stopped ride leave the rings.
    for (TRiderGrid* grid : {&riderGrid1, &riderGrid2})
        for (ui::Control* target : {grid->lRiderBPMLap, grid->lRiderRPMLap, grid->lRiderWattLap})
            if (auto* label = dynamic_cast<ui::TextControl*>(target)) label->setText("");
    // Sequence and zoom of a course are kept in storeCurSeqNr and storeCurGPXZoom, -1 otherwise.
    if (hasCourse(curSeq)) {
        storeCurSeqNr = curSeqNr;
        storeCurGPXZoom = curGPXZoomIndex;
    } else {
        storeCurSeqNr = -1;
        storeCurGPXZoom = -1;
    }
    // Read here, before InitExercise, because the group session is told this position further
    // down; -1 means no group session.
    const double groupPosition = form.groupRemote.isGroupSession ? exerciseDurationGonePlanned.load() : -1.0;
    if (form.media.displayVideo2) form.media.clearImageFile();

    TExercise* exercise = form.workoutLibrary.exercise.get();
    // On a workout made on the fly, more than 10000 in durationBrutto on any set ride keeps it as
    // a workout; otherwise it is dropped.
    if (simpleExercise) {
        mlog::info("Stopped training (0e)");
        bool rodeLong = false;
        for (int r = 1; r <= 2; ++r) {
            const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
            const auto training = ride(r);
            if (set && training && training->durationBrutto > 10000) rodeLong = true;
        }
        if (rodeLong) {
            mlog::info("Stopped training (0f)");
            // The open leg ends where the rider stopped, rounded half to even.
            if (curLeg) curLeg->duration = core::roundHalfEvenInt(legDurationGone);
            mlog::info("Stopped training (0g)");
            if (exercise) {
                mlog::info("Stopped training (0h1)");
                // The comment field serves as the file name, split into name and path for saving.
                exercise->filename = exercise->comment;
                mlog::info("Stopped training (0h2)");
                form.workoutEditor.workoutSave->saveExercise(TFileUtils::removePath(exercise->filename),
                                                             TFileUtils::getPath(exercise->filename));
                mlog::info("Stopped training (0h3)");
            }
            mlog::info("Stopped training (0i)");
            for (int r = 1; r <= 2; ++r) {
                const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
                const auto training = ride(r);
                if (!set || !training) continue;
                mlog::info(r == 1 ? "Stopped training (0j)" : "Stopped training (0l)");
                // Each set ride takes the workout's file name.
                if (exercise) training->exerciseFilename = exercise->filename;
                mlog::info(r == 1 ? "Stopped training (0k)" : "Stopped training (0m)");
            }
            mlog::info("Stopped training (0n)");
            // From now on it counts as a normal workout, and the display is rebuilt for it.
            simpleExercise = false;
            form.resizeTimer1();
            form.arrangeRiderValueLabels();
            form.rideDisplay.showQuickPanel();
            form.rideDisplay.displayExercise(exercise, false);
        } else {
            mlog::info("Stopped training (0o)");
            // Too short: the workout is freed and workout "0" is read in its place.
            form.workoutLibrary.freeExercise();
            mlog::info("Stopped training (0q)");
            form.workoutLibrary.readExercise("0", false, false, false, false, false);
            mlog::info("Stopped training (0r)");
        }
    }
    mlog::info("Stopped training (1)");
    InitExercise();
    setClock(false);

    // counter marks how far the block got, for the error log.
    int counter = 0;
    try {
        showStartPicture();
        counter = 5;
        mlog::info("Stopped training (2)");
        counter = 6;
        form.changeIdleMode(false);
        trainingDevicesCheckYet = false;
        form.rideDisplay.displayLegTimes();
        form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, false, false, false, false);
        if (!raceOpen()) setPlayButtons(true);
        show(c.rPlay, true);
        show(c.rPause, false);
        mlog::info("enabledPlay (btStopClickX)");
        form.media.pausePlayer(sender);
        form.media.mediaIndex = -1;
        form.media.hideMediaControl(0, false);
        mlog::info("Stopped Exercise");
        if (form.toolTimer) mlog::info("Timer-Interval: " + std::to_string(form.toolTimer->interval.load()));
        if (form.performanceInfo) mlog::info(form.performanceInfo->getOutput(core::fileFormatSettings()));
        // Controls disabled during training are enabled again and their list cleared.
        if (form.disableDuringTraining) {
            mlog::info("Enabled some buttons again " + std::to_string(form.disableDuringTraining->count()));
            form.disableDuringTraining->enableAllAndClear();
        }
        // Enables the editor images iEditorS1 to iEditorS6.
        for (int i = 1; i <= 6; ++i) enable(form.findChild("iEditorS" + std::to_string(i)), true);
        // In a group session the stop position is reported; the host resets ready and started,
        // while a participant marks the session to be prepared again.
        if (groupPosition > -1) {
            counter = 7;
            mlog::info("begin: Stop for GroupSession");
            if (form.gs) groupsession::of(form).stopped(groupPosition);
            if (form.groupRemote.isGroupSessionHost) {
                if (form.gs) {
                    form.gs->isGroupSessionHostReady = false;
                    form.gs->isGroupSessionStarted = false;
                }
            } else {
                redoPrepareGroupSession = true;
            }
            mlog::info("end: Stop for GroupSession");
        }
    } catch (const std::exception& e) {
        mlog::info("btStopClickX-Error " + std::to_string(counter) + ": " + e.what());
    }
    if (form.inFullscreenMode) form.settingsHelp.resetFullScreen();
    // The rides go to storing.
    if (raceOpen()) {
        form.groupRemote.setGroupSession(false, form.groupRemote.isGroupSessionHost);
        if (form.groupRemote.isGroupSessionHost) {
            form.groupRemote.showEventForm();
        } else {
            form.rideHistory.storeTrainingsOnExit(true, false, false);
        }
    } else {
        form.rideHistory.storeTraining();
    }
}

// The exercise's own start image takes precedence over the configured StartPicture, whose default
// is images\Pedalzon.jpg under the app path. A missing file of either kind shows nothing.
void WorkoutRun::showStartPicture() {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    std::string path;
    std::string line;
    if (exercise && !exercise->startImage.empty()) {
        path = TFileUtils::adjustFilenameToOS(exercise->startImage);
        if (!std::filesystem::exists(path)) {
            mlog::info("Exercises image file not existing: " + path);
            return;
        }
        line = "Display image[1]: " + path;
    } else {
        const std::string setting =
            form.configList.getStringValue("StartPicture", form.appPath + "images\\Pedalzon.jpg");
        path = TFileUtils::adjustFilenameToOS(setting);
        if (!std::filesystem::exists(path)) {
            // With entries in either playlist, the missing picture still counts as the first real
            // image loaded.
            if (playListCount > 0 || playList2Count > 0) form.media.firstRealImageLoaded = true;
            return;
        }
        line = "Display image[1²]: " + path;
    }
    mlog::info(line);
    // Without an image control or a readable file the picture stays as it was.
    auto* image = dynamic_cast<ui::ImageControl*>(c.ImageControl);
    if (!image) return;
    auto picture = ui::Bitmap::load(path);
    if (!picture) {
        mlog::info("Exercises image file not readable: " + path);
        return;
    }
    // The loaded bitmap replaces the control's picture; the image flags are set only after a
    // successful load.
    image->bitmap = std::make_shared<ui::Bitmap>(std::move(*picture));
    form.media.firstRealImageLoaded = true;
    image->visible = true;
    form.media.displayImage = true;
}
