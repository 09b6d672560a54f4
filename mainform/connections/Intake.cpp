// The intake of a device that a discovery reported (UI thread).

#include <memory>

#include "core/MyLog.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

namespace {

namespace sv = mainform::services;

// A linear search: true when uuid equals an entry of list, false for an empty list.
bool isOneOf(const ble::Uuid& uuid, std::initializer_list<ble::Uuid> list) {
    for (const ble::Uuid& u : list)
        if (u == uuid) return true;
    return false;
}

}  // namespace

void Connections::processNewDevice(const std::string& identifier, const std::string& deviceName,
                                   int deviceIndex) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    // Without a Bluetooth manager or a device list the report is dropped.
    if (!manager || !form.deviceList) return;
    // With a name the text reads "Name [identifier]"; an empty name gives the bare identifier.
    const std::string displayName = deviceName.empty() ? identifier : deviceName + " [" + identifier + "]";
    ui::Control* searchNew = find("btConnectionsSearchNew");
    // A search for new devices runs while the button's tag reads "Stop Search New".
    const bool searching = searchNew && searchNew->tagString == "Stop Search New";

    if (searchNew && !searchNew->enabled) {
        // A reconnect run: only expected devices count.
        const bool found = manager->withLists([&](TBleManagerLists& l) {
            // An entry matches when it contains the identifier as a substring. Only the first
            // match is erased, and the lambda returns right after erase, so the invalidated
            // iterator is not used.
            for (auto it = l.bleReconnectList.begin(); it != l.bleReconnectList.end(); ++it) {
                if (it->find(identifier) == std::string::npos) continue;
                l.bleReconnectList.erase(it);
                return true;
            }
            return false;
        });
        // An unexpected device is only noted: its identifier and the manager's lastReconnectUUID
        // are kept.
        if (!found) {
            manager->lastDeviceIdentifier = identifier;
            lastDeviceIdentifierUUID = manager->lastReconnectUUID;
            return;
        }
        // The run counts as going while the BLE timer, reconnect-all or the pre-BLE search is
        // active.
        const bool runGoing = form.bleTimerEnabled || form.sensorIntake.inReconnectAll || form.sensorIntake.inPreBLESearch;
        if (!runGoing || form.sensorIntake.hasDeviceRequest()) {
            // Met after the run was cancelled, or while another device waits for its binding:
            // it stays expected.
            // It stays expected, and a later discovery of this run reports it again.
            manager->withLists([&](TBleManagerLists& l) {
                // The bare identifier goes back, even when the erased entry held more text around
                // it.
                l.bleReconnectList.push_back(identifier);
                std::erase(l.bleDiscoveredListStep, identifier);
            });
            mlog::connectionsInfo("Keep " + identifier + " expected: no run takes it now");
            return;
        }
        mlog::connectionsInfo("set processNewDeviceRunning to true for processNewDevice");
        // The running flag is set, discovery cancelled and the BLE timer stopped before the
        // request for this device is filed.
        manager->processNewDeviceRunning = true;
        manager->cancelDiscovery(false);
        form.sensorIntake.disableBLETimer();
        form.sensorIntake.fileDeviceRequest(identifier, displayName, false);
        return;
    }
    if (!searching) {
        // No search runs: starting one from here would begin a second search.
        mlog::connectionsInfo("Found " + displayName + " outside a search");
        return;
    }

    // The lambda returns the list by value, so uuids is a copy and is read below outside
    // withLists.
    const auto uuids = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    const int target = searchTarget();
    TDeviceType kind = TDeviceType::UNKNOWN;
    // The kind only serves to look up a known device. The new device's type comes from
    // searchTarget() below.
    if (uuids.empty()) {
        kind = TDeviceType::UNKNOWN;
    } else if (manager->searchWahooTrainer) {
        kind = TDeviceType::TRAINER;
    } else {
        const ble::Uuid& first = uuids.front();
        // Only the first UUID decides. E.g. cyclingPower with target 8 or 9 skips POWER and ends
        // as TRAINER; a UUID in none of the sets leaves UNKNOWN.
        if (first == sv::heartRate())
            kind = TDeviceType::HEARTBEAT;
        else if (isOneOf(first, {sv::speedCadence(), sv::core(), sv::nordicUart(), sv::shimano(), sv::trainRed(),
                                 sv::moxy()}))
            kind = TDeviceType::RPM;
        else if (isOneOf(first, {sv::cyclingPower(), sv::fitnessMachine()}) && target != 8 && target != 9)
            kind = TDeviceType::POWER;
        else if (isOneOf(first, {sv::fitnessMachine(), sv::tacx(), sv::cyclingPower(), sv::cycleOps(), sv::bkool()}))
            kind = TDeviceType::TRAINER;
    }
    // A device already listed under that kind and identifier is logged and not added again.
    if (const TDevice* known = form.deviceList->getDevice(kind, identifier, true)) {
        mlog::connectionsInfo("Know " + displayName + " as " + known->getDeviceDescription() + "/" +
                              known->getDeviceTypeStr() + " yet.");
        return;
    }

    int index = manager->searchBluetoothLEDeviceTypeIndex;
    // An out-of-range type index falls back to 0; e.g. index 3 with two UUIDs reads uuids[0].
    if (index < 0 || index >= static_cast<int>(uuids.size())) index = 0;
    // A deviceIndex of -1 makes position the manager's current type index.
    const int position = deviceIndex == -1 ? static_cast<int>(manager->searchBluetoothLEDeviceTypeIndex) : deviceIndex;
    std::unique_ptr<TDevice> device;
    // Targets 0-1 give heart rate; 2, 3, 10 and 11 give cadence; 4-7 give power. Every other
    // value, 8 and 9 included, gives a trainer.
    if (target == 0 || target == 1) {
        device = std::make_unique<TDevice>(TDeviceType::HEARTBEAT, displayName, "");
    } else if (target == 2 || target == 3 || target == 10 || target == 11) {
        device = std::make_unique<TDevice>(TDeviceType::RPM, displayName, "");
        if (!uuids.empty()) {
            const ble::Uuid& u = uuids[index];
            // Each flag is true only for the UUID at index, so at most one of them is set.
            device->isZwiftClickSensor = u == sv::nordicUart();
            device->isTrainRedSensor = u == sv::trainRed();
            device->isMoxySensor = u == sv::moxy();
            device->isShimanoSensor = u == sv::shimano();
            device->isCoreSensor = u == sv::core();
        }
    } else if (target >= 4 && target <= 7) {
        device = std::make_unique<TDevice>(TDeviceType::POWER, displayName, "");
        // When only one of the two power services was searched, it decides alone. With both
        // searched, position 0 picks the fitness machine service.
        if (!manager->searchFitnessMachinePowerMeter)
            device->useFitnessMachine = false;
        else if (!manager->searchCyclingPWPowerMeter)
            device->useFitnessMachine = true;
        else
            device->useFitnessMachine = position == 0;
    } else {
        device = std::make_unique<TDevice>(TDeviceType::TRAINER, displayName, "");
        // Positions 1 to 3 pick Tacx, CycleOps and Bkool. Otherwise the Wahoo search flag decides,
        // else the standard FTMS service is used.
        if (position == 1) {
            device->hasTrainerServiceTacx = true;
            mlog::connectionsInfo("new Trainer devie marked as Tacx");
        } else if (position == 2) {
            device->hasTrainerServiceCycleOps = true;
            mlog::connectionsInfo("new Trainer devie marked as CycleOps");
        } else if (position == 3) {
            device->hasTrainerServiceBkool = true;
            mlog::connectionsInfo("new Trainer devie marked as BKool");
        } else if (manager->searchWahooTrainer) {
            device->hasTrainerServiceWahoo = true;
            mlog::connectionsInfo("new Trainer device marked as Wahoo");
        } else {
            device->hasTrainerServiceStandard = true;
            mlog::connectionsInfo("new Trainer device marked as FTMS");
        }
    }
    device->deviceDescription.clear();

    // The raw pointer goes into the combo item while device still owns it; ownership passes to
    // deviceList at release below.
    TDevice* added = device.get();
    auto* founds = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFounds"));
    if (founds) {
        founds->addItem(added->getDeviceTypeStr() + " (" + displayName + ")", added);
        // Forms narrower than 1400 get font size 9, others 12.
        founds->items.back().fontSize = form.xwidth < 1400 ? 9 : 12;
    }
    form.deviceList->add(device.release());
    if (founds) {
        // The new entry, last in the combo, becomes selected.
        founds->setItemIndex(founds->count() - 1);
        founds->enabled = true;
    }
    for (const char* name : {"btConnectionsSearchUse", "cbConnectionsSearchFor"})
        if (ui::Control* c = find(name)) c->enabled = true;
    mlog::connectionsInfo("Found new device: " + displayName);
    // Ends by calling the search button's click handler with the button as sender, as a press
    // would.
    btConnectionsSearchNewClick(searchNew);
}
