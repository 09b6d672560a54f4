/*
 * Checks how a TTraining summarises its entries: the four-number lists that the getMinMax getters
 * derive for heart rate, power, cadence, core temperature, muscle oxygen, balance, grade and heat
 * strain, plus the date line from getDateInfo and the device line from getDeviceInfo. Rides are
 * built with the ridetest helpers newRide, addLap and addEntry. rideWith spreads values over two
 * laps, so a result covering every value needs entries from both laps. checkScaling runs a table
 * of cases, each on a fresh ride, and compares the getter's list with the expected numbers,
 * tagging any failure with the case name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "ride/Training.h"
#include "sensors/Device.h"
#include "tests/ride/RideEntries.h"

namespace {

using ridetest::addEntry;
using ridetest::addLap;
using ridetest::Entry;
using ridetest::newRide;

// Turns a TIntegerList into a plain vector so that EXPECT_EQ compares the whole list at once and
// prints it on failure. A null list becomes an empty vector.
std::vector<std::int64_t> valuesOf(const std::unique_ptr<TIntegerList>& list) {
    std::vector<std::int64_t> out;
    if (!list) return out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->getValue(i));
    return out;
}

// A ride whose entries, spread over two laps, carry `values` in the field `set` writes.
std::unique_ptr<TTraining> rideWith(const std::vector<std::int32_t>& values,
                                    const std::function<void(Entry&, std::int32_t)>& set) {
    // newRide already holds the first lap, which is read back at index 0. addLap adds a second lap
    // starting at 60000 ms.
    auto ride = newRide();
    TLap* second = addLap(*ride, 60000);
    TLap* first = ride->lapList->items(0);
    std::int32_t ms = 1000;
    // Entries alternate between the laps, each 1000 ms long. With three values, entries at 1000
    // and 3000 go to the first lap and the entry at 2000 goes to the second.
    for (std::size_t i = 0; i < values.size(); ++i) {
        Entry e{.ms = ms, .end = ms + 1000};
        set(e, values[i]);
        addEntry(i % 2 == 0 ? *first : *second, e);
        ms += 1000;
    }
    return ride;
}

// Inclusive at both ends: range(150, 196) yields 47 values. If from is greater than to, the result
// is empty.
std::vector<std::int32_t> range(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> out;
    for (std::int32_t v = from; v <= to; ++v) out.push_back(v);
    return out;
}

// One table row: a label used in failure messages, the values fed through the setter, and the list
// the getter is expected to return.
struct ScaleCase {
    const char* name;
    std::vector<std::int32_t> values;
    std::vector<std::int64_t> expected;
};

// get is a pointer to a const member getter, called on each fresh ride through .* so one helper
// serves every axis.
void checkScaling(const std::vector<ScaleCase>& cases, const std::function<void(Entry&, std::int32_t)>& set,
                  std::unique_ptr<TIntegerList> (TTraining::*get)() const) {
    for (const ScaleCase& c : cases) {
        auto ride = rideWith(c.values, set);
        EXPECT_EQ(valuesOf((*ride.*get)()), c.expected) << c.name;
    }
}

// Heart rate: lowest values of 20 and 21 expect different lists. -1 entries are expected not to
// count. A ride without heart rate still yields four numbers, not null.
TEST(AxisScalingTest, HeartRate) {
    checkScaling(
        {
            {"95 to 172", {95, 120, 172, 140}, {80, 190, 15, 7}},
            {"lowest 20 is not above 20", {20, 100}, {0, 110, 15, 7}},
            {"lowest 21", {21, 100}, {10, 110, 10, 10}},
            {"no heart rate", {}, {0, 0, 5, 0}},
            {"-1 is no value", {-1, 150, -1}, {140, 160, 5, 4}},
        },
        [](Entry& e, std::int32_t v) { e.bpm = v; }, &TTraining::getMinMaxBPM);
}

// The helper gives each ride one 200 W target entry, the 47 samples and the extra samples. The
// sport type is set per call, so the number of values and the sport decide how many outliers are
// dropped.
TEST(AxisScalingTest, PowerOutliersAndTargets) {
    // 47 samples of 150 ... 196 W and a target entry of 200 W.
    auto ride = [](const std::vector<std::int32_t>& extra, const std::string& sport) {
        auto t = newRide();
        t->sportType = sport;
        TLap& lap = *t->currentLap;
        addEntry(lap, {.ms = 0, .watt = 200, .target = true});
        for (std::int32_t v : range(150, 196)) addEntry(lap, {.ms = 1000, .watt = v});
        for (std::int32_t v : extra) addEntry(lap, {.ms = 2000, .watt = v});
        return t;
    };
    // 51 values: the 3 smallest and the 3 largest (200, 196, 195) are left out.
    EXPECT_EQ(valuesOf(ride({10, 11, 12}, "BIKE")->getMinMaxWatt()),
              (std::vector<std::int64_t>{140, 210, 10, 7}));
    // 50 values: none are.
    EXPECT_EQ(valuesOf(ride({10, 11}, "BIKE")->getMinMaxWatt()), (std::vector<std::int64_t>{0, 210, 25, 8}));

    // A run with 16 values loses its 10 smallest and 3 largest.
    auto run = newRide();
    // The same 16 values are checked under two sport types. Their expected lists differ, so the
    // sport type is read on every call.
    run->sportType = "Run";
    addEntry(*run->currentLap, {.ms = 0, .watt = 245, .target = true});
    for (std::int32_t v : {100, 101, 102, 103, 104, 105, 106, 107, 108, 240, 250, 260, 270, 900, 901})
        addEntry(*run->currentLap, {.ms = 1000, .watt = v});
    // Left: 245, 250, 260 (the target entry is a value too); lo 245, hi 260.
    EXPECT_EQ(valuesOf(run->getMinMaxWatt()), (std::vector<std::int64_t>{230, 270, 5, 8}));
    run->sportType = "BIKE";  // 16 values on a bike: nothing left out
    EXPECT_EQ(valuesOf(run->getMinMaxWatt()), (std::vector<std::int64_t>{90, 920, 90, 9}));

    // Without target entries the axis starts at 0; a target above every sample sets the top.
    checkScaling(
        {
            {"samples only", {150, 180, 240}, {0, 250, 25, 10}},
            {"no power", {}, {0, 0, 5, 0}},
        },
        [](Entry& e, std::int32_t v) { e.watt = v; }, &TTraining::getMinMaxWatt);
    // Three samples over two laps, then a 300 W target in the current lap. Compared with the
    // "samples only" row, the expected lowest moves from 0 to 140 and the top from 250 to 310.
    auto target = rideWith({150, 180, 240}, [](Entry& e, std::int32_t v) { e.watt = v; });
    addEntry(*target->currentLap, {.ms = 0, .watt = 300, .target = true});
    EXPECT_EQ(valuesOf(target->getMinMaxWatt()), (std::vector<std::int64_t>{140, 310, 20, 8}));
    // A ramp's end power is a value of its own.
    addEntry(*target->currentLap, {.ms = 0, .watt = 300, .wattEnd = 400, .target = true});
    EXPECT_EQ(valuesOf(target->getMinMaxWatt()), (std::vector<std::int64_t>{140, 410, 30, 9}));
}

// Cadence values of 300 and more are expected to be ignored. A ride holding only such values
// expects the same list as a ride with no cadence at all.
TEST(AxisScalingTest, CadenceCoreAndMuscleOxygen) {
    const auto rpm = [](Entry& e, std::int32_t v) { e.rpm = v; };
    checkScaling(
        {
            {"60 to 95", {60, 80, 95}, {55, 105, 5, 10}},
            {"300 and more never set the top", {60, 95, 300, 420}, {55, 105, 5, 10}},
            {"only values of 300 and more", {300, 320}, {0, 0, 3, 0}},
            {"no cadence", {}, {0, 0, 3, 0}},
            {"from 0", {0, 90}, {0, 95, 10, 9}},
        },
        rpm, &TTraining::getMinMaxRPM);
    checkScaling(
        {{"37.0 to 38.2", {3700, 3650, 3820}, {3645, 3825, 20, 9}}},
        [](Entry& e, std::int32_t v) { e.core = v; }, &TTraining::getMinMaxCore);
    checkScaling(
        {
            {"grain 3 below 30", {8, 25}, {3, 30, 3, 9}},
            {"grain 5 up to 50", {12, 45}, {10, 50, 5, 8}},
        },
        [](Entry& e, std::int32_t v) { e.smo2 = v; }, &TTraining::getMinMaxSmo2);
}

// Unlike the other axes, an empty balance or grade ride expects non-zero lists ({-1, 201, 21, 9}
// and {-1, 0, 1, 1}), and negative grades are expected to be dropped.
TEST(AxisScalingTest, BalanceGradeAndHeatStrain) {
    const auto balance = [](Entry& e, std::int32_t v) { e.balance = v; };
    checkScaling(
        {
            {"48 to 53", {48, 53}, {48, 152, 11, 9}},
            {"within 90 to 110", {95, 105}, {90, 110, 2, 10}},
            {"high side wider", {95, 130}, {70, 130, 6, 10}},
            {"no balance", {}, {-1, 201, 21, 9}},
        },
        balance, &TTraining::getMinMaxBalance);

    const auto climb = [](Entry& e, std::int32_t v) { e.climb = v; };
    checkScaling(
        {
            {"0 to 0", {0, 0}, {0, 1, 1, 1}},
            {"from 0 up", {5, 40}, {0, 40, 4, 10}},
            {"downhill values are left out", {-30, 12}, {0, 12, 2, 6}},
            {"no grade", {}, {-1, 0, 1, 1}},
        },
        climb, &TTraining::getMinMaxClimb);

    // When every heat-strain value is -1, getMinMaxCoreHSI returns null, so the result is compared
    // with nullptr directly instead of through valuesOf.
    EXPECT_EQ(rideWith({-1, -1}, [](Entry& e, std::int32_t v) { e.coreHsi = v; })->getMinMaxCoreHSI(),
              nullptr);
    EXPECT_EQ(
        valuesOf(rideWith({-1, 0}, [](Entry& e, std::int32_t v) { e.coreHsi = v; })->getMinMaxCoreHSI()),
        (std::vector<std::int64_t>{-10, 90, 10, 10}));
}

// Values up to the 32-bit limit, as a damaged ride file or journal holds them:
// the axes end at the limit instead of overflowing. (The limit itself counts
// for the lowest value only where a top limit applies.)
TEST(AxisScalingTest, ValuesAtTheIntegerLimit) {
    // kTop is the largest std::int32_t. Every expected lowest and top stays within it.
    constexpr std::int32_t kTop = 2147483647;
    checkScaling(
        {{"heart rate", {kTop - 1}, {2147483630, kTop, 5, 6}}}, [](Entry& e, std::int32_t v) { e.bpm = v; },
        &TTraining::getMinMaxBPM);
    checkScaling(
        {{"power", {kTop}, {0, kTop, 250, 8589934}}}, [](Entry& e, std::int32_t v) { e.watt = v; },
        &TTraining::getMinMaxWatt);
    checkScaling(
        {{"core temperature", {kTop - 1}, {2147483635, kTop, 3, 6}}},
        [](Entry& e, std::int32_t v) { e.core = v; }, &TTraining::getMinMaxCore);
    checkScaling(
        {{"balance", {kTop - 1}, {-2147483446, kTop - 1, 429496710, 9}}},
        [](Entry& e, std::int32_t v) { e.balance = v; }, &TTraining::getMinMaxBalance);
    // A grade of exactly kTop expects the same list as the two zero grades in the earlier grade
    // table.
    checkScaling(
        {{"grade", {kTop - 1}, {0, kTop - 1, 214748365, 9}}, {"grade at the limit", {kTop}, {0, 1, 1, 1}}},
        [](Entry& e, std::int32_t v) { e.climb = v; }, &TTraining::getMinMaxClimb);
}

// The 175 pause entry and the 95 target entry join 120 and 130. The expected list equals the "95
// to 172" heart-rate row, so both extra entries count.
TEST(AxisScalingTest, PauseAndTargetEntriesCount) {
    auto ride = rideWith({120, 130}, [](Entry& e, std::int32_t v) { e.bpm = v; });
    addEntry(*ride->currentLap, {.ms = 5000, .bpm = 175, .pause = true});
    addEntry(*ride->currentLap, {.ms = 5000, .bpm = 95, .target = true});
    EXPECT_EQ(valuesOf(ride->getMinMaxBPM()), (std::vector<std::int64_t>{80, 190, 15, 7}));
}

// ---- Date line ------------------------------------------------------------------------------------

TEST(DateInfoTest, DatesDurationsAndState) {
    // The expected strings use '-' between date parts and ',' before the tenth of a second in
    // durations, as these file format settings give them.
    const TFormatSettings fs = core::fileFormatSettings();
    auto ride = newRide();
    ride->started = core::encodeDateTime(2025, 3, 14, 18, 5, 0, 0);
    ride->ended = core::encodeDateTime(2025, 3, 14, 19, 10, 30, 0);
    ride->durationNetto = 3600000;
    ride->durationBrutto = 3600000;
    const std::string day = "2025-03-14 18:05:00.000-19:10:30.000 [Duration: 1:00:00,0]";
    // The last character tracks state: plain ° first, then ¹, ² and ³ as isPause, isStopped and
    // isStored are set. Earlier flags stay set, so each later check shows that the newer flag
    // decides.
    EXPECT_EQ(ride->getDateInfo(fs), day + "\u00B0");
    ride->isPause = true;
    EXPECT_EQ(ride->getDateInfo(fs), day + "\u00B9");
    ride->isStopped = true;
    EXPECT_EQ(ride->getDateInfo(fs), day + "\u00B2");
    ride->isStored = true;
    EXPECT_EQ(ride->getDateInfo(fs), day + "\u00B3");

    // With pauses: net and gross; across midnight: both dates.
    ride->ended = core::encodeDateTime(2025, 3, 15, 0, 20, 0, 0);
    // 1234500 ms prints as 20:34,5 and 3900000 ms as 1:05:00,0. When the two durations differ,
    // both are shown, net first. Equal durations earlier printed once.
    ride->durationNetto = 1234500;
    ride->durationBrutto = 3900000;
    EXPECT_EQ(ride->getDateInfo(fs),
              "2025-03-14 18:05:00.000-2025-03-15 00:20:00.000 [Duration: 20:34,5/1:05:00,0]\u00B3");

    // Not yet started or ended.
    auto fresh = newRide();
    // With no start or end, the date part is empty and the line begins with the space before the
    // duration.
    EXPECT_EQ(fresh->getDateInfo(fs), " [Duration: 00:00,0]\u00B0");
    fresh->started = core::encodeDateTime(2025, 3, 14, 18, 5, 0, 0);
    EXPECT_EQ(fresh->getDateInfo(fs), "2025-03-14 18:05:00.000 [Duration: 00:00,0]\u00B0");
}

// ---- Device line ------------------------------------------------------------------------------------

TEST(DeviceInfoTest, DescriptionsOrIdentifiers) {
    TDeviceList devices;
    // Three devices of different types, each found by its identifier and described by its name.
    devices.add(new TDevice(TDeviceType::TRAINER, "AA:BB:CC:01", "Smart Trainer 3"));
    devices.add(new TDevice(TDeviceType::HEARTBEAT, "AA:BB:CC:02", "Chest Strap"));
    devices.add(new TDevice(TDeviceType::POWER, "AA:BB:CC:03", "Crank Power"));

    auto ride = newRide();
    // Clears three identifiers with one chained assignment, so only the trainer appears.
    ride->bpmDeviceID = ride->wattDeviceID = ride->rpmDeviceID = "";
    ride->trainerDeviceID = "AA:BB:CC:01";
    EXPECT_EQ(ride->getDeviceInfo(&devices), "Trainer: Smart Trainer 3");

    ride->bpmDeviceID = "AA:BB:CC:02";
    ride->wattDeviceID = "AA:BB:CC:03";
    ride->rpmDeviceID = "FF:00:11:22";  // not known: its identifier
    // Parts appear in the order BPM, Watt, RPM, Trainer, separated by " -  ". An identifier
    // without a matching device is printed as it is.
    EXPECT_EQ(ride->getDeviceInfo(&devices),
              "BPM: Chest Strap -  Watt: Crank Power -  RPM: FF:00:11:22 -  Trainer: Smart Trainer 3");

    // A known identifier of another kind is not taken.
    ride->bpmDeviceID = "AA:BB:CC:03";
    ride->wattDeviceID = ride->rpmDeviceID = ride->trainerDeviceID = "";
    // The power meter's identifier used as the heart-rate device prints as the bare identifier,
    // because the device's type must match.
    EXPECT_EQ(ride->getDeviceInfo(&devices), "BPM: AA:BB:CC:03");

    TDeviceList empty;
    EXPECT_EQ(ride->getDeviceInfo(&empty), "");
    // Even with bpmDeviceID set, an empty list and a null list both give an empty line, so not
    // even the identifier is printed.
    EXPECT_EQ(ride->getDeviceInfo(nullptr), "");
}

}  // namespace
