// The run state of a loaded workout: its snapshot for the crash journal, the start of the
// loaded workout and the combination and upkeep intervals.

#include <algorithm>
#include <exception>

#include "core/MyLog.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

// Copies the leg and workout positions and the time counters into a new object that the caller
// owns.
std::unique_ptr<TWorkoutInfo> WorkoutRun::getWorkoutInfo() const {
    auto info = std::make_unique<TWorkoutInfo>();
    info->curLegNr = curLegNr;
    info->curSeqNr = curSeqNr;
    info->curLoopNr = curLoopNr;
    info->nextLegNr = nextLegNr;
    info->nextSeqNr = nextSeqNr;
    info->nextLoopNr = nextLoopNr;
    info->legDurationGone = legDurationGone;
    info->legDurationGoneReal = legDurationGoneReal;
    info->legDurationRest = legDurationRest;
    info->legDuration = legDuration;
    info->exerciseDurationGonePlanned = exerciseDurationGonePlanned;
    info->exerciseDurationReal = exerciseDurationReal;
    info->exerciseDurationGoneReal = exerciseDurationGoneReal;
    info->exerciseDurationRest = exerciseDurationRest;
    return info;
}

// Sets the ratio shared by every TTrainingValueList and the refresh interval: "ftpvo" by code or
// original code gets 1500/5000, a target distance or distance display gets 1500/1500, and anything
// else 3000/5000. It reads distanceDisplay, so that flag has to be set first.
void WorkoutRun::setValueCombineInterval() {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (exercise && (exercise->code == "ftpvo" || exercise->originalCode == "ftpvo")) {
        mlog::info("set TTrainingValueList.combineBecauseOfTimeRatio to 1500");
        TTrainingValueList::combineBecauseOfTimeRatio = 1500;
        trainingRefresh = 5000;
    } else if ((exercise && exercise->containsTargetDistance()) || distanceDisplay) {
        TTrainingValueList::combineBecauseOfTimeRatio = 1500;
        trainingRefresh = 1500;
    } else {
        if (TTrainingValueList::combineBecauseOfTimeRatio != 3000) TTrainingValueList::combineBecauseOfTimeRatio = 3000;
        trainingRefresh = 5000;
    }
}

namespace {

// The codes "shrt1" to "shrt5" mark distance workouts; the comparison is exact and case-sensitive.
bool isDistanceCode(const std::string& code) {
    return code == "shrt1" || code == "shrt2" || code == "shrt3" || code == "shrt4" || code == "shrt5";
}

// A null sequence counts as having no legs.
bool hasLegs(const TSequence* sequence) { return sequence && sequence->legList.count() > 0; }

}  // namespace

// Resets the run state of the loaded workout and places the position on the first leg of the first
// sequence that has legs. The step value records the last stage reached; an exception is logged
// with it and the remaining resets are skipped, leaving the state partly reset.
void WorkoutRun::InitExercise() {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) {
        form.exerciseTimerEnabled = false;
        mlog::info("InitExercise: exercise is nil");
        return;
    }
    mlog::info("InitExercise");
    int step = 0;
    try {
        step = 2;
        // The kind of workout decides the intervals: known before they are chosen.
        distanceDisplay = !exercise->isEmpty() && isDistanceCode(exercise->code);
        setValueCombineInterval();
        step = 3;
        exerciseDurationGoneReal = 0;
        exerciseDurationGonePlanned = 0;
        // One duration value fills the rest, real and planned totals, while the gone counters
        // start at 0.
        const double duration = exercise->getDuration();
        exerciseDurationRest = duration;
        exerciseDurationReal = duration;
        exerciseDurationPlanned = duration;
        step = 4;
        if (exercise->getMaxLevelRatio() >= exercise->maxLevelRatioDisplay) form.workoutEditor.checkLegLevelRatio();
        step = 5;
        diffLegGone = 0;
        finishedDistanceInSeq = 0;
        // Together with skipPlaylistCheck below, this makes the next start ask for the ERG/SIM
        // mode again and check the media files again.
        useLevelResistanceAlt = -1;
        playlistsDeactivated = false;
        if (c.sgPlayList) c.sgPlayList->enabled = true;
        if (c.sgPlayList2) c.sgPlayList2->enabled = true;
        gpxOnlyExercise = false;
        startWithResistance = false;
        playedAlarm = false;
        distanceLineDisplay = false;
        curResistance1 = 0;
        curResistance2 = 0;
        useOfGPXData = -1;
        step = 6;
        for (auto& rings : c.riderRings)
            for (ui::ProgressRing* ring : rings)
                if (ring) ring->max = 100;
        step = 7;
        const std::string& sport = exercise->sportType;
        // Pace is used only for "Kayak", "Rower" and "Swim", compared case-sensitively.
        gpxUsePace = sport == "Kayak" || sport == "Rower" || sport == "Swim";
        skipPlaylistCheck = false;
        step = 8;
        riderGrid1.riderHeader = form.rideDisplay.getRiderLabel(rider1, 1);
        riderGrid1.hasHeaderChanges = true;
        riderGrid2.riderHeader = form.rideDisplay.getRiderLabel(rider2, 2);
        riderGrid2.hasHeaderChanges = true;
        step = 9;
        setRiderArrows(false);
        updateQuickButtons();
        step = 10;
        if (exercise->isEmpty()) {
            mlog::info("Empty Exercise!");
            // All position numbers become -1 and the pointers null, so no leg is current and no
            // course sequence is published.
            curLegNr = curLoopNr = curSeqNr = -1;
            curGpxData = -1;
            curGpxData2 = -1.0;
            curGpxDiff = -1.0;
            curGpxDiff2 = 0;
            curSeq = nullptr;
            Courses::publishCourseSeq(form, nullptr, nullptr);
            curLeg = nullptr;
            legDurationRest = 0;
            legDuration = 0;
            distanceDisplay = false;
        } else {
            step = 11;
            curLegNr = curLoopNr = curSeqNr = 0;
            const int count = exercise->sequenceList.count();
            while (curSeqNr < count && !hasLegs(exercise->sequenceList[curSeqNr])) ++curSeqNr;
            initCurSeq(true);
            curLeg = curSeq && curLegNr >= 0 && curLegNr < curSeq->legList.count() ? curSeq->legList[curLegNr]
                                                                                 : nullptr;
            initNextNr();
            legDurationRest = curLeg ? curLeg->duration : 0;
            legDuration = legDurationRest;
            // For a non-empty workout this is the same value that setValueCombineInterval already
            // used.
            distanceDisplay = isDistanceCode(exercise->code);
        }
        step = 12;
        // Distance workouts show empty texts in both exercise time labels.
        noTextForExerciseTimer = distanceDisplay;
        if (noTextForExerciseTimer) {
            if (c.lGoneTimeExercise) c.lGoneTimeExercise->setText("");
            if (c.lResTimeExercise) c.lResTimeExercise->setText("");
        }
        step = 13;
        replayCountImage = replayCountVideo = restartCountImage = restartCountVideo = 0;
        // An askForStop value of 2 survives the reset; any other value goes back to 0.
        if (askForStop != 2) askForStop = 0;
        dynamicDurationDisplay = false;
        legDurationGone = 0;
        legDurationGoneReal = 0;
        isTargetDistance = false;
        form.exerciseTimerEnabled = false;
        step = 14;
        // With sync checked, the player timer and all five media displays start switched off.
        if (c.cbSync && c.cbSync->isChecked()) {
            form.playerTimerEnabled = false;
            form.media.displayVideo = false;
            form.media.displayAudio = false;
            form.media.displayImage = false;
            form.media.displayVideo2 = false;
            form.media.displayImage2 = false;
        }
        step = 15;
    } catch (const std::exception& e) {
        mlog::info("initExercise-Error: " + std::to_string(step) + " " + e.what());
    }
}
