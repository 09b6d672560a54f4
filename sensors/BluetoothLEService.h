#pragma once
// The BLE service queue and its worker thread: every GATT write to a trainer or
// power object and every value read from a sensor passes through one
// first-in-first-out queue, worked off in order by one thread.
//
// The queue has one lock that is held only while entries are added, taken or
// removed, never while an entry is processed. The entry at the head that the
// thread is working on is marked in work and is never removed by anybody else.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "platform/ble/Central.h"
#include "sensors/Device.h"

class TPerformanceInfo;
class TUpdateLabelList;
class TMyBluetoothLE;
namespace ui {
class Control;
}

// What the sensor layer needs of the main window. The main window implements
// it; tests use their own.
class TBleMainForm {
public:
    virtual ~TBleMainForm() = default;

    // Sensor intake; runs on the BLE service thread. Exceptions reach the caller.
    virtual void processBLECharacteristicRead(TDateTime date, const std::string& sender,
                                              const std::string& identifier, const std::string& serviceUUID,
                                              const std::string& serviceUUIDName, const std::string& status,
                                              const ble::Bytes& value, bool success) = 0;
    // Advances the course position; runs on the BLE service thread.
    virtual void setCurrentGPXStep(TDateTime beginTime) = 0;
    // A newly found device (platform event thread).
    virtual void processNewDevice(const std::string& identifier, const std::string& deviceName,
                                  int deviceIndex) = 0;
    // Lost-connection check; step -1 skips the time test, an empty device means all.
    virtual void checkLastCon(TDateTime step, const std::string& device) = 0;
    // Queues an in-window message; infoType 0 information, 1 error.
    virtual void showInfo(const std::string& info, int infoType) = 0;

    // The slot objects trainer1BLEDevice, trainer2BLEDevice, power1BLEDevice,
    // power2BLEDevice, in this order (null for an empty slot).
    virtual std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() = 0;
    // Whether the connections page is the current page.
    virtual bool connectionsPageShown() = 0;
    // Whether the known-device list holds a device of that kind with the bare
    // identifier (TDeviceList.getDevice).
    virtual bool hasKnownDevice(TDeviceType deviceType, const std::string& bareIdentifier,
                                bool onlyForThisType) = 0;

    // Pending label changes; null when there are none to queue to.
    virtual TUpdateLabelList* updateLabelList() = 0;
    // Support notes; null when not set.
    virtual TPerformanceInfo* performanceInfo() = 0;
    // The own text of a control and the state of a check box.
    virtual std::string controlText(const ui::Control* control) = 0;
    virtual bool isChecked(const ui::Control* checkBox) = 0;
    // lConnectionsStatus and btReconnectSome.
    virtual ui::Control* connectionsStatusLabel() = 0;
    virtual ui::Control* reconnectSomeButton() = 0;
};

// A trainer or power object that queued writes are aimed at.
class IBluetoothLETrainer {
public:
    virtual ~IBluetoothLETrainer() = default;

    // True when the sensor may be written to; cleared by the service thread
    // before a write with response and set again by the write result.
    std::atomic<bool> nextWritePossible{true};

    // True for a trainer, false for a power object.
    virtual bool isBLETrainer() const = 0;
    // FMeasurementGattCharactWrite (and the trainer's FMeasurementGattCharactWriteInit).
    virtual std::optional<ble::Characteristic> writeCharacteristic() const = 0;
    virtual std::optional<ble::Characteristic> writeCharacteristicInit() const { return std::nullopt; }
    // The trainer's lastWriteStr.
    virtual void setLastWriteStr(const std::string& /*text*/) {}
    virtual std::string getLastWriteStr() const { return {}; }
    // Perform the platform write of the bytes to the write (init) characteristic.
    virtual void writeValue(const ble::Bytes& value) = 0;
    virtual void writeValueInit(const ble::Bytes& /*value*/) {}
};

// One queue entry.
class TBluetoothLEValue {
public:
    static constexpr std::int32_t kWrite = 0;
    static constexpr std::int32_t kRead = 1;
    static constexpr std::int32_t kGpxStep = 2;
    static constexpr std::int32_t kWriteInit = 3;

    bool inWork = false;  // guarded by the queue's lock
    ble::Bytes aValue;
    TDateTime date = 0;
    bool success = false;
    std::int32_t queueType = kWrite;
    bool setWritePossible = false;
    std::string sender;  // identifier of the device that sent a read result
    std::shared_ptr<IBluetoothLETrainer> trainer;
    std::string identifier;
    std::string serviceUUID;
    std::string serviceUUIDName;
    std::string status;
};

// The queue: appended by any thread, its head taken by the service thread.
class TBluetoothLEValueList {
public:
    void add(std::unique_ptr<TBluetoothLEValue> value);
    int count() const;
    // The head entry, marked in work; null when the queue is empty.
    TBluetoothLEValue* beginHead();
    // Deletes the head entry (the one handed out by beginHead).
    void deleteHead();
    // Walks from the last entry to the first and deletes each entry for which
    // match holds, leaving entries in work; stops at the first entry in work
    // when stopAtInWork. Returns how many were deleted.
    template <class Match>
    int removeIf(Match match, bool stopAtInWork) {
        std::lock_guard lock(mutex_);
        int removed = 0;
        for (auto i = entries_.size(); i-- > 0;) {
            if (entries_[i]->inWork) {
                if (stopAtInWork) break;
                continue;
            }
            if (match(*entries_[i])) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                ++removed;
            }
        }
        return removed;
    }
    // Copies of the entries, oldest first (for checks and logs).
    std::vector<TBluetoothLEValue> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<TBluetoothLEValue>> entries_;
};

// Sleep after the queue was drained, in ms.
inline std::atomic<std::int32_t> bleServiceInterval{50};
// How many 50-ms steps a write waits for the previous write's result.
inline std::atomic<std::int32_t> bleMaxWaitSteps{20};

// The process-wide queue (null before start-up and after shut-down).
std::shared_ptr<TBluetoothLEValueList> bleQueue();
void setBleQueue(std::shared_ptr<TBluetoothLEValueList> queue);

// The service thread. Created not started; startWork starts it once; the
// destructor ends it and waits for it.
class TBluetoothLEService {
public:
    explicit TBluetoothLEService(TBleMainForm* mainForm);
    ~TBluetoothLEService();
    TBluetoothLEService(const TBluetoothLEService&) = delete;
    TBluetoothLEService& operator=(const TBluetoothLEService&) = delete;

    static void writeValue(const ble::Bytes& AValue, bool setWritePossible,
                           std::shared_ptr<IBluetoothLETrainer> trainer);
    static void writeValueInit(const ble::Bytes& AValue, bool setWritePossible,
                               std::shared_ptr<IBluetoothLETrainer> trainer);
    static void readValue(const std::string& Sender, const std::string& identifier,
                          const std::string& serviceUUID, const std::string& serviceUUIDName,
                          const std::string& status, const ble::Bytes& value, bool success);
    static void addGpxCheck();

    void startWork();
    // Ends the loop after its current entry and waits for the thread.
    void terminate();

    std::atomic<bool> started{false};
    std::atomic<bool> forceTerminate{false};

    // Works off the queue once (the thread's drain step); public for tests of
    // the processing order without the thread.
    void drainQueue();

private:
    void execute();
    void processEntry(TBluetoothLEValue& entry);
    void processWrite(TBluetoothLEValue& entry, bool init);
    void waitForNextWritePossible(IBluetoothLETrainer& target);
    void addPerformance(const std::string& text, const std::string& errorPrefix);

    TBleMainForm* mainForm_;
    std::thread thread_;
    std::mutex sleepMutex_;
    std::condition_variable sleepCv_;
};

// The process-wide service thread (null before start-up and after shut-down).
std::shared_ptr<TBluetoothLEService> bluetoothLEService();
void setBluetoothLEService(std::shared_ptr<TBluetoothLEService> service);
