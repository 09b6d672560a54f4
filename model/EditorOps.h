#pragma once
// Arithmetic of the workout editor's operations on legs and sequences: grid rows of a leg,
// counted durations, inserting, deleting, merging and clearing legs, loops and skip flags,
// choosing, deleting and unlooping sequences, and the bookkeeping of the edit and ride
// positions and the workout totals that goes with every edit. Also the conversion of leg
// targets between per cent of the threshold and absolute values, the ERG/SIM move of a
// leg's inclination, the cadence button labels by sport and the migration of old workouts.
// The window holds the same numbers and copies them in and out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDisplayExerciseList;
class TExercise;
class TLeg;
class TSequence;

namespace editor {

using EditorLog = std::vector<std::string>;

// Edit position, ride position and the durations an edit keeps in step (seconds).
struct EditorPosition {
    std::int32_t editSeqNr = -1;
    std::int32_t editLegNr = -1;
    std::int32_t editLoopNr = -1;
    std::int32_t curSeqNr = -1;
    std::int32_t curLegNr = -1;
    std::int32_t curLoopNr = -1;
    double legDuration = 0;
    double legDurationRest = 0;
    double legDurationGone = 0;
    double legDurationGoneReal = 0;
    double exerciseDurationPlanned = 0;
    double exerciseDurationReal = 0;
    double exerciseDurationRest = 0;
    bool isTargetDistance = false;

    // Adds to the three workout totals.
    void addToTotals(double seconds);
    // The empty workout: no position, all durations 0.
    void reset();
    // Totals and current leg from a workout that has not been ridden (first leg current).
    void startFrom(TExercise& exercise);
};

// The edited sequence and leg, null when the numbers name none.
TSequence* editedSequence(const TExercise& exercise, const EditorPosition& pos);
TLeg* editedLeg(const TExercise& exercise, const EditorPosition& pos);
TSequence* currentSequence(const TExercise& exercise, const EditorPosition& pos);
TLeg* currentLeg(const TExercise& exercise, const EditorPosition& pos);

// ---- Rows and durations

// Grid rows a sequence takes: legs × loops, less one per skip flag with two or more loops.
std::int32_t sequenceRowCount(const TSequence& sequence);
// The leg-grid row (header is row 0) of a leg in a pass; a skipped first leg gives the
// sequence's first shown row; -1 when the sequence index names none.
std::int32_t legGridRow(const TExercise& exercise, int seqIndex, int pass, int legIndex);
// What a leg adds to the workout: its duration once per pass it is ridden.
std::int32_t countedLegDuration(const TSequence& sequence, int legIndex);

// ---- Legs

// Puts a leg after the edited leg (at the end without one); with newSequence, or without
// an edited sequence, into a new sequence "Seq n" after the edited one. The leg becomes the
// edited leg; an empty ride position becomes this leg. Returns the leg.
TLeg* placeNewLeg(TExercise& exercise, EditorPosition& pos, std::unique_ptr<TLeg> leg, bool newSequence);
// A new leg: a copy of the edited leg, or the standard leg; duration below 0 keeps the
// copied one (180 s for a standard leg), cadence below 1 the copied one. Adds its counted
// duration to the totals.
TLeg* newLeg(TExercise& exercise, EditorPosition& pos, bool newSequence, std::int32_t duration, std::int32_t rpm);

struct LegDeleteResult {
    bool deleted = false;
    // The ride stood in the deleted leg (or its sequence) and now stands on a new one.
    bool currentMoved = false;
    bool empty = false;
};
// Deletes the edited leg. An edit position that names no leg deletes nothing.
LegDeleteResult deleteEditedLeg(TExercise& exercise, EditorPosition& pos, EditorLog& log);
// Adds the following leg's duration to the edited leg and deletes it; false (and nothing
// changed) without an edited leg or a following leg.
bool mergeEditedLeg(TExercise& exercise, EditorPosition& pos, EditorLog& log);
// Deletes every sequence and resets the position.
void clearWorkout(TExercise& exercise, EditorPosition& pos);

// ---- Sequences

enum class LoopChange { Plus, Minus, SkipFirst, SkipLast };
// Loops and skip flags of the edited sequence; the skip boxes' states are taken by the
// skip changes and when loops reach 2. Returns the change of the workout's duration, which
// is added to the totals; 0 without an edited sequence.
double changeLoops(TExercise& exercise, EditorPosition& pos, LoopChange change, bool skipFirstBox,
                   bool skipLastBox, EditorLog& log);
// The previous or next sequence becomes the edited one, from its first leg.
void selectSequence(const TExercise& exercise, EditorPosition& pos, bool next);
struct SequenceDeleteResult {
    bool deleted = false;
    bool currentMoved = false;
    bool empty = false;
};
SequenceDeleteResult deleteEditedSequence(TExercise& exercise, EditorPosition& pos, EditorLog& log);
// Writes the edited sequence's passes out as legs; a ride standing in it keeps its leg.
// False when nothing changed.
bool unloopEditedSequence(TExercise& exercise, EditorPosition& pos, EditorLog& log);

// ---- Targets

// levelRatio (and levelRatioEnd when set) of every leg from per cent of the threshold to
// absolute values, or back. False and nothing changed with a threshold of 0 or less.
bool convertLegPercentToAbsolute(TExercise& exercise, std::int32_t threshold, bool isRun, EditorLog& log);
bool convertLegAbsoluteToPercent(TExercise& exercise, std::int32_t threshold, bool isRun, EditorLog& log);
// The ERG/SIM switch applied to a leg: SIM takes the kept inclination (or 0), ERG keeps it.
void applySimModeToLeg(TLeg& leg, bool simMode);

struct CadenceLabels {
    std::vector<std::string> buttons;  // the six cadence buttons
    std::string minus;
    std::string plus;
    // The ERG/SIM switch is offered (cycling and the like).
    bool ergSimSwitch = false;
};
// exerciseSport: the workout's sport type (empty without one); formSport: the window's.
CadenceLabels cadenceLabelsForSport(const std::string& exerciseSport, const std::string& formSport, bool runDisplay);

// ---- Migration of old workouts

// Rewrites one workout as version 6; false (logged, old version kept) when it cannot be written.
using SaveWorkout = std::function<void(TExercise&)>;
bool migrateExerciseToVersion6(TExercise& exercise, const SaveWorkout& save, EditorLog& log);
// Every workout of the list below version 6, each object once; progress(count, total)
// after each entry. Returns the number of workouts tried.
int migrateExercises(TDisplayExerciseList& list, const SaveWorkout& save,
                     const std::function<void(int count, int total)>& progress, EditorLog& log);
// "n of N migrated".
std::string migrationProgressText(int count, int total);

}  // namespace editor
