// Search New: one new Bluetooth LE device of one kind for one slot.

#include <chrono>
#include <thread>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothLE.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

using namespace mainform;

// The ten per-slot remove buttons, listed in the same slot order as kSlotSearchButtons.
// startSearch disables every one that exists so that no slot can be changed while a search runs.
const char* const kSlotRemoveButtons[] = {
    "btConnectionsBPM1Remove",    "btConnectionsBPM2Remove",    "btConnectionsRPM1Remove",
    "btConnectionsRPM2Remove",    "btConnectionsRPM1IIRemove",  "btConnectionsRPM2IIRemove",
    "btConnectionsPower1Remove",  "btConnectionsPower2Remove",  "btConnectionsTrainer1Remove",
    "btConnectionsTrainer2Remove"};

// The ten per-slot search buttons. In startSearch, the one whose name equals the target's button
// becomes the stop button and the others are disabled. In stopSearch the list decides whether the
// sender was a slot button.
const char* const kSlotSearchButtons[] = {
    "btConnectionsBPM1Reconnect",   "btConnectionsBPM2Reconnect",   "btConnectionsRPM1Reconnect",
    "btConnectionsRPM2Reconnect",   "btConnectionsRPM1IIReconnect", "btConnectionsRPM2IIReconnect",
    "btConnectionsPower1Reconnect", "btConnectionsPower2Reconnect", "btConnectionsTrainer1Reconnect",
    "btConnectionsTrainer2Reconnect"};

// Sets the caption only when the control is a TextControl. A null pointer or any other control
// type is left unchanged without error.
void setCaption(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Gives the "true"/"false" words used inside the connections log lines.
std::string flagText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Toggles the search by the main button's tagString: "Search New" starts a search and any other
// tag stops it. Before either, a pending pre-search is cancelled. A control-key click only refills
// the found-devices combo.
void Connections::btConnectionsSearchNewClickImpl(ui::Control* sender) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager) return;
    // Stops the background pre-search timer and its discovery so that it cannot run alongside the
    // discovery that startSearch or stopSearch is about to drive.
    if (form.preBLESearch) {
        form.preBLESearch = false;
        form.sensorIntake.disableBLETimer();
        manager->cancelDiscovery(false);
    }
    // A Ctrl-click neither starts nor stops anything; it only refreshes the list of devices found
    // so far.
    if (TPedalzonF::isControlKeyPressed()) {
        fillSearchFoundsCombo();
        return;
    }
    const int target = searchTarget();
    // searchTarget() indexes searchTargets() in both startSearch and stopSearch, so an index
    // outside the table ends the click here.
    if (target < 0 || target >= static_cast<int>(searchTargets().size())) return;
    ui::Control* main = find("btConnectionsSearchNew");
    // A missing main button also falls through to stopSearch, because only an existing button
    // tagged "Search New" counts as idle.
    if (main && main->tagString == "Search New")
        startSearch(sender, target);
    else
        stopSearch(sender, target);
}

// Starts a search for one target. It may first ask about devices already listed, then switches
// Bluetooth LE on and locks the other slot controls. It then picks and starts the service UUIDs
// and finally turns on the BLE timer.
void Connections::startSearch(ui::Control* sender, int target) {
    TMyBluetoothManager& manager = *form.sensorIntake.bluetoothManager;
    // Passes 26 as the question id. When the question is shown, the method returns false and the
    // search starts only after the answer.
    if (!checkExistingDevicesBeforeSearch(sender, target, 26)) return;
    // A failed enable is retried for up to about ten seconds before the user is told to enable
    // Bluetooth.
    if (!manager.enableLE() && !waitForBluetoothEnabled()) return;
    if (ui::Control* c = find("cbConnectionsSearchFor")) c->enabled = false;
    // Empties the per-step discovery list so that results from an earlier search do not carry
    // over.
    manager.withLists([](TBleManagerLists& l) { l.bleDiscoveredListStep.clear(); });
    // addTargetUUIDs starts discovery with the entry at this index, so resetting it to 0 makes the
    // first UUID of the new list go first.
    manager.searchBluetoothLEDeviceTypeIndex = 0;

    const SearchTarget& t = searchTargets()[target];
    for (const char* name : kSlotSearchButtons) {
        ui::Control* button = find(name);
        if (!button) continue;
        // Compares by content because t.button and name are separate C strings that need not share
        // an address.
        if (std::string_view(name) == t.button) {
            setCaption(button, translation::get(1165, "Stop Search New"));
            button->tagString = "Stop Search New";
            button->hint = translation::get(t.hintId, "Stop the search for a new device");
        } else {
            button->enabled = false;
        }
    }
    for (const char* name : kSlotRemoveButtons)
        if (ui::Control* c = find(name)) c->enabled = false;
    if (ui::Control* c = find("btConnectionsReconnectAll")) c->enabled = false;

    // A full reset also forgets which services were discovered and which devices were skipped in
    // the last search.
    resetSearchState(true);
    if (auto* memo = dynamic_cast<ui::Memo*>(find("mConnections"))) {
        memo->clear();
        // Lets the cleared memo repaint before the log is scrolled.
        TPedalzonF::processMessages();
        form.sensorIntake.scrollConnectionsLog(memo);
    }
    mlog::connectionsInfo("BluetoothLE enabled - Start Search");
    // Marks the coming discovery as a search. startSlotReconnect sets this to false for a
    // reconnect.
    manager.fromSearch = true;
    if (form.myConnectionsProgressHandler) form.myConnectionsProgressHandler->setValue(0);

    // The discovery starts here, before the main caption changes and before the timer is enabled.
    addTargetUUIDs(target);

    if (ui::Control* main = find("btConnectionsSearchNew")) {
        setCaption(main, translation::get(1165, "Stop Search New"));
        main->tagString = "Stop Search New";
    }
    // Records the start time in both clocks just before the BLE timer is enabled, so the timer
    // measures from this moment.
    form.lastBleTimer = core::Clock::now();
    form.lastBleTimerTick = ui::App::tickMs();
    form.sensorIntake.enableBLETimer();
}

// Chooses the service UUIDs for a target. Targets 0–1 are heart rate; 2, 3, 10 and 11 are one
// sensor family chosen by flags; 4–7 are power; any other target is a trainer. It stores the list
// in the manager and starts discovery with the entry at searchBluetoothLEDeviceTypeIndex.
void Connections::addTargetUUIDs(int target) {
    TMyBluetoothManager& m = *form.sensorIntake.bluetoothManager;
    namespace sv = mainform::services;
    std::vector<ble::Uuid> uuids;
    std::string kindText;
    if (target == 0 || target == 1) {
        uuids.push_back(sv::heartRate());
        mlog::connectionsInfo("Discover HR-Service-Devices");
        kindText = translation::get(1162, "Heartbeat (BPM)");
    } else if (target == 2 || target == 3 || target == 10 || target == 11) {
        // Only the first set flag counts, in this order: Zwift Click, then TrainRed/Moxy, then
        // Shimano, then Core, with speed/cadence as the fallback. TrainRed and Moxy are the one
        // pair that can add two UUIDs together.
        if (m.searchZwiftClick) {
            uuids.push_back(sv::nordicUart());
            mlog::connectionsInfo("Discover ZwiftClick-Service-Devices");
            kindText = translation::get(1803, "Zwift Click");
        } else if (m.searchTrainRed || m.searchMoxy) {
            if (m.searchTrainRed) uuids.push_back(sv::trainRed());
            if (m.searchMoxy) uuids.push_back(sv::moxy());
            mlog::connectionsInfo("Discover SmO²-Service-Devices (" + flagText(m.searchTrainRed) + "/" +
                                  flagText(m.searchMoxy) + ")");
            kindText = translation::get(1807, "Muscle Oxygen Sensor");
        } else if (m.searchShimano) {
            uuids.push_back(sv::shimano());
            mlog::connectionsInfo("Discover Shimano-Service-Devices");
            kindText = translation::get(1792, "Shimano Di2");
        } else if (m.searchCore) {
            uuids.push_back(sv::core());
            mlog::connectionsInfo("Discover Core-Service-Devices");
            kindText = translation::get(1736, "Core Body Temperature");
        } else {
            uuids.push_back(sv::speedCadence());
            mlog::connectionsInfo("Discover RPM-Service-Devices");
            kindText = translation::get(1163, "Cadence/Speed");
        }
    } else if (target >= 4 && target <= 7) {
        // The forced flags are written back into the manager, so they stay set for later searches.
        if (!m.searchFitnessMachinePowerMeter && !m.searchCyclingPWPowerMeter) {
            // No flag gives no UUID: seek what the selector's "all" choice seeks.
            m.searchFitnessMachinePowerMeter = true;
            m.searchCyclingPWPowerMeter = true;
            mlog::connectionsInfo("SearchNew: no service flags set, search all");
        }
        if (m.searchFitnessMachinePowerMeter) {
            uuids.push_back(sv::fitnessMachine());
            mlog::connectionsInfo("Add PW-FTMS in SearchNew to search for");
        }
        if (m.searchCyclingPWPowerMeter) {
            uuids.push_back(sv::cyclingPower());
            mlog::connectionsInfo("Add PW-CP in SearchNew to search for");
        }
        // The log line names treadmill or power, with the FTMS/CP flags that are in effect after
        // the default above.
        mlog::connectionsInfo(std::string(m.searchTreadmill ? "Discover Treadmill-PW-Service-Devices ("
                                                             : "Discover PW-Service-Devices (") +
                              flagText(m.searchFitnessMachinePowerMeter) + "/" +
                              flagText(m.searchCyclingPWPowerMeter) + ")");
        kindText = m.searchTreadmill ? translation::get(1778, "Treadmill") : translation::get(1161, "Power (Watt)");
    } else {
        // A Wahoo trainer search uses only the cycling-power UUID, and the FTMS and other-trainer
        // flags are not looked at.
        if (m.searchWahooTrainer) {
            uuids.push_back(sv::cyclingPower());
            mlog::info("Search for Trainer Wahoo");
        } else {
            // Same rule as for power: with neither flag set, both are turned on and kept.
            if (!m.searchFTMSTrainer && !m.searchOtherTrainer) {
                m.searchFTMSTrainer = true;
                m.searchOtherTrainer = true;
                mlog::connectionsInfo("SearchNew: no service flags set, search all");
            }
            if (m.searchFTMSTrainer) uuids.push_back(sv::fitnessMachine());
            // The other-trainer choice adds two UUIDs, so with both flags set the list holds three
            // entries: FTMS, Tacx and CycleOps.
            if (m.searchOtherTrainer) {
                uuids.push_back(sv::tacx());
                uuids.push_back(sv::cycleOps());
            }
            mlog::info(m.searchTreadmill ? "Search for Thredmill (FTMS)"
                                         : "Search for Trainer Elite/Tacx/CycleOps/Saris/BKool/...");
        }
        mlog::connectionsInfo("Discover TRAINER-Service-Devices");
        kindText = m.searchTreadmill ? translation::get(1778, "Treadmill") : translation::get(1159, "Trainer (Bike)");
    }
    // Replaces the whole type list, unlike startSlotReconnect, which appends to it.
    m.withLists([&](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = uuids; });
    const int index = m.searchBluetoothLEDeviceTypeIndex;
    // Only the single UUID at the current index is started. For example, after startSearch set the
    // index to 0, a power list of [FTMS, CP] starts with FTMS.
    if (index >= 0 && index < static_cast<int>(uuids.size())) m.startDiscovery(uuids[index]);
    // Moves the connections progress to 10 and names the kind being sought.
    addConnectionProgress(10, translation::get(2140, "BluetoothLE enabled - Search") + " " + kindText);
}

// Ends a running search. It turns off the timer, clears the device request, cancels discovery and
// restores the buttons and captions. When the stop did not come from a slot button, it also
// selects the last found device in the target's combo.
void Connections::stopSearch(ui::Control* sender, int target) {
    TMyBluetoothManager& manager = *form.sensorIntake.bluetoothManager;
    form.sensorIntake.disableBLETimer();
    form.sensorIntake.clearDeviceRequest();
    // Clears the stored dialog answer, which the slot-button handler checks for the values 10 and
    // 11 and for anything below 10.
    form.modalResultGiven = 0;
    manager.fromSearch = true;
    manager.cancelDiscovery(false);
    form.sensorIntake.enableReconnectRemoveButtons();
    if (ui::Control* main = find("btConnectionsSearchNew")) {
        setCaption(main, translation::get(1164, "Search New"));
        main->tagString = "Search New";
    }
    if (ui::Control* c = find("cbConnectionsSearchFor")) c->enabled = true;
    // Restores caption, tag and hint only when the sender is a CornerButton.
    resetSlotSearchButton(sender);
    mlog::connectionsInfo("Stop Search");
    addConnectionProgress(100, translation::get(1287, "Stop Search"));
    TPedalzonF::processMessages();
    // Refills the slot combos so that devices found during the search appear before one is picked
    // below.
    FillConnectionsCombos();

    // A stop from a slot button ends here; only the main Search New button goes on to auto-select
    // a device.
    bool slotButton = false;
    for (const char* name : kSlotSearchButtons)
        if (sender && sender->name == name) slotButton = true;
    if (slotButton) return;
    const SearchTarget& t = searchTargets()[target];
    if (!t.combo) return;
    ui::Control* combo = find(t.combo);
    // The change handler runs only when a device was actually selected.
    if (selectFoundDeviceInSlotCombo(combo)) eConnectionsBPM1ChangeProc(combo, false);
}

// Returns true when the search may go ahead now. Each target is checked at most once, tracked by
// space-bounded marks in checkedNewBLE: target 1 adds " 1 ", which cannot match inside " 11 ".
// When devices are already listed, it asks the user and returns false.
bool Connections::checkExistingDevicesBeforeSearch(ui::Control* sender, int target, int followUp) {
    const std::string mark = " " + std::to_string(target) + " ";
    if (checkedNewBLE.find(mark) != std::string::npos) return true;
    checkedNewBLE += mark;
    // A nonzero searchNewQuestion means the question was already answered; it is consumed and the
    // search proceeds.
    if (searchNewQuestion != 0) {
        searchNewQuestion = 0;
        return true;
    }
    // Indexed directly by target with no range check. Targets 4/5 map to Power1, 6/7 to Power2,
    // 8/9 to the trainers and 10/11 to the second RPM set, so target must stay below 12.
    static const char* const kCombos[] = {"eConnectionsBPM1",   "eConnectionsBPM2",     "eConnectionsRPM1",
                                          "eConnectionsRPM2",   "eConnectionsPower1",   "eConnectionsPower1",
                                          "eConnectionsPower2", "eConnectionsPower2",   "eConnectionsTrainer1",
                                          "eConnectionsTrainer2", "eConnectionsRPM1II", "eConnectionsRPM2II"};
    std::string devices;
    // Heart-rate targets 0 and 1 are checked only on the slot-button path (followUp 51). With 26
    // from startSearch they never ask.
    if ((target > 1 || followUp == 51)) {
        if (const auto* combo = dynamic_cast<const ui::ComboBox*>(find(kCombos[target]))) {
            for (const ui::ListItem& item : combo->items) {
                if (!devices.empty()) devices += "\n";
                devices += item.text;
            }
        }
    }
    // No listed devices, or no combo at all, lets the search start.
    if (devices.empty()) return true;
    mlog::info("ModalResultObject (20)");
    modalResultObject = sender;
    // Takes the first listed device and cuts it before any '[' with the spaces trimmed. For
    // example, "HRM 1 [A1]" becomes "HRM 1", which travels in the dialog's context.
    std::string first = devices.substr(0, devices.find('\n'));
    if (const auto bracket = first.find('['); bracket != std::string::npos) {
        first = first.substr(0, bracket);
        while (!first.empty() && first.back() == ' ') first.pop_back();
        while (!first.empty() && first.front() == ' ') first.erase(0, 1);
    }
    // The same followUp id serves as both dialog ids. The caller stops because of the false return
    // and continues only when the answer arrives.
    form.showQuestion(translation::get(3026,
                                       "Instead of searching for a new device, you can choose one of the following "
                                       "devices in the list left beside the \"New search\"-button:") +
                          "\n" + devices + "\n\n" + translation::get(3027, "Should I start a new search anyway?"),
                      followUp, followUp, TModalContext{sender, first});
    return false;
}

// Polls enableLE once a second for at most 10 tries, through the bluetoothWait hook when one is
// set and a thread sleep otherwise. With a null manager the loop is skipped and the error is shown
// at once.
bool Connections::waitForBluetoothEnabled() {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    for (int i = 0; i < 10 && manager; ++i) {
        if (bluetoothWait)
            bluetoothWait(1000);
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (manager->enableLE()) return true;
    }
    form.showInfo(translation::get(2039, "You have to enable Bluetooth in OS first."), mtError);
    return false;
}

// Puts a slot search button back to "Search New" with its slot's hint. A sender that is not a
// CornerButton is left alone, and a name outside these groups keeps its old hint.
void Connections::resetSlotSearchButton(ui::Control* sender) {
    auto* button = dynamic_cast<ui::CornerButton*>(sender);
    if (!button) return;
    button->setText(translation::get(1164, "Search New"));
    button->tagString = "Search New";
    const std::string& n = button->name;
    if (n == "btConnectionsTrainer1Reconnect" || n == "btConnectionsTrainer2Reconnect")
        button->hint = translation::get(7232, "Search a new smart turbo trainer/indoor trainer");
    else if (n == "btConnectionsPower1Reconnect" || n == "btConnectionsPower2Reconnect")
        button->hint = translation::get(7233,
                                        "Search for a new powermeter (this can be also a non smart turbo traineras "
                                        "Elite Turno or Elite Turbo Muin)");
    else if (n == "btConnectionsBPM1Reconnect" || n == "btConnectionsBPM2Reconnect")
        button->hint = translation::get(7235, "Search for a new heart rate sensor");
    else if (n == "btConnectionsRPM1Reconnect" || n == "btConnectionsRPM2Reconnect" ||
             n == "btConnectionsRPM1IIReconnect" || n == "btConnectionsRPM2IIReconnect")
        button->hint = translation::get(7234, "Search for a new cadence/speed sensor");
}

// Selects the newest (last) entry; with one item, index 0 is that item. An empty or non-ComboBox
// control returns false, so no change handler runs.
bool Connections::selectFoundDeviceInSlotCombo(ui::Control* combo) {
    auto* box = dynamic_cast<ui::ComboBox*>(combo);
    if (!box || box->count() == 0) return false;
    const int index = box->count() == 1 ? 0 : box->count() - 1;
    if (auto* edit = dynamic_cast<ui::ComboEdit*>(box))
        edit->selectItem(index);
    else
        box->setItemIndex(index);
    return true;
}

// The search and update counters are always reset. A full reset also clears the discovered service
// ids and the list of devices skipped in this search.
void Connections::resetSearchState(bool full) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager) return;
    manager->resetSearchNumbers();
    manager->resetUpdateNumbers();
    if (full) {
        servicesDiscoveredIds.clear();
        manager->withLists([](TBleManagerLists& l) { l.skippedInThisSearch.clear(); });
    }
}

// Cycles the discovery time upward in 1000 ms steps. Going past 20000 wraps to 4000; for example,
// 20000 becomes 21000 and then 4000.
void Connections::lConnectionsDiscoveryMsClick(ui::Control*) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager) return;
    manager->discoveryMs += 1000;
    if (manager->discoveryMs > 20000) manager->discoveryMs = 4000;
}

// Cycles the wait time in 200 ms steps from 200 up to 5000. The step after 5000 is 5200, which
// wraps back to 200.
void Connections::lConnectionsDiscoveryMsWaitClick(ui::Control*) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager) return;
    manager->discoveryMsWait += 200;
    if (manager->discoveryMsWait > 5000) manager->discoveryMsWait = 200;
}
