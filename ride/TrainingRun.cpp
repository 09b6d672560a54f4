// Run control of a live ride: the clock, pause and resume, laps, the stop and
// the distance cumulation, with the trainer commands each step needs.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/RiderGrid.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"

namespace {

using ride::msBetween;
using ride::plusMs;

// Column of the rider grid that writeSpeedCell fills with speed or pace text, in row 2 for the
// current lap and in row 3 for the whole ride.
constexpr int kSpeedColumn = 3;



// Log timestamps keep milliseconds, so pause, resume and stop lines that fall close together can
// still be told apart in the log.
std::string timeText(TDateTime t, const TFormatSettings& fs) {
    return core::formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t, fs);
}

// Adapts a TBluetoothLETrainer to TRideTrainerLink by forwarding each command, and each field read
// or write, to the shared device. The shared_ptr keeps the device alive for as long as any link to
// it is held.
class TrainerDeviceLink : public TRideTrainerLink {
public:
    explicit TrainerDeviceLink(std::shared_ptr<TBluetoothLETrainer> d) : d_(std::move(d)) {}
    void start() override { d_->start(); }
    void stop() override { d_->stop(); }
    void pause() override { d_->pause(); }
    void resume() override { d_->resume(); }
    void reset() override { d_->reset(); }
    void setWatt(std::int32_t w, bool swp, bool pml, bool keep, bool force, bool sim) override {
        d_->setWatt(w, swp, pml, keep, force, sim);
    }
    void setResistance(std::int32_t p10, bool swp, bool sim) override { d_->setResistance(p10, swp, sim); }
    void renewWatt(std::int32_t v, bool pml) override { d_->renewWatt(v, pml); }
    void calcLevelResistanceForWatt(std::int32_t w) override { d_->calcLevelResistanceForWatt(w); }
    std::int32_t currentWatt() const override { return d_->currentWatt; }
    void setCurrentWatt(std::int32_t v) override { d_->currentWatt = v; }
    std::int32_t pmlWatt() const override { return d_->pmlWatt; }
    std::int32_t currentResistance() const override { return d_->currentResistance; }
    bool inWattMode() const override { return d_->inWattMode; }
    bool useLevelResistanceERG() const override { return d_->useLevelResistanceERG; }
    std::int32_t levelResistance() const override { return d_->levelResistance; }
    void setLevelResistance(std::int32_t v) override { d_->levelResistance = v; }
    void addWatt(std::int32_t w, bool sim, bool recalc) override { d_->addWatt(w, sim, recalc); }
    void addResistance(std::int32_t v, bool sim) override { d_->addResistance(v, sim); }
    bool finishedInitialisation() const override { return d_->finishedInitialisation; }

private:
    std::shared_ptr<TBluetoothLETrainer> d_;
};

// Adapts a TBluetoothLEPower to TRidePowerLink the same way, exposing only the last external speed
// time and the rower and swim flags.
class PowerDeviceLink : public TRidePowerLink {
public:
    explicit PowerDeviceLink(std::shared_ptr<TBluetoothLEPower> d) : d_(std::move(d)) {}
    TDateTime lastSpeedTimeExt() const override { return d_->lastSpeedTimeExt; }
    void setLastSpeedTimeExt(TDateTime v) override { d_->lastSpeedTimeExt = v; }
    bool isRower() const override { return d_->isRower; }
    bool isSwim() const override { return d_->isSwim; }

private:
    std::shared_ptr<TBluetoothLEPower> d_;
};

}  // namespace

// An explicitly set trainerLink takes precedence. Otherwise each call wraps trainerDevice in a new
// adapter, and without either the result is nullptr, so every caller tests it before use.
std::shared_ptr<TRideTrainerLink> TTraining::getTrainerLink() const {
    auto guard = lock();
    if (trainerLink) return trainerLink;
    if (trainerDevice) return std::make_shared<TrainerDeviceLink>(trainerDevice);
    return nullptr;
}

std::shared_ptr<TRidePowerLink> TTraining::getPowerLink() const {
    auto guard = lock();
    if (powerLink) return powerLink;
    if (powerDevice) return std::make_shared<PowerDeviceLink>(powerDevice);
    return nullptr;
}

// Ride time in milliseconds since started, narrowed to 32 bits; for example, 90 s after the start
// gives 90000.
std::int32_t TTraining::rideTimeOf(TDateTime date) const {
    return static_cast<std::int32_t>(msBetween(date, started));
}

// Only a run with a trainer gets past this test; otherwise the method returns false and leaves
// containsGPXParts untouched. The trainer is started and given the current lap's targets before
// the clock starts; currentLap must not be null here.
bool TTraining::prestart(bool containsGPX) {
    auto guard = lock();
    auto trainer = getTrainerLink();
    if (!isRun || !trainer) return false;
    containsGPXParts = containsGPX;
    trainer->start();
    // A ride that follows GPX parts gets no power target. Resistance is sent in tenths, so a
    // target of 5 goes out as 50.
    if (!containsGPX) trainer->setWatt(currentLap->targetWatt, true, false, false, false, forceSimMode);
    trainer->setResistance(currentLap->targetResistance * 10, true, false);
    // The first power check is scheduled 10 s after the prestart.
    const TDateTime now = core::Clock::now();
    nextWattCheck = plusMs(now, 10000);
    mlog::info("Prestart for treadmill " + timeText(now, myFormatSettings));
    return true;
}

void TTraining::start(TDateTime startedAt, bool fromCrash) {
    auto guard = lock();
    lastTick = core::Clock::now();
    // A positive startedAt, such as a time restored after a crash, is kept as the start; otherwise
    // the ride starts now.
    started = startedAt > 0 ? startedAt : lastTick;
    // A single GPX part holding a single point is moved to the start time, so the track begins
    // when the clock does.
    if (gpxValueListList && gpxValueListList->count() == 1) {
        TTrainingGPXValueList* part = gpxValueListList->items(0);
        if (part && part->count() == 1) {
            part->startTime = lastTick;
            part->lastTime = lastTick;
            part->items(0)->time = lastTick;
        }
    }
    // After a crash the trainer commands and the first stretch mark are skipped, but isStarted is
    // still set below.
    if (!fromCrash) {
        auto trainer = getTrainerLink();
        // A run's trainer was already started in prestart, so only the targets are sent again
        // here.
        if (trainer && isRun) {
            if (!containsGPXParts)
                trainer->setWatt(currentLap->targetWatt, true, false, false, false, forceSimMode);
            trainer->setResistance(currentLap->targetResistance * 10, true, false);
            nextWattCheck = plusMs(core::Clock::now(), 10000);
        } else if (trainer) {
            trainer->start();
            // In watt mode, trainers that use level resistance for ERG get that level computed
            // before the watt target is sent.
            if (currentLap->wattMode) {
                if (trainer->useLevelResistanceERG())
                    trainer->calcLevelResistanceForWatt(currentLap->targetWatt);
                trainer->setWatt(currentLap->targetWatt, true, false, false, false, forceSimMode);
                // In forced sim mode the watt target is followed by a zero resistance in sim mode.
                if (forceSimMode) trainer->setResistance(0, true, true);
                nextWattCheck = plusMs(core::Clock::now(), 10000);
            } else if (currentLap->targetResistance >= -98) {
                trainer->setResistance(currentLap->targetResistance * 10, true, false);
                nextWattCheck = plusMs(core::Clock::now(), 10000);
            }
        }
        // Resetting the power sensor's last speed time to the start keeps the first speed interval
        // from reaching back before the start.
        if (auto power = getPowerLink()) power->setLastSpeedTimeExt(lastTick);
        // The first ridden stretch begins: its first sample's second counts.
        if (powerAllValueList) powerAllValueList->addAllValues(TPowerValueList::kStretchMark, started);
    }
    isStarted = true;
    isPause = false;
    mlog::info("Start training at " + timeText(lastTick, myFormatSettings) + " " + "true");
}

// Adds the time since the last tick to the durations. Net time grows only outside a pause, while
// gross time always grows; for example, a tick 2000 ms into a pause adds 2000 ms to the gross
// durations only. Distance is then cumulated without the last speed.
void TTraining::tick() {
    auto guard = lock();
    const TDateTime now = core::Clock::now();
    const std::int64_t delta = msBetween(now, lastTick);
    lastTick = now;
    if (!isPause) {
        durationNetto += delta;
        if (currentLap) currentLap->durationNetto += delta;
    }
    durationBrutto += delta;
    if (currentLap) currentLap->durationBrutto += delta;
    cumulateDistance(now, false);
}

// The interval up to now still counts as ridden time, so it goes to both the net and the gross
// durations before the pause begins.
void TTraining::pause(std::unique_ptr<TWorkoutInfo> workoutInfo) {
    auto guard = lock();
    const TDateTime now = core::Clock::now();
    mlog::info("Pause training at " + timeText(now, myFormatSettings));
    const std::int64_t delta = msBetween(now, lastTick);
    const std::int32_t t = rideTimeOf(now);
    // The pause start is recorded 1 ms after the current ride time.
    if (currentLap && currentLap->trainingValueList) currentLap->trainingValueList->addPauseStart(t + 1);
    lastTick = now;
    // A -1 entry marks the break in the all-values power list.
    if (powerAllValueList) powerAllValueList->addAllValues(-1, now);
    durationNetto += delta;
    durationBrutto += delta;
    if (currentLap) {
        currentLap->durationNetto += delta;
        currentLap->durationBrutto += delta;
    }
    // Snapshot of where the pause began, for the whole ride and for the current lap. Stop rewinds
    // to it when the ride is stopped during this pause, and resume clears it.
    pauseStartBrutto_ = durationBrutto;
    pauseStartedAt_ = now;
    pauseStartLap_ = currentLap;
    pauseStartLapBrutto_ = currentLap ? currentLap->durationBrutto : -1;
    cumulateDistance(now, true);
    // Merging here uses sender 3; resume uses 2, lap uses 1 and stop uses 4.
    combineValues(true, 3);
    if (!getCrashFilename().empty()) appendToCrashFile(workoutInfo.get());
    workoutInfo.reset();

    // The saved setpoints decide resume's branch. A run saves both values and drops to 0 W. Watt
    // mode saves the watt and zeroes the level resistance. Resistance mode sets wattBeforePause to
    // -1, or in forced sim mode saves the watt and zeroes currentWatt, so resume restores the
    // resistance.
    if (auto trainer = getTrainerLink()) {
        if (isRun) {
            resistanceBeforePause = trainer->currentResistance();
            wattBeforePause = trainer->currentWatt();
            trainer->setWatt(0, true, false, false, false, false);
        } else if (trainer->inWattMode()) {
            resistanceBeforePause = -990;
            wattBeforePause = trainer->currentWatt();
            trainer->setLevelResistance(0);
            trainer->setWatt(0, true, false, false, false, false);
        } else {
            resistanceBeforePause = trainer->currentResistance();
            if (forceSimMode) {
                wattBeforePause = trainer->currentWatt();
                trainer->setCurrentWatt(0);
            } else {
                wattBeforePause = -1;
            }
            trainer->setResistance(0, true, forceSimMode);
        }
        trainer->pause();
    } else {
        // Without a trainer, only this object's own currentWatt is saved.
        wattBeforePause = currentWatt;
    }
    isPause = true;
}

void TTraining::resume(std::unique_ptr<TWorkoutInfo> workoutInfo, bool fromCrash) {
    auto guard = lock();
    const TDateTime now = core::Clock::now();
    mlog::info("Resume training at " + timeText(now, myFormatSettings));
    // The time since the last tick was paused time, so it goes to the gross durations only, after
    // the merge below.
    const std::int64_t delta = msBetween(now, lastTick);
    const std::int32_t t = rideTimeOf(now);
    if (currentLap && currentLap->trainingValueList) currentLap->trainingValueList->addPauseEnd(t);
    lastTick = now;
    // The pause ends here in the best-power store, not only at the next sample.
    if (powerAllValueList) powerAllValueList->addAllValues(TPowerValueList::kStretchMark, now);
    combineValues(true, 2);
    if (!getCrashFilename().empty()) appendToCrashFile(workoutInfo.get());
    workoutInfo.reset();
    durationBrutto += delta;
    if (currentLap) currentLap->durationBrutto += delta;
    // Clearing the snapshot keeps a later stop from rewinding to this pause.
    pauseStartBrutto_ = -1;
    pauseStartLap_ = nullptr;

    if (auto trainer = getTrainerLink()) {
        // A non-run trainer is resumed, but after a crash it is started instead, because the
        // device was not started then.
        if (!isRun) {
            if (fromCrash)
                trainer->start();
            else
                trainer->resume();
        }
        // After a crash no setpoints are restored; the power check is simply brought forward to 1
        // s from now.
        if (fromCrash) {
            nextWattCheck = plusMs(now, 1000);
        } else if (isRun) {
            if (!containsGPXParts) trainer->setWatt(wattBeforePause, true, false, false, false, forceSimMode);
            trainer->setResistance(resistanceBeforePause, true, forceSimMode);
            nextWattCheck = plusMs(now, 10000);
        } else if (wattBeforePause < 0 || forceSimMode) {
            if (forceSimMode) trainer->setCurrentWatt(wattBeforePause);
            trainer->setResistance(resistanceBeforePause, true, forceSimMode);
            nextWattCheck = plusMs(now, 10000);
        } else {
            if (trainer->useLevelResistanceERG()) trainer->calcLevelResistanceForWatt(wattBeforePause);
            trainer->setWatt(wattBeforePause, true, false, false, false, forceSimMode);
            nextWattCheck = plusMs(now, 10000);
        }
    }
    if (auto power = getPowerLink()) {
        power->setLastSpeedTimeExt(lastTick);
        // Under the list's own lock, the storage and distance marks of the current lap move to the
        // resume time, so the paused span adds neither samples nor distance.
        if (currentLap && currentLap->trainingValueList) {
            auto listGuard = currentLap->trainingValueList->lock();
            currentLap->trainingValueList->lastStoredMilliseconds = t;
            currentLap->trainingValueList->millisecondsDistanceStart = t;
            currentLap->trainingValueList->millisecondsDistanceEnd = t;
        }
    }
    isPause = false;
}

// The workout info is discarded right away, and false is returned when the ride has not started or
// has no lap.
bool TTraining::lap(bool force, std::unique_ptr<TWorkoutInfo> workoutInfo) {
    workoutInfo.reset();
    auto guard = lock();
    if (!isStarted || !currentLap) return false;
    const TDateTime now = core::Clock::now();
    const std::int64_t delta = msBetween(now, lastTick);
    lastTick = now;
    durationNetto += delta;
    durationBrutto += delta;
    // The old lap gets the interval minus 1 ms and is closed 1 ms before now, while the ride's
    // durations get the whole interval.
    currentLap->durationNetto += delta - 1;
    currentLap->durationBrutto += delta - 1;
    // Without force, a lap no older than 1000 ms gross is kept, although the time added above
    // stays added.
    if (!force && currentLap->durationBrutto <= 1000) {
        mlog::info("Adjust old lap");
        return false;
    }
    mlog::info("Start new lap");
    cumulateDistance(plusMs(now, -1), true);
    std::int32_t lastDistanceCheck = 0;
    // The new lap's distance starts at the last external speed time, or at ride time 0 without a
    // power sensor.
    if (auto power = getPowerLink()) lastDistanceCheck = rideTimeOf(power->lastSpeedTimeExt());
    TLap* previous = currentLap;
    // The new lap is assumed to create its own trainingValueList, since its lastStoredMilliseconds
    // is written below without a null test.
    currentLap = new TLap(lastDistanceCheck, rideTimeOf(now));
    lapList->add(currentLap);
    if (previous->trainingValueList)
        previous->trainingValueList->combineValues(true, gpxValueListList.get(), myFormatSettings, 1);
    if (previous->trainingValueList) {
        auto listGuard = previous->trainingValueList->lock();
        currentLap->trainingValueList->lastStoredMilliseconds =
            previous->trainingValueList->lastStoredMilliseconds;
    }
    // When there is one GPX part per lap, the newest part, if it holds a single point, is moved to
    // the new lap's start.
    if (gpxValueListList && gpxValueListList->count() > 0 && gpxValueListList->count() == lapList->count()) {
        TTrainingGPXValueList* part = gpxValueListList->last();
        if (part && part->count() == 1) {
            part->startTime = lastTick;
            part->items(0)->time = lastTick;
        }
    }
    return true;
}

void TTraining::stop(std::unique_ptr<TWorkoutInfo> workoutInfo) {
    auto guard = lock();
    ended = core::Clock::now();
    // The last ridden stretch ends: its last sample's second counts.
    if (powerAllValueList) powerAllValueList->addAllValues(TPowerValueList::kStretchMark, ended);
    if (!isCrashed) {
        // A crashed ride skips adding the last interval, cumulating distance and merging values.
        const std::int64_t delta = msBetween(ended, lastTick);
        // A ride stopped while paused (the stop question pauses it) adds the last
        // interval to the gross durations only: the net duration never exceeds the gross.
        if (!isPause) durationNetto += delta;
        durationBrutto += delta;
        if (currentLap) {
            if (!isPause) currentLap->durationNetto += delta;
            currentLap->durationBrutto += delta;
        }
        cumulateDistance(ended, true);
        combineValues(true, 4);
    }
    if (!getCrashFilename().empty()) {
        appendToCrashFile(workoutInfo.get());
        stopCrashFile();
    }
    workoutInfo.reset();
    // Every trainer is set to 0 W; only a run also gets resistance 0 before the trainer is stopped
    // and reset.
    if (auto trainer = getTrainerLink()) {
        trainer->setWatt(0, true, false, false, false, false);
        if (isRun) trainer->setResistance(0, true, false);
        trainer->stop();
        trainer->reset();
    }
    const bool stoppedInPause = isPause;
    isStopped = true;
    isStarted = false;
    isPause = false;
    if (currentLap && currentLap->trainingValueList) {
        TTrainingValueList& list = *currentLap->trainingValueList;
        auto listGuard = list.lock();
        // Where an entry ends: a marker or an entry no merge has closed yet (its end before
        // its start) is a point at its start.
        const auto endOf = [](const TTrainingValue* v) -> std::int64_t {
            if (!v) return 0;
            return v->millisecondsEnd >= v->milliseconds ? v->millisecondsEnd : v->milliseconds;
        };
        // Trailing pause entries are removed from the newest backwards, and their span is taken
        // off the gross durations; entry 0 is never removed. For example, with the last sample
        // ending at 120000 and an open pause entry, a stop at ride time 150000 removes 30000 ms.
        for (int i = list.count() - 1; i >= 1; --i) {
            TTrainingValue* entry = list.items(i);
            if (!entry || !entry->isPause) break;
            // The last entry, when no merge has closed it, ends at the stop.
            const std::int64_t end = i == list.count() - 1 && entry->millisecondsEnd < entry->milliseconds
                                         ? rideTimeOf(ended)
                                         : endOf(entry);
            // The span runs from the end of the entry before it and is never negative.
            const std::int64_t span = std::max<std::int64_t>(0, end - endOf(list.items(i - 1)));
            durationBrutto -= span;
            currentLap->durationBrutto -= span;
            list.deleteAt(i);
        }
    }
    // A ride stopped in a pause (the stop question pauses it first) ended where that pause
    // began: the pause is no part of it. A lap begun in the pause holds no ridden time.
    if (stoppedInPause && pauseStartBrutto_ >= 0) {
        // For example, a ride paused at 600000 ms gross and stopped 5 minutes later goes back to
        // 600000 ms, and its end time becomes the pause start.
        durationBrutto = pauseStartBrutto_;
        ended = pauseStartedAt_;
        // A lap begun during the pause gets its net duration as its gross duration.
        if (currentLap)
            currentLap->durationBrutto =
                pauseStartLap_ == currentLap ? pauseStartLapBrutto_ : currentLap->durationNetto;
    }
    pauseStartBrutto_ = -1;
    pauseStartLap_ = nullptr;
    // Paused time only adds: the gross durations never fall below the net ones.
    durationBrutto = std::max(durationBrutto, durationNetto);
    if (currentLap) currentLap->durationBrutto = std::max(currentLap->durationBrutto, currentLap->durationNetto);
    mlog::info("Stopped training at " + timeText(ended, myFormatSettings) + " " + "false");
}

// Merges the current lap's values, logging with the sender code. A merge without force also ticks
// the clock. Any std::exception is logged with the step it reached (1 for the merge, 2 for the
// tick) and makes the method return false.
bool TTraining::combineValues(bool force, std::int32_t sender) {
    auto guard = lock();
    if (!currentLap || !currentLap->trainingValueList) return false;
    int step = 1;
    try {
        currentLap->trainingValueList->combineValues(force, gpxValueListList.get(), myFormatSettings, sender);
        step = 2;
        if (!force) tick();
        return true;
    } catch (const std::exception& e) {
        mlog::error("combineValues (" + std::to_string(step) + ": " + e.what());
        return false;
    }
}

// Leaves the text empty when the distance is not positive. Speed uses speedDur when it is positive
// and otherwise the net time. With the distance in metres and the time in ms, 10000 over 1800000
// gives 200 tenths, which is 20.0 km/h.
void TTraining::writeSpeedCell(int row, double dist, std::int64_t speedDur, std::int64_t netto,
                               const TRidePowerLink* power) {
    if (!riderGrid) return;
    std::string text;
    if (dist > 0) {
        if (!power || !power->isRower()) {
            const std::int64_t base = speedDur > 0 ? speedDur : netto;
            // A distance over no time has no speed.
            const double kmh10 =
                base > 0 ? static_cast<double>(core::roundHalfEven(dist * 3600000.0 / base / 100.0)) : 0.0;
            text = core::floatToStrFixed(kmh10 / 10.0, 15, 1, myFormatSettings);
        } else {
            // Rowers get the time per 500 m and swimmers the time per 100 m; for example, 2000 m
            // in 480000 ms gives 480 / 4 = 120 s per 500 m.
            const double per = power->isSwim() ? 100.0 : 500.0;
            const auto secs = static_cast<std::int32_t>(core::roundHalfEven(netto / 1000.0 / (dist / per)));
            text = TStringUtils::getInMinSecs(secs);
        }
    }
    TRiderGridCell cell = riderGrid->getCell(kSpeedColumn, row);
    cell.textX = text;
    // Every write stores the text with value -1.
    cell.value = -1;
    riderGrid->setCell(kSpeedColumn, row, cell);
}

void TTraining::cumulateDistance(TDateTime date, bool withLastSpeed) {
    auto guard = lock();
    while (inCumulate.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    try {
        if (withLastSpeed) addDistanceFromLastSpeed(date);
        if (distanceToAdd) {
            // Pending distances are drained from the newest down, and each item is deleted.
            // Non-positive ones are dropped unadded, so pending 12.5, -1 and 3 add 15.5. The lap
            // gets its share only when currentLap exists.
            for (int i = distanceToAdd->count() - 1; i >= 0; --i) {
                const double d = distanceToAdd->items(i)->value;
                if (d > 0) {
                    if (currentLap) currentLap->distance += d;
                    distance += d;
                }
                distanceToAdd->deleteAt(i);
            }
        }
        // Row 2 shows the lap and row 3 the ride, and both are flagged as changed for the grid.
        if (riderGrid) {
            auto power = getPowerLink();
            if (currentLap)
                writeSpeedCell(2, currentLap->distance, currentLap->speedDuration, currentLap->durationNetto,
                               power.get());
            writeSpeedCell(3, distance, speedDuration, durationNetto, power.get());
            riderGrid->hasRow2Changes = true;
            riderGrid->hasRow3Changes = true;
        }
    } catch (...) {
        inCumulate = false;
        throw;
    }
    inCumulate = false;
}
