// ERG (watts) and MRC (per cent of FTP) text files.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutImportText.h"

namespace {

using workoutimport::startsTextCI;
using workoutimport::trimmed;

// The text after the first '=', trimmed; a line without '=' comes back whole and trimmed, so "FTP
// = 250" gives "250".
std::string afterEquals(const std::string& line) {
    const std::size_t pos = line.find('=');
    return trimmed(pos == std::string::npos ? std::string_view(line) : std::string_view(line).substr(pos + 1));
}

// One time mark of the data section: minutes from the start and the value at that mark, watts for
// ERG or per cent for MRC.
struct DataPoint {
    double minutes = 0;
    std::int32_t value = 0;
};

// Minutes up to the first blank (or TAB when there is no blank), then the value.
DataPoint readPoint(const std::string& line) {
    std::size_t sep = line.find(' ');
    if (sep == std::string::npos) sep = line.find('\t');
    if (sep == std::string::npos) throw EConvertError("'" + line + "' is not a valid data line");
    const TFormatSettings fs = core::fileFormatSettings();
    DataPoint p;
    p.minutes = core::strToFloat(line.substr(0, sep), fs);
    // The value text starts at the separator and is trimmed, so extra blanks or TABs between the
    // two columns are allowed.
    const std::string valueText = trimmed(std::string_view(line).substr(sep));
    // The value is rounded to a whole number before it is stored.
    p.value = core::roundHalfEvenInt(core::strToFloat(valueText, fs));
    return p;
}

// Either section marker ends the course data; both are matched at the start of the line with
// letter case ignored.
bool endsData(const std::string& line) {
    return startsTextCI(line, "[END COURSE DATA]") || startsTextCI(line, "[COURSE TEXT]");
}

std::string supportRequest() {
    return translation::get(2267,
                            "If the file is correct, please send it to support@pedalzon.com so that we can fix the "
                            "import. Thank you for your support!");
}

}  // namespace

int importErgMrc(TExercise& workout, const std::string& path, const std::vector<std::string>& lines, bool percent,
                 const TWorkoutImportContext& context) {
    mlog::info(percent ? "import: MRC" : "import: ERG");
    // The single sequence that takes every leg of the file is added before any line is read, so it
    // stays in the workout even when the import fails later.
    auto* seq = new TSequence();
    seq->loops = 1;
    workout.sequenceList.add(seq);
    // MRC values are per cent of FTP, so the workout is marked as ratio-based; ERG values stay in
    // watts.
    workout.ratioExercise = percent;
    workout.exerciseLevel = TExerciseLevel::ALL;
    workout.exerciseType = TExerciseType::MISC;
    workout.importedExercise = true;
    workout.name.clear();
    workout.comment.clear();
    // The filename is the input's name with its directory removed and ".pdzx" appended, placed in
    // the exercise directory.
    if (!path.empty()) workout.filename = context.fileNameFor(TFileUtils::removePath(path) + ".pdzx");
    workout.sportType = context.sportType;

    // Header.
    std::int32_t ftp = -1;
    std::size_t dataStart = lines.size() + 1;
    bool inDescription = false;
    bool hasData = false;
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (startsTextCI(line, "DESCRIPTION")) {
                const std::size_t pos = line.find('=');
                // Without '=' the whole trimmed line, keyword included, becomes the description.
                // Lines after it that match no key are continuation lines until another key is
                // seen.
                workout.description = pos == std::string::npos ? trimmed(line) : afterEquals(line);
                inDescription = true;
            } else if (startsTextCI(line, "FILE NAME")) {
                workout.name = afterEquals(line);
                inDescription = false;
            } else if (startsTextCI(line, "FTP")) {
                ftp = core::roundHalfEvenInt(core::strToFloat(afterEquals(line), core::fileFormatSettings()));
                inDescription = false;
            } else if (startsTextCI(line, "[COURSE DATA]")) {
                dataStart = i + 1;
                hasData = true;
                // Reading stops at the first data marker, so header lines after it are never
                // looked at.
                break;
            } else if (inDescription) {
                // Continuation lines are joined with '|' after a leading " / " is removed: "Ride"
                // followed by " / easy" gives "Ride|easy".
                workout.description += "|" + (line.rfind(" / ", 0) == 0 ? line.substr(3) : line);
            }
        }
    } catch (const std::exception& e) {
        // A failed FTP conversion ends the import here with the error message and -1, before any
        // leg is built.
        context.error(translation::get(2094, "Error in file") + " " + path + ": " +
                      translation::get(2226, "can´t convert ERG/MRC/ZWO-Data") + ": " + e.what() + "|" +
                      supportRequest());
        return -1;
    }
    // A file without the data marker is not taken as ERG or MRC at all.
    if (!hasData) {
        context.error(translation::get(2099, "Unknown Import-Format in") + " " + path);
        return -1;
    }

    std::int32_t total = 0;
    std::int32_t highest = 0;
    bool failed = false;
    // One leg from the running total to `endPoint`, from `startValue` to its value.
    const auto addLeg = [&](std::int32_t startValue, const DataPoint& endPoint, const std::string& endLine) {
        // The end mark is converted to whole seconds. Each leg starts where the previous one ended
        // (total), so the start point's own minutes are not used: points 0/100 and 5/100 give end
        // 300 and duration 300.
        const std::int32_t end = core::roundHalfEvenInt(endPoint.minutes * 60);
        const std::int32_t duration = end - total;
        // A mark that goes back before the running total is rejected, and this ends the whole
        // import.
        if (duration < 0)
            throw EConvertError("minutes " + trimmed(endLine) + " before the running total of " +
                                std::to_string(total) + " s");
        auto leg = std::make_unique<TLeg>();
        leg->levelRatio = startValue;
        // -1 marks a steady leg; a different end value makes the leg a ramp, for example 200 to
        // 150.
        leg->levelRatioEnd = endPoint.value != startValue ? endPoint.value : -1;
        leg->levelRatio5s = -1;
        leg->levelRatio1m = -1;
        leg->rpm = 0;
        leg->bpmMin = 0;
        leg->bpmMax = 0;
        leg->duration = duration;
        std::int32_t pct = leg->levelRatio;
        // For ERG the watts are turned into per cent of the header FTP only to pick the level,
        // while levelRatio keeps the watts. For example, 200 W at FTP 250 gives 80 %, which is
        // level M.
        if (!percent) {
            if (ftp == 0) throw std::domain_error("Division by zero (FTP = 0)");
            pct = core::roundHalfEvenInt(static_cast<double>(leg->levelRatio) * 100.0 / ftp);
        }
        setLegLevelFromPercent(*leg, pct);
        // highest is kept in the file's own unit, watts or per cent, and later selects the
        // editor's display maximum.
        highest = std::max(highest, leg->levelRatio);
        if (leg->levelRatioEnd >= 0) highest = std::max(highest, leg->levelRatioEnd);
        // Moving total forward here is what makes the next leg start at this end mark.
        total = end;
        seq->legList.add(leg.release());
    };
    try {
        std::size_t i = dataStart;
        std::optional<std::int32_t> lastValue;
        // Lines are taken two at a time. Each pair becomes one leg that runs from the first
        // point's value to the second point's mark and value.
        for (; i + 1 < lines.size(); i += 2) {
            // If either line of a pair is an end marker, the pairs stop before anything is read
            // from that line.
            if (endsData(lines[i]) || endsData(lines[i + 1])) break;
            const DataPoint first = readPoint(lines[i]);
            const DataPoint second = readPoint(lines[i + 1]);
            addLeg(first.value, second, lines[i + 1]);
            lastValue = second.value;
        }
        // A point left over after the pairs is the file's last time mark: the stretch up to
        // it is the workout's last leg, from the value before it to its own.
        if (i < lines.size() && !endsData(lines[i]) && !trimmed(lines[i]).empty()) {
            const DataPoint last = readPoint(lines[i]);
            // A final mark at or before the running total adds nothing. For example, with pairs
            // ending at 300 s followed by "10 120", this gives a 300 s leg from the last value 100
            // to 120. With no pairs at all, the point's own value is the start.
            if (core::roundHalfEvenInt(last.minutes * 60) > total) addLeg(lastValue.value_or(last.value), last, lines[i]);
        }
    } catch (const std::exception& e) {
        failed = true;
        context.error(translation::get(2094, "Error in file") + " " + path + ": " +
                      translation::get(2226, "can´t convert ERG/MRC/ZWO-Data") + ": " + e.what() + "|" +
                      supportRequest());
    }
    // Any data error returns -1 after the message; legs already added stay in the sequence.
    if (failed) return -1;

    selectEditorMaxRatio(workout, highest);
    // A data section with no usable pair leaves the sequence without legs and is reported as no
    // data found.
    if (workout.sequenceList.count() == 0 || workout.sequenceList[0]->legList.count() == 0) {
        context.error(translation::get(2094, "Error in file") + " " + path + ": " +
                      translation::get(2100, "no ERG/MRC/ZWO-Data found.") + "|" + supportRequest());
        return -1;
    }
    return 0;
}
