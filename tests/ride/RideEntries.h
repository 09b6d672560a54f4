#pragma once
// Rides and laps built entry by entry, for the statistics, extremes and summary tests.

#include <cstdint>
#include <memory>
#include <string>

#include "ride/Training.h"

namespace ridetest {

// One value entry; every value absent (-1) unless given.
struct Entry {
    std::int32_t ms = 0;
    std::int32_t end = 0;
    std::int32_t watt = -1;
    std::int32_t bpm = -1;
    std::int32_t rpm = -1;
    std::int32_t core = -1;
    std::int32_t coreHsi = -1;
    std::int32_t smo2 = -1;
    std::int32_t climb = -1;
    std::int32_t balance = -1;
    std::int32_t wattEnd = -1;
    double distance = -1.0;
    bool pause = false;
    bool target = false;
};

inline TTrainingValue* addEntry(TLap& lap, const Entry& e) {
    auto v = std::make_unique<TTrainingValue>();
    v->milliseconds = e.ms;
    v->millisecondsEnd = e.end;
    v->watt = e.watt;
    v->bpm = e.bpm;
    v->rpm = e.rpm;
    v->core = e.core;
    v->coreHsi = e.coreHsi;
    v->smo2 = e.smo2;
    v->climb = e.climb;
    v->balance = e.balance;
    v->wattEnd = e.wattEnd;
    v->distance = e.distance;
    v->isPause = e.pause;
    v->isTarget = e.target;
    v->toDisplay = true;
    TTrainingValue* raw = v.get();
    lap.trainingValueList->add(v.release());
    return raw;
}

// A live ride without workout (one empty lap at ride time 0), FTP 250, max heart rate 185, 70.0 kg.
inline std::unique_ptr<TTraining> newRide() {
    return std::make_unique<TTraining>("{r1}", "Eva", "bpm-1", "watt-1", "rpm-1", "trainer-1", "Test", 185,
                                       250, 700, 172, nullptr, true, nullptr);
}

// Appends a lap that starts at ride time `started`.
inline TLap* addLap(TTraining& ride, std::int64_t started) {
    auto* lap = new TLap(0, started);
    ride.lapList->add(lap);
    ride.currentLap = lap;
    return lap;
}

// A ride start far from the epoch, so that every ride time is a positive date-time.
inline constexpr TDateTime kRideStart = 45678.25;

inline TDateTime at(std::int64_t ms) { return kRideStart + static_cast<double>(ms) / 86400000.0; }

}  // namespace ridetest
