/*
 * Feeds small hand-built rides through fitexport::TFitRecordStream and checks the record messages
 * it adds to a TFITFile. Each test fills laps with entries, and some with course points, through
 * the fitride helpers; StreamRun then builds the stream, scans muscle oxygen, adds each lap's
 * records in index order and collects the records together with the ride start as FIT time.
 * Expected per-second distance, speed, power, heart rate, altitude, grade and position are worked
 * out by hand from the entry spans, and some tests also read the stream's running sums, its sport
 * fields or the captured log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "ride/FitExport.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using fitride::addCoursePart;
using fitride::addEntry;
using fitride::addLap;
using fitride::Entry;
using fitride::makeRide;
using fitride::Point;

// FIT's invalid values for unsigned 16-bit, unsigned 8-bit and signed 32-bit fields, which a
// record holds where it has no value.
constexpr std::uint16_t kNoU16 = 0xFFFF;
constexpr std::uint8_t kNoU8 = 0xFF;
constexpr std::int32_t kNoPosition = 0x7FFFFFFF;

std::int32_t semicircles(double degrees) {
    // Degrees to FIT semicircles, degrees × 2^31 / 180 rounded half to even: 47° gives 560731841.
    return static_cast<std::int32_t>(core::roundHalfEven(degrees * 11930464.711111112));
}

// The record stream of a ride, run over all its laps.
struct StreamRun {
    // Sport 2 and sub sport 6 apply unless a test passes others; the run tests pass 1 and 45.
    // gpxEle must hold a number: "high" makes the constructor throw EConvertError.
    explicit StreamRun(std::unique_ptr<TTraining> r, bool ignoreRoute = false,
                       const std::string& gpxEle = "0", int sport = 2, int subSport = 6)
        : ride(std::move(r)), file("unused.fit") {
        // The file gets its sport message before the stream is built, since a course makes the
        // stream change its sub sport (58 in the course test).
        file.fitSportMesg = std::make_unique<TFITSportMesg>(sport, subSport);
        stream =
            std::make_unique<fitexport::TFitRecordStream>(*ride, file, ignoreRoute, gpxEle, sport, subSport);
        // Muscle oxygen is scanned over the whole ride before any lap is added, so an SmO2 value
        // in a late entry already decides how the first records are written.
        stream->scanMuscleOxygen();
        for (int i = 0; i < ride->lapList->count(); ++i) stream->addLapRecords(i);
        // Read only after every lap has been added, so the list holds the whole ride's records in
        // order.
        records = fitride::recordsOf(file);
        // FIT time of the ride start; second() subtracts it, so record 0 sits at 0.
        base = static_cast<std::uint32_t>(TFITTool::convertDatetime(ride->started));
    }
    // Seconds of record i after the ride start.
    std::int64_t second(std::size_t i) const {
        // at() throws for an index past the records instead of reading beyond them.
        return static_cast<std::int64_t>(records.at(i)->timestamp) - base;
    }

    std::unique_ptr<TTraining> ride;
    TFITFile file;
    std::unique_ptr<fitexport::TFitRecordStream> stream;
    std::vector<const TFITRecordMesg*> records;
    std::uint32_t base = 0;
};

// ---- Resampling and carry ------------------------------------------------------------

TEST(FitRecordStream, ResamplesEntriesToOneRecordASecondWithCarry) {
    // Worked: 35 m over 3.5 s is 10 m/s, so each whole second adds 1000 cm at speed 10000 (mm/s);
    // at +4 s, 500 ms of each entry make 5 + 10 = 15 m, giving 4500 cm and speed 15000.
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 4500);
    addEntry(lap, {.start = 0, .end = 3500, .distance = 35, .watt = 200, .rpm = 90});
    addEntry(lap, {.start = 3500, .end = 4500, .distance = 20, .watt = 200, .rpm = 90});
    StreamRun run(std::move(ride));

    struct Row {
        std::int64_t second;
        std::uint32_t distance;
        std::uint16_t speed;
        std::uint16_t power;
    };
    // The ride-start record, then 10 m a second; at +4 s the carried 5 m and half of 20 m.
    const std::vector<Row> expected = {{0, 0, kNoU16, kNoU16},
                                       {1, 1000, 10000, 200},
                                       {2, 2000, 10000, 200},
                                       {3, 3000, 10000, 200},
                                       {4, 4500, 15000, 200}};
    ASSERT_EQ(run.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TFITRecordMesg& r = *run.records[i];
        EXPECT_EQ(run.second(i), expected[i].second);
        EXPECT_EQ(r.distance.value(), expected[i].distance);
        EXPECT_EQ(r.speed.value(), expected[i].speed);
        EXPECT_EQ(r.power.value(), expected[i].power);
        // With start elevation "0" every record shows (0 + 500) × 5 = 2500 in FIT's altitude
        // scale.
        EXPECT_EQ(r.altitude.value(), 2500);
    }
    // The ride-start record carries distance 0 but no sensor values.
    EXPECT_EQ(run.records[0]->cadence.value(), kNoU8);
    EXPECT_EQ(run.records[1]->cadence.value(), 90);
    // 10 m of the last entry are still carried.
    EXPECT_DOUBLE_EQ(run.stream->distanceSum, 45.0);
    // The 15 m/s of the +4 s record is the top speed of both ride and lap.
    EXPECT_DOUBLE_EQ(run.stream->rideMaxSpeed, 15.0);
    EXPECT_DOUBLE_EQ(run.stream->lapMaxSpeed, 15.0);
}

// Entries ending at 1.3 s and 1.7 s never fill a second alone, so their values reach the 2 s
// record only mixed with the entry that completes it.
TEST(FitRecordStream, ShortEntriesInsideOneSecondMixByTimeShare) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 2700);
    addEntry(lap, {.start = 0, .end = 1000, .distance = 0, .watt = 100, .bpm = 100});
    addEntry(lap, {.start = 1000, .end = 1300, .distance = 0, .watt = 200, .bpm = 110});
    addEntry(lap, {.start = 1300, .end = 1700, .distance = 0, .watt = 300, .bpm = 120});
    addEntry(lap, {.start = 1700, .end = 2700, .distance = 0, .watt = 400, .bpm = 150});
    StreamRun run(std::move(ride));

    // The ride ends at 2.7 s, so records exist for 0, 1 and 2 s only; the last 700 ms make none.
    ASSERT_EQ(run.records.size(), 3u);
    // The first second is one entry alone, so its value passes unmixed.
    EXPECT_EQ(run.records[1]->power.value(), 100);
    // Carry of 700 ms: power round((200 x 300 + 300 x 400) / 700) = 257, heart rate
    // round((110 x 300 + 120 x 400) / 700) = 116; mixed 0.7 / 0.3 with the last entry.
    EXPECT_EQ(run.records[2]->power.value(), 300);      // 257 x 0.7 + 400 x 0.3 = 299.9
    EXPECT_EQ(run.records[2]->heartRate.value(), 126);  // 116 x 0.7 + 150 x 0.3 = 126.2
}

TEST(FitRecordStream, DistanceIsKeptWholeAcrossUnevenEntries) {
    // A fixed seed keeps the 20 rounds the same on every run; each has 60 entries of 150 to 3149
    // ms and 0 to 39.99 m.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto ride = makeRide("ROWER");  // neither bike nor run: no plausibility drop, no climb
        // The lap's duration is set to the final end once that is known.
        TLap& lap = addLap(*ride, 0, 0);
        std::int32_t t = 0;
        double total = 0;
        for (int i = 0; i < 60; ++i) {
            const std::int32_t length = 150 + static_cast<std::int32_t>(random() % 3000);
            const double metres = static_cast<double>(random() % 4000) / 100.0;
            addEntry(lap, {.start = t, .end = t + length, .distance = metres, .watt = 150});
            t += length;
            total += metres;
        }
        // End on a whole second so that nothing is left in the carry.
        const std::int32_t end = (t / 1000 + 1) * 1000;
        // The padding entry lasts 1 to 1000 ms, since (t / 1000 + 1) × 1000 always lies past t: t
        // = 61234 gives 62000.
        addEntry(lap, {.start = t, .end = end, .distance = 1, .watt = 150});
        total += 1;
        lap.durationBrutto = end;
        StreamRun run(std::move(ride));

        // One record per whole second from 0 to the end, each at exactly its second.
        ASSERT_EQ(run.records.size(), static_cast<std::size_t>(end / 1000 + 1));
        for (std::size_t i = 0; i < run.records.size(); ++i)
            ASSERT_EQ(run.second(i), static_cast<std::int64_t>(i));
        EXPECT_NEAR(run.stream->distanceSum, total, 1e-6);
        // Distances are written in whole centimetres, so the last record may differ from the exact
        // sum by half a centimetre.
        EXPECT_NEAR(run.records.back()->distance.value(), total * 100, 0.5);
    }
}

// ---- Pauses, markers, targets ------------------------------------------------------

TEST(FitRecordStream, PauseRecordsKeepHeartRateOnlyAndResetThePreviousSpeed) {
    // Captures the log so the speed correction's message can be checked.
    testsupport::LogCapture log;
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 5000);
    addEntry(lap, {.start = 0, .end = 2000, .distance = 20, .watt = 150, .rpm = 80, .bpm = 120});
    addEntry(lap,
             {.start = 2000, .end = 4000, .distance = 0, .watt = 100, .rpm = 50, .bpm = 110, .pause = true});
    addEntry(lap, {.start = 4000, .end = 5000, .distance = 20, .watt = 200, .rpm = 90, .bpm = 130});
    StreamRun run(std::move(ride));

    // Seconds 0 to 5; records 3 and 4 cover the pause from 2 to 4 s.
    ASSERT_EQ(run.records.size(), 6u);
    for (std::size_t i : {3u, 4u}) {
        SCOPED_TRACE(i);
        // The pause entry's heart rate stays, power, cadence and speed are invalid, and the
        // distance stays at the 20 m reached before the pause.
        EXPECT_EQ(run.records[i]->heartRate.value(), 110);
        EXPECT_EQ(run.records[i]->power.value(), kNoU16);
        EXPECT_EQ(run.records[i]->cadence.value(), kNoU8);
        EXPECT_EQ(run.records[i]->speed.value(), kNoU16);
        EXPECT_EQ(run.records[i]->distance.value(), 2000u);
    }
    // 20 m in the first second after the pause: judged against a standstill.
    EXPECT_EQ(run.records[5]->speed.value(), 0);
    // The correction changes the speed only: the 20 m still count, 2000 + 2000 = 4000 cm.
    EXPECT_EQ(run.records[5]->distance.value(), 4000u);
    EXPECT_EQ(run.records[5]->power.value(), 200);
    EXPECT_TRUE(log.contains("SpeedFix(7): false 20/40/0/20 1000 0.02/0"));
}

// A 500 ms entry between two pause entries and a null slot are expected to be gone from the lap's
// list once the stream has run: six slots become four.
TEST(FitRecordStream, PauseCleanUpRemovesLoneEntriesAndEmptySlots) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 5000);
    addEntry(lap, {.start = 0, .end = 1000, .distance = 10, .watt = 100});
    addEntry(lap, {.start = 1000, .end = 2000, .distance = 0, .pause = true});
    TTrainingValue& lone =
        addEntry(lap, {.start = 2000, .end = 2500, .distance = 5, .watt = 300, .bpm = 170});
    addEntry(lap, {.start = 2500, .end = 4000, .distance = 0, .pause = true});
    lap.trainingValueList->add(nullptr);
    addEntry(lap, {.start = 4000, .end = 5000, .distance = 10, .watt = 100});
    const TTrainingValue* loneAddress = &lone;
    StreamRun run(std::move(ride));

    const TTrainingValueList& list = *run.ride->lapList->items(0)->trainingValueList;
    ASSERT_EQ(list.count(), 4);
    for (const TTrainingValue* v : list) {
        EXPECT_NE(v, nullptr);
        EXPECT_NE(v, loneAddress);
    }
    // Its time went to the pause: no record carries its heart rate or power.
    ASSERT_EQ(run.records.size(), 6u);
    for (const TFITRecordMesg* r : run.records) {
        EXPECT_NE(r->heartRate.value(), 170);
        EXPECT_NE(r->power.value(), 300);
    }
}

// Zero-length marker entries and target entries make no record and lend no value: the target's 500
// m and 222 W and the PauseEnd's 180 bpm appear nowhere.
TEST(FitRecordStream, MarkersAndTargetsMakeNoRecords) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 5000);
    addEntry(lap, {.start = 0, .end = 0, .distance = 500, .watt = 222, .target = true, .reason = "Target"});
    addEntry(lap, {.start = 0, .end = 2000, .distance = 20, .watt = 100});
    addEntry(lap, {.start = 2000, .end = 2000, .pause = true, .reason = "PauseStart"});
    addEntry(lap, {.start = 2000, .end = 3000, .distance = 0, .bpm = 99, .pause = true});
    addEntry(lap, {.start = 3000, .end = 3000, .bpm = 180, .reason = "PauseEnd"});
    addEntry(lap, {.start = 3000, .end = 5000, .distance = 20, .watt = 100});
    StreamRun run(std::move(ride));

    // Still one record a second, from 0 to 5 s.
    ASSERT_EQ(run.records.size(), 6u);
    for (std::size_t i = 0; i < run.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.second(i), static_cast<std::int64_t>(i));
        EXPECT_NE(run.records[i]->power.value(), 222);
        EXPECT_NE(run.records[i]->heartRate.value(), 180);
    }
    // Record 3 covers 2 to 3 s, the pause entry's second, so it takes that entry's 99 bpm.
    EXPECT_EQ(run.records[3]->heartRate.value(), 99);
    // Only the two riding entries count, 20 m + 20 m; the target's 500 m is not added.
    EXPECT_EQ(run.records[5]->distance.value(), 4000u);
}

// The first lap lasts 3 s but its only entry ends at 2.5 s; that entry is expected to fill the gap
// up to where the next lap's data starts.
TEST(FitRecordStream, LastEntryOfALapReachesTheNextLapsData) {
    struct Case {
        const char* name;
        bool target;             // the next lap begins with a target entry
        std::int32_t targetEnd;  // its end, or 0 when never set
    };
    // Whether the second lap opens with a target ending at 3000, one ending at 0, or no target,
    // the first lap's entry is expected to stretch to 3 s.
    for (const Case c : {Case{"target, end set", true, 3000}, Case{"target, end not set", true, 0},
                         Case{"no target", false, 0}}) {
        SCOPED_TRACE(c.name);
        auto ride = makeRide();
        TLap& first = addLap(*ride, 0, 3000);
        addEntry(first, {.start = 0, .end = 2500, .distance = 30, .watt = 100, .bpm = 120});
        TLap& second = addLap(*ride, 3000, 1000);
        if (c.target) {
            addEntry(second,
                     {.start = 3000, .end = c.targetEnd, .watt = 250, .target = true, .reason = "Target"});
        }
        addEntry(second, {.start = 3000, .end = 4000, .distance = 10, .watt = 100, .bpm = 150});
        StreamRun run(std::move(ride));

        // The first lap's last entry covers the gap up to 3 s; the next lap's
        // entry keeps its own second.
        ASSERT_EQ(run.records.size(), 5u);
        // 30 m spread over 3 s give 1000 cm a second, then the second lap's 10 m fill its own
        // second.
        const std::vector<std::uint32_t> distances = {0, 1000, 2000, 3000, 4000};
        for (std::size_t i = 0; i < distances.size(); ++i)
            EXPECT_EQ(run.records[i]->distance.value(), distances[i]);
        EXPECT_EQ(run.records[3]->heartRate.value(), 120);
        EXPECT_EQ(run.records[4]->heartRate.value(), 150);
    }
}

// ---- Speed plausibility -------------------------------------------------------------

TEST(FitRecordStream, SpeedCorrections) {
    // The first second sets the previous speed that the second one is judged against.
    struct Case {
        const char* name;
        double firstMetres;   // one second
        double secondMetres;  // the next second
        std::uint16_t secondSpeed;
        const char* logged;  // empty: no correction
    };
    // The cases bound the rule: after 6 m/s, 12 m/s (exactly twice) stands while 16 m/s is
    // replaced by the previous 6; 10 then 16 stands; from a standstill 15 m/s stands while 20 m/s
    // becomes 0.
    const std::vector<Case> cases = {
        {"standstill then 20 m/s", 0, 20, 0, "SpeedFix(7): "},
        {"6 then 16 m/s", 6, 16, 6000, "SpeedFix(8): "},
        {"6 then 12 m/s", 6, 12, 12000, ""},
        {"10 then 16 m/s", 10, 16, 16000, ""},
        {"standstill then 15 m/s", 0, 15, 15000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        auto ride = makeRide();
        TLap& lap = addLap(*ride, 0, 2000);
        addEntry(lap, {.start = 0, .end = 1000, .distance = c.firstMetres, .watt = 100});
        addEntry(lap, {.start = 1000, .end = 2000, .distance = c.secondMetres, .watt = 100});
        StreamRun run(std::move(ride));
        // The ride ends at 2 s: records at 0, 1 and 2 s.
        ASSERT_EQ(run.records.size(), 3u);
        EXPECT_EQ(run.records[2]->speed.value(), c.secondSpeed);
        // The distance keeps what was ridden.
        EXPECT_EQ(run.records[2]->distance.value(),
                  core::roundHalfEven((c.firstMetres + c.secondMetres) * 100));
        const std::string text = log.text();
        // An empty logged text means no SpeedFix message may appear at all.
        if (*c.logged)
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("SpeedFix"), std::string::npos) << text;
    }
}

// After two seconds at 10 m/s, a 300 ms bike entry of 1.5 m is 5 m/s, below two thirds of 10
// (6.67), and one of 7 m is 23.3 m/s, above twice 10; both are expected to be dropped.
TEST(FitRecordStream, ShortBikeEntryFarFromThePreviousSpeedIsDropped) {
    struct Case {
        const char* sport;
        double shortMetres;  // in 300 ms after two seconds at 10 m/s
        std::uint32_t distanceAt3;
    };
    // Kept: the 300 ms are carried and the next second gets x + 7 m. Dropped: the
    // next entry covers its time, 10 m over 1.3 s.
    const std::vector<Case> cases = {
        {"BIKE", 3, 3000},     // 10 m/s: kept
        {"BIKE", 1.5, 2769},   // 5 m/s: below two thirds, dropped
        {"BIKE", 7, 2769},     // 23 m/s: more than twice, dropped
        {"ROWER", 1.5, 2850},  // only bike rides are checked
    };
    // Dropped: 20 m + 10 × 1000 / 1300 = 27.69 m, 2769 cm; kept on a rower: 20 + 1.5 + 7 = 28.5 m,
    // 2850 cm.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sport) + " " + std::to_string(c.shortMetres));
        auto ride = makeRide(c.sport);
        TLap& lap = addLap(*ride, 0, 3300);
        addEntry(lap, {.start = 0, .end = 1000, .distance = 10, .watt = 100});
        addEntry(lap, {.start = 1000, .end = 2000, .distance = 10, .watt = 100});
        addEntry(lap, {.start = 2000, .end = 2300, .distance = c.shortMetres, .watt = 100});
        addEntry(lap, {.start = 2300, .end = 3300, .distance = 10, .watt = 100});
        StreamRun run(std::move(ride));
        // The ride ends at 3.3 s: records at 0 to 3 s.
        ASSERT_EQ(run.records.size(), 4u);
        EXPECT_EQ(run.records[3]->distance.value(), c.distanceAt3);
    }
}

// A ride read back from its file holds -1 where an entry had no distance (0 m
// when recorded); such an entry covers no distance, as the recorded one.
TEST(FitRecordStream, EntriesWithoutADistanceCoverNone) {
    // An entry with distance -1 or 0 covers no metres and shows speed 0, but its power is still
    // written.
    for (const double none : {-1.0, 0.0}) {
        SCOPED_TRACE(none);
        auto ride = makeRide();
        TLap& lap = addLap(*ride, 0, 3000);
        addEntry(lap, {.start = 0, .end = 3000, .distance = none, .watt = 100});
        StreamRun run(std::move(ride));
        ASSERT_EQ(run.records.size(), 4u);
        for (std::size_t i = 1; i < run.records.size(); ++i) {
            EXPECT_EQ(run.records[i]->distance.value(), 0u);
            EXPECT_EQ(run.records[i]->speed.value(), 0);
            EXPECT_EQ(run.records[i]->power.value(), 100);
        }
    }

    struct Case {
        const char* name;
        std::int32_t split;  // end of the entry before the one without a distance
    };
    // Split on or inside a second, an entry without distance between two 20 m entries must neither
    // lower the distance nor subtract its -1.
    for (const Case c : {Case{"on a whole second", 2000}, Case{"inside a second", 2400}}) {
        SCOPED_TRACE(c.name);
        auto ride = makeRide("ROWER");  // no plausibility drop
        TLap& lap = addLap(*ride, 0, 6000);
        addEntry(lap, {.start = 0, .end = c.split, .distance = 20, .watt = 150});
        addEntry(lap, {.start = c.split, .end = 4000, .distance = -1, .watt = 150});
        addEntry(lap, {.start = 4000, .end = 6000, .distance = 20, .watt = 150});
        StreamRun run(std::move(ride));

        // The ride ends at 6 s: seven records.
        ASSERT_EQ(run.records.size(), 7u);
        for (std::size_t i = 1; i < run.records.size(); ++i)
            EXPECT_GE(run.records[i]->distance.value(), run.records[i - 1]->distance.value()) << i;
        // By 4 s the first entry's 20 m are fully written even when it ends at 2.4 s, its carried
        // 400 ms being completed by the entry without distance.
        EXPECT_EQ(run.records[4]->distance.value(), 2000u);
        EXPECT_EQ(run.records[6]->distance.value(), 4000u);
        // Only the two 20 m entries count; the -1 is never added.
        EXPECT_DOUBLE_EQ(run.stream->distanceSum, 40.0);
    }
}

// ---- Values --------------------------------------------------------------------------

TEST(FitRecordStream, BalanceByteIsTheRightPedalShare) {
    // The expected byte is 128 plus the right share in per cent: 100 half per cent is 50 % left,
    // 128 + 50 = 178; 96 is 48 % left, 128 + 52 = 180; 120 is 60 % left, 128 + 40 = 168; -1 and 0
    // give the invalid 0xFF.
    struct Case {
        std::int32_t balance;  // left share in half per cent
        std::uint8_t field;
    };
    for (const Case c : {Case{100, 178}, Case{96, 180}, Case{120, 168}, Case{-1, kNoU8}, Case{0, kNoU8}}) {
        SCOPED_TRACE(c.balance);
        auto ride = makeRide();
        TLap& lap = addLap(*ride, 0, 1000);
        addEntry(lap, {.start = 0, .end = 1000, .distance = 5, .watt = 200, .balance = c.balance});
        StreamRun run(std::move(ride));
        ASSERT_EQ(run.records.size(), 2u);
        EXPECT_EQ(run.records[1]->leftRightBalance.value(), c.field);
    }
}

// The core value goes to core in every case, and to totalHemoglobinConc as well only in a ride
// with no SmO2 in any entry.
TEST(FitRecordStream, CoreIsCopiedToTotalHemoglobinOnlyWithoutMuscleOxygen) {
    struct Case {
        const char* name;
        std::int32_t smo2OfLastEntry;
        std::uint16_t totalHemoglobin;
        std::uint16_t saturated;
    };
    const std::vector<Case> cases = {{"core only", -1, 3745, kNoU16}, {"with SmO2", 655, kNoU16, kNoU16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ride = makeRide();
        TLap& lap = addLap(*ride, 0, 3000);
        addEntry(lap, {.start = 0, .end = 2000, .distance = 10, .watt = 100, .core = 3745});
        // The SmO2 of an entry after the records still marks the whole ride.
        addEntry(lap, {.start = 2000, .end = 2500, .distance = 1, .watt = 100, .smo2 = c.smo2OfLastEntry});
        StreamRun run(std::move(ride));
        // The lap lasts 3 s though its entries end at 2.5 s: records at 0, 1 and 2 s.
        ASSERT_EQ(run.records.size(), 3u);
        EXPECT_EQ(run.records[1]->core.value(), 3745);
        EXPECT_EQ(run.records[1]->totalHemoglobinConc.value(), c.totalHemoglobin);
        // Record 1 covers the first entry, which has no SmO2, so the saturation stays invalid in
        // both cases.
        EXPECT_EQ(run.records[1]->saturatedHemoglobinPercent.value(), c.saturated);
    }
    // One entry with both core and SmO2 655: the SmO2 fills saturatedHemoglobinPercent and the
    // core is not copied to totalHemoglobinConc.
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 1000);
    addEntry(lap, {.start = 0, .end = 1000, .distance = 5, .watt = 100, .core = 3700, .smo2 = 655});
    StreamRun run(std::move(ride));
    EXPECT_EQ(run.records[1]->saturatedHemoglobinPercent.value(), 66);  // round(65.5), halves to even
    EXPECT_EQ(run.records[1]->totalHemoglobinConc.value(), kNoU16);
}

TEST(FitRecordStream, TreadmillClimbRaisesTheAltitude) {
    // Each record gets 4 m and speed 4000; at 10 % the runner climbs 0.4 m a second, which is 2 in
    // FIT's altitude scale of 5 per metre.
    auto ride = makeRide("Run");
    TLap& lap = addLap(*ride, 0, 6000);
    // On runs `watt` holds the speed value.
    addEntry(lap, {.start = 0, .end = 1000, .distance = 4, .watt = 40, .rpm = 85, .climb = 0});
    addEntry(lap, {.start = 1000, .end = 6000, .distance = 20, .watt = 40, .rpm = 85, .climb = 10});
    // Runs pass sport 1 and sub sport 45.
    StreamRun run(std::move(ride), false, "0", 1, 45);

    // 0.4 m a second climbed from the first climbing second on.
    const std::vector<std::uint16_t> altitude = {2500, 2500, 2502, 2504, 2506, 2508, 2510};
    ASSERT_EQ(run.records.size(), altitude.size());
    for (std::size_t i = 0; i < altitude.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.records[i]->altitude.value(), altitude[i]);
        if (i == 0) continue;
        // Climb is in per cent, grade in hundredths of a per cent: 10 gives 1000; record 1 belongs
        // to the flat first entry.
        EXPECT_EQ(run.records[i]->grade.value(), i == 1 ? 0 : 1000);
        EXPECT_EQ(run.records[i]->speed.value(), 4000);
        EXPECT_EQ(run.records[i]->power.value(), kNoU16);
        EXPECT_EQ(run.records[i]->cadence.value(), 85);
    }
    // Five climbing seconds × 0.4 m = 2 m, for ride and lap alike.
    EXPECT_NEAR(run.stream->rideClimb, 2.0, 1e-9);
    EXPECT_NEAR(run.stream->lapClimb, 2.0, 1e-9);

    // 3 m/s at 10 % gains 0.3 m a second.
    auto slow = makeRide("Run");
    TLap& slowLap = addLap(*slow, 0, 10000);
    addEntry(slowLap, {.start = 0, .end = 10000, .distance = 30, .watt = 30, .climb = 10});
    StreamRun slowRun(std::move(slow), false, "0", 1, 45);
    // 10 s × 0.3 m = 3 m.
    EXPECT_NEAR(slowRun.stream->rideClimb, 3.0, 1e-9);
}

// A run's grade in a second shared by two entries mixes their climbs; a climb
// of -1 (none, as a ride file gives back one of 0 %) takes no share.
TEST(FitRecordStream, RunGradeWithACarryMixesThePresentClimbs) {
    // Each entry holds half of the second from 1 to 2 s, so grade = (0.5 × carried + 0.5 × own) ×
    // 100: 2 and 6 give 400; 4 and -1 give 200, the absent climb's half counting as nothing; -1
    // and 6 give 300; both absent give the invalid 0x7FFF, while 0 and 0 give 0.
    struct Case {
        std::int32_t carried;  // climb of the entry that ends inside the second
        std::int32_t own;      // climb of the entry that completes it
        std::int16_t grade;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{2, 6, 400}, Case{4, -1, 200}, Case{-1, 6, 300}, Case{-1, -1, 0x7FFF}}) {
        SCOPED_TRACE(std::to_string(c.carried) + " " + std::to_string(c.own));
        auto ride = makeRide("Run");
        TLap& lap = addLap(*ride, 0, 3000);
        addEntry(lap, {.start = 0, .end = 1500, .distance = 4.5, .watt = 300, .climb = c.carried});
        addEntry(lap, {.start = 1500, .end = 3000, .distance = 4.5, .watt = 300, .climb = c.own});
        StreamRun run(std::move(ride), false, "0", 1, 45);
        ASSERT_EQ(run.records.size(), 4u);
        EXPECT_EQ(run.records[2]->grade.value(), c.grade);
        // Record 3 lies wholly inside the second entry.
        EXPECT_EQ(run.records[3]->grade.value(), c.own >= 0 ? c.own * 100 : 0x7FFF);
    }
}

// Without a course each record has altitude (start elevation + 500) × 5: "12" gives 2560, "101.5"
// gives 3007.5 rounded to 3008, "-20" gives 2400; positions stay invalid.
TEST(FitRecordStream, AltitudeWithoutCourseComesFromTheStartElevation) {
    struct Case {
        const char* gpxEle;
        std::uint16_t altitude;
    };
    for (const Case c : {Case{"0", 2500}, Case{"12", 2560}, Case{"101.5", 3008}, Case{"-20", 2400}}) {
        SCOPED_TRACE(c.gpxEle);
        auto ride = makeRide();
        TLap& lap = addLap(*ride, 0, 2000);
        addEntry(lap, {.start = 0, .end = 2000, .distance = 10, .watt = 100});
        StreamRun run(std::move(ride), false, c.gpxEle);
        ASSERT_EQ(run.records.size(), 3u);
        for (const TFITRecordMesg* r : run.records) {
            EXPECT_EQ(r->altitude.value(), c.altitude);
            EXPECT_EQ(r->positionLat.value(), kNoPosition);
            EXPECT_EQ(r->positionLong.value(), kNoPosition);
        }
    }
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 2000);
    addEntry(lap, {.start = 0, .end = 2000, .distance = 10, .watt = 100});
    // A start elevation that is no number makes building the stream throw.
    EXPECT_THROW(StreamRun(std::move(ride), false, "high"), EConvertError);
}

// ---- Course ----------------------------------------------------------------------------

TEST(FitRecordStream, CoursePointsGivePositionsDistanceAndTheVirtualSubSport) {
    // Course points replace the entry's 30 m: each second takes its point's distance, so the total
    // runs 8, 17, 27 m and the speed is 8 then 9 m/s.
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 3000);
    addEntry(lap, {.start = 0, .end = 3000, .distance = 30, .watt = 200});
    addCoursePart(*ride, {{.ms = 0, .lat = "47", .lon = "8.5", .eleStr = "500"},
                          {.ms = 1000,
                           .lat = "47.0001",
                           .lon = "8.5002",
                           .eleStr = "501.5",
                           .distance = 8,
                           .power = 210,
                           .cadence = 88,
                           .heartrate = 140,
                           .balance = 100},
                          {.ms = 2000,
                           .lat = "47.0002",
                           .lon = "8.5004",
                           .eleStr = "503",
                           .distance = 9,
                           .power = 220,
                           .cadence = 89,
                           .heartrate = 141},
                          {.ms = 3000,
                           .lat = "47.0003",
                           .lon = "8.5006",
                           .eleStr = "504",
                           .distance = 10,
                           .power = 0,
                           .cadence = 90,
                           .heartrate = 142}});
    StreamRun run(std::move(ride));

    struct Row {
        double lat, lon;
        std::uint16_t altitude;
        std::uint32_t distance;
        std::uint16_t power;
        std::uint16_t speed;
        std::uint8_t heartRate;
    };
    // Altitude comes from the point's elevation: 501.5 m gives (501.5 + 500) × 5 = 5007.5, rounded
    // to 5008.
    const std::vector<Row> expected = {
        {47, 8.5, 5000, 0, kNoU16, kNoU16, kNoU8},
        {47.0001, 8.5002, 5008, 800, 210, 8000, 140},
        {47.0002, 8.5004, 5015, 1700, 220, 9000, 141},
        {47.0003, 8.5006, 5020, 2700, kNoU16, kNoU16, 142},  // a point without power writes no speed
    };
    ASSERT_EQ(run.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TFITRecordMesg& r = *run.records[i];
        EXPECT_EQ(run.second(i), static_cast<std::int64_t>(i));
        EXPECT_NEAR(r.positionLat.value(), semicircles(expected[i].lat), 1);
        EXPECT_NEAR(r.positionLong.value(), semicircles(expected[i].lon), 1);
        EXPECT_EQ(r.altitude.value(), expected[i].altitude);
        EXPECT_EQ(r.distance.value(), expected[i].distance);
        EXPECT_EQ(r.power.value(), expected[i].power);
        EXPECT_EQ(r.speed.value(), expected[i].speed);
        EXPECT_EQ(r.heartRate.value(), expected[i].heartRate);
        EXPECT_EQ(r.grade.value(), 0x7FFF);
    }
    // The point's balance of 100 gives 178, as for entries; the next point has none.
    EXPECT_EQ(run.records[1]->leftRightBalance.value(), 178);
    EXPECT_EQ(run.records[2]->leftRightBalance.value(), kNoU8);
    // A course switches the sub sport to 58 in the stream and in the file's sport message.
    EXPECT_EQ(run.stream->subSport, 58);
    EXPECT_EQ(run.file.fitSportMesg->subSport.value(), 58);
    EXPECT_TRUE(run.stream->lapHasCourseData);
    // The lap's course data is expected to run from point 1 to point 3.
    EXPECT_EQ(run.stream->lapFirstPoint.index, 1);
    EXPECT_EQ(run.stream->lapLastPoint.index, 3);
}

TEST(FitRecordStream, PositionsAreInterpolatedBetweenCoursePoints) {
    auto ride = makeRide();
    // The lap has course data: a point lies strictly inside it.
    TLap& lap = addLap(*ride, 0, 3500);
    // Two points 3 s apart, so each second takes a third of the way: 0.001° of latitude and
    // longitude, 2 m of elevation (10 altitude units) and 12 m of the 36 m (1200 cm).
    addEntry(lap, {.start = 0, .end = 3000, .distance = 30, .watt = 200});
    addCoursePart(
        *ride,
        {{.ms = 0, .lat = "10", .lon = "20", .eleStr = "100"},
         {.ms = 3000, .lat = "10.003", .lon = "19.997", .eleStr = "106", .distance = 36, .power = 200}});
    StreamRun run(std::move(ride));
    ASSERT_EQ(run.records.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(run.records[i]->positionLat.value(), semicircles(10 + 0.001 * i), 1);
        EXPECT_NEAR(run.records[i]->positionLong.value(), semicircles(20 - 0.001 * i), 1);
        EXPECT_EQ(run.records[i]->altitude.value(), 3000 + 10 * i);
        EXPECT_EQ(run.records[i]->distance.value(), 1200 * i);
    }
}

TEST(FitRecordStream, CoursePointInsideASecondIsCarriedToTheNextRecord) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 3500);
    addEntry(lap, {.start = 0, .end = 3000, .distance = 30, .watt = 200});
    addCoursePart(*ride, {{.ms = 0, .lat = "1", .lon = "1", .eleStr = "0"},
                          {.ms = 1500, .lat = "1", .lon = "1", .eleStr = "0", .distance = 15, .power = 100},
                          {.ms = 3000, .lat = "1", .lon = "1", .eleStr = "0", .distance = 15, .power = 300}});
    // Each point covers 1.5 s at 10 m/s, so every second adds 1000 cm; the 2 s power averages the
    // two halves, (100 + 300) / 2 = 200.
    StreamRun run(std::move(ride));
    // At +2 s: the carried 500 ms (5 m, 100 W) and half a second of the next point (5 m, 300 W).
    const std::vector<std::uint32_t> distances = {0, 1000, 2000, 3000};
    const std::vector<std::uint16_t> powers = {kNoU16, 100, 200, 300};
    ASSERT_EQ(run.records.size(), distances.size());
    for (std::size_t i = 0; i < distances.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.records[i]->distance.value(), distances[i]);
        EXPECT_EQ(run.records[i]->power.value(), powers[i]);
    }
}

TEST(FitRecordStream, CourseIsIgnoredWhenAskedAndARunKeepsItsSport) {
    auto makeCourseRide = [](const std::string& sport) {
        auto ride = makeRide(sport);
        TLap& lap = addLap(*ride, 0, 2500);
        addEntry(lap, {.start = 0, .end = 2000, .distance = 20, .watt = 30});
        addCoursePart(
            *ride, {{.ms = 0, .lat = "1", .lon = "2", .eleStr = "10"},
                    {.ms = 2000, .lat = "1.002", .lon = "2", .eleStr = "10", .distance = 20, .power = 30}});
        return ride;
    };
    // With the route ignored the sub sport stays 6, no position is written and the power comes
    // from the entry.
    StreamRun ignored(makeCourseRide("BIKE"), true);
    EXPECT_EQ(ignored.stream->subSport, 6);
    EXPECT_FALSE(ignored.stream->lapHasCourseData);
    ASSERT_EQ(ignored.records.size(), 3u);
    EXPECT_EQ(ignored.records[1]->positionLat.value(), kNoPosition);
    EXPECT_EQ(ignored.records[1]->power.value(), 30);

    // A run keeps sport 1 and sub sport 45 with a course, writes positions and gets speed 10000
    // from 20 m over 2 s.
    StreamRun run(makeCourseRide("Run"), false, "0", 1, 45);
    EXPECT_EQ(run.stream->sport, 1);
    EXPECT_EQ(run.stream->subSport, 45);
    ASSERT_EQ(run.records.size(), 3u);
    EXPECT_NE(run.records[1]->positionLat.value(), kNoPosition);
    EXPECT_EQ(run.records[1]->power.value(), kNoU16);  // runs write only the speed
    EXPECT_EQ(run.records[1]->speed.value(), 10000);
}

TEST(FitRecordStream, CoursePointsWithEqualTimesAddNoDistance) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 3000);
    addEntry(lap, {.start = 0, .end = 3000, .distance = 30, .watt = 200});
    // Point 1 has the time of the part's first point: a zero interval.
    addCoursePart(*ride, {{.ms = 1000, .lat = "1", .lon = "1", .eleStr = "0"},
                          {.ms = 1000, .lat = "1", .lon = "1", .eleStr = "0", .distance = 50, .power = 100},
                          {.ms = 3000, .lat = "1", .lon = "1", .eleStr = "0", .distance = 20, .power = 100}});
    // Point 1's 50 m fall in a zero interval and never count; point 2's 20 m over 2 s give 10 m a
    // second from 1 s on, while the first second keeps distance 0.
    StreamRun run(std::move(ride));
    const std::vector<std::uint32_t> distances = {0, 0, 1000, 2000};
    ASSERT_EQ(run.records.size(), distances.size());
    for (std::size_t i = 0; i < distances.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.records[i]->distance.value(), distances[i]);
        if (i > 0) {
            // Every record after the first still carries a speed.
            EXPECT_NE(run.records[i]->speed.value(), kNoU16);
        }
    }
}

// A latitude text that is no number makes building the stream throw EConvertError.
TEST(FitRecordStream, BadCourseTextRaises) {
    auto ride = makeRide();
    TLap& lap = addLap(*ride, 0, 2000);
    addEntry(lap, {.start = 0, .end = 2000, .distance = 20, .watt = 100});
    addCoursePart(*ride, {{.ms = 0, .lat = "1", .lon = "2", .eleStr = "10"},
                          {.ms = 1000, .lat = "north", .lon = "2", .eleStr = "10", .distance = 10}});
    EXPECT_THROW(StreamRun(std::move(ride)), EConvertError);
}

}  // namespace
