/*
 * Reads Today's Plan answers by plain text search instead of a JSON parser, and builds its
 * requests. readList cuts a search answer into entries at each object that opens with "id" right
 * after "[" or ",", and readEntry turns each into an exercise, converting epoch milliseconds to
 * TDateTime through kUnixEpoch. searchBody asks for the window from fromTs to toTs. scanZones
 * finds the power and heart-rate entries of a zones answer and reads each zone's min, max and
 * name, scaling heart rates by a threshold factor. The private position helpers count from 1 with
 * 0 for none, and each request passes through withKey for its bearer, "Api-Key" and charset
 * headers.
 */
#include "online/downloads/PlatformTodaysPlan.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads::todaysplan {

namespace {

// TDateTime counts days from its own zero, so an epoch time in milliseconds becomes kUnixEpoch +
// ms / 86400000; 86400000 ms gives 25570.0, one day later.
constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as TDateTime

// The value of a number marker: from "key": to the first of ends (the rest without one);
// none without the marker.
bool numberText(const std::string& text, const std::string& key, const char* ends, std::string& out,
                std::size_t from = 0) {
    // The value starts right after the colon and may still hold blanks or quotes, which callers
    // strip with trimmed; from is a 0-based start, so numberAt can tie the marker to one zone
    // object.
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = text.find(marker, from);
    if (at == std::string::npos) return false;
    const std::size_t start = at + marker.size();
    // With none of the end characters left, the value runs to the end of text.
    const std::size_t end = text.find_first_of(ends, start);
    out = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string trimmed(const std::string& text) {
    // Quotes are stripped along with blanks, so both 42 and "42" read as 42; text made only of
    // blanks and quotes gives empty.
    const std::size_t a = text.find_first_not_of(" \t\r\n\"");
    if (a == std::string::npos) return {};
    const std::size_t b = text.find_last_not_of(" \t\r\n\"");
    return text.substr(a, b - a + 1);
}

std::int64_t wholeNumber(const std::string& key, const std::string& text) {
    std::int64_t v = 0;
    // The key is named in the message so the log shows which field failed.
    if (!core::tryStrToInt64(trimmed(text), v)) throw std::runtime_error(key + ": '" + text + "' is not a valid integer");
    return v;
}

double decimal(const std::string& text) {
    double v = 0;
    // Parsed with the file format settings, so the decimal separator they define applies.
    if (!core::tryStrToFloat(trimmed(text), v, core::fileFormatSettings()))
        throw std::runtime_error("'" + text + "' is not a valid floating point value");
    return v;
}

// Only string values match, since the marker ends with the opening quote; a number or null under
// key gives empty text.
std::string quoted(const std::string& entry, const std::string& key) { return textAfter(entry, "\"" + key + "\":\""); }

void removeAll(std::string& text, const std::string& what) {
    // The search resumes at the erased spot, because the text that followed it has moved there.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// Positions count from 1 as the scan is told; 0 means none.
std::size_t find1(const std::string& text, const std::string& needle, long long from) {
    // Callers pass computed starts such as p - 30, which can drop below 1; those clamp to the
    // text's start. Example: find1("abc", "c", -5) returns 3.
    if (from < 1) from = 1;
    const std::size_t at = text.find(needle, static_cast<std::size_t>(from - 1));
    return at == std::string::npos ? 0 : at + 1;
}

// The rounded number at the first number marker of key at or after position at.
double numberAt(const std::string& text, const std::string& key, std::size_t at) {
    std::string value;
    // at is 1-based, so at - 1 is the 0-based start; the value ends at whichever of ',' or '}'
    // comes first.
    if (!numberText(text, key, ",}", value, at == 0 ? 0 : at - 1))
        throw std::runtime_error("no \"" + key + "\" after position " + std::to_string(at));
    return decimal(value);
}

std::string textAt(const std::string& text, const std::string& key, std::size_t at) {
    // Gives empty when no string value for key follows; textAfter then reads only from the found
    // marker on.
    const std::size_t from = text.find("\"" + key + "\":\"", at == 0 ? 0 : at - 1);
    return from == std::string::npos ? std::string() : textAfter(text.substr(from), "\"" + key + "\":\"");
}

// The entry of a type ("pwr" or "bpm"): its position after the far-threshold rule.
std::size_t typeEntry(const std::string& text, const std::string& marker) {
    // p is the 1-based position of the first marker, or 0 when it is absent; q is then 0 as well
    // and p stays 0.
    long long p = static_cast<long long>(find1(text, marker, 1));
    // The threshold search starts 30 characters before the marker so a threshold written just
    // ahead of it counts as near.
    const long long t = static_cast<long long>(find1(text, "\"threshold\":", p - 30));
    const long long q = static_cast<long long>(find1(text, marker, p + 10));
    // A marker whose nearest threshold lies more than 20 characters away is passed over for the
    // next one; example: p = 100, t = 150 and q = 400 give p = 400. Without a later marker p is
    // kept.
    if (q > p && std::llabs(t - p) > 20) p = q;
    return static_cast<std::size_t>(p);
}

std::vector<Zone> zonesAfter(const std::string& text, const std::string& marker, std::size_t p, double factor) {
    // If the marker appears again at least 12 characters on, the zones are read after that later
    // occurrence.
    if (const std::size_t further = find1(text, marker, static_cast<long long>(p) + 12)) p = further;
    const std::string open = "{\"min\":";
    // s is the first zone object past the marker and e the first "}]" after it, closing the zone
    // list; with no "}]" e is 0 and no zone is read.
    std::size_t s = find1(text, open, static_cast<long long>(p) + 12);
    const std::size_t e = find1(text, "}]", static_cast<long long>(s) + 7);
    std::vector<Zone> zones;
    while (s > 0 && s < e) {
        Zone z;
        // Each bound is scaled by factor and rounded half to even; with factor 0.88 a min of 100
        // becomes 88.
        z.min = core::roundHalfEvenInt(factor * numberAt(text, "min", s));
        z.max = core::roundHalfEvenInt(factor * numberAt(text, "max", s));
        z.name = textAt(text, "name", s);
        zones.push_back(z);
        // Searching from s + 7 skips the current "{"min":" so the next object is found; the loop
        // ends once a start lies past the closing "}]" or none is left.
        s = find1(text, open, static_cast<long long>(s) + 7);
    }
    return zones;
}

HttpRequest withKey(const oauth::PlatformSettings& s, HttpRequest r, const std::string& bearer) {
    // The bearer goes first and the key and charset last, around any headers the request already
    // carries.
    r.headers.insert(r.headers.begin(), {"Authorization", "Bearer " + bearer});
    r.headers.push_back({"Api-Key", s.value("TodaysPlanClientId")});
    r.headers.push_back({"Accept-Charset", "utf-8"});
    return r;
}

}  // namespace

// A missing workoutId or startTs throws, while name, type, durations, notes and createdTime may
// all be absent.
TTrainingPeaksExercise readEntry(const std::string& entry) {
    TTrainingPeaksExercise e;
    std::string id;
    // The id runs to the next comma only and is trimmed of blanks and quotes, so numeric and
    // string ids both read.
    if (!numberText(entry, "workoutId", ",", id)) throw std::runtime_error("no workoutId");
    e.id = trimmed(id);
    e.title = quoted(entry, "name");
    std::string start;
    if (!numberText(entry, "startTs", ",}", start)) throw std::runtime_error("no startTs");
    // Example: a startTs of 86400000 gives 25569 + 1 = 25570.0. The value must pass as a whole
    // number.
    e.workoutDay = kUnixEpoch + static_cast<double>(wholeNumber("startTs", start)) / 86400000.0;
    std::string created;
    if (numberText(entry, "createdTime", ",}", created))
        e.lastModifiedDate = kUnixEpoch + static_cast<double>(wholeNumber("createdTime", created)) / 86400000.0;
    e.workoutType = quoted(entry, "type");
    std::string seconds;
    if (numberText(entry, "durationSecs", ",}", seconds)) e.duration = decimal(seconds);
    std::string training;
    // A training value other than 0 or null replaces the durationSecs read just before; it ends at
    // a comma only.
    if (numberText(entry, "training", ",", training) && trimmed(training) != "0" && trimmed(training) != "null")
        e.duration = decimal(training);
    std::string description = quoted(entry, "preDescr");
    // Only paragraph tags are removed; any other markup stays in the description.
    removeAll(description, "<p>");
    removeAll(description, "</p>");
    std::string notes;
    if (entry.find("\"notes\":\"") != std::string::npos) {
        notes = quoted(entry, "notes");
        // Notes join the description after "|", or stand alone when the description is empty.
        description = description.empty() ? notes : description + "|" + notes;
    }
    e.description = description;
    // A fileId key following another key marks the workout completed.
    e.completed = entry.find(",\"fileId\":") != std::string::npos;
    return e;
}

void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError) {
    const std::string marker = "{\"id\":";
    // Entry starts: an object opening with its id right after "[" or ",".
    std::vector<std::size_t> starts;
    // Each search starts at at + 1 so no start is found twice.
    for (std::size_t at = answer.find(marker); at != std::string::npos; at = answer.find(marker, at + 1))
        if (at > 0 && (answer[at - 1] == '[' || answer[at - 1] == ',')) starts.push_back(at);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The last entry runs to the end of the answer, closing brackets included.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : answer.size();
        const std::string entry = answer.substr(starts[i], end - starts[i]);
        try {
            items.push_back(readEntry(entry));
        } catch (const std::exception& ex) {
            mlog::info("Can`t read this entry: " + entry + " - " + ex.what());
            hasError = true;
            // Entries read before the failing one stay in items; later ones are not read.
            return;
        }
    }
}

std::int64_t fromTs(TDateTime firstDay) {
    // The first day's midnight as epoch milliseconds, read as UTC; example: firstDay 25570.7
    // floors to 25570, one day after the epoch, giving 86400000. Days before the epoch give
    // negative values.
    return static_cast<std::int64_t>(std::llround((std::floor(firstDay) - kUnixEpoch) * 86400.0)) * 1000;
}

// The last millisecond of lastDay: lastDay 25570.3 gives fromTs(25571) - 1 = 172799999.
std::int64_t toTs(TDateTime lastDay) { return fromTs(std::floor(lastDay) + 1) - 1; }

std::string searchBody(TDateTime firstDay, TDateTime lastDay) {
    // The search asks for named fields of ride, run, row and swim activities between fromTs and
    // toTs, sorted by startTs ascending, which is the order readList keeps.
    return R"({"fields":["name","startTs","training","scheduled.preDescr","scheduled.durationSecs",)"
           R"("fileindex.createdTime","notes"],"criteria":{"order":[{"field":"startTs","order":"asc"}],)"
           R"("sports":["ride","run","row","swim"],"fromTs":)" +
           std::to_string(fromTs(firstDay)) + ",\"toTs\":" + std::to_string(toTs(lastDay)) + "},\"opts\":1}";
}

Zones scanZones(const std::string& answer, std::int32_t maxBpm) {
    Zones z;
    const std::string power = "\"type\":\"pwr\"";
    const std::string heart = "\"type\":\"bpm\"";
    // typeEntry gives 0 when no power entry exists, so powerFound stays false and power stays
    // empty.
    if (const std::size_t p = typeEntry(answer, power)) {
        z.powerFound = true;
        z.power = zonesAfter(answer, power, p, 1.0);
    }
    if (const std::size_t p = typeEntry(answer, heart)) {
        // 0.88 stays whenever maxBpm is not above 0 or no threshold lies near the heart-rate
        // entry.
        double factor = 0.88;
        if (maxBpm > 0) {
            // p is 1-based, so p - 1 is the marker's 0-based index and rfind gives the brace
            // opening its object; b turns that brace into the 1-based position find1 expects.
            const std::size_t brace = answer.rfind('{', p - 1);
            const std::size_t b = brace == std::string::npos ? 0 : brace + 1;
            const std::size_t t = find1(answer, "\"threshold\":", static_cast<long long>(b));
            // A threshold counts only if it lies fewer than 100 characters past the marker;
            // example: threshold 170 and maxBpm 200 give factor 0.85, so a zone max of 200 becomes
            // 170.
            if (t > 0 && t < p + 100) factor = core::roundHalfEvenInt(numberAt(answer, "threshold", t)) / double(maxBpm);
        }
        z.heartRateFound = true;
        z.heartRate = zonesAfter(answer, heart, p, factor);
    }
    return z;
}

std::string oneLineZwo(std::string answer) {
    const std::string open = "<description>";
    const std::size_t at = answer.find(open);
    // Without a description the answer is only stripped of line breaks and tabs.
    if (at != std::string::npos) {
        const std::size_t start = at + open.size();
        const std::size_t end = answer.find("</description>", start);
        const std::string text = answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string clean;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                // A CR LF pair counts as one break, so "a\r\nb" becomes "a, b" rather than "a, ,
                // b".
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                clean += ", ";
            } else {
                clean += c == '\x13' ? ' ' : c;
            }
        }
        // The cleaned text replaces the first place its original text occurs in the answer.
        if (!text.empty()) answer.replace(answer.find(text), text.size(), clean);
    }
    std::string out;
    out.reserve(answer.size());
    // After this pass the whole answer, description included, holds no CR, LF or tab.
    for (char c : answer)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

HttpRequest zonesRequest(const oauth::PlatformSettings& s, const std::string& bearer) {
    HttpRequest r;
    // tp-nodecorate is set here, and withKey then puts the bearer ahead of it.
    r.url = s.host("TodaysPlanApiHost") + "/rest/users/zones/getAll/ride";
    r.headers = {{"tp-nodecorate", "true"}};
    return withKey(s, r, bearer);
}

HttpRequest searchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& body) {
    HttpRequest r;
    // The search criteria go as a raw JSON body, as built by searchBody.
    r.method = "POST";
    r.url = s.host("TodaysPlanApiHost") + "/rest/users/activities/search/0/99";
    r.headers = {{"tp-nodecorate", "true"}, {"Content-Type", "application/json"}};
    r.bodyKind = HttpRequest::Body::Raw;
    r.body = body;
    r.contentType = "application/json";
    return withKey(s, r, bearer);
}

HttpRequest fetchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId) {
    HttpRequest r;
    // The workout id is appended to the path unchanged.
    r.url = s.host("TodaysPlanApiHost") + "/rest/workouts/download/power/zwo/" + workoutId;
    return withKey(s, r, bearer);
}

}  // namespace online::downloads::todaysplan

namespace online::downloads {

// Its own token, zones, list and fetch steps; the row gives texts, code and list format.
const DownloadPlatform kTodaysPlanPlatform{
    ETokenPlatform::TodaysPlan,
    "Today's Plan",
    "downloadExerciseTodaysPlan",
    32,
    "TD",
    "TD ",
    kFormatTodaysPlan,
    "(readTodaysPlan-Error)",
    nullptr,
    nullptr,
    nullptr,
    false,
    {2222, "Today´s Plan-Auth not successful"},
    {2223, "TodaysPlan-Communication not successful"},
    {2230, "Download from TodaysPlan-Workouts not successful"},
    {2231, "Check Today`s Plan for workouts"},
    {2232, "Checked Today`s Plan for workouts"},
    {2186, "entries found"},
    {2231, "Check Today`s Plan for workouts"},
    {2236, "Today`s Plan-Workout has no structure to import"},
    "Auth-Response: new Refresh-Token neecessary",
    "Auth-Response: new Refresh-Token neecessary",
    "TodaysPlanApiHost",
    "/rest/users/zones/getAll/ride",
    "/rest/users/activities/search/0/99",
    "/rest/workouts/download/power/zwo/{id}",
    nullptr};

}  // namespace online::downloads
