#pragma once
// Rides built entry by entry for the FIT export tests and the records of a FIT
// file object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "ride/FITWriter.h"
#include "ride/Training.h"

namespace fitride {

constexpr double kMsPerDay = 86400000.0;
// 2024-03-01 10:00:00 local time.
inline TDateTime rideStart() { return core::encodeDateTime(2024, 3, 1, 10, 0, 0, 0); }
inline TDateTime at(TDateTime start, std::int64_t ms) { return start + static_cast<double>(ms) / kMsPerDay; }

// One value entry; -1 = no value, as in the ride.
struct Entry {
    std::int32_t start = 0;
    std::int32_t end = 0;
    double distance = -1;
    std::int32_t watt = -1;
    std::int32_t rpm = -1;
    std::int32_t bpm = -1;
    std::int32_t balance = -1;
    std::int32_t core = -1;
    std::int32_t smo2 = -1;
    std::int32_t climb = -1;
    bool pause = false;
    bool target = false;
    std::string reason = "Time";
};

// A stopped ride without laps, started at rideStart().
inline std::unique_ptr<TTraining> makeRide(const std::string& sportType = "BIKE") {
    auto ride = std::make_unique<TTraining>(std::string("ride.pdzt"));
    ride->sportType = sportType;
    ride->setIsBike();
    ride->isRun = sportType == "Run";
    ride->lapList = std::make_unique<TLapList>();
    ride->started = rideStart();
    ride->ended = rideStart();
    return ride;
}

inline TLap& addLap(TTraining& ride, std::int64_t startedMs, std::int64_t brutto, std::int64_t netto = -1) {
    auto* lap = new TLap(0, startedMs);
    lap->durationBrutto = brutto;
    lap->durationNetto = netto < 0 ? brutto : netto;
    ride.lapList->add(lap);
    ride.currentLap = lap;
    return *lap;
}

inline TTrainingValue& addEntry(TLap& lap, const Entry& entry) {
    auto* v = new TTrainingValue();
    v->milliseconds = entry.start;
    v->millisecondsEnd = entry.end;
    v->distance = entry.distance;
    v->watt = entry.watt;
    v->rpm = entry.rpm;
    v->bpm = entry.bpm;
    v->balance = entry.balance;
    v->core = entry.core;
    v->smo2 = entry.smo2;
    v->climb = entry.climb;
    v->isPause = entry.pause;
    v->isTarget = entry.target;
    v->reason = entry.reason;
    v->toDisplay = true;
    lap.trainingValueList->add(v);
    return *v;
}

// Adds the entry's values to the lap's and the ride's sums and counts, as the
// sample intake does for values outside pauses.
inline void countEntry(TTraining& ride, TLap& lap, const TTrainingValue& v) {
    if (v.isPause || v.isTarget) return;
    auto add = [](std::int32_t value, std::int64_t& lapSum, std::int64_t& lapCount, std::int64_t& rideSum,
                  std::int64_t& rideCount, bool zeroCounts) {
        if (value > 0 || (zeroCounts && value == 0)) {
            lapSum += value;
            ++lapCount;
            rideSum += value;
            ++rideCount;
        }
    };
    add(v.watt, lap.watt, lap.wattCount, ride.watt, ride.wattCount, true);
    add(v.rpm, lap.rpm, lap.rpmCount, ride.rpm, ride.rpmCount, true);
    add(v.bpm, lap.bpm, lap.bpmCount, ride.bpm, ride.bpmCount, false);
    add(v.balance, lap.balance, lap.balanceCount, ride.balance, ride.balanceCount, false);
    add(v.core, lap.core, lap.coreCount, ride.core, ride.coreCount, false);
    add(v.smo2, lap.smo2, lap.smo2Count, ride.smo2, ride.smo2Count, false);
    if (v.distance > 0) {
        lap.distance += v.distance;
        ride.distance += v.distance;
    }
}

// Adds an entry and counts it.
inline TTrainingValue& addCounted(TTraining& ride, TLap& lap, const Entry& entry) {
    TTrainingValue& v = addEntry(lap, entry);
    countEntry(ride, lap, v);
    return v;
}

// A course part of the ride (made on first use) with its points.
struct Point {
    std::int64_t ms = 0;  // ride time
    std::string lat;
    std::string lon;
    std::string eleStr;
    double distance = 0;  // metres from the previous point
    std::int32_t power = 0;
    std::int32_t cadence = 0;
    std::int32_t heartrate = 0;
    std::int32_t balance = 0;
    std::int32_t core = 0;
    std::int32_t smo2 = 0;
};

inline TTrainingGPXValueList& addCoursePart(TTraining& ride, const std::vector<Point>& points) {
    if (!ride.gpxValueListList)
        ride.gpxValueListList = std::make_unique<TTrainingGPXValueListList>("course", true);
    auto* part = new TTrainingGPXValueList(true);
    for (const Point& p : points) {
        auto* v = new TTrainingGPXValue();
        v->time = at(ride.started, p.ms);
        v->lat = p.lat;
        v->lon = p.lon;
        v->eleStr = p.eleStr;
        v->ele = core::strToFloat(p.eleStr, ride.myFormatSettings);
        v->distance = p.distance;
        v->power = p.power;
        v->cadence = p.cadence;
        v->heartrate = p.heartrate;
        v->balance = p.balance;
        v->core = p.core;
        v->smo2 = p.smo2;
        part->add(v);
    }
    ride.gpxValueListList->add(part);
    return *part;
}

// The record messages of a file object, in order.
inline std::vector<const TFITRecordMesg*> recordsOf(const TFITFile& file) {
    std::vector<const TFITRecordMesg*> out;
    for (const auto& m : file.fitMessages)
        if (const auto* r = dynamic_cast<const TFITRecordMesg*>(m)) out.push_back(r);
    return out;
}

}  // namespace fitride
