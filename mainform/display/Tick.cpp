// The ride display tick: the riding screen's periodic work and the UI thread's executor of
// deferred requests, as numbered steps in a fixed order. Each step is guarded on its own: a
// failure is logged with its step number and the tick goes on with the next step.

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <type_traits>

#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

// Runs one step and logs any exception with the step's number, so one failing step does not stop
// the rest of the tick.
template <class Step>
auto guarded(int number, Step&& step) {
    try {
        return step();
    } catch (const std::exception& e) {
        mlog::error("riderDisplayTimer step " + std::to_string(number) + ": " + e.what());
    } catch (...) {
        mlog::error("riderDisplayTimer step " + std::to_string(number) + ": unknown failure");
    }
    using Result = decltype(step());
    // A step that returns a value and throws yields Result{true}, so a failure counts as "go on"
    // and does not end the tick. A void step returns nothing.
    if constexpr (!std::is_void_v<Result>) return Result{true};
}

}  // namespace

void RideDisplay::setRequestText(std::string RideDisplay::*field, std::string value) {
    // The request strings are written from other threads, so every read and write goes through
    // requestMutex.
    std::lock_guard lock(requestMutex);
    this->*field = std::move(value);
}

std::string RideDisplay::requestText(std::string RideDisplay::*field) {
    std::lock_guard lock(requestMutex);
    return this->*field;
}

void RideDisplay::requestProcessCode(const std::string& code) {
    // The text is stored before the flag is raised, so it is already in place once the flag is
    // seen.
    setRequestText(&RideDisplay::doProcessCodeStr, code);
    doProcessCode = true;
}

void RideDisplay::requestReadExerciseFromFilename(const std::string& fileAndSelection) {
    setRequestText(&RideDisplay::doReadExerciseFromFilenameValue, fileAndSelection);
    doReadExerciseFromFilename = true;
}

void RideDisplay::riderDisplayTimer(ui::Control* sender) {
    // The time and tick mark are taken once, so every step of this tick sees the same moment.
    tickTime = ui::App::now();
    tickMark = ui::App::tickMs();
    guarded(1, [&] { step01FinishInit(); });
    guarded(2, [&] { step02ShowFullScreen(sender); });
    guarded(3, [&] { step03ReloadVideoChat(); });
    guarded(4, [&] { step04EnableBLE(); });
    guarded(5, [&] { step05CancelDiscoverBLE(); });
    guarded(6, [&] { step06CheckStartPreBLESearch(); });
    guarded(7, [&] { step07DisplayRaceBackground(); });
    guarded(8, [&] { step08DiscoverBLE(); });
    guarded(9, [&] { step09GearButtons(); });
    guarded(10, [&] { step10HeldBackLayout(); });
    guarded(11, [&] { step11SendRemoteInfo(); });
    guarded(12, [&] { step12RecreateGPXZoom(); });
    guarded(13, [&] { step13ReadAllPlayfiles(); });
    guarded(14, [&] { step14ButtonClickProcess(); });
    guarded(15, [&] { step15StartRamp(); });
    guarded(16, [&] { step16QuestionQueue(); });
    guarded(17, [&] { step17ProcessCode(); });
    guarded(18, [&] { step18ResizeConnectionsProgressBar(); });
    guarded(19, [&] { step19ShowReconnectInfo(); });
    guarded(20, [&] { step20ShowReconnectSome(); });
    guarded(21, [&] { step21HideGearRect(); });
    guarded(22, [&] { step22HideCountDown(); });
    guarded(23, [&] { step23ProcessANTHRM(); });
    guarded(24, [&] { step24RedisplaySimpleExercise(); });
    guarded(25, [&] { processUpdateLabelList(); });
    guarded(26, [&] { step26EnableDownloadButtons(); });
    guarded(27, [&] { step27ShareScreenshot(); });
    guarded(28, [&] { step28AutoPause(); });
    guarded(29, [&] { step29Diagnostics(); });
    guarded(30, [&] { step30CourseMarkers(); });
    guarded(31, [&] { step31ReadExerciseFromFilename(sender); });
    guarded(32, [&] { riderDisplayStep32(); });
    guarded(33, [&] { step33BlinkExerciseDescription(); });
    guarded(34, [&] { step34VideoSpeed(); });
    guarded(35, [&] { step35CourseStep(); });
    guarded(36, [&] { step36ChangeWattForRamp(); });
    guarded(37, [&] { step37RevertToPlayer(); });
    guarded(38, [&] { processMemoLines(); });
    guarded(39, [&] { step39ReconnectAllProgress(); });
    guarded(40, [&] { step40RiderGrids(); });
    guarded(41, [&] { processEnableCheckBoxList(); });
    guarded(42, [&] { step42SyncDownloadProgress(); });
    // Steps 43, 44 and 56 can end the tick early by returning false. Every later step then waits
    // for the next tick.
    if (!guarded(43, [&] { return step43PreSearchTimeOut(); })) return;
    if (!guarded(44, [&] { return step44RepeatSearch(sender); })) return;
    guarded(45, [&] { step45Uploads(); });
    guarded(46, [&] { step46ReloadWorkoutOfTheDay(); });
    guarded(47, [&] { step47RechoosePlatform(); });
    guarded(48, [&] { step48StartAfterReconnectAll(sender); });
    guarded(49, [&] { step49Navigate(); });
    guarded(50, [&] { step50HidePlaylistInfo(); });
    guarded(51, [&] { step51GroupSession(); });
    guarded(52, [&] { step52ShowHelp(); });
    guarded(53, [&] { step53UpdateExerciseGrid(); });
    guarded(54, [&] { step54ProcessProfile(); });
    guarded(55, [&] { step55DeleteDevice(); });
    if (!guarded(56, [&] { return step56DownloadList(); })) return;
    guarded(57, [&] { step57UpdateOffer(); });
    guarded(58, [&] { step58HideMediaInfo(); });
    guarded(59, [&] { step59ShowPlayerControl(); });
    guarded(60, [&] { riderDisplayStep60(); });
    guarded(61, [&] { step61MenuTime(); });
    guarded(62, [&] { step62BLEInitialisation(); });
    guarded(63, [&] { step63ProcessFormResize(); });
    guarded(64, [&] { step64PerformanceEntry(); });
}

void RideDisplay::step01FinishInit() {
    // exchange clears the flag in the same atomic operation, so one request runs finishInit once.
    if (!form.doFinishInit.exchange(false)) return;
    form.finishInit();
}

void RideDisplay::step02ShowFullScreen(ui::Control*) { form.serveFullScreenRequests(); }

void RideDisplay::step10HeldBackLayout() { form.runOwedMyResize(); }

void RideDisplay::step22HideCountDown() {
    // Runs only while hiding is pending and after its deadline has passed.
    if (!form.hideCountDown || !(tickTime > form.hideCountDownAt.load())) return;
    form.hideCountDown = false;
    if (ui::Control* box = form.findChild("rCountdown")) box->visible = false;
}

void RideDisplay::step29Diagnostics() {
    if (form.test2) mlog::info("Middle riderDisplayTimer");
    // Diagnostic pause of test4 ms, through the uiSleep hook when one is set, otherwise on this
    // thread.
    if (!form.test3 || form.test4 <= 0) return;
    if (form.uiSleep) form.uiSleep(form.test4);
    else std::this_thread::sleep_for(std::chrono::milliseconds(form.test4));
}

void RideDisplay::step63ProcessFormResize() {
    if (form.processFormResize) form.doProcessFormResize(nullptr);
}

void RideDisplay::step64PerformanceEntry() {
    // The entry spans from the tick's start time to now, that is, the time this tick took.
    if (form.performanceInfo) form.performanceInfo->addEntry("RiderDisplay-Timer", tickTime, ui::App::now());
}
