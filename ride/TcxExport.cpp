// TCX export of a ride: each lap split into TCX laps at pause changes, with
// one trackpoint per value entry, or the recorded course points where the lap
// followed a course.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "ride/ExportText.h"
#include "ride/OutputNames.h"
#include "ride/RideTime.h"
#include "ride/Training.h"

namespace {

// Every line the builder writes ends with this CR LF pair, including the lines built from Tag and
// the fixed trackpoint literals below.
constexpr std::string_view kCrLf = "\r\n";

// An element on a line of its own: indentation and start tag, end tag and line break.
struct Tag {
    // Indentation is two spaces per level, and the close tag carries the line break, so one
    // put(tag, value) call writes a whole line. For example, Tag(7, "Time") opens with 14 spaces
    // and "<Time>" and closes with "</Time>\r\n".
    Tag(int level, std::string_view name)
        : open(std::string(static_cast<std::size_t>(level) * 2, ' ') + "<" + std::string(name) + ">"),
          close("</" + std::string(name) + ">" + std::string(kCrLf)) {}
    std::string open;
    std::string close;
};

// The levels follow the nesting under a Trackpoint written at level 6 (12 spaces). Level 7 is its
// direct children, level 8 is the children of Position and HeartRateBpm, and level 9 is the
// children of ns3:TPX inside Extensions.
const Tag kTime(7, "Time");
const Tag kAltitude(7, "AltitudeMeters");
const Tag kDistance(7, "DistanceMeters");
const Tag kCadence(7, "Cadence");
const Tag kLatitude(8, "LatitudeDegrees");
const Tag kLongitude(8, "LongitudeDegrees");
const Tag kHeartRate(8, "Value");
const Tag kSpeed(9, "ns3:Speed");
const Tag kWatts(9, "ns3:Watts");

// These wrapper lines are written whole, with their indentation fixed to match the Tag levels
// above.
constexpr std::string_view kTrackpointOpen = "            <Trackpoint>\r\n";
constexpr std::string_view kTrackpointClose = "            </Trackpoint>\r\n";
constexpr std::string_view kPositionOpen = "              <Position>\r\n";
constexpr std::string_view kPositionClose = "              </Position>\r\n";
constexpr std::string_view kHeartRateOpen = "              <HeartRateBpm>\r\n";
constexpr std::string_view kHeartRateClose = "              </HeartRateBpm>\r\n";
constexpr std::string_view kExtensionsOpen =
    "              <Extensions>\r\n"
    "                <ns3:TPX>\r\n";
constexpr std::string_view kExtensionsClose =
    "                </ns3:TPX>\r\n"
    "              </Extensions>\r\n";

// Only the bytes 'A' to 'Z' change, so bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The comparison ignores ASCII case, so "RUN" also gives "Running". Any text not listed, including
// an empty one, falls through to "Biking".
std::string sportOf(const std::string& sportType) {
    const std::string sport = lowerAscii(sportType);
    if (sport == "run") return "Running";
    if (sport == "swim" || sport == "rower" || sport == "kayak") return "Other";
    return "Biking";
}

// The altitude a course point contributes: its own text when that is a whole
// number, else its height as a short number.
std::string altitudeOf(const TTrainingGPXValue& point, const TFormatSettings& fs) {
    // The recorded text is kept verbatim only when it has no '.' and ride::isPlainNumberText
    // accepts it. In every other case the numeric ele is formatted instead.
    if (point.eleStr.find('.') == std::string::npos && ride::isPlainNumberText(point.eleStr))
        return point.eleStr;
    return TStringUtils::formatShortDouble(point.ele, fs);
}

// The recorded course points of one part with their times in milliseconds.
struct PartTimes {
    // This points into the ride's course list and is not owned.
    const TTrainingGPXValueList* part = nullptr;
    // There is one time per point, in list order, so ms[i] belongs to part->items(i). A null point
    // keeps its slot with time 0, and writers skip it when they fetch the item.
    std::vector<std::int64_t> ms;
    // This turns false as soon as one time is smaller than the one before it. It chooses between a
    // binary search and a full scan in every lookup.
    bool sorted = true;

    // Index of the first point at or after `from`, counted from `firstIndex`.
    std::size_t firstAtOrAfter(std::int64_t from, std::size_t firstIndex) const {
        // An index past the end returns ms.size(), which callers treat as no point at all.
        if (firstIndex >= ms.size()) return ms.size();
        // For sorted times this is a lower_bound. For example, with ms {0, 1000, 2000, 3000}, from
        // 1500 and firstIndex 1, the result is index 2. Unsorted times return firstIndex
        // unchanged, so the caller scans onward and filters by time itself.
        if (sorted)
            return static_cast<std::size_t>(std::lower_bound(ms.begin() + static_cast<std::ptrdiff_t>(firstIndex),
                                                             ms.end(), from) -
                                            ms.begin());
        return firstIndex;
    }
};

// The builder renders the whole document into out_ and hands it to the file writer in chunks of
// about 1 MiB. Its fields carry state from one lap to the next: the running distance, the last
// trackpoint time and speed, and the last course point.
class TcxBuilder {
public:
    TcxBuilder(TTraining& ride, const TFormatSettings& fs, bool ignoreRoute, TAtomicFileWriter& file)
        : ride_(ride), fs_(fs), ignoreRoute_(ignoreRoute), file_(file) {
        // Lap starts and entry times are millisecond offsets from the ride's start; adding
        // startMs_ turns them into absolute times.
        startMs_ = ride::dateTimeToMs(ride_.started);
        // With the route ignored, parts_ stays empty. In that case anyPointStrictlyInside is
        // false, so every lap is written from its value entries and no start position is found.
        if (!ignoreRoute_ && ride_.gpxValueListList) {
            for (const TTrainingGPXValueList* part : *ride_.gpxValueListList) {
                if (!part) continue;
                PartTimes times;
                times.part = part;
                times.ms.reserve(static_cast<std::size_t>(part->count()));
                for (const TTrainingGPXValue* point : *part) {
                    const std::int64_t ms = point ? ride::dateTimeToMs(point->time) : 0;
                    if (!times.ms.empty() && ms < times.ms.back()) times.sorted = false;
                    times.ms.push_back(ms);
                }
                parts_.push_back(std::move(times));
            }
        }
        // This is the altitude of the first course point, or "0". Course trackpoints replace it as
        // they are written, and value-entry trackpoints reuse whatever was written last.
        altText_ = ride_.getTcxAltitudeText(ignoreRoute_, fs_);
    }

    // Writes the document (UTF-8 with a byte-order mark, CR LF after every line).
    void write(std::int32_t majorVersion, std::int32_t minorVersion) {
        // The reserve goes beyond the flush threshold, so a trackpoint appended past it does not
        // force a reallocation.
        out_.reserve(kFlushSize + 4096);
        // These are the three UTF-8 byte-order-mark bytes, written ahead of the XML declaration.
        put("\xEF\xBB\xBF");
        line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>");
        line(0, "<TrainingCenterDatabase ");
        line(0, "     xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\"");
        line(0, "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
        line(0, "     xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\"");
        line(0,
             "     xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 "
             "http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd\">");
        line(1, "<Activities>");
        line(2, "<Activity Sport=\"" + sportOf(ride_.sportType) + "\">");
        // The activity Id is the ride's start time in Zulu form.
        element(3, "Id", TStringUtils::getZuluTime(ride_.started, false));

        if (ride_.lapList) {
            // Laps are written in order because writeLap depends on state left by the lap before
            // it, such as keptStart_, previousEnd_ and lastCourseMs_.
            for (int li = 0; li < ride_.lapList->count(); ++li) writeLap(li);
        }

        line(3, "<Creator xsi:type=\"Device_t\">");
        element(4, "Name", "Pedalzon-Indoor-Cycling-App with barometer");
        line(4, "<Version>");
        element(5, "VersionMajor", std::to_string(majorVersion));
        element(5, "VersionMinor", std::to_string(minorVersion));
        element(5, "BuildMajor", "0");
        element(5, "BuildMinor", "0");
        line(4, "</Version>");
        line(3, "</Creator>");
        line(2, "</Activity>");
        line(1, "</Activities>");
        line(1, "<Author xsi:type=\"Application_t\">");
        // An empty rider name gets a fixed placeholder. Otherwise the name is escaped for XML
        // here, because element appends values as given.
        element(2, "Name", ride_.riderName.empty()
                               ? std::string("Unknown rider")
                               : TStringUtils::replaceSpecialCharactersForXML(ride_.riderName));
        line(1, "</Author>");
        line(0, "</TrainingCenterDatabase>");
        // This final flush writes the part of the document still below kFlushSize.
        flush();
    }

private:
    // The threshold is 1 MiB, 1 << 20 = 1048576 bytes.
    static constexpr std::size_t kFlushSize = 1 << 20;

    void flush() {
        // The buffer is cleared only after the writer has taken its contents.
        file_.write(out_);
        out_.clear();
    }

    // This is checked after each trackpoint, so the buffer overshoots the threshold by at most one
    // trackpoint.
    void flushIfFull() {
        if (out_.size() >= kFlushSize) flush();
    }

    void line(int level, std::string_view text) {
        // Indentation is two spaces per level, the same as Tag uses.
        out_.append(static_cast<std::size_t>(level) * 2, ' ');
        out_.append(text);
        out_.append(kCrLf);
    }

    void element(int level, std::string_view name, std::string_view value) {
        out_.append(static_cast<std::size_t>(level) * 2, ' ');
        out_ += '<';
        out_.append(name);
        out_ += '>';
        out_.append(value);
        out_.append("</");
        out_.append(name);
        out_ += '>';
        out_.append(kCrLf);
    }

    void put(std::string_view text) { out_.append(text); }

    void put(const Tag& tag, std::string_view value) {
        out_.append(tag.open);
        out_.append(value);
        out_.append(tag.close);
    }

    void putInt(const Tag& tag, std::int64_t value) {
        // Twenty-four bytes cover every int64 in decimal, which is at most 20 characters with the
        // sign, so to_chars cannot run out of room.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        put(tag, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    // The UTC time of a local moment in milliseconds, with milliseconds.
    void appendZulu(std::int64_t ms) {
        // The file format settings are built once, on the first call, and shared by every later
        // call.
        static const TFormatSettings fs = core::fileFormatSettings();
        // zuluTimeDifference is scaled by 60000, which means minutes. A difference of -60 moves
        // the time back by 3600000 ms.
        const std::int64_t utc = ms + static_cast<std::int64_t>(core::zuluTimeDifference()) * 60000;
        core::appendDateTime(out_, "yyyy-mm-ddThh:nn:ss.zzz", ride::msToDateTime(utc), fs);
        out_ += 'Z';
    }

    void putTime(const Tag& tag, std::int64_t ms) {
        out_.append(tag.open);
        appendZulu(ms);
        out_.append(tag.close);
    }

    bool anyPointStrictlyInside(std::int64_t from, std::int64_t to) const {
        // Both ends are excluded. For example, with from 1000 and to 2000, points at exactly 1000
        // and 2000 do not count. In sorted times, upper_bound finds the first time above from, and
        // only that one needs to be below to.
        for (const PartTimes& times : parts_) {
            if (times.sorted) {
                auto it = std::upper_bound(times.ms.begin(), times.ms.end(), from);
                if (it != times.ms.end() && *it < to) return true;
            } else {
                for (const std::int64_t ms : times.ms) {
                    if (ms > from && ms < to) return true;
                }
            }
        }
        return false;
    }

    // millisecondsEnd of the first entry of lap `li`, when that lap has entries.
    std::optional<std::int64_t> firstEndOfLap(int li) const {
        // For the last lap, li + 1 is out of range, so there is no value.
        if (li >= ride_.lapList->count()) return std::nullopt;
        const TLap* lap = ride_.lapList->items(li);
        if (!lap || !lap->trainingValueList) return std::nullopt;
        // The next lap's list is locked on its own while its first non-null entry is read.
        auto guard = lap->trainingValueList->lock();
        for (const TTrainingValue* entry : *lap->trainingValueList) {
            if (entry) return entry->millisecondsEnd;
        }
        return std::nullopt;
    }

    void writeLap(int li) {
        TLap* lap = ride_.lapList->items(li);
        if (!lap || !lap->trainingValueList) return;
        // The window runs from the lap's start for durationBrutto milliseconds, in absolute ride
        // time.
        const std::int64_t windowStart = startMs_ + lap->started;
        const std::int64_t windowEnd = windowStart + lap->durationBrutto;
        // Course points are used per lap, and only when at least one lies strictly inside this
        // lap's window. Other laps of the same ride use their value entries.
        const bool course = !ignoreRoute_ && anyPointStrictlyInside(windowStart, windowEnd);
        if (course) {
            mlog::info("Store tcx for LapList " + std::to_string(li) + " with GpxData " +
                       TStringUtils::myDatetimeToStr(ride::msToDateTime(windowStart), fs_) + " " +
                       TStringUtils::myDatetimeToStr(ride::msToDateTime(windowEnd), fs_));
        }
        // This is read before this lap's list is locked, because firstEndOfLap takes the next
        // lap's own lock.
        const std::optional<std::int64_t> nextLapFirstEnd = firstEndOfLap(li + 1);

        TTrainingValueList& list = *lap->trainingValueList;
        auto guard = list.lock();
        // Pauses are cleaned up before n is taken, so the loop and startSegment see the same
        // entries.
        list.cleanUpPauses();
        const int n = list.count();
        // A pause is no ridden time: it gets no TCX lap and no trackpoints of its own, so
        // the laps' times add up to the ride's timer time.
        bool segmentStarted = false;
        bool lapWritten = false;
        bool segmentPause = false;
        // The entries split into segments wherever the pause flag changes. A ridden segment
        // becomes one TCX Lap, a pause segment writes nothing, and target entries are skipped for
        // both segmentation and samples.
        for (int j = 0; j < n; ++j) {
            const TTrainingValue& entry = *list.items(j);
            if (entry.isTarget) continue;
            if (!segmentStarted || entry.isPause != segmentPause) {
                if (segmentStarted && j == n - 1 && !entry.isPause) {
                    // A change on the last entry opens the next lap's first TCX lap.
                    keptStart_ = entry.milliseconds;
                    break;
                }
                // Only ridden segments opened a Lap element, so only those are closed.
                if (segmentStarted && !segmentPause) closeSegment();
                if (!entry.isPause) {
                    // firstOfLap is true only for the first ridden segment of the lap.
                    // startSegment uses it to choose the start time and whether to write the
                    // opening trackpoint.
                    startSegment(li, *lap, list, j, !lapWritten, course);
                    lapWritten = true;
                } else {
                    // Time of a pause at the start of a lap is not carried into its next lap.
                    keptStart_.reset();
                }
                segmentStarted = true;
                segmentPause = entry.isPause;
            }
            // A pause's markers bound the stretches; they are no samples.
            if (entry.isPauseMarker()) continue;
            std::int64_t end = entry.millisecondsEnd;
            // The lap's last entry is stretched to the end of the next lap's first entry, so the
            // ride time has no hole between laps.
            if (j == n - 1 && nextLapFirstEnd) end = *nextLapFirstEnd;
            // from is where the previous entry ended. previousEnd_ is carried across laps, so the
            // first entry of a lap starts where the lap before it stopped.
            const std::int64_t from = startMs_ + previousEnd_;
            const std::int64_t to = startMs_ + end;
            previousEnd_ = end;
            if (segmentPause) {
                // A pause writes no trackpoint, but it moves previousMs_ forward so the next speed
                // is not spread over the pause. Resetting previousSpeed_ to 0 also turns off the
                // outlier check for the first entry after it.
                previousMs_ = std::max(previousMs_, to);
                previousSpeed_ = 0;
                continue;
            }
            if (course)
                writeCoursePoints(entry, from, to);
            else
                writeEntryPoint(entry, to);
        }
        // The last segment is still open only if it was ridden.
        if (segmentStarted && !segmentPause) closeSegment();
    }

    void closeSegment() {
        line(5, "</Track>");
        line(4, "</Lap>");
    }

    void startSegment(int li, const TLap& lap, const TTrainingValueList& list, int first, bool firstOfLap,
                      bool course) {
        const TTrainingValue& entry = *list.items(first);
        std::int64_t start;
        // The start comes from one of three sources, in this order. A start kept from the last
        // entry of the previous lap comes first. For the lap's first ridden segment, the start is
        // 1 ms after the last course point when the previous lap ended on the course, or else the
        // lap's own start. Otherwise it is the entry's own time.
        if (keptStart_) {
            start = *keptStart_;
            keptStart_.reset();
        } else if (firstOfLap) {
            // For example, with lastCourseMs_ equal to startMs_ + 60000, start becomes 60001, so
            // this lap does not repeat that point's time.
            if (li > 0 && lastWasCourse_ && lastCourseMs_)
                start = *lastCourseMs_ - startMs_ + 1;
            else
                start = lap.started;
        } else {
            start = entry.milliseconds;
        }
        put("        <Lap StartTime=\"");
        appendZulu(startMs_ + start);
        put("\">\r\n");
        // Setting previousMs_ here makes the first trackpoint's speed count from the segment
        // start.
        previousMs_ = startMs_ + start;

        // The segment runs to the first entry with the other pause flag (targets
        // count here), or to the lap's last entry.
        const int n = list.count();
        // If no entry with the other pause flag follows, the segment runs to the lap's last entry.
        int endIndex = n - 1;
        for (int k = first; k < n; ++k) {
            if (list.items(k)->isPause != entry.isPause) {
                endIndex = k;
                break;
            }
        }
        // A target entry's distance is its leg's distance target, not ridden metres.
        auto ridden = [](const TTrainingValue& v) { return !v.isTarget && !v.isPause && v.distance > 0; };
        double dist = 0;
        // Entries before endIndex are summed; the entry at endIndex is added only when it is the
        // lap's last and belongs to this segment. For example, ridden distances 100 and 200
        // followed by a pause at index 2 give endIndex 2 and dist 300.
        for (int k = first; k < endIndex; ++k) {
            if (ridden(*list.items(k))) dist += list.items(k)->distance;
        }
        const TTrainingValue& last = *list.items(endIndex);
        if (endIndex == n - 1 && last.isPause == entry.isPause && ridden(last)) dist += last.distance;
        // The segment ends where the entry with the other pause flag begins (a pause's marker
        // stands 1 ms after the pause began), or with the lap's last entry.
        std::int64_t endMs = last.millisecondsEnd;
        if (last.isPause != entry.isPause)
            endMs = last.isPauseMarker() && last.reason == "PauseStart"
                        ? static_cast<std::int64_t>(last.milliseconds) - 1
                        : last.milliseconds;
        else if (last.millisecondsEnd < last.milliseconds)
            endMs = last.milliseconds;
        // A negative span is counted as 0 seconds.
        const double seconds = static_cast<double>(std::max<std::int64_t>(0, endMs - start)) / 1000.0;

        element(5, "TotalTimeSeconds", core::floatToStr(seconds, fs_));
        if (!entry.isPause && dist > 0) {
            element(5, "DistanceMeters", TStringUtils::formatShortDouble(dist, fs_));
            std::int64_t calories = 0;
            // Calories are the average power times seconds divided by 1046.5, rounded half to
            // even. For example, watt 20000 over wattCount 100 gives 200 W, and over 600 s that is
            // 200 × 600 / 1046.5 ≈ 114.7, written as 115.
            if (lap.watt > 0 && lap.wattCount > 0 && seconds > 0)
                calories = core::roundHalfEven(static_cast<double>(lap.watt) / static_cast<double>(lap.wattCount) *
                                               seconds / 1046.5);
            element(5, "Calories", std::to_string(calories));
        } else {
            element(5, "DistanceMeters", "0");
            element(5, "Calories", "0");
        }
        element(5, "Intensity", entry.isPause ? "Resting" : "Active");
        element(5, "TriggerMethod", "Manual");
        line(5, "<Track>");

        // Only the ride's first lap gets this opening trackpoint, at its start time.
        if (li == 0 && firstOfLap) writeStartPoint(start, course);
    }

    void writeStartPoint(std::int64_t start, bool course) {
        put(kTrackpointOpen);
        putTime(kTime, startMs_ + start);
        if (course) {
            // The position, altitude and a distance of 0 are written only when a course point at
            // or after the start exists. Otherwise the trackpoint holds just its time.
            if (const TTrainingGPXValue* point = firstPointFromStart()) {
                writePosition(*point);
                // The start altitude becomes the one that value-entry trackpoints repeat until a
                // later course point replaces it.
                altText_ = altitudeOf(*point, fs_);
                put(kAltitude, altText_);
                put(kDistance, "0");
            }
        }
        put(kTrackpointClose);
    }

    // The first course point, parts in order, whose time is not before the ride's start.
    const TTrainingGPXValue* firstPointFromStart() const {
        for (const PartTimes& times : parts_) {
            for (std::size_t i = 0; i < times.ms.size(); ++i) {
                const TTrainingGPXValue* point = times.part->items(static_cast<int>(i));
                // Null points and points timed before the ride's start are passed over.
                if (point && times.ms[i] >= startMs_) return point;
            }
        }
        return nullptr;
    }

    void writePosition(const TTrainingGPXValue& point) {
        put(kPositionOpen);
        put(kLatitude, ride::courseNumberText(point.lat));
        put(kLongitude, ride::courseNumberText(point.lon));
        put(kPositionClose);
    }

    void writeHeartRate(std::int32_t bpm) {
        put(kHeartRateOpen);
        putInt(kHeartRate, bpm);
        put(kHeartRateClose);
    }

    // `speed` in metres per millisecond.
    void writeExtensions(double speed, std::int32_t watts) {
        put(kExtensionsOpen);
        // The speed arrives in metres per millisecond, so it is multiplied by 1000 to give m/s.
        // For example, 0.0075 becomes 7.5.
        put(kSpeed, core::floatToStrFixed(speed * 1000.0, 5, 3, fs_));
        putInt(kWatts, watts);
        put(kExtensionsClose);
    }

    void writeCoursePoints(const TTrainingValue& entry, std::int64_t from, std::int64_t to) {
        for (const PartTimes& times : parts_) {
            // Each part is searched from its second point onward. In sorted parts the search jumps
            // to the first time at or after from; unsorted parts are scanned from there to the
            // end.
            for (std::size_t i = times.firstAtOrAfter(from, 1); i < times.ms.size(); ++i) {
                const std::int64_t ms = times.ms[i];
                if (ms > to) {
                    // In a sorted part every later point is also past to, so the scan can stop. An
                    // unsorted part still has to be checked to the end.
                    if (times.sorted) break;
                    continue;
                }
                if (ms < from) continue;
                // One entry's to is the next entry's from, so a point on that boundary would be
                // found twice. Skipping a time equal to the last written one writes it once.
                if (lastCourseMs_ && ms == *lastCourseMs_) continue;
                const TTrainingGPXValue* point = times.part->items(static_cast<int>(i));
                if (!point) continue;
                // The gap counts from the previous course point, or from previousMs_ when the last
                // trackpoint came from a value entry. Gaps under 1 ms give speed 0.
                const std::int64_t since = ms - (lastCourseMs_ ? *lastCourseMs_ : previousMs_);
                const double speed = since >= 1 ? point->distance / static_cast<double>(since) : 0.0;
                lastCourseMs_ = ms;
                // The running distance grows by each point's own distance only while the entry is
                // ridden and has distance.
                if (!entry.isPause && entry.distance > 0) runningDistance_ += point->distance;

                put(kTrackpointOpen);
                putTime(kTime, ms);
                writePosition(*point);
                altText_ = altitudeOf(*point, fs_);
                put(kAltitude, altText_);
                if (!entry.isPause) {
                    put(kDistance, TStringUtils::formatShortDouble(runningDistance_, fs_));
                    if (entry.bpm > 0) writeHeartRate(point->heartrate);
                    if (entry.rpm > 0) putInt(kCadence, point->cadence);
                    if (entry.watt > 0) writeExtensions(speed, point->power);
                } else if (entry.bpm > 0) {
                    writeHeartRate(point->heartrate);
                }
                put(kTrackpointClose);
                flushIfFull();
                lastWasCourse_ = true;
            }
        }
    }

    void writeEntryPoint(const TTrainingValue& entry, std::int64_t to) {
        // Clearing lastCourseMs_ makes a later course point measure its speed from previousMs_,
        // and stops it being taken for a duplicate of an older point.
        lastCourseMs_.reset();
        const std::int64_t since = to - previousMs_;
        double speed = 0;
        if (!entry.isPause && entry.distance > 0 && since >= 1) speed = entry.distance / static_cast<double>(since);
        bool skip = false;
        // This applies on bikes only, within 500 ms of the last trackpoint. An entry is dropped
        // when its speed is 0, or when the previous speed divided by it is below 0.5 or above 1.5.
        // For example, a previous speed of 0.01 and a speed of 0.004 give a ratio of 2.5, so the
        // entry is skipped.
        if (ride_.isBike && previousSpeed_ > 0 && since < 500) {
            // A speed of 0 after a positive one is as far out as it gets.
            const double ratio = speed > 0 ? previousSpeed_ / speed : 0;
            skip = speed <= 0 || ratio < 0.5 || ratio > 1.5;
        }
        if (!skip) {
            put(kTrackpointOpen);
            putTime(kTime, to);
            if (!entry.isPause) {
                if (entry.distance > 0) runningDistance_ += entry.distance;
                // The altitude repeated here is the last one written by a course point, or the
                // ride's initial altitude.
                put(kAltitude, altText_);
                put(kDistance, TStringUtils::formatShortDouble(runningDistance_, fs_));
            }
            if (entry.bpm > 0) writeHeartRate(entry.bpm);
            if (!entry.isPause && entry.rpm > 0) putInt(kCadence, entry.rpm);
            if (!entry.isPause && entry.watt > 0) writeExtensions(speed, entry.watt);
            put(kTrackpointClose);
            flushIfFull();
            previousSpeed_ = entry.isPause ? 0 : speed;
            lastWasCourse_ = false;
        }
        // previousMs_ advances even for a skipped entry, so the next speed counts from this
        // entry's time.
        previousMs_ = to;
    }

    // The ride is referenced, not copied. The callers hold its lock for the whole write.
    TTraining& ride_;
    const TFormatSettings& fs_;
    const bool ignoreRoute_;
    TAtomicFileWriter& file_;
    std::vector<PartTimes> parts_;
    std::string out_;
    std::int64_t startMs_ = 0;
    std::string altText_;
    // This is cumulative over the whole ride and never reset per lap, so trackpoint DistanceMeters
    // values keep rising across laps.
    double runningDistance_ = 0;
    std::optional<std::int64_t> lastCourseMs_;  // the last course trackpoint's time
    bool lastWasCourse_ = false;                // the last trackpoint came from the course
    std::int64_t previousEnd_ = 0;              // ride ms at which the last entry's window ended
    std::optional<std::int64_t> keptStart_;     // start of the next lap's first TCX lap
    std::int64_t previousMs_ = 0;               // the previous time
    // This is in metres per millisecond, and it is 0 after a pause or before the first trackpoint.
    double previousSpeed_ = 0;
};

}  // namespace

std::string TTraining::getTcxAltitudeText(bool ignoreRoute, const TFormatSettings& formatSettings) const {
    auto guard = lock();
    // With the route ignored, or with no course data, the altitude text is "0".
    if (ignoreRoute || !gpxValueListList || gpxValueListList->count() == 0) return "0";
    const TTrainingGPXValueList* part = gpxValueListList->items(0);
    // Only the first point of the first part counts. A missing, empty or null first point also
    // gives "0".
    if (!part || part->count() == 0 || !part->items(0)) return "0";
    return altitudeOf(*part->items(0), formatSettings);
}

bool TTraining::writeTcxDocument(const std::string& tcxFilename, const TFormatSettings& formatSettings,
                                 std::int32_t majorVersion, std::int32_t minorVersion) {
    auto guard = lock();
    // The route is ignored whenever the ride has no positive watt value. That same flag is
    // returned so the FIT export can use it.
    const bool ignoreRoute = watt <= 0;
    TAtomicFileWriter file(tcxFilename);
    // commit runs only after write returns. If the builder throws, the exception leaves before
    // commit is reached.
    TcxBuilder(*this, formatSettings, ignoreRoute, file).write(majorVersion, minorVersion);
    file.commit();
    return ignoreRoute;
}

bool TTraining::writeTcxFile(const std::string& pfilename, const TFormatSettings& formatSettings, bool hasGarmin,
                             std::int32_t majorVersion, std::int32_t minorVersion,
                             std::int32_t riderFitProductId) {
    auto guard = lock();
    // A ride with no positive watt, rpm, bpm or distance writes nothing and reports false.
    if (!(watt > 0 || rpm > 0 || bpm > 0 || distance > 0)) {
        mlog::info("no training results found to save as TCX-file (" + std::to_string(watt) + " " +
                   std::to_string(rpm) + " " + std::to_string(bpm) + " " + core::floatToStr(distance, formatSettings) +
                   " true)");
        return false;
    }
    // The .pdzt ending is replaced by .tcx. The FIT names below are derived from this TCX name.
    const std::string tcxFilename = ride::replaceTrailingExtension(pfilename, ".pdzt", ".tcx");
    // Each export is tried even when one before failed; every one that failed is named.
    std::vector<std::string> failed;
    std::string reason;
    const auto failedOne = [&](const std::string& file, const std::exception& e) {
        mlog::error("Can´t write " + file + ": " + e.what());
        failed.push_back(file);
        if (reason.empty()) reason = e.what();
    };
    mlog::info("Save training (tcx) to " + tcxFilename);
    // This starts from the same rule writeTcxDocument applies, so the FIT exports still get a
    // value if the TCX export throws.
    bool ignoreRoute = watt <= 0;
    try {
        ignoreRoute = writeTcxDocument(tcxFilename, formatSettings, majorVersion, minorVersion);
    } catch (const std::exception& e) {
        failedOne(tcxFilename, e);
    }
    // The FIT exports take the same altitude text that the TCX export started from.
    const std::string gpxEle = getTcxAltitudeText(ignoreRoute, formatSettings);
    bool written = false;
    try {
        written = writeFitFile(tcxFilename, false, ignoreRoute, majorVersion, minorVersion, riderFitProductId, gpxEle);
    } catch (const std::exception& e) {
        failedOne(getFitFilename(tcxFilename, false), e);
    }
    // Riders without a product id of their own get the hand-over file as well.
    if (hasGarmin && (riderFitProductId < 1 || riderFitProductId > 65534)) {
        try {
            // The result stays true only if both the plain and the hand-over FIT exports report
            // true.
            if (!writeFitFile(tcxFilename, true, ignoreRoute, majorVersion, minorVersion, riderFitProductId, gpxEle))
                written = false;
        } catch (const std::exception& e) {
            failedOne(getFitFilename(tcxFilename, true), e);
        }
    }
    // The exception is thrown only after every export was tried. It names all failed files and
    // carries the first error message.
    if (!failed.empty()) throw ERideFilesNotWritten(std::move(failed), true, reason);
    return written;
}

std::vector<std::string> TTraining::exportFilenames(const std::string& pfilename, bool hasGarmin,
                                                    std::int32_t riderFitProductId) {
    auto guard = lock();
    if (!(watt > 0 || rpm > 0 || bpm > 0 || distance > 0)) return {};
    const std::string tcxFilename = ride::replaceTrailingExtension(pfilename, ".pdzt", ".tcx");
    std::vector<std::string> files{tcxFilename, getFitFilename(tcxFilename, false)};
    if (hasGarmin && (riderFitProductId < 1 || riderFitProductId > 65534))
        files.push_back(getFitFilename(tcxFilename, true));
    return files;
}
