/*
 * Supplies wall-clock and monotonic time, each through a replaceable source kept in a shared_ptr
 * behind one mutex, and converts between Unix seconds and local TDateTime using localtime_r's UTC
 * offset. FakeClock installs lambdas over its own locked state as both sources and removes them
 * again on destruction.
 */
#include "core/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>

namespace core {

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as TDateTime

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<std::function<TDateTime()>>& nowSource() {
    static std::shared_ptr<std::function<TDateTime()>> s;
    return s;
}
std::shared_ptr<std::function<std::int64_t()>>& tickSource() {
    static std::shared_ptr<std::function<std::int64_t()>> s;
    return s;
}

}  // namespace

TDateTime unixToLocalDateTime(double unixSeconds) {
    // Flooring rather than truncating keeps the fraction in [0, 1) before 1970 too; e.g. -0.25
    // gives whole -1 and frac 0.75.
    std::time_t whole = static_cast<std::time_t>(std::floor(unixSeconds));
    double frac = unixSeconds - static_cast<double>(whole);
    std::tm local{};
    localtime_r(&whole, &local);
    // Offset of local time from UTC at that instant.
    long offset = local.tm_gmtoff;
    // Example: unixSeconds 0 at an offset of +3600 gives 25569 + 3600/86400, about 25569.0417.
    return kUnixEpochDays + (static_cast<double>(whole) + static_cast<double>(offset) + frac) / 86400.0;
}

double localDateTimeToUnix(TDateTime value) {
    double localSeconds = (value - kUnixEpochDays) * 86400.0;
    // The first offset is read at the local seconds taken as if they were UTC, which can lie one
    // offset away from the true instant.
    std::time_t guess = static_cast<std::time_t>(std::floor(localSeconds));
    std::tm local{};
    localtime_r(&guess, &local);
    double unixSeconds = localSeconds - static_cast<double>(local.tm_gmtoff);
    // Re-check the offset at the resulting instant (DST edges).
    std::time_t back = static_cast<std::time_t>(std::floor(unixSeconds));
    localtime_r(&back, &local);
    return localSeconds - static_cast<double>(local.tm_gmtoff);
}

TDateTime systemNow() {
    auto now = std::chrono::system_clock::now();
    double secs = std::chrono::duration<double>(now.time_since_epoch()).count();
    return unixToLocalDateTime(secs);
}

TDateTime Clock::now() {
    // The source is copied out under the lock and called after it is released, so a source may
    // itself call the setters, and a source replaced meanwhile stays alive until this call ends.
    std::shared_ptr<std::function<TDateTime()>> src;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        src = nowSource();
    }
    if (src) return (*src)();
    return systemNow();
}

std::int64_t Clock::tickMs() {
    std::shared_ptr<std::function<std::int64_t()>> src;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        src = tickSource();
    }
    if (src) return (*src)();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Clock::setNowSource(std::function<TDateTime()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    nowSource() = source ? std::make_shared<std::function<TDateTime()>>(std::move(source)) : nullptr;
}

void Clock::setTickSource(std::function<std::int64_t()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    tickSource() = source ? std::make_shared<std::function<std::int64_t()>>(std::move(source)) : nullptr;
}

struct FakeClock::State {
    std::mutex m;
    TDateTime now;
    std::int64_t tick;
};

FakeClock::FakeClock(TDateTime start, std::int64_t startTick) : state_(new State{{}, start, startTick}) {
    State* s = state_;
    // The lambdas hold a raw pointer to the state, which the destructor frees only after both
    // sources are reset.
    Clock::setNowSource([s] {
        std::lock_guard<std::mutex> lock(s->m);
        return s->now;
    });
    Clock::setTickSource([s] {
        std::lock_guard<std::mutex> lock(s->m);
        return s->tick;
    });
}

FakeClock::~FakeClock() {
    Clock::setNowSource(nullptr);
    Clock::setTickSource(nullptr);
    delete state_;
}

void FakeClock::set(TDateTime value) {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->now = value;
}

void FakeClock::advanceMs(std::int64_t ms) {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->tick += ms;
    // Both clocks move together: 60 000 ms adds 60000/86400000, about 0.000694 days.
    state_->now += static_cast<double>(ms) / 86400000.0;
}

TDateTime FakeClock::now() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->now;
}

std::int64_t FakeClock::tick() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->tick;
}

}  // namespace core
