#pragma once
// Heart-rate strap: finds the Heart Rate service and decodes its measurements.
// The decoding lives in TBluetoothLEHeartbeatDecoder, which needs no device.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "platform/ble/Central.h"
#include "sensors/MyBluetoothLE.h"

// Unthrottled, detailed decoder log lines of the heart-rate module ("Log details").
inline std::atomic<bool> heartbeatLogDetails{false};

// Names of the body-location codes 0..6 (translated texts may replace them).
std::array<std::string, 7> bodyLocationNames();
void setBodyLocationNames(const std::array<std::string, 7>& names);

// The flags byte of a Heart Rate Measurement.
struct TBLEFlags {
    TSensorContactStatus SensorContactStatus = TSensorContactStatus::NonSupported;
    bool EnergyExpended = false;
    bool RRInterval = false;
};

class TBluetoothLEHeartbeatDecoder {
public:
    // Decodes the flags byte; sets HRValue16bits.
    TBLEFlags GetFlags(std::uint8_t Data);
    // Beats per minute, or -1 for no valid value (also for a short measurement).
    std::int32_t getHeartRate(const ble::Bytes& Data);
    // Name of a body-location code, or "Unknown (" + code + ")".
    static std::string getSensorLocation(std::int32_t index);

    bool HRValue16bits = false;

private:
    TDateTime nextLogShort_ = 0;
};

class TBluetoothLEHeartbeat : public TMyBluetoothLE, public TBluetoothLEHeartbeatDecoder {
public:
    using TMyBluetoothLE::TMyBluetoothLE;
    bool GetServiceAndCharacteristics() override;
};

namespace bleservices {

// The Bluetooth base form of a 16-bit UUID.
ble::Uuid shortUuid(std::uint16_t value);
// The service of that UUID among the services, or null.
const ble::Service* findService(const std::vector<ble::Service>& services, const ble::Uuid& uuid);

// Manufacturer and battery of a freshly set-up sensor: the manager's known
// manufacturer (handed to setManufacturerFn) or a read of the Manufacturer Name
// String, then a read of the Battery Level, which also becomes the sensor's
// battery characteristic.
void requestManufacturerAndBattery(TMyBluetoothLE& sensor, ble::Central* central,
                                   const std::vector<ble::Service>& services,
                                   const std::function<void(const std::string&)>& setManufacturerFn);

// Name of a Sensor Location code (0 to 16), or "Unknown (" + code + ")".
std::string sensorLocationName(std::int32_t index);

// Requests a read of the service's Sensor Location when it has one, with its log line.
void requestSensorLocation(ble::Central* central, const std::string& identifier, const ble::Service& service);

}  // namespace bleservices
