// TrainingPeaks structured-workout JSON.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutImportJson.h"
#include "model/WorkoutImportText.h"

namespace {

using namespace workoutimport;

// The kind of the last structure item handled; it decides whether a single step joins the current
// sequence or opens a new one.
enum class LastKind { NONE, BLOCK, WARM_COOL, SINGLE };

// Stops the import with the unit-type message.
struct UnitError {
    // Thrown for an intensity unit that cannot be used. It is not derived from std::exception and
    // has its own catch clause, which reports the unit.
    std::string unit;
};

// Per-import state for turning steps into legs. run selects speed units and the pace formula, and
// the speed calculator is built on the first bike distance step and reused after that.
struct Reader {
    TExercise& workout;
    TRider* rider;
    bool run = false;
    std::optional<TMySpeedCalculator> speed;

    std::int32_t riderFtp() const {
        // Distance steps need the rider's FTP at the current time; without a rider they throw and
        // the import ends.
        if (!rider) throw std::runtime_error("no rider for a distance step");
        return rider->getFTP(core::Clock::now());
    }

    std::int32_t seconds(double metres, const TLeg& leg) {
        // For a bike distance, the leg's start per cent of FTP gives watts, the calculator gives a
        // speed at 80 rpm on flat ground, and distance over speed gives the seconds. For example,
        // FTP 250 at 80 % is 200 W; at 36 km/h (10 m/s), 1000 m takes 100 s.
        if (!run && workout.isBike()) {
            if (!speed) {
                if (!rider) throw std::runtime_error("no rider for a distance step");
                speed.emplace();
                const TDateTime now = core::Clock::now();
                speed->setRider(rider->getWeight(now), rider->getHeight(now),
                                rider->typeStr != "MTB" && rider->typeStr != "Triathlon",
                                rider->typeStr == "Triathlon", rider->typeStr == "MTB", rider->getFTP(now));
                speed->setGradeHeight(0, 0);
            }
            const std::int32_t watts = core::roundHalfEvenInt(riderFtp() * leg.levelRatio / 100.0);
            const double kmh = speed->getSpeedForWattRPM(watts, 80);
            // A speed that is zero, negative or not a number cannot give a duration and throws.
            if (!(kmh > 0)) throw std::runtime_error("no speed for " + std::to_string(watts) + " W");
            return core::roundHalfEvenInt(metres / (kmh / 3.6));
        }
        // Runs and other sports: the threshold stands for a pace in seconds per kilometre.
        const std::int32_t ftp = riderFtp();
        // A ramp uses the mean of its start and end, and the pace is FTP divided by that fraction.
        // For example, FTP 300 s/km at 120 % gives 250 s/km, so 5 km takes 1250 s.
        const double p = leg.levelRatioEnd >= 0 ? (leg.levelRatio + leg.levelRatioEnd) / 2.0 : leg.levelRatio;
        if (ftp <= 0 || p <= 0) throw std::runtime_error("no threshold pace for a distance step");
        const std::int32_t pace = core::roundHalfEvenInt(ftp / (p / 100.0));
        return core::roundHalfEvenInt(metres / 1000.0 * pace);
    }

    // One leg from a step; the comment is set by the caller. Returns the leg appended.
    TLeg& leg(TSequence& seq, const Json& step, const std::string& cls, std::int32_t& highest) {
        const Json& target = member(step, "IntensityTarget");
        const std::string unit = text(target, "Unit");
        // Heart-rate units are accepted for every sport, but a power unit counts only when it
        // matches the sport: threshold speed for runs, FTP for the others.
        const bool hrUnit = unit == "PercentOfThresholdHr" || unit == "PercentOfMaxHr";
        const bool powerUnit = run ? unit == "PercentOfThresholdSpeed" : unit == "PercentOfFtp";
        if (!hrUnit && !powerUnit) throw UnitError{unit};
        // The leg is held by unique_ptr until the end, so a step that throws adds nothing to the
        // sequence.
        auto leg = std::make_unique<TLeg>();
        leg->levelRatio5s = -1;
        leg->levelRatio1m = -1;
        leg->levelRatioEnd = -1;
        // Heart-rate legs store Value as bpmMin and bpmMax and map it to a fixed per cent (below
        // 70 gives 65, below 80 gives 70, below 90 gives 75, else 80). They also switch the
        // workout to heart-rate control.
        if (hrUnit) {
            leg->bpmMin = leg->bpmMax = rounded(target, "Value");
            leg->levelRatio = leg->bpmMin < 70 ? 65 : leg->bpmMin < 80 ? 70 : leg->bpmMin < 90 ? 75 : 80;
            workout.bpmErg = true;
        } else {
            const bool both = has(target, "MinValue") && has(target, "MaxValue");
            // A warm-up range ramps from MinValue up to MaxValue and a cool-down from MaxValue
            // down to MinValue. Any other class, or a range missing a bound, requires Value.
            if (cls == "WarmUp" && both) {
                leg->levelRatio = rounded(target, "MinValue");
                leg->levelRatioEnd = rounded(target, "MaxValue");
            } else if (cls == "CoolDown" && both) {
                leg->levelRatio = rounded(target, "MaxValue");
                leg->levelRatioEnd = rounded(target, "MinValue");
            } else {
                leg->levelRatio = rounded(target, "Value");
            }
        }
        leg->rpm = 0;
        if (has(step, "CadenceTarget")) {
            const Json& cad = step.at("CadenceTarget");
            if (has(cad, "MinValue") && has(cad, "MaxValue"))
                leg->rpm = core::roundHalfEvenInt((number(cad, "MinValue") + number(cad, "MaxValue")) / 2);
            else if (has(cad, "Value"))
                leg->rpm = rounded(cad, "Value");
        }
        const Json& length = member(step, "Length");
        // The unit is compared in lower case and distance units are converted to metres. Any other
        // unit, such as seconds, takes the amount itself as seconds, rounded.
        const std::string lenUnit = lowerAscii(text(length, "Unit"));
        const double amount = number(length, "Value");
        std::optional<double> metres;
        if (lenUnit == "meter")
            metres = amount;
        else if (lenUnit == "mile")
            metres = amount * 1609.73;
        else if (lenUnit == "yard")
            metres = amount / 1.09361;
        else if (lenUnit == "kilometer")
            metres = amount * 1000;
        // seconds gets the leg whose levels were just set, because it reads levelRatio and
        // levelRatioEnd.
        leg->duration = metres ? seconds(*metres, *leg) : core::roundHalfEvenInt(amount);
        setLegLevelFromPercent(*leg, leg->levelRatio);
        highest = std::max(highest, leg->levelRatio);
        TLeg& result = *leg;
        seq.legList.add(leg.release());
        // The reference stays valid after release because the sequence now holds the leg.
        return result;
    }
};

// Appends ": " and the Notes text to a comment the caller has already set. Each two-character
// backslash-n pair in the notes becomes CR LF.
void appendNotes(TLeg& leg, const Json& step) {
    if (!has(step, "Notes")) return;
    std::string notes = valueText(step.at("Notes"));
    std::string out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == '\\' && i + 1 < notes.size() && notes[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out.push_back(notes[i]);
        }
    }
    leg.comment += ": " + out;
}

TSequence& appendSequence(TExercise& workout) {
    auto* seq = new TSequence();
    workout.sequenceList.add(seq);
    return *seq;
}

// Reuses the last sequence when it has no legs yet, otherwise appends a new one. The list must not
// be empty; the importer makes sure of this by appending a sequence before its loop.
TSequence& lastOrNew(TExercise& workout) {
    TSequence* last = workout.sequenceList[workout.sequenceList.count() - 1];
    return last->legList.count() == 0 ? *last : appendSequence(workout);
}

std::string lowered(const std::string& s) { return lowerAscii(s); }

}  // namespace

int importTrainingPeaksJson(TExercise& workout, const std::string& pathOrTarget, const std::string& prefix,
                            std::vector<std::string> lines, bool steadyWarmUpCoolDown, bool showMessages,
                            std::int32_t count, TRider* rider, const TWorkoutImportContext& context) {
    int result = 0;
    std::int32_t highest = 0;
    // Format errors are shown only for a single import (count below 2) and never for count -2;
    // unit errors depend only on showMessages.
    const bool messages = showMessages && count < 2 && count != -2;
    try {
        if (lines.empty() && !pathOrTarget.empty()) lines = TFileUtils::readFileUTF8(pathOrTarget);
        if (lines.empty()) {
            mlog::info("json-parsing not possible: no text");
            return -1;
        }
        std::string text;
        // The lines are joined with no separator before parsing.
        for (const std::string& l : lines) text += l;
        const Json doc = Json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("no JSON object");
        // Without Structure the workout is left untouched and -1 is returned.
        if (!doc.contains("Structure")) {
            mlog::info("no structure to import");
            return -1;
        }
        // The first sequence starts empty so that the first items can fill it.
        appendSequence(workout);
        workout.ratioExercise = true;
        workout.exerciseLevel = TExerciseLevel::ALL;
        workout.exerciseType = TExerciseType::MISC;
        workout.importedExercise = true;
        workout.sportType = context.sportType;
        workout.name = workoutimport::text(doc, "Title");
        Reader reader{workout, rider, false, std::nullopt};
        // Title and Type are required; only the Type "Run" switches to pace handling.
        reader.run = workoutimport::text(doc, "Type") == "Run";

        LastKind last = LastKind::NONE;
        for (const Json& item : member(doc, "Structure")) {
            const Json& length = member(item, "Length");
            const std::string unit = workoutimport::text(length, "Unit");
            // A block goes into the last sequence if that is empty, else into a new one, with
            // loops from Value. Each step's comment is its class, then its Name, then its notes.
            if (unit == "Repetition") {
                last = LastKind::BLOCK;
                TSequence& seq = lastOrNew(workout);
                seq.loops = rounded(length, "Value");
                for (const Json& step : member(item, "Steps")) {
                    const std::string cls = workoutimport::text(step, "IntensityClass");
                    TLeg& leg = reader.leg(seq, step, cls, highest);
                    leg.comment = cls;
                    if (has(step, "Name")) leg.comment += " " + valueText(step.at("Name"));
                    appendNotes(leg, step);
                }
            } else if (unit == "Second" || unit == "Meter" || unit == "Mile") {
                const std::string cls = workoutimport::text(item, "IntensityClass");
                const bool warmCool = cls == "WarmUp" || cls == "CoolDown";
                // Take WarmUp, Active, Active, Repetition, CoolDown. WarmUp fills the first
                // sequence, and the first Active comes after a warm-up so it opens a second. The
                // next Active joins that one, the block opens a third, and CoolDown a fourth.
                TSequence& seq = !warmCool && (last == LastKind::NONE || last == LastKind::SINGLE)
                                     ? *workout.sequenceList[workout.sequenceList.count() - 1]
                                     : lastOrNew(workout);
                if (warmCool) {
                    // Warm-up and cool-down sequences are named after their class.
                    seq.name = cls;
                    last = LastKind::WARM_COOL;
                } else {
                    last = LastKind::SINGLE;
                }
                // loops is set back to 1 even when an existing sequence is reused.
                seq.loops = 1;
                TLeg& leg = reader.leg(seq, item, cls, highest);
                const bool hasName = has(item, "Name");
                // Other steps get their class followed by the Name, warm-up and cool-down steps
                // get only the Name, and steps without a name get the class.
                if (!warmCool && hasName)
                    leg.comment = cls + " " + valueText(item.at("Name"));
                else if (hasName)
                    leg.comment = valueText(item.at("Name"));
                else
                    leg.comment = cls;
                appendNotes(leg, item);
            }
        }
    } catch (const UnitError& e) {
        mlog::info("json-parsing not possible because of unknown Unit-type: " + e.unit);
        if (showMessages)
            context.error(translation::get(2190, "TrainingPeaks-Workout has no structure to import") +
                          ": Unit-Type " + e.unit);
        return -1;
    } catch (const std::exception& e) {
        mlog::info("json-parsing not possible: " + std::string(e.what()));
        if (messages)
            context.error(translation::get(2099, "Unknown Import-Format in") + " " + pathOrTarget + "|" + e.what() +
                          "|" +
                          translation::get(2267, "If the file is correct, please send it to support@pedalzon.com "
                                                 "so that we can fix the import. Thank you for your support!"));
        // Like every early error return after the first sequence was added, this leaves what was
        // read so far in the workout.
        return -1;
    }

    // Unless steady warm-up and cool-down are wanted, a steady first leg whose comment contains
    // "warm up" becomes a ramp from 10 below to 10 above its value, never starting below 10; 60
    // gives 50 to 70. The class text WarmUp alone has no blank and does not match.
    if (!steadyWarmUpCoolDown && workout.sequenceList.count() > 0) {
        TSequence* first = workout.sequenceList[0];
        if (first->legList.count() > 0) {
            TLeg* leg = first->legList[0];
            if (lowered(leg->comment).find("warm up") != std::string::npos && leg->levelRatioEnd == -1) {
                // With count -2, the result -2 reports that a warm-up or cool-down leg was
                // changed.
                if (count == -2) result = -2;
                leg->levelRatio = std::max(leg->levelRatio - 10, 10);
                leg->levelRatioEnd = leg->levelRatio + 20;
            }
        }
        TSequence* lastSeq = workout.sequenceList[workout.sequenceList.count() - 1];
        if (lastSeq->legList.count() > 0) {
            TLeg* leg = lastSeq->legList[lastSeq->legList.count() - 1];
            // A steady last leg whose comment contains "cool down" becomes a falling ramp: 60
            // becomes 70 down to 50, and the end is never below 10.
            if (lowered(leg->comment).find("cool down") != std::string::npos && leg->levelRatioEnd == -1) {
                if (count == -2) result = -2;
                leg->levelRatio += 10;
                leg->levelRatioEnd = std::max(leg->levelRatio - 20, 10);
            }
        }
    }
    // The display maximum and the exercise type are set once all legs are in place.
    selectEditorMaxRatio(workout, highest);
    workout.autoSetExerciseType();

    // For a single import whose workout has no description yet, the description is taken from the
    // first list entry whose id matches the last imported id.
    if (count <= 1 && !context.lastWorkoutImportID.empty() && context.tpEntryList && workout.description.empty()) {
        for (const TTrainingPeaksExercise& entry : *context.tpEntryList)
            if (entry.id == context.lastWorkoutImportID) {
                workout.description = entry.description;
                break;
            }
    }

    // With count -2 the name and filename stay as read. Otherwise the name gets the prefix and
    // date unless a bulk import is running, and the filename is built from the final name.
    if (count != -2) {
        if (!context.inTrainingPeaksBulk)
            workout.name = prefix + core::formatDateTime("yyyy-mm-dd", context.importExerciseDate,
                                                         core::fileFormatSettings()) +
                           " " + workout.name;
        workout.filename = context.fileNameFor(TStringUtils::getStringForFilename(workout.name) + ".pdzx");
    }
    // Returns 0, or -2 when count is -2 and a warm-up or cool-down leg was changed.
    return result;
}
