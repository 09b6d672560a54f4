// Changed copies of TCX files written by the export (gap filling, resting laps
// without time-only trackpoints) and a speed analysis of any TCX file for the log.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/XMLUtils.h"
#include "model/GPX.h"
#include "ride/ExportText.h"
#include "ride/OutputNames.h"
#include "ride/RideTime.h"
#include "ride/Training.h"

namespace {

// This is a plain substring test on the raw line. Tags are recognised by their text, not parsed as
// XML.
bool has(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// Longest gap that is filled. A longer one (the program was down, the clock
// jumped) stays as it is: filling it would repeat the last values for every
// second of it, up to millions of trackpoints.
constexpr std::int64_t kMaxFilledGapMs = 3600 * 1000;

// UTC milliseconds of an ISO 8601 time text.
std::int64_t utcMsOf(const std::string& text) {
    TDateTime value = 0;
    // Text that does not parse throws EConvertError, which ends the whole rework.
    if (!TGPXReader::parseUtcTime(text, value)) throw EConvertError("'" + text + "' is not a valid date and time");
    return ride::dateTimeToMs(value);
}

std::string utcText(std::int64_t ms) {
    // The format has milliseconds and a trailing Z, the same form the export writes, so rewritten
    // times look like the original ones.
    static const TFormatSettings fs = core::fileFormatSettings();
    return core::formatDateTime("yyyy-mm-ddThh:nn:ss.zzz", ride::msToDateTime(ms), fs) + "Z";
}

// The text between `open` and `close` in the line, with its position.
bool innerText(const std::string& line, std::string_view open, std::string_view close, std::size_t& from,
               std::size_t& length) {
    // from is the first character after open. When close is missing, the inner text runs to the
    // end of the line. For example, in "<Time>T</Time>", from is 6 and length is 1.
    const std::size_t a = line.find(open);
    if (a == std::string::npos) return false;
    from = a + open.size();
    const std::size_t b = line.find(close, from);
    length = (b == std::string::npos ? line.size() : b) - from;
    return true;
}

std::string trackpointChild(std::string_view name, const std::string& value) {
    // The 14 spaces match the indentation of a Trackpoint's direct children in the exported files.
    return "              <" + std::string(name) + ">" + value + "</" + std::string(name) + ">";
}

// In laps marked resting, trackpoints that hold a single line are left out.
void reworkForPlatform(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    // Each Intensity line sets the mode for the lines after it. Active laps are copied whole. In
    // resting laps, a trackpoint whose close tag sits two lines after its open tag is dropped with
    // its one inner line, such as a time-only point. All other lines are kept.
    bool active = true;
    bool keep = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (has(line, "<Intensity>")) {
            out.push_back(line);
            active = !has(line, "<Intensity>Resting</Intensity>");
        } else if (active) {
            out.push_back(line);
        } else if (has(line, "<Trackpoint>")) {
            // keep is decided at the open tag and applies up to the matching close tag, which
            // resets it.
            keep = !(i + 2 < lines.size() && has(lines[i + 2], "</Trackpoint>"));
            if (keep) out.push_back(line);
        } else if (has(line, "</Trackpoint>")) {
            if (keep) out.push_back(line);
            keep = true;
        } else if (keep) {
            out.push_back(line);
        }
    }
}

// The gap-filling walk; true when a gap was filled.
bool fillGaps(const std::vector<std::string>& lines, std::vector<std::string>& out, const TFormatSettings& fs) {
    // Times are taken from the Time lines of each trackpoint. A gap of 2 s or more up to one hour
    // is filled with points about a second apart. Times that run backwards are moved forward, and
    // that shift carries over to every later time and Lap StartTime.
    bool hasPrevious = false;  // a previous trackpoint time exists
    std::int64_t previous = 0;
    std::int64_t shift = 0;
    // -9999 stands for "no distance read yet"; tests against -1 detect it.
    double previousDistance = -9999;
    std::vector<std::string> tail;
    bool active = true;
    bool changed = false;

    const std::size_t n = lines.size();
    for (std::size_t j = 0; j < n; ++j) {
        out.push_back(lines[j]);
        const std::string& line = lines[j];
        if (has(line, "<Lap>")) {
            // A Lap element without attributes restarts the time, distance and tail tracking.
            tail.clear();
            hasPrevious = false;
            previousDistance = -9999;
        } else if (has(line, "<Lap ") && has(line, "StartTime=\"")) {
            // Once times have been shifted, each lap's StartTime moves by the same amount as its
            // trackpoints.
            if (shift > 0) {
                std::size_t from = 0, length = 0;
                innerText(line, "StartTime=\"", "\"", from, length);
                std::string moved = line;
                moved.replace(from, length, utcText(utcMsOf(line.substr(from, length)) + shift));
                out.back() = moved;
            }
        } else if (has(line, "<Intensity>Resting</Intensity>")) {
            // In resting laps the filler points get no DistanceMeters.
            active = false;
        } else if (has(line, "<Intensity>Active</Intensity>")) {
            active = true;
        } else if (has(line, "<Trackpoint>")) {
            bool inTail = false;
            std::optional<std::int64_t> pointTime;
            std::size_t i = j + 1;
            // The inner loop copies the trackpoint's lines, rewritten where needed, up to its
            // close tag. Afterwards j jumps to that close tag.
            for (; i < n; ++i) {
                std::string current = lines[i];
                if (has(current, "<Time>")) {
                    std::size_t from = 0, length = 0;
                    innerText(current, "<Time>", "</Time>", from, length);
                    std::int64_t time = utcMsOf(current.substr(from, length));
                    // The shift from earlier corrections is applied before this time is compared
                    // with the previous one.
                    if (shift > 0) {
                        time += shift;
                        current.replace(from, length, utcText(time));
                        innerText(current, "<Time>", "</Time>", from, length);
                    }
                    // For example, previous 10:00:05 and time 10:00:03 raise the shift by 2000 ms
                    // and set this time to 10:00:05.
                    if (hasPrevious && previous > time) {
                        // Later times move by the whole difference to their original time.
                        shift += previous - time;
                        time = previous;
                        current.replace(from, length, utcText(time));
                    }
                    if (hasPrevious && time - previous > kMaxFilledGapMs) {
                        mlog::info("Gap of " + std::to_string(time - previous) + " ms before " +
                                   utcText(time) + " not filled");
                    } else if (hasPrevious && time - previous >= 2000) {
                        changed = true;
                        double nextDistance = -9999;
                        // The distance of the current trackpoint is read from its lines ahead,
                        // before any of them are copied.
                        for (std::size_t k = i + 1; k < n && !has(lines[k], "</Trackpoint>"); ++k) {
                            std::size_t dFrom = 0, dLength = 0;
                            if (innerText(lines[k], "<DistanceMeters>", "</DistanceMeters>", dFrom, dLength))
                                nextDistance = core::strToFloat(lines[k].substr(dFrom, dLength), fs);
                        }
                        const std::int64_t gap = time - previous;
                        // The gap is divided into whole seconds, with integer division. For
                        // example, a 5500 ms gap gives 5 parts and a step of 1100 ms, and the loop
                        // writes fillers at +1100, +2200, +3300 and +4400, stopping when 1100 ms
                        // remain.
                        const std::int64_t step =
                            core::roundHalfEven(static_cast<double>(gap) / static_cast<double>(gap / 1000));
                        double perStep = 0;
                        // Distance is spread evenly only when both ends are known and the distance
                        // grows. For example, 100 m to 155 m over 5500 ms with 1100 ms steps adds
                        // 11 m per filler.
                        if (previousDistance > -1 && nextDistance > -1 && nextDistance > previousDistance)
                            perStep = (nextDistance - previousDistance) * static_cast<double>(step) /
                                      static_cast<double>(gap);
                        while (time - previous > 1999) {
                            previous += step;
                            out.push_back(trackpointChild("Time", utcText(previous)));
                            if (active && previousDistance > -1) {
                                previousDistance += perStep;
                                out.push_back(trackpointChild(
                                    "DistanceMeters", TStringUtils::formatShortDouble(previousDistance, fs)));
                            }
                            // The tail holds the previous trackpoint's lines from its first
                            // Cadence, HeartRateBpm or Extensions line to its close tag. Copying
                            // it repeats those values in each filler. Without a tail, the filler
                            // is closed directly.
                            if (tail.empty())
                                out.push_back("            </Trackpoint>");
                            else
                                out.insert(out.end(), tail.begin(), tail.end());
                            out.push_back("            <Trackpoint>");
                        }
                    }
                    // The tail is cleared at each Time line, so it collects only the current
                    // trackpoint's lines after its time.
                    tail.clear();
                    pointTime = time;
                } else if (has(current, "<DistanceMeters>")) {
                    std::size_t from = 0, length = 0;
                    innerText(current, "<DistanceMeters>", "</DistanceMeters>", from, length);
                    previousDistance = core::strToFloat(current.substr(from, length), fs);
                } else if (!inTail &&
                           (has(current, "<Cadence>") || has(current, "<HeartRateBpm>") || has(current, "<Extensions>"))) {
                    tail.clear();
                    inTail = true;
                }
                out.push_back(current);
                // The close tag is also collected, so a copied tail closes the filler itself.
                if (inTail) tail.push_back(current);
                if (has(current, "</Trackpoint>")) break;
            }
            j = i;
            if (pointTime) {
                // previous moves on only when the trackpoint had a time. A trackpoint without one
                // leaves the gap measured from the point before it.
                previous = *pointTime;
                hasPrevious = true;
            }
        }
    }
    return changed;
}

}  // namespace

std::string TTraining::reworkTcxFile(const std::string& tcxFilename, const std::string& newfilename,
                                     const TFormatSettings& formatSettings, std::int32_t destination) {
    mlog::info("Start reworkTCXFile");
    // Without a new name, the result defaults to the input file's own name.
    std::string result = newfilename.empty() ? tcxFilename : newfilename;
    // A missing file is an error here, not an empty one.
    if (!std::filesystem::is_regular_file(tcxFilename)) throw std::runtime_error("Cannot open file " + tcxFilename);
    const std::vector<std::string> lines = TFileUtils::readFileUTF8(tcxFilename);
    std::vector<std::string> out;
    // A quarter extra is reserved for inserted filler lines.
    out.reserve(lines.size() + lines.size() / 4);

    // Destination 4 only drops the resting time-only trackpoints and writes the result, by default
    // to a _tp.tcx name. Any other destination runs the gap filling.
    if (destination == 4) {
        reworkForPlatform(lines, out);
        if (newfilename.empty()) result = ride::replaceTrailingExtension(tcxFilename, ".tcx", "_tp.tcx");
        TFileUtils::writeFile2(result, out);
        mlog::info("Finished reworkTCXFile (4)");
        return result;
    }

    if (fillGaps(lines, out, formatSettings)) {
        if (newfilename.empty()) result = ride::replaceTrailingExtension(tcxFilename, ".tcx", "_td.tcx");
        mlog::info("Ready to write " + result);
        try {
            TFileUtils::writeFile2(result, out);
        } catch (const std::exception& e) {
            // A failed write is logged and returns an empty name instead of throwing.
            result.clear();
            mlog::info(std::string("Can´t write file:") + e.what());
        }
        mlog::info("Wrote " + result);
    } else {
        // Nothing written: the input stays the file to use.
        result = tcxFilename;
        mlog::info("Can´t find one");
    }
    mlog::info("Finished reworkTCXFile");
    return result;
}

namespace {

struct SpeedSample {
    TDateTime time = 0;
    double speed = 0;
};

// Speeds between trackpoints whose distance grows, in document order.
std::vector<SpeedSample> trackpointSpeeds(const TMyXMLNode& activities, const TFormatSettings& fs) {
    // A speed comes from each trackpoint whose distance exceeds the last positive distance seen,
    // against the previous trackpoint's time. For example, 100 m to 130 m over 3000 ms gives 10
    // m/s.
    std::vector<SpeedSample> speeds;
    double lastDistance = 0;
    TDateTime lastTime = 0;
    for (const TMyXMLNode& activity : activities.findNodes("Activity")) {
        const TMyXMLNodeList laps = activity.findNodes("Lap");
        for (std::size_t lapIndex = 0; lapIndex < laps.size(); ++lapIndex) {
            mlog::info("Lap " + std::to_string(lapIndex));
            for (const TMyXMLNode& track : laps[lapIndex].findNodes("Track")) {
                for (const TMyXMLNode& point : track.findNodes("Trackpoint")) {
                    const double distance = point.findDoubleProperty("DistanceMeters", 0, fs);
                    TDateTime time = 0;
                    const std::string timeText = point.findStringProperty("Time", "");
                    // Times that are not UTC ISO text are tried with the given format settings. An
                    // empty time stays 0, which blocks a speed at the next point.
                    if (!timeText.empty() && !TGPXReader::parseUtcTime(timeText, time))
                        time = core::strToDateTime(timeText, fs);
                    if (distance > lastDistance) {
                        // No speed without an earlier time, nor over no time at all.
                        const std::int64_t ms =
                            std::llabs(ride::dateTimeToMs(time) - ride::dateTimeToMs(lastTime));
                        if (lastTime != 0 && ms > 0)
                            speeds.push_back({time, (distance - lastDistance) / (static_cast<double>(ms) / 1000.0)});
                    }
                    // Points without a distance keep the last distance, but their time still
                    // becomes lastTime.
                    if (distance > 0) lastDistance = distance;
                    lastTime = time;
                }
            }
        }
    }
    return speeds;
}

}  // namespace

void TTraining::readTCXFile(const std::string& tcxFilename, const TFormatSettings& formatSettings) {
    TXMLUtils xml;
    try {
        // A file that cannot be loaded is only logged. A loaded file without Activities throws.
        xml.loadFromFile(tcxFilename);
    } catch (const std::exception& e) {
        mlog::info(std::string("can´t read tcx-file: ") + e.what());
        return;
    }
    const TMyXMLNodeList activities = xml.documentElement->findNodes("Activities");
    if (activities.empty()) throw std::runtime_error("No Activities in tcx-file " + tcxFilename);
    const TFormatSettings logFs = core::userFormatSettings();
    auto number = [&logFs](double value) { return core::floatToStr(value, logFs); };

    // Only the first Activities element is analysed. Its samples are computed twice: once for the
    // summary values and once more for the per-sample log lines.
    const std::vector<SpeedSample> first = trackpointSpeeds(activities.front(), formatSettings);
    // The minimum starts at 99. With no samples it is logged as 99 and the average as 0.
    double minimum = 99;
    double maximum = 0;
    double sum = 0;
    for (const SpeedSample& s : first) {
        minimum = std::min(minimum, s.speed);
        maximum = std::max(maximum, s.speed);
        sum += s.speed;
    }
    const double count = static_cast<double>(first.size());
    const double average = first.empty() ? 0 : sum / count;
    // Deviations from an average of 0 (no speed found) are 0.
    auto percentOff = [average](double v) { return average > 0 ? (v - average) * 100 / average : 0.0; };

    double sumDiff = 0;
    double sumAbsDiff = 0;
    for (const SpeedSample& s : trackpointSpeeds(activities.front(), formatSettings)) {
        const double d = percentOff(s.speed);
        sumDiff += d;
        sumAbsDiff += std::fabs(d);
        mlog::info("m/s: " + TStringUtils::myDatetimeToStr(s.time, logFs) + " " + number(s.speed) + " " + number(d));
    }
    // This is the mean absolute deviation from the average, in percent.
    const double meanAbsDiff = first.empty() ? 0 : sumAbsDiff / count;
    // The sum of the signed percentage deviations is multiplied by 1000 and rounded half to even
    // before it is logged.
    mlog::info("avg " + number(average) + "m/s " + number(meanAbsDiff) + "%   min: " + number(minimum) + "ms/s " +
               number(percentOff(minimum)) + "%   max m/s: " + number(maximum) + "m/s " + number(percentOff(maximum)) +
               "%  sumDiff:" + TStringUtils::IntToStrFormated(core::roundHalfEven(sumDiff * 1000)) + " Promille");
}
