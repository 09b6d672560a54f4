#pragma once
// Read-only walks over the value entries of a lap or of a whole ride, shared by
// the statistics, extremes and summary values.

#include <exception>
#include <string>
#include <string_view>

#include "core/MyLog.h"
#include "ride/Training.h"

namespace ride_detail {

// Calls f(entry) for each entry of `list`, in order, under the list's lock. The
// count is taken once at the start; an error while reading one entry is logged
// as `name` + "-ignore error: " + message and the entry is skipped.
template <class F>
void forEachEntry(const TTrainingValueList* list, std::string_view name, F&& f) {
    if (!list) return;
    auto guard = list->lock();
    const int n = list->count();
    for (int i = 0; i < n; ++i) {
        try {
            const TTrainingValue* v = list->items(i);
            if (v) f(*v);
        } catch (const std::exception& e) {
            mlog::info(std::string(name) + "-ignore error: " + e.what());
        }
    }
}

// The same over every lap of the ride in lap order. The caller holds the
// ride's lock.
template <class F>
void forEachRideEntry(const TLapList* laps, std::string_view name, F&& f) {
    if (!laps) return;
    const int n = laps->count();
    for (int i = 0; i < n; ++i) {
        const TLap* lap = laps->items(i);
        if (lap) forEachEntry(lap->trainingValueList.get(), name, f);
    }
}

// Rounds half to even into the 32-bit range; NaN gives 0 and values outside
// the range the nearest bound.
std::int32_t roundClamped(double value);

}  // namespace ride_detail
