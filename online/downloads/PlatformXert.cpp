// Xert: the workout library (format 11) and the requests on its host.

#include "online/downloads/PlatformXert.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

namespace xert {

namespace {

// Every Xert request is a GET carrying only the bearer token; the header list is set whole, so no
// other header is sent.
HttpRequest bearerGet(const std::string& url, const std::string& bearer) {
    HttpRequest r;
    r.method = "GET";
    r.url = url;
    r.headers = {{"Authorization", "Bearer " + bearer}};
    return r;
}

// The text after key up to the first of ends; none without the key.
bool valueAfter(const std::string& entry, const std::string& key, const char* ends, std::string& out) {
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) return false;
    const std::size_t start = at + key.size();
    // The value stops at the first single character found in ends and is not trimmed; with no such
    // character it runs to the end of entry. Example: the key "adu": with the ends ",}" on
    // "adu":3600} gives 3600.
    const std::size_t end = entry.find_first_of(ends, start);
    out = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

double pointNumber(const std::string& text) {
    TFormatSettings fs = core::fileFormatSettings();
    // The decimal point is forced to '.' so that answer numbers read the same whatever the file
    // settings say; fs is a local copy. A failed parse throws, which readList relies on.
    fs.decimalSeparator = ".";
    double out = 0;
    if (!core::tryStrToFloat(text, out, fs)) throw std::runtime_error("'" + text + "' is not a valid number");
    return out;
}

// The advisor score of a piece: rounded, -1 without one.
int scoreOf(const std::string& piece) {
    std::string text;
    if (!valueAfter(piece, "\"advisorScore\":", ",}", text)) return -1;
    // Rounds half away from zero, so 12.5 gives 13 and 12.4 gives 12; the -1 for a missing score
    // ranks an unscored workout ahead of any score of 0 or more.
    return static_cast<int>(std::lround(pointNumber(text)));
}

}  // namespace

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    // The id runs to the next quote-comma pair.
    if (const std::size_t at = entry.find("\"path\":\""); at != std::string::npos) {
        // 8 is the length of the "path":" marker, so start is the first character of the id.
        const std::size_t start = at + 8;
        const std::size_t end = entry.find("\",", start);
        // Without a following quote-comma, as when path is the last field, the id ends at the next
        // quote instead.
        e.id = entry.substr(start, end == std::string::npos ? entry.find('"', start) - start : end - start);
    }
    e.title = textAfter(entry, "\"name\":\"");
    e.workoutType = textAfter(entry, "\"focus\":\"");
    if (entry.find("\"workout\":\"") != std::string::npos) {
        const std::string workout = textAfter(entry, "\"workout\":\"");
        // Example: focus Endurance and workout Long give Endurance-Long; with an empty focus, the
        // workout text stands alone.
        e.workoutType = e.workoutType.empty() ? workout : e.workoutType + "-" + workout;
    }
    e.level = textAfter(entry, "\"rating\":\"");
    std::string adu;
    if (valueAfter(entry, "\"adu\":", ",}", adu))
        e.duration = adu == "null" ? -1 : std::round(pointNumber(adu));
    e.description = textAfter(entry, "\"description\":\"");
    e.selected = entry.find("\"selected\":true") != std::string::npos;
    e.score = scoreOf(entry);
    std::string updated;
    // A missing date is allowed, but a present one that does not parse throws.
    if (valueAfter(entry, "\"updated_at\":\"", "\"", updated) && !TGPXReader::parseUtcTime(updated, e.lastModifiedDate))
        throw std::runtime_error("'" + updated + "' is not a valid date");
    e.workoutDay = -1;
    e.completed = false;
    return e;
}

void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    struct Piece {
        int score;
        std::string text;
    };
    std::vector<Piece> pieces;
    try {
        // A failure while splitting or scoring adds nothing to items, so the whole answer is
        // rejected.
        for (std::string& text : arrayObjects(answer, "{\"_id\":\"")) {
            const int score = scoreOf(text);
            pieces.push_back({score, std::move(text)});
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("Can`t read this entry: ") + e.what());
        hasError = true;
        return;
    }
    const std::size_t kept = std::min(pieces.size(), kListedWorkouts);
    // Only the kept front places are put in order: ascending score, with ties broken by text so
    // the cut is repeatable. With 60 pieces, the 50 lowest-ranked move to the front and the other
    // 10 are never read.
    std::partial_sort(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(kept), pieces.end(),
                      [](const Piece& a, const Piece& b) { return a.score != b.score ? a.score < b.score : a.text < b.text; });
    mlog::info("List " + std::to_string(pieces.size()) + " XERT-Workouts");
    for (std::size_t i = 0; i < kept; ++i) {
        try {
            items.push_back(readEntry(pieces[i].text));
        } catch (const std::exception& e) {
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + pieces[i].text);
            hasError = true;
            // Entries read before the failure stay in items; the failed one and all after it are
            // dropped.
            break;
        }
    }
    // The stable sort covers the whole items vector, including anything the caller put there
    // earlier. Equal entries keep the order from the ranking above.
    std::stable_sort(items.begin(), items.end(), [](const TTrainingPeaksExercise& a, const TTrainingPeaksExercise& b) {
        if (a.selected != b.selected) return a.selected;
        return a.score < b.score;
    });
}

HttpRequest trainingInfoRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    return bearerGet(s.host("XertHost") + "/oauth/training_info?format=zwo", bearer);
}

HttpRequest workoutsRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    return bearerGet(s.host("XertHost") + "/oauth/workouts", bearer);
}

HttpRequest workoutRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& id) {
    // The id is appended as given, without encoding.
    return bearerGet(s.host("XertHost") + "/oauth/workout/" + id, bearer);
}

std::string workoutFile(const std::string& folder, const std::string& id) { return folder + "Xert_" + id + ".pdzx"; }

}  // namespace xert

// Positional aggregate initialisation, so each value must stay in DownloadPlatform's member order.
// The host key and the two paths repeat those used by workoutsRequest and workoutRequest, so they
// must change together.
const DownloadPlatform kXertPlatform{
    ETokenPlatform::Xert,
    "Xert",
    "downloadExerciseXert",
    1048576,
    "XE",
    "XE ",
    kFormatXert,
    "(read Xert-Error)",
    "Xert",
    &TRider::readZonesFromXertJSON,
    nullptr,
    false,
    {2678, "Xert-Auth not successful"},
    {2679, "Xert-Communication not successful"},
    {2681, "Download from Xert-Workouts not successful"},
    {2682, "Check Xert for workouts"},
    {2682, "Checked Xert for workouts"},
    {2186, "entries found"},
    {2684, "Download workouts from Xert"},
    {2683, "Xert-Workout has no structure to import"},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "XertHost",
    "",
    "/oauth/workouts",
    "/oauth/workout/{id}",
    nullptr};

}  // namespace online::downloads
