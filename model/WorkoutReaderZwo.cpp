// ZWO workouts: an XML document whose "workout" element lists ramps, steady
// blocks, interval blocks and free rides; power values are fractions of the
// threshold power.

#include <optional>
#include <sstream>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "core/XMLUtils.h"
#include "model/WorkoutReaderCommon.h"

using namespace workoutread;

namespace {

// Element kinds the reader knows. The kind of the previous element decides whether a steady or
// free-ride block joins the current sequence; None is the value before any element is read.
enum class Kind { None, Ramp, Steady, Intervals, FreeRide };

// Returns nullopt only when the attribute is absent. A present attribute always goes through
// parseNumber with its name, so whatever that function does with unparsable text applies here.
std::optional<double> attr(const TMyXMLNode& node, const char* name) {
    pugi::xml_attribute a = node.node.attribute(name);
    if (!a) return std::nullopt;
    return parseNumber(a.value(), name);
}

// A missing attribute yields the fallback, so a SteadyState with no Cadence gives 0.
double attrOr(const TMyXMLNode& node, const char* name, double fallback) {
    return attr(node, name).value_or(fallback);
}

// ZWO powers are fractions of threshold, while legs hold whole percents: 0.75 becomes 75.
std::int32_t percentOf(double fraction) { return roundChecked(fraction * 100.0); }

// A bare "&" (no ";" within five characters after the first "&") makes the
// whole line's ampersands entities.
void escapeBareAmpersands(std::string& line) {
    // Only the first "&" is tested. In "R&D" no ";" follows, so every ampersand in the line
    // becomes "&amp;". In "&amp;" the ";" is four characters on, so the line is left as it is.
    const std::size_t amp = line.find('&');
    if (amp == std::string::npos) return;
    const std::size_t semi = line.find(';', amp);
    if (semi != std::string::npos && semi - amp <= 5) return;
    // The line is rebuilt into a new string with room for a few extra entities, then moved back
    // into the caller's line.
    std::string out;
    out.reserve(line.size() + 16);
    for (const char c : line) {
        if (c == '&')
            out += "&amp;";
        else
            out.push_back(c);
    }
    line = std::move(out);
}

// An explicit Cadence of at least 1 wins. Otherwise the rule takes the midpoint of CadenceHigh and
// CadenceLow, or whichever one is positive, else 0. For example, CadenceLow 85 and CadenceHigh 95
// give 90.
void cadenceRule(TLeg& leg, const TMyXMLNode& node) {
    leg.rpm = roundChecked(attrOr(node, "Cadence", 0));
    if (leg.rpm >= 1) return;
    // High is rounded before averaging while low keeps its fraction, so High 95 with Low 85.4
    // averages 90.2 and rounds to 90.
    const std::int32_t high = roundChecked(attrOr(node, "CadenceHigh", 0));
    const double low = attrOr(node, "CadenceLow", 0);
    if (high > 0 && low > 0)
        leg.rpm = roundChecked((high + low) / 2.0);
    else if (high > 0)
        leg.rpm = high;
    else if (low > 0)
        leg.rpm = roundChecked(low);
    else
        leg.rpm = 0;
}

// Only the first textevent child's message becomes the comment. A missing element or attribute
// gives an empty string.
std::string firstTextEvent(const TMyXMLNode& node) {
    const auto ev = node.findNode("textevent");
    return ev ? ev->findStringAttr("message", "") : std::string();
}

// Lines are joined with CRLF and no trailing separator; both the parser and the logs use this
// text.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Carried across all elements of one workout. lastLevel starts at 50 percent for a free ride with
// no earlier powered block, highest feeds the editor maximum, and noPower marks a ramp, steady or
// interval block without power attributes.
struct ZwoState {
    Kind previous = Kind::None;
    std::int32_t lastLevel = 50;
    std::int32_t highest = 0;
    bool noPower = false;
    bool todaysPlan = false;
    std::string sportType;
    std::string pace;
    // Overwritten from the read options before any element is read.
    std::int32_t threshold = 360;
};

// Applies only to Today's Plan run workouts whose first element has pace "2". The element's
// Duration is taken as metres and becomes km times threshold times 100/percent: 1000 at threshold
// 300 and 75 percent gives 1 * 300 * 1.333 * 100 = 400.
void runPace(TLeg& leg, const ZwoState& st, double distance, double ratio) {
    if (!st.todaysPlan || lower(st.sportType) != "run" || st.pace != "2") return;
    leg.duration = roundChecked(distance / 1000.0 * st.threshold * divide(100.0, ratio));
}

// Steady and free-ride blocks join the last sequence unless the previous block was a ramp or
// intervals, and an empty last sequence is always reused. So Warmup, SteadyState, SteadyState
// gives two sequences: the warmup alone, then both steady legs.
TSequence* chooseSequence(TExercise& exercise, Kind kind, const ZwoState& st) {
    TSequence* last = exercise.sequenceList.last();
    const bool joins = (kind == Kind::Steady || kind == Kind::FreeRide) && st.previous != Kind::Ramp &&
                       st.previous != Kind::Intervals;
    if (joins || last->legList.empty()) return last;
    return appendSequence(exercise);
}

void readElements(TExercise& exercise, const TMyXMLNode& workout, const TZwoReadOptions& options, ZwoState& st) {
    // The pace attribute is read from the first child only. Children whose names match no kind
    // below are skipped.
    const TMyXMLNodeList children = workout.findNodes("");
    if (!children.empty()) st.pace = children.front().findStringAttr("pace", "");
    for (const TMyXMLNode& node : children) {
        const std::string name = node.getName();
        const std::string lname = lower(name);
        Kind kind = Kind::None;
        if (lname == "warmup" || lname == "cooldown" || lname == "ramp")
            kind = Kind::Ramp;
        else if (lname == "steadystate" || lname == "solidstate")
            kind = Kind::Steady;
        else if (lname == "intervalst")
            kind = Kind::Intervals;
        else if (lname == "freeride")
            kind = Kind::FreeRide;
        else
            continue;

        TSequence* seq = chooseSequence(exercise, kind, st);
        // Set to 1 for every element, then replaced by Repeat for intervals.
        seq->loops = 1;
        const double duration = attrOr(node, "Duration", 0);
        // Any one of the three power attributes counts. A ramp or steady block with none sets
        // noPower, which fails the import after reading.
        const bool hasPower = node.hasAttribute("Power") || node.hasAttribute("PowerLow") ||
                              node.hasAttribute("PowerHigh");

        if (kind == Kind::Ramp) {
            if (!hasPower) st.noPower = true;
            seq->name = name;
            const double power = attrOr(node, "Power", 0);
            std::int32_t start = percentOf(attrOr(node, "PowerLow", power));
            std::int32_t end = percentOf(attrOr(node, "PowerHigh", power));
            // The name test is case-sensitive, so only "Warmup" and "Cooldown" spelled that way
            // are flattened. For example, 50 to 75 becomes the rounded midpoint of 62.5 at both
            // ends.
            if (options.flattenWarmupCooldown && (name == "Warmup" || name == "Cooldown"))
                start = end = roundChecked((start + end) / 2.0);
            st.highest = std::max(st.highest, end);
            auto leg = newLeg();
            // A warmup always rises and a cooldown always falls, whatever order the file gives. A
            // plain Ramp keeps PowerLow as its start and PowerHigh as its end.
            if (lname == "warmup") {
                leg->levelRatio = std::min(start, end);
                leg->levelRatioEnd = std::max(start, end);
            } else if (lname == "cooldown") {
                leg->levelRatio = std::max(start, end);
                leg->levelRatioEnd = std::min(start, end);
            } else {
                leg->levelRatio = start;
                leg->levelRatioEnd = end;
            }
            // The ending level is kept for a later free ride that has no Target.
            st.lastLevel = leg->levelRatioEnd;
            leg->duration = roundChecked(duration);
            // Pace conversion uses the ramp's mean percent.
            runPace(*leg, st, duration, (leg->levelRatio + leg->levelRatioEnd) / 2.0);
            setLegLevelFromPercent(*leg, leg->levelRatio);
            cadenceRule(*leg, node);
            leg->comment = firstTextEvent(node);
            leg->checkComment();
            seq->legList.add(leg.release());
        } else if (kind == Kind::Steady) {
            if (!hasPower) st.noPower = true;
            auto leg = newLeg();
            leg->duration = roundChecked(duration);
            leg->levelRatio = percentOf(attrOr(node, "Power", 0));
            // A Power of 0 or a missing Power falls back to the PowerLow/PowerHigh midpoint, or to
            // whichever of the two is positive. If all are missing, the level stays 0.
            if (leg->levelRatio == 0) {
                const std::int32_t low = percentOf(attrOr(node, "PowerLow", 0));
                const std::int32_t high = percentOf(attrOr(node, "PowerHigh", 0));
                if (low >= 1 && high >= 1)
                    leg->levelRatio = roundChecked((low + high) / 2.0);
                else if (low > 0)
                    leg->levelRatio = low;
                else if (high > 0)
                    leg->levelRatio = high;
            }
            st.lastLevel = leg->levelRatio;
            runPace(*leg, st, duration, leg->levelRatio);
            setLegLevelFromPercent(*leg, leg->levelRatio);
            st.highest = std::max(st.highest, leg->levelRatio);
            cadenceRule(*leg, node);
            leg->comment = firstTextEvent(node);
            leg->checkComment();
            seq->legList.add(leg.release());
        } else if (kind == Kind::Intervals) {
            if (!node.hasAttribute("OnPower")) st.noPower = true;
            // Repeat, default 1, becomes the sequence's loop count, with the on and off legs as
            // the repeated body.
            seq->loops = roundChecked(attrOr(node, "Repeat", 1));
            auto on = newLeg();
            const double onDuration = attrOr(node, "OnDuration", 0);
            on->duration = roundChecked(onDuration);
            on->levelRatio = percentOf(attrOr(node, "OnPower", 0));
            runPace(*on, st, onDuration, on->levelRatio);
            setLegLevelFromPercent(*on, on->levelRatio);
            st.highest = std::max(st.highest, on->levelRatio);
            // The on cadence is tried in order: Cadence, then OnCadence, then the high/low rule.
            on->rpm = roundChecked(attrOr(node, "Cadence", 0));
            if (on->rpm < 1) on->rpm = roundChecked(attrOr(node, "OnCadence", 0));
            if (on->rpm < 1) {
                cadenceRule(*on, node);
            }
            seq->legList.add(on.release());

            auto off = newLeg();
            const double offDuration = attrOr(node, "OffDuration", 0);
            off->duration = roundChecked(offDuration);
            off->levelRatio = percentOf(attrOr(node, "OffPower", 0));
            // The off level, not the on level, is what a following free ride inherits.
            st.lastLevel = off->levelRatio;
            runPace(*off, st, offDuration, off->levelRatio);
            setLegLevelFromPercent(*off, off->levelRatio);
            st.highest = std::max(st.highest, off->levelRatio);
            // The rest leg reads CadenceResting as an integer, then OffCadence, and never uses the
            // high/low rule.
            off->rpm = node.findIntAttr("CadenceResting", 0);
            if (off->rpm < 1) off->rpm = roundChecked(attrOr(node, "OffCadence", 0));
            seq->legList.add(off.release());
            // The interval's text event goes on the sequence, not on either leg.
            seq->comment = firstTextEvent(node);
        } else {
            auto leg = newLeg();
            leg->duration = roundChecked(duration);
            // FlatRoad is read as the resistance. With a positive Target the level comes from that
            // percent. Otherwise the leg takes the last powered level as its ratio, and its level
            // is set from FlatRoad as a slope.
            leg->levelResistance = roundChecked(attrOr(node, "FlatRoad", 0));
            const std::int32_t target = percentOf(attrOr(node, "Target", 0));
            if (target >= 1) {
                leg->levelRatio = target;
                setLegLevelFromPercent(*leg, target);
            } else {
                leg->levelRatio = st.lastLevel;
                setLegLevelFromSlope(*leg, leg->levelResistance);
            }
            cadenceRule(*leg, node);
            leg->comment = firstTextEvent(node);
            seq->legList.add(leg.release());
        }
        // Recorded only for handled elements. A skipped element between a ramp and a steady block
        // leaves previous as Ramp, so they still split.
        st.previous = kind;
    }
}

// The translated request is always present; the address and thanks are appended only when a
// support address is configured.
std::string supportText(const TWorkoutReadContext& context) {
    std::string text = translation::get(
        2267, "If the file is correct from you point of view, please send us the file to");
    if (!context.supportAddress.empty())
        text += " " + context.supportAddress + ", so that we can fix the import error. Thanks for your support.";
    return text;
}

}  // namespace

// Reads a ZWO workout from path, or from the given lines when path is empty. On error the result
// is -1 with a failure id and messages. On success the result is 0 and highestLevel carries the
// peak percent.
TWorkoutReadResult importZwoWorkout(TExercise& exercise, const std::string& path,
                                    const std::vector<std::string>& lines, const TZwoReadOptions& options,
                                    const TWorkoutReadContext& context) {
    TWorkoutReadResult out;
    mlog::info("Import ZWO");
    if (!lines.empty())
        mlog::info(joined(lines));
    else
        mlog::info(path.empty() ? "    empty" : "    " + path);

    prepareExercise(exercise, true, context);

    // Logs the line, sets result -1 and the id, and appends the message joined to the support text
    // by "|". It returns a copy of out, which the caller returns or assigns.
    const auto fail = [&](const std::string& logLine, std::int32_t id, const std::string& message) {
        mlog::error(logLine);
        out.result = -1;
        out.failureId = id;
        out.messages.push_back(message + "|" + supportText(context));
        return out;
    };

    // Loading.
    TXMLUtils xml;
    try {
        std::string text;
        if (!path.empty()) {
            std::vector<std::string> fileLines = TFileUtils::readFileUTF8(path);
            // Only file input gets bare ampersands escaped; lines passed in are parsed as given.
            for (std::string& line : fileLines) escapeBareAmpersands(line);
            text = joined(fileLines);
        } else {
            text = joined(lines);
        }
        std::istringstream stream(text);
        xml.loadFromStream(stream);
        // A parse with no root element takes the same 2099 path as a parse error.
        if (!xml.documentElement) throw EReadError("no document");
    } catch (const std::exception& e) {
        const std::string log = path.empty() ? "Unknown Import-Format " + std::string(e.what()) + "\r\n" + joined(lines)
                                             : "Unknown Import-Format in " + path + " " + e.what();
        return fail(log, 2099, text2099(path, e.what()));
    }

    ZwoState st;
    st.threshold = options.thresholdValue;
    try {
        const TMyXMLNode& root = *xml.documentElement;
        exercise.name = TXMLUtils::getTextForNode(root, "name");
        exercise.author = TXMLUtils::getTextForNode(root, "author");
        st.sportType = TXMLUtils::getTextForNode(root, "sportType");
        std::string description = TXMLUtils::getTextForNode(root, "description");
        // Each double newline becomes "|", and the search resumes one past the replacement, so
        // "a\n\nb" becomes "a|b".
        for (std::size_t p = description.find("\n\n"); p != std::string::npos; p = description.find("\n\n", p + 1))
            description.replace(p, 2, "|");
        exercise.description = description;
        // Only file imports set a filename: the exercise directory, removePath of the source path,
        // and ".pdzx".
        if (!path.empty())
            exercise.filename = TFileUtils::adjustDir(context.myExerciseDirectory) + TFileUtils::removePath(path) +
                                ".pdzx";
        if (const auto tags = root.findNode("tags"))
            for (const TMyXMLNode& tag : tags->findNodes("tag"))
                if (tag.findStringAttr("name", "") == "Today's Plan") st.todaysPlan = true;
        if (const auto workout = root.findNode("workout")) readElements(exercise, *workout, options, st);
    } catch (const std::exception& e) {
        const std::string log = path.empty()
                                    ? "Unknown Import-Format (2) " + std::string(e.what()) + "\r\n" + joined(lines)
                                    : "Unknown Import-Format (2) in " + path + " " + e.what();
        return fail(log, 2099, text2099(path, e.what()));
    }

    out.highestLevel = st.highest;
    // Missing power, or no leg in the first sequence, fails with 2094. The highest level read is
    // still reported.
    if (st.noPower || !firstSequenceHasLeg(exercise)) {
        const std::string log = path.empty() ? "Error in \r\n" + joined(lines) : "Error in file " + path;
        out = fail(log, 2094, noDataText(path, 2100, "no ERG/MRC/ZWO-Data found."));
        out.highestLevel = st.highest;
        return out;
    }
    // An invalid target returns before the result is set to 0.
    if (!path.empty() && !isValidImportTarget(exercise.filename, TFileUtils::adjustDir(context.myExerciseDirectory)))
        return out;
    out.result = 0;
    return out;
}

// Outside a TrainingPeaks bulk import, the name gets the prefix, the date as yyyy-mm-dd and a
// space in front. Returns false, leaving filename unchanged, when the target is invalid.
bool nameZwoTextWorkout(TExercise& exercise, const std::string& prefix, TDateTime importExerciseDate,
                        bool inTrainingPeaksBulk, const TWorkoutReadContext& context) {
    if (!inTrainingPeaksBulk)
        exercise.name = prefix + core::formatDateTime("yyyy-mm-dd", importExerciseDate, core::fileFormatSettings()) +
                        " " + exercise.name;
    std::string folder = context.myExerciseDirectory;
    // A directory without a trailing separator gets "/". An empty directory stays empty, so the
    // filename is the bare name plus ".pdzx".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += "/";
    const std::string filename = folder + TStringUtils::getStringForFilename(exercise.name) + ".pdzx";
    // The name has already been prefixed when this check fails, so a false return still leaves the
    // renamed exercise.
    if (!isValidImportTarget(filename, folder)) return false;
    exercise.filename = filename;
    return true;
}
