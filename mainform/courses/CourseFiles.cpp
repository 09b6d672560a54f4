// Names and media of course files.

#include "mainform/courses/CourseFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/StringUtilsIds.h"

namespace mainform::course {

namespace {

// Lowers byte by byte; taking unsigned char keeps bytes above 127 valid for std::tolower.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Case-sensitive, and only the first match is replaced.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    if (const std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return std::filesystem::is_regular_file(path, ec);
}

// The first candidate that differs from the course file and exists.
std::string firstExisting(const std::string& courseFile, const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates)
        if (c != courseFile && exists(c)) return c;
    return {};
}

}  // namespace

std::string replaceFirstNoCase(const std::string& text, const std::string& from, const std::string& to) {
    // The position found in the lowered copies is used on the original text, which works because
    // lowering byte by byte keeps every length.
    const std::size_t at = lower(text).find(lower(from));
    // An empty `from` also returns the text unchanged.
    if (at == std::string::npos || from.empty()) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string courseName(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) {
        // ".gpx.zip" is stripped before ".gpx"; otherwise "Alps.gpx.zip" would become "Alps.zip".
        // For files "Alps.gpx.zip" and "Rhine.gpx" the result is "Alps_Rhine".
        const std::string name = replaceFirst(replaceFirst(TFileUtils::removePath(f), ".gpx.zip", ""), ".gpx", "");
        out += (out.empty() ? "" : "_") + name;
    }
    return out;
}

std::string gpxFolder(const std::string& myExerciseDirectory) {
    return TFileUtils::adjustDir(TFileUtils::adjustDir(myExerciseDirectory) + "GPX");
}

std::string courseWorkoutFile(const std::string& myExerciseDirectory, const std::string& name) {
    return gpxFolder(myExerciseDirectory) + TStringUtils::getStringForFilename(replaceFirst(name, "GPX-", "GPX_")) +
           ".pdzx";
}

std::string findCourseVideo(const std::string& courseFile) {
    const std::string low = lower(courseFile);
    // ext is everything from the first ".gpx" on, in its original case; e.g. "Ride.mp4.gpx.zip"
    // gives ".gpx.zip". That example then yields the candidates "Ride.mp4", "Ride.mp4.mp4" and
    // "Ride.mp4.avi", tried in that order.
    const std::size_t gpx = low.find(".gpx");
    if (gpx == std::string::npos) return {};
    const std::string ext = courseFile.substr(gpx);
    std::vector<std::string> candidates;
    if (const std::size_t mp4 = low.find(".mp4"); mp4 != std::string::npos)
        candidates.push_back(courseFile.substr(0, mp4 + 4));
    candidates.push_back(replaceFirstNoCase(courseFile, ext, ".mp4"));
    candidates.push_back(replaceFirstNoCase(courseFile, ext, ".avi"));
    return firstExisting(courseFile, candidates);
}

std::string findCoursePicture(const std::string& courseFile) {
    const std::string low = lower(courseFile);
    const std::size_t gpx = low.find(".gpx");
    if (gpx == std::string::npos) return {};
    const std::string ext = courseFile.substr(gpx);
    std::vector<std::string> candidates;
    // ".jpeg" names come before ".jpg" names. For "Ride.mp4.gpx.zip" the ".jpeg" round gives
    // "Ride.mp4.jpeg", "Ride.jpeg.zip" and "Ride.jpeg".
    for (const char* picture : {".jpeg", ".jpg"}) {
        candidates.push_back(replaceFirstNoCase(courseFile, ext, picture));
        candidates.push_back(replaceFirstNoCase(courseFile, ".mp4.gpx", picture));
        candidates.push_back(replaceFirstNoCase(courseFile, ".mp4.gpx.zip", picture));
    }
    return firstExisting(courseFile, candidates);
}

bool isMountainBikePath(const std::string& path) {
    const std::string unified = TFileUtils::adjustFilenameToOS(path);
    // The leading "/" lets a path that begins with the folder, such as "MTB/a.gpx", match as well.
    // The match is case-sensitive.
    return ("/" + unified).find("/MTB/") != std::string::npos;
}

}  // namespace mainform::course
