// The planned ride: a workout laid out as if it had been ridden exactly as
// planned, one lap per leg with its planned values and one target entry.

#include <cstdint>
#include <memory>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/BestPowerWindows.h"
#include "ride/Training.h"

namespace {

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
std::int64_t roundLong(double v) { return core::roundHalfEven(v); }

// percent x reference / 100, from the exact integer product.
std::int64_t percentOf(std::int64_t percent, std::int64_t reference) {
    // The product is taken in 64 bits before dividing; percentOf(75, 250) is 18750 / 100 = 187.5,
    // which rounds to 188.
    return roundLong(static_cast<double>(percent * reference) / 100.0);
}

// Planned pace (seconds) of a running leg at `percent` of the threshold pace;
// -1 (no pace) at 0 % or below, where no pace is defined.
std::int64_t plannedPace(std::int32_t percent, std::int32_t thresholdPace) {
    if (percent <= 0) return -1;
    // A higher percent gives a shorter pace: a threshold of 300 s at 120 % gives 30000 / 120 = 250
    // s.
    return roundLong(static_cast<double>(std::int64_t{100} * thresholdPace) / percent);
}

}  // namespace

TTraining::TTraining(const std::string& priderID, const std::string& priderName, std::int32_t pftp,
                     std::int32_t pftp5s, std::int32_t pftp1m, std::int32_t pmaxBPM, TExercise& pexercise,
                     const TRider* rider) {
    mlog::info("create Training for " + pexercise.name);
    // A rider in watt-adjust mode starts at an absolute ratio of 0; everyone else starts at 100 %.
    if (rider && rider->wattAdjustMode) {
        wattRatio = 0;
        isWattRatioInPercent = false;
    } else {
        wattRatio = 100;
        isWattRatioInPercent = true;
    }
    gpxRatio = 100;
    xtimesLower15 = 0;
    finishedGPX = false;
    minGPXRatio = -1;
    maxGPXRatio = -1;

    riderID = priderID;
    riderName = priderName;
    exercise = pexercise.name;
    exerciseFilename = pexercise.filename;
    exerciseOriginalFilename = pexercise.originalFilename;
    exerciseCode = pexercise.code;
    // Without an original code, the current code stands in for both.
    exerciseOriginalCode = pexercise.originalCode.empty() ? pexercise.code : pexercise.originalCode;

    const std::int32_t plannedSeconds = pexercise.getDuration();
    durationNetto = static_cast<std::int64_t>(plannedSeconds) * 1000;
    durationBrutto = durationNetto;

    lapList = std::make_unique<TLapList>();
    ftp = pftp;
    maxBPM = pmaxBPM;
    storeAthleteResultID = -1;
    storeAthleteResultTime = -1;
    distanceToAdd = std::make_unique<TDoubleList>();
    exerciseDoneList = std::make_unique<TDoubleList>();

    if (rider) {
        sportType = rider->typeStr;
        weight = rider->getWeight(0);
    } else {
        sportType = "BIKE";
        weight = 0;
    }
    // The sport must be set before setIsBike and isRun read it. Without a rider, the sport is
    // "BIKE".
    setIsBike();
    isRun = sportType == "Run";
    nextWattCheck = -1.0;
    nextMaxWattCheck = 0;
    max5SecondsWatt = max1MinWatt = max5MinWatt = max10MinWatt = max20MinWatt = -1;
    max10SecondsWatt = max20SecondsWatt = max30SecondsWatt = -1;
    max2MinWatt = max3MinWatt = max4MinWatt = max8MinWatt = max60MinWatt = max90MinWatt = -1;

    // After the sport: the zone conversion of absolute targets depends on it.
    createTargetLevelLists(&pexercise, rider);

    // Seconds of planned value times leg duration, and the seconds that carry a
    // value (legs without a heart-rate target or without a pace carry none).
    std::int64_t wattSeconds = 0;
    std::int64_t rpmSeconds = 0;
    std::int64_t bpmSeconds = 0;
    std::int64_t climbSeconds = 0;
    std::int64_t secondsWithoutWatt = 0;
    std::int64_t secondsWithoutBPM = 0;
    std::int64_t plannedTime = 0;

    for (const TSequence* seq : pexercise.sequenceList) {
        if (!seq) continue;
        const int legCount = seq->legList.count();
        // Each sequence is repeated `loops` times. skipFirstLeg drops only the first leg of the
        // first loop, and skipLastLeg drops only the last leg of the last loop.
        for (std::int32_t j = 0; j < seq->loops; ++j) {
            for (int k = 0; k < legCount; ++k) {
                const TLeg* leg = seq->legList[k];
                if (!leg) continue;
                if (j == 0 && k == 0 && seq->skipFirstLeg) continue;
                if (j == seq->loops - 1 && k == legCount - 1 && seq->skipLastLeg) continue;

                // Each lap starts at the running planned time in milliseconds, which moves on by
                // the lap's duration at the end of the iteration.
                auto* lap = new TLap(0, plannedTime);
                lapList->add(lap);
                lap->durationNetto = static_cast<std::int64_t>(leg->duration) * 1000;
                lap->durationBrutto = lap->durationNetto;

                const std::int32_t bpmTarget = leg->getBPM();
                // With a known maximum heart rate, the target percentage becomes beats: 80 % of
                // 190 is 152. Otherwise the percentage stays, and bpmCount -1 marks it as one.
                if (bpmTarget < 0)
                    lap->bpm = -1;
                else if (maxBPM > 0)
                    lap->bpm = percentOf(bpmTarget, maxBPM);
                else
                    lap->bpm = bpmTarget;
                lap->bpmCount = maxBPM > 0 ? 1 : -1;

                lap->rpm = leg->rpm;
                lap->rpmCount = 1;

                bool paceLeg = false;
                // In a ratio exercise, levels are percentages. Without a threshold they are kept
                // as they are. Otherwise a 5-second ratio wins over a 1-minute ratio, which wins
                // over a run pace, which wins over a share of the threshold. The first two carry
                // no end value.
                if (pexercise.ratioExercise) {
                    if (ftp <= 0) {
                        lap->watt = leg->levelRatio;
                        lap->wattEnd = leg->levelRatioEnd;
                        lap->wattCount = -1;
                    } else {
                        if (leg->levelRatio5s > 0 && pftp5s > 0) {
                            lap->watt = percentOf(leg->levelRatio5s, pftp5s);
                            lap->wattEnd = -1;
                        } else if (leg->levelRatio1m > 0 && pftp1m > 0) {
                            lap->watt = percentOf(leg->levelRatio1m, pftp1m);
                            lap->wattEnd = -1;
                        } else if (isRun) {
                            paceLeg = true;
                            lap->watt = plannedPace(leg->levelRatio, ftp);
                            lap->wattEnd = leg->levelRatioEnd < 0 ? -1 : plannedPace(leg->levelRatioEnd, ftp);
                        } else {
                            lap->watt = percentOf(leg->levelRatio, ftp);
                            lap->wattEnd = leg->levelRatioEnd < 0 ? -1 : percentOf(leg->levelRatioEnd, ftp);
                        }
                        lap->wattCount = 1;
                    }
                } else {
                    // Absolute levels are copied unchanged; the lap's wattCount is left as it was.
                    lap->watt = leg->levelRatio;
                    lap->wattEnd = leg->levelRatioEnd;
                }

                std::int32_t climbTarget = -1;
                // Only running legs carry an incline target, taken from levelResistance; other
                // legs pass -1.
                if (isRun) {
                    lap->targetResistance = leg->levelResistance;
                    lap->lapClimb = leg->levelResistance;
                    climbTarget = lap->targetResistance;
                }
                TTraining::addTargets(
                    *lap->trainingValueList, static_cast<std::int32_t>(plannedTime),
                    static_cast<std::int32_t>(lap->bpm), static_cast<std::int32_t>(lap->watt),
                    static_cast<std::int32_t>(lap->wattEnd), static_cast<std::int32_t>(lap->rpm), climbTarget,
                    leg->duration, leg->targetMeter);

                const std::int64_t seconds = leg->duration;
                // A pace leg with neither value adds no seconds, so it also leaves the mean's
                // divisor. A ramp counts the truncated midpoint: 200 W to 251 W counts 225 W.
                if (paceLeg && lap->watt < 0 && lap->wattEnd < 0) {
                    secondsWithoutWatt += seconds;
                } else if (paceLeg && lap->watt < 0) {
                    wattSeconds += lap->wattEnd * seconds;
                } else if (lap->wattEnd < 0) {
                    wattSeconds += lap->watt * seconds;
                } else {
                    wattSeconds += (lap->watt + lap->wattEnd) / 2 * seconds;
                }
                rpmSeconds += lap->rpm * seconds;
                if (bpmTarget < 0)
                    secondsWithoutBPM += seconds;
                else
                    bpmSeconds += lap->bpm * seconds;
                // -99 is no incline.
                if (isRun && lap->targetResistance >= -98) climbSeconds += lap->targetResistance * seconds;

                // plannedTime advances only for laps that were created, so skipped and null legs
                // leave no gap.
                plannedTime += lap->durationNetto;
            }
        }
    }

    // When no second carries a value, the mean is 0 rather than a division by zero.
    auto mean = [](std::int64_t sum, std::int64_t seconds) -> std::int64_t {
        return seconds > 0 ? roundLong(static_cast<double>(sum) / static_cast<double>(seconds)) : 0;
    };
    // Worked case: 600 s at 200 W and 300 s at 300 W, over a 900 s plan, give 210000 / 900 =
    // 233.3, which rounds to 233.
    watt = mean(wattSeconds, plannedSeconds - secondsWithoutWatt);
    // Cadence is averaged over the whole planned duration, because every leg counts its rpm.
    rpm = mean(rpmSeconds, plannedSeconds);
    bpm = mean(bpmSeconds, plannedSeconds - secondsWithoutBPM);
    // -1 marks a percentage; absolute watts stay watts without a threshold.
    wattCount = (pexercise.ratioExercise && ftp <= 0) ? -1 : 1;
    rpmCount = 1;
    bpmCount = maxBPM > 0 ? 1 : -1;
    balanceCount = -1;
    coreCount = -1;
    coreHsiCount = -1;
    smo2Count = -1;
    // climb keeps the sum of incline times seconds, and climbCount holds the planned seconds as
    // its divisor. For example, 600 s at 2 gives 1200 over 600. Without a positive sum, both are
    // 0.
    if (climbSeconds > 0) {
        climb = climbSeconds;
        climbCount = plannedSeconds;
    } else {
        climb = 0;
        climbCount = 0;
    }
}
