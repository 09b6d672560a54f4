// Runs the built pdztool's "window": scenarios on the real main window with the simulated
// devices and the settable clock, and how the runner reports a failed or wrong line.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "tests/ride/FitReader.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "ui/Bitmap.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

const std::string kStartClose = std::string(PEDALZON_TEST_DATA) + "/../scenarios/start-close.scn";

// Runs pdztool with its output (both streams) in a pipe; `delayMs` after the output holds
// `when`, the signal is sent to it. Ends when the tool ends, at the latest after a minute.
RunResult runSignalled(const std::vector<std::string>& args, const std::string& when, int delayMs, int sig) {
    RunResult result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all{PEDALZON_PDZTOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PEDALZON_PDZTOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return result;
    }
    bool sent = false;
    std::optional<std::chrono::steady_clock::time_point> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            result.out.append(buf, static_cast<std::size_t>(n));
        }
        if (!seen && result.out.find(when) != std::string::npos) seen = std::chrono::steady_clock::now();
        if (!sent && seen && std::chrono::steady_clock::now() - *seen >= std::chrono::milliseconds(delayMs)) {
            ::kill(pid, sig);
            sent = true;
        }
        if (std::chrono::steady_clock::now() > until) ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
const std::string kCourseRide = std::string(PEDALZON_TEST_DATA) + "/../scenarios/course-ride.scn";
const std::string kPlainSeed = std::string(PEDALZON_TEST_DATA) + "/seeds/plain";
const std::string kTwoRiders = std::string(PEDALZON_TEST_DATA) + "/riders/two-riders.pzcc";
const std::string kFullWorkout = std::string(PEDALZON_TEST_DATA) + "/workouts/full.pdzx";
const std::string kSimTrainerRider = std::string(PEDALZON_TEST_DATA) + "/window/sim-trainer-rider.pzcc";
const std::string kTilesWeb = std::string(PEDALZON_TEST_DATA) + "/window/tiles";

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

// A line the runner does not understand, or one in the wrong place, stops the run with exit code 2
// before the window starts.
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
        {"wait log Started\n", "line 1: wait log Started: expected wait log REGEX MS\n"},
        {"wait log \"(\" 100\n", "line 1: wait log \"(\" 100: not a regular expression"},
        {"shot ../out.png\n", "line 1: shot ../out.png: expected shot NAME.png [CONTROL]\n"},
        {"sim \"SIM Power\" watt lots\n", "line 1: sim \"SIM Power\" watt lots: expected sim DEVICE watt|rpm|bpm|speed"},
        {"sim \"SIM Power\" vanish\n", "line 1: sim \"SIM Power\" vanish: expected sim DEVICE watt|rpm|bpm|speed"},
        {"expect sim \"SIM Trainer\" gear 3\n",
         "line 1: expect sim \"SIM Trainer\" gear 3: expected expect sim DEVICE target|slope VALUE\n"},
        // Head lines: their arguments, their place, values and targets.
        {"size big\n", "line 1: size big: expected size WxH (320x200 to 7680x4320)\n"},
        {"real-time now\n", "line 1: real-time now: expected real-time\n"},
        {"start tomorrow\n", "line 1: start tomorrow: expected start YYYY-MM-DD HH:MM\n"},
        {"start 2025-13-01 09:00\n", "line 1: start 2025-13-01 09:00: expected start YYYY-MM-DD HH:MM\n"},
        {"seed\n", "line 1: seed: expected seed DIR\n"},
        {"riders a.pzcc b.pzcc\n", "line 1: riders a.pzcc b.pzcc: expected riders FILE\n"},
        {"set ActiveEventInfo\n", "line 1: set ActiveEventInfo: expected set KEY VALUE\n"},
        {"serve map gopher\n", "line 1: serve map gopher: expected serve NAME tiles"},
        {"serve web http\n", "line 1: serve web http: expected serve NAME "},
        {"serve web https a b\n", "line 1: serve web https a b: expected serve NAME "},
        {"copy ~/only\n", "line 1: copy ~/only: expected copy SRC... DEST\n"},
        {"copy a ~/../b\n", "line 1: copy a ~/../b: ~/../b is outside the home\n"},
        {"copy a b/\n", "line 1: copy a b/: b/ is outside the home\n"},
        {"wait 10\nsize 800x600\n", "line 2: size 800x600: a head line after the first step\n"},
        {"set Language EN\nseed plain\n", "line 2: seed plain: must come before the other head lines\n"},
        {"type eName ${PDZ_NO_SUCH_VALUE}\n", "line 1: type eName ${PDZ_NO_SUCH_VALUE}: unknown value ${PDZ_NO_SUCH_VALUE}\n"},
        {"type eName ${HOME\n", "line 1: type eName ${HOME: unclosed ${ in ${HOME\n"},
        {"expect served map ${map}\nserve map tiles\n", "line 1: expect served map ${map}: unknown value ${map}\n"},
        // Step lines of this round.
        {"restart now\n", "line 1: restart now: expected restart\n"},
        {"menu\n", "line 1: menu: expected menu TEXT [SUB...]\n"},
        {"click sgExercises 1 0 95%\n", "line 1: click sgExercises 1 0 95%: expected click NAME [COL ROW] [X% Y%]\n"},
        {"dblclick sgExercises 1 0 150% 50%\n",
         "line 1: dblclick sgExercises 1 0 150% 50%: expected dblclick NAME [COL ROW] [X% Y%]\n"},
        {"type eName\n", "line 1: type eName: expected type NAME TEXT\n"},
        {"expect sgExercises cell~ 0 one \"^R\"\n",
         "line 1: expect sgExercises cell~ 0 one \"^R\": expected expect GRID cell~ COL ROW REGEX\n"},
        {"expect sgExercises cell~ 0 1 \"[\"\n", "line 1: expect sgExercises cell~ 0 1 \"[\": not a regular expression"},
        {"expect pMenu pixel 10 10 red\n", "line 1: expect pMenu pixel 10 10 red: expected expect NAME pixel X Y AARRGGBB [T]\n"},
        {"expect pMenu pixel 10% 120% FF000000\n",
         "line 1: expect pMenu pixel 10% 120% FF000000: expected expect NAME pixel X Y AARRGGBB [T]\n"},
        {"expect pMenu pixel 1 1 FF000000 300\n",
         "line 1: expect pMenu pixel 1 1 FF000000 300: expected expect NAME pixel X Y AARRGGBB [T]\n"},
        {"expect nofile ~/../*.log\n", "line 1: expect nofile ~/../*.log: ~/../*.log is outside the home\n"},
        {"expect served map\n", "line 1: expect served map: expected expect served NAME REGEX\n"},
        {"answer? maybe\n", "line 1: answer? maybe: expected answer? yes|no|ok\n"},
        {"sim add scooter \"SIM Scooter\"\n",
         "line 1: sim add scooter \"SIM Scooter\": expected sim add power|trainer|hrm|cadence NAME\n"},
        {"quit\nwait 100\n", "line 2: wait 100: the window was closed before (only a restart may follow)\n"},
        {"kill\nrestart\n", "line 2: restart: no line may follow kill\n"},
        {"cpu now\n", "line 1: cpu now: expected cpu\n"},
        {"invite 12345\n", "line 1: invite 12345: expected invite CODE (\"q\" and four characters)\n"},
        {"invite q123\n", "line 1: invite q123: expected invite CODE (\"q\" and four characters)\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario(c.text));
        EXPECT_EQ(r.exitCode, 2) << c.text << r.out;
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.text << r.out;
        // Nothing ran: no line printed with its time.
        EXPECT_TRUE(tooltest::events(r.out).empty()) << r.out;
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

// A crash ends the run with the line that ran and exit code 2 (the crash comes a second into
// the real-time wait of line 2).
TEST_F(PdzToolWindow, ACrashEndsWithTheRunningLineAndExitTwo) {
    const std::string path = scenario("wait 100\nwait 50000\nquit\n");
    const RunResult r =
        runSignalled({"window", path, "--real-time", "--shots", shots()}, "line 1: wait 100", 1000, SIGABRT);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("line 2: wait 50000: crashed (SIGABRT)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("line 3"), std::string::npos) << r.out;
}

// A window that makes no progress for the hang limit ends with exit code 2 and names where it
// stood (here before the first line: the start takes longer than a limit of 0 s).
TEST_F(PdzToolWindow, NoProgressEndsWithExitTwo) {
    ::setenv("PDZTOOL_HANG_SECONDS", "0", 1);
    const RunResult r = window(scenario("wait 100\nquit\n"));
    ::unsetenv("PDZTOOL_HANG_SECONDS");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("before the first line: no progress for 0 s"), std::string::npos) << r.out;
}

// The leg-end alarm is asked for only when the settings switch it on; a workout ridden to its
// end ends once (its end is not run again by a clock that goes on).
TEST_F(PdzToolWindow, TheAlarmFollowsItsSettingAndAWorkoutEndsOnce) {
    const std::string scenario = std::string(PEDALZON_TEST_DATA) + "/window/alarm-ride.scn";
    for (const bool alarmOn : {true, false}) {
        SCOPED_TRACE(alarmOn ? "AlarmOn true" : "AlarmOn false");
        const std::string home = dir.dir() + (alarmOn ? "alarm-on" : "alarm-off");
        std::filesystem::create_directories(home + "/Documents/Pedalzon");
        std::ofstream(home + "/Documents/Pedalzon/Pedalzon.pdzc")
            << "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonConfig>\n    <ConfigEntry key=\"AlarmOn\" value=\""
            << (alarmOn ? "true" : "false") << "\"/>\n  </PedalzonConfig>\n</Pedalzon>\n";
        const RunResult r = runTool({"window", scenario, "--home", home, "--keep", "--shots", shots()}, true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents/Pedalzon/logs")) {
            std::ifstream in(entry.path());
            log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const auto count = [&log](const std::string& part) {
            int n = 0;
            for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
            return n;
        };
        // One alarm before the end of each of the two legs.
        EXPECT_EQ(count("Play Alarm"), alarmOn ? 2 : 0);
        EXPECT_EQ(count("enabledPlay (finishExercise)"), 1);
    }
}

// select picks a combo item by its text or its index and drag moves a grid row, each as the
// user's own choice or drag would: the workout list filters, the editor moves the leg.
TEST_F(PdzToolWindow, SelectAndDragActAsTheUserWould) {
    const RunResult r = window(scenario("wait 3000\nanswer yes\nwait 3000\nanswer no\nwait 3000\n"
                                        "click menuWorkouts\nwait 500\n"
                                        "expect sgExercises cell 0 0 \"Name (6)\"\n"
                                        "select cbExercisesType FTP-Tests\nwait 500\n"
                                        "expect sgExercises cell 0 0 \"Name (1/6)\"\n"
                                        "select cbExercisesType 0\nwait 500\n"
                                        "expect cbExercisesType text all\n"
                                        "expect sgExercises cell 0 0 \"Name (6)\"\n"
                                        "click sgExercises 8 2\nwait 1500\n"
                                        "click menuEditor\nwait 500\n"
                                        "expect sgExercise cell 2 10 98\n"
                                        "expect btEditorSave disabled\n"
                                        "# the row under the grid's centre (110 %) two rows up\n"
                                        "drag sgExercise 0 -44\nwait 500\n"
                                        "expect sgExercise cell 2 10 110\n"
                                        "expect sgExercise cell 2 11 98\n"
                                        "expect sgExercise cell 2 12 104\n"
                                        "expect btEditorSave enabled\n"
                                        "quit\n"));
    EXPECT_EQ(r.exitCode, 0) << r.out;

    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"select cbExercisesType Cycling", "line 8: select cbExercisesType Cycling: cbExercisesType has no item \"Cycling\"\n"},
        {"select cbExercisesType 9", "line 8: select cbExercisesType 9: cbExercisesType has no item \"9\"\n"},
        {"select btExerciseNew 1", "line 8: select btExerciseNew 1: btExerciseNew is "},
        {"key sgExercises Hyper", "line 8: key sgExercises Hyper: unknown key Hyper\n"},
        {"key pWizard Down", "line 8: key pWizard Down: pWizard is hidden"},
        {"drag lWizardHelloActiveRider 10 10", "line 8: drag lWizardHelloActiveRider 10 10: lWizardHelloActiveRider is hidden"},
    };
    for (const Case& c : cases) {
        const RunResult bad = window(scenario("wait 3000\nanswer yes\nwait 3000\nanswer no\nwait 3000\n"
                                              "click menuWorkouts\nwait 500\n" + c.line + "\n"));
        EXPECT_EQ(bad.exitCode, 1) << c.line << "\n" << bad.out;
        EXPECT_NE(bad.out.find(c.message), std::string::npos) << c.line << "\n" << bad.out;
    }
}

// A head line that cannot be carried out ends the run with exit code 2 before the window starts.
TEST_F(PdzToolWindow, HeadLinesThatCannotBeCarriedOut) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"seed nowhere\n", "line 1: seed nowhere: no folder " + dir.dir() + "nowhere\n"},
        {"seed " + kPlainSeed + "\ncopy missing.pdzx ~/Documents/\n",
         "line 2: copy missing.pdzx ~/Documents/: no file missing.pdzx\n"},
        {"riders missing.pzcc\n", "line 1: riders missing.pzcc: no file " + dir.dir() + "missing.pzcc\n"},
        {"copy " + kFullWorkout + " " + kTwoRiders + " ~/one.pdzx\n",
         "line 1: copy " + kFullWorkout + " " + kTwoRiders + " ~/one.pdzx: ~/one.pdzx is no folder (end it with /) for 2 sources\n"},
        {"serve map tiles\nserve map tiles\n", "line 2: serve map tiles: a server named map is there\n"},
        {"serve web http nowhere\n", "line 1: serve web http nowhere: no folder " + dir.dir() + "nowhere\n"},
        {"serve web http " + kTilesWeb + "\nserve web tiles\n", "line 2: serve web tiles: a server named web is there\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario(c.text));
        EXPECT_EQ(r.exitCode, 2) << c.text << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.text << r.out;
        // The window never started: no step ran, no screenshot was taken.
        EXPECT_EQ(r.out.find("message:"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(shots()));
}

// Head lines prepare the home before the start: the seed, the riders, a setting and a copied
// workout are there with the clock's start as their time, the start page follows them, and
// ${HOME} typed into a field reads back as the home.
TEST_F(PdzToolWindow, PreparedHomeAndValues) {
    const std::string home = dir.dir() + "home";
    const std::string text = "seed " + kPlainSeed + "\n"
                             "start 2025-12-10 08:30\n"
                             "riders " + kTwoRiders + "\n"
                             // Profiles refreshed this month: the start leaves the riders file alone.
                             "set LastRiderWriteMonth 12\n"
                             "set ActiveEventInfo 7-1\n"
                             "copy " + kFullWorkout + " ~/Documents/Pedalzon/myExercises/\n"
                             "wait 3000\n"
                             "expect pQuestion hidden\n"
                             "expect log \"Found activeEventInfo: 7-1\"\n"
                             "click menuWorkouts\n"
                             "wait 500\n"
                             "type eExerciseSearch ${HOME}/$${HOME}\n"
                             "expect eExerciseSearch text \"" + home + "/$${HOME}\"\n"
                             "answer? yes\n"
                             "copy ~/Documents/Pedalzon/myExercises/*.pdzx ~/backup/\n"
                             "expect file ~/backup/full.pdzx\n"
                             "quit\n";
    const RunResult r = runTool({"window", scenario(text), "--home", home, "--keep", "--shots", shots()}, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("    0.000 line 1: seed " + kPlainSeed + "\n    0.000 line 2: start 2025-12-10 08:30\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    0.000 line 6: copy "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no question shown\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 16: expect file ~/backup/full.pdzx\n"), std::string::npos) << r.out;

    const std::string data = home + "/Documents/Pedalzon/";
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.config/Pedalzon/Pedalzon.cfg"));
    EXPECT_EQ(testsupport::readFile(data + "Pedalzon.pzcc"), testsupport::readFile(kTwoRiders));
    const std::string settings = testsupport::readFile(data + "Pedalzon.pdzc");
    EXPECT_NE(settings.find("key=\"skipConfigureRiderQuestion\" value=\"3\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("key=\"ActiveEventInfo\" value=\"7-1\""), std::string::npos) << settings;
    // The clock started at the head's time: the day log is named after it, and the copied
    // workout carries it.
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "logs/20251210_0830_Pedalzon.log"));
    struct stat st {};
    ASSERT_EQ(::stat((data + "myExercises/full.pdzx").c_str(), &st), 0);
    EXPECT_EQ(static_cast<double>(st.st_mtime),
              std::round(core::localDateTimeToUnix(core::encodeDateTime(2025, 12, 10, 8, 30, 0, 0))));
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
}

// A web server of the run: its folder's settings are stored with its address before the start,
// and ${NAME} is that address, http or https.
TEST_F(PdzToolWindow, WebServerOfTheRunAndItsSettings) {
    const std::string web = dir.dir() + "web";
    std::filesystem::create_directories(web);
    std::ofstream(web + "/settings.json") << R"({"MapTileUrl": "{server}/{z}/{x}/{y}.png", "Language": "EN"})";
    struct Case {
        std::string scheme;
    };
    for (const Case& c : std::vector<Case>{{"http"}, {"https"}}) {
        const std::string home = dir.dir() + "home-" + c.scheme;
        const RunResult r = runTool({"window",
                                     scenario("seed " + kPlainSeed + "\n"
                                              "serve api " + c.scheme + " web\n"
                                              "wait 3000\n"
                                              "click menuWorkouts\n"
                                              "wait 500\n"
                                              "type eExerciseSearch ${api}/x\n"
                                              "expect eExerciseSearch text~ \"^" + c.scheme + "://127\\.0\\.0\\.1:[0-9]+/x$\"\n"
                                              "answer? yes\n"
                                              "quit\n"),
                                     "--home", home, "--keep", "--shots", shots()},
                                    true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string settings = testsupport::readFile(home + "/Documents/Pedalzon/Pedalzon.pdzc");
        EXPECT_NE(settings.find("key=\"MapTileUrl\" value=\"" + c.scheme + "://127.0.0.1:"), std::string::npos)
            << settings;
        EXPECT_NE(settings.find("key=\"Language\" value=\"EN\""), std::string::npos) << settings;
        // The seed's settings are kept.
        EXPECT_NE(settings.find("key=\"skipConfigureRiderQuestion\" value=\"3\""), std::string::npos) << settings;
    }
}

// A setting stored on a fresh home skips no first-start question. After a restart, `expect
// log` reads the new start's log only: a line of the first start is not found there.
TEST_F(PdzToolWindow, SettingOnAFreshHomeAndTheLogAfterARestart) {
    const RunResult r = window(scenario("set ActiveEventInfo 1-1\n"
                                        "wait 3000\n"
                                        "expect btQuestionYes text Proceed\n"
                                        "answer yes\n"
                                        "wait 3000\n"
                                        "answer no\n"
                                        "wait 3000\n"
                                        "click menuProfile\n"
                                        "expect log tiConnectionsClick\n"
                                        "restart\n"
                                        "wait 3000\n"
                                        "expect log \"Found activeEventInfo: 1-1\"\n"
                                        "expect log tiConnectionsClick\n"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 12: expect log \"Found activeEventInfo: 1-1\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 13: expect log tiConnectionsClick: no log line matches ("), std::string::npos) << r.out;
}

// `wait log` goes on as soon as the line is there and fails naming its time when none comes.
TEST_F(PdzToolWindow, WaitingForALogLine) {
    const RunResult r = window(scenario("set ActiveEventInfo 1-1\n"
                                        "wait log \"Found activeEventInfo: 1-1\" 60000\n"
                                        "wait log \"no such line\" 700\n"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 2: wait log \"Found activeEventInfo: 1-1\" 60000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 3: wait log \"no such line\" 700: no log line matches in 700 ms"),
              std::string::npos)
        << r.out;
}

// The program closes its window itself after the answer to the new data folder's question:
// a restart goes on with the next start, any other line fails naming itself.
TEST_F(PdzToolWindow, AWindowThatClosedItselfTakesOnlyARestart) {
    const std::string closing = "seed " + kPlainSeed +
                                "\n"
                                "wait 3000\n"
                                "click menuSetup\n"
                                "select TabControl tiConfig\n"
                                "file ~/Moved\n"
                                "click btConfigProgramDataDirectory\n"
                                "wait 500\n"
                                "answer yes\n"
                                "wait 500\n"
                                "expect lQuestion text~ \"will be closed now\"\n"
                                "answer ok\n";
    struct Case {
        const char* after;
        int exitCode;
        const char* wanted;
    };
    const Case cases[] = {
        {"restart\nwait 3000\nexpect file Moved/Pedalzon.pdzc\nexpect file Moved/logs/*_Pedalzon.log\nquit\n", 0,
         "line 15: expect file Moved/logs/*_Pedalzon.log\n"},
        {"wait 100\nrestart\n", 1, "line 12: wait 100: the window closed itself before this line\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = window(scenario(closing + c.after));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.after << r.out;
        EXPECT_NE(r.out.find(c.wanted), std::string::npos) << c.after << r.out;
    }
}

// A failed step of this round's lines ends with its line, exit code 1 and its screenshot.
TEST_F(PdzToolWindow, FailingStepsOfMenusAndPixels) {
    struct Case {
        std::string lines;
        std::string message;
    };
    const std::string start = "seed " + kPlainSeed + "\nwait 3000\n";
    const std::vector<Case> cases = {
        {"menu Test\n", "line 3: menu Test: no menu is open\n"},
        {"click menuWorkouts\nwait 500\nclick sgExercises 1 0 95% 50%\nmenu Nothing\n",
         "line 6: menu Nothing: the menu has no item \"Nothing\" ((All)|"},
        {"click menuWorkouts\nwait 500\nclick sgExercises 1 0 95% 50%\nwait 100\nmenu Test\n",
         "line 7: menu Test: no menu is open\n"},
        {"expect TPedalzonF pixel 700 600 FF2A2A2A 2\n",
         "line 3: expect TPedalzonF pixel 700 600 FF2A2A2A 2: the pixel at 700 600 is FF272727\n"},
        {"expect TPedalzonF pixel 700 600 FF292929 2\nexpect pMenu pixel 50% 50% 00000000\n",
         "line 4: expect pMenu pixel 50% 50% 00000000: the pixel at 50% 50% is "},
    };
    for (const Case& c : cases) {
        const std::string failN = "fail-" + c.message.substr(5, c.message.find(':') - 5) + ".png";
        const RunResult r = window(scenario(start + c.lines));
        EXPECT_EQ(r.exitCode, 1) << c.lines << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.lines << "\n" << r.out;
        EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/" + failN)) << c.lines;
        std::filesystem::remove_all(shots());
    }
}

// A device added to the simulator is found by the rider page's search as the built-in ones are.
TEST_F(PdzToolWindow, AddedDeviceIsFoundBySearches) {
    // The built-in straps of both riders are out of range: the added one is the only strap.
    const RunResult r = window(scenario("seed " + kPlainSeed + "\n"
                                        "sim \"SIM HRM\" drop\n"
                                        "sim \"SIM HRM 2\" drop\n"
                                        "sim add hrm \"SIM HRM 3\"\n"
                                        "wait 3000\n"
                                        "click menuProfile\n"
                                        "click btConnectionsBPM1Reconnect\n"
                                        "wait 2000\n"
                                        "click btSensorTyp1\n"
                                        "wait 10000\n"
                                        "expect eConnectionsBPM1 text~ \"SIM HRM 3\"\n"
                                        "sim add hrm \"SIM HRM 3\"\n"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 11: expect eConnectionsBPM1 text~ \"SIM HRM 3\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 12: sim add hrm \"SIM HRM 3\": a simulated device named \"SIM HRM 3\" is there\n"),
              std::string::npos)
        << r.out;
}

// During a ride the trainer reports the power a line sets, also in ERG; a failed step then
// closes the window, answering the question whether to end the running ride, and ends with
// exit code 1 and its screenshot.
TEST_F(PdzToolWindow, FailedStepDuringARide) {
    const RunResult r = window(scenario("seed " + kPlainSeed + "\n"
                                        "riders " + kSimTrainerRider + "\n"
                                        "wait 5000\n"
                                        "expect log \"SIM Trainer .* connected as trainer1BLEDevice\"\n"
                                        "# pedalling before Play: a trainer that reports 0 W waits for the first strokes\n"
                                        "sim \"SIM Trainer\" watt 120\n"
                                        "click menuWorkouts\n"
                                        "wait 500\n"
                                        "click sgExercises 8 3\n"
                                        "wait 1500\n"
                                        "click btPlay\n"
                                        "wait 5000\n"
                                        "expect log \"SIM Trainer: target power 90 W\"\n"
                                        "sim \"SIM Trainer\" watt 180\n"
                                        "wait 5000\n"
                                        "expect lRider1Value1 text 180\n"
                                        "expect btPause disabled\n"
                                        "wait 1000\n"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("line 16: expect lRider1Value1 text 180\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 17: expect btPause disabled: btPause is enabled\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" closing: answered yes\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(shots() + "/fail-17.png"));
    EXPECT_EQ(r.out.find("line 18"), std::string::npos) << r.out;
}

// In real time a wait lets the program run for that long; each "cpu" line gives the processor
// time since the one before with the real time between them.
TEST_F(PdzToolWindow, CpuLinesMeasureTheRealTimeBetweenThem) {
    const RunResult r = window(scenario("real-time\nwait 1500\ncpu\nwait 600\ncpu\nquit\n"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::regex line(R"(cpu (\d+\.\d{3}) s in (\d+\.\d{3}) s)");
    std::vector<std::pair<double, double>> found;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it)
        found.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_EQ(found.size(), 2u) << r.out;
    // The first counts from the process's start, the window's start-up included.
    EXPECT_GE(found[0].second, 1.5) << r.out;
    EXPECT_GT(found[0].first, 0.0) << r.out;
    EXPECT_GE(found[1].second, 0.6) << r.out;
    EXPECT_LT(found[1].second, found[0].second) << r.out;
}

TEST_F(PdzToolWindow, BadOptionsAndMissingScenario) {
    EXPECT_EQ(runTool({"window"}).exitCode, 64);
    EXPECT_EQ(runTool({"window", kStartClose, "--size", "big"}).exitCode, 64);
    EXPECT_EQ(runTool({"window", dir.dir() + "missing.scn"}).exitCode, 1);
}

}  // namespace
