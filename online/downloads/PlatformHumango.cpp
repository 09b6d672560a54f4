// Humango: the list answer carries every workout whole, so the list keeps each entry's text
// under its workout id and a fetch converts it with the Humango workout reader.

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsIds.h"
#include "core/StringUtilsDate.h"
#include "model/WorkoutImport.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

namespace {

// Copies the text with each byte lowered as ASCII, so workoutsRequest matches "run", "Run" or
// "RUN" alike.
std::string lower(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
}

// The text after `key` up to the first of `ends` (to the end without one); nothing without the key.
std::optional<std::string> valueAfter(const std::string& entry, const std::string& key, const char* ends) {
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + key.size();
    // With ",}" as ends, a number stops at its comma or at the object's closing brace. When
    // neither is found, the value runs to the end of the entry.
    const std::size_t end = entry.find_first_of(ends, start);
    return entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Strips spaces, tabs, line breaks and double quotes at both ends, so a quoted id and a spaced
// number such as " 123" both come out bare.
std::string trimmed(std::string v) {
    const char* blank = " \t\r\n\"";
    v.erase(0, std::min(v.size(), v.find_first_not_of(blank)));
    const std::size_t last = v.find_last_not_of(blank);
    v.erase(last == std::string::npos ? 0 : last + 1);
    return v;
}

HttpRequest workoutsRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                            TDateTime firstDay, TDateTime lastDay, const std::string& riderType) {
    // A sport filter is sent only for bike riders and runners; other rider types list every sport.
    // The value ends with "&" because start_date follows it directly.
    std::string sport;
    if (TStringUtils::isBike(riderType))
        sport = "sport=CYCLING&";
    else if (lower(riderType) == "run")
        sport = "sport=RUNNING&";
    HttpRequest r;
    r.method = "GET";
    r.url = s.host(p.apiHostKey) + p.listPath + sport + "start_date=" + isoDay(firstDay) + "T00:00:00&end_date=" +
            isoDay(lastDay) + "T23:59:59&format=humango";
    r.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + bearer}};
    return r;
}

TTrainingPeaksExercise readEntry(const std::string& whole) {
    TTrainingPeaksExercise e;
    e.zwo = whole;
    // The keys of the workout itself, not of its blocks.
    std::string entry = whole;
    // Cuts from the blocks array up to "brick_summaries", or to the end when that key is missing.
    // The searches below then find the workout's own date, name and duration, not a block's.
    if (const std::size_t from = entry.find("\"blocks\":["); from != std::string::npos) {
        const std::size_t to = entry.find("\"brick_summaries\"", from);
        entry.erase(from, to == std::string::npos ? std::string::npos : to - from);
    }
    const std::string date = textAfter(entry, "\"date\":\"");
    // At least six characters are needed so the cut from index 5 starts inside the text. Up to 11
    // characters from there go to myVarToDate.
    if (date.size() < 6) throw std::runtime_error("'" + date + "' is not a valid date");
    e.workoutDay = TStringUtils::myVarToDate(date.substr(5, 11));
    // The id may be a bare number or quoted. A missing one throws, which ends the list reading.
    const auto id = valueAfter(entry, "\"workout_id\":", ",}");
    if (!id) throw std::runtime_error("no workout_id");
    e.id = trimmed(*id);
    e.title = textAfter(entry, "\"name\":\"");
    e.workoutType = textAfter(entry, "\"sport\":\"");
    e.description = textAfter(entry, "\"general\":\"");
    // A missing duration keeps the default, and "null" gives -1. A number is read with "." as
    // decimal separator whatever the file settings use, then rounded to whole seconds, so 3599.6
    // becomes 3600.
    if (const auto duration = valueAfter(entry, "\"duration\":", ",}")) {
        const std::string value = trimmed(*duration);
        if (value == "null") {
            e.duration = -1;
        } else {
            TFormatSettings fs = core::fileFormatSettings();
            fs.decimalSeparator = ".";
            double seconds = 0;
            if (!core::tryStrToFloat(value, seconds, fs))
                throw std::runtime_error("'" + value + "' is not a valid number");
            e.duration = std::nearbyint(seconds);
        }
    }
    // Only the exact text without spaces counts, and the blocks' flags are already cut away.
    e.completed = entry.find("\"completed\":true") != std::string::npos;
    return e;
}

// The fields are positional and must follow KeptTextSteps' member order. This set lists through
// workoutsRequest, clears the bearer on refusal, and converts the kept text as Humango JSON into
// files named with "Humango_" and the id.
const KeptTextSteps kSteps{&workoutsRequest,
                           false,
                           KeptTextSteps::Refusal::ClearsBearer,
                           false,
                           "Auth-Response: new Bearer neecessary",
                           nullptr,
                           &numberedKeys,
                           true,
                           false,
                           KeptTextSteps::Conversion::HumangoJson,
                           "Humango_",
                           KeptTextSteps::Naming::Id,
                           true,
                           nullptr,
                           true,
                           nullptr,
                           false,
                           false,
                           true};

}  // namespace

void readHumangoList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                     bool& hasError) {
    for (const std::string& entry : arrayObjects(text, "{\"completed\":")) {
        try {
            TTrainingPeaksExercise e = readEntry(entry);
            // Days compare as whole days, so with lastDay 45000.0 a workout at 45000.8 stays and
            // one at 45001.2 is skipped. A lastDay of 0 keeps all.
            if (lastDay > 0 && std::floor(e.workoutDay) > std::floor(lastDay)) continue;
            items.push_back(std::move(e));
        } catch (const std::exception& e) {
            // The first unreadable entry ends the reading; entries already pushed stay in items.
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            break;
        }
    }
}

const DownloadPlatform kHumangoPlatform{
    ETokenPlatform::Humango,
    "Humango",
    "downloadExerciseHumango",
    524288,
    "HU",
    "",
    kFormatHumango,
    "(read Humango-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2668, "Humango-Auth not successful"},
    {2669, "Humango-Communication not successful"},
    {2671, "Download from Humango-Workouts not successful"},
    {2672, "Check Humango for workouts"},
    {2672, "Checked Humango for workouts"},
    {2186, "entries found"},
    {0, ""},
    {0, ""},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "HumangoHost",
    "",
    "/workouts?",
    "",
    &kSteps};

}  // namespace online::downloads
