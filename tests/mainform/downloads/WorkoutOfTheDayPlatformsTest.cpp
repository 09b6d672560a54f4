// The start page's workout of the day for every planned-workout platform, each on the real
// worker threads against its loopback folder: without a login one question per rider over two
// runs; with one, the rider's tile filled on the UI thread. No control is changed from a worker.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/mainform/downloads/KeptDownloadFixture.h"
#include "ui/ThreadWatch.h"

namespace {

using P = ETokenPlatform;

struct PlatformCase {
    const char* folder;
    P platform;
    std::int64_t bit;
    TDateTime now;
    // Whether the fixture's listing holds a workout of the day for a road rider then.
    bool workout;
};

std::string caseName(const ::testing::TestParamInfo<PlatformCase>& info) {
    std::string name = info.param.folder;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "p" + name;
}

class WorkoutOfTheDayPlatformsTest : public KeptDownloadFixture, public ::testing::WithParamInterface<PlatformCase> {
protected:
    WorkoutOfTheDayPlatformsTest() : KeptDownloadFixture(GetParam().folder, GetParam().platform, "") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        anna->email = "anna@example.test";
        ben = new TRider();
        ben->name = "Ben";
        ben->riderID = "ben-1";
        ben->email = "ben@example.test";
        ben->typeStr = "Road";
        form->riderList->add(ben);
        form->workoutRun.rider2 = ben;
        for (TRider* r : {anna, ben}) {
            r->useTrainingDataPlatform = GetParam().bit;
            r->downloadTrainingDataPlatform = GetParam().bit;
        }
        form->connections.rider1 = anna;
        form->connections.rider2 = ben;
        clock.set(GetParam().now);
        // Every tile is drawn through the content cloud's hook, on the UI thread.
        auto shown = form->contentCloud.readWorkoutOfTheDay;
        form->contentCloud.readWorkoutOfTheDay = [this, shown](bool isRider1, TRider* rider) {
            if (!ui::App::instance().isUiThread()) offThreadTiles.fetch_add(1);
            shown(isRider1, rider);
        };
        ui::offUiThreadWatch = [this](ui::Control& c) {
            std::lock_guard lock(touchedMutex);
            touched.push_back(c.name);
        };
    }
    void TearDown() override {
        form->contentCloud.stopWorkoutOfTheDayThreads();
        ui::offUiThreadWatch = nullptr;
        KeptDownloadFixture::TearDown();
    }
    void logIn(TRider* rider) {
        form->riderList->setPlatformRefreshToken(platform, "R-0", rider);
        form->riderList->setPlatformBearer(platform, "B-0", 3600, 0, rider);
        if (platform == P::Intervals) {
            form->riderList->setIntervalsAthletToken("i104711", rider);
            form->riderList->setIntervalsBearer("IT-STORED", 2147483647, 0, rider);
        }
    }
    // Starts the riders' downloads together and serves their window steps until both end.
    void runWorkers(const std::vector<TRider*>& riders) {
        for (TRider* r : riders) form->contentCloud.readWorkoutOfTheDay(r == anna, r);
        for (int i = 0; i < 20000 && form->contentCloud.workoutOfTheDayRunning(); ++i) {
            ui::App::instance().runSynchronized();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(form->contentCloud.workoutOfTheDayRunning());
        form->contentCloud.reapWorkoutOfTheDayThreads();
        ui::App::instance().runPending();
    }
    std::vector<std::string> touchedControls() {
        std::lock_guard lock(touchedMutex);
        return touched;
    }

    TRider* ben = nullptr;
    std::atomic<int> offThreadTiles{0};
    std::mutex touchedMutex;
    std::vector<std::string> touched;
};

TEST_P(WorkoutOfTheDayPlatformsTest, WithoutLoginOneQuestionPerRider) {
    runWorkers({anna, ben});
    runWorkers({anna, ben});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(form->questions.queueCount(), 2);
    EXPECT_TRUE(anna->requestedToLogin);
    EXPECT_TRUE(ben->requestedToLogin);
    EXPECT_FALSE(anna->inRequestingWorkoutOfTheDay);
    EXPECT_EQ(touchedControls(), std::vector<std::string>{});
    EXPECT_EQ(anna->workoutOfTheDay, nullptr);
}

TEST_P(WorkoutOfTheDayPlatformsTest, WithLoginTheTileIsFilledOnTheUiThread) {
    logIn(anna);
    runWorkers({anna});
    EXPECT_FALSE(server.requests().empty());
    EXPECT_EQ(touchedControls(), std::vector<std::string>{});
    EXPECT_EQ(offThreadTiles.load(), 0);
    EXPECT_FALSE(anna->inRequestingWorkoutOfTheDay);
    EXPECT_FALSE(anna->requestedToLogin);
    if (GetParam().workout) {
        ASSERT_NE(anna->workoutOfTheDay, nullptr);
        EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
        EXPECT_TRUE(control<ui::Control>("iWizardWorkoutRider1").visible);
    } else {
        EXPECT_EQ(anna->workoutOfTheDay, nullptr);
    }
    // The worker leaves the downloads grid in its first display: one column, two rows.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().colCount(), 1);
}

// The watch the cases rely on sees a setter called from another thread, and only there.
TEST(OffUiThreadWatch, SeesSettersOfOtherThreads) {
    ui::App::instance().attachUiThread();
    std::vector<std::string> seen;
    ui::offUiThreadWatch = [&seen](ui::Control& c) { seen.push_back(c.name); };
    ui::Label label("lWatched");
    label.setText("on the UI thread");
    std::thread([&label] { label.setText("from a worker"); }).join();
    ui::offUiThreadWatch = nullptr;
    EXPECT_EQ(seen, std::vector<std::string>{"lWatched"});
}

const TDateTime kFeb1 = core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0);
const TDateTime kMay1 = core::encodeDateTime(2024, 5, 1, 9, 0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    All, WorkoutOfTheDayPlatformsTest,
    ::testing::Values(PlatformCase{"trainingpeaks", P::TP, 4, core::encodeDateTime(2025, 3, 13, 9, 0, 0, 0), true},
                      PlatformCase{"todaysplan", P::TodaysPlan, 32, kFeb1, true},
                      PlatformCase{"tredict", P::Tredict, 64, kFeb1, true},
                      PlatformCase{"intervals", P::Intervals, 128, kFeb1, true},
                      PlatformCase{"speedville", P::SpeedVille, 512, kFeb1, true},
                      PlatformCase{"pushinglimits", P::PushingLimits, 2048, kFeb1, true},
                      PlatformCase{"2peak", P::TwoPeak, 4096, kMay1, true},
                      // Its listed workouts are keys: the library holds none of them.
                      PlatformCase{"finalsurge", P::FinalSurge, 16384, kMay1, false},
                      PlatformCase{"trainerday", P::TrainerDay, 32768, core::encodeDateTime(2025, 2, 3, 9, 0, 0, 0), true},
                      PlatformCase{"athletica", P::Athletica, 65536, core::encodeDateTime(2025, 2, 2, 9, 0, 0, 0), true},
                      PlatformCase{"humango", P::Humango, 524288, kFeb1, true},
                      PlatformCase{"xert", P::Xert, 1048576, kMay1, true}),
    caseName);

}  // namespace
