// The start of a workout run: the Play button, the start sequence with its questions and
// waits, the start or resume of each rider's ride with its crash journal, and the play
// controls once the clock runs.

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/CrashResume.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"

namespace {

// A null check box counts as unchecked, so optional controls that are absent read as off.
bool isChecked(const ui::CheckBox* box) { return box && box->isChecked(); }

// Null controls are skipped, so callers may pass controls that this layout lacks.
void enable(ui::Control* control, bool on) {
    if (control) control->enabled = on;
}

void show(ui::Control* control, bool on) {
    if (control) control->visible = on;
}

// Only ASCII letters are lowered and all other bytes pass through unchanged, so "MTB" becomes
// "mtb". The sport type checks use this to compare without regard to case.
std::string lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

}  // namespace

// A non-empty race code means a race event; several branches below then leave the play, pause and
// stop controls as they are instead of re-enabling them.
bool WorkoutRun::raceOpen() const { return !form.groupRemote.eventRaceCode.empty(); }

// True for a member of a group session who is not its host.
bool WorkoutRun::groupParticipant() const {
    return form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost;
}

// True when either the panel or the rectangle of the second rider is visible.
bool WorkoutRun::twoRidersShown() const {
    return (c.pRider[1] && c.pRider[1]->visible) || (c.rRider[1] && c.rRider[1]->visible);
}

// A missing button reads as "||". The start treats that as not paused on the rider's own button,
// and the pause images treat it as not ">>".
std::string WorkoutRun::riderPlayCaption(int rider) const {
    const ui::TextControl* button = c.btRiderPlay[rider - 1];
    return button ? button->text : "||";
}

void WorkoutRun::setClock(bool on) {
    form.exerciseTimerEnabled = on;
}

void WorkoutRun::setPlayButtons(bool playEnabled) {
    enable(c.btPlay, playEnabled);
    enable(c.rPlay, playEnabled);
}

void WorkoutRun::runHideNextLegInfo() {
    for (ui::TextControl* label : c.lNextInfo)
        if (label) label->setText("");
}

// The countdown panel and its label take the given width, and the panel is centred over the
// exercise panel when that panel exists. For example, an exercise panel at x 100 with width 400
// and a countdown width of 120 gives x = 100 + (400 - 120) / 2 = 240. Without a countdown panel,
// nothing happens.
void WorkoutRun::runShowCountdown(float width) {
    if (!c.rCountdown) return;
    c.rCountdown->setSize(width, c.rCountdown->height);
    if (c.lCountdown) c.lCountdown->setSize(width, c.lCountdown->height);
    if (c.rExercise)
        c.rCountdown->setPosition(c.rExercise->x + (c.rExercise->width - c.rCountdown->width) / 2, c.rCountdown->y);
    c.rCountdown->visible = true;
    c.rCountdown->bringToFront();
}

void WorkoutRun::runBtPlayClickX(ui::Control* sender) {
    GroupRemote& group = form.groupRemote;
    // A pending re-preparation of the group session runs once, before any other check, and its
    // flag is cleared first.
    if (redoPrepareGroupSession) {
        redoPrepareGroupSession = false;
        group.prepareGroupSessionX(false);
    }
    // While the group session still asks to be prepared, the click does nothing.
    if (form.gs && form.gs->checkForGroupSession) {
        mlog::info("Need to prepare GroupSession First");
        return;
    }
    const auto r1 = ride(1);
    const auto r2 = ride(2);
    // A group participant with a paused ride only resumes the paused riders through their own play
    // actions. This skips the whole start sequence and puts the controls into the running state,
    // with Pause left disabled during a race.
    if (groupParticipant() &&
        ((trainingRider1Set && r1 && r1->isPause) || (trainingRider2Set && r2 && r2->isPause))) {
        if (trainingRider1Set && r1 && r1->isPause) doRiderPlay1();
        if (trainingRider2Set && r2 && r2->isPause) doRiderPlay2();
        setPlayButtons(false);
        enable(c.btPause, true);
        enable(c.btStop, true);
        enable(c.rStop, true);
        if (!raceOpen()) enable(c.rPause, true);
        setImage(c.btStop, "StopA");
        show(c.rPlay, false);
        show(c.rPause, true);
        mlog::info("disabledPlay (btPlayClickX)");
        return;
    }
    // The reset of modalResultGiven to -1 lets the start checks run. The checkPreRestart flag arms
    // the treadmill countdown further down.
    form.modalResultGiven = -1;
    checkPreRestart = true;
    autoPauseForStart = false;
    if (c.mNextInfo && c.mNextInfo->visible) c.mNextInfo->visible = false;
    btPlayClickInner(sender);
}

void WorkoutRun::runBtPlayClickInner(ui::Control* sender) {
    mlog::info("Start Play " + std::to_string(form.modalResultGiven) + " " + TStringUtils::BoolToStr(checkedProfiles));
    form.showActionArea("");
    TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool active1 = isChecked(c.cbConnectionsRider[0]);
    const bool active2 = isChecked(c.cbConnectionsRider[1]);

    // 2. Riders.
    if (!checkedProfiles) {
        checkedProfiles = true;
        if (form.riderList && form.riderList->count() > 0 && !active1 && !active2) {
            const int followUp = form.riderList->count() > 1 ? 103 : 102;
            form.showQuestion(translation::get(3119, "Do you want to start the workout without any activated user?"),
                              followUp, followUp);
            return;
        }
    }
    // 3. Sport type.
    if (exercise) {
        // An empty sport type is filled from the rider first, so the checks below compare a real
        // value.
        if (exercise->sportType.empty()) form.workoutEditor.workoutSave->setExerciseSportFromRider(exercise);
        // "all", in any case, skips the check. A bike exercise needs each activated rider to be a
        // bike rider. Any other exercise needs each activated rider's type to match without regard
        // to case, so "Run" matches "run". Inactive riders are null and are skipped.
        if (lower(exercise->sportType) != "all") {
            const TRider* riders[2] = {active1 ? rider1 : nullptr, active2 ? rider2 : nullptr};
            if (exercise->isBike()) {
                for (const TRider* r : riders) {
                    if (r && !r->isBike()) {
                        form.showInfo(translation::get(3141, "You need to activate first a bike user profile (Road, "
                                                             "MTB, Triathlon) to start this workout."),
                                      mtError);
                        return;
                    }
                }
            } else {
                for (const TRider* r : riders) {
                    if (r && lower(r->typeStr) != lower(exercise->sportType)) {
                        form.showInfo(translation::get(3142, "You need to activate first a") + " " +
                                          exercise->sportType + " " +
                                          translation::get(3143, "-user profile to start this workout."),
                                      mtError);
                        return;
                    }
                }
            }
        }
    }
    // 4. Preview.
    if (previewUsed) {
        previewUsed = false;
        form.media.resetMediaPlayer();
    }
    // 5. Play button.
    const auto r1 = ride(1);
    const auto r2 = ride(2);
    // At least one ride must be set, and each set ride must be paused or absent. For example,
    // rider 1 set and paused with rider 2 unset gives true. A group participant in that state
    // keeps Play enabled.
    const bool allPaused = (!trainingRider1Set || !r1 || r1->isPause) && (!trainingRider2Set || !r2 || r2->isPause) &&
                           (trainingRider1Set || trainingRider2Set);
    if (!(groupParticipant() && allPaused)) {
        setPlayButtons(false);
        mlog::info("disabledPlay (btPlayClickInner)");
    }
    // 6.
    for (ui::TextControl* b : c.btRiderPlay) enable(b, false);
    form.rideDisplay.startAfterReconnectAll = 0;
    // 7. Start checks.
    if (form.modalResultGiven == -1 && !checkStartPossible().value_or(true)) {
        mlog::info("Can't start Play");
        // In a race the controls stay disabled after a failed check.
        if (!raceOpen()) {
            setPlayButtons(true);
            show(c.rPlay, true);
            show(c.rPause, false);
            for (ui::TextControl* b : c.btRiderPlay) enable(b, true);
            mlog::info("enabledPlay (btPlayClickInner)");
        }
        return;
    }
    // 8. Course durations.
    const bool course = exercise && exercise->containsGPXParts();
    // A course whose GPX mode is still undecided (negative) asks the rider, unless a group session
    // is open. A group session forces fixed durations (0) instead. The sequence stops here
    // whenever the question is shown.
    if (course && useOfGPXData < 0 && !form.groupRemote.isGroupSession) {
        if (askGPXDurationMode()) return;
    } else {
        form.rideDisplay.setDisplayIntervals(form.media.playlistHasVideo().value_or(false));
        if (form.groupRemote.isGroupSession && course) {
            useOfGPXData = 0;
            hideNextLegInfo();
        }
        // Without dynamic GPX durations, the speed-change image and the dynamic video speed box
        // are switched off.
        if (!course || useOfGPXData == 0) {
            form.media.activateImageForSpeedChanges(false);
            show(c.cbPlayDynamicVideoSpeed, false);
        }
    }
    // 9. First pedal strokes.
    if (!checkAutoPauseForStart().value_or(true)) {
        if (!raceOpen()) {
            enable(c.rStop, true);
            enable(c.btStop, true);
            setImage(c.btStop, "StopA");
        }
        mlog::info("Can't start Play because no power values");
        return;
    }
    // 10. Group session: waits that come with the group session.
    if (form.gs && groupParticipant() && form.gs->hostSessionStatus() != 3 &&
        !form.gs->isGroupSessionStarted) {
        form.gs->isGroupSessionUserReady = true;
        if (c.lCountdown) c.lCountdown->setText(translation::get(1402, "Wait"));
        showCountdown(240);
        if (!raceOpen()) {
            setPlayButtons(false);
            enable(c.btStop, true);
            enable(c.rStop, true);
            setImage(c.btStop, "StopA");
        }
        mlog::info("begin: wait for started GroupSession (Play disabled)");
        groupsession::of(form).participantWaits();
        mlog::info("end: wait for started GroupSession");
        return;
    }
    // A host who has not confirmed that everyone is ready gets the question, and the sequence
    // stops there.
    if (form.gs && form.groupRemote.isGroupSessionHost && !form.gs->isGroupSessionStarted) {
        form.gs->isGroupSessionUserReady = true;
        if (!form.gs->isGroupSessionHostReady) {
            form.showQuestion(translation::get(3055, "You are the host of a group workout. Are all user ready to "
                                                     "start?|The workout will start in 10 seconds then."),
                              48, 48);
            return;
        }
    }
    // 11. The start proper: the ANT+ receiver again when it knows a strap it has not heard.
    if (const TAntPlusConnector* ant = form.antPlusConnector.get();
        ant && ((ant->hasHRMRider1ID() && !ant->isHRMRider1Connected()) ||
                (ant->hasHRMRider2ID() && !ant->isHRMRider2Connected()))) {
        mlog::connectionsInfo("startOrResetAntPlus (7)");
        form.sensorIntake.startOrResetAntPlus();
    }
    // The -1 reset comes after all questions, so a later start runs the start checks again.
    form.modalResultGiven = -1;
    // 13. Free training: its name and the file it is saved under.
    const TDateTime now = core::Clock::now();
    if (simpleExercise && exercise) {
        // The digits keep the stamp without '-', ':' and spaces, so "yyyy-mm-dd hh:nn" becomes the
        // twelve digits "yyyymmddhhnn" for the file name.
        const std::string stamp = core::formatDateTime("yyyy-mm-dd hh:nn", now, core::fileFormatSettings());
        std::string digits;
        for (char ch : stamp)
            if (ch != '-' && ch != ':' && ch != ' ') digits += ch;
        if (auto* name = form.findChildAs<ui::TextControl>("eEditorName")) {
            const auto* free = form.findChildAs<ui::TextControl>("btWizardOpenFreeTraining");
            // The caption of the wizard's free-training button names the workout, and "Free
            // Training" stands in when that button is absent.
            name->setText((free ? free->text : std::string("Free Training")) + " " + stamp);
        }
        std::string folder;
        if (const auto* edit = form.findChildAs<ui::Edit>("eConfigMyExerciseDirectory")) folder = edit->text;
        // A backslash is added only when the folder lacks a trailing separator. An empty folder
        // leaves a bare file name.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += "\\";
        exercise->comment = folder + "FreeTraining_" + digits + ".pdzx";
    } else if (exercise && !exercise->filename.empty() &&
               std::filesystem::exists(TFileUtils::adjustFilenameToOS(exercise->filename))) {
        // 14. A workout file is remembered, unless its name begins with Q.
        const std::string name = TFileUtils::removePath(exercise->filename);
        if (name.empty() || (name[0] != 'q' && name[0] != 'Q'))
            form.configList.storeStringValue("ExerciseName", exercise->name);
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.saveOpenSettings(nullptr);
    }
    // 16.
    if (!form.runDisplay && isChecked(c.cbSync) && sender == c.btPlay) form.media.startPlayer(sender);
    // 17. Rides.
    mlog::info("Start/Resume Training");
    initTrainings(sender);
    // This is read after initTrainings, so it sees the rides as initTrainings leaves them. It is
    // true when any set ride has not started yet.
    const bool firstStart = (trainingRider1Set && ride(1) && !ride(1)->isStarted) ||
                            (trainingRider2Set && ride(2) && !ride(2)->isStarted);
    // 20. Lost devices are reconnected.
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) {
        // The reconnect runs as a user click, with the button as sender, on a first start or when
        // the BLE pre-search is disabled. Otherwise it runs with no sender.
        if (const std::int32_t lost = manager->isReconnectSome(); lost > 0) {
            mlog::connectionsInfo("Try to reconnect for " + std::to_string(lost) + " devices");
            const auto* noPreSearch = form.findChildAs<ui::CheckBox>("cbConfigDisablePreBLESearch");
            const bool asUser = firstStart || (noPreSearch && noPreSearch->isChecked());
            form.connections.btReconnectSomeClick(asUser ? form.findChild("btReconnectSome") : nullptr);
        }
    }
    // 21. Controls locked while riding.
    if (TDisableDuringTraining* locked = form.disableDuringTraining.get()) {
        // A non-empty list means a resume: the controls were locked at the first start and stay
        // locked. The profiles grid also reads a non-empty list as a ride in progress.
        if (locked->count() > 0) {
            mlog::info("Resume of exercise (disabled buttons " + std::to_string(locked->count()) + ")");
        } else {
            for (const char* name : lockedWhileRiding()) {
                if (ui::Control* control = form.findChild(name)) locked->add(control);
            }
            locked->disableAll();
            mlog::info("Start of exercise (disable some buttons " + std::to_string(locked->count()) + ")");
        }
    }
    // 22. Auto pause.
    autoPause = autoPauseEnter = autoPauseContinued = false;
    autoPause1 = autoPauseEnter1 = autoPauseContinued1 = false;
    autoPause2 = autoPauseEnter2 = autoPauseContinued2 = false;
    nextAutoPauseCheck = now + 4000.0 / core::kMSecsPerDay;
    // 24.
    if (form.trainingDisplayCache) form.trainingDisplayCache->emptyCache();
    // 25. Treadmill countdown.
    if (form.runDisplay) {
        if (checkPreRestart) {
            checkPreRestart = false;
            if ((trainingRider1Set && trainer(1)) || (trainingRider2Set && trainer(2))) {
                inPreRestartPhase1 = true;
                inPreRestartPhase2 = false;
                inPreRestartPhase1End = now + 3000.0 / core::kMSecsPerDay;
                inPreRestartPhase2End = now + 10000.0 / core::kMSecsPerDay;
                if (c.mNextInfo) c.mNextInfo->visible = false;
                showCountdown(120);
                if (c.lCountdown) c.lCountdown->setText("10");
                return;
            }
        } else if (inPreRestartPhase2) {
            inPreRestartPhase2 = false;
            if (c.lCountdown) c.lCountdown->setText("");
            show(c.rCountdown, false);
        }
        nextCheckRunDisplay = now + 10000.0 / core::kMSecsPerDay;
        if (isChecked(c.cbSync) && sender == c.btPlay) form.media.startPlayer(sender);
    }
    // 27.
    lastTrainingValueCombinationX = now;
    mlog::info("PlayInner: trainingRiderXSet");
    // 28, 29.
    for (int r = 1; r <= 2; ++r) {
        // Each rider's training button is enabled only for a set ride, and its font colour is
        // reset for both riders.
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        if (ui::TextControl* button = c.rbTrainingRider[r - 1]) {
            button->enabled = set;
            button->textSettings.fontColor = 0xFFFFFFFF;
        }
        if (!set) continue;
        mlog::info("PlayInner: trainingRider" + std::to_string(r) + "Set");
        startRide(r, firstStart);
    }
    // 30.
    mlog::info("PlayInner: display RB-Training");
    form.rideHistory.displayRBTraining(4);
    mlog::info("PlayInner: Reset Wizard-Open-Last");
    resetWizardOpenLast();
    mlog::info("PlayInner: initPlay");
    initPlay();
    // A ramp leg, whose start and end ratios differ, records now as the time of its last wattage
    // change.
    if (curLeg && curLeg->levelRatio != curLeg->levelRatioEnd) lastChangeWattForRamp = now;
    // 31. The ride result page while riding.
    if (form.maximized && c.tiTrainings && playListCount == 0 && playList2Count == 0 && (active1 || active2))
        form.rideHistory.tiTrainingsClick(c.tiTrainings);
    // 32. Rider play buttons.
    for (int r = 1; r <= 2; ++r) {
        const auto training = ride(r);
        // Rider 1 rides alone when the second rider is not shown. Rider 2 rides alone when the
        // first rider's panel is not shown. Only a rider who is alone, started and not paused gets
        // the playing look.
        const bool alone = r == 1 ? !twoRidersShown() : !(c.pRider[0] && c.pRider[0]->visible) &&
                                                             !(c.rRider[0] && c.rRider[0]->visible);
        if (alone && training && training->isStarted && !training->isPause) setRiderPlayLook(r, true);
        enable(c.btRiderPlay[r - 1], true);
        enable(c.btRiderPause[r - 1], true);
    }
    resetWattButtons();
    // 33. Group host: the session start is written by the group session.
    mlog::info("PlayInner: check isGroupSessionHost");
    // The host's ready flag is cleared before hostStarted runs.
    if (form.gs && form.groupRemote.isGroupSessionHost) {
        form.gs->isGroupSessionUserReady = false;
        mlog::info("begin: start GroupSession");
        groupsession::of(form).hostStarted();
        mlog::info("begin: end GroupSession");
    }
    // 34. Closing steps.
    if (auto* tab = dynamic_cast<ui::TextControl*>(c.tiExercises)) tab->setText("");
    // A rider forced into SIM mode whose ride is not in it yet gets the ERG/SIM toggle clicked
    // once.
    for (int r = 1; r <= 2; ++r) {
        const auto training = ride(r);
        const bool force = r == 1 ? forceSIMMode1 : forceSIMMode2;
        if (training && force && !training->forceSimMode) (r == 1 ? btRider1ERGSIMClick : btRider2ERGSIMClick)(nullptr);
    }
    // On a first start without a course, the next-leg info shows for 10 seconds. Without a pending
    // skip, the media is synced to the exercise.
    if (firstStart) {
        if (!hasCourse(curSeq)) {
            form.showNextInfoTTL = now + 10000.0 / core::kMSecsPerDay;
            displayNextInfo(curSeqNr, curLegNr, curLoopNr);
        }
        if (skipCurSeqNr <= 0) {
            curGpxDiff2 = skipCurGPXTime;
            form.media.syncExercise(true, false);
        }
    }
    mlog::info("Finish Start Play");
}

namespace {

// Returns an empty string when the edit is absent.
std::string editText(const TPedalzonF& form, const char* name) {
    const auto* edit = form.findChildAs<ui::Edit>(name);
    return edit ? edit->text : std::string();
}

}  // namespace

// A paused ride is resumed, possibly from a crash. A ride whose own button does not read "||" is
// paused. Any other ride starts fresh with a crash journal.
void WorkoutRun::startRide(int r, bool firstStart) {
    const std::string trainingsFolder = editText(form, "eConfigMyTrainingsDirectory");
    const auto training = ride(r);
    if (!training) return;
    const std::string n = std::to_string(r);
    ui::TextControl* own = c.btRiderPlay[r - 1];
    const bool ownVisible = own && own->visible;
    // A rider paused through its own play button, or a group participant, whose caption is not
    // "||" stays paused while the others resume.
    const bool pausedAlone = (ownVisible || groupParticipant()) && riderPlayCaption(r) != "||";
    double& doneStart = r == 1 ? exerciseDoneStart1 : exerciseDoneStart2;
    if (training->isPause) {
        mlog::info("PlayInner: TrainingRider" + n + ".isPause");
        if (pausedAlone) return;
        // A crashed ride gets the current trainer and power devices before resume, and then its
        // targets are set again.
        const bool crashed = training->isCrashed;
        if (crashed) {
            training->setTrainerDevice(trainer(r));
            training->setPowerDevice(r == 1 ? form.sensorIntake.power1BLEDevice.load()
                                            : form.sensorIntake.power2BLEDevice.load());
        }
        training->resume(getWorkoutInfo(), crashed);
        doneStart = exerciseDurationGonePlanned;
        if (crashed) {
            setTargetValues(r == 1 ? riderGrid1 : riderGrid2, training, curLeg, r == 1 ? ftp1 : ftp2,
                            r == 1 ? ftp1s : ftp2s, r == 1 ? ftp1m : ftp2m, r == 1 ? maxBPM1 : maxBPM2, false, true,
                            hasCourse(curSeq), r == 1 ? forceSIMMode1 : forceSIMMode2);
            // The leg display, progress line and playlist position are renewed by rider 1. Rider 2
            // renews them when rider 1 is not set or when its training view is selected.
            const bool renew = r == 1 || !trainingRider1Set ||
                               (c.rbTrainingRiderX[1] && c.rbTrainingRiderX[1]->isChecked());
            if (renew) {
                form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, false, false, false,
                                                false);
                form.rideDisplay.displayLegInfo(nextSeqNr, nextLoopNr, nextLegNr, false, true, false, false, false,
                                                false);
                exerciseDoneStart = exerciseDurationGonePlanned;
                form.rideDisplay.createProgressLine();
                CrashResume(form).seekPlaylistToWorkoutTime(false);
                CrashResume(form).seekPlaylistToWorkoutTime(true);
            }
            // The crash flag is cleared, so a later resume takes the plain path.
            training->isCrashed = false;
        }
        return;
    }
    mlog::info("PlayInner: freeLoadedTraining");
    form.rideHistory.freeLoadTraining();
    mlog::info("PlayInner: TrainingRider" + n + ".isPause");
    // A ride that is not paused but whose own button does not read "||" is paused instead of
    // started.
    if (ownVisible && riderPlayCaption(r) != "||") {
        training->pause(getWorkoutInfo());
        return;
    }
    mlog::info("PlayInner: TrainingRider" + n + ".Start");
    training->start(0, false);
    mlog::info("PlayInner: TrainingRider" + n + ".Started");
    form.workoutEditor.workoutSave->storeExercise();
    mlog::info("PlayInner: checkforWriteCrashFile");
    form.rideHistory.watchJournal(*training);
    // A crash file that cannot be created turns crash writing off and shows a notice. The ride
    // still goes on.
    try {
        doWriteCrashFile = training->initCrashFile(
            doCrashFileStoring, simpleExercise, trainingsFolder,
            useOfGPXData, getWorkoutInfo(), form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
    } catch (const std::exception& e) {
        mlog::info(std::string("Cannot create Crash-File: ") + e.what());
        form.showNotice(translation::get(2530, "Cannot create the Crash-Log:") + " " + e.what());
        doWriteCrashFile = false;
    }
    if (doWriteCrashFile) {
        mlog::info("PlayInner: doWriteCrashFile");
        // The next crash write falls 60 seconds from now. The GPX distance is added only once a
        // GPX mode is decided (0 or more).
        nextCrashFileWrite = core::Clock::now() + 60000.0 / core::kMSecsPerDay;
        if (useOfGPXData >= 0) training->addGPXDistanceToCrashFile(curDistance);
        mlog::info("PlayInner: didWriteCrashFile");
    }
    // The planned time already gone is the offset only on a first start without a pending skip;
    // otherwise the offset is 0. Rider 2 sets the shared start, and redisplays the exercise, only
    // when rider 1 is not set.
    const double start = firstStart && skipCurSeqNr <= 0 ? exerciseDurationGonePlanned.load() : 0.0;
    doneStart = start;
    if (r == 1) {
        exerciseDoneStart = start;
    } else if (!trainingRider1Set) {
        form.rideDisplay.displayExercise(form.workoutLibrary.exercise.get(), false);
        exerciseDoneStart = exerciseDoneStart2;
    }
    mlog::info("PlayInner: createDoneLine");
    form.rideDisplay.createProgressLine();
}

// Returns true when a question was shown: code 25 with both power meters connected, 24 with one.
// With none connected, fixed durations (0) are chosen, the displays are set up, and false lets the
// caller go on.
bool WorkoutRun::askGPXDurationMode() {
    const auto p1 = form.sensorIntake.power1BLEDevice.load();
    const auto p2 = form.sensorIntake.power2BLEDevice.load();
    const bool c1 = p1 && p1->isConnected();
    const bool c2 = p2 && p2->isConnected();
    const std::string text = translation::get(
        3025,
        "Pass GPX-Parts with fix duration or dynamic duration adjusted to your speed?||Info:|Dynamic duration -> You "
        "can upload not only the pure training result but also the gpx-track to "
        "Strava/GarminConnect/TrainingPeaks/...");
    if (c1 && c2) {
        form.showQuestion(text, 25, 25);
        return true;
    }
    if (c1 || c2) {
        form.showQuestion(text, 24, 24);
        return true;
    }
    useOfGPXData = 0;
    hideNextLegInfo();
    form.rideDisplay.riderGridDisplayEnabled = true;
    form.rideDisplay.setDisplayIntervals(form.media.playlistHasVideo().value_or(false));
    form.media.activateImageForSpeedChanges(false);
    show(c.cbPlayDynamicVideoSpeed, false);
    return false;
}

void WorkoutRun::runInitPlay() {
    const TDateTime now = core::Clock::now();
    lastStepTimer = now;
    form.changeIdleMode(true);
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool distanceLegs = exercise && exercise->containsTargetDistance();
    // The compressed view is used unless a leg has a target distance.
    form.displayTrainingInCompressedView = !distanceLegs;
    setClock(true);
    // 2. Arrows.
    if (form.runDisplay) {
        for (int r = 1; r <= 2; ++r) {
            const bool has = trainer(r) != nullptr;
            for (ui::Control* b : {r == 1 ? c.btWattMinus1 : c.btWattMinus2, r == 1 ? c.btWattPlus1 : c.btWattPlus2})
                enable(b, has);
            const char* names[4] = {"WattPP", "WattP", "WattM", "WattMM"};
            for (int k = 0; k < 4; ++k) {
                enable(c.riderArrows[r - 1][k], has);
                setImage(c.riderArrows[r - 1][k], std::string(names[k]) + (has ? "" : "G"));
            }
        }
    } else if (!c.pQuick || c.pQuick->enabled) {
        setRiderArrows(true);
    }
    // 3.
    const auto* showAll = dynamic_cast<ui::CheckBox*>(form.findChild("cbConfigShowAllControls"));
    form.arrangePlayButtons(isChecked(showAll));
    // 4. Step controls.
    if (simpleExercise || groupParticipant() || raceOpen()) {
        enabledWardButtons(false);
    } else {
        for (ui::Control* b : {static_cast<ui::Control*>(c.btBackward), c.rBackward,
                               static_cast<ui::Control*>(c.btForward), c.rForward})
            enable(b, !distanceLegs);
        setImage(c.btBackward, distanceLegs ? "BackwardD" : "BackwardA");
        setImage(c.btForward, distanceLegs ? "ForwardD" : "ForwardA");
        for (ui::Control* b : {static_cast<ui::Control*>(c.btStepBackward), c.rStepBackward,
                               static_cast<ui::Control*>(c.btStepForward), c.rStepForward})
            enable(b, true);
        setImage(c.btStepBackward, "StepBackwardA");
        setImage(c.btStepForward, "StepForwardA");
    }
    // 5.
    const auto r1 = ride(1);
    const auto r2 = ride(2);
    // A group participant with nobody riding keeps Play enabled.
    const bool someoneRides = (r1 && r1->isStarted && !r1->isPause) || (r2 && r2->isStarted && !r2->isPause);
    if (!(groupParticipant() && !someoneRides)) {
        setPlayButtons(false);
        enable(c.btPause, true);
        enable(c.rPause, true);
        show(c.rPlay, false);
        show(c.rPause, true);
        mlog::info("disabledPlay (initPlay)");
    }
    // 6.
    if (raceOpen()) {
        // In a race, a role below 1 keeps Stop usable. Any other role has Play, Pause and Stop
        // disabled with grey images. Pause is disabled for every role.
        if (form.groupRemote.myRole < 1) {
            setImage(c.btPlay, "PlayRound");
            enable(c.btStop, true);
            enable(c.rStop, true);
            setImage(c.btStop, "StopA");
        } else {
            enable(c.rPlay, false);
            enable(c.btPause, false);
            enable(c.btStop, false);
            enable(c.rStop, false);
            setImage(c.btPlay, "PlayRoundG");
            setImage(c.btStop, "StopD");
        }
        enable(c.rPause, false);
        setImage(c.btPause, "PlayRoundG");
    } else {
        // A rider whose caption is ">>" gets the play image on its pause button; any other caption
        // gets the pause image.
        for (int r = 1; r <= 2; ++r)
            setImage(c.btRiderPause[r - 1], riderPlayCaption(r) != ">>" ? "PauseRound" : "PlayRound");
        setImage(c.btPause, "PauseRound");
        setImage(c.btPlay, "PlayRound");
        enable(c.btStop, true);
        enable(c.rStop, true);
        setImage(c.btStop, "StopA");
    }
}
