// The ride display tick: the riding screen's periodic work and the UI thread's executor of
// deferred requests, as numbered steps in a fixed order. Each step is guarded on its own.

#include <exception>
#include <string>

#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "mainform/PedalzonF.h"
#include "mainform/RideDisplay.h"
#include "ui/App.h"

namespace {

// Runs one step and logs any std::exception with the step's name, so a failing step does not stop
// the steps after it. Other exception types are not caught here.
template <class Step>
void guarded(const char* name, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        mlog::error(std::string("riderDisplayTimer ") + name + " error: " + e.what());
    }
}

}  // namespace

void RideDisplay::riderDisplayTimer(ui::Control* sender) {
    // tickTime is taken once at entry, so every step of this run compares against the same
    // instant.
    tickTime = ui::App::now();
    tickMark = ui::App::tickMs();
    guarded("step 1", [&] { step01FinishInit(); });
    guarded("step 2", [&] { step02ShowFullScreen(sender); });
    guarded("step 10", [&] { step10HeldBackLayout(); });
    guarded("step 14", [&] { form.workoutRun.serveDeferredAction(); });
    guarded("step 16", [&] { step16QuestionQueue(); });
    guarded("step 22", [&] { step22HideCountDown(); });
    guarded("step 28", [&] { form.workoutRun.serveAutoPauseMarks(); });
    guarded("step 32", [&] { riderDisplayStep32(); });
    guarded("step 60", [&] { riderDisplayStep60(); });
    guarded("step 63", [&] { step63ProcessFormResize(); });
    guarded("step 64", [&] { step64PerformanceEntry(); });
}

void RideDisplay::step01FinishInit() {
    // exchange(false) reads and clears the flag in one atomic operation, so finishInit runs once
    // per setting of the flag.
    if (!form.doFinishInit.exchange(false)) return;
    form.finishInit();
}

void RideDisplay::step02ShowFullScreen(ui::Control*) { form.serveFullScreenRequests(); }

void RideDisplay::step10HeldBackLayout() { form.runOwedMyResize(); }

void RideDisplay::step16QuestionQueue() { form.questions.queueStep(form.workoutLibrary.firstReadExercisesDone); }

void RideDisplay::step22HideCountDown() {
    // Hides only when a hide is pending and tickTime has passed hideCountDownAt. The box is looked
    // up by name and skipped if absent.
    if (!form.hideCountDown || !(tickTime > form.hideCountDownAt.load())) return;
    form.hideCountDown = false;
    if (ui::Control* box = form.findChild("rCountdown")) box->visible = false;
}

void RideDisplay::step63ProcessFormResize() {
    if (form.processFormResize) form.doProcessFormResize(nullptr);
}

void RideDisplay::step64PerformanceEntry() {
    // The entry spans from tickTime to now, which covers the whole tick up to this last step.
    if (form.performanceInfo) form.performanceInfo->addEntry("RiderDisplay-Timer", tickTime, ui::App::now());
}
