/*
 * Reads Intervals planned events out of the events answer by plain text search, and builds the GET
 * requests and grid texts around them. cutEvents splits the answer into one text per event, and
 * readEvent turns each into an exercise whose id already carries the download suffix that
 * eventRequest appends to the event path. Every request goes through get, using the athlete path
 * from athleteUrl. Values are read only up to the next quote, so an escaped quote would cut them
 * short; withoutEscapedQuotes turns those into apostrophes.
 */
#include "online/downloads/PlatformIntervals.h"

#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/GPX.h"
#include "online/downloads/PlatformText.h"

namespace online::downloads::intervals {

namespace {

const std::string kEventStart = "{\"id\":";

// The text after the key's first occurrence up to the first of ends; false without the key.
bool after(const std::string& text, const std::string& key, const std::string& ends, std::string& out) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const std::size_t start = at + key.size();
    const std::size_t end = text.find_first_of(ends, start);
    out = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// Returns the value of a string key at its first occurrence anywhere in the event, nested objects
// included. It is empty when the key is missing or its value is not quoted.
std::string quoted(const std::string& event, const std::string& key) {
    std::string out;
    after(event, "\"" + key + "\":\"", "\"", out);
    return out;
}

bool followedBy(const std::string& event, const std::string& key, const std::string& rest) {
    const std::size_t at = event.find("\"" + key + "\"");
    // The rest must follow the key's closing quote directly: with rest ":true," the text
    // "indoor":true, matches but "indoor": true, does not. Adding 2 skips the key's two quotes.
    return at != std::string::npos && event.compare(at + key.size() + 2, rest.size(), rest) == 0;
}

TDateTime isoDate(const std::string& text) {
    TDateTime out = 0;
    if (!TGPXReader::parseUtcTime(text, out)) throw std::runtime_error("'" + text + "' is not a valid date");
    return out;
}

HttpRequest get(const std::string& url, const std::string& bearer) {
    HttpRequest r;
    r.method = "GET";
    r.url = url;
    r.headers = {{"Authorization", "Bearer " + bearer}, {"Accept", "application/json;charset=UTF-8"}};
    return r;
}

std::string athleteUrl(const oauth::PlatformSettings& s, const std::string& athleteId) {
    return s.host("IntervalsHost") + "/api/v1/athlete/" + athleteId;
}

}  // namespace

std::vector<std::string> cutEvents(const std::string& answer) {
    std::vector<std::string> events;
    std::size_t start = answer.find("[" + kEventStart);
    if (start == std::string::npos) return events;
    ++start;
    std::size_t from = start + kEventStart.size();
    while (true) {
        std::size_t next = answer.find("," + kEventStart, from);
        // An object whose id is quoted belongs to the event before it.
        while (next != std::string::npos) {
            const std::size_t value = next + 1 + kEventStart.size();
            // A match whose value opens with a quote is a nested object, so the search goes on. In
            // [{"id":1,"x":[{"a":0},{"id":"s"}]},{"id":2}] the only cut falls before {"id":2}, and
            // that last event keeps the closing "]".
            if (value < answer.size() && answer[value] != '"') break;
            next = answer.find("," + kEventStart, value);
        }
        if (next == std::string::npos) {
            events.push_back(answer.substr(start));
            return events;
        }
        events.push_back(answer.substr(start, next - start));
        start = next + 1;
        from = start + kEventStart.size();
    }
}

TTrainingPeaksExercise readEvent(const std::string& event) {
    TTrainingPeaksExercise e;
    // The id runs to the character before the next quote (the comma that ends it).
    std::string id;
    // For {"id":123,"name":... the text up to the next quote is "123,", and dropping its last
    // character leaves 123. The size check needs at least one digit plus that comma.
    if (!after(event, "\"id\":", "\"", id) || id.size() < 2) throw std::runtime_error("no id");
    id.pop_back();
    // A heart-rate target anywhere in the event asks for the JSON download; any other event gets
    // the ZWO one.
    const bool heartRate = event.find("\"target\":\"HR\"") != std::string::npos;
    e.id = id + (heartRate ? "/download.json" : "/download.zwo");
    e.title = quoted(event, "name");
    const std::string day = quoted(event, "start_date_local");
    if (day.empty()) throw std::runtime_error("no start_date_local");
    e.workoutDay = isoDate(day);
    const std::string updated = quoted(event, "updated");
    e.lastModifiedDate = updated.empty() ? 0 : isoDate(updated);
    std::string moving;
    // A missing or null moving_time keeps the default duration. Any other value must read as a
    // whole number, or the event throws.
    if (after(event, "\"moving_time\":", ",}", moving) && moving != "null") {
        std::int64_t seconds = 0;
        if (!core::tryStrToInt64(moving, seconds)) throw std::runtime_error("'" + moving + "' is not a valid number");
        e.duration = static_cast<double>(seconds);
    }
    e.description = quoted(event, "description");
    e.workoutType = quoted(event, "type");
    if (e.workoutType == "EBikeRide") e.workoutType = "Bike";
    // Steps count as missing only for an empty array followed directly by a comma, so a missing
    // key gives 1. Completed holds unless paired_activity_id is present and directly followed by
    // :null.
    e.hasSteps = followedBy(event, "steps", ":[],") ? 0 : 1;
    e.indoor = followedBy(event, "indoor", ":true,") ? 1 : 0;
    e.completed = !followedBy(event, "paired_activity_id", ":null");
    e.userType = -1;
    e.score = -1;
    return e;
}

std::string withoutEscapedQuotes(std::string text) {
    // The search resumes one past the apostrophe, because the text shrank by one character. For
    // example, say \"hi\" becomes say 'hi'.
    for (std::size_t at = text.find("\\\""); at != std::string::npos; at = text.find("\\\"", at + 1))
        text.replace(at, 2, "'");
    return text;
}

HttpRequest athleteRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer) {
    return get(athleteUrl(s, athleteId), bearer);
}

HttpRequest eventsRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer,
                          TDateTime firstDay, TDateTime lastDay) {
    return get(athleteUrl(s, athleteId) + "/events?oldest=" + isoDay(firstDay) + "T00:00:00&newest=" + isoDay(lastDay) +
                   "T23:59:59&resolve=true",
               bearer);
}

HttpRequest eventRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer,
                         const std::string& workoutId) {
    return get(athleteUrl(s, athleteId) + "/events/" + workoutId, bearer);
}

std::string gridDate(TDateTime d) { return core::formatDateTime("dd.mm.yyyy hh:nn", d, core::fileFormatSettings()); }

std::string gridDuration(double seconds) {
    // A zero or negative duration, such as a default one, shows as empty.
    return seconds > 0 ? TStringUtils::getDurationStr(seconds, true, false) : std::string();
}

}  // namespace online::downloads::intervals
