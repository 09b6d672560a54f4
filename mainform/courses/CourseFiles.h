#pragma once
// Names and media of course files: the course name of the chosen files, the workout file in
// the user's GPX folder, the video and start picture beside a course file, and the
// mountain-bike test of a path.

#include <string>
#include <vector>

namespace mainform::course {

// File names without folder, the first ".gpx.zip" and then the first ".gpx" removed (exact),
// joined by "_".
std::string courseName(const std::vector<std::string>& files);
// The GPX folder of the user's workout folder (with its separator).
std::string gpxFolder(const std::string& myExerciseDirectory);
// GPX folder + the course name with its first "GPX-" made "GPX_", safe for file names, ".pdzx".
std::string courseWorkoutFile(const std::string& myExerciseDirectory, const std::string& name);
// The first existing candidate other than the course file; empty when none.
std::string findCourseVideo(const std::string& courseFile);
std::string findCoursePicture(const std::string& courseFile);
// A folder of the path is exactly "MTB" ("\" or "/" as separators).
bool isMountainBikePath(const std::string& path);
// The first match of `from` in any letter case replaced; unchanged without one.
std::string replaceFirstNoCase(const std::string& text, const std::string& from, const std::string& to);

}  // namespace mainform::course
