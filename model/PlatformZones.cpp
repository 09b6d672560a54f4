/*
 * Reads the zone answers of six training platforms into a rider's TPlatformZones: a threshold, a
 * maximum heart rate and up to two zone lists. A SAX handler builds a JsonNode tree that keeps
 * every number as the text the answer wrote, so integers go through readInt and decimals through
 * readFloat with a "." separator. Each reader runs its walk inside readZones, which installs a
 * fresh record before parsing and, on any exception, logs one line and leaves the rider without
 * platform zones. Zones enter a list through addZone, where a negative maximum, "-1" for an open
 * top zone, becomes the list kind's replacement.
 */
#include "model/PlatformZones.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/Utf16.h"
#include "model/Rider.h"

namespace {

// ---- JSON values read with their number texts as written -------------------

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Object, Array };
    Kind kind = Kind::Null;
    std::string text;                                       // string value, number as written, "true"/"false"
    // Duplicate keys are all kept; member() finds the first of them.
    std::vector<std::pair<std::string, JsonNode>> members;  // in document order
    std::vector<JsonNode> items;
};

// Builds a JsonNode tree. Number texts are kept as the response wrote them
// (integers are exact in their decimal form, other numbers come with their text).
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TreeBuilder(JsonNode& root) : root_(root) {}

    bool null() override { return put(JsonNode{}); }
    bool boolean(bool val) override { return put(leaf(JsonNode::Kind::Bool, val ? "true" : "false")); }
    bool number_integer(number_integer_t val) override {
        return put(leaf(JsonNode::Kind::Number, std::to_string(val)));
    }
    bool number_unsigned(number_unsigned_t val) override {
        return put(leaf(JsonNode::Kind::Number, std::to_string(val)));
    }
    // The parser's own text of the number is kept, so no rounding through double reaches the zone
    // values.
    bool number_float(number_float_t, const string_t& s) override {
        return put(leaf(JsonNode::Kind::Number, s));
    }
    bool string(string_t& val) override { return put(leaf(JsonNode::Kind::String, val)); }
    // Returning false ends the parse as failed.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Object;
        return open(std::move(node));
    }
    bool key(string_t& val) override {
        // The key is stored with a null value; slot() then fills this last member with the value
        // that follows.
        stack_.back()->members.emplace_back(val, JsonNode{});
        return true;
    }
    bool end_object() override {
        // Closing only pops the container; its node already sits in its parent, so nothing is
        // copied.
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        JsonNode node;
        node.kind = JsonNode::Kind::Array;
        return open(std::move(node));
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    // Stores the parser's message and returns false, so sax_parse reports failure and parseRoot
    // throws the message.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    static JsonNode leaf(JsonNode::Kind kind, std::string text) {
        JsonNode node;
        node.kind = kind;
        node.text = std::move(text);
        return node;
    }
    // Where the next value goes: the root, the open array, or the last key of the open object.
    JsonNode* slot() {
        if (stack_.empty()) return &root_;
        JsonNode* parent = stack_.back();
        if (parent->kind == JsonNode::Kind::Array) {
            // An array gets a new item per value; an object gets its value in the member key() has
            // just added.
            parent->items.emplace_back();
            return &parent->items.back();
        }
        return &parent->members.back().second;
    }
    bool put(JsonNode node) {
        *slot() = std::move(node);
        return true;
    }
    bool open(JsonNode node) {
        JsonNode* target = slot();
        *target = std::move(node);
        // Pointers on the stack point into their parents' vectors; a parent's vector does not grow
        // until this child is closed, so the pointers stay valid.
        stack_.push_back(target);
        return true;
    }

    JsonNode& root_;
    std::vector<JsonNode*> stack_;  // a child is only added to the innermost open container
    std::string error_;
};

class ZoneReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

JsonNode parseRoot(const std::string& response) {
    JsonNode root;
    TreeBuilder builder(root);
    if (!nlohmann::json::sax_parse(response, &builder)) {
        throw ZoneReadError(builder.error().empty() ? "invalid JSON" : builder.error());
    }
    // Each reader expects an object at the top; an array or scalar answer fails the read.
    if (root.kind != JsonNode::Kind::Object) throw ZoneReadError("the response is no JSON object");
    return root;
}

const JsonNode* member(const JsonNode& object, const std::string& name) {
    // Linear search in document order; the first member with the name wins.
    for (const auto& [key, value] : object.members) {
        if (key == name) return &value;
    }
    return nullptr;
}

const JsonNode& need(const JsonNode& object, const std::string& name) {
    const JsonNode* node = member(object, name);
    if (!node) throw ZoneReadError("member \"" + name + "\" not found");
    return *node;
}

const JsonNode& asObject(const JsonNode& node, const std::string& what) {
    if (node.kind != JsonNode::Kind::Object) throw ZoneReadError("\"" + what + "\" is no JSON object");
    return node;
}

const JsonNode& asArray(const JsonNode& node, const std::string& what) {
    if (node.kind != JsonNode::Kind::Array) throw ZoneReadError("\"" + what + "\" is no JSON array");
    return node;
}

const JsonNode& needObject(const JsonNode& object, const std::string& name) {
    return asObject(need(object, name), name);
}

const JsonNode& needArray(const JsonNode& object, const std::string& name) {
    return asArray(need(object, name), name);
}

// The text form of a value: a text as it is, a number as written, null as "null".
std::string textOf(const JsonNode& node, const std::string& what) {
    switch (node.kind) {
        case JsonNode::Kind::Null:
            return "null";
        case JsonNode::Kind::Object:
        case JsonNode::Kind::Array:
            throw ZoneReadError("\"" + what + "\" is no single value");
        default:
            return node.text;
    }
}

std::string textOfMember(const JsonNode& object, const std::string& name) {
    return textOf(need(object, name), name);
}

// Optional sign and decimal digits, nothing else.
std::int32_t readInt(const std::string& text) {
    std::string_view digits(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    // Only ASCII digits after one optional sign pass: "12.0", " 12" and "" are rejected, "+12" is
    // read as 12.
    bool valid = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (valid) {
        // from_chars into 64 bits flags digit runs too long even for int64; the range check below
        // then limits to int32, so "-2147483648" passes and "2147483648" does not.
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        valid = result.ec == std::errc();
    }
    if (negative) value = -value;
    if (!valid || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw EConvertError("'" + text + "' is not a valid integer value");
    }
    return static_cast<std::int32_t>(value);
}

// A decimal number with "." as decimal separator.
double readFloat(const std::string& text) {
    // The format settings are fetched once, on the first call.
    static const TFormatSettings settings = core::fileFormatSettings();
    double value = 0;
    if (!core::tryStrToFloat(text, value, settings)) {
        throw EConvertError("'" + text + "' is not a valid floating point value");
    }
    return value;
}

std::int32_t roundInt(double value) { return core::roundHalfEvenInt(value); }

double divide(double dividend, double divisor) {
    // A zero divisor, such as a reported speed of 0, fails the read instead of giving an infinite
    // pace.
    if (divisor == 0) throw EConvertError("Division by zero");
    return dividend / divisor;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        // Only A to Z change; bytes of other characters stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The first key whose condition holds and which the object holds, or none.
const std::pair<const std::string, const JsonNode*> choose(
    const JsonNode& object, std::initializer_list<std::pair<bool, const char*>> candidates) {
    // Candidates are tried in list order: for a bike rider {Bike, Run, Rower, Default} gives
    // "Bike" when present, else "Default"; the returned key names the chosen object in later error
    // texts.
    for (const auto& [condition, key] : candidates) {
        if (!condition) continue;
        if (const JsonNode* node = member(object, key)) return {key, node};
    }
    return {std::string(), nullptr};
}

// Text before the first "."; empty when there is none.
std::string cutBeforePoint(const std::string& text) {
    const std::size_t point = text.find('.');
    // "12.5" gives "12"; a text without "." gives empty text, not the whole text.
    return point == std::string::npos ? std::string() : text.substr(0, point);
}

struct RiderSport {
    bool bike = false;
    bool run = false;
    bool rower = false;
};

RiderSport sportOf(const TRider& rider) {
    // Bike comes from isBike(); run and rower come from the type text compared without regard to
    // ASCII case.
    const std::string type = lowerAscii(rider.typeStr);
    return {rider.isBike(), type == "run", type == "rower"};
}

// Common frame: a new record with `source`, the reader's walk, and on failure one
// log line and a rider without platform zones.
template <class Body>
void readZones(TRider& rider, const char* source, const char* failurePrefix, Body&& body) {
    // The record is installed before the walk, so on an early return from the body the rider keeps
    // a record with its source and whatever was read so far, possibly no lists at all.
    rider.platformZones = nullptr;
    auto zones = std::make_unique<TPlatformZones>();
    TPlatformZones& record = *zones;
    rider.platformZones = std::move(zones);
    record.source = source;
    try {
        body(record);
    } catch (const std::exception& e) {
        mlog::info(std::string(failurePrefix) + e.what());
        rider.platformZones = nullptr;
    }
}

// A TrainingPeaks sport object's "Zones": name "Label", max "Maximum".
void readTrainingPeaksZones(const JsonNode& sport, TPlatformZoneList& list, std::int32_t replacement,
                            bool speedToPace) {
    for (const JsonNode& entry : needArray(sport, "Zones").items) {
        const JsonNode& zone = asObject(entry, "Zones");
        const std::string name = textOfMember(zone, "Label");
        std::string max = textOfMember(zone, "Maximum");
        // Speed in metres per second becomes seconds per kilometre: 4 m/s gives 1000 / 4 = 250.
        if (speedToPace) max = std::to_string(roundInt(divide(1000, readFloat(max))));
        list.addZone(name, max, replacement);
    }
}

// 2Peak members "Z1" to "Z7"; the last present member is the open top zone.
void readTwoPeakZones(const JsonNode& object, TPlatformZoneList& list, std::int32_t replacement, bool pace) {
    for (int n = 1; n <= 7; ++n) {
        const JsonNode* value = member(object, "Z" + std::to_string(n));
        // Reading stops at the first missing member: with only Z1, Z2 and Z4 present, two zones
        // are read.
        if (!value) break;
        const std::string name = translation::get(1858 + n, "Z" + std::to_string(n));
        // A zone whose successor is missing keeps "-1" and becomes open; with Z1 to Z8 present, Z7
        // gets its value and no zone is open.
        std::string max = "-1";
        if (member(object, "Z" + std::to_string(n + 1))) {
            max = textOf(*value, "Z" + std::to_string(n));
            if (pace) {
                // minutes.seconds: 4.30 is 4 min 30 s, 4.5 is 4 min 5 s
                const std::size_t point = max.find('.');
                // "4.30" gives 4 * 60 + 30 = 270 s, "4.5" gives 245 s, "4" gives 240 s.
                std::int32_t seconds = readInt(max.substr(0, point)) * 60;
                if (point != std::string::npos) seconds += readInt(max.substr(point + 1));
                max = std::to_string(seconds);
            }
        }
        list.addZone(name, max, replacement);
    }
}

// A Tredict zone array: name "name", max "to" rounded.
void readTredictZones(const JsonNode& zones, TPlatformZoneList& list, std::int32_t replacement) {
    for (const JsonNode& entry : zones.items) {
        const JsonNode& zone = asObject(entry, "zone");
        const std::string name = textOfMember(zone, "name");
        // A "to" that is not a decimal number, null among them, fails the read.
        const std::int32_t max = roundInt(readFloat(textOfMember(zone, "to")));
        list.addZone(name, std::to_string(max), replacement);
    }
}

// First `count` UTF-16 code units.
std::string leftUnits(const std::string& text, std::size_t count) {
    // Counts UTF-16 units, so it lines up with the later cut at unit 11.
    return core::utf16Substr(text, 0, count);
}

bool hasEntries(const JsonNode* array) { return array && !array->items.empty(); }

const JsonNode& emptyArray() {
    // A shared empty array is used where an answer has no zone array, so makeZones returns an
    // empty list.
    static const JsonNode node = [] {
        JsonNode array;
        array.kind = JsonNode::Kind::Array;
        return array;
    }();
    return node;
}

const JsonNode& itemAt(const JsonNode& array, std::size_t index, const std::string& what) {
    // A names array shorter than its values array fails the read here.
    if (index >= array.items.size()) {
        throw ZoneReadError("\"" + what + "\" has no entry " + std::to_string(index));
    }
    return array.items[index];
}

}  // namespace

// ---- Zones ----------------------------------------------------------------

TPlatformZone::TPlatformZone(const std::string& pname, const std::string& pmax, std::int32_t maxReplacement)
    : max(readInt(pmax)), name(pname) {
    // The maximum must be an integer text; "-1" or any other negative value becomes
    // maxReplacement.
    if (max < 0) max = maxReplacement;
}

void TPlatformZoneList::addZone(const std::string& name, const std::string& max,
                                std::int32_t maxReplacement) {
    auto zone = std::make_unique<TPlatformZone>(name, max, maxReplacement);
    // The list takes ownership once add returns; release comes after it, so a throwing add leaves
    // the zone to unique_ptr.
    add(zone.get());
    zone.release();
}

std::string TPlatformZones::toStr() const {
    // Fields joined by "|": source, ftp, maxBPM, then each list as its source followed by
    // "/name?max" per zone. A record "Xert" with ftp 250, maxBPM 0 and no lists gives
    // "Xert|250|0||".
    std::string line = source + "|" + std::to_string(ftp) + "|" + std::to_string(maxBPM) + "|";
    if (wattZoneList && !wattZoneList->empty()) {
        line += wattZoneList->source;
        for (const TPlatformZone* zone : *wattZoneList) {
            line += "/" + zone->name + "?" + std::to_string(zone->max);
        }
    }
    line += "|";
    if (bpmZoneList && !bpmZoneList->empty()) {
        line += bpmZoneList->source;
        for (const TPlatformZone* zone : *bpmZoneList) {
            line += "/" + zone->name + "?" + std::to_string(zone->max);
        }
    }
    return line;
}

// ---- Readers --------------------------------------------------------------

void TRider::readZonesFromTrainingPeaksJSON(const std::string& response) {
    const RiderSport sport = sportOf(*this);
    readZones(*this, "TrainingPeaks", "Cannot read Zones from TrainingPeaks: ", [&](TPlatformZones& zones) {
        const JsonNode root = parseRoot(response);

        // HeartRateZones must exist for every rider; without it the read fails even when power or
        // speed zones are present.
        const JsonNode& heartRate = needObject(root, "HeartRateZones");
        const auto [hrKey, hrSport] = choose(
            heartRate, {{sport.bike, "Bike"}, {sport.run, "Run"}, {sport.rower, "Rower"}, {true, "Default"}});
        // A missing sport key only leaves the heart-rate list out; maximum heart rate is then not
        // set.
        if (hrSport) {
            const JsonNode& object = asObject(*hrSport, hrKey);
            zones.bpmZoneList = std::make_unique<TPlatformZoneList>(hrKey);
            zones.maxBPM = readInt(textOfMember(object, "MaximumHeartRate"));
            readTrainingPeaksZones(object, *zones.bpmZoneList, TPlatformZones::kBpmReplacement, false);
        }

        // Riders that are neither bike, rower nor run get heart-rate zones only.
        if (sport.bike || sport.rower) {
            // PowerZones is required for bike and rower riders, SpeedZones for runners; a missing
            // one also drops the heart-rate zones read above.
            const JsonNode& power = needObject(root, "PowerZones");
            const auto [key, object] =
                choose(power, {{sport.bike, "Bike"}, {sport.rower, "Rower"}, {true, "Default"}});
            if (object) {
                const JsonNode& sportObject = asObject(*object, key);
                zones.wattZoneList = std::make_unique<TPlatformZoneList>(key);
                zones.ftp = readInt(textOfMember(sportObject, "Threshold"));
                readTrainingPeaksZones(sportObject, *zones.wattZoneList, TPlatformZones::kWattReplacement,
                                       false);
            }
        } else if (sport.run) {
            // Speeds in metres per second become paces in seconds per kilometre.
            const JsonNode& speed = needObject(root, "SpeedZones");
            const auto [key, object] = choose(speed, {{true, "Run"}, {true, "Default"}});
            if (object) {
                const JsonNode& sportObject = asObject(*object, key);
                zones.wattZoneList = std::make_unique<TPlatformZoneList>(key);
                // The threshold speed becomes a pace like the zone maxima: 3.2 m/s gives 1000 /
                // 3.2 = 312.5 before roundInt.
                zones.ftp = roundInt(divide(1000, readFloat(textOfMember(sportObject, "Threshold"))));
                readTrainingPeaksZones(sportObject, *zones.wattZoneList, TPlatformZones::kPaceReplacement,
                                       true);
            }
        }
    });
}

void TRider::readZonesFrom2PeakJSON(const std::string& response) {
    const RiderSport sport = sportOf(*this);
    readZones(*this, "2Peak", "Cannot read Zones from 2Peak: ", [&](TPlatformZones& zones) {
        const JsonNode root = parseRoot(response);
        const auto [key, chosen] = choose(root, {{sport.bike, "Cycling"}, {sport.run, "Running"}});
        // A sport without a 2Peak key, such as rower, leaves a record with its source and no
        // lists.
        if (!chosen) return;
        const JsonNode& object = asObject(*chosen, key);

        // heart_rate, power and pace are each optional; ftp and maxBPM are never set from this
        // answer.
        if (const JsonNode* heartRate = member(object, "heart_rate")) {
            zones.bpmZoneList = std::make_unique<TPlatformZoneList>(key);
            readTwoPeakZones(asObject(*heartRate, "heart_rate"), *zones.bpmZoneList,
                             TPlatformZones::kBpmReplacement, false);
        }
        if (sport.bike) {
            if (const JsonNode* power = member(object, "power")) {
                zones.wattZoneList = std::make_unique<TPlatformZoneList>(key);
                readTwoPeakZones(asObject(*power, "power"), *zones.wattZoneList,
                                 TPlatformZones::kWattReplacement, false);
            }
        } else if (sport.run) {
            if (const JsonNode* pace = member(object, "pace")) {
                zones.wattZoneList = std::make_unique<TPlatformZoneList>(key);
                readTwoPeakZones(asObject(*pace, "pace"), *zones.wattZoneList,
                                 TPlatformZones::kPaceReplacement, true);
            }
        }
    });
}

void TRider::readZonesFromXertJSON(const std::string& response) {
    readZones(*this, "Xert", "Cannot read Zones from Xert: ", [&](TPlatformZones& zones) {
        const JsonNode root = parseRoot(response);
        // signature and wotd are both required; ftp is set first, but a missing wotd still drops
        // the record and leaves workoutOfTheDayID as it was. A missing workoutId clears
        // workoutOfTheDayID.
        zones.ftp = roundInt(readFloat(textOfMember(needObject(root, "signature"), "ftp")));
        const JsonNode& wotd = needObject(root, "wotd");
        const JsonNode* workoutId = member(wotd, "workoutId");
        workoutOfTheDayID = workoutId ? textOf(*workoutId, "workoutId") : std::string();
    });
}

void TRider::readZonesFromAthleticaJSON(const std::string& response) {
    const RiderSport sport = sportOf(*this);
    readZones(*this, "Athletica", "Cannot read Zones from Athletica: ", [&](TPlatformZones& zones) {
        const JsonNode root = parseRoot(response);
        const auto [key, chosen] =
            choose(root, {{sport.bike, "bike"}, {sport.run, "run"}, {sport.rower, "row"}});
        if (!chosen) return;
        const JsonNode& entries = asArray(*chosen, key);

        // Both lists are created before the loop, so an empty array gives two empty lists.
        zones.bpmZoneList = std::make_unique<TPlatformZoneList>(key);
        zones.wattZoneList = std::make_unique<TPlatformZoneList>(key);
        const std::int32_t powerReplacement =
            sport.run ? TPlatformZones::kPaceReplacement : TPlatformZones::kWattReplacement;
        bool powerDone = false;
        bool heartRateDone = false;

        // At most seven zones; the last one read is the open top zone.
        const int last = std::min(static_cast<int>(entries.items.size()) - 1, 6);
        for (int i = 0; i <= last; ++i) {
            const JsonNode& entry = asObject(entries.items[static_cast<std::size_t>(i)], key);

            std::string name;
            if (const JsonNode* description = member(entry, "description")) {
                name = textOf(*description, "description");
            } else if (const JsonNode* zone = member(entry, "zone")) {
                name = textOf(*zone, "zone");
            } else {
                // Without description or zone the name is numbered from 1 and marked with "*".
                name = "Zone " + std::to_string(i + 1) + "*";
            }

            const JsonNode* powerIndoor = member(entry, "endIndoor");
            const std::string powerText =
                powerIndoor ? textOf(*powerIndoor, "endIndoor") : textOfMember(entry, "end");
            // The " (Indoor)" mark depends on the first entry only.
            if (powerIndoor && i == 0) zones.wattZoneList->source += " (Indoor)";

            const JsonNode* heartRateIndoor = member(entry, "heartRateEndIndoor");
            const std::string heartRateText = heartRateIndoor ? textOf(*heartRateIndoor, "heartRateEndIndoor")
                                                              : textOfMember(entry, "heartRateEnd");
            if (heartRateIndoor && i == 0) zones.bpmZoneList->source += " (Indoor)";

            const auto endText = [](const std::string& text) {
                // A null end becomes "-1", an open zone; any other end is rounded from a decimal.
                return text == "null" ? std::string("-1") : std::to_string(roundInt(readFloat(text)));
            };
            const std::string powerEnd = endText(powerText);
            const std::string heartRateEnd = endText(heartRateText);

            // At the last index the end is ignored even when it holds a value.
            if (i == last) {
                if (!heartRateDone) zones.bpmZoneList->addZone(name, "-1", TPlatformZones::kBpmReplacement);
                if (!powerDone) zones.wattZoneList->addZone(name, "-1", powerReplacement);
            } else {
                if (!heartRateDone) {
                    zones.bpmZoneList->addZone(name, heartRateEnd, TPlatformZones::kBpmReplacement);
                }
                if (!powerDone) zones.wattZoneList->addZone(name, powerEnd, powerReplacement);
            }
            // After a null end the list is closed: that zone was added open and later entries add
            // nothing to it. Ends 150, 200, null, 300 give 150, 200 and an open zone.
            if (powerText == "null") powerDone = true;
            if (heartRateText == "null") heartRateDone = true;
        }
    });
}

void TRider::readZonesFromTredictJSON(const std::string& responseZones, const std::string& responseCapacity) {
    const RiderSport sport = sportOf(*this);
    // The source stays empty until the capacity part is done, so an early return there leaves a
    // record with empty source.
    readZones(*this, "", "Cannot read Zones from Tredict: ", [&](TPlatformZones& zones) {
        const JsonNode capacityRoot = parseRoot(responseCapacity);
        const JsonNode zonesRoot = parseRoot(responseZones);

        std::string capacityTimestamp;
        std::int32_t threshold = 0;
        std::int32_t maxHeartRate = 0;
        if (const JsonNode* capacity = member(capacityRoot, "capacity")) {
            const auto [key, chosen] =
                choose(asObject(*capacity, "capacity"), {{sport.bike, "cycling"}, {sport.run, "running"}});
            if (!chosen) return;
            const JsonNode& entries = asArray(*chosen, key);
            // ftp for cycling, ftpa for running.
            const char* thresholdName = sport.bike ? "ftp" : "ftpa";
            bool thresholdFound = false;
            bool maxHeartRateFound = false;
            // Entries are walked from the last one back: the time stamp comes from the last entry,
            // threshold and maximum heart rate from the latest entries that have them. Both values
            // must be integer texts.
            for (auto it = entries.items.rbegin(); it != entries.items.rend(); ++it) {
                const JsonNode& entry = asObject(*it, key);
                if (it == entries.items.rbegin()) {
                    const JsonNode* timestamp = member(entry, "timestamp");
                    // A time stamp without "." gives empty text; a missing one gives "unknown".
                    capacityTimestamp =
                        timestamp ? cutBeforePoint(textOf(*timestamp, "timestamp")) : std::string("unknown");
                }
                if (!thresholdFound) {
                    const JsonNode* value = member(entry, thresholdName);
                    if (value && !textOf(*value, thresholdName).empty()) {
                        threshold = readInt(textOf(*value, thresholdName));
                        thresholdFound = true;
                    }
                }
                if (!maxHeartRateFound) {
                    const JsonNode* value = member(entry, "hrMax");
                    if (value && !textOf(*value, "hrMax").empty()) {
                        maxHeartRate = readInt(textOf(*value, "hrMax"));
                        maxHeartRateFound = true;
                    }
                }
                if (thresholdFound && maxHeartRateFound) break;
            }
        }

        zones.source = "Tredict";

        const JsonNode* zonesObject = member(zonesRoot, "zones");
        // Without zones the record has its source but neither threshold nor maximum heart rate,
        // since ftp and maxBPM are set only together with their lists.
        if (!zonesObject) return;
        const auto [key, chosen] =
            choose(asObject(*zonesObject, "zones"), {{sport.bike, "cycling"}, {sport.run, "running"}});
        if (!chosen) return;
        const JsonNode& sportObject = asObject(*chosen, key);

        // The newest set of an object holding one zone array per time stamp.
        const auto latestSet = [&](const char* name, std::string& sourceText) -> const JsonNode* {
            const JsonNode* object = member(sportObject, name);
            if (!object || asObject(*object, name).members.empty()) return nullptr;
            // The last member in document order is taken as the newest set; its key is the time
            // stamp.
            const auto& [setKey, set] = object->members.back();
            std::string stamp = cutBeforePoint(setKey);
            // Same day as the capacity: keep only the time.
            if (leftUnits(stamp, 11) == leftUnits(capacityTimestamp, 11))
                stamp = core::utf16Substr(stamp, 11);
            sourceText = capacityTimestamp + "/" + stamp;
            return &asArray(set, name);
        };

        // sourceText is shared: the second latestSet call overwrites it before the power list is
        // built.
        std::string sourceText;
        if (const JsonNode* set = latestSet("heartrate", sourceText)) {
            zones.bpmZoneList = std::make_unique<TPlatformZoneList>(sourceText);
            zones.maxBPM = maxHeartRate;
            readTredictZones(*set, *zones.bpmZoneList, TPlatformZones::kBpmReplacement);
        }
        const char* powerName = sport.bike ? "power" : "pace";
        if (const JsonNode* set = latestSet(powerName, sourceText)) {
            zones.wattZoneList = std::make_unique<TPlatformZoneList>(sourceText);
            zones.ftp = threshold;
            readTredictZones(
                *set, *zones.wattZoneList,
                sport.bike ? TPlatformZones::kWattReplacement : TPlatformZones::kPaceReplacement);
        }
    });
}

void TRider::readZonesFromIntervalsJSON(const std::string& response) {
    const RiderSport sport = sportOf(*this);
    readZones(
        *this, model::kIntervalsZonesSource,
        "Cannot read Zones from Intervals: ", [&](TPlatformZones& zones) {
            const JsonNode root = parseRoot(response);
            std::vector<std::string> riderTypes;
            // Later assignments win, so run beats rower and rower beats bike when more than one
            // flag holds.
            if (sport.bike) riderTypes = {"ride", "virtualride", "mountainbikeride", "gravelrider"};
            if (sport.rower) riderTypes = {"rower", "virtualrower"};
            if (sport.run) riderTypes = {"run", "virtualrun", "trailrun"};

            // Every entry whose types match replaces the lists it has values for, so per list the
            // last matching entry wins.
            for (const JsonNode& item : needArray(root, "sportSettings").items) {
                const JsonNode& entry = asObject(item, "sportSettings");
                std::string sourceText;
                for (const JsonNode& typeNode : needArray(entry, "types").items) {
                    // Types compare after ASCII lowering; matching types are joined with "/" into
                    // the lists' source.
                    const std::string type = lowerAscii(textOf(typeNode, "types"));
                    for (const std::string& riderType : riderTypes) {
                        if (type != riderType) continue;
                        if (!sourceText.empty()) sourceText += "/";
                        sourceText += type;
                        break;
                    }
                }
                if (sourceText.empty()) continue;

                // Per-cent values of the threshold, each with a name of the same index.
                const auto makeZones = [&](const JsonNode& values, const char* valuesName,
                                           const char* namesName, std::int32_t replacement, auto&& maxOf) {
                    auto list = std::make_unique<TPlatformZoneList>(sourceText);
                    // Empty values give an empty list without needing the names array.
                    if (values.items.empty()) return list;
                    const JsonNode& names = needArray(entry, namesName);
                    for (std::size_t j = 0; j < values.items.size(); ++j) {
                        const std::string name = textOf(itemAt(names, j, namesName), namesName);
                        list->addZone(name, maxOf(textOf(values.items[j], valuesName)), replacement);
                    }
                    return list;
                };

                if (sport.bike || sport.rower) {
                    const JsonNode* thresholdValue = member(entry, "indoor_ftp");
                    if (thresholdValue) {
                        const std::string text = textOf(*thresholdValue, "indoor_ftp");
                        // An empty or null indoor_ftp falls back to ftp.
                        if (text.empty() || text == "null") thresholdValue = nullptr;
                    }
                    if (!thresholdValue) thresholdValue = member(entry, "ftp");
                    const JsonNode* powerZones = member(entry, "power_zones");
                    // A present zone member must be an array; the call is made only for this
                    // check.
                    if (powerZones) asArray(*powerZones, "power_zones");
                    if (thresholdValue || hasEntries(powerZones)) {
                        const std::int32_t ftp =
                            thresholdValue ? roundInt(readFloat(textOf(*thresholdValue, "ftp"))) : 100;
                        zones.wattZoneList = makeZones(
                            powerZones ? *powerZones : emptyArray(), "power_zones", "power_zone_names",
                            TPlatformZones::kWattReplacement, [&](const std::string& percent) {
                                return std::to_string(roundInt(readFloat(percent) * ftp / 100));
                            });
                        zones.ftp = ftp;
                    }
                } else if (sport.run) {
                    const JsonNode* thresholdValue = member(entry, "threshold_pace");
                    const JsonNode* paceZones = member(entry, "pace_zones");
                    if (paceZones) asArray(*paceZones, "pace_zones");
                    if (thresholdValue || hasEntries(paceZones)) {
                        // Threshold speed in metres per second as seconds per kilometre.
                        const std::int32_t ftp =
                            thresholdValue
                                ? roundInt(divide(1000, readFloat(textOf(*thresholdValue, "threshold_pace"))))
                                : 300;
                        zones.wattZoneList = makeZones(
                            paceZones ? *paceZones : emptyArray(), "pace_zones", "pace_zone_names",
                            TPlatformZones::kPaceReplacement, [&](const std::string& percent) {
                                return std::to_string(
                                    roundInt(divide(static_cast<double>(ftp) * 100, readFloat(percent))));
                            });
                        zones.ftp = ftp;
                    }
                }

                const JsonNode* maxHeartRate = member(entry, "max_hr");
                const JsonNode* heartRateZones = member(entry, "hr_zones");
                if (heartRateZones) asArray(*heartRateZones, "hr_zones");
                if (maxHeartRate || hasEntries(heartRateZones)) {
                    auto list = makeZones(heartRateZones ? *heartRateZones : emptyArray(), "hr_zones",
                                          "hr_zone_names", TPlatformZones::kBpmReplacement,
                                          [](const std::string& max) { return max; });
                    if (maxHeartRate) zones.maxBPM = roundInt(readFloat(textOf(*maxHeartRate, "max_hr")));
                    // The list is set even when it is empty, as when only max_hr exists.
                    zones.bpmZoneList = std::move(list);
                }
            }
        });
}
