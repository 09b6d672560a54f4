// The step of a search or reconnect run after each discovery, and the one way every run ends.

#include <stdexcept>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

namespace sv = mainform::services;

// Sets the text of a text control; null and other controls are ignored.
void setCaption(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// True only for a checked check box; null and every other control give false.
bool ownChecked(const ui::Control* c) {
    const auto* box = dynamic_cast<const ui::CheckBox*>(c);
    return box && box->isChecked();
}

// Reads a text control or combo edit; anything else, or null, gives an empty string.
std::string ownText(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(c)) return e->text;
    return {};
}

}  // namespace

// Runs after each discovery. While new search is possible it rotates to the next service UUID and
// restarts discovery. Otherwise it continues the reconnect list or the ANT+ heart strap search.
// When neither is left, it ends the run through finishConnectionsReconnect.
void Connections::continueReconnectAllImpl() {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager) return;
    ui::Control* searchNew = find("btConnectionsSearchNew");
    // The lambda's deduced return type is a value, so this is a copy of the UUID list taken inside
    // withLists.
    const auto uuids = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    if (searchNew && searchNew->enabled && !uuids.empty() && !form.preBLESearch) {
        try {
            // The connection counter is reset and the BLE timer enabled before each new discovery.
            lastConCounter = 0;
            form.sensorIntake.enableBLETimer();
            if (ui::Control* some = find("btReconnectSome")) {
                std::string caption = form.updateLabelList ? form.updateLabelList->getCurrentText(some) : ownText(some);
                // The longest dot run is tried first. Searching " ." first would leave ".." behind
                // from " ...". Each run is removed only once.
                for (const char* dots : {" ...", " ..", " ."})
                    if (const auto at = caption.find(dots); at != std::string::npos) caption.erase(at, std::string(dots).size());
                animateButtonDots(some, caption);
            }
            // Round robin: with two UUIDs and index 1, the next index is 0. With a single UUID the
            // stored index is reused, and there is no cancel and no progress line.
            int index = manager->searchBluetoothLEDeviceTypeIndex;
            if (uuids.size() > 1) {
                ++index;
                if (index == static_cast<int>(uuids.size())) index = 0;
                manager->searchBluetoothLEDeviceTypeIndex = index;
                manager->cancelDiscovery(false);
                const ble::Uuid& u = uuids.at(index);
                // Only trainer services get a progress line; FTMS gets no suffix, and other UUIDs
                // get no line.
                const char* suffix = nullptr;
                if (u == sv::fitnessMachine()) suffix = "";
                else if (u == sv::tacx()) suffix = " - TACX";
                else if (u == sv::cycleOps()) suffix = " - SARIS/CYCLEOPS";
                else if (u == sv::bkool()) suffix = " - BKOOL";
                else if (u == sv::cyclingPower()) suffix = " - WAHOO";
                if (suffix)
                    addConnectionProgress(10, translation::get(2140, "BluetoothLE enabled - Search") + " " +
                                                  translation::get(1159, "Trainer (Bike)") + suffix);
            }
            // at() throws std::out_of_range for an index outside the list, which the handler below
            // logs.
            manager->startDiscovery(uuids.at(index));
        } catch (const std::exception& e) {
            mlog::error(std::string("Strange error (todo 1): ") + e.what());
        }
        return;
    }

    // When no searches remain, the reconnect list is emptied, so the run goes on only for an ANT+
    // strap.
    if (manager->remainSearchNumber() == 0) manager->withLists([](TBleManagerLists& l) { l.bleReconnectList.clear(); });
    const bool expected = manager->withLists([](TBleManagerLists& l) { return !l.bleReconnectList.empty(); });
    // A pending ANT+ heart strap search alone keeps the run going.
    const bool strapSought =
        form.antPlusConnector && (form.antPlusConnector->searchHRM1 || form.antPlusConnector->searchHRM2);
    if (expected || strapSought) {
        try {
            lastConCounter = 0;
            form.sensorIntake.enableBLETimer();
            mlog::connectionsInfo("continue search for " + manager->getSearchNumbersAsString(false));
            const std::string total = manager->getSearchNumbersAsString(true);
            if (!form.preBLESearch)
                setCaption(find("btConnectionsReconnectAll"),
                           translation::get(1169, "Stop Reconnect All") + " (" + total + ")");
            const auto list = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
            // The status names the devices for the first UUID. It names the heart strap only when
            // the BLE list is empty and a strap is sought.
            if (form.updateLabelList) {
                if (list.empty() && strapSought)
                    form.updateLabelList->addNewElement(find("lConnectionsStatus"),
                                                        translation::get(1810, "Search for") + " " +
                                                            translation::get(1755, "Heartrate-Sensor ANT+"));
                else if (!list.empty())
                    form.updateLabelList->addNewElement(find("lConnectionsStatus"),
                                                        translation::get(1810, "Search for") + " " +
                                                            getSearchedDevicesText(list.front()));
            }
            animateButtonDots(find("btReconnectSome"),
                              " " + translation::get(1168, "Reconnect All") + " (" + total + ")");
            // Only the first reconnect UUID is searched and remembered; with only a strap sought,
            // no BLE discovery starts.
            if (!list.empty()) {
                manager->lastReconnectUUID = list.front();
                manager->startDiscovery(list.front());
            }
        } catch (const std::exception& e) {
            mlog::error(std::string("Strange error (todo 2): ") + e.what());
        }
        return;
    }
    // Nothing is left to search, so the timer stops, the pre-search flag is cleared and the run
    // ends.
    form.sensorIntake.disableBLETimer();
    form.sensorIntake.inPreBLESearch = false;
    form.sensorIntake.enableReconnectRemoveButtons();
    finishConnectionsReconnect(translation::get(1185, "Finish Reconnect!"));
}

// Lists the combo texts of slots that a device advertising uuid could fill, joined with ", ". A
// slot counts when its rider box and slot box are checked, it is not connected, and its stored
// device has the matching property. With no slot, or an unmatched UUID, it returns "additional
// devices".
std::string Connections::getSearchedDevicesText(const ble::Uuid& uuid) {
    struct SlotInfo {
        const char* riderBox;
        const char* slotBox;
        const char* combo;
        const char* label;
        TDeviceType kind;
        bool connected;
    };
    SensorIntake& si = form.sensorIntake;
    // The connected flags are taken once, when the method is called.
    const SlotInfo trainer1{"cbConnectionsRider1", "cbConnectionsTrainer1", "eConnectionsTrainer1",
                            "lConnectionsTrainer1", TDeviceType::TRAINER, si.trainer1BLEDevice.load() != nullptr};
    const SlotInfo trainer2{"cbConnectionsRider2", "cbConnectionsTrainer2", "eConnectionsTrainer2",
                            "lConnectionsTrainer2", TDeviceType::TRAINER, si.trainer2BLEDevice.load() != nullptr};
    const SlotInfo power1{"cbConnectionsRider1", "cbConnectionsPower1", "eConnectionsPower1", "lConnectionsPower1",
                          TDeviceType::POWER, si.power1BLEDevice.load() != nullptr};
    const SlotInfo power2{"cbConnectionsRider2", "cbConnectionsPower2", "eConnectionsPower2", "lConnectionsPower2",
                          TDeviceType::POWER, si.power2BLEDevice.load() != nullptr};
    const SlotInfo bpm1{"cbConnectionsRider1", "cbConnectionsBPM1", "eConnectionsBPM1", "lConnectionsBPM1",
                        TDeviceType::HEARTBEAT, si.bpm1BLEDevice.load() != nullptr};
    const SlotInfo bpm2{"cbConnectionsRider2", "cbConnectionsBPM2", "eConnectionsBPM2", "lConnectionsBPM2",
                        TDeviceType::HEARTBEAT, si.bpm2BLEDevice.load() != nullptr};
    const SlotInfo rpm[] = {
        {"cbConnectionsRider1", "cbConnectionsRPM1", "eConnectionsRPM1", "lConnectionsRPM1", TDeviceType::RPM,
         si.rpm1BLEDevice.load() != nullptr},
        {"cbConnectionsRider2", "cbConnectionsRPM2", "eConnectionsRPM2", "lConnectionsRPM2", TDeviceType::RPM,
         si.rpm2BLEDevice.load() != nullptr},
        {"cbConnectionsRider1", "cbConnectionsRPM1II", "eConnectionsRPM1II", "lConnectionsRPM1II", TDeviceType::RPM,
         si.rpm1IIBLEDevice.load() != nullptr},
        {"cbConnectionsRider2", "cbConnectionsRPM2II", "eConnectionsRPM2II", "lConnectionsRPM2II", TDeviceType::RPM,
         si.rpm2IIBLEDevice.load() != nullptr}};

    using Property = bool (*)(const TDevice&);
    std::string result;
    // A null property accepts any checked, unconnected slot. Otherwise the device is looked up by
    // the identifier parsed from the slot label.
    auto qualifies = [&](const SlotInfo& s, Property property) {
        if (!ownChecked(find(s.riderBox)) || !ownChecked(find(s.slotBox)) || s.connected) return false;
        if (!property) return true;
        const std::string id = SensorIntake::parseIdentifier(ownText(find(s.label)));
        const TDevice* device = form.deviceList ? form.deviceList->getDevice(s.kind, id, true) : nullptr;
        return device && property(*device);
    };
    // Every entry starts with ", ", which substr(2) removes from the first one at the end.
    auto append = [&](const SlotInfo& s) { result += ", " + ownText(find(s.combo)); };
    auto simple = [&](std::initializer_list<const SlotInfo*> list, Property property) {
        for (const SlotInfo* s : list)
            if (qualifies(*s, property)) append(*s);
    };
    // For each rider the trainer slot comes first, and the power slot is listed only when the
    // trainer does not qualify, so a rider adds at most one entry.
    auto trainerElsePower = [&](Property trainerProperty, Property powerProperty) {
        for (auto [t, p] : {std::pair{&trainer1, &power1}, std::pair{&trainer2, &power2}}) {
            if (qualifies(*t, trainerProperty))
                append(*t);
            else if (qualifies(*p, powerProperty))
                append(*p);
        }
    };
    const std::initializer_list<const SlotInfo*> rpmSlots = {&rpm[0], &rpm[1], &rpm[2], &rpm[3]};
    if (uuid == sv::tacx())
        simple({&trainer1, &trainer2}, [](const TDevice& d) { return d.hasTrainerServiceTacx; });
    else if (uuid == sv::cycleOps())
        simple({&trainer1, &trainer2}, [](const TDevice& d) { return d.hasTrainerServiceCycleOps; });
    else if (uuid == sv::bkool())
        simple({&trainer1, &trainer2}, [](const TDevice& d) { return d.hasTrainerServiceBkool; });
    else if (uuid == sv::fitnessMachine())
        trainerElsePower([](const TDevice& d) { return d.hasTrainerServiceStandard; },
                         [](const TDevice& d) { return d.hasPowerReadServiceFTMS; });
    else if (uuid == sv::cyclingPower())
        trainerElsePower([](const TDevice& d) { return d.hasTrainerServiceWahoo; },
                         [](const TDevice& d) { return d.hasPowerReadService; });
    else if (uuid == sv::heartRate())
        simple({&bpm1, &bpm2}, nullptr);
    else if (uuid == sv::speedCadence())
        simple(rpmSlots, [](const TDevice& d) {
            // Plain speed and cadence sensors exclude the special kinds, each of which has its own
            // branch below.
            return !d.isCoreSensor && !d.isShimanoSensor && !d.isZwiftClickSensor && !d.isTrainRedSensor &&
                   !d.isMoxySensor;
        });
    else if (uuid == sv::core())
        simple(rpmSlots, [](const TDevice& d) { return d.isCoreSensor; });
    else if (uuid == sv::shimano())
        simple(rpmSlots, [](const TDevice& d) { return d.isShimanoSensor; });
    else if (uuid == sv::nordicUart())
        simple(rpmSlots, [](const TDevice& d) { return d.isZwiftClickSensor; });
    else if (uuid == sv::trainRed())
        simple(rpmSlots, [](const TDevice& d) { return d.isTrainRedSensor; });
    else if (uuid == sv::moxy())
        simple(rpmSlots, [](const TDevice& d) { return d.isMoxySensor; });
    if (result.empty()) return translation::get(1811, "additional devices");
    return result.substr(2);
}

// Returns the connection panel to idle. The work runs directly on the UI thread and otherwise goes
// through app.synchronize. The caption is captured by value, so it stays valid after the caller
// returns.
void Connections::finishConnectionsReconnect(const std::string& caption) {
    ui::App& app = ui::App::instance();
    auto work = [this, caption] {
        resetSearchState(true);
        mlog::connectionsInfo("start finishConnectionsReconnect for " + caption);
        setCaption(find("lConnectionsStatus"), caption);
        form.sensorIntake.enableReconnectRemoveButtons();
        if (ui::Control* all = find("btConnectionsReconnectAll")) {
            setCaption(all, translation::get(1168, "Reconnect All"));
            all->tagString = "Reconnect All";
        }
        form.sensorIntake.requestReconnectSomePanel(false);
        if (auto* some = dynamic_cast<ui::TextControl*>(find("btReconnectSome"))) {
            some->styledSettings |= ui::StyledFontColor | ui::StyledStyle;
            some->textSettings.fontColor = 0xFF000000;
            some->textSettings.font.bold = false;
        }
        form.sensorIntake.inReconnectAll = false;
        if (ui::Control* some = find("btReconnectSome")) {
            setCaption(some, " " + translation::get(1172, "Reconnect Some"));
            some->tagString = "Reconnect Some";
        }
        form.sensorIntake.requestReconnectSomeButton(false);
        form.rideDisplay.doResizeConnectionsProgressBar = true;
        for (const char* name : {"btConnectionsSearchNew", "cbConnectionsSearchFor"})
            if (ui::Control* c = find(name)) c->enabled = true;
        form.sensorIntake.enableReconnectRemoveButtons();
        const std::string report = reportUnconnectedDevices();
        mlog::connectionsInfo("Finished finishConnectionsReconnect");
        addConnectionProgress(100, report.empty() ? translation::get(2141, "Finished Bluetooth-LE-Connect")
                                                  : translation::get(2142, "Finished Bluetooth-LE-Connect") + ": " +
                                                        report);
        // Only a value of 1 is changed, to 2, and logged. Any other value stays as it is, for
        // example 0 stays 0.
        int waiting = 1;
        if (form.rideDisplay.startAfterReconnectAll.compare_exchange_strong(waiting, 2))
            mlog::connectionsInfo("Prepare start Training after found all connections (finish BLETimer)");
    };
    if (app.isUiThread())
        work();
    else
        app.synchronize(work);
}
