// Power kind of the intake (cycling power, indoor bike and rower data) and its display.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/Device.h"

namespace sensorintake {
// Decodes one power packet for a rider and shows it. powerKind picks the rider from the sender,
// reads watt, balance, RPM, speed and sometimes heart rate from the primary or second power device
// into the Call, raises grid columns and, while a ride runs, records the values and keeps the
// results in the Call. powerDisplay then writes row 0 of the grid from those values and results,
// drives auto pause and resume, and uses atomic first-time flags to note on the known device what
// the meter delivers. In the Call, -2 marks a value this packet does not give and -1 an unknown
// one.
void setCurrentCell(TRiderGrid& grid, int column, const std::string& text, TAlphaColor color, std::int32_t value);
bool setUnknownCell(TRiderGrid& grid, int column);
}  // namespace sensorintake

using sensorintake::setCurrentCell;
using sensorintake::setUnknownCell;

namespace {

// Compared with call.uuid: when the primary device takes RPM from the fitness machine, packets
// with this uuid give no watt.
constexpr std::string_view kIndoorBike = "{00002AD2-0000-1000-8000-00805F9B34FB}";
constexpr TAlphaColor kWhite = 0xFFFFFFFF;

}  // namespace

// A sender matching either rider-1 power slot moves the call to rider 1 and its grid; otherwise
// the rider already in the call stands.
void SensorIntake::powerSlotNotice(Call& call) {
    const std::string& sender = *call.sender;
    if ((call.power[0] && call.power[0]->isDevice(sender)) || (call.powerII[0] && call.powerII[0]->isDevice(sender))) {
        call.rider = 1;
        call.grid = &form.workoutRun.riderGrid1;
    }
    if (!bluetoothManager) return;
    const int i = call.index();
    const SlotControls& sc = c.rider[i];
    // Each configured power slot of the rider gets a reconnection notice against the shared power
    // counter that checkLastCon raises.
    if (call.power[i]) reconnectionNotice(call, bluetoothManager->updateConnectPowerDevices, sc.lPower, sc.lPowerStatus);
    if (call.powerII[i])
        reconnectionNotice(call, bluetoothManager->updateConnectPowerDevices, sc.lPowerII, sc.lPowerIIStatus);
}

void SensorIntake::powerKind(Call& call) {
    if (logDetails) mlog::connectionsInfo(std::string("process POWER (") + (call.isCP ? "true" : "false") + ")");
    // Set first and cleared further down when neither watt nor RPM came out of the packet.
    call.hasPowerValue = true;
    riderDisplay();
    powerSlotNotice(call);
    const std::string& sender = *call.sender;
    const int i = call.index();
    debugLine(call, "POWER: ");
    const ble::Bytes& data = *call.data;
    TBluetoothLEPower* power = call.power[i].get();
    TBluetoothLEPower* powerII = call.powerII[i].get();
    const bool isIndoorBike = *call.uuid == kIndoorBike;

    if (power && power->isDevice(sender)) {
        const bool ftmsForRPM = power->useFitnessMachineForRPM;
        const bool cspForRPM = power->useCSPForRPM;
        if (ftmsForRPM && isIndoorBike) {
            call.watt = -2;
        } else {
            call.watt = power->getWatt(call.date, data);
            call.balance = power->getBalance(data);
        }
        // RPM comes from this packet when the FTMS-for-RPM or fitness-machine mode gets non-CP
        // data, or when neither RPM override is on and the data is CP; every other mix yields -2.
        if ((ftmsForRPM && !call.isCP) || (power->useFitnessMachine && !call.isCP) ||
            (!ftmsForRPM && !cspForRPM && call.isCP))
            call.rpmValue = power->getRPM(call.date, data, false);
        else
            call.rpmValue = -2;
        auto& firstX = i == 0 ? initPW_RPM1X : initPW_RPM2X;
        // While an RPM override is on, CP packets are also read in the extra mode until
        // powerDisplay sees the first such value, sets initPW_RPM1X or initPW_RPM2X and switches
        // both overrides off, after which CP packets go through the ordinary RPM read above.
        if ((ftmsForRPM || cspForRPM) && call.isCP && !firstX) call.rpmX = power->getRPM(call.date, data, true);
        // The power meter supplies heart rate only when the rider has neither an ANT+ HRM nor a
        // BPM sensor.
        if (!(i == 0 ? antPlusHRM1 : antPlusHRM2) && !call.bpm[i]) {
            call.bpmValue = power->getBPM(data);
            call.hasBPMValue = call.bpmValue > 0;
            if (call.bpmValue > 0) raiseColumn(call, call.grid->hasBPM);
        }
        if (call.watt == -2 && call.rpmValue == -2) {
            call.hasPowerValue = false;
        } else {
            // A halfPowerValue of 1 doubles positive readings: 120 becomes 240 and the log shows
            // (x*2).
            if (power->halfPowerValue == 1 && call.watt > 0) {
                call.watt *= 2;
                call.doubled = true;
            }
            if (power->isRower)
                call.takeSpeed(power->getSpeedForRower(call.date, data));
            else if (call.watt != -2)
                call.takeSpeed(power->getSpeedForWattRPM(call.date, call.watt, call.rpmValue));
            // Only rider 1's speed sample gets the watt value; rider 2 passes -1.
            if (call.speed) {
                processSpeedSample(call.speed.get(), call.ride[i], i == 0 ? call.watt : -1);
                if (form.workoutRun.distanceDisplay && call.rideSet[i] && call.ride[i]) {
                    call.grid->setCellText(0, 1,
                                           mainform::getDistanceWithUnit(call.ride[i]->distanceInSeq, form.metricSystem,
                                                                         form.myFormatSettings));
                    call.grid->hasRow1Changes = true;
                }
                // Stamps the other power slot with the time speed last came from this one.
                if (powerII) powerII->lastSpeedTimeExt = call.date;
            }
            // Refreshing lastCon keeps checkLastCon from treating this slot as lost after 5 s.
            if (bluetoothManager) (i == 0 ? bluetoothManager->power1LastCon : bluetoothManager->power2LastCon) = call.date;
        }
    } else if (powerII && powerII->isDevice(sender)) {
        call.watt = powerII->getWatt(call.date, data);
        call.balance = powerII->getBalance(data);
        call.rpmValue = powerII->getRPM(call.date, data, false);
        if (call.watt == -2 && call.rpmValue == -2) {
            call.hasPowerValue = false;
        } else {
            if (powerII->halfPowerValue == 1 && call.watt > 0) {
                call.watt *= 2;
                call.doubled = true;
            }
            call.takeSpeed(powerII->getSpeedForWattRPM(call.date, call.watt, call.rpmValue));
            if (call.speed) processSpeedSample(call.speed.get(), call.ride[i], i == 0 ? call.watt : -1);
            if (power) power->lastSpeedTimeExt = call.date;
            if (bluetoothManager)
                (i == 0 ? bluetoothManager->power1IILastCon : bluetoothManager->power2IILastCon) = call.date;
        }
    }

    TRiderGrid& grid = *call.grid;
    // The first watt reading also raises speed and, if RPM came too, the RPM column; once watt is
    // shown, a later RPM only raises hasRPM.
    if (call.watt >= 0 && !grid.hasWatt) {
        grid.hasSpeed = true;
        if (call.rpmValue >= 0) grid.hasRPM = true;
        raiseColumn(call, grid.hasWatt);
    } else if (call.rpmValue >= 0) {
        raiseColumn(call, grid.hasRPM);
    }
    if (call.balance >= 0) raiseColumn(call, grid.hasBalance);

    if (mlog::connectionsInfoLevel > 0) {
        std::string text = " -> " + std::to_string(call.watt) + " Watt";
        if (call.doubled) text += "(x*2)";
        if (call.balance < 0) {
            text += ", no Balance info";
        } else {
            // The left share is half the balance, rounded half to even: balance 101 gives 50.5, so
            // 50, and the text reads 50:50.
            const std::int64_t left = core::roundHalfEven(call.balance / 2.0);
            text += ", Balance " + std::to_string(left) + ":" + std::to_string(100 - left);
        }
        text += call.rpmValue < 0 ? ", no RPM info" : ", RPM " + std::to_string(call.rpmValue);
        if (call.haveSpeed)
            text += ", Speed " + core::floatToStr(call.speedCopy.curKmH, form.myFormatSettings) + "km/h " +
                    core::floatToStr(call.speedCopy.lastDistance, form.myFormatSettings) + "m";
        else
            text += ", no Speed info";
        call.valueText = text;
    }

    // Results are kept only while a ride runs; powerDisplay uses them to show percentages against
    // the lap targets.
    if (TTraining* ride = call.running()) {
        call.wattResult = ride->addWatt(call.date, call.watt, call.balance);
        // The speed is moved into the ride, leaving call.speed empty afterwards.
        if (call.speed) ride->addSpeed(call.date, std::move(call.speed), false, false);
        // RPM from the meter is not recorded when a genuine cadence sensor supplies cadence.
        if (call.rpmValue >= 0 && !genuineCadenceSensor(call, false))
            call.rpmResult = ride->addRPM(call.date, call.rpmValue);
        if (call.hasBPMValue) call.bpmResult = ride->addBPM(call.date, call.bpmValue);
    }
    // An unknown watt with no RPM counts as no power value.
    if (call.watt == -1 && call.rpmValue == -2) call.hasPowerValue = false;
}

void SensorIntake::powerDisplay(Call& call) {
    TRiderGrid& grid = *call.grid;
    const int i = call.index();
    const SlotControls& sc = c.rider[i];
    WorkoutRun& run = form.workoutRun;
    TTraining* ride = call.ride[i].get();
    const bool logDisplay = logDetails;
    if (call.watt >= 0) {
        (i == 0 ? run.lastWatt1 : run.lastWatt2) = call.watt;
        const int m = 1 - i;
        // While auto pause for start is on, Play is pressed once this rider pedals and the other
        // rider has no initialised power meter or has already reported watt.
        if (run.autoPauseForStart && call.watt > 0) {
            const auto& other = call.power[m];
            const bool otherReady =
                !other || !other->finishedInitialisation || (m == 0 ? run.lastWatt1 : run.lastWatt2) > 0;
            if (otherReady) {
                form.workoutRun.doButtonClick.set(6, c.btPlay);
            }
        }
        grid.hasRow0Changes = true;
        if (call.balance > 0) grid.balanceValue = call.balance;
        if (call.wattResult) {
            const LapTargets lap = currentLapTargets(ride);
            const std::int32_t ramp = lap.wattRamp;
            const std::int32_t target = lap.watt;
            // Without a ramp the target is passed as both bounds; with one, the ramp value and the
            // lap average are passed.
            if (ramp < 1)
                form.connections.displaySensorValuePercent(grid, ride, *call.wattResult, 0, target, target);
            else
                form.connections.displaySensorValuePercent(grid, ride, *call.wattResult, 0, ramp, lap.wattAverage);
            const bool autoPauseN = i == 0 ? run.autoPause1 : run.autoPause2;
            // Zero watt starts pause detection and positive watt resumes, but neither while
            // waiting for the start.
            if (call.watt == 0 && !autoPauseN && !run.autoPauseForStart)
                run.detectAutoPause(call.date, i == 0);
            else if (call.watt > 0 && autoPauseN && !run.autoPauseForStart)
                run.detectAutoResume(i == 0);
            call.wattResult.reset();
        } else {
            // Outside a ride the cell shows the watt and, with an FTP of at least 1, its
            // percentage: 150 W at FTP 200 gives 150-75 followed by the sign.
            const std::int32_t ftp = i == 0 ? run.ftp1 : run.ftp2;
            std::string text = std::to_string(call.watt);
            if (ftp >= 1) text += "-" + std::to_string(core::roundHalfEven(call.watt * 100.0 / ftp)) + "\u066A";
            setCurrentCell(grid, 0, text, kWhite, call.watt);
            if (logDisplay)
                mlog::connectionsInfo(std::string(i == 0 ? "displayRiderGridVal (a): " : "displayRiderGridVal (c): ") +
                                      text);
        }
        if (call.haveSpeed) {
            TRiderGridCell cell = grid.getCell(3, 0);
            cell.textX = speedCellText(call.power[i].get(), call.speedCopy.curKmH);
            cell.value = -1;
            grid.setCell(3, 0, cell);
        }
        auto& firstBalance = i == 0 ? initPW_Balance1 : initPW_Balance2;
        // exchange(true) returns the old flag, so only the first balance reading per rider reaches
        // the device record, and saving is enabled only if the record changes.
        if (call.balance >= 0 && !firstBalance.exchange(true))
            onKnownDevice(TDeviceType::POWER, currentText(sc.lPower), [this](TDevice& device) {
                if (device.hasBalance) return;
                device.hasBalance = true;
                enableConnectionsSave();
            });
        auto& firstChecked = i == 0 ? initPW_CheckedRPMBalance1 : initPW_CheckedRPMBalance2;
        if (call.watt > 0 && !firstChecked.exchange(true))
            onKnownDevice(TDeviceType::POWER, currentText(sc.lPower), [this](TDevice& device) {
                if (device.checkedRPMBalance) return;
                device.checkedRPMBalance = true;
                enableConnectionsSave();
            });
    } else if (call.watt == -1) {
        if (setUnknownCell(grid, 0) && logDisplay)
            mlog::connectionsInfo(std::string(i == 0 ? "displayRiderGridVal (b): " : "displayRiderGridVal (d): ") + "?");
    }

    // The RPM cell is written from the power meter only when no genuine cadence sensor runs and
    // CSP is not the RPM source.
    const bool rpmSensor = genuineCadenceSensor(call, true);
    TBluetoothLEPower* power = call.power[i].get();
    if (!rpmSensor && (!power || !power->useCSPForRPM)) {
        if (call.rpmValue >= 0) {
            if (call.rpmResult) {
                const std::int32_t target = currentLapTargets(ride).rpm;
                form.connections.displaySensorValuePercent(grid, ride, *call.rpmResult, 1, target, target);
                call.rpmResult.reset();
            } else {
                setCurrentCell(grid, 1, std::to_string(call.rpmValue), kWhite, call.rpmValue);
            }
        } else if (call.rpmValue == -1) {
            setCurrentCell(grid, 1, "?", 0xFFD3D3D3, 0);
        }
    }
    const bool isCP = call.isCP;
    const int riderNo = call.rider;
    // Captures isCP and the rider by value and records CP cadence on the device only once.
    auto cpStep = [this, isCP, riderNo](TDevice& device) {
        if (!isCP || device.hasCPRPM) return;
        mlog::connectionsInfo("Found CPRPM for the first time for Power " + std::to_string(riderNo));
        device.hasCPRPM = true;
        enableConnectionsSave();
    };
    auto& firstRPM = i == 0 ? initPW_RPM1 : initPW_RPM2;
    if (call.rpmValue > 0 && !firstRPM.exchange(true)) {
        // The combo's label changes to watt and RPM only when the meter is the cadence source.
        if (!rpmSensor) queueText(sc.cbPower, translation::get(1161, "Power (Watt&&RPM)"));
        onKnownDevice(TDeviceType::POWER, currentText(sc.lPower), [this, cpStep](TDevice& device) {
            if (!device.hasRPM) {
                device.hasRPM = true;
                enableConnectionsSave();
            }
            cpStep(device);
        });
    }
    auto& firstX = i == 0 ? initPW_RPM1X : initPW_RPM2X;
    // After the first extra-mode RPM the overrides and second monitoring are switched off, so
    // powerKind reads CP cadence the ordinary way from then on.
    if (call.rpmX > 0 && !firstX.exchange(true)) {
        onKnownDevice(TDeviceType::POWER, currentText(sc.lPower), cpStep);
        if (power) {
            power->useFitnessMachineForRPM = false;
            power->useCSPForRPM = false;
            power->EnableMonitorize2nd(false);
        }
    }
    combineRideValues(call.date, false);
}

std::string SensorIntake::speedCellText(const TBluetoothLEPower* power, double kmh) const {
    if (!power || !power->isRower) return mainform::getSpeedValue(kmh, form.metricSystem, form.myFormatSettings);
    // Under 1 unit of rower distance gives an empty text and no division by zero.
    if (power->lastDistanceRower10 < 1) return {};
    // Time per 100 m for a swim ergometer, per 500 m for a rower.
    const double per = power->isSwim ? 100.0 : 500.0;
    // Pace is seconds per 100 or 500 distance units: 20000 ms over 80 on a rower gives 20 / (80 /
    // 500) = 125 s.
    return TStringUtils::getInMinSecs(static_cast<std::int32_t>(
        core::roundHalfEven(power->lastMillisRower10 / 1000.0 / (power->lastDistanceRower10 / per))));
}
