// Pushing Limits: every listed entry carries its workout as ZWO text, kept under the
// entry's position and converted by the ZWO reader; runners have a list of their own.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads {

namespace {

// Returns the value up to the next "," or "}" with every space and double quote removed, so
// "duration": "3600", gives 3600. Without the key it returns an empty text.
std::string numberAfter(const std::string& entry, const std::string& key) {
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    std::string value = entry.substr(start, entry.find_first_of(",}", start) - start);
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '"'; }), value.end());
    return value;
}

// Makes an upper-cased ASCII copy, so the running list is chosen for "run" in any letter case.
std::string upper(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return t;
}

HttpRequest zwoFilesRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                            TDateTime firstDay, TDateTime lastDay, const std::string& riderType) {
    HttpRequest r;
    r.method = "GET";
    // Runners get the running-workouts path and every other rider type gets the row's list path.
    // Both end in "?", so start follows directly.
    const char* path = upper(riderType) == "RUN" ? "/api/oauth//get_running_zwo_files?" : p.listPath;
    r.url = s.host(p.apiHostKey) + path + "start=" + isoDay(firstDay) + "&end=" + isoDay(lastDay);
    r.headers = {{"Authorization", "Bearer " + bearer}};
    return r;
}

TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    e.title = textAfter(entry, "\"name\":\"");
    TDateTime utc = 0;
    const std::string date = textAfter(entry, "\"date\":\"");
    if (!TGPXReader::parseUtcTime(date, utc)) throw std::runtime_error("'" + date + "' is not a valid date");
    // Universal time moved by the program-wide difference to local time.
    e.workoutDay = utc - core::zuluTimeDifference() / 1440.0;
    e.workoutType = textAfter(entry, "\"sport\":\"");
    const std::string duration = numberAfter(entry, "\"duration\":");
    if (!duration.empty()) {
        // Read with "." as decimal separator whatever the file settings use, then rounded to whole
        // seconds, so 1799.7 becomes 1800.
        TFormatSettings fs = core::fileFormatSettings();
        fs.decimalSeparator = ".";
        double seconds = 0;
        if (!core::tryStrToFloat(duration, seconds, fs))
            throw std::runtime_error("'" + duration + "' is not a valid number");
        e.duration = std::nearbyint(seconds);
    }
    // Quotes and spaces are already gone, and lowering makes true, "True" and TRUE all count as
    // finished.
    std::string finished = numberAfter(entry, "\"workoutFinished\":");
    std::transform(finished.begin(), finished.end(), finished.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    e.completed = finished == "true";
    e.description = textAfter(entry, "\"description\":\"");
    // Each literal backslash-n pair becomes "|". The search resumes one past it, since the text
    // shrank by one character.
    for (std::size_t at = e.description.find("\\n"); at != std::string::npos; at = e.description.find("\\n", at + 1))
        e.description.replace(at, 2, "|");
    // The ZWO text runs to the first double quote; an entry without it is marked as having no
    // steps.
    e.zwo = textAfter(entry, "\"zwo\":\"");
    e.hasSteps = e.zwo.empty() ? 0 : 1;
    return e;
}

// Positional fields in KeptTextSteps' member order: the list comes from zwoFilesRequest, and a
// refusal clears the bearer. The kept ZWO text is converted as pretty XML into files prefixed
// "PU_" and named by the reader.
const KeptTextSteps kSteps{&zwoFilesRequest,
                           true,
                           KeptTextSteps::Refusal::ClearsBearer,
                           true,
                           "Auth-Response: new Bearer necessary",
                           nullptr,
                           &numberedKeys,
                           true,
                           false,
                           KeptTextSteps::Conversion::ZwoXmlPretty,
                           "PU_",
                           KeptTextSteps::Naming::Reader,
                           false,
                           nullptr,
                           true,
                           "Imported ZWO: ",
                           true};

}  // namespace

void readPushingLimitsList(const std::string& text, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
                           bool& hasError) {
    // Every object whose first key is "name" starts an entry.
    std::vector<std::size_t> starts;
    for (std::size_t p = text.find('{'); p != std::string::npos; p = text.find('{', p + 1)) {
        const std::size_t key = text.find_first_not_of(" \t\r\n", p + 1);
        // Whitespace between the brace and the key is skipped before the comparison.
        if (key != std::string::npos && text.compare(key, 6, "\"name\"") == 0) starts.push_back(p);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each entry runs up to the next start, and the last one to the end of the text.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const std::string entry = text.substr(starts[i], end - starts[i]);
        try {
            TTrainingPeaksExercise e = readEntry(entry);
            // Days compare as whole days: with lastDay 45000.0 a workout at 45000.9 stays and one
            // at 45001.1 is skipped. A lastDay of 0 keeps all.
            if (lastDay > 0 && std::floor(e.workoutDay) > std::floor(lastDay)) continue;
            // The id is the entry's position among kept items, so skipped entries take no number
            // and the kept ones get "0", "1", "2" in order.
            e.id = std::to_string(items.size());
            items.push_back(std::move(e));
        } catch (const std::exception& e) {
            // The first unreadable entry ends the reading; entries already kept stay.
            mlog::info(std::string("Can`t read this entry: ") + e.what() + " " + entry);
            hasError = true;
            break;
        }
    }
}

const DownloadPlatform kPushingLimitsPlatform{
    ETokenPlatform::PushingLimits,
    "Pushing Limits",
    "downloadExercisePushingLimit",
    2048,
    "PU",
    "PU ",
    kFormatPushingLimits,
    "(readPushingLimits-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2535, "PushingLimits-Auth not successful"},
    {2536, "PushingLimits-Communication not successful"},
    {2538, "Download from Pushing-Limits-Workouts not successful"},
    {2539, "Check Pushing-Limits for workouts"},
    {2539, "Checked Pushing-Limits for workouts"},
    {2186, "entries found"},
    {0, ""},
    {0, ""},
    "Auth-Response: new Bearer necessary",
    "Auth-Response: new Bearer necessary",
    "PushingLimitsHost",
    "",
    "/api/oauth/get_zwo_files?",
    "",
    &kSteps};

}  // namespace online::downloads
