#pragma once
// Base of every Bluetooth LE sensor object: binds the object to one device,
// connects it, discovers its services, switches notifications on and off,
// reconnects and disconnects it, and reports its state in the slot's label.
// Decoding is left to the subclasses.
//
// Sensor objects are held through std::shared_ptr: queued writes keep their
// target alive until the service thread is done with them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Clock.h"
#include "platform/ble/Central.h"
#include "sensors/BluetoothLEService.h"

class TMyBluetoothManager;

enum class TProvider { STANDARD, TACX, WAHOO, CYCLEOPS, BKOOL };

enum class TSensorContactStatus { NonSupported, NonDetected, Detected };

// The identifier given to a sensor is unknown to discovery.
class EBleDeviceNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A GATT characteristic reference that one thread may assign while another
// reads it. Empty when none.
class TGattCharactRef {
public:
    std::optional<ble::Characteristic> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    bool assigned() const {
        std::lock_guard lock(mutex_);
        return value_.has_value();
    }
    void set(std::optional<ble::Characteristic> value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    void clear() { set(std::nullopt); }

private:
    mutable std::mutex mutex_;
    std::optional<ble::Characteristic> value_;
};

// Process-wide: identifiers of devices whose services were already discovered,
// each preceded by ",".
class TServicesDiscoveredIds {
public:
    bool contains(const std::string& identifier) const;
    void add(const std::string& identifier);
    void clear();
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
};
extern TServicesDiscoveredIds servicesDiscoveredIds;

class TMyBluetoothLE : public std::enable_shared_from_this<TMyBluetoothLE> {
public:
    // Binds to the device of that identifier found by discovery and connects
    // it. Throws EBleDeviceNotFound (after logging) when discovery never saw it.
    TMyBluetoothLE(TMyBluetoothManager* bleManager, const std::string& identifier, ui::Control* labelText,
                   TBleMainForm* mainForm, TProvider provider);
    // Shares the device of another sensor object.
    TMyBluetoothLE(TMyBluetoothManager* bleManager, const std::string& identifier,
                   const TMyBluetoothLE& existingBluetoothLE, ui::Control* labelText, TBleMainForm* mainForm,
                   TProvider provider);
    virtual ~TMyBluetoothLE() = default;
    TMyBluetoothLE(const TMyBluetoothLE&) = delete;
    TMyBluetoothLE& operator=(const TMyBluetoothLE&) = delete;

    // Discovers the services (unless skipDiscoverServices), assigns the
    // characteristics and returns true when the sensor is usable.
    virtual bool GetServiceAndCharacteristics() = 0;
    // True for the trainer class (Tacx skip, purge of its writes on disconnect).
    virtual bool isTrainer() const { return false; }
    // After a successful reconnection: a trainer sends its current target again.
    virtual void renewTargetAfterReconnect() {}

    void clearDevice() {}
    bool isPaired() const;
    void checkError(const std::exception& e);
    std::string getIdentifier() const { return bleDevice; }
    std::string getDeviceName() const;
    bool tryToReconnect(TBleMainForm* mainForm, ui::Control* labelElement, ui::Control* statusElement,
                        ui::Control* checkbox1, ui::Control* checkbox2, const std::string& labelStr,
                        bool force, std::atomic<std::int32_t>& counter);
    bool isDevice(const std::string& Sender) const { return !bleDevice.empty() && Sender == bleDevice; }
    bool isSameDevice(const TMyBluetoothLE* otherDevice) const {
        return otherDevice && !bleDevice.empty() && otherDevice->bleDevice == bleDevice;
    }
    void discoverServices(const std::string& deviceType, int minServices);
    // discoverServices unless this device's services were discovered before; a
    // failure is logged as "Error for <deviceLabel> <name>: ..." and answers false.
    bool discoverServicesOnce(const std::string& deviceType, int minServices, const std::string& deviceLabel);
    bool EnableMonitorize(bool Enabled);
    bool EnableMonitorize2nd(bool Enabled);
    bool isConnected() const;
    void disconnect(const std::string& reason);
    void readBatteryLevel();
    static std::string getBatteryLevel(int index) { return std::to_string(index); }

    // Readable names and byte texts for the logs.
    static std::string getServiceName(const ble::Service& service);
    static std::string getCharacteristicName(const ble::Characteristic& charact);
    static std::string getDeviceNameX(ble::Central* central, const std::string& bleDevice);
    static std::string getPropertiesString(ble::Properties properties);
    static std::string getValueString(const ble::Bytes& AValue);
    static std::string getCharacteristicString(const std::string& UUIDName, const std::string& UUID,
                                               const ble::Bytes& value);
    static std::string getCharacteristicAsString(const std::string& UUIDName, const std::string& UUID,
                                                 const ble::Bytes& value);

    TGattCharactRef FMeasurementGattCharactWrite;
    std::string measurementCharWrite;
    TMyBluetoothManager* const bleManager;
    const std::string bleDevice;  // identifier of the device; shared objects name the same one
    TGattCharactRef FMeasurementGattCharact;
    TGattCharactRef FMeasurementGattCharact2nd;
    TGattCharactRef FBatteryLevelGattCharact;
    ui::Control* statusLabelX = nullptr;
    TBleMainForm* myForm = nullptr;
    const bool skipDiscoverServices;
    std::atomic<bool> finishedInitialisation{false};
    std::atomic<bool> firstRetry{false};
    std::atomic<TDateTime> lastKeepAlive{0};
    std::atomic<TProvider> provider;

    std::string getManufacturer() const;
    virtual void setManufacturer(const std::string& value);

protected:
    ble::Central* central() const;
    std::string labelText() const;
    void queueLabel(const std::string& text, std::uint32_t color);
    void queueLabelItem(int item, const std::string& text, std::uint32_t color);

private:
    void connectDevice();

    mutable std::mutex manufacturerMutex_;
    std::string manufacturer_;
};
