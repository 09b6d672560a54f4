// Reads the input as the course file "course.gpx".
// An input costs what its points' distances make, not its size: a section longer than 24 m
// gets a point about every 20 m (at most 1,000 per section), each with its texts, so a few
// kilobytes of points far apart read as tens of thousands of points, as a course that long
// would; no step of the reader grows faster than the points it ends up with.

#include "fuzz/CourseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readCourse(data, size, "course.gpx");
    return 0;
}
