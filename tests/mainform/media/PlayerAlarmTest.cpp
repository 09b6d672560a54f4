// The alarm before a leg ends, played by the media centre as a running workout reaches it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/run/RunFixture.h"

namespace runtest {
namespace {

TEST_F(RunFixture, TheAlarmAtALegEndIsPlayedOnceAndOnlyWhenSwitchedOn) {
    for (const bool alarmOn : {false, true}) {
        SCOPED_TRACE(alarmOn);
        Log log;
        auto fake = std::make_unique<FakeMediaCenter>();
        FakeMediaCenter* center = fake.get();
        form->media.setMediaCenter(std::move(fake));
        form->alarmOn = alarmOn;
        load(workout({{{{60, 50}, {60, 70}}}}));
        start();
        center->calls.clear();
        // Both legs: 4 s before their ends, then on into the window once more.
        for (double s : {56.0, 0.5, 4.5, 55.0, 0.5}) run().processTimerStep(s, false, false, true);
        const auto plays = std::count(center->calls.begin(), center->calls.end(), "playAlarm");
        EXPECT_EQ(plays, alarmOn ? 2 : 0);
        EXPECT_EQ(log.count("Play Alarm"), alarmOn ? 2 : 0);
        const auto loads = std::count_if(center->calls.begin(), center->calls.end(),
                                         [](const std::string& c) { return c.rfind("initAlarmSound ", 0) == 0; });
        EXPECT_EQ(loads, alarmOn ? 1 : 0);
        form->media.setMediaCenter(nullptr);
    }
}

}  // namespace
}  // namespace runtest
