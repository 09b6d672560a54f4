// Shift buttons, gears, core temperature, muscle oxygen and treadmills.

#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace sensorintake {
// Handles the rare sensor readings that arrive over a rider's RPM or power slot: shift buttons,
// gear lists, core temperature, muscle oxygen and treadmill data. Each kind handler follows the
// same path. It resolves which rider and which slot the sender belongs to, updates the slot's
// connection notice and debug line, and decodes the payload through that slot's sensor. It then
// stamps the slot's last-heard time and writes the value into the rider grid or the running
// training. Results are left on the Call (valueText, runResult, speed copies), so display steps
// such as treadmillDisplay must run after the matching kind handler has filled them.
void setCurrentCell(TRiderGrid& grid, int column, const std::string& text, TAlphaColor color, std::int32_t value);
}  // namespace sensorintake

namespace {

// The first slot of rpm1, rpm1II, rpm2, rpm2II that sent; else rider 2's RPM slot.
void resolveRpmSlot(SensorIntake::Call& call, TRiderGrid& grid1) {
    // Scans rider 1's primary and second slot, then rider 2's, and stops at the first slot whose
    // sensor is the sender. When nothing matches, the Call is left as it was, and only a rider 1
    // match replaces the grid.
    for (int i = 0; i < 2; ++i) {
        for (bool second : {false, true}) {
            const auto& slot = second ? call.rpmII[i] : call.rpm[i];
            if (slot && slot->isDevice(*call.sender)) {
                call.rider = i + 1;
                call.secondSlot = second;
                if (i == 0) call.grid = &grid1;
                return;
            }
        }
    }
}

// Formats with one fractional digit through the form's format settings; callers pre-scale and
// round the integer readings before passing them.
std::string oneDecimal(double value, const TFormatSettings& fs) { return core::floatToStrNumber(value, 15, 1, fs); }

}  // namespace

// Does nothing without a Bluetooth manager; otherwise points the reconnection notice at the
// primary or second RPM label pair of the resolved rider.
void SensorIntake::rpmSlotNotice(Call& call) {
    if (!bluetoothManager) return;
    const SlotControls& sc = c.rider[call.index()];
    reconnectionNotice(call, bluetoothManager->updateConnectRPMDevices, call.secondSlot ? sc.lRPMII : sc.lRPM,
                       call.secondSlot ? sc.lRPMIIStatus : sc.lRPMStatus);
}

// Can return null when the resolved slot holds no sensor; every kind handler returns early in that
// case.
TBluetoothLERPM* SensorIntake::rpmSlotSensor(const Call& call) const {
    const int i = call.index();
    return (call.secondSlot ? call.rpmII[i] : call.rpm[i]).get();
}

// Writes the call's date into one of four last-connection stamps chosen by rider index and
// secondSlot; skipped without a Bluetooth manager.
void SensorIntake::markRpmSlotHeard(const Call& call) {
    if (!bluetoothManager) return;
    const int i = call.index();
    (call.secondSlot ? (i == 0 ? bluetoothManager->rpm1IILastCon : bluetoothManager->rpm2IILastCon)
                     : (i == 0 ? bluetoothManager->rpm1LastCon : bluetoothManager->rpm2LastCon)) = call.date;
}

// Decodes a shift-button press, where 1 and 2 are the two directions and any other value is
// ignored.
void SensorIntake::buttonKind(Call& call, bool shimano) {
    if (logDetails) mlog::connectionsInfo(shimano ? "process SHIMANO-DFLY" : "process VIRTCLICK");
    resolveRpmSlot(call, form.workoutRun.riderGrid1);
    if (shimano) debugLine(call, "SHIMANO-ACTION: ");
    const int i = call.index();
    TBluetoothLERPM* sensor = rpmSlotSensor(call);
    if (!sensor) return;
    // The press decoder also receives the call's date, while the other decoder reads only the
    // payload.
    std::int32_t button = shimano ? sensor->getShimanoAction(*call.data) : sensor->getZwiftClick(call.date, *call.data);
    const bool virtShift = i == 0 ? form.workoutRun.virtShift1 : form.workoutRun.virtShift2;
    // Virtual shifting needs the sensor's flag, the rider's run setting and the trainer's flag all
    // set. If so, the press becomes an up or down shift request for the ride display instead of a
    // tab move.
    if (sensor->virtShifterUsage && virtShift && call.trainer[i] && call.trainer[i]->virtShift &&
        (button == 1 || button == 2)) {
        (i == 0 ? form.rideDisplay.doZwiftClickActionUp1 : form.rideDisplay.doZwiftClickActionUp2) = button == 1;
        (i == 0 ? form.rideDisplay.doZwiftClickActionDown1 : form.rideDisplay.doZwiftClickActionDown2) = button == 2;
        // Zeroing the button keeps a consumed shift from also moving the tab below.
        button = 0;
    }
    // The slot is stamped as heard even when the press was consumed or was neither 1 nor 2.
    markRpmSlotHeard(call);
    if (button == 1 || button == 2) {
        // Runs on the UI thread; the intake waits for it.
        form.moveTab(button == 1);
    }
}

// Decodes a gear list from the slot's sensor and draws it on the run view.
void SensorIntake::gearKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process SHIMANO-GEAR");
    riderDisplay();
    resolveRpmSlot(call, form.workoutRun.riderGrid1);
    rpmSlotNotice(call);
    if (logDetails)
        mlog::connectionsInfo("SHIMANO-GEAR: " +
                              TMyBluetoothLE::getCharacteristicString(*call.uuidName, *call.uuid, *call.data));
    TBluetoothLERPM* sensor = rpmSlotSensor(call);
    if (!sensor) return;
    // The result is optional. The slot is stamped and valueText set before the empty check, so a
    // reading with no gear list still counts as heard.
    auto gears = sensor->getShimanoGear(*call.data, false);
    markRpmSlotHeard(call);
    call.valueText = " -> ShimanoDi2";
    if (!gears) return;
    // The list is moved into a local because the lambda captures it by reference, which relies on
    // synchronize finishing before this function returns.
    const std::vector<std::int32_t> list = std::move(*gears);
    ui::App& app = ui::App::instance();
    if (app.isUiThread())
        form.workoutRun.displayGearRect(list);
    else
        app.synchronize([this, &list] { form.workoutRun.displayGearRect(list); });
}

// Decodes core temperature and heat-strain readings and shows them in the Watt header of the rider
// grid.
void SensorIntake::coreKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process CORE");
    riderDisplay();
    resolveRpmSlot(call, form.workoutRun.riderGrid1);
    // Core and muscle oxygen share one grid flag, so either sensor raises the same column.
    raiseColumn(call, call.grid->hasCoreOrSmo2);
    rpmSlotNotice(call);
    debugLine(call, "CORE: ");
    TBluetoothLERPM* sensor = rpmSlotSensor(call);
    if (!sensor) return;
    const std::vector<std::int32_t> values = sensor->getCore(*call.data);
    // Missing entries become -1; a negative core reading stops processing after valueText is set,
    // so nothing is recorded or displayed.
    const std::int32_t core = values.size() > 0 ? values[0] : -1;
    const std::int32_t hsi = values.size() > 1 ? values[1] : -1;
    markRpmSlotHeard(call);
    call.valueText = " -> " + std::to_string(core) + " Core";
    if (core < 0) return;
    std::string header;
    // While a training runs, the reading is stored and its display text comes from the training.
    // Otherwise the header is formatted locally.
    if (TTraining* ride = call.running()) {
        ride->addCore(call.date, core, hsi);
        header = ride->getCoreDisplay(core, hsi, form.myFormatSettings);
    } else {
        // Local format example: core 3745 becomes 374.5, rounds half-even to 374, then 37.4 "°C";
        // hsi 25 becomes 2.5.
        header = oneDecimal(core::roundHalfEven(core / 10.0) / 10.0, form.myFormatSettings) + "\u00B0C/" +
                 oneDecimal(hsi / 10.0, form.myFormatSettings);
    }
    // hasSpecialChanges flags the grid so the changed header is picked up on the next redraw.
    call.grid->setHeader(TRiderGrid::Header::Watt, header);
    call.grid->hasSpecialChanges = true;
}

// Same path as coreKind, but with a single saturation value.
void SensorIntake::muscleOxygenKind(Call& call) {
    if (logDetails) mlog::connectionsInfo("process TRAIN-RED");
    riderDisplay();
    resolveRpmSlot(call, form.workoutRun.riderGrid1);
    raiseColumn(call, call.grid->hasCoreOrSmo2);
    rpmSlotNotice(call);
    debugLine(call, "SmO\u00B2: ");
    TBluetoothLERPM* sensor = rpmSlotSensor(call);
    if (!sensor) return;
    const std::int32_t saturation = sensor->getMuscleOxygen(*call.data);
    markRpmSlotHeard(call);
    call.valueText = " -> " + std::to_string(saturation) + " SmO\u00B2";
    // A negative saturation is treated as no reading and leaves the header untouched.
    if (saturation < 0) return;
    std::string header;
    if (TTraining* ride = call.running()) {
        ride->addSmo2(call.date, saturation);
        header = ride->getSmo2Display(saturation, form.myFormatSettings);
    } else {
        // Example: saturation 1234 becomes 123.4, rounds to 123, then shows as 12.3 "%".
        header = oneDecimal(core::roundHalfEven(saturation / 10.0) / 10.0, form.myFormatSettings) + "%";
    }
    call.grid->setHeader(TRiderGrid::Header::Watt, header);
    call.grid->hasSpecialChanges = true;
}

// ---- Treadmill

void SensorIntake::treadmillKind(Call& call) {
    // hasTreadmillValue starts true and is cleared when the sender is not the rider's power sensor
    // or no speed sample comes back.
    if (logDetails) mlog::connectionsInfo("process TREADMILL");
    call.hasTreadmillValue = true;
    riderDisplay();
    powerSlotNotice(call);
    const std::string& sender = *call.sender;
    const int i = call.index();
    debugLine(call, "TREADMILL: ");
    TBluetoothLEPower* power = call.power[i].get();
    // Only the rider's primary power slot is checked; the treadmill data is ignored when that slot
    // holds another device.
    if (!power || !power->isDevice(sender)) {
        call.hasTreadmillValue = false;
        return;
    }
    call.climb = power->getClimbForTreadmill(*call.data);
    // takeSpeed fills call.speed and the speedCopy and haveSpeed fields read further down and in
    // treadmillDisplay.
    call.takeSpeed(power->getSpeedForTreadmill(call.date, *call.data));
    // Treadmill heart rate is used only when the rider has neither an ANT+ HRM nor a Bluetooth
    // heart-rate sensor, and only positive values count.
    if (!(i == 0 ? antPlusHRM1 : antPlusHRM2) && !call.bpm[i]) {
        call.bpmValue = power->getBPMForTreadmill(*call.data);
        call.hasBPMValue = call.bpmValue > 0;
        if (call.bpmValue > 0) raiseColumn(call, call.grid->hasBPM);
    }
    // The power slot's last-heard stamp is updated only when a speed sample was decoded.
    if (call.speed) {
        if (bluetoothManager) (i == 0 ? bluetoothManager->power1LastCon : bluetoothManager->power2LastCon) = call.date;
        processSpeedSample(call.speed.get(), call.ride[i], -1);
    } else {
        call.hasTreadmillValue = false;
    }
    // A first speed reading on a grid without a Watt column marks the grid as showing speed and
    // raises that column.
    if (call.haveSpeed && !call.grid->hasWatt) {
        call.grid->hasSpeed = true;
        raiseColumn(call, call.grid->hasWatt);
    }
    TTraining* ride = call.running();
    if (ride && call.speed) {
        // Distance is read before addSpeed moves call.speed into the training, after which
        // call.speed is empty.
        const double distance = call.speed->lastDistance;
        call.runResult = ride->addRun(call.date, paceOf(call.speedCopy.curKmH),
                                      static_cast<std::int32_t>(core::roundHalfEven(call.climb)), distance);
        // The pace stored with the run uses speedCopy, because the speed sample itself is handed
        // over here.
        ride->addSpeed(call.date, std::move(call.speed), false, true);
        if (call.hasBPMValue) call.bpmResult = ride->addBPM(call.date, call.bpmValue);
    }
}

// Converts km/h to seconds per kilometre, rounded half-even; for example 12 km/h gives 300. Zero
// or negative speed gives 0.
std::int32_t SensorIntake::paceOf(double kmh) {
    if (kmh <= 0) return 0;
    return static_cast<std::int32_t>(core::roundHalfEven(3600.0 / kmh));
}

// Writes the pace cell (0,0) and the speed cell (3,0) of the rider grid from the values
// treadmillKind left on the Call, then combines ride values.
void SensorIntake::treadmillDisplay(Call& call) {
    TRiderGrid& grid = *call.grid;
    const int i = call.index();
    WorkoutRun& run = form.workoutRun;
    grid.hasRow0Changes = true;
    // With a run result, the cell shows the value against the current lap's watt target. The
    // result is then reset so it is displayed only once.
    if (call.runResult) {
        TTraining* ride = call.ride[i].get();
        const std::int32_t target = currentLapTargets(ride).watt;
        form.connections.displaySensorValuePercent(grid, ride, *call.runResult, 0, target, target);
        call.runResult.reset();
        form.rideDisplay.checkRunDisplay(call.ride[i], grid, call.climb, i == 0 ? run.ftp1 : run.ftp2, i == 0 ? run.rider1 : run.rider2);
    } else {
        // Without a run result, the pace cell keeps its previous value unless the speed is
        // positive, and its text combines pace and slope.
        TRiderGridCell cell = grid.getCell(0, 0);
        cell.color = 0xFFFFFFFF;
        if (call.speedCopy.curKmH > 0) cell.value = paceOf(call.speedCopy.curKmH);
        cell.textX = form.rideDisplay.getDurationWithSlope(cell.value, static_cast<float>(call.climb));
        grid.setCell(0, 0, cell);
        if (logDetails)
            mlog::connectionsInfo(std::string(i == 0 ? "displayRiderGridVal (r1): " : "displayRiderGridVal (r2): ") +
                                  cell.textX);
    }
    // Speed is shown as text in the rider's unit system; value -1 marks the cell as carrying no
    // numeric value.
    TRiderGridCell speed = grid.getCell(3, 0);
    speed.textX = mainform::getSpeedValue(call.speedCopy.curKmH, form.metricSystem, form.myFormatSettings);
    speed.value = -1;
    grid.setCell(3, 0, speed);
    // Called with false after each treadmill display, whichever branch filled the pace cell.
    combineRideValues(call.date, false);
}
