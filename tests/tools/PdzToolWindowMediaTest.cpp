// The media lines of "pdztool window": the main window's players opened, played, paused and
// slowed down on the scenario's clock, and what a wrong media line reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

const std::string kPlainSeed = std::string(PEDALZON_TEST_DATA) + "/seeds/plain";
const std::string kTwoRiders = std::string(PEDALZON_TEST_DATA) + "/riders/two-riders.pzcc";
// A workout picked, back to its pages, the player's page shown (lines 3 to 13).
const std::string kPlayerPage =
    "click menuWorkouts\nwait 500\nclick sgExercises 8 1\nwait 1500\nexpect log \"readExercise: end\"\n"
    "click menuHome\nwait 500\nclick menuAction\nwait 500\nclick TabControl 50% 3%\nexpect pVideo visible\n";

class PdzToolWindowMedia : public ::testing::Test {
protected:
    testsupport::TempDir dir{"pdztool-window-media-test"};

    std::string scenario(const std::string& text) {
        const std::string path = dir.dir() + "test.scn";
        std::ofstream(path) << text;
        return path;
    }
    std::string shots() const { return dir.dir() + "shots"; }
    RunResult window(const std::string& path) { return runTool({"window", path, "--shots", shots()}, true); }
    // A started window with no rider; the media centre is made by the start.
    std::string started(const std::string& lines) const {
        return "seed " + kPlainSeed + "\nwait 3000\n" + lines;
    }
    static std::string media(const std::string& name) { return mediatest::mediaFile(name); }
};

TEST_F(PdzToolWindowMedia, LinesOutOfShapeFailBeforeTheWindowStarts) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"media open movie a.mp4\n",
         "line 1: media open movie a.mp4: expected media open video|image FILE\n"},
        {"media open image\n", "line 1: media open image: expected media open video|image FILE\n"},
        {"media play\n", "line 1: media play: expected media play|pause video|image\n"},
        {"media pause image now\n", "line 1: media pause image now: expected media play|pause video|image\n"},
        {"media speed video 2\n", "line 1: media speed video 2: expected media speed image F\n"},
        {"media speed image fast\n", "line 1: media speed image fast: expected media speed image F\n"},
        {"media speed image 0\n", "line 1: media speed image 0: expected media speed image F\n"},
        {"expect media image RUNNING\n",
         "line 1: expect media image RUNNING: expected expect media video|image PLAY|PAUSED|STOPPED\n"},
        {"expect media audio PLAY\n",
         "line 1: expect media audio PLAY: expected expect media video|image PLAY|PAUSED|STOPPED\n"},
        {"expect media image time\n",
         "line 1: expect media image time: expected expect media video|image time MS [T]\n"},
        {"expect media image time soon\n",
         "line 1: expect media image time soon: expected expect media video|image time MS [T]\n"},
        {"expect media video time 100 -5\n",
         "line 1: expect media video time 100 -5: expected expect media video|image time MS [T]\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario(c.text));
        EXPECT_EQ(r.exitCode, 2) << c.text << r.out;
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.text << r.out;
        EXPECT_TRUE(tooltest::events(r.out).empty()) << r.out;
    }
}

// A failed media step ends the run with its line, what was found and a screenshot.
TEST_F(PdzToolWindowMedia, FailingStepsNameWhatTheyFound) {
    struct Case {
        std::string lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        // A stream playlist posing as a video is refused.
        {"media open image " + media("fake.mp4") + "\n",
         "line 3: media open image " + media("fake.mp4") + ": cannot open"},
        {"media open image " + media("redblue.mp4") + "\nexpect media image PLAY\n",
         "line 4: expect media image PLAY: the image player is STOPPED\n"},
        {"media open image " + media("redblue.mp4") +
             "\nmedia play image\nwait 400\nexpect media image time 300 50\n",
         "line 6: expect media image time 300 50: the image player is at 400 ms\n"},
        // Factor 4: a quarter of the speed.
        {"media open image " + media("redblue.mp4") +
             "\nmedia play image\nmedia speed image 4\nwait 400\nexpect media image time 400 20\n",
         "line 7: expect media image time 400 20: the image player is at 100 ms\n"},
    };
    for (const Case& c : cases) {
        const std::string failN = "fail-" + c.message.substr(5, c.message.find(':') - 5) + ".png";
        const RunResult r = window(scenario(started(c.lines)));
        EXPECT_EQ(r.exitCode, 1) << c.lines << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.lines << "\n" << r.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/" + failN)) << c.lines;
        std::filesystem::remove_all(shots());
    }
}

// The training video plays on the scenario's clock, also with its sound, on the view: the
// counter video's grey grows by 2 a picture (25 a second); a pause holds time and picture,
// and the end stops the player.
TEST_F(PdzToolWindowMedia, TrainingVideoFollowsTheClock) {
    const RunResult r = window(scenario("seed " + kPlainSeed + "\nriders " + kTwoRiders +
                                        // Profiles refreshed this month: no rider question at the first page.
                                        "\nset LastRiderWriteMonth 12\nwait 3000\n" +
                                        kPlayerPage + "media open video " + media("counter.mp4") +
                                        "\n"
                                        "media play video\n"
                                        "wait 1000\n"
                                        "expect media video PLAY\n"
                                        "expect media video time 1000 0\n"
                                        "expect mediaView pixel 50% 50% FF464646 6\n"
                                        "media pause video\n"
                                        "wait 2000\n"
                                        "expect media video PAUSED\n"
                                        "expect media video time 1000 0\n"
                                        "expect mediaView pixel 50% 50% FF464646 6\n"
                                        "media play video\n"
                                        "wait 3500\n"
                                        "expect media video STOPPED\n"
                                        "quit\n"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("line 30: quit"), std::string::npos) << r.out;
}

}  // namespace
