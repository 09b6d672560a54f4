// The end of a workout that has run its course: the rides stop, the run and the play
// controls are reset, the course resume keys are cleared and the rides go to storage.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

void WorkoutRun::runFinishExercise() {
    mlog::info("finishExercise");
    Media& media = form.media;
    // Each media group ends its playlist. Index 0 is used when a first image, video or audio
    // display is on, and index 1 when a second image or video display is on.
    if (media.displayImage || media.displayVideo || media.displayAudio) media.playlistEndReached(0);
    if (media.displayImage2 || media.displayVideo2) media.playlistEndReached(1);
    if (c.rGPXZoom && c.rGPXZoom->visible) form.rideDisplay.rGPXZoomClick(c.rGPXZoom);

    // A rider is stopped only if its set flag is on and it still has a ride. Each stopped rider is
    // credited with the planned seconds gone since its own start mark.
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        auto training = ride(r);
        if (!set || !training) continue;
        training->stop(getWorkoutInfo());
        training->addExerciseDoneSeconds(r == 1 ? exerciseDoneStart1 : exerciseDoneStart2, exerciseDurationGonePlanned);
    }

    GroupRemote& group = form.groupRemote;
    // Both durations are read before a plain member leaves the session and before InitExercise
    // runs. A value of -1 marks a role not held, and the report further down is sent only when
    // either value is above -1.
    const double hostDuration = group.isGroupSessionHost ? exerciseDurationGonePlanned.load() : -1.0;
    const double memberDuration = group.isGroupSession ? exerciseDurationGonePlanned.load() : -1.0;
    if (group.isGroupSession && !group.isGroupSessionHost && !group.isDisplayRaceBackground)
        form.groupRemote.setGroupSession(false, false);

    form.rideDisplay.clearProgressLines();
    checkedProfiles = false;
    form.exerciseTimerEnabled = false;
    // The clocks are put at their end: time gone equals the full duration and nothing is left to
    // rest.
    exerciseDurationGoneReal = exerciseDurationReal;
    exerciseDurationRest = 0;
    legDurationGone = legDuration;
    legDurationGoneReal = legDuration;
    legDurationRest = 0;
    trainingDevicesCheckYet = false;

    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // The course resume keys are cleared, and the config saved at once, only when the workout has
    // course parts and a course key is still stored.
    if (exercise && exercise->containsGPXParts() && !form.configList.getStringValue("GPXWorkout", "").empty()) {
        form.configList.storeStringValue("GPXWorkout", "");
        form.configList.storeStringValue("GPXWorkoutName", "");
        form.configList.storeIntValue("GPXWorkoutSeq", -1);
        form.configList.storeIntValue("GPXWorkoutGPX", -1);
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(nullptr);
    }

    InitExercise();

    const bool race = !group.eventRaceCode.empty();
    // During a race (an event race code is set) play stays disabled, though the play radio is
    // still made visible below.
    if (!race) {
        if (c.btPlay) c.btPlay->enabled = true;
        if (c.rPlay) c.rPlay->enabled = true;
    }
    if (c.rPlay) c.rPlay->visible = true;
    if (c.rPause) {
        c.rPause->visible = false;
        c.rPause->enabled = false;
    }
    if (c.btPause) c.btPause->enabled = false;
    if (c.btStop) c.btStop->enabled = false;
    if (c.rStop) c.rStop->enabled = false;
    setImage(c.btStop, "StopD");
    enabledWardButtons(false);
    if (auto* tab = dynamic_cast<ui::TextControl*>(c.tiExercises)) tab->setText(translation::get(1542, "Workouts"));
    mlog::info("enabledPlay (finishExercise)");

    if (hostDuration > -1 || memberDuration > -1) group.reportExerciseFinished(hostDuration, memberDuration);
    form.changeIdleMode(false);
    if (form.inFullscreenMode && !race) form.settingsHelp.resetFullScreen();
    // A race background session stores its trainings through the exit path; every other run stores
    // the single training directly.
    if (group.isDisplayRaceBackground)
        form.rideHistory.storeTrainingsOnExit(true, false, true);
    else
        form.rideHistory.storeTraining();
}
