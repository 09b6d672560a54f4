// Stepping within a workout: back to the start of a leg, forward to its end, a minute back
// or forward, the media steps of the player panel, the course question before a jump, the
// course distance after a jump and the enabling of the step buttons.

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

// Turns the step buttons of a workout run into jumps of exercise time. Each click handler marks a
// fresh click and calls its do-method, which reaches runJump or runPlayerStep. While a ride
// records a course track, runCheckGpxStepAllowed may hold the jump and ask first;
// answerStepQuestion then replays the stored control with modalResultGiven at 1, so the second
// pass skips the question. runJump limits the jump by its kind and passes it to processTimerStep,
// and runEnabledWardButtons disables the buttons for the jump and then enables them by leg and
// exercise. changeElapsedDistance maps a time jump onto the course to set each ride's distance.
std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

}  // namespace

void WorkoutRun::btStepBackwardClick(ui::Control* sender) {
    // -1 marks a click by the user, as opposed to the 1 set by answerStepQuestion after a yes, so
    // the jump code asks the course question only on a real click.
    form.modalResultGiven = -1;
    doStepBackward(sender);
}

void WorkoutRun::btStepForwardClick(ui::Control* sender) {
    form.modalResultGiven = -1;
    doStepForward(sender);
}

void WorkoutRun::btBackwardClick(ui::Control* sender) {
    form.modalResultGiven = -1;
    doBackward(sender);
}

void WorkoutRun::btForwardClick(ui::Control* sender) {
    form.modalResultGiven = -1;
    doForward(sender);
}

void WorkoutRun::btPlayerStepBackwardClick(ui::Control* sender) {
    form.modalResultGiven = -1;
    doPlayerStepBackward(sender);
}

void WorkoutRun::btPlayerStepForwardClick(ui::Control* sender) {
    form.modalResultGiven = -1;
    doPlayerStepForward(sender);
}

void WorkoutRun::runJump(Jump jump, ui::Control* sender) {
    // Only a fresh click is checked; an empty result of the check counts as allowed, while false
    // leaves the jump to the answer of the question.
    if (form.modalResultGiven == -1 && !checkGpxStepAllowed(sender).value_or(true)) return;
    // The buttons are disabled for the span of the jump and enabled again at its end.
    enabledWardButtons(false);
    double seconds = 0;
    switch (jump) {
        case Jump::StepBackward:
            if (inSkipSeq) {
                // Inside a skipped sequence the jump goes back only by the leg time gone beyond
                // diffLegGone.
                seconds = -(legDurationGone - diffLegGone);
            } else if (exerciseDurationGonePlanned > 4 && legDurationGone <= 4) {
                // Back to the start of the previous leg, whose time is fully gone.
                const double gone = legDurationGone;
                // Within the first 4 s of a leg, after more than 4 s of exercise, initLastNr steps
                // to the previous leg; the seconds of the current leg are added to its gone time
                // and taken from its rest, so the jump covers both. Example: 3 s into a leg after
                // a 120 s leg gives gone 123 and a jump of -123.
                initLastNr(true);
                legDurationGone += gone;
                legDurationRest -= gone;
                seconds = -legDurationGone;
            } else {
                // Otherwise the jump goes back to the start of the current leg.
                seconds = -legDurationGone;
            }
            break;
        case Jump::StepForward:
            // On a course workout of a single leg with more than 700 s left, the jump is 600 s
            // instead of the rest of the leg: 1000 s left jumps 600, 650 s left jumps 650.
            seconds = curGpxData >= 0 && curSeq && curSeq->legList.count() == 1 && legDurationRest > 700
                          ? 600
                          : legDurationRest;
            break;
        case Jump::Backward:
            // The minute steps go at most 60 s either way: 25 s gone jumps -25, 300 s gone jumps
            // -60.
            seconds = inSkipSeq ? -(legDurationGone - diffLegGone) : -exerciseDurationGonePlanned;
            if (seconds <= -60) seconds = -60;
            break;
        case Jump::Forward:
            // Forward goes to the end of the leg before a skipped sequence, else to the end of the
            // exercise, and is capped at 60 s.
            seconds = nextSkipSeq ? legDurationRest : exerciseDurationRest;
            if (seconds >= 60) seconds = 60;
            break;
    }
    processTimerStep(seconds, true, true, true);
    // With a crash file enabled, each present ride records the jump there.
    if (doWriteCrashFile) {
        for (int r = 1; r <= 2; ++r)
            if (auto training = ride(r)) training->wardInCrashFile(seconds, useOfGPXData, getWorkoutInfo());
    }
    // Media is resynced after the jump, except on a forward jump when both media ends are reached.
    if (!(jump == Jump::Forward && form.media.endReached && form.media.endReached2))
        form.media.syncExercise(true, false);
    enabledWardButtons(true);
    // An active course zoom (index 0 or more) is flagged for recreation.
    if (curGPXZoomIndex >= 0) doRecreateGPXZoom = true;
    // A step forward outside a course shows the next-leg info for 10 s.
    if (jump == Jump::StepForward && !hasCourse(curSeq)) {
        form.showNextInfoTTL = ride::plusMs(core::Clock::now(), 10000);
        displayNextInfo(curSeqNr, curLegNr, curLoopNr);
    }
}

// Returns true when the jump may go ahead at once. Each ride's lock is held only while its
// tracking flag is read.
bool WorkoutRun::runCheckGpxStepAllowed(ui::Control* sender) {
    bool recording = false;
    for (int r = 1; r <= 2; ++r) {
        auto training = ride(r);
        if (!training) continue;
        auto guard = training->lock();
        if (training->gpxValueListList && training->gpxValueListList->running) recording = true;
    }
    // Without a running course track there is nothing to finish, so no question is needed.
    if (!recording) return true;
    if (curSeq) {
        const int legs = curSeq->legList.count();
        // The last leg of a multi-leg sequence, or a single leg with at most 1200 s left, passes
        // without asking.
        if (legs > 1 && curLegNr == legs - 1) return true;
        if (legs == 1 && legDurationRest <= 1200) return true;
    }
    mlog::info("ModalResultObject (19)");
    // The sender is kept so that answerStepQuestion can replay the click; returning false makes
    // the caller stop here.
    modalResultObject = sender;
    form.showQuestion(translation::get(3045,
                                       "If you spring within a gpx-workout, the gpx-tracking will be finished (but "
                                       "the training is processed). Are you sure I should do this?"),
                      40, 40, TModalContext{sender, {}});
    return false;
}

// Receives the answer to the course question; a yes replays the stored control's action with
// modalResultGiven at 1, so the replayed do-method skips the question.
void WorkoutRun::answerStepQuestion(bool yes) {
    ui::Control* object = modalResultObject;
    if (!yes) {
        // 0 marks a refused answer, and the stored control is dropped.
        form.modalResultGiven = 0;
        modalResultObject = nullptr;
        mlog::info("ModalResultObject (35)");
        return;
    }
    form.modalResultGiven = 1;
    // Controls not matched below are only logged.
    if (!object) return;
    if (object == c.btForward)
        doForward(object);
    else if (object == c.btStepForward)
        doStepForward(object);
    else if (object == c.btStepBackward)
        doStepBackward(object);
    else if (object == c.btBackward)
        doBackward(object);
    else if (object == c.btPlayerStepBackward)
        doPlayerStepBackward(object);
    else if (object == c.btPlayerStepForward)
        doPlayerStepForward(object);
    else if (object == c.sgPlayList || object == c.sgPlayList2)
        form.media.playOrReplacePlaylistEntry(object);
    else if (object == control<ui::Control>("btWizardRemote"))
        replayRemoteChange();
    else if (isPowerControl(object))
        manualChangeWatt(object);
    mlog::info("ModalResultObject (61)");
}

// direction goes to the image player when image mode is checked, else to the video player; the
// same course question as for jumps comes first.
void WorkoutRun::runPlayerStep(int direction, ui::Control* sender) {
    if (form.modalResultGiven == -1 && !checkGpxStepAllowed(sender).value_or(true)) return;
    enabledWardButtons(false);
    if (c.rbPlayImage && c.rbPlayImage->isChecked())
        form.media.playMedia2(direction, -1, 0);
    else
        form.media.playMedia(direction, -1, 0);
    form.media.syncMedia();
    enabledWardButtons(true);
}

// Acts in video mode only and leaves the buttons untouched for a group-session member that is not
// host. Back is off on the first entry and forward on the last: with 5 entries, index 4 disables
// forward. Each image is the A one when its button ends up enabled, the D one otherwise.
void WorkoutRun::updatePlayerStepButtons(std::int32_t index, bool enabled) {
    if (!c.rbPlayVideo || !c.rbPlayVideo->isChecked()) return;
    if (form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost) return;
    if (c.btPlayerStepBackward) c.btPlayerStepBackward->enabled = index != 0 && enabled;
    if (c.btPlayerStepForward) c.btPlayerStepForward->enabled = index != playListCount - 1 && enabled;
    setImage(c.iPlayerStepBackward,
             c.btPlayerStepBackward && c.btPlayerStepBackward->enabled ? "PlayBackwardA" : "PlayBackwardD");
    setImage(c.iPlayerStepForward,
             c.btPlayerStepForward && c.btPlayerStepForward->enabled ? "PlayForwardA" : "PlayForwardD");
}

// The same rule for image mode, measured against playList2Count.
void WorkoutRun::updatePlayer2StepButtons(std::int32_t index, bool enabled) {
    if (!c.rbPlayImage || !c.rbPlayImage->isChecked()) return;
    if (form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost) return;
    if (c.btPlayerStepBackward) c.btPlayerStepBackward->enabled = index != 0 && enabled;
    if (c.btPlayerStepForward) c.btPlayerStepForward->enabled = index != playList2Count - 1 && enabled;
    setImage(c.iPlayerStepBackward,
             c.btPlayerStepBackward && c.btPlayerStepBackward->enabled ? "PlayBackwardA" : "PlayBackwardD");
    setImage(c.iPlayerStepForward,
             c.btPlayerStepForward && c.btPlayerStepForward->enabled ? "PlayForwardA" : "PlayForwardD");
}

void WorkoutRun::runEnabledWardButtons(bool enabled) {
    // Sets image and frame together and picks the base name with A when on and D when off.
    const auto setButton = [this](ui::Image* image, ui::Control* frame, bool on, const std::string& base) {
        if (image) image->enabled = on;
        if (frame) frame->enabled = on;
        setImage(image, base + (on ? "A" : "D"));
    };
    // Disabling covers the four time buttons and both player step buttons.
    if (!enabled) {
        setButton(c.btStepForward, c.rStepForward, false, "StepForward");
        setButton(c.btStepBackward, c.rStepBackward, false, "StepBackward");
        setButton(c.btForward, c.rForward, false, "Forward");
        setButton(c.btBackward, c.rBackward, false, "Backward");
        if (c.btPlayerStepForward) c.btPlayerStepForward->enabled = false;
        if (c.btPlayerStepBackward) c.btPlayerStepBackward->enabled = false;
        setImage(c.iPlayerStepForward, "PlayForwardD");
        setImage(c.iPlayerStepBackward, "PlayBackwardD");
        return;
    }
    // The early returns below leave the buttons as the disabling call left them.
    if (form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost) return;
    // A leg that ends by distance has no time to step in.
    if (curLeg && curLeg->targetMeter > 0) return;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // The run counts as running while the pause button is enabled.
    const bool running = c.btPause && c.btPause->enabled;
    // No next sequence: step forward is offered only for the 600 s course step that runJump makes.
    const bool lastLeg = exercise && nextSeqNr >= exercise->sequenceList.count();
    if (lastLeg) {
        const bool longCourse = curGpxData >= 0 && curSeq && curSeq->legList.count() == 1 && legDurationRest > 700;
        setButton(c.btStepForward, c.rStepForward, longCourse && running, "StepForward");
    } else if (running) {
        setButton(c.btStepForward, c.rStepForward, true, "StepForward");
    }
    setButton(c.btStepBackward, c.rStepBackward, true, "StepBackward");
    // Minute steps are offered only when containsTargetDistance is false for the exercise.
    const bool minuteSteps = !(exercise && exercise->containsTargetDistance());
    setButton(c.btForward, c.rForward, minuteSteps, "Forward");
    setButton(c.btBackward, c.rBackward, minuteSteps, "Backward");
}

// seconds is the time jump; jumps under 1 s either way are ignored. The course point holding the
// new time becomes curGPXZoomIndex, and every present ride gets the matching distance.
void WorkoutRun::changeElapsedDistance(double seconds) {
    if (seconds > -1 && seconds < 1) return;
    if (!hasCourse(curSeq)) return;
    const TGPXList& points = *curSeq->gpxList;
    const int k = curGPXZoomIndex;
    if (k < 0 || k >= points.count()) {
        mlog::info("changeElapsedDistance: no course point " + std::to_string(k));
        return;
    }
    // s0 is the exercise time at which the course begins and g the time gone, so the course time
    // now is g - s0.
    const double s0 = curGpxData;
    const double g = exerciseDurationGonePlanned;
    double before = 0;
    double beforeSec = 0;
    // Distance and time of all points before k.
    for (int i = 0; i < k; ++i) {
        before += points[i]->dist;
        beforeSec += points[i]->sec;
    }
    // A point of no duration is never split.
    const double fraction = points[k]->sec > 0 ? (g - (s0 + beforeSec)) / points[k]->sec : 0;
    // fraction is the share of point k already ridden, so dOld interpolates the distance at time
    // g.
    const double dOld = before + points[k]->dist * fraction;
    // t is the course time after the jump; the first point whose running time passes t holds it.
    const double t = g + seconds - s0;
    double S = 0;
    double D = 0;
    // If t lies past the last point the loop finds no point, and index and distances stay
    // unchanged.
    for (int i = 0; i < points.count(); ++i) {
        const TGPXData* p = points[i];
        S += p->sec;
        D += p->dist;
        if (S <= t) continue;
        // The zoom distance is the start of that point, in meters or in seconds depending on
        // useOfGPXData.
        curGpxZoomIndexDistance = useOfGPXData != 0 ? D - p->dist : S - p->sec;
        // Interpolates inside that point. With points of 10 s and 50 m, t = 25 ends at the third
        // point, S = 30 and D = 150, so dNew = 150 - 5/10 * 50 = 125 m.
        const double dNew = p->sec > 0 ? D - (S - t) / p->sec * p->dist : D - p->dist;
        for (int r = 1; r <= 2; ++r) {
            auto training = ride(r);
            if (!training) continue;
            double inSeq;
            {
                // Written and read back under the ride lock, so the log shows the stored value.
                auto guard = training->lock();
                training->distanceInSeq = dNew;
                inSeq = training->distanceInSeq;
            }
            mlog::info("change elapsed distance because of forward: forward for " + num(dNew - dOld) + "m (was " +
                       num(dOld) + "m) -> " + num(inSeq) + "m");
        }
        curGPXZoomIndex = i;
        return;
    }
}
