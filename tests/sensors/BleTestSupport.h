/*
 * Provides the doubles the BLE tests run against: FakeCentral stands in for the radio, with
 * answers and counters the test sets; TestForm takes the main window's callbacks and records them
 * under one mutex; RecordingTarget, TestSensor and TestTrainer sit where the service thread sends
 * its writes. Producers and the service thread reach these objects from different threads, so
 * TestForm and the targets return locked copies of what they recorded. waitUntil polls such copies
 * until a condition holds, control() turns an int's address into a distinct control handle, and
 * LogCapture switches log capture on for its own lifetime.
 */
#pragma once
// Test doubles for the BLE layer: a scriptable central, a main window that
// records what it is asked, sensor subclasses and log capture.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "model/UpdateLists.h"
#include "platform/ble/Central.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothLE.h"
#include "sensors/MyBluetoothManager.h"

namespace bletest {

// The address serves only as an opaque key (TestForm uses it in maps and sets), so the int must
// outlive every use of the handle.
inline ui::Control* control(int& anchor) { return reinterpret_cast<ui::Control*>(&anchor); }

// Polls every 2 ms and returns true as soon as done holds, or false once timeoutMs has passed;
// done is always checked at least once, even with a timeout of 0.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Captures the info and connection log lines while it lives.
class LogCapture {
public:
    // Raises both levels to 2 and turns capture on, then drains both logs so lines written before
    // the capture are dropped.
    LogCapture() {
        mlog::infoLevel = 2;
        mlog::connectionsInfoLevel = 2;
        mlog::memoCapture = true;
        mlog::connectionsMemoCapture = true;
        mlog::connectionsPageShown = true;
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
    }
    // Levels go to 0 and capture goes off whatever they were before, and the logs are drained so
    // the next test starts empty.
    ~LogCapture() {
        mlog::memoCapture = false;
        mlog::connectionsMemoCapture = false;
        mlog::connectionsPageShown = false;
        mlog::infoLevel = 0;
        mlog::connectionsInfoLevel = 0;
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
    }
    // Every line captured so far (both logs), in the order taken.
    std::vector<std::string> lines() {
        for (auto& l : mlog::drainConnectionsMemoLines()) lines_.push_back(l);
        for (auto& l : mlog::drainMemoLines()) lines_.push_back(l);
        return lines_;
    }
    bool has(const std::string& text) {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Counts lines, not occurrences: a line that holds text twice counts once.
    int countOf(const std::string& text) {
        const auto all = lines();
        return static_cast<int>(std::count_if(
            all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    std::vector<std::string> lines_;
};

// A central whose answers the test sets.
class FakeCentral : public ble::Central {
public:
    struct Device {
        std::string name;
        bool connected = false;
        bool paired = false;
        std::vector<ble::Service> services;
    };

    // Keyed by identifier; an unknown id makes connect, discoverServices and subscribe-free
    // lookups fail or come back empty.
    std::map<std::string, Device> devices;
    // adapterState reads these without the mutex, so they are set before other threads use the
    // central.
    ble::AdapterState adapter = ble::AdapterState::On;
    bool adapterThrows = false;
    bool enabled = false;
    int refuseEnableTimes = 0;  // setEnabled(true) fails this often
    // Counts only calls that enable, refused ones included.
    int enableCalls = 0;
    // Number of services discovery reports per attempt (the last value repeats);
    // empty: all services of the device.
    std::vector<std::size_t> servicesPerAttempt;
    bool discoverThrows = false;
    int discoverCalls = 0, connectCalls = 0, disconnectCalls = 0;
    bool subscribeResult = true;
    std::vector<std::pair<bool, ble::Uuid>> subscriptions;  // (on, characteristic)
    struct Write {
        std::string identifier;
        ble::Uuid characteristic;
        ble::Bytes value;
        bool withResponse;
    };
    std::vector<Write> writes;
    bool writeResult = true;
    std::vector<std::pair<int, std::vector<ble::Uuid>>> discoveries;
    int cancelCalls = 0;
    std::vector<ble::Uuid> reads;
    ble::Events events;

    mutable std::mutex mutex;

    void setEvents(ble::Events e) override {
        std::lock_guard l(mutex);
        events = std::move(e);
    }
    ble::AdapterState adapterState() override {
        if (adapterThrows) throw std::runtime_error("no adapter");
        return adapter;
    }
    bool isEnabled() const override {
        std::lock_guard l(mutex);
        return enabled;
    }
    // Only enabling can be refused; disabling always succeeds and clears enabled.
    bool setEnabled(bool on) override {
        std::lock_guard l(mutex);
        if (on) {
            ++enableCalls;
            if (refuseEnableTimes > 0) {
                --refuseEnableTimes;
                return false;
            }
        }
        enabled = on;
        return true;
    }
    void refreshCache() override {}
    bool startDiscovery(int timeoutMs, const std::vector<ble::Uuid>& filter) override {
        std::lock_guard l(mutex);
        discoveries.emplace_back(timeoutMs, filter);
        return true;
    }
    void cancelDiscovery() override {
        std::lock_guard l(mutex);
        ++cancelCalls;
    }
    bool isDiscovering() const override { return false; }
    std::vector<ble::Advertisement> knownDevices() const override { return {}; }
    std::string deviceName(const std::string& id) const override {
        std::lock_guard l(mutex);
        auto it = devices.find(id);
        return it == devices.end() ? std::string() : it->second.name;
    }
    bool isPaired(const std::string& id) const override {
        std::lock_guard l(mutex);
        auto it = devices.find(id);
        return it != devices.end() && it->second.paired;
    }
    bool connect(const std::string& id) override {
        std::lock_guard l(mutex);
        ++connectCalls;
        auto it = devices.find(id);
        if (it == devices.end()) return false;
        it->second.connected = true;
        return true;
    }
    // Every call is counted, including those that fail for an unknown or already disconnected
    // device.
    bool disconnect(const std::string& id) override {
        std::lock_guard l(mutex);
        ++disconnectCalls;
        auto it = devices.find(id);
        if (it == devices.end() || !it->second.connected) return false;
        it->second.connected = false;
        return true;
    }
    bool isConnected(const std::string& id) const override {
        std::lock_guard l(mutex);
        auto it = devices.find(id);
        return it != devices.end() && it->second.connected;
    }
    // The call is counted before the throw, so a throwing attempt still moves services() on to the
    // next entry of servicesPerAttempt.
    bool discoverServices(const std::string& id) override {
        std::lock_guard l(mutex);
        ++discoverCalls;
        if (discoverThrows) throw std::runtime_error("gatt busy");
        return devices.count(id) > 0;
    }
    // Returns nothing until some discoverServices call has been counted; discoverCalls covers all
    // devices together, not each one apart.
    std::vector<ble::Service> services(const std::string& id) const override {
        std::lock_guard l(mutex);
        auto it = devices.find(id);
        if (it == devices.end() || discoverCalls == 0) return {};
        if (servicesPerAttempt.empty()) return it->second.services;
        const std::size_t n = servicesPerAttempt
            [std::min<std::size_t>(static_cast<std::size_t>(discoverCalls), servicesPerAttempt.size()) - 1];
        std::vector<ble::Service> result;
        for (std::size_t i = 0; i < n; ++i)
            result.push_back(ble::Service{ble::Uuid::fromShort(0x1800 + i), "", {}});
        return result;
    }
    // Subscribe and unsubscribe go into one list in call order, and both answer with
    // subscribeResult.
    bool subscribe(const std::string&, const ble::Uuid&, const ble::Uuid& c) override {
        std::lock_guard l(mutex);
        subscriptions.emplace_back(true, c);
        return subscribeResult;
    }
    bool unsubscribe(const std::string&, const ble::Uuid&, const ble::Uuid& c) override {
        std::lock_guard l(mutex);
        subscriptions.emplace_back(false, c);
        return subscribeResult;
    }
    bool read(const std::string&, const ble::Uuid&, const ble::Uuid& c) override {
        std::lock_guard l(mutex);
        reads.push_back(c);
        return true;
    }
    // Every write is recorded, even when writeResult makes it fail.
    bool write(const std::string& id, const ble::Uuid&, const ble::Uuid& c, const ble::Bytes& v,
               bool withResponse) override {
        std::lock_guard l(mutex);
        writes.push_back({id, c, v, withResponse});
        return writeResult;
    }
};

// A main window that records what the sensor layer asks of it.
class TestForm : public TBleMainForm, public model::ControlAccess {
public:
    // uuid holds the service UUID argument and name holds its display name, as they arrive in
    // processBLECharacteristicRead.
    struct Read {
        std::string sender, identifier, uuid, name, status;
        ble::Bytes value;
        bool success;
    };

    // labels reads control texts and check states back through this form's ControlAccess
    // overrides.
    TestForm() { labels.setControlAccess(this); }

    void processBLECharacteristicRead(TDateTime, const std::string& sender, const std::string& identifier,
                                      const std::string& serviceUUID, const std::string& serviceUUIDName,
                                      const std::string& status, const ble::Bytes& value,
                                      bool success) override {
        // onRead runs before anything is recorded and outside the lock, so a read whose hook
        // throws leaves no entry in reads or order.
        if (onRead) onRead(value);
        std::lock_guard l(mutex);
        reads.push_back({sender, identifier, serviceUUID, serviceUUIDName, status, value, success});
        order.push_back("read:" + identifier);
    }
    void setCurrentGPXStep(TDateTime) override {
        std::lock_guard l(mutex);
        order.push_back("gpx");
    }
    void processNewDevice(const std::string& identifier, const std::string& deviceName,
                          int deviceIndex) override {
        std::lock_guard l(mutex);
        newDevices.push_back(identifier + "|" + deviceName + "|" + std::to_string(deviceIndex));
    }
    // The step is truncated to int before it is stored, as in the "-1|id" entries the simulator
    // test looks for.
    void checkLastCon(TDateTime step, const std::string& device) override {
        std::lock_guard l(mutex);
        lostChecks.push_back(std::to_string(static_cast<int>(step)) + "|" + device);
    }
    void showInfo(const std::string& info, int infoType) override {
        std::lock_guard l(mutex);
        infos.push_back(std::to_string(infoType) + "|" + info);
    }
    // Returns a copy of the array under the lock, so the caller holds its own references to the
    // targets.
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() override {
        std::lock_guard l(mutex);
        return targets;
    }
    bool connectionsPageShown() override { return connectionsPage; }
    bool hasKnownDevice(TDeviceType deviceType, const std::string& bareIdentifier, bool) override {
        std::lock_guard l(mutex);
        return knownDevices.count({deviceType, bareIdentifier}) > 0;
    }
    TUpdateLabelList* updateLabelList() override { return &labels; }
    TPerformanceInfo* performanceInfo() override { return &performance; }
    std::string controlText(const ui::Control* c) const override {
        std::lock_guard l(mutex);
        auto it = texts.find(c);
        return it == texts.end() ? std::string() : it->second;
    }
    // Each non-const overload forwards to the const one, so both take the same lock.
    std::string controlText(const ui::Control* c) override {
        return static_cast<const TestForm*>(this)->controlText(c);
    }
    bool isChecked(const ui::Control* c) const override {
        std::lock_guard l(mutex);
        return checked.count(c) > 0;
    }
    bool isChecked(const ui::Control* c) override { return static_cast<const TestForm*>(this)->isChecked(c); }
    bool isEnabled(const ui::Control*) const override { return true; }
    void setEnabled(ui::Control*, bool) override {}
    // The anchors give these two controls stable handles that differ from each other.
    ui::Control* connectionsStatusLabel() override { return control(statusAnchor); }
    ui::Control* reconnectSomeButton() override { return control(buttonAnchor); }

    std::string queuedText(const ui::Control* c) const { return labels.getCurrentText(c); }
    // Gives the colour of the first queued entry for the control, or 0 when the control has none.
    std::uint32_t queuedColor(const ui::Control* c) const {
        for (const auto& e : labels.entries())
            if (e.controlElement == c) return e.color;
        return 0;
    }
    // Substring search over the performance send log; it does not take the form mutex.
    bool hasPerformanceNote(const std::string& text) const {
        for (const auto& line : performance.getSendLogsInfo())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<Read> readsCopy() const {
        std::lock_guard l(mutex);
        return reads;
    }
    std::vector<std::string> orderCopy() const {
        std::lock_guard l(mutex);
        return order;
    }
    std::vector<std::string> lostCopy() const {
        std::lock_guard l(mutex);
        return lostChecks;
    }

    // Guards the recorded lists, targets, knownDevices, texts and checked; RecordingTarget also
    // takes it to append to order. connectionsPage and onRead are not guarded.
    mutable std::mutex mutex;
    std::vector<Read> reads;
    std::vector<std::string> order, newDevices, lostChecks, infos;
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> targets{};
    std::set<std::pair<TDeviceType, std::string>> knownDevices;
    std::map<const ui::Control*, std::string> texts;
    std::set<const ui::Control*> checked;
    std::function<void(const ble::Bytes&)> onRead;
    bool connectionsPage = false;
    TUpdateLabelList labels;
    TPerformanceInfo performance;
    int statusAnchor = 0, buttonAnchor = 0;
};

// A write target without a device: records the writes the service thread makes.
class RecordingTarget : public IBluetoothLETrainer {
public:
    // One characteristic serves both plain and init writes; only its properties change between
    // cases, Write by default.
    explicit RecordingTarget(bool trainer, ble::Properties props = ble::propertyBit(ble::Property::Write))
        : trainer_(trainer) {
        characteristic.uuid = ble::Uuid::fromShort(0x2AD9);
        characteristic.serviceUuid = ble::Uuid::fromShort(0x1826);
        characteristic.properties = props;
    }
    bool isBLETrainer() const override { return trainer_; }
    // Clearing hasCharacteristic or hasInitCharacteristic makes the matching lookup empty, which
    // the drop tests use.
    std::optional<ble::Characteristic> writeCharacteristic() const override {
        if (!hasCharacteristic) return std::nullopt;
        return characteristic;
    }
    std::optional<ble::Characteristic> writeCharacteristicInit() const override {
        if (!hasInitCharacteristic) return std::nullopt;
        return characteristic;
    }
    void setLastWriteStr(const std::string& text) override {
        std::lock_guard l(mutex);
        lastWrite = text;
    }
    std::string getLastWriteStr() const override {
        std::lock_guard l(mutex);
        return lastWrite;
    }
    // The order entry ("write:" plus the first byte, -1 when empty) is added under the form mutex,
    // and the value under this object's mutex; the two locks are never held together. flagAtWrite
    // keeps the inherited nextWritePossible as it was at the moment of the write.
    void writeValue(const ble::Bytes& value) override {
        if (form) {
            std::lock_guard l(form->mutex);
            form->order.push_back("write:" + std::to_string(value.empty() ? -1 : value[0]));
        }
        std::lock_guard l(mutex);
        written.push_back(value);
        flagAtWrite.push_back(nextWritePossible.load());
    }
    // Init writes are recorded both in written, for counting all writes, and in initWrites.
    void writeValueInit(const ble::Bytes& value) override {
        if (form) {
            std::lock_guard l(form->mutex);
            form->order.push_back("write:" + std::to_string(value.empty() ? -1 : value[0]));
        }
        std::lock_guard l(mutex);
        written.push_back(value);
        initWrites.push_back(value);
        flagAtWrite.push_back(nextWritePossible.load());
    }
    std::vector<ble::Bytes> writtenCopy() const {
        std::lock_guard l(mutex);
        return written;
    }

    ble::Characteristic characteristic;
    bool hasCharacteristic = true;
    bool hasInitCharacteristic = true;
    TestForm* form = nullptr;
    mutable std::mutex mutex;
    std::vector<ble::Bytes> written, initWrites;
    std::vector<bool> flagAtWrite;
    std::string lastWrite;

private:
    // Answers isBLETrainer; false stands for the non-trainer (power) targets in the tests.
    bool trainer_;
};

// A plain sensor (heart-rate like) on one notification characteristic.
class TestSensor : public TMyBluetoothLE {
public:
    using TMyBluetoothLE::TMyBluetoothLE;
    // Unless skipDiscoverServices is set, discovery runs first; then the device's services are
    // scanned for the measurement and optional battery characteristics. Only the measurement one
    // is required, and with no central the call fails before any scan.
    bool GetServiceAndCharacteristics() override {
        if (!skipDiscoverServices) discoverServices("Test", 1);
        ble::Central* c = central();
        if (!c) return false;
        for (const auto& s : c->services(bleDevice))
            for (const auto& ch : s.characteristics) {
                if (ch.uuid == measurement) FMeasurementGattCharact.set(ch);
                if (ch.uuid == ble::Uuid::fromShort(0x2A19)) FBatteryLevelGattCharact.set(ch);
            }
        return FMeasurementGattCharact.assigned();
    }
    // Left public so a test can point the sensor at another characteristic.
    ble::Uuid measurement = ble::Uuid::fromShort(0x2A37);
};

// A fitness-machine trainer: indoor bike data notifications, control point writes.
class TestTrainer : public TMyBluetoothLE, public IBluetoothLETrainer {
public:
    using TMyBluetoothLE::TMyBluetoothLE;
    // The same characteristic becomes both the second measurement and the write characteristic,
    // and success needs the notification characteristic and that write one.
    bool GetServiceAndCharacteristics() override {
        if (!skipDiscoverServices) discoverServices("Trainer", 1);
        ble::Central* c = central();
        if (!c) return false;
        for (const auto& s : c->services(bleDevice))
            for (const auto& ch : s.characteristics) {
                if (ch.uuid == ble::Uuid::fromShort(0x2AD2)) FMeasurementGattCharact.set(ch);
                if (ch.uuid == ble::Uuid::fromShort(0x2AD9)) {
                    FMeasurementGattCharact2nd.set(ch);
                    FMeasurementGattCharactWrite.set(ch);
                }
            }
        return FMeasurementGattCharact.assigned() && FMeasurementGattCharactWrite.assigned();
    }
    bool isTrainer() const override { return true; }
    // Counts calls so tests can check that a reconnect renewed the target.
    void renewTargetAfterReconnect() override { ++renewed; }

    bool isBLETrainer() const override { return true; }
    std::optional<ble::Characteristic> writeCharacteristic() const override {
        return FMeasurementGattCharactWrite.get();
    }
    void setLastWriteStr(const std::string& text) override {
        std::lock_guard l(writeMutex);
        lastWriteStr = text;
    }
    std::string getLastWriteStr() const override {
        std::lock_guard l(writeMutex);
        return lastWriteStr;
    }
    // Writes with response when the characteristic has the Write property. If there is no
    // characteristic, no central or the central refuses, no result will ever arrive, so
    // nextWritePossible is set at once to keep later queued writes from waiting; each outcome is
    // recorded in writeResults.
    void writeValue(const ble::Bytes& value) override {
        const auto ch = FMeasurementGattCharactWrite.get();
        ble::Central* c = central();
        const bool ok = ch && c &&
                        c->write(bleDevice, ch->serviceUuid, ch->uuid, value,
                                 ble::hasProperty(ch->properties, ble::Property::Write));
        if (!ok) nextWritePossible = true;
        std::lock_guard l(writeMutex);
        writeResults.push_back(ok);
    }
    std::vector<bool> writeResultsCopy() const {
        std::lock_guard l(writeMutex);
        return writeResults;
    }

    std::atomic<int> renewed{0};
    mutable std::mutex writeMutex;
    std::string lastWriteStr;
    std::vector<bool> writeResults;
};

}  // namespace bletest
