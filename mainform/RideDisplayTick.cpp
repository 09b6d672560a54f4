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
    tickTime = ui::App::now();
    tickMark = ui::App::tickMs();
    guarded("step 1", [&] { step01FinishInit(); });
    guarded("step 2", [&] { step02ShowFullScreen(sender); });
    guarded("step 10", [&] { step10HeldBackLayout(); });
    guarded("step 16", [&] { step16QuestionQueue(); });
    guarded("step 22", [&] { step22HideCountDown(); });
    guarded("step 63", [&] { step63ProcessFormResize(); });
    guarded("step 64", [&] { step64PerformanceEntry(); });
}

void RideDisplay::step01FinishInit() {
    if (!form.doFinishInit.exchange(false)) return;
    form.finishInit();
}

void RideDisplay::step02ShowFullScreen(ui::Control* sender) {
    if (!form.doShowFullScreen) return;
    form.doShowFullScreen = false;
    form.osMenuHeight = form.height;
    mlog::info("Self.fullScreen=true");
    form.windowState = ui::WindowState::FullScreen;
    if (auto& changed = ui::App::instance().hooks.formChanged) changed(form);
    form.osMenuHeight = form.height - form.osMenuHeight + 7;
    if (!form.doShowFullScreenInit) return;
    form.doShowFullScreenInit = false;
    const std::vector<ui::Display> displays = ui::App::instance().displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].bounds.contains({form.left, form.top})) {
            form.currentDisplay = static_cast<int>(i);
            break;
        }
    }
    form.InitDisplayValues();
    form.SetScaleValue();
    form.MyResize(sender);
}

void RideDisplay::step10HeldBackLayout() {
    if (!form.doMyResize || tickMark - form.lastMyResize <= 1000) return;
    form.doMyResize = false;
    ui::Control* resizeSender = form.modalResizeObject;
    form.modalResizeObject = nullptr;
    form.MyResize(resizeSender);
}

void RideDisplay::step16QuestionQueue() { form.questions.queueStep(form.workoutLibrary.firstReadExercisesDone); }

void RideDisplay::step22HideCountDown() {
    if (!form.hideCountDown || !(tickTime > form.hideCountDownAt.load())) return;
    form.hideCountDown = false;
    if (ui::Control* box = form.findChild("rCountdown")) box->visible = false;
}

void RideDisplay::step63ProcessFormResize() {
    if (form.processFormResize) form.doProcessFormResize(nullptr);
}

void RideDisplay::step64PerformanceEntry() {
    if (form.performanceInfo) form.performanceInfo->addEntry("RiderDisplay-Timer", tickTime, ui::App::now());
}
