// Final Surge: upcoming workouts (format 8) and the requests on its one host.

#include "online/downloads/PlatformFinalSurge.h"

#include <cmath>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/Rider.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

namespace finalsurge {

namespace {

const char* const kListPath = "/API/v1/UpcomingWorkouts";

HttpHeaders apiHeaders(const oauth::PlatformSettings& s, const std::string& bearer) {
    // Each request carries the bearer and the client id from the settings value
    // "FinalSurgeClientId".
    return {{"Authorization", "Bearer " + bearer}, {"client-id", s.value("FinalSurgeClientId")}};
}

}  // namespace

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    // The id is json_fs_v1 when present, else the WorkoutKey, else the text "null".
    e.id = entry.find("\"json_fs_v1\":\"") == std::string::npos ? "null" : textAfter(entry, "\"json_fs_v1\":\"");
    e.workoutDay = plannedDate(textAfter(entry, "\"WorkoutDate\":\""));
    if (entry.find("\"WorkoutKey\":\"") != std::string::npos) {
        e.workoutKey = textAfter(entry, "\"WorkoutKey\":\"");
        if (e.id == "null") e.id = e.workoutKey;
    }
    e.title = textAfter(entry, "\"WorkoutTitle\":\"");
    e.description = textAfter(entry, "\"WorkoutDescription\":\"");
    // Escaped line breaks become "|"; the search restarts at the replacement, which cannot match
    // again.
    for (std::size_t at = e.description.find("\\r\\n"); at != std::string::npos; at = e.description.find("\\r\\n", at))
        e.description.replace(at, 4, "|");
    e.workoutType = textAfter(entry, "\"WorkoutTypeName\":\"");
    // German type names are mapped so sameType accepts them for bike and run riders.
    if (e.workoutType == "Rad") e.workoutType = "Bike";
    if (e.workoutType == "Laufen") e.workoutType = "Run";
    const std::string key = "\"PlannedTime\":";
    // PlannedTime stays 0 when missing or "null" and is taken as sent otherwise; a value that is
    // not a number makes the entry unreadable.
    e.duration = 0;
    if (const std::size_t at = entry.find(key); at != std::string::npos) {
        const std::size_t start = at + key.size();
        const std::string value = entry.substr(start, entry.find_first_of(",}", start) - start);
        if (value != "null") {
            TFormatSettings fs = core::fileFormatSettings();
            fs.decimalSeparator = ".";
            if (!core::tryStrToFloat(value, e.duration, fs))
                throw std::runtime_error("'" + value + "' is not a valid number");
        }
    }
    e.hasSteps = entry.find("\"HasStructuredWorkout\":true") != std::string::npos ? 1 : 0;
    e.completed = entry.find("\"WorkoutCompleted\":true") != std::string::npos;
    // indoor and score stay -1, so the workout of the day never prefers one Final Surge entry as
    // indoor.
    e.indoor = -1;
    e.score = -1;
    return e;
}

void readList(const std::string& answer, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
              bool& hasError) {
    for (const std::string& entry : arrayObjects(answer, "{\"WorkoutKey\":\"")) {
        mlog::info("Final Surge: " + entry);
        try {
            TTrainingPeaksExercise e = readEntry(entry);
            // Entries after the window's last day are dropped; a lastDay of 0 keeps all.
            if (lastDay > 0 && std::floor(e.workoutDay) > std::floor(lastDay)) continue;
            items.push_back(std::move(e));
        } catch (const std::exception& e) {
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            // Reading stops at the first unreadable entry; the entries before it stay.
            break;
        }
    }
}

HttpRequest listRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    HttpRequest r;
    r.method = "GET";
    // The path is followed by kListQuery.
    r.url = s.host("FinalSurgeHost") + kListPath + kListQuery;
    r.headers = apiHeaders(s, bearer);
    return r;
}

std::optional<HttpRequest> workoutRequest(const oauth::PlatformSettings& s, const std::string& bearer,
                                          const std::string& link) {
    const auto host = parseUrl(s.host("FinalSurgeHost"));
    const auto target = parseUrl(link);
    // The link is requested only when its scheme, host and port equal the settings' Final Surge
    // host; any other link gives none, so the bearer and client id are sent to that host only.
    if (!host || !target || target->scheme != host->scheme || target->host != host->host || target->port != host->port)
        return std::nullopt;
    HttpRequest r;
    r.method = "GET";
    r.url = link;
    r.headers = apiHeaders(s, bearer);
    return r;
}

std::string linkKey(const std::string& link) {
    // The value of the "&id=" parameter up to the next "&": "...?a=1&id=K7&b=2" gives "K7". A link
    // whose id is its first parameter, or that has no id, gives an empty key.
    const std::size_t at = link.find("&id=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 4;
    const std::size_t end = link.find('&', start);
    return link.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string workoutFile(const std::string& folder, const std::string& key) {
    // The folder must end with its separator: folder "W/" and key "K7" give
    // "W/FinalSurge_K7.pdzx".
    return folder + "FinalSurge_" + key + ".pdzx";
}

}  // namespace finalsurge

const DownloadPlatform kFinalSurgePlatform{
    ETokenPlatform::FinalSurge,
    "Final Surge",
    "downloadExerciseFinalSurge",
    16384,
    "FS",
    "FS ",
    kFormatFinalSurge,
    "(read Final Surge-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2610, "FinalSurge-Auth not successful"},
    {2610, "FinalSurge-Auth not successful"},
    {2613, "Download from Final Surge-Workouts not successful"},
    {2614, "Check Final Surge for workouts"},
    {2614, "Checked Final Surge for workouts"},
    {2186, "entries found"},
    {2616, "Download workouts from Final Surge"},
    {2615, "Final Surge-Workout has no structure to import"},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "FinalSurgeHost",
    "",
    "/API/v1/UpcomingWorkouts",
    "",
    nullptr};

}  // namespace online::downloads
