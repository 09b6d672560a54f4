/*
 * Holds the table of download platforms and builds the HTTP requests and names used to fetch zones
 * and workouts from them. downloadPlatform looks a platform up first in the two rows here, then in
 * the rows reached through kMorePlatforms. zonesRequest, listRequest and fetchRequest join the
 * host named by a row's host key with its path, fill the path's {first}, {last} or {id}
 * placeholders and build a JSON GET with a bearer token. The remaining helpers derive numbered
 * keys, kept file names and the date window of a list request.
 */
#include "online/downloads/DownloadPlatforms.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/FormatSettings.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

// Looks the text up by id and falls back to the built-in English text.
std::string Text::get() const { return translation::get(id, text); }

const Text kNewAuthorization{2187, "New authorization necessary."};
const Text kUnreadableEntries{2241, "Pedalzon can\xC2\xB4t read all entries, we will clarify to fix this"};

namespace {

DownloadPlatform::GridTexts intervalsGridTexts(const TTrainingPeaksExercise& e) {
    // The last-modified column stays empty when the date is 0 or below, and the step flag is true
    // only when hasSteps equals 1.
    return {intervals::gridDate(e.workoutDay), intervals::gridDuration(e.duration),
            e.lastModifiedDate > 0 ? intervals::gridDate(e.lastModifiedDate) : std::string(), e.hasSteps == 1};
}

// Rows are aggregate-initialized by position, so the order of values must follow the field order
// of DownloadPlatform.
const DownloadPlatform kPlatforms[] = {
    {ETokenPlatform::TP,
     "TrainingPeaks",
     "downloadExerciseTrainingPeaks",
     4,
     "TP",
     "TP ",
     1,
     "(readTrainingPeaks-Error)",
     "TrainingPeaks",
     &TRider::readZonesFromTrainingPeaksJSON,
     &importTrainingPeaksJson,
     true,
     {2175, "TrainingPeaks-Auth not successful"},
     {2176, "TrainingPeaks-Communication not successful"},
     {2183, "Download from TrainingPeaks-Workout not successful"},
     {2184, "Check TrainingPeaks for workouts"},
     {2185, "Checked TrainingPeaks for workouts,"},
     {2186, "entries found"},
     {2189, "Download workout from TrainingPeaks"},
     {2190, "TrainingPeaks-Workout has no structure to import"},
     "Auth-Response: new Refresh-Token necessary",
     "Auth-Response: new Refresh-Token neecessary",
     "TrainingPeaksApiHost",
     "/v1/athlete/profile/zones",
     "/v2/workouts/{first}/{last}?includeDescription=true",
     "/v2/workouts/wod/file/{id}/?format=json",
     nullptr},
    // Intervals: its own token, request and import steps (the athlete id is its login).
    {ETokenPlatform::Intervals,
     "Intervals",
     "downloadExerciseIntervals",
     128,
     "IT",
     "IT ",
     4,
     "(readIntervals-Error)",
     "Intervals",
     &TRider::readZonesFromIntervalsJSON,
     nullptr,
     false,
     {2297, "Intervals-Auth not successful"},
     {2297, "Intervals-Auth not successful"},
     {2300, "Download from Intervals-Workouts not successful"},
     {2301, "Check Intervals for workouts"},
     {2301, "Checked Intervals for workouts"},
     {2186, "entries found"},
     {2304, "Download workouts from Intervals"},
     {2303, "Intervals-Workout has no structure to import"},
     "Auth-Response: new Bearer neecessary",
     "Auth-Response: new Refresh-Token neecessary",
     "IntervalsHost",
     "",
     "",
     "",
     nullptr,
     &intervalsGridTexts},
};

// The platforms whose rows stand in their own files.
const DownloadPlatform* const kMorePlatforms[] = {&kTrainerDayPlatform, &kTwoPeakPlatform, &kPushingLimitsPlatform, &kAthleticaPlatform,
                                                 &kHumangoPlatform, &kTodaysPlanPlatform, &kTredictPlatform,
                                                 &kSpeedVillePlatform, &kFinalSurgePlatform, &kXertPlatform};

std::string replaced(std::string text, const std::string& key, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains the key is not
    // replaced again and the loop ends. Example: "/v2/workouts/wod/file/{id}/?format=json" with id
    // "42" gives "/v2/workouts/wod/file/42/?format=json".
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// Every request built by the helpers below starts as this GET, with JSON content-type and accept
// headers and the bearer token.
HttpRequest jsonGet(const std::string& url, const std::string& bearer) {
    HttpRequest r;
    r.method = "GET";
    r.url = url;
    r.headers = {{"Content-Type", "application/json"},
                 {"Authorization", "Bearer " + bearer},
                 {"Accept", "application/json"}};
    return r;
}

}  // namespace

const DownloadPlatform* downloadPlatform(ETokenPlatform platform) {
    // The first row with the platform wins; when no row matches the result is nullptr, which
    // callers must check.
    for (const DownloadPlatform& p : kPlatforms)
        if (p.platform == platform) return &p;
    for (const DownloadPlatform* p : kMorePlatforms)
        if (p->platform == platform) return p;
    return nullptr;
}

std::vector<std::string> numberedKeys(const std::string& id) {
    std::vector<std::string> keys;
    // Gives 98 keys, id_2 through id_99; neither the bare id nor id_1 is included.
    for (int n = 2; n <= 99; ++n) keys.push_back(id + "_" + std::to_string(n));
    return keys;
}

std::string keptFileName(const KeptTextSteps& steps, const std::string& folder, const std::string& id) {
    std::string name = id;
    // Colons, which Windows file names can't hold, become dashes: id "a:b" gives folder + prefix +
    // "a-b.pdzx".
    std::replace(name.begin(), name.end(), ':', '-');
    return folder + steps.fileNamePrefix + name + ".pdzx";
}

HttpRequest zonesRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer) {
    HttpRequest r = jsonGet(s.host(p.apiHostKey) + p.zonesPath, bearer);
    // A kept-step platform with its own zone headers replaces the whole header list; the method
    // and the address stay.
    if (p.kept && p.kept->zonesHeaders) r.headers = p.kept->zonesHeaders(bearer);
    return r;
}

HttpRequest listRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                        TDateTime firstDay, TDateTime lastDay) {
    // Placeholders missing from the path are left alone, and the Intervals row's empty paths give
    // just the host.
    std::string path = replaced(p.listPath, "{first}", isoDay(firstDay));
    path = replaced(path, "{last}", isoDay(lastDay));
    return jsonGet(s.host(p.apiHostKey) + path, bearer);
}

HttpRequest fetchRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                         const std::string& workoutId) {
    return jsonGet(s.host(p.apiHostKey) + replaced(p.fetchPath, "{id}", workoutId), bearer);
}

TDateTime windowLastDay(TDateTime firstDay, int rangeIndex, const std::string& rangeItem) {
    // An index of 0 or below means a one-day window. Otherwise the item's integer is added, or 0
    // if it isn't an integer. Example: index 2 with item "7" gives firstDay + 7.
    if (rangeIndex < 1) return firstDay;
    return firstDay + core::strToIntDef(rangeItem, 0);
}

std::string windowText(TDateTime firstDay, TDateTime lastDay) {
    const TFormatSettings fs = core::fileFormatSettings();
    const std::string first = core::formatDateTime("dd.mm.yyyy", firstDay, fs);
    // Two times on the same day have equal integer parts, giving a single date; otherwise the text
    // is "first-last", both in dd.mm.yyyy.
    if (std::floor(firstDay) == std::floor(lastDay)) return first;
    return first + "-" + core::formatDateTime("dd.mm.yyyy", lastDay, fs);
}

}  // namespace online::downloads
