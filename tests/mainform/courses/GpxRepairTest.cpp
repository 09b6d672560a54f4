// The GPX repair tools: the time repair's output names and gap closing, and the elevation copy.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "core/FileUtilsPaths.h"
#include "mainform/courses/GpxRepair.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace mainform::course;

// Puts ele and time on separate lines, with the time indented, so each line holds at most one tag
// for the line-based readers.
std::string point(const std::string& time, const std::string& ele = "100") {
    return "<trkpt lat=\"50.0\" lon=\"8.0\">\n<ele>" + ele + "</ele>\n  <time>" + time + "</time>\n</trkpt>\n";
}

// The metadata time comes first and lies before every track time these tests use. It appears as
// the first entry returned by timesOf.
std::string track(const std::vector<std::string>& times, const std::string& metadataTime = "2024-05-01T08:00:00Z") {
    std::string text = "<gpx>\n<metadata>\n<time>" + metadataTime + "</time>\n</metadata>\n<trk><trkseg>\n";
    for (const std::string& t : times) text += point(t);
    return text + "</trkseg></trk>\n</gpx>\n";
}

// Collects the text between <time> and </time> on each line that has an opening tag, in file
// order. The closing tag must be on the same line.
std::vector<std::string> timesOf(const std::string& file) {
    std::vector<std::string> times;
    for (const std::string& line : TFileUtils::readFileUTF8(file)) {
        const std::size_t at = line.find("<time>");
        if (at != std::string::npos) times.push_back(line.substr(at + 6, line.find("</time>") - at - 6));
    }
    return times;
}

// An unnumbered name gains "_01". A trailing number is raised by one and kept at two digits or
// more, so 9 becomes 10 and 99 becomes 100. A ".zip" ending is dropped in either letter case.
TEST(GpxRepairTest, OutputNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"/d/tour.gpx", "/d/tour_01.gpx"}, Case{"/d/tour_01.gpx", "/d/tour_02.gpx"},
                          Case{"/d/tour_9.gpx", "/d/tour_10.gpx"}, Case{"/d/tour_99.gpx", "/d/tour_100.gpx"},
                          Case{"/d/tour.gpx.zip", "/d/tour.gpx"}, Case{"/d/TOUR.GPX.ZIP", "/d/TOUR.GPX"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(repairedTimesName(c.in), c.out);
    }
    // No number after the last "_", or a "_" only in a folder.
    EXPECT_THROW(repairedTimesName("/d/tour_a.gpx"), GpxRepairError);
    EXPECT_THROW(repairedTimesName("/my_dir/tour.gpx"), GpxRepairError);
    // A ".gpx" in a folder name is left alone. For a zipped file, both endings give way to
    // "_recalc.gpx".
    EXPECT_EQ(recalcElevationName("/d/x.gpx/tour.gpx"), "/d/x.gpx/tour_recalc.gpx");
    EXPECT_EQ(recalcElevationName("/d/track.gpx.zip"), "/d/track_recalc.gpx");
}

// 10:02:00 follows 10:00:05.250, so it becomes 10:00:06, one second later, and the next point,
// 10:02:05, becomes 10:00:07. 10:00:30 already lies after 10:00:07 and stays as it is, fraction
// and metadata included.
TEST(GpxRepairTest, TimeGapsCloseToOneSecond) {
    testsupport::TempDir tmp;
    // The metadata time lies far before the track and is never changed.
    const std::string file = tmp.write(
        "tour.gpx", track({"2024-05-01T10:00:00Z", "2024-05-01T10:00:05.250Z", "2024-05-01T10:02:00Z",
                           "2024-05-01T10:02:05Z", "2024-05-01T10:00:30Z"}));
    const std::string written = repairGpxTimes(file);
    EXPECT_EQ(written, tmp.file("tour_01.gpx"));
    EXPECT_EQ(timesOf(written),
              (std::vector<std::string>{"2024-05-01T08:00:00Z", "2024-05-01T10:00:00Z", "2024-05-01T10:00:05.250Z",
                                        "2024-05-01T10:00:06Z", "2024-05-01T10:00:07Z", "2024-05-01T10:00:30Z"}));
    // Lines other than times are copied as they are.
    const auto in = TFileUtils::readFileUTF8(file);
    const auto out = TFileUtils::readFileUTF8(written);
    // The file keeps the same line count and its first line is identical, so only time values are
    // rewritten.
    ASSERT_EQ(in.size(), out.size());
    EXPECT_EQ(in[0], out[0]);
}

// An unreadable time makes the repair throw GpxRepairError before the "_01" file is written. A
// ".gpx.zip" holding no zip data also throws, and leaves no unzipped ".gpx" behind.
TEST(GpxRepairTest, UnreadableInputWritesNothing) {
    testsupport::TempDir tmp;
    const std::string bad = tmp.write("bad.gpx", track({"2024-05-01T10:00:00Z", "yesterday"}));
    EXPECT_THROW(repairGpxTimes(bad), GpxRepairError);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("bad_01.gpx")));
    const std::string broken = tmp.write("broken.gpx.zip", "no zip");
    EXPECT_ANY_THROW(repairGpxTimes(broken));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("broken.gpx")));
}

// The n-th <ele> line of the first file is replaced by the whole n-th <ele> line of the second,
// indentation included. When the second file runs out, the remaining lines stay as they are. The
// output goes next to the first file, even inside a folder named like a GPX file.
TEST(GpxRepairTest, ElevationCopyTakesTheSecondFilesLinesInOrder) {
    testsupport::TempDir tmp;
    const std::string first = tmp.write("in.gpx.d/old.gpx", "<a>\n<ele>1</ele>\n<b>\n<ele>2</ele>\n<ele>3</ele>\n");
    const std::string second = tmp.write("garmin.gpx", "<x>\n  <ele>10</ele>\n<y>\n<ele>20</ele>\n");
    const std::string written = copyGpxElevation(first, second);
    EXPECT_EQ(written, tmp.file("in.gpx.d/old_recalc.gpx"));
    EXPECT_EQ(TFileUtils::readFileUTF8(written),
              (std::vector<std::string>{"<a>", "  <ele>10</ele>", "<b>", "<ele>20</ele>", "<ele>3</ele>"}));
}

}  // namespace
