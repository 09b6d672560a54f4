/*
 * Wraps one BLE device link on top of the manager's central. The constructor connects at once;
 * callers then discover services (once per device via the shared servicesDiscoveredIds) and
 * subscribe to the measurement characteristics with EnableMonitorize. tryToReconnect uses the
 * manager's reconnect list and a shared counter to retry a lost link. All status text goes to the
 * form's label update list rather than straight to the control. The remaining static helpers turn
 * services, characteristics, properties and raw bytes into log text.
 */
#include "sensors/MyBluetoothLE.h"

#include <exception>
#include <string_view>
#include <utility>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "model/UpdateLists.h"
#include "sensors/MyBluetoothManager.h"

// Identifiers whose services were already discovered, shared by every instance. They are kept as
// one comma-joined text guarded by its own mutex, so lookups from several threads see whole
// appends.
TServicesDiscoveredIds servicesDiscoveredIds;

namespace {

void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }

std::string boolText(bool value) { return TStringUtils::BoolToStr(value); }

struct NamedUuid {
    std::string_view uuid;
    std::string_view name;
};

// Looked up by findName, so a row matches when its UUID occurs anywhere in the service's UUID
// text; the first matching row wins.
constexpr NamedUuid kServiceNames[] = {
    {"00001826-0000-1000-8000-00805F9B34FB", "FITNESSMACHINE (FTMS)"},
    {"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E", "TACX-TURBOMUIN-CONTROL"},
    {"C0F4013A-A837-4165-BAB9-654EF70747C6", "CYCLEOPS/SARIS-TURBOMUIN-CONTROL"},
    {"F03EEE01-4910-473C-BE46-960948C2F59C", "BKOOL-TURBOMUIN-CONTROL"},
    {"6E400001-B5A3-F393-E0A9-E50E24DCCA9E", "XPLOVA-ADDON-CONTROL/OSYNCE MULTIREMOTE-CONTROL"},
    {"000018EF-5348-494D-414E-4F5F424C4500", "SHIMANO-DI2"},
    {"00000001-19CA-4651-86E5-FA29DCDD09D1", "REMOTE-CLICK"},
    {"00002200-D578-4741-9B5B-7C64E958CFC6", "TRAIN.RED"},
};

// Same substring matching as the service table; getCharacteristicName falls back to "UNKNOWN" when
// no row matches.
constexpr NamedUuid kCharacteristicNames[] = {
    {"00002A29-0000-1000-8000-00805F9B34FB", "MANUFACTURER_CHARACTERISTIC"},
    {"00002A37-0000-1000-8000-00805F9B34FB", "HR_MEASUREMENT_CHARACTERISTIC"},
    {"00002A63-0000-1000-8000-00805F9B34FB", "PW_MEASUREMENT_CHARACTERISTIC"},
    {"00002A5B-0000-1000-8000-00805F9B34FB", "RPM_MEASUREMENT_CHARACTERISTIC"},
    {"00002101-5B1E-4347-B07C-97B514DAE121", "CORE_MEASUREMENT_CHARACTERISTIC"},
    {"00002AC1-5348-494D-414E-4F5F424C4500", "SHIMANO_GEAR_CHARACTERISTIC"},
    {"00002AC2-5348-494D-414E-4F5F424C4500", "SHIMANO_DFLY_CHARACTERISTIC"},
    {"00000002-19CA-4651-86E5-FA29DCDD09D1", "ZWIFT_CLICK_CHARACTERISTIC"},
    {"00002201-D578-4741-9B5B-7C64E958CFC6", "TRAIN.RED_CHARACTERISTIC"},
    {"00002A38-0000-1000-8000-00805F9B34FB", "BODY_SENSOR_LOCATION_CHARACTERISTIC"},
    {"00002A5D-0000-1000-8000-00805F9B34FB", "SENSOR_LOCATION_CHARACTERISTIC"},
    {"00002A19-0000-1000-8000-00805F9B34FB", "BATTERY_LEVEL"},
    {"00002ACC-0000-1000-8000-00805F9B34FB", "FITNESS_MACHINE_FEATURE"},
    {"00002ACD-0000-1000-8000-00805F9B34FB", "TREADMILL_DATA"},
    {"00002ACE-0000-1000-8000-00805F9B34FB", "CROSS_TRAINER_DATA"},
    {"00002ACF-0000-1000-8000-00805F9B34FB", "STEP_CLIMBER_DATA"},
    {"00002AD0-0000-1000-8000-00805F9B34FB", "STAIR_CLIMBER_DATA"},
    {"00002AD1-0000-1000-8000-00805F9B34FB", "ROWER_DATA"},
    {"00002AD2-0000-1000-8000-00805F9B34FB", "INDOOR_BIKE_DATA"},
    {"00002AD3-0000-1000-8000-00805F9B34FB", "TRAINING_STATUS"},
    {"00002AD4-0000-1000-8000-00805F9B34FB", "SUPPORTED_SPEED_RANGE"},
    {"00002AD5-0000-1000-8000-00805F9B34FB", "INCLINATION_RANGE_CHARACTERISTIC"},
    {"00002AD6-0000-1000-8000-00805F9B34FB", "RESISTANCE_RANGE_CHARACTERISTIC"},
    {"00002AD7-0000-1000-8000-00805F9B34FB", "SUPPORTED_HEART_RATE_RANGE"},
    {"00002AD8-0000-1000-8000-00805F9B34FB", "POWER_RANGE_CHARACTERISTIC"},
    {"00002AD9-0000-1000-8000-00805F9B34FB", "POWER_WRITE/FITNESS_MACHINE_CONTROL_POINT"},
    {"00002ADA-0000-1000-8000-00805F9B34FB", "FITNESS_MACHINE_STATUS"},
    {"6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E", "POWER_WRITE_TACX_WRITE"},
    {"6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E", "POWER_WRITE_TACX_READ"},
    {"A026E005-0A7D-4AB3-97FA-F1500F9FEB8B", "POWER_WRITE_WAHOO_WRITE"},
    {"CA31A533-A858-4DC7-A650-FDEB6DAD4C14", "POWER_WRITE_CYCLEOPS_WRITE"},
    {"F03EE002-4910-473C-BE46-960948C2F59C", "POWER_WRITE_BKOOL_WRITE"},
    {"6E400002-B5A3-F393-E0A9-E50E24DCCA9E", "POWER_WRITE_XPLOVA_ADDON_WRITE"},
    {"6E400003-B5A3-F393-E0A9-E50E24DCCA9E", "MULTIREMOTE_CONTROL/CRL_PROFILE"},
};

template <std::size_t N>
const std::string_view* findName(const NamedUuid (&table)[N], const std::string& uuidText) {
    // Linear scan over a fixed table; nullptr tells the caller to use its own fallback text.
    for (const auto& row : table)
        if (uuidText.find(row.uuid) != std::string::npos) return &row.name;
    return nullptr;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // A text of only spaces, tabs or line breaks gives an empty string rather than a
    // negative-length substring.
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// ---------------------------------------------------------------- servicesDiscoveredIds

bool TServicesDiscoveredIds::contains(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    // An empty identifier is never reported as found. Otherwise this is a plain substring search,
    // so it also matches an identifier that merely contains the given text.
    return !identifier.empty() && text_.find(identifier) != std::string::npos;
}

void TServicesDiscoveredIds::add(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    // Duplicates are not checked, and the text starts with a comma (",A,B"). contains does not
    // depend on the separators.
    text_ += "," + identifier;
}

void TServicesDiscoveredIds::clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
}

std::string TServicesDiscoveredIds::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

// ---------------------------------------------------------------- construction

TMyBluetoothLE::TMyBluetoothLE(TMyBluetoothManager* bleManager, const std::string& identifier,
                               ui::Control* labelText, TBleMainForm* mainForm, TProvider provider)
    : bleManager(bleManager), bleDevice(identifier), skipDiscoverServices(false), provider(provider) {
    // The device cannot be built without a manager. The caller gets the exception, and the link is
    // never connected.
    if (!bleManager) throw EBleDeviceNotFound("no BLE manager for " + identifier);
    // Only identifiers already in the manager's full discovered list are accepted. Before
    // throwing, the known identifiers are logged comma-joined (e.g. "A,B,") to help match a
    // mistyped identifier.
    if (!bleManager->bleDiscoveredListAllContainsKey(identifier)) {
        const std::string known = bleManager->withLists([](TBleManagerLists& l) {
            std::string text;
            for (const auto& [id, device] : l.bleDiscoveredListAll) text += id + ",";
            return text;
        });
        connLog("Can´t find the following device " + identifier + " in " + known);
        throw EBleDeviceNotFound("Can´t find the following device " + identifier);
    }
    statusLabelX = labelText;
    myForm = mainForm;
    connectDevice();
}

TMyBluetoothLE::TMyBluetoothLE(TMyBluetoothManager* bleManager, const std::string& identifier,
                               const TMyBluetoothLE& existingBluetoothLE, ui::Control* labelText,
                               TBleMainForm* mainForm, TProvider provider)
    : bleManager(bleManager),
      bleDevice(existingBluetoothLE.bleDevice),
      skipDiscoverServices(true),
      provider(provider) {
    (void)identifier;
    statusLabelX = labelText;
    myForm = mainForm;
    connectDevice();
}

void TMyBluetoothLE::connectDevice() {
    bool connected = false;
    if (ble::Central* c = central()) connected = c->connect(bleDevice);
    connLog("new BLEDevice " + bleDevice + " connection-status: " + boolText(connected));
    // The "connect" label is queued whatever connect returned; the result only shows up in the
    // log.
    queueLabel(translation::get(1173, "connect"), bleConnectColor);
    // Clears the retry mark that a failed subscription in EnableMonitorize sets.
    firstRetry = false;
}

ble::Central* TMyBluetoothLE::central() const { return bleManager ? bleManager->bleComponent() : nullptr; }

std::string TMyBluetoothLE::labelText() const {
    if (!myForm || !statusLabelX) return {};
    TUpdateLabelList* list = myForm->updateLabelList();
    // Prefers the update list's current text for the label over the control's own text, so that
    // item edits build on the latest queued text.
    return list ? list->getCurrentText(statusLabelX) : myForm->controlText(statusLabelX);
}

void TMyBluetoothLE::queueLabel(const std::string& text, std::uint32_t color) {
    // Without a form or label there is nothing to show; the call is silently ignored.
    if (!myForm || !statusLabelX) return;
    if (TUpdateLabelList* list = myForm->updateLabelList())
        list->addNewElementWithColor(statusLabelX, text, color);
}

void TMyBluetoothLE::queueLabelItem(int item, const std::string& text, std::uint32_t color) {
    // Changes one item of the current label text through TStringUtils::replaceItem. In this file
    // item 0 carries the connection state and item 2 the battery level.
    queueLabel(TStringUtils::replaceItem(labelText(), text, item), color);
}

std::string TMyBluetoothLE::getManufacturer() const {
    // Returns a copy under the lock so a concurrent setManufacturer cannot be read halfway.
    std::lock_guard lock(manufacturerMutex_);
    return manufacturer_;
}

void TMyBluetoothLE::setManufacturer(const std::string& value) {
    std::lock_guard lock(manufacturerMutex_);
    manufacturer_ = value;
}

// ---------------------------------------------------------------- state

bool TMyBluetoothLE::isPaired() const {
    ble::Central* c = central();
    return c && c->isPaired(bleDevice);
}

bool TMyBluetoothLE::isConnected() const {
    ble::Central* c = central();
    return c && c->isConnected(bleDevice);
}

void TMyBluetoothLE::checkError(const std::exception& e) { queueLabel(e.what(), bleErrorColor); }

std::string TMyBluetoothLE::getDeviceName() const {
    try {
        ble::Central* c = central();
        const std::string name = c ? c->deviceName(bleDevice) : std::string();
        // Builds "name [id]" from the trimmed name. For example, name "Trainer 12 " and id "AA"
        // give "Trainer 12 [AA]".
        const std::string base = trimmed(name) + " [" + bleDevice + "]";
        const std::string maker = getManufacturer();
        // The manufacturer goes in front only when the untrimmed name does not already contain it.
        // Maker "M" with the example above gives "M Trainer 12 [AA]".
        if (!maker.empty() && name.find(maker) == std::string::npos) return maker + " " + base;
        return base;
    } catch (const std::exception&) {
        // Any failure while asking the central gives this fixed text, so log and error lines can
        // always be built.
        return "Unknown device name";
    }
}

// ---------------------------------------------------------------- services

bool TMyBluetoothLE::discoverServicesOnce(const std::string& deviceType, int minServices,
                                          const std::string& deviceLabel) {
    // A device already in the shared list is treated as discovered without asking the central
    // again. This method does not add the device to that list.
    if (servicesDiscoveredIds.contains(bleDevice)) return true;
    try {
        discoverServices(deviceType, minServices);
    } catch (const std::exception& e) {
        mlog::connectionsError("Error for " + deviceLabel + " " + getDeviceName() + ": " + e.what(), true);
        checkError(e);
        return false;
    }
    return true;
}

void TMyBluetoothLE::discoverServices(const std::string& deviceType, int minServices) {
    connLog("Discover " + deviceType + "-Services");
    ble::Central* c = central();
    bool result = false;
    std::size_t count = 0;
    // Up to four attempts. Each attempt after the first disconnects and reconnects before
    // discovering again, since the previous attempt found fewer services than minServices.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (attempt > 1) {
            connLog("BLE-Device disconnect: bleServices.count=" + std::to_string(count) + " but min " +
                    std::to_string(minServices) + " (" + std::to_string(attempt - 1) + ")");
            try {
                if (c) {
                    c->disconnect(bleDevice);
                    c->connect(bleDevice);
                }
            } catch (const std::exception& e) {
                connLog(std::string("Error while discover services: ") + e.what());
            }
        }
        try {
            if (c) result = c->discoverServices(bleDevice);
        } catch (const std::exception& e) {
            connLog(std::string("Error while discover services: ") + e.what());
        }
        // Reset so that a failed services() call counts as zero found, not as the previous
        // attempt's count.
        count = 0;
        try {
            if (c) count = c->services(bleDevice).size();
        } catch (const std::exception& e) {
            connLog(std::string("Error while discover services: ") + e.what());
        }
        const std::string tag = attempt == 1 ? std::string() : "(" + std::to_string(attempt) + ")";
        if (count > 0)
            connLog("Found " + std::to_string(count) + " new services" + tag + " (" + boolText(result) + ")");
        else
            connLog("Found no services" + tag + " (" + boolText(result) + ")");
        // With minServices of 0 or less, the first attempt always ends the loop.
        if (static_cast<int>(count) >= minServices) break;
    }
    // The error label appears only when the final attempt found nothing; a count above zero but
    // below minServices leaves the label unchanged.
    if (count == 0) queueLabel(translation::get(1176, "error"), bleErrorColor);
}

// ---------------------------------------------------------------- notifications

bool TMyBluetoothLE::EnableMonitorize(bool Enabled) {
    if (!bleManager) return false;
    bool result = false;
    // TACX trainers are not subscribed here. Initialisation is marked finished and the label shows
    // the requested state, but false is returned either way and the second characteristic is not
    // touched.
    if (isTrainer() && provider == TProvider::TACX) {
        finishedInitialisation = true;
        connLog(std::string(Enabled ? "enable" : "disable") + " monitorize " + bleDevice + " (TACX-skip)");
        // Labels that are still empty are left alone in every branch, so an unused status field
        // stays blank.
        if (!labelText().empty()) {
            if (Enabled)
                queueLabelItem(0, translation::get(1174, "connected"), bleConnectedColor);
            else
                queueLabelItem(0, translation::get(1177, "disconnected"), bleErrorColor);
        }
        return false;
    }
    const auto charact = FMeasurementGattCharact.get();
    ble::Central* c = central();
    // Needs the measurement characteristic, a central and an identifier. Without them only a
    // "Can´t" line is logged, and the result stays false.
    if (charact && c && !bleDevice.empty()) {
        if (!Enabled) {
            try {
                result = c->unsubscribe(bleDevice, charact->serviceUuid, charact->uuid);
            } catch (const std::exception& e) {
                mlog::info(std::string("disable monitorize: ") + e.what());
                result = false;
            }
            if (!labelText().empty()) queueLabel(translation::get(1177, "disconnected"), bleErrorColor);
            connLog("disable monitorize " + bleDevice + " (" + boolText(result) + ")");
        } else {
            try {
                result = c->subscribe(bleDevice, charact->serviceUuid, charact->uuid);
            } catch (const std::exception& e) {
                mlog::info(std::string("enable monitorize: ") + e.what());
                result = false;
            }
            if (result) {
                // finishedInitialisation is set only after a successful subscription, never on
                // failure or when disabling.
                finishedInitialisation = true;
                if (!labelText().empty())
                    queueLabelItem(0, translation::get(1174, "connected"), bleConnectedColor);
            } else {
                // Marks the failed subscription; connectDevice clears this mark again.
                firstRetry = true;
                if (!labelText().empty()) queueLabelItem(0, translation::get(1176, "error"), bleErrorColor);
            }
            connLog("enable monitorize " + bleDevice + " (" + boolText(result) + ")");
        }
    } else {
        connLog(std::string(Enabled ? "Can´t enable monitorize " : "Can´t disable monitorize ") + bleDevice);
    }
    // The second characteristic follows the same enable or disable request whenever it is
    // assigned. Its result does not change the value returned.
    if (FMeasurementGattCharact2nd.assigned()) EnableMonitorize2nd(Enabled);
    return result;
}

bool TMyBluetoothLE::EnableMonitorize2nd(bool Enabled) {
    const auto charact = FMeasurementGattCharact2nd.get();
    ble::Central* c = central();
    // Returns false without logging when any prerequisite is missing.
    if (!bleManager || !charact || !c || bleDevice.empty()) return false;
    bool result = false;
    try {
        result = Enabled ? c->subscribe(bleDevice, charact->serviceUuid, charact->uuid)
                         : c->unsubscribe(bleDevice, charact->serviceUuid, charact->uuid);
    } catch (const std::exception& e) {
        mlog::info(std::string(Enabled ? "enable monitorize(2nd): " : "disable monitorize(2nd): ") +
                   e.what());
        result = false;
    }
    connLog(std::string(Enabled ? "enable monitorize(2nd) " : "disable monitorize(2nd) ") + bleDevice + " (" +
            boolText(result) + ")");
    return result;
}

// ---------------------------------------------------------------- reconnection

bool TMyBluetoothLE::tryToReconnect(TBleMainForm* mainForm, ui::Control* labelElement,
                                    ui::Control* statusElement, ui::Control* checkbox1,
                                    ui::Control* checkbox2, const std::string& labelStr, bool force,
                                    std::atomic<std::int32_t>& counter) {
    connLog("try to reconnect");
    // Sets the manager's tryToReconnectRunning flag for the duration of this call. The destructor
    // clears it on every return path and on exceptions.
    struct Running {
        TMyBluetoothManager* m;
        explicit Running(TMyBluetoothManager* manager) : m(manager) {
            if (m) m->tryToReconnectRunning = true;
        }
        ~Running() {
            if (m) m->tryToReconnectRunning = false;
        }
    } running(bleManager);

    const std::string labelTextValue = mainForm ? mainForm->controlText(labelElement) : std::string();
    int index = -1;
    if (bleManager) {
        // Finds this label's current text in the manager's reconnect list; -1 when it is absent or
        // there is no manager.
        index = bleManager->withLists([&](TBleManagerLists& l) {
            for (std::size_t i = 0; i < l.bleUpdateConnectList.size(); ++i)
                if (l.bleUpdateConnectList[i] == labelTextValue) return static_cast<int>(i);
            return -1;
        });
    }
    connLog("try to reconnect (" + std::to_string(index) + ")");
    // Nothing is done and true is returned unless the entry exists and the counter is still
    // positive, or force is set.
    if (!((index >= 0 && counter > 0) || force)) return true;

    auto deleteEntry = [&] {
        if (index < 0 || !bleManager) return;
        bleManager->withLists([&](TBleManagerLists& l) {
            if (static_cast<std::size_t>(index) < l.bleUpdateConnectList.size())
                l.bleUpdateConnectList.erase(l.bleUpdateConnectList.begin() + index);
        });
    };
    // Lowers the shared counter by one but never below zero: 1 becomes 0, and 0 stays 0. The
    // compare-exchange loop retries when another thread changed the value in between.
    auto decrement = [&] {
        std::int32_t v = counter.load();
        while (v > 0 && !counter.compare_exchange_weak(v, v - 1)) {
        }
    };

    bool result = false;
    const bool bothChecked = mainForm && mainForm->isChecked(checkbox1) && mainForm->isChecked(checkbox2);
    // Retrying only happens when both checkboxes are checked; mainForm is then known to be
    // non-null.
    if (bothChecked) {
        connLog("try to get connection to " + labelStr + " " + boolText(isConnected()));
        connLog("try to monitor " + labelStr + " again");
        result = EnableMonitorize(true);
        connLog("try to monitor " + labelStr + " result " + boolText(result));
        if (!result) {
            connLog("device is not connected -> disconnet+connect again");
            ble::Central* c = central();
            bool done = false;
            try {
                // The result of disconnect is only logged; connect then overwrites done.
                done = c && c->disconnect(bleDevice);
            } catch (const std::exception& e) {
                connLog(std::string("Can´t disconnect ") + e.what());
            }
            connLog("disconnet: " + boolText(done));
            try {
                done = c && c->connect(bleDevice);
            } catch (const std::exception& e) {
                connLog(std::string("Can´t connect ") + e.what());
                done = false;
            }
            connLog("connect: " + boolText(done));
            // a new link knows no services yet on our backends
            if (done) {
                try {
                    // done is true only when c is non-null, so the central can be used here.
                    c->discoverServices(bleDevice);
                } catch (const std::exception& e) {
                    connLog(std::string("Error while discover services: ") + e.what());
                }
            }
            // Re-subscribes only if the fresh link reports connected; otherwise result stays false
            // from the first try.
            if (isConnected()) {
                connLog("try to monitor² " + labelStr);
                result = EnableMonitorize(true);
                connLog("try to monitor result² " + boolText(result));
            }
        }
        if (result) {
            connLog("reconnect " + labelStr);
            if (TUpdateLabelList* list = mainForm->updateLabelList())
                list->addNewElement(statusElement, "reconnected");
            // On success the counter drops, the reconnect entry goes and the target is renewed. On
            // failure both stay, so a later call tries again.
            decrement();
            deleteEntry();
            renewTargetAfterReconnect();
        } else {
            connLog("Can´t reconnect " + labelStr);
        }
    } else {
        // With either checkbox unchecked the device is given up: the counter still drops and the
        // entry is removed, and false is returned.
        decrement();
        deleteEntry();
        result = false;
    }
    if (mainForm && bleManager) {
        if (TUpdateLabelList* list = mainForm->updateLabelList())
            list->addNewElement(mainForm->reconnectSomeButton(),
                                "Reconnect Some (" + std::to_string(bleManager->updateConnectTrainerDevices) +
                                    "/" + std::to_string(bleManager->updateConnectPowerDevices) + "/" +
                                    std::to_string(bleManager->updateConnectBPMDevices) + "/" +
                                    std::to_string(bleManager->updateConnectRPMDevices) + ")");
    }
    return result;
}

// ---------------------------------------------------------------- disconnect, battery

void TMyBluetoothLE::disconnect(const std::string& reason) {
    try {
        connLog("BLE-Device disconnect: " + reason);
        if (bleManager) {
            // Pending requests for this device are dropped from the manager's queues before the
            // link goes down. Trainers pass themselves as the trainer interface; if the cast
            // fails, that argument is null.
            if (isTrainer())
                bleManager->removeFromQueueForTrainer(bleDevice,
                                                      dynamic_cast<const IBluetoothLETrainer*>(this));
            else
                bleManager->removeFromQueueForSender(bleDevice);
        }
        if (ble::Central* c = central()) c->disconnect(bleDevice);
    } catch (const std::exception& e) {
        connLog(std::string("Can´t disconnect ") + e.what());
    }
}

void TMyBluetoothLE::readBatteryLevel() {
    const auto charact = FBatteryLevelGattCharact.get();
    if (!charact) return;
    // Puts a placeholder into the battery item. Only the read is requested here; the value is not
    // handled in this file.
    queueLabelItem(2, "?? %", bleConnectedColor);
    if (ble::Central* c = central()) c->read(bleDevice, charact->serviceUuid, charact->uuid);
}

// ---------------------------------------------------------------- texts

std::string TMyBluetoothLE::getServiceName(const ble::Service& service) {
    const std::string uuidText = service.uuid.toString(true);
    // A name supplied with the service wins over the table. An unknown service gives the UUID
    // followed by a single space.
    if (!service.name.empty()) return uuidText + " " + service.name;
    const std::string_view* name = findName(kServiceNames, uuidText);
    return uuidText + " " + (name ? std::string(*name) : std::string());
}

std::string TMyBluetoothLE::getCharacteristicName(const ble::Characteristic& charact) {
    const std::string uuidText = charact.uuid.toString(true);
    std::string result;
    if (!charact.name.empty()) {
        result = uuidText + " " + charact.name;
    } else {
        const std::string_view* name = findName(kCharacteristicNames, uuidText);
        result = uuidText + " " + (name ? std::string(*name) : std::string("UNKNOWN"));
    }
    // Property words are appended in this table order, each with a leading space, e.g. "... Notify
    // Read".
    static constexpr std::pair<ble::Property, std::string_view> kWords[] = {
        {ble::Property::Broadcast, " Broadcast"},
        {ble::Property::ExtendedProps, " ExtendedProps"},
        {ble::Property::Notify, " Notify"},
        {ble::Property::Indicate, " Indicate"},
        {ble::Property::Read, " Read"},
        {ble::Property::Write, " Write"},
        {ble::Property::WriteNoResponse, " WriteNoResponse"},
        {ble::Property::SignedWrite, " SignedWrite"},
    };
    for (const auto& [property, word] : kWords)
        if (ble::hasProperty(charact.properties, property)) result += word;
    return result;
}

std::string TMyBluetoothLE::getDeviceNameX(ble::Central* central, const std::string& bleDevice) {
    // Static variant for code without an instance: no trimming and no manufacturer, unlike
    // getDeviceName.
    if (bleDevice.empty()) return "BleDevice: noName";
    const std::string name = central ? central->deviceName(bleDevice) : std::string();
    return name + " [" + bleDevice + "]";
}

std::string TMyBluetoothLE::getPropertiesString(ble::Properties properties) {
    std::string result;
    // Lists the numbers of the set bits among the low eight; e.g. properties 0x12 give "1 4".
    // Higher bits are ignored.
    for (int bit = 0; bit < 8; ++bit) {
        if ((properties & (1u << bit)) == 0) continue;
        if (!result.empty()) result += " ";
        result += std::to_string(bit);
    }
    return result;
}

std::string TMyBluetoothLE::getValueString(const ble::Bytes& AValue) {
    std::string result;
    for (std::size_t i = 0; i < AValue.size(); ++i) {
        if (i > 0) result += " ";
        // Each byte is written as its index and decimal value; bytes {5, 200} give "[0] 5 [1]
        // 200".
        result += "[" + std::to_string(i) + "] " + std::to_string(AValue[i]);
    }
    return result;
}

std::string TMyBluetoothLE::getCharacteristicString(const std::string& UUIDName, const std::string& UUID,
                                                    const ble::Bytes& value) {
    // There is no space between the UUID and the value text, e.g. "NAME UUID[0] 5".
    return UUIDName + " " + UUID + getValueString(value);
}

std::string TMyBluetoothLE::getCharacteristicAsString(const std::string& /*UUIDName*/,
                                                      const std::string& /*UUID*/, const ble::Bytes& value) {
    std::string result;
    // Each byte is the character of the same code (Latin-1), written as UTF-8.
    for (std::uint8_t b : value) {
        // For example, byte 0xE9 becomes 0xC3 0xA9: 0xC0|(0xE9>>6) and 0x80|(0xE9&0x3F). ASCII
        // bytes stay single characters.
        if (b < 0x80) {
            result.push_back(static_cast<char>(b));
        } else {
            result.push_back(static_cast<char>(0xC0 | (b >> 6)));
            result.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return result;
}
