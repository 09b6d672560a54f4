/*
 * Gives the workout readers their shared groundwork: the folder check that must pass before an
 * import changes a workout, arithmetic and number parsing that turn bad values into EReadError,
 * setup of an imported exercise with its sequences and legs, rider lookups against the read
 * context, and KeyScan, a key search over JSON text. A reader calls beginImport first; it
 * validates the target and appends the sequence that the first legs go into. KeyScan's pattern
 * `"key":` matches a spaced `"key": ` only after normalise has collapsed it, so the readers
 * normalise the text once before scanning.
 */
#include "model/WorkoutReaderCommon.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "model/SpeedCalculator.h"


// With exactly one rider given, that rider's type text is returned. With both, rider1Checked picks
// between them. With neither, the result is empty.
std::optional<std::string> exerciseSportFromRiders(const TRider* rider1, const TRider* rider2,
                                                   bool rider1Checked) {
    if (rider1 && !rider2) return rider1->typeStr;
    if (rider2 && !rider1) return rider2->typeStr;
    if (rider1 && rider2) return rider1Checked ? rider1->typeStr : rider2->typeStr;
    return std::nullopt;
}

// Accepts only a direct child of the workout folder. Example with folder "C:\W": "C:\W\a.json"
// leaves part "\a.json", the leading delimiter is removed, and "a.json" passes; "C:\Wx\a.json"
// leaves "x\a.json", which does not start with a delimiter, so part is cleared and the name is
// refused.
bool isValidImportTarget(const std::string& filename, const std::string& myExerciseDirectory) {
    std::string folder = myExerciseDirectory;
    // An empty folder text always refuses. The strict length check means part is never empty
    // below, so part.front() has a character to read.
    const bool inFolder = !folder.empty() && filename.size() > folder.size() &&
                          filename.compare(0, folder.size(), folder) == 0;
    std::string_view part;
    if (inFolder) {
        part = std::string_view(filename).substr(folder.size());
        // A folder text without its delimiter: the name part starts after one.
        const char last = folder.back();
        if (last != '/' && last != '\\') {
            if (part.front() == '/' || part.front() == '\\')
                part.remove_prefix(1);
            else
                part = {};
        }
    }
    // Besides "..", any further slash or backslash (a subfolder) and any control character or DEL
    // in the name part refuses the target.
    bool valid = inFolder && !part.empty() && part.find("..") == std::string_view::npos;
    for (const char c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) valid = false;
    }
    if (!valid) mlog::error("Import refused, result file outside the workout folder: " + filename);
    return valid;
}

namespace workoutread {

// Rounding goes through core::roundHalfEvenInt. Any exception it raises, for a value that does not
// fit, is rethrown as EReadError, so callers only have to catch one type.
std::int32_t roundChecked(double value) {
    if (!std::isfinite(value)) throw EReadError("invalid number (division by zero)");
    try {
        return core::roundHalfEvenInt(value);
    } catch (const std::exception&) {
        throw EReadError("number out of range");
    }
}

// Only an exact zero is refused. Tiny divisors still divide, and their result is caught later by
// roundChecked's finiteness test.
double divide(double a, double b) {
    if (b == 0) throw EReadError("division by zero");
    return a / b;
}

double parseNumber(std::string_view text, std::string_view key) {
    double out = 0;
    // The format settings are built once, on the first call, and then shared by all later calls.
    static const TFormatSettings fs = core::fileFormatSettings();
    // A text that parses to inf or NaN is refused like one that does not parse; the key only names
    // the field in the message.
    if (!core::tryStrToFloat(text, out, fs) || !std::isfinite(out))
        throw EReadError("'" + std::string(text) + "' is not a valid number for " + std::string(key));
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The sequence is appended before anything else, so the readers can always take
// sequenceList.last() as the current sequence. The sport type is kept unless the context supplies
// one.
void prepareExercise(TExercise& exercise, bool ratio, const TWorkoutReadContext& context) {
    appendSequence(exercise);
    exercise.ratioExercise = ratio;
    exercise.exerciseLevel = TExerciseLevel::ALL;
    exercise.exerciseType = TExerciseType::MISC;
    exercise.importedExercise = true;
    if (context.sportType) exercise.sportType = *context.sportType;
}

// The target is checked before any change, so a refusal leaves the exercise exactly as it was.
bool beginImport(TExercise& exercise, const std::string& filename, const TWorkoutReadContext& context) {
    if (!isValidImportTarget(filename, context.myExerciseDirectory)) return false;
    prepareExercise(exercise, false, context);
    exercise.filename = filename;
    return true;
}

// The list receives the new sequence; the returned pointer is the one the readers go on filling.
TSequence* appendSequence(TExercise& exercise) {
    auto* seq = new TSequence();
    exercise.sequenceList.add(seq);
    return seq;
}

// The readers append a fresh sequence after each repeat block, so a workout ending in a repeat
// would otherwise keep an empty tail.
void dropEmptyLastSequence(TExercise& exercise) {
    if (!exercise.sequenceList.empty() && exercise.sequenceList.last()->legList.empty())
        exercise.sequenceList.deleteAt(exercise.sequenceList.count() - 1);
}

bool firstSequenceHasLeg(const TExercise& exercise) {
    return !exercise.sequenceList.empty() && !exercise.sequenceList.first()->legList.empty();
}

std::unique_ptr<TLeg> newLeg() {
    auto leg = std::make_unique<TLeg>();
    // -1 marks each of these per-cent extras as unset.
    leg->levelRatio5s = -1;
    leg->levelRatio1m = -1;
    leg->levelRatioEnd = -1;
    return leg;
}

TDateTime contextNow(const TWorkoutReadContext& context) {
    // A nonzero context.now fixes the date used for rider values such as FTP, weight and maximum
    // heart rate; zero means the current clock time.
    return context.now != 0 ? context.now : core::Clock::now();
}

std::int32_t riderFTP(const TRider* rider, const TWorkoutReadContext& context) {
    return rider ? rider->getFTP(contextNow(context)) : 0;
}

// The comparison ignores case, so "Run" and "RUN" both count.
bool riderIsRun(const TRider* rider) { return rider && lower(rider->typeStr) == "run"; }

void setLevelAgainstThreshold(TLeg& leg, std::int32_t threshold, bool run) {
    // A missing threshold (zero or less) leaves the level untouched. For a run, the threshold only
    // gates the step: 100 / 250 × 100 gives 40. Otherwise the level is a share of the threshold:
    // 200 against 250 gives 80. A zero levelRatio raises through divide.
    if (threshold <= 0) return;
    if (run)
        setLegLevelFromPercent(leg, roundChecked(divide(100.0, leg.levelRatio) * 100.0));
    else
        setLegLevelFromPercent(leg, roundChecked(divide(leg.levelRatio, threshold) * 100.0));
}

// Example: 69 gives 65, 70 gives 70, 85 gives 75, and anything from 90 up gives 80.
std::int32_t levelForHeartRatePercent(std::int32_t percent) {
    if (percent < 70) return 65;
    if (percent < 80) return 70;
    if (percent < 90) return 75;
    return 80;
}

SpeedModel::SpeedModel(const TRider* rider, TDateTime now) : rider_(rider), now_(now) {}
SpeedModel::~SpeedModel() = default;

// The calculator is built on the first call and then reused. Without a rider, weight, height and
// FTP are 0. The road flag is set unless the type is exactly "MTB" or "Triathlon", and the grade
// is fixed flat.
TMySpeedCalculator& SpeedModel::get() {
    if (!calc_) {
        calc_ = std::make_unique<TMySpeedCalculator>();
        const std::string type = rider_ ? rider_->typeStr : std::string();
        const bool mtb = type == "MTB";
        const bool tri = type == "Triathlon";
        calc_->setRider(rider_ ? rider_->getWeight(now_) : 0, rider_ ? rider_->getHeight(now_) : 0, !mtb && !tri,
                        tri, mtb, rider_ ? rider_->getFTP(now_) : 0);
        calc_->setGradeHeight(0, 0);
    }
    return *calc_;
}

// Example: `"a": 5` becomes `"a":5`, and `\"x\"` becomes `'x'`, so text values can end at the next
// real quote. With trainerDay, six blanks in a row leave two, because each run of four is skipped
// as a block.
std::string KeyScan::normalise(std::string_view text, bool trainerDay) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (trainerDay) {
            if (c == '\r' || c == '\n') continue;
            if (text.compare(i, 4, "    ") == 0) {
                i += 3;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            out.push_back('\'');
            ++i;
            continue;
        }
        out.push_back(c);
        // Only the single blank right after `":` is dropped; a second blank stays in the output.
        if (c == '"' && i + 2 < text.size() && text[i + 1] == ':' && text[i + 2] == ' ') {
            out.push_back(':');
            i += 2;
        }
    }
    return out;
}

// Searching with the quotes and the colon avoids matching the key text inside a longer key or
// inside a value.
std::size_t KeyScan::findKey(std::string_view window, std::string_view key, std::size_t from) {
    std::string pattern;
    pattern.reserve(key.size() + 3);
    pattern.push_back('"');
    pattern.append(key);
    pattern.append("\":");
    return window.find(pattern, from);
}

std::optional<std::string> KeyScan::text(std::string_view window, std::string_view key) {
    std::size_t pos = findKey(window, key);
    // The key with a text value: the quote follows the colon.
    while (pos != std::string_view::npos) {
        // This steps past the quote, the key, the closing quote and the colon.
        const std::size_t value = pos + key.size() + 3;
        // An occurrence whose value is not quoted (a number, null, object or array) is skipped,
        // and the search goes on. So in `"name":null,"name":"Ride"` the result is "Ride".
        if (value < window.size() && window[value] == '"') {
            const std::size_t start = value + 1;
            std::size_t end = window.find_first_of("\"}", start);
            if (end == std::string_view::npos) end = window.size();
            return std::string(window.substr(start, end - start));
        }
        pos = findKey(window, key, pos + 1);
    }
    return std::nullopt;
}

std::optional<std::string_view> KeyScan::raw(std::string_view window, std::string_view key) {
    // Only the first occurrence is read, whatever its value's form.
    const std::size_t pos = findKey(window, key);
    if (pos == std::string_view::npos) return std::nullopt;
    const std::size_t start = pos + key.size() + 3;
    // A key standing at the very end of the window gives an empty value, not an empty result.
    if (start > window.size()) return std::string_view();
    std::size_t end = window.find_first_of(",}", start);
    if (end == std::string_view::npos) end = window.size();
    std::string_view value = window.substr(start, end - start);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    return value;
}

std::optional<double> KeyScan::number(std::string_view window, std::string_view key, bool nullIsNone) {
    const auto value = raw(window, key);
    if (!value) return std::nullopt;
    // Without nullIsNone, "null" reaches parseNumber and raises like any other non-number.
    if (nullIsNone && *value == "null") return std::nullopt;
    return parseNumber(*value, key);
}

std::string text2099(const std::string& file, const std::string& error) {
    return translation::get(2099, "Unknown Import-Format in") + " " + file + "|" + error;
}

std::string noDataText(const std::string& file, std::int32_t detailId, const std::string& detail) {
    return translation::get(2094, "Error in file") + " " + file + ": " + translation::get(detailId, detail);
}

}  // namespace workoutread
