// The ride display tick: each step's guard, the order of the steps, the early ends, requests
// raised during their own step, and the states the tick never clears.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mainform/shell/ToolTimer.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/display/RideTickHarness.h"
#include "tests/support/TestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// One step's request and what the two ticks after it should call. The request gets the form and
// the clock's time, so it can place due times.
struct GuardCase {
    const char* name;
    std::function<void(TPedalzonF&, TDateTime now)> request;
    Calls first;   // calls of the tick after the request
    Calls second;  // calls of the tick after that (a kept state runs again)
};

TEST_F(RideTickHarness, EachStepRunsOnlyWhenItsRequestIsSet) {
    // TDateTime counts days, so past is one second back and later is sixty seconds ahead.
    const auto past = [](TDateTime now) { return now - 1.0 / 86400.0; };
    const auto later = [](TDateTime now) { return now + 60.0 / 86400.0; };
    const GuardCase cases[] = {
        {"reload video chat due", [&](TPedalzonF& f, TDateTime now) {
             // A reload time in the past is due, so the first tick clicks reload once and the flag
             // is spent.
             f.rideDisplay.reloadVideoChatTime = past(now);
             f.rideDisplay.reloadVideoChat = true;
         }, {"bVideoChatReloadClick"}, {}},
        {"reload video chat not yet due", [&](TPedalzonF& f, TDateTime now) {
             // The same request a minute ahead stays pending through both ticks.
             f.rideDisplay.reloadVideoChatTime = later(now);
             f.rideDisplay.reloadVideoChat = true;
         }, {}, {}},
        {"pre-search check", [](TPedalzonF& f, TDateTime) { f.doCheckStartPreBLESearch = true; },
         {"CheckStartPreBLESearch"}, {}},
        {"race background", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doDisplayRaceBackground = true; },
         {"displayRaceBackground"}, {}},
        {"race background waits for an event download", [](TPedalzonF& f, TDateTime) {
             // While an event download runs, the race background is held back.
             f.contentCloud.inEventDownloadFiles = true;
             f.rideDisplay.doDisplayRaceBackground = true;
         }, {}, {}},
        {"zoom strip", [](TPedalzonF& f, TDateTime) { f.workoutRun.doRecreateGPXZoom = true; },
         {"recreateRGPXZoom"}, {}},
        {"play files", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doReadAllPlayfiles = true; },
         {"readPlayFiles"}, {}},
        {"pending run action", [](TPedalzonF& f, TDateTime) { f.workoutRun.doButtonClick.set(6, nullptr); },
         {"btPlayClickX"}, {}},
        {"code", [](TPedalzonF& f, TDateTime) { f.rideDisplay.requestProcessCode("PZ-42"); },
         {"processCode PZ-42"}, {}},
        {"reconnect panel level 1", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doShowReconnectInfo = 1; },
         {"showReconnectSomePanel 1"}, {"showReconnectSomePanel 1"}},
        {"reconnect button level 2", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doShowReconnectSome = 2; },
         {"showReconnectSomeButton 0"}, {"showReconnectSomeButton 0"}},
        {"gear box", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doHideGearRect = true; },
         {"hideGearRect"}, {"hideGearRect"}},
        {"simple workout", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doRedisplaySimpleExercise = true; },
         {"resetWattButtonColors"}, {}},
        {"recolour due", [&](TPedalzonF& f, TDateTime now) {
             f.rideDisplay.recolorButtons = past(now);
             // The recolour step runs only once its time has come; the next case places that time
             // in the future and sees nothing.
             f.rideDisplay.doRecolorButtons = true;
         }, {"resetWattButtonColors"}, {}},
        {"recolour not yet due", [&](TPedalzonF& f, TDateTime now) {
             f.rideDisplay.recolorButtons = later(now);
             f.rideDisplay.doRecolorButtons = true;
         }, {}, {}},
        {"download buttons", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doEnableDownloadButtons = true; },
         {"enabledDownloadButtons"}, {}},
        {"map screenshot", [&](TPedalzonF& f, TDateTime now) {
             // An earliest time in the past lets the screenshot go out in the first tick.
             f.rideDisplay.doShareScreenshotEarliest = past(now);
             f.rideDisplay.doShareScreenshot = true;
         }, {"requestMapScreenshot"}, {}},
        {"read workout file", [](TPedalzonF& f, TDateTime) {
             f.rideDisplay.requestReadExerciseFromFilename("Ramp.pdzx|3|b");
         }, {"tiTrainingsClick"}, {}},
        {"ramp while a workout runs", [](TPedalzonF& f, TDateTime) { f.findChild("btPause")->enabled = true; },
         {"changeWattForRamp"}, {"changeWattForRamp"}},
        {"rider grids", [](TPedalzonF& f, TDateTime) { f.rideDisplay.riderGridDisplayEnabled = true; },
         {"displayRiderGridVal 1", "displayRiderGridVal 2"}, {"displayRiderGridVal 1", "displayRiderGridVal 2"}},
        {"rechoose platform", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doRechoosePlatform = true; },
         {"btWizardDownloadRider1TPClick"}, {}},
        {"start after reconnect", [](TPedalzonF& f, TDateTime) { f.rideDisplay.startAfterReconnectAll = 2; },
         {"btPlayClickInner"}, {}},
        {"start waits for the connections", [](TPedalzonF& f, TDateTime) {
             // Start level 1 waits; the case before shows that level 2 starts the run.
             f.rideDisplay.startAfterReconnectAll = 1;
         }, {}, {}},
        {"help", [](TPedalzonF& f, TDateTime) { f.rideDisplay.showHelp = true; }, {"btHelpLocaleClick"}, {}},
        {"workout grid", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doUpdateExerciseGrid = true; },
         {"updateExerciseGrid"}, {}},
        {"profile", [](TPedalzonF& f, TDateTime) { f.rideDisplay.doProcessProfile = true; }, {"processProfile"}, {}},
        {"download list", [](TPedalzonF& f, TDateTime) { f.rideDisplay.showDownloadList = true; },
         {"displayDownloadList"}, {}},
        {"player control", [](TPedalzonF& f, TDateTime) { f.rideDisplay.showPlayerControl = true; },
         {"showMediaControl"}, {}},
        {"new device to bind", [](TPedalzonF& f, TDateTime) { f.sensorIntake.fileDeviceRequest("AA", "AA", false); },
         {"processBLEInitialisation"}, {"processBLEInitialisation"}},
        {"save/open grid", [](TPedalzonF& f, TDateTime) { f.rideDisplay.processDisplaySaveOpenGrid = true; },
         {"doDisplaySaveOpenGrid"}, {}},
    };
    // Each case starts from a fresh fixture, so no request from an earlier case leaks in. The
    // empty first tick proves nothing is pending. The second tick after the request separates a
    // one-shot request, which is cleared, from a kept state that runs again. The kept states are
    // the reconnect levels, the gear box, the ramp during a run, the rider grids and an unbound
    // device.
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown comes before SetUp, so the old form and clock are released before the new ones
        // are made.
        TearDown();
        SetUp();
        EXPECT_EQ(tick(), Calls{});
        c.request(*form, clock->now());
        EXPECT_EQ(tick(), c.first);
        EXPECT_EQ(tick(), c.second);
    }
}

// Every request is set at once and the clock moved two seconds, so the time-gated steps are due
// and the remote status's interval has passed. calls is read raw, so the every-tick callees appear
// in their places.
TEST_F(RideTickHarness, OneTickWithEveryRequestCallsThemInTheStepOrder) {
    RideDisplay& rd = form->rideDisplay;
    const TDateTime past = clock->now() - 1.0 / 86400.0;
    rd.reloadVideoChatTime = past;
    rd.reloadVideoChat = true;
    form->doCheckStartPreBLESearch = true;
    rd.doDisplayRaceBackground = true;
    form->groupRemote.sendRemoteInfo = true;
    form->workoutRun.doRecreateGPXZoom = true;
    rd.doReadAllPlayfiles = true;
    form->workoutRun.doButtonClick.set(6, nullptr);
    rd.requestProcessCode("C");
    rd.doShowReconnectInfo = 1;
    rd.doShowReconnectSome = 1;
    rd.doHideGearRect = true;
    rd.doRedisplaySimpleExercise = true;
    rd.doEnableDownloadButtons = true;
    rd.doShareScreenshotEarliest = past;
    rd.doShareScreenshot = true;
    rd.requestReadExerciseFromFilename("W.pdzx|x");
    rd.riderGridDisplayEnabled = true;
    rd.doRechoosePlatform = true;
    rd.startAfterReconnectAll = 2;
    rd.showHelp = true;
    rd.doUpdateExerciseGrid = true;
    rd.doProcessProfile = true;
    // The device deletion has no recorded callee, so its flag is checked after the tick instead.
    rd.doDeleteDevice = true;
    rd.showDownloadList = true;
    rd.showPlayerControl = true;
    form->sensorIntake.fileDeviceRequest("AA", "AA", false);
    clock->advanceMs(2000);
    calls.clear();
    rd.riderDisplayTimer(nullptr);
    const Calls expected = {
        "bVideoChatReloadClick",          // 3
        "CheckStartPreBLESearch",         // 6
        "displayRaceBackground",          // 7
        "doSendRemoteInfo",               // 11
        "recreateRGPXZoom",               // 12
        "readPlayFiles",                  // 13
        "btPlayClickX",                   // 14
        "processCode C",                  // 17
        "showReconnectSomePanel 1",       // 19
        "showReconnectSomeButton 1",      // 20
        "hideGearRect",                   // 21
        "resetWattButtonColors",          // 24
        "enabledDownloadButtons",         // 26
        "requestMapScreenshot",           // 27
        "displayCourseMarkers",           // 30
        "tiTrainingsClick",               // 31
        "checkCourseVideoSpeed",          // 34
        "processCourseStep",              // 35
        "displayRiderGridVal 1",          // 40
        "displayRiderGridVal 2",          // 40
        "syncDownloadProgress",           // 42
        "btWizardDownloadRider1TPClick",  // 47
        "btPlayClickInner",               // 48
        "btHelpLocaleClick",              // 52
        "updateExerciseGrid",             // 53
        "processProfile",                 // 54
        "displayDownloadList",            // 56
        "showMediaControl",               // 59
        "processBLEInitialisation",       // 62
    };
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(rd.doDeleteDevice);  // 55 took the device deletion
    // A tick that runs to its end counts exactly once.
    EXPECT_EQ(displayRuns(), 1);
}

// Each case raises a condition that ends the tick early, plus two later requests. The first tick
// must end on the case's call without counting itself. The next tick runs the skipped requests and
// counts once.
TEST_F(RideTickHarness, EarlyEndsSkipTheLaterStepsAndThePerformanceEntry) {
    // The manager is needed for the repeated trainer-search flag.
    form->sensorIntake.bluetoothManager = std::make_unique<TMyBluetoothManager>(nullptr, nullptr);
    RideDisplay& rd = form->rideDisplay;
    struct Case {
        const char* name;
        std::function<void()> request;
        const char* ending;
    };
    const Case cases[] = {
        {"pre-search time-out", [&] {
             form->sensorIntake.inPreBLESearch = true;
             // Places the empty search's start 60001 ms back, which the tick treats as timed out.
             rd.startPreBLESearchEmpty = clock->now() - 60001.0 / 86400000.0;
         }, "stopPreBLESearch"},
        {"repeated trainer search", [&] { form->sensorIntake.bluetoothManager->repeatSearchWahooTrainer = true; },
         "btConnectionsSearchNewClick"},
        {"finished workout download", [&] {
             rd.setRequestText(&RideDisplay::downloadPDZXFilename, "Intervals.pdzx");
             // With no question to ask, the finished download ends the tick at the download list.
             form->contentCloud.askForOpenDownload = false;
             rd.showDownloadList = true;
         }, "displayDownloadList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.request();
        rd.showHelp = true;
        rd.showPlayerControl = true;
        // The counter is read before each case, because the cases run on one fixture and add up.
        const std::int64_t before = displayRuns();
        const Calls first = tick();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back(), c.ending);
        EXPECT_EQ(displayRuns(), before);
        // The skipped requests run in the next tick.
        const Calls second = tick();
        // showMediaControl stands for the requests the early end skipped.
        EXPECT_NE(std::find(second.begin(), second.end(), "showMediaControl"), second.end());
        EXPECT_EQ(displayRuns(), before + 1);
    }
    // After all three cases, the repeated search has left its question counter at 1, and the
    // finished download has cleared the stored name.
    EXPECT_EQ(form->connections.searchNewQuestion, 1);
    EXPECT_EQ(rd.requestText(&RideDisplay::downloadPDZXFilename), "");
}

// The step clears its flag before calling out, so a request set again while the callee runs is
// kept for the next tick.
TEST_F(RideTickHarness, ARequestRaisedInsideItsOwnStepRunsOnTheNextTick) {
    RideDisplay& rd = form->rideDisplay;
    int runs = 0;
    // Raised again by another thread while the step works: the flag was cleared first.
    form->media.showMediaControl = [&] {
        ++runs;
        // The thread is joined inside the callee, so the flag is set again while the step is still
        // running.
        if (runs == 1) std::thread([&] { rd.showPlayerControl = true; }).join();
    };
    rd.showPlayerControl = true;
    tick();
    EXPECT_EQ(runs, 1);
    tick();
    EXPECT_EQ(runs, 2);
    tick();
    // No third run: the second tick took the request raised inside the step.
    EXPECT_EQ(runs, 2);
}

// Twelve ticks of 250 ms cover three seconds. At most one send a second allows 2 or 3 sends,
// depending on where the first falls. The request flag stays set because the status keeps going
// out.
TEST_F(RideTickHarness, RemoteStatusGoesOutAtMostOnceASecond) {
    form->groupRemote.sendRemoteInfo = true;
    int sent = 0;
    for (int t = 0; t < 12; ++t) {  // three seconds of 250-ms ticks
        const Calls c = tick(250);
        sent += static_cast<int>(std::count(c.begin(), c.end(), "doSendRemoteInfo"));
    }
    EXPECT_LE(sent, 3);
    EXPECT_GE(sent, 2);
    EXPECT_TRUE(form->groupRemote.sendRemoteInfo);
}

TEST_F(RideTickHarness, RevertToPlayerSwitchesTheTabOnlyDuringARun) {
    testsupport::LogCapture log(1);
    auto* tiPlayer = form->findChildAs<ui::TabItem>("tiPlayer");
    ui::TabItem* before = form->TabControl->activeTab();
    ASSERT_NE(before, tiPlayer);
    // With no run, the due time is cleared to 0 and the tab is not switched.
    form->rideDisplay.revertToPlayer = clock->now();
    EXPECT_EQ(tick(), Calls{});
    EXPECT_EQ(form->rideDisplay.revertToPlayer.load(), 0);
    EXPECT_EQ(form->TabControl->activeTab(), before);

    form->findChild("btPause")->enabled = true;
    // One second ahead: after 500 ms the switch is not due; after a further 600 ms, 1100 ms in
    // all, it is.
    form->rideDisplay.revertToPlayer = clock->now() + 1000.0 / 86400000.0;
    Calls c = tick(500);
    EXPECT_EQ(std::count(c.begin(), c.end(), "tiPlayerClick"), 0);
    c = tick(600);
    EXPECT_EQ(std::count(c.begin(), c.end(), "tiPlayerClick"), 1);
    EXPECT_EQ(form->TabControl->activeTab(), tiPlayer);
    EXPECT_TRUE(log.contains("RevertBackToPlayer"));
}

TEST_F(RideTickHarness, WithTheTickDisabledNothingRunsAndTheListsWait) {
    auto& label = control<ui::Label>("lConnectionsStatus");
    // Both last-tick times are set to now, so the gaps that follow are measured from here.
    form->lastTimerToolTimerTick = clock->tick();
    form->lastRiderDisplayTick = clock->tick();
    form->updateLabelList->addNewElement(&label, "waiting");
    form->rideDisplay.showPlayerControl = true;
    form->riderDisplayEnabled = false;
    clock->advanceMs(2000);
    calls.clear();
    form->toolTimerTimer(nullptr);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showMediaControl"), 0);
    // The queued label text is not applied, and the entry stays in the list.
    EXPECT_NE(label.text, "waiting");
    EXPECT_EQ(form->updateLabelList->count(), 1);

    form->riderDisplayEnabled = true;
    clock->advanceMs(600);
    // After re-enabling, the next timer run performs the tick: the player control request and the
    // waiting label entry.
    form->toolTimerTimer(nullptr);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showMediaControl"), 1);
    EXPECT_EQ(label.text, "waiting");
}

// A download name stays stored and raises no question while the download list is not shown.
TEST_F(RideTickHarness, ADownloadNameWaitsWhileTheListIsNotShown) {
    RideDisplay& rd = form->rideDisplay;
    rd.setRequestText(&RideDisplay::downloadPDZXFilename, "Ramp.pdzx");
    tick();
    EXPECT_EQ(rd.requestText(&RideDisplay::downloadPDZXFilename), "Ramp.pdzx");
    EXPECT_FALSE(form->questions.processShowQuestion());
    rd.showDownloadList = true;
    tick();
    // Offered for opening; the name stays for the answer.
    EXPECT_TRUE(form->questions.processShowQuestion());
    EXPECT_EQ(form->questions.lastRecordedQuestion().yes, 31);
    EXPECT_EQ(rd.requestText(&RideDisplay::downloadPDZXFilename), "Ramp.pdzx");
}

// The step's exception is logged with the step number and message. The rest of the tick still
// runs, and the tick still counts as run.
TEST_F(RideTickHarness, AFailingStepIsLoggedWithItsNumberAndTheTickGoesOn) {
    testsupport::LogCapture log(1);
    form->media.readPlayFiles = [](ui::Control*) { throw std::runtime_error("no playlist folder"); };
    form->rideDisplay.doReadAllPlayfiles = true;
    form->rideDisplay.showPlayerControl = true;
    const Calls c = tick();
    EXPECT_TRUE(log.contains("riderDisplayTimer step 13: no playlist folder"));
    EXPECT_EQ(c, Calls{"showMediaControl"});
    EXPECT_EQ(displayRuns(), 1);
}

// The screenshot waits for its earliest time, 400 ms ahead: 300 ms is before it and 500 ms after
// it. When the screenshot is requested, the map's states are logged as seven flags and the
// earliest time is reset to 0.
TEST_F(RideTickHarness, TheMapScreenshotLogsTheMapsSevenStates) {
    testsupport::LogCapture log(1);
    ui::NativeView map("mapY", ui::NativeView::ViewKind::Map);
    form->rideDisplay.mapY = &map;
    form->rideDisplay.mapPageLoading = [] { return true; };
    form->rideDisplay.mapInitialised = [] { return true; };
    map.beginUpdate();
    form->rideDisplay.doShareScreenshotEarliest = msFromNow(400);
    form->rideDisplay.doShareScreenshot = true;
    EXPECT_EQ(tick(300), Calls{});
    EXPECT_EQ(tick(200), Calls{"requestMapScreenshot"});
    EXPECT_TRUE(log.contains("Wait for Map-Screenshot false true false false false true true"));
    EXPECT_EQ(form->rideDisplay.doShareScreenshotEarliest.load(), 0);
    map.endUpdate();
    // The map is local, so the pointer is cleared before it goes out of scope.
    form->rideDisplay.mapY = nullptr;
}

// Ticks fall at 400, 800, 1200 and 1600 ms. The first sets the border colour and the second sets
// it back to 0. After the 1000 ms end the colour stays 0 and the blink flag is cleared.
TEST_F(RideTickHarness, TheBlinkingBorderTogglesUntilItsTime) {
    auto& box = control<ui::Rectangle>("rExerciseDescription");
    box.stroke.color = 0;
    form->rideDisplay.blinkExerciseDescriptionUntil = msFromNow(1000);
    form->rideDisplay.blinkExerciseDescription = true;
    std::vector<ui::Color> colours;
    for (int i = 0; i < 4; ++i) {
        tick(400);
        colours.push_back(box.stroke.color);
    }
    EXPECT_EQ(colours, (std::vector<ui::Color>{0xFFA95DE4, 0, 0, 0}));
    EXPECT_FALSE(form->rideDisplay.blinkExerciseDescription);
}

// Two threads keep setting requests with 40-character codes while 200 ticks run. Each code that
// arrives must be one whole string, never a mix of both. Waiting for 100 requests first makes the
// ticks overlap with the writers.
TEST_F(RideTickHarness, RequestsFromTwoThreadsWhileTicksRun) {
    RideDisplay& rd = form->rideDisplay;
    std::vector<std::string> codes;
    form->settingsHelp.processCode = [&](ui::Control*, int, const std::string& code) { codes.push_back(code); };
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    auto requester = [&](const std::string& code) {
        while (!stop) {
            ++made;
            rd.requestProcessCode(code);
            rd.showPlayerControl = true;
            rd.doShowReconnectInfo = 1;
            std::this_thread::yield();
        }
    };
    std::thread a(requester, std::string(40, 'a'));
    std::thread b(requester, std::string(40, 'b'));
    while (made < 100) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) tick(10);
    stop = true;
    a.join();
    b.join();
    // One last tick after the writers stop takes whatever they left.
    tick(10);
    ASSERT_FALSE(codes.empty());
    for (const std::string& code : codes)
        EXPECT_TRUE(code == std::string(40, 'a') || code == std::string(40, 'b')) << code;
}

}  // namespace
