/*
 * Checks App::runSynchronized, which serves only the calls that worker threads filed through
 * synchronize and are blocked on, and leaves calls made with queue, and timers, to runPending.
 * Each test resets the App singleton and makes the test thread its UI thread. waitForPending polls
 * pendingCount, which counts both kinds of filed call. The tests cover a serve from inside a
 * queued call, a call from a thread other than the UI thread, which does nothing, and a nested
 * serve started from within a synchronised call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/App.h"

namespace {

using namespace ui;
using namespace std::chrono_literals;

class SynchronizedOnly : public ::testing::Test {
protected:
    void SetUp() override {
        App::instance().reset();
        App::instance().attachUiThread();
    }
    void TearDown() override { App::instance().reset(); }

    // Waits until a worker's synchronised call is filed.
    static bool waitForPending(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (App::instance().pendingCount() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(SynchronizedOnly, RunsAWaitingWorkerCallInsideAQueuedCallAndLeavesQueuedCalls) {
    auto& app = App::instance();
    std::atomic<bool> workerDone{false};
    bool otherQueued = false;
    std::size_t ranInside = 99;
    std::size_t processedInside = 99;
    std::thread worker;
    app.queue([&] {
        worker = std::thread([&] {
            app.synchronize([] {});
            workerDone = true;
        });
        // The count has to reach 2, the second queued call plus the worker's filed call, so the
        // queued call that is running is no longer counted; otherwise the wait could end before
        // the worker has filed anything.
        ASSERT_TRUE(waitForPending(2));
        // processMessages would return at once here: it is nested.
        processedInside = app.runPending();
        ranInside = app.runSynchronized();
    });
    app.queue([&] { otherQueued = true; });
    // The outer pass counts only the two queued calls; the worker's call, served inside the first
    // of them, is not added to this count.
    EXPECT_EQ(app.runPending(), 2u);
    worker.join();
    EXPECT_EQ(processedInside, 0u);
    EXPECT_EQ(ranInside, 1u);
    EXPECT_TRUE(workerDone);
    EXPECT_TRUE(otherQueued);
}

TEST_F(SynchronizedOnly, LeavesQueuedCallsAndTimersAndIsIdleOffTheUiThread) {
    auto& app = App::instance();
    bool queued = false;
    app.queue([&] { queued = true; });
    EXPECT_EQ(app.runSynchronized(), 0u);
    EXPECT_FALSE(queued);
    EXPECT_EQ(app.pendingCount(), 1u);
    std::size_t offThread = 99;
    std::thread other([&] { offThread = app.runSynchronized(); });
    other.join();
    EXPECT_EQ(offThread, 0u);
    EXPECT_EQ(app.runPending(), 1u);
    EXPECT_TRUE(queued);
}

TEST_F(SynchronizedOnly, NestedRunsServeCallsFiledFromInsideACall) {
    // A synchronised call that itself waits (a wait loop inside it) still gets a second
    // worker's call served.
    auto& app = App::instance();
    std::atomic<int> order{0};
    int firstSaw = -1;
    std::thread second;
    std::thread first([&] {
        app.synchronize([&] {
            second = std::thread([&] { app.synchronize([&] { order = 1; }); });
            ASSERT_TRUE(waitForPending(1));
            app.runSynchronized();
            firstSaw = order;
        });
    });
    ASSERT_TRUE(waitForPending(1));
    // This returns 1, not 2: the second worker's call, served by the nested run inside the first
    // call, is counted there and not here.
    EXPECT_EQ(app.runSynchronized(), 1u);
    first.join();
    second.join();
    EXPECT_EQ(firstSaw, 1);
}

}  // namespace
