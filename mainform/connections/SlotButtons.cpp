// The slot buttons of the rider page: per-slot Search New and Reconnect, the ANT+ strap
// search, the switch of a power meter to the fitness-machine service, and the sensor
// selector that a slot's search opens first.

#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "forms/SensorSelector.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/UpdateLists.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

namespace sv = mainform::services;

// Sets the caption only when the control is a TextControl, and ignores null or other controls.
void setCaption(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Gives the "true"/"false" words used in the overwrite-check log line.
std::string flagText(bool value) { return value ? "true" : "false"; }

}  // namespace

namespace mainform {

// The ten slot buttons with what each works on.
const std::vector<SlotButtonInfo>& slotButtons() {
    using T = TDeviceType;
    // Built once on first use. Each row holds the button name, the device kind, the rider number,
    // whether the row is the second RPM set, the search target index, the sensor-selector kind and
    // the slot's label or labels. Only the power rows have a second label, and the targets match
    // the indices that addTargetUUIDs and the kCombos table expect.
    static const std::vector<SlotButtonInfo> table = {
        {"btConnectionsBPM1Reconnect", T::HEARTBEAT, 1, false, 0, 0, "lConnectionsBPM1", nullptr},
        {"btConnectionsBPM2Reconnect", T::HEARTBEAT, 2, false, 1, 0, "lConnectionsBPM2", nullptr},
        {"btConnectionsRPM1Reconnect", T::RPM, 1, false, 2, 0, "lConnectionsRPM1", nullptr},
        {"btConnectionsRPM2Reconnect", T::RPM, 2, false, 3, 0, "lConnectionsRPM2", nullptr},
        {"btConnectionsRPM1IIReconnect", T::RPM, 1, true, 10, 3, "lConnectionsRPM1II", nullptr},
        {"btConnectionsRPM2IIReconnect", T::RPM, 2, true, 11, 3, "lConnectionsRPM2II", nullptr},
        {"btConnectionsPower1Reconnect", T::POWER, 1, false, 4, 0, "lConnectionsPower1", "lConnectionsPower1II"},
        {"btConnectionsPower2Reconnect", T::POWER, 2, false, 6, 0, "lConnectionsPower2", "lConnectionsPower2II"},
        {"btConnectionsTrainer1Reconnect", T::TRAINER, 1, false, 8, 0, "lConnectionsTrainer1", nullptr},
        {"btConnectionsTrainer2Reconnect", T::TRAINER, 2, false, 9, 0, "lConnectionsTrainer2", nullptr},
    };
    return table;
}

// The main form as the sensor selector sees it.
class SensorSelectorHost : public TSensorSelectorHost {
public:
    // Holds a reference to the form, so the form must outlive this host.
    explicit SensorSelectorHost(TPedalzonF& form) : form_(form) {}
    ui::Control& root() override { return form_; }
    TMyBluetoothManager* bluetoothManager() override { return form_.sensorIntake.bluetoothManager.get(); }
    TDeviceList* deviceList() override { return form_.deviceList.get(); }
    TEnableCheckBoxList* enableCheckBoxList() override { return form_.enableCheckBoxList.get(); }
    // These overrides only forward the selector's requests to the form's connections, sensor
    // intake and shared state.
    void btConnectionsSearchNewClick(ui::Control* sender) override {
        form_.connections.btConnectionsSearchNewClick(sender);
    }
    void btConnectionsBPM1ReconnectClick(ui::Control* sender) override {
        form_.connections.btConnectionsBPM1ReconnectClick(sender);
    }
    void btConnectionsMore1Click(ui::Control* sender) override { form_.connections.btConnectionsMore1Click(sender); }
    void enableConnectionsSave() override { form_.sensorIntake.enableConnectionsSave(); }
    void enableReconnectRemoveButtons() override { form_.sensorIntake.enableReconnectRemoveButtons(); }
    void setModalResultGiven(int value) override { form_.modalResultGiven = value; }
    std::string improvedText(const std::string& text) override { return TPedalzonF::getImprovedText2(text); }

private:
    TPedalzonF& form_;
};

}  // namespace mainform

using mainform::SlotButtonInfo;

// A linear search by control name. Any control that is not one of the ten slot buttons gives null,
// which makes the slot handler ignore the click.
const SlotButtonInfo* Connections::slotButtonOf(const ui::Control* button) {
    if (!button) return nullptr;
    for (const SlotButtonInfo& b : mainform::slotButtons())
        if (button->name == b.button) return &b;
    return nullptr;
}

// A null label name, such as label2 on every non-power row, gives an empty string instead of a
// lookup.
std::string Connections::slotLabelText(const char* name) const { return name ? currentText(name) : std::string(); }

// Looks up the trainer by the identifier parsed from a slot label. It is true when that device has
// the standard trainer service, or, with orPowerFTMS, the FTMS power-read service. An empty label
// or a missing device list gives false.
bool Connections::trainerOffersFTMS(const std::string& labelText, bool onlyThisKind, bool orPowerFTMS) const {
    if (!form.deviceList || labelText.empty()) return false;
    const TDevice* d =
        form.deviceList->getDevice(TDeviceType::TRAINER, SensorIntake::parseIdentifier(labelText), onlyThisKind);
    return d && (d->hasTrainerServiceStandard || (orPowerFTMS && d->hasPowerReadServiceFTMS));
}

// Shows the auto-connect hint at most once per run. This happens only when the sender's tag equals
// the given tag, the tab control is visible, the connections tab is active and the
// HideReconnectInfo setting is off.
void Connections::showReconnectHint(ui::Control* sender, const char* tag) {
    if (!sender || sender->tagString != tag || !form.TabControl || !form.TabControl->visible ||
        hideConnectionInfoThisRun || form.configList.getBooleanValue("HideReconnectInfo", false))
        return;
    const auto* tab = form.findChildAs<ui::TabItem>("tiConnections");
    if (!tab || !tab->isActive()) return;
    // The flag is set before the question is shown, so a second click while the dialog is open
    // cannot show it again.
    hideConnectionInfoThisRun = true;
    form.showQuestion(translation::get(3135,
                                       "Hint: The connection is established automatically as soon as you select and "
                                       "start a workout.|You don't have to do this in advance via this dialog "
                                       "itself."),
                      113, 0);
}

// One handler for all ten slot buttons. It first stops any ANT+ strap search. For a heart-rate
// button it then handles the first-search dialog. Otherwise the button's tag picks the action:
// search, stop, or the per-slot reconnect.
void Connections::btConnectionsBPM1ReconnectClickImpl(ui::Control* sender) {
    const SlotButtonInfo* info = slotButtonOf(sender);
    if (!info) return;
    SensorIntake& si = form.sensorIntake;
    TMyBluetoothManager* manager = si.bluetoothManager.get();

    // 1. The hint.
    showReconnectHint(sender, "Reconnect");

    // 2. A running ANT+ strap search: any slot button stops it.
    if (antPlusSearchActivated) {
        // Any slot button ends the strap search, and the pressed button is reset to "Search New".
        antPlusSearchActivated = false;
        form.modalResultGiven = 0;
        setCaption(sender, translation::get(1164, "Search New"));
        sender->tagString = "Search New";
        sender->hint = translation::get(7235, "Search new heart rate sensor");
        si.disableBLETimer();
        si.enableReconnectRemoveButtons();
        setCaption(find("lConnectionsStatus"), translation::get(1407, "Stopped ANT+ search"));
        if (form.myConnectionsProgressHandler) form.myConnectionsProgressHandler->setValue(100);
        return;
    }

    const bool heartRate = info->kind == TDeviceType::HEARTBEAT;
    const std::string n = std::to_string(info->rider);

    // 3. A heart-rate button's first search.
    if (heartRate && sender->tagString == "Search New") {
        // Saves pending slot changes first, but only when the save button is enabled.
        if (ui::Control* save = find("btConnectionsSave"); save && save->enabled) btConnectionsSaveClick(save);
        if (form.modalResultGiven == 11) {
            mlog::connectionsInfo("startOrResetAntPlus (9)");
            si.startOrResetAntPlus();
            antPlusSearchActivated = true;
            ui::Control* bpm2 = find("btConnectionsBPM2Reconnect");
            // The strap button that asked (or, without a question, the one pressed) stays usable.
            ui::Control* asking = modalResultObject ? modalResultObject : sender;
            // The rider's other strap button is disabled so that only one strap search can be
            // stopped.
            ui::Control* other = asking == bpm2 ? find("btConnectionsBPM1Reconnect") : bpm2;
            if (other) other->enabled = false;
            for (const SlotButtonInfo& b : mainform::slotButtons())
                if (b.kind != TDeviceType::HEARTBEAT)
                    if (ui::Control* c = find(b.button)) c->enabled = false;
            for (const char* name :
                 {"btConnectionsBPM1Remove", "btConnectionsBPM2Remove", "btConnectionsRPM1Remove",
                  "btConnectionsRPM2Remove", "btConnectionsRPM1IIRemove", "btConnectionsRPM2IIRemove",
                  "btConnectionsPower1Remove", "btConnectionsPower2Remove", "btConnectionsTrainer1Remove",
                  "btConnectionsTrainer2Remove", "eConnectionsBPM1", "eConnectionsBPM2", "eConnectionsRPM1",
                  "eConnectionsRPM2", "eConnectionsRPM1II", "eConnectionsRPM2II", "eConnectionsPower1",
                  "eConnectionsPower2", "eConnectionsTrainer1", "eConnectionsTrainer2", "btConnectionsReconnectAll"})
                if (ui::Control* c = find(name)) c->enabled = false;
            // Both the pressed button and the BPM1 button switch to the stop state, so either can
            // end the strap search.
            for (ui::Control* b : {sender, find("btConnectionsBPM1Reconnect")}) {
                if (!b) continue;
                setCaption(b, translation::get(1165, "Stop Search New"));
                b->tagString = "Stop Search New";
            }
            setCaption(find("lConnectionsStatus"), translation::get(1406, "Search for ANT+ device"));
            si.enableBLETimer();
            return;
        }
        // Selector 4 opens only after the listed-devices check passes. Its FTMS flag comes from
        // this rider's trainer label, matching trainers only.
        if (form.modalResultGiven < 10) {
            if (!checkExistingDevicesBeforeSearch(sender, info->target, 51)) return;
            showSensorSelector(4, trainerOffersFTMS(slotLabelText(("lConnectionsTrainer" + n).c_str()), true, false),
                               info->rider == 1);
            return;
        }
    }

    // 4. Common preparation.
    lastConCounter = 0;
    // Same pre-search cancel as in Search New, so the slot action does not compete with a
    // background discovery.
    if (form.preBLESearch) {
        form.preBLESearch = false;
        si.disableBLETimer();
        if (manager) manager->cancelDiscovery(false);
    }
    if (ui::Control* all = find("btConnectionsReconnectAll")) all->enabled = false;

    // 5. The action by the button's state.
    const std::string tag = sender->tagString;
    // Selects the target in the search-for combo, then runs the normal Search New click with this
    // slot button as the sender.
    auto searchNewFor = [&](int target) {
        if (auto* combo = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFor"))) combo->setItemIndex(target);
        btConnectionsSearchNewClick(sender);
    };
    if (tag == "Search New") {
        if (heartRate) {
            if (form.modalResultGiven == 10) {
                searchNewFor(info->target);
            } else {
                // Rider 1 asks whether its trainer label offers the standard trainer service.
                // Rider 2 asks about the Power2 label and also accepts FTMS power.
                const bool viaFtms = info->rider == 1
                                         ? trainerOffersFTMS(slotLabelText("lConnectionsTrainer1"), true, false)
                                         : trainerOffersFTMS(slotLabelText("lConnectionsPower2"), false, true);
                showSensorSelector(5, viaFtms, info->rider == 1);
            }
        } else if (info->kind == TDeviceType::RPM) {
            // True only on a first-set RPM row whose rider's power combo text contains "RPM". For
            // example, rider 2 reads cbConnectionsPower2. Second-set rows always pass false.
            const bool flag = !info->second && [&] {
                const auto* box = dynamic_cast<const ui::TextControl*>(find("cbConnectionsPower" + n));
                return box && box->text.find("RPM") != std::string::npos;
            }();
            showSensorSelector(info->selectorKind, flag, info->rider == 1);
        } else {
            // Power and trainer slots skip the selector and search directly.
            searchNewFor(info->target);
        }
        return;
    }
    if (tag == "Stop Search New") {
        btConnectionsSearchNewClick(sender);
        return;
    }
    // Any other tag, such as "Stop Reconnect" set by startSlotReconnect, cancels discovery and
    // ends the running reconnect.
    if (tag != "Reconnect") {
        si.disableBLETimer();
        if (manager) manager->cancelDiscovery(true);
        finishConnectionsReconnect(translation::get(1184, "Stop Reconnect!"));
        return;
    }

    const std::string label = slotLabelText(info->label);
    // A heart-rate device marked to use the fitness machine gets its data through the FTMS
    // power/trainer link. It is therefore not reconnected over BLE; only its status label is
    // queued for updates.
    if (heartRate && form.deviceList) {
        const TDevice* known = form.deviceList->getDevice(TDeviceType::HEARTBEAT, label, true);
        if (known && known->useFitnessMachine) {
            mlog::connectionsInfo("Connect for BPM " + label + " via FTMS-Power/Trainer");
            if (form.updateLabelList) form.updateLabelList->addNewElement(find("lConnectionsBPM" + n + "Status"), "");
            if (ui::Control* all = find("btConnectionsReconnectAll")) all->enabled = true;
            return;
        }
    }
    // Before disconnecting, a power meter may be switched to FTMS.
    if (info->kind == TDeviceType::POWER) checkOverwriteWithFTMS(currentText(("eConnectionsPower" + n).c_str()), label);
    // A failure while disconnecting is logged and the reconnect still goes ahead.
    try {
        disconnectDevices(find(info->label));
    } catch (const std::exception& e) {
        mlog::info(std::string("disconnectDevices: ") + e.what());
    }
    // Every other slot button is disabled; this one stays usable to stop the reconnect.
    for (const SlotButtonInfo& b : mainform::slotButtons())
        if (&b != info)
            if (ui::Control* c = find(b.button)) c->enabled = false;
    startSlotReconnect(sender, *info);
}

// Builds the reconnect for one slot. It turns on Bluetooth LE, locks the search controls, queues
// the slot's label or labels and raises the matching per-kind search counter. It then appends the
// chosen service UUID and starts discovery with the first UUID as a reconnect (fromSearch false).
void Connections::startSlotReconnect(ui::Control* sender, const SlotButtonInfo& info) {
    SensorIntake& si = form.sensorIntake;
    TMyBluetoothManager* manager = si.bluetoothManager.get();
    if (!manager) return;
    // 6.1 Bluetooth LE on.
    if (!manager->enableLE() && !waitForBluetoothEnabled()) return;
    // 6.2 - 6.4
    resetSearchState(true);
    if (auto* memo = dynamic_cast<ui::Memo*>(find("mConnections"))) {
        memo->clear();
        TPedalzonF::processMessages();
        si.scrollConnectionsLog(memo);
    }
    for (const char* name : {"btConnectionsSearchNew", "cbConnectionsSearchFor"})
        if (ui::Control* c = find(name)) c->enabled = false;
    // The new tag sends the next click on this button to the stop branch of the slot handler.
    setCaption(sender, "Stop Reconnect");
    sender->tagString = "Stop Reconnect";

    // 6.5 The slot's part.
    const std::string n = std::to_string(info.rider);
    const bool rider1 = info.rider == 1;
    std::vector<ble::Uuid> uuids;
    auto reconnectList = [&](const std::string& text) {
        manager->withLists([&](TBleManagerLists& l) { l.bleReconnectList.push_back(text); });
    };
    auto selectTarget = [&](int target) {
        if (auto* combo = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFor"))) combo->setItemIndex(target);
    };
    const std::string label = slotLabelText(info.label);
    const std::string id = SensorIntake::parseIdentifier(label);
    TDeviceList* devices = form.deviceList.get();
    switch (info.kind) {
        case TDeviceType::HEARTBEAT:
            // An ANT+ strap is first handed to the ANT+ connector. Only when that is not accepted,
            // or there is no connector, does ANT+ restart with the strap search flag set. No BLE
            // UUID is added either way, so no discovery starts.
            if (label.find("ANT+") != std::string::npos) {
                TAntPlusConnector* ant = form.antPlusConnector.get();
                const bool seen = ant && (rider1 ? ant->setHRMRider1ID(label) : ant->setHRMRider2ID(label));
                if (!seen) {
                    form.rideDisplay.riderGridDisplayEnabled = true;
                    mlog::connectionsInfo(std::string("startOrResetAntPlus (") + (rider1 ? "3" : "4") + ")");
                    si.startOrResetAntPlus();
                    ++manager->searchBPMDevices;
                    if (ant) (rider1 ? ant->searchHRM1 : ant->searchHRM2) = true;
                    mlog::connectionsInfo(std::string("Start Reconnect (") + (rider1 ? "1" : "3") + ") for " + label);
                }
            } else {
                mlog::connectionsInfo(std::string("Start Reconnect (") + (rider1 ? "2" : "4") + ") for " + label);
                reconnectList(label);
                selectTarget(info.target);
                ++manager->searchBPMDevices;
                uuids.push_back(sv::heartRate());
            }
            break;
        case TDeviceType::RPM: {
            static const char* const kLogNumber[] = {"5", "6", "7", "8"};
            // The index picks the log number: first set rider 1 is 0 ("5"), first set rider 2 is 1
            // ("6"), second set rider 1 is 2 ("7") and second set rider 2 is 3 ("8").
            const int index = (info.second ? 2 : 0) + (rider1 ? 0 : 1);
            mlog::connectionsInfo(std::string("Start Reconnect (") + kLogNumber[index] + ") for " + label);
            reconnectList(label);
            selectTarget(info.target);
            // The stored device's first set sensor flag picks the service and its counter. An
            // unknown device falls back to speed/cadence.
            const TDevice* d = devices ? devices->getDevice(TDeviceType::RPM, id, false) : nullptr;
            if (d && d->isZwiftClickSensor) {
                // The comma operator raises the counter and adds the UUID in one statement.
                ++manager->searchZwiftClickDevices, uuids.push_back(sv::nordicUart());
            } else if (d && d->isTrainRedSensor) {
                ++manager->searchTrainRedDevices, uuids.push_back(sv::trainRed());
            } else if (d && d->isMoxySensor) {
                ++manager->searchMoxyDevices, uuids.push_back(sv::moxy());
            } else if (d && d->isShimanoSensor) {
                ++manager->searchShimanoDevices, uuids.push_back(sv::shimano());
            } else if (d && d->isCoreSensor) {
                ++manager->searchCoreDevices, uuids.push_back(sv::core());
            } else {
                ++manager->searchRPMDevices, uuids.push_back(sv::speedCadence());
            }
            break;
        }
        case TDeviceType::POWER: {
            // A power slot may have two labels. The log number is base, base+1 or base+2 for both,
            // first only or second only; for example, rider 2 with only the second label logs
            // "14".
            const std::string second = slotLabelText(info.label2);
            const int base = rider1 ? 9 : 12;
            std::string line;
            if (!label.empty() && !second.empty())
                line = std::to_string(base) + ") for " + label + ", " + second;
            else if (!label.empty())
                line = std::to_string(base + 1) + ") for " + label;
            else
                line = std::to_string(base + 2) + ") for " + second;
            mlog::connectionsInfo("Start Reconnect (" + line);
            if (!label.empty()) reconnectList(label);
            if (!second.empty()) reconnectList(second);
            selectTarget(info.target);
            // The device is looked up by the first label's identifier only, and it decides between
            // the FTMS and the cycling-power UUID.
            const TDevice* d = devices ? devices->getDevice(TDeviceType::POWER, id, false) : nullptr;
            if (d && d->useFitnessMachine) {
                mlog::connectionsInfo(std::string("Add PW-FTMS in Reconnect (") + (rider1 ? "1" : "2") +
                                      ") to search for");
                uuids.push_back(sv::fitnessMachine());
            } else {
                mlog::connectionsInfo(std::string("Add PW-CP in Reconnect (") + (rider1 ? "1" : "2") +
                                      ") to search for");
                uuids.push_back(sv::cyclingPower());
            }
            // Raised once per power slot, even when both labels are queued.
            ++manager->searchPowerDevices;
            break;
        }
        case TDeviceType::TRAINER: {
            mlog::connectionsInfo(std::string("Start Reconnect (") + (rider1 ? "15" : "16") + ") for " + label);
            reconnectList(label);
            selectTarget(info.target);
            // Checked in this order: Tacx, then CycleOps, then Bkool, then Wahoo, with FTMS as the
            // fallback. Bkool and Wahoo both use the cycling-power UUID.
            const TDevice* d = devices ? devices->getDevice(TDeviceType::TRAINER, id, false) : nullptr;
            if (d && d->hasTrainerServiceTacx) {
                ++manager->searchTrainerDevicesTacx, uuids.push_back(sv::tacx());
            } else if (d && d->hasTrainerServiceCycleOps) {
                ++manager->searchTrainerDevicesCycleOps, uuids.push_back(sv::cycleOps());
            } else if (d && d->hasTrainerServiceBkool) {
                mlog::connectionsInfo("Add Trainer-Bkool in Reconnect (" + n + ") to search for");
                ++manager->searchTrainerDevicesBkool, uuids.push_back(sv::cyclingPower());
            } else if (d && d->hasTrainerServiceWahoo) {
                mlog::connectionsInfo("Add Trainer-Wahoo in Reconnect (" + n + ") to search for");
                ++manager->searchTrainerDevicesWahoo, uuids.push_back(sv::cyclingPower());
            } else {
                ++manager->searchTrainerDevicesStandard, uuids.push_back(sv::fitnessMachine());
            }
            break;
        }
        default:
            break;
    }
    // Appends to the type list instead of replacing it, and clears the step list so that old
    // results do not count.
    manager->withLists([&](TBleManagerLists& l) {
        for (const ble::Uuid& u : uuids) l.bluetoothLEDeviceTypeList.push_back(u);
        l.bleDiscoveredListStep.clear();
    });
    // 6.6 - 6.7
    manager->fromSearch = false;
    if (!uuids.empty()) {
        // Only the first UUID is started and remembered as lastReconnectUUID. With an empty list,
        // as on the ANT+ path, no discovery starts, but the timer is still enabled.
        manager->lastReconnectUUID = uuids.front();
        manager->startDiscovery(uuids.front());
    }
    form.lastBleTimer = core::Clock::now();
    form.lastBleTimerTick = ui::App::tickMs();
    si.enableBLETimer();
}

// Switches a stored power device to FTMS only in one case. It must offer both CP and FTMS, not
// already use FTMS, not be forced to cycling power, and have had its RPM/balance checked with
// neither balance nor CP cadence found. The save button is then enabled so that the change can be
// stored.
void Connections::checkOverwriteWithFTMS(const std::string& deviceText, const std::string& labelText) {
    const std::string id = SensorIntake::parseIdentifier(labelText);
    mlog::connectionsInfo("Start check for overwrite: " + deviceText + "/" + id);
    // deviceText is used only in the log lines; the lookup goes by the label's identifier and
    // matches power devices only.
    TDevice* d = form.deviceList ? form.deviceList->getDevice(TDeviceType::POWER, id, true) : nullptr;
    if (!d) {
        mlog::connectionsInfo("Check for overwrite with FTMS: not found power");
        return;
    }
    mlog::connectionsInfo("Check for overwrite with FTMS: " + flagText(d->hasPowerReadServiceCP) + "/" +
                          flagText(d->hasPowerReadServiceFTMS) + " " + flagText(d->useFitnessMachine) + "/" +
                          flagText(d->forceCyclingPower) + " " + flagText(d->checkedRPMBalance) + "/" +
                          flagText(d->hasBalance) + "/" + flagText(d->hasCPRPM));
    if (d->hasPowerReadServiceCP && d->hasPowerReadServiceFTMS && !d->useFitnessMachine && !d->forceCyclingPower &&
        d->checkedRPMBalance && !d->hasBalance && !d->hasCPRPM) {
        mlog::connectionsInfo("Overwrite " + deviceText + " with FTMS");
        d->useFitnessMachine = true;
        form.sensorIntake.enableConnectionsSave();
    }
}

// Creates the selector form and its host on the first call only, embeds it in the layout and
// reuses it afterwards. Each call then configures it for the sensor type, sizes it and shows it
// over the background.
void Connections::showSensorSelector(int sensorType, bool showRPMQuestion, bool isRider1) {
    if (!sensorSelectorForm) {
        sensorSelectorHost = std::make_unique<mainform::SensorSelectorHost>(form);
        sensorSelectorForm = std::make_unique<TfSensorSelector>(mainform::formFile("SensorSelector"));
        if (sensorSelectorForm->pSensorSelector) sensorSelectorForm->pSensorSelector->visible = false;
        sensorSelectorForm->mainForm = sensorSelectorHost.get();
        if (form.layout) ui::Form::embedForm(form.layout, sensorSelectorForm.get());
    }
    TfSensorSelector& selector = *sensorSelectorForm;
    int rpmDeviceType = -1;
    // Types 0 and 3 pass the device type of the rider's other RPM slot. Type 0 (first-set rows)
    // reads the II label, and type 3 (II rows) reads the first-set label; for example, rider 2
    // with type 3 reads lConnectionsRPM2. The value stays -1 when nothing is found.
    if (sensorType == 0 || sensorType == 3) {
        const std::string other = std::string("lConnectionsRPM") + (isRider1 ? "1" : "2") + (sensorType == 0 ? "II" : "");
        const std::string id = SensorIntake::parseIdentifier(currentText(other.c_str()));
        if (const TDevice* d = form.deviceList && !id.empty() ? form.deviceList->getDevice(TDeviceType::RPM, id, true)
                                                              : nullptr)
            rpmDeviceType = d->getRPMDeviceType();
    }
    ui::Control* background = form.rBackground;
    // hide is true when there is no background or it is not visible.
    const bool hide = !background || !background->visible;
    selector.translate(sensorType, showRPMQuestion, isRider1, hide, rpmDeviceType);
    // Divides the form size by the layout scale to get unscaled sizes. A zero or negative scale,
    // or no layout, counts as 1.
    const ui::SizeF scale = form.layout ? form.layout->scale() : ui::SizeF{1, 1};
    selector.myResizeTab(form.width / (scale.width > 0 ? scale.width : 1),
                         form.height / (scale.height > 0 ? scale.height : 1));
    // The selector is moved under the background, and the connections page is hidden only while
    // that background is visible.
    if (background && selector.pSensorSelector) {
        selector.pSensorSelector->setParent(background);
        if (background->visible)
            if (ui::Control* page = find("pConnections")) page->visible = false;
    }
    form.displayBackground();
    if (selector.pSensorSelector) {
        selector.pSensorSelector->visible = true;
        selector.pSensorSelector->bringToFront();
    }
    mlog::info("showSensorSelector: done");
}

// Defined here, where the selector and host types are complete, because destroying their
// unique_ptr members needs the complete types.
Connections::~Connections() = default;
