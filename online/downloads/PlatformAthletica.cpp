// Athletica: every listed session carries its workout as a Base64 ZWO file, decoded and
// kept under the entry's key; a fetch converts it with the ZWO reader. The data addresses
// hold the rider's athlete id, read once.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/Codecs.h"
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

HttpHeaders dataHeaders(const std::string& bearer) {
    // JSON content and accept headers plus the bearer; the athlete request uses these headers too.
    return {{"Content-Type", "application/json"}, {"Accept", "application/json"}, {"Authorization", "Bearer " + bearer}};
}

HttpRequest sessionsRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                            TDateTime firstDay, TDateTime lastDay, const std::string&) {
    HttpRequest r;
    r.method = "GET";
    // The list path ends in "?", so the window's first and last day are appended as start_date and
    // end_date query values.
    r.url = s.host(p.apiHostKey) + p.listPath + std::string("start_date=") + isoDay(firstDay) +
            "&end_date=" + isoDay(lastDay);
    r.headers = dataHeaders(bearer);
    return r;
}

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    if (entry.find("\"workout_date\":\"") == std::string::npos) throw std::runtime_error("no workout_date");
    // An entry without workout_date is unreadable and ends the list reading.
    e.workoutDay = plannedDate(textAfter(entry, "\"workout_date\":\""));
    e.title = textAfter(entry, "\"workout_name\":\"");
    // The id is the day's ISO text plus the title, so two same-named sessions on one day share an
    // id; the kept steps' numbered keys (id_2, id_3, ...) keep both.
    e.id = isoDay(e.workoutDay) + " " + e.title;
    e.description = textAfter(entry, "\"workout_description\":\"");
    // Escaped line breaks in the description, the four characters backslash r backslash n, become
    // "|".
    for (std::size_t at = e.description.find("\\r\\n"); at != std::string::npos;
         at = e.description.find("\\r\\n", at + 1))
        e.description.replace(at, 4, "|");
    e.workoutType = "Bike";
    const std::string key = "\"planned_duration\":";
    if (const std::size_t at = entry.find(key); at != std::string::npos) {
        const std::size_t start = at + key.size();
        // The duration runs up to the next comma or closing brace and is taken in seconds as sent.
        // "null" or a missing key leaves the duration untouched, and text that is not a number
        // makes the entry unreadable.
        std::string value = entry.substr(start, entry.find_first_of(",}", start) - start);
        value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
        if (value != "null") {
            TFormatSettings fs = core::fileFormatSettings();
            fs.decimalSeparator = ".";
            double seconds = 0;
            if (!core::tryStrToFloat(value, seconds, fs))
                throw std::runtime_error("'" + value + "' is not a valid number");
            e.duration = seconds;
        }
    }
    e.completed = entry.find("\"workout_completed\":true") != std::string::npos;
    e.hasSteps = 0;
    if (entry.find("\"workout_file_base64\":\"") != std::string::npos) {
        // A Base64 text that does not decode makes the entry unreadable. A decoded file has its
        // line breaks removed and is kept as the workout, and only then does the entry have steps.
        const auto bytes = core::base64Decode(textAfter(entry, "\"workout_file_base64\":\""));
        if (!bytes) throw std::runtime_error("workout_file_base64 is no Base64");
        std::string zwo(bytes->begin(), bytes->end());
        zwo.erase(std::remove_if(zwo.begin(), zwo.end(), [](char c) { return c == '\r' || c == '\n'; }), zwo.end());
        e.zwo = zwo;
        e.hasSteps = 1;
        const std::size_t open = zwo.find("<sportType>");
        if (open != std::string::npos) {
            // 11 is the length of "<sportType>"; "bike" and "run" get the capitals sameType needs,
            // other sports stay as written, and a file without the tag keeps "Bike".
            const std::size_t start = open + 11;
            std::string sport = zwo.substr(start, zwo.find('<', start) - start);
            if (sport == "bike") sport = "Bike";
            if (sport == "run") sport = "Run";
            e.workoutType = sport;
        }
    }
    return e;
}

// Positional: the sessions request, a 403 that clears the bearer, numbered keys for repeated ids,
// an 8-column grid with time, ZWO conversion to "AT_" + id + ".pdzx" named by id, and only 200 or
// 201 read. The zones use the JSON GET's headers, and a clearing 403 sets the info line in the
// worker modes too.
const KeptTextSteps kSteps{&sessionsRequest,
                           false,
                           KeptTextSteps::Refusal::ClearsBearer,
                           false,
                           "Auth-Response: new Bearer neecessary",
                           nullptr,
                           &numberedKeys,
                           true,
                           true,
                           KeptTextSteps::Conversion::ZwoXmlPretty,
                           "AT_",
                           KeptTextSteps::Naming::Id,
                           true,
                           nullptr,
                           true,
                           nullptr,
                           false,
                           true};

}  // namespace

HttpRequest athleteRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    HttpRequest r;
    r.method = "GET";
    // Fixed path on the Athletica host, independent of the platform row.
    r.url = s.host("AthleticaHost") + "/api/v1/athlete";
    r.headers = dataHeaders(bearer);
    return r;
}

std::string athleteIdOf(const std::string& answer) {
    // The first "id" member in the answer is taken, up to the next comma or brace; blanks and
    // quotes are removed, so {"id": "123"} and {"id":123} both give 123.
    const std::string key = "\"id\":";
    const std::size_t at = answer.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    std::string id = answer.substr(start, answer.find_first_of(",}", start) - start);
    id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return c == ' ' || c == '"'; }), id.end());
    return id;
}

void readAthleticaList(const std::string& text, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    std::vector<std::size_t> starts;
    // A session starts at a brace whose first key is "workout_date" and which follows "[" or ","
    // (blanks skipped); brace objects nested inside a session do not qualify.
    for (std::size_t p = text.find('{'); p != std::string::npos; p = text.find('{', p + 1)) {
        const std::size_t key = text.find_first_not_of(" \t\r\n", p + 1);
        if (key == std::string::npos || text.compare(key, 14, "\"workout_date\"") != 0) continue;
        const std::size_t before = p == 0 ? std::string::npos : text.find_last_not_of(" \t\r\n", p - 1);
        if (before == std::string::npos || (text[before] != '[' && text[before] != ',')) continue;
        starts.push_back(p);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each session runs to the next start; the last runs to the final "]", or to the text's
        // end when that is missing or lies before it. Trailing blanks and commas are cut.
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.rfind(']');
        if (end == std::string::npos || end < starts[i]) end = text.size();
        std::string entry = text.substr(starts[i], end - starts[i]);
        const std::size_t last = entry.find_last_not_of(" \t\r\n,");
        entry.erase(last == std::string::npos ? 0 : last + 1);
        mlog::info("Athletica: " + entry);
        try {
            items.push_back(readEntry(entry));
        } catch (const std::exception& e) {
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            // Sessions after the first unreadable one are not read; the ones before it stay.
            break;
        }
    }
    // Stable, so sessions of the same day keep the answer's order; this runs after a failure too.
    std::stable_sort(items.begin(), items.end(), [](const TTrainingPeaksExercise& a, const TTrainingPeaksExercise& b) {
        return a.workoutDay < b.workoutDay;
    });
}

const DownloadPlatform kAthleticaPlatform{
    ETokenPlatform::Athletica,
    "Athletica",
    "downloadExerciseAthletica",
    65536,
    "AT",
    "AT ",
    kFormatAthletica,
    "(read Athletica-Error)",
    "Atheltica",
    &TRider::readZonesFromAthleticaJSON,
    nullptr,
    false,
    {2633, "Athletica-Auth not successful"},
    {2634, "Athletica-Communication not successful"},
    {2636, "Download from Athletica-Workouts not successful"},
    {2637, "Check Athletica for workouts"},
    {2637, "Checked Athletica for workouts"},
    {2186, "entries found"},
    {0, ""},
    {0, ""},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "AthleticaHost",
    "/api/v1/athletes/{athlete}/zones",
    "/api/v1/athletes/{athlete}/sessions/zwoExport?",
    "",
    &kSteps};

}  // namespace online::downloads
