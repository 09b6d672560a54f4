#pragma once
// The known devices: every sensor and trainer the user has paired, with what it
// was found to offer and the trainer options chosen for it. Kept as the section
// "PedalzonDeviceList" of the riders-and-devices file.
//
// Identifiers come in three forms: the bare identifier, a decorated text
// ("name (id)" or "name [id]") and "ANT+ " followed by a strap's number.
// Lookups that remove or bind a device compare exact identifiers; lookups for
// display keep matching decorated texts.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"
#include "model/Rider.h"

// Primary sort key of the device list, in this order.
enum class TDeviceType { HEARTBEAT, RPM, POWER, TRAINER, UNKNOWN };

namespace sensors {

// Bare device identifier -> manufacturer name. Filled from the settings and by
// the sensor intake on other threads, read by the known devices; guarded.
class ManufacturerList {
public:
    void set(const std::string& deviceID, const std::string& manufacturer);
    std::optional<std::string> get(const std::string& deviceID) const;
    bool contains(const std::string& deviceID) const;
    int count() const;
    void clear();
    // A copy of every entry, sorted by identifier.
    std::vector<std::pair<std::string, std::string>> sortedEntries() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> names_;
};

// The manufacturer table the device module reads (shared with the BLE
// manager); none: no manufacturer is known.
void setManufacturerList(std::shared_ptr<ManufacturerList> list);
std::shared_ptr<ManufacturerList> manufacturerList();

// Service UUIDs the device list answers for (upper case, 128-bit form).
inline constexpr const char* kServiceCoreTemperature = "00002100-5B1E-4347-B07C-97B514DAE121";
inline constexpr const char* kServiceShimano = "000018EF-5348-494D-414E-4F5F424C4500";
inline constexpr const char* kServiceNordicUart = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
inline constexpr const char* kServiceTrainRed = "00002200-D578-4741-9B5B-7C64E958CFC6";
inline constexpr const char* kServiceMoxy = "6404D801-4CB9-11E8-B566-0800200C9A66";
inline constexpr const char* kServiceFitnessMachine = "00001826-0000-1000-8000-00805F9B34FB";
inline constexpr const char* kServiceTacx = "6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E";
inline constexpr const char* kServiceCycleOps = "C0F4013A-A837-4165-BAB9-654EF70747C6";
inline constexpr const char* kServiceCyclingPower = "00001818-0000-1000-8000-00805F9B34FB";
inline constexpr const char* kServiceBkool = "F03EEE01-4910-473C-BE46-960948C2F59C";
inline constexpr const char* kServiceHeartRate = "0000180D-0000-1000-8000-00805F9B34FB";
inline constexpr const char* kServiceCyclingSpeedCadence = "00001816-0000-1000-8000-00805F9B34FB";

// A service UUID in the form compared above: braces dropped, upper case, a
// 16-bit short form ("180D", "0x180D") widened to the Bluetooth base UUID.
std::string normalizeServiceUUID(std::string_view uuid);

}  // namespace sensors

// One known sensor or trainer.
class TDevice {
public:
    // An empty identifier takes the description; isAntPlus follows the identifier.
    TDevice(TDeviceType pdeviceType, std::string pdeviceID, std::string pdeviceDescription);

    // Keyword of a kind ("HRM", "RPM", "POWER", "TRAINER", "UNKNOWN") and back
    // (exact; anything else is UNKNOWN).
    static std::string deviceTypeStr(TDeviceType type);
    static TDeviceType getDeviceType(std::string_view keyword);

    void setDeviceID(const std::string& pdeviceID);
    void setDeviceIDDescription(const std::string& pdeviceID, const std::string& pdescription);
    const std::string& getDeviceID() const { return deviceID; }
    // False for an empty text; else whether both bare identifiers are equal.
    bool isSameDevice(const std::string& otherID) const;
    // The description as shown; the identifier when there is none, and an
    // ANT+ strap's number worked into its description.
    std::string getDeviceDescription() const;
    std::string getDeviceTypeStr() const { return deviceTypeStr(deviceType); }
    std::string getDeviceTypeDisplay() const;
    // Sensor class of a cadence slot: 0 cadence, 1 speed only, 2 core,
    // 3 click remote, 4 Shimano, 5 muscle oxygen.
    int getRPMDeviceType() const;
    // Selection text (with the kind when asked) and connection-list text, each
    // with the manufacturer in front when it is known.
    std::string myToString(bool withTypeStr) const;
    std::string myToString2() const;

    std::string deviceID;
    std::string deviceDescription;
    TDeviceType deviceType = TDeviceType::UNKNOWN;
    bool hasPowerReadService = false;
    bool hasPowerReadServiceFTMS = false;
    bool hasPowerReadServiceCP = false;
    bool hasTrainerServiceStandard = false;
    bool hasTrainerServiceTacx = false;
    bool hasTrainerServiceBkool = false;
    bool hasTrainerServiceWahoo = false;
    bool hasRPM = false;
    bool hasCPRPM = false;
    bool hasSpeed = false;
    bool hasTrainerServiceCycleOps = false;
    bool hasBalance = false;
    bool checkedRPMBalance = false;
    bool isAntPlus = false;
    bool useFitnessMachine = false;
    bool forceCyclingPower = false;
    bool trainerERGModeEmulation = false;
    bool trainerSIMModeEmulation = false;
    bool virtShifterUsage = false;
    bool readFromCfg = false;
    std::int32_t trainerERGModeMax = 0;
    std::int32_t trainerSIMModeMax = 0;
    bool hasTrainerServiceStandardAlso = false;
    bool isCoreSensor = false;
    bool isShimanoSensor = false;
    bool isZwiftClickSensor = false;
    bool isZwiftXClickSensor = false;
    bool isTrainRedSensor = false;
    bool isMoxySensor = false;
    // "OFF", or a name, "/" and three whole numbers ("MEDIUM/14/6/120").
    std::string trainerVirtShifter;
};

// The known devices; owns its entries. Sorted by kind, then identifier, when
// read; other additions keep their place.
class TDeviceList : public core::ObjectList<TDevice>, public TConfigFileSection {
public:
    TDeviceList() : core::ObjectList<TDevice>(true) {}

    // Kind, then identifier in UTF-16 code-unit order.
    static int Comparer(const TDevice* a, const TDevice* b);
    // The bare identifier of a decorated text: the part inside the first round
    // brackets, then inside the first square brackets of what remains.
    static std::string parseDeviceIdentifier(const std::string& deviceID);

    // None for an empty text. A device of that kind with exactly this
    // identifier (or its bare form) first; else the first whose identifier
    // contains the text or lies within it, or whose description contains it;
    // else, unless onlyForThisType, the first whose identifier contains the
    // text's square-bracketed part.
    TDevice* getDevice(TDeviceType deviceType, const std::string& deviceID, bool onlyForThisType) const;
    // The same look-up for other threads: a copy taken under the list's lock.
    std::optional<TDevice> getDeviceCopy(TDeviceType deviceType, const std::string& deviceID,
                                         bool onlyForThisType) const;
    // Appends under the list's lock (the UI thread changes the list, other threads look up).
    int add(TDevice* item);
    int getDeviceCount(TDeviceType deviceType) const;
    // Whether a device of any kind has exactly this identifier (or its bare form).
    bool containsID(const std::string& deviceID) const;
    // Removes and frees the first device of that kind whose identifier equals
    // the text, its bare form or its square-bracketed part. Never a device
    // whose identifier merely occurs in the text.
    void removeDevice(TDeviceType deviceType, const std::string& deviceID);
    std::string getDeviceDescription(TDeviceType deviceType, const std::string& deviceID,
                                     const std::string& defaultStr) const;
    std::string getDeviceDescriptionManufacturer(TDeviceType deviceType, const std::string& deviceID,
                                                 const std::string& defaultStr) const;
    bool hasTrainerServiceTacx(const std::string& identifier) const;
    bool hasTrainerServiceWahoo(const std::string& identifier) const;
    bool hasTrainerServiceBkool(const std::string& identifier) const;
    bool hasTrainerServiceCycleOps(const std::string& identifier) const;
    bool isUseFitnessMachinePowerDevice(const std::string& identifier) const;
    // The devices that serve a GATT service, in list order (not owned).
    std::vector<TDevice*> getDeviceList(std::string_view uuid) const;
    // Drops duplicate entries (the later one stays) and moves trainers listed
    // as Wahoo to their manufacturer's protocol. True when anything changed.
    bool checkDeviceManufacturer();

    // Fills the list from a riders-and-devices file. Empty on success (a bad
    // number is logged and defaulted), else the problem.
    std::string read(const std::string& filename, const TFormatSettings& myFormatSettings);
    // Appends the section lines; clears `migrated`.
    void save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) override;

    // The last read rewrote legacy settings.
    bool migrated = false;

private:
    // Held for a look-up with copy or a change, never across a wait or a device request.
    mutable std::recursive_mutex mutex_;
};

namespace sensors {

// Serves the riders' device lookups from the known devices (not owned).
class DeviceListLookup : public model::DeviceLookup {
public:
    explicit DeviceListLookup(const TDeviceList& list) : list_(list) {}
    std::optional<PowerDeviceServices> getPowerDevice(const std::string& deviceID) const override;

private:
    const TDeviceList& list_;
};

}  // namespace sensors
