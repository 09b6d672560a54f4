// Runs the built pdztool on files that are not what its commands expect: a
// folder, a device, another program's document, a workout whose course is
// missing or whose loops are absurd.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// Base folder of the fixtures copied into the temporary folder.
const std::string kData = std::string(PEDALZON_TEST_DATA);

// Well-formed XML whose root element is TrainingCenterDatabase, the name the config error message
// must quote.
const char* const kActivity =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase><Activities><Activity "
    "Sport=\"Biking\"><Id>2024-03-05T18:07:09Z</Id></Activity></Activities></TrainingCenterDatabase>\n";
// Root element workout_file and no PedalzonExercise element, so it fails both the settings check
// and the workout check.
const char* const kOtherWorkout =
    "<workout_file><name>Tempo</name><workout><SteadyState Duration=\"600\" Power=\"0.8\"/></workout>"
    "</workout_file>\n";

// A workout file of three workouts; the middle one has `loops` loops.
std::string threeWorkouts(const std::string& loops) {
    // Only the middle exercise has a loops element and a timed leg. The first has one empty leg
    // and the last has two, so once Loops is refused, two workouts remain and After is numbered 2.
    return "<?xml version=\"1.0\" ?>\n<Pedalzon>\n"
           "<PedalzonExercise><name>Before</name><sequence><leg/></sequence></PedalzonExercise>\n"
           "<PedalzonExercise><name>Loops</name><sequence><loops>" +
           loops +
           "</loops><leg><duration>0:01</duration></leg></sequence></PedalzonExercise>\n"
           "<PedalzonExercise><name>After</name><sequence><leg/><leg/></sequence></PedalzonExercise>\n"
           "</Pedalzon>\n";
}

TEST(PdzToolFiles, WrongKindsOfFile) {
    testsupport::TempDir dir("pdz-files");
    // A folder named like a course file, so its extension cannot give it away.
    const std::string folder = dir.file("d.gpx");
    std::filesystem::create_directory(folder);
    const std::string activity = dir.write("ride.tcx", kActivity);
    const std::string other = dir.write("tempo.zwo", kOtherWorkout);
    const std::string course = dir.copy(kData + "/gpx/timed.gpx");
    // dir.copy keeps only the file name, so fixtures from different source folders all land
    // directly in dir.
    const std::string noPoints = dir.copy(kData + "/gpx/public/gpxpy/unicode_with_bom.gpx");
    const std::string onePoint = dir.copy(kData + "/gpx/public/gpxpy/gpx1.1_with_all_fields.gpx");
    // Without the course file beside it.
    const std::string workout = dir.copy(kData + "/workouts/full.pdzx");
    // 2147483647 is the largest 32-bit int, used as a loop count whose expanded ride order the
    // tool must refuse rather than build.
    const std::string loops = dir.write("loops.pdzx", threeWorkouts("2147483647"));

    // An empty unchanged means no file is checked; otherwise that file's bytes are read before the
    // run and compared afterwards.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string said;       // part of the output
        std::string unchanged;  // a file the command must leave as it was
    };
    // Exit codes differ by command: the config, riders, workout and course checks give 2, while
    // the ride commands and course on a folder give 1. A workout that only drops or refuses one
    // exercise still exits 0.
    const std::vector<Case> cases = {
        {"riders of a folder", {"riders", folder}, 2, folder + ": is a folder, not a file", ""},
        {"setting of a folder", {"config", "get", folder, "Language"}, 2, folder + ": is a folder", ""},
        {"setting into a folder",
         {"config", "set", folder, "Language", "EN"},
         2,
         folder + ": is a folder",
         ""},
        {"settings of a device",
         {"config", "get", "/dev/zero", "Language"},
         2,
         "/dev/zero: is not a regular file",
         ""},
        {"ride statistics of a folder", {"ride", "stats", folder}, 1, folder + " is no file", ""},
        {"replay of a folder", {"ride", "replay", folder}, 1, folder + " is no file", ""},
        {"setting into an activity",
         {"config", "set", activity, "Language", "EN"},
         2,
         activity + " is no settings file (its root element is TrainingCenterDatabase)",
         activity},
        {"setting into another program's workout",
         {"config", "set", other, "Language", "EN"},
         2,
         "is no settings file (its root element is workout_file)",
         other},
        {"setting into a course",
         {"config", "set", course, "Language", "EN"},
         2,
         "is no settings file (its root element is gpx)",
         course},
        {"workout of an activity",
         {"workout", activity},
         2,
         activity + " is not a workout file (no PedalzonExercise element)",
         activity},
        {"workout of another program", {"workout", other}, 2, "is not a workout file", other},
        {"riders of a course",
         {"riders", course},
         2,
         course + " is not a riders-and-devices file (no PedalzonRiderList element)",
         course},
        {"course without points", {"course", noPoints}, 2, noPoints + " holds no course points", ""},
        {"course of one track point beside routes", {"course", onePoint}, 0, "points: 1, segments: 1\n", ""},
        {"course of a folder", {"course", folder}, 1, folder + " not found", ""},
        {"workout without its course",
         {"workout", workout},
         0,
         "Exercise Over-Unders dropped, its course file is missing: " + dir.file("climb.gpx"),
         workout},
        {"workout of absurd loops",
         {"workout", loops, "--ftp", "250"},
         0,
         "Exercise Loops not read, its ride order would hold 2147483647 legs",
         loops},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the run, so any change to the file's bytes by the command shows up as a
        // difference.
        const std::string before = c.unchanged.empty() ? "" : testsupport::readFile(c.unchanged);
        const RunResult r = runTool(c.args, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        // said is searched anywhere in the output; the tool may print more around it.
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        if (!c.unchanged.empty()) {
            EXPECT_EQ(testsupport::readFile(c.unchanged), before);
        }
    }
    // The other workouts of the file stay usable.
    const RunResult r = runTool({"workout", loops});
    // Running the loops file again without --ftp must still list the two exercises that were not
    // refused.
    EXPECT_NE(r.out.find("workouts: 2\n"), std::string::npos) << r.out;
    // After, the third exercise in the file, is numbered 2 because Loops was not read.
    EXPECT_NE(r.out.find("workout 2: After\n  duration: 600 s"), std::string::npos) << r.out;
}

}  // namespace
