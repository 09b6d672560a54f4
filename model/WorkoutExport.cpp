// ZWO and ERG lines of a workout.

#include "model/WorkoutExport.h"

#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/WorkoutImportText.h"

namespace {

// Takes the string by value and returns that copy with every `from` character replaced; the
// exporters use it to turn '|' into ',' and square brackets into parentheses.
std::string replaceChar(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

std::string xml(const std::string& s) { return TStringUtils::replaceSpecialCharactersForXML(s); }

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// The ratio is in hundredths, so 85 is written as 0.85, using the file format settings rather than
// the user's locale.
std::string power(std::int32_t ratio) { return core::floatToStr(ratio / 100.0, core::fileFormatSettings()); }

// The running total in minutes, two decimals, without grouping.
std::string minutesText(float total) {
    // Rounds to four decimals first and then to two, both with core::roundHalfEven; 1.5 minutes
    // gives 15000, then 150, then "1.50", and 1.03 gives 103, where cents "3" is padded to "03".
    const std::int64_t four = core::roundHalfEven(static_cast<double>(total) * 10000.0);
    const std::int64_t two = core::roundHalfEven(static_cast<double>(four) / 100.0);
    const std::string cents = std::to_string(two % 100);
    return std::to_string(two / 100) + "." + (cents.size() < 2 ? "0" + cents : cents);
}

std::vector<std::string> zwoLines(const TExercise& ex) {
    std::vector<std::string> lines;
    lines.push_back("<workout_file>");
    lines.push_back("  <author>" + xml(ex.author) + " via Pedalzon</author>");
    if (ex.code.empty())
        lines.push_back("  <name>" + xml(ex.name) + "</name>");
    else
        lines.push_back("  <name>" + xml(ex.name) + " [CODE:" + xml(ex.code) + "]</name>");
    // The workout comment and description are joined with a comma, and '|' inside them also
    // becomes ','; the element is left out when both are empty.
    std::string description = replaceChar(ex.comment, '|', ',');
    if (!ex.description.empty()) description += "," + replaceChar(ex.description, '|', ',');
    if (!description.empty()) lines.push_back("  <description>" + xml(description) + "</description>");
    // A bike workout always gets "bike"; any other sport type is written in lower case.
    if (ex.isBike())
        lines.push_back("  <sportType>bike</sportType>");
    else
        lines.push_back("  <sportType>" + xml(workoutimport::lowerAscii(ex.sportType)) + "</sportType>");
    lines.push_back("  <tags/>");
    lines.push_back("  <workout>");

    const TLegList legs = ex.getAllLegs();
    for (int i = 0; i < legs.count(); ++i) {
        const TLeg& leg = *legs[i];
        std::string element;
        std::string line;
        // A resistance level of -98 or more marks a resistance leg, written as FreeRide with its
        // level as FlatRoad; otherwise it is a ratio leg, and a negative end ratio means a
        // constant target.
        if (leg.levelResistance >= -98) {
            element = "FreeRide";
            line = "    <FreeRide FlatRoad=" + quoted(std::to_string(leg.levelResistance));
        } else if (leg.levelRatioEnd < 0) {
            element = "SteadyState";
            line = "    <SteadyState Power=" + quoted(power(leg.levelRatio));
        } else {
            // A rising ramp is a Warmup only as the first leg and a falling one a Cooldown only as
            // the last; every other case is a Ramp, including a middle leg or equal start and end
            // ratios.
            if (leg.levelRatioEnd > leg.levelRatio && i == 0)
                element = "Warmup";
            else if (leg.levelRatioEnd < leg.levelRatio && i == legs.count() - 1)
                element = "Cooldown";
            else
                element = "Ramp";
            line = "    <" + element + " PowerLow=" + quoted(power(leg.levelRatio)) +
                   " PowerHigh=" + quoted(power(leg.levelRatioEnd));
        }
        line += " Duration=" + quoted(std::to_string(leg.duration));
        // Cadence is written only for a positive rpm.
        if (leg.rpm > 0) line += " Cadence=" + quoted(std::to_string(leg.rpm));
        // Any set extra target (a ratio of 0 or more, a resistance of -98 or more) puts all four
        // values, set or not, into a "[a/b/c/d]" block after the comment.
        const bool extras = leg.levelRatio5s >= 0 || leg.levelRatio1m >= 0 || leg.levelResistanceAlt1 >= -98 ||
                            leg.levelResistanceAlt2 >= -98;
        // Without a comment or extras the element closes itself; otherwise it holds one textevent
        // at offset 0 and closes with the same element name.
        if (leg.comment.empty() && !extras) {
            lines.push_back(line + "/>");
            continue;
        }
        // Brackets in the comment become parentheses, so the extras block stays the only bracketed
        // part of the message.
        std::string message = xml(replaceChar(replaceChar(leg.comment, '[', '('), ']', ')'));
        if (extras)
            message += "[" + std::to_string(leg.levelRatio5s) + "/" + std::to_string(leg.levelRatio1m) + "/" +
                       std::to_string(leg.levelResistanceAlt1) + "/" + std::to_string(leg.levelResistanceAlt2) + "]";
        lines.push_back(line + ">");
        lines.push_back("      <textevent timeoffset=" + quoted("0") + " message=" + quoted(message) + "/>");
        lines.push_back("    </" + element + ">");
    }
    lines.push_back("  </workout>");
    lines.push_back("</workout_file>");
    return lines;
}

std::vector<std::string> ergLines(const TExercise& ex) {
    // ERG header with English units, and "MINUTES WATTS" as the data columns, so leg levels are
    // written as watts.
    std::vector<std::string> lines{"[COURSE HEADER]", "VERSION = 2", "UNITS = ENGLISH"};
    std::string description = ex.name;
    if (!ex.comment.empty()) description += ", " + replaceChar(ex.comment, '|', ',');
    if (!ex.description.empty()) description += ", " + replaceChar(ex.description, '|', ',');
    lines.push_back("DESCRIPTION = " + description);
    // The workout code goes before the first ".pdzx": "Hill.pdzx" with code "X1" gives "Hill
    // [CODE:X1].pdzx"; a name without ".pdzx" keeps no code.
    std::string fileName = TFileUtils::removePath(ex.filename);
    if (!ex.code.empty()) {
        const std::size_t pos = fileName.find(".pdzx");
        if (pos != std::string::npos) fileName.replace(pos, 5, " [CODE:" + ex.code + "].pdzx");
    }
    lines.push_back("FILE NAME = " + fileName);
    lines.push_back("MINUTES WATTS");
    lines.push_back("[END COURSE HEADER]");
    lines.push_back("[COURSE DATA]");
    // Each leg adds a start point and an end point at the running total in minutes; a 300 s leg at
    // 200 followed by a 60 s ramp from 200 to 250 gives 0.00/200, 5.00/200, 5.00/200, 6.00/250.
    float total = 0;
    for (const TLeg* leg : ex.getAllLegs()) {
        lines.push_back(minutesText(total) + "\t" + std::to_string(leg->levelRatio));
        total = static_cast<float>(total + leg->duration / 60.0);
        lines.push_back(minutesText(total) + "\t" +
                        std::to_string(leg->levelRatioEnd < 0 ? leg->levelRatio : leg->levelRatioEnd));
    }
    lines.push_back("[END COURSE DATA]");
    return lines;
}

}  // namespace

// Ratio workouts become ZWO and all others ERG; exportFileName relies on this choice through the
// first line.
std::vector<std::string> getExportLines(const TExercise& workout) {
    return workout.isRatioExercise() ? zwoLines(workout) : ergLines(workout);
}

std::string exportFileName(const TExercise& workout, const std::vector<std::string>& lines) {
    std::string name = TFileUtils::removePath(workout.filename);
    const std::size_t pos = name.find(".pdzx");
    if (pos == std::string::npos) return name;
    // ergLines always starts with "[COURSE HEADER]" and zwoLines with "<workout_file>", so the
    // first line picks the extension; empty lines give ".zwo".
    const bool erg = !lines.empty() && lines.front().find("[COURSE HEADER]") != std::string::npos;
    name.replace(pos, 5, erg ? ".erg" : ".zwo");
    return name;
}
