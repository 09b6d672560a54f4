// Summary values of a ride for its result page: axis scalings of the graphs,
// the date line and the device line.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/Utf16.h"
#include "ride/Training.h"
#include "ride/TrainingEntries.h"
#include "sensors/Device.h"

namespace {

using Field = std::int32_t TTrainingValue::*;

// Smallest and largest value of the entries whose value is present (0 or more);
// -1 each when there is none. Values from `topLimit` on count for the smallest only.
struct Range {
    std::int32_t lo = -1;
    std::int32_t hi = -1;
};

Range rangeOf(const TTraining& t, Field field, const char* name, std::int32_t topLimit) {
    Range r;
    ride_detail::forEachRideEntry(t.lapList.get(), name, [&](const TTrainingValue& v) {
        const std::int32_t x = v.*field;
        if (x < 0) return;
        r.lo = r.lo < 0 ? x : std::min(r.lo, x);
        if (x < topLimit) r.hi = r.hi < 0 ? x : std::max(r.hi, x);
    });
    return r;
}

// The scalings are worked out in 64 bits: values near the 32-bit limit (read
// from a damaged ride file or journal) would overflow on the way.
std::int64_t floorDiv(double a, double b) { return static_cast<std::int64_t>(std::floor(a / b)); }
std::int64_t ceilDiv(double a, double b) { return static_cast<std::int64_t>(std::ceil(a / b)); }

// The first step that is at least c, else `otherwise`.
std::int32_t pickStep(std::int64_t c, std::initializer_list<std::int32_t> steps, std::int32_t otherwise) {
    for (std::int32_t s : steps)
        if (s >= c) return s;
    return otherwise;
}

// An axis value beyond the 32-bit range stops at its end.
std::int32_t axisValue(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::unique_ptr<TIntegerList> scaling(std::int64_t low, std::int64_t high, std::int64_t step,
                                      std::int64_t gridSteps) {
    auto list = std::make_unique<TIntegerList>();
    for (std::int64_t v : {low, high, step, gridSteps}) list->addValue(axisValue(v));
    return list;
}

// Heart rate and power: ten below the lowest value and ten above the highest, on tens.
std::unique_ptr<TIntegerList> tensScaling(std::int64_t lo, std::int64_t hi,
                                          std::initializer_list<std::int32_t> steps) {
    const std::int64_t low = lo > 20 ? floorDiv(lo - 10, 10) * 10 : 0;
    const std::int64_t high = hi > 0 ? ceilDiv(hi + 10, 10) * 10 : 0;
    const std::int64_t step = pickStep(ceilDiv(high - low, 10), steps, 250);
    return scaling(low, high, step, floorDiv(high - low, step));
}

// Cadence, core temperature and muscle oxygen: a grain that follows the highest value.
std::unique_ptr<TIntegerList> grainScaling(const Range& r) {
    const std::int64_t lo = r.lo;
    const std::int64_t hi = r.hi;
    const std::int64_t g = hi <= 30 ? 3 : hi > 50 ? 10 : 5;
    std::int64_t low = 0;
    if ((hi > 50 && lo > 20) || (hi > 30 && lo > 10) || (hi > 20 && lo > 6)) {
        low = floorDiv(lo - g, g) * g;
        if (lo - low > 5) low += 5;
    }
    std::int64_t high = 0;
    if (hi >= 1) {
        high = ceilDiv(hi + g, g) * g;
        if (high - hi > 5) high -= 5;
    }
    const std::int64_t step = pickStep(ceilDiv(high - low, 10), {3, 5, 10, 15, 20, 25, 50, 100, 200}, 250);
    return scaling(low, high, step, floorDiv(high - low, step));
}

constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::unique_ptr<TIntegerList> TTraining::getMinMaxBPM() const {
    auto guard = lock();
    const Range r = rangeOf(*this, &TTrainingValue::bpm, "getMinMaxBPM", kNoLimit);
    return tensScaling(r.lo, r.hi, {5, 10, 15, 20, 25, 50, 100, 200});
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxWatt() const {
    auto guard = lock();
    std::vector<std::int32_t> values;
    std::int32_t tMin = -1;
    std::int32_t tMax = -1;
    bool anyTarget = false;
    ride_detail::forEachRideEntry(lapList.get(), "getMinMaxWatt", [&](const TTrainingValue& v) {
        if (v.watt < 0) return;
        values.push_back(v.watt);
        if (v.wattEnd >= 0) values.push_back(v.wattEnd);
        if (!v.isTarget) return;
        tMin = anyTarget ? std::min(tMin, v.watt) : v.watt;
        tMax = anyTarget ? std::max(tMax, v.watt) : v.watt;
        anyTarget = true;
    });
    // A ride without any power value gets the scaling of an empty axis.
    if (values.empty()) return tensScaling(-1, -1, {5});
    std::sort(values.begin(), values.end());
    std::string sport = sportType;
    std::transform(sport.begin(), sport.end(), sport.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool run = sport == "run";
    std::size_t first = 0;
    std::size_t last = values.size() - 1;
    // Outliers: the smallest (more of them on a run) and the 3 largest.
    if (values.size() > 50 || (run && values.size() > 15)) {
        first = run ? 10 : 3;
        last -= 3;
    }
    const std::int32_t lo = std::min(tMin, values[first]);
    const std::int32_t hi = std::max(tMax, values[last]);
    return tensScaling(lo, hi, {5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 200});
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxRPM() const {
    auto guard = lock();
    // A cadence of 300 or more counts for the bottom only.
    return grainScaling(rangeOf(*this, &TTrainingValue::rpm, "getMinMaxRPM", 300));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxCore() const {
    auto guard = lock();
    return grainScaling(rangeOf(*this, &TTrainingValue::core, "getMinMaxCore", kNoLimit));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxSmo2() const {
    auto guard = lock();
    return grainScaling(rangeOf(*this, &TTrainingValue::smo2, "getMinMaxSmo2", kNoLimit));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxBalance() const {
    auto guard = lock();
    const Range r = rangeOf(*this, &TTrainingValue::balance, "getMinMaxBalance", kNoLimit);
    std::int64_t lo = std::min(r.lo, 90);
    std::int64_t hi = std::max(r.hi, 110);
    // Symmetric around 100.
    if (100 - lo > hi - 100) {
        hi = 200 - lo;
    } else if (hi - 100 > 100 - lo) {
        lo = 200 - hi;
    }
    const std::int64_t c = ceilDiv(hi - lo, 10);
    return scaling(lo, hi, c, floorDiv(hi - lo, c));
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxCoreHSI() const {
    auto guard = lock();
    const Range r = rangeOf(*this, &TTrainingValue::coreHsi, "getMinMaxCoreHSI", kNoLimit);
    if (r.hi < 0) return nullptr;
    return scaling(-10, 90, 10, 10);
}

std::unique_ptr<TIntegerList> TTraining::getMinMaxClimb() const {
    auto guard = lock();
    const Range r = rangeOf(*this, &TTrainingValue::climb, "getMinMaxClimb", kNoLimit);
    const std::int64_t lo = r.lo > 0 ? 0 : r.lo;
    // At least one above the bottom, also when every grade is at the 32-bit
    // limit and so counts for the bottom only.
    const std::int64_t hi = r.hi <= lo ? lo + 1 : r.hi;
    const std::int64_t c = ceilDiv(hi - lo, 10);
    return scaling(lo, hi, c, floorDiv(hi - lo, c));
}

std::string TTraining::getDateInfo(const TFormatSettings& formatSettings) const {
    auto guard = lock();
    const std::string s =
        started > 0 ? TStringUtils::myDatetimeToStr(started, formatSettings) : std::string();
    std::string e = ended > 0 ? TStringUtils::myDatetimeToStr(ended, formatSettings) : std::string();
    // The same day: the end's time alone.
    if (core::utf16Length(s) == core::utf16Length(e) &&
        core::utf16Substr(s, 0, 11) == core::utf16Substr(e, 0, 11))
        e = core::utf16Substr(e, 11);
    std::string text = s;
    if (!e.empty()) text += "-" + e;
    auto duration = [](std::int64_t ms) {
        return TStringUtils::getDurationStr(ms / 1000.0, true, true, true);
    };
    text += " [" + translation::get(1024, "Duration") + ": ";
    text += durationNetto < durationBrutto ? duration(durationNetto) + "/" + duration(durationBrutto)
                                           : duration(durationBrutto);
    text += "]";
    if (isStored) {
        text += "\u00B3";
    } else if (isStopped) {
        text += "\u00B2";
    } else if (isPause) {
        text += "\u00B9";
    } else {
        text += "\u00B0";
    }
    return text;
}

std::string TTraining::getDeviceInfo(const TDeviceList* deviceList) const {
    if (!deviceList || deviceList->count() == 0) return {};
    auto guard = lock();
    struct Slot {
        const std::string& id;
        TDeviceType type;
        const char* label;
    };
    const Slot slots[] = {{bpmDeviceID, TDeviceType::HEARTBEAT, "BPM: "},
                          {wattDeviceID, TDeviceType::POWER, "Watt: "},
                          {rpmDeviceID, TDeviceType::RPM, "RPM: "},
                          {trainerDeviceID, TDeviceType::TRAINER, "Trainer: "}};
    std::string text;
    for (const Slot& slot : slots) {
        if (slot.id.empty()) continue;
        if (!text.empty()) text += " -  ";
        const TDevice* device = deviceList->getDevice(slot.type, slot.id, false);
        const std::string description = device ? device->getDeviceDescription() : std::string();
        text += slot.label + (description.empty() ? slot.id : description);
    }
    return text;
}
