#pragma once
// The two GPX repair tools on text lines (one element a line): the time repair, which closes
// every time gap of more than 30 s between track points in a new, numbered file, and the
// elevation copy, which takes the elevation lines of a second file.

#include <functional>
#include <stdexcept>
#include <string>

namespace mainform::course {

// A file the tools cannot read or name; nothing was written.
class GpxRepairError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The output name of the time repair: a zip without its ".zip", else a number after the last
// "_" of the file name counted up (at least two digits), else "_01" added.
std::string repairedTimesName(const std::string& filename);
// Writes the repaired copy and returns its name; `processMessages` runs every 100 points.
std::string repairGpxTimes(const std::string& filename, const std::function<void()>& processMessages = {});
// The output name of the elevation copy: beside the first file, its first ".gpx" (in the file
// name) made "_recalc.gpx", a ".zip" dropped.
std::string recalcElevationName(const std::string& first);
// Writes the first file with the second file's elevation lines; returns the output name.
std::string copyGpxElevation(const std::string& first, const std::string& second);

}  // namespace mainform::course
