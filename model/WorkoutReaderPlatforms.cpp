// Workout JSON of the Humango (parsed), Xert and TrainerDay (text search) forms.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "model/Rider.h"
#include "model/WorkoutReaderCommon.h"

using namespace workoutread;
using nlohmann::json;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Marks the read as failed with id 2099 while still reporting the highest level reached so far.
// The result member is left at its default; only finish's success path sets it to 0.
TWorkoutReadResult exceptionResult(const std::string& filename, const std::string& error, std::int32_t highest) {
    mlog::error("Exception in file " + filename + " " + error);
    TWorkoutReadResult out;
    out.failureId = 2099;
    out.highestLevel = highest;
    out.messages.push_back(text2099(filename, error));
    return out;
}

// Ends a read: drops a trailing empty sequence and checks that legs were read.
TWorkoutReadResult finish(TExercise& exercise, const std::string& filename, std::int32_t highest,
                          std::int32_t detailId, const std::string& detail) {
    TWorkoutReadResult out;
    out.highestLevel = highest;
    // Dropping first matters when the only sequence is empty: the list then becomes empty, and
    // firstSequenceHasLeg reports no data.
    dropEmptyLastSequence(exercise);
    if (!firstSequenceHasLeg(exercise)) {
        mlog::error("Error in file " + filename);
        out.failureId = 2094;
        out.messages.push_back(noDataText(filename, detailId, detail));
        return out;
    }
    out.result = 0;
    return out;
}

// ---- Humango --------------------------------------------------------------------

double jsonNumber(const json& value, const char* key) {
    // Only a JSON number passes; a quoted number such as "5" raises.
    if (!value.is_number()) throw EReadError(std::string("member ") + key + " is not a number");
    return value.get<double>();
}

// A missing member and an explicit null both count as absent; any other non-number raises.
std::optional<double> optNumber(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return jsonNumber(*it, key);
}

std::optional<std::string> optText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw EReadError(std::string("member ") + key + " is not a text");
    return it->get<std::string>();
}

// Carries the state of one Humango read across its blocks. threshold is the rider's FTP, zoneUnit
// comes from the summary, highest is the largest level before threshold conversion, and messages
// gathers notes on skipped blocks, which end up ahead of the final messages.
struct HumangoReader {
    TExercise& exercise;
    const std::string& filename;
    const TRider* rider;
    std::int32_t threshold = 0;
    std::string zoneUnit;
    std::int32_t highest = 0;
    std::vector<std::string> messages;

    // One leg, or none for a block of an unknown unit.
    std::unique_ptr<TLeg> readBlock(const json& block) {
        if (!block.is_object()) throw EReadError("a block is not an object");
        // A missing unit becomes "", which is reported and skipped like any unknown unit.
        const std::string unit = optText(block, "measurement_unit").value_or("");
        if (unit != "open" && unit != "second" && unit != "distance") {
            messages.push_back(
                translation::get(2689, "For this Humango-Training-File we can´t convert the following type into a "
                                       "Indoor-Cycling-compatible info:") +
                " durationType:" + unit + " in " + filename);
            return nullptr;
        }
        auto leg = newLeg();
        // An open block defaults to 1800 seconds; a duration member, when present, overrides it.
        if (unit == "open") leg->duration = 1800;
        if (auto d = optNumber(block, "duration")) leg->duration = roundChecked(*d);
        if (unit == "distance")
            if (auto m = optNumber(block, "distance")) leg->targetMeter = roundChecked(*m);
        if (auto c = optText(block, "description")) leg->comment = *c;
        if (const auto zt = block.find("zone_target"); zt != block.end() && zt->is_object()) {
            if (auto zone = optText(*zt, "zone")) leg->position = *zone;
            // The block's own type is appended to the zone unless the two are equal, for example
            // "Z2: interval". When there is no zone, the type stands alone.
            if (auto type = optText(block, "type"); type && *type != leg->position)
                leg->position = leg->position.empty() ? *type : leg->position + ": " + *type;
        }
        auto cmin = optNumber(block, "cadence_min");
        auto cmax = optNumber(block, "cadence_max");
        // Negative cadences are discarded. Two left give their mean (85 and 95 give 90); one left
        // is used as it is.
        if (cmin && *cmin < 0) cmin.reset();
        if (cmax && *cmax < 0) cmax.reset();
        if (cmin && cmax)
            leg->rpm = roundChecked((*cmin + *cmax) / 2.0);
        else if (cmin || cmax)
            leg->rpm = roundChecked(cmin ? *cmin : *cmax);
        if (const auto tr = block.find("target_range"); tr != block.end() && tr->is_object()) {
            const auto low = optNumber(*tr, "low");
            const auto high = optNumber(*tr, "high");
            if (low || high) {
                // Example: low 72 and high 84 give a mean of 78. Under HEARTRATE this sets bpmMin
                // 72, bpmMax 84 and level 70. With only one bound, bpmMax is -1. Otherwise the
                // mean is the level, and the leg has no ramp end.
                const std::int32_t mean =
                    low && high ? roundChecked((*low + *high) / 2.0) : roundChecked(low ? *low : *high);
                if (zoneUnit == "HEARTRATE") {
                    leg->bpmMin = roundChecked(low ? *low : *high);
                    leg->bpmMax = low && high ? roundChecked(*high) : -1;
                    leg->levelRatio = levelForHeartRatePercent(mean);
                } else {
                    leg->levelRatio = mean;
                    leg->levelRatioEnd = -1;
                }
            }
        }
        // highest records the level before conversion, so it stays in the file's own unit.
        highest = std::max(highest, leg->levelRatio);
        setLevelAgainstThreshold(*leg, threshold, riderIsRun(rider));
        return leg;
    }
};

// ---- Text helpers of Xert and TrainerDay ----------------------------------------

std::optional<std::string> textOf(std::string_view t, std::string_view key) { return KeyScan::text(t, key); }

// The end of the array that opens at `open`, brackets inside quotes ignored.
std::size_t matchingBracket(std::string_view t, std::size_t open) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') ++depth;
        if (c == ']' && --depth == 0) return i;
    }
    return npos;
}

std::vector<std::string_view> splitAt(std::string_view t, std::string_view sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t pos = t.find(sep); pos != npos; pos = t.find(sep, start)) {
        parts.push_back(t.substr(start, pos - start));
        start = pos + sep.size();
    }
    parts.push_back(t.substr(start));
    return parts;
}

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

}  // namespace

TWorkoutReadResult importHumangoJson(TExercise& exercise, const std::string& filename, const std::string& text,
                                     const TRider* rider, const TWorkoutReadContext& context) {
    // Parsing without exceptions marks bad input as discarded instead of throwing.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        // Not JSON at all: reported like a broken workout only when it names one.
        if (text.find("\"workout\"") == std::string::npos) return {};
        // The target check comes before the error report, so a file outside the folder is declined
        // quietly.
        if (!isValidImportTarget(filename, context.myExerciseDirectory)) return {};
        return exceptionResult(filename, "not a JSON object", 0);
    }
    const auto wit = doc.find("workout");
    if (wit == doc.end() || !wit->is_object()) return {};
    if (!beginImport(exercise, filename, context)) return {};
    mlog::info("Import-Humango: " + text);
    // The aggregate fields follow their declaration order: exercise, filename, rider, threshold,
    // zoneUnit, highest, messages.
    HumangoReader reader{exercise, filename, rider, riderFTP(rider, context), {}, 0, {}};
    try {
        const json& workout = *wit;
        if (const auto s = workout.find("summary"); s != workout.end() && s->is_object()) {
            if (auto name = optText(*s, "name")) exercise.name = *name;
            if (auto unit = optText(*s, "zone_unit")) reader.zoneUnit = *unit;
            if (const auto d = s->find("description"); d != s->end() && d->is_object())
                if (auto general = optText(*d, "general")) exercise.description = *general;
        }
        const auto blocks = workout.find("blocks");
        if (blocks == workout.end() || !blocks->is_array())
            throw EReadError(translation::get(2673, "Humango-Workout has no structure to import"));
        // This is the sequence that beginImport appended.
        TSequence* current = exercise.sequenceList.last();
        for (const json& block : *blocks) {
            // A block with nested blocks is a repeat. It starts its own sequence unless the
            // current one is still empty, takes the repeat count as its loops, and a new sequence
            // follows it, so later blocks never join the repeated ones.
            if (block.is_object() && block.contains("blocks")) {
                const json& inner = block["blocks"];
                if (!inner.is_array()) throw EReadError("member blocks is not a list");
                if (!current->legList.empty()) current = appendSequence(exercise);
                if (auto repeat = optNumber(block, "repeat")) current->loops = roundChecked(*repeat);
                for (const json& nested : inner)
                    if (auto leg = reader.readBlock(nested)) current->legList.add(leg.release());
                current = appendSequence(exercise);
            } else if (auto leg = reader.readBlock(block)) {
                current->legList.add(leg.release());
            }
        }
    } catch (const std::exception& e) {
        auto out = exceptionResult(filename, e.what(), reader.highest);
        // Notes on skipped blocks are put before the failure text, in the order they were
        // gathered.
        out.messages.insert(out.messages.begin(), reader.messages.begin(), reader.messages.end());
        return out;
    }
    auto out = finish(exercise, filename, reader.highest, 2100, "no ERG/MRC/ZWO-Data found.");
    out.messages.insert(out.messages.begin(), reader.messages.begin(), reader.messages.end());
    return out;
}

TWorkoutReadResult importXertJson(TExercise& exercise, const std::string& filename, const std::string& text,
                                  const TRider* rider, const TWorkoutReadContext& context) {
    // Without a quoted "workout" anywhere, the file is declined untouched.
    if (text.find("\"workout\"") == std::string::npos) return {};
    if (!beginImport(exercise, filename, context)) return {};
    const std::int32_t threshold = riderFTP(rider, context);
    std::int32_t highest = 0;
    try {
        const std::string t = KeyScan::normalise(text, false);
        exercise.name = textOf(t, "name").value_or("");
        exercise.description = textOf(t, "description").value_or("");
        const std::string rating = textOf(t, "rating").value_or("");
        const std::string focus = textOf(t, "focus").value_or("");
        exercise.comment = rating;
        // Rating and focus are joined with a dash: "4.2" and "Endurance" give "4.2-Endurance";
        // either one alone stands by itself.
        if (!focus.empty()) exercise.comment = exercise.comment.empty() ? focus : exercise.comment + "-" + focus;

        TSequence* seq = exercise.sequenceList.last();
        std::size_t key = KeyScan::findKey(t, "workout");
        if (key == npos) throw EReadError("missing workout");
        const std::size_t bracket = t.find('[', key);
        if (bracket == npos) throw EReadError("missing [");
        // Without any '{' after the bracket, no leg is read, and finish reports the 2687 text.
        const std::size_t open = t.find('{', bracket);
        if (open != npos) {
            const std::size_t end = t.find("}]", open);
            if (end == npos) throw EReadError("missing }]");
            // The list runs from the first step's '{' to the '}' of "}]". Splitting it at "},{"
            // leaves pieces without their inner braces, which KeyScan can still read because
            // values end at a comma or a brace.
            const std::string_view list = std::string_view(t).substr(open, end + 1 - open);
            for (std::string_view piece : splitAt(list, "},{")) {
                auto leg = newLeg();
                leg->comment = textOf(piece, "name").value_or("");
                const auto start = KeyScan::number(piece, "power_start", false);
                const auto finishPower = KeyScan::number(piece, "power_end", false);
                const auto duration = KeyScan::number(piece, "duration", false);
                // All three members are required, so one missing member ends the whole read.
                if (!start || !finishPower || !duration) throw EReadError("missing power_start, power_end or duration");
                leg->levelRatio = roundChecked(*start);
                const std::int32_t endRatio = roundChecked(*finishPower);
                // An equal end power marks a steady leg with -1. Example: start 150 and end 250
                // keep a ramp, and highest takes 250.
                leg->levelRatioEnd = endRatio == leg->levelRatio ? -1 : endRatio;
                highest = std::max({highest, leg->levelRatio, endRatio});
                leg->duration = roundChecked(*duration);
                setLevelAgainstThreshold(*leg, threshold, riderIsRun(rider));
                seq->legList.add(leg.release());
            }
        }
    } catch (const std::exception& e) {
        return exceptionResult(filename, e.what(), highest);
    }
    return finish(exercise, filename, highest, 2687, "No Xert-Json found.");
}

TWorkoutReadResult importTrainerDayJson(TExercise& exercise, const std::string& filename, const std::string& text,
                                        const TRider* rider, const TWorkoutReadContext& context) {
    // Only text that contains a quoted "segments" is taken; anything else is declined untouched.
    if (text.find("\"segments\"") == std::string::npos) return {};
    if (!beginImport(exercise, filename, context)) return {};
    const std::int32_t threshold = riderFTP(rider, context);
    std::int32_t highest = 0;
    try {
        const std::string t = KeyScan::normalise(text, true);
        // A title is preferred. A workoutName used instead also marks the exercise as a ratio
        // workout.
        if (auto title = textOf(t, "title")) {
            exercise.name = *title;
        } else if (auto name = textOf(t, "workoutName")) {
            exercise.name = *name;
            exercise.ratioExercise = true;
        }
        exercise.comment = textOf(t, "dominantZone").value_or("");
        exercise.description = textOf(t, "description").value_or("");
        exercise.author = textOf(t, "author").value_or("");
        // Both metric tests need the exact text and a closing brace right after it, that is, the
        // member must end its object.
        const bool heartRate = t.find("\"intensityMetric\":\"percentOfHr\"}") != npos;
        if (heartRate) exercise.bpmErg = true;
        if (t.find("\"intensityMetric\":\"percentOfFtp\"}") != npos) exercise.ratioExercise = true;

        TSequence* seq = exercise.sequenceList.last();
        const std::size_t key = KeyScan::findKey(t, "segments");
        if (key == npos) throw EReadError("missing segments");
        const std::size_t open = t.find("[[", key);
        if (open == npos) throw EReadError("missing [[");
        // The closing bracket is searched from the outer '[', so it is the one that ends the whole
        // list of segments.
        const std::size_t close = matchingBracket(t, open);
        if (close == npos || close < open + 2) throw EReadError("missing ]]");
        // Example: `[[5,60,80],[10,90]]` leaves `5,60,80],[10,90`, which the split turns into one
        // segment per inner array.
        const std::string_view list = std::string_view(t).substr(open + 2, close - 1 - (open + 2));
        for (std::string_view segment : splitAt(list, "],[")) {
            std::string rest(segment);
            std::string apart;
            // A bracketed part inside a segment is cut out before the comma split, so its commas
            // do not shift the field numbers. Without a closing ']', the cut runs to the end of
            // the segment.
            if (const std::size_t first = rest.find('['); first != std::string::npos) {
                std::size_t last = rest.rfind(']');
                if (last == std::string::npos || last < first) last = rest.size() - 1;
                apart = rest.substr(first, last - first + 1);
                rest.erase(first, last - first + 1);
            }
            std::vector<std::string_view> fields = splitAt(rest, ",");
            for (auto& f : fields) f = trimmed(f);
            // Field numbers start at 1. at() raises for a missing field, and the catch below turns
            // that into a 2099 failure.
            const auto field = [&](std::size_t n) { return fields.at(n - 1); };
            auto leg = newLeg();
            // The first field is in minutes: 2.5 gives 150 seconds.
            leg->duration = roundChecked(parseNumber(field(1), "minutes") * 60.0);
            // A third field counts as an end target only if it is present, not null, and a
            // different text from the second.
            const bool hasEnd = fields.size() >= 3 && field(3) != "null" && field(3) != field(2);
            if (fields.size() < 2) throw EReadError("segment without target");
            if (heartRate) {
                leg->bpmMin = roundChecked(parseNumber(field(2), "target"));
                leg->bpmMax = hasEnd ? roundChecked(parseNumber(field(3), "target")) : leg->bpmMin;
                // The heart-rate tier is chosen from bpmMin, the start value.
                leg->levelRatio = levelForHeartRatePercent(leg->bpmMin);
            } else {
                leg->levelRatio = roundChecked(parseNumber(field(2), "target"));
                leg->levelRatioEnd = hasEnd ? roundChecked(parseNumber(field(3), "target")) : -1;
            }
            // Fields 4, 6 and 8 hold cadence, comment and resistance; fields 5 and 7 are not read.
            if (fields.size() > 3 && field(4) != "null") leg->rpm = roundChecked(parseNumber(field(4), "cadence"));
            if (fields.size() > 5 && field(6) != "null") leg->comment = std::string(field(6));
            if (fields.size() > 7 && field(8) != "null")
                leg->levelResistance = roundChecked(parseNumber(field(8), "resistance"));
            // The first quoted text in the cut-out part is added to the comment, joined with ": ".
            if (const std::size_t q1 = apart.find('"'); q1 != std::string::npos) {
                const std::size_t q2 = apart.find('"', q1 + 1);
                const std::string inner =
                    apart.substr(q1 + 1, (q2 == std::string::npos ? apart.size() : q2) - q1 - 1);
                leg->comment = leg->comment.empty() ? inner : leg->comment + ": " + inner;
            }
            highest = std::max(highest, leg->levelRatio);
            // In a ratio workout the target is already a per cent, so it is applied directly
            // instead of being divided by the threshold.
            if (exercise.ratioExercise)
                setLegLevelFromPercent(*leg, leg->levelRatio);
            else
                setLevelAgainstThreshold(*leg, threshold, riderIsRun(rider));
            seq->legList.add(leg.release());
        }
    } catch (const std::exception& e) {
        return exceptionResult(filename, e.what(), highest);
    }
    return finish(exercise, filename, highest, 2100, "no ERG/MRC/ZWO-Data found.");
}
