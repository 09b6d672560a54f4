/*
 * Sets up a Bluetooth LE heart-rate strap and decodes its Heart Rate Measurement notifications
 * into beats per minute. GetServiceAndCharacteristics discovers the services once, stores the
 * measurement characteristic, enables monitoring and asks for reads of body location, manufacturer
 * and battery level; these functions only send the requests. The bleservices helpers hold the
 * manufacturer, battery and sensor-location steps, which the power sensor also calls. Decoding
 * needs no device: GetFlags sets HRValue16bits, getHeartRate then uses it to pick the value width,
 * and the shared body-location names sit behind one mutex.
 */
#include "sensors/BluetoothLEHeartbeat.h"

#include <exception>
#include <mutex>

#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"

namespace {

void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }

constexpr std::uint16_t kHeartRateService = 0x180D;
constexpr std::uint16_t kHeartRateMeasurement = 0x2A37;
constexpr std::uint16_t kBodySensorLocation = 0x2A38;
constexpr std::uint16_t kDeviceInformation = 0x180A;
constexpr std::uint16_t kManufacturerName = 0x2A29;
constexpr std::uint16_t kBatteryService = 0x180F;
constexpr std::uint16_t kBatteryLevel = 0x2A19;
constexpr std::uint16_t kSensorLocation = 0x2A5D;

// Guards bodyLocationTable, which setBodyLocationNames may replace on one thread while
// getSensorLocation or bodyLocationNames reads it on another.
std::mutex bodyLocationMutex;
std::array<std::string, 7> bodyLocationTable = {"Other", "Chest",    "Wrist", "Finger",
                                                "Hand",  "Ear Lobe", "Foot"};

// Returns false for a null central or a refused request, and turns a thrown exception into a
// logged error and false, so the set-up steps after it still run.
bool requestRead(ble::Central* central, const std::string& identifier, const ble::Characteristic& c) {
    try {
        return central && central->read(identifier, c.serviceUuid, c.uuid);
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("Read request failed: ") + e.what(), true);
        return false;
    }
}

}  // namespace

// Hands back a copy taken under the lock, never a reference into the shared table.
std::array<std::string, 7> bodyLocationNames() {
    std::lock_guard lock(bodyLocationMutex);
    return bodyLocationTable;
}

void setBodyLocationNames(const std::array<std::string, 7>& names) {
    std::lock_guard lock(bodyLocationMutex);
    bodyLocationTable = names;
}

// ---------------------------------------------------------------- shared set-up steps

namespace bleservices {

ble::Uuid shortUuid(std::uint16_t value) { return ble::Uuid::fromShort(value); }

const ble::Service* findService(const std::vector<ble::Service>& services, const ble::Uuid& uuid) {
    for (const auto& s : services)
        if (s.uuid == uuid) return &s;
    return nullptr;
}

void requestManufacturerAndBattery(TMyBluetoothLE& sensor, ble::Central* central,
                                   const std::vector<ble::Service>& services,
                                   const std::function<void(const std::string&)>& setManufacturerFn) {
    // A manufacturer the manager already knows for this device is used as is, and no Manufacturer
    // Name read is sent; only when it is empty, or there is no manager, is Device Information
    // searched.
    const std::string known = sensor.bleManager ? sensor.bleManager->manufacturerFor(sensor.bleDevice) : "";
    if (!known.empty()) {
        setManufacturerFn(known);
    } else if (const ble::Service* info = findService(services, shortUuid(kDeviceInformation))) {
        connLog("INFO-Service found");
        // The read answer arrives as a characteristic read; the measurement
        // reference keeps the subscribed characteristic for reconnections.
        if (const ble::Characteristic* c = info->find(shortUuid(kManufacturerName)))
            connLog("Request ManufacturerCharact " +
                    TStringUtils::BoolToStr(requestRead(central, sensor.bleDevice, *c)));
        else
            connLog("ManufacturerCharact not found");
    } else {
        connLog("INFO-Service not found");
    }
    if (const ble::Service* battery = findService(services, shortUuid(kBatteryService))) {
        connLog("Battery-Service found");
        if (const ble::Characteristic* c = battery->find(shortUuid(kBatteryLevel))) {
            // The battery characteristic is stored before the read is requested, and stays stored
            // even if that request fails.
            sensor.FBatteryLevelGattCharact.set(*c);
            connLog("Request FBatteryLevelGattCharact " +
                    TStringUtils::BoolToStr(requestRead(central, sensor.bleDevice, *c)));
        } else {
            connLog("FBatteryLevelGattCharact not found");
        }
    } else {
        connLog("Battery Service not found");
    }
}

// Sensor Location names come from TBluetoothLETrainer, not from this file's body-location table.
std::string sensorLocationName(std::int32_t index) { return TBluetoothLETrainer::getSensorLocation(index); }

void requestSensorLocation(ble::Central* central, const std::string& identifier,
                           const ble::Service& service) {
    if (const ble::Characteristic* c = service.find(shortUuid(kSensorLocation)))
        connLog("Request FSensorLocationGattCharact " +
                TStringUtils::BoolToStr(requestRead(central, identifier, *c)));
    else
        connLog("FSensorLocationGattCharact not found");
}

}  // namespace bleservices

// ---------------------------------------------------------------- decoding

TBLEFlags TBluetoothLEHeartbeatDecoder::GetFlags(std::uint8_t Data) {
    TBLEFlags flags;
    // Side effect: the width bit is kept in HRValue16bits, so getHeartRate must call GetFlags
    // before it chooses 2 or 3 bytes.
    HRValue16bits = (Data & 0x01) != 0;
    // Bits 1 and 2 give the contact status: 2 is not detected, 3 detected, and 0 and 1 both count
    // as not supported.
    switch ((Data >> 1) & 0x03) {
        case 2:
            flags.SensorContactStatus = TSensorContactStatus::NonDetected;
            break;
        case 3:
            flags.SensorContactStatus = TSensorContactStatus::Detected;
            break;
        default:
            flags.SensorContactStatus = TSensorContactStatus::NonSupported;
            break;
    }
    flags.EnergyExpended = (Data & 0x08) != 0;
    flags.RRInterval = (Data & 0x10) != 0;
    return flags;
}

std::int32_t TBluetoothLEHeartbeatDecoder::getHeartRate(const ble::Bytes& Data) {
    if (Data.empty()) return -1;
    const TBLEFlags flags = GetFlags(Data[0]);
    // Flags byte plus a one- or two-byte value: a 16-bit reading needs 3 bytes, an 8-bit one 2.
    const std::size_t needed = HRValue16bits ? 3 : 2;
    if (Data.size() < needed) {
        const TDateTime now = core::Clock::now();
        // With detailed logging every short measurement is logged; otherwise at most once per 30 s
        // (30000 ms as a fraction of a day).
        if (heartbeatLogDetails || now > nextLogShort_) {
            nextLogShort_ = now + 30000.0 / 86400000.0;
            connLog("getHeartBeat: short measurement " + std::to_string(Data.size()) + " " +
                    TStringUtils::BytesToString(Data));
        }
        return -1;
    }
    std::int32_t raw;
    std::int32_t result;
    if (HRValue16bits) {
        // Little-endian: bytes 0x48 0x00 give 72. Above 300, or with contact status not detected,
        // the result is -1.
        raw = Data[1] | (Data[2] << 8);
        result = raw > 300 ? -1 : raw;
        if (flags.SensorContactStatus == TSensorContactStatus::NonDetected) result = -1;
    } else {
        raw = Data[1];
        // The 8-bit path checks no contact status; a reading below 20, such as 15, becomes -1.
        result = raw < 20 ? -1 : raw;
    }
    if (heartbeatLogDetails) {
        std::string prefix = HRValue16bits ? "getHeartBeat(16/" : "getHeartBeat(8/";
        switch (flags.SensorContactStatus) {
            case TSensorContactStatus::NonSupported:
                prefix += "Not Supported) ";
                break;
            case TSensorContactStatus::NonDetected:
                prefix += "Not Detected) ";
                break;
            case TSensorContactStatus::Detected:
                prefix += "Detected) ";
                break;
        }
        connLog(prefix + std::to_string(result) + "/" + std::to_string(raw) + " " +
                TStringUtils::BytesToString(Data));
    }
    return result;
}

std::string TBluetoothLEHeartbeatDecoder::getSensorLocation(std::int32_t index) {
    if (index >= 0 && index <= 6) {
        std::lock_guard lock(bodyLocationMutex);
        return bodyLocationTable[static_cast<std::size_t>(index)];
    }
    return "Unknown (" + std::to_string(index) + ")";
}

// ---------------------------------------------------------------- set-up

bool TBluetoothLEHeartbeat::GetServiceAndCharacteristics() {
    using namespace bleservices;
    // A false answer from discoverServicesOnce ends set-up before any service list is read.
    if (!discoverServicesOnce("HR", 1, "HR-Device")) return false;
    ble::Central* c = central();
    std::vector<ble::Service> services;
    if (c) services = c->services(bleDevice);
    connLog("HR-Device: " + getDeviceName());
    if (services.empty()) {
        connLog("No services found!");
        return false;
    }
    // The device counts as discovered once it has any services, even if the Heart Rate service
    // then turns out to be missing.
    servicesDiscoveredIds.add(bleDevice);
    // Clearing both characteristics first keeps one from an earlier set-up from being reused when
    // this device lacks it.
    FMeasurementGattCharact.clear();
    FBatteryLevelGattCharact.clear();

    if (const ble::Service* hr = findService(services, shortUuid(kHeartRateService))) {
        connLog("HR-Service found");
        if (const ble::Characteristic* m = hr->find(shortUuid(kHeartRateMeasurement)))
            FMeasurementGattCharact.set(*m);
        // Monitoring is enabled even when the measurement characteristic was not found.
        EnableMonitorize(true);
        if (const ble::Characteristic* loc = hr->find(shortUuid(kBodySensorLocation)))
            connLog("Request FSensorLocationGattCharact " +
                    TStringUtils::BoolToStr(requestRead(c, bleDevice, *loc)));
        else
            connLog("FSensorLocationGattCharact not found");
    } else {
        connLog("HR-Service not found");
    }
    // The lambda calls the base setManufacturer by qualified name, so no override is reached
    // through virtual dispatch.
    requestManufacturerAndBattery(*this, c, services,
                                  [this](const std::string& m) { TMyBluetoothLE::setManufacturer(m); });
    return true;
}
