// Information reads: locations, battery, trainer ranges, the manufacturer name, and the log
// lines of the vendor trainer channels.

#include <array>
#include <string>
#include <string_view>

#include "core/MyLog.h"
#include "core/StringUtilsIds.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/Device.h"
#include "ui/App.h"

namespace {

// Handles information characteristics: it finds the characteristic's kind in a fixed table, logs
// the read, and routes the value to the status line of every slot whose sensor sent it. Range
// reads go to the sender's trainer slot, and location and battery reads go to the matching sensor
// slots of both riders. Manufacturer reads have their own path. The name is reduced to allowed
// characters and shortened, stored once per device identifier, and a connections save is triggered
// on the UI thread. The name is then set on the matching sensors and prefixed onto their edit and
// label controls. The log-only entries are matched so that their reads get a named log prefix
// instead of "OTHER: ".
enum class Info {
    BodyLocation,
    SpeedRange,
    InclinationRange,
    PowerRange,
    ResistanceRange,
    SensorLocation,
    Manufacturer,
    Battery,
    LogOnly
};

// Links a characteristic UUID string to its kind and the prefix used in the log line.
struct InfoEntry {
    std::string_view uuid;
    Info info;
    const char* prefix;
};

// Searched linearly in order, first match wins; the compared strings must match the call's UUID
// text exactly, braces and case included.
constexpr std::array<InfoEntry, 14> kInfos{{
    {"{00002A38-0000-1000-8000-00805F9B34FB}", Info::BodyLocation, "BODY-SENSOR-LOCATION: "},
    {"{00002AD4-0000-1000-8000-00805F9B34FB}", Info::SpeedRange, "SPEED-RANGE: "},
    {"{00002AD5-0000-1000-8000-00805F9B34FB}", Info::InclinationRange, "INCLINATION-RANGE: "},
    {"{00002AD8-0000-1000-8000-00805F9B34FB}", Info::PowerRange, "POWER-RANGE: "},
    {"{00002AD6-0000-1000-8000-00805F9B34FB}", Info::ResistanceRange, "RESISTANCE-RANGE: "},
    {"{00002A5D-0000-1000-8000-00805F9B34FB}", Info::SensorLocation, "SENSOR-LOCATION: "},
    {"{00002A29-0000-1000-8000-00805F9B34FB}", Info::Manufacturer, "MANUFACTURER: "},
    {"{00002A19-0000-1000-8000-00805F9B34FB}", Info::Battery, "BATTERY-LEVEL: "},
    {"{00002AD9-0000-1000-8000-00805F9B34FB}", Info::LogOnly, "TRAINER: "},
    {"{CA31A533-A858-4DC7-A650-FDEB6DAD4C14}", Info::LogOnly, "TRAINER (CYCLEOPS): "},
    {"{F03EE002-4910-473C-BE46-960948C2F59C}", Info::LogOnly, "TRAINER (BKOOL): "},
    {"{A026E005-0A7D-4AB3-97FA-F1500F9FEB8B}", Info::LogOnly, "TRAINER (WAHOO): "},
    {"{6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E}", Info::LogOnly, "TRAINER (TACX-W): "},
    {"{6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E}", Info::LogOnly, "TRAINER (TACX-R): "},
}};

// An empty needle never counts as found, so an empty label or name never triggers the prefix
// checks below.
bool occursIn(const std::string& needle, const std::string& haystack) {
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

}  // namespace

// Maps four exact cleaned names to shorter display names; any other name is returned unchanged.
std::string SensorIntake::shortManufacturer(const std::string& cleaned) {
    if (cleaned == "Saris") return "CycleOps/Saris";
    if (cleaned == "WahooFitness") return "Wahoo";
    if (cleaned == "TrainRed") return "Train.Red";
    if (cleaned == "FaveroElectronicsSrl") return "Favero";
    return cleaned;
}

void SensorIntake::informationReads(Call& call) {
    const InfoEntry* entry = nullptr;
    // Any read is logged before dispatch, and an unmatched UUID is logged under "OTHER: " and then
    // dropped.
    for (const InfoEntry& e : kInfos)
        if (*call.uuid == e.uuid) {
            entry = &e;
            break;
        }
    if (logDetails)
        mlog::connectionsInfo((entry ? entry->prefix : "OTHER: ") +
                              TMyBluetoothLE::getCharacteristicString(*call.uuidName, *call.uuid, *call.data));
    if (!entry) return;
    const std::string& sender = *call.sender;
    const ble::Bytes& data = *call.data;
    // Returns the first rider whose trainer is the sender, or -1.
    auto trainerSlot = [&]() -> int {
        for (int i = 0; i < 2; ++i)
            if (call.trainer[i] && call.trainer[i]->isDevice(sender)) return i;
        return -1;
    };
    switch (entry->info) {
        case Info::BodyLocation:
            // Uses the first payload byte and updates only the first heart-rate slot that matches.
            if (data.empty()) return;
            for (int i = 0; i < 2; ++i)
                if (call.bpm[i] && call.bpm[i]->isDevice(sender)) {
                    queueStatusItem(c.rider[i].lBPMStatus, 1, TBluetoothLEHeartbeat::getSensorLocation(data[0]));
                    return;
                }
            return;
        case Info::SpeedRange:
        case Info::InclinationRange:
        case Info::PowerRange:
        case Info::ResistanceRange: {
            // All four range kinds go to the same trainer status control; speed and power ranges
            // share status item 3.
            const int i = trainerSlot();
            if (i < 0) return;
            TBluetoothLETrainer& t = *call.trainer[i];
            ui::Control* status = c.rider[i].lTrainerStatus;
            if (entry->info == Info::SpeedRange) queueStatusItem(status, 3, t.readSpeedRange(data));
            if (entry->info == Info::InclinationRange) queueStatusItem(status, 5, t.readInclinationRange(data));
            if (entry->info == Info::PowerRange) queueStatusItem(status, 3, t.readPowerRange(data));
            if (entry->info == Info::ResistanceRange) queueStatusItem(status, 4, t.readResistanceRange(data));
            return;
        }
        case Info::SensorLocation:
            if (data.empty()) return;
            // Unlike body location, every matching slot of both riders is updated, so one device
            // in several slots updates each of them.
            for (int i = 0; i < 2; ++i) {
                const SlotControls& sc = c.rider[i];
                if (call.rpm[i] && call.rpm[i]->isDevice(sender))
                    queueStatusItem(sc.lRPMStatus, 1, TBluetoothLERPM::getSensorLocation(data[0]));
                if (call.rpmII[i] && call.rpmII[i]->isDevice(sender))
                    queueStatusItem(sc.lRPMIIStatus, 1, TBluetoothLERPM::getSensorLocation(data[0]));
                if (call.power[i] && call.power[i]->isDevice(sender))
                    queueStatusItem(sc.lPowerStatus, 1, call.power[i]->getSensorLocation(data[0]));
                if (call.powerII[i] && call.powerII[i]->isDevice(sender))
                    queueStatusItem(sc.lPowerIIStatus, 1, call.powerII[i]->getSensorLocation(data[0]));
                if (call.trainer[i] && call.trainer[i]->isDevice(sender))
                    queueStatusItem(sc.lTrainerStatus, 1, TBluetoothLETrainer::getSensorLocation(data[0]));
            }
            return;
        case Info::Battery: {
            if (data.empty()) return;
            // Battery levels are queued as status item 2 for heart-rate, RPM and power slots;
            // trainer slots are not updated.
            const std::string level = TMyBluetoothLE::getBatteryLevel(data[0]) + "%";
            for (int i = 0; i < 2; ++i) {
                const SlotControls& sc = c.rider[i];
                if (call.bpm[i] && call.bpm[i]->isDevice(sender)) queueStatusItem(sc.lBPMStatus, 2, level);
                if (call.rpm[i] && call.rpm[i]->isDevice(sender)) queueStatusItem(sc.lRPMStatus, 2, level);
                if (call.rpmII[i] && call.rpmII[i]->isDevice(sender)) queueStatusItem(sc.lRPMIIStatus, 2, level);
                if (call.power[i] && call.power[i]->isDevice(sender)) queueStatusItem(sc.lPowerStatus, 2, level);
                if (call.powerII[i] && call.powerII[i]->isDevice(sender))
                    queueStatusItem(sc.lPowerIIStatus, 2, level);
            }
            return;
        }
        case Info::Manufacturer: manufacturerRead(call); return;
        // Log-only entries are logged above and need no further handling.
        case Info::LogOnly: return;
    }
}

void SensorIntake::manufacturerRead(Call& call) {
    // The name is cut down to ASCII letters, digits and "()-+" before the short form is looked up.
    const std::string name = TMyBluetoothLE::getCharacteristicAsString(*call.uuidName, *call.uuid, *call.data);
    const std::string cleaned = TStringUtils::removeNotValidCharacters(
        name, "ABCEDFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()-+");
    const std::string shortName = shortManufacturer(cleaned);
    call.valueText = shortName;
    const std::string& sender = *call.sender;
    // Without a Bluetooth manager, the raw sender string acts as the identifier.
    const std::string identifier = bluetoothManager ? bluetoothManager->getIdentifierFor(sender) : sender;
    if (mlog::connectionsInfoLevel > 0)
        mlog::connectionsInfo("MANUFACTURER-INFO: " + cleaned + "->" + shortName + " for " + identifier);
    if (bluetoothManager && bluetoothManager->manufacturerList) {
        const std::string key = parseIdentifier(identifier);
        // The name is stored and saved only on the first read for a key, so repeated reads do not
        // trigger a save again.
        if (!bluetoothManager->manufacturerList->contains(key)) {
            bluetoothManager->manufacturerList->set(key, shortName);
            ui::App& app = ui::App::instance();
            if (app.isUiThread())
                form.connections.btConnectionsSaveClick(nullptr);
            else
                app.synchronize([this] { form.connections.btConnectionsSaveClick(nullptr); });
        }
    }

    // The last slot that holds the sender names the controls.
    ui::Control* edit = nullptr;
    ui::Control* entry = nullptr;
    int trainerRider = -1;
    // Later matches overwrite earlier ones, so the trainer slot wins over power, power over RPM,
    // and RPM over heart rate. Every matching sensor still gets the manufacturer name.
    auto take = [&](const auto& sensor, ui::Control* e, ui::Control* l, int trainerOf) {
        if (!sensor || !sensor->isDevice(sender)) return;
        sensor->setManufacturer(shortName);
        edit = e;
        entry = l;
        trainerRider = trainerOf;
    };
    for (int i = 0; i < 2; ++i) take(call.bpm[i], c.rider[i].eBPM, c.rider[i].lBPM, -1);
    for (int i = 0; i < 2; ++i) take(call.rpm[i], c.rider[i].eRPM, c.rider[i].lRPM, -1);
    for (int i = 0; i < 2; ++i) take(call.rpmII[i], c.rider[i].eRPMII, c.rider[i].lRPMII, -1);
    for (int i = 0; i < 2; ++i) {
        take(call.power[i], c.rider[i].ePower, c.rider[i].lPower, -1);
        // The second power slot pairs the shared power edit with its own label.
        take(call.powerII[i], c.rider[i].ePower, c.rider[i].lPowerII, -1);
    }
    // Only a trainer match records the rider, which enables the extra power pair check below.
    for (int i = 0; i < 2; ++i) take(call.trainer[i], c.rider[i].eTrainer, c.rider[i].lTrainer, i);

    // The edit is prefixed only when it contains the label text and neither form of the name. The
    // label is prefixed when it lacks both forms, and each change enables the save button.
    auto prefixPair = [&](ui::Control* e, ui::Control* l) {
        const std::string labelText = currentText(l);
        const std::string editText = currentText(e);
        if (occursIn(labelText, editText) && !occursIn(shortName, editText) && !occursIn(cleaned, editText)) {
            queueText(e, shortName + " " + editText);
            enableConnectionsSave();
        }
        if (!occursIn(shortName, labelText) && !occursIn(cleaned, labelText) && l) {
            queueText(l, shortName + " " + labelText);
            enableConnectionsSave();
        }
    };
    // When the power label text appears in the trainer label, the power controls get the same
    // prefix treatment as the trainer.
    if (trainerRider >= 0) {
        const SlotControls& sc = c.rider[trainerRider];
        if (occursIn(currentText(sc.lPower), currentText(sc.lTrainer))) prefixPair(sc.ePower, sc.lPower);
    }
    // The chosen pair is prefixed only when its label text occurs inside its edit text.
    if (entry && edit && occursIn(currentText(entry), currentText(edit))) prefixPair(edit, entry);
}
