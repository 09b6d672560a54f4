// Choosing a device in a slot, disconnecting slot devices and the connection report.

#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "model/RiderGrid.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

using mainform::ConnectionSlot;

namespace {

// A null control counts as not visible, so callers can pass the result of a failed lookup
// directly.
bool visibleOf(const ui::Control* c) { return c && c->visible; }

}  // namespace

// Only marks the connection settings as changed; the real work for a new selection happens in
// eConnectionsBPM1ChangeProc.
void Connections::eConnectionsBPM1Change(ui::Control*) { form.sensorIntake.enableConnectionsSave(); }

// Shared selection handler for every slot combo. It looks up the combo's row, sets the search
// target, mirrors the chosen device into the found-devices combo and hands over to the search
// "use" click. It then refills the combos and restarts the pre-search if the slot was active.
void Connections::eConnectionsBPM1ChangeProc(ui::Control* comboControl, bool fromPopup) {
    mlog::info("eConnectionsBPM1ChangeProc");
    form.sensorIntake.enableConnectionsSave();
    auto* combo = dynamic_cast<ui::ComboBox*>(comboControl);
    // Returns while the combos are being filled, so a programmatic refill does not re-enter this
    // handler; an empty selection (index -1) is ignored too.
    if (doFillConnectionCombos || !combo || combo->itemIndex() < 0) return;
    struct Entry {
        const char* combo;
        int target;
        const char* riderBox;
        const char* slotBox;
        const char* more;
    };
    // Each row gives the combo name, the item index to select in cbConnectionsSearchFor, the rider
    // and slot checkboxes, and an optional "more" button that only the trainer rows have.
    static const Entry kEntries[] = {
        {"eConnectionsBPM1", 0, "cbConnectionsRider1", "cbConnectionsBPM1", nullptr},
        {"eConnectionsBPM2", 1, "cbConnectionsRider2", "cbConnectionsBPM2", nullptr},
        {"eConnectionsRPM1", 2, "cbConnectionsRider1", "cbConnectionsRPM1", nullptr},
        {"eConnectionsRPM2", 3, "cbConnectionsRider2", "cbConnectionsRPM2", nullptr},
        {"eConnectionsPower1", 4, "cbConnectionsRider1", "cbConnectionsPower1", nullptr},
        {"eConnectionsPower2", 6, "cbConnectionsRider2", "cbConnectionsPower2", nullptr},
        {"eConnectionsTrainer1", 8, "cbConnectionsRider1", "cbConnectionsTrainer1", "btConnectionsMore1"},
        {"eConnectionsTrainer2", 9, "cbConnectionsRider2", "cbConnectionsTrainer2", "btConnectionsMore2"},
        {"eConnectionsRPM1II", 10, "cbConnectionsRider1", "cbConnectionsRPM1II", nullptr},
        {"eConnectionsRPM2II", 11, "cbConnectionsRider2", "cbConnectionsRPM2II", nullptr},
    };
    const Entry* entry = nullptr;
    // Combo names are unique, so at most one row matches; a combo not in the table leaves the
    // handler without side effects beyond the save flag.
    for (const Entry& e : kEntries)
        if (combo->name == e.combo) entry = &e;
    if (!entry) return;
    if (auto* searchFor = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFor"))) searchFor->setItemIndex(entry->target);
    // Captured before the use click and the refill run, so the restart decision reflects the ticks
    // as they were when the selection changed.
    const bool active = currentChecked(entry->riderBox) && currentChecked(entry->slotBox);
    // For trainer slots the visible "more" button is clicked first. The handler for rider 1's
    // button is used for both riders and receives the actual button.
    if (entry->more && visibleOf(find(entry->more))) btConnectionsMore1Click(find(entry->more));
    try {
        // The pointer form of std::any_cast yields nullptr for items that do not hold a TDevice*,
        // so such items are skipped; at() throws std::out_of_range, which the catch below logs.
        TDevice* const* chosen = std::any_cast<TDevice*>(&combo->items.at(combo->itemIndex()).object);
        auto* founds = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFounds"));
        if (chosen && founds) {
            for (int i = 0; i < founds->count(); ++i) {
                TDevice* const* held = std::any_cast<TDevice*>(&founds->items[i].object);
                // Devices are matched by pointer identity, and the first matching entry becomes
                // the found-devices selection.
                if (held && *held == *chosen) {
                    founds->setItemIndex(i);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("eConnectionsBPM1ChangeProc: ") + e.what());
    }
    // Must run after the found-devices combo is set, because the use click acts on that selection.
    btConnectionsSearchUseClickProc(comboControl, fromPopup);
    FillConnectionsCombos();
    // The pre-search is restarted only when both the rider box and the slot box were ticked.
    if (active) restartPreBLESearch(std::string("eConnectionsBPM1Change ") + "TComboEdit");
}

// Acts only while the reconnect-all button is tagged as running. It stops the BLE timer, leaves
// the pre-search, cancels discovery and finishes the run with the stop message.
void Connections::stopReconnectAll() {
    ui::Control* button = find("btConnectionsReconnectAll");
    if (!button || button->tagString != "Stop Reconnect All") return;
    form.sensorIntake.disableBLETimer();
    form.sensorIntake.inPreBLESearch = false;
    if (form.sensorIntake.bluetoothManager) form.sensorIntake.bluetoothManager->cancelDiscovery(true);
    finishConnectionsReconnect(translation::get(1170, "Stop Reconnect All!"));
}

// A null or unnamed label disconnects every slot. Otherwise only the slots whose label equals the
// control name are disconnected. For power slots the name is rebuilt from the rider, so
// "lConnectionsPower1" matches both power1 and power1II.
void Connections::disconnectDevicesImpl(ui::Control* label) {
    const std::string given = label ? label->name : std::string();
    // A second power slot follows its rider's first power label.
    const int count = disconnectSlots("disconnectDevices", "opqr", [&](const ConnectionSlot& s) {
        if (given.empty()) return true;
        return given == (s.kind == TDeviceType::POWER ? "lConnectionsPower" + std::to_string(s.rider) : s.label);
    });
    // The count is logged only for the disconnect-all case.
    if (given.empty() && count > 0) mlog::info("Disconnected " + std::to_string(count) + " devices.");
}

// Disconnects every occupied slot whose rider box or slot box is unticked; "klmn" tags the power
// grid log lines of this operation.
void Connections::disconnectUncheckedDevices(ui::Control*) {
    disconnectSlots("disconnectUncheckedDevices", "klmn",
                    [&](const ConnectionSlot& s) { return !currentChecked(s.riderBox) || !currentChecked(s.slotBox); });
}

// Walks the slots in a fixed order: BPM 0-1, RPM 2-5, power 6-9, trainer 10-11. Each index selects
// the slotTable() row passed to wanted, so the table needs at least 12 rows. The index plus one
// goes into the disconnect reason. Returns how many sensors were disconnected.
int Connections::disconnectSlots(const std::string& operation, const char* powerLetters,
                                 const std::function<bool(const ConnectionSlot&)>& wanted) {
    SensorIntake& si = form.sensorIntake;
    const std::vector<ConnectionSlot>& table = slotTable();
    int count = 0;
    // A rider counts as shown when either of its two panels is visible.
    auto riderVisible = [&](int rider) {
        const std::string n = std::to_string(rider);
        return visibleOf(find("pRider" + n)) || visibleOf(find("rRider" + n));
    };
    // Any rider other than 1 maps to the second grid.
    auto grid = [&](int rider) { return rider == 1 ? &form.workoutRun.riderGrid1 : &form.workoutRun.riderGrid2; };
    auto resetCell = [&](int rider, int column) {
        if (TRiderGrid* g = grid(rider)) {
            // The cell is copied, cleared to "-" and 0, and written back so its other fields are
            // kept.
            TRiderGridCell cell = g->getCell(column, 0);
            cell.textX = "-";
            cell.value = 0;
            g->setCell(column, 0, cell);
        }
    };
    // Slot i of the table when it holds a sensor and is wanted.
    auto take = [&](auto& slot, int i) {
        // The wanted predicate is asked only for occupied slots; otherwise a null pointer of the
        // slot's own type is returned.
        if (!slot.load() || !wanted(table[static_cast<std::size_t>(i)])) return decltype(slot.load()){};
        // exchange empties the slot atomically, so only the caller that receives the non-null
        // sensor stops monitoring and disconnects it.
        auto sensor = slot.exchange(nullptr);
        // Another thread may have emptied the slot between load and exchange; that case is not
        // counted.
        if (!sensor) return sensor;
        sensor->EnableMonitorize(false);
        sensor->disconnect(operation + " " + std::to_string(i + 1));
        ++count;
        return sensor;
    };
    // Power slots reset the rider's power column once both are empty.
    auto powerGrid = [&](int rider, char letter) {
        // Resets the power column only when the rider is shown and both of its power slots are
        // empty. It then also clears the RPM column if that rider's first RPM slot is empty and
        // the cell holds more than a single character, i.e. not just "-".
        auto& other1 = rider == 1 ? si.power1BLEDevice : si.power2BLEDevice;
        auto& other2 = rider == 1 ? si.power1IIBLEDevice : si.power2IIBLEDevice;
        if (!riderVisible(rider) || other1.load() || other2.load()) return;
        resetCell(rider, 0);
        if (TRiderGrid* g = grid(rider)) {
            mlog::connectionsInfo(std::string("displayRiderGridVal (") + letter + "): " + g->getCellText(0, 0));
            auto& rpm = rider == 1 ? si.rpm1BLEDevice : si.rpm2BLEDevice;
            if (!rpm.load() && g->getCellText(1, 0).size() > 1) resetCell(rider, 1);
        }
    };
    // Heart rate is column 2 of the rider's grid.
    if (take(si.bpm1BLEDevice, 0) && riderVisible(1)) resetCell(1, 2);
    if (take(si.bpm2BLEDevice, 1) && riderVisible(2)) resetCell(2, 2);
    struct Rpm {
        std::atomic<std::shared_ptr<TBluetoothLERPM>>* slot;
        int index;
        int rider;
    };
    // RPM slots clear column 1 only when the removed sensor reports itself as an RPM device.
    for (const Rpm& r : {Rpm{&si.rpm1BLEDevice, 2, 1}, Rpm{&si.rpm1IIBLEDevice, 3, 1}, Rpm{&si.rpm2BLEDevice, 4, 2},
                         Rpm{&si.rpm2IIBLEDevice, 5, 2}}) {
        auto sensor = take(*r.slot, r.index);
        if (sensor && sensor->isRPMDevice() && riderVisible(r.rider)) resetCell(r.rider, 1);
    }
    // Four power slots use the four letters of powerLetters in order, so the string must have at
    // least four characters.
    if (take(si.power1BLEDevice, 6)) powerGrid(1, powerLetters[0]);
    if (take(si.power2BLEDevice, 7)) powerGrid(2, powerLetters[1]);
    if (take(si.power1IIBLEDevice, 8)) powerGrid(1, powerLetters[2]);
    if (take(si.power2IIBLEDevice, 9)) powerGrid(2, powerLetters[3]);
    // Trainers are disconnected without touching the grids.
    take(si.trainer1BLEDevice, 10);
    take(si.trainer2BLEDevice, 11);
    return count;
}

// Lists the sensors that sit in a slot but have not finished initialisation, shows one message for
// them and returns their comma-separated names with a type suffix.
std::string Connections::reportUnconnectedDevices() {
    SensorIntake& si = form.sensorIntake;
    TMyBluetoothManager* manager = si.bluetoothManager.get();
    std::string names;
    std::vector<std::string> hints;
    bool error = false;
    bool readOnly = false;
    // A manual cancel in the manager suppresses both the power-cycle hints and the error dialog.
    const bool cancelled = manager && manager->cancelledManual;
    auto consider = [&](const std::shared_ptr<TMyBluetoothLE>& sensor, const char* suffix, bool trainerReadOnly) {
        // Empty slots and fully initialised sensors are ignored.
        if (!sensor || sensor->finishedInitialisation) return;
        // A trainer without a write service during a run is reported as read-only instead of as an
        // error.
        if (trainerReadOnly) {
            readOnly = true;
        } else {
            error = true;
            if (!cancelled && !sensor->isPaired())
                hints.push_back(translation::get(2009, "Please remove this device from power supply for a short time, "
                                                       "plug it and try it again:") +
                                " " + sensor->getDeviceName());
        }
        const std::string name = sensor->getDeviceName();
        // A name already contained in the list, even as part of a longer name, is not added again;
        // the error flags and hints above were still set.
        if (names.find(name) != std::string::npos) return;
        if (!names.empty()) names += ", ";
        names += name + suffix;
    };
    // The order trainers, power, RPM, BPM decides the order of the names.
    for (auto* slot : {&si.trainer1BLEDevice, &si.trainer2BLEDevice}) {
        auto trainer = slot->load();
        consider(trainer, " (TRAINER)", trainer && trainer->noWriteServiceFound && form.runDisplay);
    }
    for (auto* slot : {&si.power1BLEDevice, &si.power2BLEDevice, &si.power1IIBLEDevice, &si.power2IIBLEDevice})
        consider(slot->load(), " (POWER)", false);
    for (auto* slot : {&si.rpm1BLEDevice, &si.rpm2BLEDevice, &si.rpm1IIBLEDevice, &si.rpm2IIBLEDevice})
        consider(slot->load(), " (RPM/SPEED)", false);
    for (auto* slot : {&si.bpm1BLEDevice, &si.bpm2BLEDevice}) consider(slot->load(), " (BPM)", false);
    auto joinedHints = [&] {
        std::string text;
        for (const std::string& h : hints) text += (text.empty() ? "" : "\n") + h;
        return text;
    };
    // The read-only message takes precedence over the error message, and neither is shown while
    // the app is closing.
    if (readOnly && !form.willCloseApp) {
        std::string message = translation::get(2588,
                                               "Unfortunately, the device is not controllable, but can only be "
                                               "read.|Therefore, please only tick the treadmill (read) line:") +
                              " " + names;
        mlog::connectionsInfo(message);
        if (!hints.empty()) message += "\n\n" + joinedHints();
        form.showInfo(message, mtError);
    } else if (error && !cancelled && !form.willCloseApp) {
        mlog::connectionsInfo("Can´t connect to all devices: " + names);
        // A race goes on: only the Reconnect Some panel is offered.
        if (!form.groupRemote.eventRaceCode.empty()) {
            form.sensorIntake.requestReconnectSomePanel(true);
            return names;
        }
        std::string message = translation::get(2093, "Can´t connect all devices:") + names;
        if (!hints.empty()) message += "\n\n" + joinedHints();
        form.showInfo2(message, mtError, 1);
    }
    return names;
}
