/*
 * Tests the training ride model: how a live ride is built from device, rider and workout settings;
 * how a ride is loaded from a file name; how the bike flag is derived; how done workout stretches
 * are recorded; what laps and value entries start with; and how laps, zone counters and whole
 * rides are deep copied. The two helpers at the top feed every ride test, so changing their
 * arguments changes what many expectations mean. Each test builds its own objects, except the log
 * test, which saves and restores the shared log settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace {

// Builds a live ride with fixed settings, optionally attached to a workout and a rider. The first
// test shows how the positional arguments land: 185 becomes maxBPM, 250 ftp, 700 weight, 172
// height, and true canUseERGMode.
std::unique_ptr<TTraining> liveRide(const TExercise* exercise = nullptr, const TRider* rider = nullptr) {
    return std::make_unique<TTraining>("{rider}", "Eva", "bpm-1", "watt-1", "rpm-1", "trainer-1",
                                       "Sweet Spot", 185, 250, 700, 172, exercise, true, rider);
}

// Returns the fourteen best-power fields in a fixed order. The 5s, 1min, 5min, 10min and 20min
// values come first and the other nine follow. The file-ride test depends on this order, because
// its expected vector splits after the fifth entry.
std::vector<std::int32_t> bestPowers(const TTraining& t) {
    return {t.max5SecondsWatt,  t.max1MinWatt,      t.max5MinWatt,      t.max10MinWatt, t.max20MinWatt,
            t.max10SecondsWatt, t.max20SecondsWatt, t.max30SecondsWatt, t.max2MinWatt,  t.max3MinWatt,
            t.max4MinWatt,      t.max8MinWatt,      t.max60MinWatt,     t.max90MinWatt};
}

// With no workout and no rider, a live ride falls back to BIKE, a 100 percent watt ratio and a gpx
// ratio of 100. Results not yet known hold the sentinel -1.
TEST(TrainingCreateTest, LiveRideWithoutWorkoutOrRider) {
    auto ride = liveRide();
    EXPECT_EQ(ride->riderID, "{rider}");
    EXPECT_EQ(ride->riderName, "Eva");
    EXPECT_EQ(ride->bpmDeviceID, "bpm-1");
    EXPECT_EQ(ride->wattDeviceID, "watt-1");
    EXPECT_EQ(ride->rpmDeviceID, "rpm-1");
    EXPECT_EQ(ride->trainerDeviceID, "trainer-1");
    EXPECT_EQ(ride->exercise, "Sweet Spot");
    EXPECT_EQ(ride->maxBPM, 185);
    EXPECT_EQ(ride->ftp, 250);
    EXPECT_EQ(ride->weight, 700);
    EXPECT_EQ(ride->height, 172);
    EXPECT_TRUE(ride->canUseERGMode);
    EXPECT_EQ(ride->wattRatio, 100);
    EXPECT_TRUE(ride->isWattRatioInPercent);
    EXPECT_EQ(ride->gpxRatio, 100);
    EXPECT_EQ(ride->sportType, "BIKE");
    EXPECT_TRUE(ride->isBike);
    EXPECT_FALSE(ride->isRun);
    EXPECT_EQ(ride->minGPXRatio, -1);
    EXPECT_EQ(ride->maxGPXRatio, -1);
    EXPECT_EQ(ride->storeAthleteResultID, -1);
    EXPECT_EQ(ride->storeAthleteResultTime, -1);
    EXPECT_EQ(ride->nextWattCheck, -1.0);
    EXPECT_EQ(ride->nextMaxWattCheck.load(), 0);
    EXPECT_EQ(ride->uploadedToPlatform, 0);
    // A live ride starts all fourteen best powers at -1, unlike a file ride.
    EXPECT_EQ(bestPowers(*ride), std::vector<std::int32_t>(14, -1));
    EXPECT_FALSE(ride->isStarted || ride->isPause || ride->isStopped || ride->isStored);
    EXPECT_TRUE(ride->exerciseFilename.empty() && ride->exerciseCode.empty() &&
                ride->exerciseOriginalCode.empty());
    // No workout: no done list and no zone counters.
    EXPECT_EQ(ride->exerciseDoneList, nullptr);
    EXPECT_EQ(ride->targetBPMLevelCounterList, nullptr);
    EXPECT_EQ(ride->targetWattLevelCounterList, nullptr);
    EXPECT_EQ(ride->gpxValueListList, nullptr);
    EXPECT_EQ(ride->lastSpeed, nullptr);
    EXPECT_EQ(ride->getTrainerDevice(), nullptr);
    EXPECT_EQ(ride->getPowerDevice(), nullptr);
    // The distance buffer exists but is empty; only a file ride leaves it null.
    ASSERT_NE(ride->distanceToAdd, nullptr);
    EXPECT_EQ(ride->distanceToAdd->count(), 0);
    ASSERT_NE(ride->powerValueList, nullptr);
    ASSERT_NE(ride->powerAllValueList, nullptr);
    // The two power lists must be separate objects, so that adding to one does not change the
    // other.
    EXPECT_NE(ride->powerValueList.get(), ride->powerAllValueList.get());

    // Construction opens exactly one lap and makes it the current lap. That lap has started 0 and
    // the resistance sentinel -99.
    ASSERT_NE(ride->lapList, nullptr);
    ASSERT_EQ(ride->lapList->count(), 1);
    EXPECT_EQ(ride->currentLap, ride->lapList->items(0));
    EXPECT_EQ(ride->currentLap->started, 0);
    EXPECT_EQ(ride->currentLap->targetResistance, -99);

    // With no done list, adding a stretch does nothing and does not create the list.
    ride->addExerciseDoneSeconds(0, 60);
    EXPECT_EQ(ride->exerciseDoneList, nullptr);
}

// A workout copies its file names and codes into the ride and creates an empty done list.
TEST(TrainingCreateTest, WorkoutFields) {
    struct Case {
        std::string code;
        std::string originalCode;
        std::string expectedOriginal;
    };
    // With an empty original code, the ride uses the code instead: {"SST1", ""} gives "SST1",
    // while {"SST1", "FTP20"} keeps "FTP20".
    for (const Case& c : {Case{"SST1", "", "SST1"}, Case{"SST1", "FTP20", "FTP20"}}) {
        TExercise exercise;
        exercise.filename = "sst.pzw";
        exercise.originalFilename = "orig.pzw";
        exercise.code = c.code;
        exercise.originalCode = c.originalCode;
        auto ride = liveRide(&exercise);
        EXPECT_EQ(ride->exerciseFilename, "sst.pzw");
        EXPECT_EQ(ride->exerciseOriginalFilename, "orig.pzw");
        EXPECT_EQ(ride->exerciseCode, c.code);
        EXPECT_EQ(ride->exerciseOriginalCode, c.expectedOriginal);
        ASSERT_NE(ride->exerciseDoneList, nullptr);
        EXPECT_EQ(ride->exerciseDoneList->count(), 0);
    }
}

// The rider's type string becomes sportType unchanged, and the rider's watt adjust mode sets the
// watt ratio.
TEST(TrainingCreateTest, RiderSettings) {
    struct Case {
        std::string typeStr;
        bool wattAdjustMode;
        std::int32_t wattRatio;
        bool inPercent;
        bool isBike;
        bool isRun;
    };
    // Road and MTB count as bike and Run counts as run; Rower is neither. Watt adjust mode (MTB
    // here) turns the ratio into 0 and clears the percent flag.
    for (const Case& c :
         {Case{"Road", false, 100, true, true, false}, Case{"Run", false, 100, true, false, true},
          Case{"MTB", true, 0, false, true, false}, Case{"Rower", false, 100, true, false, false}}) {
        TRider rider;
        rider.typeStr = c.typeStr;
        rider.wattAdjustMode = c.wattAdjustMode;
        auto ride = liveRide(nullptr, &rider);
        EXPECT_EQ(ride->sportType, c.typeStr);
        EXPECT_EQ(ride->wattRatio, c.wattRatio) << c.typeStr;
        EXPECT_EQ(ride->isWattRatioInPercent, c.inPercent) << c.typeStr;
        EXPECT_EQ(ride->isBike, c.isBike) << c.typeStr;
        EXPECT_EQ(ride->isRun, c.isRun) << c.typeStr;
    }
}

// A ride built from a file name only gets the defaults and a done list. The lap, power, zone and
// distance lists stay null until the reader fills them.
TEST(TrainingCreateTest, FileRide) {
    TTraining ride("C:\\rides\\a.pdzt");
    EXPECT_EQ(ride.filename, "C:\\rides\\a.pdzt");
    EXPECT_EQ(ride.lapList, nullptr);
    EXPECT_EQ(ride.currentLap, nullptr);
    EXPECT_EQ(ride.powerValueList, nullptr);
    EXPECT_EQ(ride.powerAllValueList, nullptr);
    EXPECT_EQ(ride.targetWattLevelCounterList, nullptr);
    EXPECT_EQ(ride.distanceToAdd, nullptr);
    ASSERT_NE(ride.exerciseDoneList, nullptr);
    EXPECT_EQ(ride.sportType, "BIKE");
    EXPECT_TRUE(ride.isBike);
    EXPECT_EQ(ride.wattRatio, 100);
    EXPECT_TRUE(ride.isWattRatioInPercent);
    EXPECT_EQ(ride.gpxRatio, 100);
    EXPECT_EQ(ride.nextWattCheck, -1.0);
    EXPECT_EQ(ride.storeAthleteResultID, -1);
    // Five best powers wait for computing; the other nine for the reader.
    EXPECT_EQ(bestPowers(ride), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The bike check is case sensitive: "BIKE" is a bike but "bike" is not. An empty type, MTB,
// Triathlon and Road all count as bike.
TEST(TrainingSportTest, IsBikeFromSportType) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"", true},     {"BIKE", true},  {"MTB", true},  {"Triathlon", true},
        {"Road", true}, {"bike", false}, {"Run", false}, {"Rower", false}};
    // One ride is reused for every case, so setIsBike must recompute the flag from sportType each
    // time rather than only ever setting it.
    TTraining ride("x.pdzt");
    for (const auto& [sport, expected] : cases) {
        ride.sportType = sport;
        ride.setIsBike();
        EXPECT_EQ(ride.isBike, expected) << "'" << sport << "'";
    }
}

// The shown cases mark the limits. A start of -0.04 is accepted but -0.06 is not. A stretch of
// exactly 5 seconds is dropped while 5.01 is kept, and an end before the start is dropped. A kept
// stretch is stored as two values, start then end.
TEST(TrainingDoneSecondsTest, RecordsOnlyRealStretches) {
    struct Case {
        double start;
        double end;
        bool recorded;
    };
    for (const Case& c : {Case{-0.04, 5.1, true}, Case{-0.06, 10, false}, Case{0, 5, false},
                          Case{0, 5.01, true}, Case{100, 40, false}}) {
        // Each case uses a fresh ride, so counts from earlier cases cannot add up.
        TTraining ride("x.pdzt");
        ride.addExerciseDoneSeconds(c.start, c.end);
        if (c.recorded) {
            ASSERT_EQ(ride.exerciseDoneList->count(), 2) << c.start << " " << c.end;
            EXPECT_EQ(ride.exerciseDoneList->getValue(0), c.start);
            EXPECT_EQ(ride.exerciseDoneList->getValue(1), c.end);
        } else {
            EXPECT_EQ(ride.exerciseDoneList->count(), 0) << c.start << " " << c.end;
        }
    }
}

// ---- laps and value entries -------------------------------------------------

TEST(LapTest, CreateSetsStartAndList) {
    // The first argument sets both the distance start and end milliseconds of the value list
    // (1500). The second argument is the lap's start time (65000).
    TLap lap(1500, 65000);
    EXPECT_EQ(lap.started, 65000);
    EXPECT_EQ(lap.distanceTarget, -1);
    EXPECT_EQ(lap.targetResistance, -99);
    EXPECT_EQ(lap.targetWatt, 0);
    EXPECT_EQ(lap.targetWattRamp, 0);
    EXPECT_EQ(lap.wattEnd, 0);
    EXPECT_FALSE(lap.wattMode);
    ASSERT_NE(lap.trainingValueList, nullptr);
    // The lap's value list owns its entries, so the entries added in later tests are freed with
    // the lap.
    EXPECT_TRUE(lap.trainingValueList->ownsObjects());
    EXPECT_EQ(lap.trainingValueList->millisecondsDistanceStart, 1500);
    EXPECT_EQ(lap.trainingValueList->millisecondsDistanceEnd, 1500);
    EXPECT_EQ(lap.trainingValueList->lapStarted, 65000);
    EXPECT_EQ(lap.trainingValueList->nextToCombineIndex, 0);
    EXPECT_FALSE(lap.trainingValueList->inCombine);
    EXPECT_EQ(lap.trainingValueList->gpxValueList, nullptr);
}

// A new entry marks every sensor field and the planned duration as unset with -1, and the distance
// with -1.0. Its time, sums and flags start at zero or false.
TEST(LapTest, NewValueEntry) {
    TTrainingValue v;
    for (std::int32_t field : {v.bpm, v.rpm, v.watt, v.wattEnd, v.balance, v.core, v.coreHsi, v.smo2, v.climb,
                               v.durationPlanned}) {
        EXPECT_EQ(field, -1);
    }
    EXPECT_EQ(v.distance, -1.0);
    EXPECT_EQ(v.milliseconds, 0);
    EXPECT_EQ(v.wattSum + v.wattCount + v.bpmSum + v.climbCount, 0);
    EXPECT_FALSE(v.rawValue || v.isPause || v.isTarget || v.toDisplay);
    EXPECT_TRUE(v.reason.empty());
}

// Allocates an entry on the heap for a list to take over; the value lists here own what they hold.
TTrainingValue* entry(std::int32_t ms, std::int32_t watt) {
    auto* v = new TTrainingValue();
    v->milliseconds = ms;
    v->watt = watt;
    return v;
}

// A lap deep copy carries totals, targets and list bookkeeping. It resets the start time to -1,
// clears wattMode, and skips null entries.
TEST(LapTest, DeepCopyDropsNullEntriesKeepsOrder) {
    TLap lap(200, 30000);
    lap.durationNetto = 1000;
    lap.durationBrutto = 1200;
    lap.speedDuration = 900;
    lap.watt = 5000;
    lap.wattCount = 25;
    lap.wattEnd = 300;
    lap.coreHSICount = 3;
    lap.climb = -40;
    lap.targetWatt = 210;
    lap.targetResistance = 15;
    lap.targetWattRamp = 250;
    lap.lapWatt = 200;
    lap.lapClimb = -2;
    lap.distance = 812.5;
    lap.distanceTarget = 5000;
    lap.wattMode = true;
    TTrainingValueList& list = *lap.trainingValueList;
    list.nextToCombineIndex = 2;
    list.lastStoredMilliseconds = 3000;
    list.add(entry(1000, 150));
    // Nulls sit at indices 1 and 3 between the three real entries, so a correct copy compacts five
    // slots into three.
    list.add(nullptr);
    TTrainingValue* full = entry(2000, 160);
    full->isTarget = true;
    full->toDisplay = true;
    full->durationPlanned = 60;
    full->wattEnd = 220;
    full->millisecondsEnd = 2900;
    full->distance = 40;
    full->reason = "Target";
    full->wattSum = 480;
    list.add(full);
    list.add(nullptr);
    list.add(entry(3000, 170));

    // The copy keeps the distance start of 200 but not the start time of 30000.
    std::unique_ptr<TLap> copy = lap.deepCopy();
    EXPECT_EQ(copy->started, -1);
    EXPECT_EQ(copy->trainingValueList->lapStarted, -1);
    EXPECT_EQ(copy->trainingValueList->millisecondsDistanceStart, 200);
    EXPECT_EQ(copy->trainingValueList->nextToCombineIndex, 2);
    EXPECT_EQ(copy->trainingValueList->lastStoredMilliseconds, 3000);
    EXPECT_EQ(copy->durationNetto, 1000);
    EXPECT_EQ(copy->durationBrutto, 1200);
    EXPECT_EQ(copy->speedDuration, 900);
    EXPECT_EQ(copy->watt, 5000);
    EXPECT_EQ(copy->wattCount, 25);
    EXPECT_EQ(copy->wattEnd, 300);
    EXPECT_EQ(copy->coreHSICount, 3);
    EXPECT_EQ(copy->climb, -40);
    EXPECT_EQ(copy->targetWatt, 210);
    EXPECT_EQ(copy->targetResistance, 15);
    EXPECT_EQ(copy->targetWattRamp, 250);
    EXPECT_EQ(copy->lapWatt, 200);
    EXPECT_EQ(copy->lapClimb, -2);
    EXPECT_EQ(copy->distance, 812.5);
    EXPECT_EQ(copy->distanceTarget, 5000);
    EXPECT_FALSE(copy->wattMode);

    ASSERT_EQ(copy->trainingValueList->count(), 3);
    const std::vector<std::int32_t> expectedMs{1000, 2000, 3000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->trainingValueList->items(i)->milliseconds, expectedMs[i]);
        // Copy slots 0, 1 and 2 match source slots 0, 2 and 4 once the nulls are skipped. Unequal
        // pointers prove each entry was newly allocated.
        EXPECT_NE(copy->trainingValueList->items(i), list.items(i == 0 ? 0 : (i == 1 ? 2 : 4)));
    }
    const TTrainingValue* c = copy->trainingValueList->items(1);
    EXPECT_EQ(c->watt, 160);
    EXPECT_TRUE(c->isTarget && c->toDisplay);
    EXPECT_EQ(c->durationPlanned, 60);
    EXPECT_EQ(c->wattEnd, 220);
    // End, distance and kind are carried (the copy's statistics need them); sums are not.
    EXPECT_EQ(c->millisecondsEnd, 2900);
    EXPECT_EQ(c->distance, 40);
    EXPECT_EQ(c->reason, "Target");
    EXPECT_EQ(c->wattSum, 0);
}

// A zone counter copy keeps limits, seconds, angles and names. It resets maxValue to 0 and does
// not carry the list's runDisplay flag.
TEST(LevelCounterTest, DeepCopy) {
    TLevelCounterList list;
    list.runDisplay = true;
    auto* zone = new TLevelCounter();
    zone->maxPercentage = 75;
    zone->targetSeconds = 600;
    zone->actualSeconds = 420;
    zone->maxValue = 190;
    zone->startAngle = 10.5f;
    zone->endAngle = 80.25f;
    zone->longName = "Endurance";
    zone->shortName = "Z2";
    list.add(zone);
    auto copy = list.deepCopy();
    ASSERT_EQ(copy->count(), 1);
    const TLevelCounter* c = copy->first();
    EXPECT_NE(c, zone);
    EXPECT_EQ(c->maxPercentage, 75);
    EXPECT_EQ(c->targetSeconds, 600);
    EXPECT_EQ(c->actualSeconds, 420);
    EXPECT_EQ(c->startAngle, 10.5f);
    EXPECT_EQ(c->endAngle, 80.25f);
    EXPECT_EQ(c->longName, "Endurance");
    EXPECT_EQ(c->shortName, "Z2");
    EXPECT_EQ(c->maxValue, 0);
    EXPECT_FALSE(copy->runDisplay);
}

// Saves the shared log level and capture flag and restores them before any expectation can fail,
// so later tests see the same log settings.
TEST(CoursePartTest, ListsAndResult) {
    const int oldLevel = mlog::infoLevel.load();
    const bool oldCapture = mlog::memoCapture.load();
    mlog::infoLevel = 1;
    mlog::memoCapture = true;
    // Drains earlier captured lines so that only lines written by the constructor are searched.
    mlog::drainMemoLines();
    auto parts = std::make_unique<TTrainingGPXValueListList>("Alpe", true);
    const std::vector<std::string> lines = mlog::drainMemoLines();
    mlog::infoLevel = oldLevel;
    mlog::memoCapture = oldCapture;
    bool logged = false;
    for (const std::string& line : lines) logged |= line.find("Create GPX-Value-List") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(parts->name, "Alpe");
    EXPECT_FALSE(parts->running);
    EXPECT_TRUE(parts->ownsObjects());

    // A course part refers to the workout's course without owning it.
    TGPXRawList course;
    // The course lives on the stack here. If destroying the ride freed it through the part's
    // pointer, the count check below would read freed memory.
    course.addPoint(new TGPXRawData());
    auto* part = new TTrainingGPXValueList();
    part->gpxRawList = &course;
    part->add(new TTrainingGPXValue());
    parts->add(part);
    auto ride = liveRide();
    ride->gpxValueListList = std::move(parts);
    ride->lastSpeed = std::make_unique<TMySpeed>();
    // Destroying the ride also destroys the parts list and the speed object it holds, but must
    // leave the referenced course intact.
    ride.reset();
    EXPECT_EQ(course.count(), 1);

    // The two numbers become the current and lap integer values; the text values start empty.
    TTrainingResult result(180, 175);
    EXPECT_EQ(result.curValueInt, 180);
    EXPECT_EQ(result.lapValueInt, 175);
    EXPECT_TRUE(result.curValue.empty() && result.lapValue.empty() && result.totalValue.empty());
}

// ---- deep copy of a ride ---------------------------------------------------

TEST(TrainingDeepCopyTest, CopiesCarriedFieldsAndLaps) {
    // Builds a ride with three laps, a workout, zone counters and one done stretch. The copy can
    // then be checked for which fields carry over, and shown to be independent of the source.
    TExercise exercise;
    exercise.code = "SST1";
    auto ride = liveRide(&exercise);
    ride->lapList->add(new TLap(0, 60000));
    ride->lapList->add(new TLap(0, 120000));
    // The current lap is the third lap, so the copy must point its own current lap at its own
    // third lap, not at the source's.
    ride->currentLap = ride->lapList->items(2);
    ride->currentLap->trainingValueList->add(entry(121000, 222));
    ride->durationNetto = 130000;
    ride->watt = 26000;
    ride->wattCount = 130;
    ride->smo2Count = 4;
    ride->distance = 4200;
    ride->distanceInSeq = 4100;
    ride->riderName = "Eva";
    ride->started = 45000.5;
    ride->isStarted = true;
    ride->isPause = true;
    ride->max1MinWatt = 310;
    ride->max90MinWatt = 190;
    ride->uploadedToPlatform = 5;
    ride->leaderboard = "club";
    ride->currentWatt = 210;
    ride->isCrashed = true;
    ride->addExerciseDoneSeconds(0, 60);
    ride->powerAllValueList->addAllValues(200, 45000.5);
    ride->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
    ride->targetWattLevelCounterList->add(new TLevelCounter());
    // The BPM zone list is cleared on purpose, to check that the copy leaves a null list null
    // instead of creating one.
    ride->targetBPMLevelCounterList.reset();  // a missing list stays missing

    std::unique_ptr<TTraining> copy = ride->deepCopy();
    ASSERT_NE(copy->lapList, nullptr);
    ASSERT_EQ(copy->lapList->count(), 3);
    EXPECT_EQ(copy->currentLap, copy->lapList->items(2));
    // Every copied lap gets started -1, the same rule as a single lap copy.
    for (const TLap* lap : *copy->lapList) EXPECT_EQ(lap->started, -1);
    EXPECT_EQ(copy->currentLap->trainingValueList->count(), 1);
    EXPECT_EQ(copy->currentLap->trainingValueList->first()->watt, 222);

    EXPECT_EQ(copy->riderID, "{rider}");
    EXPECT_EQ(copy->exerciseCode, "SST1");
    EXPECT_EQ(copy->exerciseOriginalCode, "SST1");
    EXPECT_EQ(copy->durationNetto, 130000);
    EXPECT_EQ(copy->watt, 26000);
    EXPECT_EQ(copy->wattCount, 130);
    EXPECT_EQ(copy->smo2Count, 4);
    EXPECT_EQ(copy->started, 45000.5);
    EXPECT_TRUE(copy->isStarted);
    EXPECT_TRUE(copy->isPause);
    EXPECT_EQ(copy->max1MinWatt, 310);
    EXPECT_EQ(copy->max90MinWatt, 190);
    EXPECT_EQ(copy->max5SecondsWatt, -1);
    EXPECT_EQ(copy->uploadedToPlatform, 5);
    EXPECT_EQ(copy->leaderboard, "club");
    EXPECT_EQ(copy->wattRatio, 100);
    EXPECT_EQ(copy->sportType, "BIKE");
    EXPECT_TRUE(copy->isBike);
    // Not carried.
    EXPECT_EQ(copy->distance, 0);
    EXPECT_EQ(copy->distanceInSeq, 0);
    EXPECT_TRUE(copy->riderName.empty());
    EXPECT_EQ(copy->currentWatt, 0);
    // Fields that are not carried end up false, zero or null. The live constructor's defaults
    // (true, -1, an empty buffer) are not restored, so code that reads a copied ride must not
    // expect those sentinels.
    EXPECT_FALSE(copy->isWattRatioInPercent);
    EXPECT_FALSE(copy->isCrashed);
    EXPECT_FALSE(copy->canUseERGMode);
    EXPECT_EQ(copy->nextWattCheck, 0);
    EXPECT_EQ(copy->distanceToAdd, nullptr);
    EXPECT_EQ(copy->storeAthleteResultID, 0);

    ASSERT_NE(copy->powerAllValueList, nullptr);
    EXPECT_EQ(copy->powerAllValueList->count(), 1);
    ASSERT_NE(copy->targetWattLevelCounterList, nullptr);
    EXPECT_EQ(copy->targetWattLevelCounterList->count(), 1);
    EXPECT_EQ(copy->targetBPMLevelCounterList, nullptr);
    ASSERT_NE(copy->exerciseDoneList, nullptr);
    ASSERT_EQ(copy->exerciseDoneList->count(), 2);

    // Independent of the source.
    ride->addExerciseDoneSeconds(100, 200);
    // Changing the source after copying must leave the copy's done list, power list and lap
    // entries at their copied counts.
    ride->powerAllValueList->addAllValues(300, 45000.6);
    ride->currentLap->trainingValueList->add(entry(125000, 1));
    EXPECT_EQ(copy->exerciseDoneList->count(), 2);
    EXPECT_EQ(copy->powerAllValueList->count(), 1);
    EXPECT_EQ(copy->currentLap->trainingValueList->count(), 1);
    // Freeing the source must not affect the copy's laps, which shows the copy owns its own laps.
    ride.reset();
    EXPECT_EQ(copy->lapList->count(), 3);
}

// Copying a file ride keeps its null lists null, carries the file name, and still gives the copy a
// done list.
TEST(TrainingDeepCopyTest, FileRideWithoutLists) {
    TTraining ride("x.pdzt");
    auto copy = ride.deepCopy();
    EXPECT_EQ(copy->lapList, nullptr);
    EXPECT_EQ(copy->currentLap, nullptr);
    EXPECT_EQ(copy->powerValueList, nullptr);
    EXPECT_EQ(copy->filename, "x.pdzt");
    ASSERT_NE(copy->exerciseDoneList, nullptr);
}

}  // namespace
