#pragma once
// Readers of outside workout formats (ZWO and the JSON of several training
// platforms) into the workout model. Each reader fills a workout that the
// caller created empty and answers the result, the highest target and the
// failure to report; the window adds the run-state reset, the messages, the
// code link and the editor refresh. No reader writes the workout file: it
// sets `filename` and the caller saves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"

class TExercise;
class TLeg;
class TRider;

// What a reader answers.
struct TWorkoutReadResult {
    // -1 not read (the caller discards the workout), 0 read.
    std::int32_t result = -1;
    // The highest target seen (per cent or watts): input of the editor's maximum choice.
    std::int32_t highestLevel = 0;
    // Text id of the failure (2099 exception path, 2094 no data, 2254/2688/2689
    // unsupported type, 2673 no structure ...); 0 for a silent failure or success.
    std::int32_t failureId = 0;
    // Errors to queue in this order when the caller shows messages (a reader
    // may report a skipped block and still read the workout).
    std::vector<std::string> messages;
};

// Settings a reader takes from the window.
struct TWorkoutReadContext {
    // The own-workouts folder (eConfigMyExerciseDirectory); results are named inside it.
    std::string myExerciseDirectory;
    // The active rider's sport type (setExerciseSportFromRider); none: left unchanged.
    std::optional<std::string> sportType;
    // The support address that ends the ZWO failure texts; empty: nothing after "to".
    std::string supportAddress;
    // The moment whose rider data serve the conversions; 0: the clock's now.
    TDateTime now = 0;
};

// Levels from per cent and slope: setLegLevelFromPercent, setLegLevelFromSlope.
#include "model/WorkoutImport.h"

// The sport of the active rider: rider 1 alone, rider 2 alone, or with both
// rider 1 when its box is ticked, else rider 2; none without a rider.
std::optional<std::string> exerciseSportFromRiders(const TRider* rider1, const TRider* rider2,
                                                   bool rider1Checked);

// True when `filename` is the own-workouts folder followed by exactly one name
// part (no "/", "\", "..", NUL or control character). Logs one line otherwise.
bool isValidImportTarget(const std::string& filename, const std::string& myExerciseDirectory);

// ---- ZWO -------------------------------------------------------------------------
struct TZwoReadOptions {
    bool flattenWarmupCooldown = false;
    // Seconds per kilometre at 100 % for the run-pace conversion (rider's FTP, else 360).
    std::int32_t thresholdValue = 360;
};

// Reads a ZWO workout: from the file at `path` when it is not empty (then
// `lines` only serve the log), else from `lines`.
TWorkoutReadResult importZwoWorkout(TExercise& exercise, const std::string& path,
                                    const std::vector<std::string>& lines, const TZwoReadOptions& options,
                                    const TWorkoutReadContext& context);

// Names a ZWO workout read from downloaded text: prefix + the import date
// ("YYYY-MM-DD") + " " + the name (unless in a bulk import), and the file the
// own-workouts folder + the file-safe name + ".pdzx". False (and -1 for the
// caller) when the result would lie outside the folder.
bool nameZwoTextWorkout(TExercise& exercise, const std::string& prefix, TDateTime importExerciseDate,
                        bool inTrainingPeaksBulk, const TWorkoutReadContext& context);

// ---- Platform JSON -----------------------------------------------------------------
// `filename` is the result's file name (inside the own-workouts folder), `json`
// the whole text, `rider` the rider whose data serve the conversions (may be none).
TWorkoutReadResult importGarminJson(TExercise& exercise, const std::string& filename, const std::string& json,
                                    const TRider* rider, const TWorkoutReadContext& context);
TWorkoutReadResult importFinalSurgeJson(TExercise& exercise, const std::string& filename,
                                        const std::string& json, const TRider* rider,
                                        const TWorkoutReadContext& context);
TWorkoutReadResult importHumangoJson(TExercise& exercise, const std::string& filename, const std::string& json,
                                     const TRider* rider, const TWorkoutReadContext& context);
TWorkoutReadResult importXertJson(TExercise& exercise, const std::string& filename, const std::string& json,
                                  const TRider* rider, const TWorkoutReadContext& context);
TWorkoutReadResult importTrainerDayJson(TExercise& exercise, const std::string& filename,
                                        const std::string& json, const TRider* rider,
                                        const TWorkoutReadContext& context);
