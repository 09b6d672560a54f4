// 2Peak: the list answer holds every workout's structure, so the list keeps each entry's
// JSON object under its date text and a fetch converts it with the Garmin-style reader.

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

// Replaces every occurrence of what (letters in any case) by by.
void replaceNoCase(std::string& text, const std::string& what, const std::string& by) {
    // Matching runs on a lowercased copy kept the same length as text, so positions found in it
    // index text directly.
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return t;
    };
    const std::string key = lower(what);
    std::string low = lower(text);
    // Any case matches, so a backslash-N is replaced like a backslash-n; the next search starts
    // past the inserted text, so a replacement holding what is not replaced again.
    for (std::size_t at = low.find(key); at != std::string::npos; at = low.find(key, at + by.size())) {
        text.replace(at, what.size(), by);
        // low takes the same change so both strings stay aligned for the next search.
        low.replace(at, what.size(), lower(by));
    }
}

void replaceWhileFound(std::string& text, const std::string& what, const std::string& by) {
    // Each search restarts from the beginning, so runs collapse: "{" followed by three blanks
    // becomes "{" step by step. Every pair used here shortens the text by one, so the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what)) text.replace(at, what.size(), by);
}

std::string normalised(const std::string& answer) {
    std::string t = answer;
    // Escaped newlines become "|" and escaped quotes apostrophes, so no value text keeps a quote
    // that would end it early.
    replaceNoCase(t, "\\n", "|");
    replaceNoCase(t, "\\\"", "'");
    replaceNoCase(t, "\r\n", "");
    replaceNoCase(t, "\n", "");
    // Blanks after colons go, longest form first, so keys searched later, such as "date":", match
    // without spaces.
    replaceNoCase(t, "\": \"", "\":\"");
    replaceNoCase(t, "\": [", "\":[");
    replaceNoCase(t, "\": ", "\":");
    // Blanks next to braces, brackets and before quotes are collapsed, so "}," and "[{" patterns
    // match whatever the answer's layout.
    for (const auto& [what, by] : std::vector<std::pair<std::string, std::string>>{
             {"{ ", "{"}, {"}, ", "},"}, {"} ", "}"}, {" }", "}"}, {"[ ", "["}, {"] ", "]"}, {" \"", "\""}})
        replaceWhileFound(t, what, by);
    return t;
}

// ISO 8601 UTC of the local instant (taken as UTC), whole seconds without ".000".
std::string isoInstant(TDateTime value) {
    // The value is rounded to whole milliseconds before splitting, so day + 0.5 gives
    // T12:00:00.000Z.
    const long long ms = std::llround(value * 86400000.0);
    const long long day = ms / 86400000;
    long long rest = ms % 86400000;
    char clock[32];
    std::snprintf(clock, sizeof clock, "T%02lld:%02lld:%02lld.%03lldZ", rest / 3600000, rest / 60000 % 60,
                  rest / 1000 % 60, rest % 1000);
    std::string t = core::formatDateTime("yyyy-mm-dd", static_cast<TDateTime>(day), core::fileFormatSettings()) + clock;
    // Every ".000" is cut, so the example above ends as T12:00:00Z while half a second keeps .500.
    for (std::size_t at = t.find(".000"); at != std::string::npos; at = t.find(".000")) t.erase(at, 4);
    return t;
}

HttpHeaders dataHeaders(const std::string& bearer) {
    return {{"Authorization", "Bearer " + bearer}, {"Accept", "application/json;charset=UTF-8"}};
}

HttpRequest activitiesRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                              TDateTime firstDay, TDateTime lastDay, const std::string&) {
    // endOfDay is the last whole second of lastDay, written as T23:59:59Z.
    const TDateTime endOfDay = std::floor(lastDay) + 86399.0 / 86400.0;
    HttpRequest r;
    r.method = "GET";
    // The list path in the platform row ends with "?", so startDate follows it directly.
    r.url = s.host(p.apiHostKey) + p.listPath + std::string("startDate=") + isoInstant(std::floor(firstDay)) +
            "&endDate=" + isoInstant(endOfDay);
    r.headers = dataHeaders(bearer);
    return r;
}

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    if (entry.find("\"date\":\"") == std::string::npos) throw std::runtime_error("no date");
    // The date text itself serves as the id, so two workouts with the same date text share one.
    e.id = textAfter(entry, "\"date\":\"");
    e.workoutDay = plannedDate(e.id);
    e.title = textAfter(entry, "\"workoutName\":\"");
    e.description = textAfter(entry, "\"description\":\"");
    // Escaped newlines left in the description become "|".
    for (std::size_t at = e.description.find("\\n"); at != std::string::npos; at = e.description.find("\\n", at + 1))
        e.description.replace(at, 2, "|");
    e.workoutType = textAfter(entry, "\"sport\":\"");
    const std::string key = "\"estimatedDurationInSecs\":";
    if (const std::size_t at = entry.find(key); at != std::string::npos) {
        const std::size_t start = at + key.size();
        const std::string value = entry.substr(start, entry.find_first_of(",}", start) - start);
        TFormatSettings fs = core::fileFormatSettings();
        // The decimal separator is forced to '.' for the answer's numbers; the seconds are kept
        // unrounded.
        fs.decimalSeparator = ".";
        double seconds = 0;
        if (!core::tryStrToFloat(value, seconds, fs)) throw std::runtime_error("'" + value + "' is not a valid number");
        e.duration = seconds;
    }
    // A steps array holding an object marks structure and "log":true marks the workout done; the
    // whole entry is kept as zwo either way.
    e.hasSteps = entry.find("\"steps\":[{") != std::string::npos ? 1 : 0;
    e.completed = entry.find("\"log\":true") != std::string::npos;
    e.zwo = entry;
    return e;
}

// The steps list activitiesRequest, normalised, numberedKeys, dataHeaders and the Garmin JSON
// conversion, with "2PeakImport_" file names from id and name; a refusal clears the bearer.
const KeptTextSteps kSteps{&activitiesRequest,
                           false,
                           KeptTextSteps::Refusal::ClearsBearer,
                           true,
                           "Auth-Response: new Bearer neecessary",
                           &normalised,
                           &numberedKeys,
                           true,
                           true,
                           KeptTextSteps::Conversion::GarminJson,
                           "2PeakImport_",
                           KeptTextSteps::Naming::IdAndName,
                           false,
                           &dataHeaders,
                           false};

}  // namespace

std::string normalise2PeakAnswer(const std::string& answer) { return normalised(answer); }

void read2PeakList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                   bool& hasError) {
    // Entries are found by "{"date":" with no blanks, which holds once the answer has gone through
    // normalised.
    for (const std::string& entry : arrayObjects(text, "{\"date\":\"")) {
        mlog::info("2PEAK: " + entry);
        try {
            TTrainingPeaksExercise e = readEntry(entry);
            // When lastDay is set, entries on a later day are skipped; flooring both ignores the
            // time of day.
            if (lastDay > 0 && std::floor(e.workoutDay) > std::floor(lastDay)) continue;
            items.push_back(std::move(e));
        } catch (const std::exception& e) {
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            // Reading stops at the first unreadable entry; those read before stay, in answer
            // order.
            break;
        }
    }
}

// Zones come from TRider::readZonesFrom2PeakJSON over the zones path, and the list goes through
// kSteps.
const DownloadPlatform kTwoPeakPlatform{
    ETokenPlatform::TwoPeak,
    "2Peak",
    "downloadExercise2Peak",
    4096,
    "2P",
    "",
    kFormat2Peak,
    "(read 2Peak-Error)",
    "2Peak",
    &TRider::readZonesFrom2PeakJSON,
    nullptr,
    false,
    {2592, "2Peak-Auth not successful"},
    {2593, "2Peak-Communication not successful"},
    {2595, "Download from 2Peak-Workouts not successful"},
    {2596, "Check 2Peak for workouts"},
    {2596, "Checked 2Peak for workouts"},
    {2186, "entries found"},
    {0, ""},
    {0, ""},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "2PeakHost",
    "/v3/athlete/zones",
    "/v3/activities/pedalzon?",
    "",
    &kSteps};

}  // namespace online::downloads
