/*
 * Reads Tredict's planned-training list by plain text search and builds its requests. readList
 * finds each object opening with "id" right after "[" or "," and readEntry turns it into an
 * exercise whose dates go through the GPX reader's UTC parsing. Every path passes through api,
 * which puts the host before it and the application id after it, so each path ends with "/".
 * zoneGet and dataGet differ only in their second header, and listRequest and fetchRequest add
 * their parts after the application id.
 */
#include "online/downloads/PlatformTredict.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads::tredict {

namespace {

std::string quoted(const std::string& entry, const std::string& key) { return textAfter(entry, "\"" + key + "\":\""); }

TDateTime isoDate(const std::string& text) {
    TDateTime out = 0;
    // A text the GPX reader rejects throws with that text in the message.
    if (!TGPXReader::parseUtcTime(text, out)) throw std::runtime_error("'" + text + "' is not a valid date");
    return out;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 valid input for tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string api(const oauth::PlatformSettings& s, const std::string& path) {
    // Example: the zones path becomes host + "/api/oauth/v2/zones/" + application id.
    return s.host("TredictHost") + path + s.value("TredictAppId");
}

HttpRequest zoneGet(const std::string& url, const std::string& bearer) {
    HttpRequest r;
    r.url = url;
    // Zone requests send a JSON content type, while dataGet asks for JSON in UTF-8 instead.
    r.headers = {{"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}};
    return r;
}

HttpRequest dataGet(const std::string& url, const std::string& bearer) {
    HttpRequest r;
    r.url = url;
    r.headers = {{"Authorization", "Bearer " + bearer}, {"Accept", "application/json;charset=UTF-8"}};
    return r;
}

}  // namespace

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    // id and title read only string values; a numeric id gives empty text.
    e.id = quoted(entry, "id");
    e.title = quoted(entry, "title");
    const std::string marker = "\"duration\":";
    if (const std::size_t at = entry.find(marker); at != std::string::npos) {
        const std::size_t start = at + marker.size();
        const std::size_t end = entry.find_first_of(",}", start);
        const std::string value = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
        double seconds = 0;
        if (!core::tryStrToFloat(value, seconds, core::fileFormatSettings()))
            throw std::runtime_error("'" + value + "' is not a valid duration");
        // The duration is cut toward zero to whole seconds: 3599.9 gives 3599. A value that does
        // not convert throws.
        e.duration = std::trunc(seconds);
    }
    e.description = quoted(entry, "notes");
    e.workoutDay = isoDate(quoted(entry, "date"));
    e.workoutType = quoted(entry, "sportType");
    const std::string updated = quoted(entry, "updatedAt");
    // A missing updatedAt leaves 0; a present one must parse or the entry fails.
    e.lastModifiedDate = updated.empty() ? 0 : isoDate(updated);
    // Planned trainings are never marked completed.
    e.completed = false;
    return e;
}

void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    const std::string marker = "{\"id\":";
    std::vector<std::size_t> starts;
    for (std::size_t at = answer.find(marker); at != std::string::npos; at = answer.find(marker, at + 1))
        if (at > 0 && (answer[at - 1] == '[' || answer[at - 1] == ',')) starts.push_back(at);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : answer.size();
        const std::string entry = answer.substr(starts[i], end - starts[i]);
        try {
            // Inserting at the front reverses the answer order and puts these entries ahead of any
            // items passed in.
            items.insert(items.begin(), readEntry(entry));
        } catch (const std::exception& ex) {
            mlog::info("Can`t read this entry: " + entry + " - " + ex.what());
            hasError = true;
            // Entries read before the failure stay in items.
            return;
        }
    }
}

// Any case of run counts, such as Run or RUN; every other rider type is cycling.
std::string sportType(const std::string& riderType) { return lower(riderType) == "run" ? "running" : "cycling"; }

std::string listQuery(TDateTime firstDay, TDateTime lastDay, const std::string& riderType) {
    // The window spans from the first day's first millisecond to the last day's final one, both
    // marked as UTC.
    return "startDate=" + isoDay(firstDay) + "T00:00:00.000Z&endDate=" + isoDay(lastDay) +
           "T23:59:59.999Z&sportType=" + sportType(riderType);
}

std::string zonesPath() { return "/api/oauth/v2/zones/"; }
std::string capacityPath() { return "/api/oauth/v2/capacity/"; }

HttpRequest zonesRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    return zoneGet(api(s, zonesPath()), bearer);
}

HttpRequest capacityRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    return zoneGet(api(s, capacityPath()), bearer);
}

HttpRequest listRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& query) {
    return dataGet(api(s, "/api/oauth/v2/plannedTrainingList/") + "?" + query, bearer);
}

HttpRequest fetchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId) {
    // The id follows the application id after "/json/"; language=de and extraValues=1 are fixed
    // query values.
    return dataGet(api(s, "/api/oauth/v2/plannedTraining/file/") + "/json/" + workoutId + "?language=de&extraValues=1",
                   bearer);
}

std::string importFileName(const std::string& folder, const std::string& workoutId) {
    // folder must already end with its separator; nothing is put between it and the name.
    return folder + "TredictImport_" + workoutId + ".pdzx";
}

}  // namespace online::downloads::tredict

namespace online::downloads {

// Its own token, zones, list and fetch steps; the row gives texts, code and list format.
const DownloadPlatform kTredictPlatform{
    ETokenPlatform::Tredict,
    "Tredict",
    "downloadExerciseTredict",
    64,
    "TR",
    "",
    kFormatTredict,
    "(readTredict-Error)",
    "Tredict",
    nullptr,
    nullptr,
    false,
    {2244, "Tredict-Auth not successful"},
    {2245, "Tredict-Communication not successful"},
    {2248, "Download from Tredict-Workouts not successful"},
    {2249, "Check Tredict for workouts"},
    {2250, "Checked Tredict for workouts"},
    {2186, "entries found"},
    {2252, "Download workout from Tredict"},
    {2251, "Tredict-Workout has no structure to import"},
    "Auth-Response: new Bearer neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "TredictHost",
    "/api/oauth/v2/zones/",
    "/api/oauth/v2/plannedTrainingList/",
    "/api/oauth/v2/plannedTraining/file/",
    nullptr};

}  // namespace online::downloads
