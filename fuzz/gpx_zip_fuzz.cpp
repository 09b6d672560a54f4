// Reads the input as the course file "course.gpx.zip".

#include "fuzz/CourseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readCourse(data, size, "course.gpx.zip");
    return 0;
}
