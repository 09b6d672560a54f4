#pragma once
// A virtual Bluetooth LE peripheral for the simulator: its advertisement, its
// GATT table and how it answers reads, writes and subscriptions.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ble/Central.h"

namespace ble::sim {

struct GattCharacteristic {
    Uuid uuid;
    std::string name;
    Properties properties = 0;
    Bytes value;  // the answer to a plain read
};

struct GattService {
    Uuid uuid;
    std::string name;
    std::vector<GattCharacteristic> characteristics;
};

// Receives one line per command a device applies ("SIM Trainer: target power 210 W").
// Called while the device is locked: it must not call back into the device.
using CommandLog = std::function<void(const std::string& line)>;

// How a peripheral sends notifications and indications while the simulator calls it.
class Link {
public:
    virtual ~Link() = default;
    virtual void notify(const Uuid& service, const Uuid& characteristic, const Bytes& value) = 0;
};

class Peripheral {
public:
    Peripheral(std::string identifier, std::string name);
    virtual ~Peripheral() = default;
    Peripheral(const Peripheral&) = delete;
    Peripheral& operator=(const Peripheral&) = delete;

    const std::string& identifier() const { return identifier_; }
    const std::string& name() const { return name_; }
    const std::vector<Uuid>& advertisedServices() const { return advertised_; }
    const std::map<uint16_t, Bytes>& manufacturerData() const { return manufacturerData_; }

    // A copy of the GATT table with the current values.
    std::vector<GattService> gatt() const;
    // The characteristic, or false when the device has none of that UUID in that service.
    bool findCharacteristic(const Uuid& service, const Uuid& characteristic, GattCharacteristic& out) const;

    bool isSubscribed(const Uuid& service, const Uuid& characteristic) const;
    void setBatteryLevel(uint8_t percent);
    // Where the device logs the commands it applies; empty: nowhere.
    void setCommandLog(CommandLog log);

    // Called by the simulator.
    GattStatus read(const Uuid& service, const Uuid& characteristic, Bytes& value);
    GattStatus write(const Uuid& service, const Uuid& characteristic, const Bytes& value, Link& link);
    void setSubscribed(const Uuid& service, const Uuid& characteristic, bool on);
    void connected(int64_t nowMs);
    void disconnected();
    void tick(int64_t nowMs, Link& link);

protected:
    // The hooks below run with mutex_ held.
    virtual GattStatus onRead(const Uuid& service, const Uuid& characteristic, Bytes& value);
    virtual GattStatus onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                               Link& link);
    virtual void onConnect(int64_t /*nowMs*/) {}
    virtual void onDisconnect() {}
    virtual void onTick(int64_t /*nowMs*/, Link& /*link*/) {}

    GattService& addService(const Uuid& uuid, std::string name);
    void addCharacteristic(GattService& service, const Uuid& uuid, std::string name, Properties properties,
                           Bytes value = {});
    // Battery and device information services, shared by every device.
    void addCommonServices(const std::string& manufacturer, uint8_t batteryPercent);
    void advertise(const Uuid& service) { advertised_.push_back(service); }
    void setManufacturerData(uint16_t company, Bytes data) { manufacturerData_[company] = std::move(data); }

    GattCharacteristic* characteristicLocked(const Uuid& service, const Uuid& characteristic);
    bool subscribedLocked(const Uuid& service, const Uuid& characteristic) const;
    // Sends only when the central subscribed to the characteristic.
    void notifyLocked(Link& link, const Uuid& service, const Uuid& characteristic, const Bytes& value);
    // Logs an applied command as the device's name, ": " and the text.
    void logCommandLocked(const std::string& text) const;

    mutable std::mutex mutex_;

private:
    std::string identifier_;
    std::string name_;
    std::vector<Uuid> advertised_;
    std::map<uint16_t, Bytes> manufacturerData_;
    std::vector<GattService> gatt_;
    std::set<std::pair<Uuid, Uuid>> subscribed_;
    CommandLog commandLog_;
};

// A number as a command log writes it: at most two decimals, no trailing zeros.
std::string commandNumber(double value);

// Little-endian field writers for GATT values.
inline void putU8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void putU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putU32(Bytes& b, uint32_t v) {
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}
inline void putS16(Bytes& b, int32_t v) {
    putU16(b, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
}

namespace uuids {
inline Uuid u16(uint16_t v) { return Uuid::fromShort(v); }
constexpr uint16_t kFitnessMachine = 0x1826, kFitnessMachineFeature = 0x2ACC, kIndoorBikeData = 0x2AD2,
                   kResistanceRange = 0x2AD6, kPowerRange = 0x2AD8, kControlPoint = 0x2AD9,
                   kMachineStatus = 0x2ADA;
constexpr uint16_t kCyclingPower = 0x1818, kPowerMeasurement = 0x2A63, kPowerFeature = 0x2A65;
constexpr uint16_t kSpeedCadence = 0x1816, kCscMeasurement = 0x2A5B, kCscFeature = 0x2A5C;
constexpr uint16_t kSensorLocation = 0x2A5D;
constexpr uint16_t kHeartRate = 0x180D, kHeartRateMeasurement = 0x2A37, kBodySensorLocation = 0x2A38;
constexpr uint16_t kBattery = 0x180F, kBatteryLevel = 0x2A19;
constexpr uint16_t kDeviceInformation = 0x180A, kManufacturerName = 0x2A29;
}  // namespace uuids

}  // namespace ble::sim
