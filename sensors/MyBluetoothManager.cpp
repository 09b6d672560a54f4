/*
 * Owns the platform BLE central, routes its events to the handler methods below, and runs
 * enabling, discovery and its cancellation either directly on the UI thread or by raising an
 * atomic request flag that a UI-thread serve routine clears. handOver posts the serve routine and
 * polls the flag every 100 ms, so each serve routine must clear its flag when done and return
 * early when the flag is already false. Discovered advertisements are filtered by advertised type,
 * by proceedSearch and by the per-step list before the main form sees them. The shared lists are
 * only touched inside withLists, and the search and update counters feed the progress strings.
 */
#include "sensors/MyBluetoothManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <thread>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "model/UpdateLists.h"
#include "sensors/MyBluetoothLE.h"

namespace {

// Every connection-log line of this file goes through here, so they all share the same second
// argument.
void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }

// Turns a millisecond span into the unit of the clock values it is added to: 5000 ms becomes
// 5000/86400000 of a day.
constexpr double kMsPerDay = 86400000.0;

// An unparsable text yields a default-constructed ble::Uuid instead of an empty optional, so the
// bleuuids functions never fail.
ble::Uuid parseUuid(const char* text) { return ble::Uuid::parse(text).value_or(ble::Uuid()); }

// Known-device and manufacturer lookups below are keyed by this parsed form, not by the raw
// identifier.
std::string bareIdentifier(const std::string& deviceID) {
    return TDeviceList::parseDeviceIdentifier(deviceID);
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, which would be
    // negative as plain char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

namespace bleuuids {
// Short ids are expanded through ble::Uuid::fromShort; the others are parsed from full text.
// BluetoothLEDiscoverLEDevice compares matches against these to choose the device index.
ble::Uuid fitnessMachine() { return ble::Uuid::fromShort(0x1826); }
ble::Uuid cyclingPower() { return ble::Uuid::fromShort(0x1818); }
ble::Uuid tacx() { return parseUuid("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"); }
ble::Uuid cycleOps() { return parseUuid("C0F4013A-A837-4165-BAB9-654EF70747C6"); }
ble::Uuid bkool() { return parseUuid("F03EEE01-4910-473C-BE46-960948C2F59C"); }
ble::Uuid nordicUart() { return parseUuid("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"); }
}  // namespace bleuuids

// ---------------------------------------------------------------- construction

TMyBluetoothManager::TMyBluetoothManager(TBleMainForm* mainForm, std::unique_ptr<ble::Central> ble)
    : manufacturerList(std::make_shared<sensors::ManufacturerList>()),
      mainForm(mainForm),
      ble_(std::move(ble)) {
    // Read once here; it may stay null, and BluetoothLECharacteristicWrite checks for that before
    // logging.
    if (mainForm) performanceInfo = mainForm->performanceInfo();
    bleConnectColor = 0xFF008000;
    bleConnectedColor = 0xFF006400;
    bleErrorColor = 0xFFA95DE4;
    // Without a central nothing is wired, and the adapter is left as it is.
    if (!ble_) return;
    // Starts disabled, so the adapter is only switched on through enableLE.
    ble_->setEnabled(false);
    ble::Events events;
    // Each lambda captures the raw this pointer, which is why the destructor empties the event set
    // before releasing the central.
    events.deviceFound = [this](const ble::Advertisement& a) { BluetoothLEDiscoverLEDevice(a); };
    events.servicesDiscovered = [this](const std::string& id, const std::vector<ble::Service>& s) {
        BluetoothLEServicesDiscovered(id, s);
    };
    // The trailing bool of the read event is dropped; the handler only gets status and value.
    events.characteristicRead = [this](const std::string& id, const ble::Characteristic& c,
                                       ble::GattStatus st, const ble::Bytes& v,
                                       bool) { BluetoothLECharacteristicRead(id, c, st, v); };
    events.characteristicWrite = [this](const std::string& id, const ble::Characteristic& c,
                                        ble::GattStatus st) { BluetoothLECharacteristicWrite(id, c, st); };
    // The service and characteristic uuids of the descriptor are dropped; only its name reaches
    // the handler.
    events.descriptorRead = [this](const std::string& id, const ble::Uuid&, const ble::Uuid&,
                                   const std::string& name, ble::GattStatus st,
                                   const ble::Bytes& v) { BluetoothLEDescriptorRead(id, name, st, v); };
    events.disconnected = [this](const std::string& id) { BluetoothLEDisconnect(id); };
    ble_->setEvents(std::move(events));
}

TMyBluetoothManager::~TMyBluetoothManager() {
    if (ble_) {
        // Emptied first so the central no longer holds lambdas bound to this object when it is
        // destroyed.
        ble_->setEvents({});
        ble_.reset();
    }
}

// Clears discovery, reconnect, update and device-type lists; skipInfo, skippedInThisSearch, the
// pending discovery list and the search counters are left as they are.
void TMyBluetoothManager::init() {
    withLists([](TBleManagerLists& l) {
        l.bleDiscoveredListAll.clear();
        l.bleDiscoveredListStep.clear();
        l.bleReconnectList.clear();
        l.bleUpdateConnectList.clear();
        l.bluetoothLEDeviceTypeList.clear();
    });
    resetUpdateNumbers();
}

// With no isUiThread callback set, every thread counts as the UI thread and all work runs
// directly.
bool TMyBluetoothManager::onUiThread() const { return !isUiThread || isUiThread(); }

// ---------------------------------------------------------------- hand-over

bool TMyBluetoothManager::handOver(std::atomic<bool>& request, const std::string& prepareText,
                                   void (TMyBluetoothManager::*serve)()) {
    // Raised before posting, because each serve routine returns at once when its flag is false.
    request = true;
    connLog(prepareText);
    // Without uiPost nothing serves the flag, and the loop below simply runs into its timeout.
    if (uiPost) uiPost([this, serve] { (this->*serve)(); });
    // A negative timeout clamps to 0, so the first check gives up without sleeping. With 1000 ms
    // the loop sleeps ten times (waited 0 to 900) and gives up when waited reaches 1000.
    const std::int64_t limit = std::max(0, handOverTimeoutMs.load());
    std::int64_t waited = 0;
    while (request) {
        if (waited >= limit) {
            // Lowering the flag makes a serve routine that starts later skip its work.
            request = false;
            connLog(prepareText + ": no answer of the UI thread");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waited += 100;
    }
    return true;
}

// Order matters: a pending enable runs first, and a pending cancel is done before a pending
// discovery starts, so the cancel cannot stop the new search.
void TMyBluetoothManager::serveRequests() {
    if (doEnableBLE) serveEnableRequest();
    if (doCancelDiscoverBLE) serveCancelDiscoverRequest();
    if (doDiscoverBLE) serveDiscoverRequest();
}

// ---------------------------------------------------------------- switching on and off

void TMyBluetoothManager::switchOn(bool direct) {
    const std::string suffix = direct ? " (direct)" : "";
    ui::Control* status = mainForm ? mainForm->connectionsStatusLabel() : nullptr;
    TUpdateLabelList* labels = mainForm ? mainForm->updateLabelList() : nullptr;
    // Recorded so "enabled BluetoothLE" is logged only on a real change from off to on.
    const bool wasEnabled = ble_->isEnabled();
    // At least one attempt; with maxEnableAttempts at 3 there are up to three setEnabled calls
    // with a 100 ms sleep between them and none before the first. An adapter that is already on
    // gets no attempt.
    for (int attempt = 0; !ble_->isEnabled() && attempt < std::max(1, maxEnableAttempts.load()); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connLog("Try to enable BluetoothLE" + suffix);
        if (labels) labels->addNewElement(status, "Try to enable BluetoothLE");
        ble_->setEnabled(true);
    }
    if (!ble_->isEnabled()) {
        // Bounded tries: the UI thread does not wait for an adapter that stays off.
        connLog("BluetoothLE could not be enabled" + suffix);
        if (labels) labels->addNewElement(status, "BluetoothLE could not be enabled");
        return;
    }
    if (!wasEnabled) {
        connLog("enabled BluetoothLE" + suffix);
        if (labels) labels->addNewElement(status, "enabled BluetoothLE");
    }
    // The service is started even when the adapter was already on before this call.
    if (auto service = bluetoothLEService()) service->startWork();
    connLog("bluetoothLEService started work" + suffix);
}

// Runs on the UI thread through handOver; passing false leaves "(direct)" off the log lines.
void TMyBluetoothManager::serveEnableRequest() {
    if (!doEnableBLE) return;
    try {
        if (ble_) switchOn(false);
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore enableLE-error: ") + e.what());
    }
    // Cleared after the work, even when switchOn threw, which ends the wait loop of handOver.
    doEnableBLE = false;
}

bool TMyBluetoothManager::enableLE() {
    if (!ble_) {
        connLog("No OS-BLE-Manager found");
        return false;
    }
    try {
        // An adapter the OS reports as off is not switched on here at all.
        if (ble_->adapterState() == ble::AdapterState::Off) {
            connLog("You have to enabled Bluetooth first in OS!");
            return false;
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("TMyBluetoothManager.enableLE (connectionState-check): ") + e.what());
        // A failing state check is only reported; enabling is still attempted below.
        if (mainForm)
            mainForm->showInfo(
                translation::get(2367, "Your device seems not to support Bluetooth:") + " " + e.what(), 1);
    }
    try {
        // On the UI thread enabling runs at once; otherwise a hand-over is only made while the
        // adapter is still off.
        if (onUiThread()) {
            switchOn(true);
            return ble_->isEnabled();
        }
        if (!ble_->isEnabled())
            handOver(doEnableBLE, "Prepare enableBLE", &TMyBluetoothManager::serveEnableRequest);
        // Read after the wait, so a timed-out hand-over answers with the adapter state as it is
        // now.
        return ble_->isEnabled();
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore enableLE-error: ") + e.what());
        return false;
    }
}

void TMyBluetoothManager::disableLE() {
    if (!ble_ || !ble_->isEnabled()) return;
    connLog("disable BluetoothLE");
    // Emptying the discovered-ids list makes discoverServicesOnce discover services again after
    // the adapter comes back.
    servicesDiscoveredIds.clear();
    ble_->setEnabled(false);
}

void TMyBluetoothManager::refreshCache() {
    if (ble_) ble_->refreshCache();
}

// ---------------------------------------------------------------- discovery

void TMyBluetoothManager::startDiscovery(const ble::Uuid& bluetoothLEDeviceType) {
    cancelledManual = false;
    // skipInfo is per search, so each skipped identifier logs its "Skip" line once per search.
    withLists([](TBleManagerLists& l) { l.skipInfo.clear(); });
    // A null uuid means searching everything; discoverAll then makes BluetoothLEDiscoverLEDevice
    // filter by the advertised types instead.
    const bool all = bluetoothLEDeviceType.isNull();
    discoverAll = all;
    // Holds the one uuid; it is only used for a typed search.
    std::vector<ble::Uuid> list{bluetoothLEDeviceType};
    connLog(all ? std::string("(Re)start BLE-Discovery (All)")
                : "(Re)start BLE-Discovery (" + bluetoothLEDeviceType.toString(false) + ")");
    const std::string searchKind = all ? "/emptySearch)" : "/not emptySearch)";
    if (onUiThread()) {
        try {
            if (!ble_) throw std::runtime_error("No OS-BLE-Manager found");
            connLog("Start Discovery with Device-List direct (mainThread (1" + searchKind);
            if (all) {
                ble_->startDiscovery(discoveryMs);
                connLog("Started Discovery without Device-List direct");
            } else {
                ble_->startDiscovery(discoveryMs, list);
                // Rounded to whole seconds, half to even: 2500 ms gives 2 s and 3500 ms gives 4 s,
                // then converted to day units.
                doDiscoverBLEEnd =
                    core::Clock::now() + core::roundHalfEven(discoveryMs / 1000.0) * 1000.0 / kMsPerDay;
                connLog("Started Discovery with Device-List direct");
            }
            // Set only after the start call returned; a throwing start leaves it false, so
            // cancelDiscovery has nothing to cancel.
            discoveryRuns = true;
        } catch (const std::exception& e) {
            connLog(std::string("Bluetooth-Issue with discoverDevices: ") + e.what());
        }
        return;
    }
    try {
        // The duration and the kind of search must be stored before handOver raises the flag,
        // since serveDiscoverRequest reads them on the UI thread.
        doDiscoverBLEms = discoveryMs.load();
        connLog("Start Discovery with Device-List direct (ownThread (1" + searchKind);
        if (all)
            doDiscoverBLEEmpty = true;
        else
            withLists([&](TBleManagerLists& l) { l.doDiscoverBLEDevices = list; });
        handOver(doDiscoverBLE, "Prepare start discovery", &TMyBluetoothManager::serveDiscoverRequest);
    } catch (const std::exception& e) {
        connLog(std::string("Bluetooth-Issue with discoverDevices²: ") + e.what());
    }
}

void TMyBluetoothManager::serveDiscoverRequest() {
    if (!doDiscoverBLE) return;
    std::vector<ble::Uuid> devices;
    // Swapping empties the shared list, so a later request cannot reuse these types.
    withLists([&](TBleManagerLists& l) { devices.swap(l.doDiscoverBLEDevices); });
    try {
        if (ble_) {
            discoveryRuns = true;
            const int ms = doDiscoverBLEms;
            if (doDiscoverBLEEmpty) {
                doDiscoverBLEEmpty = false;
                ble_->startDiscovery(ms);
                connLog("Started Discovery without Device-List");
            } else {
                ble_->startDiscovery(ms, devices);
                connLog("Started Discovery with Device-List");
            }
            // Unlike the direct path, the end time is set for both kinds of search.
            doDiscoverBLEEnd = core::Clock::now() + core::roundHalfEven(ms / 1000.0) * 1000.0 / kMsPerDay;
        }
    } catch (const std::exception& e) {
        connLog(std::string("Bluetooth-Issue with BLE-Discovery: ") + e.what());
    }
    // Clearing the flag releases the waiting handOver loop.
    doDiscoverBLE = false;
}

void TMyBluetoothManager::cancelDiscovery(bool cancelledManualArg) {
    // Stored even when no discovery runs and nothing is cancelled.
    cancelledManual = cancelledManualArg;
    if (onUiThread()) {
        try {
            if (discoveryRuns) {
                // Cleared before the cancel call, so a throwing cancel still counts the discovery
                // as stopped.
                discoveryRuns = false;
                if (ble_) {
                    connLog("Cancel Discovery direct");
                    ble_->cancelDiscovery();
                    connLog("Cancelled Discovery direct");
                }
            } else {
                connLog("Cancelled Discovery not necessary (direct)");
            }
        } catch (const std::exception& e) {
            connLog(std::string("Bluetooth-Issue with cancel discovery²: ") + e.what());
        }
        return;
    }
    try {
        // Checked before handing over so no wait is spent when nothing runs;
        // serveCancelDiscoverRequest checks again because the state may change meanwhile.
        if (!discoveryRuns) {
            connLog("Cancelled Discovery not necessary");
            return;
        }
        handOver(doCancelDiscoverBLE, "Prepare cancelled discovery",
                 &TMyBluetoothManager::serveCancelDiscoverRequest);
    } catch (const std::exception& e) {
        connLog(std::string("Bluetooth-Issue with cancel discovery²: ") + e.what());
    }
}

void TMyBluetoothManager::serveCancelDiscoverRequest() {
    if (!doCancelDiscoverBLE) return;
    try {
        if (discoveryRuns) {
            discoveryRuns = false;
            if (ble_) {
                connLog("Cancel Discovery");
                ble_->cancelDiscovery();
                connLog("Cancelled Discovery");
            }
        } else {
            connLog("Cancelled Discovery not necessary");
        }
    } catch (const std::exception& e) {
        connLog(std::string("Bluetooth-Issue with Cancel BLE-Discovery: ") + e.what());
    }
    // Clearing the flag ends the wait of handOver in cancelDiscovery.
    doCancelDiscoverBLE = false;
}

bool TMyBluetoothManager::proceedSearch(const std::string& identifier) {
    const auto types = withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    // Only the front of the type list is compared. In this mode, identifiers already known as
    // trainers are skipped.
    if (searchZwiftClick || (!types.empty() && types.front() == bleuuids::nordicUart())) {
        if (mainForm && mainForm->hasKnownDevice(TDeviceType::TRAINER, bareIdentifier(identifier), true)) {
            connLog("Skip " + identifier + " as it´s a Zwift Hub device.");
            return false;
        }
    } else if (searchWahooTrainer) {
        const std::string maker = manufacturerFor(bareIdentifier(identifier));
        // An unknown manufacturer is empty and lets the device pass. Example: "Tacx" lowers to
        // "tacx", has neither word and is skipped, while "Wahoo Fitness" is kept.
        if (!maker.empty()) {
            const std::string m = lower(maker);
            if (m.find("wahoo") == std::string::npos && m.find("bkool") == std::string::npos) {
                connLog("Skip " + identifier + " as it´s a " + maker + " device.");
                return false;
            }
        }
    }
    return true;
}

void TMyBluetoothManager::BluetoothLEDiscoverLEDevice(const ble::Advertisement& ADevice) {
    try {
        int deviceIndex = -1;
        const std::string& identifier = ADevice.identifier;
        if (discoverAll) {
            const auto types = withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
            std::optional<ble::Uuid> match;
            // Types are tried in list order and the first one the advertisement carries wins; a
            // device without advertisement data never matches and is dropped.
            for (const auto& uuid : types) {
                if (uuid.isNull()) continue;
                if (ADevice.hasAdvertisementData && ADevice.advertises(uuid)) {
                    match = uuid;
                    break;
                }
            }
            if (!match) {
                connLog("Discover all founds (skip) " + identifier + " " + ADevice.name);
                return;
            }
            // Fitness machine or cycling power give 0, Tacx 1, CycleOps 2, Bkool 3; any other
            // match, and every device outside discover-all mode, keeps -1.
            if (*match == bleuuids::fitnessMachine() || *match == bleuuids::cyclingPower())
                deviceIndex = 0;
            else if (*match == bleuuids::tacx())
                deviceIndex = 1;
            else if (*match == bleuuids::cycleOps())
                deviceIndex = 2;
            else if (*match == bleuuids::bkool())
                deviceIndex = 3;
            connLog("Discover all founds " + identifier + " " + ADevice.name);
        }
        if (!proceedSearch(identifier)) return;
        // The check and the insert run under one lock, so two events for the same identifier
        // cannot both pass.
        const bool handOn = withLists([&](TBleManagerLists& l) {
            // A device already seen in this step is dropped each time, but its skip is logged only
            // once per search through skipInfo.
            if (TStringUtils::listContainsKey(l.bleDiscoveredListStep, identifier)) {
                if (!TStringUtils::listContains(l.skipInfo, identifier)) {
                    l.skipInfo.push_back(identifier);
                    if (!TStringUtils::listContains(l.skippedInThisSearch, identifier))
                        l.skippedInThisSearch.push_back(identifier);
                    connLog("Skip " + identifier);
                }
                return false;
            }
            l.bleDiscoveredListStep.push_back(identifier);
            l.bleDiscoveredListAll.emplace(identifier, ADevice);
            return true;
        });
        if (!handOn) return;
        connLog("Process discovered device " + identifier);
        // Called outside the lock, so the main form may call back into withLists.
        if (mainForm) mainForm->processNewDevice(identifier, ADevice.name, deviceIndex);
        connLog("Processed discovered device " + identifier);
    } catch (const std::exception& e) {
        connLog(std::string("BluetoothLEDiscoverLEDevice ignore error: ") + e.what());
    }
}

// ---------------------------------------------------------------- lists and counters

void TMyBluetoothManager::removeDiscoverDeviceType(const ble::Uuid& bluetoothLEDeviceType) {
    withLists([&](TBleManagerLists& l) {
        auto& v = l.bluetoothLEDeviceTypeList;
        // Removes only the first equal entry; duplicates stay.
        if (auto it = std::find(v.begin(), v.end(), bluetoothLEDeviceType); it != v.end()) v.erase(it);
    });
    reconnectAllRetries = 0;
}

std::array<TMyBluetoothManager::Counter*, 14> TMyBluetoothManager::searchCounters() {
    // The order of this array does not matter to its users: reset, sum and clamping treat all
    // fourteen counters alike.
    return {&searchBPMDevices,
            &searchRPMDevices,
            &searchCoreDevices,
            &searchShimanoDevices,
            &searchZwiftClickDevices,
            &searchTrainRedDevices,
            &searchMoxyDevices,
            &searchPowerDevices,
            &searchPowerDevicesFTMS,
            &searchTrainerDevicesStandard,
            &searchTrainerDevicesTacx,
            &searchTrainerDevicesWahoo,
            &searchTrainerDevicesCycleOps,
            &searchTrainerDevicesBkool};
}

std::array<const TMyBluetoothManager::Counter*, 14> TMyBluetoothManager::searchCounters() const {
    // Reuses the non-const list; the pointers only serve for reading here.
    auto all = const_cast<TMyBluetoothManager*>(this)->searchCounters();
    std::array<const Counter*, 14> result{};
    std::copy(all.begin(), all.end(), result.begin());
    return result;
}

void TMyBluetoothManager::resetSearchNumbers() {
    reconnectAllRetries = 0;
    for (Counter* c : searchCounters()) *c = 0;
    withLists([](TBleManagerLists& l) {
        l.bleReconnectList.clear();
        l.bluetoothLEDeviceTypeList.clear();
    });
}

void TMyBluetoothManager::resetUpdateNumbers() {
    updateConnectBPMDevices = 0;
    updateConnectRPMDevices = 0;
    updateConnectPowerDevices = 0;
    updateConnectTrainerDevices = 0;
    withLists([](TBleManagerLists& l) { l.bleUpdateConnectList.clear(); });
}

std::int32_t TMyBluetoothManager::remainSearchNumber() const {
    std::int32_t sum = 0;
    // Counters that went negative lower this sum unless getSearchNumbersAsString clamped them
    // first.
    for (const Counter* c : searchCounters()) sum += c->load();
    return sum;
}

std::string TMyBluetoothManager::getSearchNumbersAsString(bool sumOnly) {
    for (Counter* c : searchCounters()) {
        std::int32_t v = c->load();
        // Clamps a negative counter to 0; a failed exchange reloads v, so a concurrent change to a
        // non-negative value is kept and ends the loop. Example: -2 becomes 0.
        while (v < 0 && !c->compare_exchange_weak(v, 0)) {
        }
    }
    if (sumOnly) return std::to_string(remainSearchNumber());
    // The counters are read one by one, not as a single snapshot.
    const std::int32_t trainers = searchTrainerDevicesStandard + searchTrainerDevicesTacx +
                                  searchTrainerDevicesWahoo + searchTrainerDevicesCycleOps +
                                  searchTrainerDevicesBkool;
    const std::int32_t power = searchPowerDevices + searchPowerDevicesFTMS;
    // Order is trainers/power/BPM/RPM/Core/Shimano/ZwiftClick/TrainRed/Moxy. Example: one Tacx,
    // one Wahoo and one BPM search give "2/0/1/0/0/0/0/0/0".
    const std::int32_t parts[] = {trainers,
                                  power,
                                  searchBPMDevices,
                                  searchRPMDevices,
                                  searchCoreDevices,
                                  searchShimanoDevices,
                                  searchZwiftClickDevices,
                                  searchTrainRedDevices,
                                  searchMoxyDevices};
    std::string result;
    for (std::int32_t p : parts) {
        if (!result.empty()) result += "/";
        result += std::to_string(p);
    }
    return result;
}

std::int32_t TMyBluetoothManager::isReconnectSome() const {
    // Answers the total count of pending update reconnections; nonzero means some are pending.
    return updateConnectBPMDevices + updateConnectRPMDevices + updateConnectPowerDevices +
           updateConnectTrainerDevices;
}

std::string TMyBluetoothManager::getUpdateNumbersAsString() const {
    // Order is trainer/power/BPM/RPM.
    return std::to_string(updateConnectTrainerDevices) + "/" + std::to_string(updateConnectPowerDevices) +
           "/" + std::to_string(updateConnectBPMDevices) + "/" + std::to_string(updateConnectRPMDevices);
}

bool TMyBluetoothManager::bleDiscoveredListAllContainsKey(const std::string& identifier) {
    return withLists([&](TBleManagerLists& l) { return l.bleDiscoveredListAll.count(identifier) > 0; });
}

std::string TMyBluetoothManager::getDeviceIDText(TDeviceType deviceType, const std::string& id) {
    // The manufacturer is looked up but not shown: the label must stay equal to
    // what the lost-connection check stores for Reconnect Some.
    (void)manufacturerFor(bareIdentifier(id));
    // The raw id is returned unchanged when the main form knows the parsed id for that device
    // type; otherwise an empty string.
    if (mainForm && mainForm->hasKnownDevice(deviceType, bareIdentifier(id), false)) return id;
    return {};
}

std::string TMyBluetoothManager::manufacturerFor(const std::string& bareIdentifierText) {
    // A missing entry becomes an empty string, which proceedSearch treats as unknown and lets
    // pass.
    return manufacturerList->get(bareIdentifierText).value_or(std::string());
}

// ---------------------------------------------------------------- queue purges

void TMyBluetoothManager::removeFromQueueForSender(const std::string& bleDevice) {
    try {
        mlog::info("Check to remove from queue");
        if (auto queue = bleQueue())
            queue->removeIf(
                [&](const TBluetoothLEValue& v) { return !bleDevice.empty() && v.sender == bleDevice; },
                true);
        mlog::info("Checked to remove from queue");
    } catch (const std::exception& e) {
        mlog::info(std::string("removeFromQueue-error: ") + e.what());
    }
}

void TMyBluetoothManager::removeFromQueueForTrainer(const std::string& bleDevice,
                                                    const IBluetoothLETrainer* bleTrainer) {
    try {
        mlog::info("Check to remove from queue");
        if (auto queue = bleQueue())
            queue->removeIf(
                [&](const TBluetoothLEValue& v) {
                    // Entries are also matched by their trainer pointer, so writes of this trainer
                    // go even when their sender differs from bleDevice.
                    return (!bleDevice.empty() && v.sender == bleDevice) ||
                           (bleTrainer && v.trainer.get() == bleTrainer);
                },
                true);
        mlog::info("Checked to remove from queue");
    } catch (const std::exception& e) {
        mlog::info(std::string("removeFromQueue-error: ") + e.what());
    }
}

// ---------------------------------------------------------------- events

void TMyBluetoothManager::BluetoothLECharacteristicRead(const std::string& Sender,
                                                        const ble::Characteristic& ACharacteristic,
                                                        ble::GattStatus AGattStatus,
                                                        const ble::Bytes& value) {
    try {
        const int status = static_cast<int>(AGattStatus);
        // Only a status of 0 counts as success; the status is passed both as text and as that
        // flag.
        TBluetoothLEService::readValue(Sender, getIdentifierFor(Sender), ACharacteristic.uuid.toString(true),
                                       ACharacteristic.name, std::to_string(status), value, status == 0);
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("ReadError a: ") + e.what(), false);
    }
}

void TMyBluetoothManager::BluetoothLECharacteristicWrite(const std::string& Sender,
                                                         const ble::Characteristic& ACharacteristic,
                                                         ble::GattStatus AGattStatus) {
    // Stays empty unless the matching sensor is a BLE trainer.
    std::string lastWrite;
    try {
        if (mainForm) {
            for (const auto& sensor : mainForm->writeTargets()) {
                // The first sensor of this device ends the loop, even when it is not a trainer.
                if (!sensor || !sensor->isDevice(Sender)) continue;
                if (auto* target = dynamic_cast<IBluetoothLETrainer*>(sensor.get())) {
                    // Marks the trainer ready for its next write once the result of a write to its
                    // device has arrived.
                    target->nextWritePossible = true;
                    if (target->isBLETrainer()) lastWrite = target->getLastWriteStr();
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        connLog(std::string("BluetoothLECharacteristicWrite ignore error: ") + e.what());
    }
    // Loaded once; with no performance info the write result is not logged.
    TPerformanceInfo* info = performanceInfo.load();
    if (!info) return;
    try {
        info->addSendLogsEntry("WriteResult " + getIdentifierFor(Sender) + "-" +
                               ACharacteristic.uuid.toString(true) + " " + lastWrite + " Res " +
                               std::to_string(static_cast<int>(AGattStatus)));
    } catch (const std::exception&) {
        mlog::info("performanceInfo not set (5)");
    }
}

void TMyBluetoothManager::BluetoothLEDescriptorRead(const std::string& /*Sender*/,
                                                    const std::string& descriptorName,
                                                    ble::GattStatus AGattStatus, const ble::Bytes& value) {
    try {
        // At debug level 0 descriptor reads are always logged; above it only while the connections
        // page is shown.
        if (mlog::debugLevel > 0 && !(mainForm && mainForm->connectionsPageShown())) return;
        if (AGattStatus != ble::GattStatus::Success)
            mlog::connectionsInfo("Error reading Characteristic " + descriptorName + ": " +
                                      std::to_string(static_cast<int>(AGattStatus)),
                                  false);
        else
            mlog::connectionsInfo(descriptorName + " Value: " + TStringUtils::BytesToString(value), false);
    } catch (const std::exception& e) {
        connLog(std::string("BluetoothLEDescriptorRead ignore error: ") + e.what());
    }
}

void TMyBluetoothManager::BluetoothLEDisconnect(const std::string& Sender) {
    try {
        connLog("Disconnect " + Sender);
        auto queue = bleQueue();
        // Queued values of the device are only removed while both the queue and the service exist;
        // otherwise the queue is left alone.
        if (queue && bluetoothLEService()) {
            const int count =
                queue->removeIf([&](const TBluetoothLEValue& v) { return v.sender == Sender; }, false);
            connLog(count > 0 ? "Delete from Queue: " + std::to_string(count)
                              : "nothing to delete from Queue");
        } else {
            connLog("Queue not existing");
        }
        // An empty sender skips the lost-connection check.
        if (mainForm && !Sender.empty()) mainForm->checkLastCon(-1, Sender);
    } catch (const std::exception& e) {
        connLog(std::string("BluetoothLEDisconnect ignore error: ") + e.what());
    }
}

void TMyBluetoothManager::BluetoothLEDisconnectDevice(const std::string& Sender, const std::string& ADevice) {
    try {
        // The log names ADevice and Sender, but the lost-connection check below uses ADevice.
        connLog("Disconnect BLE-Device " + TMyBluetoothLE::getDeviceNameX(ble_.get(), ADevice) + " " +
                Sender);
        if (mainForm) mainForm->checkLastCon(-1, ADevice);
    } catch (const std::exception& e) {
        connLog(std::string("BluetoothLEDisconnectDevice ignore error: ") + e.what());
    }
}

void TMyBluetoothManager::BluetoothLEServicesDiscovered(const std::string& Sender,
                                                        const std::vector<ble::Service>& AServiceList) {
    std::string deviceText;
    try {
        deviceText = TMyBluetoothLE::getDeviceNameX(ble_.get(), Sender);
    } catch (const std::exception& e) {
        // A failing name lookup falls back to the raw identifier.
        deviceText = Sender;
        mlog::info(std::string("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") +
                   e.what());
    }
    // Read before the thread starts so the thread needs nothing from this object.
    const bool more = logMoreInfos;
    try {
        // Everything is captured by value and the thread is detached, so logging runs off the
        // event thread and does not depend on this manager staying alive.
        std::thread([Sender, AServiceList, deviceText, more] {
            if (Sender.empty()) {
                connLog("Discovered BLE-Service");
                return;
            }
            if (AServiceList.empty()) {
                connLog("Discovered no BLE-Service for device " + deviceText);
                return;
            }
            connLog("Discovered BLE-Service for device " + deviceText + ": " +
                    std::to_string(AServiceList.size()));
            for (const auto& service : AServiceList) {
                // Each service and each characteristic is caught separately, so one failing name
                // does not stop the rest of the list.
                try {
                    connLog("  " + TMyBluetoothLE::getServiceName(service));
                    if (!more) continue;
                    for (const auto& c : service.characteristics) {
                        try {
                            connLog("    " + TMyBluetoothLE::getCharacteristicName(c));
                        } catch (const std::exception& e) {
                            mlog::info(
                                std::string(
                                    "TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error²: ") +
                                e.what());
                        }
                    }
                } catch (const std::exception& e) {
                    mlog::info(
                        std::string("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") +
                        e.what());
                }
            }
        }).detach();
    } catch (const std::exception& e) {
        mlog::info(std::string("TMyBluetoothManager.BluetoothLEServicesDiscovered ignore error: ") +
                   e.what());
    }
}
