// pdztool group show (a session's rows and the grid a participant's worker builds from them)
// and pdztool timeserve (a Time Protocol server on 127.0.0.1).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace {

using tooltest::runTool;

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Fills a fresh SQLite store through the tool's own insert command, then shows one session with a
// fixed clock, so the row ages, and with them the grid's colours, do not depend on when the test
// runs.
TEST(PdzToolGroup, ShowsTheRowsAndTheGridOfASession) {
    testsupport::TempDir dir("pdztool-group");
    const std::string store = "sqlite:" + dir.file("cloud.db");
    // Each call runs "cloud insert cloudGroupSession" with the given column=value pairs against
    // the same store; a failed insert ends the test through the assertion inside the lambda.
    const auto insert = [&](std::vector<std::string> cols) {
        std::vector<std::string> args = {"cloud", "insert", "cloudGroupSession"};
        args.insert(args.end(), cols.begin(), cols.end());
        args.insert(args.end(), {"--store", store});
        const auto r = runTool(args, true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
    };
    // The host row of session qab12, stamped 10 s before the --now given below. The expected grid
    // pairs each userInfo value with the number after it, written in hex: 4278255360 is FF00FF00,
    // 4294967295 is FFFFFFFF and 9474192 is 00909090.
    insert({"sessionCode=qab12", "isHost=true", "computerName=alice-pc", "userName=Alice", "userStatus=3",
            "sessionStatus=3", "currentDuration=100000", "currentTimeStampZulu=2026-12-17T01:00:50.000Z",
            "userInfo=210|4278255360|90|4294967295|150|9474192|32.5|4294967295|0"});
    // Bob's row is stamped 180 s before --now (00:58:00 against 01:01:00), so the grid shows "*"
    // in grey in place of his values.
    insert({"sessionCode=qab12", "isHost=false", "computerName=bob-pc", "userName=Bob", "userStatus=1",
            "sessionStatus=3", "currentTimeStampZulu=2026-12-17T00:58:00.000Z", "userInfo=1|1|1|1|1|1|1|1|2"});
    // A row of another session, so the check below can prove that show keeps only the rows of the
    // code it is given.
    insert({"sessionCode=qzz99", "isHost=true", "computerName=carl-pc", "userName=Carl", "userStatus=0"});

    // --now pins the clock that the row ages are measured against.
    const auto r = runTool({"group", "show", "qab12", "--store", store, "--now", "2026-12-17T01:01:00Z"}, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(has(r.out, "userName=Alice")) << r.out;
    EXPECT_FALSE(has(r.out, "Carl")) << r.out;
    // Alice rides (10 s old row, first position: light yellow); Bob's row is two minutes old.
    EXPECT_TRUE(has(r.out, "grid\tAlice* #FFFFFFE0\t210 #FF00FF00\t90 #FFFFFFFF\t150 #00909090\t32.5 #FFFFFFFF\n"))
        << r.out;
    // The stale row gives up every value of its userInfo: each cell reads "*" and all of them take
    // the same grey.
    EXPECT_TRUE(has(r.out, "grid\tBob #FFC0C0C0\t* #FF909090\t* #FF909090\t* #FF909090\t* #FF909090\n")) << r.out;
    // The last grid line is the session's status row, built from the rows' sessionStatus.
    EXPECT_TRUE(has(r.out, "grid\tStatus #FF32CD32\tstarted #FF32CD32\t")) << r.out;

    // With this computer's clock 60 s behind the session's, Alice's row is stale too.
    const auto late = runTool({"group", "show", "qab12", "--store", store, "--now", "2026-12-17T01:01:00Z",
                               "--offset", "60000"},
                              true);
    // The offset is added to the age: 10 s + 60 s, and Alice's name cell turns the grey of Bob's
    // stale row.
    EXPECT_TRUE(has(late.out, "grid\tAlice* #FFC0C0C0")) << late.out;

    // Exit 1 when no row carries the code; exit 64 for a missing --store or an unparseable --now.
    EXPECT_EQ(runTool({"group", "show", "qnone", "--store", store}, true).exitCode, 1);
    EXPECT_EQ(runTool({"group", "show", "qab12"}, true).exitCode, 64);
    EXPECT_EQ(runTool({"group", "show", "qab12", "--store", store, "--now", "yesterday"}, true).exitCode, 64);
}

// Reads the 4 bytes of a Time Protocol answer.
std::int64_t askPort(int port) {
    // Connects over TCP to the loopback address on the given port; -1 stands for any failure,
    // since a full answer is always in 0..2^32-1.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    unsigned char b[4];
    std::size_t got = 0;
    // recv may return fewer bytes than asked for; the loop stops early when the peer closes (0) or
    // on an error (negative).
    while (got < 4) {
        const ssize_t n = ::recv(fd, b + got, 4 - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < 4) return -1;
    // Big-endian, as the Time Protocol sends it; std::int64_t keeps values of 2^31 and above
    // positive.
    return (std::int64_t{b[0]} << 24) | (std::int64_t{b[1]} << 16) | (std::int64_t{b[2]} << 8) | std::int64_t{b[3]};
}

// Runs timeserve as a child with --port 0, so the system picks a free port that the child then
// prints, and asks it for the time once.
TEST(PdzToolGroup, TimeserveAnswersTheGivenSecondsAfterThe2036Wrap) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, stdout goes onto the pipe's write end; 127 is the exit status when execl
    // fails.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(PEDALZON_PDZTOOL, PEDALZON_PDZTOOL, "timeserve", "--port", "0", "--value", "2117600896",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[256];
    int port = 0;
    bool ready = false;
    while (!ready && std::fgets(line, sizeof line, in)) {
        const std::string l = line;
        if (l.rfind("address 127.0.0.1:", 0) == 0) port = std::stoi(l.substr(18));
        ready = l == "ready\n";
    }
    ASSERT_TRUE(ready);
    ASSERT_GT(port, 0);
    // 2037-02-07: the 32-bit count after its wrap in 2036.
    EXPECT_EQ(askPort(port), 31622400);
    // The answer above is (2117600896 + 2208988800) mod 2^32 = 4326589696 - 4294967296 = 31622400,
    // the given Unix seconds moved to the 1900 epoch. The server then prints a TIME line with the
    // value it was given.
    ASSERT_TRUE(std::fgets(line, sizeof line, in));
    EXPECT_EQ(std::string(line), "TIME 2117600896\n");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(in);
    // SIGTERM must end the server through a normal exit with status 0; death by the signal itself
    // fails WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The window runner's time server: ${NAME} is its address on 127.0.0.1.
TEST(PdzToolGroup, WindowRunnerServesTheTime) {
    // A "serve NAME time SECONDS" line starts a time server for the window, and ${clock} expands
    // to its address. Typing it into the search field and matching it against the pattern checks
    // that expansion.
    testsupport::TempDir dir("pdztool-group-window");
    const std::string scn = dir.file("time.scn");
    std::ofstream(scn) << "seed " << PEDALZON_TEST_DATA << "/seeds/plain\n"
                       << "serve clock time 2117600896\n"
                          "wait 3000\n"
                          "click menuWorkouts\n"
                          "wait 500\n"
                          "type eExerciseSearch ${clock}\n"
                          "expect eExerciseSearch text~ \"^127\\.0\\.0\\.1:[0-9]+$\"\n"
                          "answer? yes\n"
                          "quit\n";
    const std::string home = dir.file("home");
    const auto r = runTool({"window", scn, "--home", home, "--keep", "--shots", dir.file("shots")}, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // A value that is no count of seconds is refused before the start.
    std::ofstream(scn) << "serve clock time soon\nquit\n";
    // The same file now holds a value that is no number, and the run must fail and print the
    // line's usage form.
    const auto bad = runTool({"window", scn, "--home", dir.file("home2"), "--shots", dir.file("shots")}, true);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("serve NAME time [SECONDS]"), std::string::npos) << bad.out;
}

}  // namespace
