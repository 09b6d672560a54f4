/*
 * Reads SpeedVille's calendar answer by plain text search, gets a workout's ZWO text out of its
 * file answer, and builds the requests for both. calendarQuery feeds calendarRequest, readList
 * cuts the answer at each trainingsessionId object, and readEntry fills one exercise per cut.
 * fileRequest puts a workout id into the file path, and fileContents decodes the Base64 of that
 * answer. Both requests carry the bearer to the host stored under SpeedVilleApiHost.
 */
#include "online/downloads/PlatformSpeedVille.h"

#include <cctype>
#include <stdexcept>

#include "core/Codecs.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads::speedville {

namespace {

// Returns a string value up to its closing quote. It is empty when the key is missing or the value
// is not quoted.
std::string quoted(const std::string& entry, const std::string& key) { return textAfter(entry, "\"" + key + "\":\""); }

// The value of a number marker up to the first "," or "}"; none without the marker.
bool number(const std::string& entry, const std::string& key, std::string& out) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = entry.find(marker);
    if (at == std::string::npos) return false;
    const std::size_t start = at + marker.size();
    const std::size_t end = entry.find_first_of(",}", start);
    out = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Spaces and double quotes are trimmed at both ends, so "level": "3" , gives 3. An all-blank
    // value gives an empty text, still with true.
    const std::size_t a = out.find_first_not_of(" \"");
    const std::size_t b = out.find_last_not_of(" \"");
    out = a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    return true;
}

double seconds(const std::string& text) {
    double v = 0;
    // The file settings' decimal separator is used as it stands. A failure throws and ends the
    // list reading.
    if (!core::tryStrToFloat(text, v, core::fileFormatSettings()))
        throw std::runtime_error("'" + text + "' is not a valid duration");
    return v;
}

void removeAll(std::string& text, const std::string& what) {
    // The search restarts at the same position because the match is erased, so "<p><p>" loses both
    // tags.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    // Only a quoted id is found; a bare-number id leaves e.id empty.
    e.id = quoted(entry, "trainingsessionId");
    e.title = quoted(entry, "workoutName");
    const std::string day = quoted(entry, "date");
    // The date is taken as parsed, with no shift to local time.
    if (!TGPXReader::parseUtcTime(day, e.workoutDay)) throw std::runtime_error("'" + day + "' is not a valid date");
    e.workoutType = "Bike";
    std::string value;
    if (number(entry, "plannedDuration", value) && value != "null") e.duration = seconds(value);
    // An actual duration other than 0 or null replaces the planned one. Planned 3600 and actual
    // 3450 give 3450, while actual 0 keeps 3600.
    if (number(entry, "actualDuration", value) && value != "0" && value != "null") e.duration = seconds(value);
    e.completed = number(entry, "isDone", value) && lower(value) == "true";
    std::string level, prio;
    number(entry, "level", level);
    number(entry, "prio", prio);
    // Missing parts stay empty, so level 3 with no prio gives "3/".
    e.level = level + "/" + prio;
    const std::string info = quoted(entry, "infoText");
    const std::string nutrition = quoted(entry, "nutritionText");
    // The info and nutrition texts are joined with "|" only when both are present; the paragraph
    // tags are removed afterwards.
    std::string description = info.empty() ? nutrition : nutrition.empty() ? info : info + "|" + nutrition;
    removeAll(description, "<p>");
    removeAll(description, "</p>");
    e.description = description;
    return e;
}

void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    const std::string marker = "{\"trainingsessionId\":";
    std::vector<std::size_t> starts;
    // Every occurrence counts as a start wherever it sits. Each entry runs to the next start, and
    // the last one to the end of the answer.
    for (std::size_t at = answer.find(marker); at != std::string::npos; at = answer.find(marker, at + 1))
        starts.push_back(at);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : answer.size();
        const std::string entry = answer.substr(starts[i], end - starts[i]);
        try {
            // There is no day filter here: every readable entry is kept in answer order. The first
            // failure ends the reading, and earlier entries stay.
            items.push_back(readEntry(entry));
        } catch (const std::exception& ex) {
            mlog::info("Can`t read this entry: " + entry + " - " + ex.what());
            hasError = true;
            return;
        }
    }
}

std::string calendarQuery(TDateTime firstDay, TDateTime lastDay) {
    return "from=" + isoDay(firstDay) + "&until=" + isoDay(lastDay) + "&withSteps=false";
}

std::string fileContents(const std::string& answer) {
    const std::string marker = "\"fileContents\":\"";
    if (answer.find(marker) == std::string::npos) {
        mlog::info("SpeedVille: no fileContents in the answer");
        return {};
    }
    // The value ends at the first quote, which Base64 text never holds. The decoded bytes are
    // copied into the string unchanged.
    const auto bytes = core::base64Decode(textAfter(answer, marker));
    if (!bytes) {
        mlog::info("SpeedVille: fileContents is not Base64");
        return {};
    }
    return std::string(bytes->begin(), bytes->end());
}

HttpRequest calendarRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& query) {
    HttpRequest r;
    r.url = s.host("SpeedVilleApiHost") + "/api/ExternalClient/calendar?" + query;
    r.headers = {{"Authorization", "Bearer " + bearer}};
    return r;
}

HttpRequest fileRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId) {
    HttpRequest r;
    // The workout id is percent-encoded as a single path segment.
    r.url = s.host("SpeedVilleApiHost") + "/api/ExternalClient/" + core::percentEncode(workoutId) + "/zwo_file";
    r.headers = {{"Authorization", "Bearer " + bearer}, {"Accept-Language", "de-de"}};
    return r;
}

}  // namespace online::downloads::speedville

namespace online::downloads {

// Its own token, list and fetch steps and grid; the row gives texts, code and list format.
const DownloadPlatform kSpeedVillePlatform{
    ETokenPlatform::SpeedVille,
    "SpeedVille",
    "downloadExerciseSpeedVille",
    512,
    "SV",
    "SV ",
    kFormatSpeedVille,
    "(readSpeedVille-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2371, "SpeedVille-Auth not successful"},
    {2371, "SpeedVille-Communication not successful"},
    {2373, "Download from SpeedVille-Workouts not successful"},
    {2374, "Check SpeedVille for workouts"},
    {2374, "Check SpeedVille for workouts"},
    {2186, "entries found"},
    {2378, "Download workouts from SpeedVille"},
    {2377, "SpeedVille-Workout has no structure to import"},
    "Auth-Response: new Bearer neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "SpeedVilleApiHost",
    "",
    "/api/ExternalClient/calendar",
    "/api/ExternalClient/{id}/zwo_file",
    nullptr};

}  // namespace online::downloads
