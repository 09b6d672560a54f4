// The Intervals download on the headless main window against the loopback server of
// tests/data/platforms/intervals: the code exchange, the events list into the downloads grid,
// the fetch in its two forms, refusals and the workout-of-the-day worker.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

using P = ETokenPlatform;
// Data folder of the loopback server: its files answer every request that no added route
// overrides.
const std::string kDir = std::string(PEDALZON_TEST_DATA) + "/platforms/intervals";
// Athlete path for the id that logIn stores.
const std::string kAthlete = "/api/v1/athlete/i104711";

// Runs the Intervals download against a loopback server, with one rider logged in and the save and
// send-logs actions counted instead of run.
class IntervalsDownloadTest : public ShellFormFixture {
protected:
    // A second login's browser view is freed by a queued job: run it before the window goes.
    void TearDown() override {
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
    }
    void SetUp() override {
        ShellFormFixture::SetUp();
        // Every test needs the server; its problem text is printed when it did not start.
        ASSERT_TRUE(server.running()) << server.problem();
        // The server's settings are copied into the configuration so the form's requests reach the
        // loopback host.
        for (const auto& [key, value] : server.settings()) form->configList.storeStringValue(key, value);
        // A fresh rider list holding only anna, who is rider 1 for both the workout run and the
        // connections.
        form->riderList = std::make_unique<TRiderList>();
        anna = new TRider();
        anna->name = "Anna";
        anna->riderID = "anna-1";
        anna->email = "anna@example.test";
        anna->typeStr = "Road";
        form->riderList->add(anna);
        form->workoutRun.rider1 = anna;
        form->connections.rider1 = anna;
        logIn();
        // Saves count how often a cleared login is stored; mails must stay at zero in the list
        // test.
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++saves; };
        form->settingsHelp.btDownloadSendLogsClickInner = [this](ui::Control*, bool) { ++mails; };
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        // The same window as the Humango tests: 01.02.2025 to 04.02.2025 with range index 3, the
        // clock inside the first day.
        clock.set(core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0));
        // The log is read once so later searches see only what the tests themselves cause.
        log.text();
    }
    void logIn() {
        // With the athlete id and the stored bearer set, the list test sees "Bearer IT-STORED" on
        // every request and no token request.
        form->riderList->setIntervalsAthletToken("i104711", anna);
        form->riderList->setIntervalsBearer("IT-STORED", 2147483647, 0, anna);
    }
    std::string athleteId() { return anna->tokens()->intervalsAthletToken; }
    // An empty id lists, an id fetches that event's file, a code runs the exchange first; the
    // refusal test passes mode 2 for the worker call.
    void download(const std::string& id = "", const std::string& code = "", int mode = 0) {
        form->planDownloads.downloadExerciseIntervals(anna, id, code, mode);
    }
    // Each request as "METHOD target", the form the expectations use.
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    std::string info() { return control<ui::TextControl>("lDownloadAll").text; }
    std::string pendingInfo() {
        // takeInfo removes the queued info, so each call sees it once; no info gives an empty
        // string.
        const auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    ui::Grid& grid() { return control<ui::Grid>("sgDownloads"); }
    // A route with body "{}" for one path, answered for any method unless set otherwise.
    httpfake::Route route(const std::string& path, int status) {
        httpfake::Route r;
        r.path = path;
        r.status = status;
        r.body = "{}";
        return r;
    }

    core::FakeClock clock;
    httpfake::Server server{httpfake::Server::Scheme::Http, kDir};
    testsupport::LogCapture log;
    TRider* anna = nullptr;
    int saves = 0;
    int mails = 0;
};

TEST_F(IntervalsDownloadTest, ListFillsTheGrid) {
    download();
    // The athlete request comes first, then the events in the window with resolve=true.
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "GET " + kAthlete,
                             "GET " + kAthlete + "/events?oldest=2025-02-01T00:00:00&newest=2025-02-04T23:59:59&resolve=true"}));
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.header("Authorization"), "Bearer IT-STORED");
        EXPECT_EQ(r.header("Accept"), "application/json;charset=UTF-8");
        // The GET requests carry no Content-Type.
        EXPECT_EQ(r.header("Content-Type"), "");
    }
    EXPECT_EQ(info(), "Checked Intervals for workouts: 4 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().tagString, "IT");
    // A header row plus the four events.
    ASSERT_EQ(grid().rowCount(), 5);
    struct Row {
        const char* title;
        const char* date;
        const char* type;
        const char* duration;
        const char* updated;
        const char* completed;
        bool download;
        const char* id;
    };
    const Row rows[] = {
        // Escaped quotes read as apostrophes; the attachments' quoted ids stay in the event.
        {"Sweet 'Spot' 30", "01.02.2025 00:00", "Ride", "30:00", "30.01.2025 07:15", "No", true, "5001/download.zwo"},
        // No steps: no download image; no moving time: no duration.
        {"Free ride", "01.02.2025 17:30", "Ride", "", "29.01.2025 10:00", "No", false, "5004/download.zwo"},
        // "EBikeRide" shows as a bike; no paired activity key counts as completed.
        {"Tempo", "02.02.2025 06:00", "Bike", "45:00", "31.01.2025 18:45", "Yes", true, "5002/download.zwo"},
        // A heart-rate target is fetched as JSON.
        {"Heart rate base", "03.02.2025 00:00", "Ride", "1:00:00", "31.01.2025 19:00", "Yes", true,
         "5003/download.json"},
    };
    ASSERT_TRUE(form->workoutImport.tpEntryList);
    ASSERT_EQ(form->workoutImport.tpEntryList->size(), std::size(rows));
    const ui::BitmapPtr image = form->getFNCBitmap("Download");
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.title);
        EXPECT_EQ(grid().cellText(0, i + 1), r.title);
        EXPECT_EQ(grid().cellText(1, i + 1), r.date);
        EXPECT_EQ(grid().cellText(2, i + 1), r.type);
        EXPECT_EQ(grid().cellText(3, i + 1), r.duration);
        EXPECT_EQ(grid().cellText(4, i + 1), r.updated);
        EXPECT_EQ(grid().cellText(5, i + 1), r.completed);
        // Column 7 has a cell on every row; only events with steps show the download image.
        EXPECT_EQ(grid().cellIf(7, i + 1)->bitmap, r.download ? image : nullptr);
        // The entry's id is the path under /events/ that the fetch requests.
        EXPECT_EQ((*form->workoutImport.tpEntryList)[i].id, r.id);
    }
    EXPECT_EQ(mails, 0);
}

TEST_F(IntervalsDownloadTest, WindowZonesAndEmptyAnswers) {
    struct Case {
        const char* name;
        const char* sport;
        int range;
        std::string zonesStatus;  // "" : not asked
        const char* events;       // answer of the events request; null: the fixture's
        std::string query;
        std::string info;
    };
    // Range 0 gives one day, range 3 four days; a swimmer's list skips the athlete request; a 500
    // there does not stop the list; an error object or an empty array as events counts as zero
    // entries.
    const Case cases[] = {
        {"one day", "Road", 0, "200", nullptr, "oldest=2025-02-01T00:00:00&newest=2025-02-01T23:59:59&resolve=true",
         "Checked Intervals for workouts: 4 entries found (01.02.2025)"},
        {"swimmer: no zones", "Swim", 3, "", nullptr,
         "oldest=2025-02-01T00:00:00&newest=2025-02-04T23:59:59&resolve=true",
         "Checked Intervals for workouts: 4 entries found (01.02.2025-04.02.2025)"},
        {"zones 500: the list follows", "Run", 0, "500", "[]",
         "oldest=2025-02-01T00:00:00&newest=2025-02-01T23:59:59&resolve=true",
         "Checked Intervals for workouts: 0 entries found (01.02.2025)"},
        {"error text", "Road", 0, "200", R"({"error":"no such athlete","status":404})",
         "oldest=2025-02-01T00:00:00&newest=2025-02-01T23:59:59&resolve=true",
         "Checked Intervals for workouts: 0 entries found (01.02.2025)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anna->typeStr = c.sport;
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(c.range);
        // An override with times 1 answers once, then the data folder answers again for the next
        // case.
        if (c.zonesStatus == "500") {
            auto r = route(kAthlete, 500);
            r.times = 1;
            server.addRoute(r);
        }
        if (c.events) {
            auto r = route(kAthlete + "/events", 200);
            r.body = c.events;
            r.times = 1;
            server.addRoute(r);
        }
        server.clearRequests();
        download();
        const auto sent = targets();
        // One request when the athlete is not asked, otherwise two, the events always last.
        ASSERT_EQ(sent.size(), c.zonesStatus.empty() ? 1u : 2u);
        EXPECT_EQ(sent.back(), "GET " + kAthlete + "/events?" + c.query);
        EXPECT_EQ(info(), c.info);
        // With zero entries the grid keeps only its header row.
        EXPECT_EQ(grid().rowCount(), c.info.find(": 0 ") != std::string::npos ? 1 : 5);
    }
}

TEST_F(IntervalsDownloadTest, FetchInItsForms) {
    struct Case {
        const char* id;
        TDateTime day;
        std::vector<std::string> fetched;
        const char* name;  // empty: nothing imported
        int platformSource;
        const char* shown;
    };
    const std::string events = "GET " + kAthlete + "/events/";
    // A ZWO text imports under a name with a blank; the refused ZWO of 5002 is fetched again as
    // JSON and named without a blank; a JSON id is fetched once; 5009 has no structure, so only
    // the info appears and nothing is imported.
    const Case cases[] = {
        {"5001/download.zwo", core::encodeDate(2025, 2, 1), {events + "5001/download.zwo"},
         "IT 2025-02-01 Sweet Spot 30min", 128, ""},
        // The ZWO reader refuses the text: fetched again as JSON, named without a blank.
        {"5002/download.zwo", core::encodeDate(2025, 2, 2),
         {events + "5002/download.zwo", events + "5002/download.json"}, "IT2025-02-02 Tempo", -1, ""},
        {"5003/download.json", core::encodeDate(2025, 2, 3), {events + "5003/download.json"}, "IT2025-02-03 Base",
         128, ""},
        {"5009/download.zwo", core::encodeDate(2025, 2, 4), {events + "5009/download.zwo"}, "", 0,
         "Intervals-Workout has no structure to import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        form->workoutImport.importExerciseDate = c.day;  // as the grid click sets it
        // The open workout before the call, to show an event without structure leaves it in place.
        const auto before = form->workoutLibrary.exercise;
        server.clearRequests();
        download(c.id);
        EXPECT_EQ(targets(), c.fetched);
        EXPECT_EQ(pendingInfo(), c.shown);
        if (std::string(c.name).empty()) {
            EXPECT_EQ(form->workoutLibrary.exercise, before);
            continue;
        }
        ASSERT_TRUE(form->workoutLibrary.exercise);
        const TExercise& w = *form->workoutLibrary.exercise;
        EXPECT_EQ(w.name, c.name);
        EXPECT_EQ(w.platformSource, c.platformSource);
        EXPECT_EQ(w.sportType, "Road");
        // Every import has at least one sequence.
        EXPECT_GT(w.sequenceList.count(), 0);
    }
}

TEST_F(IntervalsDownloadTest, RefusalsClearTheLogin) {
    struct Case {
        const char* name;
        std::string path;
        int status;
        const char* id;
        const char* logged;
    };
    // A 403 on the athlete or events request logs a new Bearer as needed; a 401 on the fetch logs
    // a new refresh token; each clears athlete id and bearer.
    const Case cases[] = {
        {"zones 403", kAthlete, 403, "", "Auth-Response: new Bearer neecessary"},
        {"events 403", kAthlete + "/events", 403, "", "Auth-Response: new Bearer neecessary"},
        {"fetch 401", kAthlete + "/events/5001/download.zwo", 401, "5001/download.zwo",
         "Auth-Response: new Refresh-Token neecessary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case cleared the login, so it is stored again.
        logIn();
        // The login wait is reset so the check afterwards shows this case set it.
        form->planDownloads.waitForIntervalsLogin = false;
        auto r = route(c.path, c.status);
        r.times = 1;
        server.addRoute(r);
        saves = 0;
        download(c.id);
        EXPECT_EQ(athleteId(), "");
        EXPECT_EQ(anna->getIntervalsBearer(), "");
        // At least one save shows the cleared login was stored.
        EXPECT_GE(saves, 1);
        EXPECT_EQ(info(), "New authorization necessary.");
        // The repeated call opens the login.
        EXPECT_TRUE(form->planDownloads.waitForIntervalsLogin);
        EXPECT_NE(log.text().find(c.logged), std::string::npos);
    }
    // The worker only clears: the next interactive call logs in.
    logIn();
    form->planDownloads.waitForIntervalsLogin = false;
    auto r = route(kAthlete + "/events", 403);
    r.times = 1;
    server.addRoute(r);
    // Mode 2, the worker call that the comment above describes.
    download("", "", 2);
    EXPECT_EQ(athleteId(), "");
    // The worker clears the login without setting the login wait.
    EXPECT_FALSE(form->planDownloads.waitForIntervalsLogin);
}

TEST_F(IntervalsDownloadTest, DroppedJsonFallbackIsReported) {
    httpfake::Route dropped;
    dropped.path = kAthlete + "/events/5002/download.json";
    dropped.drop = true;
    // 5002's ZWO text is refused by the reader, so its JSON fallback is requested, and that
    // connection is dropped.
    server.addRoute(dropped);
    const auto before = form->workoutLibrary.exercise;
    download("5002/download.zwo");
    const std::string shown = pendingInfo();
    // The shown text starts with the failure and goes on with its detail.
    EXPECT_EQ(shown.rfind("Download from Intervals-Workouts not successful: ", 0), 0u) << shown;
    EXPECT_EQ(info(), "Download from Intervals-Workouts not successful");
    // Nothing named from the fallback: the refused text's workout stays open.
    ASSERT_NE(form->workoutLibrary.exercise, nullptr);
    EXPECT_NE(form->workoutLibrary.exercise, before);
    // The open workout does not carry the IT name a finished import gives.
    EXPECT_EQ(form->workoutLibrary.exercise->name.rfind("IT", 0), std::string::npos);
}

TEST_F(IntervalsDownloadTest, CodeExchange) {
    // The secret is decrypted from the configuration; it must not be empty, or the field check
    // below would prove nothing.
    const std::string secret = Crypt::decrypt(form->configList.getStringValue("IntervalsClientSecret", ""),
                                                    Crypt::kIntervalsSecretKey);
    ASSERT_FALSE(secret.empty());
    form->riderList->setIntervalsAthletToken("", anna);
    // With athlete id and bearer cleared, the code is the only way in.
    form->riderList->setIntervalsBearer("", 0, 0, anna);
    download("", "intervalsCode123");
    const auto sent = server.requests();
    ASSERT_GE(sent.size(), 1u);
    const auto& exchange = sent[0];
    EXPECT_EQ(exchange.method + " " + exchange.path, "POST /api/oauth/token");
    // The exchange form sends client_id, client_secret and code in this order.
    EXPECT_EQ(exchange.fields, (std::vector<std::pair<std::string, std::string>>{
                                   {"client_id", "11"}, {"client_secret", secret}, {"code", "intervalsCode123"}}));
    EXPECT_EQ(athleteId(), "i104711");
    EXPECT_EQ(anna->getIntervalsBearer(), "IT-ACCESS-1");
    // The lifetime is kept in days: the clock plus the seconds divided by 86400, within a
    // tolerance of 1e-3 of a day.
    EXPECT_NEAR(anna->tokens()->intervalsPlatformBearerLifeTime, clock.now() + 2147483637.0 / 86400, 1e-3);
    // After the exchange the list runs at once.
    EXPECT_EQ(targets().back(),
              "GET " + kAthlete + "/events?oldest=2025-02-01T00:00:00&newest=2025-02-04T23:59:59&resolve=true");
    const std::string text = log.text();
    EXPECT_NE(text.find("Auth-Response: Athlet-Id"), std::string::npos);
    // The log names the athlete step but shows neither the access token nor the secret.
    for (const std::string& kept : {std::string("IT-ACCESS-1"), secret})
        EXPECT_EQ(text.find(kept), std::string::npos) << "logged in the clear";

    // An answer without a token clears the login and opens the login page again.
    httpfake::Route refused;
    refused.method = "POST";
    refused.path = "/api/oauth/token";
    refused.status = 400;
    refused.body = R"({"error":"invalid_grant"})";
    // The refusal answers once, so only this exchange meets it.
    refused.times = 1;
    server.addRoute(refused);
    download("", "old-code");
    EXPECT_EQ(athleteId(), "");
    EXPECT_EQ(anna->getIntervalsBearer(), "");
    EXPECT_TRUE(form->planDownloads.waitForIntervalsLogin);
}

class IntervalsWorkoutOfTheDayTest : public IntervalsDownloadTest {
protected:
    void SetUp() override {
        IntervalsDownloadTest::SetUp();
        // Both the platform used and the platform downloaded for training data are set to 128, the
        // source value the picked workout carries.
        anna->useTrainingDataPlatform = 128;
        anna->downloadTrainingDataPlatform = 128;
    }
    void readAndWait() {
        readWorkoutOfTheDayAndWait(anna);
    }
};

TEST_F(IntervalsWorkoutOfTheDayTest, PickedAmongEventsWithSteps) {
    readAndWait();
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    // The indoor event of the day has no steps: the other one is taken.
    EXPECT_EQ(anna->workoutOfTheDay->name, "IT 2025-02-01 Sweet Spot 30min");
    EXPECT_EQ(anna->workoutOfTheDay->platformSource, 128);
    // Only the picked event's file is fetched last.
    EXPECT_EQ(targets().back(), "GET " + kAthlete + "/events/5001/download.zwo");
    // The wizard's image for rider 1 is shown.
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutRider1").visible);
    // The downloads grid stays in its first display.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().colCount(), 1);
}

TEST_F(IntervalsWorkoutOfTheDayTest, TwoRunsWithoutLoginAskOnce) {
    form->riderList->setIntervalsAthletToken("", anna);
    readAndWait();
    readAndWait();
    // Two runs queue a single question and send no request.
    EXPECT_EQ(form->questions.queueCount(), 1);
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(form->questions.queueStep(true));
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    // The question is addressed to the rider by name, and its text holds a "|" between the two
    // sentences.
    EXPECT_EQ(question->text, "Anna: You need to login once for Intervals.|Should we do this now?");
    EXPECT_EQ(question->yes, 128);
    // The yes answer carries 128, and the modal result string reads the same value.
    EXPECT_EQ(form->questions.modalResultString(), "128");
}

}  // namespace
