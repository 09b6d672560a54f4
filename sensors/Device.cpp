/*
 * Keeps the known sensors and trainers in a device list, finds them by loose identifiers, and
 * reads and writes them as an XML section. Identifiers may carry display text around a "(...)" or
 * "[...]" part; parseDeviceIdentifier cuts them down to that bare core, and lookups try an exact
 * match on the full or bare form before falling back to substring matches. A process-wide
 * manufacturer table, swapped through setManufacturerList under its own mutex, supplies names that
 * are put in front of display texts and drives checkDeviceManufacturer's switching of trainer
 * protocol flags. read builds devices from XML elements through DeviceReader, turns presets and
 * older description tags into fields, sets migrated and sorts the list; save clears migrated and
 * writes only the values that differ from read's defaults.
 */
#include "sensors/Device.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <unordered_set>

#include "core/MergeSort.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "core/XMLUtils.h"

namespace {

// An identifier that starts with this prefix marks the device as ANT+; setDeviceID tests for it
// only at position 0.
constexpr std::string_view kAntPlusPrefix = "ANT+ ";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Only A to Z are lowered, so the case-insensitive helpers below ignore case for ASCII letters
// only; bytes of multi-byte UTF-8 characters pass through unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string toLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lowerAscii(c);
    return result;
}

// Position of the first occurrence of part, letters compared ignoring case.
size_t findIgnoreCase(std::string_view text, std::string_view part) {
    // An empty part matches at position 0, as std::string::find does.
    if (part.empty()) return 0;
    // Lowering keeps every byte in its place, so a position found in the lowered copy is also
    // valid in the original text.
    const std::string lowText = toLowerAscii(text);
    const std::string lowPart = toLowerAscii(part);
    return lowText.find(lowPart);
}

// Removes the first occurrence of part, ignoring case.
std::string removeFirstIgnoreCase(const std::string& text, std::string_view part) {
    const size_t pos = findIgnoreCase(text, part);
    if (pos == std::string::npos) return text;
    // For example "Bike ftms X" with part "FTMS" finds position 5 and gives "Bike  X" with a
    // double blank, which collapse then reduces.
    return text.substr(0, pos) + text.substr(pos + part.size());
}

// Drops leading and trailing blanks and control characters.
std::string trim(std::string_view text) {
    // Bytes are compared unsigned, so UTF-8 bytes above 0x7F are kept, while tabs, newlines and
    // every other byte up to the space count as blank; for example "  ab\n" becomes "ab".
    size_t b = 0;
    size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

// Replaces the first double blank by one blank.
std::string collapse(const std::string& text) {
    // Only the first pair is reduced, so three blanks in a row become two; for example "a   b"
    // gives "a  b".
    const size_t pos = text.find("  ");
    if (pos == std::string::npos) return text;
    return text.substr(0, pos) + text.substr(pos + 1);
}

// Removes the first "[...]" once and trims; unchanged without a closing "]".
std::string removeFirstBracketed(const std::string& text) {
    const size_t open = text.find('[');
    if (open == std::string::npos) return text;
    const size_t close = text.find(']', open);
    if (close == std::string::npos) return text;
    // Trimming happens after the join and only at the ends; for example "Belt [AB:CD]" gives "Belt
    // " and then "Belt".
    return trim(text.substr(0, open) + text.substr(close + 1));
}

// The text between the first "[" and the next "]", if any.
std::optional<std::string> squareBracketed(const std::string& text) {
    const size_t open = text.find('[');
    if (open == std::string::npos) return std::nullopt;
    // The search for "]" starts after the "[", so "[]" yields an empty string, which removeDevice
    // then refuses to match.
    const size_t close = text.find(']', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

// True when the identifier names the text exactly, or its bare form.
bool identifierMatchesExactly(const std::string& deviceID, const std::string& text, const std::string& bare) {
    // An empty stored identifier never matches, even when both the text and its bare form are
    // empty.
    return !deviceID.empty() && (deviceID == text || deviceID == bare);
}

// The manufacturer is looked up by lookupID. The text is returned unchanged when no table is set,
// there is no entry, the name is empty, or the text already holds it; otherwise "Acme" and
// "Trainer X" give "Acme Trainer X".
std::string withManufacturer(const std::string& text, const std::string& lookupID) {
    auto list = sensors::manufacturerList();
    if (!list) return text;
    const auto name = list->get(lookupID);
    if (!name || name->empty() || contains(text, *name)) return text;
    return *name + " " + text;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// Indented six blanks so the line sits inside a device element; the text goes in as given, so save
// runs identifiers, descriptions and shifter texts through esc first.
std::string element(std::string_view name, const std::string& text) {
    return "      <" + std::string(name) + ">" + text + "</" + std::string(name) + ">";
}

// Function-local statics create the lock and the table on first use, so static initialization
// order across files does not matter.
std::mutex& manufacturerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<sensors::ManufacturerList>& manufacturerSlot() {
    static std::shared_ptr<sensors::ManufacturerList> slot;
    return slot;
}

// Reads one device element; a value that does not convert is logged and takes
// its default.
class DeviceReader {
public:
    // Keeps a reference to the node, so the reader must not outlive it; in read each reader lives
    // for one pass of the loop.
    explicit DeviceReader(const TMyXMLNode& node) : node_(node) {}

    // The label appears only in error log lines; read sets it to the device identifier after the
    // three text reads, so errors in the later values name the device.
    void setLabel(const std::string& label) { label_ = label; }

    // Unlike boolean and integer, strings are read without the guarded wrapper.
    std::string text(const std::string& name, const std::string& defaultValue) const {
        return node_.findStringProperty(name, defaultValue);
    }
    bool boolean(const std::string& name, bool defaultValue) const {
        return guarded(name, defaultValue, [&] { return node_.findBooleanProperty(name, defaultValue); });
    }
    std::int32_t integer(const std::string& name, std::int32_t defaultValue) const {
        return guarded(name, defaultValue, [&] { return node_.findIntProperty(name, defaultValue); });
    }

private:
    template <class T, class Fn>
    T guarded(const std::string& name, T defaultValue, Fn&& read) const {
        // Any std::exception from the conversion is logged with the label and property name and
        // the default is returned, so one bad value does not stop the device from loading.
        try {
            return read();
        } catch (const std::exception& e) {
            mlog::error("Device " + label_ + ": " + name + ": " + e.what());
            return defaultValue;
        }
    }

    const TMyXMLNode& node_;
    std::string label_;
};

}  // namespace

// ---- manufacturer table ------------------------------------------------------

void sensors::ManufacturerList::set(const std::string& deviceID, const std::string& manufacturer) {
    std::lock_guard lock(mutex_);
    // Inserts or overwrites, so each identifier keeps a single name.
    names_[deviceID] = manufacturer;
}

// Returns the name by value, so the caller keeps nothing that points into the map after the lock
// is released.
std::optional<std::string> sensors::ManufacturerList::get(const std::string& deviceID) const {
    std::lock_guard lock(mutex_);
    auto it = names_.find(deviceID);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

bool sensors::ManufacturerList::contains(const std::string& deviceID) const {
    std::lock_guard lock(mutex_);
    return names_.count(deviceID) > 0;
}

// Copies the entries under the lock and sorts outside it, which keeps the lock short; pairs sort
// by identifier, then by name.
std::vector<std::pair<std::string, std::string>> sensors::ManufacturerList::sortedEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    {
        std::lock_guard lock(mutex_);
        entries.assign(names_.begin(), names_.end());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

int sensors::ManufacturerList::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(names_.size());
}

void sensors::ManufacturerList::clear() {
    std::lock_guard lock(mutex_);
    names_.clear();
}

void sensors::setManufacturerList(std::shared_ptr<ManufacturerList> list) {
    std::lock_guard lock(manufacturerMutex());
    // Replacing the pointer leaves callers who already hold the old table using it until they
    // release it.
    manufacturerSlot() = std::move(list);
}

// Hands out a shared_ptr, so the table stays alive for the caller even if another thread replaces
// it meanwhile.
std::shared_ptr<sensors::ManufacturerList> sensors::manufacturerList() {
    std::lock_guard lock(manufacturerMutex());
    return manufacturerSlot();
}

// Brings a service UUID text into one form for getDeviceList: trimmed, braces stripped, upper
// case, and a 16-bit short form expanded with the Bluetooth base UUID; for example "{0x180d}"
// becomes "0X180D", then "180D", then "0000180D-0000-1000-8000-00805F9B34FB".
std::string sensors::normalizeServiceUUID(std::string_view uuid) {
    std::string text = trim(uuid);
    if (!text.empty() && text.front() == '{') text.erase(0, 1);
    if (!text.empty() && text.back() == '}') text.pop_back();
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The "0X" prefix is removed only when exactly four characters follow it; longer texts keep
    // it.
    if (text.size() == 6 && text.compare(0, 2, "0X") == 0) text.erase(0, 2);
    if (text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c); }))
        return "0000" + text + "-0000-1000-8000-00805F9B34FB";
    // Any other text, a full 128-bit UUID included, comes back only trimmed and upper-cased.
    return text;
}

// ---- TDevice -------------------------------------------------------------------

TDevice::TDevice(TDeviceType pdeviceType, std::string pdeviceID, std::string pdeviceDescription)
    : deviceDescription(std::move(pdeviceDescription)), deviceType(pdeviceType) {
    // An empty identifier falls back to the description, so a described device still gets a key;
    // going through setDeviceID also sets isAntPlus.
    setDeviceID(pdeviceID.empty() ? deviceDescription : pdeviceID);
}

std::string TDevice::deviceTypeStr(TDeviceType type) {
    switch (type) {
        case TDeviceType::HEARTBEAT:
            return "HRM";
        case TDeviceType::RPM:
            return "RPM";
        case TDeviceType::POWER:
            return "POWER";
        case TDeviceType::TRAINER:
            return "TRAINER";
        case TDeviceType::UNKNOWN:
            break;
    }
    // getDeviceType maps these four keywords back, so the type survives a save and read; any other
    // keyword reads back as UNKNOWN.
    return "UNKNOWN";
}

TDeviceType TDevice::getDeviceType(std::string_view keyword) {
    if (keyword == "HRM") return TDeviceType::HEARTBEAT;
    if (keyword == "RPM") return TDeviceType::RPM;
    if (keyword == "POWER") return TDeviceType::POWER;
    if (keyword == "TRAINER") return TDeviceType::TRAINER;
    return TDeviceType::UNKNOWN;
}

void TDevice::setDeviceID(const std::string& pdeviceID) {
    deviceID = pdeviceID;
    // rfind starting at 0 tests only the prefix: "ANT+ 4711" is ANT+, while "Belt ANT+ 4711" is
    // not.
    isAntPlus = deviceID.rfind(kAntPlusPrefix, 0) == 0;
}

void TDevice::setDeviceIDDescription(const std::string& pdeviceID, const std::string& pdescription) {
    // Unlike setDeviceID, this leaves isAntPlus unchanged.
    deviceID = pdeviceID;
    deviceDescription = pdescription;
}

bool TDevice::isSameDevice(const std::string& otherID) const {
    // Compares bare identifiers, so "Belt (AB:CD)" and "AB:CD" count as the same device; an empty
    // other identifier never matches.
    if (otherID.empty()) return false;
    return TDeviceList::parseDeviceIdentifier(deviceID) == TDeviceList::parseDeviceIdentifier(otherID);
}

std::string TDevice::getDeviceDescription() const {
    if (deviceDescription.empty()) return deviceID;
    // For an ANT+ identifier the description does not yet show, the first "ANT+" in any case is
    // replaced by the whole identifier: description "ANT+ HRM" with identifier "ANT+ 4711" gives
    // "ANT+ 4711 HRM".
    if (contains(deviceID, "ANT+") && !contains(deviceDescription, deviceID)) {
        std::string result = deviceDescription;
        const size_t pos = findIgnoreCase(result, "ANT+");
        if (pos != std::string::npos) result.replace(pos, 4, deviceID);
        // When the description has no "ANT+" to replace, the identifier is appended in brackets
        // instead, as in "Chest strap [ANT+ 4711]".
        if (!contains(result, deviceID)) result = deviceDescription + " [" + deviceID + "]";
        return result;
    }
    return deviceDescription;
}

// The special sensor flags are checked in a fixed order and the first one set wins; a cadence-type
// device with speed but no cadence is shown as SPEED.
std::string TDevice::getDeviceTypeDisplay() const {
    if (isCoreSensor) return "Core";
    if (isZwiftClickSensor) return "RemoteClick";
    if (isZwiftXClickSensor) return "ZwiftClick";
    if (isShimanoSensor) return "Shimano";
    if (isTrainRedSensor) return "Train.Red (SmO\xC2\xB2)";
    if (isMoxySensor) return "Moxy (SmO\xC2\xB2)";
    if (deviceType == TDeviceType::RPM && hasSpeed && !hasRPM) return "SPEED";
    return getDeviceTypeStr();
}

// Follows the same order as getDeviceTypeDisplay and gives codes 0 to 5, where 0 is a plain
// device.
int TDevice::getRPMDeviceType() const {
    if (isCoreSensor) return 2;
    if (isZwiftClickSensor || isZwiftXClickSensor) return 3;
    if (isShimanoSensor) return 4;
    if (isTrainRedSensor || isMoxySensor) return 5;
    if (deviceType == TDeviceType::RPM && hasSpeed && !hasRPM) return 1;
    return 0;
}

std::string TDevice::myToString(bool withTypeStr) const {
    std::string text;
    if (withTypeStr) {
        // With the type shown, the identifier is added in parentheses only when it differs from
        // the description, for example "HRM Belt (AB:CD)".
        if (deviceID != deviceDescription)
            text = getDeviceTypeStr() + " " + deviceDescription + " (" + deviceID + ")";
        else
            text = getDeviceTypeStr() + " " + deviceDescription;
    } else {
        text = getDeviceDescription();
    }
    // The manufacturer is looked up by the bare identifier, so display text around it does not
    // stop the match.
    return withManufacturer(text, TDeviceList::parseDeviceIdentifier(deviceID));
}

std::string TDevice::myToString2() const {
    std::string text = getDeviceDescription();
    // This repeats the ANT+ condition of getDeviceDescription; in that case the brackets hold the
    // identifier it added, so they are kept, while any other first bracketed part is dropped.
    const bool antPlusCase =
        !deviceDescription.empty() && contains(deviceID, "ANT+") && !contains(deviceDescription, deviceID);
    if (!antPlusCase) text = removeFirstBracketed(text);
    return withManufacturer(text, TDeviceList::parseDeviceIdentifier(deviceID));
}

// ---- TDeviceList: lookups ---------------------------------------------------------

int TDeviceList::Comparer(const TDevice* a, const TDevice* b) {
    // Orders by the numeric device type first, then by identifier using a UTF-16 comparison; read
    // sorts the list with it.
    if (a->deviceType != b->deviceType)
        return static_cast<int>(a->deviceType) < static_cast<int>(b->deviceType) ? -1 : 1;
    return core::utf16Compare(a->deviceID, b->deviceID);
}

// Keeps what lies after the first "(" up to the next ")", then applies the same to "[" and "]";
// for example "A (B) [C]" gives "B", "HRM [ANT+ 12]" gives "ANT+ 12", and text without brackets
// stays as it is.
std::string TDeviceList::parseDeviceIdentifier(const std::string& deviceID) {
    std::string result = deviceID;
    size_t pos = result.find('(');
    if (pos != std::string::npos) result.erase(0, pos + 1);
    pos = result.find(')');
    if (pos != std::string::npos) result.erase(pos);
    pos = result.find('[');
    if (pos != std::string::npos) result.erase(0, pos + 1);
    pos = result.find(']');
    if (pos != std::string::npos) result.erase(pos);
    return result;
}

std::optional<TDevice> TDeviceList::getDeviceCopy(TDeviceType deviceType, const std::string& deviceID,
                                                  bool onlyForThisType) const {
    // Returns a copy made while the lock is held, so the caller keeps no pointer into the list.
    std::lock_guard lock(mutex_);
    if (const TDevice* device = getDevice(deviceType, deviceID, onlyForThisType)) return *device;
    return std::nullopt;
}

int TDeviceList::add(TDevice* item) {
    std::lock_guard lock(mutex_);
    return core::ObjectList<TDevice>::add(item);
}

// Searches in three tiers and returns the first device in list order: an exact match on the full
// or bare identifier of the same type; then the same type with either identifier containing the
// other, or the description containing the query; then, when onlyForThisType is false, an
// identifier that contains the bracketed part of the query. The returned pointer is valid only
// while the device stays in the list.
TDevice* TDeviceList::getDevice(TDeviceType deviceType, const std::string& deviceID,
                                bool onlyForThisType) const {
    std::lock_guard lock(mutex_);
    // Rejects an empty query, because the substring tier would match every identifier with it.
    if (deviceID.empty()) return nullptr;
    const std::string bare = parseDeviceIdentifier(deviceID);
    for (TDevice* device : *this)
        if (device->deviceType == deviceType && identifierMatchesExactly(device->deviceID, deviceID, bare))
            return device;
    for (TDevice* device : *this) {
        if (device->deviceType != deviceType) continue;
        if (contains(device->deviceID, deviceID) || contains(deviceID, device->deviceID) ||
            contains(device->deviceDescription, deviceID))
            return device;
    }
    if (!onlyForThisType) {
        // For example "Trainer [AB:CD]" finds a stored identifier such as "Bike AB:CD" that only
        // contains the bracketed part.
        if (auto part = squareBracketed(deviceID)) {
            for (TDevice* device : *this)
                if (device->deviceType == deviceType && contains(device->deviceID, *part)) return device;
        }
    }
    return nullptr;
}

int TDeviceList::getDeviceCount(TDeviceType deviceType) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(
        begin(), end(), [deviceType](const TDevice* d) { return d->deviceType == deviceType; }));
}

// Only exact matches count here, so a partial text that getDevice would find is not reported as
// contained.
bool TDeviceList::containsID(const std::string& deviceID) const {
    std::lock_guard lock(mutex_);
    if (deviceID.empty()) return false;
    const std::string bare = parseDeviceIdentifier(deviceID);
    return std::any_of(begin(), end(), [&](const TDevice* d) {
        return identifierMatchesExactly(d->deviceID, deviceID, bare);
    });
}

// Removes at most one device: the first exact match of that type, or else one whose identifier
// equals the non-empty bracketed part of the query.
void TDeviceList::removeDevice(TDeviceType deviceType, const std::string& deviceID) {
    std::lock_guard lock(mutex_);
    if (deviceID.empty()) return;
    const std::string bare = parseDeviceIdentifier(deviceID);
    for (int i = 0; i < count(); ++i) {
        const TDevice* device = items(i);
        if (device->deviceType == deviceType && identifierMatchesExactly(device->deviceID, deviceID, bare)) {
            deleteAt(i);
            return;
        }
    }
    if (auto part = squareBracketed(deviceID)) {
        for (int i = 0; i < count(); ++i) {
            const TDevice* device = items(i);
            if (device->deviceType == deviceType && !part->empty() && device->deviceID == *part) {
                deleteAt(i);
                return;
            }
        }
    }
}

// Searches devices of the given type first, then any type. When defaultStr is non-empty, a
// description that equals the query counts as none, so the default shows; for query "AB:CD", a
// device with no description and default "unknown" gives "unknown".
std::string TDeviceList::getDeviceDescription(TDeviceType deviceType, const std::string& deviceID,
                                              const std::string& defaultStr) const {
    if (deviceID.empty()) return {};
    const std::string bare = parseDeviceIdentifier(deviceID);
    // One pass: an exact identifier first, else the first identifier that
    // contains the text or lies within it.
    auto pass = [&](bool anyType) -> std::optional<std::string> {
        const TDevice* found = nullptr;
        for (const TDevice* d : *this)
            if ((anyType || d->deviceType == deviceType) &&
                identifierMatchesExactly(d->deviceID, deviceID, bare)) {
                found = d;
                break;
            }
        if (!found) {
            for (const TDevice* d : *this)
                if ((anyType || d->deviceType == deviceType) &&
                    (contains(deviceID, d->deviceID) || contains(d->deviceID, deviceID))) {
                    found = d;
                    break;
                }
        }
        if (!found) return std::nullopt;
        std::string description = found->getDeviceDescription();
        if (!defaultStr.empty() && description == deviceID) return std::string();
        return description;
    };
    std::string result = pass(false).value_or(std::string());
    if (result.empty()) result = pass(true).value_or(std::string());
    // Drops a first bracketed part, for example "Belt [ANT+ 4711]" gives "Belt".
    if (contains(result, "[")) result = removeFirstBracketed(result);
    if (result.empty()) result = defaultStr;
    return result;
}

std::string TDeviceList::getDeviceDescriptionManufacturer(TDeviceType deviceType, const std::string& deviceID,
                                                          const std::string& defaultStr) const {
    // The manufacturer is looked up with the query as given, not its bare form as myToString does.
    return withManufacturer(getDeviceDescription(deviceType, deviceID, defaultStr), deviceID);
}

// Each of these flag checks finds the device by its bare identifier with the bracket fallback
// allowed, and gives false when no device is found.
bool TDeviceList::hasTrainerServiceTacx(const std::string& identifier) const {
    const TDevice* d = getDevice(TDeviceType::TRAINER, parseDeviceIdentifier(identifier), false);
    return d && d->hasTrainerServiceTacx;
}

bool TDeviceList::hasTrainerServiceWahoo(const std::string& identifier) const {
    const TDevice* d = getDevice(TDeviceType::TRAINER, parseDeviceIdentifier(identifier), false);
    return d && d->hasTrainerServiceWahoo;
}

bool TDeviceList::hasTrainerServiceBkool(const std::string& identifier) const {
    const TDevice* d = getDevice(TDeviceType::TRAINER, parseDeviceIdentifier(identifier), false);
    return d && d->hasTrainerServiceBkool;
}

bool TDeviceList::hasTrainerServiceCycleOps(const std::string& identifier) const {
    const TDevice* d = getDevice(TDeviceType::TRAINER, parseDeviceIdentifier(identifier), false);
    return d && d->hasTrainerServiceCycleOps;
}

bool TDeviceList::isUseFitnessMachinePowerDevice(const std::string& identifier) const {
    const TDevice* d = getDevice(TDeviceType::POWER, parseDeviceIdentifier(identifier), false);
    return d && d->useFitnessMachine;
}

// Maps a service UUID to a test of which listed devices use that service and returns them in list
// order.
std::vector<TDevice*> TDeviceList::getDeviceList(std::string_view uuid) const {
    using namespace sensors;
    const std::string service = normalizeServiceUUID(uuid);
    // std::function lets every branch keep a different lambda in one variable.
    std::function<bool(const TDevice*)> serves;
    auto isTrainer = [](const TDevice* d) { return d->deviceType == TDeviceType::TRAINER; };
    auto isPower = [](const TDevice* d) { return d->deviceType == TDeviceType::POWER; };
    if (service == kServiceCoreTemperature) {
        serves = [](const TDevice* d) { return d->isCoreSensor; };
    } else if (service == kServiceShimano) {
        serves = [](const TDevice* d) { return d->isShimanoSensor; };
    } else if (service == kServiceNordicUart) {
        serves = [](const TDevice* d) { return d->isZwiftClickSensor; };
    } else if (service == kServiceTrainRed) {
        serves = [](const TDevice* d) { return d->isTrainRedSensor; };
    } else if (service == kServiceMoxy) {
        serves = [](const TDevice* d) { return d->isMoxySensor; };
    } else if (service == kServiceFitnessMachine) {
        serves = [=](const TDevice* d) {
            return (isTrainer(d) && d->hasTrainerServiceStandard) || (isPower(d) && d->useFitnessMachine);
        };
    } else if (service == kServiceTacx) {
        serves = [=](const TDevice* d) { return isTrainer(d) && d->hasTrainerServiceTacx; };
    } else if (service == kServiceCycleOps) {
        serves = [=](const TDevice* d) { return isTrainer(d) && d->hasTrainerServiceCycleOps; };
    } else if (service == kServiceCyclingPower) {
        serves = [=](const TDevice* d) {
            // A power device appears here exactly when useFitnessMachine is false, so each power
            // device is listed under either this service or the fitness machine service, never
            // both.
            return (isTrainer(d) && d->hasTrainerServiceWahoo) || (isPower(d) && !d->useFitnessMachine);
        };
    } else if (service == kServiceBkool) {
        serves = [=](const TDevice* d) { return isTrainer(d) && d->hasTrainerServiceBkool; };
    } else if (service == kServiceHeartRate) {
        serves = [](const TDevice* d) { return d->deviceType == TDeviceType::HEARTBEAT; };
    } else if (service == kServiceCyclingSpeedCadence) {
        serves = [](const TDevice* d) { return d->deviceType == TDeviceType::RPM; };
    } else {
        // An unknown service UUID yields an empty list.
        return {};
    }
    std::vector<TDevice*> result;
    for (TDevice* d : *this)
        if (serves(d)) result.push_back(d);
    return result;
}

bool TDeviceList::checkDeviceManufacturer() {
    struct Switch {
        const char* manufacturer;
        bool TDevice::*flag;
        const char* logLine;
    };
    // Maps a manufacturer name, compared exactly, to the trainer flag that replaces
    // hasTrainerServiceWahoo; the first matching entry wins and its line is logged once per
    // switched device.
    static const Switch kSwitches[] = {
        {"Elite", &TDevice::hasTrainerServiceStandard, "Switch device from Wahoo to Elite"},
        {"Tacx", &TDevice::hasTrainerServiceTacx, "Switch device from Wahoo to Tacx"},
        {"CycleOps/Saris", &TDevice::hasTrainerServiceCycleOps, "Switch device from Wahoo to CycleOps/Saris"},
        {"BKOOL", &TDevice::hasTrainerServiceBkool, "Switch device from Wahoo to BKool"},
    };
    bool result = false;
    std::unordered_set<std::string> keys;
    auto manufacturers = sensors::manufacturerList();
    // Walking backwards lets deleteAt remove index i without skipping items not yet visited; as a
    // result the last entry for each type and identifier pair stays and earlier duplicates are
    // removed.
    for (int i = count() - 1; i >= 0; --i) {
        TDevice* device = items(i);
        std::string key = device->getDeviceTypeStr() + "-" + device->deviceID;
        if (!keys.insert(std::move(key)).second) {
            deleteAt(i);
            result = true;
            continue;
        }
        if (!device->hasTrainerServiceWahoo || !manufacturers) continue;
        const auto name = manufacturers->get(parseDeviceIdentifier(device->deviceID));
        if (!name) continue;
        for (const Switch& s : kSwitches) {
            if (*name != s.manufacturer) continue;
            device->*(s.flag) = true;
            device->hasTrainerServiceWahoo = false;
            mlog::info(s.logLine);
            result = true;
            break;
        }
    }
    // True when anything was removed or switched, which tells the caller the list changed.
    return result;
}

// ---- TDeviceList: file section -------------------------------------------------

std::string TDeviceList::read(const std::string& filename, const TFormatSettings& /*myFormatSettings*/) {
    // A file that cannot be loaded gives a message text instead of an exception; an empty result
    // means success. Devices are added to the ones already in the list, and nothing is added
    // unless exactly one list element exists.
    TXMLUtils xml;
    try {
        xml.loadFromFile(filename);
    } catch (const std::exception& e) {
        return std::string(e.what()) + ": Can\xC2\xB4t read info for " + filename;
    }
    if (xml.documentElement) {
        const TMyXMLNodeList lists = xml.documentElement->findNodes("PedalzonDeviceList");
        if (lists.size() == 1) {
            for (const TMyXMLNode& node : lists.front().findNodes("PedalzonDevice")) {
                DeviceReader r(node);
                // Texts come decoded from the parser; decoding them again would
                // change a text that itself holds a character reference.
                auto device =
                    std::make_unique<TDevice>(TDevice::getDeviceType(r.text("deviceType", "UNKNOWN")),
                                              r.text("deviceID", ""), r.text("deviceDescription", ""));
                TDevice& d = *device;
                r.setLabel(d.deviceID);
                d.hasRPM = r.boolean("hasRPM", false);
                d.hasCPRPM = r.boolean("hasCPRPM", false);
                d.hasBalance = r.boolean("hasBalance", false);
                d.checkedRPMBalance = r.boolean("checkedRPMBalance", false);
                d.hasSpeed = r.boolean("hasSpeed", false);
                d.hasPowerReadService = r.boolean("hasPowerReadService", false);
                d.hasPowerReadServiceFTMS = r.boolean("hasPowerReadServiceFTMS", false);
                d.hasPowerReadServiceCP = r.boolean("hasPowerReadServiceCP", false);
                d.hasTrainerServiceStandard = r.boolean("hasTrainerServiceStandard", false);
                d.hasTrainerServiceTacx = r.boolean("hasTrainerServiceTacx", false);
                d.hasTrainerServiceWahoo = r.boolean("hasTrainerServiceWahoo", false);
                d.hasTrainerServiceStandardAlso = r.boolean("hasTrainerServiceStandardAlso", false);
                d.hasTrainerServiceCycleOps = r.boolean("hasTrainerServiceCycleOps", false);
                // The XML name is spelled "BKool" while the field is spelled Bkool; save uses the
                // same spelling, so both must change together.
                d.hasTrainerServiceBkool = r.boolean("hasTrainerServiceBKool", false);
                d.useFitnessMachine = r.boolean("useFitnessMachine", false);
                d.forceCyclingPower = r.boolean("forceCyclingPower", false);
                d.trainerERGModeEmulation = r.boolean("trainerERGModeEmulation", false);
                // The defaults 500 and 100 apply only when the element is missing or does not
                // convert; save writes these values only while the matching emulation is on.
                d.trainerERGModeMax = r.integer("trainerERGModeMax", 500);
                d.trainerSIMModeEmulation = r.boolean("trainerSIMModeEmulation", false);
                d.trainerSIMModeMax = r.integer("trainerSIMModeMax", 100);
                d.trainerVirtShifter = r.text("trainerVirtShifter", "OFF");
                d.virtShifterUsage = r.boolean("virtShifterUsage", true);
                d.isCoreSensor = r.boolean("isCoreSensor", false);
                d.isShimanoSensor = r.boolean("isShimanoSensor", false);
                d.isTrainRedSensor = r.boolean("isTrainRedSensor", false);
                d.isMoxySensor = r.boolean("isMoxySensor", false);
                d.isZwiftClickSensor = r.boolean("isZwiftClickSensor", false);
                d.isZwiftXClickSensor = r.boolean("isZwiftXClickSensor", false);
                d.readFromCfg = true;

                // Presets keep their fixed numbers.
                if (d.trainerVirtShifter.rfind("EASY/", 0) == 0)
                    d.trainerVirtShifter = "EASY/13/5/120";
                else if (d.trainerVirtShifter.rfind("MEDIUM/", 0) == 0)
                    d.trainerVirtShifter = "MEDIUM/14/6/120";
                else if (d.trainerVirtShifter.rfind("HARD/", 0) == 0)
                    d.trainerVirtShifter = "HARD/18/8/120";

                // Settings once kept as tags in the description.
                if (contains(d.deviceDescription, "ftms")) {
                    // Only the lowercase tag triggers this; it is removed and the blanks tidied,
                    // and a trainer not yet on the standard service is moved to it alone, while a
                    // power device is switched to the fitness machine service.
                    migrated = true;
                    d.deviceDescription = collapse(trim(removeFirstIgnoreCase(d.deviceDescription, "ftms")));
                    if (d.deviceType == TDeviceType::TRAINER && !d.hasTrainerServiceStandard) {
                        d.hasTrainerServiceStandard = true;
                        d.hasTrainerServiceTacx = false;
                        d.hasTrainerServiceWahoo = false;
                    } else if (d.deviceType == TDeviceType::POWER && !d.useFitnessMachine) {
                        d.useFitnessMachine = true;
                    }
                }
                if (d.trainerVirtShifter == "OFF") {
                    // The longer tag is tested first because it also contains the plain tag; both
                    // are handled only while no shifter is set, so a set shifter leaves the tag in
                    // the description.
                    if (contains(d.deviceDescription, "pzvirt/14/6/120")) {
                        migrated = true;
                        d.trainerVirtShifter = "MEDIUM/14/6/120";
                        d.deviceDescription =
                            collapse(trim(removeFirstIgnoreCase(d.deviceDescription, "pzvirt/14/6/120")));
                    } else if (contains(d.deviceDescription, "pzvirt")) {
                        migrated = true;
                        d.trainerVirtShifter = "HARD/18/8/120";
                        d.deviceDescription = collapse(removeFirstIgnoreCase(d.deviceDescription, "pzvirt"));
                    }
                }
                if (contains(d.deviceDescription, "levelerg") || contains(d.deviceDescription, "levelsim") ||
                    contains(d.deviceDescription, "levelall")) {
                    migrated = true;
                    std::string text = d.deviceDescription;
                    // Each level tag is removed once; no setting is derived from it.
                    for (const char* tag : {"levelerg", "levelsim", "levelall"})
                        text = removeFirstIgnoreCase(text, tag);
                    d.deviceDescription = collapse(trim(text));
                }

                // Logs the two service flags of trainers whose identifier, compared in lower case,
                // holds the name tested here.
                if (d.deviceType == TDeviceType::TRAINER &&
                    contains(toLowerAscii(d.deviceID), "wahoo kickr "))
                    mlog::info("Read KICKR: " + boolText(d.hasTrainerServiceStandard) + "/" +
                               boolText(d.hasTrainerServiceWahoo));
                // The unique_ptr owns the device until every field is set and it is handed to the
                // list.
                add(device.release());
            }
        }
    }
    // The list is sorted even when nothing was loaded, so items already present end up ordered by
    // type, then identifier.
    core::mergeSort(*this, &TDeviceList::Comparer);
    return {};
}

// Appends the section to myFile and clears migrated, since the saved form no longer holds the
// older description tags.
void TDeviceList::save(std::vector<std::string>& myFile, const TFormatSettings& /*myFormatSettings*/) {
    migrated = false;
    auto esc = [](const std::string& text) { return TStringUtils::replaceSpecialCharactersForXML(text); };
    myFile.push_back("  <PedalzonDeviceList>");
    for (const TDevice* d : *this) {
        myFile.push_back("    <PedalzonDevice>");
        myFile.push_back(element("deviceType", d->getDeviceTypeStr()));
        myFile.push_back(element("deviceID", esc(d->deviceID)));
        myFile.push_back(element("deviceDescription", esc(d->deviceDescription)));
        // Writes a flag only when it is true; read defaults every flag to false, so a missing
        // element reads back the same.
        auto flag = [&](const char* name, bool value) {
            if (value) myFile.push_back(element(name, "true"));
        };
        flag("hasRPM", d->hasRPM);
        flag("hasCPRPM", d->hasCPRPM);
        flag("hasBalance", d->hasBalance);
        flag("checkedRPMBalance", d->checkedRPMBalance);
        flag("hasSpeed", d->hasSpeed);
        flag("hasPowerReadService", d->hasPowerReadService);
        flag("hasPowerReadServiceFTMS", d->hasPowerReadServiceFTMS);
        flag("hasPowerReadServiceCP", d->hasPowerReadServiceCP);
        flag("hasTrainerServiceStandard", d->hasTrainerServiceStandard);
        flag("hasTrainerServiceTacx", d->hasTrainerServiceTacx);
        flag("hasTrainerServiceWahoo", d->hasTrainerServiceWahoo);
        flag("hasTrainerServiceStandardAlso", d->hasTrainerServiceStandardAlso);
        flag("hasTrainerServiceCycleOps", d->hasTrainerServiceCycleOps);
        flag("hasTrainerServiceBKool", d->hasTrainerServiceBkool);
        flag("useFitnessMachine", d->useFitnessMachine);
        flag("forceCyclingPower", d->forceCyclingPower);
        if (d->trainerERGModeEmulation) {
            flag("trainerERGModeEmulation", true);
            myFile.push_back(element("trainerERGModeMax", std::to_string(d->trainerERGModeMax)));
        }
        if (d->trainerSIMModeEmulation) {
            flag("trainerSIMModeEmulation", true);
            myFile.push_back(element("trainerSIMModeMax", std::to_string(d->trainerSIMModeMax)));
        }
        // A shifter text with "OFF" anywhere in it is not written and reads back as "OFF".
        if (!d->trainerVirtShifter.empty() && !contains(d->trainerVirtShifter, "OFF"))
            myFile.push_back(element("trainerVirtShifter", esc(d->trainerVirtShifter)));
        // virtShifterUsage defaults to true on read, so only false is written.
        if (!d->virtShifterUsage) myFile.push_back(element("virtShifterUsage", "false"));
        flag("isCoreSensor", d->isCoreSensor);
        flag("isShimanoSensor", d->isShimanoSensor);
        flag("isTrainRedSensor", d->isTrainRedSensor);
        flag("isMoxySensor", d->isMoxySensor);
        flag("isZwiftClickSensor", d->isZwiftClickSensor);
        flag("isZwiftXClickSensor", d->isZwiftXClickSensor);
        myFile.push_back("    </PedalzonDevice>");
    }
    myFile.push_back("  </PedalzonDeviceList>");
}

// ---- adapter for the riders ----------------------------------------------------

std::optional<model::DeviceLookup::PowerDeviceServices> sensors::DeviceListLookup::getPowerDevice(
    const std::string& deviceID) const {
    // Uses the bracket fallback of getDevice and gives the cycling power flag first, then the
    // fitness machine flag; there is no result when no power device matches.
    const TDevice* device = list_.getDevice(TDeviceType::POWER, deviceID, false);
    if (!device) return std::nullopt;
    return PowerDeviceServices{device->hasPowerReadServiceCP, device->hasPowerReadServiceFTMS};
}
