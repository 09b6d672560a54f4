// Highest and lowest values of a lap and of a ride, the highest speed, and the
// best average power over a window of fixed length.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "ride/Training.h"
#include "ride/TrainingEntries.h"

namespace ride_detail {

std::int32_t roundClamped(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (value <= lo) return std::numeric_limits<std::int32_t>::min();
    if (value >= hi) return std::numeric_limits<std::int32_t>::max();
    return core::roundHalfEvenInt(value);
}

}  // namespace ride_detail

namespace {

using Field = std::int32_t TTrainingValue::*;
using Target = std::int32_t TLap::*;

// Start of the minima; left unchanged it means nothing was found.
constexpr std::int32_t kMinStart = 9999;
constexpr std::int32_t kAnyValue = std::numeric_limits<std::int32_t>::min();

// Largest (from 0) or smallest (from 9999, -1 when nothing lowered it) value
// of `field` over the entries outside pauses and targets whose value is at
// least `minValue`.
struct Extreme {
    bool smallest;
    std::int32_t result;
    bool lowered = false;

    explicit Extreme(bool psmallest) : smallest(psmallest), result(psmallest ? kMinStart : 0) {}

    void add(std::int32_t x) {
        if (smallest) {
            if (x <= result) {
                result = x;
                lowered = true;
            }
        } else if (x >= result) {
            result = x;
        }
    }
    std::int32_t value() const { return smallest && !lowered ? -1 : result; }
};

std::int32_t lapExtreme(const TLap& lap, std::int64_t counter, Field field, std::int32_t minValue,
                        bool smallest, const char* name) {
    if (counter <= 0) return -1;
    Extreme e(smallest);
    ride_detail::forEachEntry(lap.trainingValueList.get(), name, [&](const TTrainingValue& v) {
        if (v.isPause || v.isTarget) return;
        const std::int32_t x = v.*field;
        if (x >= minValue) e.add(x);
    });
    return e.value();
}

std::int32_t rideExtreme(const TTraining& t, std::int64_t counter, Field field, bool smallest,
                         const char* name) {
    auto guard = t.lock();
    if (counter <= 0) return -1;
    Extreme e(smallest);
    ride_detail::forEachRideEntry(t.lapList.get(), name, [&](const TTrainingValue& v) {
        if (!v.isPause && !v.isTarget) e.add(v.*field);
    });
    return e.value();
}

// Largest value from 0, or the zero-reset minimum: a result of 0 takes the
// next value as it is.
void fold(std::int32_t& result, std::int32_t v, bool zeroResetMin) {
    if (!zeroResetMin) {
        if (v >= result) result = v;
    } else {
        result = result == 0 ? v : std::min(result, v);
    }
}

// The members with an isTarget argument: entries outside pauses whose target
// flag equals the argument, with the laps' targets standing in without samples
// and, for target entries, when the entries gave 0.
std::int32_t rideTargetAware(const TTraining& t, Field field, Target target, bool isTarget, bool zeroResetMin,
                             const char* name, std::int64_t TTraining::*counter) {
    auto guard = t.lock();
    auto fromTargets = [&](std::int32_t result) {
        if (!t.lapList) return result;
        for (const TLap* lap : *t.lapList)
            if (lap) fold(result, lap->*target, zeroResetMin);
        return result;
    };
    if (t.*counter <= 0) return fromTargets(0);
    std::int32_t result = 0;
    ride_detail::forEachRideEntry(t.lapList.get(), name, [&](const TTrainingValue& v) {
        if (!v.isPause && v.isTarget == isTarget) fold(result, v.*field, zeroResetMin);
    });
    if (isTarget && result == 0) result = fromTargets(0);
    return result;
}

// Highest speed of the entries in order. An entry's distance covers the time
// from the end of the previous entry that recorded one (the merge's
// `lastStoredMilliseconds`) to its own end; target entries carry the leg's
// distance target, not a ridden distance, and are passed over.
class SpeedScan {
public:
    explicit SpeedScan(std::optional<std::int64_t> start) : lastEnd_(start) {}

    void add(const TTrainingValue& v) {
        if (v.isTarget || v.distance < 0) return;
        const std::int64_t end = v.millisecondsEnd > 0 ? v.millisecondsEnd : v.milliseconds;
        if (v.distance > 0 && lastEnd_ && end - *lastEnd_ >= 1) {
            best_ = std::max(best_, v.distance / (static_cast<double>(end - *lastEnd_) / 1000.0));
        }
        // A merged entry without a distance window does not move the merge's reference.
        if (v.distance > 0 || v.isPause || !lastEnd_) lastEnd_ = end;
    }
    double best() const { return best_; }

private:
    std::optional<std::int64_t> lastEnd_;
    double best_ = 0.0;
};

// ---- Window scan of getMaxWattMin ------------------------------------------------

struct ScanEntry {
    std::int64_t ms;
    std::int32_t watt;
    bool isPause;
    bool isTarget;
};

bool qualifies(std::int32_t millis, std::int64_t count) {
    return (millis <= 5000 && count > 1) || count > 10;
}

// The scan as a walk from every start position.
std::int32_t windowScanWalk(const std::vector<ScanEntry>& e, std::int32_t millis) {
    const auto n = static_cast<std::int64_t>(e.size());
    std::int32_t result = 0;
    std::int64_t s = 0;
    while (true) {
        std::int64_t sum = 0;
        std::int64_t count = 0;
        std::int64_t t = 0;
        bool closed = false;
        for (std::int64_t k = s; k < n; ++k) {
            if (t >= 1 && e[k].ms - t > millis) {
                if (qualifies(millis, count)) {
                    const std::int32_t mean = ride_detail::roundClamped(static_cast<double>(sum) / count);
                    if (mean >= result) result = mean;
                }
                closed = true;
                break;
            }
            if (e[k].isPause) {
                s = k + 1;
                continue;
            }
            if (e[k].isTarget) continue;
            if (sum == 0) {
                sum = e[k].watt;
                count = 1;
                t = e[k].ms;
            } else {
                sum += e[k].watt;
                ++count;
            }
        }
        if (!closed) break;
        ++s;
    }
    return result;
}

// The same scan for entry times in order, without walking each window: every
// start position opens its window at the next counted entry, the window
// restarts where its running sum returns to 0, and it ends at the first entry
// more than `millis` after its opening. Sums and counts come from prefix sums.
std::int32_t windowScanSorted(const std::vector<ScanEntry>& e, std::int32_t millis) {
    const auto n = static_cast<std::int64_t>(e.size());
    std::vector<std::int64_t> sums(n + 1, 0);        // counted watts before i
    std::vector<std::int64_t> counts(n + 1, 0);      // counted entries before i
    std::vector<std::int64_t> lastPause(n + 1, -1);  // last pause index before i
    std::vector<std::int64_t> nextCounted(n + 1, n);
    for (std::int64_t i = 0; i < n; ++i) {
        const bool counted = !e[i].isPause && !e[i].isTarget;
        sums[i + 1] = sums[i] + (counted ? e[i].watt : 0);
        counts[i + 1] = counts[i] + (counted ? 1 : 0);
        lastPause[i + 1] = e[i].isPause ? i : lastPause[i];
    }
    for (std::int64_t i = n - 1; i >= 0; --i)
        nextCounted[i] = (!e[i].isPause && !e[i].isTarget) ? i : nextCounted[i + 1];
    // The next counted position with the same prefix sum: where a window opened
    // at j has run back to 0. Without negative values the sums never fall, so it
    // can only be the next counted position.
    std::vector<std::int64_t> nextSame(n, -1);
    bool negative = false;
    for (const ScanEntry& x : e) negative = negative || (!x.isPause && !x.isTarget && x.watt < 0);
    if (!negative) {
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t c = j + 1 <= n ? nextCounted[j + 1] : n;
            if (c < n && sums[c] == sums[j]) nextSame[j] = c;
        }
    } else {
        std::vector<std::pair<std::int64_t, std::int64_t>> bySum;
        bySum.reserve(static_cast<std::size_t>(counts[n]));
        for (std::int64_t i = 0; i < n; ++i)
            if (!e[i].isPause && !e[i].isTarget) bySum.emplace_back(sums[i], i);
        std::sort(bySum.begin(), bySum.end());
        for (std::size_t i = 1; i < bySum.size(); ++i)
            if (bySum[i].first == bySum[i - 1].first) nextSame[bySum[i - 1].second] = bySum[i].second;
    }
    // The first entry that completes a window opened at j (n: none); times are in order.
    std::vector<std::int64_t> windowEnd(n, n);
    for (std::int64_t j = 0, p = 1; j < n; ++j) {
        if (e[j].ms < 1) continue;
        p = std::max(p, j + 1);
        while (p < n && e[p].ms <= e[j].ms + millis) ++p;
        windowEnd[j] = p;
    }
    // The opening that a window opened at j ends with, after its restarts.
    std::vector<std::int64_t> finalOpen(n, -1);
    std::vector<std::int64_t> chain;
    auto resolve = [&](std::int64_t j) {
        chain.clear();
        std::int64_t cur = j;
        while (finalOpen[cur] < 0) {
            chain.push_back(cur);
            const std::int64_t r = nextSame[cur];
            if (r < 0 || r >= windowEnd[cur]) {
                finalOpen[cur] = cur;
                break;
            }
            cur = r;
        }
        for (std::int64_t c : chain) finalOpen[c] = finalOpen[cur];
        return finalOpen[j];
    };

    std::int32_t result = 0;
    std::int64_t s = 0;
    while (s < n) {
        const std::int64_t open = nextCounted[s];
        if (open >= n) break;
        const std::int64_t f = resolve(open);
        const std::int64_t k = windowEnd[f];
        if (k >= n) break;
        const std::int64_t count = counts[k] - counts[f];
        const double mean = static_cast<double>(sums[k] - sums[f]) / static_cast<double>(count);
        // A mean below result - 0.5 cannot round up to the result.
        if (qualifies(millis, count) && mean >= result - 0.5) {
            const std::int32_t rounded = ride_detail::roundClamped(mean);
            if (rounded >= result) result = rounded;
        }
        // A pause passed on the way moves the start behind it.
        if (lastPause[k] >= s) s = lastPause[k] + 1;
        ++s;
    }
    return result;
}

std::int32_t windowScan(const std::vector<ScanEntry>& e, std::int32_t millis) {
    const bool sorted = std::is_sorted(e.begin(), e.end(),
                                       [](const ScanEntry& a, const ScanEntry& b) { return a.ms < b.ms; });
    return sorted ? windowScanSorted(e, millis) : windowScanWalk(e, millis);
}

}  // namespace

// ---- TLap -------------------------------------------------------------------------

std::int32_t TLap::getMaxWatt() const {
    return lapExtreme(*this, wattCount, &TTrainingValue::watt, kAnyValue, false, "getMaxWatt");
}
std::int32_t TLap::getMaxBPM() const {
    return lapExtreme(*this, bpmCount, &TTrainingValue::bpm, kAnyValue, false, "getMaxBPM");
}
std::int32_t TLap::getMaxRPM() const {
    return lapExtreme(*this, rpmCount, &TTrainingValue::rpm, kAnyValue, false, "getMaxRPM");
}
std::int32_t TLap::getMaxCore() const {
    return lapExtreme(*this, coreCount, &TTrainingValue::core, 1, false, "getMaxCore");
}
std::int32_t TLap::getMinCore() const {
    return lapExtreme(*this, coreCount, &TTrainingValue::core, 1, true, "getMinCore");
}
std::int32_t TLap::getMaxCoreHSI() const {
    return lapExtreme(*this, coreHSICount, &TTrainingValue::coreHsi, 0, false, "getMaxCoreHSI");
}
std::int32_t TLap::getMinCoreHSI() const {
    return lapExtreme(*this, coreHSICount, &TTrainingValue::coreHsi, 0, true, "getMinCoreHSI");
}
std::int32_t TLap::getMaxSmo2() const {
    return lapExtreme(*this, smo2Count, &TTrainingValue::smo2, 1, false, "getMaxSmo2");
}
std::int32_t TLap::getMinSmo2() const {
    return lapExtreme(*this, smo2Count, &TTrainingValue::smo2, 1, true, "getMinSmo2");
}
std::int32_t TLap::getMaxClimb() const {
    return lapExtreme(*this, climbCount, &TTrainingValue::climb, kAnyValue, false, "getMaxClimb");
}
std::int32_t TLap::getMinClimb() const {
    return lapExtreme(*this, climbCount, &TTrainingValue::climb, kAnyValue, true, "getMinClimb");
}

double TLap::getMaxSpeed() const {
    SpeedScan scan(started >= 0 ? std::optional<std::int64_t>(started) : std::nullopt);
    ride_detail::forEachEntry(trainingValueList.get(), "getMaxSpeed",
                              [&](const TTrainingValue& v) { scan.add(v); });
    return scan.best();
}

// ---- TTraining ----------------------------------------------------------------------

std::int32_t TTraining::getMaxWatt(bool isTarget) const {
    return rideTargetAware(*this, &TTrainingValue::watt, &TLap::targetWatt, isTarget, false, "getMaxWatt",
                           &TTraining::wattCount);
}
std::int32_t TTraining::getMinWatt(bool isTarget) const {
    return rideTargetAware(*this, &TTrainingValue::watt, &TLap::targetWatt, isTarget, true, "getMinWatt",
                           &TTraining::wattCount);
}
std::int32_t TTraining::getMaxBPM(bool isTarget) const {
    return rideTargetAware(*this, &TTrainingValue::bpm, &TLap::targetBPM, isTarget, false, "getMaxBPM",
                           &TTraining::bpmCount);
}
std::int32_t TTraining::getMaxRPM(bool isTarget) const {
    return rideTargetAware(*this, &TTrainingValue::rpm, &TLap::targetRPM, isTarget, false, "getMaxRPM",
                           &TTraining::rpmCount);
}

std::int32_t TTraining::getMaxCore() const {
    return rideExtreme(*this, coreCount, &TTrainingValue::core, false, "getMaxCore");
}
std::int32_t TTraining::getMinCore() const {
    return rideExtreme(*this, coreCount, &TTrainingValue::core, true, "getMinCore");
}
std::int32_t TTraining::getMaxCoreHSI() const {
    return rideExtreme(*this, coreHsiCount, &TTrainingValue::coreHsi, false, "getMaxCoreHSI");
}
std::int32_t TTraining::getMinCoreHSI() const {
    return rideExtreme(*this, coreHsiCount, &TTrainingValue::coreHsi, true, "getMinCoreHSI");
}
std::int32_t TTraining::getMaxSmo2() const {
    return rideExtreme(*this, smo2Count, &TTrainingValue::smo2, false, "getMaxSmo2");
}
std::int32_t TTraining::getMinSmo2() const {
    return rideExtreme(*this, smo2Count, &TTrainingValue::smo2, true, "getMinSmo2");
}
std::int32_t TTraining::getMaxClimb() const {
    return rideExtreme(*this, climbCount, &TTrainingValue::climb, false, "getMaxClimb");
}
std::int32_t TTraining::getMinClimb() const {
    return rideExtreme(*this, climbCount, &TTrainingValue::climb, true, "getMinClimb");
}

double TTraining::getMaxSpeed() const {
    auto guard = lock();
    SpeedScan scan(0);
    ride_detail::forEachRideEntry(lapList.get(), "getMaxSpeed",
                                  [&](const TTrainingValue& v) { scan.add(v); });
    return scan.best();
}

std::int32_t TTraining::getMaxWattMin(std::int32_t millis) const {
    auto guard = lock();
    if (started <= 0) return -1;
    if (isStored) {
        std::int32_t stored = 0;
        switch (millis) {
            case 5000:
                stored = max5SecondsWatt;
                break;
            case 60000:
                stored = max1MinWatt;
                break;
            case 300000:
                stored = max5MinWatt;
                break;
            case 1200000:
                stored = max20MinWatt;
                break;
            default:
                break;
        }
        if (stored >= 1) return stored;
    }
    if (powerAllValueList && powerAllValueList->count() > 0)
        return powerAllValueList->getValueForTime(millis);
    if (!lapList || lapList->count() == 0) return -1;

    std::vector<ScanEntry> entries;
    ride_detail::forEachRideEntry(lapList.get(), "getMaxWattMin", [&](const TTrainingValue& v) {
        entries.push_back({v.milliseconds, v.watt, v.isPause, v.isTarget});
    });
    const std::int32_t result = windowScan(entries, millis);
    mlog::info("Result " + std::to_string(result));
    return result;
}
