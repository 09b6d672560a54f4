// Sample intake of a live ride: sums and lap averages, raw value entries and
// the texts of the riding screen, and the speed samples that feed the distance.

#include <cmath>
#include <cstdlib>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "ride/RideTime.h"
#include "ride/Training.h"

namespace {


std::int32_t roundInt(double v) { return static_cast<std::int32_t>(core::roundHalfEven(v)); }

// Returns 0 when there are no samples rather than dividing by zero. Example: sum 450 over count 3
// gives 150.
std::int32_t roundedMean(std::int64_t sum, std::int64_t count) {
    return count > 0 ? roundInt(static_cast<double>(sum) / static_cast<double>(count)) : 0;
}

// "v-p٪": a value with its share of a reference.
std::string percentText(std::int32_t shown, double value, std::int32_t reference) {
    // The share is computed from the unrounded value. Example: shown 150, value 150, reference 200
    // gives "150-75" followed by the sign.
    return std::to_string(shown) + "-" + std::to_string(roundInt(value / reference * 100.0)) + "\u066A";
}

// Current, lap and total texts: plain digits, or percentage texts against `reference` when above 0.
void fillTexts(TTrainingResult& r, std::int32_t current, std::int32_t lapAverage, std::int64_t lapCount,
               std::int64_t sum, std::int64_t count, std::int32_t reference) {
    // A reference of 0 or below selects plain digits. The lap and total texts are written only
    // when their counts are above 0; otherwise they keep whatever the result was constructed with.
    if (reference <= 0) {
        r.curValue = std::to_string(current);
        if (lapCount > 0) r.lapValue = std::to_string(lapAverage);
        if (count > 0) r.totalValue = std::to_string(roundedMean(sum, count));
        return;
    }
    r.curValue = percentText(current, current, reference);
    if (lapCount > 0) r.lapValue = percentText(lapAverage, lapAverage, reference);
    if (count > 0) {
        const double mean = static_cast<double>(sum) / static_cast<double>(count);
        // The total shows the rounded mean, but its share uses the unrounded mean. Example: sum
        // 301 over count 2 gives a mean of 150.5, which is shown rounded while the share is taken
        // from 150.5.
        r.totalValue = percentText(roundInt(mean), mean, reference);
    }
}

// The lap's value list, or null.
TTrainingValueList* listOf(TLap* lap) { return lap ? lap->trainingValueList.get() : nullptr; }

}  // namespace

std::unique_ptr<TTrainingResult> TTraining::addBPM(TDateTime date, std::int32_t bpmValue) {
    auto guard = lock();
    // Sums and lap averages take only positive readings while not paused, so a heart rate of 0
    // counts as no reading. The lap average is recomputed after every sample.
    if (!isPause && bpmValue > 0) {
        bpm += bpmValue;
        ++bpmCount;
        currentLap->bpm += bpmValue;
        ++currentLap->bpmCount;
        currentLap->lapBPM = roundedMean(currentLap->bpm, currentLap->bpmCount);
    }
    // The value list also receives readings during a pause, tagged with isPause, so the recorded
    // series keeps paused stretches that the averages leave out.
    if (bpmValue > 0)
        if (auto* list = listOf(currentLap)) list->addBPMValue(rideTimeOf(date), bpmValue, isPause);
    auto r = std::make_unique<TTrainingResult>(bpmValue, currentLap->lapBPM);
    // The percentage texts are taken against maxBPM, so they appear only when maxBPM is above 0.
    fillTexts(*r, bpmValue, currentLap->lapBPM, currentLap->bpmCount, bpm, bpmCount, maxBPM);
    return r;
}

std::unique_ptr<TTrainingResult> TTraining::addRPM(TDateTime date, std::int32_t rpmValue) {
    auto guard = lock();
    // Unlike heart rate, a cadence of 0 is a valid reading and is averaged. Only negative values
    // are dropped.
    if (!isPause && rpmValue >= 0) {
        rpm += rpmValue;
        ++rpmCount;
        currentLap->rpm += rpmValue;
        ++currentLap->rpmCount;
        currentLap->lapRPM = roundedMean(currentLap->rpm, currentLap->rpmCount);
    }
    if (rpmValue >= 0)
        if (auto* list = listOf(currentLap)) list->addRPMValue(rideTimeOf(date), rpmValue, isPause);
    auto r = std::make_unique<TTrainingResult>(rpmValue, currentLap->lapRPM);
    fillTexts(*r, rpmValue, currentLap->lapRPM, currentLap->rpmCount, rpm, rpmCount, 0);
    return r;
}

std::unique_ptr<TTrainingResult> TTraining::addWatt(TDateTime date, std::int32_t wattValue,
                                                    std::int32_t balanceValue) {
    auto guard = lock();
    // powerValueList sees every sample, including paused and negative ones. Its return value, not
    // wattValue, becomes the current figure in the result.
    const std::int32_t current = powerValueList->addValue(wattValue, date);
    if (!isPause && wattValue >= 0) {
        watt += wattValue;
        ++wattCount;
        currentLap->watt += wattValue;
        ++currentLap->wattCount;
        currentLap->lapWatt = roundedMean(currentLap->watt, currentLap->wattCount);
        // Balance is counted only together with a valid watt sample and only when it is 0 or
        // above, so balanceCount can be lower than wattCount.
        if (balanceValue >= 0) {
            balance += balanceValue;
            ++balanceCount;
            currentLap->balance += balanceValue;
            ++currentLap->balanceCount;
            currentLap->lapBalance = roundedMean(currentLap->balance, currentLap->balanceCount);
        }
        if (powerAllValueList) powerAllValueList->addAllValues(wattValue, date);
    }
    if (wattValue >= 0)
        if (auto* list = listOf(currentLap))
            list->addWattValue(rideTimeOf(date), wattValue, balanceValue, isPause);
    auto r = std::make_unique<TTrainingResult>(current, currentLap->lapWatt);
    // Power percentages are taken against ftp.
    fillTexts(*r, current, currentLap->lapWatt, currentLap->wattCount, watt, wattCount, ftp);
    return r;
}

std::unique_ptr<TTrainingResult> TTraining::addCore(TDateTime date, std::int32_t coreValue,
                                                    std::int32_t coreHSIValue) {
    auto guard = lock();
    if (!isPause && coreValue > 0) {
        core += coreValue;
        ++coreCount;
        currentLap->core += coreValue;
        ++currentLap->coreCount;
        currentLap->lapCore = roundedMean(currentLap->core, currentLap->coreCount);
    }
    // The HSI value is summed independently of coreValue, so it is counted even when coreValue is
    // 0 or below. It is stored in the value list only alongside a positive coreValue.
    if (!isPause && coreHSIValue >= 0) {
        coreHsi += coreHSIValue;
        ++coreHsiCount;
        currentLap->coreHSI += coreHSIValue;
        ++currentLap->coreHSICount;
        currentLap->lapCoreHSI = roundedMean(currentLap->coreHSI, currentLap->coreHSICount);
    }
    if (coreValue > 0)
        if (auto* list = listOf(currentLap))
            list->addCoreValue(rideTimeOf(date), coreValue, coreHSIValue, isPause);
    auto r = std::make_unique<TTrainingResult>(coreValue, currentLap->lapCore);
    fillTexts(*r, coreValue, currentLap->lapCore, currentLap->coreCount, core, coreCount, 0);
    return r;
}

std::unique_ptr<TTrainingResult> TTraining::addSmo2(TDateTime date, std::int32_t smo2Value) {
    auto guard = lock();
    if (!isPause && smo2Value > 0) {
        smo2 += smo2Value;
        ++smo2Count;
        currentLap->smo2 += smo2Value;
        ++currentLap->smo2Count;
        currentLap->lapSmo2 = roundedMean(currentLap->smo2, currentLap->smo2Count);
    }
    if (smo2Value > 0)
        if (auto* list = listOf(currentLap)) list->addSmo2Value(rideTimeOf(date), smo2Value, isPause);
    auto r = std::make_unique<TTrainingResult>(smo2Value, currentLap->lapSmo2);
    fillTexts(*r, smo2Value, currentLap->lapSmo2, currentLap->smo2Count, smo2, smo2Count, 0);
    return r;
}

std::unique_ptr<TTrainingResult> TTraining::addRun(TDateTime date, std::int32_t speedValue,
                                                   std::int32_t climbValue, double distanceValue) {
    auto guard = lock();
    // Running speed is summed into the watt fields, so lapWatt and the watt totals here hold speed
    // averages. The climb is added as given, with no range check of its own.
    if (!isPause && speedValue >= 0) {
        watt += speedValue;
        ++wattCount;
        climb += climbValue;
        ++climbCount;
        currentLap->watt += speedValue;
        ++currentLap->wattCount;
        currentLap->lapWatt = roundedMean(currentLap->watt, currentLap->wattCount);
        currentLap->climb += climbValue;
        ++currentLap->climbCount;
    }
    if (speedValue >= 0)
        if (auto* list = listOf(currentLap))
            list->addRunValue(rideTimeOf(date), speedValue, climbValue, distanceValue, isPause);
    auto r = std::make_unique<TTrainingResult>(speedValue, currentLap->lapWatt);
    r->curValue = TStringUtils::getInMinSecs(speedValue);
    // The climb is appended only when it is positive. A climb of 0 shows the pace alone.
    if (climbValue > 0) r->curValue += " \u0245" + core::floatToStr(climbValue, myFormatSettings) + "%";
    if (currentLap->wattCount > 0) r->lapValue = TStringUtils::getInMinSecs(currentLap->lapWatt);
    if (wattCount > 0) r->totalValue = TStringUtils::getInMinSecs(roundedMean(watt, wattCount));
    return r;
}

void TTraining::addSpeed(TDateTime date, std::unique_ptr<TMySpeed> speed, bool withMillis, bool addedYet) {
    // A null sample returns before the lock is taken.
    if (!speed) return;
    auto guard = lock();
    // During a pause the sample is dropped here and lastSpeed is left unchanged.
    if (isPause) return;
    // A distance over no time has no speed.
    const double v = speed->millis > 0 ? speed->lastDistance / (speed->millis / 1000.0) : 0.0;
    auto logLine = [&](const char* tag) {
        mlog::info(std::string(tag) + core::floatToStr(speed->lastDistance, myFormatSettings) + "/" +
                   core::floatToStr(speed->curKmH, myFormatSettings) + "/" + std::to_string(speed->millis) +
                   "ms " + core::floatToStr(v, myFormatSettings) + "m/s");
    };
    // Distances below 0 or above 1000 are logged and zeroed. The zeroed sample still becomes
    // lastSpeed, so a later extrapolation from it yields 0.
    if (speed->lastDistance < 0 || speed->lastDistance > 1000) {
        logLine(speed->lastDistance < 0 ? "[XDIST] addSpeed: wrong speed.lastDistance(<0): "
                                        : "[XDIST] addSpeed: wrong speed.lastDistance(>1000): ");
        speed->lastDistance = 0;
        speed->millis = 0;
    } else {
        // For bikes, a speed above 35 is only logged. The sample is still counted. Example: 20
        // over 500 ms gives v = 40, which is logged and then added.
        if (v > 35 && isBike) logLine("[XDIST] addSpeed: wrong speed.lastDistance(>35m/s): ");
        // addedYet skips only the value-list entry. The distance still goes into distanceToAdd and
        // distanceInSeq.
        if (!addedYet) {
            if (auto* list = listOf(currentLap))
                list->addDistanceValue(rideTimeOf(date), speed->lastDistance, isPause);
        }
        // Extrapolated samples pass withMillis as false, so their time does not add to
        // speedDuration.
        if (withMillis) {
            if (currentLap) currentLap->speedDuration += speed->millis;
            speedDuration += speed->millis;
        }
        distanceToAdd->addValue(speed->lastDistance);
        distanceInSeq += speed->lastDistance;
    }
    // Ownership moves into lastSpeed, which replaces the previous sample.
    speed->freeInstance = false;
    lastSpeed = std::move(speed);
}

void TTraining::addDistanceFromLastSpeed(TDateTime date) {
    auto guard = lock();
    // addSpeed takes the lock again while it is held here, so this relies on lock() allowing
    // re-entry from the same thread.
    if (isPause || !lastSpeed) return;
    auto power = getPowerLink();
    if (!power) return;
    auto sample = std::make_unique<TMySpeed>();
    sample->curKmH = lastSpeed->curKmH;
    // The gap is the time since the last extended speed time that the power link holds.
    sample->millis = static_cast<std::int32_t>(
        ride::msBetween(date, power->lastSpeedTimeExt()));
    // With no elapsed time there is nothing to add, and the stored time is not moved.
    if (sample->millis == 0) return;
    if (lastSpeed->millis > 0) {
        // The last distance is scaled by the ratio of the gap to its own duration and rounded to
        // three decimals. Example: 5 over 1000 ms with a 400 ms gap gives 2.000.
        sample->lastDistance =
            core::roundHalfEven(lastSpeed->lastDistance *
                                (static_cast<double>(sample->millis) / lastSpeed->millis) * 1000.0) /
            1000.0;
    } else if (lastSpeed->curKmH > 0) {
        // Without a duration, km/h is converted over the gap. Example: 18 km/h for 400 ms gives
        // 18000 × 400 / 3600000 = 2.000.
        sample->lastDistance =
            core::roundHalfEven(lastSpeed->curKmH * 1000.0 * (sample->millis / 3600000.0) * 1000.0) / 1000.0;
    } else {
        sample->lastDistance = 0;
    }
    // The sample becomes lastSpeed, so the next extrapolation scales from it, using its own
    // millis.
    addSpeed(date, std::move(sample), false, false);
    // Moving the stored time to now means the next gap is measured from this call, so the same
    // time span is not added twice.
    power->setLastSpeedTimeExt(date);
}
