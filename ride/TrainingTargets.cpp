// Leg targets of a live ride, their target entries, and the correction of the
// watt value sent to a trainer in ERG mode.

#include <algorithm>
#include <cstdlib>

#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

std::int32_t roundInt(double v) { return static_cast<std::int32_t>(core::roundHalfEven(v)); }

TDateTime plusMs(TDateTime t, std::int64_t ms) { return t + static_cast<double>(ms) / kMsPerDay; }

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

TTrainingValue* TTraining::getTargetEntry(const TTrainingValueList& list) {
    auto guard = list.lock();
    for (TTrainingValue* v : list) {
        if (v && v->isTarget) return v;
    }
    return nullptr;
}

void TTraining::addTargets(TTrainingValueList& list, std::int32_t milliseconds, std::int32_t bpmValue,
                           std::int32_t wattValue, std::int32_t wattEnd, std::int32_t rpmValue,
                           std::int32_t climbValue, std::int32_t durationPlanned,
                           std::int32_t distanceTarget) {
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
    auto v = std::make_unique<TTrainingValue>();
    v->isTarget = true;
    v->toDisplay = true;
    v->reason = "Target";
    v->milliseconds = milliseconds;
    v->bpm = bpmValue;
    v->watt = wattValue;
    v->wattEnd = wattEnd;
    v->rpm = rpmValue;
    v->climb = climbValue;
    v->durationPlanned = durationPlanned;
    if (distanceTarget > 0) v->distance = distanceTarget;
    if (n == 0 || n >= 5)
        list.add(v.release());
    else
        list.insert(0, v.release());
}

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

    std::int32_t lapTarget = targetWatt;
    std::int32_t entryWatt = targetWatt;
    std::int32_t entryWattEnd = targetWattEnd;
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
        const std::int32_t climbValue = isRun ? targetResistance : -1;
        std::int32_t at = 0;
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
    if (targetWatt >= 0 && trainer && (trainer->currentWatt() != currentLap->targetWatt || !wattMode)) {
        const TDateTime now = core::Clock::now();
        if (isRun) {
            if (isPause) {
                wattBeforePause = targetWatt;
                resistanceBeforePause = targetResistance * 10;
            } else {
                if (currentLap->wattMode) trainer->setResistance(targetResistance * 10, true, false);
                if (!containsGPXParts) trainer->setWatt(targetWatt, true, false, false, false, forceSimMode);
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
    appendToCrashJournal(workoutInfo.get(), false);
    workoutInfo.reset();
    mlog::info("addTargets: finished");
}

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
    if (a <= 0 || t <= 0) return true;
    const std::int32_t d = TIntegerUtils::getDiffInPercent(t, a);
    const std::string ids = wattDeviceID + "/" + trainerDeviceID;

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
    if (canUseERGMode && d >= 5) {
        const std::int32_t e = a - t;
        const std::int32_t lo = roundInt(0.9 * p);
        const std::int32_t hi = roundInt(1.1 * p);
        const std::int32_t tlo = roundInt(0.8 * t);
        const std::int32_t thi = roundInt(1.2 * t);
        std::string tag;
        std::int32_t value;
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
    if (d >= 3) {
        const std::int32_t c = canUseERGMode && p > 0 ? TIntegerUtils::getDiffInPercent(t, p) : 0;
        if (c >= 3)
            trainer->renewWatt(p, true);
        else
            trainer->renewWatt(t, false);
    }
    return true;
}
