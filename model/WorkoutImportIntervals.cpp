// Intervals workout JSON.

#include <memory>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutImportJson.h"

namespace {

using namespace workoutimport;

// Builds one leg from a step object into seq. It also sets the workout's ratio and heart-rate
// fields as the step needs and raises the caller's running highest.
void readLeg(TExercise& workout, TSequence& seq, const Json& step, const TWorkoutImportContext& context,
             std::int32_t& highest) {
    auto owned = std::make_unique<TLeg>();
    TLeg& leg = *owned;
    // The leg is in the sequence before any field is read, so a step that throws part way still
    // leaves its partly filled leg behind.
    seq.legList.add(owned.release());
    // duration is required; text throws when it is missing, and that aborts the whole import.
    leg.duration = core::strToInt(text(step, "duration"));
    if (has(step, "text")) leg.comment = valueText(step.at("text"));
    if (has(step, "power")) {
        const Json& power = step.at("power");
        const std::string units = text(power, "units");
        // A ramp needs "ramp" to read "true" (JSON true or the string) plus both start and end.
        // Without start and end it falls back to value.
        const bool ramp = has(step, "ramp") && valueText(step.at("ramp")) == "true";
        if (ramp && has(power, "start") && has(power, "end")) {
            leg.levelRatio = rounded(power, "start");
            leg.levelRatioEnd = rounded(power, "end");
        } else if (has(power, "value")) {
            leg.levelRatio = rounded(power, "value");
        }
        // Every power step sets the workout-wide flag, so with mixed units the last power step
        // decides it.
        if (units == "%ftp") {
            workout.ratioExercise = true;
            setLegLevelFromPercent(leg, leg.levelRatio);
        } else if (units == "w") {
            workout.ratioExercise = false;
            // In watts, levelRatio keeps the watt value and only the level comes from per cent of
            // the first positive FTP. For example, 200 W at FTP 250 gives 80, level M. With no FTP
            // the watts are used as the per cent.
            const std::int32_t ftp = context.ftp1 > 0 ? context.ftp1 : context.ftp2 > 0 ? context.ftp2 : 0;
            setLegLevelFromPercent(leg, ftp > 0 ? core::roundHalfEvenInt(leg.levelRatio * 100.0 / ftp)
                                                : leg.levelRatio);
        }
        highest = std::max(highest, leg.levelRatio);
    }
    if (has(step, "cadence")) {
        // The units key is read only so that a missing one throws. A cadence range is stored as
        // its mean, so 85 and 95 give 90.
        const Json& cadence = step.at("cadence");
        (void)text(cadence, "units");
        if (has(cadence, "start") && has(cadence, "end"))
            leg.rpm = core::roundHalfEvenInt((number(cadence, "start") + number(cadence, "end")) / 2);
        else if (has(cadence, "value"))
            leg.rpm = rounded(cadence, "value");
    }
    if (has(step, "hr")) {
        const Json& hr = step.at("hr");
        (void)text(hr, "units");
        if (has(hr, "start") && has(hr, "end")) {
            // When HR is the workout target a range collapses to its mean; otherwise the start and
            // end become min and max.
            if (workout.bpmErg) {
                leg.bpmMin = leg.bpmMax = core::roundHalfEvenInt((number(hr, "start") + number(hr, "end")) / 2);
            } else {
                leg.bpmMin = rounded(hr, "start");
                leg.bpmMax = rounded(hr, "end");
            }
        } else if (has(hr, "value")) {
            leg.bpmMin = leg.bpmMax = rounded(hr, "value");
        }
        // A heart-rate step without power in an HR-target workout gets a fixed level from bpmMin:
        // below 70 gives 65, below 80 gives 70, below 90 gives 75, otherwise 80, so 85 gives 75.
        if (workout.bpmErg && !has(step, "power")) {
            leg.levelRatio = leg.bpmMin < 70 ? 65 : leg.bpmMin < 80 ? 70 : leg.bpmMin < 90 ? 75 : 80;
            setLegLevelFromPercent(leg, leg.levelRatio);
            highest = std::max(highest, leg.levelRatio);
        }
    }
}

}  // namespace

int importIntervalsJson(TExercise& workout, const std::string& pathOrTarget, const std::string& prefix,
                        std::string jsonText, const TWorkoutImportContext& context) {
    std::int32_t highest = 0;
    bool newSequence = true;
    try {
        // With no text passed in, the file's lines are joined with no separator and then parsed.
        if (jsonText.empty() && !pathOrTarget.empty())
            for (const std::string& l : TFileUtils::readFileUTF8(pathOrTarget)) jsonText += l;
        const Json doc = Json::parse(jsonText);
        if (!doc.is_object()) throw std::runtime_error("no JSON object");
        workout.ratioExercise = true;
        workout.exerciseLevel = TExerciseLevel::ALL;
        workout.exerciseType = TExerciseType::MISC;
        workout.importedExercise = true;
        workout.sportType = context.sportType;
        if (has(doc, "description")) workout.comment = valueText(doc.at("description"));
        // sportSettings.id is required; it becomes the name that later gets the prefix and date.
        workout.name = text(member(doc, "sportSettings"), "id");
        // bpmErg is set before the steps are read because readLeg depends on it.
        workout.bpmErg = has(doc, "target") && valueText(doc.at("target")) == "HR";
        for (const Json& step : member(doc, "steps")) {
            // A step with reps becomes its own sequence, with that loop count, holding its inner
            // steps. Plain steps after it start a fresh sequence, and consecutive plain steps
            // share one.
            if (has(step, "reps")) {
                auto* seq = new TSequence();
                workout.sequenceList.add(seq);
                seq->loops = core::strToInt(valueText(step.at("reps")));
                for (const Json& inner : member(step, "steps")) readLeg(workout, *seq, inner, context, highest);
                newSequence = true;
            } else {
                if (newSequence) {
                    workout.sequenceList.add(new TSequence());
                    newSequence = false;
                }
                readLeg(workout, *workout.sequenceList[workout.sequenceList.count() - 1], step, context, highest);
            }
        }
    } catch (const std::exception& e) {
        // Every failure only logs and returns -1, with no message to the user; sequences and legs
        // already added stay in the workout.
        mlog::info("json-parsing not possible: " + std::string(e.what()));
        return -1;
    }
    selectEditorMaxRatio(workout, highest);
    // The name becomes the prefix, the import date as yyyy-mm-dd, a blank, then the id.
    workout.name = prefix + core::formatDateTime("yyyy-mm-dd", context.importExerciseDate, core::fileFormatSettings()) +
                   " " + workout.name;
    // The filename is built from the final name made safe for file names, inside the exercise
    // directory.
    workout.filename = context.fileNameFor(TStringUtils::getStringForFilename(workout.name) + ".pdzx");
    return 0;
}
