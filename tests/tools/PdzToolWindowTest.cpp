// Runs the built pdztool's "window": scenarios on the real main window with the simulated
// devices and the settable clock, and how the runner reports a failed or wrong line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ride/FitReader.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "ui/Bitmap.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

const std::string kStartClose = std::string(PEDALZON_TEST_DATA) + "/../scenarios/start-close.scn";
const std::string kCourseRide = std::string(PEDALZON_TEST_DATA) + "/../scenarios/course-ride.scn";

class PdzToolWindow : public ::testing::Test {
protected:
    testsupport::TempDir dir{"pdztool-window-test"};

    std::string scenario(const std::string& text) {
        const std::string path = dir.dir() + "test.scn";
        std::ofstream(path) << text;
        return path;
    }
    std::string shots() const { return dir.dir() + "shots"; }
    RunResult window(const std::string& path, bool withErrors = true) {
        return runTool({"window", path, "--shots", shots()}, withErrors);
    }
};

// A wrong expect ends the run with its line, a screenshot of that moment and exit code 1;
// the lines after it do not run.
TEST_F(PdzToolWindow, WrongExpectEndsWithItsLineAndAScreenshot) {
    const RunResult r = window(scenario("wait 3000\n"
                                        "# the first-start question is there, not hidden\n"
                                        "expect pQuestion hidden\n"
                                        "shot never.png\n"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("    3.000 line 1: wait 3000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 3: expect pQuestion hidden: pQuestion is visible\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/fail-3.png"));
    EXPECT_GT(std::filesystem::file_size(shots() + "/fail-3.png"), 1000u);
    EXPECT_FALSE(std::filesystem::exists(shots() + "/never.png"));
    EXPECT_EQ(r.out.find("line 4"), std::string::npos) << r.out;
}

// What a user could not do fails with a message naming the control.
TEST_F(PdzToolWindow, ImpossibleActionsFailNamingTheControl) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"click teStartPos", "line 2: click teStartPos: teStartPos is hidden\n"},
        {"type lWizardHelloActiveRider Hello", "line 2: type lWizardHelloActiveRider Hello: "
                                               "lWizardHelloActiveRider is a label, not a field to type into\n"},
        {"click btNoSuchButton", "line 2: click btNoSuchButton: no control named btNoSuchButton\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario("wait 100\n" + c.line + "\n"));
        EXPECT_EQ(r.exitCode, 1) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.line << "\n" << r.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/fail-2.png")) << c.line;
        std::filesystem::remove(shots() + "/fail-2.png");
    }
}

// The simulated devices take values and lose their link; what the trainer holds is checked.
TEST_F(PdzToolWindow, SimulatedDevicesTakeValuesAndAreChecked) {
    const RunResult ok = window(scenario("wait 2000\n"
                                         "sim \"SIM Power\" watt 250\n"
                                         "sim \"SIM Power\" rpm 92\n"
                                         "sim \"SIM HRM\" bpm 141\n"
                                         "sim \"SIM Cadence\" speed 31.5\n"
                                         "sim \"SIM Trainer\" rpm 88\n"
                                         "sim \"SIM Trainer\" drop\n"
                                         "wait 500\n"
                                         "sim \"SIM Trainer\" return\n"
                                         "expect sim \"SIM Trainer\" target 0\n"
                                         "expect sim \"SIM Trainer\" slope 0\n"));
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    EXPECT_NE(ok.out.find("line 11: expect sim \"SIM Trainer\" slope 0\n"), std::string::npos) << ok.out;

    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"sim \"SIM HRM\" watt 200", "line 2: sim \"SIM HRM\" watt 200: SIM HRM takes no watt\n"},
        {"sim \"SIM Nowhere\" bpm 100", "line 2: sim \"SIM Nowhere\" bpm 100: no simulated device named \"SIM Nowhere\"\n"},
        {"expect sim \"SIM Power\" target 0", "line 2: expect sim \"SIM Power\" target 0: SIM Power is not a trainer\n"},
        {"expect sim \"SIM Trainer\" target 150", "line 2: expect sim \"SIM Trainer\" target 150: SIM Trainer holds target 0\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario("wait 100\n" + c.line + "\n"));
        EXPECT_EQ(r.exitCode, 1) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.line << "\n" << r.out;
    }
}

// A line the runner does not understand stops the run before the window starts.
TEST_F(PdzToolWindow, SyntaxErrorsFailBeforeTheWindowStarts) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"wait 10\nfrobnicate pMenu\n", "line 2: frobnicate pMenu: unknown command frobnicate\n"},
        {"wait soon\n", "line 1: wait soon: expected wait MS\n"},
        {"# comment\n\nexpect pMenu purple\n", "line 3: expect pMenu purple: expected expect NAME "},
        {"type eName \"open\n", "line 1: type eName \"open: unclosed quote\n"},
        {"check cbA maybe\n", "line 1: check cbA maybe: expected check NAME on|off\n"},
        {"expect log \"(\"\n", "line 1: expect log \"(\": not a regular expression"},
        {"shot ../out.png\n", "line 1: shot ../out.png: expected shot NAME.png [CONTROL]\n"},
        {"sim \"SIM Power\" watt lots\n", "line 1: sim \"SIM Power\" watt lots: expected sim DEVICE watt|rpm|bpm|speed"},
        {"sim \"SIM Power\" vanish\n", "line 1: sim \"SIM Power\" vanish: expected sim DEVICE watt|rpm|bpm|speed"},
        {"expect sim \"SIM Trainer\" gear 3\n",
         "line 1: expect sim \"SIM Trainer\" gear 3: expected expect sim DEVICE target|slope VALUE\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario(c.text));
        EXPECT_EQ(r.exitCode, 1) << c.text << r.out;
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.text << r.out;
        // Nothing ran: no step line, no log line of a start.
        EXPECT_EQ(r.out.find(" line "), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(shots()));
}

// The settable clock makes the run repeatable: the same step lines, with the same times.
TEST_F(PdzToolWindow, TwoRunsOfAScenarioPrintTheSameSteps) {
    const RunResult first = runTool({"window", kStartClose, "--shots", shots()});
    const RunResult second = runTool({"window", kStartClose, "--shots", shots()});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(first.out.find("    9.000 line 25: shot start-page.png\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out, second.out);
    EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/start-page.png"));
}

// A ride of a course: the shot shows the map under the riding panel, its tiles from the run's
// loopback server and the course line on them.
TEST_F(PdzToolWindow, CourseMapInTheShotOnLoopbackTiles) {
    const RunResult run = runTool({"window", kCourseRide, "--shots", shots()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::optional<ui::Bitmap> shot = ui::Bitmap::loadPng(shots() + "/riding.png");
    ASSERT_TRUE(shot);
    // The map's area: under the riding panel, right of the side menu.
    int tile = 0, samples = 0, magenta = 0;
    for (int y = 260; y < shot->height() - 20; y += 4)
        for (int x = 80; x < shot->width() - 20; ++x) {
            const ui::Color c = shot->pixel(x, y) | 0xFF000000u;
            ++samples;
            tile += c == 0xFFECE8DFu;
            magenta += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) > 200;
        }
    EXPECT_GT(tile * 2, samples) << "tiles in " << tile << " of " << samples << " samples";
    EXPECT_GT(magenta, 0) << "no course line";
}

// A ride killed as the system kills a process, and the window started again on the same home:
// the start page offers to continue it, and Play continues it where its journal left it.
TEST_F(PdzToolWindow, KilledRideContinuesAfterARestart) {
    const std::string data = std::string(PEDALZON_TEST_DATA) + "/window/";
    const std::string home = dir.dir() + "home";
    const RunResult crashed =
        runTool({"window", data + "crash-ride.scn", "--home", home, "--keep", "--shots", shots()}, true);
    // Killed, not ended: no exit code of its own.
    EXPECT_TRUE(crashed.exitCode == 137 || crashed.exitCode == -1) << crashed.exitCode << "\n" << crashed.out;
    ASSERT_NE(crashed.out.find("line 41: shot before-kill.png"), std::string::npos) << crashed.out;
    bool journal = false;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents/Pedalzon/myTrainings"))
        journal = journal || entry.path().string().find(".pdzt.tmp") != std::string::npos;
    EXPECT_TRUE(journal) << "no ride journal left by the killed run";

    const RunResult continued =
        runTool({"window", data + "crash-continue.scn", "--home", home, "--keep", "--shots", shots()}, true);
    EXPECT_EQ(continued.exitCode, 0) << continued.out;
    // The continued workout's diagram is drawn: its purple and magenta bars above the play row.
    const std::optional<ui::Bitmap> shot = ui::Bitmap::loadPng(shots() + "/continued.png");
    ASSERT_TRUE(shot);
    int bars = 0;
    for (int y = 100; y < 180; y += 4)
        for (int x = 280; x < 980; x += 2) {
            const ui::Color c = shot->pixel(x, y);
            bars += ((c >> 16) & 0xFF) > 120 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) > 120;
        }
    EXPECT_GT(bars, 2000) << "no workout diagram after continuing";
}

// The one file under `folder` whose name ends in `suffix`; empty when there is none or more.
std::string onlyFile(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path().string());
    }
    return found.size() == 1 ? found.front() : std::string();
}

// A workout imported in watts, ridden in ERG with a pause mid-ride, stopped and saved: the
// FIT holds the elapsed time with the pause and the timer time without it, a timer stop
// and start at the pause, laps that end after they begin, and the power of each leg; the
// TCX laps add up to the ridden time.
TEST_F(PdzToolWindow, PausedErgRideIsSavedWithItsTimesAndPowers) {
    constexpr std::uint16_t kEvent = 21, kRecord = 20, kLap = 19, kSession = 18;
    const std::string data = std::string(PEDALZON_TEST_DATA) + "/window/";
    const std::string home = dir.dir() + "home";
    const RunResult run =
        runTool({"window", data + "pause-ride.scn", "--home", home, "--keep", "--shots", shots()}, true);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string rides = home + "/Documents/Pedalzon/myTrainings";
    const std::string fitPath = onlyFile(rides, "_Training.fit");
    ASSERT_FALSE(fitPath.empty()) << "no single FIT file in " << rides;
    const fittest::FitFile fit = fittest::readFit(fittest::readBytes(fitPath));
    EXPECT_TRUE(fit.fileCrcOk);

    const auto sessions = fit.data(kSession);
    ASSERT_EQ(sessions.size(), 1u);
    const fittest::Record& session = *sessions.front();
    EXPECT_NEAR(static_cast<double>(session.u(7)) / 1000, 140, 1) << "elapsed time";
    EXPECT_NEAR(static_cast<double>(session.u(8)) / 1000, 120, 1) << "timer time";
    const auto start = static_cast<std::int64_t>(session.u(2));

    // The timer: started, stopped and started once at the pause, stopped for good at the end.
    std::vector<std::pair<std::uint64_t, std::int64_t>> timer;  // event type, seconds from the start
    for (const fittest::Record* e : fit.data(kEvent))
        if (e->u(0) == 0u) timer.emplace_back(e->u(1), static_cast<std::int64_t>(e->u(253)) - start);
    std::string timerText;
    for (const auto& [type, second] : timer) timerText += std::to_string(type) + "@" + std::to_string(second) + " ";
    ASSERT_EQ(timer.size(), 4u) << timerText;
    EXPECT_EQ(timer[0].first, 0u);
    EXPECT_EQ(timer[1].first, 1u);
    EXPECT_EQ(timer[2].first, 0u);
    EXPECT_EQ(timer[3].first, 4u);
    const std::int64_t pauseFrom = timer[1].second, pauseTo = timer[2].second;
    EXPECT_NEAR(static_cast<double>(pauseFrom), 60, 1.5);
    EXPECT_NEAR(static_cast<double>(pauseTo - pauseFrom), 20, 1.5);

    for (const fittest::Record* lap : fit.data(kLap)) {
        EXPECT_GE(lap->u(253), lap->u(2)) << "a lap ends before it begins";
        EXPECT_GE(lap->u(7), lap->u(8));
    }

    // Power of each leg (90, 200, 300 W for 40 s each) after its first 5 s and 5 s after the
    // pause, on the workout's clock that stands in the pause.
    int checked = 0;
    for (const fittest::Record* r : fit.data(kRecord)) {
        if (!r->has(7) || r->u(7) == 0xFFFF) continue;
        const std::int64_t t = static_cast<std::int64_t>(r->u(253)) - start;
        if (t > pauseFrom && t < pauseTo + 5) continue;
        const std::int64_t ridden = t <= pauseFrom ? t : t - (pauseTo - pauseFrom);
        const std::int64_t inLeg = ridden % 40;
        if (ridden >= 120 || inLeg < 5 || inLeg > 38) continue;
        const double target = ridden < 40 ? 90 : ridden < 80 ? 200 : 300;
        EXPECT_NEAR(static_cast<double>(r->u(7)), target, target * 0.05) << "record at " << t << " s";
        ++checked;
    }
    EXPECT_GT(checked, 80);

    // TCX: the laps hold the ridden time, the pause none.
    const std::string tcxPath = onlyFile(rides, "_Training.tcx");
    ASSERT_FALSE(tcxPath.empty());
    std::ifstream in(tcxPath);
    const std::string tcx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double laps = 0;
    const std::string tag = "<TotalTimeSeconds>";
    for (std::size_t at = tcx.find(tag); at != std::string::npos; at = tcx.find(tag, at + 1))
        laps += std::stod(tcx.substr(at + tag.size(), 16));
    EXPECT_NEAR(laps, 120, 1);
}

TEST_F(PdzToolWindow, BadOptionsAndMissingScenario) {
    EXPECT_EQ(runTool({"window"}).exitCode, 64);
    EXPECT_EQ(runTool({"window", kStartClose, "--size", "big"}).exitCode, 64);
    EXPECT_EQ(runTool({"window", dir.dir() + "missing.scn"}).exitCode, 1);
}

}  // namespace
