// The registration point of the readers reached through the workout reader table: the
// ZWO reader and the platform JSON readers. An entry left empty makes the dispatch log
// "no reader: " and the reader's name.

#include "model/WorkoutImport.h"
#include "model/WorkoutReaders.h"

namespace {

TWorkoutReadContext readContext(const TWorkoutImportContext& context) {
    TWorkoutReadContext read;
    read.myExerciseDirectory = context.myExerciseDirectory;
    if (!context.sportType.empty()) read.sportType = context.sportType;
    return read;
}

// The reader's answer as the dispatch takes it: its errors shown when asked for, the
// editor's maximum from its highest target.
int finish(TExercise& workout, const TWorkoutReadResult& read, bool showMessages,
           const TWorkoutImportContext& context) {
    if (showMessages)
        for (const std::string& message : read.messages) context.error(message);
    if (read.result >= 0) selectEditorMaxRatio(workout, read.highestLevel);
    return read.result;
}

using JsonReader = TWorkoutReadResult (*)(TExercise&, const std::string&, const std::string&, const TRider*,
                                          const TWorkoutReadContext&);

TWorkoutReaderTable::PlatformJson platform(JsonReader reader) {
    return [reader](TExercise& workout, const std::string& targetName, const std::string& jsonText, TRider* rider,
                    std::int32_t, const TWorkoutImportContext& context) {
        return finish(workout, reader(workout, targetName, jsonText, rider, readContext(context)), true, context);
    };
}

}  // namespace

void registerWorkoutReaders(TWorkoutReaderTable& table) {
    // ---- ZWO
    table.importZwo = [](TExercise& workout, const std::string& path, const std::vector<std::string>& lines,
                         bool steadyWarmUpCoolDown, bool showMessages, std::int32_t, std::int32_t threshold,
                         const TWorkoutImportContext& context) {
        TZwoReadOptions options;
        options.flattenWarmupCooldown = steadyWarmUpCoolDown;
        options.thresholdValue = threshold;
        return finish(workout, importZwoWorkout(workout, path, lines, options, readContext(context)), showMessages,
                      context);
    };
    // ---- Platform JSON
    table.importGarminJson = platform(&importGarminJson);
    table.importHumangoJson = platform(&importHumangoJson);
    table.importFinalSurgeJson = platform(&importFinalSurgeJson);
    table.importTrainerDayJson = platform(&importTrainerDayJson);
    table.importXertJson = platform(&importXertJson);
}
