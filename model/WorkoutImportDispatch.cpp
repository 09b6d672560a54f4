// Recognising a workout file and handing it to its reader.

#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutImportAs.h"
#include "model/WorkoutImportText.h"

namespace {

using workoutimport::lowerAscii;

// A run of blanks or TABs between two words becomes one blank; blanks at either end stay.
std::string joinWordGaps(const std::string& line) {
    // Leading blanks and TABs are copied, each inner run becomes one blank and a trailing run is
    // kept; "  MINUTES \t WATTS " becomes "  MINUTES WATTS ".
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) out.push_back(line[i++]);
    while (i < line.size()) {
        if (line[i] != ' ' && line[i] != '\t') {
            out.push_back(line[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
        if (j < line.size())
            out.push_back(' ');
        else
            out.append(line, i, j - i);
        i = j;
    }
    return out;
}

// Asks TStringUtils::listContainsKey for "MINUTES" followed by the unit, once with a blank and
// once with a TAB between them.
bool hasHeaderLine(const std::vector<std::string>& normalised, const std::string& unit) {
    return TStringUtils::listContainsKey(normalised, "MINUTES " + unit) ||
           TStringUtils::listContainsKey(normalised, "MINUTES\t" + unit);
}

// The translated text, the path and a separator text are joined with '|' before going to
// context.error.
std::string cantOpen(const std::string& path) {
    return translation::get(2589, "Can´t open the file") + "|" + path + "|" + translation::get(2590, ":");
}

using PlatformReader = TWorkoutReaderTable::PlatformJson;

// An empty table entry is logged and counts as a failed read (-1); platform readers always get
// count 0 here.
int callPlatform(const PlatformReader& reader, const std::string& name, TExercise& workout,
                 const std::string& targetName, const std::string& jsonText, TRider* rider,
                 const TWorkoutImportContext& context) {
    if (!reader) {
        mlog::info("no reader: " + name);
        return -1;
    }
    return reader(workout, targetName, jsonText, rider, 0, context);
}

// The target name comes from the JSON path, or from resultName when one is given; the rider is
// rider1 when set, else rider2.
int importJson(TExercise& workout, const std::string& path, const std::string& resultName,
               const TWorkoutImportHost& host, const TWorkoutImportContext& context) {
    const TWorkoutReaderTable& readers = host.readers ? *host.readers : workoutReaderTable();
    const std::string targetName =
        resultName.empty() ? jsonTargetName(path, context) : context.fileNameFor(resultName);
    TRider* rider = host.rider1 ? host.rider1 : host.rider2;
    const std::string lowPath = lowerAscii(path);

    // A read failure is only logged: the readers below then get empty lines and empty text, and
    // each decides for itself.
    std::vector<std::string> lines;
    std::string jsonText;
    try {
        lines = TFileUtils::readFileUTF8(path);
    } catch (const std::exception& e) {
        mlog::error("import: readFileUTF8 not possible: " + std::string(e.what()));
    }
    // The lines are joined without separators, so the line breaks are dropped from the JSON text.
    for (const std::string& l : lines) jsonText += l;

    struct Keyword {
        const char* word;
        const char* readerName;
        const PlatformReader* reader;
    };
    // The first keyword found in the lower-case path wins, so table order matters:
    // ".../garmin_trainingpeaks.json" goes to Garmin. TrainingPeaks and Intervals have no table
    // entry and are handled by name.
    const Keyword platforms[] = {{"garmin", "importGarminJson", &readers.importGarminJson},
                                 {"humango", "importHumangoJson", &readers.importHumangoJson},
                                 {"trainingpeaks", nullptr, nullptr},
                                 {"intervals", nullptr, nullptr},
                                 {"finalsurge", "importFinalSurgeJson", &readers.importFinalSurgeJson},
                                 {"trainerday", "importTrainerDayJson", &readers.importTrainerDayJson},
                                 {"xert", "importXertJson", &readers.importXertJson}};
    for (const Keyword& k : platforms) {
        if (lowPath.find(k.word) == std::string::npos) continue;
        const std::string word = k.word;
        // Intervals needs no rider, so it is tested before the rider check.
        if (word == "intervals") return importIntervalsJson(workout, targetName, "IT", jsonText, context);
        if (!rider) {
            context.error(cantOpen(path) + "|no Rider selected");
            return -1;
        }
        // TrainingPeaks gets the separate lines, not the joined text.
        if (word == "trainingpeaks")
            return importTrainingPeaksJson(workout, targetName, "TP", lines, false, true, 0, rider, context);
        // A keyword match returns the reader's result directly, with no fallback to other readers
        // and no error message from here.
        return callPlatform(*k.reader, k.readerName, workout, targetName, jsonText, rider, context);
    }

    // No keyword: try the readers in turn.
    int result = -1;
    mlog::info("Try TP-JSON");
    if (!rider)
        mlog::info("need Rider for TrainingPeaks-JSON");
    else
        result = importTrainingPeaksJson(workout, path, "TP_", {}, false, true, 0, rider, context);
    if (result < 0) {
        mlog::info("Try Intervals-JSON");
        result = importIntervalsJson(workout, targetName, "IT", jsonText, context);
    }
    // The chain stops at the first result of 0 or more; without a rider every step is only logged
    // and skipped.
    struct ChainStep {
        const char* tryLine;
        const char* needLine;
        const char* readerName;
        const PlatformReader* reader;
    };
    const ChainStep chain[] = {
        {"Try Garmin-JSON", "need Rider for Garmin-JSON", "importGarminJson", &readers.importGarminJson},
        {"Try Humango-JSON", "need Rider for Humango-JSON", "importHumangoJson", &readers.importHumangoJson},
        {"Try FinalSurge-JSON", "need Rider for FinalSurge-JSON", "importFinalSurgeJson",
         &readers.importFinalSurgeJson},
        {"Try TrainerDay-JSON", "need Rider for TrainerDay-JSON", "importTrainerDayJson",
         &readers.importTrainerDayJson},
        {"Try XERT-JSON", "need Rider for XERT-JSON", "importXertJson", &readers.importXertJson}};
    for (const ChainStep& step : chain) {
        if (result >= 0) break;
        mlog::info(step.tryLine);
        if (!rider) {
            mlog::info(step.needLine);
            continue;
        }
        result = callPlatform(*step.reader, step.readerName, workout, targetName, jsonText, rider, context);
    }
    // Only this keyword-less path reports an unknown JSON format to the user.
    if (result < 0)
        context.error(translation::get(2253, "Can´t find a known and importable JSON-Format (TrainingPeaks, "
                                             "Intervals, FinalSurge, Garmin, Humango, TrainerDay, XERT):") +
                      "|" + path);
    else
        mlog::info("JSON successfully imported");
    return result;
}

}  // namespace

// UNKNOWN leaves the switch and falls to "unknown", which is also returned for any value outside
// the enum.
std::string workoutFileKindStr(TWorkoutFileKind kind) {
    switch (kind) {
        case TWorkoutFileKind::JSON: return "JSON";
        case TWorkoutFileKind::ERG: return "ERG";
        case TWorkoutFileKind::MRC: return "MRC";
        case TWorkoutFileKind::ZWO: return "ZWO";
        case TWorkoutFileKind::UNKNOWN_COURSE: return "unknown course file";
        case TWorkoutFileKind::UNREADABLE: return "unreadable";
        case TWorkoutFileKind::UNKNOWN: break;
    }
    return "unknown";
}

// Only the last five characters count, in any case: "a.JSON" matches, "a.json.bak" does not.
bool isJsonWorkoutPath(const std::string& path) {
    const std::string low = lowerAscii(path);
    return low.size() >= 5 && low.compare(low.size() - 5, 5, ".json") == 0;
}

// The first ".json" anywhere in the name is replaced: "Plan.JSON" gives "Plan.pdzx", and
// "a.json.json" gives "a.pdzx.json".
std::string jsonTargetName(const std::string& path, const TWorkoutImportContext& context) {
    std::string name = TFileUtils::removePath(path);
    const std::size_t pos = lowerAscii(name).find(".json");
    if (pos != std::string::npos) name.replace(pos, 5, ".pdzx");
    return context.fileNameFor(name);
}

// ERG or MRC needs "[COURSE HEADER]" in the first line and a MINUTES header line, with WATTS
// tested before PERCENT; a course file without one of these can still count as ZWO before falling
// back to UNKNOWN_COURSE.
TWorkoutFileKind detectWorkoutFileKind(const std::vector<std::string>& lines) {
    if (!lines.empty() && lines.front().find("[COURSE HEADER]") != std::string::npos) {
        std::vector<std::string> normalised;
        normalised.reserve(lines.size());
        for (const std::string& l : lines) normalised.push_back(joinWordGaps(l));
        if (hasHeaderLine(normalised, "WATTS")) return TWorkoutFileKind::ERG;
        if (hasHeaderLine(normalised, "PERCENT")) return TWorkoutFileKind::MRC;
    }
    if (TStringUtils::listContainsString(lines, "<workout_file>") ||
        TStringUtils::listContainsString(lines, "<workout_file "))
        return TWorkoutFileKind::ZWO;
    if (!lines.empty() && lines.front().find("[COURSE HEADER]") != std::string::npos)
        return TWorkoutFileKind::UNKNOWN_COURSE;
    return TWorkoutFileKind::UNKNOWN;
}

TWorkoutImportOutcome importWorkoutFileInto(const std::string& fileName, const TWorkoutImportHost& host,
                                            const TWorkoutImportContext& context) {
    // An empty result name makes a JSON target take its name from the file's path.
    return importWorkoutFileAs(fileName, {}, host, context);
}

TWorkoutImportOutcome importWorkoutFileAs(const std::string& fileName, const std::string& resultName,
                                          const TWorkoutImportHost& host, const TWorkoutImportContext& context) {
    TWorkoutImportOutcome outcome;
    // JSON is recognised by extension before any reading, so readerRan is set even when the file
    // later cannot be read; the workout is shown only on 0, and the media selector is offered on
    // any result of 0 or more.
    if (isJsonWorkoutPath(fileName)) {
        outcome.kind = TWorkoutFileKind::JSON;
        outcome.readerRan = true;
        TExercise& workout = host.newExercise();
        outcome.result = importJson(workout, fileName, resultName, host, context);
        if (outcome.result == 0 && host.showWorkout) host.showWorkout(workout);
        if (outcome.result >= 0 && host.offerMediaSelector) host.offerMediaSelector();
        return outcome;
    }
    // An unreadable file leaves result -1 and readerRan false, and no new workout is created.
    std::vector<std::string> lines;
    try {
        lines = TFileUtils::readFileUTF8(fileName);
    } catch (const std::exception& e) {
        mlog::info("import: readFileUTF8 not possible: " + std::string(e.what()));
        context.error(cantOpen(fileName) + "|" + e.what());
        outcome.kind = TWorkoutFileKind::UNREADABLE;
        return outcome;
    }
    mlog::info("Import: " + fileName);
    outcome.kind = detectWorkoutFileKind(lines);
    switch (outcome.kind) {
        case TWorkoutFileKind::ERG:
        case TWorkoutFileKind::MRC: {
            // newExercise is called only for kinds that have a reader, so an unknown file leaves
            // the current workout in place.
            TExercise& workout = host.newExercise();
            outcome.readerRan = true;
            outcome.result = importErgMrc(workout, fileName, lines, outcome.kind == TWorkoutFileKind::MRC, context);
            if (outcome.result == 0 && host.showWorkout) host.showWorkout(workout);
            // ERG and MRC offer the media selector whatever the result, unlike JSON and ZWO.
            if (host.offerMediaSelector) host.offerMediaSelector();
            break;
        }
        case TWorkoutFileKind::ZWO: {
            const TWorkoutReaderTable& readers = host.readers ? *host.readers : workoutReaderTable();
            TExercise& workout = host.newExercise();
            outcome.readerRan = true;
            // The current workout has already been replaced when the ZWO reader is missing; the
            // result is -1.
            if (!readers.importZwo) {
                mlog::info("no reader: importZwo");
                outcome.result = -1;
            } else {
                outcome.result = readers.importZwo(workout, fileName, lines, false, true, 0, host.zwoThreshold, context);
            }
            if (outcome.result == 0 && host.showWorkout) host.showWorkout(workout);
            if (outcome.result >= 0 && host.offerMediaSelector) host.offerMediaSelector();
            break;
        }
        // UNKNOWN and UNKNOWN_COURSE run no reader: the user gets an error, the result stays -1
        // and readerRan stays false.
        default:
            context.error(translation::get(2099, "Unknown Import-Format in") + " " + fileName);
            break;
    }
    return outcome;
}

const TWorkoutReaderTable& workoutReaderTable() {
    // The table is built once, on the first call, through a function-local static whose
    // initialisation C++ makes thread-safe; a host can pass its own table in host.readers instead.
    static const TWorkoutReaderTable table = [] {
        TWorkoutReaderTable t;
        registerWorkoutReaders(t);
        return t;
    }();
    return table;
}
