// The slot operations: one found device bound to one slot (binding thread).

#include <cctype>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "online/GroupSessionInfo.h"
#include <chrono>
#include <thread>
#include "mainform/intake/SensorIntake.h"
#include "mainform/intake/Slots.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

namespace sv = mainform::services;
using binding::n;

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Same unsigned-char cast as upper, for tolower.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}


// Step 1: the slot label's entry leaves the update-connect list.
void takeUpdateEntry(TMyBluetoothManager* m, const std::string& label, TMyBluetoothManager::Counter& counter) {
    // Without a manager or with an empty label there is nothing to remove and the counter is left
    // alone.
    if (!m || label.empty()) return;
    // Only the first matching entry is erased. The counter is decremented only when an entry was
    // actually found, so a label missing from the list leaves the count unchanged.
    const bool removed = m->withLists([&](TBleManagerLists& l) {
        for (auto it = l.bleUpdateConnectList.begin(); it != l.bleUpdateConnectList.end(); ++it)
            if (*it == label) {
                l.bleUpdateConnectList.erase(it);
                return true;
            }
        return false;
    });
    if (removed) --counter;
}

// Step 2: notifications off, then the slot cleared; the object dies with its last copy.
template <class T>
void releaseSlot(std::atomic<std::shared_ptr<T>>& slot) {
    // exchange empties the slot before notifications are switched off, so other threads stop
    // seeing the old sensor first.
    if (const auto old = slot.exchange(nullptr)) {
        if (old->finishedInitialisation) {
            try {
                // An exception here is logged and swallowed, so a failing old sensor does not stop
                // the new binding.
                old->EnableMonitorize(false);
            } catch (const std::exception& e) {
                mlog::connectionsError(std::string("EnableMonitorize(false): ") + e.what());
            }
        }
    }
}

// Counter down; at 0 or less the UUID leaves the filter with its log line.
void countFound(TMyBluetoothManager* m, TMyBluetoothManager::Counter& counter, const ble::Uuid& uuid,
                const std::string& logStart) {
    if (!m) return;
    // The counter is decremented before the test. With 2, it becomes 1 and the UUID stays; with 1,
    // it becomes 0 and the UUID leaves the discovery filter. The log shows how many device types
    // remain.
    if (--counter > 0) return;
    m->removeDiscoverDeviceType(uuid);
    const auto left = m->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList.size(); });
    mlog::connectionsInfo(logStart + std::to_string(left) + ")");
}

}  // namespace

// ---- Shared steps

namespace {

// Helpers for one binding call, sharing the form and the manager pointer (which may be null in
// ready).
struct Ops {
    TPedalzonF& form;
    TMyBluetoothManager* m;

    void progress(int step, const std::string& text) { form.connections.addConnectionProgress(step, text); }
    // Progress stays at 10 while searches remain and jumps to 100 when none are left, so the bar
    // only completes after the last device.
    void ready(const std::string& text) { progress(m && m->remainSearchNumber() > 0 ? 10 : 100, text); }
    void requestStep(const TMyBluetoothLE& sensor) {
        progress(10, translation::get(2138, "Request services for") + " " + sensor.getDeviceName());
    }
    // Step 8 without fromSearch: the slot's combo, box and Save Connections.
    void saveAssignment(TDeviceType kind, const std::string& identifier, const std::string& display,
                        const std::string& combo, const std::string& box) {
        // The combo text is only written when a combo name is given and a device list exists. The
        // checkbox and the save always happen, and the save runs on the UI thread with a null
        // sender.
        if (!combo.empty() && form.deviceList)
            binding::queueText(form, combo,
                               form.deviceList->getDeviceDescriptionManufacturer(kind, identifier, display));
        binding::queueChecked(form, box, true);
        binding::onUi([this] { form.connections.btConnectionsSaveClick(nullptr); });
    }
    // number only identifies the slot in the log. An empty status skips the "Can´t connect" text,
    // and ready() still reports errorText.
    void failed(int number, const std::string& name, const std::exception& e, const std::string& status,
                const std::string& errorText) {
        mlog::connectionsError("Can´t connect to (" + std::to_string(number) + ") " + name + ": " + e.what());
        if (!status.empty()) binding::queueText(form, status, "Can´t connect");
        ready(errorText);
    }
};

// The rider's typeStr read on the UI thread (the binding never dereferences a rider).
std::string riderTypeStr(TPedalzonF& form, int rider) {
    // Stays empty when the rider object is missing, and callers treat empty as "no sport type".
    std::string type;
    binding::onUi([&] {
        if (const TRider* r = rider == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2) type = r->typeStr;
    });
    return type;
}

}  // namespace

// Returns empty when there is no manager, a manual cancel, or a sensor that did initialise. During
// a Wahoo search it flags a repeated search and reports progress. Otherwise an unpaired sensor
// yields a power-cycle hint. The trainer binding ignores the returned text.
std::string SensorIntake::showWrongWahooDevice(TMyBluetoothLE& sensor, bool wahooSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m || m->cancelledManual || sensor.finishedInitialisation) return {};
    if (wahooSearch) {
        const std::string text = translation::get(2144, "I recognized the wrong ble-device as Wahoo-Trainer (") +
                                 sensor.getDeviceName() + translation::get(2145, "). Please process searching.");
        mlog::connectionsInfo(text);
        form.connections.addConnectionProgress(10, text);
        m->repeatSearchWahooTrainer = true;
        return text;
    }
    if (!sensor.isPaired())
        return translation::get(2009, "Please remove this device from power supply for a short time, plug it and "
                                      "try it again:") +
               " " + sensor.getDeviceName();
    return {};
}

// ---- Trainer

bool SensorIntake::newTrainer1Device(const std::string& name, const std::string& id, bool fromSearch) {
    return newTrainerDevice(1, name, id, fromSearch);
}
bool SensorIntake::newTrainer2Device(const std::string& name, const std::string& id, bool fromSearch) {
    return newTrainerDevice(2, name, id, fromSearch);
}

// Frees the update entry and the old sensor, picks the provider and stores the new trainer in the
// slot. It then requests services and, on success, updates labels, search counters or the saved
// assignment. It returns true only when the trainer finished initialising.
bool SensorIntake::newTrainerDevice(int rider, const std::string& name, const std::string& identifier,
                                    bool fromSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return false;
    Ops ops{form, m};
    const std::string r = n(rider);
    auto& slot = rider == 1 ? trainer1BLEDevice : trainer2BLEDevice;
    // The label text is read before the slot is released, because it is the key in the
    // update-connect list.
    takeUpdateEntry(m, binding::text(form, "lConnectionsTrainer" + r), m->updateConnectTrainerDevices);
    releaseSlot(slot);
    mlog::connectionsInfo(rider == 1 ? "new Trainer1 Device " + name + "|" + identifier
                                     : "new Trainer2 Device " + name);
    // A Wahoo search forces WAHOO. Otherwise Tacx wins first. Rider 1 prefers CycleOps and Bkool
    // over Wahoo, while rider 2 checks Wahoo before them. For example, a device with both Wahoo
    // and Bkool services becomes BKOOL for rider 1 and WAHOO for rider 2.
    TProvider provider = TProvider::STANDARD;
    if (m->searchWahooTrainer) {
        provider = TProvider::WAHOO;
    } else if (form.deviceList) {
        const TDeviceList& dl = *form.deviceList;
        if (dl.hasTrainerServiceTacx(identifier)) provider = TProvider::TACX;
        else if (rider == 1 && dl.hasTrainerServiceCycleOps(identifier)) provider = TProvider::CYCLEOPS;
        else if (rider == 1 && dl.hasTrainerServiceBkool(identifier)) provider = TProvider::BKOOL;
        else if (dl.hasTrainerServiceWahoo(identifier)) provider = TProvider::WAHOO;
        else if (rider == 2 && dl.hasTrainerServiceCycleOps(identifier)) provider = TProvider::CYCLEOPS;
        else if (rider == 2 && dl.hasTrainerServiceBkool(identifier)) provider = TProvider::BKOOL;
    }
    // The counting switch below uses this choice, not trainer->provider.
    const TProvider chosen = provider;
    ui::Control* status = binding::control(form, "lConnectionsTrainer" + r + "Status");
    std::shared_ptr<TBluetoothLETrainer> trainer;
    const auto power = (rider == 1 ? power1BLEDevice : power2BLEDevice).load();
    // A Wahoo trainer whose identifier contains that of the rider's initialised power meter is
    // built on that meter.
    if (provider == TProvider::WAHOO && power && power->finishedInitialisation &&
        identifier.find(power->getIdentifier()) != std::string::npos)
        trainer = std::make_shared<TBluetoothLETrainer>(m, identifier, *power, status, form.bleForm.get(), provider);
    else
        trainer = std::make_shared<TBluetoothLETrainer>(m, identifier, status, form.bleForm.get(), provider);
    // The trainer is visible in the slot while it binds. The catch and the manual-failure path
    // clear the slot again.
    slot.store(trainer);
    try {
        // Heart rate from the machine.
        const std::string trainerId = parseIdentifier(binding::text(form, "lConnectionsTrainer" + r));
        const std::string bpmId = parseIdentifier(binding::text(form, "lConnectionsBPM" + r));
        const std::string powerId = parseIdentifier(binding::text(form, "lConnectionsPower" + r));
        bool useFTMSBPM = false;
        // Heart rate comes from the machine only when the trainer and heart-rate labels name the
        // same device, the trainer has the standard trainer service, and the strap entry uses the
        // fitness machine. A power meter on the same device that also uses the fitness machine
        // blocks it.
        if (form.deviceList && !trainerId.empty() && trainerId == bpmId) {
            const auto known = form.deviceList->getDeviceCopy(TDeviceType::TRAINER, trainerId, true);
            const auto strap = form.deviceList->getDeviceCopy(TDeviceType::HEARTBEAT, bpmId, true);
            const auto meter = powerId == trainerId
                                   ? form.deviceList->getDeviceCopy(TDeviceType::POWER, powerId, true)
                                   : std::optional<TDevice>{};
            useFTMSBPM = known && known->hasTrainerServiceStandard && strap && strap->useFitnessMachine &&
                         !(meter && meter->useFitnessMachine);
        }
        trainer->useFTMSBPM = useFTMSBPM;
        // Ride link.
        if (const auto training = form.workoutRun.ride(rider)) training->setTrainerDevice(trainer);
        trainer->performanceInfo = form.performanceInfo.get();
        ops.requestStep(*trainer);
        trainer->sportType = riderTypeStr(form, rider);
        const std::string ownId = parseIdentifier(trainer->getIdentifier());
        // found is the service request's result. Only then are the trainer's power-read flags
        // compared with the device list and written back on the UI thread. A change enables Save.
        const bool found = trainer->GetServiceAndCharacteristics();
        if (found && form.deviceList) {
            const bool cp = trainer->hasPowerReadService, ftms = trainer->hasPowerReadServiceFTMS;
            bool changed = false;
            binding::onUi([&] {
                TDevice* known = form.deviceList->getDevice(TDeviceType::TRAINER, ownId, true);
                if (known && (known->hasPowerReadService != cp || known->hasPowerReadServiceFTMS != ftms)) {
                    known->hasPowerReadService = cp;
                    known->hasPowerReadServiceFTMS = ftms;
                    changed = true;
                }
            });
            if (changed) enableConnectionsSave();
        }
        // A Bkool trainer found during a Wahoo search is re-marked in the device list as Bkool and
        // not Wahoo.
        if (m->searchWahooTrainer && trainer->provider == TProvider::BKOOL && form.deviceList)
            binding::onUi([&] {
                if (TDevice* known = form.deviceList->getDevice(TDeviceType::TRAINER, ownId, true)) {
                    known->hasTrainerServiceBkool = true;
                    known->hasTrainerServiceWahoo = false;
                }
            });
        // Weight (tenths of a kg, the trainer's own unit) and virtual gears.
        std::int32_t weight = 0;
        // Stays 0 when the rider object is missing.
        binding::onUi([&] {
            if (const TRider* rr = rider == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2) weight = rr->getWeight(ui::App::now());
        });
        trainer->riderWeight = weight;
        {
            const auto known = form.deviceList ? form.deviceList->getDeviceCopy(TDeviceType::TRAINER, ownId, true)
                                               : std::optional<TDevice>{};
            // The device-list copy outlives this block's pointer use. A missing entry passes null
            // to the gear setup.
            const auto gears = form.workoutRun.setVirtGearSetting(trainer.get(), known ? &*known : nullptr);
            WorkoutRun::printVirtGears(gears ? &*gears : nullptr);
        }
        showWrongWahooDevice(*trainer, m->searchWahooTrainer);
        const std::string display = trainer->getDeviceName();
        // Success path: label, black Reconnect button, progress, then counting or saving.
        if (trainer->finishedInitialisation) {
            binding::queueText(form, "lConnectionsTrainer" + r, display);
            if (ui::Control* button = binding::control(form, "btConnectionsTrainer" + r + "Reconnect");
                button && form.updateLabelList)
                form.updateLabelList->addNewElementWithStyle(button, form.updateLabelList->getCurrentText(button),
                                                             "ButtonCStyle_Black", 0);
            ops.progress(10, translation::get(2139, "Finished initialisation for") + " " + display);
            if (fromSearch) {
                switch (chosen) {
                case TProvider::TACX:
                    countFound(m, m->searchTrainerDevicesTacx, sv::tacx(), "No more Trainer-Device (Tacx) to search (");
                    break;
                case TProvider::CYCLEOPS:
                    countFound(m, m->searchTrainerDevicesCycleOps, sv::cycleOps(),
                               "No more Trainer-Device (CycleOps) to search (");
                    break;
                case TProvider::BKOOL:
                    countFound(m, m->searchTrainerDevicesBkool, sv::bkool(), "No more Trainer-Device (BKool) to search (");
                    break;
                case TProvider::WAHOO:
                    // The counter is decremented here. When it reaches 0 and no power meter is
                    // still sought, it is raised again so countFound's own decrement lands on 0
                    // and drops the cycling-power UUID. For example: 1 → 0 → 1 → 0, UUID removed.
                    // With searchPowerDevices at 1 the counter stays 0 and the UUID remains for
                    // the power search.
                    if (--m->searchTrainerDevicesWahoo <= 0 && m->searchPowerDevices <= 0) {
                        ++m->searchTrainerDevicesWahoo;
                        countFound(m, m->searchTrainerDevicesWahoo, sv::cyclingPower(),
                                   "No more Trainer-Device (Wahoo) to search (");
                    }
                    break;
                default:
                    // A power meter read through the fitness-machine service may still be sought.
                    if (--m->searchTrainerDevicesStandard <= 0 && m->searchPowerDevicesFTMS <= 0) {
                        ++m->searchTrainerDevicesStandard;
                        countFound(m, m->searchTrainerDevicesStandard, sv::fitnessMachine(),
                                   m->searchTreadmill ? "No more Treadmill-Device (FTMS) to search ("
                                                      : "No more Trainer-Device (FTMS) to search (");
                    }
                }
            } else {
                // A manual assignment, not from search, saves the slot instead of counting.
                ops.saveAssignment(TDeviceType::TRAINER, identifier, display, "eConnectionsTrainer" + r,
                                   "cbConnectionsTrainer" + r);
            }
            binding::onUi([&] {
                // Clicks the rider's More button only while it is visible.
                if (ui::Control* more = form.findChild("btConnectionsMore" + r); more && more->visible)
                    form.connections.btConnectionsMore1Click(more);
            });
            if (trainer->isTreadmill) checkTreadmillFix(binding::text(form, "eConnectionsTrainer" + r), *trainer);
            mlog::connectionsInfo(display + " connected as trainer" + r + "BLEDevice");
            ops.ready(translation::get(1297, "Trainer (Turbo Trainer): ready"));
            return true;
        }
        // Failure path: a trainer without a write service has its box unticked, whether from
        // search or not.
        if (trainer->noWriteServiceFound) binding::queueChecked(form, "cbConnectionsTrainer" + r, false);
        // A manual assignment that failed to initialise is undone completely: controls cleared,
        // device-list entry removed, sensor disconnected, slot emptied, found list refilled. From
        // a search the uninitialised trainer stays in the slot.
        if (!fromSearch) {
            for (const std::string& c : {"eConnectionsTrainer" + r, "lConnectionsTrainer" + r,
                                         "lConnectionsTrainer" + r + "Status"})
                binding::queueText(form, c, "");
            binding::onUi([&] {
                if (form.deviceList) form.deviceList->removeDevice(TDeviceType::TRAINER, identifier);
            });
            trainer->disconnect(rider == 1 ? "newTrainer1Device" : "newTrainer2Device");
            slot.store(nullptr);
            binding::onUi([&] { form.connections.fillSearchFoundsCombo(); });
        }
        return false;
    } catch (const std::exception& e) {
        // The slot is emptied on any exception. The logged number is 2 for rider 1 and 1 for rider
        // 2.
        slot.store(nullptr);
        ops.failed(rider == 1 ? 2 : 1, name, e, "lConnectionsTrainer" + r + "Status",
                   translation::get(1301, "Trainer (Turbo-Trainer): error"));
        return false;
    }
}

void SensorIntake::checkTreadmillFix(const std::string& text, TBluetoothLETrainer& trainer) {
    // lower() keeps the text's length, so the offset found in low also indexes the original text.
    const std::string low = lower(text);
    const auto at = low.find("(fix:");
    if (at == std::string::npos) return;
    // For "Run (fix: 1,05)" the value is " 1,05" up to the ')', trimmed to "1,05" and then turned
    // into "1.05", giving 1.05.
    std::string value = text.substr(at + 5);
    if (const auto close = value.find(')'); close != std::string::npos) value = value.substr(0, close);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    for (char& c : value)
        if (c == ',') c = '.';
    int points = 0;
    bool digits = false;
    // Any character other than digits and points rejects the value, and so do "(fix:)" with no
    // digit and "1.0.5" with two points. Each of these leaves treadmillFix unchanged.
    for (char c : value) {
        if (c == '.') ++points;
        else if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else return;
    }
    if (!digits || points > 1) return;
    trainer.treadmillFix = std::stod(value);
}

// ---- Power

void SensorIntake::newPower1Device(const std::string& name, const std::string& id, bool fromSearch) {
    newPowerDevice(1, name, id, fromSearch);
}
void SensorIntake::newPower2Device(const std::string& name, const std::string& id, bool fromSearch) {
    newPowerDevice(2, name, id, fromSearch);
}
void SensorIntake::newPower1IIDevice(const std::string& name, const std::string& id, bool fromSearch) {
    newPowerIIDevice(1, name, id, fromSearch);
}
void SensorIntake::newPower2IIDevice(const std::string& name, const std::string& id, bool fromSearch) {
    newPowerIIDevice(2, name, id, fromSearch);
}

namespace {

// ftms picks which power counter drops. The second slot (second = true) never removes the
// fitness-machine UUID and ignores the Bkool count when dropping the cycling-power UUID. The log
// line fires once both power counters and the Wahoo count are at 0 or below.
void countPower(TMyBluetoothManager* m, bool ftms, bool second) {
    if (ftms) --m->searchPowerDevicesFTMS;
    else --m->searchPowerDevices;
    // A trainer still sought keeps the fitness-machine service in the filter.
    if (!second && m->searchPowerDevicesFTMS <= 0 && m->searchTrainerDevicesStandard <= 0)
        m->removeDiscoverDeviceType(sv::fitnessMachine());
    if (m->searchTrainerDevicesWahoo <= 0 && m->searchPowerDevices <= 0 &&
        (second || m->searchTrainerDevicesBkool <= 0))
        m->removeDiscoverDeviceType(sv::cyclingPower());
    if (m->searchTrainerDevicesWahoo <= 0 && m->searchPowerDevices + m->searchPowerDevicesFTMS <= 0) {
        const auto left = m->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList.size(); });
        mlog::connectionsInfo("No more Power-Device to search (" + std::to_string(left) + ")");
    }
}

}  // namespace

// Binds the rider's first power slot. It always continues with newPowerDeviceTrainer and, for most
// riders, a wait of up to a second for the first watt value.
void SensorIntake::newPowerDevice(int rider, const std::string& name, const std::string& identifier,
                                  bool fromSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return;
    Ops ops{form, m};
    const std::string r = n(rider);
    auto& slot = rider == 1 ? power1BLEDevice : power2BLEDevice;
    takeUpdateEntry(m, binding::text(form, "lConnectionsPower" + r), m->updateConnectPowerDevices);
    releaseSlot(slot);
    mlog::connectionsInfo("new Power" + r + " Device " + identifier);
    ui::Control* status = binding::control(form, "lConnectionsPower" + r + "Status");
    const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
    std::shared_ptr<TBluetoothLEPower> power;
    // A power meter sharing identity with the rider's initialised Wahoo trainer is built on that
    // trainer.
    if (trainer && trainer->provider == TProvider::WAHOO && trainer->finishedInitialisation &&
        identifier.find(trainer->getIdentifier()) != std::string::npos)
        power = std::make_shared<TBluetoothLEPower>(m, identifier, *trainer, status, form.bleForm.get(),
                                                    TProvider::STANDARD);
    else
        power = std::make_shared<TBluetoothLEPower>(m, identifier, status, form.bleForm.get(), TProvider::STANDARD);
    slot.store(power);
    try {
        if (const auto training = form.workoutRun.ride(rider)) training->setPowerDevice(power);
        binding::onUi([this] { form.workoutRun.setSpeedCalculatorRider(); });
        const std::string label = binding::text(form, "lConnectionsPower" + r);
        bool running = false;
        binding::onUi([&] {
            // Item index 7 of the rider-type combo also turns on the fitness-machine path,
            // whatever the device list says.
            if (auto* type = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + r)) running = type->itemIndex() == 7;
        });
        power->useFitnessMachine =
            (form.deviceList && form.deviceList->isUseFitnessMachinePowerDevice(label)) || running;
        ops.requestStep(*power);
        const std::string typeStr = riderTypeStr(form, rider);
        if (!typeStr.empty()) power->sportType = typeStr;
        const std::string ownId = parseIdentifier(power->getIdentifier());
        const auto known =
            form.deviceList ? form.deviceList->getDeviceCopy(TDeviceType::POWER, ownId, true) : std::optional<TDevice>{};
        // Tri-state value: 1 or 0 from the saved configuration when the entry was read from it,
        // otherwise -1.
        power->hasCPRPM = known && known->readFromCfg ? (known->hasCPRPM ? 1 : 0) : -1;
        // Counts as "no trainer" when the trainer label is empty or its box is unticked.
        power->noTrainerConfigured = binding::text(form, "lConnectionsTrainer" + r).empty() ||
                                     !binding::checked(form, "cbConnectionsTrainer" + r);
        if (power->GetServiceAndCharacteristics() && known && form.deviceList) {
            const bool cp = power->hasPowerServiceCP, ftms = power->hasPowerServiceFTMS;
            // The device list is only touched, and Save only enabled, when the discovered service
            // flags differ from the stored ones.
            if (known->hasPowerReadServiceCP != cp || known->hasPowerReadServiceFTMS != ftms) {
                binding::onUi([&] {
                    if (TDevice* d = form.deviceList->getDevice(TDeviceType::POWER, ownId, true)) {
                        d->hasPowerReadServiceCP = cp;
                        d->hasPowerReadServiceFTMS = ftms;
                    }
                });
                enableConnectionsSave();
            }
        }
        if (ui::Control* button = binding::control(form, "btConnectionsPower" + r + "Reconnect");
            button && form.updateLabelList)
            form.updateLabelList->addNewElementWithStyle(button, form.updateLabelList->getCurrentText(button),
                                                         "ButtonCStyle_Black", 0);
        // Keywords in the description are matched case-insensitively. "2xWatt" sets halfPowerValue
        // 1 only on the fitness-machine path, while "1xWatt" sets 0 on any path.
        const std::string description = upper(binding::text(form, "eConnectionsPower" + r));
        if (power->isRower && (description.find("SWIM") != std::string::npos || typeStr == "Swim"))
            power->isSwim = true;
        if (power->useFitnessMachine && description.find("2XWATT") != std::string::npos) {
            power->halfPowerValue = 1;
            mlog::connectionsInfo("Overwrite HalfPoweValue=1 for Power" + r);
        } else if (description.find("1XWATT") != std::string::npos) {
            power->halfPowerValue = 0;
            mlog::connectionsInfo("Overwrite HalfPoweValue=0 for Power" + r);
        }
        // getSpeedFix returns -1 when the description has no SPFIX value.
        if (power->useFitnessMachine) power->speedFix = getSpeedFix(description);
        TRiderGrid& grid = rider == 1 ? form.workoutRun.riderGrid1 : form.workoutRun.riderGrid2;
        // Rowers show pace per 500 m, or per 100 m when marked as swimming; others show the speed
        // unit. The header is only rewritten, and flagged as changed, when it differs.
        const std::string header = power->isRower ? (power->isSwim ? "100m" : "500m")
                                                  : translation::getUnit(1259, form.metricSystem);
        if (grid.header(TRiderGrid::Header::Speed) != header) {
            grid.setHeader(TRiderGrid::Header::Speed, header);
            grid.hasHeaderChanges = true;
        }
        const std::string display = power->getDeviceName();
        binding::queueText(form, "lConnectionsPower" + r, display);
        (rider == 1 ? initPW_RPM1 : initPW_RPM2) = false;
        (rider == 1 ? initPW_RPM1X : initPW_RPM2X) = false;
        (rider == 1 ? initPW_Balance1 : initPW_Balance2) = false;
        (rider == 1 ? initPW_CheckedRPMBalance1 : initPW_CheckedRPMBalance2) = false;
        // From a search the power counters drop; otherwise the slot is saved.
        if (fromSearch)
            countPower(m, power->useFitnessMachine, false);
        else
            ops.saveAssignment(TDeviceType::POWER, identifier, display, "eConnectionsPower" + r,
                               "cbConnectionsPower" + r);
        mlog::connectionsInfo(display + " connected as power" + r + "BLEDevice");
        ops.ready(translation::get(1298, "Power measurement: ready"));
    } catch (const std::exception& e) {
        slot.store(nullptr);
        ops.failed(rider == 1 ? 6 : 5, name, e, "", translation::get(1302, "Power measurement: error"));
    }
    if (rider == 1) mlog::connectionsInfo("Nearly finished newPower1Device");
    // Runs even after a failed binding. It may rebind this slot to the rider's trainer when the
    // power sensor did not initialise.
    newPowerDeviceTrainer(rider, fromSearch, false);
    // The first power value.
    bool wait = false;
    binding::onUi([&] {
        const auto* box = form.findChildAs<ui::CheckBox>("cbConfigDeactivateNewAutoPause");
        // No wait when new-auto-pause is deactivated, the sport is run, or a group session is
        // active.
        wait = !(box && box->isChecked()) && lower(form.sportType) != "run" && !(form.gs && form.gs->isGroupSession);
    });
    std::int64_t waited = -1;
    auto& lastWatt = rider == 1 ? form.workoutRun.lastWatt1 : form.workoutRun.lastWatt2;
    if (wait) {
        const std::int64_t start = ui::App::tickMs();
        // At most ten 100 ms sleeps, about one second, stopping early once lastWatt leaves -1.
        // bindingSleep replaces the real sleep when set. waited stays -1 when there was no wait.
        for (int i = 0; i < 10 && lastWatt == -1; ++i) {
            if (bindingSleep) bindingSleep(100);
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        waited = ui::App::tickMs() - start;
    }
    mlog::connectionsInfo("newPower" + r + "Device " + std::to_string(waited) + " " + std::to_string(lastWatt.load()));
}

void SensorIntake::newPowerIIDevice(int rider, const std::string& name, const std::string& identifier,
                                    bool fromSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return;
    Ops ops{form, m};
    const std::string r = n(rider);
    takeUpdateEntry(m, binding::text(form, "lConnectionsPower" + r + "II"), m->updateConnectPowerDevices);
    const auto main = (rider == 1 ? power1BLEDevice : power2BLEDevice).load();
    const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
    // When the main power meter is the trainer itself and has initialised, the II slot is not
    // bound. From a search it is still counted, so the filter can close.
    if (main && main->finishedInitialisation && trainer && trainer->getIdentifier() == main->getIdentifier()) {
        if (fromSearch) countPower(m, main->useFitnessMachine, false);
        return;
    }
    auto& slot = rider == 1 ? power1IIBLEDevice : power2IIBLEDevice;
    releaseSlot(slot);
    mlog::connectionsInfo("new Power" + r + "II Device " + identifier);
    auto power = std::make_shared<TBluetoothLEPower>(m, identifier,
                                                     binding::control(form, "lConnectionsPower" + r + "IIStatus"),
                                                     form.bleForm.get(), TProvider::STANDARD);
    slot.store(power);
    try {
        binding::onUi([this] { form.workoutRun.setSpeedCalculatorRider(); });
        ops.requestStep(*power);
        const std::string typeStr = riderTypeStr(form, rider);
        if (!typeStr.empty()) power->sportType = typeStr;
        power->noTrainerConfigured = binding::text(form, "lConnectionsTrainer" + r).empty() ||
                                     !binding::checked(form, "cbConnectionsTrainer" + r);
        const std::string ownId = parseIdentifier(power->getIdentifier());
        if (power->GetServiceAndCharacteristics() && form.deviceList) {
            const bool cp = power->hasPowerServiceCP, ftms = power->hasPowerServiceFTMS;
            bool changed = false;
            binding::onUi([&] {
                TDevice* d = form.deviceList->getDevice(TDeviceType::POWER, ownId, true);
                if (d && (d->hasPowerReadServiceCP != cp || d->hasPowerReadServiceFTMS != ftms)) {
                    d->hasPowerReadServiceCP = cp;
                    d->hasPowerReadServiceFTMS = ftms;
                    changed = true;
                }
            });
            if (changed) enableConnectionsSave();
        }
        const std::string display = power->getDeviceName();
        binding::queueText(form, "lConnectionsPower" + r + "II", display);
        if (fromSearch) {
            // From a search the II slot counts as a standard power meter.
            countPower(m, false, true);
        } else {
            // There is no II checkbox, so the manual path ticks the rider's first power box and
            // saves.
            binding::queueChecked(form, "cbConnectionsPower" + r, true);
            binding::onUi([this] { form.connections.btConnectionsSaveClick(nullptr); });
        }
        mlog::connectionsInfo(display + " connected as power" + r + "IIBLEDevice");
        ops.ready(translation::get(1298, "Power measurement: ready"));
    } catch (const std::exception& e) {
        slot.store(nullptr);
        ops.failed(rider == 1 ? 4 : 3, name, e, "", translation::get(1302, "Power measurement: error"));
    }
}

// Without force it only acts when the power slot holds a sensor that has not initialised. Either
// way it needs an initialised trainer, and without force it skips when the power sensor already
// has the trainer's identity. On success it rebinds power to the trainer and returns true.
bool SensorIntake::newPowerDeviceTrainer(int rider, bool fromSearch, bool force) {
    const std::string r = n(rider);
    auto& slot = rider == 1 ? power1BLEDevice : power2BLEDevice;
    const auto power = slot.load();
    if (!force && !(power && !power->finishedInitialisation)) return false;
    const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
    if (!trainer || !trainer->finishedInitialisation) return false;
    if (!force && power && power->getIdentifier() == trainer->getIdentifier()) return false;
    newPowerDevice(rider, trainer->getDeviceName(), parseIdentifier(trainer->getIdentifier()), fromSearch);
    const auto now = slot.load();
    // The status is only rewritten when the rebound power sensor finished initialising.
    if (!now || !now->finishedInitialisation) return false;
    binding::queueText(form, "eConnectionsPower" + r, now->getDeviceName());
    const std::string statusName = "lConnectionsPower" + r + "Status";
    std::string status = binding::text(form, statusName);
    const auto slash = status.find('/');
    const std::string first = translation::get(1175, "connected to") + " " + now->getIdentifier();
    // Keeps everything from the first '/' onward. For example, "old/tail" becomes "connected to
    // <id>/tail", and a status without '/' is replaced completely.
    status = slash == std::string::npos ? first : first + status.substr(slash);
    binding::queueText(form, statusName, status);
    auto& second = rider == 1 ? power1IIBLEDevice : power2IIBLEDevice;
    // Once the trainer supplies power, an initialised second power meter is disconnected and its
    // slot emptied.
    if (const auto other = second.load(); other && other->finishedInitialisation) {
        other->disconnect(rider == 1 ? "newPower1DeviceTrainer" : "newPower2DeviceTrainer");
        second.store(nullptr);
        binding::queueText(form, "lConnectionsPower" + r + "IIStatus", "");
    }
    return true;
}

double SensorIntake::getSpeedFix(const std::string& text) {
    const std::string up = upper(text);
    const auto at = up.find("SPFIX");
    if (at == std::string::npos) return -1;
    std::string number;
    bool separator = false;
    // Takes digits after "SPFIX" and at most one separator, with a comma read as a point.
    // "SPFIX1,2" gives 1.2, and "SPFIX1.2.3" stops at the second point and gives 1.2.
    for (std::size_t i = at + 5; i < up.size(); ++i) {
        const char c = up[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            number += '.';
        } else {
            break;
        }
    }
    // A separator without a digit is no number.
    if (number.find_first_of("0123456789") == std::string::npos) return -1;
    const double value = std::stod(number);
    mlog::connectionsInfo("Activate Speed Fix with value: " + core::floatToStr(value, core::fileFormatSettings()));
    return value;
}

// ---- Cadence and special sensors

void SensorIntake::newRPM1Device(const std::string& name, const std::string& id, bool fromSearch) {
    newRPMDevice(1, false, name, id, fromSearch);
}
void SensorIntake::newRPM2Device(const std::string& name, const std::string& id, bool fromSearch) {
    newRPMDevice(2, false, name, id, fromSearch);
}
void SensorIntake::newRPM1IIDevice(const std::string& name, const std::string& id, bool fromSearch) {
    newRPMDevice(1, true, name, id, fromSearch);
}
void SensorIntake::newRPM2IIDevice(const std::string& name, const std::string& id, bool fromSearch) {
    newRPMDevice(2, true, name, id, fromSearch);
}

void SensorIntake::newRPMDevice(int rider, bool second, const std::string& name, const std::string& identifier,
                                bool fromSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return;
    Ops ops{form, m};
    const std::string r = n(rider);
    const std::string slotName = "RPM" + r + (second ? "II" : "");
    // Slots and labels are chosen by rider and by second, giving the "RPM1", "RPM1II", "RPM2" and
    // "RPM2II" names.
    auto& slot = rider == 1 ? (second ? rpm1IIBLEDevice : rpm1BLEDevice) : (second ? rpm2IIBLEDevice : rpm2BLEDevice);
    takeUpdateEntry(m, binding::text(form, "lConnections" + slotName), m->updateConnectRPMDevices);
    releaseSlot(slot);
    // which indexes the tables below: rider 1 gives 0 or 1, rider 2 gives 2 or 3.
    const int which = (rider - 1) * 2 + (second ? 1 : 0);  // 1 main, 1 II, 2 main, 2 II
    static const char* const starts[] = {"new RPM1 Device ", "new RPM1-II Device ", "new RPM2 Device ",
                                         "new RPM2 Device "};
    mlog::connectionsInfo(starts[which] + identifier);
    auto rpm = std::make_shared<TBluetoothLERPM>(m, identifier, binding::control(form, "lConnections" + slotName + "Status"),
                                                 form.bleForm.get(), TProvider::STANDARD);
    slot.store(rpm);
    try {
        ops.requestStep(*rpm);
        const std::string description = binding::text(form, "eConnections" + slotName);
        // "switch" anywhere in the description, in any case, turns on gear switching.
        rpm->switchGear = lower(description).find("switch") != std::string::npos;
        // The service result is not checked; the binding goes on and reports ready either way.
        rpm->GetServiceAndCharacteristics();
        rpm->setWheel(description);
        (rider == 1 ? initRPM_RPM1 : initRPM_RPM2) = false;
        (rider == 1 ? initRPM_Speed1 : initRPM_Speed2) = false;
        const std::string display = rpm->getDeviceName();
        binding::queueText(form, "lConnections" + slotName, display);
        // Only the main cadence slot resets the power box caption.
        if (!second) binding::queueText(form, "cbConnectionsPower" + r, " Power (Watt)");
        const auto known = form.deviceList ? form.deviceList->getDeviceCopy(TDeviceType::RPM, identifier, false)
                                           : std::optional<TDevice>{};
        // Special sensor flags win over the device list. After them, an entry with cadence only
        // shows "Cadence (RPM)", speed only shows the speed unit, and anything else
        // "Cadence/Speed".
        std::string caption;
        if (rpm->isZwiftClickSensor) {
            caption = " " + translation::get(1803, "Zwift Click");
            if (known) rpm->virtShifterUsage = known->virtShifterUsage;
        } else if (rpm->isTrainRedSensor || rpm->isMoxySensor) {
            caption = " " + translation::get(1807, "Muscle Oxygen Sensor");
        } else if (rpm->isShimanoSensor) {
            caption = " " + translation::get(1792, "Shimano Di2");
            if (known) rpm->virtShifterUsage = known->virtShifterUsage;
        } else if (rpm->isCoreSensor) {
            caption = " " + translation::get(1738, "Core Temp");
        } else if (known && known->hasRPM && !known->hasSpeed) {
            caption = translation::get(1269, "Cadence (RPM)");
        } else if (known && known->hasSpeed && !known->hasRPM) {
            caption = translation::getUnit(1270, form.metricSystem);
        } else {
            caption = translation::get(1163, "Cadence/Speed");
        }
        binding::queueText(form, "cbConnections" + slotName, caption);
        (rider == 1 ? initPW_RPM1 : initPW_RPM2) = true;
        (rider == 1 ? initPW_RPM1X : initPW_RPM2X) = true;
        if (fromSearch) {
            static const char* const clickEnd[] = {"No more ZwiftClick-Device to search (",
                                                   "No more ZwiftClick-Device to search (",
                                                   "No more Zwift-Device to search (",
                                                   "No more RemoteClick-Device to search ("};
            static const char* const redEnd[] = {"No more TrainRed-Device to search (",
                                                 "No more Train.Red-Device to search (",
                                                 "No more Train.Red-Device to search (",
                                                 "No more Train.Red-Device to search ("};
                        // The search flag or the sensor's own kind picks the counter and UUID to
                        // drop. A plain cadence/speed sensor falls through to the speed-cadence
                        // counter.
                        if (m->searchZwiftClick || rpm->isZwiftClickSensor)
                countFound(m, m->searchZwiftClickDevices, sv::nordicUart(), clickEnd[which]);
            else if (m->searchTrainRed || rpm->isTrainRedSensor)
                countFound(m, m->searchTrainRedDevices, sv::trainRed(), redEnd[which]);
            else if (m->searchMoxy || rpm->isMoxySensor)
                countFound(m, m->searchMoxyDevices, sv::moxy(), "No more Moxy-Device to search (");
            else if (m->searchShimano || rpm->isShimanoSensor)
                countFound(m, m->searchShimanoDevices, sv::shimano(), "No more Shimano-Device to search (");
            else if (m->searchCore || rpm->isCoreSensor)
                countFound(m, m->searchCoreDevices, sv::core(), "No more Core-Device to search (");
            else
                countFound(m, m->searchRPMDevices, sv::speedCadence(), "No more RPM-Device to search (");
        } else {
            ops.saveAssignment(TDeviceType::RPM, identifier, display, "eConnections" + slotName,
                               "cbConnections" + slotName);
        }
        static const char* const fields[] = {"rpm1BLEDevice", "rpm1IIBLEDevice", "rpm2BLEDevice", "rpm2IIBLEDevice"};
        mlog::connectionsInfo(display + " connected as " + fields[which]);
        // completes means no search is left. It also picks the RPM ready text, together with the
        // 100 progress in ready().
        const bool completes = !(m->remainSearchNumber() > 0);
        std::string readyText;
        if (rpm->isZwiftClickSensor) readyText = translation::get(1804, "RemoteClick: ready)");
        else if (rpm->isTrainRedSensor || rpm->isMoxySensor)
            readyText = translation::get(1808, which == 2 && !completes ? "Muscle Oxygen Sensor: ready)"
                                                                         : "Muscle O² Sensor: ready)");
        else if (rpm->isShimanoSensor)
            readyText = translation::get(1793, which == 3 ? "Shimano: ready)" : "Shimano Di2: ready)");
        else if (rpm->isCoreSensor) readyText = translation::get(1742, "Core (Body Temperature): ready)");
        else if (rpm->isSpeedDevice()) readyText = translation::get(1743, "Speed: ready");
        else readyText = translation::get(1300, completes ? "RPM/Speed: ready" : "RPM: ready");
        ops.ready(readyText);
    } catch (const std::exception& e) {
        slot.store(nullptr);
        // Log numbers per slot, indexed by which: RPM1 10, RPM1II 8, RPM2 9, RPM2II 7.
        static const int numbers[] = {10, 8, 9, 7};
        ops.failed(numbers[which], name, e, "lConnections" + slotName + "Status",
                   translation::get(1304, "RPM/Speed: error"));
    }
}

// ---- Heart rate

void SensorIntake::newBPM1Device(const std::string& name, const std::string& id, bool fromSearch) {
    newBPMDevice(1, name, id, fromSearch);
}
void SensorIntake::newBPM2Device(const std::string& name, const std::string& id, bool fromSearch) {
    newBPMDevice(2, name, id, fromSearch);
}

void SensorIntake::newBPMDevice(int rider, const std::string& name, const std::string& identifier,
                                bool fromSearch) {
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return;
    Ops ops{form, m};
    const std::string r = n(rider);
    auto& slot = rider == 1 ? bpm1BLEDevice : bpm2BLEDevice;
    // The label text is both the update-list key and the device-list lookup key for the
    // fitness-machine check.
    const std::string label = binding::text(form, "lConnectionsBPM" + r);
    takeUpdateEntry(m, label, m->updateConnectBPMDevices);
    // Rider 2's slot is emptied before the fitness-machine check and rider 1's only after it. So
    // for rider 1 a strap read through the machine leaves the current sensor in place.
    if (rider == 2) releaseSlot(slot);
    const auto known = form.deviceList ? form.deviceList->getDeviceCopy(TDeviceType::HEARTBEAT, label, true)
                                       : std::optional<TDevice>{};
    // Heart rate read through the fitness machine needs no strap connection, so only the status is
    // cleared.
    if (known && known->useFitnessMachine) {
        binding::queueText(form, "lConnectionsBPM" + r + "Status", "");
        return;
    }
    if (rider == 1) releaseSlot(slot);
    mlog::connectionsInfo("new BPM" + r + " Device " + identifier);
    auto strap = std::make_shared<TBluetoothLEHeartbeat>(m, identifier,
                                                         binding::control(form, "lConnectionsBPM" + r + "Status"),
                                                         form.bleForm.get(), TProvider::STANDARD);
    slot.store(strap);
    try {
        ops.requestStep(*strap);
        // As with cadence, the service result is not checked before the label and counting steps.
        strap->GetServiceAndCharacteristics();
        const std::string display = strap->getDeviceName();
        binding::queueText(form, "lConnectionsBPM" + r, display);
        // From a search the heart-rate counter drops and may close the heart-rate UUID; otherwise
        // the slot is saved.
        if (fromSearch)
            countFound(m, m->searchBPMDevices, sv::heartRate(), "No more BPM-Device to search (");
        else
            ops.saveAssignment(TDeviceType::HEARTBEAT, identifier, display, "eConnectionsBPM" + r,
                               "cbConnectionsBPM" + r);
        mlog::connectionsInfo(display + " connected as bpm" + r + "BLEDevice");
        ops.ready(translation::get(1299, "BPM (Heartrate): ready"));
    } catch (const std::exception& e) {
        slot.store(nullptr);
        ops.failed(rider == 1 ? 12 : 11, name, e, "lConnectionsBPM" + r + "Status",
                   translation::get(1303, "BPM (Heartrate): error"));
    }
}
