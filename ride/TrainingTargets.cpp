// Leg targets of a live ride, their target entries, and the correction of the
// watt value sent to a trainer in ERG mode.

#include <algorithm>
#include <cstdlib>

#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

using ride::plusMs;


std::int32_t roundInt(double v) { return static_cast<std::int32_t>(core::roundHalfEven(v)); }


const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

// Adds the change to the trainer's current watt and stops at 0. The level resistance is recomputed
// only for a change of 10 W or more either way: +5 skips it and -10 triggers it. The value then
// goes out through setWatt with the given SIM flag.
void TRideTrainerLink::addWatt(std::int32_t wattValue, bool forceSIMMode, bool recalcLevelResistance) {
    const std::int32_t value = std::max(currentWatt() + wattValue, 0);
    if (recalcLevelResistance && useLevelResistanceERG() && std::abs(wattValue) > 9)
        calcLevelResistanceForWatt(value);
    setWatt(value, false, false, false, false, forceSIMMode);
}

// The new resistance is the trainer's current one plus the change, stopping at 0.
void TRideTrainerLink::addResistance(std::int32_t addValue, bool forceSIMMode) {
    setResistance(std::max(currentResistance() + addValue, 0), false, forceSIMMode);
}

// Walks the list under its own lock, skips null entries, and returns the first entry flagged as a
// target. It returns nullptr when there is none.
TTrainingValue* TTraining::getTargetEntry(const TTrainingValueList& list) {
    auto guard = list.lock();
    for (TTrainingValue* v : list) {
        if (v && v->isTarget) return v;
    }
    return nullptr;
}

// While the list holds 1 to 4 entries, a target entry at index 0 is overwritten in place.
// Otherwise a new target entry is built and placed by the rule below.
void TTraining::addTargets(TTrainingValueList& list, std::int32_t milliseconds, std::int32_t bpmValue,
                           std::int32_t wattValue, std::int32_t wattEnd, std::int32_t rpmValue,
                           std::int32_t climbValue, std::int32_t durationPlanned,
                           std::int32_t distanceTarget) {
    // A watt above 10000 is dropped and the list stays as it was.
    if (wattValue > 10000) return;
    auto guard = list.lock();
    const int n = list.count();
    if (n >= 1 && n <= 4 && list.items(0) && list.items(0)->isTarget) {
        TTrainingValue* first = list.items(0);
        first->milliseconds = milliseconds;
        first->bpm = bpmValue;
        first->watt = wattValue;
        first->wattEnd = wattEnd;
        first->rpm = rpmValue;
        first->durationPlanned = durationPlanned;
        return;
    }
    auto v = TTrainingValue::newTarget(milliseconds, bpmValue, wattValue, wattEnd, rpmValue, climbValue,
                                       durationPlanned, distanceTarget);
    // An empty list, or one with 5 or more entries, gets the target appended. With 1 to 4 entries
    // and no target at the front, it goes to index 0.
    if (n == 0 || n >= 5) {
        list.add(v.release());
    } else {
        list.insert(0, v.release());
        // The entries moved on by one: the merge resumes at the same entry.
        ++list.nextToCombineIndex;
    }
}

// Returns at once without a current lap; workoutInfo is then freed by its unique_ptr. Otherwise it
// sets the lap's targets, adds the target entry, and may send the values to the trainer. It
// appends to the crash file last.
void TTraining::setTargets(std::int32_t targetBPM, std::int32_t targetWatt, std::int32_t targetWattEnd,
                           std::int32_t targetResistance, std::int32_t targetRPM,
                           std::int32_t durationPlanned, std::int32_t distanceTarget, bool wattMode,
                           bool wontSentWatt, std::unique_ptr<TWorkoutInfo> workoutInfo) {
    auto guard = lock();
    if (!currentLap) return;
    TTrainingValueList* list = currentLap->trainingValueList.get();
    const std::string tail = std::string(boolText(wattMode)) + " " + std::to_string(targetWatt) + " " +
                             std::to_string(targetResistance);
    if (list) {
        auto listGuard = list->lock();
        mlog::info("setTargets " + std::to_string(list->count()) + " " + tail);
    } else {
        mlog::info("setTargets without trainingValueList " + tail);
    }
    currentLap->targetBPM = targetBPM;

    // The lap's target and the entry's values can differ from the requested watt once a watt ratio
    // applies, while currentWatt keeps the requested value.
    std::int32_t lapTarget = targetWatt;
    std::int32_t entryWatt = targetWatt;
    std::int32_t entryWattEnd = targetWattEnd;
    // Percent ratio, for example wattRatio 80 and targetWatt 200: r is 0.8 and the entry gets 250.
    // The lap gets 250 on a bike and 160 on a run. A wattEnd of -1 stays -1.
    if (isWattRatioInPercent && wattRatio != 100) {
        // A ratio never reaches 0 as a divisor.
        const double r = std::max(wattRatio, 1) / 100.0;
        lapTarget = isRun ? roundInt(targetWatt * r) : roundInt(targetWatt / r);
        entryWatt = roundInt(targetWatt / r);
        entryWattEnd = targetWattEnd >= 0 ? roundInt(targetWattEnd / r) : -1;
    } else if (!isWattRatioInPercent && wattRatio != 0) {
        lapTarget = isRun ? targetWatt + wattRatio : targetWatt - wattRatio;
        entryWatt = std::max(0, targetWatt - wattRatio);
        entryWattEnd = targetWattEnd >= 0 ? std::max(0, targetWattEnd - wattRatio) : -1;
    }
    currentLap->targetWatt = lapTarget;
    currentLap->targetResistance = targetResistance;
    currentLap->wattMode = wattMode;
    currentLap->targetRPM = targetRPM;
    currentLap->distanceTarget = distanceTarget;
    currentLap->targetWattRamp = -1;
    currentLap->targetWattAverage = -1;
    currentWatt = targetWatt;

    if (list) {
        // On a run, the entry's climb field carries the resistance target; elsewhere it is -1.
        const std::int32_t climbValue = isRun ? targetResistance : -1;
        std::int32_t at = 0;
        // Before the start the entry's time is 0. After the start, a list of 5 or more entries
        // takes the current ride time, and a shorter one takes the lap's start.
        if (!isStarted) {
            mlog::info("addTargets to currentLap for not started training");
        } else {
            mlog::info("addTargets to currentLap for started training");
            auto listGuard = list->lock();
            at = list->count() >= 5 ? rideTimeOf(core::Clock::now())
                                    : static_cast<std::int32_t>(currentLap->started);
        }
        addTargets(*list, at, targetBPM, entryWatt, entryWattEnd, targetRPM, climbValue, durationPlanned,
                   distanceTarget);
    }

    auto trainer = getTrainerLink();
    mlog::info(trainer ? "addTargets: check for trainerDevice->set"
                       : "addTargets: check for trainerDevice->null");
    // A target goes to the trainer only when the watt is not negative, a trainer exists, and
    // either the trainer's watt differs from the lap's adjusted target or the lap is not in watt
    // mode.
    if (targetWatt >= 0 && trainer && (trainer->currentWatt() != currentLap->targetWatt || !wattMode)) {
        const TDateTime now = core::Clock::now();
        if (isRun) {
            // During a pause nothing is sent. The values are kept for the resume, with the
            // resistance scaled by 10 as in the sent value.
            if (isPause) {
                wattBeforePause = targetWatt;
                resistanceBeforePause = targetResistance * 10;
            } else {
                if (currentLap->wattMode) trainer->setResistance(targetResistance * 10, true, false);
                // Rides with GPX parts never get the watt sent here.
                if (!containsGPXParts) trainer->setWatt(targetWatt, true, false, false, false, forceSimMode);
                // Putting the next check 10 s ahead makes renewWatt wait before it corrects the
                // trainer.
                nextWattCheck = plusMs(now, 10000);
            }
        } else if (targetResistance >= -98) {
            if (isPause) {
                resistanceBeforePause = targetResistance * 10;
            } else {
                trainer->setResistance(targetResistance * 10, true, false);
                nextWattCheck = plusMs(now, 10000);
            }
        } else if (wattMode && !wontSentWatt) {
            if (isPause) {
                wattBeforePause = targetWatt;
            } else {
                mlog::info("setTarget-setWatt " + std::to_string(currentLap->targetWatt) + "/" +
                           std::to_string(targetWatt));
                if (trainer->useLevelResistanceERG()) trainer->calcLevelResistanceForWatt(targetWatt);
                trainer->setWatt(targetWatt, true, false, false, false, forceSimMode);
                nextWattCheck = plusMs(now, 10000);
            }
        }
    }
    // The crash file is written only when a crash filename is set; the workout info is freed
    // either way.
    if (!getCrashFilename().empty()) appendToCrashFile(workoutInfo.get());
    workoutInfo.reset();
    mlog::info("addTargets: finished");
}

// Returns false when no check is due: no trainer, not running, paused, not in watt mode, no check
// scheduled, or its time not yet reached. Every later path returns true.
bool TTraining::renewWatt() {
    auto guard = lock();
    auto trainer = getTrainerLink();
    const TDateTime now = core::Clock::now();
    if (!trainer || !isStarted || isPause || !trainer->inWattMode() || nextWattCheck <= 0 ||
        now <= nextWattCheck)
        return false;
    const std::int32_t a = powerValueList->getValue();
    const std::int32_t t = trainer->currentWatt();
    const std::int32_t p = trainer->pmlWatt();
    // Without a power reading or a trainer watt it returns true without rescheduling, so the next
    // call checks again at once.
    if (a <= 0 || t <= 0) return true;
    // d is the percent gap between the trainer's target t and the measured power a.
    const std::int32_t d = TIntegerUtils::getDiffInPercent(t, a);
    const std::string ids = wattDeviceID + "/" + trainerDeviceID;

    // In the level-resistance path the check is rescheduled 10 s ahead. A gap of 5 W or more moves
    // the level by a step taken from d: d 12 gives 10, d 4 gives 3, d 0 gives none. Power above
    // target lowers the level, which is clamped to 0–255, and then t is resent.
    if (trainer->useLevelResistanceERG()) {
        nextWattCheck = plusMs(now, 10000);
        if (std::abs(t - a) >= 5) {
            std::int32_t step = d >= 10 ? 10 : d >= 5 ? 5 : d >= 3 ? 3 : d >= 1 ? 1 : 0;
            if (a > t) step = -step;
            if (step != 0) {
                const std::int32_t level = std::clamp(trainer->levelResistance() + step, 0, 255);
                trainer->setLevelResistance(level);
                mlog::connectionsInfo("Adjust LevelResistance for Watt: " + std::to_string(t) + " vs " +
                                      std::to_string(a) + "->" + std::to_string(level));
                trainer->renewWatt(t, false);
            }
        }
        return true;
    }
    // In the ERG correction, with d of 5 or more, the sent value moves from p by the gap e. It
    // stays within 90–110 % of p and 80–120 % of t.
    if (canUseERGMode && d >= 5) {
        const std::int32_t e = a - t;
        const std::int32_t lo = roundInt(0.9 * p);
        const std::int32_t hi = roundInt(1.1 * p);
        const std::int32_t tlo = roundInt(0.8 * t);
        const std::int32_t thi = roundInt(1.2 * t);
        std::string tag;
        std::int32_t value;
        // Example with p 200, t 200 and a 230: e is 30 and the floor is max(180, 160), which is
        // 180. Since 170 is not above 180, the value sent is 180.
        if (a > t) {
            const std::int32_t floor = std::max(lo, tlo);
            if (p - e > floor) {
                value = p - std::abs(e);
                tag = "Diff between (-) ";
            } else {
                value = floor;
                tag = "Diff between (-min) ";
            }
        } else {
            const std::int32_t cap = std::min(hi, thi);
            if (p + std::abs(e) < cap) {
                value = p + std::abs(e);
                tag = "Diff between (+) ";
            } else {
                value = cap;
                tag = "Diff between (+max) ";
            }
        }
        mlog::connectionsInfo(tag + std::to_string(p) + "/" + std::to_string(t) + " vs " + std::to_string(a) +
                              (a > t ? "=" : "=-") + std::to_string(d) + (a > t ? "% -> -" : "% -> +") +
                              std::to_string(std::abs(e)) + "/" + std::to_string(lo) + "/" +
                              std::to_string(hi) + "/" + std::to_string(tlo) + "/" + std::to_string(thi) +
                              " Watt for " + ids);
        trainer->renewWatt(value, true);
        return true;
    }
    mlog::connectionsInfo("Diff between " + std::to_string(p) + " vs " + std::to_string(a) + "=" +
                          std::to_string(d) + "% for " + ids);
    // Gaps under 3 % send nothing. Otherwise p is resent with the flag set when ERG is usable and
    // t differs from p by 3 % or more; else t is resent without it.
    if (d >= 3) {
        const std::int32_t c = canUseERGMode && p > 0 ? TIntegerUtils::getDiffInPercent(t, p) : 0;
        if (c >= 3)
            trainer->renewWatt(p, true);
        else
            trainer->renewWatt(t, false);
    }
    return true;
}

// Before the start or during a pause, the change only builds up in wattBeforePause. Otherwise it
// is clipped so currentWatt cannot go below 0: at 50, a change of -80 becomes -50.
void TTraining::changeWatt(std::int32_t addWatt, bool setNextWattCheck, bool recalcLevelResistance) {
    auto guard = lock();
    if (!isStarted || isPause) {
        wattBeforePause += addWatt;
        return;
    }
    if (currentWatt + addWatt < 0) addWatt = -currentWatt;
    if (auto trainer = getTrainerLink()) trainer->addWatt(addWatt, forceSimMode, recalcLevelResistance);
    currentWatt += addWatt;
    if (setNextWattCheck) nextWattCheck = plusMs(core::Clock::now(), 10000);
}

// Only sends the value and reschedules the check; currentWatt is left unchanged.
void TTraining::setWatt(std::int32_t newWatt) {
    auto guard = lock();
    if (!isStarted || isPause) return;
    if (auto trainer = getTrainerLink()) trainer->setWatt(newWatt, true, false, false, false, forceSimMode);
    nextWattCheck = plusMs(core::Clock::now(), 10000);
}

void TTraining::changeResistance(std::int32_t addResistance) {
    auto guard = lock();
    if (!isStarted || isPause) return;
    if (auto trainer = getTrainerLink()) trainer->addResistance(addResistance, forceSimMode);
    nextWattCheck = plusMs(core::Clock::now(), 10000);
}

// During a pause this reports the watt kept for the resume.
std::int32_t TTraining::getCurrentWattExt() const {
    auto guard = lock();
    return isPause ? wattBeforePause : currentWatt;
}

// Gives 0 without a lap or when the ramp target is negative.
std::int32_t TTraining::getCurrentWattDiff() const {
    auto guard = lock();
    if (!currentLap || currentLap->targetWattRamp < 0) return 0;
    return currentWatt - currentLap->targetWattRamp;
}

std::int32_t TTraining::getCurrentWattDiffRatio() const {
    auto guard = lock();
    // A ramp target of 0 has no ratio.
    if (!currentLap || currentLap->targetWattRamp <= 0) return 100;
    // Example: a currentWatt of 180 against a ramp target of 200 gives 90.
    return roundInt(static_cast<double>(currentWatt) / currentLap->targetWattRamp * 100.0);
}

void TTraining::changeGpxRatio(std::int32_t addGpxRatio) {
    auto guard = lock();
    mlog::info("ChangeGpxRatio " + std::to_string(gpxRatio) + " " + std::to_string(addGpxRatio));
    // The ratio stops at 0. The lowest value below 100 and the highest above 100 are tracked, with
    // -1 meaning none yet; exactly 100 updates neither.
    gpxRatio = std::max(0, gpxRatio + addGpxRatio);
    if (gpxRatio < 100 && (minGPXRatio == -1 || gpxRatio < minGPXRatio)) minGPXRatio = gpxRatio;
    if (gpxRatio > 100 && (maxGPXRatio == -1 || gpxRatio > maxGPXRatio)) maxGPXRatio = gpxRatio;
}

// Switching between percent and absolute resets the ratio to its neutral value, 100 or 0, before
// the change applies. The resulting target reaches the trainer through changeWatt, which also
// reschedules the check and recomputes the level.
void TTraining::changeWattRatio(std::int32_t addWattRatio, bool myWattRatioInPercent) {
    auto guard = lock();
    if (myWattRatioInPercent != isWattRatioInPercent) wattRatio = myWattRatioInPercent ? 100 : 0;
    isWattRatioInPercent = myWattRatioInPercent;
    std::int32_t ratio;
    std::int32_t target;
    if (isWattRatioInPercent) {
        ratio = std::max(0, wattRatio + addWattRatio);
        std::int32_t base = 0;
        // The percent base is the ramp target when it is positive, else the lap's target watt.
        if (currentLap)
            base = currentLap->targetWattRamp > 0 ? currentLap->targetWattRamp : currentLap->targetWatt;
        if (ratio == 100) {
            target = base;
        } else if (isRun) {
            // A pace at a ratio of 0 is no pace: the base stays.
            target = ratio > 0 ? roundInt(static_cast<double>(base) / ratio * 100.0) : base;
        } else {
            // Example on a bike: a base of 200 at ratio 90 gives 180, whereas a run gives 200 / 90
            // × 100, which is 222.
            target = roundInt(static_cast<double>(base) / 100.0 * ratio);
        }
    } else {
        // In absolute mode the watt stops at 0, but the ratio keeps the full sum.
        target = std::max(0, currentWatt + addWattRatio);
        ratio = wattRatio + addWattRatio;
    }
    wattRatio = ratio;
    changeWatt(target - currentWatt, true, true);
}

// Counts consecutive calls where the measured power exceeds a trainer target of 1–150 W by more
// than 15 W. Any other state resets the count to 0.
bool TTraining::checkTargetCurrentDiffInWattForWrongGear() {
    auto guard = lock();
    if (xtimesLower15 == -1) return false;
    auto trainer = getTrainerLink();
    const std::int32_t t = trainer ? trainer->currentWatt() : 0;
    if (!trainer || !trainer->finishedInitialisation() || !isStarted || isPause || !trainer->inWattMode() ||
        t < 1 || t > 150) {
        xtimesLower15 = 0;
        return false;
    }
    const std::int32_t a = powerValueList->getValue();
    if (a - t > 15)
        ++xtimesLower15;
    else
        xtimesLower15 = 0;
    // On the 7th such call in a row it returns true once and sets the counter to -1. While it
    // stays -1, this method returns false at once.
    if (xtimesLower15 > 6) {
        xtimesLower15 = -1;
        return true;
    }
    return false;
}

// Returns 0 when there is no trainer, no watt mode, the ride is not running, or a reading is
// missing. Gaps above 5 % are logged.
std::int32_t TTraining::getDiffInPercent() {
    auto guard = lock();
    auto trainer = getTrainerLink();
    if (!trainer || !trainer->inWattMode() || !isStarted || isPause) return 0;
    const std::int32_t a = powerValueList->getValue();
    const std::int32_t t = trainer->currentWatt();
    if (a <= 0 || t <= 0) return 0;
    const std::int32_t d = TIntegerUtils::getDiffInPercent(t, a);
    if (d > 5)
        mlog::connectionsInfo("getDiffInPercent: " + std::to_string(a) + " vs " + std::to_string(t) + "=" +
                              std::to_string(d) + "%");
    return d;
}
