#pragma once
// Workout files of other programs: levels of imported legs, the display maximum, the
// ERG/MRC, TrainingPeaks and Intervals readers, the recognition of a file's kind and
// the dispatch to the readers. No UI: what the user must see goes through the context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"

class TExercise;
class TLeg;
class TRider;

// ---- Levels and display maximum

// Level of an imported leg by its target in per cent of threshold.
void setLegLevelFromPercent(TLeg& leg, std::int32_t percent);
// Level of a slope leg by its slope in whole per cent.
void setLegLevelFromSlope(TLeg& leg, std::int32_t slope);

// The editor's maximum-ratio entries, in order.
const std::vector<std::int32_t>& editorMaxRatioEntries();
// Sets maxLevelRatioDisplay to the first entry above highest; returns that entry's
// index, or -1 when none is above (then nothing changes).
int selectEditorMaxRatio(TExercise& workout, std::int32_t highest);

// ---- What the readers need from their caller

// One listed planned workout of a training platform (the downloads' lists of every format).
struct TTrainingPeaksExercise {
    std::string id;
    std::string description;
    std::string title;
    std::string workoutType;
    std::string level;
    std::string zwo;
    std::string workoutKey;
    TDateTime workoutDay = 0;        // -1: no date
    TDateTime lastModifiedDate = 0;  // 0: unknown
    double duration = 0;             // seconds; -1 or 0: unknown
    bool completed = false;
    bool selected = false;
    std::int32_t userType = -1;
    std::int32_t indoor = -1;
    std::int32_t hasSteps = -1;
    std::int32_t score = -1;
};

struct TWorkoutImportContext {
    // The own-workouts folder (a real path); imported workouts get their file name there.
    std::string myExerciseDirectory;
    // Planned date of the last planned-workout download (0: none yet).
    TDateTime importExerciseDate = 0;
    // The thresholds the window holds for rider 1 and 2 (below 1: unknown).
    std::int32_t ftp1 = -1;
    std::int32_t ftp2 = -1;
    // The active rider's sport type, given to every imported workout.
    std::string sportType;
    // A bulk import of planned workouts keeps the names as read.
    bool inTrainingPeaksBulk = false;
    // Platform id of the workout being downloaded (empty: none) and the listed TrainingPeaks
    // entries (null: not listed); a read TrainingPeaks workout without a description takes
    // the one of its entry.
    std::string lastWorkoutImportID;
    std::shared_ptr<const std::vector<TTrainingPeaksExercise>> tpEntryList;
    // An error the user must see (already translated).
    std::function<void(const std::string& text)> showError;

    void error(const std::string& text) const;
    // The folder plus a name part without separator.
    std::string fileNameFor(const std::string& namePart) const;
};

// ---- Readers

// ERG (watts) or MRC (percent) lines into the workout, which must be new and empty.
// Returns 0 when legs were read without an error, -1 otherwise (the error was shown).
int importErgMrc(TExercise& workout, const std::string& path, const std::vector<std::string>& lines, bool percent,
                 const TWorkoutImportContext& context);

// TrainingPeaks structured-workout JSON. Result 0, -1, or -2 in the probe (count -2).
int importTrainingPeaksJson(TExercise& workout, const std::string& pathOrTarget, const std::string& prefix,
                            std::vector<std::string> lines, bool steadyWarmUpCoolDown, bool showMessages,
                            std::int32_t count, TRider* rider, const TWorkoutImportContext& context);

// Intervals workout JSON. Result 0 or -1 (errors are only logged).
int importIntervalsJson(TExercise& workout, const std::string& pathOrTarget, const std::string& prefix,
                        std::string jsonText, const TWorkoutImportContext& context);

// ---- Readers of the other formats, reached through a table

struct TWorkoutReaderTable {
    // workout, source path, lines, steady warm-up/cool-down, show messages, count, threshold.
    using Zwo = std::function<int(TExercise& workout, const std::string& path, const std::vector<std::string>& lines,
                                  bool steadyWarmUpCoolDown, bool showMessages, std::int32_t count,
                                  std::int32_t threshold, const TWorkoutImportContext& context)>;
    // workout, targetName, JSON text, rider, count.
    using PlatformJson = std::function<int(TExercise& workout, const std::string& targetName,
                                           const std::string& jsonText, TRider* rider, std::int32_t count,
                                           const TWorkoutImportContext& context)>;
    Zwo importZwo;
    PlatformJson importGarminJson;
    PlatformJson importHumangoJson;
    PlatformJson importFinalSurgeJson;
    PlatformJson importTrainerDayJson;
    PlatformJson importXertJson;
};

// The readers known to this build (an empty entry: not built in).
const TWorkoutReaderTable& workoutReaderTable();
// Where the readers are registered; called once by workoutReaderTable().
void registerWorkoutReaders(TWorkoutReaderTable& table);

// ---- Recognising a file and handing it to its reader

enum class TWorkoutFileKind { JSON, ERG, MRC, ZWO, UNKNOWN_COURSE, UNKNOWN, UNREADABLE };
std::string workoutFileKindStr(TWorkoutFileKind kind);

// The kind of a text file from its lines (not JSON: see isJsonWorkoutPath).
TWorkoutFileKind detectWorkoutFileKind(const std::vector<std::string>& lines);
bool isJsonWorkoutPath(const std::string& path);
// The own-workouts folder plus the file's name with its first ".json" (any case) made ".pdzx".
std::string jsonTargetName(const std::string& path, const TWorkoutImportContext& context);

struct TWorkoutImportHost {
    // Replaces the current workout by a new, empty one and returns it.
    std::function<TExercise&()> newExercise;
    std::function<void()> offerMediaSelector;
    // Shows a workout its reader imported (result 0).
    std::function<void(TExercise& workout)> showWorkout;
    // The riders the platform readers use; either may be empty.
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
    // Threshold value for ZWO (rider check boxes applied); 360 without one.
    std::int32_t zwoThreshold = 360;
    const TWorkoutReaderTable* readers = nullptr;
};

struct TWorkoutImportOutcome {
    TWorkoutFileKind kind = TWorkoutFileKind::UNKNOWN;
    // The reader's result; -1 when no reader ran or it failed.
    int result = -1;
    // The file's lines could be read (text files) and a reader was called.
    bool readerRan = false;
};

// Recognises one file and hands it to its reader; errors go to the context.
TWorkoutImportOutcome importWorkoutFileInto(const std::string& fileName, const TWorkoutImportHost& host,
                                            const TWorkoutImportContext& context);
