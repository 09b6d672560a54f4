// The workout clock: the step between two ticks, the trainer upkeep with its keep-alive
// writes and wrong-gear hint, and the refresh of the ride result page.

#include <gtest/gtest.h>

#include <utility>

#include "core/MyTranslate.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// timerTimer advances the run by the real time since the last tick. 100 ms gives 0.1 s and exactly
// 600000 ms gives 600 s. 601000 ms is more than ten minutes, so it counts as 1 s and is logged. A
// clock set back by 30 s still advances by 30 s.
TEST_F(RunFixture, ClockAdvancesTheRunByTheRealTimeBetweenTicks) {
    struct Case {
        const char* name;
        std::int64_t deltaMs;
        double advance;
        bool bigStepLogged;
    } cases[] = {
        {"TenthOfASecond", 100, 0.1, false},
        {"ExactlyTenMinutes", 600000, 600, false},
        {"MoreThanTenMinutesCountsOneSecond", 601000, 1, true},
        {"ClockSetBack", -30000, 30, false},
    };
    for (const Case& c : cases) {
        Log log;
        // A single leg of 7200 s, so even the 600-s step stays inside it and legDurationRest is
        // 7200 minus the advance.
        load(workout({{{{7200, 50}}}}));
        start();
        const double before = run().exerciseDurationGonePlanned;
        // Milliseconds divided by kMSecsPerDay give TDateTime days; a negative delta sets the
        // clock back.
        clock->set(clock->now() + static_cast<double>(c.deltaMs) / core::kMSecsPerDay);
        run().timerTimer(nullptr);
        EXPECT_NEAR(run().exerciseDurationGonePlanned - before, c.advance, 1e-9) << c.name;
        EXPECT_NEAR(run().legDurationRest, 7200 - c.advance, 1e-9) << c.name;
        EXPECT_EQ(log.has("very big timer step: "), c.bigStepLogged) << c.name;
        // lastStepTimer takes the new clock time in every case, including the capped and the
        // backward step.
        EXPECT_DOUBLE_EQ(run().lastStepTimer, clock->now()) << c.name;
    }
}

// A rider with a simulated trainer riding a steady workout, power samples every second and
// merged every three seconds as the sensor intake does.
class UpkeepTest : public RunFixture {
protected:
    // Loads one 600-s leg at levelRatio, connects the trainer of rider 1 to the simulated device
    // and starts the run. The start-up commands are then drained, so the returned list holds
    // upkeep commands only.
    std::shared_ptr<TBluetoothLETrainer> rideWith(const char* id, TProvider family, int levelRatio = 100) {
        load(workout({{{{600, levelRatio}}}}));
        activate(1);
        run().c.cbConnectionsTrainer[0]->setChecked(true);
        riders[0].trainerDeviceID = id;
        auto device = simRig().trainer(id, family);
        form->sensorIntake.trainer1BLEDevice.store(device);
        start();
        simRig().takeCommands();
        return device;
    }
    // Ticks of 100 ms until `seconds`, a sample of `watt` each second; the commands the trainer
    // applied with their second.
    std::vector<std::pair<double, std::string>> rideUntil(double seconds, int watt) {
        std::vector<std::pair<double, std::string>> applied;
        auto ride = run().ride(1);
        // elapsedMs_ is a member, so a later call carries on from where the last one stopped; each
        // test case resets it to 0.
        while (elapsedMs_ < seconds * 1000) {
            elapsedMs_ += 100;
            clock->advanceMs(100);
            // One power sample falls on every full second of simulated time.
            if (elapsedMs_ % 1000 == 0) ride->addWatt(core::Clock::now(), watt, -1);
            // Every 3 s the samples are merged and lastTrainingValueCombinationX is stamped;
            // without this the upkeep does not run, as NoUpkeepWithoutNewlyCombinedValues shows.
            if (elapsedMs_ % 3000 == 0) {
                ride->combineValues(false, 5);
                run().lastTrainingValueCombinationX = core::Clock::now();
            }
            run().timerTimer(nullptr);
            // Each applied command is stored with its second; for example, a command applied at
            // 4300 ms is stored at 4.3.
            for (const std::string& line : simRig().takeCommands()) applied.emplace_back(elapsedMs_ / 1000.0, line);
        }
        return applied;
    }
    std::int64_t elapsedMs_ = 0;
};

// Riding 6 % under the 250-W target, a Wahoo trainer first gets 251 W and then 250 W again, while
// a standard trainer gets 250 W once. Both end at 250 W.
TEST_F(UpkeepTest, TrainerOffItsTargetGetsPlusOneWattThenItsTargetOnlyWhenWahoo) {
    struct Case {
        const char* name;
        const char* id;
        TProvider family;
        std::vector<std::string> firstMinute;
    } cases[] = {
        {"Wahoo", ble::sim::kWahooTrainerId, TProvider::WAHOO,
         {"SIM CP Trainer: target power 251 W", "SIM CP Trainer: target power 250 W"}},
        {"Standard", ble::sim::kTrainerId, TProvider::STANDARD, {"SIM Trainer: target power 250 W"}},
    };
    for (const Case& c : cases) {
        elapsedMs_ = 0;
        auto device = rideWith(c.id, c.family);
        // 235 W is 6 % below the target of 250 W.
        const auto applied = rideUntil(64, 235);
        std::vector<std::string> commands;
        for (const auto& [second, line] : applied) commands.push_back(line);
        EXPECT_EQ(commands, c.firstMinute) << c.name;
        // The size check keeps the second entry from being read when the Wahoo case applied a
        // different number of commands.
        if (c.family == TProvider::WAHOO && applied.size() == 2) {
            EXPECT_GE(applied[1].first - applied[0].first, 2.0) << c.name;
        }
        EXPECT_EQ(device->currentWatt.load(), 250) << c.name;
        release();
    }
}

// At 249 W (just under 250) or in forced SIM mode, 70 s bring only the plain keep-alive and none
// of the forced-write log lines.
TEST_F(UpkeepTest, TrainerOnItsTargetOrInForcedSimGetsNoForcedWrite) {
    for (bool forcedSim : {false, true}) {
        Log log;
        elapsedMs_ = 0;
        auto device = rideWith(ble::sim::kWahooTrainerId, TProvider::WAHOO);
        run().forceSIMMode1 = forcedSim;
        rideUntil(70, forcedSim ? 235 : 249);
        EXPECT_EQ(log.count("keep alive*"), 0) << forcedSim;
        EXPECT_GE(log.count("Keep alive"), 1) << forcedSim;
        release();
    }
}

// Ticks without combined values leave lastTrainingValueCombination unchanged, so there are no
// keep-alive logs and no commands. 590 s stays below the leg's 600 s, which keeps the timer
// running.
TEST_F(UpkeepTest, NoUpkeepWithoutNewlyCombinedValues) {
    Log log;
    auto device = rideWith(ble::sim::kTrainerId, TProvider::STANDARD);
    const TDateTime lastUpkeep = run().lastTrainingValueCombination;
    for (int i = 0; i < 590; ++i) tick(1000);
    ASSERT_TRUE(run().form.exerciseTimerEnabled);
    EXPECT_DOUBLE_EQ(run().lastTrainingValueCombination, lastUpkeep);
    EXPECT_FALSE(log.has("eep alive"));
    EXPECT_TRUE(simRig().takeCommands().empty());
}

// Over 100 s at 235 W, a checked cbConnectionsRenewWatt leaves one keep-alive instead of two.
TEST_F(UpkeepTest, PowerMatchThatCheckedTheTargetLeavesOutTheKeepAlive) {
    for (bool powerMatch : {false, true}) {
        Log log;
        elapsedMs_ = 0;
        auto device = rideWith(ble::sim::kTrainerId, TProvider::STANDARD);
        run().c.cbConnectionsRenewWatt->setChecked(powerMatch);
        rideUntil(100, 235);
        // The first keep-alive comes before the first power check is due (10 s after the target).
        EXPECT_EQ(log.count("Keep alive"), powerMatch ? 1 : 2) << powerMatch;
        release();
    }
}

// At ratio 60 and 170 W, the wrong-gear hint is shown once in 120 s, set to hide 15 s later. Its
// text starts with the rider's name and translation 2337, and its type is mtInformation.
TEST_F(UpkeepTest, WrongGearHintAppearsOnceWithTheRidersName) {
    auto device = rideWith(ble::sim::kTrainerId, TProvider::STANDARD, 60);
    int shown = 0;
    TDateTime lastHide = 0;
    auto ride = run().ride(1);
    for (int second = 1; second <= 120; ++second) {
        clock->advanceMs(1000);
        ride->addWatt(core::Clock::now(), 170, -1);
        if (second % 3 == 0) {
            ride->combineValues(false, 5);
            run().lastTrainingValueCombinationX = core::Clock::now();
        }
        run().timerTimer(nullptr);
        // A new hideInfoAt value means the hint was shown again.
        if (run().form.hideInfoAt != lastHide) {
            ++shown;
            lastHide = run().form.hideInfoAt;
            // The difference in days times kMSecsPerDay gives milliseconds, so 15000 means a
            // display time of 15 s.
            EXPECT_NEAR((lastHide - core::Clock::now()) * core::kMSecsPerDay, 15000, 1);
        }
    }
    EXPECT_EQ(shown, 1);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    // rfind from position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(info->text.rfind("Rider 1: " + translation::get(2337, "If the resistance"), 0), 0u) << info->text;
    EXPECT_EQ(info->type, mtInformation);
}

// The result page is refreshed only when doTrainingRefresh is set. With auto-switch on and both
// rides started, the tick clicks rider 2; otherwise it shows the ride tagged "I". The flag is
// cleared afterwards.
TEST_F(RunFixture, ResultPageFollowsTheRidesWhenNewValuesArrived) {
    struct Case {
        const char* name;
        bool autoSwitch;
        bool secondStarted;
        const char* expected;
    } cases[] = {
        {"AutoSwitchGoesToTheOtherRider", true, true, "click 2"},
        {"OneStartedRideStays", true, false, "show I"},
        {"WithoutAutoSwitch", false, true, "show I"},
    };
    auto* tab = dynamic_cast<ui::TabItem*>(run().c.tiTrainings);
    ASSERT_NE(tab, nullptr);
    for (const Case& c : cases) {
        load(workout({{{{600, 80}}}}));
        start();
        recordedRide(1, std::make_shared<RecordingTrainer>());
        recordedRide(2, std::make_shared<RecordingTrainer>(), c.secondStarted);
        // The result tab must be active for the tick to touch the result page.
        form->TabControl->setActiveTab(tab);
        run().c.cbTrainingAutoSwitch->setChecked(c.autoSwitch);
        // Rider 1's button is checked, so an auto-switch goes to rider 2.
        run().c.rbTrainingRiderX[0]->setChecked(true);
        std::string seen;
        form->rideHistory.rbTrainingRider1Click = [&](ui::Control*) { seen = "click 1"; };
        form->rideHistory.rbTrainingRider2Click = [&](ui::Control*) { seen = "click 2"; };
        form->rideHistory.displayTraining = [&](const std::shared_ptr<TTraining>&, bool, bool, bool,
                                                const std::string& tag) { seen = "show " + tag; };
        tick(100);
        EXPECT_EQ(seen, "") << c.name;
        run().doTrainingRefresh = true;
        tick(100);
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_FALSE(run().doTrainingRefresh) << c.name;
        release();
    }
}

// The tick copies newDistanceLineGPXPos to the line and sets it back to -1. While the value is -1
// the line keeps its x, as the first tick shows.
TEST_F(RunFixture, DistanceLinePositionOfTheServiceThreadReachesTheLine) {
    load(workout({{{{600, 80}}}}));
    start();
    auto* line = form->add<ui::Line>("distanceLineGPX");
    form->distanceLineGPX = line;
    line->x = 5;
    tick(100);
    EXPECT_FLOAT_EQ(line->x, 5);
    run().newDistanceLineGPXPos = 42.5f;
    tick(100);
    EXPECT_FLOAT_EQ(line->x, 42.5f);
    EXPECT_FLOAT_EQ(run().newDistanceLineGPXPos.load(), -1);
}

}  // namespace
