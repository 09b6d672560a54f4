#pragma once
// A UI-thread timer: while enabled, onTimer runs every `interval` ms from App::runPending().

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class Timer {
public:
    explicit Timer(std::string name = {});
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::string name;
    std::function<void(Timer* sender)> onTimer;

    int interval() const { return interval_; }
    // Restarts the period when enabled.
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    // Enabling starts a full period from now.
    void setEnabled(bool value);
    std::int64_t dueTick() const { return due_; }

private:
    friend class App;
    // Runs onTimer when due; returns whether it ran.
    bool runIfDue(std::int64_t nowTick);
    int interval_ = 1000;
    bool enabled_ = false;
    std::int64_t due_ = 0;
};

}  // namespace ui
