// Manual assignment of a found device to the chosen search target: the power-slot order,
// one device per rider, then either a first-contact binding request or the device written
// into the slot's controls and saved.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/UpdateLists.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "ui/App.h"

namespace {

// Describes one search target. The row's index in kTargets is the value con.searchTarget()
// returns, and the slot switch further down uses the same index. label is the slot's identifier
// label, combo its description edit, kind the device-list type, status its status label, box its
// enable checkbox and rider is 1 or 2.
struct Target {
    const char* label;
    const char* combo;  // none for the second power slots
    TDeviceType kind;
    const char* status;
    // The two II power rows name the first power slot's checkbox, so a second power meter ticks
    // the rider's single power box.
    const char* box;
    int rider;
};

// Row order is the target numbering: 0/1 heart rate, 2/3 cadence, 4–7 power (first, II, second
// rider first, II), 8/9 trainer, 10/11 cadence II. Reordering rows breaks the index checks in
// btConnectionsSearchUseClickProc.
const Target kTargets[] = {
    {"lConnectionsBPM1", "eConnectionsBPM1", TDeviceType::HEARTBEAT, "lConnectionsBPM1Status", "cbConnectionsBPM1", 1},
    {"lConnectionsBPM2", "eConnectionsBPM2", TDeviceType::HEARTBEAT, "lConnectionsBPM2Status", "cbConnectionsBPM2", 2},
    {"lConnectionsRPM1", "eConnectionsRPM1", TDeviceType::RPM, "lConnectionsRPM1Status", "cbConnectionsRPM1", 1},
    {"lConnectionsRPM2", "eConnectionsRPM2", TDeviceType::RPM, "lConnectionsRPM2Status", "cbConnectionsRPM2", 2},
    {"lConnectionsPower1", "eConnectionsPower1", TDeviceType::POWER, "lConnectionsPower1Status", "cbConnectionsPower1", 1},
    {"lConnectionsPower1II", nullptr, TDeviceType::POWER, "lConnectionsPower1IIStatus", "cbConnectionsPower1", 1},
    {"lConnectionsPower2", "eConnectionsPower2", TDeviceType::POWER, "lConnectionsPower2Status", "cbConnectionsPower2", 2},
    {"lConnectionsPower2II", nullptr, TDeviceType::POWER, "lConnectionsPower2IIStatus", "cbConnectionsPower2", 2},
    {"lConnectionsTrainer1", "eConnectionsTrainer1", TDeviceType::TRAINER, "lConnectionsTrainer1Status",
     "cbConnectionsTrainer1", 1},
    {"lConnectionsTrainer2", "eConnectionsTrainer2", TDeviceType::TRAINER, "lConnectionsTrainer2Status",
     "cbConnectionsTrainer2", 2},
    {"lConnectionsRPM1II", "eConnectionsRPM1II", TDeviceType::RPM, "lConnectionsRPM1IIStatus", "cbConnectionsRPM1II", 1},
    {"lConnectionsRPM2II", "eConnectionsRPM2II", TDeviceType::RPM, "lConnectionsRPM2IIStatus", "cbConnectionsRPM2II", 2},
};

// Takes the sensor out of the slot in one atomic step, so no other reader picks it up afterwards.
// Notifications are only switched off for a sensor that finished initialising. An exception from
// EnableMonitorize reaches the caller.
template <class Sensor>
void releaseSlot(std::atomic<std::shared_ptr<Sensor>>& slot) {
    auto sensor = slot.exchange(nullptr);
    if (sensor && sensor->finishedInitialisation) sensor->EnableMonitorize(false);
}

// Builds the log text for a sender: "nil", the button's caption, or "TComboEdit" for any other
// control.
std::string senderText(const ui::Control* sender) {
    if (!sender) return "nil";
    if (const auto* b = dynamic_cast<const ui::Button*>(sender)) return "TCornerButton '" + b->text + "'";
    return "TComboEdit";
}

}  // namespace

// Waits for any new-device processing still running before assigning. It always passes assignOnly
// = true, so from here the binding-request branch is never taken and the device is written
// straight into the slot's controls.
void SensorIntake::btConnectionsSearchUseClick(ui::Control* sender) {
    waitForProcessNewDevice("eConnectionsSearchUse " + senderText(sender), true);
    btConnectionsSearchUseClickProc(sender, true);
}

// Selects the found device from the combo and checks it against the power-slot order and the other
// rider. It then either files a binding request or writes the device into the target slot,
// releases the old sensor and saves the connections.
void SensorIntake::btConnectionsSearchUseClickProc(ui::Control* sender, bool assignOnly) {
    form.showHourglass();
    mlog::info("btConnectionsSearchUseClickProc");
    Connections& con = form.connections;
    bool active = false;
    // Shared exit for the normal path and for an empty selection. The "Done!" progress and the
    // search restart only happen when the target rider's checkbox is ticked.
    auto finish = [&] {
        enableReconnectRemoveButtonsImpl();
        if (active) {
            con.addConnectionProgress(100, translation::get(2143, "Done!"));
            con.restartPreBLESearch("btConnectionsSearchUseClick " + senderText(sender));
        }
        enableConnectionsSave();
        form.hideHourglass();
    };
    auto* founds = form.findChildAs<ui::ComboBox>("cbConnectionsSearchFounds");
    const int target = con.searchTarget();
    // With nothing selected or a target outside the table, active is still false, so finish() only
    // re-enables the buttons and hides the hourglass.
    if (!founds || founds->itemIndex() < 0 || target < 0 || target >= static_cast<int>(std::size(kTargets))) {
        finish();
        return;
    }
    const ui::ListItem& item = founds->items[static_cast<std::size_t>(founds->itemIndex())];
    // any_cast on a pointer yields null when the item holds no TDevice*. That case returns after
    // hiding the hourglass, without calling finish().
    TDevice* const* held = std::any_cast<TDevice*>(&item.object);
    if (!held || !*held) {
        mlog::info(std::string("Don´t know why the device is not found: ") + (item.hasObject() ? "TObject" : "nil"));
        form.hideHourglass();
        return;
    }
    TDevice& device = **held;
    const std::string deviceID = device.getDeviceID();
    const std::string identifier = parseIdentifier(deviceID);
    auto contains = [&](const char* label) {
        // An empty identifier never matches, because find("") would otherwise succeed on any label
        // text.
        return con.currentText(label).find(identifier) != std::string::npos && !identifier.empty();
    };
    struct Order {
        int target;
        const char* label;
        int id;
        const char* text;
    };
    // A power slot is refused while the rider's other power slot already shows this device. For
    // example, target 5 (Power1II) with the identifier inside lConnectionsPower1 shows message
    // 2003 and returns.
    static const Order kOrder[] = {
        {5, "lConnectionsPower1", 2003, "Remove this device from Rider 1 as first power device first."},
        {7, "lConnectionsPower2", 2004, "Remove this device from Rider 2 as first power device first."},
        {4, "lConnectionsPower1II", 2005, "Remove this device from Rider 1 as second power device first."},
        {6, "lConnectionsPower2II", 2006, "Remove this device from Rider 2 as second power device first."},
    };
    for (const Order& o : kOrder)
        if (target == o.target && contains(o.label)) {
            form.showInfo(translation::get(o.id, o.text), mtError);
            form.hideHourglass();
            return;
        }
    const Target& t = kTargets[target];
    const bool forRider1 = t.rider == 1;
    // active follows the rider's own checkbox. It gates the binding request and the
    // progress/search restart in finish().
    active = con.currentChecked(forRider1 ? "cbConnectionsRider1" : "cbConnectionsRider2");
    bool switched = false;
    // switched is set by checkDeviceOfOtherRider. When it comes back true, both the binding
    // request and the direct write below are skipped.
    checkDeviceOfOtherRider(forRider1, true, false, deviceID, identifier, switched);

    bool filed = false;
    // The binding request is only filed when the device is in the manager's discovered list and
    // the rider is active. Otherwise the direct write below runs.
    if (!assignOnly && !switched && active && bluetoothManager &&
        bluetoothManager->bleDiscoveredListAllContainsKey(identifier)) {
        disableConnectionsButtons(true);
        try {
            if (form.updateLabelList) form.updateLabelList->addNewElement(form.findChild(t.label), identifier);
            // Targets 2 and 3 (RPM1, RPM2) also show that rider's RPM II row. ns is captured by
            // value because the lambda runs later on the UI thread.
            if (target == 2 || target == 3) {
                const std::string ns = target == 2 ? "1" : "2";
                ui::App::instance().synchronize([this, ns] {
                    ui::Control* box = form.findChild("cbConnectionsRPM" + ns + "II");
                    if (!box) return;
                    box->visible = true;
                    for (const std::string& name : {"eConnectionsRPM" + ns + "II", "btConnectionsRPM" + ns + "IIRemove",
                                                    "btConnectionsRPM" + ns + "IIReconnect", "lConnectionsRPM" + ns + "II",
                                                    "lConnectionsRPM" + ns + "IIStatus"})
                        if (ui::Control* c = form.findChild(name)) c->visible = box->visible;
                });
            }
            // filed is set only after the request returns. A throw anywhere in this block falls
            // through to the direct write below.
            fileDeviceRequest(identifier, deviceID, true);
            filed = true;
        } catch (const std::exception& e) {
            mlog::error(std::string("btConnectionsSearchUseClickProc: ") + e.what());
        }
    }
    if (!filed && !switched) {
        // Writes go through updateLabelList when it exists, otherwise straight into the control.
        auto queue = [this](const char* name, const std::string& text) {
            ui::Control* c = form.findChild(name);
            if (form.updateLabelList) form.updateLabelList->addNewElement(c, text);
            else mainform::setTextOf(c, text);
        };
        auto queueStatus = [this](const char* name) {
            ui::Control* c = form.findChild(name);
            if (form.updateLabelList)
                form.updateLabelList->addNewElementWithColor(c, translation::get(1178, "not connected"), model::kStyleFontColor);
            else mainform::setTextOf(c, translation::get(1178, "not connected"));
        };
        auto queueBox = [this](const char* name) {
            ui::Control* c = form.findChild(name);
            if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElement(c);
            if (c) c->enabled = true;
        };
        // Only target 5 (Power1II) shows the bare identifier; every other slot shows the full
        // device ID.
        queue(t.label, target == 5 ? identifier : deviceID);
        if (t.combo && form.deviceList)
            if (auto* combo = form.findChildAs<ui::ComboEdit>(t.combo)) {
                const std::string text = form.deviceList->getDeviceDescriptionManufacturer(t.kind, identifier, "");
                if (form.updateLabelList) form.updateLabelList->addNewElement(combo, text);
                else combo->text = text;
            }
        // Drops the slot's current sensor, matching the kTargets index, so the newly written
        // device is bound fresh.
        switch (target) {
            case 0: releaseSlot(bpm1BLEDevice); break;
            case 1: releaseSlot(bpm2BLEDevice); break;
            case 2: releaseSlot(rpm1BLEDevice); break;
            case 3: releaseSlot(rpm2BLEDevice); break;
            case 4: releaseSlot(power1BLEDevice); break;
            case 5: releaseSlot(power1IIBLEDevice); break;
            case 6: releaseSlot(power2BLEDevice); break;
            case 7: releaseSlot(power2IIBLEDevice); break;
            case 8: releaseSlot(trainer1BLEDevice); break;
            case 9: releaseSlot(trainer2BLEDevice); break;
            case 10: releaseSlot(rpm1IIBLEDevice); break;
            case 11: releaseSlot(rpm2IIBLEDevice); break;
        }
        queueStatus(t.status);
        // The RPM II boxes are ticked without firing their handlers and enabled directly, not
        // through enableCheckBoxList.
        if (target == 10 || target == 11) {
            if (auto* box = form.findChildAs<ui::CheckBox>(t.box)) {
                mainform::setCheckedQuietly(box, true);
                box->enabled = true;
            }
        } else {
            queueBox(t.box);
        }
        // The slot is saved before the trainer check, which may save again.
        con.btConnectionsSaveClick(sender);
        // A trainer (target 8 or 9) that the device list marks as reading power also fills the
        // rider's empty first power slot and saves a second time. Target 8 writes
        // lConnectionsPower1, target 9 lConnectionsPower2.
        if (target == 8 || target == 9) {
            const TDevice* trainer =
                form.deviceList ? form.deviceList->getDevice(TDeviceType::TRAINER, identifier, true) : nullptr;
            const char* powerLabel = target == 8 ? "lConnectionsPower1" : "lConnectionsPower2";
            if (trainer && (trainer->hasPowerReadService || trainer->hasPowerReadServiceFTMS) &&
                con.currentText(powerLabel).empty()) {
                queue(powerLabel, deviceID);
                queueStatus(target == 8 ? "lConnectionsPower1Status" : "lConnectionsPower2Status");
                std::string text = form.deviceList->getDeviceDescription(TDeviceType::POWER, identifier, "");
                // The power description is used when a power entry exists, otherwise the trainer's
                // manufacturer description.
                if (!form.deviceList->getDevice(TDeviceType::POWER, identifier, true))
                    text = form.deviceList->getDeviceDescriptionManufacturer(TDeviceType::TRAINER, identifier, "");
                if (auto* combo = form.findChildAs<ui::ComboEdit>(target == 8 ? "eConnectionsPower1" : "eConnectionsPower2")) {
                    if (form.updateLabelList) form.updateLabelList->addNewElement(combo, text);
                    else combo->text = text;
                }
                queueBox(target == 8 ? "cbConnectionsPower1" : "cbConnectionsPower2");
                con.btConnectionsSaveClick(sender);
            }
        }
    }
    // Reached on both the filed and the direct-write path, so the buttons and the hourglass are
    // always restored here.
    finish();
}
