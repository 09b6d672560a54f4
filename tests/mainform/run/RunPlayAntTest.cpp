// Play restarts the ANT+ receiver only when it knows a rider's strap it has not heard.

#include <gtest/gtest.h>

#include "sensors/AntPlusConnector.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// The connections lines reach the captured list while the connections page shows.
class RunPlayAntTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        mlog::connectionsPageShown = true;
    }
    void TearDown() override {
        mlog::connectionsPageShown = false;
        RunFixture::TearDown();
    }
};

TEST_F(RunPlayAntTest, TheReceiverRestartsForAStrapNotHeard) {
    struct Case {
        const char* name;
        const char* strap1;
        const char* strap2;
        bool restarts;
    };
    const Case cases[] = {
        {"no strap", "", "", false},
        {"rider 1's strap not heard", "ANT+ 12345", "", true},
        {"rider 2's strap not heard", "", "ANT+ 54321", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        release();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        // The start would show the result page, which takes the connections list's lines away.
        form->rideHistory.tiTrainingsClick = [](ui::Control*) {};
        control<ui::Edit>("eConfigMyTrainingsDirectory").setText(ridesFolder.dir());
        run().rider1 = &riders[0];
        run().ftp1 = 250;
        // No receiver library here: the straps are known, never heard.
        form->antPlusConnector = std::make_unique<TAntPlusConnector>("libpedalzon-no-such-ant.so");
        form->antPlusConnector->setHRMRider1ID(c.strap1);
        form->antPlusConnector->setHRMRider2ID(c.strap2);
        int restarts = 0;
        form->sensorIntake.startOrResetAntPlus = [&] { ++restarts; };
        load(workout({{{{600, 50}}}}));
        activate(1);
        run().InitExercise();
        run().btPlayClick(run().c.btPlay);
        ASSERT_TRUE(log.has("Finish Start Play"));
        EXPECT_EQ(restarts, c.restarts ? 1 : 0);
        EXPECT_EQ(log.has("startOrResetAntPlus (7)"), c.restarts);
    }
}

}  // namespace
