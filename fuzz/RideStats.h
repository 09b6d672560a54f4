/*
 * Runs the ride through the calls behind its history figures while holding the ride's lock, so
 * that a fault in any of them shows up under the fuzzer. Missing zone lists are first filled with
 * defaults, and the seconds counted in each zone are checked against the ride's length; a zone out
 * of range is printed and aborts the run. Load, best-power, extreme and display calls follow, fed
 * with per-channel means, then the figures of each lap. Results are discarded.
 */
#pragma once
// The statistics the ride history shows for a ride: load figures, best
// powers, zones, extremes, axis scalings, value texts and the figures of each
// lap.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/FormatSettings.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"

namespace fuzz {

inline void rideStatistics(TTraining& ride) {
    // The guard lives until the function returns, including the early return when there are no
    // laps, so every call below runs under the lock.
    auto guard = ride.lock();
    if (!ride.targetWattLevelCounterList) {
        ride.targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
        // The watt defaults depend on isRun; both lists must exist before fillActualSeconds counts
        // into them.
        ride.targetWattLevelCounterList->fillWithWattDefaults(nullptr, ride.isRun);
    }
    if (!ride.targetBPMLevelCounterList) {
        ride.targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
        ride.targetBPMLevelCounterList->fillWithBPMDefaults(nullptr);
    }
    ride.fillActualSeconds();
    // No zone holds less than nothing or more than the whole ride.
    const std::int64_t rideMs = std::max(ride.durationBrutto, ride.durationNetto);
    for (const TLevelCounterList* list : {ride.targetWattLevelCounterList.get(), ride.targetBPMLevelCounterList.get()}) {
        for (const TLevelCounter* counter : *list) {
            // The limit is the ride rounded up to whole seconds: 1500 ms allows up to (1500 + 999)
            // / 1000 = 2 s. A ride of 0 ms or less leaves only the lower bound of 0 s.
            if (counter->actualSeconds >= 0 && (rideMs <= 0 || counter->actualSeconds <= (rideMs + 999) / 1000))
                continue;
            std::fprintf(stderr, "zone %s holds %d s of a ride of %lld ms\n", counter->shortName.c_str(),
                         counter->actualSeconds, static_cast<long long>(rideMs));
            std::abort();
        }
    }
    const double np = ride.calcNP();
    // calcTSS takes the NP just computed, so the order of these two calls matters.
    ride.calcTSS(np);
    ride.getKCAL();
    using Getter = std::int32_t (TTraining::*)();
    // Each best-power getter is called through a member pointer.
    for (Getter g :
         {&TTraining::get5SecondMax, &TTraining::get10SecondMax, &TTraining::get20SecondMax,
          &TTraining::get30SecondMax, &TTraining::get1MinMax, &TTraining::get2MinMax, &TTraining::get3MinMax,
          &TTraining::get4MinMax, &TTraining::get5MinMax, &TTraining::get8MinMax, &TTraining::get10MinMax,
          &TTraining::get20MinMax, &TTraining::get60MinMax, &TTraining::get90MinMax})
        (ride.*g)();
    for (bool target : {false, true}) {
        ride.getMinWatt(target);
        ride.getMaxWatt(target);
        ride.getMaxBPM(target);
        ride.getMaxRPM(target);
    }
    ride.getMinCore();
    ride.getMaxCore();
    ride.getMinCoreHSI();
    ride.getMaxCoreHSI();
    ride.getMinSmo2();
    ride.getMaxSmo2();
    ride.getMinClimb();
    ride.getMaxClimb();
    ride.getMaxSpeed();
    ride.getMinMaxBPM();
    ride.getMinMaxWatt();
    ride.getMinMaxRPM();
    ride.getMinMaxBalance();
    ride.getMinMaxCore();
    ride.getMinMaxCoreHSI();
    ride.getMinMaxSmo2();
    ride.getMinMaxClimb();
    const TFormatSettings fs = core::fileFormatSettings();
    ride.getDateInfo(fs);
    const auto mean = [](std::int64_t sum, std::int64_t count) {
        // A zero or negative count gives 0 instead of dividing; otherwise the mean truncates, e.g.
        // 1001 / 4 = 250.
        return count > 0 ? static_cast<std::int32_t>(sum / count) : 0;
    };
    const std::int32_t watt = mean(ride.watt, ride.wattCount);
    const std::int32_t bpm = mean(ride.bpm, ride.bpmCount);
    ride.getWattDisplay(watt);
    ride.getWattDisplayX(watt);
    ride.getBPMDisplay(bpm);
    ride.getRPMDisplay(mean(ride.rpm, ride.rpmCount));
    ride.getCoreDisplay(mean(ride.core, ride.coreCount), mean(ride.coreHsi, ride.coreHsiCount), fs);
    ride.getSmo2Display(mean(ride.smo2, ride.smo2Count), fs);
    ride.getClimbDisplay(mean(ride.climb, ride.climbCount), fs);
    ride.getBalanceDisplay(mean(ride.balance, ride.balanceCount));
    ride.getWattDisplayCSV(watt, 2, "C", "B1");
    ride.getBPMDisplayCSV(bpm, 2, "F", "B2");
    if (!ride.lapList) return;
    for (const TLap* lap : *ride.lapList) {
        lap->calcNP();
        lap->getKCAL();
        lap->getMaxWatt();
        lap->getMaxBPM();
        lap->getMaxRPM();
        lap->getMaxSpeed();
        // Only laps with a distance target of 0 or more get their duration recalculated.
        if (lap->distanceTarget >= 0) lap->recalcDurationForDistanceTarget();
    }
}

}  // namespace fuzz
