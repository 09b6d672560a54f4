/*
 * Test base for download procedures whose rider already holds a refresh token. The constructor
 * points a loopback HTTP fake at one platform folder under the test data. SetUp copies that
 * server's settings into the window's configuration, gives the window fresh performance and
 * group-session objects, and adds one rider with the given refresh token for the fixture's
 * platform. It also turns the save and send-logs buttons into counters. Tests call download to run
 * the platform's hook, then read the server's recorded requests through targets and requestsTo,
 * and the window's results through info, pendingInfo, grid and row. workoutOfTheDay drives the
 * worker-thread path instead.
 */
#pragma once
// A headless main window whose rider Anna downloads planned workouts from the loopback
// server of one platform's folder under tests/data/platforms.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "BuildPaths.h"

class KeptDownloadFixture : public ShellFormFixture {
protected:
    // A second login's browser view is freed by a queued job: run it before the window goes.
    void TearDown() override {
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
    }
    KeptDownloadFixture(const std::string& folder, ETokenPlatform platform, const std::string& refreshToken)
        : platform(platform),
          refresh(refreshToken),
          server(httpfake::Server::Scheme::Http, std::string(PEDALZON_TEST_DATA) + "/platforms/" + folder) {}

    void SetUp() override {
        ShellFormFixture::SetUp();
        ASSERT_TRUE(server.running()) << server.problem();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->appPathRef = root.dir();
        // The exercise directory and app path both sit under the per-test temporary root, which
        // HOME also points to, so files a download writes stay inside it.
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
        for (const auto& [key, value] : server.settings()) form->configList.storeStringValue(key, value);
        form->riderList = std::make_unique<TRiderList>();
        anna = new TRider();
        anna->name = "Anna";
        anna->riderID = "anna-1";
        anna->typeStr = "Road";
        form->riderList->add(anna);
        form->workoutRun.rider1 = anna;
        // Only the refresh token is stored here and no bearer is set, so a download starts without
        // a usable bearer.
        form->riderList->setPlatformRefreshToken(platform, refresh, anna);
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++saves; };
        form->settingsHelp.btDownloadSendLogsClickInner = [this](ui::Control*, bool) { ++mails; };
        // uiSleep is replaced by a no-op, so waits inside the procedure return at once.
        form->uiSleep = [](std::int64_t) {};
    }

    // The code argument is always passed empty here, so tokens come only from what SetUp stored.
    void download(const std::string& id = "", int mode = 0) {
        (*form->planDownloads.downloadHook(platform))(anna, id, "", mode);
    }
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    int requestsTo(const std::string& path) {
        int n = 0;
        // Compares r.path rather than r.target, so requests to one path are counted together
        // whatever their query.
        for (const auto& r : server.requests()) n += r.path == path;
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
    // The start page's workout of the day on the worker thread, served until it ends.
    void workoutOfTheDay(std::int64_t bit) {
        // The same bit selects the platform both for use and for download, and connections' rider
        // 1 must be this rider for the worker to read its tile.
        anna->useTrainingDataPlatform = bit;
        anna->downloadTrainingDataPlatform = bit;
        form->connections.rider1 = anna;
        readWorkoutOfTheDayAndWait(anna);
    }

    ETokenPlatform platform;
    std::string refresh;
    core::FakeClock clock;
    httpfake::Server server;
    testsupport::LogCapture log;
    // root is declared before home, and members initialise in declaration order, so root.dir()
    // already exists when home sets HOME from it.
    testsupport::TempDir root{"pedalzon-kept"};
    testsupport::EnvVar home{"HOME", root.dir()};
    TRider* anna = nullptr;
    int saves = 0;
    int mails = 0;
};
