/*
 * Turns a platform's planned-workout answer into TTrainingPeaksExercise entries and picks the
 * workout of the day among them. The constructor chooses a reader by list format. Intervals
 * answers are cut into events. The Today's Plan, Tredict and SpeedVille readers take the answer as
 * sent. The remaining formats get their escaped quotes marked first, and TrainingPeaks answers are
 * cut here at "},{" and read by key search. Each reader appends to items and sets hasError on an
 * unreadable entry, and getWorkoutOfTheDay then searches items by day and sport.
 */
#include "online/downloads/PlannedWorkoutList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/GPX.h"
#include "online/downloads/PlatformFinalSurge.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformSpeedVille.h"
#include "online/downloads/PlatformTodaysPlan.h"
#include "online/downloads/PlatformTredict.h"
#include "online/downloads/PlatformXert.h"

namespace online::downloads {

namespace {

// Escaped quotes in the answer are replaced by this mark before reading, so a text member's search
// for its closing quote does not stop inside the text.
const std::string kQuoteMark = "\xC2\xB4";  // "´"

std::string lower(std::string text) {
    // Lowers one byte at a time; the unsigned char cast keeps std::tolower defined for bytes above
    // 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text after the first occurrence of key up to the end character; none without the key.
bool valueAfter(const std::string& entry, const std::string& key, const std::string& ends, std::string& out) {
    // With key "\"Id\":" and ends ",", the entry {"Id":42,"Title":"x"} gives "42"; with no end
    // character after the key the value runs to the entry's end.
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) return false;
    const std::size_t start = at + key.size();
    const std::size_t end = entry.find_first_of(ends, start);
    out = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// A text member: empty when missing.
std::string textValue(const std::string& entry, const std::string& key) {
    std::string out;
    valueAfter(entry, key, "\"", out);
    return out;
}

// A number member up to the next comma; a missing one makes the entry unreadable.
std::string numberValue(const std::string& entry, const std::string& key) {
    std::string out;
    // The thrown text ends up in readEntry's "Can`t read this entry" log line.
    if (!valueAfter(entry, key, ",", out)) throw std::runtime_error("no " + key);
    return out;
}

TDateTime isoDate(const std::string& entry, const std::string& key) {
    std::string text;
    // A missing key or a text the GPX reader's UTC parser rejects throws, so the whole entry
    // counts as unreadable.
    if (!valueAfter(entry, key, "\"", text)) throw std::runtime_error("no " + key);
    TDateTime out = 0;
    if (!TGPXReader::parseUtcTime(text, out)) throw std::runtime_error("'" + text + "' is not a valid date");
    return out;
}

double pointNumber(const std::string& text) {
    // File format settings with "." as decimal separator, so "1.5" reads the same whatever the
    // user's locale.
    TFormatSettings fs = core::fileFormatSettings();
    fs.decimalSeparator = ".";
    double out = 0;
    if (!core::tryStrToFloat(text, out, fs)) throw std::runtime_error("'" + text + "' is not a valid number");
    return out;
}

TTrainingPeaksExercise readTrainingPeaks(const std::string& entry) {
    TTrainingPeaksExercise e;
    // Members are found by key anywhere in the entry, so their order in the answer does not
    // matter; a missing date, Id, Completed or TotalTimePlanned throws, while missing texts stay
    // empty.
    e.lastModifiedDate = isoDate(entry, "\"LastModifiedDate\":\"");
    e.id = numberValue(entry, "\"Id\":");
    e.title = textValue(entry, "\"Title\":\"");
    e.description = textValue(entry, "\"Description\":\"");
    e.workoutDay = isoDate(entry, "\"WorkoutDay\":\"");
    e.workoutType = textValue(entry, "\"WorkoutType\":\"");
    // The value runs up to the next comma and letter case is ignored, so "true" and "True" both
    // mark the workout completed.
    e.completed = lower(numberValue(entry, "\"Completed\":")) == "true";
    const std::string planned = numberValue(entry, "\"TotalTimePlanned\":");
    // TotalTimePlanned is in hours: "1.5" gives 5400 seconds, and "null" gives -1.
    e.duration = planned == "null" ? -1 : pointNumber(planned) * 3600;
    return e;
}

// Replaces every occurrence of what in text.
void replaceAll(std::string& text, const std::string& what, const std::string& by) {
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}

}  // namespace

TTrainingPeaksExercise readPlannedWorkout(const std::string& entry, int format) {
    // Only TrainingPeaks and Intervals entries are read one at a time through here; any other
    // format number throws.
    switch (format) {
        case kFormatTrainingPeaks:
            return readTrainingPeaks(entry);
        case kFormatIntervals:
            return intervals::readEvent(entry);
        default:
            throw std::runtime_error("unknown list format " + std::to_string(format));
    }
}

TTrainingPeaksExerciseList::TTrainingPeaksExerciseList(const std::string& value, int format, TDateTime lastDate) {
    if (format == kFormatIntervals) {
        // Each event is logged before it is read; reading stops at the first failure, and the
        // events read before it stay in items.
        for (const std::string& event : intervals::cutEvents(value)) {
            mlog::info("Intervals-Workout: " + event);
            if (!readEntry(event, format)) return;
        }
        return;
    }
    if (format == kFormatTodaysPlan || format == kFormatTredict || format == kFormatSpeedVille) {
        // These three readers get the answer as sent, without the quote marking below.
        auto* read = format == kFormatTodaysPlan ? &todaysplan::readList
                     : format == kFormatTredict  ? &tredict::readList
                                                 : &speedville::readList;
        read(value, items, hasError);
        return;
    }
    std::string text = value;
    // From here the answer has its escaped quotes marked; start and separator serve only the
    // TrainingPeaks cutting further down.
    replaceAll(text, "\\\"", kQuoteMark);
    std::string start = "{";
    std::string separator = "},{";
    if (format == kFormatAthletica) {
        readAthleticaList(text, items, hasError);
        return;
    }
    if (format == kFormatPushingLimits) {
        readPushingLimitsList(text, lastDate, items, hasError);
        return;
    }
    if (format == kFormat2Peak) {
        read2PeakList(text, lastDate, items, hasError);
        return;
    }
    if (format == kFormatHumango) {
        readHumangoList(text, lastDate, items, hasError);
        return;
    }
    if (format == kFormatTrainerDay) {
        readTrainerDayList(text, items, hasError);
        return;
    }
    if (format == kFormatFinalSurge) {
        finalsurge::readList(text, lastDate, items, hasError);
        return;
    }
    if (format == kFormatXert) {
        xert::readList(text, items, hasError);
        return;
    }
    // An unknown format leaves the list empty, with hasError still false.
    if (format != kFormatTrainingPeaks) {
        mlog::info("List format " + std::to_string(format) + " is not known");
        return;
    }
    // Trace for [{"a":1},{"b":2}]: p=1 and q=7 give {"a":1}; then p=7, no further separator, and
    // the rest },{"b":2}] is read as the last entry. The stray "}," and "]" are harmless because
    // members are found by key.
    std::size_t p = text.find(start);
    while (p != std::string::npos && p < text.size()) {
        std::size_t q = text.find(separator, p + 1);
        const bool last = q == std::string::npos;
        if (last) q = text.size();
        const std::string entry = text.substr(p, last ? std::string::npos : q - p + 1);
        if (!readEntry(entry, format)) return;
        if (last) break;
        p = q;
    }
}

bool TTrainingPeaksExerciseList::readEntry(const std::string& entry, int format) {
    // Any std::exception from a reader is caught here; the entry is logged, hasError set, and
    // false tells the caller to stop.
    try {
        items.push_back(readPlannedWorkout(entry, format));
        return true;
    } catch (const std::exception& e) {
        mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
        hasError = true;
        return false;
    }
}

bool TTrainingPeaksExerciseList::sameType(const std::string& riderType, const std::string& workoutType) {
    // Maps the rider type to the workout type names the platforms send: a road, MTB or triathlon
    // rider takes "bike", "ride" or "cycling"; an unlisted rider type must equal the workout type.
    const std::string r = lower(riderType);
    const std::string w = lower(workoutType);
    if (r == "road" || r == "mtb" || r == "triathlon") return w == "bike" || w == "ride" || w == "cycling";
    if (r == "kayak" || r == "rower") return w == "rower" || w == "rowing";
    if (r == "ski") return w == "ski" || w == "xc-ski";
    if (r == "swim") return w == "swim";
    if (r == "run") return w == "run" || w == "running";
    return w == r;
}

int TTrainingPeaksExerciseList::getWorkoutOfTheDay(TDateTime date, const std::string& riderType,
                                                   const std::function<void()>& onError) const {
    // step, i, j and the window bounds live outside the try so the error log can tell how far the
    // search got.
    int step = 1;
    int i = 0;
    int j = 0;
    long daysBack = 0;
    long daysForward = 0;
    TDateTime first = 0;
    TDateTime last = 0;
    try {
        if (items.empty()) return -1;
        step = 2;
        // first and last become the earliest and latest workout days in items, whatever their
        // order.
        first = items.front().workoutDay;
        last = first;
        for (const auto& e : items) {
            first = std::min(first, e.workoutDay);
            last = std::max(last, e.workoutDay);
        }
        step = 3;
        const long today = static_cast<long>(std::floor(date));
        // Example: today 100 and first 97 give daysBack 4, so days 100 down to 96 are searched;
        // last 103 gives daysForward 3, so days 101 to 103 follow.
        daysBack = std::labs(today - static_cast<long>(std::floor(first))) + 1;
        daysForward = std::labs(static_cast<long>(std::floor(last)) - today);
        auto candidates = [&](long day) {
            std::vector<int> found;
            for (j = 0; j < static_cast<int>(items.size()); ++j) {
                const TTrainingPeaksExercise& e = items[j];
                // Completed entries, entries with hasSteps 0 and entries of another sport are
                // never candidates.
                if (e.completed || e.hasSteps == 0 || !sameType(riderType, e.workoutType)) continue;
                if (static_cast<long>(std::floor(e.workoutDay)) == day) found.push_back(j);
            }
            return found;
        };
        std::vector<int> found;
        step = 5;
        // Today and earlier days are searched before any later day; the first day with a candidate
        // ends both loops.
        for (i = 0; i <= daysBack && found.empty(); ++i) found = candidates(today - i);
        step = 6;
        for (i = 1; i <= daysForward && found.empty(); ++i) found = candidates(today + i);
        if (found.empty()) return -1;
        // On the chosen day an entry with indoor 1 wins; otherwise the first candidate in list
        // order is taken.
        for (int k : found)
            if (items[k].indoor == 1) return k;
        return found.front();
    } catch (const std::exception& e) {
        // The error is logged with the progress values, onError is called if set, and the result
        // is none.
        const TFormatSettings fs = core::userFormatSettings();
        mlog::info(std::string("getWorkoutOfTheDay - Ignore error: ") + e.what() + " " + std::to_string(step) + " " +
                   std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(items.size()) + "/" +
                   std::to_string(daysBack) + " " + std::to_string(daysForward) + " " +
                   core::formatDateTime(fs.shortDateFormat, first, fs) + " " +
                   core::formatDateTime(fs.shortDateFormat, last, fs));
        if (onError) onError();
        return -1;
    }
}

}  // namespace online::downloads
