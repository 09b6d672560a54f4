/*
 * Tests the main window's tool tick, toolTimerTimer, and the TToolTimer that calls it either on
 * its own thread or from the UI thread's pending work. The fixture runs the form on a settable
 * clock and swaps each consumer's handler for a recorder that appends a name to calls. A
 * ride-display run shows only as the "doProcessFormResize" line logged while processFormResize is
 * set, so noteDisplayRuns turns each such line into "display" and sets the flag again. tickAfter
 * moves the clock and then runs one tick, so each test reads the consumers' order, their pacing,
 * deferred work and countdowns from the names in calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/PerformanceInfo.h"
#include "mainform/shell/ToolTimer.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// One millisecond as a fraction of a day, 86400000 milliseconds long, for adding time to day-based
// clock values.
constexpr double kMs = 1.0 / 86400000.0;

// The tick on a settable clock, with recorders in the four consumers; the ride display's
// run shows as its resize step (step 63).
class ToolTick : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The clock starts at fixed wall and tick values, so every run measures the same gaps.
        clock = std::make_unique<core::FakeClock>(46054.375, 5000000);
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        // The three last-run ticks start at the clock's current tick, so every gap is measured
        // from the test's start.
        form->lastTimerToolTimerTick = clock->tick();
        form->lastRiderDisplayTick = clock->tick();
        form->lastBleTimerTick = clock->tick();
        form->workoutRun.timerTimer = [this](ui::Control*) { calls.push_back("timer"); };
        form->media.playerTimerTimer = [this](ui::Control*) {
            noteDisplayRuns();
            calls.push_back("player");
        };
        // A resize kept waiting for the ride display marks each of its runs (step 63).
        log = std::make_unique<testsupport::LogCapture>(1);
        form->processFormResize = true;
        form->connections.bleTimerTimer = [this](ui::Control*) {
            noteDisplayRuns();
            calls.push_back("ble");
        };
        form->workoutRun.btPlayClickInner = [this](ui::Control*) { calls.push_back("play"); };
        form->workoutRun.showCountdown = [this](float width) { calls.push_back("countdown " + std::to_string(int(width))); };
        // The tick's waits are recorded with their length instead of blocking the test.
        form->uiSleep = [this](std::int64_t ms) {
            calls.push_back("sleep");
            slept = ms;
        };
    }
    void TearDown() override {
        log.reset();
        clock.reset();
        ShellFormFixture::TearDown();
    }

    // Each pass of the waiting resize since the last call counts as a ride display run,
    // and the resize waits again.
    void noteDisplayRuns() {
        for (const std::string& line : log->lines()) {
            if (line.find("doProcessFormResize") != std::string::npos) {
                calls.push_back("display");
                // Setting the flag again lets the next ride-display run log its line too.
                form->processFormResize = true;
            }
        }
    }
    void tickAfter(std::int64_t ms) {
        clock->advanceMs(ms);
        form->toolTimerTimer(nullptr);
        noteDisplayRuns();
    }
    // Counts exact matches in calls, for example how often "play" was recorded.
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    std::string countdownText() { return control<ui::Label>("lCountdown").text; }

    std::unique_ptr<core::FakeClock> clock;
    std::unique_ptr<testsupport::LogCapture> log;
    std::vector<std::string> calls;
    std::int64_t slept = -1;
};

// tickAfter(6000) passes both the 500 ms display gate and the 6000 ms Bluetooth gate at once, so
// only the enable flags decide, and the order is always timer, player, display, ble.
TEST_F(ToolTick, ConsumersRunInOrderEachWhileItsFlagIsOn) {
    form->exerciseTimerEnabled = true;
    form->playerTimerEnabled = true;
    form->riderDisplayEnabled = true;
    form->bleTimerEnabled = true;
    tickAfter(6000);
    EXPECT_EQ(calls, (std::vector<std::string>{"timer", "player", "display", "ble"}));

    const struct {
        bool timer, player, display, ble;
        std::vector<std::string> expected;
    } cases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {"timer"}},
        {false, true, true, false, {"player", "display"}},
        {false, false, false, true, {"ble"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        form->exerciseTimerEnabled = c.timer;
        form->playerTimerEnabled = c.player;
        form->riderDisplayEnabled = c.display;
        form->bleTimerEnabled = c.ble;
        tickAfter(6000);  // every gate open
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(ToolTick, GatesOfTheRideDisplayAndTheBluetoothUpkeep) {
    form->riderDisplayEnabled = true;
    form->bleTimerEnabled = true;
    std::vector<std::string> runs;
    for (int i = 1; i <= 60; ++i) {
        calls.clear();
        // Sixty ticks 100 ms apart cover six seconds: the display runs at each multiple of 500 ms,
        // the Bluetooth upkeep only at 6000 ms.
        tickAfter(100);
        for (const std::string& c : calls) runs.push_back(std::to_string(i * 100) + " " + c);
    }
    // Every 500 ms the display, every 4000 + 2000 ms the upkeep.
    std::vector<std::string> expected;
    for (int ms = 100; ms <= 6000; ms += 100) {
        if (ms % 500 == 0) expected.push_back(std::to_string(ms) + " display");
        if (ms % 6000 == 0) expected.push_back(std::to_string(ms) + " ble");
    }
    EXPECT_EQ(runs, expected);
}

TEST_F(ToolTick, RideDisplayKeepsItsPaceWhenTheClockIsSetBack) {
    form->riderDisplayEnabled = true;
    for (int i = 0; i < 10; ++i) tickAfter(100);
    // Ten ticks of 100 ms give displays at 500 and 1000 ms.
    EXPECT_EQ(count("display"), 2);
    clock->set(clock->now() - 1.0 / 24);  // an hour back, the monotonic clock runs on
    for (int i = 0; i < 10; ++i) tickAfter(100);
    // Two more after the hour back, at 1500 and 2000 ms: the pace comes from the tick counter,
    // which ran on.
    EXPECT_EQ(count("display"), 4);
    // lastRiderDisplayTimer keeps the wall time of the last run, here the set-back time of the
    // final tick.
    EXPECT_DOUBLE_EQ(form->lastRiderDisplayTimer, clock->now());
}

TEST_F(ToolTick, OneDeferredGridClickPerTick) {
    std::vector<std::string> clicks;
    form->workoutLibrary.sgExercisesCellButtonClickInner = [&](int row, bool flag) {
        clicks.push_back("button " + std::to_string(row) + (flag ? " true" : " false"));
    };
    form->workoutLibrary.sgExercisesCellClickInner = [&](int row) { clicks.push_back("info " + std::to_string(row)); };
    // Both deferred clicks are pending; a tick dispatches one: the button click on row 3 first,
    // the info click on row 7 on the next tick, and nothing on the third.
    form->selectSGExercisesRow = 3;
    form->selectSGExercisesInfoRow = 7;
    tickAfter(100);
    EXPECT_EQ(clicks, (std::vector<std::string>{"button 3 true"}));
    EXPECT_EQ(form->selectSGExercisesRow, -1);
    tickAfter(100);
    EXPECT_EQ(clicks, (std::vector<std::string>{"button 3 true", "info 7"}));
    tickAfter(100);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ToolTick, LongGapsOfTheWorkoutClockAreRecorded) {
    form->exerciseTimerEnabled = true;
    const struct {
        std::int64_t gap;
        std::int64_t longEntries;
    } cases[] = {{100, 0}, {1000, 0}, {1001, 1}, {999, 1}, {2500, 2}};
    // A first tick sets the starting point, so the first case's gap is measured from it.
    tickAfter(100);
    for (const auto& c : cases) {
        tickAfter(c.gap);
        EXPECT_EQ(form->performanceInfo->entry("toolTimerTimeDiff-Timer-Long").counter, c.longEntries) << c.gap;
    }
    EXPECT_EQ(form->performanceInfo->entry("toolTimerTimeDiff-Timer-Long").millisecondsSum, 1001 + 2500);
    EXPECT_DOUBLE_EQ(form->performanceInfo->lastTimerToolTimer(), clock->now());
}

TEST_F(ToolTick, GroupStartCountsDownThenStarts) {
    const struct {
        const char* name;
        bool host;
        double secondsAhead;
        const char* label;
        std::vector<std::string> expected;
    } cases[] = {
        {"countdown", false, 5.96, "6", {"countdown 120"}},
        {"go", false, 0.80, "GO!", {"countdown 120", "play", "timer"}},
        {"short wait", false, 0.20, "", {"sleep", "play", "timer"}},
        {"passed", false, -3.0, "", {"play", "timer"}},
        {"host", true, 0.80, "GO!", {"countdown 120", "play", "timer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        control<ui::Label>("lCountdown").setText("");
        control<ui::Control>("rCountdown").visible = false;
        slept = -1;
        TGroupSessionInfo& gs = *form->gs;
        gs.isGroupSessionHost = c.host;
        gs.isGroupSessionHostReady = c.host;
        // A host waits with its own ready flag, a user with the user ready flag; the session is
        // not started yet.
        gs.isGroupSessionUserReady = !c.host;
        gs.isGroupSessionWaitForStart = false;
        gs.isGroupSessionStarted = false;
        gs.groupSessionHostEntity = std::make_shared<TGroupSessionEntity>();
        gs.setHostSessionStatus(0);
        form->exerciseTimerEnabled = true;
        clock->advanceMs(1000);
        // The start time lies secondsAhead seconds after now, in day units: 0.80 s is 800 * kMs.
        gs.groupSessionStartAt = clock->now() + c.secondsAhead * 1000 * kMs;
        form->toolTimerTimer(nullptr);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(countdownText(), c.label);
        if (count("sleep") == 1) {
            // The wait is what remained before the start, 200 ms give or take one.
            EXPECT_NEAR(static_cast<double>(slept), 200.0, 1.0);
        }
        const bool started = count("play") == 1;
        if (started && c.host) {
            EXPECT_TRUE(gs.isGroupSessionStarted);
        }
        // A user's start clears its ready flag and sets the host session status to 3; a host's
        // start sets isGroupSessionStarted instead.
        if (started && !c.host) {
            EXPECT_FALSE(gs.isGroupSessionUserReady);
            EXPECT_EQ(gs.hostSessionStatus(), 3);
        }
        if (started) {
            EXPECT_TRUE(form->hideCountDown);
        }
        // Started once: the next tick has nothing to wait for.
        calls.clear();
        if (started) {
            form->toolTimerTimer(nullptr);
            EXPECT_EQ(count("play"), 0);
        }
        // Reset so the next case does not start with the countdown already being hidden.
        form->hideCountDown = false;
    }
}

TEST_F(ToolTick, CountdownBeforeARestartShowsEachSecondOnce) {
    TDateTime start = clock->now();
    form->workoutRun.inPreRestartPhase1 = true;
    // Phase 1 ends 3 s after start and phase 2 at 10 s; the label counts the seconds left to the
    // end of phase 2.
    form->workoutRun.inPreRestartPhase1End = start + 3000 * kMs;
    form->workoutRun.inPreRestartPhase2End = start + 10000 * kMs;
    tickAfter(0);
    EXPECT_EQ(countdownText(), "10");
    EXPECT_EQ(count("countdown 120"), 1);
    // The same text is not written again, the box not shown again.
    tickAfter(100);
    EXPECT_EQ(count("countdown 120"), 1);
    control<ui::Control>("rCountdown").visible = true;
    tickAfter(3000);  // phase 1 over
    EXPECT_FALSE(form->workoutRun.inPreRestartPhase1);
    EXPECT_TRUE(form->workoutRun.inPreRestartPhase2);
    // 6900 ms remain after 3100 ms, shown as "7"; showCountdown still ran only once for the whole
    // countdown.
    EXPECT_EQ(countdownText(), "7");
    EXPECT_EQ(count("countdown 120"), 1);
    tickAfter(4000);
    // 2900 ms remain after 7100 ms, shown as "3"; nothing has started yet.
    EXPECT_EQ(countdownText(), "3");
    EXPECT_EQ(count("play"), 0);
    tickAfter(3000);
    // Past 10 s the countdown is over and play starts once.
    EXPECT_EQ(count("play"), 1);
}

TEST_F(ToolTick, NextInfoBoxHidesAfterItsTime) {
    auto& box = control<ui::Control>("mNextInfo");
    box.visible = true;
    // The box shows for 500 ms: still visible after 400, hidden after 600, with the time cleared
    // to 0.
    form->showNextInfoTTL = clock->now() + 500 * kMs;
    tickAfter(400);
    EXPECT_TRUE(box.visible);
    tickAfter(200);
    EXPECT_FALSE(box.visible);
    EXPECT_EQ(form->showNextInfoTTL, 0);
}

TEST_F(ToolTick, NoTickOnceTheDestructionBegan) {
    form->exerciseTimerEnabled = true;
    // Once destruction has begun, the tick runs no consumer even with the timer flag on.
    form->formDestroyReached = true;
    tickAfter(100);
    EXPECT_TRUE(calls.empty());
    form->formDestroyReached = false;
}

TEST_F(ToolTick, RideDisplayStepsRunInOrderAndEachFailureStaysInItsStep) {
    form->doFinishInit = true;
    form->workoutLibrary.readAllExercises = [this](TStatusF*) { calls.push_back("finishInit"); };
    // The owed layout pass refreshes the results page, which fails.
    form->InitDisplayValues();
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    form->rideHistory.resizeTrainingResults = [this] {
        calls.push_back("layout");
        throw std::runtime_error("layout broke");
    };
    form->doMyResize = true;
    // Taken as milliseconds, the last layout pass was 900 before now, under the one-second wait,
    // so the first run holds it back; 300 more makes it 1200 and lets it run.
    form->lastMyResizeTick = clock->tick() - 900;
    form->processFormResize = false;
    form->hideCountDown = true;
    // The countdown box is due to hide 200 ms from now, so only the second run, 300 ms later,
    // hides it.
    form->hideCountDownAt = clock->now() + 200 * kMs;
    control<ui::Control>("rCountdown").visible = true;

    form->rideDisplay.riderDisplayTimer(nullptr);
    // Held back: the last pass is less than a second ago; the countdown box not yet due.
    EXPECT_EQ(calls, (std::vector<std::string>{"finishInit"}));
    EXPECT_FALSE(form->doFinishInit);
    EXPECT_TRUE(form->doMyResize);
    EXPECT_TRUE(control<ui::Control>("rCountdown").visible);

    calls.clear();
    clock->advanceMs(300);
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout"}));
    EXPECT_FALSE(form->doMyResize);
    // The steps after the failing one still ran.
    EXPECT_FALSE(control<ui::Control>("rCountdown").visible);
    // The failure is logged under its step number, and the run goes on with the later steps.
    EXPECT_TRUE(log->contains("riderDisplayTimer step 10: layout broke"));
    // Both runs are counted, the failing one included.
    EXPECT_EQ(form->performanceInfo->entry("RiderDisplay-Timer").counter, 2);
}

TEST_F(ToolTick, RideDisplayShowsQueuedQuestionsAfterTheLibrary) {
    form->questions.addToQueue(std::make_unique<TQuestionEntry>("Import zones . Now .", 125, 125, TModalObject{}, ""));
    form->rideDisplay.riderDisplayTimer(nullptr);
    // Queued questions wait until the library's first read is done: nothing is shown and the panel
    // stays hidden.
    EXPECT_FALSE(form->questions.processShowQuestion());
    EXPECT_FALSE(form->pQuestion->visible);
    form->workoutLibrary.firstReadExercisesDone = true;
    form->rideDisplay.riderDisplayTimer(nullptr);
    // The same tick's display step puts it on screen.
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
    EXPECT_TRUE(form->pQuestion->visible);
    // The question's yes code, 125, becomes the follow-up for the modal answer.
    EXPECT_EQ(form->modalFollowUpYes, 125);
    EXPECT_NE(form->lQuestion->text().find("Import zones. Now ."), std::string::npos);
}

TEST(ToolTimerThread, TicksUntilFinishedAndSurvivesAFailingTick) {
    testsupport::LogCapture log;
    std::atomic<int> ticks{0};
    // The second tick throws; the thread must log it and keep ticking.
    TToolTimer timer(
        [&ticks] {
            if (++ticks == 2) throw std::runtime_error("tick broke");
        },
        5);
    EXPECT_FALSE(timer.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A new timer stays suspended until start(), so no tick comes during the 20 ms wait.
    EXPECT_EQ(ticks.load(), 0);  // created suspended
    timer.start();
    while (ticks.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.finished = true;
    // After finished is set, waitFor returns once the thread stops; the 30 ms wait below then
    // shows that no tick follows.
    timer.waitFor();
    const int atEnd = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), atEnd);
    EXPECT_TRUE(log.contains("toolTimerTimer error: tick broke"));
}

TEST(ToolTimerThread, FormTickRunsOnTheUiThread) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    {
        TPedalzonF form;
        form.performanceInfo = std::make_unique<TPerformanceInfo>();
        form.gs = std::make_unique<TGroupSessionInfo>();
        std::atomic<int> ran{0};
        std::thread::id ranOn;
        form.workoutRun.timerTimer = [&](ui::Control*) {
            ranOn = std::this_thread::get_id();
            ++ran;
        };
        form.exerciseTimerEnabled = true;
        // With a form, each tick is handed to the UI thread, so ticks run only when that thread
        // calls runPending.
        TToolTimer timer(form, 5);
        timer.start();
        // A ten-second limit keeps the test from hanging if the ticks never arrive.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ran.load() < 3 && std::chrono::steady_clock::now() < until) {
            ui::App::instance().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        timer.finished = true;
        ui::App::instance().beginShutdown();  // a tick waiting for the UI thread returns
        timer.waitFor();
        EXPECT_GE(ran.load(), 3);
        // The handler ran on this test thread, the attached UI thread, not on the timer's thread.
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        form.performanceInfo.reset();
    }
    ui::App::instance().reset();
}

}  // namespace

// On the settable clock the ticks come from the UI thread's pending work, one per interval
// of the clock, and stop when the timer is finished.
TEST(ToolTimerOnClock, TicksFollowTheClockUntilFinished) {
    testsupport::LogCapture log;
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    core::FakeClock clock(46054.375, 5000000);
    // The UI-timer mode is taken by the time start() returns; switching it off afterwards leaves
    // this timer in that mode.
    TToolTimer::setTickOnUiTimer(true);
    int ticks = 0;
    {
        TToolTimer timer(
            [&ticks] {
                if (++ticks == 2) throw std::runtime_error("tick broke");
            },
            100);
        timer.start();
        TToolTimer::setTickOnUiTimer(false);
        EXPECT_TRUE(timer.started());
        ui::App::instance().runPending();
        // No tick comes before the clock moves.
        EXPECT_EQ(ticks, 0);
        for (int ms = 0; ms < 350; ms += 10) {
            clock.advanceMs(10);
            ui::App::instance().runPending();
        }
        // 350 ms in 10 ms steps give ticks at 100, 200 and 300 ms; the second tick throws, and
        // ticking goes on.
        EXPECT_EQ(ticks, 3);
        // A new interval applies from the next period.
        timer.interval = 200;
        clock.advanceMs(100);
        ui::App::instance().runPending();
        EXPECT_EQ(ticks, 4);
        clock.advanceMs(100);
        ui::App::instance().runPending();
        EXPECT_EQ(ticks, 4);
        clock.advanceMs(100);
        ui::App::instance().runPending();
        EXPECT_EQ(ticks, 5);
        timer.finished = true;
        timer.waitFor();
        clock.advanceMs(1000);
        ui::App::instance().runPending();
        // Once finished and waited for, the timer ticks no more, however far the clock moves.
        EXPECT_EQ(ticks, 5);
    }
    EXPECT_TRUE(log.contains("toolTimerTimer error: tick broke"));
    ui::App::instance().reset();
}
