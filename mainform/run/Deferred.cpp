// Deferred run actions carried out by the ride display tick, the forwarding controls of
// the riding screen, the lap buttons, the riding screen's colours and the sport check of
// two riders.

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

// Passes button actions from where they are pressed to the ride display tick. set stores one
// request under a mutex, take hands it out once, and serveDeferredAction runs it through
// runDoPendingAction, which maps numbers 1 to 16 to answer, transport, rider play and player
// actions. A second set before the tick overwrites the first, so only the last request runs. The
// rest handles lap presses, the exercise diagram toggle, the riding screen's colours and whether
// two riders share a sport type.
void TDeferredRunAction::set(int index, ui::Control* sender) {
    std::lock_guard lock(mutex_);
    request_ = {index, sender};
    process_ = true;
}

// take clears process_ under the same lock, so each set yields at most one run, even with
// concurrent callers.
std::optional<TDeferredRunAction::Request> TDeferredRunAction::take() {
    std::lock_guard lock(mutex_);
    if (!process_) return std::nullopt;
    process_ = false;
    return request_;
}

bool TDeferredRunAction::pending() const {
    std::lock_guard lock(mutex_);
    return process_;
}

// Drops a pending request without running it.
void TDeferredRunAction::clear() {
    std::lock_guard lock(mutex_);
    request_ = {};
    process_ = false;
}

void WorkoutRun::serveDeferredAction() {
    // The request is copied out before running, so the action runs without the mutex held and may
    // itself call set.
    if (const auto request = doButtonClick.take()) runDoPendingAction(request->index, request->sender);
}

void WorkoutRun::runDoPendingAction(int index, ui::Control* sender) {
    auto enableFirst = [](ui::Control* control) {
        if (control) control->enabled = true;
    };
    // Transport actions 4 to 10 enable pPlay before running, while 11 to 16 enable their own
    // button.
    if (index >= 4 && index <= 10) enableFirst(c.pPlay);
    switch (index) {
        case 1: form.processAnswerYes(sender); break;
        case 2: form.processAnswerOK(sender); break;
        case 3: form.processAnswerNo(sender); break;
        // Stepping and seeking actions reset modalResultGiven to -1 first; play, pause and stop do
        // not.
        case 4: form.modalResultGiven = -1; doStepBackward(sender); break;
        case 5: form.modalResultGiven = -1; doBackward(sender); break;
        case 6: btPlayClickX(sender); break;
        case 7: btPauseClickX(sender); break;
        case 8: form.modalResultGiven = -1; doForward(sender); break;
        case 9: form.modalResultGiven = -1; doStepForward(sender); break;
        case 10: btStopClickX(sender); break;
        case 11: enableFirst(c.btRiderPlay[0]); doRiderPlay1(); break;
        case 12: enableFirst(c.btRiderPlay[1]); doRiderPlay2(); break;
        case 13: enableFirst(c.btPlayerStepBackward); form.modalResultGiven = -1; doPlayerStepBackward(sender); break;
        case 14: enableFirst(c.btPlayerStepForward); form.modalResultGiven = -1; doPlayerStepForward(sender); break;
        case 15: enableFirst(c.btPlayerPlay); form.media.startPlayer(sender); break;
        case 16: enableFirst(c.btPlayerPause); form.media.pausePlayer(sender); break;
        // Unknown numbers, including 0, are only logged.
        default: mlog::info("doPendingAction: unknown action " + std::to_string(index)); break;
    }
}

// Returns false for an unset or unstarted ride. It returns true once a lap was tried, whether or
// not training->lap recorded one.
bool WorkoutRun::lapClick(int r) {
    const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
    const auto training = ride(r);
    if (!set || !training || !training->isStarted) return false;
    // A recorded lap moves lastTrainingValueCombinationX forward, which makes the clock tick
    // eligible for trainer upkeep once trainingRefresh has passed.
    if (training->lap(true, getWorkoutInfo())) lastTrainingValueCombinationX = core::Clock::now();
    const auto* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    ui::RadioButton* shown = c.rbTrainingRiderX[r - 1];
    // Redrawn only when the trainings tab is active and this rider's radio button is checked.
    if (active && active == c.tiTrainings && shown && shown->isChecked())
        form.rideHistory.displayTraining(training, false, false, false, r == 1 ? "X" : "Y");
    return true;
}

void WorkoutRun::btLap1Click(ui::Control*) { lapClick(1); }
void WorkoutRun::btLap2Click(ui::Control*) { lapClick(2); }

// Laps both riders, and lapClick skips a rider without a started ride.
void WorkoutRun::btTrainingLapClick(ui::Control* sender) {
    btLap1Click(sender);
    btLap2Click(sender);
}

void WorkoutRun::rExerciseClick(ui::Control*) {
    // The GPX view replaces the diagram only when it has content; otherwise the click does
    // nothing.
    if (c.gpxRect && !c.gpxRect->children().empty()) {
        c.gpxRect->visible = true;
        if (c.rExercise) c.rExercise->visible = false;
    }
}

void WorkoutRun::runSetRideScreenColors(ui::Color panel, ui::Color menu, bool videoFullScreen) {
    auto fill = [](ui::Control* control, ui::Color color) {
        if (auto* shape = dynamic_cast<ui::Shape*>(control)) {
            shape->fill.color = color;
            shape->repaint();
        }
    };
    fill(form.pExercise, panel);
    fill(form.pMenu, menu);
    if (TMyMenuItemList* list = form.sideMenu()) list->setMenuItemColor(menu);
    fill(c.rExercise, panel);
    if (c.rExercise) {
        for (ui::Control* child : c.rExercise->children()) {
            // Only shapes that are not panels fade to half opacity over full-screen video.
            if (dynamic_cast<ui::Shape*>(child) && child->kind() != ui::Kind::Panel)
                child->opacity = videoFullScreen ? 0.5f : 1.0f;
        }
    }
    for (const char* name : {"rRider1", "rRider2", "rRider1Watt", "rRider2Watt", "rProgress"})
        fill(form.findChild(name), videoFullScreen ? 0 : panel);
    fill(form.findChild("pVideo"), 0xFF272727);
}

// A missing rider counts as matching. Two bikes match whatever their typeStr; any other pair
// compares typeStr exactly.
bool WorkoutRun::isSameSportType(const TRider* a, const TRider* b) {
    if (!a || !b) return true;
    if (a->isBike() && b->isBike()) return true;
    return a->typeStr == b->typeStr;
}
