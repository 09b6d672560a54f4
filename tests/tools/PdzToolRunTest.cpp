// Runs the built pdztool's "run": a workout on the headless main window with a simulated
// trainer, 100 ms ticks and the events it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

using tooltest::RunResult;
using tooltest::runTool;

// Every fixture path below is built from the build's test data directory, so these tests find
// their workouts and scripts only when PEDALZON_TEST_DATA points at it.
const std::string kData = PEDALZON_TEST_DATA;
const std::string kPlan = kData + "/run/run-plan.pdzx";
const std::string kSteady = kData + "/run/run-steady.pdzx";
const std::string kSixPercent = kData + "/run/steady-6-percent.ride";

using tooltest::Event;
using tooltest::events;

// Keeps the events whose text contains the given text anywhere, not only at its start, in their
// printed order; an empty text would match every event.
std::vector<Event> matching(const std::vector<Event>& all, const std::string& text) {
    std::vector<Event> found;
    for (const Event& e : all)
        if (e.text.find(text) != std::string::npos) found.push_back(e);
    return found;
}

// Collects each event's second in order, so a whole timeline can be checked with one EXPECT_EQ
// against a list of numbers.
std::vector<double> seconds(const std::vector<Event>& list) {
    std::vector<double> s;
    for (const Event& e : list) s.push_back(e.second);
    return s;
}

// Rides the plan at an FTP of 250 and checks four things: the file is left untouched, the times
// and positions of the legs, the targets the simulated trainer takes, and the announcements and
// finish on the run's own clock.
TEST(PdzToolRun, PlanChangesLegsAtTheirTimesWithTheTargetsTheTrainerHolds) {
    const std::string before = testsupport::readFile(kPlan);
    const RunResult r = runTool({"run", kPlan, "--ftp", "250"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(testsupport::readFile(kPlan), before) << "a run does not rewrite the workout it rides";
    const auto all = events(r.out);

    const auto legs = matching(all, "leg ");
    EXPECT_EQ(seconds(legs), (std::vector<double>{60, 90, 120, 150, 180})) << r.out;
    std::vector<std::string> positions;
    // substr(4, 5) takes the five characters after "leg ", so "leg 2.1.1 power 300 W" gives
    // "2.1.1"; a position with a two-digit part would be cut short.
    for (const Event& e : legs) positions.push_back(e.text.substr(4, 5));
    EXPECT_EQ(positions, (std::vector<std::string>{"2.1.1", "2.1.2", "2.2.1", "2.2.2", "3.1.1"}));

    // The power the simulated trainer holds, each new target once, in the tick of its leg.
    std::vector<int> held;
    std::vector<double> heldAt;
    for (const Event& e : matching(all, "SIM Trainer: target power ")) {
        // The watt value is parsed right after the prefix; std::stoi stops at the space before
        // "W", so "... target power 300 W" gives 300.
        const int watt = std::stoi(e.text.substr(std::string("SIM Trainer: target power ").size()));
        // Zero targets and repeats of the last kept target are skipped, so each target is kept
        // once, at the first second that printed it.
        if (watt == 0 || (!held.empty() && held.back() == watt)) continue;
        held.push_back(watt);
        heldAt.push_back(e.second);
    }
    EXPECT_EQ(held, (std::vector<int>{125, 300, 150, 300, 150, 250})) << r.out;
    EXPECT_EQ(heldAt, (std::vector<double>{0, 60, 90, 120, 150, 180}));

    // Each announcement comes 5 s before its leg change: 55 before 60, 85 before 90, and so on up
    // to 175 before 180.
    EXPECT_EQ(seconds(matching(all, "announce ")), (std::vector<double>{55, 85, 115, 145, 175}));
    const auto finish = matching(all, "finishExercise");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_DOUBLE_EQ(finish[0].second, 210);

    // The run has its own clock: a second run prints the same.
    EXPECT_EQ(runTool({"run", kPlan, "--ftp", "250"}).out, r.out);
}

// Rides the steady workout against a recorded script twice: once as a wahoo trainer, which adds
// forced keep-alives, and once as a standard trainer, which must show none.
TEST(PdzToolRun, WahooOffItsTargetGetsTheForcedKeepAliveStandardTheTargetOnceAMinute) {
    const RunResult wahoo = runTool({"run", kSteady, "--trainer", "wahoo", "--script", kSixPercent});
    ASSERT_EQ(wahoo.exitCode, 0) << wahoo.out;
    const auto w = events(wahoo.out);
    // find is case sensitive, so the forced "keep alive*" lines and the plain "Keep alive" lines
    // are counted apart.
    const auto forced = matching(w, "keep alive*");
    const auto plain = matching(w, "Keep alive");
    ASSERT_GE(forced.size(), 2u) << wahoo.out;
    ASSERT_EQ(plain.size(), forced.size()) << wahoo.out;
    for (std::size_t i = 0; i < forced.size(); ++i) {
        // The two lists are paired by index: each plain keep-alive comes at least 2 s after its
        // forced one, and the next forced one comes at least 60 s after that plain one.
        EXPECT_GE(plain[i].second - forced[i].second, 2.0) << wahoo.out;
        if (i + 1 < forced.size()) {
            EXPECT_GE(forced[i + 1].second - plain[i].second, 60.0) << wahoo.out;
        }
    }
    // Each keep-alive is followed in its tick by what the trainer then holds.
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i].text == "keep alive*") {
            // Only the event printed directly after each forced keep-alive is checked: it must be
            // the 251 W target in the same second, while a plain keep-alive is followed by 250 W
            // with no check on the time.
            EXPECT_EQ(w[i + 1].text, "SIM CP Trainer: target power 251 W");
            EXPECT_DOUBLE_EQ(w[i + 1].second, w[i].second);
        }
        if (w[i].text == "Keep alive") {
            EXPECT_EQ(w[i + 1].text, "SIM CP Trainer: target power 250 W");
        }
    }

    const RunResult standard = runTool({"run", kSteady, "--trainer", "standard", "--script", kSixPercent});
    ASSERT_EQ(standard.exitCode, 0) << standard.out;
    const auto s = events(standard.out);
    EXPECT_TRUE(matching(s, "keep alive*").empty()) << standard.out;
    const auto once = matching(s, "Keep alive");
    ASSERT_GE(once.size(), 4u) << standard.out;
    // The gap between plain keep-alives must be strictly more than 60 s, so a gap of exactly 60 s
    // fails.
    for (std::size_t i = 0; i + 1 < once.size(); ++i) EXPECT_GT(once[i + 1].second - once[i].second, 60.0);
    for (const Event& e : matching(s, "SIM Trainer: target power "))
        EXPECT_TRUE(e.text == "SIM Trainer: target power 250 W" || e.text == "SIM Trainer: target power 0 W")
            << e.text;
}

TEST(PdzToolRun, StepLinesJumpAndTheJournalNotesEachLeg) {
    testsupport::TempDir dir("pdz-run");
    // Each script line starts with the run time in milliseconds: 1000 is the jump at 1 s and 70000
    // the step back at 70 s, the times the legs are checked at below.
    const std::string script = dir.write("steps.txt", "# steps\n1000 step forward\n70000 step back60\n");
    const std::string journal = dir.file("journal");
    const RunResult r = runTool({"run", kPlan, "--ftp", "250", "--script", script, "--journal", journal});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);
    const auto legs = matching(all, "leg ");
    ASSERT_GE(legs.size(), 2u) << r.out;
    EXPECT_DOUBLE_EQ(legs[0].second, 1);
    EXPECT_EQ(legs[0].text, "leg 2.1.1 power 300 W");
    // The jump at 1 s skipped 59.1 s of the first leg (0.9 s were ridden): 2.1.2 from 30.9 s,
    // 2.2.1 from 60.9 s; back a minute at 70 s (planned 129 s) returns into 2.1.1.
    ASSERT_GE(legs.size(), 4u) << r.out;
    EXPECT_DOUBLE_EQ(legs[1].second, 30.9);
    EXPECT_EQ(legs[2].text, "leg 2.2.1 power 300 W");
    EXPECT_DOUBLE_EQ(legs[3].second, 70);
    EXPECT_EQ(legs[3].text, "leg 2.1.1 power 300 W");
    // Rider 1's journal shows a W entry starting with 59 for the jump forward and one with -60 for
    // the minute stepped back.
    EXPECT_FALSE(matching(all, "journal rider 1 W|59").empty()) << r.out;
    EXPECT_FALSE(matching(all, "journal rider 1 W|-60|").empty()) << r.out;
    EXPECT_GE(matching(all, "journal rider 1 I|").size(), legs.size());
    const auto finish = matching(all, "finishExercise");
    ASSERT_EQ(finish.size(), 1u);
    // The finish moves from 210 s by the net shift: 210 - 59.1 + 60 = 210.9.
    EXPECT_DOUBLE_EQ(finish[0].second, 210.9);
    // The journal directory given by --journal holds rider-1.pdzt.tmp after the run.
    EXPECT_TRUE(std::filesystem::exists(journal + "/rider-1.pdzt.tmp"));
}

// Each case gives the arguments, the expected exit code and a message the output must contain: 64
// for bad command-line arguments, 1 for a missing workout, and 2 for script errors, which name the
// line of the script.
TEST(PdzToolRun, RejectsWhatItCannotRun) {
    testsupport::TempDir dir("pdz-run-bad");
    const std::string badLine = dir.write("bad.txt", "100 watt 200\n200 jump 3\n");
    const std::string badStep = dir.write("step.txt", "100 step sideways\n");
    const std::string back = dir.write("back.txt", "500 watt 200\n400 watt 100\n");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"run"}, 64, "usage: pdztool run"},
        {{"run", kPlan, "--trainer", "treadmill"}, 64, "unknown trainer family treadmill"},
        {{"run", kPlan, "--ftp", "0"}, 64, "--ftp needs a number above 0"},
        {{"run", dir.file("none.pdzx")}, 1, "no such file"},
        {{"run", kPlan, "--script", badLine}, 2, "line 2: unknown command: jump"},
        {{"run", kPlan, "--script", badStep}, 2, "line 1: step needs back, forward, back60 or forward60"},
        {{"run", kPlan, "--script", back}, 2, "line 2: the time goes back: 400"},
    };
    for (const Case& c : cases) {
        const RunResult r = runTool(c.args, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

}  // namespace

namespace {

// The event at `second` whose text starts with `prefix`; empty text when there is none.
std::string eventAt(const std::vector<Event>& all, double second, const std::string& prefix) {
    // Seconds are compared with ==, so a row's second must equal the printed value exactly, such
    // as 3.5; only the first matching event in that second is returned.
    for (const Event& e : all)
        if (e.second == second && e.text.rfind(prefix, 0) == 0) return e.text;
    return {};
}

}  // namespace

// Script lines in one run: the button and remote lines change the target, and the ergsim lines
// print the trainer's grade and then its target again, each seen in the same tick as its line.
TEST(PdzToolRun, PressRemoteAndErgSimLinesReachTheTrainerInTheirTick) {
    testsupport::TempDir dir;
    const std::string script = dir.write("manual.ride",
                                         "rider ftp 250\n"
                                         "2000 press btWattPlus1\n"
                                         "3000 remote abc 1\n"
                                         "3500 remote +10 1\n"
                                         "4000 ergsim 1\n"
                                         "5000 press btRider1Up\n"
                                         "6000 ergsim 1\n"
                                         "7000 press nothingOfThatName\n");
    const RunResult r = runTool({"run", kSteady, "--trainer", "standard", "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);
    struct Row {
        double second;
        std::string prefix;
        std::string text;
    };
    for (const Row& row : {Row{2.0, "press", "press btWattPlus1: rider 1 target 275 info \"110%\""},
                           Row{2.0, "SIM Trainer", "SIM Trainer: target power 275 W"},
                           Row{3.0, "remote", "remote abc: rider 1 target 275 info \"110%\""},
                           Row{3.5, "SIM Trainer", "SIM Trainer: target power 300 W"},
                           Row{4.0, "SIM Trainer", "SIM Trainer: grade 0 %"},
                           Row{5.0, "SIM Trainer", "SIM Trainer: grade 1 %"},
                           Row{6.0, "SIM Trainer", "SIM Trainer: target power 300 W"},
                           Row{7.0, "press", "press nothingOfThatName: no such control"}})
        EXPECT_EQ(eventAt(all, row.second, row.prefix), row.text) << row.second << "\n" << r.out;
    // The remote at 3 s asks for the 275 W held since 2 s, and the trainer prints no line in that
    // tick.
    EXPECT_EQ(eventAt(all, 3.0, "SIM Trainer"), "") << r.out;
}

// A playlist whose entries play one after another in step with the workout; a step forward moves
// the music along with the workout.
TEST(PdzToolRun, APlaylistFollowsTheWorkoutEntryByEntry) {
    testsupport::TempDir dir;
    const std::string playlist = dir.write(
        "plan.pdzp",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pedalzon>\r\n<PlayList nr=\"1\">\r\n"
        "<Entry file=\"a.mp3\" duration=\"100\" startPos=\"0\" maxDuration=\"100\" bpm=\"0\"/>\r\n"
        "<Entry file=\"Pause.p\" duration=\"50\" startPos=\"0\" maxDuration=\"86400\" bpm=\"0\"/>\r\n"
        "<Entry file=\"b.mp3\" duration=\"100\" startPos=\"20\" maxDuration=\"200\" bpm=\"0\"/>\r\n"
        "</PlayList>\r\n<PlayList nr=\"2\">\r\n</PlayList>\r\n</Pedalzon>\r\n");
    // A step forward at 30 s moves the workout to the next leg at 60 s, and the music with it.
    const std::string script = dir.write("steps.ride", "rider ftp 250\n30000 step forward\n");
    const RunResult r = runTool({"run", kPlan, "--ftp", "250", "--playlist", playlist, "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);
    const auto media = matching(all, "media 1 ");
    std::vector<std::string> texts;
    for (const Event& e : media) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"media 1 entry 0 a.mp3", "media 1 entry 1 Pause.p",
                                               "media 1 entry 2 b.mp3", "media 1 end"}))
        << r.out;
    ASSERT_EQ(media.size(), 4u);
    // Entry 0 from 60 s of the workout on at 30 s: it ends 40 s later; the pause lasts 50 s;
    // the workout ends at about 180 s of run time (its last tick), before the last song.
    const std::vector<double> at = seconds(media);
    // Only the first three times are compared exactly; the end is checked within 0.15 s because it
    // falls on the workout's last tick.
    EXPECT_EQ(std::vector<double>(at.begin(), at.begin() + 3), (std::vector<double>{0, 70, 120})) << r.out;
    EXPECT_NEAR(at[3], 180, 0.15) << r.out;
    const auto syncs = matching(all, "sync ");
    ASSERT_FALSE(syncs.empty()) << r.out;
    // The first sync comes at the step forward at 30 s and gives 60, the workout's new position.
    EXPECT_EQ(syncs[0].text, "sync 60") << r.out;
    EXPECT_DOUBLE_EQ(syncs[0].second, 30);
}
