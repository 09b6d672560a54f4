// The run tool's crash and restart: a window dropped without storing (or the whole process
// killed) and a new one that finds the journal, rebuilds the ride paused at the journal's last
// position and continues it with Play.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

// Passed to `posix_spawn`, so the child tool inherits the test's environment.
extern char** environ;

namespace {

using tooltest::RunResult;
using tooltest::runTool;

const std::string kPlan = std::string(PEDALZON_TEST_DATA) + "/run/run-plan.pdzx";

using tooltest::Event;
using tooltest::events;

// The run's state the tool prints after a button, a crash or a rebuild:
// "<what> 2.2.2 gone 150 rider 1 paused laps 2 ride 143 s play enabled stop enabled".
struct State {
    // True only when every field of the state line was read.
    bool found = false;
    // Time of the event in seconds, used to select the journal lines printed before it.
    double second = 0;
    std::string position;
    // Stays -1 when no state line is found.
    double gone = -1;
    bool paused = false;
    int laps = -1;
    bool play = false;
    bool stop = false;
};

// Only the first event whose text starts with `what` and a space is parsed, word by word against
// the layout above. For example "crash 2.2.2 gone 150 rider 1 paused laps 2 ride 143 s play
// enabled stop enabled" gives position 2.2.2, gone 150, paused, laps 2, and play and stop both
// true.
State stateOf(const std::vector<Event>& all, const std::string& what) {
    State s;
    for (const Event& e : all) {
        if (e.text.rfind(what + " ", 0) != 0) continue;
        std::istringstream in(e.text.substr(what.size()));
        std::string word, rider, riding, ride, unit;
        int riderNo = 0, rideSeconds = 0;
        std::string play, stop;
        in >> s.position >> word >> s.gone >> rider >> riderNo >> riding >> word >> s.laps >> ride >> rideSeconds >>
            unit >> word >> play >> word >> stop;
        // A word that fails to read leaves `found` false, although the fields read before it keep
        // their values.
        s.found = !in.fail();
        s.second = e.second;
        s.paused = riding == "paused";
        s.play = play == "enabled";
        s.stop = stop == "enabled";
        return s;
    }
    return s;
}

// The position and workout time of the last position entry of the journal lines.
struct JournalPosition {
    std::string position;
    double gone = -1;
};

// The last "I|" line with at least 15 '|'-separated fields wins. Its position is built from fields
// 2, 3 and 1, each plus one: the values 2, 0 and 1 give "3.1.2". Field 11 holds the workout time.
JournalPosition lastPosition(const std::vector<std::string>& lines) {
    JournalPosition p;
    for (const std::string& line : lines) {
        if (line.rfind("I|", 0) != 0) continue;
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '|');) f.push_back(field);
        if (f.size() < 15) continue;
        p.position = std::to_string(std::stoi(f[2]) + 1) + "." + std::to_string(std::stoi(f[3]) + 1) + "." +
                     std::to_string(std::stoi(f[1]) + 1);
        p.gone = std::stod(f[11]);
    }
    return p;
}

// Collects the journal lines the tool printed for rider 1 up to `before`, with the prefix
// stripped, so that `lastPosition` reads them as journal file lines.
std::vector<std::string> journalPrinted(const std::vector<Event>& all, double before) {
    std::vector<std::string> lines;
    for (const Event& e : all)
        if (e.second <= before && e.text.rfind("journal rider 1 ", 0) == 0)
            lines.push_back(e.text.substr(std::string("journal rider 1 ").size()));
    return lines;
}

// Rider 1 at 200 W, a sample a second, in the given seconds.
std::string samples(int from, int to) {
    std::string text;
    // Each sample is half a second past its whole second, and `to` is exclusive: `samples(0, 180)`
    // ends at 179500 ms.
    for (int s = from; s < to; ++s) text += std::to_string(s * 1000 + 500) + " watt 200\n";
    return text;
}

// Joins, one per line, every event text containing `text`; an empty result means no event matched.
std::string lineNames(const std::vector<Event>& all, const std::string& text) {
    std::string names;
    for (const Event& e : all)
        if (e.text.find(text) != std::string::npos) names += e.text + "\n";
    return names;
}

TEST(PdzToolRunCrash, ARestartedWindowContinuesFromTheLastJournalEntry) {
    testsupport::TempDir dir("pdz-run-crash");
    const std::string before = testsupport::readFile(kPlan);
    // The ride crashes at 180 s, restarts at 185 s and is played at 186 s, and samples resume at
    // 187 s.
    const std::string script = dir.write(
        "s.txt", "rider ftp 250\n" + samples(0, 180) + "180000 crash\n185000 restart\n186000 play\n" + samples(187, 260));
    const RunResult r = runTool({"run", kPlan, "--script", script, "--journal", dir.file("journal")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);

    const State crash = stateOf(all, "crash");
    ASSERT_TRUE(crash.found) << r.out;
    EXPECT_FALSE(crash.paused);
    // Only journal lines printed up to the crash count, so this is the position a restart can see.
    const JournalPosition journal = lastPosition(journalPrinted(all, crash.second));
    ASSERT_FALSE(journal.position.empty()) << r.out;

    EXPECT_NE(lineNames(all, "restart \"Continue last workout\""), "") << r.out;
    const State resumed = stateOf(all, "resumed");
    ASSERT_TRUE(resumed.found) << r.out;
    EXPECT_EQ(resumed.position, journal.position);
    EXPECT_NEAR(resumed.gone, journal.gone, 1e-6);
    // The rebuilt ride may fall at most 60 s of workout time behind the crash.
    EXPECT_LE(crash.gone - resumed.gone, 60.0) << "at most a minute lost";
    EXPECT_TRUE(resumed.paused);
    EXPECT_EQ(resumed.laps, crash.laps + 1) << "the continued ride opens a lap";
    EXPECT_TRUE(resumed.play);
    EXPECT_TRUE(resumed.stop);

    const State played = stateOf(all, "play");
    ASSERT_TRUE(played.found) << r.out;
    EXPECT_FALSE(played.paused);
    EXPECT_EQ(played.position, journal.position);
    EXPECT_FALSE(played.play);
    // The last leg of the plan begins at 180 s of the workout, counted on from the rebuilt time.
    double lastLeg = -1;
    // Keeps the time of the last "leg 3.1.1" event; it stays -1 if that leg never starts.
    for (const Event& e : all)
        if (e.text.rfind("leg 3.1.1", 0) == 0) lastLeg = e.second;
    // Play at 186 s plus the workout time still left before 180 s: a rebuilt time of 150 s gives
    // 216 s, with 0.25 s of slack.
    EXPECT_NEAR(lastLeg, 186 + (180 - resumed.gone), 0.25) << r.out;
    EXPECT_NE(lineNames(all, "finishExercise"), "") << r.out;
    // The plan file must read the same after the run as before it.
    EXPECT_EQ(testsupport::readFile(kPlan), before) << "the continued run does not rewrite its workout";
}

TEST(PdzToolRunCrash, ARecordAnHourOldCanOnlyBeStopped) {
    testsupport::TempDir dir("pdz-run-old");
    // A restart 61 minutes after the crash: 180000 + 3660000 = 3840000 ms.
    const std::string restartAt = std::to_string(180000 + 61 * 60000);
    const std::string script =
        dir.write("s.txt", "rider ftp 250\n" + samples(0, 180) + "180000 crash\n" + restartAt + " restart\n");
    const RunResult r = runTool({"run", kPlan, "--script", script, "--journal", dir.file("journal")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const State resumed = stateOf(events(r.out), "resumed");
    ASSERT_TRUE(resumed.found) << r.out;
    // The old record is rebuilt paused, with Play disabled and Stop enabled.
    EXPECT_TRUE(resumed.paused);
    EXPECT_FALSE(resumed.play);
    EXPECT_TRUE(resumed.stop);
}

TEST(PdzToolRunCrash, WithoutJournalTheRestartOffersNothing) {
    testsupport::TempDir dir("pdz-run-none");
    const std::string script = dir.write("s.txt", "rider ftp 250\n" + samples(0, 20) + "20000 crash\n25000 restart\n");
    // No journal folder: the rides keep none.
    const RunResult r = runTool({"run", kPlan, "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);
    EXPECT_NE(lineNames(all, "restart \"Last workout\""), "") << r.out;
    EXPECT_FALSE(stateOf(all, "resumed").found) << r.out;
}

TEST(PdzToolRunCrash, StopAsksOnlyAfterTenSecondsAndTheAnswerStops) {
    struct Case {
        int at;
        bool asks;
    };
    // A stop at 10 s ends the run without a question; a stop at 11 s asks first, and the "answer
    // yes" one second later ends it.
    for (const Case c : {Case{10000, false}, Case{11000, true}}) {
        SCOPED_TRACE(c.at);
        testsupport::TempDir dir("pdz-run-stop");
        const std::string at = std::to_string(c.at);
        const std::string answerAt = std::to_string(c.at + 1000);
        const std::string script = dir.write("s.txt", "rider ftp 250\n" + samples(0, c.at / 1000) + at +
                                                          " stop\n" + answerAt + " answer yes\n");
        const RunResult r = runTool({"run", kPlan, "--script", script, "--journal", dir.file("journal")});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto all = events(r.out);
        const std::string question = lineNames(all, "question 100/");
        EXPECT_EQ(!question.empty(), c.asks) << r.out;
        // When a question is asked, the final state follows the answer; otherwise it follows the
        // stop itself.
        const State stopped = stateOf(all, c.asks ? "answer yes" : "stop");
        ASSERT_TRUE(stopped.found) << r.out;
        EXPECT_FALSE(stopped.stop) << "the run has ended";
        // "no question" is printed exactly in the case that asks nothing.
        EXPECT_EQ(lineNames(all, "no question").empty(), c.asks) << r.out;
    }
}

TEST(PdzToolRunCrash, RejectsBadRunLines) {
    testsupport::TempDir dir("pdz-run-bad-lines");
    for (const char* line : {"10000 riderplay 3", "10000 lap", "10000 answer maybe", "10000 crash now", "10000 play 1"}) {
        SCOPED_TRACE(line);
        const std::string script = dir.write("bad.txt", std::string("rider ftp 250\n") + line + "\n");
        const RunResult r = runTool({"run", kPlan, "--script", script}, true);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("line 2:"), std::string::npos) << r.out;
    }
}

// The first process is killed while it rides; a second one, started with --resume, finds the
// journal and continues the ride.
TEST(PdzToolRunCrash, AKilledProcessIsContinuedByTheNextOne) {
    testsupport::TempDir dir("pdz-run-kill");
    const std::string before = testsupport::readFile(kPlan);
    const std::string journal = dir.file("journal");
    // The script ends with "hold", which the tool prints and then keeps running, so the test waits
    // for it before killing the process.
    const std::string first = dir.write("a.txt", "rider ftp 250\n" + samples(0, 180) + "180000 hold\n");
    const std::string outFile = dir.file("a.out");
    const std::string tool = PEDALZON_PDZTOOL;
    std::vector<std::string> args = {tool, "run", kPlan, "--script", first, "--journal", journal};
    std::vector<char*> argv;
    // The pointers refer to the strings inside `args`, which must stay alive until the spawn. The
    // list ends with the null pointer that `argv` requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to `outFile` (created or truncated) so it can be polled; stderr is
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool holding = false;
    // Polls every 100 ms, 1200 times, waiting up to 120 s for " hold".
    for (int i = 0; i < 1200 && !holding; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holding = testsupport::readFile(outFile).find(" hold\n") != std::string::npos;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(holding) << testsupport::readFile(outFile);
    // Confirms that the process ended by the signal, not by exiting on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The journal the killed process left behind for rider 1.
    const std::string journalFile = journal + "/rider-1.pdzt.tmp";
    ASSERT_TRUE(std::filesystem::exists(journalFile));
    std::vector<std::string> written;
    {
        std::istringstream in(testsupport::readFile(journalFile));
        for (std::string line; std::getline(in, line);) {
            // A trailing '\r' is dropped, so CRLF lines split into the same fields as the printed
            // journal lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            written.push_back(line);
        }
    }
    const JournalPosition last = lastPosition(written);
    ASSERT_FALSE(last.position.empty());

    // The second process starts at the restart; it gets no samples before 187 s.
    const std::string second =
        dir.write("b.txt", "rider ftp 250\n185000 restart\n186000 play\n" + samples(187, 260));
    // `--resume` makes the new process look for the journal in the same folder and continue from
    // it.
    const RunResult r = runTool({"run", kPlan, "--script", second, "--journal", journal, "--resume"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto all = events(r.out);
    const State resumed = stateOf(all, "resumed");
    ASSERT_TRUE(resumed.found) << r.out;
    EXPECT_EQ(resumed.position, last.position);
    EXPECT_NEAR(resumed.gone, last.gone, 1e-6);
    EXPECT_TRUE(resumed.paused);
    EXPECT_TRUE(resumed.play);
    const State played = stateOf(all, "play");
    ASSERT_TRUE(played.found) << r.out;
    EXPECT_FALSE(played.paused);
    EXPECT_NE(lineNames(all, "finishExercise"), "") << r.out;
    EXPECT_EQ(testsupport::readFile(kPlan), before) << "the continued run does not rewrite its workout";
}

}  // namespace
