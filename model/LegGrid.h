#pragma once
// Text rules of the workout editor's leg grid and leg fields: row order, position numbers,
// target texts and their reading back, heart-rate and duration cells, the loops field's
// entries and the characters the fields accept.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TExercise;
class TLeg;
class TSequence;

namespace editor {

// A workout with the sport type "run" (any case); an empty sport type or no workout
// follows the window's run mode.
bool isRunWorkout(const TExercise* exercise, bool runDisplay);

// How the targets of a workout are shown.
struct LegTextOptions {
    bool isRun = false;
    // Targets are per cent of the threshold (the window's ratio flag).
    bool ratio = false;
    bool metric = true;
    // The editor's low layout (the total column's header).
    bool lowHeight = false;
};

// "2-1", "2-1¹" in loops 1, 3, 5 ..., "2-1²" in loops 2, 4 ...; zero-based arguments.
std::string legPositionText(int seqIndex, int loopIndex, int legIndex);
std::string legTargetText(const TLeg& leg, const LegTextOptions& options);
// Empty below 1.
std::string legRpmText(const TLeg& leg);
// Empty when both bounds are 0 or less; one number when they are equal.
std::string legBpmText(const TLeg& leg);
// The duration, and "/" with the target distance ("1.000m") when it has one.
std::string legDurationText(const TLeg& leg);
// Hidden key "seq_loop_leg".
std::string legKeyText(int seqIndex, int loopIndex, int legIndex);
// False for a text that is not three numbers joined by "_".
bool parseLegKey(const std::string& key, int& seqIndex, int& loopIndex, int& legIndex);

// One ridden leg: sequence, loop and leg index.
struct LegRowPos {
    int seq = 0;
    int loop = 0;
    int leg = 0;
};
// The ridden legs of the workout, loops written out, skipped legs left out.
std::vector<LegRowPos> legRowOrder(const TExercise& exercise);
// The same for one sequence (seq is filled with seqIndex).
void appendSequenceRows(const TSequence& sequence, int seqIndex, std::vector<LegRowPos>& rows);

inline constexpr int kLegGridColumns = 8;
using LegGridCells = std::array<std::string, kLegGridColumns>;
struct LegGridRow {
    LegRowPos pos;
    LegGridCells cells;
    std::uint32_t color = 0;
    std::int32_t duration = 0;
};
// Header texts of the eight columns (translated).
LegGridCells legGridHeaders(const LegTextOptions& options);
// Every cell of a leg row; the total is the running total in seconds.
LegGridCells legGridCells(const TLeg& leg, int seqIndex, int loopIndex, int legIndex, std::int32_t total,
                          const LegTextOptions& options);
// The rows of the leg grid in order, with their running totals.
std::vector<LegGridRow> legGridRows(const TExercise& exercise, const LegTextOptions& options);

// ---- Reading a typed target back into a leg

struct TargetReadOptions {
    // The editor edits slopes.
    bool simMode = false;
    bool isRun = false;
    // The workout is a ratio workout (TExercise::isRatioExercise).
    bool isRatio = false;
    bool metric = true;
    // The window's selected sport is "Run" ("+" marks an incline only then).
    bool sportIsRun = false;
};
// Applies a typed target to the leg; true when a value changed. Texts of no known form
// change nothing.
bool readLegTarget(TLeg& leg, const std::string& text, const TargetReadOptions& options);

// ---- Level bands of a ratio workout

struct LevelBand {
    std::int32_t low;
    std::int32_t high;
    // The target a level change sets.
    std::int32_t standard;
};
// The band of a level 0 (XS) to 6 (XXXL).
LevelBand levelBand(int level, bool isRun);
// With levelChanged a target outside the level's band becomes its standard (no ramp);
// otherwise the level follows the target's band.
void syncLevelAndRatio(TLeg& leg, bool levelChanged, bool isRun);
// Heart rate bounds that follow a target: 60, 70, 80 or 90.
std::int32_t defaultBpmFromRatio(std::int32_t ratio);

// ---- Loops field

// The loops text of a sequence: "3", "-3", "3-", "-3-".
std::string sequenceLoopsText(const TSequence& sequence);
// Reads an entry of the loops field; false for the caption or a text without a count.
bool parseLoopsEntry(const std::string& entry, int& loops, bool& skipFirst, bool& skipLast);
// The 25 entries of the loops field.
std::vector<std::string> loopsEntries();

// ---- Key filters

enum class LegField { Cadence, HeartRate, Target };
// The characters a field takes from the keyboard.
std::string allowedKeyChars(LegField field, bool isRun, bool isRatioExercise);
bool keyAllowed(LegField field, bool isRun, bool isRatioExercise, char32_t key);

}  // namespace editor
