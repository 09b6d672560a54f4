// "pdztool serve" as the platform's loopback server and "pdztool platform login" against it:
// the login page's address, the code exchange with its tokens masked, and the server's own
// account of the requests it got.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

// Passed to posix_spawn, so the server inherits the test's environment.
extern char** environ;

namespace {

// "pdztool serve" in the background: its output is read line by line.
class ServeProcess {
public:
    // Spawns "pdztool serve http DIR" with its stdout on a pipe. The caller reads the address
    // line, then settings up to "ready", and after stop() the server's list of the requests it
    // got.
    explicit ServeProcess(const std::string& dir) {
        int fds[2];
        // If the pipe fails, out_ stays null and pid_ stays -1: line() then returns empty and
        // stop() does nothing.
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // The child closes the read end it inherits, and the parent closes the write end below, so
        // the stream reaches EOF when the server exits instead of blocking forever.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string tool = PEDALZON_PDZTOOL;
        char* argv[] = {tool.data(), const_cast<char*>("serve"), const_cast<char*>("http"),
                        const_cast<char*>(dir.c_str()), nullptr};
        // A failed spawn leaves pid_ at -1. tool and argv only need to live until this call
        // returns.
        if (posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    // stop() resets pid_, so calling it here after an explicit stop() only closes the stream.
    ~ServeProcess() {
        stop();
        if (out_) fclose(out_);
    }
    // The next line (without its end); empty at the end of the output.
    std::string line() {
        std::string text;
        // Reads one character at a time up to the newline or EOF. A blank line and the end both
        // give "", so every reading loop in this file also stops at a blank line.
        for (int c; out_ && (c = std::fgetc(out_)) != EOF;) {
            if (c == '\n') break;
            text += static_cast<char>(c);
        }
        return text;
    }
    // Stops the server and returns the rest of its output.
    std::string stop() {
        std::string rest;
        if (pid_ <= 0) return rest;
        // The server is asked to end, its remaining output is drained before waitpid, and an end
        // by signal is recorded as -1.
        kill(pid_, SIGTERM);
        for (std::string l = line(); !l.empty(); l = line()) rest += l + "\n";
        int status = 0;
        waitpid(pid_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return rest;
    }
    int exitCode() const { return exitCode_; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int exitCode_ = -1;
};

// Starts the served platform, checks the settings it advertises, then runs three logins against
// it: the page address, a code exchange and a refused refresh.
TEST(PdzToolPlatform, LoginAgainstTheServedPlatform) {
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/trainingpeaks");
    const std::string first = serve.line();
    ASSERT_EQ(first.rfind("address http://127.0.0.1:", 0), 0u) << first;
    const std::string address = first.substr(8);
    std::string settings;
    // Collects the "setting" lines up to "ready" or the end of the output.
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line()) settings += l + "\n";
    EXPECT_NE(settings.find("setting RedirectSite=" + address + "/pedalzon/login"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("setting TrainingPeaksLoginHost=" + address), std::string::npos) << settings;

    // Without --code the login only builds the authorise address and sends nothing: the server's
    // list at the end holds just the two later POSTs.
    const auto page =
        tooltest::runTool({"platform", "login", "TrainingPeaks", "--set", "TrainingPeaksLoginHost=" + address,
                           "--set", "RedirectSite=https://r.test/x"});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_NE(
        page.out.find("authorise " + address +
                      "/OAuth/Authorize?response_type=code&client_id=pedalzon&scope=meka:bqefx%77rlgwanlo:"
                      "askt%59uvjprvka:odp%20athlete:profile&redirect_uri=https://r.test/x\n"),
        std::string::npos)
        << page.out;

    // The code exchange prints each token masked as its first four characters plus its length in
    // brackets: TP-ACCESS-1 has 11 characters and TP-REFRESH-1 has 12.
    const auto login = tooltest::runTool({"platform", "login", "TrainingPeaks", "--set",
                                          "TrainingPeaksLoginHost=" + address, "--code", "ABC"});
    EXPECT_EQ(login.exitCode, 0) << login.out;
    EXPECT_EQ(login.out,
              "platform TrainingPeaks\n"
              "get new trainingpeaks refresh token\n"
              "POST " +
                  address +
                  "/oauth/token\n"
                  "status 200 OK\n"
                  "access token TP-A***[11]\n"
                  "expires in 3600\n"
                  "refresh token TP-R***[12]\n");

    // 2Peak's refresh, pointed at this folder's server, gets 405. The tool still exits 0 and
    // reports no access token.
    const auto refused = tooltest::runTool(
        {"platform", "login", "2Peak", "--set", "2PeakHost=" + address, "--refresh", "R-1"});
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_NE(refused.out.find("status 405 Method Not Allowed\naccess token none\n"), std::string::npos)
        << refused.out;

    // The rest of the server's output is its list of the requests it received, in order.
    const std::string requests = serve.stop();
    EXPECT_EQ(serve.exitCode(), 0);
    EXPECT_EQ(requests, "POST /oauth/token\nPOST /oauth/token.php\n");
}

// Lists a rider's planned workouts from the served platform, fetches one, and checks the printed
// grid layout, the log lines, the token masking and the exact requests.
TEST(PdzToolPlatform, ListAndFetchAgainstTheServedPlatform) {
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/trainingpeaks");
    const std::string first = serve.line();
    ASSERT_EQ(first.rfind("address http://127.0.0.1:", 0), 0u) << first;
    const std::string address = first.substr(8);
    // The settings are skipped here because the hosts are passed below by hand.
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line()) {
    }
    // --range 3 from 2025-02-01 spans 01.02 to 04.02.2025, as the log line shows; --answers no
    // declines the zone import question.
    const auto run = tooltest::runTool(
        {"platform", "list", "TrainingPeaks", "--riders", PEDALZON_TEST_DATA "/platforms/anna-tp-tokens.pzcc",
         "--rider", "Anna", "--set", "TrainingPeaksApiHost=" + address, "--set", "TrainingPeaksLoginHost=" + address,
         "--date", "2025-02-01", "--range", "3", "--fetch", "7001", "--answers", "no", "--layout", "1280x800"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The grid's nine columns at 1280x800: text columns, two symbol columns of 70, the index 0.
    const std::size_t layoutAt = run.out.find("\nlayout ");
    ASSERT_NE(layoutAt, std::string::npos) << run.out;
    std::istringstream layout(run.out.substr(layoutAt + 8, run.out.find('\n', layoutAt + 1) - layoutAt - 8));
    std::vector<float> widths;
    for (float w; layout >> w;) widths.push_back(w);
    ASSERT_EQ(widths.size(), 9u) << run.out;
    EXPECT_EQ(widths[6], 70);
    EXPECT_EQ(widths[7], 70);
    EXPECT_EQ(widths[8], 0);
    EXPECT_GT(widths[0], 0);
    for (const std::string part :
         {"log get new trainingpeaks bearer\n", "log Auth-Response: new Refresh-Token\n",
          "lDownloadAll Checked TrainingPeaks for workouts,: 3 entries found (01.02.2025-04.02.2025)\n",
          "row Title | Date | Type | Duration | Last update | Completed | Index\n",
          "row no title | ", "Anna TrainingPeaks: Should we import your Power-/Heartrate-Zones?",
          "|FTP : 250 (Z1<=200, Z2<=250, Z3>=251)|BPM (max.) : 190 (Z1<=130, Z2<=150, Z3>=151)",
          "answer no\n", "refresh token TP-R***[12]\n", "workout TP 2025-03-12 Sweet Spot\n",
          "description Hold 90 percent of FTP.\n", "legs 2\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // No token is printed in the clear.
    EXPECT_EQ(run.out.find("TP-ACCESS-1"), std::string::npos);
    EXPECT_EQ(run.out.find("TP-REFRESH-1"), std::string::npos);
    const std::string requests = serve.stop();
    // The order is token refresh, zones, the workout list for the four days, and then the fetch of
    // 7001.
    EXPECT_EQ(requests,
              "POST /oauth/token\nGET /v1/athlete/profile/zones\n"
              "GET /v2/workouts/2025-02-01/2025-02-04?includeDescription=true\n"
              "GET /v2/workouts/wod/file/7001/?format=json\n");

    // A platform without a list gives 1, and a missing --riders gives 64.
    EXPECT_EQ(tooltest::runTool({"platform", "list", "Strava", "--riders", "x.pzcc", "--rider", "A"}).exitCode, 1);
    EXPECT_EQ(tooltest::runTool({"platform", "list", "TrainingPeaks", "--rider", "A"}).exitCode, 64);
    // The riders command reads the same token file and reports its upload and download platforms.
    const auto riders = tooltest::runTool({"riders", PEDALZON_TEST_DATA "/platforms/anna-tp-tokens.pzcc"});
    EXPECT_NE(riders.out.find("  upload platforms: TrainingPeaks  download platform: 4\n"), std::string::npos)
        << riders.out;
}

// Intervals needs only IntervalsHost. The first request is the athlete lookup, with no token
// request before it.
TEST(PdzToolPlatform, IntervalsListAndFetch) {
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/intervals");
    const std::string first = serve.line();
    ASSERT_EQ(first.rfind("address http://127.0.0.1:", 0), 0u) << first;
    const std::string address = first.substr(8);
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line()) {
    }
    const auto run = tooltest::runTool({"platform", "list", "Intervals", "--riders",
                                        PEDALZON_TEST_DATA "/platforms/anna-intervals-tokens.pzcc", "--rider", "Anna",
                                        "--set", "IntervalsHost=" + address, "--date", "2025-02-01", "--range", "3",
                                        "--fetch", "5002/download.zwo", "--answers", "no"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const std::string part :
         {"log downloadExerciseIntervals\n", "lDownloadAll Checked Intervals for workouts: 4 entries found (01.02.2025-04.02.2025)\n",
          "row Sweet 'Spot' 30 | 01.02.2025 00:00 | Ride | 30:00 | 30.01.2025 07:15 | No | 0\n",
          "row Tempo | 02.02.2025 06:00 | Bike | 45:00 | 31.01.2025 18:45 | Yes | 2\n",
          "Anna Intervals: Should we import your Power-/Heartrate-Zones?", "answer no\n",
          "workout IT2025-02-02 Tempo\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // The stored token from the riders file must not be printed.
    EXPECT_EQ(run.out.find("IT-STORED-2"), std::string::npos);
    const std::string requests = serve.stop();
    // Fetching 5002/download.zwo also asks for the event's download.json, right after it.
    EXPECT_EQ(requests,
              "GET /api/v1/athlete/i104711\n"
              "GET /api/v1/athlete/i104711/events?oldest=2025-02-01T00:00:00&newest=2025-02-04T23:59:59&resolve=true\n"
              "GET /api/v1/athlete/i104711/events/5002/download.zwo\n"
              "GET /api/v1/athlete/i104711/events/5002/download.json\n");
}

// The platforms whose list keeps every workout: a fetch converts the kept text and sends
// nothing; repeated ids get the row's own key (Humango's rows convert the plain id's text).
TEST(PdzToolPlatform, KeptTextPlatformsListAndFetch) {
    // One platform per case. fetch is the id or key given to --fetch, parts are substrings the
    // output must hold, and requests is the server's exact list.
    struct Case {
        std::string folder;
        std::string platform;
        std::string date;
        std::string range;
        std::string fetch;
        std::vector<std::string> parts;
        std::string requests;
    };
    // A range of "0" lists a single day, as the 2Peak and Pushing Limits log lines show
    // (01.05.2024, 01.02.2025).
    const std::vector<Case> cases = {
        {"trainerday-repeats", "TrainerDay", "2025-02-01", "3", "2025-02-02 Same SpinA",
         {"lDownloadAll Checked TrainerDay for workouts: 8 entries found (01.02.2025-04.02.2025)\n",
          "entry 0 2025-02-02 Same Spin\n", "entry 1 2025-02-02 Same SpinA\n", "entry 6 2025-02-02 Same SpinF\n",
          "entry 7 2025-02-02 Same Spin\n", "row  |  |  |  | \n", "legs 1\n", "workout 2025-02-02 Same SpinA\n",
          "TrainerDay_2025-02-02 Same SpinA.pdzx\n"},
         "POST /oauth/token\nGET /api/v1/calendar?startDate=2025-02-01&endDate=2025-02-04\n"},
        {"2peak", "2Peak", "2024-05-01", "0", "2024-05-01 07:00:00_2",
         {"lDownloadAll Checked 2Peak for workouts: 3 entries found (01.05.2024)\n",
          "entry 1 2024-05-01 07:00:00_2\n", "workout 2024-05-01 07:00:00_2 Tempo long\n",
          "2PeakImport_2024-05-01 07-00-00_2.pdzx\n"},
         "POST /oauth/token.php\nGET /v3/athlete/zones\n"
         "GET /v3/activities/pedalzon?startDate=2024-05-01T00:00:00Z&endDate=2024-05-01T23:59:59Z\n"},
        {"pushinglimits", "Pushing Limits", "2025-02-01", "0", "0",
         {"lDownloadAll Checked Pushing-Limits for workouts: 3 entries found (01.02.2025)\n",
          "row Threshold | 01.02.2025 | bike | ", "entry 2 2\n", "workout PU 2025-02-01 Threshold\n",
          "PU_20250201_Threshold.pdzx\n"},
         "POST /api/oauth/token\nGET /api/oauth/get_zwo_files?start=2025-02-01&end=2025-02-01\n"},
        {"athletica", "Athletica", "2025-02-01", "3", "2025-02-02 Over Unders_2",
         {"lDownloadAll Checked Athletica for workouts: 4 entries found (01.02.2025-04.02.2025)\n",
          "entry 2 2025-02-02 Over Unders_2\n", "workout 2025-02-02 Over Unders_2\n", "legs 1\n"},
         "POST /oauth/token\nGET /api/v1/athlete\nGET /api/v1/athletes/4711/zones\n"
         "GET /api/v1/athletes/4711/sessions/zwoExport?start_date=2025-02-01&end_date=2025-02-04\n"},
        {"humango", "Humango", "2025-02-01", "3", "9001",
         {"log passed Humango-Auto-Event\n",
          "lDownloadAll Checked Humango for workouts: 3 entries found (01.02.2025-04.02.2025)\n",
          "row Tempo Blocks | 01.02.2025 | CYCLING | ", "entry 0 9001\n", "entry 1 9001\n", "entry 2 9002\n", "Humango_9001.pdzx\n",
          "workout 9001\n", "legs 5\n"},
         "POST /oauth/token\n"
         "GET /workouts?sport=CYCLING&start_date=2025-02-01T00:00:00&end_date=2025-02-04T23:59:59&format=humango\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // A new server per case; it is stopped at the end of the iteration and destroyed with it.
        ServeProcess serve(PEDALZON_TEST_DATA "/platforms/" + c.folder);
        const std::string first = serve.line();
        ASSERT_EQ(first.rfind("address http://127.0.0.1:", 0), 0u) << first;
        std::vector<std::string> args = {"platform", "list", c.platform, "--riders",
                                         PEDALZON_TEST_DATA "/platforms/anna-kept-tokens.pzcc", "--rider", "Anna",
                                         "--date", c.date, "--range", c.range, "--fetch", c.fetch, "--answers", "no"};
        // Each "setting K=V" the server advertises is forwarded as "--set K=V"; "setting " is 8
        // characters long.
        for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line())
            if (l.rfind("setting ", 0) == 0) {
                args.push_back("--set");
                args.push_back(l.substr(8));
            }
        const auto run = tooltest::runTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        for (const std::string& part : c.parts) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        // The fetch converts the kept text: the server saw only the token and list requests.
        EXPECT_EQ(serve.stop(), c.requests);
    }
}

// The worker's pick (the latest planned day before today) converts the kept text the list
// handed to it.
TEST(PdzToolPlatform, WorkerPickConvertsItsKeptText) {
    // Humango with --mode 2 and no --fetch: the tool picks and converts a workout itself.
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/humango");
    ASSERT_EQ(serve.line().rfind("address http://127.0.0.1:", 0), 0u);
    std::vector<std::string> args = {"platform", "list", "Humango", "--riders",
                                     PEDALZON_TEST_DATA "/platforms/anna-kept-tokens.pzcc", "--rider", "Anna",
                                     "--date", "2025-02-01", "--range", "3", "--mode", "2"};
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line())
        if (l.rfind("setting ", 0) == 0) {
            args.push_back("--set");
            args.push_back(l.substr(8));
        }
    const auto run = tooltest::runTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The kept workout 9002 is converted, and no list rows are printed in this mode.
    EXPECT_NE(run.out.find("log Convert kept workout 9002\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("workout 9002\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\nrow "), std::string::npos) << run.out;
    serve.stop();
}

// The worker call on a thread of its own: Xert's training info names the workout of the day.
TEST(PdzToolPlatform, XertWorkerTakesTheTrainingInfosWorkout) {
    // Xert in mode 2 takes the workout named by the training info and then fetches that workout by
    // its key.
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/xert");
    ASSERT_EQ(serve.line().rfind("address http://127.0.0.1:", 0), 0u);
    std::vector<std::string> args = {"platform", "list", "Xert", "--riders",
                                     PEDALZON_TEST_DATA "/platforms/anna-xert-tokens.pzcc", "--rider", "Anna",
                                     "--mode", "2"};
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line())
        if (l.rfind("setting ", 0) == 0) {
            args.push_back("--set");
            args.push_back(l.substr(8));
        }
    const auto run = tooltest::runTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("workout of the day Tempo Builder\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("file "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Xert_tempo-builder.pdzx\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\nrow "), std::string::npos) << run.out;
    const std::string served = serve.stop();
    // The workout of the day is fetched directly; the library list (/oauth/workouts) is never
    // requested.
    EXPECT_NE(served.find("GET /oauth/training_info?format=zwo\n"), std::string::npos) << served;
    EXPECT_NE(served.find("GET /oauth/workout/tempo-builder\n"), std::string::npos) << served;
    EXPECT_EQ(served.find("GET /oauth/workouts\n"), std::string::npos) << served;
}

// Xert's listing: the training info first, the ranked library without window text, then the
// fetch of a row.
TEST(PdzToolPlatform, XertListAndFetch) {
    // Without --date the log's window is empty: "entries found ()".
    ServeProcess serve(PEDALZON_TEST_DATA "/platforms/xert");
    ASSERT_EQ(serve.line().rfind("address http://127.0.0.1:", 0), 0u);
    std::vector<std::string> args = {"platform", "list", "Xert", "--riders",
                                     PEDALZON_TEST_DATA "/platforms/anna-xert-tokens.pzcc", "--rider", "Anna",
                                     "--fetch", "sweet-spot", "--answers", "no"};
    for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line())
        if (l.rfind("setting ", 0) == 0) {
            args.push_back("--set");
            args.push_back(l.substr(8));
        }
    const auto run = tooltest::runTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const std::string part :
         {"log downloadExerciseXert\n", "log List 4 XERT-Workouts\n",
          "lDownloadAll Checked Xert for workouts: 4 entries found ()\n", "row Title | Type | Level | Duration | Description | Index\n",
          "row Recovery Spin | Recovery |  |  |  | 0\n", "entry 3 sweet-spot\n", "Xert: Should we import", "answer no\n",
          "workout Tempo Builder\n", "Xert_sweet-spot.pdzx\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // Token, training info, library and the fetch of sweet-spot, in that order and nothing else.
    EXPECT_EQ(serve.stop(), "POST /oauth/token\nGET /oauth/training_info?format=zwo\nGET /oauth/workouts\n"
                            "GET /oauth/workout/sweet-spot\n");
}

// Three platforms with the same flow. Each case also names the host keys to point at the server
// and the stored bearer that must never be printed.
TEST(PdzToolPlatform, TodaysPlanTredictSpeedVilleListAndFetch) {
    struct Case {
        const char* platform;
        const char* folder;
        std::vector<std::string> hostKeys;
        const char* fetch;
        std::vector<std::string> parts;
        std::string requests;
        const char* storedBearer;
    };
    const Case cases[] = {
        {"TodaysPlan", "todaysplan", {"TodaysPlanApiHost", "TodaysPlanLoginHost"}, "9001",
         {"log downloadExerciseTodaysPlan\n",
          "lDownloadAll Checked Today`s Plan for workouts: 3 entries found (01.02.2025-04.02.2025)\n",
          "row Sweet Spot | 01.02.2025 06:30 | ride | 1:00:00 | 31.01.2025 07:00 | No | 0\n",
          "row no title | 02.02.2025 17:00 | ride | 45:00 |  | Yes | 1\n", "save connections\n",
          "workout TD 2025-02-01 Sweet Spot\n"},
         "GET /rest/users/zones/getAll/ride\nPOST /rest/users/activities/search/0/99\n"
         "GET /rest/workouts/download/power/zwo/9001\n",
         "TD-STORED-2"},
        {"Tredict", "tredict", {"TredictHost"}, "pt-100",
         {"log downloadExerciseTredict\n",
          "lDownloadAll Checked Tredict for workouts: 3 entries found (01.02.2025-04.02.2025)\n",
          "row Long ride | 03.02.2025 06:30 | cycling | 3:00:00 |  | No | 0\n",
          "row Threshold | 01.02.2025 07:00 | cycling | 1:00:00 | 30.01.2025 08:15 | No | 2\n",
          "Anna Tredict: Should we import", "answer no\n", "TredictImport_pt-100.pdzx\n"},
         "GET /api/oauth/v2/zones/nbIklVtH\nGET /api/oauth/v2/capacity/nbIklVtH\n"
         "GET /api/oauth/v2/plannedTrainingList/nbIklVtH?startDate=2025-02-01T00:00:00.000Z&endDate=2025-02-04T23:59:"
         "59.999Z&sportType=cycling\n"
         "GET /api/oauth/v2/plannedTraining/file/nbIklVtH/json/pt-100?language=de&extraValues=1\n",
         "TR-STORED-2"},
        {"SpeedVille", "speedville", {"SpeedVilleApiHost", "SpeedVilleLoginHost"}, "a1b2-0001",
         {"log downloadExerciseSpeedVille\n",
          "lDownloadAll Check SpeedVille for workouts: 3 entries found (01.02.2025-04.02.2025)\n",
          "row Tempo 'blocks' | 01.02.2025 | Bike | 1:00:00 | No | 3/1 | 0\n",
          "row Recovery | 02.02.2025 | Bike | 30:00 | Yes | 1/2 | 1\n", "workout SV 2025-02-01 Tempo blocks\n"},
         "GET /api/ExternalClient/calendar?from=2025-02-01&until=2025-02-04&withSteps=false\n"
         "GET /api/ExternalClient/a1b2-0001/zwo_file\n",
         "SV-STORED-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // std::string lets the folder name be appended to the literal.
        ServeProcess serve(std::string(PEDALZON_TEST_DATA "/platforms/") + c.folder);
        const std::string first = serve.line();
        ASSERT_EQ(first.rfind("address http://127.0.0.1:", 0), 0u) << first;
        const std::string address = first.substr(8);
        for (std::string l = serve.line(); !l.empty() && l != "ready"; l = serve.line()) {
        }
        // The token file is chosen by folder, e.g. anna-todaysplan-tokens.pzcc.
        std::vector<std::string> args = {"platform", "list", c.platform, "--riders",
                                         std::string(PEDALZON_TEST_DATA "/platforms/anna-") + c.folder + "-tokens.pzcc",
                                         "--rider", "Anna", "--date", "2025-02-01", "--range", "3", "--fetch", c.fetch,
                                         "--answers", "no"};
        // Every host key of the platform points at this server's address.
        for (const std::string& key : c.hostKeys) {
            args.push_back("--set");
            args.push_back(key + "=" + address);
        }
        const auto run = tooltest::runTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        for (const std::string& part : c.parts) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        EXPECT_EQ(run.out.find(c.storedBearer), std::string::npos);
        // None of the three lists contains a token request; the first request is already an API
        // call.
        EXPECT_EQ(serve.stop(), c.requests);
    }
}

// An unknown platform is a usage error (64). Strava is known but has no login (1). A login whose
// host is loopback port 1, where the test starts no server, fails with exit 2.
TEST(PdzToolPlatform, UnknownPlatformsAndLogins) {
    EXPECT_EQ(tooltest::runTool({"platform", "login", "Nowhere"}).exitCode, 64);
    const auto strava = tooltest::runTool({"platform", "login", "Strava"});
    EXPECT_EQ(strava.exitCode, 1);
    EXPECT_EQ(strava.out, "platform Strava\nlogin not known\n");
    const auto closed = tooltest::runTool(
        {"platform", "login", "2Peak", "--set", "2PeakHost=http://127.0.0.1:1", "--code", "C"});
    EXPECT_EQ(closed.exitCode, 2);
    EXPECT_NE(closed.out.find("failed "), std::string::npos) << closed.out;
}

}  // namespace
