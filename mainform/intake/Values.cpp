// Heart-rate and cadence kinds of the intake and their display.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "sensors/Device.h"
#include "ui/App.h"

namespace {

// White for a live sensor value, light grey for the "?" of a missing one.
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kLightGrey = 0xFFD3D3D3;

}  // namespace

namespace sensorintake {

// Reads row 0's cell and replaces only text, colour and value before writing it back, so the
// cell's other fields keep their contents. It does not raise hasRow0Changes; callers do.
void setCurrentCell(TRiderGrid& grid, int column, const std::string& text, TAlphaColor color, std::int32_t value) {
    TRiderGridCell cell = grid.getCell(column, 0);
    cell.textX = text;
    cell.color = color;
    cell.value = value;
    grid.setCell(column, 0, cell);
}

// "?" in light grey unless the cell shows it already; true when it changed.
bool setUnknownCell(TRiderGrid& grid, int column) {
    // A cell already showing "?" is left alone, so a run of missing samples raises hasRow0Changes
    // only once.
    if (grid.getCellText(column, 0) == "?") return false;
    grid.hasRow0Changes = true;
    setCurrentCell(grid, column, "?", kLightGrey, 0);
    return true;
}

}  // namespace sensorintake

using sensorintake::setCurrentCell;
using sensorintake::setUnknownCell;

// Reads a heart-rate sample. The first rider's heart-rate sensor as sender selects rider 1;
// otherwise the rider and grid already in the Call stay. The value goes to the running ride, whose
// result is kept in bpmResult for heartRateDisplay.
void SensorIntake::heartRateKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process BPM");
    call.hasBPMValue = true;
    riderDisplay();
    if (call.bpm[0] && call.bpm[0]->isDevice(*call.sender)) {
        call.rider = 1;
        call.grid = &form.workoutRun.riderGrid1;
    }
    const SlotControls& sc = c.rider[call.index()];
    // Reconnection notices use the rider's heart-rate label and status label.
    if (bluetoothManager) reconnectionNotice(call, bluetoothManager->updateConnectBPMDevices, sc.lBPM, sc.lBPMStatus);
    debugLine(call, "HR: ");
    const auto& sensor = call.bpm[call.index()];
    // Without a sensor in that slot, nothing is read, although hasBPMValue is already set.
    if (!sensor) return;
    call.bpmValue = sensor->getHeartRate(*call.data);
    // The rider's last-contact time is stamped with the sample date even when the value turns out
    // negative.
    if (bluetoothManager) (call.rider == 1 ? bluetoothManager->bpm1LastCon : bluetoothManager->bpm2LastCon) = call.date;
    // A negative value raises no column, but it still reaches addBPM below when a ride is running.
    if (call.bpmValue >= 0) raiseColumn(call, call.grid->hasBPM);
    if (mlog::connectionsDebugLevel > 0) call.valueText = " -> " + std::to_string(call.bpmValue) + " BPM";
    if (TTraining* ride = call.running()) call.bpmResult = ride->addBPM(call.date, call.bpmValue);
}

// Heart rate from the indoor trainer's data. Unlike heartRateKind, it gives no reconnection notice
// and stamps no last-contact time.
void SensorIntake::indoorBikeHeartRateKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process INDOOR-BIKE");
    call.hasBPMValue = true;
    riderDisplay();
    if (call.trainer[0] && call.trainer[0]->isDevice(*call.sender)) {
        call.rider = 1;
        call.grid = &form.workoutRun.riderGrid1;
    }
    debugLine(call, "HR: ");
    const auto& sensor = call.trainer[call.index()];
    if (!sensor) return;
    call.bpmValue = sensor->getBPM(*call.data);
    if (call.bpmValue >= 0) raiseColumn(call, call.grid->hasBPM);
    if (mlog::connectionsDebugLevel > 0) call.valueText = " -> " + std::to_string(call.bpmValue) + " BPM";
    if (TTraining* ride = call.running()) call.bpmResult = ride->addBPM(call.date, call.bpmValue);
}

// Looks for the sender in both riders' slots, checking cadence sensor, then power meter, then
// second cadence sensor, and the first match ends the search. For example, rider 2's power meter
// as sender gives rider 2, grid 2 and rpmFromPower. When nothing matches, the Call's rider and
// grid stay.
void SensorIntake::cadenceKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process RPM");
    call.hasRPMValue = true;
    riderDisplay();
    const std::string& sender = *call.sender;
    bool found = false;
    for (int i = 0; i < 2 && !found; ++i) {
        if (call.rpm[i] && call.rpm[i]->isDevice(sender)) {
            found = true;
        } else if (call.power[i] && call.power[i]->isDevice(sender)) {
            found = true;
            call.rpmFromPower = true;
        } else if (call.rpmII[i] && call.rpmII[i]->isDevice(sender)) {
            found = true;
            call.secondSlot = true;
        }
        if (found) {
            call.rider = i + 1;
            call.grid = i == 0 ? &form.workoutRun.riderGrid1 : &form.workoutRun.riderGrid2;
        }
    }
    const int i = call.index();
    const SlotControls& sc = c.rider[i];
    // The label follows the source: second cadence, power or cadence. The status label is the
    // RPMII one for the second slot and otherwise the cadence one, even for power.
    if (bluetoothManager)
        reconnectionNotice(call, bluetoothManager->updateConnectRPMDevices,
                           call.secondSlot ? sc.lRPMII : (call.rpmFromPower ? sc.lPower : sc.lRPM),
                           call.secondSlot ? sc.lRPMIIStatus : sc.lRPMStatus);
    debugLine(call, "RPM: ");

    // For a value from power, this still points at the rider's first cadence sensor, which may be
    // empty; it only decides the speed reading below.
    TBluetoothLERPM* rpmSensor = (call.secondSlot ? call.rpmII[i] : call.rpm[i]).get();
    if (call.secondSlot) {
        if (!rpmSensor) return;
        call.rpmValue = rpmSensor->getRPM(*call.data);
        if (bluetoothManager) (i == 0 ? bluetoothManager->rpm1IILastCon : bluetoothManager->rpm2IILastCon) = call.date;
    } else if (call.rpmFromPower) {
        // Cadence from the power meter's data; the last-contact time stamped is the power meter's.
        call.rpmValue = call.power[i]->getRPMForCSP(*call.data);
        if (bluetoothManager) (i == 0 ? bluetoothManager->power1LastCon : bluetoothManager->power2LastCon) = call.date;
    } else {
        if (!rpmSensor) return;
        call.rpmValue = rpmSensor->getRPM(*call.data);
        if (bluetoothManager) (i == 0 ? bluetoothManager->rpm1LastCon : bluetoothManager->rpm2LastCon) = call.date;
    }
    // Wheel speed only for a rider without a power meter.
    if (!call.power[i] && !call.powerII[i] && rpmSensor) {
        // call.speed is filled only when the sensor delivered a speed; processSpeedSample then
        // gets -1 as its last argument.
        call.takeSpeed(rpmSensor->getSpeed(*call.data));
        if (call.speed) {
            call.hasSpeedValue = true;
            processSpeedSample(call.speed.get(), call.ride[i], -1);
        }
    }
    if (call.rpmValue >= 0) raiseColumn(call, call.grid->hasRPM);
    if (call.haveSpeed) raiseColumn(call, call.grid->hasSpeed);
    if (mlog::connectionsDebugLevel > 0) {
        call.valueText = " -> " + std::to_string(call.rpmValue) + " RPM";
        if (call.haveSpeed)
            call.valueText += ", Speed " + std::to_string(call.speedCopy.curKmH) + "km/h " +
                              std::to_string(call.speedCopy.lastDistance) + "m";
    }
    TTraining* ride = call.running();
    // A sample with speed but no valid cadence adds no cadence; one with neither still passes its
    // value to addRPM.
    if (ride && (call.rpmValue >= 0 || !call.haveSpeed)) call.rpmResult = ride->addRPM(call.date, call.rpmValue);
    // The speed sample is handed to the ride only with a positive duration, and call.speed is
    // empty after the move.
    if (ride && call.speed && call.speed->millis > 0) ride->addSpeed(call.date, std::move(call.speed), true, false);
}

// ---- Display

void SensorIntake::heartRateDisplay(Call& call) {
    TRiderGrid& grid = *call.grid;
    const int i = call.index();
    // A value below 1 shows "?" in column 2 but still combines the ride values.
    if (call.bpmValue < 1) {
        setUnknownCell(grid, 2);
        combineRideValues(call.date, false);
        return;
    }
    grid.hasRow0Changes = true;
    // A ride result is shown as a percentage of the lap target and then reset, so it is displayed
    // once.
    if (call.bpmResult) {
        TTraining* ride = call.ride[i].get();
        const std::int32_t target = currentLapTargets(ride).bpm;
        form.connections.displaySensorValuePercent(grid, ride, *call.bpmResult, 2, target, target);
        call.bpmResult.reset();
        TExercise* exercise = form.workoutLibrary.exercise.get();
        // BPM ERG adjusts only for an exercise with bpmErg, a ride not in pause, and when the run
        // says the check for that rider is due.
        if (exercise && exercise->bpmErg && ride && !ride->isPause && form.workoutRun.bpmErgCheckDue(i + 1, call.date))
            form.workoutRun.BPMERG(grid, c.rider[i].btBPMERG, call.ride[i]);
    } else {
        // Without a ride result, the plain value is shown, with a share of the rider's maximum
        // when that is at least 1. For example, 150 with a maximum of 190 gives 150 * 100 / 190 =
        // 78.95, rounded to 79, so the cell shows "150-79" followed by the Arabic percent sign.
        const std::int32_t maxBPM = i == 0 ? form.workoutRun.maxBPM1 : form.workoutRun.maxBPM2;
        std::string text = std::to_string(call.bpmValue);
        if (maxBPM >= 1)
            text += "-" + std::to_string(core::roundHalfEven(call.bpmValue * 100.0 / maxBPM)) + "\u066A";
        setCurrentCell(grid, 2, text, kWhite, call.bpmValue);
    }
    combineRideValues(call.date, false);
}

void SensorIntake::cadenceDisplay(Call& call) {
    TRiderGrid& grid = *call.grid;
    const int i = call.index();
    const SlotControls& sc = c.rider[i];
    if (call.rpmValue >= 0) {
        grid.hasRow0Changes = true;
        if (call.rpmResult) {
            TTraining* ride = call.ride[i].get();
            const std::int32_t target = currentLapTargets(ride).rpm;
            form.connections.displaySensorValuePercent(grid, ride, *call.rpmResult, 1, target, target);
            call.rpmResult.reset();
        } else {
            setCurrentCell(grid, 1, std::to_string(call.rpmValue), kWhite, call.rpmValue);
        }
        // exchange returns the previous flag, so the known-device update runs once per rider, at
        // the first valid cadence from any of that rider's slots.
        auto& first = i == 0 ? initRPM_RPM1 : initRPM_RPM2;
        if (!first.exchange(true)) {
            const bool fromPower = call.rpmFromPower;
            ui::Control* entry = fromPower ? sc.lPower : (call.secondSlot ? sc.lRPMII : sc.lRPM);
            ui::Control* box = call.secondSlot ? sc.cbRPMII : sc.cbRPM;
            ui::Control* powerBox = sc.cbPower;
            const std::string entryText = currentText(entry);
            // The captions are queued in the lambda on the thread that runs it, which may be later
            // when onKnownDevice queues it.
            onKnownDevice(fromPower ? TDeviceType::POWER : TDeviceType::RPM, entryText,
                          [this, fromPower, box, powerBox](TDevice& device) {
                              // The caption of the power check box comes first.
                              queueText(powerBox, fromPower ? translation::get(1161, "Power (Watt&&RPM)")
                                                            : translation::get(1160, "Power (Watt)"));
                              device.hasRPM = true;
                              enableConnectionsSave();
                              if (!fromPower)
                                  queueText(box, device.hasSpeed ? translation::get(1163, "Cadence/Speed")
                                                                 : translation::get(1269, "Cadence (RPM)"));
                          });
        }
    } else {
        TBluetoothLERPM* sensor = (call.secondSlot ? call.rpmII[i] : call.rpm[i]).get();
        // A missing cadence turns to "?" only for a power source or a sensor that reports cadence;
        // a speed-only sensor leaves the cell as it was.
        if (call.rpmFromPower || (sensor && sensor->isRPMDevice())) setUnknownCell(grid, 1);
    }
    if (call.haveSpeed) {
        // Speed goes to column 3, formatted for the metric or imperial setting, with value -1.
        TRiderGridCell cell = grid.getCell(3, 0);
        cell.textX = mainform::getSpeedValue(call.speedCopy.curKmH, form.metricSystem, form.myFormatSettings);
        cell.value = -1;
        grid.setCell(3, 0, cell);
        grid.hasRow0Changes = true;
        // Once per rider at the first speed, the device is marked as having speed.
        auto& first = i == 0 ? initRPM_Speed1 : initRPM_Speed2;
        if (!first.exchange(true)) {
            ui::Control* box = call.secondSlot ? sc.cbRPMII : sc.cbRPM;
            const bool metric = form.metricSystem;
            onKnownDevice(TDeviceType::RPM, currentText(call.secondSlot ? sc.lRPMII : sc.lRPM),
                          [this, box, metric](TDevice& device) {
                              device.hasSpeed = true;
                              enableConnectionsSave();
                              // With cadence known too, the caption is "Cadence/Speed"; otherwise
                              // it is the unit text for the current system.
                              queueText(box, device.hasRPM ? translation::get(1163, "Cadence/Speed")
                                                           : translation::getUnit(1270, metric));
                          });
        }
    }
    combineRideValues(call.date, false);
}

// Runs fn on the known device matching type and entry text. On the UI thread it runs at once; from
// another thread it is queued and the caller does not wait. An empty entry text does nothing, and
// a device list missing at run time makes the run do nothing.
void SensorIntake::onKnownDevice(TDeviceType type, const std::string& entryText, std::function<void(TDevice&)> fn) {
    if (entryText.empty()) return;
    // The known-device list belongs to the UI thread.
    auto run = [this, type, entryText, fn = std::move(fn)] {
        if (!form.deviceList) return;
        if (TDevice* device = form.deviceList->getDevice(type, entryText, true)) fn(*device);
    };
    ui::App& app = ui::App::instance();
    if (app.isUiThread())
        run();
    else
        app.queue(std::move(run));
}
