/*
 * Checks how a started TTraining takes in single sensor samples, each test on its own fake clock.
 * The parameterised intake suite picks an add method through feed. It feeds a case's values one
 * second apart and checks the last result's texts and integers. It also checks the ride counter
 * that countOf reads and the flags of every entry in the current lap. The other tests check power
 * balance and best-power lists, heat strain, and treadmill texts. They also cover speed intake,
 * with its distance queue and lastSpeed ownership, and distance estimated from the gap since the
 * power sensor's last speed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "ride/Training.h"
#include "tests/ride/RideLinksFake.h"

namespace {

// Kind chooses both the add method in feed and the ride counter in countOf, so the two switches
// must list the same members.
enum class Kind { BPM, RPM, Watt, Core, Smo2 };

// A case leaves the last result's texts in cur, lap and total, the ride's counter for the kind in
// rideCount, and the current lap's list size in entries.
struct IntakeCase {
    const char* name;
    Kind kind;
    std::int32_t reference;  // maxBPM or ftp
    std::vector<std::int32_t> values;
    std::int32_t second;  // balance or heat strain
    bool paused;
    std::string cur, lap, total;
    std::int32_t curInt, lapInt;
    int rideCount;
    int entries;
};

// second reaches only addWatt and addCore; BPM, RPM and Smo2 samples ignore it.
std::unique_ptr<TTrainingResult> feed(TTraining& ride, Kind kind, TDateTime t, std::int32_t v,
                                      std::int32_t second) {
    switch (kind) {
        case Kind::BPM:
            return ride.addBPM(t, v);
        case Kind::RPM:
            return ride.addRPM(t, v);
        case Kind::Watt:
            return ride.addWatt(t, v, second);
        case Kind::Core:
            return ride.addCore(t, v, second);
        case Kind::Smo2:
            return ride.addSmo2(t, v);
    }
    // Reached only for a value outside the enum, which then fails the null check in the test.
    return nullptr;
}

std::int64_t countOf(const TTraining& ride, Kind kind) {
    switch (kind) {
        case Kind::BPM:
            return ride.bpmCount;
        case Kind::RPM:
            return ride.rpmCount;
        case Kind::Watt:
            return ride.wattCount;
        case Kind::Core:
            return ride.coreCount;
        case Kind::Smo2:
            return ride.smo2Count;
    }
    // -1 matches no rideCount of the cases, so an unknown kind fails the count check.
    return -1;
}

class TrainingIntakeTest : public ::testing::TestWithParam<IntakeCase> {};

TEST_P(TrainingIntakeTest, SumsEntriesAndTexts) {
    const IntakeCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    // The reference goes only to the kind that uses it; a zero maxBPM or ftp yields plain texts
    // with no percent, as in HeartRatePlain.
    ride->maxBPM = c.kind == Kind::BPM ? c.reference : 0;
    ride->ftp = c.kind == Kind::Watt ? c.reference : 0;
    ride->start(0, true);
    // isPause is set directly after start, so every sample of a paused case arrives paused without
    // a pause entry.
    ride->isPause = c.paused;
    std::unique_ptr<TTrainingResult> r;
    for (std::int32_t v : c.values) {
        // Advancing before each sample puts the first one 1000 ms after the start.
        clock.advanceMs(1000);
        r = feed(*ride, c.kind, core::Clock::now(), v, c.second);
    }
    // Only the last result is kept; a case with no values would leave r null.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->curValue, c.cur);
    EXPECT_EQ(r->lapValue, c.lap);
    EXPECT_EQ(r->totalValue, c.total);
    EXPECT_EQ(r->curValueInt, c.curInt);
    EXPECT_EQ(r->lapValueInt, c.lapInt);
    EXPECT_EQ(countOf(*ride, c.kind), c.rideCount);
    TTrainingValueList& list = *ride->currentLap->trainingValueList;
    ASSERT_EQ(list.count(), c.entries);
    for (TTrainingValue* e : list) {
        EXPECT_TRUE(e->rawValue);
        EXPECT_FALSE(e->toDisplay);
        EXPECT_EQ(e->isPause, c.paused);
    }
}

// HeartRatePercent gives 150/190 = 78.9, shown as 79 percent. In the unrounded-mean case, 141 and
// 142 average 141.5, shown as 142. The lap reads 142/190 = 74.7, so 75, but the total reads
// 141.5/190 = 74.5, so 74. A zero heart rate is neither counted nor averaged, while a zero cadence
// is: 90 and 0 give 45 over two entries. A negative cadence is left out. Paused power still shows
// a current mean of 250 but leaves lap and total empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingIntakeTest,
    ::testing::Values(
        IntakeCase{"HeartRatePercent",
                   Kind::BPM,
                   190,
                   {150},
                   0,
                   false,
                   "150-79\u066A",
                   "150-79\u066A",
                   "150-79\u066A",
                   150,
                   150,
                   1,
                   1},
        IntakeCase{"HeartRatePlain", Kind::BPM, 0, {150}, 0, false, "150", "150", "150", 150, 150, 1, 1},
        IntakeCase{"HeartRateTotalPercentFromUnroundedMean",
                   Kind::BPM,
                   190,
                   {141, 142},
                   0,
                   false,
                   "142-75\u066A",
                   "142-75\u066A",
                   "142-74\u066A",
                   142,
                   142,
                   2,
                   2},
        IntakeCase{
            "HeartRateZeroIsIgnored", Kind::BPM, 0, {150, 0}, 0, false, "0", "150", "150", 0, 150, 1, 1},
        IntakeCase{"HeartRateZeroBeforeAnyValue", Kind::BPM, 0, {0}, 0, false, "0", "", "", 0, 0, 0, 0},
        IntakeCase{"CadenceZeroCounts", Kind::RPM, 0, {90, 0}, 0, false, "0", "45", "45", 0, 45, 2, 2},
        IntakeCase{
            "CadenceNegativeIgnored", Kind::RPM, 0, {90, -1}, 0, false, "-1", "90", "90", -1, 90, 1, 1},
        IntakeCase{"PowerWindowWithFtp",
                   Kind::Watt,
                   250,
                   {200, 250, 300},
                   50,
                   false,
                   "250-100\u066A",
                   "250-100\u066A",
                   "250-100\u066A",
                   250,
                   250,
                   3,
                   3},
        IntakeCase{"PowerWhilePaused", Kind::Watt, 0, {200, 300}, 50, true, "250", "", "", 250, 0, 0, 2},
        IntakeCase{"CoreWithHeatStrain", Kind::Core, 0, {37, 39}, 2, false, "39", "38", "38", 39, 38, 2, 2},
        IntakeCase{"CoreZeroIgnored", Kind::Core, 0, {0}, 2, false, "0", "", "", 0, 0, 0, 0},
        IntakeCase{"MuscleOxygen", Kind::Smo2, 0, {60, 70, 71}, 0, false, "71", "67", "67", 71, 67, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A balance of -1 counts nowhere yet stays in the entry; the entry's 1500 ms come from the clock
// advance since start.
TEST(TrainingIntakeDetailTest, PowerWithoutBalanceAndBestPowerStore) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, true);
    clock.advanceMs(1500);
    ride->addWatt(core::Clock::now(), 200, -1);
    EXPECT_EQ(ride->watt, 200);
    EXPECT_EQ(ride->balanceCount, 0);
    EXPECT_EQ(ride->currentLap->balanceCount, 0);
    TTrainingValue* e = ride->currentLap->trainingValueList->items(0);
    EXPECT_EQ(e->watt, 200);
    EXPECT_EQ(e->balance, -1);
    EXPECT_EQ(e->milliseconds, 1500);
    EXPECT_EQ(e->reason, "Watt");
    EXPECT_EQ(ride->powerAllValueList->count(), 1);

    ride->addWatt(core::Clock::now(), 100, 48);
    EXPECT_EQ(ride->currentLap->lapBalance, 48);
    // A paused sample still lands in powerValueList, so three entries, but not in
    // powerAllValueList or wattCount, which stay at 2.
    ride->isPause = true;
    ride->addWatt(core::Clock::now(), 300, 50);
    EXPECT_EQ(ride->powerAllValueList->count(), 2);
    EXPECT_EQ(ride->wattCount, 2);
    EXPECT_EQ(ride->powerValueList->count(), 3);
}

// A heat strain of -1 is not counted but is carried unchanged into the entry.
TEST(TrainingIntakeDetailTest, HeatStrainBelowZeroTravelsInEntry) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, true);
    ride->addCore(core::Clock::now(), 38, -1);
    EXPECT_EQ(ride->coreHsiCount, 0);
    EXPECT_EQ(ride->coreCount, 1);
    EXPECT_EQ(ride->currentLap->trainingValueList->items(0)->coreHsi, -1);
}

TEST(TrainingIntakeDetailTest, TreadmillTexts) {
    struct Case {
        std::int32_t pace, incline;
        const char* cur;
        const char* lap;
    };
    // A pace of 330 s shows as 5:30 and 65 s as 1:05. The incline is appended to the current text
    // only when it is nonzero, while the lap and total texts show the pace alone.
    for (const Case& c : {Case{330, 2, "5:30 \u02452%", "5:30"}, Case{330, 0, "5:30", "5:30"},
                          Case{65, 12, "1:05 \u024512%", "1:05"}}) {
        core::FakeClock clock(45000.5);
        auto ride = makeRide(true);
        ride->start(0, true);
        auto r = ride->addRun(core::Clock::now(), c.pace, c.incline, 12.5);
        EXPECT_EQ(r->curValue, c.cur);
        EXPECT_EQ(r->lapValue, c.lap);
        EXPECT_EQ(r->totalValue, c.lap);
        EXPECT_EQ(ride->climb, c.incline);
        EXPECT_EQ(ride->currentLap->climbCount, 1);
        TTrainingValue* e = ride->currentLap->trainingValueList->items(0);
        // A run entry keeps its pace in the watt field and its incline in climb.
        EXPECT_EQ(e->watt, c.pace);
        EXPECT_EQ(e->climb, c.incline);
        EXPECT_DOUBLE_EQ(e->distance, 12.5);
        EXPECT_EQ(e->reason, "Run");
    }
}

struct SpeedCase {
    const char* name;
    double lastDistance;
    std::int32_t millis;
    bool addedYet, withMillis, paused;
    double queued;  // -1 = nothing queued
    int entries;
    std::int64_t speedDuration;
    // kept is true when lastSpeed points at the very object handed to addSpeed.
    bool kept;  // became lastSpeed
};

class TrainingSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(TrainingSpeedTest, SpeedIntake) {
    const SpeedCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, true);
    ride->isPause = c.paused;
    auto s = std::make_unique<TMySpeed>();
    s->lastDistance = c.lastDistance;
    s->millis = c.millis;
    // A fixed curKmH keeps the cases apart only by distance, time span and flags.
    s->curKmH = 20;
    // The raw pointer is taken before the move, so identity can be checked after the ride owns the
    // object.
    TMySpeed* raw = s.get();
    ride->addSpeed(core::Clock::now(), std::move(s), c.withMillis, c.addedYet);
    if (c.queued < 0) {
        EXPECT_EQ(ride->distanceToAdd->count(), 0);
    } else {
        ASSERT_EQ(ride->distanceToAdd->count(), 1);
        EXPECT_DOUBLE_EQ(ride->distanceToAdd->items(0)->value, c.queued);
    }
    EXPECT_EQ(ride->currentLap->trainingValueList->count(), c.entries);
    EXPECT_EQ(ride->speedDuration, c.speedDuration);
    EXPECT_EQ(ride->currentLap->speedDuration, c.speedDuration);
    // Asserted first, because raw is only dereferenced when the ride still holds it as lastSpeed.
    ASSERT_EQ(ride->lastSpeed.get() == raw, c.kept);
    if (c.kept) {
        EXPECT_FALSE(raw->freeInstance);
        // When nothing is queued, a kept sample has its distance and time span reset to 0.
        if (c.queued < 0) {
            EXPECT_EQ(raw->lastDistance, 0);
            EXPECT_EQ(raw->millis, 0);
        }
    }
}

// A distance of 1200 or -3 queues nothing but is still kept. A paused ride neither queues nor
// keeps. With addedYet, the distance is queued but no entry is written. A zero time span writes an
// entry that adds no speed duration.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingSpeedTest,
    ::testing::Values(SpeedCase{"Normal", 5, 1000, false, true, false, 5, 1, 1000, true},
                      SpeedCase{"TooFar", 1200, 1000, false, true, false, -1, 0, 0, true},
                      SpeedCase{"Negative", -3, 1000, false, true, false, -1, 0, 0, true},
                      SpeedCase{"FastBikeKept", 10, 200, false, true, false, 10, 1, 200, true},
                      SpeedCase{"AddedYetWritesNoEntry", 4, 500, true, false, false, 4, 0, 0, true},
                      SpeedCase{"NoTimeSpan", 4, 0, false, true, false, 4, 1, 0, true},
                      SpeedCase{"Paused", 5, 1000, false, true, true, -1, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingIntakeDetailTest, DistanceFromLastSpeed) {
    struct Case {
        double lastDistance;
        std::int32_t millis;
        double kmh;
        double gapMs;
        double added;
    };
    // Worked cases: 4 m over 1000 ms, with a 500 ms gap, queue 2. With no sample distance, 36 km/h
    // is 10 m/s, so 500 ms add 5. All zeros still queue one item of 0.
    for (const Case& c : {Case{4, 1000, 0, 500, 2}, Case{0, 0, 36, 500, 5}, Case{1, 3000, 0, 1000, 0.333},
                          Case{0, 0, 0, 500, 0}}) {
        core::FakeClock clock(45000.5);
        auto ride = makeRide();
        auto power = std::make_shared<FakePowerSensor>();
        ride->powerLink = power;
        ride->start(0, false);
        auto s = std::make_unique<TMySpeed>();
        s->lastDistance = c.lastDistance;
        s->millis = c.millis;
        s->curKmH = c.kmh;
        ride->addSpeed(core::Clock::now(), std::move(s), true, false);
        // The queue left by addSpeed is cleared, so only the estimate from the gap is counted.
        ride->distanceToAdd->clear();
        // Setting the sensor's last speed time to now makes the gap equal to the clock advance
        // that follows.
        power->lastSpeedTime = core::Clock::now();
        clock.advanceMs(static_cast<std::int64_t>(c.gapMs));
        ride->addDistanceFromLastSpeed(core::Clock::now());
        ASSERT_EQ(ride->distanceToAdd->count(), 1);
        EXPECT_DOUBLE_EQ(ride->distanceToAdd->items(0)->value, c.added);
        EXPECT_DOUBLE_EQ(power->lastSpeedTime, core::Clock::now());
        // After the estimate, the sensor time moves to now and lastSpeed records the gap, so an
        // immediate second call finds no gap.
        EXPECT_EQ(ride->lastSpeed->millis, static_cast<std::int32_t>(c.gapMs));
        // No gap: nothing more.
        ride->addDistanceFromLastSpeed(core::Clock::now());
        EXPECT_EQ(ride->distanceToAdd->count(), 1);
    }
}

// Each of three missing conditions alone blocks the estimate: a power sensor, running rather than
// paused, and a kept last speed sample.
TEST(TrainingIntakeDetailTest, DistanceFromLastSpeedNeedsSensorAndSample) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    auto s = std::make_unique<TMySpeed>();
    s->lastDistance = 4;
    s->millis = 1000;
    ride->addSpeed(core::Clock::now(), std::move(s), true, true);
    ride->distanceToAdd->clear();
    clock.advanceMs(500);
    ride->addDistanceFromLastSpeed(core::Clock::now());  // no power sensor
    EXPECT_EQ(ride->distanceToAdd->count(), 0);

    auto power = std::make_shared<FakePowerSensor>();
    ride->powerLink = power;
    // The sensor time lies 500 ms back, so a gap exists; only the pause, and then the missing
    // sample, keep the queue empty.
    power->lastSpeedTime = addMs(core::Clock::now(), -500);
    ride->isPause = true;
    ride->addDistanceFromLastSpeed(core::Clock::now());
    EXPECT_EQ(ride->distanceToAdd->count(), 0);
    ride->isPause = false;
    ride->lastSpeed.reset();
    ride->addDistanceFromLastSpeed(core::Clock::now());
    EXPECT_EQ(ride->distanceToAdd->count(), 0);
}

}  // namespace
