/*
 * Runs a tick over and over, in one of two ways. Normally it uses its own thread and sleeps the
 * interval after each tick. When the process-wide flag is set before start(), a UI timer runs it
 * instead. Both ways log and swallow a std::exception from the tick. The form constructor wraps
 * the form's toolTimerTimer in a synchronize call, so that work runs on the UI thread. Setting
 * finished stops either way, and the destructor sets it, then joins the thread.
 */
#include "mainform/shell/ToolTimer.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/Timer.h"

namespace {
// Read only in start(), so changing it later does not switch a timer that is already running.
std::atomic<bool> gTickOnUiTimer{false};
}

void TToolTimer::setTickOnUiTimer(bool value) { gTickOnUiTimer = value; }
bool TToolTimer::tickOnUiTimer() { return gTickOnUiTimer.load(); }

TToolTimer::TToolTimer(TPedalzonF& mainForm, std::int32_t pinterval)
    : TToolTimer(
          [form = &mainForm] {
              ui::App::instance().synchronize([form] {
                  try {
                      form->toolTimerTimer(nullptr);
                  } catch (const std::exception& e) {
                      mlog::error(std::string("toolTimerTimer error: ") + e.what());
                  }
              });
          },
          pinterval) {}

TToolTimer::TToolTimer(Tick tick, std::int32_t pinterval) : interval(pinterval), tick_(std::move(tick)) {}

TToolTimer::~TToolTimer() {
    finished = true;
    waitFor();
}

void TToolTimer::start() {
    // A second start() does nothing while a thread or a UI timer already exists.
    if (thread_.joinable() || uiTimer_) return;
    if (gTickOnUiTimer) {
        uiTimer_ = std::make_unique<ui::Timer>("toolTimer");
        uiTimer_->onTimer = [this](ui::Timer* timer) {
            if (finished) {
                timer->setEnabled(false);
                return;
            }
            try {
                tick_();
            } catch (const std::exception& e) {
                mlog::error(std::string("toolTimerTimer error: ") + e.what());
            }
            // Takes up interval changes after each tick, so a new interval applies from the next
            // period on.
            if (timer->interval() != interval.load()) timer->setInterval(interval.load());
        };
        uiTimer_->setInterval(interval.load());
        uiTimer_->setEnabled(true);
        return;
    }
    thread_ = std::thread([this] { Execute(); });
}

void TToolTimer::waitFor() {
    if (!thread_.joinable()) return;
    // A thread cannot join itself. A wait from the loop's own thread, such as the destructor
    // running inside a tick, detaches the thread instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    thread_.join();
}

void TToolTimer::Execute() {
    while (!finished) {
        try {
            tick_();
        } catch (const std::exception& e) {
            mlog::error(std::string("toolTimerTimer error: ") + e.what());
        }
        // The sleep follows the tick, so one period is the tick time plus the interval, and
        // finished is noticed up to one interval late.
        std::this_thread::sleep_for(std::chrono::milliseconds(interval.load()));
    }
}
