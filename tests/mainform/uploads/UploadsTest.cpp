// The upload queue's runner on the headless main window against the loopback TrainingPeaks
// server of tests/data/platforms/trainingpeaks, with a target of the tests for bit 4 that
// posts the ride's FIT file: the question, its answers, the login and its code, the token
// steps, failures, and the platforms that have no target.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "online/uploads/UploadTargets.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

namespace up = online::uploads;
using P = ETokenPlatform;
const std::string kDir = std::string(PEDALZON_TEST_DATA) + "/platforms/trainingpeaks";

// Posts the ride's FIT file as multipart to the TrainingPeaks API host.
struct FitToTrainingPeaks : up::IUploadTarget {
    // Every method of this target is called by the upload runner for entries of bit 4, and for bit
    // 1 in the Strava test, which registers the same target under that bit.
    up::RideFileKind fileKind() const override { return up::RideFileKind::Fit; }
    // The FIT file is read whole from c.file; an empty read throws, so the request is never built
    // without the file. The host comes from the TrainingPeaksApiHost setting, which startServer
    // points at the loopback server, and the bearer is the one the runner obtained or refreshed.
    online::HttpRequest request(const up::UploadContext& c) const override {
        const std::string fit = testsupport::readFile(c.file);
        if (fit.empty()) throw std::runtime_error("no FIT file " + c.file);
        online::HttpRequest r;
        r.method = "POST";
        r.url = c.settings.host("TrainingPeaksApiHost") + "/v3/file";
        r.headers = {{"Authorization", "Bearer " + c.bearer}};
        r.bodyKind = online::HttpRequest::Body::Multipart;
        // The order matters: the first test checks fields[0] as the file bytes and fields[1] as
        // the title, which is the workout name the user may have edited in the question.
        r.parts = {{"file", fit, std::filesystem::path(c.file).filename().string(), "application/octet-stream"},
                   {"title", c.workoutName, "", ""}};
        return r;
    }
    // Only 200 and 201 count as success; startServer answers 201 by default, and the failures test
    // answers 500 to reach the failure notice.
    bool succeeded(const online::HttpResponse& a) const override { return a.status == 200 || a.status == 201; }
};

// Builds a route that answers one method and path with a fixed status and body, used for the token
// and upload answers added in startServer.
httpfake::Route route(const char* method, const char* path, int status, const char* body) {
    httpfake::Route r;
    r.method = method;
    r.path = path;
    r.status = status;
    r.body = body;
    return r;
}

// Every test starts with two riders of the same email, two stored rides with FIT files beside
// them, a fixed clock, a running loopback server and the FIT target registered for bit 4.
class UploadsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        startServer();
        form->programDataDirectory = dataDir.dir();
        // The format settings must be set before makeRide, because saving and reading rides use
        // them.
        form->myFormatSettings = core::fileFormatSettings();
        form->riderList = std::make_unique<TRiderList>();
        anna = addRider("Anna", "anna-1");
        annaRoad = addRider("Anna Road", "anna-2");
        // Only Anna's platform bits are set; addTraining expands these bits into queue entries,
        // while queue() below adds entries directly.
        anna->useTrainingDataPlatform = 4;
        // The fixed clock makes bearer expiry checks repeatable; the refresh test places a
        // bearer's time 1/24 before clock.now().
        clock.set(core::encodeDateTime(2025, 3, 12, 18, 0, 0, 0));
        ride = makeRide("anna-ride");
        other = makeRide("other-ride");
        // Registered here and removed in TearDown, so tests that unregister or register other bits
        // start from the same target table.
        up::registerUploadTarget(4, std::make_shared<FitToTrainingPeaks>());
        form->trainingUploadList = std::make_unique<TTrainingUploadList>();
        form->rideHistory.finishStoreTrainings = true;
        log.text();
    }
    void TearDown() override {
        up::unregisterUploadTarget(4);
        // Pending app work is run while the form still exists, before the base fixture tears it
        // down.
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
    }

    // Code routes come before those of the folder, the first added first.
    void startServer(int tokenStatus = 0, int uploadStatus = 201, const char* uploadAnswer = "{\"Id\":1}") {
        // Each call replaces the server, so the failures test gets a fresh one per case; the
        // settings are copied into the config list again so hosts and RedirectSite name the new
        // server.
        server = std::make_unique<httpfake::Server>(httpfake::Server::Scheme::Http, kDir);
        ASSERT_TRUE(server->running()) << server->problem();
        // A tokenStatus of 0 adds no token route, so the folder's usual token answer is served;
        // any other status answers with an invalid_grant body.
        if (tokenStatus) server->addRoute(route("POST", "/oauth/token", tokenStatus, "{\"error\":\"invalid_grant\"}"));
        server->addRoute(route("POST", "/v3/file", uploadStatus, uploadAnswer));
        for (const auto& [key, value] : server->settings()) form->configList.storeStringValue(key, value);
    }

    // The returned pointer is kept in the fixture so tests can set platform bits and tokens on the
    // rider directly.
    TRider* addRider(const std::string& name, const std::string& id) {
        auto* r = new TRider();
        r->name = name;
        r->riderID = id;
        r->email = "anna@example.test";
        form->riderList->add(r);
        return r;
    }

    // A stored ride of Anna with its FIT file.
    std::shared_ptr<TTraining> makeRide(const std::string& base) {
        // One lap of 60 seconds made of sixty one-second entries at 180 W, enough for the ride to
        // be saved with a FIT file.
        std::shared_ptr<TTraining> r = fitride::makeRide("BIKE");
        TLap& lap = fitride::addLap(*r, 0, 60000);
        for (std::int32_t t = 0; t < 60000; t += 1000) {
            fitride::Entry e;
            e.start = t;
            e.end = t + 1000;
            e.watt = 180;
            e.distance = 7;
            fitride::addCounted(*r, lap, e);
        }
        r->durationBrutto = r->durationNetto = 60000;
        // The rider ID ties the ride to Anna, whose name the upload question shows; the
        // leaderboard test changes it to an unknown ID.
        r->riderID = "anna-1";
        r->exercise = "Sweet Spot";
        r->isStarted = r->isStopped = true;
        r->filename = ridesFolder.dir() + base + ".pdzt";
        // Saving writes the .pdzt and, as the next line checks, a .fit file beside it, which is
        // the file the target posts.
        r->save(r->filename, form->myFormatSettings, true, false, 1, 0, -1, form->appPath, form->appPathRef, "", "");
        EXPECT_TRUE(std::filesystem::exists(ridesFolder.dir() + base + ".fit"));
        return r;
    }

    // Reads the ride back from its file into a fresh object, so a test can tell the upload bit was
    // saved to disk and not only set in memory; an empty string from read means it succeeded.
    std::int64_t storedBits(const TTraining& r) {
        TTraining read(r.filename);
        EXPECT_EQ(read.read(form->myFormatSettings, true, form->appPath, form->appPathRef, "", ""), "");
        return read.uploadedToPlatform;
    }

    // Adds one entry for one ride and bit, bypassing addTraining, so tests choose exactly which
    // entries and bits are queued.
    void queue(const std::shared_ptr<TTraining>& r, std::int32_t bit) {
        form->trainingUploadList->add(new TTrainingUpload(r, bit));
    }
    // One tick's upload step and the question it asks, on screen.
    void tick() {
        form->rideDisplay.step45Uploads();
        form->rideDisplay.riderDisplayStep32();
    }
    // Method and path of each request the server received, in arrival order, for comparing the
    // exact sequence of token and upload calls.
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server->requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
    std::string pendingQuestion() { return form->questions.lastRecordedQuestion().text; }
    // Every token, code and bearer used in these tests must be absent from the captured log.
    void expectNoSecretsLogged(const std::string& text) {
        for (const char* secret : {"TP-ACCESS-1", "TP-REFRESH-1", "TP-REFRESH-0", "code=ABC", "STRAVACODE", "TDCODE", "STRAVA-BEARER"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }

    core::FakeClock clock;
    testsupport::TempDir dataDir{"pedalzon-uploads"};
    std::unique_ptr<httpfake::Server> server;
    testsupport::LogCapture log;
    TRider* anna = nullptr;
    TRider* annaRoad = nullptr;
    std::shared_ptr<TTraining> ride;
    std::shared_ptr<TTraining> other;
};

// No tokens are stored, so Yes opens the browser at the Authorize page and sends nothing; the
// redirect carrying a code then triggers the token exchange and the upload. Only the first entry
// is handled, and the second is asked at the next tick.
TEST_F(UploadsTest, YesWithoutTokensLogsInExchangesTheCodeAndUploads) {
    queue(ride, 4);
    queue(other, 4);
    tick();
    ASSERT_TRUE(form->uploads.startUploadTraining);
    // The question for a single entry of a ride is expected with follow-up value 37 throughout
    // these tests.
    EXPECT_EQ(form->modalFollowUpYes, 37);
    EXPECT_NE(form->lQuestion->text().find("Anna: Upload Training-Results to TrainingPeaks ?"), std::string::npos)
        << form->lQuestion->text();
    EXPECT_EQ(form->eQuestion->text, "Sweet Spot");
    // The edited text becomes the ride's exercise and the upload's title, as checked after Yes and
    // in the posted fields.
    form->eQuestion->setText("Sweet Spot renamed");
    form->btQuestionYesClick(form->btQuestionYes);

    // The login page, the upload waiting for its code.
    EXPECT_TRUE(form->uploads.startUploadTraining);
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    ASSERT_NE(form->settingsHelp.browser, nullptr);
    const std::string signIn = control<ui::Edit>("eBrowserUrl").text;
    EXPECT_EQ(signIn.rfind(server->address() + "/OAuth/Authorize?", 0), 0u) << signIn;
    EXPECT_TRUE(targets().empty());
    EXPECT_EQ(ride->exercise, "Sweet Spot renamed");

    // Setting the redirect URL with a code and then reporting the page as loaded is what hands the
    // code to the waiting upload.
    form->settingsHelp.browser->url = server->settings()["RedirectSite"] + "?code=ABC&state=none";
    form->planDownloads.login.browserDidFinishLoad();

    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token", "POST /v3/file"}));
    const auto sent = server->requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer TP-ACCESS-1");
    ASSERT_EQ(sent[1].fields.size(), 2u);
    EXPECT_EQ(sent[1].fields[0].first, "file");
    EXPECT_EQ(sent[1].fields[0].second, testsupport::readFile(ridesFolder.dir() + "anna-ride.fit"));
    EXPECT_EQ(sent[1].fields[1].second, "Sweet Spot renamed");
    // The tokens from one exchange are stored for both riders, since both share the same email.
    for (TRider* r : {anna, annaRoad}) {
        EXPECT_EQ(r->getTPBearer(), "TP-ACCESS-1") << r->name;
        EXPECT_EQ(r->tokens()->tpPlatformRefreshToken, "TP-REFRESH-1") << r->name;
    }
    const std::string riders = form->programDataDirectory + "Pedalzon.pzcc";
    struct stat st {};
    ASSERT_EQ(::stat(riders.c_str(), &st), 0);
    // The rider file must be readable and writable by its owner only, and the refresh token must
    // not appear in its text.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(testsupport::readFile(riders).find("TP-REFRESH-1"), std::string::npos);

    EXPECT_EQ(ride->uploadedToPlatform, 4);
    EXPECT_EQ(storedBits(*ride), 4);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_FALSE(form->planDownloads.waitForTrainingPeaksLogin);

    // The next entry's question at the next tick.
    tick();
    EXPECT_TRUE(form->uploads.startUploadTraining);
    EXPECT_EQ(form->modalFollowUpYes, 37);
    EXPECT_TRUE(form->trainingUploadList->empty());
    expectNoSecretsLogged(log.text());
}

// A stored refresh token and a bearer whose time lies before the clock make Yes refresh the bearer
// with one token request instead of opening the browser.
TEST_F(UploadsTest, ExpiredBearerIsRefreshedOnceBeforeTheUpload) {
    form->riderList->setPlatformRefreshToken(P::TP, "TP-REFRESH-0", anna);
    form->riderList->setPlatformBearer(P::TP, "TP-OLD", 0, clock.now() - 1.0 / 24, anna);
    queue(ride, 4);
    tick();
    form->btQuestionYesClick(form->btQuestionYes);
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token", "POST /v3/file"}));
    EXPECT_EQ(server->requests()[1].header("Authorization"), "Bearer TP-ACCESS-1");
    EXPECT_EQ(form->settingsHelp.browser, nullptr);
    EXPECT_EQ(ride->uploadedToPlatform, 4);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    expectNoSecretsLogged(log.text());
}

// Each case restarts the server; cases without a code store a valid bearer, so no token request is
// made, and the stopped case drops the server so the upload cannot connect. The failure must leave
// the flag set until OK is pressed on the notice.
TEST_F(UploadsTest, FailuresAreNoticesWhoseOKEndsTheUpload) {
    const struct {
        const char* name;
        const char* code;
        int tokenStatus;   // 0: the usual token answer
        int uploadStatus;  // 0: the usual upload answer
        bool stopped;
        const char* notice;
    } cases[] = {
        {"token 400", "CODE-400-XYZ", 400, 0, false, "TrainingPeaks-Auth not successful: Bad Request - "},
        {"upload 500", "", 0, 500, false, "TrainingPeaks-Communication not successful: Internal Server Error - oops"},
        {"stopped", "", 0, 0, true, "TrainingPeaks-Communication not successful: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A nonzero uploadStatus answers with the body "oops", which the 500 notice repeats;
        // otherwise the upload answers 201.
        startServer(c.tokenStatus, c.uploadStatus ? c.uploadStatus : 201, c.uploadStatus ? "oops" : "{}");
        if (!c.code[0]) form->riderList->setPlatformBearer(P::TP, "TP-VALID-9", 3600, 0, anna);
        if (c.stopped) server = nullptr;
        form->uploads.startUploadTraining = true;
        // Called directly, with the flag set as the runner would set it.
        form->uploads.uploadTrainingTrainingPeaks(ride, c.code);
        EXPECT_EQ(form->questions.lastRecordedQuestion().yes, 41);
        EXPECT_EQ(pendingQuestion().rfind(c.notice, 0), 0u) << pendingQuestion();
        EXPECT_EQ(ride->uploadedToPlatform, 0);
        EXPECT_TRUE(form->uploads.startUploadTraining);
        // The notice is put on screen before its OK button is pressed.
        form->rideDisplay.riderDisplayStep32();
        form->btQuestionOKClick(form->btQuestionOK);
        EXPECT_FALSE(form->uploads.startUploadTraining);
        // Clears Anna's bearer so the next case starts without a token.
        form->riderList->setPlatformBearer(P::TP, "", 0, 0, anna);
    }
    expectNoSecretsLogged(log.text());
    // The login code of the token-400 case must not reach the log either.
    EXPECT_EQ(log.text().find("CODE-400-XYZ"), std::string::npos);
}

TEST_F(UploadsTest, CodesThatFindNothingToDoSendNothing) {
    // A Strava code with no ride waiting: its token request is not known.
    form->uploads.startUploadTraining = true;
    // A null ride with a code ends the upload without any request.
    form->uploads.uploadTrainingStrava(nullptr, "STRAVACODE-1234");
    EXPECT_FALSE(form->uploads.startUploadTraining);

    // A TrainerDay code taken while an upload runs: the stub does nothing.
    form->uploads.startUploadTraining = true;
    form->planDownloads.waitForTrainerDayLogin = true;
    form->planDownloads.login.trainingToUpload = ride;
    form->settingsHelp.createBrowser("https://platform.test/authorize", false);
    form->settingsHelp.browser->url = server->settings()["RedirectSite"] + "?code=TDCODE-5678";
    form->planDownloads.login.browserDidFinishLoad();
    EXPECT_FALSE(form->planDownloads.waitForTrainerDayLogin);
    EXPECT_TRUE(form->uploads.startUploadTraining);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(ride->uploadedToPlatform, 0);
    expectNoSecretsLogged(log.text());
}

// Without a target for bit 4, Anna's bits 1 and 1024 give two entries per ride, four in all. Each
// step drops one entry without starting an upload; each platform gets one notice for the run while
// the log line is written for each ride.
TEST_F(UploadsTest, PlatformsWithoutTargetAreToldOncePerRun) {
    up::unregisterUploadTarget(4);
    anna->useTrainingDataPlatform = 1 | 1024;
    form->trainingUploadList->addTraining(ride, anna);
    form->trainingUploadList->addTraining(other, anna);
    ASSERT_EQ(form->trainingUploadList->count(), 4);
    for (int i = 0; i < 4; ++i) {
        form->rideDisplay.step45Uploads();
        EXPECT_FALSE(form->uploads.startUploadTraining) << i;
    }
    EXPECT_TRUE(form->trainingUploadList->empty());
    EXPECT_EQ(form->questions.noticeCount(), 2);
    EXPECT_EQ(form->questions.takeNotice(), "Uploads to Strava are not available in this version.");
    // The second notice can only be taken after the first is closed.
    form->questions.noticeClosed();
    EXPECT_EQ(form->questions.takeNotice(), "Uploads to Runalyze are not available in this version.");
    EXPECT_FALSE(form->questions.processShowQuestion());
    EXPECT_EQ(ride->uploadedToPlatform, 0);
    EXPECT_EQ(other->uploadedToPlatform, 0);
    const std::string text = log.text();
    std::size_t lines = 0;
    for (std::size_t at = text.find("Upload to Strava not available"); at != std::string::npos;
         at = text.find("Upload to Strava not available", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(server->requests().empty());
}

// Three entries of one ride and one of another; the first tick takes one of the ride's entries, so
// three remain, and the question for a ride with further entries is expected with value 36.
TEST_F(UploadsTest, NoUploadRemovesEveryEntryOfTheRide) {
    queue(ride, 4);
    queue(ride, 1);
    queue(ride, 1024);
    queue(other, 4);
    tick();
    ASSERT_EQ(form->modalFollowUpYes, 36);
    EXPECT_EQ(form->trainingUploadList->count(), 3);
    // OK here removes the ride's two remaining entries, leaving only the other ride, and
    // re-enables the upload button.
    form->btQuestionOKClick(form->btQuestionOK);
    ASSERT_EQ(form->trainingUploadList->count(), 1);
    EXPECT_EQ(form->trainingUploadList->first()->training.lock(), other);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_FALSE(form->questions.hasModalResultObject());
    EXPECT_TRUE(control<ui::Control>("btTrainingsUpload").enabled);
    EXPECT_EQ(control<ui::Image>("iTrainingsUpload").bitmapName, "Upload");
    EXPECT_TRUE(server->requests().empty());
}

// No drops only the entry asked about and leaves the rest of the queue.
TEST_F(UploadsTest, NoKeepsTheQueueAndAJobWithoutRideEnds) {
    queue(ride, 4);
    queue(other, 4);
    tick();
    ASSERT_EQ(form->modalFollowUpYes, 37);
    form->btQuestionNoClick(form->btQuestionNo);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_FALSE(form->questions.hasModalResultObject());
    EXPECT_EQ(form->trainingUploadList->count(), 1);

    // The ride is freed while its question is open.
    tick();
    ASSERT_EQ(form->modalFollowUpYes, 37);
    // The queue entry holds the ride by weak pointer, so releasing the test's last reference
    // leaves Yes with no ride and the upload ends without a request.
    other.reset();
    form->btQuestionYesClick(form->btQuestionYes);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_TRUE(server->requests().empty());
}

// Bit 2 is handled through the contentCloud hook; with no hook the runner shows a notice instead
// of asking, and with a hook Yes passes the rider, the email and the GPX path beside the ride.
TEST_F(UploadsTest, LeaderboardEntryGoesThroughTheCloudHook) {
    ride->leaderboard = "weekly";
    // Without the cloud store's entry there is nothing to upload to.
    form->contentCloud.writeLeaderboardEntry = nullptr;
    queue(ride, 2);
    tick();
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_TRUE(form->questions.noticeOnScreen());
    EXPECT_NE(form->lQuestion->text().find("Uploads to Leaderboard are not available in this version."),
              std::string::npos);
    form->btQuestionOKClick(form->btQuestionOK);

    std::vector<std::string> calls;
    form->contentCloud.writeLeaderboardEntry = [&calls](TRider* r, const std::shared_ptr<TTraining>&,
                                                        const std::string& email, const std::string& gpx) {
        calls.push_back(r->name + " " + email + " " + gpx);
    };
    const std::string gpx = ridesFolder.dir() + "anna-ride.gpx";
    // The GPX file is written next to the ride under the ride's base name; that path is what the
    // hook receives.
    testsupport::writeFile(gpx, "<gpx/>");
    queue(ride, 2);
    tick();
    ASSERT_EQ(form->modalFollowUpYes, 37);
    form->btQuestionYesClick(form->btQuestionYes);
    EXPECT_EQ(calls, (std::vector<std::string>{"Anna anna@example.test " + gpx}));
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_NE(log.text().find("queued leaderboard info"), std::string::npos);

    // A rider the list does not know is named; nothing is queued.
    ride->riderID = "nobody";
    // The unknown rider ID gets an info message and the hook is not called a second time.
    queue(ride, 2);
    tick();
    form->btQuestionYesClick(form->btQuestionYes);
    EXPECT_EQ(calls.size(), 1u);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Rider unknown: nobody");
    EXPECT_FALSE(form->uploads.startUploadTraining);
}

// The FIT target is registered under bit 1 with a stored Strava bearer, so the upload goes to the
// loopback host without any token step, and the share handler is called once with a null sender.
TEST_F(UploadsTest, StravaUploadSavesTheResultPictureForItsPhoto) {
    up::registerUploadTarget(1, std::make_shared<FitToTrainingPeaks>());
    anna->useTrainingDataPlatform = 1;
    form->riderList->setPlatformBearer(P::Strava, "STRAVA-BEARER-1", 3600, 0, anna);
    std::vector<ui::Control*> shares;
    form->rideHistory.btTrainingsShareClick = [&shares](ui::Control* sender) { shares.push_back(sender); };
    form->uploads.startUploadTraining = true;
    form->uploads.uploadTrainingStrava(ride, "");
    // Unregistered right after the call, leaving TearDown only bit 4 to remove.
    up::unregisterUploadTarget(1);
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /v3/file"}));
    EXPECT_EQ(server->requests()[0].header("Authorization"), "Bearer STRAVA-BEARER-1");
    EXPECT_EQ(shares, (std::vector<ui::Control*>{nullptr}));
    EXPECT_EQ(ride->uploadedToPlatform, 1);
    EXPECT_EQ(control<ui::Control>("btTrainingsUpload").tagString, "STRAVA");
    EXPECT_FALSE(form->uploads.startUploadTraining);
    expectNoSecretsLogged(log.text());
}

}  // namespace
