#pragma once
// Ride time: whole milliseconds between date-times, and date-times moved by milliseconds.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace ride {

// Whole milliseconds between two date-times: the absolute difference, halves to even.
inline std::int64_t msBetween(TDateTime a, TDateTime b) {
    return std::llabs(core::roundHalfEven((a - b) * core::kMSecsPerDay));
}

// `t` moved by `ms` milliseconds.
inline TDateTime plusMs(TDateTime t, double ms) { return t + ms / core::kMSecsPerDay; }

// Whole milliseconds of a date-time, and back.
inline std::int64_t dateTimeToMs(TDateTime value) { return std::llround(value * core::kMSecsPerDay); }
inline TDateTime msToDateTime(std::int64_t ms) { return static_cast<double>(ms) / core::kMSecsPerDay; }

}  // namespace ride
