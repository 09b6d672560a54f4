#pragma once
// The working state of one intake call: copies of the slots and rides taken at entry (the
// UI thread may replace or free them meanwhile), the resolved rider and the decoded values.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/intake/SensorIntake.h"
#include "model/RiderGrid.h"
#include "model/SpeedCalculator.h"
#include "platform/ble/Central.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"

// The current lap's targets, read under the ride's lock: a leg change replaces the lap on the
// UI thread while the intake reads it on the sensor threads.
struct LapTargets {
    bool hasLap = false;
    std::int32_t watt = 0;
    std::int32_t wattRamp = 0;
    std::int32_t wattAverage = 0;
    std::int32_t bpm = 0;
    std::int32_t rpm = 0;
};
inline LapTargets currentLapTargets(const TTraining* ride) {
    LapTargets t;
    if (!ride) return t;
    auto guard = ride->lock();
    if (const TLap* lap = ride->currentLap) {
        t.hasLap = true;
        t.watt = lap->targetWatt;
        t.wattRamp = lap->targetWattRamp;
        t.wattAverage = lap->targetWattAverage;
        t.bpm = lap->targetBPM;
        t.rpm = lap->targetRPM;
    }
    return t;
}

struct SensorIntake::Call {
    // Arguments.
    TDateTime date = 0;
    const std::string* sender = nullptr;
    const std::string* identifier = nullptr;
    const std::string* uuid = nullptr;
    const std::string* uuidName = nullptr;
    const ble::Bytes* data = nullptr;

    // Slots and rides of both riders, index rider - 1.
    std::shared_ptr<TBluetoothLEHeartbeat> bpm[2];
    std::shared_ptr<TBluetoothLERPM> rpm[2];
    std::shared_ptr<TBluetoothLERPM> rpmII[2];
    std::shared_ptr<TBluetoothLEPower> power[2];
    std::shared_ptr<TBluetoothLEPower> powerII[2];
    std::shared_ptr<TBluetoothLETrainer> trainer[2];
    std::shared_ptr<TTraining> ride[2];
    bool rideSet[2] = {false, false};

    // Resolved slot.
    int rider = 2;
    bool secondSlot = false;
    TRiderGrid* grid = nullptr;

    // Decoded values.
    std::int32_t watt = -1;
    std::int32_t rpmValue = -1;
    std::int32_t bpmValue = -1;
    std::int32_t balance = -1;
    std::int32_t rpmX = -1;
    double climb = -1;
    std::unique_ptr<TMySpeed> speed;
    bool haveSpeed = false;  // a sample was decoded (a ride may have taken it over)
    TMySpeed speedCopy;      // its values

    bool isCP = false;
    bool hasPowerValue = false;
    bool hasRPMValue = false;
    bool hasBPMValue = false;
    bool hasTreadmillValue = false;
    bool hasSpeedValue = false;
    bool rpmFromPower = false;
    bool doubled = false;
    bool cameBack = false;

    std::string valueText;
    std::unique_ptr<TTrainingResult> bpmResult;
    std::unique_ptr<TTrainingResult> rpmResult;
    std::unique_ptr<TTrainingResult> wattResult;
    std::unique_ptr<TTrainingResult> runResult;

    int index() const { return rider - 1; }
    // Rider n's ride when it runs, else null.
    TTraining* running() const {
        const auto& r = ride[index()];
        return rideSet[index()] && r && r->isStarted ? r.get() : nullptr;
    }
    // Takes a decoded sample.
    void takeSpeed(std::unique_ptr<TMySpeed> sample) {
        speed = std::move(sample);
        haveSpeed = speed != nullptr;
        if (speed) speedCopy = *speed;
    }
};
