/*
 * Writes and reads the one-line form of a workout position: the current and next leg, sequence and
 * loop numbers, then eight durations. getWorkoutInfoLine emits "I|" followed by fourteen values,
 * fifteen fields in all. parseWorkoutInfoLine reads that line back, or an older line of fourteen
 * fields that lacks the real leg time.
 */
#include "ride/WorkoutInfo.h"

#include <vector>

#include "core/Numbers.h"
#include "core/StringUtilsText.h"

std::string TWorkoutInfo::getWorkoutInfoLine(const TFormatSettings& myFormatSettings) const {
    // Durations go through the format settings, so the decimal separator matches what
    // core::strToFloat expects when the line is parsed.
    const auto num = [&myFormatSettings](double value) { return core::floatToStr(value, myFormatSettings); };
    std::string line = "I|";
    line += std::to_string(curLegNr) + "|" + std::to_string(curSeqNr) + "|" + std::to_string(curLoopNr) + "|";
    line +=
        std::to_string(nextLegNr) + "|" + std::to_string(nextSeqNr) + "|" + std::to_string(nextLoopNr) + "|";
    line += num(legDurationGone) + "|" + num(legDurationGoneReal) + "|" + num(legDurationRest) + "|";
    line += num(legDuration) + "|" + num(exerciseDurationGonePlanned) + "|" + num(exerciseDurationReal) + "|";
    line += num(exerciseDurationGoneReal) + "|" + num(exerciseDurationRest);
    return line;
}

void TWorkoutInfo::parseWorkoutInfoLine(const std::string& line, const TFormatSettings& myFormatSettings) {
    const std::vector<std::string> fields = TStringUtils::getTStringList(line, '|');
    // Field 0 is the tag and is not checked. Fewer than 14 fields cannot hold the six numbers and
    // seven durations.
    if (fields.size() < 14) {
        throw EConvertError("Workout position line has " + std::to_string(fields.size()) +
                            " fields: " + line);
    }
    const auto num = [&](std::size_t pos) { return core::strToFloat(fields[pos], myFormatSettings); };
    curLegNr = core::strToInt(fields[1]);
    curSeqNr = core::strToInt(fields[2]);
    curLoopNr = core::strToInt(fields[3]);
    nextLegNr = core::strToInt(fields[4]);
    nextSeqNr = core::strToInt(fields[5]);
    nextLoopNr = core::strToInt(fields[6]);
    // With exactly 14 fields the older form is read, and the real leg time copies legDurationGone.
    // With more than 15 fields the extra ones are ignored.
    if (fields.size() == 14) {
        legDurationGone = num(7);
        legDurationGoneReal = legDurationGone;
        legDurationRest = num(8);
        legDuration = num(9);
        exerciseDurationGonePlanned = num(10);
        exerciseDurationReal = num(11);
        exerciseDurationGoneReal = num(12);
        exerciseDurationRest = num(13);
    } else {
        legDurationGone = num(7);
        legDurationGoneReal = num(8);
        legDurationRest = num(9);
        legDuration = num(10);
        exerciseDurationGonePlanned = num(11);
        exerciseDurationReal = num(12);
        exerciseDurationGoneReal = num(13);
        exerciseDurationRest = num(14);
    }
    // A small negative rest such as -0.3 becomes 0; a rest of -0.5 or less is kept.
    if (legDurationRest > -0.5 && legDurationRest < 0) legDurationRest = 0;
}
