#pragma once
// The program's clock. Code that reads the time asks core::Clock, so tests can
// set it.

#include <cstdint>
#include <functional>

// Days since 1899-12-30, local time; the fraction is the time of day. 0 = not set.
using TDateTime = double;

namespace core {

class Clock {
public:
    // Local wall-clock time.
    static TDateTime now();
    // Monotonic milliseconds (for intervals and time-outs).
    static std::int64_t tickMs();

    // Test hooks: replace the sources; pass nullptr to restore the real ones.
    static void setNowSource(std::function<TDateTime()> source);
    static void setTickSource(std::function<std::int64_t()> source);
};

// Real local time, ignoring any test source.
TDateTime systemNow();

// Seconds since the Unix epoch (UTC) <-> TDateTime in local time.
TDateTime unixToLocalDateTime(double unixSeconds);
double localDateTimeToUnix(TDateTime value);

// A settable clock for tests: installs itself on construction, restores on destruction.
class FakeClock {
public:
    explicit FakeClock(TDateTime start = 45000.5, std::int64_t startTick = 1000000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void set(TDateTime value);
    void advanceMs(std::int64_t ms);
    TDateTime now() const;
    std::int64_t tick() const;

private:
    struct State;
    State* state_;
};

}  // namespace core
