// The ride file (".pdzt"): writing a ride as XML text and reading it back.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "core/XMLUtils.h"
#include "ride/RideTime.h"
#include "ride/Training.h"

namespace {

// Characters that replaceSpecialCharactersForXML leaves alone: ASCII other than
// & ' < > " and the backquote; NUL, which the writer leaves out, needs handling too.
bool needsEscape(std::string_view text) {
    // Any byte of 0x80 or above counts as needing escape, so every text with non-ASCII UTF-8 goes
    // through the escaping call, not only text containing the listed characters.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The cast to unsigned char makes the 0x80 test work whether char is signed or not; with a
        // signed char the bytes of a UTF-8 sequence would be negative.
        if (u >= 0x80 || c == '\0' || c == '&' || c == '\'' || c == '<' || c == '>' || c == '"' || c == '`')
            return true;
    }
    // False only when every byte is plain ASCII other than the seven listed characters, so the
    // text can be written as it is; an empty text also gives false.
    return false;
}

// Builds the file one element per line, each line ended by CR LF.
class XmlLines {
public:
    // Only a reference to the format settings is kept, so they must outlive the builder; number
    // and dateTime format with them.
    explicit XmlLines(const TFormatSettings& fs) : fs_(fs) {}

    // Indent is a count of spaces and must not be negative, because it is cast to size_t; callers
    // pass 0 to 8 in steps of two.
    void open(int indent, std::string_view name) {
        text.append(static_cast<std::size_t>(indent), ' ');
        text += '<';
        text += name;
        text += ">\r\n";
    }
    void close(int indent, std::string_view name) {
        text.append(static_cast<std::size_t>(indent), ' ');
        text += "</";
        text += name;
        text += ">\r\n";
    }
    // Writes the value without any escaping, so callers must pass text that is already valid XML
    // character data, as the integer, number, date and boolean writers do.
    void raw(int indent, std::string_view name, std::string_view value) {
        text.append(static_cast<std::size_t>(indent), ' ');
        text += '<';
        text += name;
        text += '>';
        text += value;
        text += "</";
        text += name;
        text += ">\r\n";
    }
    // Text that passes needsEscape is written directly without a copy; only otherwise is a copy
    // made, cleaned and escaped.
    void escaped(int indent, std::string_view name, std::string_view value) {
        if (!needsEscape(value)) {
            raw(indent, name, value);
            return;
        }
        // A NUL character (from a journal cut off by a power failure) would end
        // the document for every reader: it is left out.
        std::string text(value);
        // std::erase on a string removes every NUL, not only the first: "ab\0\0c" becomes "abc"
        // before escaping.
        std::erase(text, '\0');
        raw(indent, name, TStringUtils::replaceSpecialCharactersForXML(text));
    }
    void integer(int indent, std::string_view name, std::int64_t value) {
        // 24 characters hold any 64-bit integer in decimal (at most 19 digits and a minus sign),
        // so to_chars cannot run out of room and res.ptr marks the end of the digits.
        char buffer[24];
        const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
        raw(indent, name, std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)));
    }
    void number(int indent, std::string_view name, double value) {
        raw(indent, name, core::floatToStr(value, fs_));
    }
    void dateTime(int indent, std::string_view name, TDateTime value) {
        raw(indent, name, TStringUtils::myDatetimeToStr(value, fs_));
    }
    void boolean(int indent, std::string_view name, bool value) {
        raw(indent, name, value ? "true" : "false");
    }
    // The rounded mean, only when there is a count.
    void average(int indent, std::string_view name, std::int64_t sum, std::int64_t count) {
        // Example: sum 1003 over count 7 is 143.2857, written as 143; an exact half such as 142.5
        // rounds to the even 142. A count of 0 or below writes nothing, which readAverage reads
        // back as sum 0, count 0.
        if (count > 0)
            integer(indent, name, core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count)));
    }
    void positive(int indent, std::string_view name, std::int64_t value) {
        // Zero and negative values are not written, so on reading the element is absent and the
        // field keeps its default.
        if (value > 0) integer(indent, name, value);
    }
    // A ride or lap distance: "dist" when positive, "distErr" when negative, in
    // millimetres; one too large to round to them (read from a damaged file) as it is.
    void distance(int indent, double value) {
        // Zero writes nothing; on reading, the lap then gets -1 and the ride 0 as the defaults
        // passed to findDoubleProperty.
        if (value == 0) return;
        // Rounds to three decimals: 1234.56789 becomes 1234568 / 1000 = 1234.568. Below the 1e15
        // bound, value * 1000 stays under 1e18, well inside the signed 64-bit range.
        const double metres =
            std::fabs(value) < 1e15 ? static_cast<double>(core::roundHalfEven(value * 1000)) / 1000 : value;
        // The sign picks the element name, and the number keeps its sign, so -2.5 is written as
        // distErr with the text of -2.5.
        number(indent, value > 0 ? "dist" : "distErr", metres);
    }

    // Public so the caller can reserve space up front and move the finished text out; every write
    // appends to it.
    std::string text;

private:
    const TFormatSettings& fs_;
};

// The list element is written even when the list is empty, so read finds it and replaces the
// ride's list with an empty one. Names are built from the prefix: "targetBPM" gives targetBPMList,
// targetBPM, targetBPMName and so on, the same names readLevelCounters looks for with that prefix.
void writeLevelCounters(XmlLines& x, const TLevelCounterList& list, const std::string& prefix) {
    const std::string listName = prefix + "List";
    x.open(4, listName);
    for (const TLevelCounter* counter : list) {
        // Null entries in the list are skipped and leave no element.
        if (!counter) continue;
        x.open(6, prefix);
        x.escaped(8, prefix + "Name", counter->longName);
        x.escaped(8, prefix + "ShortName", counter->shortName);
        x.integer(8, prefix + "MaxPercentage", counter->maxPercentage);
        x.integer(8, prefix + "MaxValue", counter->maxValue);
        x.integer(8, prefix + "Seconds", counter->targetSeconds);
        x.close(6, prefix);
    }
    x.close(4, listName);
}

// The entry is taken by non-const reference because a missing end time is filled in on the ride's
// own entry before it is written.
void writeValueEntry(XmlLines& x, TTrainingValue& v, const TTrainingValue* previous, bool first) {
    // An end below 1 becomes the start: milliseconds 5000 with end 0 is written, and kept in
    // memory, as 5000 to 5000.
    if (v.millisecondsEnd < 1) v.millisecondsEnd = v.milliseconds;
    x.open(6, "trainingValue");
    x.integer(8, "milliseconds", v.milliseconds);
    x.integer(8, "millisecondsEnd", v.millisecondsEnd);
    x.positive(8, "bpm", v.bpm);
    x.positive(8, "watt", v.watt);
    x.positive(8, "wattEnd", v.wattEnd);
    x.positive(8, "durationPlanned", v.durationPlanned);
    x.positive(8, "rpm", v.rpm);
    x.positive(8, "balance", v.balance);
    x.positive(8, "core", v.core);
    // coreHSI is written whenever it is 0 or more, since 0 is a valid reading here; only negative
    // values are left out.
    if (v.coreHsi >= 0) x.integer(8, "coreHSI", v.coreHsi);
    x.positive(8, "smo2", v.smo2);
    x.positive(8, "climb", v.climb);
    if (v.distance > 0) {
        x.number(8, "dist", v.distance);
    } else if (v.distance < 0 && !v.isTarget && !v.isPause && !first && !(previous && previous->isPause)) {
        x.number(8, "distErr", v.distance);
    }
    // The reason is always written, so an empty reason gives an empty element.
    x.escaped(8, "reason", v.reason);
    // The flags are written only when set; absent elements leave them at the reader's defaults.
    if (v.isPause) x.raw(8, "pause", "true");
    if (v.isTarget) x.raw(8, "target", "true");
    x.close(6, "trainingValue");
}

// lap.started holds milliseconds relative to rideStarted; the file stores lapBegin as an absolute
// time, and readLap subtracts the ride start again.
void writeLap(XmlLines& x, TLap& lap, TDateTime rideStarted) {
    x.open(4, "lap");
    // Example: a ride started at 10:00:00 with lap.started 90000 gives lapBegin 10:01:30.
    x.dateTime(6, "lapBegin", ride::plusMs(rideStarted, static_cast<double>(lap.started)));
    // Durations are written even when -1, and durationMs reads the same number back.
    x.integer(6, "durationNetto", lap.durationNetto);
    x.integer(6, "durationBrutto", lap.durationBrutto);
    x.integer(6, "speedDuration", lap.speedDuration);
    x.average(6, "bpm", lap.bpm, lap.bpmCount);
    x.average(6, "watt", lap.watt, lap.wattCount);
    x.average(6, "rpm", lap.rpm, lap.rpmCount);
    x.average(6, "balance", lap.balance, lap.balanceCount);
    x.average(6, "core", lap.core, lap.coreCount);
    x.average(6, "coreHSI", lap.coreHSI, lap.coreHSICount);
    x.average(6, "smo2", lap.smo2, lap.smo2Count);
    x.average(6, "climb", lap.climb, lap.climbCount);
    x.distance(6, lap.distance);
    x.positive(6, "distTarget", lap.distanceTarget);
    if (TTrainingValueList* list = lap.trainingValueList.get()) {
        // The entry list is locked while it is walked; the ride's lock is already held by
        // rideFileText.
        auto listGuard = list->lock();
        const TTrainingValue* previous = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            TTrainingValue* v = list->items(i);
            // first is i == 0 even when entry 0 is null; after a null entry previous is null, so
            // the next entry counts as not following a pause.
            if (v) writeValueEntry(x, *v, previous, i == 0);
            previous = v;
        }
    }
    x.close(4, "lap");
}

// ---- Reading -----------------------------------------------------------------

// Integer of the child `name` when it is present; a text that is no integer raises.
std::optional<std::int32_t> optionalInt(const TMyXMLNode& node, const char* name) {
    // Presence is checked first so that a missing child can be told apart from a stored -1; the -1
    // passed on is only the reader's default.
    if (!node.node.child(name)) return std::nullopt;
    return node.findIntProperty(name, -1);
}

// A stored mean read back as a sum with count 1; an absent one as no data.
template <class Int>
void readAverage(const TMyXMLNode& node, const char* name, Int& sum, Int& count) {
    // Example: a stored mean of 143 gives sum 143 with count 1, so the mean is again 143 and
    // writing back gives the same element. Both outputs are always set, clearing any earlier
    // values.
    if (auto value = optionalInt(node, name)) {
        sum = *value;
        count = 1;
    } else {
        sum = 0;
        count = 0;
    }
}

// A duration in milliseconds, read in 64 bits as it is written (a ride taken up
// again weeks after its start runs past the 32-bit range); -1 when absent, a
// text that is no integer raises.
std::int64_t durationMs(const TMyXMLNode& node, const char* name) {
    if (!node.node.child(name)) return -1;
    // Read as text and converted by core::strToInt64 to keep all 64 bits; the "-1" default is not
    // reached because presence is checked first.
    return core::strToInt64(node.findStringProperty(name, "-1"));
}

std::unique_ptr<TLevelCounterList> readLevelCounters(const TMyXMLNode& listNode, const std::string& prefix) {
    // A new list is built for the ride to take over; missing numbers in a counter become -1 and
    // missing names empty.
    auto list = std::make_unique<TLevelCounterList>();
    for (const TMyXMLNode& node : listNode.findNodes(prefix)) {
        auto counter = std::make_unique<TLevelCounter>();
        counter->longName = node.findStringProperty(prefix + "Name", "");
        counter->shortName = node.findStringProperty(prefix + "ShortName", "");
        counter->maxPercentage = node.findIntProperty(prefix + "MaxPercentage", -1);
        counter->maxValue = node.findIntProperty(prefix + "MaxValue", -1);
        counter->targetSeconds = node.findIntProperty(prefix + "Seconds", -1);
        // After release the unique_ptr no longer owns the counter; the list holds it from here on.
        list->add(counter.release());
    }
    return list;
}

// Compares a NUL-terminated name with b, folding only ASCII A to Z to lower case; other bytes must
// match exactly. "true" matches "TRUE" and "True" but not "tru" or "true ".
bool sameNameAscii(const char* a, std::string_view b) {
    std::size_t i = 0;
    for (; a[i] != '\0'; ++i) {
        // A b shorter than a gives false before b is read past its end.
        if (i >= b.size()) return false;
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    // Also requires that b has nothing left, so "trueX" does not match "true".
    return i == b.size();
}

// The text of a leaf element as the node readers see it: its character data;
// false for an element with child elements.
bool leafText(const pugi::xml_node& element, std::string_view& text, std::string& scratch) {
    // Three cases: no child node, a single text or CDATA child (the usual one, returned without
    // copying), and anything else, whose text pieces are joined in scratch.
    const pugi::xml_node first = element.first_child();
    if (!first) {
        text = element.value();  // character data kept in the element itself
        return true;
    }
    // The fast path needs the element's own value empty and exactly one child of a text type; a
    // comment or processing instruction as a child falls through to the joining loop.
    if (!*element.value() && !first.next_sibling() &&
        (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
        text = first.value();
        return true;
    }
    // scratch starts with the element's own value and gets each text and CDATA child appended in
    // order, skipping comments and instructions. text then points into scratch, so it stays valid
    // only until the next call changes scratch.
    scratch = element.value();
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        // Any child element makes the node no leaf; text gathered so far is dropped.
        if (child.type() == pugi::node_element) return false;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) scratch += child.value();
    }
    text = scratch;
    return true;
}

// The fast path takes only plain decimal digits with an optional leading minus that fill the whole
// text and fit in 32 bits: "123" parses here, while "+5", " 7" or "3000000000" go on to
// core::strToInt.
std::int32_t toInt(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (!text.empty() && ec == std::errc() && ptr == end) return value;
    return core::strToInt(text);  // the other integer forms, or the conversion error
}

// One value entry, its children read in one pass; the first child of a name
// counts, as with the node readers.
std::unique_ptr<TTrainingValue> readValueEntry(const pugi::xml_node& node, const TFormatSettings& fs) {
    // Each enumerator's value is its bit in seen; Target is 15, so every shift stays within a
    // 32-bit unsigned, and None is never shifted because it is skipped first.
    enum Field {
        Ms,
        MsEnd,
        Bpm,
        Watt,
        WattEnd,
        Planned,
        Rpm,
        Balance,
        Core,
        CoreHsi,
        Smo2,
        Climb,
        Dist,
        Reason,
        Pause,
        Target,
        None
    };
    auto v = std::make_unique<TTrainingValue>();
    // One bit for each field already taken; a second element of the same name is skipped, so the
    // first one wins.
    unsigned seen = 0;
    // Shared by all children; only the text of the current child is used before the next leafText
    // call overwrites it.
    std::string scratch;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        Field field = None;
        // Dispatching on the first character keeps the string comparisons to at most three per
        // child; an empty name falls to the default and stays None.
        switch (name.empty() ? '\0' : name[0]) {
            case 'm':
                field = name == "milliseconds" ? Ms : name == "millisecondsEnd" ? MsEnd : None;
                break;
            case 'b':
                field = name == "bpm" ? Bpm : name == "balance" ? Balance : None;
                break;
            case 'w':
                field = name == "watt" ? Watt : name == "wattEnd" ? WattEnd : None;
                break;
            case 'd':
                field = name == "dist" ? Dist : name == "durationPlanned" ? Planned : None;
                break;
            case 'r':
                field = name == "rpm" ? Rpm : name == "reason" ? Reason : None;
                break;
            case 'c':
                field = name == "core" ? Core : name == "coreHSI" ? CoreHsi : name == "climb" ? Climb : None;
                break;
            case 's':
                field = name == "smo2" ? Smo2 : None;
                break;
            case 'p':
                field = name == "pause" ? Pause : None;
                break;
            case 't':
                field = name == "target" ? Target : None;
                break;
            default:
                break;
        }
        // Unknown names and repeats are ignored without error.
        if (field == None || (seen & (1u << field)) != 0) continue;
        seen |= 1u << field;
        std::string_view text;
        if (!leafText(child, text, scratch)) {
            // As the node readers: a boolean raises, the others keep their defaults.
            if (field == Pause || field == Target)
                throw EXMLTextError(std::string("Element ") + child.name() + " has child elements");
            continue;
        }
        switch (field) {
            case Ms:
                // toInt raises for a text that is no integer; the exception leaves this function
                // and the unique_ptr frees the entry under construction.
                v->milliseconds = toInt(text);
                break;
            case MsEnd:
                v->millisecondsEnd = toInt(text);
                break;
            case Bpm:
                v->bpm = toInt(text);
                break;
            case Watt:
                v->watt = toInt(text);
                break;
            case WattEnd:
                v->wattEnd = toInt(text);
                break;
            case Planned:
                v->durationPlanned = toInt(text);
                break;
            case Rpm:
                v->rpm = toInt(text);
                break;
            case Balance:
                v->balance = toInt(text);
                break;
            case Core:
                v->core = toInt(text);
                break;
            case CoreHsi:
                v->coreHsi = toInt(text);
                break;
            case Smo2:
                v->smo2 = toInt(text);
                break;
            case Climb:
                v->climb = toInt(text);
                break;
            case Dist:
                // Parsed with the format settings the caller passed for the whole file.
                v->distance = core::strToFloat(text, fs);
                break;
            case Reason:
                // Copied because text may point into scratch or into the document.
                v->reason = std::string(text);
                break;
            case Pause:
                // Only "1" or a "true" in any ASCII case sets the flag; "0", "false", "yes" or an
                // empty element clear it.
                v->isPause = text == "1" || sameNameAscii("true", text);
                break;
            case Target:
                v->isTarget = text == "1" || sameNameAscii("true", text);
                break;
            case None:
                break;
        }
    }
    // Missing times become -1 after the loop, so a stored -1 and a missing element read the same;
    // other missing fields keep the entry's defaults.
    if ((seen & (1u << Ms)) == 0) v->milliseconds = -1;
    if ((seen & (1u << MsEnd)) == 0) v->millisecondsEnd = -1;
    // Set the same way for every entry read, whatever the file holds; writeValueEntry writes
    // neither.
    v->rawValue = false;
    v->toDisplay = true;
    return v;
}

std::unique_ptr<TLap> readLap(const TMyXMLNode& node, TDateTime rideStarted, const TFormatSettings& fs) {
    auto lap = std::make_unique<TLap>(0, -1);
    // A missing lapBegin gives 0, and any value not above 0 makes started -1. Example: ride start
    // 10:00:00 and lapBegin 10:01:30 differ by 90 seconds as a fraction of a day, times
    // kMSecsPerDay gives 90000.
    const TDateTime lapBegin = node.findDatetimeProperty("lapBegin", 0, fs);
    // Signed: a lap stored as beginning before the ride is written back where it was.
    lap->started = lapBegin > 0 ? core::roundHalfEven((lapBegin - rideStarted) * core::kMSecsPerDay) : -1;
    lap->durationNetto = durationMs(node, "durationNetto");
    lap->durationBrutto = durationMs(node, "durationBrutto");
    lap->speedDuration = durationMs(node, "speedDuration");
    readAverage(node, "watt", lap->watt, lap->wattCount);
    readAverage(node, "bpm", lap->bpm, lap->bpmCount);
    readAverage(node, "rpm", lap->rpm, lap->rpmCount);
    readAverage(node, "balance", lap->balance, lap->balanceCount);
    readAverage(node, "core", lap->core, lap->coreCount);
    readAverage(node, "coreHSI", lap->coreHSI, lap->coreHSICount);
    readAverage(node, "smo2", lap->smo2, lap->smo2Count);
    readAverage(node, "climb", lap->climb, lap->climbCount);
    // Only dist is read here; a lap written with distErr or with no distance element comes back as
    // -1.
    lap->distance = node.findDoubleProperty("dist", -1, fs);
    lap->distanceTarget = node.findIntProperty("distTarget", -1);

    // The new lap must already own a value list here; the entries are appended to it.
    TTrainingValueList& list = *lap->trainingValueList;
    for (pugi::xml_node child = node.node.first_child(); child; child = child.next_sibling()) {
        // Children are walked directly rather than through findNodes, and the name compared with
        // sameNameAscii, so trainingValue matches in any ASCII case.
        if (child.type() == pugi::node_element && sameNameAscii(child.name(), "trainingValue"))
            list.add(readValueEntry(child, fs).release());
    }
    return lap;
}

// The file's bytes: UTF-8 with a byte-order mark, CR LF after every line. Value entries without an end get
// their start as end, in the ride itself.
std::string rideFileText(TTraining& ride, const TFormatSettings& fs, const std::string& appPath,
                         const std::string& programData, const std::string& externalDevice1,
                         const std::string& externalDevice2) {
    // The ride's lock is held for the whole text, so laps and entries cannot change between the
    // size estimate and the writing; each entry list is also locked for itself.
    auto guard = ride.lock();
    XmlLines x(fs);
    // One allocation for the whole text; an entry takes about 300 bytes.
    std::size_t entries = 0;
    if (ride.lapList) {
        for (const TLap* lap : *ride.lapList) {
            if (!lap || !lap->trainingValueList) continue;
            // Locked only while this lap's entries are counted.
            auto listGuard = lap->trainingValueList->lock();
            entries += static_cast<std::size_t>(lap->trainingValueList->count());
        }
    }
    // Example: two laps of 3600 entries reserve 16384 + 7200 × 400 = 2,896,384 bytes; 400 per
    // entry leaves room above the usual 300 so the text rarely has to grow.
    x.text.reserve(16384 + entries * 400);
    // The declaration names no encoding; the byte-order mark tells readers the text is UTF-8.
    x.text += "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n";
    x.open(0, "Pedalzon");
    x.open(2, "PedalzonTraining");

    x.escaped(4, "riderID", ride.riderID);
    x.escaped(4, "bpmDeviceID", ride.bpmDeviceID);
    x.escaped(4, "wattDeviceID", ride.wattDeviceID);
    x.escaped(4, "rpmDeviceID", ride.rpmDeviceID);
    x.escaped(4, "trainerDeviceID", ride.trainerDeviceID);
    x.escaped(4, "sportType", ride.sportType);
    x.escaped(4, "exercise", ride.exercise);
    x.raw(4, "exerciseFilename",
          TStringUtils::getSaveFilename(ride.exerciseFilename, appPath, programData, externalDevice1,
                                        externalDevice2));
    x.escaped(4, "exerciseCode", ride.exerciseCode);
    x.escaped(4, "exerciseOriginalCode", ride.exerciseOriginalCode);
    x.dateTime(4, "started", ride.started);
    x.dateTime(4, "ended", ride.ended);
    x.boolean(4, "dynamicGPXIncluded", ride.dynamicGPXIncluded);
    // These two are left out when empty, and read gives them "" again.
    if (!ride.sendResultTo.empty()) x.escaped(4, "sendResultTo", ride.sendResultTo);
    if (!ride.leaderboard.empty()) x.escaped(4, "leaderboard", ride.leaderboard);
    // Always written as a number; read accepts a number or a boolean text.
    x.integer(4, "uploadedToPlatform", ride.uploadedToPlatform);
    x.distance(4, ride.distance);
    x.positive(4, "ftp", ride.ftp);
    x.positive(4, "maxBPM", ride.maxBPM);
    x.positive(4, "weight", ride.weight);
    x.positive(4, "height", ride.height);
    x.positive(4, "max5SecondsWatt", ride.max5SecondsWatt);
    x.positive(4, "max1MinWatt", ride.max1MinWatt);
    x.positive(4, "max5MinWatt", ride.max5MinWatt);
    x.positive(4, "max10MinWatt", ride.max10MinWatt);
    x.positive(4, "max20MinWatt", ride.max20MinWatt);
    x.positive(4, "max10SecondsWatt", ride.max10SecondsWatt);
    x.positive(4, "max20SecondsWatt", ride.max20SecondsWatt);
    x.positive(4, "max30SecondsWatt", ride.max30SecondsWatt);
    x.positive(4, "max2MinWatt", ride.max2MinWatt);
    x.positive(4, "max3MinWatt", ride.max3MinWatt);
    x.positive(4, "max4MinWatt", ride.max4MinWatt);
    x.positive(4, "max8MinWatt", ride.max8MinWatt);
    x.positive(4, "max60MinWatt", ride.max60MinWatt);
    x.positive(4, "max90MinWatt", ride.max90MinWatt);
    // Durations are written even when negative, unlike the positive-only values above.
    x.integer(4, "durationNetto", ride.durationNetto);
    x.integer(4, "durationBrutto", ride.durationBrutto);
    x.integer(4, "speedDuration", ride.speedDuration);
    x.average(4, "bpm", ride.bpm, ride.bpmCount);
    x.average(4, "watt", ride.watt, ride.wattCount);
    x.average(4, "rpm", ride.rpm, ride.rpmCount);
    x.average(4, "balance", ride.balance, ride.balanceCount);
    x.average(4, "core", ride.core, ride.coreCount);
    x.average(4, "coreHSI", ride.coreHsi, ride.coreHsiCount);
    x.average(4, "smo2", ride.smo2, ride.smo2Count);
    x.average(4, "climb", ride.climb, ride.climbCount);

    // Written only when there are values; with no element, read leaves exerciseDoneList as it was.
    if (ride.exerciseDoneList && ride.exerciseDoneList->count() > 0) {
        x.open(4, "exerciseDoneList");
        for (int i = 0; i < ride.exerciseDoneList->count(); ++i) {
            x.open(6, "exerciseDone");
            x.number(8, "value", ride.exerciseDoneList->getValue(i));
            x.close(6, "exerciseDone");
        }
        x.close(4, "exerciseDoneList");
    }
    // Written whenever the list exists, even when it holds no counters.
    if (ride.targetBPMLevelCounterList) writeLevelCounters(x, *ride.targetBPMLevelCounterList, "targetBPM");
    if (ride.targetWattLevelCounterList)
        writeLevelCounters(x, *ride.targetWattLevelCounterList, "targetWatt");
    if (ride.lapList) {
        // Laps go out in list order, each placed relative to the ride's start time.
        for (TLap* lap : *ride.lapList)
            if (lap) writeLap(x, *lap, ride.started);
    }

    x.close(2, "PedalzonTraining");
    x.close(0, "Pedalzon");
    // Moving out leaves x.text empty; x is not used afterwards.
    return std::move(x.text);
}


// ---- Header-only reads

// The ride file up to its first list or lap, with the open elements closed again, so that
// a header read does not parse every value entry. Nothing when the text cannot be cut
// safely (the whole file is parsed then).
std::optional<std::string> rideHeaderText(const std::string& fileName) {
    // The file is read in 16 KiB chunks and scanned tag by tag, while open holds the names of the
    // start tags not yet closed. When a lap, exerciseDoneList, targetBPMList or targetWattList
    // starts directly inside the second-level PedalzonTraining element, the text is cut before
    // that tag and the open elements are closed innermost first, e.g. "…<lap>" becomes
    // "…</PedalzonTraining></Pedalzon>".
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    // Tag names are compared without regard to case, through this copy.
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string text;
    std::vector<std::string> open;
    // Scan position; it never moves past a '<' whose tag is not yet complete, so a tag split by a
    // chunk boundary is looked at again after the next read.
    std::size_t pos = 0;
    char chunk[16384];
    bool atEnd = false;
    while (!atEnd) {
        in.read(chunk, sizeof chunk);
        if (in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // !in is true after a short read at the end of the file or after an error, so the last
        // chunk is still scanned before the loop stops.
        atEnd = !in;
        for (;;) {
            const std::size_t lt = text.find('<', pos);
            if (lt == std::string::npos) {
                pos = text.size();
                break;
            }
            const std::string_view rest = std::string_view(text).substr(lt);
            std::string_view closer = ">";
            // Instructions, comments and CDATA end only at their own closer, so a '>' inside them
            // does not end the tag.
            if (rest.starts_with("<?")) closer = "?>";
            else if (rest.starts_with("<!--")) closer = "-->";
            else if (rest.starts_with("<![CDATA[")) closer = "]]>";
            std::size_t end = std::string::npos;
            // Declarations starting with "<!" other than comments and CDATA take the first '>'
            // found by the plain search below.
            if (closer == ">" && !rest.starts_with("<!")) {
                // A start or end tag: '>' inside a quoted attribute value does not end it.
                char quote = 0;
                for (std::size_t i = 1; i < rest.size() && end == std::string::npos; ++i) {
                    const char c = rest[i];
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '>') {
                        end = i;
                    }
                }
            } else if (const std::size_t at = rest.find(closer, 1); at != std::string_view::npos) {
                // end is the index of the closer's last character within rest: "-->" found at 10
                // gives end 12.
                end = at + closer.size() - 1;
            }
            if (end == std::string::npos) {
                pos = lt;  // the tag goes on in the next chunk
                break;
            }
            pos = lt + end + 1;
            // Instructions, comments, CDATA and declarations are stepped over without changing
            // open.
            if (rest[1] == '?' || rest[1] == '!') continue;
            const std::string_view tag = rest.substr(0, end + 1);
            const bool closing = tag[1] == '/';
            const std::size_t nameStart = closing ? 2 : 1;
            // The name ends at whitespace, '/' or '>': "<lap a='1'>" gives lap, "<x/>" gives x and
            // "</lap>" gives lap.
            const std::size_t nameEnd = tag.find_first_of(" \t\r\n/>", nameStart);
            const std::string name(tag.substr(nameStart, nameEnd - nameStart));
            // A tag without a name leaves the structure unclear, so the whole file is parsed
            // instead.
            if (name.empty()) return std::nullopt;
            if (closing) {
                // An end tag that does not close the innermost open element also gives up the cut.
                if (open.empty() || open.back() != name) return std::nullopt;
                open.pop_back();
                continue;
            }
            // open[1] is the second-level element, checked without case against the name
            // rideFileText writes at indent 2.
            if (open.size() == 2 && lower(open[1]) == "pedalzontraining") {
                const std::string n = lower(name);
                if (n == "lap" || n == "exercisedonelist" || n == "targetbpmlist" || n == "targetwattlist") {
                    // The text may already hold bytes beyond lt from the current chunk; the resize
                    // drops them together with the tag.
                    text.resize(lt);
                    for (auto it = open.rbegin(); it != open.rend(); ++it) text += "</" + *it + ">";
                    return text;
                }
            }
            // A self-closing tag such as "<x/>" opens nothing; tag holds at least three characters
            // here, as an empty name has already returned.
            if (tag[tag.size() - 2] != '/') open.push_back(name);
        }
    }
    // Reaching the end of the file without a cut returns the whole text, which then holds the full
    // ride.
    return text;
}

}  // namespace

// The order is fixed: both max-value setters run first, then the ride file is written, then
// optionally the TCX and FIT exports, and only when no exception left the method is the crash
// journal deleted.
bool TTraining::save(const std::string& pfilename, const TFormatSettings& pmyFormatSettings, bool withTCX,
                     bool hasGarmin, std::int32_t majorVersion, std::int32_t minorVersion,
                     std::int32_t riderFitProductId, const std::string& appPath,
                     const std::string& programData, const std::string& externalDevice1,
                     const std::string& externalDevice2) {
    setMaxValues(true);
    setAllMaxValues();
    mlog::info("Save training to " + pfilename);
    bool result = false;

    try {
        TFileUtils::writeFileBytes(pfilename, rideFileText(*this, pmyFormatSettings, appPath, programData,
                                                           externalDevice1, externalDevice2));
    } catch (const std::exception& e) {
        mlog::error("Training.save-error: " + std::string(e.what()));
        // Without TCX a failure is reported only by false; with it, an ERideFilesNotWritten names
        // the ride file and every export file name, with rideFileWritten false.
        if (!withTCX) return false;
        std::vector<std::string> files{pfilename};
        for (std::string& name : exportFilenames(pfilename, hasGarmin, riderFitProductId))
            files.push_back(std::move(name));
        throw ERideFilesNotWritten(std::move(files), false, e.what());
    }
    // Set only after the file bytes were written; getMaxWattMin then uses the stored max values
    // when they are at least 1.
    isStored = true;

    // The TCX step decides whether the ride has data, writes the TCX file and
    // then the FIT files; its errors reach the caller and keep the journal,
    // marked so that the ride is not offered again but its exports finished.
    if (withTCX) {
        try {
            result = writeTcxFile(pfilename, pmyFormatSettings, hasGarmin, majorVersion, minorVersion,
                                  riderFitProductId);
        } catch (const std::exception&) {
            // The journal is kept but marked, and the same exception is rethrown unchanged.
            markStoredInCrashFile(pfilename);
            throw;
        }
    }
    // Reached only when no exception left the method; result stays false when withTCX is false.
    deleteCrashFile();
    return result;
}

ERideFilesNotWritten::ERideFilesNotWritten(std::vector<std::string> pfiles, bool prideFileWritten,
                                           const std::string& preason)
    : std::runtime_error("Not written: " + TStringUtils::listToString(pfiles, ", ") + ": " + preason),
      files(std::move(pfiles)),
      rideFileWritten(prideFileWritten),
      reason(preason) {}

// Reads the file named by the member filename. Returns an error text when the XML cannot be loaded
// and "" otherwise, also when the document does not have exactly one PedalzonTraining node, in
// which case no member is changed.
std::string TTraining::read(const TFormatSettings& pmyFormatSettings, bool headerOnly,
                            const std::string& appPath, const std::string& appPathRef,
                            const std::string& externalDevice1, const std::string& externalDevice2) {
    TXMLUtils xml;
    try {
        bool loaded = false;
        // A header read first tries the cut text; when there is none or it does not parse, the
        // whole file is loaded, so a real error is reported from the full file.
        if (headerOnly) {
            if (const auto header = rideHeaderText(filename)) {
                std::istringstream stream(*header);
                try {
                    xml.loadFromStream(stream);
                    loaded = true;
                } catch (const EXMLLoadError&) {
                    // The whole file tells the error.
                }
            }
        }
        if (!loaded) xml.loadFromFile(filename);
    } catch (const std::exception& e) {
        const std::string error = std::string(e.what()) + ": Can\u00b4t read info for " + filename;
        mlog::error(error);
        return error;
    }

    const TMyXMLNodeList rides = xml.documentElement->findNodes("PedalzonTraining");
    if (rides.size() != 1) return "";
    const TMyXMLNode& node = rides.front();
    const TFormatSettings& fs = pmyFormatSettings;

    // The lock is taken only after parsing, so it is not held during file input.
    auto guard = lock();
    riderID = node.findStringProperty("riderID", "");
    exercise = node.findStringProperty("exercise", "");
    exerciseCode = node.findStringProperty("exerciseCode", "");
    exerciseOriginalCode = node.findStringProperty("exerciseOriginalCode", "");
    bpmDeviceID = node.findStringProperty("bpmDeviceID", "");
    wattDeviceID = node.findStringProperty("wattDeviceID", "");
    rpmDeviceID = node.findStringProperty("rpmDeviceID", "");
    trainerDeviceID = node.findStringProperty("trainerDeviceID", "");
    sendResultTo = node.findStringProperty("sendResultTo", "");
    leaderboard = node.findStringProperty("leaderboard", "");

    exerciseFilename = TFileUtils::searchFilename(node.findStringProperty("exerciseFilename", ""), appPath,
                                                  appPathRef, externalDevice1, externalDevice2);
    // Only the first doubled backslash is reduced to one: a path holding "a\\b" with two backslash
    // characters becomes "a\b".
    if (const std::size_t pos = exerciseFilename.find("\\\\"); pos != std::string::npos)
        exerciseFilename.erase(pos, 1);

    // A missing sportType becomes "BIKE"; isRun is true only for exactly "Run", with that case.
    sportType = node.findStringProperty("sportType", "BIKE");
    setIsBike();
    isRun = sportType == "Run";

    readAverage(node, "watt", watt, wattCount);
    readAverage(node, "rpm", rpm, rpmCount);
    readAverage(node, "bpm", bpm, bpmCount);
    readAverage(node, "balance", balance, balanceCount);
    readAverage(node, "core", core, coreCount);
    readAverage(node, "coreHSI", coreHsi, coreHsiCount);
    readAverage(node, "smo2", smo2, smo2Count);
    readAverage(node, "climb", climb, climbCount);

    // Missing max values become -1; getMaxWattMin takes a stored one only when it is at least 1.
    max5SecondsWatt = node.findIntProperty("max5SecondsWatt", -1);
    max1MinWatt = node.findIntProperty("max1MinWatt", -1);
    max5MinWatt = node.findIntProperty("max5MinWatt", -1);
    max10MinWatt = node.findIntProperty("max10MinWatt", -1);
    max20MinWatt = node.findIntProperty("max20MinWatt", -1);
    max10SecondsWatt = node.findIntProperty("max10SecondsWatt", -1);
    max20SecondsWatt = node.findIntProperty("max20SecondsWatt", -1);
    max30SecondsWatt = node.findIntProperty("max30SecondsWatt", -1);
    max2MinWatt = node.findIntProperty("max2MinWatt", -1);
    max3MinWatt = node.findIntProperty("max3MinWatt", -1);
    max4MinWatt = node.findIntProperty("max4MinWatt", -1);
    max8MinWatt = node.findIntProperty("max8MinWatt", -1);
    max60MinWatt = node.findIntProperty("max60MinWatt", -1);
    max90MinWatt = node.findIntProperty("max90MinWatt", -1);

    ftp = node.findIntProperty("ftp", -1);
    maxBPM = node.findIntProperty("maxBPM", -1);
    weight = node.findIntProperty("weight", -1);
    height = node.findIntProperty("height", -1);
    durationNetto = durationMs(node, "durationNetto");
    durationBrutto = durationMs(node, "durationBrutto");
    speedDuration = durationMs(node, "speedDuration");
    // A missing start gives 0, for which getMaxWattMin returns -1.
    started = node.findDatetimeProperty("started", 0, fs);
    ended = node.findDatetimeProperty("ended", 0, fs);

    // A numeric text is taken as the value; any other text goes through findBooleanProperty and
    // gives 1 or 0.
    const std::string uploaded = node.findStringProperty("uploadedToPlatform", "");
    if (TStringUtils::isNumber(uploaded))
        uploadedToPlatform = core::strToInt64(uploaded);
    else
        uploadedToPlatform = node.findBooleanProperty("uploadedToPlatform", false) ? 1 : 0;
    dynamicGPXIncluded = node.findBooleanProperty("dynamicGPXIncluded", false);
    // A missing ride distance is 0, unlike the lap's -1.
    distance = node.findDoubleProperty("dist", 0, fs);
    // Set for header reads as well, before the early return.
    isStored = true;

    // A header read stops here; the done list, level counters and laps keep their earlier
    // contents.
    if (headerOnly) return "";

    if (auto doneNode = node.findNode("exerciseDoneList")) {
        // An existing list is kept and the values read are appended to it.
        if (!exerciseDoneList) exerciseDoneList = std::make_unique<TDoubleList>();
        for (const TMyXMLNode& done : doneNode->findNodes("exerciseDone"))
            exerciseDoneList->addValue(done.findDoubleProperty("value", -1, fs));
    }
    // Each level counter list is replaced only when the file holds its element.
    if (auto listNode = node.findNode("targetBPMList"))
        targetBPMLevelCounterList = readLevelCounters(*listNode, "targetBPM");
    if (auto listNode = node.findNode("targetWattList"))
        targetWattLevelCounterList = readLevelCounters(*listNode, "targetWatt");

    // Laps are built into a fresh list first, so an exception from readLap or readValueEntry
    // leaves the ride's old laps in place and the guard releases the lock.
    auto laps = std::make_unique<TLapList>();
    for (const TMyXMLNode& lapNode : node.findNodes("lap"))
        laps->add(readLap(lapNode, started, fs).release());
    // The old laps go with their list; no current lap may point into them.
    currentLap = nullptr;
    // This assignment releases the old list together with its laps.
    lapList = std::move(laps);
    return "";
}
