// Course reading: GPX (plain or zipped) and real-video descriptions into raw
// points, plausibility and pauses, smoothing and the map data.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RLV.h"
#include "model/SpeedCalculator.h"

namespace {

// A gap between consecutive point times above 30 s counts as a pause.
constexpr std::int64_t kPauseMs = 30000;
// An average speed above this many km/h makes the recorded times implausible, and they are
// re-estimated.
constexpr double kMaxPlausibleKmH = 50;
// Sections with a slope distance above this are split into shorter pieces.
constexpr double kLongSection = 24;
// Pieces a long section is split into at most: sections up to about 20 km get
// pieces of about 20 m, a longer one (a jump in the recording, a height that
// makes no sense) longer pieces instead of millions of points.
constexpr std::int64_t kMaxSectionParts = 1000;

// The language lives in function-local statics behind one mutex. setCurrentLanguage and
// currentLanguage are the only users.
std::mutex& languageMutex() {
    static std::mutex m;
    return m;
}
std::string& languageValue() {
    static std::string value;
    return value;
}

// ASCII case changes; other bytes (UTF-8) stay.
void lowerInto(const std::string& s, std::string& out) {
    // The output has the input's length. Only A to Z are shifted, by 32 to their lower-case codes.
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
}

// Same ASCII rule as lowerInto, in place.
void lowerInPlace(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

std::string lower(const std::string& s) {
    std::string out;
    lowerInto(s, out);
    return out;
}

// Upper-cases ASCII letters. Used for time stamps and waypoint types, which are compared in upper
// case.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// A copy of the file format settings, taken at the first call and kept from then on.
const TFormatSettings& fileSettings() {
    static const TFormatSettings settings = core::fileFormatSettings();
    return settings;
}

// Case-sensitive. Callers pass strings that are already lower-cased.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Position of the lower-case `pattern` in `s`, ignoring ASCII letter case. The
// search jumps between occurrences of the pattern's first character that is no
// letter ("<" of a tag, "=" of an attribute).
std::size_t findNoCase(std::string_view s, std::string_view pattern) {
    // The anchor is the pattern's first non-letter. For "<trkpt " it is the "<" at 0, and for
    // "lat=" it is the "=" at 3, so std::string::find can jump between candidates. A pattern made
    // only of letters falls back to a byte-by-byte scan from its first letter. Pattern letters
    // must be lower case to match.
    const std::size_t len = pattern.size();
    if (len == 0 || s.size() < len) return std::string::npos;
    std::size_t anchor = 0;
    while (anchor < len && pattern[anchor] >= 'a' && pattern[anchor] <= 'z') ++anchor;
    if (anchor == len) anchor = 0;
    const char anchorChar = pattern[anchor];
    const bool anchorIsLetter = anchorChar >= 'a' && anchorChar <= 'z';
    for (std::size_t at = anchor; at < s.size(); ++at) {
        if (!anchorIsLetter) {
            at = s.find(anchorChar, at);
            if (at == std::string::npos) return std::string::npos;
        } else if (lowerChar(s[at]) != anchorChar) {
            continue;
        }
        const std::size_t start = at - anchor;
        // A candidate whose full pattern would run past the end is skipped.
        if (at < anchor || start + len > s.size()) continue;
        std::size_t k = 0;
        while (k < len && lowerChar(s[start + k]) == pattern[k]) ++k;
        if (k == len) return start;
    }
    return std::string::npos;
}

// True when the lower-case `pattern` stands at `pos`, ignoring letter case.
bool matchesAt(std::string_view s, std::size_t pos, std::string_view pattern) {
    // Compares byte by byte after lower-casing the text. The pattern itself is not lower-cased.
    if (pos + pattern.size() > s.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (lowerChar(s[pos + k]) != pattern[k]) return false;
    }
    return true;
}

// Lower-case text from `start` up to the next "<".
std::string valueAfter(std::string_view line, std::size_t start) {
    // Without a following "<", the value runs to the end of the line.
    const std::size_t end = line.find('<', start);
    std::string value(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return value;
}

bool has(std::string_view line, std::string_view pattern) {
    return findNoCase(line, pattern) != std::string::npos;
}

// Same millisecond conversion as in the data model: days to whole milliseconds, rounded half to
// even.
std::int64_t msOf(TDateTime t) { return core::roundHalfEven(t * core::kMSecsPerDay); }

TDateTime addMs(TDateTime t, std::int64_t ms) { return t + ms / core::kMSecsPerDay; }

std::string dateText(TDateTime value) {
    return core::formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value, core::fileFormatSettings());
}

// Searches ignore letter case and values come in lower case, as if the line
// had been lower-cased first.

// Text after `tag` up to the next "<" of the line; nullopt when the tag is absent.
std::optional<std::string> tagValue(std::string_view line, std::string_view tag) {
    // The value starts right after the tag and keeps any blanks. Example: "<ele>123.4</ele>" gives
    // "123.4".
    const std::size_t pos = findNoCase(line, tag);
    if (pos == std::string::npos) return std::nullopt;
    const std::size_t start = pos + tag.size();
    const std::size_t end = line.find('<', start);
    std::string value(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    lowerInPlace(value);
    return value;
}

// Text after `name` and its opening double quote up to the next double quote.
std::optional<std::string> attrValue(std::string_view line, std::string_view name) {
    // Takes the first double quote after the first match of name, so the value must be in double
    // quotes. A missing closing quote takes the rest of the line.
    const std::size_t pos = findNoCase(line, name);
    if (pos == std::string::npos) return std::nullopt;
    const std::size_t open = line.find('"', pos);
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = line.find('"', open + 1);
    std::string value(line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    lowerInPlace(value);
    return value;
}

// An absent text gives nullopt. Otherwise a text that parses entirely as a finite decimal is
// returned directly, and the file-format parser decides the rest.
std::optional<double> toNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    double value = 0;
    // Plain decimal numbers directly; anything else (blanks, a sign) through the
    // general parser.
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last && !text->empty() && std::isfinite(value)) return value;
    if (!core::tryStrToFloat(*text, value, fileSettings())) return std::nullopt;
    return value;
}

// Maps upper-case type names to waypoint codes. Any other name gives 0, which marks an untyped
// waypoint.
std::int32_t waypointType(const std::string& type) {
    if (type == "AID") return 1;
    if (type == "WC") return 2;
    if (type == "TURN") return 3;
    if (type == "POINT") return 4;
    if (type == "AIDWC") return 5;
    return 0;
}

// The model's speed for a section; time of the point after it.
TDateTime estimatedTime(TMySpeedCalculator& model, const TGPXRawData& prev, const TGPXRawData& point) {
    // Gradient in percent with one decimal, as in the data model. It picks the power and cadence
    // pair: descent below -2, ascent above 2, flat in between.
    const double gradient =
        point.horzDist > 0
            ? core::roundHalfEven((point.height - prev.height) / point.horzDist * 1000.0) / 10.0
            : 0;
    // The model gets the grade and height before it is asked for a speed.
    model.setGradeHeight(gradient, point.height);
    double speed;
    if (gradient < -2)
        speed = model.getSpeedForWattRPM(model.defaultWattDescent, 90);
    else if (gradient > 2)
        speed = model.getSpeedForWattRPM(model.defaultWattAscent, 70);
    else
        speed = model.getSpeedForWattRPM(model.defaultWattFlat, 80);
    // Section time is slope distance divided by speed in m/s. Example: 100 at 36 km/h, 10 per
    // second, gives 10 s, so prev.time plus 10000 ms.
    return addMs(prev.time, core::roundHalfEven(point.dist / (speed / 3.6) * 1000.0));
}

// The name of the course: file name without folder and suffixes.
std::string courseName(const std::string& filename) {
    // Suffixes are matched on a lower-cased copy but cut from the original, so the name keeps its
    // case. The double suffixes come first, so "Tour.GPX.zip" becomes "Tour" and not "Tour.GPX".
    std::string name = TFileUtils::removePath(filename);
    const std::string low = lower(name);
    for (const char* suffix : {".gpx.zip", ".xml.zip", ".zip", ".gpx", ".xml"}) {
        if (endsWith(low, suffix))
            return name.substr(0, name.size() - std::char_traits<char>::length(suffix));
    }
    return name;
}

// What a parse reports besides the raw points. A step of -1 means the file gave none.
struct ParseResult {
    bool timeEstimation = false;
    bool timesStale = false;  // the file's times do not advance
    std::int32_t fileMinStep = -1;
    std::int32_t fileMaxStep = -1;
    std::vector<std::unique_ptr<TGPXWaypoint>> plainWaypoints;   // without distance
    std::vector<std::unique_ptr<TGPXWaypoint>> placedWaypoints;  // with distance
};

class GpxParser {
public:
    // Kayak and Rower are treated as flat water, so they keep one elevation.
    GpxParser(TSequence& seq, TGPXRawList& raw, TMySpeedCalculator* speedCalc, const std::string& sportType)
        : seq_(seq), raw_(raw), speedCalc_(speedCalc), flat_(sportType == "Kayak" || sportType == "Rower") {}

    // Each line triggers at most one action, chosen in this order: min step, max step, waypoint,
    // track point, route point. The readers return the index of the last line they consumed, so
    // the loop's ++i resumes after the element.
    ParseResult run(const std::vector<std::string_view>& lines) {
        const std::size_t n = lines.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view line = lines[i];
            // Which markers the line holds, found in one walk over its tags.
            bool minStep = false, maxStep = false, wpt = false, trkpt = false, rtept = false;
            for (std::size_t p = line.find('<'); p != std::string::npos; p = line.find('<', p + 1)) {
                minStep = minStep || matchesAt(line, p, "<gpxminstepdur>");
                maxStep = maxStep || matchesAt(line, p, "<gpxmaxstepdur>");
                wpt = wpt || matchesAt(line, p, "<wpt ") || matchesAt(line, p, "<wpt>");
                trkpt = trkpt || matchesAt(line, p, "<trkpt ");
                rtept = rtept || matchesAt(line, p, "<rtept ");
            }
            std::int32_t step = 0;
            if (minStep) {
                const auto v = tagValue(line, "<gpxminstepdur>");
                if (v && TStringUtils::isIntNumber(*v) && core::tryStrToInt(*v, step))
                    result_.fileMinStep = step;
            } else if (maxStep) {
                const auto v = tagValue(line, "<gpxmaxstepdur>");
                if (v && TStringUtils::isIntNumber(*v) && core::tryStrToInt(*v, step)) {
                    result_.fileMaxStep = step;
                    // The file's maximum step is also written straight into the sequence.
                    seq_.maxGpxStepDur = result_.fileMaxStep;
                }
            } else if (wpt) {
                i = readWaypoint(lines, i);
            } else if (trkpt) {
                i = readPoint(lines, i, "<trkpt ", "</trkpt>");
            } else if (rtept && !tracksOnly_) {
                i = readPoint(lines, i, "<rtept ", "</rtept>");
            }
        }
        // Times that never advance (all alike, or running backwards) are no times.
        result_.timesStale = !result_.timeEstimation && timedPoints_ >= 2 && movedPoints_ >= 1 &&
                             lastReadMs_ <= firstReadMs_;
        return std::move(result_);
    }

    // A file with track points is ridden along its track: its routes (planned
    // ways, often far apart) are not joined to it.
    void takeTracksOnly(bool tracksOnly) { tracksOnly_ = tracksOnly; }
    // Reads every point as a point without a time.
    void ignoreTimes(bool ignore) { ignoreTimes_ = ignore; }

private:
    // Scans from the waypoint's first line to the line holding "</wpt>". Each field keeps its
    // first occurrence. Without an end tag the scan consumes the rest of the file.
    std::size_t readWaypoint(const std::vector<std::string_view>& lines, std::size_t i) {
        std::optional<std::string> lat, lon, cmt, name, type;
        std::size_t j = i;
        for (; j < lines.size(); ++j) {
            const std::string_view line = lines[j];
            if (!lat) lat = attrValue(line, "lat=");
            if (!lon) lon = attrValue(line, "lon=");
            if (!cmt) cmt = tagValue(line, "<cmt>");
            if (!name) name = tagValue(line, "<name>");
            if (!type) type = tagValue(line, "<type>");
            if (has(line, "</wpt>")) break;
        }
        auto wp = std::make_unique<TGPXWaypoint>();
        // A missing or unreadable coordinate becomes 0.
        wp->lat = toNumber(lat).value_or(0);
        wp->lon = toNumber(lon).value_or(0);
        // A comment that is a whole number places the waypoint by distance; any
        // other comment (a date, a remark, a decimal) is free text.
        std::int32_t meters = -1;
        if (cmt && !cmt->empty() && std::isdigit(static_cast<unsigned char>((*cmt)[0])) &&
            TStringUtils::isIntNumber(*cmt) && core::tryStrToInt(*cmt, meters))
            wp->meters = meters;
        if (name) wp->name = *name;
        // The type is matched in upper case against waypointType's names.
        if (type) wp->wpType = waypointType(upper(*type));
        if (wp->meters >= 0)
            result_.placedWaypoints.push_back(std::move(wp));
        else
            result_.plainWaypoints.push_back(std::move(wp));
        // Capped at the last line, so the caller's loop ends when no end tag was found.
        return std::min(j, lines.size() - 1);
    }

    // Collects one point from its start tag to endTag, possibly over several lines, then hands it
    // to addPoint. A point without readable coordinates is skipped, but its lines are still
    // consumed.
    std::size_t readPoint(const std::vector<std::string_view>& lines, std::size_t i, std::string_view startTag,
                          std::string_view endTag) {
        std::optional<std::string> latS, lonS, eleS, timeS;
        std::size_t j = i;
        // A point written as one empty element ("<trkpt lat=.. lon=../>") ends on its line.
        const std::size_t open = findNoCase(lines[i], startTag);
        const std::size_t close = open == std::string::npos ? open : lines[i].find('>', open);
        // close is always after open here, so close - 1 stays inside the line. A self-closing
        // point has no elevation or time.
        if (close != std::string::npos && lines[i][close - 1] == '/') {
            latS = attrValue(lines[i], "lat=");
            lonS = attrValue(lines[i], "lon=");
            const auto lat = toNumber(latS);
            const auto lon = toNumber(lonS);
            if (lat && lon) addPoint(*latS, *lonS, *lat, *lon, eleS, timeS);
            return i;
        }
        for (; j < lines.size(); ++j) {
            const std::string_view line = lines[j];
            if (!latS) latS = attrValue(line, "lat=");
            if (!lonS) lonS = attrValue(line, "lon=");
            // One walk over the line's tags, in line order.
            bool ended = false;
            for (std::size_t p = line.find('<'); p != std::string::npos; p = line.find('<', p + 1)) {
                // The offsets 5 and 6 are the lengths of "<ele>" and "<time>". Each of the two
                // values keeps its first occurrence.
                if (!eleS && matchesAt(line, p, "<ele>"))
                    eleS = valueAfter(line, p + 5);
                else if (!timeS && matchesAt(line, p, "<time>"))
                    timeS = valueAfter(line, p + 6);
                else if (matchesAt(line, p, endTag))
                    ended = true;
            }
            if (ended) break;
        }
        const std::size_t resume = std::min(j, lines.size() - 1);
        const auto lat = toNumber(latS);
        const auto lon = toNumber(lonS);
        if (!lat || !lon) return resume;
        addPoint(*latS, *lonS, *lat, *lon, eleS, timeS);
        return resume;
    }

    // Turns one parsed point into raw points: it fills in the height, time and distances, may
    // insert split points before it, and may drop it. The sequence bounds are widened first, so
    // even a dropped point enlarges them.
    void addPoint(const std::string& latS, const std::string& lonS, double lat, double lon,
                  const std::optional<std::string>& eleS, const std::optional<std::string>& timeS) {
        seq_.minLat = std::min(seq_.minLat, lat);
        seq_.maxLat = std::max(seq_.maxLat, lat);
        seq_.minLon = std::min(seq_.minLon, lon);
        seq_.maxLon = std::max(seq_.maxLon, lon);

        auto point = std::make_unique<TGPXRawData>();
        point->lat = lat;
        point->lon = lon;
        point->latStr = latS;
        point->lonStr = lonS;

        // Elevation; flat water sports keep the file's first one.
        std::optional<double> ele = toNumber(eleS);
        // The height text is kept only when it parsed as a number.
        std::string eleText = ele ? *eleS : std::string();
        // For flat water the first readable elevation is reused for every later point.
        if (flat_) {
            if (firstEle_) {
                ele = firstEle_;
                eleText = firstEleText_;
            } else if (ele) {
                firstEle_ = ele;
                firstEleText_ = eleText;
            }
        }
        TGPXRawData* prev = raw_.empty() ? nullptr : raw_.last();
        if (ele) {
            point->height = *ele;
            point->heightStr = eleText;
        } else {
            // Without a readable elevation, a point repeats the previous height, or gets -9999 if
            // it is the first.
            point->height = prev ? prev->height : -9999;
            point->heightStr = core::floatToStrFixed(point->height, 15, 15, fileSettings());
        }
        raw_.minHeight = std::min(raw_.minHeight, point->height);
        raw_.maxHeight = std::max(raw_.maxHeight, point->height);

        // Time.
        point->time = -1;
        if (timeS && !result_.timeEstimation && !ignoreTimes_) {
            TDateTime t = 0;
            // Upper-cased, since parseUtcTime accepts only "T" and "Z" in upper case.
            if (TGPXReader::parseUtcTime(upper(*timeS), t)) {
                const std::int64_t ms = msOf(t);
                if (timedPoints_++ == 0) firstReadMs_ = ms;
                lastReadMs_ = ms;
                point->time = t;
                // A later stamp on the previous point is pulled back to this one, so stored times
                // never run backwards.
                if (prev && prev->time > t) prev->time = t;
            }
        }

        // The first point has no distance. Without a time, it gets the current clock when a speed
        // model exists, so later estimates have a base.
        if (!prev) {
            point->horzDist = 0;
            point->dist = 0;
            if (point->time <= 0 && speedCalc_) point->time = core::Clock::now();
            raw_.add(point.release());
            lastLat_ = lat;
            lastLon_ = lon;
            return;
        }
        // Distance from the last position seen, which is updated even for points that are dropped.
        point->horzDist = TIntegerUtils::distance(lastLat_, lat, lastLon_, lon);
        lastLat_ = lat;
        lastLon_ = lon;
        // A point at exactly the previous stored position is dropped and does not count as moved.
        if (lat == prev->lat && lon == prev->lon) return;
        ++movedPoints_;
        // Slope distance combines the horizontal distance and the height change.
        point->dist = std::sqrt(point->horzDist * point->horzDist +
                                (point->height - prev->height) * (point->height - prev->height));

        if (point->time <= 0 && speedCalc_) {
            if (!result_.timeEstimation) {
                mlog::info("start to recalc time " + std::to_string(raw_.count()));
                result_.timeEstimation = true;
            }
            point->time = estimatedTime(*speedCalc_, *prev, *point);
        }

        splitLongSection(*prev, *point);

        TGPXRawData* last = raw_.last();
        // A point with the same millisecond as the last stored point is dropped. Points that
        // splitLongSection inserted before it stay.
        if (point->time > 0 && last->time > 0 && msOf(point->time) == msOf(last->time)) return;
        raw_.add(point.release());
    }

    // Inserts points about 20 m apart before a section longer than 24 m (at
    // most kMaxSectionParts pieces).
    void splitLongSection(const TGPXRawData& prevRef, TGPXRawData& point) {
        // parts = min(round(dist / 20) + 1, kMaxSectionParts). Example: a dist of 50 gives
        // round(2.5) = 2, plus 1, so 3 parts: two inserted points and pieces of 16.67 each.
        if (point.dist <= kLongSection) return;
        const std::int64_t parts = std::min(core::roundHalfEven(point.dist / 20.0) + 1, kMaxSectionParts);
        if (parts <= 1) return;
        const TGPXRawData prev = prevRef;
        const TFormatSettings& fs = fileSettings();
        // Time, position and height advance in equal steps. Each inserted point steps from the
        // last stored point.
        const std::int64_t dMs =
            core::roundHalfEven(static_cast<double>(msOf(point.time) - msOf(prev.time)) / parts);
        const double dLon = (point.lon - prev.lon) / parts;
        const double dLat = (point.lat - prev.lat) / parts;
        const double dHeight = (point.height - prev.height) / parts;
        const double partDist = point.dist / parts;
        for (std::int64_t k = 1; k < parts; ++k) {
            const TGPXRawData* last = raw_.last();
            auto inserted = std::make_unique<TGPXRawData>();
            inserted->time = addMs(last->time, dMs);
            inserted->lon = last->lon + dLon;
            inserted->lat = last->lat + dLat;
            inserted->height = last->height + dHeight;
            inserted->latStr = TStringUtils::formatShortDoubleLatLon(inserted->lat, fs);
            inserted->lonStr = TStringUtils::formatShortDoubleLatLon(inserted->lon, fs);
            inserted->heightStr = TStringUtils::formatShortDouble(inserted->height, fs);
            inserted->dist = partDist;
            inserted->horzDist = TIntegerUtils::distance(last->lat, inserted->lat, last->lon, inserted->lon);
            raw_.add(inserted.release());
        }
        const TGPXRawData* last = raw_.last();
        // The point itself becomes the last piece, with its horizontal distance measured from the
        // last inserted point.
        point.dist = partDist;
        point.horzDist = TIntegerUtils::distance(last->lat, point.lat, last->lon, point.lon);
    }

    TSequence& seq_;
    TGPXRawList& raw_;
    TMySpeedCalculator* speedCalc_;
    bool flat_;
    std::optional<double> firstEle_;
    std::string firstEleText_;
    // Overwritten by the first point before any distance uses it.
    double lastLat_ = -1;
    double lastLon_ = -1;
    bool tracksOnly_ = false;
    bool ignoreTimes_ = false;
    // Times as the file gives them, and the points that moved away from their predecessor.
    std::int64_t timedPoints_ = 0;
    std::int64_t firstReadMs_ = 0;
    std::int64_t lastReadMs_ = 0;
    std::int64_t movedPoints_ = 0;
    ParseResult result_;
};

// Deletes an unreadable downloaded course so that it is fetched again.
void dropDownloadedCourse(const std::string& filename, const std::string& path) {
    // Backslashes are turned into slashes so the folder test works for both separators. Only files
    // in the download folder that also lie inside the program folders are removed.
    std::string normal = filename;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    if (!contains(normal, "/downloads/media/freeMedia/gpx/")) return;
    mlog::info("Delete the file for force new download");
    if (!TFileUtils::isInsideProgramFolders(path)) {
        mlog::info("Not deleted, outside the program folders: " + path);
        return;
    }
    std::error_code ec;
    // The error_code overload reports a failure through ec instead of throwing, and the failure is
    // only logged.
    std::filesystem::remove(path, ec);
    if (ec) mlog::info("Can´t delete file " + filename + ": " + ec.message());
}

// Number of occurrences of the lower-case `pattern` in `line`, up to `most`.
int occurrences(std::string_view line, std::string_view pattern, int most) {
    // The search resumes after each match and stops at `most`.
    int found = 0;
    for (std::size_t at = findNoCase(line, pattern); at != std::string::npos && found < most;) {
        ++found;
        const std::size_t next = findNoCase(line.substr(at + pattern.size()), pattern);
        at = next == std::string::npos ? next : at + pattern.size() + next;
    }
    return found;
}

// True when a line holds more than one point, as in a document written on one
// line after its declaration.
bool holdsPointsSideBySide(const std::vector<std::string_view>& lines) {
    for (const std::string_view line : lines) {
        // Counts are capped at 2 per pattern, so a long line stops being searched once two points
        // are found.
        if (occurrences(line, "<trkpt ", 2) + occurrences(line, "<rtept ", 2) > 1) return true;
    }
    return false;
}

bool holdsTrackPoints(const std::vector<std::string_view>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](std::string_view l) { return has(l, "<trkpt "); });
}

// A course file's text and its lines, read in place as views of the text.
struct CourseText {
    // `lines` are views into `text`. Every change to text must be followed by a new split.
    std::string text;
    std::vector<std::string_view> lines;

    CourseText() = default;
    explicit CourseText(std::string whole) : text(std::move(whole)), lines(core::splitTextLineViews(text)) {}
    // The views point into `text`, which a copy or move would leave behind.
    CourseText(const CourseText&) = delete;
    CourseText& operator=(const CourseText&) = delete;

    // Takes lines that were reworked as strings.
    void assign(const std::vector<std::string>& reworked) {
        // Joins the reworked lines with newlines and splits again, so the views point into the new
        // text.
        text.clear();
        for (const std::string& line : reworked) {
            text += line;
            text += '\n';
        }
        lines = core::splitTextLineViews(text);
    }
    std::vector<std::string> copies() const { return std::vector<std::string>(lines.begin(), lines.end()); }
};

// The file's lines; false when a zip archive cannot be opened.
bool loadLines(const std::string& filename, const std::string& path, CourseText& out) {
    // A name without ".zip", or one ending in ".xml", is read as plain text. Every other name
    // containing ".zip" goes through the zip reader.
    const std::string low = lower(filename);
    if (!contains(low, ".zip") || endsWith(low, ".xml")) {
        out.text = TFileUtils::readFileTextUTF8(path);
        out.lines = core::splitTextLineViews(out.text);
        // RLV descriptions are returned as read, without any re-layout.
        if (endsWith(low, ".xml")) return true;
        // A one-line file is laid out by prettyXMLFull and written back to disk. If writing fails,
        // reading still goes on with the laid-out lines.
        if (out.lines.size() == 1) {
            std::vector<std::string> lines = out.copies();
            TStringUtils::prettyXMLFull(lines);
            try {
                TFileUtils::writeFile2(path, lines);
            } catch (const std::exception& e) {
                mlog::info("Can´t write " + filename + ": " + e.what());
            }
            out.assign(lines);
        } else if (holdsPointsSideBySide(out.lines)) {
            // Laid out like a one-line file, here only for this reading.
            std::string text;
            // Lines are joined with blanks into one line, laid out, and used only in memory.
            text.reserve(out.text.size() + out.lines.size());
            for (const std::string_view line : out.lines) {
                text += line;
                text += ' ';
            }
            std::vector<std::string> lines(1, std::move(text));
            TStringUtils::prettyXMLFull(lines);
            out.assign(lines);
        }
        return true;
    }
    try {
        // A zip that yields no text, or that throws, leads to dropDownloadedCourse and false.
        std::optional<std::string> text = TFileUtils::readFileTextUTF8FromZip(path);
        if (text) {
            out.text = std::move(*text);
            out.lines = core::splitTextLineViews(out.text);
            return true;
        }
    } catch (const std::exception& e) {
        mlog::info("Can´t read info from " + filename + ": " + e.what());
    }
    dropDownloadedCourse(filename, path);
    return false;
}

// Sum of the absolute gaps between neighbours, so a backward step adds time as well. Fewer than
// two points give 0.
std::int64_t totalMs(const TGPXRawList& raw) {
    std::int64_t sum = 0;
    for (int i = 1; i < raw.count(); ++i) sum += std::llabs(msOf(raw[i]->time) - msOf(raw[i - 1]->time));
    return sum;
}

// Spacing of the kilometre marks on the map for a displayed distance. Example: 60000 gives a mark
// every 10000.
std::int32_t kmMarkStep(double displayDist) {
    if (displayDist > 300000) return 40000;
    if (displayDist > 200000) return 30000;
    if (displayDist > 100000) return 20000;
    if (displayDist > 50000) return 10000;
    if (displayDist > 25000) return 5000;
    if (displayDist > 20000) return 4000;
    if (displayDist > 10000) return 2000;
    return 1000;
}

}  // namespace

// ---- TGPXReader --------------------------------------------------------------------

void TGPXReader::setCurrentLanguage(const std::string& language) {
    std::lock_guard<std::mutex> lock(languageMutex());
    languageValue() = language;
}

std::string TGPXReader::currentLanguage() {
    std::lock_guard<std::mutex> lock(languageMutex());
    return languageValue();
}

namespace {

// Reads `count` digits at `pos`; false when one is missing.
bool digits(const std::string& t, std::size_t& pos, int count, int& out) {
    // pos advances past each digit read. On failure it stays at the offending character.
    out = 0;
    for (int k = 0; k < count; ++k, ++pos) {
        if (pos >= t.size() || t[pos] < '0' || t[pos] > '9') return false;
        out = out * 10 + (t[pos] - '0');
    }
    return true;
}

bool expect(const std::string& t, std::size_t& pos, char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// Accepts date, "T" or blank, hours and minutes, optional seconds with a fraction, then an
// optional "Z" or a ±hh[:mm] offset. Surrounding blanks are ignored. The offset is subtracted, so
// "T10:00:00+02:00" gives 08:00 UTC of that day.
bool TGPXReader::parseUtcTime(const std::string& text, TDateTime& out) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    const std::string t = text.substr(from, to - from);
    std::size_t pos = 0;
    int year, month, day, hour, minute;
    if (!digits(t, pos, 4, year) || !expect(t, pos, '-') || !digits(t, pos, 2, month) ||
        !expect(t, pos, '-') || !digits(t, pos, 2, day))
        return false;
    if (pos >= t.size() || (t[pos] != 'T' && t[pos] != ' ')) return false;
    ++pos;
    if (!digits(t, pos, 2, hour) || !expect(t, pos, ':') || !digits(t, pos, 2, minute)) return false;
    int second = 0;
    double fraction = 0;
    if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!digits(t, pos, 2, second)) return false;
        if (pos < t.size() && t[pos] == '.') {
            ++pos;
            double scale = 0.1;
            const std::size_t start = pos;
            for (; pos < t.size() && t[pos] >= '0' && t[pos] <= '9'; ++pos, scale /= 10)
                fraction += (t[pos] - '0') * scale;
            if (pos == start) return false;
        }
    }
    int offsetMinutes = 0;
    if (pos < t.size()) {
        if (t[pos] == 'Z') {
            ++pos;
        } else if (t[pos] == '+' || t[pos] == '-') {
            const int sign = t[pos] == '+' ? 1 : -1;
            ++pos;
            int oh = 0, om = 0;
            if (!digits(t, pos, 2, oh)) return false;
            if (pos < t.size() && t[pos] == ':') ++pos;
            // Offset minutes are optional only at the end of the text. Anything that follows the
            // hours must be two digits.
            if (pos < t.size() && !digits(t, pos, 2, om)) return false;
            offsetMinutes = sign * (oh * 60 + om);
        }
        // Characters after the zone, or anything other than "Z" or a sign, reject the text.
        if (pos != t.size()) return false;
    }
    // Seconds up to 60 are accepted. They are added as milliseconds, so 60 rolls over into the
    // next minute.
    if (second > 60) return false;
    TDateTime date = 0;
    TDateTime time = 0;
    // Seconds are left out of tryEncodeTime and added separately, so a 60 cannot fail encoding
    // here.
    if (!core::tryEncodeDate(year, month, day, date) || !core::tryEncodeTime(hour, minute, 0, 0, time))
        return false;
    const double ms = second * 1000.0 + static_cast<double>(core::roundHalfEven(fraction * 1000.0));
    out = date + time + (ms - offsetMinutes * 60000.0) / core::kMSecsPerDay;
    return true;
}

// Drops the entries that fall within the first gpxOffset seconds, then trims the end so the summed
// seconds match sequenceDuration. Properties are recomputed after each cut.
void TGPXReader::cutToSequence(TGPXList& list, std::int32_t gpxOffset, std::int32_t sequenceDuration) {
    if (gpxOffset > 0 && !list.empty()) {
        double sum = 0;
        for (int k = 0; k < list.count(); ++k) {
            sum += list[k]->sec;
            if (sum >= gpxOffset) {
                // The course end stays, also for an offset at or past it.
                const int last = std::min(k, list.count() - 2);
                for (int d = 0; d <= last; ++d) list.deleteAt(0);
                break;
            }
        }
        list.recalcProperties(0);
    }
    // When the sum hits the duration exactly, entries up to k stay. When it passes it at k > 0,
    // entry k goes and the last kept entry gets the remainder. Example: seconds 10, 10, 10 with
    // duration 25: at k = 2 the sum is 30, so two entries stay and the last becomes 15.
    if (sequenceDuration > 0 && !list.empty()) {
        double sum = 0;
        for (int k = 0; k < list.count(); ++k) {
            const double before = sum;
            sum += list[k]->sec;
            if (sum < sequenceDuration) continue;
            if (sum > sequenceDuration) {
                if (k == 0) {
                    // A first segment longer than the sequence: it alone stays, cut to length.
                    while (list.count() > 1) list.deleteAt(list.count() - 1);
                    list[0]->sec = sequenceDuration;
                } else {
                    while (list.count() > k) list.deleteAt(list.count() - 1);
                    list.last()->sec += sequenceDuration - before;
                }
            } else {
                while (list.count() > k + 1) list.deleteAt(list.count() - 1);
            }
            break;
        }
        list.recalcProperties(0);
    }
}

// ---- TSequence::readGPX ------------------------------------------------------------

bool TSequence::readGPX(std::int32_t exerciseDur, float rectWidth, bool osMap, TMySpeedCalculator* speedCalc,
                        const std::string& sportType, bool ignoreDuration, std::int32_t smoothFactor) {
    const std::string path = TFileUtils::adjustFilenameToOS(gpxFilename);
    std::error_code ec;
    // A missing name or a path that is not a regular file gives false. The error_code keeps the
    // check from throwing.
    if (gpxFilename.empty() || !std::filesystem::is_regular_file(path, ec)) {
        mlog::info("Can´t find " + gpxFilename);
        return false;
    }
    mlog::info("Read GPX-File: Start");
    CourseText course;
    if (!loadLines(gpxFilename, path, course)) return false;
    // The lines are views into `course`, which lives until the function returns.
    const std::vector<std::string_view>* lines = &course.lines;

    mlog::info("Read GPX-File: Middle");
    // Sentinel bounds, which the parser or the RLV content then narrows.
    minLat = 90;
    maxLat = -90;
    minLon = 180;
    maxLon = -180;
    // Empty text returns true before the old lists are reset, so they stay in place.
    if (lines->empty()) {
        mlog::info("No trkpt found");
        return true;
    }
    gpxRawList.reset();
    gpxList.reset();
    gpxBounds.reset();
    gpxRawList.reset(new TGPXRawList());
    TGPXRawList& raw = *gpxRawList;
    raw.name = courseName(gpxFilename);

    const std::string low = lower(gpxFilename);
    ParseResult parsed;
    // RLV descriptions fill the raw list and the bounds through TRLVContent, with "de" as the
    // fallback language. `parsed` keeps its defaults here: no waypoints and no file steps.
    if (endsWith(low, ".xml") || endsWith(low, ".xml.zip")) {
        std::string language = lower(TGPXReader::currentLanguage());
        if (language.empty()) language = "de";
        rlvContent.reset(new TRLVContent(course.copies(), language, &raw));
        minLat = rlvContent->minLat;
        minLon = rlvContent->minLon;
        maxLat = rlvContent->maxLat;
        maxLon = rlvContent->maxLon;
    } else {
        const bool tracksOnly = holdsTrackPoints(*lines);
        // Every call builds a fresh parser, so a second pass starts with clean counters.
        const auto parse = [&](bool ignoreTimes) {
            GpxParser parser(*this, raw, speedCalc, sportType);
            parser.takeTracksOnly(tracksOnly);
            parser.ignoreTimes(ignoreTimes);
            return parser.run(*lines);
        };
        parsed = parse(false);
        if (parsed.timesStale) {
            // Every point but the first would be dropped as a repeated time stamp.
            mlog::info("Times do not advance, read without times: " + gpxFilename);
            // The raw list, height range and bounds go back to their starting sentinels before the
            // pass without times.
            raw.clear();
            raw.minHeight = 10000;
            raw.maxHeight = -10000;
            minLat = 90;
            maxLat = -90;
            minLon = 180;
            maxLon = -180;
            parsed = parse(true);
        }
    }
    mlog::info("Read GPX-File: End");

    // Plausibility of the recorded times.
    bool estimated = parsed.timeEstimation;
    if (!estimated && raw.count() > 1) {
        double sumDist = 0;
        for (const TGPXRawData* p : raw) sumDist += p->dist;
        const std::int64_t spanMs = totalMs(raw);
        // Without any time span there is no speed to judge.
        if (spanMs > 0) {
            // Average speed over the recorded times. Example: 60 km in one hour is 60 km/h, over
            // the limit. Times are replaced only when a speed model exists, and the first point
            // keeps its time.
            const double kmh = (sumDist / 1000.0) / (spanMs / 3600000.0);
            if (kmh > kMaxPlausibleKmH) {
                mlog::info("Recalc because of unrealistic speed: " +
                           core::floatToStr(kmh, core::fileFormatSettings()) + " km/h");
                if (speedCalc) {
                    for (int i = 1; i < raw.count(); ++i)
                        raw[i]->time = estimatedTime(*speedCalc, *raw[i - 1], *raw[i]);
                    estimated = true;
                }
            }
        }
    }

    // Pauses.
    std::int32_t displayDuration = getDuration();
    bool pause = false;
    // Any gap above 30 s between neighbouring times is a pause.
    for (int i = 1; i < raw.count() && !pause; ++i)
        pause = std::llabs(msOf(raw[i]->time) - msOf(raw[i - 1]->time)) > kPauseMs;
    if (displayDuration == 0 || ignoreDuration || pause) {
        // Recorded times only: each gap above 30 s shrinks to 1 s, and the removed time is carried
        // to every later point. Example: a 90 s gap moves that point back 89 s, and all later
        // points move back 89 s too.
        if (!estimated) {
            std::int64_t shift = 0;
            for (int i = 1; i < raw.count(); ++i) {
                if (shift != 0) raw[i]->time = addMs(raw[i]->time, -shift);
                const std::int64_t gap = msOf(raw[i]->time) - msOf(raw[i - 1]->time);
                if (gap > kPauseMs) {
                    mlog::info("Reduce because of pause " + dateText(raw[i - 1]->time) + " " +
                               std::to_string(gap));
                    raw[i]->time = addMs(raw[i]->time, -(gap - 1000));
                    shift += gap - 1000;
                }
            }
        }
        // The display duration then follows the reworked point times.
        displayDuration = static_cast<std::int32_t>(core::roundHalfEven(totalMs(raw) / 1000.0));
    }

    // Smoothing step.
    std::int32_t step = 15;
    // Step priority: smoothFactor of 1 or more, then the sequence's minimum step, then the file's
    // minimum, otherwise 15. The file's maximum caps the result. Example: with only a file minimum
    // of 5 and a file maximum of 3, the step is 3.
    if (smoothFactor >= 1)
        step = smoothFactor;
    else if (minGpxStepDur > 0)
        step = minGpxStepDur;
    else if (parsed.fileMinStep >= 0)
        step = parsed.fileMinStep;
    if (parsed.fileMaxStep > 0 && step >= parsed.fileMaxStep) step = parsed.fileMaxStep;

    // Without raw points the call still succeeds, but gpxList stays unset.
    if (raw.empty()) {
        mlog::info("No trkpt found");
        return true;
    }
    mlog::info("GPX-GroupSec " + std::to_string(step) + " for " +
               TStringUtils::getInHourMinSecs(static_cast<std::int32_t>(core::roundHalfEven(
                   std::fabs(msOf(raw.last()->time) - msOf(raw.first()->time)) / 1000.0))));
    // The sequence duration without loops lets getGPXList stretch the segment seconds to it.
    gpxList.reset(raw.getGPXList(step, getDurationWithoutLoop()).release());
    mlog::info("Duration-Result: " + TStringUtils::getInHourMinSecs(
                                         static_cast<std::int32_t>(core::roundHalfEven(gpxList->duration))));

    std::vector<std::unique_ptr<TGPXWaypoint>>& plain = parsed.plainWaypoints;
    // When the course has under 10 km per plain waypoint on average, the untyped ones are removed.
    // Example: 50 km with 10 waypoints is 5 km each.
    if (!plain.empty() && gpxList->dist / plain.size() < 10000) {
        std::erase_if(plain, [](const std::unique_ptr<TGPXWaypoint>& w) { return w->wpType == 0; });
    }

    // Which points lie in the ridden window.
    std::vector<bool> shown(static_cast<std::size_t>(raw.count()), true);
    double displayDist = gpxList->dist;
    if (!gpxDisplayAllPoints) {
        displayDist = 0;
        double elapsed = 0;
        for (int i = 0; i < raw.count(); ++i) {
            if (i > 0) elapsed += std::llabs(msOf(raw[i]->time) - msOf(raw[i - 1]->time)) / 1000.0;
            const bool inWindow =
                elapsed >= gpxOffset && elapsed <= static_cast<double>(gpxOffset) + displayDuration;
            shown[static_cast<std::size_t>(i)] = inWindow;
            if (inWindow) displayDist += raw[i]->dist;
        }
    }

    if (osMap) {
        mlog::info("begin to fill osMap");
        const std::int32_t markStep = kmMarkStep(displayDist);
        auto bounds = std::make_unique<TGPXBounds>();
        bounds->displayed = false;
        // Plain waypoints go into the bounds here. Without osMap they are destroyed along with
        // `parsed`.
        for (auto& w : plain) bounds->gpxWaypointList.add(w.release());
        bounds->latMiddle = (minLat + maxLat) / 2;
        bounds->lonMiddle = (minLon + maxLon) / 2;
        const double latRange = maxLat - minLat;
        const double lonRange = maxLon - minLon;
        // The map bounds add a 5 % margin of the span on every side.
        bounds->neBound.latitude = maxLat + latRange * 0.05;
        bounds->neBound.longitude = maxLon + lonRange * 0.05;
        bounds->swBound.latitude = minLat - latRange * 0.05;
        bounds->swBound.longitude = minLon - lonRange * 0.05;
        // heightDist measures the latitude span at one longitude. widthDist measures the longitude
        // span at the northern latitude.
        bounds->heightDist = TIntegerUtils::distance(bounds->neBound.latitude, bounds->swBound.latitude,
                                                     bounds->neBound.longitude, bounds->neBound.longitude);
        bounds->widthDist = TIntegerUtils::distance(bounds->neBound.latitude, bounds->neBound.latitude,
                                                    bounds->neBound.longitude, bounds->swBound.longitude);
        // Above 100 km of displayed distance, a line vertex needs at least 6 of distance since the
        // last one. Otherwise every shown point becomes a vertex. The last point is always one.
        double minDist = 0;
        if (displayDist > 100000) {
            minDist = 6;
            mlog::info("minDist for Display: 6");
        }
        double running = 0;
        double lineAcc = 0;
        double nextMark = 0;
        std::size_t nextWaypoint = 0;
        auto& placed = parsed.placedWaypoints;
        for (int i = 0; i < raw.count(); ++i) {
            const TGPXRawData* p = raw[i];
            const bool isShown = shown[static_cast<std::size_t>(i)];
            running += p->dist;
            lineAcc += p->dist;
            // At most one mark per point, labelled with the rounded kilometre. The first point
            // gets the 0 mark.
            if (running >= nextMark) {
                if (isShown) {
                    auto* circle = new TGPXCircle();
                    circle->lat = p->lat;
                    circle->lon = p->lon;
                    circle->text = std::to_string(core::roundHalfEven(nextMark / 1000.0));
                    bounds->gpxCircleList.add(circle);
                }
                nextMark += markStep;
            }
            // Placed waypoints are taken in file order, at most one per point. One outside the
            // window is skipped but still advances the index, so it is never shown.
            if (nextWaypoint < placed.size() && running >= placed[nextWaypoint]->meters) {
                if (isShown) {
                    placed[nextWaypoint]->lat = p->lat;
                    placed[nextWaypoint]->lon = p->lon;
                    bounds->gpxWaypointList.add(placed[nextWaypoint].release());
                }
                ++nextWaypoint;
            }
            if (isShown && (lineAcc >= minDist || i == raw.count() - 1)) {
                auto* vertex = new TGPXLine();
                vertex->lat = p->lat;
                vertex->lon = p->lon;
                bounds->gpxLineList.add(vertex);
                lineAcc = 0;
            }
        }
        // The sequence takes over the finished map data.
        gpxBounds.reset(bounds.release());
        mlog::info("finished to fill osMap");
    }
    return true;
}
