#pragma once
// Shared pieces of the workout readers (not for callers outside the readers).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/Exercises.h"
#include "model/WorkoutReaders.h"

class TMySpeedCalculator;

namespace workoutread {

// A fault in the text that ends the read on the exception path.
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rounded to the nearest whole number; inf and NaN (a division by zero) raise.
std::int32_t roundChecked(double value);
// a / b; a zero divisor raises.
double divide(double a, double b);
// A number with "." as decimal separator; anything else raises.
double parseNumber(std::string_view text, std::string_view key);

std::string lower(std::string_view text);

// Header of an imported workout: one empty sequence, imported, level ALL, type MISC.
void prepareExercise(TExercise& exercise, bool ratio, const TWorkoutReadContext& context);
// The opening of a reader whose text it accepts: false (nothing changed) when the result
// would lie outside the own-workouts folder; else the header is set (prepareExercise with
// absolute targets) and the workout takes the file name.
bool beginImport(TExercise& exercise, const std::string& filename, const TWorkoutReadContext& context);
// The current sequence appended to the workout.
TSequence* appendSequence(TExercise& exercise);
// Removes the last sequence when it has no leg.
void dropEmptyLastSequence(TExercise& exercise);
bool firstSequenceHasLeg(const TExercise& exercise);
// A new leg with the per-cent extras unset.
std::unique_ptr<TLeg> newLeg();

TDateTime contextNow(const TWorkoutReadContext& context);
std::int32_t riderFTP(const TRider* rider, const TWorkoutReadContext& context);
bool riderIsRun(const TRider* rider);

// Level of a leg in watts (or pace for runs) against the threshold.
void setLevelAgainstThreshold(TLeg& leg, std::int32_t threshold, bool run);
// 65, 70, 75 or 80 for a heart-rate per cent.
std::int32_t levelForHeartRatePercent(std::int32_t percent);

// The rider's speed model on the flat, made on first use.
class SpeedModel {
public:
    SpeedModel(const TRider* rider, TDateTime now);
    ~SpeedModel();
    TMySpeedCalculator& get();

private:
    const TRider* rider_;
    TDateTime now_;
    std::unique_ptr<TMySpeedCalculator> calc_;
};

// Texts of a normalised JSON text, found by key search inside a window of it.
// No value is read past the window's end.
class KeyScan {
public:
    // Every backslash-quote becomes an apostrophe, every quote-colon-blank a quote-colon;
    // with `trainerDay` also CR and LF and every run of four blanks are dropped.
    static std::string normalise(std::string_view text, bool trainerDay);

    // Position of `"key":` at or after `from` inside `window`; npos when missing.
    static std::size_t findKey(std::string_view window, std::string_view key, std::size_t from = 0);
    // Text value of `"key":"`, ending at the next quote or closing brace.
    static std::optional<std::string> text(std::string_view window, std::string_view key);
    // Raw value of `"key":`, ending at the next comma or closing brace; trimmed.
    static std::optional<std::string_view> raw(std::string_view window, std::string_view key);
    // Number value; none when missing or, with `nullIsNone`, "null"; raises for other texts.
    static std::optional<double> number(std::string_view window, std::string_view key, bool nullIsNone);
};

// Failure texts.
std::string text2099(const std::string& file, const std::string& error);
std::string noDataText(const std::string& file, std::int32_t detailId, const std::string& detail);

}  // namespace workoutread
