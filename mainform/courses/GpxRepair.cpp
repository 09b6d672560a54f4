// The GPX repair tools and the Debug page button that chooses them by the Alt key.

#include "mainform/courses/GpxRepair.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/GPX.h"

namespace mainform::course {

namespace {

// Lower-cases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values, which the standard leaves undefined.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Matches ".zip" anywhere in the name and in any case, not only at its end, so both "tour.gpx.zip"
// and "TOUR.ZIP" count as archives.
bool isZip(const std::string& name) { return lower(name).find(".zip") != std::string::npos; }

// Reads the whole file as UTF-8 lines, from the archive when the name marks a zip. Any exception
// from the reader, and an archive that yields no lines, both surface as GpxRepairError, so callers
// catch one type.
std::vector<std::string> readLines(const std::string& filename) {
    std::optional<std::vector<std::string>> lines;
    try {
        lines = isZip(filename) ? TFileUtils::readFileUTF8FromZip(filename)
                                : std::optional(TFileUtils::readFileUTF8(filename));
    } catch (const std::exception& e) {
        throw GpxRepairError(e.what());
    }
    if (!lines) throw GpxRepairError("the archive cannot be opened");
    return *lines;
}

std::string trim(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// Seconds are the finest unit in the format, so a repaired time is written without a fraction.
std::string zulu(TDateTime utc) {
    return core::formatDateTime("yyyy-mm-ddThh:nn:ss", utc, core::fileFormatSettings()) + "Z";
}

}  // namespace

// Names under four characters are refused, since the last four are taken as the extension.
// "tour.gpx.zip" gives "tour.gpx", "tour.gpx" gives "tour_01.gpx" and "tour_03.gpx" gives
// "tour_04.gpx".
std::string repairedTimesName(const std::string& filename) {
    if (filename.size() < 4) throw GpxRepairError("no file name");
    if (isZip(filename)) return filename.substr(0, filename.size() - 4);
    const std::string head = filename.substr(0, filename.size() - 4);
    const std::string tail = filename.substr(filename.size() - 4);
    const std::size_t bar = filename.rfind('_');
    if (bar == std::string::npos) return head + "_01" + tail;
    const std::size_t nameStart = filename.find_last_of("\\/") == std::string::npos ? 0 : filename.find_last_of("\\/") + 1;
    // An "_" only in a folder name, as in "my_rides/tour.gpx", is an error, not a cue to append
    // "_01".
    if (bar < nameStart) throw GpxRepairError("no number after the last \"_\"");
    std::int32_t n = 0;
    // The text between the "_" and the extension must parse as an integer. "tour_a.gpx" throws,
    // and so does an "_" inside the last four characters.
    if (bar + 1 > head.size() || !core::tryStrToInt(head.substr(bar + 1), n))
        throw GpxRepairError("no number after the last \"_\"");
    return filename.substr(0, bar + 1) + TStringUtils::IntToStr2(n + 1) + tail;
}

std::string repairGpxTimes(const std::string& filename, const std::function<void()>& processMessages) {
    const std::string output = repairedTimesName(filename);
    const std::vector<std::string> lines = readLines(filename);
    std::int64_t count = 0;
    for (const std::string& line : lines) count += line.find("<trkpt ") != std::string::npos ? 1 : 0;
    mlog::info("Read elevation for " + TStringUtils::IntToStrFormated(count) + " Trk-PT");
    std::vector<std::string> out;
    out.reserve(lines.size());
    bool inTrack = false;
    std::int64_t point = 0;
    std::optional<TDateTime> previous;
    for (const std::string& line : lines) {
        if (line.find("<trkpt ") != std::string::npos) {
            inTrack = true;
            ++point;
            if (point % 100 == 0) {
                mlog::info("Read elevation for Trk-PT " + TStringUtils::IntToStrFormated(point) + " from " +
                           TStringUtils::IntToStrFormated(count));
                if (processMessages) processMessages();
            }
            out.push_back(line);
            continue;
        }
        // Lines pass unchanged when they hold an elevation, come before the first track point or
        // have no time element. Only time lines inside the track are checked.
        if (line.find("<ele>") != std::string::npos || !inTrack || line.find("<time>") == std::string::npos) {
            out.push_back(line);
            continue;
        }
        const std::string trimmed = trim(line);
        // Skips the six characters of "<time>". A UTC value with three fractional digits fills 24
        // characters. A whole-second value is 20 long, and its closing tag puts a '<' within the
        // 24, so only 20 are parsed.
        const std::string rest = trimmed.size() > 6 ? trimmed.substr(6) : std::string();
        const std::size_t len = rest.substr(0, 24).find('<') == std::string::npos ? 24 : 20;
        TDateTime time = 0;
        if (!TGPXReader::parseUtcTime(rest.substr(0, len), time))
            throw GpxRepairError("no time in line " + std::to_string(out.size() + 1));
        if (previous) {
            // The gap is rounded to milliseconds and made absolute, so a jump backwards of more
            // than 30 s is repaired too.
            const std::int64_t apart = std::llabs(std::llround((time - *previous) * core::kMSecsPerDay)) / 1000;
            if (apart > 30) {
                // The line is rebuilt up to "<time>", so text after the closing tag is dropped.
                // Since previous takes the new time, later points are measured against it: times
                // of 0, 100 and 101 s become 0, 1 and 2 s.
                time = *previous + 1.0 / core::kSecsPerDay;
                const std::size_t open = line.find("<time>") + 6;
                out.push_back(line.substr(0, open) + zulu(time) + "</time>");
                previous = time;
                continue;
            }
        }
        previous = time;
        out.push_back(line);
    }
    TFileUtils::writeFile2(output, out);
    mlog::info("Write new gpx-file: " + output);
    return output;
}

// Drops a trailing ".zip" in any case, then inserts "_recalc" before the first ".gpx" of the name
// part, matched case-sensitively. "rides/tour.gpx.zip" gives "rides/tour_recalc.gpx" and
// "tour.gpx.bak" gives "tour_recalc.gpx.bak", while "tour.GPX" throws.
std::string recalcElevationName(const std::string& first) {
    std::string name = first;
    if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".zip") name.resize(name.size() - 4);
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t gpx = name.find(".gpx", nameStart);
    if (gpx == std::string::npos) throw GpxRepairError("no \".gpx\" in the file name");
    return name.substr(0, gpx) + "_recalc.gpx" + name.substr(gpx + 4);
}

std::string copyGpxElevation(const std::string& first, const std::string& second) {
    const std::string output = recalcElevationName(first);
    std::vector<std::string> lines = readLines(first);
    const std::vector<std::string> source = readLines(second);
    std::size_t j = 0;
    // Pairs the k-th elevation line of the first file with the k-th of the second, by order alone.
    // Each whole line is replaced, indentation included. Once the second file runs out, the rest
    // of the first keeps its values, and extra lines in the second are ignored.
    for (std::string& line : lines) {
        if (line.find("<ele>") == std::string::npos) continue;
        while (j < source.size() && source[j].find("<ele>") == std::string::npos) ++j;
        if (j >= source.size()) break;
        line = source[j++];
    }
    TFileUtils::writeFile2(output, lines);
    return output;
}

}  // namespace mainform::course

void Courses::btRecalcElevationClick(ui::Control*) {
    const std::string filter = "GPX-Files (*.gpx;*.gpx.zip)|*.gpx;*.gpx.zip";
    // With Alt held, the elevation copy runs on two picked files. Without it, the time repair runs
    // on one file, and the dialog opens in the Climb media folder. Only the first name of each
    // selection is used.
    if (TPedalzonF::isAltKeyPressed()) {
        const auto first = form.getOpenFileNames(translation::get(4018, "Choose a old-gpx-file"), "", filter, false);
        if (first.empty()) return;
        const auto second =
            form.getOpenFileNames(translation::get(4020, "Choose a GarminConnect-gpx-file"), "", filter, false);
        if (second.empty()) return;
        try {
            mainform::course::copyGpxElevation(first.front(), second.front());
        } catch (const std::exception& e) {
            form.showInfo(translation::get(2305, "Can´t read this gpx-file due of an unknown format:") + " " +
                              first.front() + ": " + e.what(),
                          mtError);
        }
        return;
    }
    const std::string climb = TFileUtils::adjustDir(form.appPathRef) + "downloads/media/freeMedia/Climb";
    const auto file = form.getOpenFileNames(translation::get(4018, "Choose a gpx-file"), climb, filter, false);
    if (!file.empty()) readElevationForGPX(file.front());
}

void Courses::readElevationForGPX(const std::string& filename) {
    try {
        mainform::course::repairGpxTimes(filename, [] { TPedalzonF::processMessages(); });
    } catch (const std::exception& e) {
        form.showInfo(translation::get(2305, "Can´t read this gpx-file due of an unknown format:") + " " + filename +
                          ": " + e.what(),
                      mtError);
    }
}
