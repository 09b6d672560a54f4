// Reconnect All: seeks every device chosen in an active slot of either rider in one run.

#include <algorithm>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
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

// Only text controls take the caption; for any other control, or a null one, the call does
// nothing.
void setCaption(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Appended unless an entry already contains it or lies within it.
void addNew(std::vector<std::string>& list, const std::string& text) {
    // An overlap in either direction blocks the add: with "AB12" listed, both "B1" and "xAB12y"
    // are dropped. An empty text is dropped whenever the list has any entry, because every string
    // contains it.
    for (const std::string& e : list)
        if (e.find(text) != std::string::npos || text.find(e) != std::string::npos) return;
    list.push_back(text);
}

}  // namespace

// The sender picks the path. Passing the form itself skips stopping the pre-search. The Reconnect
// All button toggles between start and stop through its tagString. The Reconnect Some button
// always starts a run.
void Connections::btConnectionsReconnectAllClickImpl(ui::Control* sender) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    // Without a Bluetooth manager the click does nothing, not even stopping a running pre-search.
    if (!manager) return;
    ui::Control* button = find("btConnectionsReconnectAll");
    ui::Control* some = find("btReconnectSome");
    SensorIntake& si = form.sensorIntake;

    // 1. A running pre-search.
    lastConCounter = 0;
    // Passed on, inverted, to resetSearchState, so a run that has just ended a pre-search resets
    // the search state differently from a fresh one.
    bool stoppedPreSearch = false;
    if (sender != &form && si.inPreBLESearch) {
        // The tag is read before the pre-search is stopped. "Stop Reconnect All" means the button
        // was showing its stop state.
        const std::string tag = sender && sender == button ? button->tagString : std::string();
        si.stopPreBLESearch();
        stoppedPreSearch = true;
        // Holding Control, clicking btStop, or clicking the button while it shows stop only ends
        // the pre-search and starts nothing.
        if (TPedalzonF::isControlKeyPressed() || (sender && sender == find("btStop")) || tag == "Stop Reconnect All")
            return;
    }

    // 2. The hint, once per run of the program.
    if (sender && sender == button) showReconnectHint(sender, "Reconnect All");

    // 3. Start or stop.
    const bool start = (sender != button && form.preBLESearch) ||
                       (sender == button && button && button->tagString == "Reconnect All") ||
                       (sender && sender == some);
    // Stop branch: the BLE timer is turned off, the pre-search flag is cleared and discovery is
    // cancelled. The cancel gets true only when the button itself was clicked.
    if (!start) {
        si.disableBLETimer();
        si.inPreBLESearch = false;
        manager->cancelDiscovery(sender != nullptr && sender == button);
        finishConnectionsReconnect(translation::get(1170, "Stop Reconnect All!"));
        return;
    }

    // 4. Preparing the run.
    if (form.myConnectionsProgressHandler) form.myConnectionsProgressHandler->setValue(0);
    // The progress bar is already reset at this point. If Bluetooth can neither be switched on nor
    // waited for, the run is abandoned.
    if (!manager->enableLE() && !waitForBluetoothEnabled()) return;
    // The log is cleared and all devices are disconnected only for a fresh run. A call from
    // Reconnect Some has already disconnected just the lost devices, and the others must stay
    // connected.
    if (sender != some && !form.preBLESearch) {
        if (auto* memo = dynamic_cast<ui::Memo*>(find("mConnections"))) memo->clear();
        disconnectDevices(nullptr);
    }
    resetSearchState(!stoppedPreSearch);
    si.scrollConnectionsLog(find("mConnections"));
    si.disableConnectionsButtons(false);
    std::string names;

    // 5. The slot pass.
    struct PassSlot {
        const char* label;
        const char* riderBox;
        const char* slotBox;
        TDeviceType kind;
        const char* tag;
        bool second;
        bool connected;
    };
    // Row order sets the order of UUIDs added below: trainers, then power, RPM and heart rate. The
    // first row that adds a UUID decides which service the queued discovery seeks first. Power II
    // rows share their slot checkbox with the first power slot.
    const PassSlot pass[] = {
        {"lConnectionsTrainer1", "cbConnectionsRider1", "cbConnectionsTrainer1", TDeviceType::TRAINER, "1", false,
         si.trainer1BLEDevice.load() != nullptr},
        {"lConnectionsTrainer2", "cbConnectionsRider2", "cbConnectionsTrainer2", TDeviceType::TRAINER, "2", false,
         si.trainer2BLEDevice.load() != nullptr},
        {"lConnectionsPower1", "cbConnectionsRider1", "cbConnectionsPower1", TDeviceType::POWER, "1", false,
         si.power1BLEDevice.load() != nullptr},
        {"lConnectionsPower1II", "cbConnectionsRider1", "cbConnectionsPower1", TDeviceType::POWER, "1II", true,
         si.power1IIBLEDevice.load() != nullptr},
        {"lConnectionsPower2", "cbConnectionsRider2", "cbConnectionsPower2", TDeviceType::POWER, "2", false,
         si.power2BLEDevice.load() != nullptr},
        {"lConnectionsPower2II", "cbConnectionsRider2", "cbConnectionsPower2", TDeviceType::POWER, "2II", true,
         si.power2IIBLEDevice.load() != nullptr},
        {"lConnectionsRPM1", "cbConnectionsRider1", "cbConnectionsRPM1", TDeviceType::RPM, "1", false,
         si.rpm1BLEDevice.load() != nullptr},
        {"lConnectionsRPM1II", "cbConnectionsRider1", "cbConnectionsRPM1II", TDeviceType::RPM, "1II", true,
         si.rpm1IIBLEDevice.load() != nullptr},
        {"lConnectionsRPM2", "cbConnectionsRider2", "cbConnectionsRPM2", TDeviceType::RPM, "2", false,
         si.rpm2BLEDevice.load() != nullptr},
        {"lConnectionsRPM2II", "cbConnectionsRider2", "cbConnectionsRPM2II", TDeviceType::RPM, "2II", true,
         si.rpm2IIBLEDevice.load() != nullptr},
        {"lConnectionsBPM1", "cbConnectionsRider1", "cbConnectionsBPM1", TDeviceType::HEARTBEAT, "1", false,
         si.bpm1BLEDevice.load() != nullptr},
        {"lConnectionsBPM2", "cbConnectionsRider2", "cbConnectionsBPM2", TDeviceType::HEARTBEAT, "2", false,
         si.bpm2BLEDevice.load() != nullptr},
    };
    // Either pointer may be null, and every use below checks it first.
    TAntPlusConnector* ant = form.antPlusConnector.get();
    const TDeviceList* devices = form.deviceList.get();
    for (const PassSlot& s : pass) {
        const std::string label = currentText(s.label);
        // A slot counts only when its rider box and slot box are both checked and its label names
        // a device.
        const bool active = currentChecked(s.riderBox) && currentChecked(s.slotBox) && !label.empty();
        // Only heart-rate rows read this, and their tags are exactly "1" or "2".
        const bool rider1 = std::string_view(s.tag) == "1";
        // A heart-rate label containing "ANT+" is served by the ANT+ connector; any other
        // heart-rate label goes through the Bluetooth path below.
        if (s.kind == TDeviceType::HEARTBEAT) {
            const bool antStrap = label.find("ANT+") != std::string::npos;
            if (!active || !antStrap) {
                // The rider's ANT+ strap id is cleared unless the slot is active and already
                // connected. An inactive slot stops here; an active BLE strap falls through to the
                // BLE search.
                if (ant && (!active || !s.connected)) {
                    if (rider1) ant->setHRMRider1ID("");
                    else ant->setHRMRider2ID("");
                }
                if (!active) continue;
            } else {
                // When setting the id returns true, the slot needs nothing more. Otherwise ANT+ is
                // started or reset, the BPM counter is raised and the rider's HRM search flag is
                // set.
                const bool seen = ant && (rider1 ? ant->setHRMRider1ID(label) : ant->setHRMRider2ID(label));
                if (seen) continue;
                form.rideDisplay.riderGridDisplayEnabled = true;
                mlog::connectionsInfo(rider1 ? "startOrResetAntPlus (5)" : "startOrResetAntPlus (6)");
                si.startOrResetAntPlus();
                ++manager->searchBPMDevices;
                if (ant) (rider1 ? ant->searchHRM1 : ant->searchHRM2) = true;
                // Each label is added once, followed by ", ". The trailing separator is cut off
                // after the pass.
                if (names.find(label) == std::string::npos) names += label + ", ";
                continue;
            }
        }
        // Connected slots are skipped: only active slots without a live sensor are sought again.
        if (!active || s.connected) continue;
        const std::string id = SensorIntake::parseIdentifier(label);
        // The parsed identifier joins the reconnect list through addNew, so an id overlapping an
        // existing entry is not added twice.
        manager->withLists([&](TBleManagerLists& l) { addNew(l.bleReconnectList, id); });
        if (names.find(label) == std::string::npos) names += label + ", ";

        // Each branch picks the manager counter to raise and the service UUID to discover for this
        // slot.
        TMyBluetoothManager::Counter* counter = nullptr;
        ble::Uuid uuid;
        std::string kindText;
        if (s.kind == TDeviceType::TRAINER) {
            // Trainer checks run in a fixed order: Tacx, CycleOps, Bkool, Wahoo, then FTMS as the
            // fallback, also used when there is no device list. Bkool and Wahoo share the
            // cycling-power UUID but raise different counters.
            if (devices && devices->hasTrainerServiceTacx(label)) {
                counter = &manager->searchTrainerDevicesTacx, uuid = sv::tacx(), kindText = "Trainer-Service-Tacx";
            } else if (devices && devices->hasTrainerServiceCycleOps(label)) {
                counter = &manager->searchTrainerDevicesCycleOps, uuid = sv::cycleOps();
                kindText = "Trainer-Service-CycleOps";
            } else if (devices && devices->hasTrainerServiceBkool(label)) {
                counter = &manager->searchTrainerDevicesBkool, uuid = sv::cyclingPower(), kindText = "Trainer-Service-PW";
            } else if (devices && devices->hasTrainerServiceWahoo(label)) {
                counter = &manager->searchTrainerDevicesWahoo, uuid = sv::cyclingPower();
                kindText = "Trainer-Service-Wahoo";
            } else {
                counter = &manager->searchTrainerDevicesStandard, uuid = sv::fitnessMachine();
                kindText = "Trainer-Service-FTMS";
            }
        } else if (s.kind == TDeviceType::POWER) {
            // Only a first power slot may be sought as an FTMS power device; II slots always use
            // cycling power.
            if (!s.second && devices && devices->isUseFitnessMachinePowerDevice(label)) {
                counter = &manager->searchPowerDevicesFTMS, uuid = sv::fitnessMachine(), kindText = "Power-Service-FTMS";
            } else {
                counter = &manager->searchPowerDevices, uuid = sv::cyclingPower(), kindText = "Power-Service-CP";
            }
        } else if (s.kind == TDeviceType::RPM) {
            // With no device record, or none of the sensor flags set, the slot is sought as a
            // plain speed/cadence sensor. The flags are tested in the order written.
            const TDevice* d = devices ? devices->getDevice(TDeviceType::RPM, id, true) : nullptr;
            if (d && d->isZwiftClickSensor)
                counter = &manager->searchZwiftClickDevices, uuid = sv::nordicUart(), kindText = "RemoteClick";
            else if (d && d->isTrainRedSensor)
                counter = &manager->searchTrainRedDevices, uuid = sv::trainRed(), kindText = "TrainRed";
            else if (d && d->isMoxySensor)
                counter = &manager->searchMoxyDevices, uuid = sv::moxy(), kindText = "Moxy";
            else if (d && d->isShimanoSensor)
                counter = &manager->searchShimanoDevices, uuid = sv::shimano(), kindText = "Shimano";
            else if (d && d->isCoreSensor)
                counter = &manager->searchCoreDevices, uuid = sv::core(), kindText = "Core";
            else
                counter = &manager->searchRPMDevices, uuid = sv::speedCadence(), kindText = "RPM";
        } else {
            // Only an active, unconnected BLE heart-rate strap reaches this branch.
            counter = &manager->searchBPMDevices, uuid = sv::heartRate(), kindText = "BPM";
        }
        // The counter rises once per slot, but each UUID is listed only once. Power1 and Power2
        // both on cycling power raise searchPowerDevices by 2 and add one UUID.
        ++*counter;
        // withLists returns the lambda's result, so added is true only when this UUID was new to
        // the list.
        const bool added = manager->withLists([&](TBleManagerLists& l) {
            auto& list = l.bluetoothLEDeviceTypeList;
            if (std::find(list.begin(), list.end(), uuid) != list.end()) return false;
            list.push_back(uuid);
            return true;
        });
        if (added) mlog::connectionsInfo("Add " + kindText + " (" + s.tag + ") to search for");
    }

    // 6. Launch.
    const auto uuidCount = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList.size(); });
    mlog::info("btConnectionsReconnectAll " + std::to_string(uuidCount));
    // "A, B, " becomes "A, B".
    if (names.size() >= 2) names.resize(names.size() - 2);
    const std::string total = manager->getSearchNumbersAsString(true);
    // Switching the button's tag to "Stop Reconnect All" makes its next click take the stop
    // branch.
    auto captions = [&] {
        if (button) {
            setCaption(button, translation::get(1169, "Stop Reconnect All") + " (" + total + ")");
            button->tagString = "Stop Reconnect All";
        }
        animateButtonDots(some, " " + translation::get(1168, "Reconnect All") + " (" + total + ")");
        if (some) some->tagString = "Reconnect All";
    };
    const bool strapSought = ant && (ant->searchHRM1 || ant->searchHRM2);
    // A BLE run starts when any UUID is listed. An ANT+-only run starts when only a strap is
    // sought. Otherwise only the Some caption is reset to zero counts, worded by whether its tag
    // contains "Some".
    if (uuidCount > 0) {
        mlog::connectionsInfo("BluetoothLE enabled - Start Reconnect All for " + names);
        addConnectionProgress(20, translation::get(1171, "BluetoothLE enabled - Reconnect All for") + " " + names +
                                      " - " + total);
        captions();
        si.requestReconnectSomeButton(false);
        form.rideDisplay.doResizeConnectionsProgressBar = true;
        manager->refreshCache();
        manager->withLists([](TBleManagerLists& l) { l.bleDiscoveredListStep.clear(); });
        manager->fromSearch = false;
        si.inReconnectAll = true;
        // The panel is requested only outside the pre-search path.
        if (!form.preBLESearch) si.requestReconnectSomePanel(true);
        // The first discovery starts after the click has returned.
        ui::App::instance().queue([this] {
            TMyBluetoothManager* m = form.sensorIntake.bluetoothManager.get();
            if (!m) return;
            const auto list = m->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
            if (list.empty()) return;
            // The first UUID is recorded as the one being sought before its discovery starts, and
            // the BLE timer takes over from there.
            m->lastReconnectUUID = list.front();
            m->startDiscovery(list.front());
            form.lastBleTimer = core::Clock::now();
            form.lastBleTimerTick = ui::App::tickMs();
            form.sensorIntake.enableBLETimer();
        });
    } else if (strapSought) {
        mlog::connectionsInfo("ANT+ - Start Reconnect All for " + names);
        addConnectionProgress(20, translation::get(1408, "ANT+ - Reconnect All for") + " " + names + " - " + total);
        captions();
        form.rideDisplay.doResizeConnectionsProgressBar = true;
        si.requestReconnectSomePanel(true);
        // No discovery runs for ANT+ alone; only the timer is started to watch the strap search.
        form.lastBleTimer = core::Clock::now();
        form.lastBleTimerTick = ui::App::tickMs();
        si.enableBLETimer();
    } else if (some) {
        if (some->tagString.find("Some") != std::string::npos)
            setCaption(some, " " + translation::get(1172, "Reconnect Some") + " (0/0/0/0)");
        else
            setCaption(some, " " + translation::get(1168, "Reconnect All") + " (0/0/0/0)");
    }
}
