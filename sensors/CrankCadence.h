#pragma once
// Cadence from two crank readings of a Bluetooth LE notification.

#include <cstdint>

#include "core/Numbers.h"

namespace sensors {

// Revolutions per minute between two readings of 16-bit crank counts and 1/1024-s
// event times (both wrap); `perMinute` scales revolutions per second. -1 when the
// result is no usable number (no time passed, or beyond the integer range).
inline std::int32_t crankCadence(std::int32_t revolutions, std::int32_t lastRevolutions, std::int32_t time,
                                 std::int32_t lastTime, double perMinute = 60.0) {
    const std::int32_t dr = (revolutions - lastRevolutions) & 0xFFFF;
    const std::int32_t dt = (time - lastTime) & 0xFFFF;
    return core::roundHalfEvenIntOr(dr * 1024.0 / dt * perMinute, -1);
}

}  // namespace sensors
