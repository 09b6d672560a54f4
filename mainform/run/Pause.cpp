// Pause of the whole run and of one rider alone, and the riders' own pause controls.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

// This helper and show ignore null controls, so callers can pass optional controls without
// checking them.
void enable(ui::Control* control, bool on) {
    if (control) control->enabled = on;
}

void show(ui::Control* control, bool on) {
    if (control) control->visible = on;
}

}  // namespace

void WorkoutRun::btPauseClick(ui::Control* sender) { btPauseClickX(sender); }

void WorkoutRun::btPauseClickX(ui::Control* sender) {
    // A group participant who uses anything other than the group session control pauses each
    // riding rider through doRiderPlay instead of stopping the run clock. The controls are then
    // switched to their paused look.
    if (groupParticipant() && sender != c.sgGroupSession) {
        // A participant cannot stop the shared clock: the riders pause one by one.
        for (int r = 1; r <= 2; ++r) {
            const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
            const auto training = ride(r);
            if (set && training && !training->isPause) doRiderPlay(r);
        }
        setPlayButtons(true);
        show(c.rPlay, true);
        show(c.rPause, false);
        enable(c.btStop, true);
        enable(c.rStop, true);
        setImage(c.btStop, "StopA");
        enable(c.btPause, false);
        enable(c.rPause, false);
        mlog::info("enabledPlay (btPauseClickX)");
        return;
    }
    enable(c.btPause, false);
    enable(c.rPause, false);
    for (ui::TextControl* b : c.btRiderPlay) enable(b, false);
    mlog::info("Start Pause");
    // Stops the clock and the ward buttons before any training is paused, and records when this
    // happened.
    setClock(false);
    enabledWardButtons(false);
    lastTrainingValueCombinationX = core::Clock::now();
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        const auto training = ride(r);
        // Only riders whose button shows "||", meaning they are riding, are paused; riders already
        // paused on their own stay as they are.
        if (set && training && riderPlayCaption(r) == "||") training->pause(getWorkoutInfo());
    }
    // Media pauses only with sync checked, and only when the press came from the main pause button
    // or during a group session.
    if (c.cbSync && c.cbSync->isChecked() && (sender == c.btPause || form.groupRemote.isGroupSession))
        form.media.pausePlayer(sender);
    enable(c.btStop, true);
    enable(c.rStop, true);
    setImage(c.btStop, "StopA");
    // In a group session only the host gets the play controls back here; the rider play buttons
    // were disabled above.
    if (!form.groupRemote.isGroupSession || form.groupRemote.isGroupSessionHost) {
        setPlayButtons(true);
        show(c.rPlay, true);
        show(c.rPause, false);
        for (ui::TextControl* b : c.btRiderPlay) enable(b, true);
        mlog::info("enabledPlay (btPauseClickX-2)");
    }
    if (form.groupRemote.isGroupSessionHost) {
        mlog::info("begin: Stop for waiting to GroupSession");
        groupsession::of(form).hostPaused();
    }
    mlog::info("Finish Start Pause");
}

void WorkoutRun::btRider1PlayClick(ui::Control*) { doRiderPlay1(); }
void WorkoutRun::btRider2PlayClick(ui::Control*) { doRiderPlay2(); }
void WorkoutRun::doRiderPlay1() { doRiderPlay(1); }
void WorkoutRun::doRiderPlay2() { doRiderPlay(2); }

// A riding rider gets "||" and the pause image with a pause hint; a paused rider gets ">>" and the
// play image with a resume hint.
void WorkoutRun::setRiderPlayLook(int r, bool riding) {
    ui::TextControl* button = c.btRiderPlay[r - 1];
    ui::Image* image = c.btRiderPause[r - 1];
    const std::string hint =
        riding ? (r == 1 ? translation::get(7028, "Pause training for rider 1")
                         : translation::get(7029, "Pause training for rider 2"))
               : (r == 1 ? translation::get(7026, "Resume training for rider 1")
                         : translation::get(7027, "Resume training for rider 2"));
    if (button) {
        button->setText(riding ? "||" : ">>");
        button->hint = hint;
    }
    setImage(image, riding ? "PauseRound" : "PlayRound");
    if (image) image->hint = hint;
}

void WorkoutRun::doRiderPlay(int r) {
    ui::TextControl* button = c.btRiderPlay[r - 1];
    // Both of the rider's controls are disabled while the toggle runs and are re-enabled at the
    // end of every path.
    enable(button, false);
    enable(c.btRiderPause[r - 1], false);
    const int other = r == 1 ? 2 : 1;
    const bool otherShown = (c.pRider[other - 1] && c.pRider[other - 1]->visible) ||
                            (c.rRider[other - 1] && c.rRider[other - 1]->visible);
    const bool riding = riderPlayCaption(r) == "||";
    // Per-rider pause applies in a group session or when the other rider's panel is shown. With
    // one rider alone, the press pauses or resumes the whole run instead.
    if (form.groupRemote.isGroupSession || otherShown) {
        setRiderPlayLook(r, !riding);
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        const auto training = ride(r);
        double& doneStart = r == 1 ? exerciseDoneStart1 : exerciseDoneStart2;
        // The training toggles only when it is set and started, and only while the main pause
        // button is enabled or the rider is a group participant. The look above changes even when
        // the training does not.
        if (set && training && training->isStarted && ((c.btPause && c.btPause->enabled) || groupParticipant())) {
            if (training->isPause) {
                training->resume(getWorkoutInfo(), false);
                // Resuming notes how much planned duration had passed. Pausing later adds the
                // seconds since then as done and resets the mark to -1.
                doneStart = exerciseDurationGonePlanned;
                if (form.groupRemote.isGroupSession) {
                    mlog::info("begin: resume training");
                    groupsession::of(form).riderStatus(r, 3);
                    form.rideDisplay.nextGroupSessionInfo = core::Clock::now();
                    mlog::info("end: resume training");
                }
            } else {
                training->pause(getWorkoutInfo());
                training->addExerciseDoneSeconds(doneStart, exerciseDurationGonePlanned);
                doneStart = -1;
                if (form.groupRemote.isGroupSession) {
                    mlog::info("begin: pause training");
                    groupsession::of(form).riderStatus(r, 4);
                    mlog::info("end: pause training");
                }
            }
        }
    } else if (riding && c.btPause && c.btPause->enabled) {
        btPauseClickX(c.btPause);
        setRiderPlayLook(r, false);
    } else if (!riding && c.btPlay && c.btPlay->enabled) {
        setRiderPlayLook(r, true);
        btPlayClickInner(c.btPlay);
    }
    enable(button, true);
    enable(c.btRiderPause[r - 1], true);
}
