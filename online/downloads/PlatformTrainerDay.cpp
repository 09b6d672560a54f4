// TrainerDay: the calendar answer carries every workout, so the list keeps each entry's
// text and a fetch converts it with the TrainerDay workout reader.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

namespace {

// Only the date is required; plannedDate throws for any text other than a day with an optional
// time.
TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    if (entry.find("\"date\":\"") == std::string::npos) throw std::runtime_error("no date");
    e.workoutDay = plannedDate(textAfter(entry, "\"date\":\""));
    e.title = textAfter(entry, "\"title\":\"");
    // The id is the day text, a blank and the title, so two workouts with the same title on the
    // same day share one id.
    e.id = isoDay(e.workoutDay) + " " + e.title;
    e.description = textAfter(entry, "\"description\":\"");
    // The answer holds line breaks as the four characters \r\n; each such sequence becomes "|".
    for (std::size_t at = e.description.find("\\r\\n"); at != std::string::npos;
         at = e.description.find("\\r\\n", at + 1))
        e.description.replace(at, 4, "|");
    e.workoutType = textAfter(entry, "\"workoutType\":\"");
    // Only the exact lowercase names bike and run are capitalised; any other type stays as sent.
    if (e.workoutType == "bike") e.workoutType = "Bike";
    if (e.workoutType == "run") e.workoutType = "Run";
    const std::string key = "\"durationMinutes\":";
    const std::size_t at = entry.find(key);
    if (at != std::string::npos) {
        const std::size_t start = at + key.size();
        std::string minutes = entry.substr(start, entry.find_first_of(",}", start) - start);
        // Blanks are removed so a spaced null or number still reads.
        minutes.erase(std::remove(minutes.begin(), minutes.end(), ' '), minutes.end());
        if (minutes != "null") {
            TFormatSettings fs = core::fileFormatSettings();
            // The separator is forced to '.' for the answer's numbers, whatever the file settings
            // hold.
            fs.decimalSeparator = ".";
            double value = 0;
            if (!core::tryStrToFloat(minutes, value, fs))
                throw std::runtime_error("'" + minutes + "' is not a valid number");
            // Minutes become seconds rounded to a whole number: 45.5 gives 2730 and 0.75 gives 45.
            e.duration = std::nearbyint(value * 60);
        }
    }
    // Only an entry with segments keeps its own text in zwo, for conversion when fetched.
    e.hasSteps = entry.find("\"segments\"") != std::string::npos ? 1 : 0;
    if (e.hasSteps == 1) e.zwo = entry;
    return e;
}

// The start of every entry: a brace after "[" or "," opening with the key "date".
std::vector<std::size_t> entryStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t p = text.find('{'); p != std::string::npos; p = text.find('{', p + 1)) {
        // A brace counts only if its first key, after blanks, is "date" and the character before
        // it, after blanks, is "[" or ","; objects opening with other keys are skipped.
        const std::size_t key = text.find_first_not_of(" \t\r\n", p + 1);
        if (key == std::string::npos || text.compare(key, 6, "\"date\"") != 0) continue;
        const std::size_t before = p == 0 ? std::string::npos : text.find_last_not_of(" \t\r\n", p - 1);
        if (before == std::string::npos || (text[before] != '[' && text[before] != ',')) continue;
        starts.push_back(p);
    }
    return starts;
}

HttpRequest calendarRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                            TDateTime firstDay, TDateTime lastDay, const std::string&) {
    HttpRequest r;
    r.method = "GET";
    r.url = s.host(p.apiHostKey) + p.listPath + std::string("?startDate=") + isoDay(firstDay) +
            "&endDate=" + isoDay(lastDay);
    // The client id travels in its own client-id header next to the bearer.
    r.headers = {{"Authorization", "Bearer " + bearer}, {"client-id", s.value("TrainerDayClientId")}};
    return r;
}

std::vector<std::string> letterKeys(const std::string& id) {
    std::vector<std::string> keys;
    // Six keys: the id with each of A to F appended.
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) keys.push_back(id + letter);
    return keys;
}

// The steps wire calendarRequest as the list request, letterKeys and the TrainerDay JSON
// conversion, with file names from "TrainerDay_" and the id.
const KeptTextSteps kSteps{&calendarRequest,
                           false,
                           KeptTextSteps::Refusal::Fails,
                           true,
                           nullptr,
                           nullptr,
                           &letterKeys,
                           false,
                           true,
                           KeptTextSteps::Conversion::TrainerDayJson,
                           "TrainerDay_",
                           KeptTextSteps::Naming::Id,
                           false};

}  // namespace

void readTrainerDayList(const std::string& text, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    const std::vector<std::size_t> starts = entryStarts(text);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The last entry ends at the last "]" of the text, or at the text's end when that bracket
        // is missing or lies before the entry.
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.rfind(']');
        if (end == std::string::npos || end < starts[i]) end = text.size();
        std::string entry = text.substr(starts[i], end - starts[i]);
        const std::size_t last = entry.find_last_not_of(" \t\r\n,");
        // Trailing blanks and the comma before the next entry are cut, leaving the object's
        // closing brace last.
        entry.erase(last == std::string::npos ? 0 : last + 1);
        mlog::info("TrainerDay: " + entry);
        try {
            items.push_back(readEntry(entry));
        } catch (const std::exception& e) {
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            // A failing entry stops reading, but entries read so far are still sorted below.
            break;
        }
    }
    // Stable sorting by day keeps same-day workouts in answer order; items already in the list are
    // sorted together with the new ones.
    std::stable_sort(items.begin(), items.end(), [](const TTrainingPeaksExercise& a, const TTrainingPeaksExercise& b) {
        return a.workoutDay < b.workoutDay;
    });
}

// Its steps come from kSteps and its list path is the calendar, with no zones or fetch path.
const DownloadPlatform kTrainerDayPlatform{
    ETokenPlatform::TrainerDay,
    "TrainerDay",
    "downloadExerciseTrainerDay",
    32768,
    "TX",
    "",
    kFormatTrainerDay,
    "(read TrainerDay-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2623, "TrainerDay-Auth not successful"},
    {2624, "TrainerDay-Communication not successful"},
    {2626, "Download from TrainerDay-Workouts not successful"},
    {2627, "Check TrainerDay for workouts"},
    {2627, "Checked TrainerDay for workouts"},
    {2186, "entries found"},
    {0, ""},
    {0, ""},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "TrainerDayApiHost",
    "",
    "/api/v1/calendar",
    "",
    &kSteps};

}  // namespace online::downloads
