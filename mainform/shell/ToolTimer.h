#pragma once
// The thread that drives every periodic task of the main window: it runs one tick, then
// sleeps its interval, until it is told to finish. The tick of the main form runs
// synchronised on the UI thread, so ticks never overlap and a slow tick stretches the period.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace ui {
class Timer;
}

class TPedalzonF;

class TToolTimer {
public:
    using Tick = std::function<void()>;

    // Created suspended; start() runs the loop. The form's tick runs on the UI thread and
    // waits for it; an exception it throws is logged ("toolTimerTimer error: ") and
    // ticking goes on.
    TToolTimer(TPedalzonF& mainForm, std::int32_t interval);
    // A loop over any tick (tests, benchmarks).
    TToolTimer(Tick tick, std::int32_t interval);
    // Finishes and waits for the loop.
    ~TToolTimer();
    TToolTimer(const TToolTimer&) = delete;
    TToolTimer& operator=(const TToolTimer&) = delete;

    void start();
    bool started() const { return thread_.joinable() || uiTimer_ != nullptr; }
    // Waits until the loop has ended; call after setting `finished` (no-op when not started
    // or called on the loop's own thread).
    void waitFor();

    // Milliseconds slept after each tick; written by the UI thread.
    std::atomic<std::int32_t> interval;
    // The loop ends when it finds this set after a sleep.
    std::atomic<bool> finished{false};

    // ---- Ticks on the settable clock
    // While set, start() ticks from a UI timer instead of a thread: every interval of
    // core::Clock, from the UI thread's pending work (window scenarios on a settable clock).
    static void setTickOnUiTimer(bool value);
    static bool tickOnUiTimer();

private:
    void Execute();

    Tick tick_;
    std::thread thread_;
    std::unique_ptr<ui::Timer> uiTimer_;
};
