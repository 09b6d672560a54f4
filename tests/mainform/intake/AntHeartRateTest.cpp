// ANT+ heart rate on the window with the fake receiver library: a strap found once, its loss
// shown on the rider page, and the receiver restarted at most once a minute while it stays lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "sensors/AntPlusConnector.h"
#include "tests/fakes/antplus/FakeReceiver.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

// The fake library is built beside the test executable.
std::string fakeLibraryPath() {
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    return dir + "libfake_antplus.so";
}

class AntHeartRate : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        ASSERT_TRUE(fake.ready()) << fakeLibraryPath() << ": " << dlerror();
        fake.reset();
        form->antPlusConnector = std::make_unique<TAntPlusConnector>(fakeLibraryPath());
        ASSERT_TRUE(form->antPlusConnector->isLibraryLoaded());
        ant().pollIntervalMs = 3600000;  // the test polls
    }
    void TearDown() override {
        if (form && form->antPlusConnector) form->antPlusConnector.reset();
        ConnectionsFixture::TearDown();
    }
    TAntPlusConnector& ant() { return *form->antPlusConnector; }
    // One receiver round, then the ride display tick's heart-rate step and its labels.
    void round() {
        ant().pollRound();
        form->sensorIntake.processANTHRM();
        ui::App::instance().processMessages();
        form->rideDisplay.processUpdateLabelList();
    }
    int count(const std::string& part) {
        const auto all = log->lines();
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::string status(int rider) {
        const std::string name = "lConnectionsBPM" + std::to_string(rider) + "Status";
        return form->updateLabelList->getCurrentText(form->findChild(name));
    }

    FakeReceiver fake{fakeLibraryPath().c_str()};
};

TEST_F(AntHeartRate, FoundOnceLostAndRestartedOncePerMinute) {
    struct Case {
        const char* what;
        bool rider1, rider2;
        const char* restart;
    };
    const Case cases[] = {
        {"rider 1", true, false, "-> startOrResetAntPlus (1b)"},
        {"rider 2", false, true, "-> startOrResetAntPlus (1c)"},
        {"both riders", true, true, "-> startOrResetAntPlus (1a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.reset();
        fake.setCount(2);
        fake.setStrap(0, 12345, 1, 120);
        fake.setStrap(1, 678, 1, 130);
        ASSERT_TRUE(ant().startOrResetAntPlus());
        ant().setHRMRider1ID(c.rider1 ? "ANT+ 12345" : "");
        ant().setHRMRider2ID(c.rider2 ? "ANT+ 678" : "");
        ant().searchHRM1 = c.rider1;
        ant().searchHRM2 = c.rider2;
        const int found1 = count("Found ANT+ HRM1");
        const int found2 = count("Found ANT+ HRM2");
        const int restarts = count(c.restart);

        // Found once, however many beats follow.
        for (int beat = 2; beat <= 4; ++beat) {
            fake.setStrap(0, 12345, static_cast<std::uint8_t>(beat), 120);
            fake.setStrap(1, 678, static_cast<std::uint8_t>(beat), 130);
            clock->advanceMs(1000);
            round();
        }
        EXPECT_EQ(count("Found ANT+ HRM1") - found1, c.rider1 ? 1 : 0);
        EXPECT_EQ(count("Found ANT+ HRM2") - found2, c.rider2 ? 1 : 0);
        if (c.rider1) {
            EXPECT_EQ(status(1), "connected");
        }
        if (c.rider2) {
            EXPECT_EQ(status(2), "connected");
        }
        EXPECT_FALSE(ant().searchHRM1);
        EXPECT_FALSE(ant().searchHRM2);

        // The straps go silent: lost after a minute, shown and restarted once.
        clock->advanceMs(61000);
        round();
        if (c.rider1) {
            EXPECT_EQ(status(1), "disconnected");
        }
        if (c.rider2) {
            EXPECT_EQ(status(2), "disconnected");
        }
        EXPECT_EQ(count(c.restart) - restarts, 1);
        // Still lost: no new restart within the minute after it, one more after it.
        for (int s = 0; s < 5; ++s) {
            clock->advanceMs(10000);
            round();
        }
        EXPECT_EQ(count(c.restart) - restarts, 1);
        clock->advanceMs(11000);
        round();
        EXPECT_EQ(count(c.restart) - restarts, 2);
        EXPECT_TRUE(ant().closeAntPlusConnector());
    }
}

// A strap heard again after its loss reads "connected" again.
TEST_F(AntHeartRate, AStrapHeardAgainIsConnectedAgain) {
    fake.setCount(1);
    fake.setStrap(0, 12345, 1, 120);
    ASSERT_TRUE(ant().startOrResetAntPlus());
    ant().setHRMRider1ID("ANT+ 12345");
    ant().searchHRM1 = true;
    fake.setStrap(0, 12345, 2, 121);
    clock->advanceMs(1000);
    round();
    EXPECT_EQ(status(1), "connected");
    clock->advanceMs(61000);
    round();
    EXPECT_EQ(status(1), "disconnected");
    fake.setStrap(0, 12345, 3, 118);
    clock->advanceMs(1000);
    round();
    fake.setStrap(0, 12345, 4, 119);
    clock->advanceMs(1000);
    round();
    EXPECT_EQ(status(1), "connected");
    EXPECT_EQ(count("Found ANT+ HRM1"), 1);
}

}  // namespace
