/*
 * Tests for the heart-rate and power/pace zone counters. They cover the standard and rider-own
 * zone tables, matching a value or a percentage to a zone, the planned seconds a ride builds from
 * its workout, the ridden seconds taken from lap entries, and the zone rings laid on an owner.
 * Riders are built with one details entry holding maxBPM and ftp. For a rider of type "Run", ftp
 * acts as the threshold pace in seconds. The column helpers turn a TLevelCounterList into vectors,
 * so each expectation can compare a whole table at once. FakeRingOwner records the overlays,
 * removals and bring-to-front calls that the ring code makes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/LevelCounters.h"
#include "ride/Training.h"
#include "tests/ride/WorkoutBuilder.h"

namespace {

using Ints = std::vector<std::int32_t>;
using Names = std::vector<std::string>;

// best1min defaults to 0, which leaves the sixth power zone at its standard bound.
std::unique_ptr<TRider> makeRider(const std::string& type, std::int32_t maxBPM, std::int32_t ftp,
                                  std::int32_t best1min = 0) {
    auto rider = std::make_unique<TRider>();
    rider->typeStr = type;
    rider->best1min = best1min;
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>();
    auto* details = new TRiderDetails();
    // Date 1 places this details entry before any ride date, so its maxBPM and ftp apply.
    details->date = 1;  // valid from long ago
    details->maxBPM = maxBPM;
    details->ftp = ftp;
    rider->riderDetailsList->add(details);
    return rider;
}

// A zone as a rider defines it: max is a percentage, maxAbs is an absolute bound, and -1 leaves
// either one unset.
struct Zone {
    std::string name;
    std::int32_t max;
    std::int32_t maxAbs;
};

std::unique_ptr<TRiderZoneList> zones(const std::vector<Zone>& list) {
    auto result = std::make_unique<TRiderZoneList>(true);
    for (const Zone& z : list) {
        auto* zone = new TRiderZone();
        zone->name = z.name;
        zone->max = z.max;
        zone->maxAbs = z.maxAbs;
        result->add(zone);
    }
    return result;
}

// The six extractors that follow each pull one field from every counter, in list order.
Ints percentages(const TLevelCounterList& list) {
    Ints out;
    for (const TLevelCounter* c : list) out.push_back(c->maxPercentage);
    return out;
}
Ints maxValues(const TLevelCounterList& list) {
    Ints out;
    for (const TLevelCounter* c : list) out.push_back(c->maxValue);
    return out;
}
Ints targetSeconds(const TLevelCounterList& list) {
    Ints out;
    for (const TLevelCounter* c : list) out.push_back(c->targetSeconds);
    return out;
}
Ints actualSeconds(const TLevelCounterList& list) {
    Ints out;
    for (const TLevelCounter* c : list) out.push_back(c->actualSeconds);
    return out;
}
Names longNames(const TLevelCounterList& list) {
    Names out;
    for (const TLevelCounter* c : list) out.push_back(c->longName);
    return out;
}
Names shortNames(const TLevelCounterList& list) {
    Names out;
    for (const TLevelCounter* c : list) out.push_back(c->shortName);
    return out;
}

// This builds a bare list from (maxPercentage, maxValue) pairs for the matching tests, without
// names or defaults.
TLevelCounterList counters(const std::vector<std::pair<std::int32_t, std::int32_t>>& bounds) {
    TLevelCounterList list;
    for (auto [pct, value] : bounds) {
        auto* c = new TLevelCounter();
        c->maxPercentage = pct;
        c->maxValue = value;
        list.add(c);
    }
    return list;
}

using ridetest::LegValues;

// With ratio set, the leg levels are percentages; without it, they are absolute watts or paces.
// loops repeats the sequence.
std::unique_ptr<TExercise> workout(bool ratio, const std::vector<LegValues>& legs, std::int32_t loops = 1,
                                   const std::string& filename = "w.pzw") {
    auto ex = std::make_unique<TExercise>();
    ex->name = "Test";
    ex->filename = filename;
    ex->ratioExercise = ratio;
    ridetest::addSequence(*ex, legs, loops);
    return ex;
}

// maxBPM and ftp are passed to the ride. The defaults 190 and 250 give the bounds used in the
// ridden-seconds tests.
std::unique_ptr<TTraining> liveRide(const TExercise* exercise, const TRider* rider, std::int32_t maxBPM = 190,
                                    std::int32_t ftp = 250) {
    return std::make_unique<TTraining>("{r}", "Eva", "", "", "", "", "W", maxBPM, ftp, 700, 172, exercise,
                                       true, rider);
}

const Names kBPMLong{"Health zone", "Fatburning/BE1", "Aerobic zone/BE2", "Anaerobic zone/DZ", "Danger zone"};
const Names kBPMShort{"Health", "Fatb/BE1", "Aerobic/BE2", "Anaerobic/DZ", "Danger"};
const Names kWattLong{"Active Recovery",    "Endurance",     "Tempo",
                      "Lactate threshold",  "VO\xC2\xB2max", "Anaerobic capacity",
                      "Neuromuscular power"};
const Names kWattShort{"Act.Recover",   "Endur",     "Tempo",       "Lactate",
                       "VO\xC2\xB2max", "Anaerobic", "Neurom.Power"};
const Names kRunNames{"Zone 1", "Zone 2", "Zone 3", "Zone 4", "Zone 5a", "Zone 5b", "Zone 5c"};

// ---- Standard and own zones --------------------------------------------------------

TEST(LevelCounterDefaultsTest, HeartRateTable) {
    // Every bound is round(percentage × maxBPM / 100). With 190, 59 % gives 112.1 → 112 and 999 %
    // gives 1898. With no rider, maxBPM counts as -1, so 999 % gives -9.99 → -10.
    struct Case {
        std::optional<std::int32_t> maxBPM;  // none: no rider
        Ints maxValues;
    };
    for (const Case& c : {Case{std::nullopt, {-1, -1, -1, -1, -10}}, Case{190, {112, 133, 152, 171, 1898}},
                          Case{0, {0, 0, 0, 0, 0}}}) {
        std::unique_ptr<TRider> rider = c.maxBPM ? makeRider("Road", *c.maxBPM, 250) : nullptr;
        TLevelCounterList list;
        list.fillWithBPMDefaults(rider.get());
        EXPECT_EQ(percentages(list), (Ints{59, 70, 80, 90, 999}));
        EXPECT_EQ(maxValues(list), c.maxValues) << c.maxBPM.value_or(-1);
        EXPECT_EQ(longNames(list), kBPMLong);
        EXPECT_EQ(shortNames(list), kBPMShort);
        EXPECT_FALSE(list.runDisplay);
    }
}

TEST(LevelCounterDefaultsTest, PowerAndRunningTables) {
    struct Case {
        const char* label;
        std::optional<std::string> type;  // none: no rider
        std::int32_t ftp;
        std::int32_t best1min;
        bool runDisplayArg;
        bool runDisplay;
        Ints percentages;
        Ints maxValues;
    };
    // Power bounds are rounded with halves going to the even number: with ftp 250, 55 % gives
    // 137.5 → 138 but 89 % gives 222.5 → 222. Running bounds are paces, ftp × 100 / percentage, so
    // 300 at 78 % gives 384.6 → 385. A best-1-minute power above 149 % of ftp replaces the sixth
    // bound (600 / 250 = 240 %). For runners, it replaces it even when lower: 300 / 250 gives 120
    // % and the pace 250 × 100 / 120 ≈ 208.
    const Case cases[] = {
        {"no rider",
         std::nullopt,
         0,
         0,
         false,
         false,
         {55, 74, 89, 104, 119, 149, 999},
         {-1, -1, -1, -1, -1, -1, -10}},
        {"ftp 250",
         "Road",
         250,
         0,
         false,
         false,
         {55, 74, 89, 104, 119, 149, 999},
         {138, 185, 222, 260, 298, 372, 2498}},
        {"best 1 min 600",
         "Road",
         250,
         600,
         false,
         false,
         {55, 74, 89, 104, 119, 240, 999},
         {138, 185, 222, 260, 298, 600, 2498}},
        {"best 1 min below the limit",
         "Road",
         250,
         300,
         false,
         false,
         {55, 74, 89, 104, 119, 149, 999},
         {138, 185, 222, 260, 298, 372, 2498}},
        {"best 1 min without ftp",
         "Road",
         0,
         600,
         false,
         false,
         {55, 74, 89, 104, 119, 149, 999},
         {0, 0, 0, 0, 0, 0, 0}},
        {"running, no rider",
         std::nullopt,
         0,
         0,
         true,
         true,
         {78, 88, 95, 101, 120, 150, 999},
         {-1, -1, -1, -1, -1, -1, 0}},
        {"runner without the flag",
         "Run",
         300,
         0,
         false,
         true,
         {78, 88, 95, 101, 120, 150, 999},
         {385, 341, 316, 297, 250, 200, 30}},
        {"runner, best 1 min without lower limit",
         "Run",
         250,
         300,
         false,
         true,
         {78, 88, 95, 101, 120, 120, 999},
         {321, 284, 263, 248, 208, 208, 25}},
        {"cyclist asking for running zones",
         "Road",
         300,
         0,
         true,
         true,
         {78, 88, 95, 101, 120, 150, 999},
         {385, 341, 316, 297, 250, 200, 30}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TRider> rider = c.type ? makeRider(*c.type, 190, c.ftp, c.best1min) : nullptr;
        TLevelCounterList list;
        // A rider of type "Run" gets the running table even with the flag false.
        list.fillWithWattDefaults(rider.get(), c.runDisplayArg);
        EXPECT_EQ(list.runDisplay, c.runDisplay) << c.label;
        EXPECT_EQ(percentages(list), c.percentages) << c.label;
        EXPECT_EQ(maxValues(list), c.maxValues) << c.label;
        EXPECT_EQ(longNames(list), c.runDisplay ? kRunNames : kWattLong) << c.label;
        EXPECT_EQ(shortNames(list), c.runDisplay ? kRunNames : kWattShort) << c.label;
    }
}

TEST(LevelCounterDefaultsTest, RidersOwnZones) {
    struct Case {
        const char* label;
        std::string type;
        std::int32_t maxBPM, ftp;
        bool heartRate;
        std::vector<Zone> zones;
        Ints percentages;
        Ints maxValues;
        Names names;
    };
    const Case cases[] = {
        {"power in percent, open top added",
         "Road",
         190,
         200,
         false,
         {{"Z1", 55, -1}, {"Z2", 90, -1}, {"Z3", 120, -1}},
         {55, 90, 120, 999},
         {110, 180, 240, 1998},
         {"Z1", "Z2", "Z3", "Neuromuscular power"}},
        {"power up to 300 %: no top zone",
         "Road",
         190,
         200,
         false,
         {{"Z1", 100, -1}, {"Z2", 300, -1}},
         {100, 300},
         {200, 600},
         {"Z1", "Z2"}},
        {"power in watts up to 800 W: no top zone",
         "Road",
         190,
         200,
         false,
         {{"A", -1, 150}, {"B", -1, 250}, {"C", -1, 800}},
         {75, 125, 400},
         {150, 250, 800},
         {"A", "B", "C"}},
        {"heart rate, danger zone added",
         "Road",
         200,
         250,
         true,
         {{"H1", 60, -1}, {"H2", 80, -1}, {"H3", -1, 180}},
         {60, 80, 90, 999},
         {120, 160, 180, 1998},
         {"H1", "H2", "H3", "Danger zone"}},
        {"heart rate up to 100 %: no danger zone",
         "Road",
         200,
         250,
         true,
         {{"H1", 70, -1}, {"H2", 100, -1}},
         {70, 100},
         {140, 200},
         {"H1", "H2"}},
        // Paces: a faster pace is a higher percentage; a bound of 0 is the open top.
        {"paces with open top",
         "Run",
         190,
         270,
         false,
         {{"P1", -1, 360}, {"P2", -1, 300}, {"P3", -1, 0}},
         {75, 90, 999},
         {360, 300, 0},
         {"P1", "P2", "P3"}},
        {"paces, open top added",
         "Run",
         190,
         270,
         false,
         {{"P1", -1, 360}, {"P2", 110, 300}},
         {75, 90, 999},
         {360, 300, 0},
         {"P1", "P2", "Neuromuscular power"}},
        {"paces in percent",
         "Run",
         190,
         300,
         false,
         {{"P1", 80, -1}, {"P2", 100, -1}},
         {80, 100},
         {375, 300},
         {"P1", "P2"}},
        {"absolute bound without threshold keeps the zone's percentage",
         "Road",
         190,
         0,
         false,
         {{"A", 55, 150}, {"B", -1, 9999}},
         {55, -1},
         {150, 9999},
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        // The own zones are converted against the rider's maxBPM or ftp. For power, 150 W of 200
        // gives 75 %. For paces, 360 s against 270 gives 75 %, and a bound of 0 gives 999. An
        // absolute bound wins over a percentage when both are set.
        auto rider = makeRider(c.type, c.maxBPM, c.ftp);
        (c.heartRate ? rider->bpmZones : rider->pwrZones) = zones(c.zones);
        // A top zone (999 %) is added only when the last own bound stays below 100 % for heart
        // rate or 300 % for power. It takes the standard table's last name.
        TLevelCounterList list;
        if (c.heartRate)
            list.fillWithBPMDefaults(rider.get());
        else
            list.fillWithWattDefaults(rider.get(), false);
        EXPECT_EQ(percentages(list), c.percentages) << c.label;
        EXPECT_EQ(maxValues(list), c.maxValues) << c.label;
        EXPECT_EQ(longNames(list), c.names) << c.label;
        // The added top zone has its own short name.
        Names shorts = c.names;
        // A list longer than the zones given means a top zone was added.
        if (shorts.size() > c.zones.size())
            shorts.back() = shorts.back() == "Danger zone" ? "Danger" : "Neurom.Power";
        EXPECT_EQ(shortNames(list), shorts) << c.label;
    }
    // An empty own list falls back to the standard table.
    auto rider = makeRider("Road", 190, 250);
    // An empty own list is treated as having no own zones at all.
    rider->pwrZones = zones({});
    TLevelCounterList list;
    list.fillWithWattDefaults(rider.get(), false);
    EXPECT_EQ(longNames(list), kWattLong);
}

// ---- Finding a zone -------------------------------------------------------------------------

TEST(LevelCounterMatchTest, AbsoluteBoundThenPercentage) {
    // The expected zone is given by index: -1 means no counter is credited.
    struct Case {
        const char* label;
        std::vector<std::pair<std::int32_t, std::int32_t>> bounds;  // (percentage, value)
        std::int32_t value, percentage;
        bool isRun;
        int zone;  // -1: none
    };
    // Matching goes by value first: the first zone whose bound is at or above the value is taken,
    // so 150 lands in the third zone (152). A value of 0 or -1 makes the match go by percentage
    // instead. A zone with bound 0 is compared by percentage even when a value is given.
    const std::vector<std::pair<std::int32_t, std::int32_t>> hr{{59, 112}, {70, 133}, {80, 152}};
    // The pace bounds fall from zone to zone. A run value matches the first bound it is at or
    // above, so 280 lands in the second zone (270), and 240 is faster than every bound.
    const std::vector<std::pair<std::int32_t, std::int32_t>> pace{{78, 300}, {88, 270}, {95, 250}};
    const Case cases[] = {
        {"value decides over percentage", hr, 150, 10, false, 2},
        {"value above every bound", hr, 200, 10, false, -1},
        {"value 0 goes by percentage", hr, 0, 65, false, 1},
        {"value -1 goes by percentage", hr, -1, 65, false, 1},
        {"percentage above every bound", hr, -1, 85, false, -1},
        {"bound 0 goes by percentage", {{59, 0}, {70, 133}}, 100, 50, false, 0},
        {"bound 0 not taken, next by value", {{59, 0}, {70, 133}}, 100, 65, false, 1},
        {"pace between the bounds", pace, 280, 0, true, 1},
        {"slowest pace", pace, 310, 0, true, 0},
        {"pace faster than every bound", pace, 240, 0, true, -1},
        {"pace without value", pace, -1, 90, true, 2},
    };
    for (const Case& c : cases) {
        // Each case runs as target and then as actual. The seconds must land only in the matching
        // column, and the other column must stay zero.
        for (bool isTarget : {true, false}) {
            TLevelCounterList list = counters(c.bounds);
            list.addToLevelCounter(c.value, c.percentage, 7, isTarget, c.isRun);
            Ints expected(c.bounds.size(), 0);
            if (c.zone >= 0) expected[c.zone] = 7;
            EXPECT_EQ(isTarget ? targetSeconds(list) : actualSeconds(list), expected) << c.label;
            EXPECT_EQ(isTarget ? actualSeconds(list) : targetSeconds(list), Ints(c.bounds.size(), 0))
                << c.label;
        }
    }
}

TEST(LevelCounterMatchTest, UpdateByPercentageAndReset) {
    TLevelCounterList list = counters({{59, 112}, {70, 133}, {80, 152}});
    // updateToLevelCounter adds to the target seconds by percentage alone. A negative percentage
    // counts in the first zone, and a percentage above every zone is dropped.
    list.updateToLevelCounter(-1, 5);     // no target: first zone
    list.updateToLevelCounter(75, 10);    // the value bounds play no part
    list.updateToLevelCounter(1000, 20);  // above every zone
    EXPECT_EQ(targetSeconds(list), (Ints{5, 0, 10}));
    list.addToLevelCounter(150, 0, 30, false, false);
    // Only the actual seconds are reset; the target seconds credited above stay.
    list.resetActualSeconds();
    EXPECT_EQ(actualSeconds(list), (Ints{0, 0, 0}));
    EXPECT_EQ(targetSeconds(list), (Ints{5, 0, 10}));
}

// ---- Building a ride's lists --------------------------------------------------------------

TEST(TargetLevelListsTest, PercentageWorkoutWithRampAndLoops) {
    // 600 s at 50 % (HR 70 %), 300 s at 80 %, a 10-s ramp 50 -> 100 %; twice.
    auto ex = workout(true, {{600, 50, -1, 70}, {300, 80}, {10, 50, 100}}, 2);
    // Worked example for the power list: the 50 % leg plus the 3-s ramp step at 50 % are counted
    // twice, giving (600 + 3) × 2 = 1206 in the first zone. The 80 % leg gives (300 + 3) × 2 =
    // 606. The heart-rate list counts only the first leg's 70 %, giving 600 × 2 = 1200 in its
    // second zone.
    auto ride = liveRide(ex.get(), nullptr);
    ASSERT_NE(ride->targetWattLevelCounterList, nullptr);
    ASSERT_NE(ride->targetBPMLevelCounterList, nullptr);
    // Ramp steps 50, 65, 80, 95 % for 3, 3, 3 and 1 s.
    EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList), (Ints{1206, 6, 606, 2, 0, 0, 0}));
    // The legs without a heart-rate target add nothing to the heart-rate list here.
    EXPECT_EQ(targetSeconds(*ride->targetBPMLevelCounterList), (Ints{0, 1200, 0, 0, 0}));
    EXPECT_FALSE(ride->targetWattLevelCounterList->runDisplay);
}

TEST(TargetLevelListsTest, AbsoluteTargetsAreConverted) {
    struct Case {
        const char* label;
        std::optional<std::string> type;
        std::int32_t ftp;
        std::vector<LegValues> legs;
        Ints planned;
    };
    // Absolute targets become percentages of ftp, and 150 W is used when there is no ftp. Worked
    // example: 100 W of 150 is 66.7 %, the second zone. 200 W is 133 %, the sixth zone.
    const Case cases[] = {
        {"bike, rider ftp 200", "Road", 200, {{60, 100}, {60, 200}}, {60, 0, 0, 60, 0, 0, 0}},
        {"bike, no rider: 150 W", std::nullopt, 0, {{60, 100}, {60, 200}}, {0, 60, 0, 0, 0, 60, 0}},
        {"bike, rider without ftp: 150 W", "Road", 0, {{60, 100}, {60, 200}}, {0, 60, 0, 0, 0, 60, 0}},
        // Threshold pace 300 s: 250 s is 120 %, 400 s 75 %, a pace of 0 has no zone.
        {"run, paces", "Run", 300, {{60, 250}, {30, 400}, {20, 0}}, {30, 0, 0, 0, 60, 0, 0}},
    };
    for (const Case& c : cases) {
        auto ex = workout(false, c.legs);
        std::unique_ptr<TRider> rider = c.type ? makeRider(*c.type, 190, c.ftp) : nullptr;
        auto ride = liveRide(ex.get(), rider.get());
        ASSERT_NE(ride->targetWattLevelCounterList, nullptr) << c.label;
        EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList), c.planned) << c.label;
    }
}

TEST(TargetLevelListsTest, FreeRideHasZonesWithoutPlannedSeconds) {
    for (bool imported : {false, true}) {
        // An empty filename marks a free ride. Its planned seconds stay 0 unless the workout was
        // imported.
        auto ex = workout(true, {{600, 50, -1, 70}}, 1, "");
        ex->importedExercise = imported;
        auto ride = liveRide(ex.get(), nullptr);
        ASSERT_NE(ride->targetWattLevelCounterList, nullptr);
        ASSERT_NE(ride->targetBPMLevelCounterList, nullptr);
        EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList)[0], imported ? 600 : 0);
        EXPECT_EQ(targetSeconds(*ride->targetBPMLevelCounterList)[1], imported ? 600 : 0);
    }
}

TEST(TargetLevelListsTest, RefreshAfterEdit) {
    auto ex = workout(true, {{600, 50, -1, 70}, {300, 80}, {10, 50, 100}}, 2);
    auto ride = liveRide(ex.get(), nullptr);
    // This actual value must survive the refresh below, which rebuilds only the target seconds.
    ride->targetWattLevelCounterList->items(0)->actualSeconds = 9;
    // The first leg is edited from 50 % to 80 %, so the refresh has to move its seconds.
    ex->sequenceList[0]->legList[0]->levelRatio = 80;

    ride->updateTargetLevelLists(nullptr);  // no workout: nothing changes
    EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList), (Ints{1206, 6, 606, 2, 0, 0, 0}));

    ride->updateTargetLevelLists(ex.get());
    // Legs by their start percentage, no ramp steps; legs without HR target in the first zone.
    EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList), (Ints{20, 0, 1800, 0, 0, 0, 0}));
    // Legs 2 and 3 have no heart-rate target, so they count (300 + 10) × 2 = 620 in the first
    // zone. On the first build they counted nowhere.
    EXPECT_EQ(targetSeconds(*ride->targetBPMLevelCounterList), (Ints{620, 1200, 0, 0, 0}));
    EXPECT_EQ(ride->targetWattLevelCounterList->items(0)->actualSeconds, 9);

    // Without a filename the workout counts as a free ride, and the refresh zeroes every planned
    // second.
    ex->filename.clear();
    ride->updateTargetLevelLists(ex.get());
    EXPECT_EQ(targetSeconds(*ride->targetWattLevelCounterList), Ints(7, 0));
    EXPECT_EQ(targetSeconds(*ride->targetBPMLevelCounterList), Ints(5, 0));
}

// ---- Ridden seconds ----------------------------------------------------------------------------

void addEntry(TLap& lap, std::int32_t ms, std::int32_t bpm, std::int32_t watt, bool pause = false,
              bool target = false) {
    // One lap entry. A value of -1 means no value, and pause and target entries are skipped by
    // fillActualSeconds.
    auto* v = new TTrainingValue();
    v->milliseconds = ms;
    v->bpm = bpm;
    v->watt = watt;
    v->isPause = pause;
    v->isTarget = target;
    lap.trainingValueList->add(v);
}

TEST(ActualSecondsTest, CreditsTheTimeSinceTheLastEntryOfTheSameKind) {
    auto ex = workout(true, {{600, 50}});
    auto ride = liveRide(ex.get(), nullptr, 190, 250);
    // Worked example: the heart-rate and power markers each credit the milliseconds since the last
    // entry that had a value of their own kind. Heart rate 150 is 79 % of 190, which is the third
    // zone, and is credited 1000 ms at 1000 and again at 2000, giving 2 s. The -1 entry at 5000
    // moves both markers, so lap 2's entry at 6000 credits just 1 s. That second at 180 (95 %)
    // goes to the fifth heart-rate zone, and at 300 W (120 %) to the sixth power zone.
    TLap& lap1 = *ride->currentLap;
    addEntry(lap1, 0, 150, -1);                 // 79 % of 190: third zone, credits 0 ms
    addEntry(lap1, 1000, 150, 200);             // watt 80 %: third zone
    addEntry(lap1, 1500, 100, 100, true);       // pause: skipped
    addEntry(lap1, 1700, 60, 60, false, true);  // target: skipped
    addEntry(lap1, 2000, 150, 200);
    addEntry(lap1, 5000, -1, -1);  // no value: both markers move here
    // The markers carry over from one lap to the next.
    auto* lap2 = new TLap(0, 5000);
    ride->lapList->add(lap2);
    addEntry(*lap2, 6000, 180, 300);  // 95 %, 120 %

    // fillActualSeconds resets the actual seconds first, so this stray 77 must end up as 0. The
    // second call gives the same totals rather than doubled ones.
    ride->targetWattLevelCounterList->items(6)->actualSeconds = 77;  // reset first
    ride->fillActualSeconds();
    EXPECT_EQ(actualSeconds(*ride->targetBPMLevelCounterList), (Ints{0, 0, 2, 0, 1}));
    EXPECT_EQ(actualSeconds(*ride->targetWattLevelCounterList), (Ints{0, 0, 2, 0, 0, 1, 0}));
    ride->fillActualSeconds();
    EXPECT_EQ(actualSeconds(*ride->targetBPMLevelCounterList), (Ints{0, 0, 2, 0, 1}));
}

TEST(ActualSecondsTest, RunsMatchPacesAndNeedTheReferences) {
    auto ex = workout(true, {{600, 100}});
    auto runner = makeRider("Run", 190, 300);
    auto ride = liveRide(ex.get(), runner.get(), 190, 300);
    // For a runner, the watt field carries the pace. A pace of 250 against threshold 300 is 120 %,
    // the fifth zone, whose bound is exactly 250.
    addEntry(*ride->currentLap, 0, -1, 250);
    addEntry(*ride->currentLap, 3000, -1, 250);  // pace 250 s: bound 250 of the fifth running zone
    ride->fillActualSeconds();
    EXPECT_EQ(actualSeconds(*ride->targetWattLevelCounterList), (Ints{0, 0, 0, 0, 3, 0, 0}));

    // Without maximum heart rate and FTP nothing is credited.
    auto bare = liveRide(ex.get(), nullptr, 0, 0);
    // With maxBPM and ftp both 0, every bound is 0, and no seconds are credited.
    addEntry(*bare->currentLap, 0, 150, 200);
    addEntry(*bare->currentLap, 2000, 150, 200);
    bare->fillActualSeconds();
    EXPECT_EQ(actualSeconds(*bare->targetBPMLevelCounterList), Ints(5, 0));
    EXPECT_EQ(actualSeconds(*bare->targetWattLevelCounterList), Ints(7, 0));
}

// ---- Zone rings ----------------------------------------------------------------------------------

TEST(ZoneRingGeometryTest, EqualSharesOfTheSweep) {
    // The sweep from start to end is split into equal shares. Each boundary is rounded to whole
    // degrees, and an arc lying wholly below 0 is shifted by 360. With 7 zones from -90, the
    // boundaries -38.57 and 12.86 round to -39 and 13, and the first arc, -90 to -39, becomes 270
    // to 321.
    struct Case {
        int zones;
        float start, end;
        std::vector<std::pair<float, float>> arcs;
    };
    const Case cases[] = {
        {4, -90, 270, {{-90, 0}, {0, 90}, {90, 180}, {180, 270}}},
        // Wholly below 0 degrees: shifted by 360.
        {4, -180, 180, {{180, 270}, {-90, 0}, {0, 90}, {90, 180}}},
        {3, 0, 360, {{0, 120}, {120, 240}, {240, 360}}},
        // Shares of 51 or 52 degrees (rounded eighths of 360 by seven).
        {7, -90, 270, {{270, 321}, {-39, 13}, {13, 64}, {64, 116}, {116, 167}, {167, 219}, {219, 270}}},
        {0, -90, 270, {}},
    };
    for (const Case& c : cases) {
        const auto arcs = zoneRingArcs(c.zones, c.start, c.end);
        ASSERT_EQ(arcs.size(), c.arcs.size()) << c.zones;
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            EXPECT_FLOAT_EQ(arcs[i].startAngle, c.arcs[i].first) << c.zones << " arc " << i;
            EXPECT_FLOAT_EQ(arcs[i].endAngle, c.arcs[i].second) << c.zones << " arc " << i;
            EXPECT_EQ(arcs[i].color, TLeg::getLegLevelColorX(static_cast<int>(i)));
        }
    }
    // The arc colors come from TLeg::getLegLevelColorX by index. These two pin fixed values for
    // index 7 and index 0.
    EXPECT_EQ(zoneRingArcs(8, 0, 360)[7].color, 0xFFFFFFFFu);
    EXPECT_EQ(zoneRingArcs(1, 0, 360)[0].color, 0xFF8520D3u);
}

TEST(ZoneRingGeometryTest, ZonesToShow) {
    TLevelCounterList bpm;
    bpm.fillWithBPMDefaults(nullptr);
    // Zones are shown up to and including the first whose percentage reaches the value: 75 stops
    // at the 80 % zone, which gives 3.
    EXPECT_EQ(bpm.zonesToShow(100), 5);
    EXPECT_EQ(bpm.zonesToShow(75), 3);
    EXPECT_EQ(bpm.zonesToShow(59), 1);
    TLevelCounterList small = counters({{50, 0}, {80, 0}});
    EXPECT_EQ(small.zonesToShow(120), 2);  // none reaches it: all
    // An empty list shows no zone.
    EXPECT_EQ(TLevelCounterList().zonesToShow(100), 0);
}

class FakeRingOwner : public TZoneRingOwner {
public:
    struct Overlay {
        std::string tag;
        TZoneArc arc;
    };
    std::string tag = "Rider1_Mama";
    float start = -90;
    std::vector<Overlay> overlays;
    int removals = 0;
    int fronts = 0;

    std::string tagString() const override { return tag; }
    float startAngle() const override { return start; }
    float endAngle() const override { return start + 360; }
    int overlayCount(const std::string& t) const override {
        return static_cast<int>(
            std::count_if(overlays.begin(), overlays.end(), [&](auto& o) { return o.tag == t; }));
    }
    // Each call removes the overlays under both tags, so a BPM ring and a watt ring replace each
    // other.
    void removeOverlays(const std::string& t, const std::string& other) override {
        ++removals;
        std::erase_if(overlays, [&](const Overlay& o) { return o.tag == t || o.tag == other; });
    }
    void addOverlay(const std::string& t, const TZoneArc& arc) override { overlays.push_back({t, arc}); }
    void bringToFront() override { ++fronts; }

    Names tags() const {
        Names out;
        for (const Overlay& o : overlays) out.push_back(o.tag);
        return out;
    }
};

// The ring tag is built from the owner's tag: "Rider1_Mama" gives "Rider1_BPM", and "pRing" gives
// "pRing_Watt". The first argument is the percentage that decides how many zones are shown, as in
// zonesToShow.
TEST(ZoneRingTest, StandardRingsReplaceEachOther) {
    FakeRingOwner owner;
    TTraining::getStandardMaxBPMBitmap(100, 200, -90, owner, false);
    ASSERT_EQ(owner.overlays.size(), 5u);
    // Each overlay's arc is the matching arc of zoneRingArcs over the owner's sweep from -90 to
    // 270.
    EXPECT_EQ(owner.tags(), Names(5, "Rider1_BPM"));
    EXPECT_EQ(owner.overlays[4].arc, zoneRingArcs(5, -90, 270)[4]);
    EXPECT_EQ(owner.fronts, 1);

    // Complete and the same flag: left alone.
    TTraining::getStandardMaxBPMBitmap(100, 200, -90, owner, false);
    // A ring that is complete with the same flag is not removed or brought to the front again.
    EXPECT_EQ(owner.removals, 1);
    EXPECT_EQ(owner.fronts, 1);
    // Fewer zones wanted: laid again.
    TTraining::getStandardMaxBPMBitmap(75, 200, -90, owner, false);
    EXPECT_EQ(owner.overlays.size(), 3u);
    // The heart-rate list never has the running flag: laid again every time.
    TTraining::getStandardMaxBPMBitmap(75, 200, -90, owner, true);
    TTraining::getStandardMaxBPMBitmap(75, 200, -90, owner, true);
    // Two relays at 75 % plus the two with flag true add three removals to the first one, which
    // gives 4.
    EXPECT_EQ(owner.removals, 4);
    EXPECT_EQ(owner.overlays.size(), 3u);

    // The power ring takes the heart-rate ring's place.
    TTraining::getStandardMaxWattBitmap(200, 200, -90, owner, false);
    // 200 % passes every power bound below 999, so all 7 zones are laid.
    EXPECT_EQ(owner.tags(), Names(7, "Rider1_Watt"));
    TTraining::getStandardMaxBPMBitmap(100, 200, -90, owner, false);
    EXPECT_EQ(owner.tags(), Names(5, "Rider1_BPM"));
    // Running zones: 78, 88, 95, 101 lie below 110.
    TTraining::getStandardMaxWattBitmap(110, 200, -90, owner, true);
    EXPECT_EQ(owner.tags(), Names(5, "Rider1_Watt"));

    FakeRingOwner plain;
    plain.tag = "pRing";
    // 100 % reaches the fourth power bound (104), so 4 arcs are laid.
    TTraining::getStandardMaxWattBitmap(100, 200, -90, plain, false);
    EXPECT_EQ(plain.tags(), Names(4, "pRing_Watt"));
}

TEST(ZoneRingTest, RideRingsStoreTheAnglesInTheCounters) {
    auto ex = workout(true, {{600, 50}});
    auto ride = liveRide(ex.get(), nullptr);
    FakeRingOwner owner;
    // The owner's sweep starts at -180, so the first arc falls wholly below 0 and is stored
    // shifted as 180 to 270.
    owner.start = -180;
    ride->getMaxWattBitmap(100, 200, 0, owner, false);
    ASSERT_EQ(owner.overlays.size(), 4u);
    const auto& list = *ride->targetWattLevelCounterList;
    const std::vector<std::pair<float, float>> expected{{180, 270}, {-90, 0}, {0, 90}, {90, 180}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(list.items(i)->startAngle, expected[i].first);
        EXPECT_FLOAT_EQ(list.items(i)->endAngle, expected[i].second);
    }
    // A counter whose zone is not shown keeps a start angle of 0.
    EXPECT_FLOAT_EQ(list.items(4)->startAngle, 0);  // not shown
    ride->getMaxWattBitmap(100, 200, 0, owner, false);
    EXPECT_EQ(owner.removals, 1);  // drawn and complete: left alone
    ride->getMaxWattBitmap(100, 200, 0, owner, true);
    EXPECT_EQ(owner.removals, 2);  // other flag: laid again

    // A first arc at 0 degrees reads as not drawn yet.
    FakeRingOwner zero;
    // With the sweep starting at 0, the first stored start angle is 0. That reads as not drawn, so
    // every call lays the ring again.
    zero.start = 0;
    ride->getMaxWattBitmap(100, 200, 0, zero, false);
    ride->getMaxWattBitmap(100, 200, 0, zero, false);
    EXPECT_EQ(zero.removals, 2);

    // Heart-rate ring: kept only while the standard heart-rate list has the flag asked for.
    TTraining::getStandardMaxBPMBitmap(100, 200, -90, zero, false);
    // The ride's heart-rate ring is kept only while the standard heart-rate list has the flag
    // asked for. The call above left it false.
    FakeRingOwner hr;
    ride->getMaxBPMBitmap(100, 200, 0, hr, false);
    ride->getMaxBPMBitmap(100, 200, 0, hr, false);
    EXPECT_EQ(hr.removals, 1);
    EXPECT_EQ(hr.tags(), Names(5, "Rider1_BPM"));

    // A ride without workout has no lists: the owner is not touched.
    auto bare = liveRide(nullptr, nullptr);
    // A ride built without a workout has no counter lists, so neither ring call reaches the owner.
    FakeRingOwner untouched;
    bare->getMaxBPMBitmap(100, 200, 0, untouched, false);
    bare->getMaxWattBitmap(100, 200, 0, untouched, false);
    EXPECT_EQ(untouched.removals + untouched.fronts, 0);
}

}  // namespace
