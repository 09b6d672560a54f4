// Workout JSON with a "steps" list of single, ramp and repeat steps (the
// Garmin-style and the FinalSurge forms). The text is normalised once and then
// walked by offsets: keys and delimiters are found in the order they stand.

#include <algorithm>
#include <string_view>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "model/WorkoutReaderCommon.h"

using namespace workoutread;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A step whose type the program cannot ride: the import ends with `message`.
class ERejected : public std::runtime_error {
public:
    // id is the translation id of the failure, which importSteps reports instead of 2099.
    ERejected(std::int32_t id, const std::string& message) : std::runtime_error(message), id(id) {}
    std::int32_t id;
};

// Position of the value of `"key":"` at or after `from`, or npos.
std::size_t findTextValue(std::string_view t, std::string_view key, std::size_t from) {
    // Occurrences whose value is not quoted are skipped. The result points just past the opening
    // quote, ready for textValueAt.
    for (std::size_t pos = KeyScan::findKey(t, key, from); pos != npos; pos = KeyScan::findKey(t, key, pos + 1)) {
        const std::size_t value = pos + key.size() + 3;
        if (value < t.size() && t[value] == '"') return value + 1;
    }
    return npos;
}

std::string_view textValueAt(std::string_view t, std::size_t start) {
    // The text ends at the next quote or '}'; without either, it runs to the end.
    std::size_t end = t.find_first_of("\"}", start);
    if (end == npos) end = t.size();
    return t.substr(start, end - start);
}

// Turns a missing delimiter into an EReadError naming it, and passes a found position through so
// calls can be chained.
std::size_t require(std::size_t pos, const char* what) {
    if (pos == npos) throw EReadError(std::string("missing ") + what);
    return pos;
}

std::optional<double> kmhForSpeed(double value, const std::string& unit) {
    if (unit.empty() || unit == "METER") return value * 3.6;
    if (unit == "YARD") return value / 1.09361 * 3.6;
    if (unit == "KILOMETER") return value;
    if (unit == "MILE") return value * 1.60973;
    return std::nullopt;
}

// Reads the steps of one Garmin-style or FinalSurge workout into the exercise. walk splits the
// steps into sequences, readRepeat fills a repeat's sequence, and readStep builds each leg and
// converts it against the rider's threshold.
class StepsReader {
public:
    StepsReader(TExercise& exercise, const std::string& filename, const TRider* rider,
                const TWorkoutReadContext& context, bool finalSurge)
        : exercise_(exercise),
          filename_(filename),
          rider_(rider),
          finalSurge_(finalSurge),
          threshold_(riderFTP(rider, context)),
          speed_(rider, contextNow(context)) {
        // riderMaxHR_ keeps the rider's own value, or 0 without one, for the Garmin extra heart
        // rate. maxHR_ falls back to 180 so that per-cent divisions always have a divisor.
        maxHR_ = rider ? rider->getMaxBPM(contextNow(context)) : 0;
        riderMaxHR_ = maxHR_;
        if (maxHR_ < 1) maxHR_ = 180;
    }

    // The largest level seen, before threshold conversion; it is reported even when the read
    // fails.
    std::int32_t highest = 0;

    void walk(std::string_view t) {
        // The scan starts just after the '[' of the first "steps" list.
        std::size_t p = require(KeyScan::findKey(t, "steps"), "steps");
        p = require(t.find('[', p), "[") + 1;
        TSequence* current = exercise_.sequenceList.last();
        while (true) {
            // Each step is found by its next quoted "type" value; the loop ends when no further
            // one exists.
            const std::size_t typePos = findTextValue(t, "type", p);
            if (typePos == npos) break;
            const std::string type(textValueAt(t, typePos));
            if (type == "WorkoutStep") {
                // The step's own '{' stands before its type member, so the search starts from p,
                // not from typePos.
                const std::size_t open = require(t.find('{', p), "{");
                const std::size_t close = require(t.find('}', open), "}");
                addIfTimed(current, readStep(t.substr(open, close - open + 1), ""));
                p = close + 1;
            } else if (type == "WorkoutRepeatStep") {
                // A repeat gets its own sequence unless the current one is still empty. A fresh
                // sequence then takes the steps after the repeat.
                if (!current->legList.empty()) current = appendSequence(exercise_);
                TSequence* repeat = current;
                current = appendSequence(exercise_);
                p = readRepeat(t, p, repeat);
            } else if (finalSurge_ && type == "WorkoutRampStep") {
                const std::size_t open = require(t.find('{', p), "{");
                const std::size_t close = require(t.find('}', open), "}");
                const std::size_t nested = KeyScan::findKey(t, "steps", open);
                // A ramp step without nested steps inside its braces is read as a single step.
                if (nested == npos || nested > close) {
                    addIfTimed(current, readStep(t.substr(open, close - open + 1), type));
                    p = close + 1;
                } else {
                    // Loops come from the first repeatValue at or after p. Below 2, the inner step
                    // joins the current sequence instead of getting its own.
                    const std::int32_t loops = repeatValue(t.substr(p));
                    TSequence* target = current;
                    if (loops >= 2) {
                        if (!current->legList.empty()) current = appendSequence(exercise_);
                        target = current;
                        target->loops = loops;
                        current = appendSequence(exercise_);
                    }
                    // The inner step is the text after the nested list's "]," up to the next '}'.
                    const std::size_t after = require(t.find("],", nested), "],") + 2;
                    const std::size_t end = require(t.find('}', after), "}");
                    addIfTimed(target, readStep(t.substr(after, end - after), type));
                    p = end + 1;
                }
            } else {
                // Unknown kind: passed over after its own closing brace.
                mlog::info("skip step type: " + type);
                // Without a closing brace after an unknown type, the walk stops and keeps the legs
                // read so far.
                const std::size_t close = t.find('}', typePos);
                if (close == npos) break;
                p = close + 1;
            }
        }
    }

private:
    TExercise& exercise_;
    const std::string& filename_;
    const TRider* rider_;
    bool finalSurge_;
    std::int32_t threshold_;
    std::int32_t maxHR_ = 180;
    std::int32_t riderMaxHR_ = 0;
    // Built on first use, so workouts that never convert speed or distance skip the calculator.
    SpeedModel speed_;

    // A leg with no duration is discarded. This includes DISTANCE ramps, which readStep sets to 0.
    static void addIfTimed(TSequence* seq, std::unique_ptr<TLeg> leg) {
        if (leg->duration > 0) seq->legList.add(leg.release());
    }

    // "repeatValue" of the text; absent or "null" give 1.
    static std::int32_t repeatValue(std::string_view t) {
        const auto value = KeyScan::number(t, "repeatValue", true);
        return value ? roundChecked(*value) : 1;
    }

    // Id 2688 selects the FinalSurge wording and any other id the Garmin one; the result reads
    // "<text> what:type in file".
    std::string rejectText(std::int32_t id, const std::string& what, const std::string& type) const {
        const std::string base =
            id == 2688
                ? translation::get(2688, "For this FinalSurge-Training-File we can´t convert the following type into "
                                         "a Indoor-Cycling-compatible info:")
                : translation::get(2254, "For this Garmin-Training-File we can´t convert the following type into a "
                                         "Indoor-Cycling-compatible info:");
        return base + " " + what + ":" + type + " in " + filename_;
    }

    // Reads the nested steps of a repeat starting at `p`; returns the position after it.
    std::size_t readRepeat(std::string_view t, std::size_t p, TSequence* repeat) {
        const std::size_t stepsKey = require(KeyScan::findKey(t, "steps", p), "steps");
        // FinalSurge takes the first repeatValue at or after p. Garmin takes its members only from
        // the text before the repeat's steps key.
        if (finalSurge_) {
            repeat->loops = repeatValue(t.substr(p));
        } else {
            // The repeat's own members stand before its steps.
            const std::string_view head = t.substr(p, stepsKey - p);
            // Without a repeatType, the loops stay unchanged. With one, the count defaults to 1,
            // and any repeat type other than REPEAT_UNTIL_STEPS_CMPLT ends the read.
            if (const std::size_t typePos = findTextValue(head, "repeatType", 0); typePos != npos) {
                const auto loops = KeyScan::number(head, "repeatValue", false);
                repeat->loops = roundChecked(loops.value_or(1));
                const std::string repeatType(textValueAt(head, typePos));
                if (repeatType != "REPEAT_UNTIL_STEPS_CMPLT")
                    throw ERejected(2254, rejectText(2254, "repeatType", repeatType));
            }
        }
        p = require(t.find('[', stepsKey), "[") + 1;
        // A missing character maps to the text's end, so the comparisons below end the loop
        // instead of running on npos.
        const auto at = [&t](char c, std::size_t from) {
            const std::size_t pos = t.find(c, from);
            return pos == npos ? t.size() : pos;
        };
        while (true) {
            const std::size_t open = at('{', p);
            const std::size_t endList = at(']', p);
            // When the list's ']' comes before the next '{', the repeat's steps are done.
            if (open >= endList) break;
            const std::size_t close = at('}', open);
            if (close >= endList) break;
            const std::string_view piece = t.substr(open, close - open + 1);
            if (finalSurge_ && piece.find("\"WorkoutRepeatStep\"") != npos) {
                // A repeat inside the repeat: its steps are written out count times.
                const std::size_t stepsKey = KeyScan::findKey(piece, "steps");
                // The count is read only from the text before the inner steps, so inner members
                // cannot supply it.
                const std::int32_t count = repeatValue(piece.substr(0, stepsKey == npos ? piece.size() : stepsKey));
                p = stepsKey == npos ? close + 1 : require(t.find('[', open + stepsKey), "[") + 1;
                std::vector<std::unique_ptr<TLeg>> collected;
                while (true) {
                    const std::size_t o = at('{', p);
                    const std::size_t e = at(']', p);
                    if (o >= e) break;
                    const std::size_t c = at('}', o);
                    if (c >= e) break;
                    auto leg = readStep(t.substr(o, c - o + 1), "");
                    if (leg->duration > 0) collected.push_back(std::move(leg));
                    p = c + 1;
                }
                // Example: count 3 with legs A and B appends A B A B A B. A count of 0 or less
                // adds none of them.
                for (std::int32_t i = 0; i < count; ++i)
                    for (const auto& leg : collected) repeat->legList.add(leg->copyLeg().release());
                continue;
            }
            // Only FinalSurge passes the step type on, which readStep needs to tell ramps apart.
            const std::string stepType = finalSurge_ ? KeyScan::text(piece, "type").value_or("") : "";
            addIfTimed(repeat, readStep(piece, stepType));
            p = close + 1;
        }
        // Moves two characters past the last step read, clamped to the text length.
        return std::min(p + 2, t.size());
    }

    std::int32_t watts(double value, const std::string& valueType) const {
        // Per cent of threshold: 75 with a threshold of 240 gives 180; any other value type is
        // taken as watts.
        if (valueType == "PERCENT") return roundChecked(value / 100.0 * threshold_);
        return roundChecked(value);
    }

    std::unique_ptr<TLeg> readStep(std::string_view step, const std::string& stepType) {
        auto leg = newLeg();
        const std::string durationType = KeyScan::text(step, "durationType").value_or("");
        // Unlike the target values, a duration given as "null" is read as absent.
        const auto durationValue = KeyScan::number(step, "durationValue", true);
        const auto needDuration = [&]() {
            if (!durationValue) throw EReadError("missing durationValue");
            return *durationValue;
        };
        // OPEN runs 1800 seconds and TIME needs a value. DISTANCE is left for later, since its
        // duration depends on the level. A missing or any other type is refused with the Garmin
        // id, even in FinalSurge mode.
        if (durationType == "OPEN")
            leg->duration = 1800;
        else if (durationType == "TIME")
            leg->duration = roundChecked(needDuration());
        else if (durationType != "DISTANCE")
            throw ERejected(2254, rejectText(2254, "durationType", durationType));

        std::optional<double> stepSpeed;
        if (finalSurge_) {
            leg->comment = KeyScan::text(step, "title").value_or("");
            leg->position = KeyScan::text(step, "intensity").value_or("");
            // A FinalSurge comment, when present, replaces the intensity as the position.
            if (auto c = KeyScan::text(step, "comment")) leg->position = *c;
        } else {
            leg->position = KeyScan::text(step, "intensity").value_or("");
            leg->comment = KeyScan::text(step, "description").value_or("");
            if (auto rpm = KeyScan::number(step, "extraValueCadence", true)) leg->rpm = roundChecked(*rpm);
            if (auto hr = KeyScan::number(step, "extraValueHeartrate", true)) {
                // The extra heart rate becomes a per cent of the rider's maximum: 150 against 200
                // gives 75. Without a rider maximum, the raw value is kept.
                leg->bpmMin = riderMaxHR_ > 0 ? roundChecked(*hr / riderMaxHR_ * 100.0) : roundChecked(*hr);
                leg->bpmMax = leg->bpmMin;
            }
            stepSpeed = KeyScan::number(step, "extraValueSpeed", true);
        }

        const std::string targetType =
            KeyScan::text(step, finalSurge_ ? "primaryTargetType" : "targetType").value_or("");
        if (targetType == "OPEN") {
            // An open target rides at 55 % of the threshold (200 gives 110), or at level 100 when
            // no threshold is known.
            leg->levelRatio = threshold_ < 1 ? 100 : roundChecked(0.55 * threshold_);
        } else if (targetType == "HEART_RATE") {
            exercise_.bpmErg = true;
        } else if (!targetType.empty() && targetType != "POWER" && targetType != "SPEED") {
            const std::int32_t id = finalSurge_ ? 2688 : 2254;
            throw ERejected(id, rejectText(id, "targetType", targetType));
        }

        std::optional<double> value;
        std::optional<double> low;
        std::optional<double> high;
        std::string valueType;
        std::string progression;
        if (finalSurge_) {
            value = KeyScan::number(step, "primaryTargetValue", true);
            low = KeyScan::number(step, "primaryTargetValueLow", true);
            high = KeyScan::number(step, "primaryTargetValueHigh", true);
            // FinalSurge ramps may give their bounds as start and finish; these fill in only when
            // low and high are absent.
            if (!low) low = KeyScan::number(step, "primaryTargetValueStart", true);
            if (!high) high = KeyScan::number(step, "primaryTargetValueFinish", true);
            valueType = KeyScan::text(step, "primaryTargetValueType").value_or("");
        } else {
            // Without a progression key, the lower-cased intensity stands in, so an intensity of
            // "WARMUP" also makes a ramp.
            if (KeyScan::findKey(step, "targetProgressionType") != npos)
                progression = lower(KeyScan::text(step, "targetProgressionType").value_or(""));
            else
                progression = lower(leg->position);
            value = KeyScan::number(step, "targetValue", true);
            low = KeyScan::number(step, "targetValueLow", false);
            high = KeyScan::number(step, "targetValueHigh", false);
            valueType = KeyScan::text(step, "targetValueType").value_or("");
        }

        const bool powerOrSpeed = targetType == "POWER" || targetType == "SPEED";
        const bool range = low && high && powerOrSpeed &&
                           (finalSurge_ ? lower(stepType) == "workoutrampstep"
                                        : (progression == "ramp" || progression == "warmup"));
        // FinalSurge steps always count as cycling. Garmin steps count as cycling for a bike rider
        // or when no extra speed is given; otherwise the level is a pace of 1000 / speed (4 gives
        // 250).
        const bool cyclist = finalSurge_ || (rider_ && rider_->isBike()) || !stepSpeed;
        const auto pace = [&]() { return roundChecked(divide(1000.0, *stepSpeed)); };
        // POWER converts directly. SPEED goes through km/h to the flat-road power of the speed
        // model, and an unknown unit leaves out as it was.
        const auto wattsFor = [&](double v, std::int32_t& out) {
            if (targetType == "POWER") {
                out = watts(v, valueType);
            } else if (const auto kmh = kmhForSpeed(v, valueType)) {
                out = speed_.get().getWattForSpeed(*kmh);
            }
        };

        // A ramp rides from low to high. A DISTANCE ramp gets duration 0 and is then dropped by
        // addIfTimed.
        if (range) {
            if (cyclist) {
                wattsFor(*low, leg->levelRatio);
                wattsFor(*high, leg->levelRatioEnd);
            } else {
                leg->levelRatio = pace();
            }
            if (durationType == "DISTANCE") leg->duration = 0;
        } else {
            // A missing single value falls back to the mean of the bounds: 200 and 240 give 220.
            if (!value && low && high) value = (*low + *high) / 2.0;
            const auto need = [&]() {
                if (!value) throw EReadError("missing target value");
                return *value;
            };
            if (powerOrSpeed) {
                if (cyclist)
                    wattsFor(need(), leg->levelRatio);
                else
                    leg->levelRatio = pace();
            } else if (targetType == "HEART_RATE") {
                // Example: 153 against a maximum of 180 gives 85 %, which sets level 75. Only
                // Garmin steps turn the exercise into a ratio workout here.
                const std::int32_t percent = roundChecked(need() / maxHR_ * 100.0);
                leg->bpmMin = leg->bpmMax = percent;
                leg->levelRatio = levelForHeartRatePercent(percent);
                if (!finalSurge_) exercise_.ratioExercise = true;
            } else if (targetType == "OPEN" && !finalSurge_ && riderIsRun(rider_) && stepSpeed && *stepSpeed > 0) {
                leg->levelRatio = pace();
            }
            // This runs after the level is set, because the distance's duration is derived from
            // it.
            if (durationType == "DISTANCE") distanceDuration(*leg, step, needDuration());
        }

        highest = std::max(highest, leg->levelRatio);
        // A run's level is inverted: FinalSurge uses 100 × 100 / level, Garmin 100 × threshold /
        // level. A ride's level is divided by the threshold: 180 against 240 gives 75. A run level
        // of 0 raises through divide.
        if (threshold_ > 0) {
            if (riderIsRun(rider_))
                setLegLevelFromPercent(
                    *leg, roundChecked(divide(100.0, leg->levelRatio) * (finalSurge_ ? 100.0 : threshold_)));
            else
                setLegLevelFromPercent(*leg, roundChecked(divide(leg->levelRatio, threshold_) * 100.0));
        }

        // The secondary target comes after the conversion, so its cadence and heart rate are not
        // scaled.
        if (finalSurge_) secondaryTarget(*leg, step);
        return leg;
    }

    void distanceDuration(TLeg& leg, std::string_view step, double amount) {
        const std::string unit = KeyScan::text(step, "durationValueType").value_or("");
        // An unknown unit is taken as kilometres for bike workouts and as metres otherwise.
        const bool bikeWorkout = finalSurge_ || exercise_.isBike();
        double km = 0;
        if (unit == "MILE")
            km = amount * 1.60973;
        else if (unit == "METER")
            km = amount / 1000.0;
        else if (unit == "YARD")
            km = amount / 1093.61;
        else if (unit == "KILOMETER")
            km = amount;
        else
            km = bikeWorkout ? amount : amount / 1000.0;
        if (bikeWorkout) {
            // Bike duration is the time at the speed for the leg's watts at 80 rpm: 20 km at 30
            // km/h gives 2400 seconds.
            const double kmh = speed_.get().getSpeedForWattRPM(leg.levelRatio, 80);
            leg.duration = roundChecked(divide(km, kmh / 3600.0));
        } else {
            // Otherwise the level acts as the divisor's factor: 5 km at level 300 gives 5000 /
            // (1000 / 300) = 1500 seconds.
            leg.duration = roundChecked(divide(km * 1000.0, divide(1000.0, leg.levelRatio)));
        }
    }

    void secondaryTarget(TLeg& leg, std::string_view step) const {
        const std::string type = KeyScan::text(step, "secondaryTargetType").value_or("");
        const auto value = KeyScan::number(step, "secondaryTargetValue", true);
        const auto low = KeyScan::number(step, "secondaryTargetValueLow", true);
        const auto high = KeyScan::number(step, "secondaryTargetValueHigh", true);
        // Both bounds must be present and positive to use their mean; otherwise the single value
        // is used.
        const bool both = low && high && *low > 0 && *high > 0;
        if (type == "CADENCE") {
            if (both)
                leg.rpm = roundChecked((*low + *high) / 2.0);
            else
                leg.rpm = value ? roundChecked(*value) : -1;
        } else if (type == "HEART_RATE") {
            if (both) {
                // Heart rates become per cents of maxHR_: 144 against 180 gives 80.
                leg.bpmMin = roundChecked(*low / maxHR_ * 100.0);
                leg.bpmMax = roundChecked(*high / maxHR_ * 100.0);
            } else if (value) {
                leg.bpmMin = leg.bpmMax = roundChecked(*value / maxHR_ * 100.0);
            }
        }
    }
};

TWorkoutReadResult importSteps(TExercise& exercise, const std::string& filename, const std::string& json,
                               const TRider* rider, const TWorkoutReadContext& context, bool finalSurge) {
    TWorkoutReadResult out;
    const std::string t = KeyScan::normalise(json, false);
    // Text without a workout name or any known step type is declined untouched, before the folder
    // check.
    const bool accepted = findTextValue(t, "workoutName", 0) != npos || t.find("\"WorkoutStep\"") != npos ||
                          t.find("\"WorkoutRepeatStep\"") != npos ||
                          (finalSurge && t.find("\"WorkoutRampStep\"") != npos);
    if (!accepted) return out;
    if (!beginImport(exercise, filename, context)) return out;
    StepsReader reader(exercise, filename, rider, context, finalSurge);
    try {
        // Name and description are the first such text values anywhere in the text.
        exercise.name = KeyScan::text(t, "workoutName").value_or("");
        exercise.description = KeyScan::text(t, "description").value_or("");
        reader.walk(t);
    } catch (const ERejected& e) {
        out.failureId = e.id;
        out.messages.push_back(e.what());
        out.highestLevel = reader.highest;
        return out;
    } catch (const std::exception& e) {
        mlog::error("Exception in file " + filename + " " + e.what());
        out.failureId = 2099;
        out.messages.push_back(text2099(filename, e.what()));
        out.highestLevel = reader.highest;
        return out;
    }
    dropEmptyLastSequence(exercise);
    out.highestLevel = reader.highest;
    if (!firstSequenceHasLeg(exercise)) {
        out.failureId = 2094;
        if (finalSurge) {
            mlog::error("Error in json " + json);
            // The FinalSurge message embeds the whole JSON text, not the file name.
            out.messages.push_back(translation::get(2690, "Error in JSON-Structure:") + " " + json + ": " +
                                   translation::get(2100, "no ERG/MRC/ZWO-Data found."));
        } else {
            mlog::error("Error in file " + filename);
            out.messages.push_back(noDataText(filename, 2100, "no ERG/MRC/ZWO-Data found."));
        }
        return out;
    }
    // A result of 0 marks success; every failure path leaves it at its default.
    out.result = 0;
    return out;
}

}  // namespace

TWorkoutReadResult importGarminJson(TExercise& exercise, const std::string& filename, const std::string& json,
                                    const TRider* rider, const TWorkoutReadContext& context) {
    return importSteps(exercise, filename, json, rider, context, false);
}

TWorkoutReadResult importFinalSurgeJson(TExercise& exercise, const std::string& filename,
                                        const std::string& json, const TRider* rider,
                                        const TWorkoutReadContext& context) {
    return importSteps(exercise, filename, json, rider, context, true);
}
