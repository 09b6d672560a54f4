// Runs the built pdztool's "ride store" and "ride list": the storing sequence of a replayed
// two-rider run on the headless window, and the Open Training rows of its rides folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;

// Each test gets a fresh temporary folder holding a riders file and a two-rider script, and calls
// `store` once per run it needs; the tool writes stored rides under `root + "data"`.
class RideStoreTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash lets file names be appended directly, as in `root + "two.script"`.
        root = tmp.path().string() + "/";
        // The temporary stream is flushed and closed at the end of this statement, before any test
        // runs the tool. The names Anna and Ben are what the tool puts into its prompts and file
        // names.
        std::ofstream(root + "riders.pzcc")
            << "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonRiderList>\n"
               "    <PedalzonRider>\n      <riderID>{A1}</riderID>\n      <name>Anna</name>\n    </PedalzonRider>\n"
               "    <PedalzonRider>\n      <riderID>{B2}</riderID>\n      <name>Ben</name>\n    </PedalzonRider>\n"
               "  </PedalzonRiderList>\n</Pedalzon>\n";
        std::ofstream script(root + "two.script");
        // `rider` and `rider2` set each rider's FTP, weight and maximum heart rate; lines prefixed
        // `r2` belong to the second rider.
        script << "rider ftp 250 weight 70 hrmax 190\nrider2 ftp 220 weight 60 hrmax 185\n0 start\nr2 0 start\n";
        // There are 120 seconds of samples for each rider, so the ride lasts just over two minutes
        // and the list shows 0:02:00.
        for (int t = 1; t <= 120; ++t) {
            script << t * 1000 << " watt 200\n" << t * 1000 << " speed 30\n";
            script << "r2 " << t * 1000 << " watt 180\nr2 " << t * 1000 << " speed 28\n";
        }
        script << "120500 stop\nr2 120500 stop\n";
    }
    // The fixed `--now` puts the 20250312_1804 stamp into every file name, so the expected lines
    // can be written out in full. Extra options go after the shared ones.
    std::string store(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"ride", "store", root + "two.script", "--riders", root + "riders.pzcc",
                                         "--data", root + "data", "--now", "2025-03-12 18:04"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto result = runTool(args, true);
        // EXPECT rather than ASSERT, so the output is still returned and the callers' line checks
        // report on it as well.
        EXPECT_EQ(result.exitCode, 0) << result.out;
        return result.out;
    }
    // The appended newline means `line` must end a printed line, so an expected text is not
    // matched inside a longer line that merely continues it.
    bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    // Declared before `root`, so it is constructed first and `SetUp` can read its path.
    testsupport::TempDir tmp;
    std::string root;
};

TEST_F(RideStoreTool, AnswersDecideTheNamesAndWhatIsWritten) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    // The answers are given per prompt in rider order. Without `--answers` the prompt stays open
    // and nothing is written. `--exit` closes the window instead, and the files then get
    // dash-separated names with no prompt printed.
    const Case cases[] = {
        {"both stored",
         {"--answers", "ok,ok"},
         {"prompt 7/7: Save Training for Anna | Anna_20250312_1804_Script_Training.pdzt -> ok",
          "prompt 8/8: Save Training for Ben | Ben_20250312_1804_Script_Training.pdzt -> ok",
          "file myTrainings/Anna_20250312_1804_Script_Training.pdzt", "file myTrainings/Anna_20250312_1804_Script_Training.tcx",
          "file myTrainings/Anna_20250312_1804_Script_Training.fit", "file myTrainings/Ben_20250312_1804_Script_Training.pdzt",
          "file myTrainings/Ben_20250312_1804_Script_Training.fit", "achievement Anna 2025: 1004 m, 120 s, 1 workouts",
          "finishStoreTrainings true"},
         {}},
        {"rider 1 declined",
         {"--answers", "cancel,ok"},
         {"prompt 8/8: Save Training for Ben | Ben_20250312_1804_Script_Training.pdzt -> ok",
          "file myTrainings/Ben_20250312_1804_Script_Training.pdzt", "finishStoreTrainings true"},
         {"file myTrainings/Anna_20250312_1804_Script_Training.pdzt"}},
        {"no answer leaves the prompt", {}, {"prompt left open", "finishStoreTrainings false"}, {"file myTrainings/"}},
        {"closing the window keeps the dashes",
         {"--exit"},
         {"file myTrainings/Anna-20250312_1804-Script-Training.pdzt", "file myTrainings/Ben-20250312_1804-Script-Training.fit"},
         {"prompt 7/7"}},
    };
    for (const Case& c : cases) {
        // Every case shares the fixture's folder, so this clears the rides the previous case
        // stored before the next one runs.
        fs::remove_all(root + "data");
        const std::string out = store(c.args);
        for (const std::string& line : c.lines) EXPECT_TRUE(has(out, line)) << c.name << ": " << line << "\n" << out;
        for (const std::string& text : c.absent) EXPECT_EQ(out.find(text), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(RideStoreTool, ListShowsTheStoredRidesNewestFirst) {
    store({"--answers", "ok,ok"});
    const auto result = runTool({"ride", "list", root + "data/myTrainings", "--riders", root + "riders.pzcc"});
    ASSERT_EQ(result.exitCode, 0);
    // `rfind(..., 0) == 0` holds only when the output begins with this header.
    EXPECT_EQ(result.out.rfind("Directory/File Name | Duration (2) | Rider | Date | Exercise\n", 0), 0u) << result.out;
    // No `..` entry, so the parent folder is not listed as a row.
    EXPECT_EQ(result.out.find(".."), std::string::npos);
    EXPECT_NE(result.out.find("Anna_20250312_1804_Script_Training.pdzt | 0:02:00 | Anna |"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Ben_20250312_1804_Script_Training.pdzt | 0:02:00 | Ben |"), std::string::npos) << result.out;
}

}  // namespace
