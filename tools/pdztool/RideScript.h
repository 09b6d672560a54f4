#pragma once
// Rides driven by a text script: a settable clock, a simulated trainer that
// records every command, and the periodic merge and crash journal as the
// sensor intake of the main window runs them.
//
// Script lines ("#" starts a comment; a line "r2 ..." is for rider 2):
//   rider ftp <W> weight <kg> hrmax <bpm>     header of rider 1 (any of the pairs)
//   rider2 ftp <W> weight <kg> hrmax <bpm>    header of rider 2
//   sport <sport type>                        default "BIKE"
//   code <workout code>                       the library workout the ride follows
//   <ms> start|pause|resume|lap|stop
//   <ms> watt <W> | rpm <n> | bpm <n> | speed <km/h> | pace <s per km>
//   <ms> target <W>                           a leg's watt target
//   <ms> crash                                the program ends here without storing the
//                                             ride; the next "resume" rebuilds the ride
//                                             from its journal and resumes it
// Times are milliseconds from the script's start and never go back.

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "ride/Training.h"

namespace ridescript {

// A script line that cannot be read; the message names the line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RiderSetup {
    std::int32_t ftp = 0;
    double weightKg = 0;
    std::int32_t hrmax = 0;
    std::string sport = "BIKE";
    std::string code;  // code of the workout followed
};

struct Options {
    // Keeps each ride's crash journal in this folder; empty = none.
    std::string journalFolder;
    // Merge interval (TTrainingValueList::combineBecauseOfTimeRatio) during the run.
    std::int32_t combineIntervalMs = 3000;
    // The clock's time at script time 0.
    TDateTime startTime = 45000.5;
};

// One command the simulated trainer received.
struct TrainerCall {
    std::int64_t ms;  // script time
    std::int32_t rider;
    std::string command;
};

struct Result {
    std::vector<RiderSetup> riders;                 // index 0 = rider 1
    std::vector<std::unique_ptr<TTraining>> rides;  // the same order
    std::vector<TrainerCall> trainerCalls;          // in order
    std::int64_t endMs = 0;                         // time of the last line
};

// ---- Reading the lines, for the drivers of the script format

// One script line: its rider (1 or 2; "r2 ..." and "rider2" name rider 2) and its words
// without the comment. No words: an empty or comment line.
struct ScriptLine {
    std::int32_t rider = 1;
    std::vector<std::string> words;
};

// Reads one line; lineNo names it in errors (more words than a line has: ScriptError).
ScriptLine readScriptLine(const std::string& raw, std::size_t lineNo);
// The rider headers of the lines: rider 1 always, rider 2 when a line names it.
std::vector<RiderSetup> readRiderSetups(const std::vector<std::string>& lines);
// A time or whole number of a line.
std::int64_t scriptNumber(const std::string& word, std::size_t lineNo);
// "watt", "rpm", "bpm", "pace" and "speed" are sample lines.
bool isSampleCommand(const std::string& command);
// Adds a sample line's value to the ride at now. lastSpeedTime is the time of the previous
// speed reading (0 before the first) and moves on with a speed sample.
void addSample(TTraining& ride, const std::string& command, const std::string& value, TDateTime now,
               TDateTime& lastSpeedTime, std::size_t lineNo);

// Runs the script. The clock is the script's own while it runs. Throws
// ScriptError for a line it cannot read, or a "crash" without a journal.
Result runRideScript(const std::vector<std::string>& lines, const Options& options);
Result runRideScript(std::istream& script, const Options& options);

// The script's lines of `text`.
std::vector<std::string> scriptLines(std::istream& script);

}  // namespace ridescript
