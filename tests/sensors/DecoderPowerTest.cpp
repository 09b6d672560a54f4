/*
 * Checks TBluetoothLEPowerDecoder and the TBluetoothLEPower set-up. Most tests build a fresh
 * decoder, pick a machine kind with configure, and feed raw Cycling Power, CSC or Fitness Machine
 * notifications with TDateTime times. They compare the decoded watts, cadence, heart rate,
 * balance, distance or speed. Sequence tests share one decoder across steps because cadence, stop
 * detection and speed depend on the previous notification. In the tables -1 marks a rejected,
 * truncated or not yet computable value and -2 a field the notification does not carry. A fixture
 * runs GetServiceAndCharacteristics on a scripted FakeCentral with a global write queue installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BleTestSupport.h"
#include "core/StringUtils.h"
#include "sensors/BluetoothLEPower.h"

using namespace bletest;

namespace {

// Times are TDateTime days, so kMs is one millisecond as a fraction of a day and kT0 + 1000 * kMs
// is one second after kT0.
constexpr double kMs = 1.0 / 86400000.0;
constexpr double kT0 = 45000.5;

// lo and hi split a value into little-endian bytes: 10000 = 0x2710 gives 0x10 then 0x27.
std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

enum class Machine { CyclingPower, Bike, Rower, Treadmill };

// resetDecoder runs first, then the kind flags are set. Only CyclingPower leaves the fitness
// machine path off, and Bike is a fitness machine that is neither rower nor run.
void configure(TBluetoothLEPowerDecoder& d, Machine m) {
    d.resetDecoder();
    d.useFitnessMachine = m != Machine::CyclingPower;
    d.isRower = m == Machine::Rower;
    d.isRun = m == Machine::Treadmill;
}

// ---------------------------------------------------------------- stateless decoders

struct ValueCase {
    const char* name;
    Machine machine;
    ble::Bytes data;
    int expected;
};

// Cycling Power puts power at offset 2; 0x2EE0 = 12000 W is rejected while 10000 passes. For bike
// data, flags 0x0044 put speed at 2 (More Data clear), cadence at 4 and power at 6, giving 0x00FA
// = 250. With More Data (bit 0) set the speed is left out and power moves to 2. Rower flags 0x0025
// skip the stroke fields and put a 3-byte distance before power. A pace of 0xFFFF voids the power.
TEST(PowerDecoder, WattTable) {
    const std::vector<ValueCase> cases = {
        {"CP 200 W", Machine::CyclingPower, {0x00, 0x00, 0xC8, 0x00}, 200},
        {"CP 10000 W", Machine::CyclingPower, {0x00, 0x00, lo(10000), hi(10000)}, 10000},
        {"CP 12000 W", Machine::CyclingPower, {0x00, 0x00, 0xE0, 0x2E}, -1},
        {"CP with balance and crank",
         Machine::CyclingPower,
         {0x21, 0x00, 0xC8, 0x00, 0x64, 0x64, 0x00, 0x00, 0x04},
         200},
        {"CP truncated", Machine::CyclingPower, {0x00, 0x00, 0xC8}, -1},
        {"CP empty", Machine::CyclingPower, {}, -1},
        {"bike cadence and power", Machine::Bike, {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00}, 250},
        {"bike More Data: power at 2", Machine::Bike, {0x41, 0x00, 0x2C, 0x01}, 300},
        {"bike many fields: power at 11",
         Machine::Bike,
         {0xF4, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, lo(321), hi(321), 0, 0},
         321},
        {"bike without power", Machine::Bike, {0x04, 0x00, 0x10, 0x0E, 0xB4, 0x00}, -2},
        {"bike 12000 W", Machine::Bike, {0x40, 0x00, 0x00, 0x00, 0xE0, 0x2E}, -1},
        {"bike power truncated", Machine::Bike, {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA}, -1},
        {"bike flags truncated", Machine::Bike, {0x44}, -1},
        {"rower More Data, distance, power", Machine::Rower, {0x25, 0x00, 0x64, 0x00, 0x00, 0x96, 0x00}, 150},
        {"rower pace FF FF", Machine::Rower, {0x2C, 0x00, 40, 3, 0, 100, 0, 0, 0xFF, 0xFF, 0x96, 0x00}, -1},
        {"rower pace and power",
         Machine::Rower,
         {0x2C, 0x00, 40, 3, 0, 100, 0, 0, 0x78, 0x00, 0x96, 0x00},
         150},
        {"rower without power", Machine::Rower, {0x0C, 0x00, 40, 3, 0, 100, 0, 0, 0x78, 0x00}, -2},
        {"rower power truncated", Machine::Rower, {0x25, 0x00, 0x64, 0x00, 0x00, 0x96}, -1},
    };
    // A fresh decoder per case, since these values depend on one notification only.
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, c.machine);
        EXPECT_EQ(d.getWatt(kT0, c.data), c.expected) << c.name;
    }
}

// Bike cadence arrives in half rpm and rower stroke rate in half strokes per minute, both halved
// with ties to even. So 181 gives 90, 183 gives 92, 45 gives 22 and 47 gives 24. A raw 0xFFFF bike
// cadence is past the 10000 limit and gives -1.
TEST(PowerDecoder, MachineCadenceTable) {
    const std::vector<ValueCase> cases = {
        {"bike raw 180", Machine::Bike, {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00}, 90},
        {"bike raw 181 halves to even", Machine::Bike, {0x04, 0x00, 0x10, 0x0E, 0xB5, 0x00}, 90},
        {"bike raw 183 halves to even", Machine::Bike, {0x04, 0x00, 0x10, 0x0E, 0xB7, 0x00}, 92},
        {"bike More Data: cadence at 2", Machine::Bike, {0x05, 0x00, 0xA0, 0x00}, 80},
        {"bike above 10000", Machine::Bike, {0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF}, -1},
        {"bike without cadence", Machine::Bike, {0x40, 0x00, 0x10, 0x0E, 0xFA, 0x00}, -2},
        {"bike cadence truncated", Machine::Bike, {0x04, 0x00, 0x10, 0x0E, 0xB4}, -1},
        {"rower stroke rate 45 halves to even", Machine::Rower, {0x00, 0x00, 45, 3, 0}, 22},
        {"rower stroke rate 47", Machine::Rower, {0x00, 0x00, 47, 3, 0}, 24},
        {"rower pace FF FF", Machine::Rower, {0x2C, 0x00, 40, 3, 0, 100, 0, 0, 0xFF, 0xFF, 0x96, 0x00}, -1},
        {"rower More Data: no stroke rate", Machine::Rower, {0x25, 0x00, 0x64, 0x00, 0x00, 0x96, 0x00}, -2},
        {"rower stroke rate truncated", Machine::Rower, {0x00, 0x00}, -1},
        {"rower pace truncated", Machine::Rower, {0x08, 0x00, 40, 3, 0, 0x78}, -1},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, c.machine);
        // false leaves the crank-measurement path unforced.
        EXPECT_EQ(d.getRPM(kT0, c.data, false), c.expected) << c.name;
    }
}

// Bit 9 of the bike flags (0x0200) adds a heart rate byte after the other fields, at offset 8
// here; 250 passes and 251 gives -1. Cycling Power and treadmill data give -2 through getBPM, the
// treadmill having its own getBPMForTreadmill.
TEST(PowerDecoder, MachineHeartRateTable) {
    const std::vector<ValueCase> cases = {
        {"bike heart rate at 8", Machine::Bike, {0x44, 0x02, 0, 0, 0xB4, 0, 0xFA, 0, 130}, 130},
        {"bike heart rate 251", Machine::Bike, {0x00, 0x02, 0, 0, 251}, -1},
        {"bike heart rate 250", Machine::Bike, {0x00, 0x02, 0, 0, 250}, 250},
        {"bike without heart rate", Machine::Bike, {0x44, 0x00, 0, 0, 0xB4, 0, 0xFA, 0}, -2},
        {"bike heart rate truncated", Machine::Bike, {0x44, 0x02, 0, 0, 0xB4, 0, 0xFA, 0}, -1},
        {"rower heart rate after stroke fields", Machine::Rower, {0x00, 0x02, 40, 3, 0, 140}, 140},
        {"rower heart rate after energy", Machine::Rower, {0x01, 0x03, 0, 0, 0, 0, 0, 141}, 141},
        {"cycling power carries none", Machine::CyclingPower, {0x00, 0x02, 0, 0, 120}, -2},
        {"treadmill data bit 8", Machine::Treadmill, {0x00, 0x01, 0xE8, 0x03, 120}, -2},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, c.machine);
        EXPECT_EQ(d.getBPM(c.data), c.expected) << c.name;
        // hasBPM follows whether the call produced a positive heart rate.
        EXPECT_EQ(d.hasBPM.load(), c.expected > 0) << c.name;
    }
}

// Inclination is a signed 16-bit value in tenths of a percent: 0xFFFB = -5 gives -0.5 and 0x007D =
// 125 gives 12.5. In the first case speed and a 3-byte distance come before it, so inclination
// sits at 7. In the fourth case speed, inclination 10, ramp and a one-byte pace come first, so
// heart rate 131 sits at 9. Here -1.0 and -1 stand for absent or truncated.
TEST(PowerDecoder, TreadmillTable) {
    struct Case {
        const char* name;
        ble::Bytes data;
        float climb;
        int bpm;
    };
    const std::vector<Case> cases = {
        {"speed, distance, inclination -0.5 %",
         {0x0C, 0x00, 0xE8, 0x03, 0, 0, 0, 0xFB, 0xFF, 0, 0},
         -0.5f,
         -1},
        {"inclination 12.5 % after More Data", {0x09, 0x00, 0x7D, 0x00, 0, 0}, 12.5f, -1},
        {"heart rate at 4", {0x00, 0x01, 0xE8, 0x03, 120}, -1.0f, 120},
        {"heart rate after inclination and pace",
         {0x28, 0x01, 0xE8, 0x03, 0x0A, 0x00, 0, 0, 7, 131},
         1.0f,
         131},
        {"neither", {0x00, 0x00, 0xE8, 0x03}, -1.0f, -1},
        {"inclination truncated", {0x08, 0x00, 0xE8, 0x03, 0xFB}, -1.0f, -1},
        {"heart rate truncated", {0x00, 0x01, 0xE8, 0x03}, -1.0f, -1},
        {"flags truncated", {0x08}, -1.0f, -1},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::Treadmill);
        EXPECT_FLOAT_EQ(d.getClimbForTreadmill(c.data), c.climb) << c.name;
        EXPECT_EQ(d.getBPMForTreadmill(c.data), c.bpm) << c.name;
    }
}

// Total distance is 24 bits: 0x10 0x27 0x01 is 0x012710 = 75536. Pace is 16 bits in seconds. It
// sits at 8 after the stroke fields and distance (0x0078 = 120), or at 6 after a one-byte average
// stroke rate (0x0088 = 136).
TEST(PowerDecoder, RowerTotalsTable) {
    struct Case {
        const char* name;
        ble::Bytes data;
        int distance;
        int pace;
    };
    const std::vector<Case> cases = {
        {"More Data, distance, power", {0x25, 0x00, 0x10, 0x27, 0x01, 0x96, 0x00}, 75536, -1},
        {"stroke, distance, pace", {0x0C, 0x00, 40, 3, 0, 0xE8, 0x03, 0x00, 0x78, 0x00}, 1000, 120},
        {"pace only after average stroke rate", {0x0A, 0x00, 40, 3, 0, 36, 0x88, 0x00}, -1, 136},
        {"neither", {0x00, 0x00, 40, 3, 0}, -1, -1},
        {"distance truncated", {0x04, 0x00, 40, 3, 0, 0xE8, 0x03}, -1, -1},
        {"empty", {}, -1, -1},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::Rower);
        EXPECT_EQ(d.getTotalDistanceForRower(c.data), c.distance) << c.name;
        EXPECT_EQ(d.getInstaneousPaceForRower(c.data), c.pace) << c.name;
    }
}

// ---------------------------------------------------------------- crank cadence of a power meter

struct TimedStep {
    double atMs;  // since kT0
    ble::Bytes data;
    int expected;
};

// Flags 0x0021 carry balance and crank data: power 200 at 2, balance at 4, crank revolutions at 5
// and crank event time in 1/1024 s at 7.
ble::Bytes cpCrank(int revolutions, int time) {
    return {0x21, 0x00, 0xC8, 0x00, 0x64, lo(revolutions), hi(revolutions), lo(time), hi(time)};
}

// Cadence is revolutions over event time. 100 at 1024 then 101 at 2048 is one revolution in
// 1024/1024 s, or 60 rpm. Across a wrap, 65535 at 64512 then 1 at 512 is 2 revolutions in 1536
// ticks, and 2 * 60 * 1024 / 1536 = 80. The first notification gives -1 because there is no
// reference yet.
TEST(PowerDecoder, CrankCadenceSequences) {
    struct Case {
        const char* name;
        bool bkool;
        bool fitnessMachine;
        std::vector<TimedStep> steps;
    };
    // Flags 0x0035 add balance (1 byte), accumulated torque (2) and wheel data (6), so crank
    // revolutions sit at 13 and crank time at 15.
    const ble::Bytes allFields = {0x35, 0x00, 0xC8, 0x00, 0x64, 0,    0,    1,   0,
                                  0,    0,    0,    0,    0x0A, 0x00, 0x00, 0x04};
    const ble::Bytes allFieldsNext = {0x35, 0x00, 0xC8, 0x00, 0x64, 0,    0,    2,   0,
                                      0,    0,    0,    0,    0x0B, 0x00, 0x00, 0x08};
    // Unchanged counters repeat the last cadence; the fifth repeat gives 0 once 3 s have passed,
    // while quick repeats keep it. In the 350 rpm case, 6 revolutions in one second is 360 rpm and
    // gives -1. The next identical notification repeats 60, and 108 at 4096 then gives 60, so the
    // dropped notification's counters became the reference. Notifications too short for the crank
    // fields change nothing, so 101 at 2048 is still compared with 100 at 1024.
    const std::vector<Case> cases = {
        {"first measurement, then 1 revolution per second",
         false,
         false,
         {{0, cpCrank(100, 1024), -1}, {1000, cpCrank(101, 2048), 60}}},
        {"both counters wrap",
         false,
         false,
         {{0, cpCrank(65534, 63488), -1}, {1000, cpCrank(65535, 64512), 60}, {2000, cpCrank(1, 512), 80}}},
        {"repeats decay to 0 after the fifth once 3 s passed",
         false,
         false,
         {{0, cpCrank(1, 1024), -1},
          {1000, cpCrank(2, 2048), 60},
          {2000, cpCrank(2, 2048), 60},
          {3000, cpCrank(2, 2048), 60},
          {4000, cpCrank(2, 2048), 60},
          {5000, cpCrank(2, 2048), 60},
          {6000, cpCrank(2, 2048), 0},
          {7000, cpCrank(2, 2048), 0},
          {8000, cpCrank(3, 3072), 60}}},
        {"fast repeats within 3 s keep the cadence",
         false,
         false,
         {{0, cpCrank(1, 1024), -1},
          {1000, cpCrank(2, 2048), 60},
          {1200, cpCrank(2, 2048), 60},
          {1400, cpCrank(2, 2048), 60},
          {1600, cpCrank(2, 2048), 60},
          {1800, cpCrank(2, 2048), 60},
          {2000, cpCrank(2, 2048), 60},
          {2200, cpCrank(2, 2048), 60}}},
        {"350 rpm is dropped and the previous cadence repeats",
         false,
         false,
         {{0, cpCrank(100, 1024), -1},
          {1000, cpCrank(101, 2048), 60},
          {2000, cpCrank(107, 3072), -1},
          {2500, cpCrank(107, 3072), 60},
          {3000, cpCrank(108, 4096), 60}}},
        {"every optional field: crank time at 15",
         false,
         false,
         {{0, allFields, -1}, {1000, allFieldsNext, 60}}},
        {"crank only: crank time at 6",
         false,
         false,
         {{0, {0x20, 0x00, 0xC8, 0x00, 5, 0, 0x00, 0x04}, -1},
          {1000, {0x20, 0x00, 0xC8, 0x00, 7, 0, 0x00, 0x08}, 120}}},
        {"manufacturer bkool: offsets 4 and 8, factor 2.4",
         true,
         false,
         {{0, {0x20, 0x00, 0xC8, 0x00, 10, 0, 0, 0, 0x00, 0x04}, -1},
          {1000, {0x20, 0x00, 0xC8, 0x00, 60, 0, 0, 0, 0x00, 0x08}, 120}}},
        {"no crank data", false, false, {{0, {0x01, 0x00, 0xC8, 0x00, 0x64}, -2}}},
        {"truncated crank data leaves the state alone",
         false,
         false,
         {{0, cpCrank(100, 1024), -1},
          {500, {0x21, 0x00, 0xC8, 0x00, 0x64, 0x65, 0x00, 0x00}, -1},
          {700, {0x21, 0x00}, -1},
          {800, {0x21}, -1},
          {1000, cpCrank(101, 2048), 60}}},
        {"forced crank cadence on a fitness machine",
         false,
         true,
         {{0, cpCrank(100, 1024), -1}, {1000, cpCrank(101, 2048), 60}}},
    };
    // Fitness machine cases are configured as Bike and pass true to force the crank path; isBkool
    // is set after configure.
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, c.fitnessMachine ? Machine::Bike : Machine::CyclingPower);
        d.isBkool = c.bkool;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& s = c.steps[i];
            EXPECT_EQ(d.getRPM(kT0 + s.atMs * kMs, s.data, c.fitnessMachine), s.expected)
                << c.name << " step " << i;
        }
    }
}

// rpmFlag ends at the crank event time offset. It is 4 plus 2 for revolutions, giving 6. Balance
// adds 1 (7), accumulated torque 2 (8) and wheel data 6 (12).
TEST(PowerDecoder, CrankOffsetsFollowTheFlags) {
    const std::vector<std::pair<ble::Bytes, int>> cases = {
        {cpCrank(1, 1), 7},
        {{0x20, 0x00, 0, 0, 0, 0, 0, 0}, 6},
        {{0x24, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {{0x30, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12},
    };
    for (const auto& [data, flag] : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::CyclingPower);
        d.getRPM(kT0, data, false);
        EXPECT_EQ(d.rpmFlag, flag) << TStringUtils::BytesToString(data);
    }
}

// The indoor bike path gives 90 even on a Cycling Power configuration. Forcing the crank path
// treats cpCrank as a first crank measurement, hence -1.
TEST(PowerDecoder, CrankCadenceFromFtmsPowerMeter) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::CyclingPower);
    d.useFitnessMachineForRPM = true;
    // Indoor bike data give the cadence; a crank measurement only when forced.
    EXPECT_EQ(d.getRPM(kT0, {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00}, false), 90);
    EXPECT_EQ(d.getRPM(kT0, cpCrank(1, 1024), true), -1);
}

// Any manufacturer name containing bkool in any letter case sets isBkool; an empty name does not.
TEST(PowerDecoder, ManufacturerDecidesBkool) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"BKOOL", true}, {"bkool smart", true}, {"The BKool Co", true}, {"Wahoo", false}, {"", false}};
    for (const auto& [name, bkool] : cases) {
        TBluetoothLEPowerDecoder d;
        d.decodeManufacturer(name);
        EXPECT_EQ(d.isBkool.load(), bkool) << name;
    }
}

// In CSC data, bit 0 adds 6 bytes of wheel data and bit 1 adds crank revolutions and a 1/1024 s
// event time. The first reading gives 0 rather than -1. 5 then 10 revolutions over 1024 ticks give
// 300, and no limit stops 600. Across a wrap, 65535 at 0xFDE8 then 2 at 500 is 3 revolutions in
// 1036 ticks, or 3 * 60 * 1024 / 1036, about 177.9, returned as 178. Four repeats keep the cadence
// and the fifth gives 0. Truncated data gives -1 and sets no reference.
TEST(PowerDecoder, SpeedAndCadenceCadenceSequences) {
    struct Case {
        const char* name;
        std::vector<std::pair<ble::Bytes, int>> steps;
    };
    const std::vector<Case> cases = {
        {"crank only", {{{0x02, 0x05, 0x00, 0x00, 0x00}, 0}, {{0x02, 0x0A, 0x00, 0x00, 0x04}, 300}}},
        {"wheel and crank: time at 9",
         {{{0x03, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x04}, 0},
          {{0x03, 0, 0, 0, 0, 0, 0, 0x11, 0x00, 0x00, 0x08}, 60}}},
        {"counters wrap", {{{0x02, 0xFF, 0xFF, 0xE8, 0xFD}, 0}, {{0x02, 0x02, 0x00, 0xF4, 0x01}, 178}}},
        {"repeats: four times the cadence, then 0",
         {{{0x02, 0x00, 0x00, 0x00, 0x04}, 0},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x08}, 0},
          {{0x02, 0x02, 0x00, 0x00, 0x0C}, 60}}},
        {"no 300 limit", {{{0x02, 0x00, 0x00, 0x00, 0x00}, 0}, {{0x02, 0x0A, 0x00, 0x00, 0x04}, 600}}},
        {"no crank data", {{{0x01, 0, 0, 0, 0, 0, 0}, -2}, {{}, -2}}},
        {"truncated",
         {{{0x02, 0x05, 0x00, 0x00}, -1},
          {{0x03, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00}, -1},
          {{0x02, 0x05, 0x00, 0x00, 0x00}, 0},
          {{0x02, 0x0A, 0x00, 0x00, 0x04}, 300}}},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::CyclingPower);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(d.getRPMForCSP(c.steps[i].first), c.steps[i].second) << c.name << " step " << i;
    }
}

// ---------------------------------------------------------------- balance and half power

TEST(PowerDecoder, BalanceAndHalfPower) {
    struct Case {
        const char* name;
        int location;  // -1: none read
        Machine machine;
        ble::Bytes data;
        int balance;
        int halfPower;
    };
    // Locations 7, 8 and 5 are left pedal, right pedal and crank. getBalance returns the balance
    // byte when flag bit 0 is set (0x64 = 100) and fixes halfPowerValue. It becomes 1 for a left
    // pedal without balance and 0 for full power. It stays -2, still undecided, for a fitness
    // machine or truncated data.
    const std::vector<Case> cases = {
        {"left pedal without balance: one leg", 7, Machine::CyclingPower, {0x00, 0x00, 0x64, 0x00}, -1, 1},
        {"right pedal with balance: full power",
         8,
         Machine::CyclingPower,
         {0x01, 0x00, 0x64, 0x00, 0x64},
         100,
         0},
        {"crank location: full power", 5, Machine::CyclingPower, {0x00, 0x00, 0x64, 0x00}, -1, 0},
        {"no location", -1, Machine::CyclingPower, {0x01, 0x00, 0x64, 0x00, 0x32}, 50, 0},
        {"fitness machine", 7, Machine::Bike, {0x40, 0x00, 0x64, 0x00}, -1, -2},
        {"truncated balance decides nothing", 7, Machine::CyclingPower, {0x01, 0x00, 0x64, 0x00}, -1, -2},
        {"truncated power decides nothing", 7, Machine::CyclingPower, {0x00, 0x00, 0x64}, -1, -2},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, c.machine);
        // The location is read first so that getBalance can take it into account.
        if (c.location >= 0) d.getSensorLocation(c.location);
        EXPECT_EQ(d.getBalance(c.data), c.balance) << c.name;
        EXPECT_EQ(d.halfPowerValue.load(), c.halfPower) << c.name;
    }
}

// Once halfPowerValue is 0, a later left-pedal location and a notification without balance leave
// it at 0.
TEST(PowerDecoder, HalfPowerDecidedOnce) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::CyclingPower);
    EXPECT_EQ(d.getBalance({0x01, 0x00, 0x64, 0x00, 0x32}), 50);
    EXPECT_EQ(d.halfPowerValue.load(), 0);
    EXPECT_EQ(d.getSensorLocation(7), "Left Pedal");
    EXPECT_EQ(d.halfPowerValue.load(), 0);
    EXPECT_EQ(d.getBalance({0x00, 0x00, 0x64, 0x00}), -1);
    EXPECT_EQ(d.halfPowerValue.load(), 0);
}

// An unknown code yields its number in the name and halfPowerValue -1; the right pedal then sets
// -2, the undecided value.
TEST(PowerDecoder, SensorLocationNames) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::CyclingPower);
    EXPECT_EQ(d.getSensorLocation(20), "Unknown (20)");
    EXPECT_EQ(d.halfPowerValue.load(), -1);
    EXPECT_EQ(d.getSensorLocation(8), "Right Pedal");
    EXPECT_EQ(d.halfPowerValue.load(), -2);
}

// ---------------------------------------------------------------- rower stop detection and speed

ble::Bytes rowerData(int distance, int pace, int power, int strokeRate = 40) {
    return {0x2C,         0x00, lo(strokeRate), 3,        0,         lo(distance),
            hi(distance), 0,    lo(pace),       hi(pace), lo(power), hi(power)};
}

TEST(PowerDecoder, RowerStopDetection) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::Rower);
    // Pace 120 s: the distance may stand for 120 / 500 s + 0.5 s = 740 ms.
    const std::vector<TimedStep> watt = {
        {0, rowerData(100, 120, 150), 150},
        {700, rowerData(100, 120, 150), 150},   // within 740 ms of the last check
        {1500, rowerData(100, 120, 150), 0},    // 800 ms since
        {1600, rowerData(100, 120, 150), 0},    // the check time stays
        {1700, rowerData(101, 120, 150), 150},  // moving again
        {5000, rowerData(101, 0, 150), 150},    // no pace: no stop detection
    };
    for (std::size_t i = 0; i < watt.size(); ++i)
        EXPECT_EQ(d.getWatt(kT0 + watt[i].atMs * kMs, watt[i].data), watt[i].expected) << "step " << i;
    // Cadence keeps its own check values.
    TBluetoothLEPowerDecoder r;
    configure(r, Machine::Rower);
    // Raw stroke rate 44 gives 22. The unchanged distance after 1000 ms gives 0, and distance 102
    // restarts it. That leaves lastDistanceRPMCheck at 102 while this decoder's power check value,
    // never used here, stays 0.
    const std::vector<TimedStep> rate = {
        {0, rowerData(100, 120, 150, 44), 22},
        {1000, rowerData(100, 120, 150, 44), 0},
        {1100, rowerData(102, 120, 150, 44), 22},
    };
    for (std::size_t i = 0; i < rate.size(); ++i)
        EXPECT_EQ(r.getRPM(kT0 + rate[i].atMs * kMs, rate[i].data, false), rate[i].expected)
            << "rate step " << i;
    EXPECT_EQ(r.lastDistanceRPMCheck, 102);
    EXPECT_EQ(r.lastDistancePowerCheck, 0);
}

// One expected speed sample: whether a sample is returned, then its distance, the milliseconds
// since the last sample and km/h.
struct SpeedStep {
    double atMs;
    ble::Bytes data;
    bool present;
    double distance;
    int millis;
    double kmh;
};

// The first notification gives no sample. With pace 120 s per 500, 1000 ms stand for 500 * 1000 /
// 120000 = 4.17 of distance, and speedFix 1.1 scales the 500 to 550; -1 applies no scale. An
// unchanged distance 2000 ms later gives 0, and pace 0xFFFF counts as 0. A pace too short to read
// starts no clock, so the first sample comes at 1500 ms.
TEST(PowerDecoder, RowerSpeedWithPace) {
    struct Case {
        const char* name;
        double speedFix;
        std::vector<SpeedStep> steps;
    };
    const std::vector<Case> cases = {
        {"pace 120 s",
         -1,
         {{0, rowerData(100, 120, 150), false, 0, 0, 0},
          {1000, rowerData(104, 120, 150), true, 500.0 * 1000 / 120000, 1000, 2.4},
          {3000, rowerData(104, 120, 150), true, 0, 2000, 0}}},
        {"pace 120 s with scale 1.1",
         1.1,
         {{0, rowerData(100, 120, 150), false, 0, 0, 0},
          {1000, rowerData(104, 120, 150), true, 550.0 * 1000 / 120000, 1000, 2.2}}},
        {"pace FF FF counts as 0",
         -1,
         {{0, rowerData(100, 120, 150), false, 0, 0, 0},
          {1000, rowerData(104, 0xFFFF, 150), true, 0, 1000, 0}}},
        {"neither distance nor pace", -1, {{0, {0x20, 0x00, 40, 3, 0, 0x96, 0x00}, false, 0, 0, 0}}},
        {"truncated pace does not start the clock",
         -1,
         {{0, {0x08, 0x00, 40, 3, 0, 0x78}, false, 0, 0, 0},
          {500, rowerData(100, 120, 150), false, 0, 0, 0},
          {1500, rowerData(104, 120, 150), true, 500.0 * 1000 / 120000, 1000, 2.4}}},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::Rower);
        d.speedFix = c.speedFix;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& s = c.steps[i];
            auto sample = d.getSpeedForRower(kT0 + s.atMs * kMs, s.data);
            ASSERT_EQ(sample != nullptr, s.present) << c.name << " step " << i;
            if (!sample) continue;
            EXPECT_NEAR(sample->lastDistance, s.distance, 1e-9) << c.name << " step " << i;
            EXPECT_EQ(sample->millis, s.millis) << c.name << " step " << i;
            EXPECT_NEAR(sample->curKmH, s.kmh, 1e-9) << c.name << " step " << i;
        }
    }
}

// Without pace (flags 0x0024), useRower500m stays false and the first call only creates the
// lastMillisRower window. Each later call, 6000 ms on, adds one entry. The sum goes 6000, 12000,
// 18000 and then stays at 18000 with three entries.
TEST(PowerDecoder, RowerSpeedWindowWithoutPace) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::Rower);
    const ble::Bytes data = {0x24, 0x00, 40, 3, 0, 100, 0, 0, 0x96, 0x00};
    EXPECT_EQ(d.getSpeedForRower(kT0, data), nullptr);
    EXPECT_FALSE(d.useRower500m);
    ASSERT_TRUE(d.lastMillisRower);
    struct Expect {
        int sum;
        std::size_t entries;
    };
    const std::vector<Expect> expected = {{6000, 1}, {12000, 2}, {18000, 3}, {18000, 3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto sample = d.getSpeedForRower(kT0 + 6000.0 * (i + 1) * kMs, data);
        ASSERT_TRUE(sample) << i;
        EXPECT_EQ(sample->millis, 6000) << i;
        EXPECT_EQ(d.lastMillisRower10, expected[i].sum) << i;
        EXPECT_EQ(d.lastMillisRower->size(), expected[i].entries) << i;
        EXPECT_EQ(sample->curKmH, 0) << i;  // the window holds no metres
    }
}

// For a non-rower the call returns nothing and leaves lastSpeedTimeExt at 0.
TEST(PowerDecoder, RowerSpeedOnlyForRowers) {
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::Bike);
    EXPECT_EQ(d.getSpeedForRower(kT0, rowerData(100, 120, 150)), nullptr);
    EXPECT_EQ(d.lastSpeedTimeExt, 0);
}

// Treadmill speed is in hundredths of km/h: 0x03E8 = 1000 is 10.0 and 0x02D0 = 720 is 7.2. The
// first sample is present with no time or distance. Distance is speed times elapsed time: 10 km/h
// for 1800 ms is 5.0, and 7.2 km/h (2 m/s) for 2000 ms is 4.0. The elapsed time counts from the
// last returned sample, because the More Data and truncated steps return none.
TEST(PowerDecoder, TreadmillSpeed) {
    const std::vector<SpeedStep> steps = {
        {0, {0x00, 0x00, 0xE8, 0x03}, true, 0, 0, 10.0},
        {1800, {0x04, 0x00, 0xE8, 0x03, 0x05, 0x00, 0x00}, true, 5.0, 1800, 10.0},
        {2000, {0x01, 0x00, 0xE8, 0x03}, false, 0, 0, 0},  // More Data: no speed
        {2100, {0x00, 0x00, 0xE8}, false, 0, 0, 0},        // truncated
        {3800, {0x00, 0x00, 0xD0, 0x02}, true, 4.0, 2000, 7.2},
    };
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::Treadmill);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        auto sample = d.getSpeedForTreadmill(kT0 + s.atMs * kMs, s.data);
        ASSERT_EQ(sample != nullptr, s.present) << "step " << i;
        if (!sample) continue;
        EXPECT_NEAR(sample->lastDistance, s.distance, 1e-9) << "step " << i;
        EXPECT_EQ(sample->millis, s.millis) << "step " << i;
        EXPECT_NEAR(sample->curKmH, s.kmh, 1e-9) << "step " << i;
    }
}

// A power meter's speed before its rider is set, and after the rider is set but before a ride
// sets a gradient (a new rider's devices bind that way): a finite speed on the flat.
TEST(PowerDecoder, SpeedFromPowerBeforeAnyGradient) {
    for (bool riderSet : {false, true}) {
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::CyclingPower);
        if (riderSet) d.setSpeedCalculatorRider(750, 1800, true, false, false, 200);
        EXPECT_EQ(d.getSpeedForWattRPM(kT0, 200, 90), nullptr);
        auto sample = d.getSpeedForWattRPM(kT0 + 1000 * kMs, 200, 90);
        ASSERT_NE(sample, nullptr) << riderSet;
        EXPECT_NEAR(sample->curKmH, 33.25, 0.1) << riderSet;
        EXPECT_NEAR(sample->lastDistance, 9.2, 0.1) << riderSet;
    }
}

// ---------------------------------------------------------------- log lines

TEST(PowerDecoder, ResetWattLogLine) {
    LogCapture log;
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::CyclingPower);
    EXPECT_EQ(d.getWatt(kT0, {0x00, 0x00, 0xE0, 0x2E}), -1);
    EXPECT_TRUE(log.has("ResetWatt to -1: 12000/224 46"));
}

// With details off, identical decodes log once and short notifications log once until the fake
// clock passes 30001 ms. With details on, each call logs, and a notification whose flags lack the
// power bit logs a "not set" line. powerLogDetails is a global, so it is switched off again.
TEST(PowerDecoder, DecoderLogIsThrottled) {
    LogCapture log;
    core::FakeClock clock;
    powerLogDetails = false;
    TBluetoothLEPowerDecoder d;
    configure(d, Machine::Bike);
    const ble::Bytes data = {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00};
    for (int i = 0; i < 4; ++i) d.getWatt(kT0, data);
    EXPECT_EQ(log.countOf("getWatt-Bike with flag 6/-1/8 44 00 10 0E B4 00 FA 00/250"), 1);
    for (int i = 0; i < 4; ++i) d.getWatt(kT0, {0x44, 0x00});
    EXPECT_EQ(log.countOf("short notification"), 1);
    clock.advanceMs(30001);
    d.getWatt(kT0, data);
    EXPECT_EQ(log.countOf("getWatt-Bike with flag"), 2);
    powerLogDetails = true;
    d.getWatt(kT0, data);
    d.getWatt(kT0, {0x04, 0x00});
    powerLogDetails = false;
    EXPECT_EQ(log.countOf("getWatt-Bike with flag"), 3);
    EXPECT_TRUE(log.has("getWatt-Bike not set 04 00"));
}

// ---------------------------------------------------------------- set-up on a scripted central

ble::Service service(std::uint16_t uuid, const std::vector<std::uint16_t>& characteristics) {
    ble::Service s{ble::Uuid::fromShort(uuid), "", {}};
    for (auto c : characteristics)
        s.characteristics.push_back(
            {ble::Uuid::fromShort(c), s.uuid, "",
             ble::propertyBit(ble::Property::Notify) | ble::propertyBit(ble::Property::Write)});
    return s;
}

// SetUp installs a fresh global write queue and TearDown removes it. Each make call builds a new
// central and manager and destroys the previous ones. So a sensor from an earlier call must be
// gone first, as each one is in the MachineKindBySport loop.
class PowerSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        servicesDiscoveredIds.clear();
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
    }
    void TearDown() override {
        setBleQueue(nullptr);
        servicesDiscoveredIds.clear();
    }
    std::shared_ptr<TBluetoothLEPower> make(std::vector<ble::Service> services) {
        auto owned = std::make_unique<FakeCentral>();
        central = owned.get();
        central->devices["PW1"] = {"Power", false, false, std::move(services)};
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        ble::Advertisement a;
        a.identifier = "PW1";
        manager->BluetoothLEDiscoverLEDevice(a);
        return std::make_shared<TBluetoothLEPower>(manager.get(), "PW1", control(anchor), &form,
                                                   TProvider::STANDARD);
    }
    bool subscribed(std::uint16_t uuid) const {
        for (const auto& [on, c] : central->subscriptions)
            if (on && c == ble::Uuid::fromShort(uuid)) return true;
        return false;
    }

    TestForm form;
    FakeCentral* central = nullptr;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TBluetoothLEValueList> queue;
    int anchor = 0;
};

// For a rower with noTrainerConfigured, rower data 0x2AD1 is subscribed. Two writes are queued for
// the control point 0x2AD9: 0x00 (request control) then 0x07 (start or resume). The first write
// allows writes and names the sensor as its trainer.
TEST_F(PowerSetupTest, RowerStartsTheMachineWithoutTrainer) {
    auto power = make({service(0x1826, {0x2ACD, 0x2AD1, 0x2AD2, 0x2AD9})});
    power->sportType = "Rower";
    power->noTrainerConfigured = true;
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_TRUE(power->useFitnessMachine.load());
    EXPECT_TRUE(power->isRower.load());
    EXPECT_FALSE(power->isRun.load());
    EXPECT_TRUE(power->hasPowerServiceFTMS.load());
    EXPECT_FALSE(power->hasPowerServiceCP.load());
    EXPECT_TRUE(subscribed(0x2AD1));
    ASSERT_TRUE(power->writeCharacteristic().has_value());
    EXPECT_EQ(power->writeCharacteristic()->uuid, ble::Uuid::fromShort(0x2AD9));
    const auto entries = queue->snapshot();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].aValue, ble::Bytes{0x00});
    EXPECT_EQ(entries[1].aValue, ble::Bytes{0x07});
    EXPECT_TRUE(entries[0].setWritePossible);
    EXPECT_EQ(entries[0].trainer.get(), static_cast<IBluetoothLETrainer*>(power.get()));
}

// The sport picks the data characteristic among treadmill 0x2ACD, rower 0x2AD1 and indoor bike
// 0x2AD2, and isRower and isRun follow the one taken. Where the preferred one is absent, the cases
// fix the fallback; for example MTB, offered treadmill and rower, takes the rower. Without
// noTrainerConfigured nothing is queued.
TEST_F(PowerSetupTest, MachineKindBySport) {
    struct Case {
        const char* sport;
        std::vector<std::uint16_t> characteristics;
        std::uint16_t expected;
        bool rower, run;
    };
    const std::vector<Case> cases = {
        {"Run", {0x2ACD, 0x2AD1, 0x2AD2}, 0x2ACD, false, true},
        {"run", {0x2AD1, 0x2AD2}, 0x2AD1, true, false},
        {"Kayak", {0x2ACD, 0x2AD2}, 0x2ACD, false, true},
        {"Ski", {0x2AD2}, 0x2AD2, false, false},
        {"Road", {0x2ACD, 0x2AD1, 0x2AD2}, 0x2AD2, false, false},
        {"MTB", {0x2ACD, 0x2AD1}, 0x2AD1, true, false},
        {"Road", {0x2ACD}, 0x2ACD, false, true},
    };
    for (const auto& c : cases) {
        servicesDiscoveredIds.clear();
        auto power = make({service(0x1826, c.characteristics)});
        power->sportType = c.sport;
        ASSERT_TRUE(power->GetServiceAndCharacteristics()) << c.sport;
        ASSERT_TRUE(power->FMeasurementGattCharact.get().has_value()) << c.sport;
        EXPECT_EQ(power->FMeasurementGattCharact.get()->uuid, ble::Uuid::fromShort(c.expected)) << c.sport;
        EXPECT_EQ(power->isRower.load(), c.rower) << c.sport;
        EXPECT_EQ(power->isRun.load(), c.run) << c.sport;
    }
    EXPECT_EQ(queue->count(), 0);
}

// With Cycling Power only, useFitnessMachine is forced off. Because a CSC service is present,
// cadence comes from the subscribed CSC measurement 0x2A5B.
TEST_F(PowerSetupTest, CyclingPowerTakesCadenceFromSpeedAndCadence) {
    auto power = make({service(0x1818, {0x2A63, 0x2A5D}), service(0x1816, {0x2A5B})});
    power->useFitnessMachine = true;  // overruled: the device offers Cycling Power only
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_FALSE(power->useFitnessMachine.load());
    EXPECT_TRUE(power->useCSPForRPM.load());
    EXPECT_FALSE(power->useFitnessMachineForRPM.load());
    EXPECT_TRUE(subscribed(0x2A63));
    EXPECT_TRUE(subscribed(0x2A5B));
    EXPECT_EQ(power->halfPowerValue.load(), -1);
}

// With an indoor bike characteristic beside Cycling Power, cadence comes from 0x2AD2, and the
// control point 0x2AD9 marks a standard trainer service.
TEST_F(PowerSetupTest, CyclingPowerWithFtmsUsesIndoorBikeForCadence) {
    auto power = make({service(0x1818, {0x2A63}), service(0x1826, {0x2AD2, 0x2AD9})});
    power->useFitnessMachine = false;
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_TRUE(power->useFitnessMachineForRPM.load());
    EXPECT_TRUE(power->hasTrainerServiceStandard.load());
    EXPECT_TRUE(power->hasPowerServiceCP.load());
    EXPECT_TRUE(power->hasPowerServiceFTMS.load());
    EXPECT_TRUE(subscribed(0x2AD2));
}

// hasCPRPM = 1 keeps cadence on the Cycling Power crank data, so CSC is not subscribed.
TEST_F(PowerSetupTest, CrankCadenceFromKnownDeviceSetting) {
    auto power = make({service(0x1818, {0x2A63}), service(0x1816, {0x2A5B})});
    power->hasCPRPM = 1;
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_FALSE(power->useCSPForRPM.load());
    EXPECT_FALSE(subscribed(0x2A5B));
}

// The manager's manufacturer list feeds decodeManufacturer during set-up.
TEST_F(PowerSetupTest, ManufacturerFromManagerSetsBkool) {
    auto power = make({service(0x1818, {0x2A63})});
    manager->manufacturerList->set("PW1", "BKOOL");
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_TRUE(power->isBkool.load());
    EXPECT_EQ(power->getManufacturer(), "BKOOL");
}

TEST_F(PowerSetupTest, NoServices) {
    LogCapture log;
    auto power = make({});
    EXPECT_FALSE(power->GetServiceAndCharacteristics());
    EXPECT_TRUE(log.has("No services found!"));
}

}  // namespace

namespace {

// The support test mode replaces usable power and cadence readings by the configured base plus a
// random spread; readings the data does not carry stay "not carried".
TEST(PowerDecoder, TestModeGivesSyntheticPowerAndCadence) {
    struct Restore {
        ~Restore() { TBluetoothLEPowerDecoder::resetTestMode(); }
    } restore;
    const ble::Bytes bike = {0x44, 0x00, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00};  // 90 rpm, 250 W
    const ble::Bytes noPower = {0x04, 0x00, 0x10, 0x0E, 0xB4, 0x00};
    const struct {
        const char* name;
        bool on;
        int watt, wattSpread, rpm, rpmSpread;
    } cases[] = {
        {"off: measured", false, 136, 20, 70, 10},
        {"defaults", true, 136, 20, 70, 10},
        {"changed base and spread", true, 300, 5, 95, 3},
        {"no spread: the base itself", true, 180, 0, 60, 1},
    };
    for (const auto& c : cases) {
        TBluetoothLEPowerDecoder::resetTestMode();
        TBluetoothLEPowerDecoder::testMode = c.on;
        TBluetoothLEPowerDecoder::testBaseWatt = c.watt;
        TBluetoothLEPowerDecoder::testWattSpread = c.wattSpread;
        TBluetoothLEPowerDecoder::testBaseRPM = c.rpm;
        TBluetoothLEPowerDecoder::testRPMSpread = c.rpmSpread;
        TBluetoothLEPowerDecoder d;
        configure(d, Machine::Bike);
        for (int i = 0; i < 50; ++i) {
            const int watt = d.getWatt(kT0 + i * 1000 * kMs, bike);
            const int rpm = d.getRPM(kT0 + i * 1000 * kMs, bike, false);
            if (!c.on) {
                EXPECT_EQ(watt, 250) << c.name;
                EXPECT_EQ(rpm, 90) << c.name;
                continue;
            }
            EXPECT_GE(watt, c.watt) << c.name;
            EXPECT_LT(watt, c.watt + std::max(c.wattSpread, 1)) << c.name;
            EXPECT_GE(rpm, c.rpm) << c.name;
            EXPECT_LT(rpm, c.rpm + std::max(c.rpmSpread, 1)) << c.name;
        }
        EXPECT_EQ(d.getWatt(kT0, noPower), -2) << c.name;
    }
    TBluetoothLEPowerDecoder::resetTestMode();
    EXPECT_FALSE(TBluetoothLEPowerDecoder::testMode);
    EXPECT_EQ(TBluetoothLEPowerDecoder::testBaseWatt, 136);
    EXPECT_EQ(TBluetoothLEPowerDecoder::testRPMSpread, 10);
}

}  // namespace
