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
#include "ride/BestPowerWindows.h"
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

    // A window never spans a pause; the scan is kept from the last call.
    const std::int32_t result = TBestPowerWindows::of(*this).best(*lapList, millis);
    mlog::info("Result " + std::to_string(result));
    return result;
}
