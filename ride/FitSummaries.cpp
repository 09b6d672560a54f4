// FIT lap and session summaries: the lap message after each lap's records and
// the session message after the last lap.

#include <algorithm>
#include <cmath>

#include "core/Numbers.h"
#include "ride/FitExport.h"
#include "ride/Training.h"

namespace fitexport {

namespace {

// m/s written as mm/s; 0 without net time.
double averageSpeedField(double metres, std::int64_t nettoMs) {
    // Without net time the division below would be by zero, so the field falls back to 0.
    if (nettoMs == 0) return 0;
    // Net milliseconds become seconds, then m/s is scaled by 1000; for example, 1000 m over 200000
    // ms gives 1000 / 200 = 5 m/s, written as 5000.
    return metres / (static_cast<double>(nettoMs) / 1000.0) * 1000.0;
}

// A statistic below 0 (none found) stays the field's invalid value.
double scaledOrInvalid(std::int32_t value, double divisor) { return value < 0 ? -1.0 : value / divisor; }

// Bit 15 (right pedal) with the right share in hundredths of a per cent; the
// average is the left share in half per cent.
std::int64_t balanceField(std::int64_t sum, std::int64_t count) {
    // Callers only call this when count is above 0, so the division is defined.
    const double average = static_cast<double>(sum) / static_cast<double>(count);
    // The average is scaled by 50 and rounded half-even before being subtracted; for example, an
    // average of 100 gives 42768 - 5000 = 37768.
    return 42768 - core::roundHalfEven(average * 50.0);
}

// Every caller checks the matching count is above 0 before averaging.
double average(std::int64_t sum, std::int64_t count) {
    return static_cast<double>(sum) / static_cast<double>(count);
}

// Both indices are range-checked, and a null part list entry also yields nullptr, so callers can
// pass any reference.
const TTrainingGPXValue* pointAt(const TTrainingGPXValueListList& parts, TPointRef ref) {
    if (ref.part < 0 || ref.part >= parts.count()) return nullptr;
    const TTrainingGPXValueList* part = parts.items(ref.part);
    if (!part || ref.index < 0 || ref.index >= part->count()) return nullptr;
    return part->items(ref.index);
}

}  // namespace

std::int64_t wholeSecondsMs(std::int64_t ms) {
    // Rounding is half-even on seconds: 2500 ms gives 2.5 s, which becomes 2000 ms, while 3500 ms
    // becomes 4000 ms.
    return core::roundHalfEven(static_cast<double>(ms) / 1000.0) * 1000;
}

// Elevation changes are counted with a 3-unit hysteresis, so noise smaller than that inside the
// low/high band adds nothing to either total.
void courseAscentDescent(const TTrainingGPXValueListList& parts, TPointRef first, TPointRef last,
                         double& ascent, double& descent) {
    ascent = 0;
    descent = 0;
    const TTrainingGPXValue* start = pointAt(parts, first);
    // If either end reference does not resolve to a point, both totals stay 0.
    if (!start || !pointAt(parts, last)) return;
    double low = start->ele;
    double high = start->ele;
    // The walk spans every part from the first reference to the last, covering whole parts in
    // between.
    for (int p = first.part; p <= last.part; ++p) {
        const TTrainingGPXValueList* part = parts.items(p);
        if (!part) continue;
        const int from = p == first.part ? first.index : 0;
        // In the last part the walk stops at the referenced index; in other parts it goes to the
        // final point.
        const int to = p == last.part ? last.index : part->count() - 1;
        for (int i = from; i <= to; ++i) {
            const TTrainingGPXValue* point = part->items(i);
            if (!point) continue;
            const double e = point->ele;
            const bool lastOfRange = i == to;
            const TTrainingGPXValue* next = lastOfRange ? nullptr : part->items(i + 1);
            // A point counts as a turn when the next point goes the other way or when the range
            // ends there. The range end forces a turn so that a pending climb or drop is still
            // booked at the end.
            const bool peak = lastOfRange || !next || e > next->ele;
            const bool trough = lastOfRange || !next || next->ele > e;
            // Example: with low 100 and a point at 104 whose next point is 103, ascent grows by 4
            // and both bounds reset to 104.
            if (e >= low + 3 && peak) {
                ascent += e - low;
                low = high = e;
            } else if (e <= high - 3 && trough) {
                descent += high - e;
                low = high = e;
            } else {
                // Smaller moves only widen the band, so a later turn is measured from its extreme.
                low = std::min(low, e);
                high = std::max(high, e);
            }
        }
    }
}

std::unique_ptr<TFITLapMesg> makeLapMesg(TTraining& ride, TLap& lap, int lapIndex, bool isLastLap,
                                         std::int64_t lapStartMs, const TFitRecordStream& stream) {
    const bool isRun = ride.isRun;  // runs write no power, calories in laps or NP
    // The lap offset and duration are in milliseconds and are converted to days before being added
    // to the ride start.
    const TDateTime lapStart = ride.started + static_cast<double>(lapStartMs) / kMsPerDay;
    const TDateTime lapEnd = lapStart + static_cast<double>(lap.durationBrutto) / kMsPerDay;
    // Laps always carry the cycling pair, whatever the ride's sport.
    auto m = std::make_unique<TFITLapMesg>(lapEnd, lapStart, lapIndex, 9, 1, 1, kSportCycling,
                                           kSubSportIndoorCycling);

    m->totalElapsedTime = wholeSecondsMs(lap.durationBrutto);
    m->totalTimerTime = wholeSecondsMs(lap.durationNetto);
    // The distance is scaled by 100, and the maximum speed below by 1000, to match the field
    // units.
    m->totalDistance = lap.distance * 100.0;
    m->totalMovingTime = wholeSecondsMs(lap.durationNetto);
    // Runs get no lap calories, power or normalized power; cadence, heart rate and other sensors
    // are still written.
    if (!isRun) m->totalCalories = lap.getKCAL();
    m->avgSpeed = averageSpeedField(lap.distance, lap.durationNetto);
    m->maxSpeed = stream.lapMaxSpeed * 1000.0;

    // Each statistic is set only when its sample count is above 0, so the averaging helpers never
    // divide by zero and absent fields keep their defaults.
    if (lap.balanceCount > 0) m->leftRightBalance = balanceField(lap.balance, lap.balanceCount);
    if (lap.bpmCount > 0) {
        m->avgHeartRate = average(lap.bpm, lap.bpmCount);
        m->maxHeartRate = lap.getMaxBPM();
    }
    if (!isRun && lap.wattCount > 0) {
        m->avgPower = average(lap.watt, lap.wattCount);
        m->maxPower = lap.getMaxWatt();
    }
    if (lap.rpmCount > 0) {
        m->avgCadence = average(lap.rpm, lap.rpmCount);
        m->maxCadence = lap.getMaxRPM();
    }
    if (lap.coreCount > 0) {
        m->avgCore = average(lap.core, lap.coreCount);
        m->minCore = lap.getMinCore();
        m->maxCore = lap.getMaxCore();
    }
    if (lap.smo2Count > 0) {
        m->avgSaturatedHemoglobinPercent = average(lap.smo2, lap.smo2Count) / 10.0;
        // A negative minimum or maximum means none was found, and it stays -1 rather than being
        // scaled.
        m->minSaturatedHemoglobinPercent = scaledOrInvalid(lap.getMinSmo2(), 10.0);
        m->maxSaturatedHemoglobinPercent = scaledOrInvalid(lap.getMaxSmo2(), 10.0);
    }

    // Ascent, descent and positions need both a first lap point in the stream and course data on
    // the ride. Without these, only runs fall back to the climb gathered by the stream.
    if (stream.lapFirstPoint.isSet() && ride.gpxValueListList) {
        const TTrainingGPXValueListList& parts = *ride.gpxValueListList;
        double ascent = 0;
        double descent = 0;
        courseAscentDescent(parts, stream.lapFirstPoint, stream.lapLastPoint, ascent, descent);
        m->totalAscent = ascent;
        m->totalDescent = descent;
        const TFormatSettings& fs = ride.myFormatSettings;
        if (const TTrainingGPXValue* p = pointAt(parts, stream.lapFirstPoint)) {
            // Coordinates are stored as strings, parsed with the ride's format settings, then
            // converted from degrees by kSemicirclesPerDegree.
            m->startPositionLat = core::strToFloat(p->lat, fs) * kSemicirclesPerDegree;
            m->startPositionLong = core::strToFloat(p->lon, fs) * kSemicirclesPerDegree;
        }
        if (const TTrainingGPXValue* p = pointAt(parts, stream.lapLastPoint)) {
            m->endPositionLat = core::strToFloat(p->lat, fs) * kSemicirclesPerDegree;
            m->endPositionLong = core::strToFloat(p->lon, fs) * kSemicirclesPerDegree;
        }
    } else if (isRun) {
        m->totalAscent = stream.lapClimb;
    }

    if (!isRun) m->normalizedPower = lap.calcNP();
    // Only the final lap is written with trigger 7; every other lap gets 0.
    m->lapTrigger = isLastLap ? 7 : 0;
    return m;
}

std::unique_ptr<TFITSessionMesg> makeSessionMesg(TTraining& ride, const TFitRecordStream& stream) {
    const bool isRun = ride.isRun;  // runs write no power, calories in laps or NP
    auto m =
        std::make_unique<TFITSessionMesg>(ride.ended, ride.started, 0, 9, 1, stream.sport, stream.subSport);
    const TFormatSettings& fs = ride.myFormatSettings;
    const TTrainingGPXValueListList* parts = ride.gpxValueListList.get();
    const bool hasCourseParts = parts && parts->count() > 0;

    if (hasCourseParts) {
        const TTrainingGPXValueList* first = parts->items(0);
        // The start position comes from the very first course point, and only if the first part
        // has a non-null first point.
        if (first && first->count() > 0 && first->items(0)) {
            m->startPositionLat = core::strToFloat(first->items(0)->lat, fs) * kSemicirclesPerDegree;
            m->startPositionLong = core::strToFloat(first->items(0)->lon, fs) * kSemicirclesPerDegree;
        }
    }
    m->totalElapsedTime = wholeSecondsMs(ride.durationBrutto);
    m->totalTimerTime = wholeSecondsMs(ride.durationNetto);
    // Distance and average speed use the stream's summed distance, while the times come from the
    // ride's own durations.
    m->totalDistance = stream.distanceSum * 100.0;
    // Session calories are written for runs too, unlike in laps.
    m->totalCalories = ride.getKCAL();
    m->avgSpeed = averageSpeedField(stream.distanceSum, ride.durationNetto);
    m->maxSpeed = stream.rideMaxSpeed * 1000.0;
    m->firstLapIndex = 0;
    // Without a lap list, the lap count is 0.
    m->numLaps = ride.lapList ? ride.lapList->count() : 0;
    m->totalMovingTime = wholeSecondsMs(ride.durationNetto);

    if (ride.balanceCount > 0) m->leftRightBalance = balanceField(ride.balance, ride.balanceCount);
    if (ride.bpmCount > 0) {
        m->avgHeartRate = average(ride.bpm, ride.bpmCount);
        m->maxHeartRate = ride.getMaxBPM(false);
    }
    if (!isRun && ride.wattCount > 0) {
        m->avgPower = average(ride.watt, ride.wattCount);
        m->maxPower = ride.getMaxWatt(false);
    }
    if (ride.rpmCount > 0) {
        m->avgCadence = average(ride.rpm, ride.rpmCount);
        m->maxCadence = ride.getMaxRPM(false);
    }
    if (ride.coreCount > 0) {
        m->maxCore = ride.getMaxCore();
        m->avgCore = average(ride.core, ride.coreCount);
        m->minCore = ride.getMinCore();
    }
    if (ride.smo2Count > 0) {
        m->avgSaturatedHemoglobinPercent = average(ride.smo2, ride.smo2Count) / 10.0;
        m->minSaturatedHemoglobinPercent = scaledOrInvalid(ride.getMinSmo2(), 10.0);
        m->maxSaturatedHemoglobinPercent = scaledOrInvalid(ride.getMaxSmo2(), 10.0);
    }

    // Session ascent and descent add up each part's stored doneAsc and doneDsc instead of
    // rerunning the hysteresis walk used for laps.
    if (hasCourseParts) {
        double ascent = 0;
        double descent = 0;
        for (const TTrainingGPXValueList* part : *parts) {
            if (!part) continue;
            ascent += part->doneAsc;
            descent += part->doneDsc;
        }
        m->totalAscent = ascent;
        m->totalDescent = descent;
    } else if (isRun) {
        m->totalAscent = stream.rideClimb;
    }

    if (!isRun) {
        const double np = ride.calcNP();
        // Normalized power, TSS and intensity factor are written only when NP is above 0.
        if (np > 0) {
            m->normalizedPower = np;
            // TSS is truncated to an integer before scaling, so 87.9 becomes 870.
            m->trainingStressScore = static_cast<std::int64_t>(ride.calcTSS(np)) * 10;
            // Intensity is NP over FTP times 1000, so 225 W against an FTP of 250 gives 900; an
            // FTP of 0 writes 0.
            m->intensityFactor = ride.ftp > 0 ? np / ride.ftp * 1000.0 : 0.0;
        }
    }
    return m;
}

}  // namespace fitexport
