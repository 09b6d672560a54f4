/*
 * Test base for download procedures that log in through their own steps, each test naming the
 * platform and its folder of loopback-server data. SetUp copies the server's settings into the
 * window's configuration and adds one rider as both the run's and the connections' rider 1. It
 * fixes the downloads date control, range item and fake clock to one morning, and replaces the
 * save and send-logs buttons with counters. logIn stores a bearer and refresh token, and download
 * calls the platform's hook with an optional id, code and mode. The request, info and grid helpers
 * then read back what happened. expectOneLoginQuestion and expectNoSecretsIn hold checks shared by
 * several platforms' tests.
 */
#pragma once
// The headless main window with rider Anna and the loopback server of one platform's folder
// under tests/data/platforms, for the downloads of Today's Plan, Tredict and SpeedVille.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "BuildPaths.h"

class OwnStepsFixture : public ShellFormFixture {
protected:
    // The parameters come platform first, then folder, which is the reverse of the kept-token
    // fixture's constructor.
    OwnStepsFixture(ETokenPlatform platform, const std::string& folder)
        : platform(platform), server(httpfake::Server::Scheme::Http, std::string(PEDALZON_TEST_DATA) + "/platforms/" + folder) {}

    void TearDown() override {
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
    }
    void SetUp() override {
        ShellFormFixture::SetUp();
        ASSERT_TRUE(server.running()) << server.problem();
        for (const auto& [key, value] : server.settings()) form->configList.storeStringValue(key, value);
        form->riderList = std::make_unique<TRiderList>();
        anna = new TRider();
        anna->name = "Anna";
        anna->riderID = "anna-1";
        anna->email = "anna@example.test";
        anna->typeStr = "Road";
        form->riderList->add(anna);
        form->workoutRun.rider1 = anna;
        form->connections.rider1 = anna;
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++saves; };
        form->settingsHelp.btDownloadSendLogsClickInner = [this](ui::Control*, bool) { ++mails; };
        // Date, range item 3 and the clock together fix the window that list requests ask for.
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        clock.set(core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0));
        log.text();
    }
    void logIn(const std::string& bearer, const std::string& refresh) {
        // An empty bearer is stored with lifetime 0, and any other with 3600; the fourth argument
        // is always 0.
        form->riderList->setPlatformBearer(platform, bearer, bearer.empty() ? 0 : 3600, 0, anna);
        form->riderList->setPlatformRefreshToken(platform, refresh, anna);
    }
    std::string bearer() { return anna->getPlatformBearer(platform); }
    std::string refreshToken() {
        auto tokens = anna->tokens();
        // The platform's refresh-token member is reached through the member pointer from
        // platformTokenInfo, so one helper serves every platform.
        return (*tokens).*(platformTokenInfo(platform).refreshToken);
    }
    // Returns a reference, so a test can both read and clear the login wait flag for this
    // platform.
    std::atomic<bool>& waiting() { return *form->planDownloads.login.waitFlag(platform); }
    void download(const std::string& id = "", const std::string& code = "", int mode = 0) {
        (*form->planDownloads.downloadHook(platform))(anna, id, code, mode);
    }
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    int count(const std::string& prefix) {
        int n = 0;
        // rfind(prefix, 0) == 0 is a starts-with test, so a prefix such as "GET /v2" counts every
        // GET whose target begins that way.
        for (const std::string& t : targets()) n += t.rfind(prefix, 0) == 0;
        return n;
    }
    std::string info() { return control<ui::TextControl>("lDownloadAll").text; }
    std::string pendingInfo() {
        const auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    ui::Grid& grid() { return control<ui::Grid>("sgDownloads"); }
    std::vector<std::string> row(int r) {
        std::vector<std::string> out;
        for (int c = 0; c < grid().colCount(); ++c) out.push_back(grid().cellText(c, r));
        return out;
    }
    httpfake::Route route(const std::string& method, const std::string& path, int status, const std::string& body,
                          int times = 0) {
        httpfake::Route r;
        r.method = method;
        r.path = path;
        r.status = status;
        r.body = body;
        r.times = times;
        return r;
    }
    // The worker's login question: one for two runs without a login.
    void expectOneLoginQuestion(const std::string& name, const std::string& bit) {
        anna->useTrainingDataPlatform = platformTokenInfo(platform).bit;
        anna->downloadTrainingDataPlatform = platformTokenInfo(platform).bit;
        // Two runs, then a queue count of 1, show that the second run added no question. An empty
        // request list shows that neither run reached the server.
        readWorkoutOfTheDayAndWait(anna);
        readWorkoutOfTheDayAndWait(anna);
        EXPECT_EQ(form->questions.queueCount(), 1);
        EXPECT_TRUE(server.requests().empty());
        // queueStep(true) brings the queued question forward for takeQuestion. Its yes value and
        // its result string, the platform bit as text, are what the answer handler receives.
        ASSERT_TRUE(form->questions.queueStep(true));
        const auto question = form->questions.takeQuestion();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text, "Anna: You need to login once for " + name + ".|Should we do this now?");
        EXPECT_EQ(question->yes, 128);
        EXPECT_EQ(form->questions.modalResultString(), bit);
    }
    // No token, refresh token or secret of the fixture in the log.
    void expectNoSecretsIn(const std::string& text, const std::vector<std::string>& secrets) {
        // Each secret is checked on its own, so a failure names the one found in the text.
        for (const std::string& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << s << " logged";
    }

    ETokenPlatform platform;
    core::FakeClock clock;
    httpfake::Server server;
    testsupport::LogCapture log;
    TRider* anna = nullptr;
    int saves = 0;
    int mails = 0;
};
