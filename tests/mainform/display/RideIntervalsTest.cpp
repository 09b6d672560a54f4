// The three intervals that pace the riding screen: the table by video and course mode, the
// slow-hardware stretch, and the debug page's raise that resets above a second.

#include <gtest/gtest.h>

#include <memory>

#include "mainform/shell/ToolTimer.h"
#include "sensors/BluetoothLEService.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// The fixture saves and restores the global service interval, because setDisplayIntervals and
// raiseIntervalForCheck write it. The tool timer gets an empty callback and 100 ms, so the tests
// can read the interval the display sets.
class RideIntervals : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        savedService = bleServiceInterval;
        form->toolTimer = std::make_unique<TToolTimer>([] {}, 100);
    }
    void TearDown() override {
        bleServiceInterval = savedService;
        ShellFormFixture::TearDown();
    }
    void setSlow(bool slow) { control<ui::CheckBox>("cbConfigSlowHardware").setChecked(slow); }
    std::int32_t savedService = 50;
};

// Slow hardware multiplies every value by one and a half, for example 50 to 75, 250 to 375 and 600
// to 900. Without video the GPX mode makes no difference. With video, mode 0 raises the tool
// interval to 200, and modes 1 and 2 take 300, 200 and 600.
TEST_F(RideIntervals, TheTableGivesToolServiceAndDisplayIntervals) {
    struct Case {
        bool slow;
        bool video;
        std::int32_t useOfGPXData;
        std::int32_t tool, service, display;
    };
    const Case cases[] = {
        {false, false, -1, 50, 50, 250},   {false, false, 1, 50, 50, 250},   {false, true, -1, 100, 100, 500},
        {false, true, 0, 200, 100, 600},   {false, true, 1, 300, 200, 600},  {false, true, 2, 300, 200, 600},
        {true, false, -1, 75, 75, 375},    {true, true, -1, 150, 150, 750},  {true, true, 0, 300, 150, 900},
        {true, true, 1, 450, 300, 900},    {true, true, 2, 450, 300, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slow " << c.slow << " video " << c.video << " gpx " << c.useOfGPXData);
        setSlow(c.slow);
        form->workoutRun.useOfGPXData = c.useOfGPXData;
        form->rideDisplay.setDisplayIntervals(c.video);
        EXPECT_EQ(form->toolTimer->interval.load(), c.tool);
        EXPECT_EQ(bleServiceInterval.load(), c.service);
        EXPECT_EQ(form->maxRiderDisplayTime.load(), c.display);
    }
}

// Traced: 950 plus 50 is exactly 1000 and is kept. 1000 plus 50 passes it, so the tool timer
// resets to 200 and the display time to 600, the values for video with GPX mode 0.
TEST_F(RideIntervals, TheDebugPagesRaiseResetsAboveOneSecond) {
    bool video = false;
    // The raise asks the media whether the playlist has video, so the test changes that answer
    // rather than passing a flag.
    form->media.playlistHasVideo = [&] { return video; };
    form->workoutRun.useOfGPXData = 0;
    // The tool thread: raised by 50 ms until it passes 1000 ms, then the table's value.
    form->toolTimer->interval = 950;
    form->rideDisplay.raiseIntervalForCheck(true);
    EXPECT_EQ(form->toolTimer->interval.load(), 1000);
    video = true;
    form->rideDisplay.raiseIntervalForCheck(true);
    EXPECT_EQ(form->toolTimer->interval.load(), 200);
    EXPECT_EQ(form->maxRiderDisplayTime.load(), 600);
    // The service thread the same way.
    bleServiceInterval = 1000;
    form->rideDisplay.raiseIntervalForCheck(false);
    // 1000 plus 50 passes a second, so the service interval returns to the table's 100; 300 only
    // rises to 350.
    EXPECT_EQ(bleServiceInterval.load(), 100);
    bleServiceInterval = 300;
    form->rideDisplay.raiseIntervalForCheck(false);
    EXPECT_EQ(bleServiceInterval.load(), 350);
}

}  // namespace
