// The intake's frame: kind by characteristic, shared steps, display stage and tail.

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "core/MyLog.h"
#include "core/StringUtilsText.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "ui/App.h"

namespace {

// The handler a characteristic is sent to. None runs no kind handler, but the display stage, the
// logging and the tail still run for that read.
enum class Kind {
    HeartRate,
    Cadence,
    ShimanoButtons,
    ShimanoGear,
    ClickButtons,
    Core,
    MuscleOxygen,
    Treadmill,
    IndoorBike,
    Power,
    None
};

// Named separately because the cycling-power UUID is also compared directly to set call.isCP. The
// rower UUID shares the Power kind but leaves isCP false.
constexpr std::string_view kCyclingPower = "{00002A63-0000-1000-8000-00805F9B34FB}";
constexpr std::string_view kIndoorBike = "{00002AD2-0000-1000-8000-00805F9B34FB}";
constexpr std::string_view kRower = "{00002AD1-0000-1000-8000-00805F9B34FB}";

struct KindEntry {
    std::string_view uuid;
    Kind kind;
};

// In the order they are tried; indoor bike data goes to the heart-rate kind only from a
// trainer that reads the heart rate, else to the power kind.
constexpr std::array<KindEntry, 12> kKinds{{
    {"{00002A37-0000-1000-8000-00805F9B34FB}", Kind::HeartRate},
    {"{00002A5B-0000-1000-8000-00805F9B34FB}", Kind::Cadence},
    {"{00002AC2-5348-494D-414E-4F5F424C4500}", Kind::ShimanoButtons},
    {"{00002AC1-5348-494D-414E-4F5F424C4500}", Kind::ShimanoGear},
    {"{6E400003-B5A3-F393-E0A9-E50E24DCCA9E}", Kind::ClickButtons},
    {"{00002101-5B1E-4347-B07C-97B514DAE121}", Kind::Core},
    {"{00002201-D578-4741-9B5B-7C64E958CFC6}", Kind::MuscleOxygen},
    {"{6404D804-4CB9-11E8-B566-0800200C9A66}", Kind::MuscleOxygen},
    {"{00002ACD-0000-1000-8000-00805F9B34FB}", Kind::Treadmill},
    {kIndoorBike, Kind::IndoorBike},
    {kCyclingPower, Kind::Power},
    {kRower, Kind::Power},
}};

// Scans the table in order and the first match wins. The comparison is an exact string match,
// braces and letter case included, so a UUID written in lowercase falls through to None.
Kind kindOf(const std::string& uuid) {
    for (const KindEntry& entry : kKinds)
        if (uuid == entry.uuid) return entry.kind;
    return Kind::None;
}

// Gives the literal words for the flags in the displayValues log line.
const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// A failed read is only logged. Otherwise a Call is filled and passed through three stages: the
// kind handler sets the value flags, one display step is chosen from those flags, then the tail
// runs. Call keeps pointers to these reference arguments, so it must not outlive this invocation.
void SensorIntake::processBLECharacteristicRead(TDateTime date, const std::string& sender,
                                                const std::string& identifier, const std::string& serviceUUID,
                                                const std::string& serviceUUIDName, const std::string& status,
                                                const ble::Bytes& value, bool success) {
    if (!success) {
        mlog::connectionsError("Error reading Characteristic " + serviceUUIDName + " [" + identifier + "]: " + status);
        return;
    }
    Call call;
    call.date = date;
    call.sender = &sender;
    call.identifier = &identifier;
    call.uuid = &serviceUUID;
    call.uuidName = &serviceUUIDName;
    call.data = &value;
    // Each atomic slot is loaded once here. Every later step of this read then works with the same
    // device and ride pointers, even if another thread swaps a slot meanwhile.
    for (int i = 0; i < 2; ++i) {
        call.bpm[i] = (i == 0 ? bpm1BLEDevice : bpm2BLEDevice).load();
        call.rpm[i] = (i == 0 ? rpm1BLEDevice : rpm2BLEDevice).load();
        call.rpmII[i] = (i == 0 ? rpm1IIBLEDevice : rpm2IIBLEDevice).load();
        call.power[i] = (i == 0 ? power1BLEDevice : power2BLEDevice).load();
        call.powerII[i] = (i == 0 ? power1IIBLEDevice : power2IIBLEDevice).load();
        call.trainer[i] = (i == 0 ? trainer1BLEDevice : trainer2BLEDevice).load();
        call.rideSet[i] = (i == 0 ? form.workoutRun.trainingRider1Set : form.workoutRun.trainingRider2Set).load();
        call.ride[i] = (i == 0 ? form.workoutRun.trainingRider1 : form.workoutRun.trainingRider2).load();
    }
    call.grid = &form.workoutRun.riderGrid2;
    // Only the cycling-power characteristic sets this. Rower data also goes to powerKind, but with
    // isCP false.
    call.isCP = serviceUUID == kCyclingPower;

    Kind kind = kindOf(serviceUUID);
    // Indoor-bike data counts as heart rate only when the sender is the device in one of the two
    // trainer slots and that trainer has useFTMSBPM set. Example: trainer 1 has useFTMSBPM on but
    // is another device, and trainer 2 is the sender with it off. The data then goes to powerKind.
    if (kind == Kind::IndoorBike) {
        const bool fromHrTrainer = (call.trainer[0] && call.trainer[0]->isDevice(sender) && call.trainer[0]->useFTMSBPM) ||
                                   (call.trainer[1] && call.trainer[1]->isDevice(sender) && call.trainer[1]->useFTMSBPM);
        kind = fromHrTrainer ? Kind::IndoorBike : Kind::Power;
    }
    switch (kind) {
        case Kind::HeartRate: heartRateKind(call); break;
        case Kind::Cadence: cadenceKind(call); break;
        case Kind::ShimanoButtons: buttonKind(call, true); break;
        case Kind::ShimanoGear: gearKind(call); break;
        case Kind::ClickButtons: buttonKind(call, false); break;
        case Kind::Core: coreKind(call); break;
        case Kind::MuscleOxygen: muscleOxygenKind(call); break;
        case Kind::Treadmill: treadmillKind(call); break;
        case Kind::IndoorBike: indoorBikeHeartRateKind(call); break;
        case Kind::Power: powerKind(call); break;
        case Kind::None: break;
    }

    // call.valueText holds whatever decoded text the kind handler appended, so the raw bytes and
    // their reading appear on one line.
    if (mlog::connectionsDebugLevel > 0)
        mlog::connectionsDebug(serviceUUIDName + " Value [" + identifier + "]: " + TStringUtils::BytesToString(value) +
                               call.valueText);

    // Heart rate is shown independently of the other values. Cadence, treadmill and power are
    // exclusive, in that priority. A read that set none of these flags goes to informationReads
    // instead.
    if (call.hasBPMValue) heartRateDisplay(call);
    if (call.hasRPMValue)
        cadenceDisplay(call);
    else if (call.hasTreadmillValue)
        treadmillDisplay(call);
    else if (call.hasPowerValue)
        powerDisplay(call);
    else
        informationReads(call);

    // logDetails follows the "more logs" checkbox, which bindControls mirrors into this flag.
    if (logDetails)
        mlog::connectionsInfo("displayValues " + std::to_string(call.watt) + "/" + std::to_string(call.rpmValue) + "/" +
                              std::to_string(call.bpmValue) + "/" + boolText(call.hasPowerValue) + "/" +
                              boolText(call.hasRPMValue) + "/" + boolText(call.rpmFromPower) + "/" +
                              boolText(call.hasBPMValue) + "/" + boolText(call.hasTreadmillValue));
    // cameBack is set by reconnectionNotice. The Reconnect Some button is asked to hide only once
    // the manager reports nothing left to reconnect.
    if (call.cameBack && bluetoothManager && bluetoothManager->isReconnectSome() == 0)
        requestReconnectSomeButton(false);
    // A sample no ride took over dies with the call.
    if (call.speed) {
        // An exception raised while releasing the speed sample is logged and dropped, so it never
        // escapes the read handler.
        try {
            call.speed.reset();
        } catch (const std::exception&) {
            mlog::info("ignore speedKmh-Free-Error");
        }
    }
}

// ---- Shared steps

void SensorIntake::riderDisplay() {
    // Either flag being off switches both on, so the log line appears only on a real switch and
    // not on every call.
    if (!form.riderDisplayEnabled || !form.rideDisplay.riderGridDisplayEnabled) {
        if (mlog::connectionsInfoLevel > 0) mlog::connectionsInfo("Enabled Rider Display");
        form.rideDisplay.riderGridDisplayEnabled = true;
        form.riderDisplayEnabled = true;
    }
}

// Works only while the counter is positive. It takes the slot label's current text, including
// queued but unpainted text, and removes the first equal entry from the manager's
// bleUpdateConnectList under withLists. Only a match decrements the counter and marks the call as
// cameBack. Example: with a counter of 1, the first matching device uses up the notice and later
// reads do nothing.
void SensorIntake::reconnectionNotice(Call& call, std::atomic<std::int32_t>& counter, ui::Control* entry,
                                      ui::Control* status) {
    if (counter <= 0 || !bluetoothManager) return;
    const std::string text = currentText(entry);
    const bool found = bluetoothManager->withLists([&](TBleManagerLists& lists) {
        auto& list = lists.bleUpdateConnectList;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it != text) continue;
            list.erase(it);
            return true;
        }
        return false;
    });
    if (!found) return;
    --counter;
    queueText(status, "Auto reconnect");
    call.cameBack = true;
}

// Builds the characteristic text only when debug logging is on, which avoids the formatting cost
// otherwise.
void SensorIntake::debugLine(const Call& call, const char* prefix) {
    if (mlog::connectionsDebugLevel > 0)
        mlog::connectionsDebug(prefix + TMyBluetoothLE::getCharacteristicString(*call.uuidName, *call.uuid, *call.data));
}

// exchange(true) makes this one-shot per flag. Only the caller that flips the flag from false
// rearranges the grid. Nothing here resets the flag.
void SensorIntake::raiseColumn(Call& call, std::atomic<bool>& flag) {
    if (flag.exchange(true)) return;
    rearrangeRiderGrid(*call.grid, call.rider);
}

// On the UI thread the rearrange runs at once. From any other thread it is queued. The grid is
// captured by reference, so it must outlive the queued task.
void SensorIntake::rearrangeRiderGrid(TRiderGrid& grid, int rider) {
    ui::App& app = ui::App::instance();
    if (app.isUiThread()) {
        form.rideDisplay.rearrangeRiderGridLabels(grid, rider);
        return;
    }
    // Requests coalesce until the UI thread ran the last one.
    if (grid.rearrangePending.exchange(true)) return;
    app.queue([this, &grid, rider] {
        // The pending flag is cleared before rearranging. A request arriving during the rearrange
        // therefore queues a new pass instead of being lost.
        grid.rearrangePending = false;
        form.rideDisplay.rearrangeRiderGridLabels(grid, rider);
    });
}

std::string SensorIntake::currentText(const ui::Control* control) const {
    // Returns an empty string when there is no control or no update list. reconnectionNotice then
    // finds no match.
    if (!control || !form.updateLabelList) return {};
    return form.updateLabelList->getCurrentText(control);
}

void SensorIntake::queueText(ui::Control* control, const std::string& text) {
    if (control && form.updateLabelList) form.updateLabelList->addNewElement(control, text);
}

// Replaces the item-th field of the label's current, possibly queued, text and queues the whole
// text. Several item updates in a row build on each other instead of overwriting one another.
void SensorIntake::queueStatusItem(ui::Control* label, int item, const std::string& value) {
    if (!label) return;
    queueText(label, TStringUtils::replaceItem(currentText(label), value, item));
}

// Looks at the call's rider in both its cadence slots and skips empty or uninitialised devices.
// For crank data, any RPM device counts. Otherwise any device that is not a Core, Shimano,
// TrainRed, Moxy or Zwift Click sensor counts. Returns false when neither slot qualifies.
bool SensorIntake::genuineCadenceSensor(const Call& call, bool crankData) const {
    for (const auto* slot : {&call.rpm[call.index()], &call.rpmII[call.index()]}) {
        const auto& s = *slot;
        if (!s || !s->finishedInitialisation) continue;
        if (crankData) {
            if (s->isRPMDevice()) return true;
        } else if (!s->isCoreSensor && !s->isShimanoSensor && !s->isTrainRedSensor && !s->isMoxySensor &&
                   !s->isZwiftClickSensor) {
            return true;
        }
    }
    return false;
}
