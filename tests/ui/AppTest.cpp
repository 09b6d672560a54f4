/*
 * Exercises the App dispatcher singleton with the test thread as its UI thread. queue files calls
 * for later runPending passes, synchronize runs a call on the UI thread and blocks its worker
 * until the call is done, and processMessages does nothing when nested inside a running call. The
 * hooks member stands in for the platform: wake, event processing, displays, dialogs and message
 * boxes. Each test starts from reset. The tests also cover shutdown, exceptions thrown by calls,
 * timers driven by core::FakeClock and the headless defaults.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "ui/App.h"
#include "ui/Timer.h"

namespace {

using namespace ui;
using namespace std::chrono_literals;

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        App::instance().reset();
        App::instance().attachUiThread();
    }
    void TearDown() override { App::instance().reset(); }

    // Runs the UI loop until `done` or about five seconds passed.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Each round serves the calls filed so far; a worker blocked in synchronize is released
        // only here, because the test thread is the UI thread.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            App::instance().runPending();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(Dispatcher, SynchronizeFromAWorkerRunsOnTheUiThreadAndWaits) {
    auto& app = App::instance();
    std::atomic<int> wakes{0};
    app.hooks.wake = [&] { ++wakes; };
    const auto uiId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_FALSE(app.isUiThread());
        app.synchronize([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        EXPECT_EQ(value, 42);  // the call finished before synchronize returned
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, uiId);
    // Filing a call from a worker goes through hooks.wake, so a backend's event loop would be
    // woken to serve it.
    EXPECT_GE(wakes.load(), 1);
}

TEST_F(Dispatcher, CallQueuedDuringABusyRunIsWokenForAgain) {
    // A backend with one wake flag: a wake posts one loop event unless one is pending; the
    // event clears the flag and runs the pending calls (a nested run does nothing).
    auto& app = App::instance();
    bool posted = false;
    app.hooks.wake = [&] { posted = true; };
    app.hooks.processEvents = [&] {
        if (!posted) return;
        posted = false;
        app.runPending();
    };
    bool second = false;
    app.queue([&] {
        app.queue([&] { second = true; });  // posts the event
        app.processMessages();               // the event runs nested and runs nothing
    });
    // Clears the flag set by queueing the first call, as if the loop had just taken that event.
    posted = false;
    // The outer pass runs only the first call. Its nested event cleared the flag without serving
    // the second call, so the pass has to call wake again once it finishes.
    EXPECT_EQ(app.runPending(), 1u);
    EXPECT_FALSE(second);
    // The loop is woken again for the call that waits.
    ASSERT_TRUE(posted);
    posted = false;
    app.runPending();
    EXPECT_TRUE(second);
    EXPECT_FALSE(posted);
}

TEST_F(Dispatcher, SynchronizeOnTheUiThreadRunsInline) {
    int ran = 0;
    App::instance().synchronize([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(App::instance().pendingCount(), 0u);
}

TEST_F(Dispatcher, QueueRunsLaterInOrderAndNestedPumpingIsGuarded) {
    auto& app = App::instance();
    std::vector<int> order;
    app.queue([&] {
        order.push_back(1);
        app.queue([&] { order.push_back(3); });  // runs in a later pass
        app.processMessages();                   // nested: must not run the queue again
        EXPECT_EQ(app.runPending(), 0u);
    });
    app.queue([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // Only the two calls filed before the pass run in it; call 3, filed while it ran, waits for
    // the next pass.
    EXPECT_EQ(app.runPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // At top level processMessages is not nested, so it does serve the waiting call.
    app.processMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(Dispatcher, ShutdownReleasesAWaitingWorkerWithoutRunningItsCall) {
    auto& app = App::instance();
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        app.synchronize([&] { ran = true; });
        returned = true;
    });
    // Wait until the call is queued, then shut down instead of serving it.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (app.pendingCount() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(app.pendingCount(), 1u);
    // The worker's filed call is dropped: its synchronize returns without the call having run, and
    // the runPending below finds nothing to run.
    app.beginShutdown();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    app.runPending();
    EXPECT_FALSE(ran);
    // Calls made after the shut-down began return at once.
    std::thread late([&] { app.synchronize([&] { ran = true; }); });
    late.join();
    // Once shutdown has begun, queue drops calls too, and nothing runs them.
    app.queue([&] { ran = true; });
    app.runPending();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(app.isShuttingDown());
}

TEST_F(Dispatcher, ACallAlreadyRunningIsWaitedForAtShutdown) {
    auto& app = App::instance();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        int local = 0;
        app.synchronize([&] {
            started = true;
            std::this_thread::sleep_for(50ms);
            local = 1;  // the worker's frame must still exist
            finished = true;
        });
        EXPECT_EQ(local, 1);
        returned = true;
    });
    std::thread stopper([&] {
        while (!started) std::this_thread::sleep_for(1ms);
        // Shutdown begins while the call is running on the UI thread inside pumpUntil. synchronize
        // still waits for the call to finish, because the call writes to the worker's stack frame.
        app.beginShutdown();
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    stopper.join();
    EXPECT_TRUE(finished);
}

TEST_F(Dispatcher, ExceptionsOfCallsStayOnTheUiThread) {
    auto& app = App::instance();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The exception is caught on the UI thread: the runPending inside pumpUntil does not
        // throw, and the worker's synchronize returns normally.
        app.synchronize([] { throw std::runtime_error("broken"); });
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    // An inline run on the UI thread swallows the exception as well.
    EXPECT_NO_THROW(app.synchronize([] { throw std::runtime_error("inline"); }));
}

TEST_F(Dispatcher, TimersFollowTheInjectedClock) {
    core::FakeClock clock;
    auto& app = App::instance();
    Timer t("toolTimer");
    int ticks = 0;
    t.onTimer = [&](Timer* sender) {
        EXPECT_EQ(sender, &t);
        ++ticks;
    };
    t.setInterval(100);
    // A disabled timer has no due time; enabling it makes it due one interval, 100 ms, from the
    // clock's current time.
    EXPECT_FALSE(app.nextTimerDueMs().has_value());
    t.setEnabled(true);
    EXPECT_EQ(app.nextTimerDueMs(), 100);
    app.runPending();
    EXPECT_EQ(ticks, 0);
    clock.advanceMs(100);
    app.runPending();
    EXPECT_EQ(ticks, 1);
    // Trace: a tick at 100 ms, none at 150, the next at 210, because after the tick at 100 the
    // next is due at 200. After disabling, no tick comes even 1000 ms later.
    clock.advanceMs(50);
    app.runPending();
    EXPECT_EQ(ticks, 1);
    clock.advanceMs(60);
    app.runPending();
    EXPECT_EQ(ticks, 2);
    t.setEnabled(false);
    clock.advanceMs(1000);
    app.runPending();
    EXPECT_EQ(ticks, 2);
}

TEST_F(Dispatcher, HeadlessDefaultsAndHooks) {
    auto& app = App::instance();
    EXPECT_FALSE(app.openDialog({}).has_value());
    EXPECT_FALSE(app.saveDialog({}).has_value());
    EXPECT_FALSE(app.folderDialog({}).has_value());
    // Without a displays hook there is one primary display of 1920x1080, and display() with an
    // index past the list still returns a primary one.
    EXPECT_EQ(app.displayCount(), 1);
    EXPECT_TRUE(app.display(5).primary);
    EXPECT_EQ(app.display(0).bounds, (RectF{0, 0, 1920, 1080}));
    // The hook replaces the whole display list; each entry holds two rectangles, a scale and a
    // primary flag.
    app.hooks.displays = [] {
        return std::vector<Display>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true},
                                    {{1920, 0, 4480, 1440}, {1920, 0, 4480, 1400}, 1.5f, false}};
    };
    EXPECT_EQ(app.displayCount(), 2);
    EXPECT_FLOAT_EQ(app.display(1).scale, 1.5f);
    app.hooks.saveDialog = [](const FileDialogOptions& o) { return std::optional<std::string>(o.fileName); };
    FileDialogOptions o;
    o.fileName = "ride.fit";
    EXPECT_EQ(app.saveDialog(o), "ride.fit");
    std::string shown;
    app.hooks.messageBox = [&](const std::string& text, const std::string&) { shown = text; };
    app.showMessage("Is this drive mounted?");
    EXPECT_EQ(shown, "Is this drive mounted?");
    app.setCursor(Cursor::Wait);
    EXPECT_EQ(app.cursor(), Cursor::Wait);
}

}  // namespace
