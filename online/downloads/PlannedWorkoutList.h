#pragma once
// The planned-workout lists of the training platforms: a platform's answer cut into entries
// and each entry read by plain text search (not as JSON), in the platform's list format, and
// the choice of the workout of the day among the entries.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"

namespace online::downloads {

// The formats' numbers (one per platform).
enum ListFormat : int { kFormatTrainingPeaks = 1, kFormatIntervals = 4 };
constexpr int kFormatTrainerDay = 9;
constexpr int kFormat2Peak = 7;
constexpr int kFormatPushingLimits = 6;
constexpr int kFormatAthletica = 10;
constexpr int kFormatHumango = 12;
constexpr int kFormatTodaysPlan = 2;
constexpr int kFormatTredict = 3;
constexpr int kFormatSpeedVille = 5;
constexpr int kFormatFinalSurge = 8;
constexpr int kFormatXert = 11;

// Reads one entry text of the format; throws std::runtime_error when a date or number member
// cannot be read.
TTrainingPeaksExercise readPlannedWorkout(const std::string& entry, int format);

// Format 9: the entries of a calendar answer (quotes already marked), sorted by day;
// reading stops at the first unreadable entry (logged, hasError set).
void readTrainerDayList(const std::string& text, std::vector<TTrainingPeaksExercise>& items, bool& hasError);

// Format 7: the objects of a (normalised) 2Peak answer; entries after lastDay are dropped.
void read2PeakList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                   bool& hasError);
// Format 6: Pushing Limits objects (first key "name"), dropped after lastDay; ids are the
// positions among the kept entries.
void readPushingLimitsList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                           bool& hasError);
// Format 10: Athletica sessions (first key "workout_date"), their Base64 ZWO decoded,
// sorted by day.
void readAthleticaList(const std::string& text, std::vector<TTrainingPeaksExercise>& items, bool& hasError);
// Format 12: Humango entries (first key "completed"), dropped after lastDay; each keeps its
// whole text.
void readHumangoList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                     bool& hasError);
// The 2Peak answer as the list reads it: escapes and line breaks replaced, blanks around
// the JSON punctuation removed.
std::string normalise2PeakAnswer(const std::string& answer);

class TTrainingPeaksExerciseList {
public:
    TTrainingPeaksExerciseList() = default;
    // The entries of a whole answer; reading stops at the first unreadable entry (logged
    // "Can`t read this entry: ..." and hasError set), the entries before it stay.
    TTrainingPeaksExerciseList(const std::string& value, int format, TDateTime lastDate = 0);

    std::vector<TTrainingPeaksExercise> items;
    bool hasError = false;

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    const TTrainingPeaksExercise& operator[](std::size_t i) const { return items[i]; }

    // Whether a workout of workoutType suits a rider of riderType (letter case ignored).
    // Reads one entry into the list; false (logged, hasError set) when it cannot be read.
    bool readEntry(const std::string& entry, int format);
    static bool sameType(const std::string& riderType, const std::string& workoutType);
    // The workout to ride on `date` or the nearest day (earlier days first), for the rider's
    // sport; none (-1) when no entry qualifies. An internal error is logged, reported through
    // onError (which mails the logs) and gives none.
    int getWorkoutOfTheDay(TDateTime date, const std::string& riderType,
                           const std::function<void()>& onError = {}) const;
};

}  // namespace online::downloads
