/*
 * Exercises TBluetoothLERPMDecoder with tables of raw notification payloads, checking cadence,
 * wheel speed, wheel size text, core temperature, Di2 gears and buttons, click remote messages and
 * muscle oxygen. It then sets up whole TBluetoothLERPM sensors on a scripted FakeCentral to see
 * which sensor kind each set of services selects. The decoders keep the previous counter and event
 * time between calls and compare each payload with them, so sequence cases share one decoder and
 * depend on step order, with the first reading of a run only priming the state. Logging tests read
 * a LogCapture and drive a FakeClock. The globals rpmLogDetails and servicesDiscoveredIds are
 * restored or cleared so later tests start unaffected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BleTestSupport.h"
#include "core/StringUtils.h"
#include "sensors/BluetoothLERPM.h"

using namespace bletest;

namespace {

// ---------------------------------------------------------------- cadence

struct Step {
    // Payload passed to getRPM; expected is the cadence in revolutions per minute, 0 for a priming
    // reading, -2 when the flags carry no crank data and -1 when the crank fields are cut short.
    ble::Bytes data;
    int expected;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

// Crank revolutions are a 16-bit little-endian count and event time a 16-bit tick count, 1024
// ticks per second as the expected values imply, so 5 revolutions over 1024 ticks is 300 rpm. In
// the wrap case the count goes 0xFFFF to 0x0002, which is 3 revolutions, and time goes 65000 to
// 500, which is 1036 ticks, so 3 × 60 × 1024 / 1036 ≈ 177.9, giving 178.
TEST(RPMDecoder, CadenceSequences) {
    // With flags 0x03 the crank fields follow six wheel bytes: 16 to 18 revolutions over 2048
    // ticks is 60 rpm. Fractional case: 3 revolutions over 3977 ticks gives 184320 / 3977 ≈ 46.35,
    // so 46, while single revolutions over 24576 and 8192 ticks give exactly 2.5 and 7.5, which
    // round to the even neighbours 2 and 8.
    const std::vector<SequenceCase> cases = {
        {"crank only, 5 revolutions in 1024 ticks",
         {{{0x02, 0x05, 0x00, 0x00, 0x00}, 0}, {{0x02, 0x0A, 0x00, 0x00, 0x04}, 300}}},
        {"both counters wrap", {{{0x02, 0xFF, 0xFF, 0xE8, 0xFD}, 0}, {{0x02, 0x02, 0x00, 0xF4, 0x01}, 178}}},
        {"repeated event time repeats the cadence without decay",
         {{{0x02, 0x00, 0x00, 0x00, 0x00}, 0},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60},
          {{0x02, 0x01, 0x00, 0x00, 0x04}, 60}}},
        {"wheel and crank data: crank time at offset 9",
         {{{0x03, 1, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x00}, 0},
          {{0x03, 2, 0, 0, 0, 0, 4, 0x12, 0x00, 0x00, 0x08}, 60}}},
        {"no crank data", {{{0x01, 1, 0, 0, 0, 0, 0}, -2}, {{0x00}, -2}, {{}, -2}}},
        {"fractional cadence rounds to the nearest, halves to even",
         {{{0x02, 0x00, 0x00, 0x00, 0x00}, 0},
          {{0x02, 0x03, 0x00, 0x89, 0x0F}, 46},   // 46.34
          {{0x02, 0x04, 0x00, 0x89, 0x6F}, 2},    // 1 in 24576 ticks: 2.5
          {{0x02, 0x05, 0x00, 0x89, 0x8F}, 8}}},  // 1 in 8192 ticks: 7.5
        {"truncated crank data is dropped without touching the state",
         {{{0x02, 0x05, 0x00, 0x00}, -1},
          {{0x02, 0x05}, -1},
          {{0x03, 1, 0, 0, 0, 0, 0, 0x10, 0x00, 0x00}, -1},
          {{0x02, 0x05, 0x00, 0x00, 0x00}, 0},
          {{0x02, 0x0A, 0x00, 0x00, 0x04}, 300}}},
    };
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        // A fresh, reset decoder per case so no counter or time carries over from the previous
        // case.
        decoder.resetDecoder();
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(decoder.getRPM(c.steps[i].data), c.steps[i].expected) << c.name << " step " << i;
    }
}

TEST(RPMDecoder, CrankStateAndDeviceKind) {
    TBluetoothLERPMDecoder decoder;
    decoder.resetDecoder();
    EXPECT_FALSE(decoder.isRPMDevice());
    decoder.getRPM({0x02, 0x05, 0x00, 0x00, 0x00});
    EXPECT_EQ(decoder.rpmFlag, 3);
    EXPECT_FALSE(decoder.isRPMDevice());  // event time 0 is not above 0
    // One revolution over 1024 ticks stores count 6 and time 1024 and yields 60 rpm, which is also
    // kept as lastResultRPM.
    decoder.getRPM({0x02, 0x06, 0x00, 0x00, 0x04});
    EXPECT_TRUE(decoder.isRPMDevice());
    EXPECT_EQ(decoder.lastRPMCrank, 6);
    EXPECT_EQ(decoder.lastRPMTime, 1024);
    EXPECT_EQ(decoder.lastResultRPM, 60);
    // A new set-up starts the counters afresh but keeps the last cadence.
    decoder.resetDecoder();
    // resetDecoder marks the previous event time as unknown with -1.
    EXPECT_EQ(decoder.lastRPMTime, -1);
    // With the time unknown, the first reading after the reset returns the kept 60 instead of a
    // priming 0.
    EXPECT_EQ(decoder.getRPM({0x02, 0x07, 0x00, 0x00, 0x08}), 60);
}

// ---------------------------------------------------------------- speed

struct SpeedStep {
    // Expected result of one getSpeed call: whether a sample comes back, its distance in metres,
    // the elapsed milliseconds and the speed in km/h.
    ble::Bytes data;
    bool present;
    double distance;
    int millis;
    double kmh;
};

// Wheel-only payload: flag 0x01, then cumulative revolutions as 32-bit and event time as 16-bit,
// both little-endian.
ble::Bytes wheelData(std::uint32_t revolutions, std::uint16_t time) {
    return {0x01,
            static_cast<std::uint8_t>(revolutions),
            static_cast<std::uint8_t>(revolutions >> 8),
            static_cast<std::uint8_t>(revolutions >> 16),
            static_cast<std::uint8_t>(revolutions >> 24),
            static_cast<std::uint8_t>(time),
            static_cast<std::uint8_t>(time >> 8)};
}

TEST(RPMDecoder, SpeedSequences) {
    struct Case {
        const char* name;
        double wheel;
        std::vector<SpeedStep> steps;
    };
    // 4 revolutions of a 2.1 m wheel is 8.4 m, and 2024 − 1000 = 1024 ticks is 1000 ms, so 8.4 m/s
    // × 3.6 = 30.24 km/h. The first repeat of that event time returns no distance but keeps the
    // speed, and the next repeat drops it to 0.
    const std::vector<Case> cases = {
        {"4 revolutions in 1024 ticks, then the same event time twice",
         2.1,
         {{wheelData(100, 1000), true, 0, 0, 0},
          {wheelData(104, 2024), true, 8.4, 1000, 30.24},
          {wheelData(104, 2024), true, 0, 0, 30.24},
          {wheelData(104, 2024), true, 0, 0, 0}}},
        {"repeat right after the first reading has no pending sample",
         2.0,
         {{wheelData(5, 10), true, 0, 0, 0},
          {wheelData(5, 10), false, 0, 0, 0},
          {wheelData(5, 10), true, 0, 0, 0}}},
        {"both counters wrap",
         2.0,
         {{wheelData(0xFFFFFFFF, 65000), true, 0, 0, 0}, {wheelData(1, 1000), true, 4.0, 1500, 9.6}}},
        {"no wheel data", 2.0, {{{0x02, 0, 0, 0, 0}, false, 0, 0, 0}, {{}, false, 0, 0, 0}}},
        {"truncated wheel data leaves the state alone",
         2.0,
         {{wheelData(10, 0x0100), true, 0, 0, 0},
          {{0x01, 11, 0, 0, 0, 0x00}, false, 0, 0, 0},
          {wheelData(12, 0x0500), true, 4.0, 1000, 14.4}}},
    };
    // Wrap case: 0xFFFFFFFF to 1 is 2 revolutions, 4.0 m, and 65000 to 1000 is 1536 ticks, 1500
    // ms, so 9.6 km/h. Truncated case: the valid reading after it is compared with the one before
    // it, 1024 ticks and 2 revolutions, 14.4 km/h.
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        decoder.resetDecoder();
        decoder.wheel = c.wheel;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& s = c.steps[i];
            auto sample = decoder.getSpeed(s.data);
            // ASSERT ends the whole test on a mismatch, so sample is never dereferenced when it is
            // unexpectedly null.
            ASSERT_EQ(sample != nullptr, s.present) << c.name << " step " << i;
            if (!sample) continue;
            EXPECT_NEAR(sample->lastDistance, s.distance, 1e-9) << c.name << " step " << i;
            EXPECT_EQ(sample->millis, s.millis) << c.name << " step " << i;
            EXPECT_NEAR(sample->curKmH, s.kmh, 1e-9) << c.name << " step " << i;
            EXPECT_TRUE(sample->freeInstance);
        }
    }
}

// isSpeedDevice turns true only once a wheel event time above 0 has been stored; a first reading
// at time 0 is not enough.
TEST(RPMDecoder, SpeedDeviceOnceAWheelTimeWasStored) {
    TBluetoothLERPMDecoder decoder;
    decoder.resetDecoder();
    EXPECT_FALSE(decoder.isSpeedDevice());
    decoder.getSpeed(wheelData(1, 0));
    EXPECT_FALSE(decoder.isSpeedDevice());
    EXPECT_EQ(decoder.wheelFlag, 5);
    decoder.getSpeed(wheelData(2, 300));
    EXPECT_TRUE(decoder.isSpeedDevice());
    EXPECT_EQ(decoder.lastWheelRevolution, 2);
}

// ---------------------------------------------------------------- wheel size

TEST(RPMDecoder, WheelSizeTable) {
    // The table expects the circumference from the first four-digit number standing alone or in
    // parentheses, read as millimetres. A number joined to letters, a five-digit number or no
    // number leaves the 2.12 m default.
    const std::vector<std::pair<std::string, double>> cases = {
        {"700x25 2105", 2.105}, {"25-622", 2.12},       {"12345", 2.12}, {"", 2.12},
        {"2096", 2.096},        {"2096mm", 2.12},       {"x2096", 2.12}, {"29er 2300 / 2200", 2.3},
        {"(2168)", 2.168},      {"Switch 2105", 2.105},
    };
    for (const auto& [text, expected] : cases) {
        TBluetoothLERPMDecoder decoder;
        decoder.setWheel(text);
        EXPECT_DOUBLE_EQ(decoder.wheel, expected) << text;
    }
}

TEST(RPMDecoder, WheelSizeOnlyForCadenceSpeedSensors) {
    TBluetoothLERPMDecoder decoder;
    decoder.wheel = 2.125;
    // With isCoreSensor set, setWheel leaves the stored circumference alone.
    decoder.isCoreSensor = true;
    decoder.setWheel("2105");
    EXPECT_DOUBLE_EQ(decoder.wheel, 2.125);
}

// ---------------------------------------------------------------- core temperature

TEST(RPMDecoder, CoreTable) {
    struct Case {
        ble::Bytes data;
        std::vector<int> expected;
    };
    // The temperature is a 16-bit little-endian value in hundredths, 0x0E72 = 3698. 0x1388 = 5000
    // is rejected with -1 while 4999 passes, and with flag 0x08 the raw 0x268C comes back as 3704.
    // The second value is byte 9, read only when flag 0x20 is set and the payload is long enough,
    // otherwise -1.
    const std::vector<Case> cases = {
        {{0x00, 0x72, 0x0E}, {3698, -1}},
        {{0x08, 0x8C, 0x26}, {3704, -1}},
        {{0x00, 0x88, 0x13}, {-1, -1}},
        {{0x00, 0x87, 0x13}, {4999, -1}},
        {{0x20, 0x72, 0x0E, 0, 0, 0, 0, 0, 0, 25}, {3698, 25}},
        {{0x20, 0x72, 0x0E, 0, 0, 0, 0, 0, 0}, {3698, -1}},
        {{0x00, 0x72, 0x0E, 0, 0, 0, 0, 0, 0, 25}, {3698, -1}},
        // truncated
        {{0x00, 0x72}, {-1, -1}},
        {{}, {-1, -1}},
    };
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        EXPECT_EQ(decoder.getCore(c.data), c.expected) << TStringUtils::BytesToString(c.data);
    }
}

// ---------------------------------------------------------------- Di2

ble::Bytes gearMessage(int f, int nf, int r, int nr, std::uint16_t pf, std::uint16_t pr) {
    // 17-byte gear message: front position and count at bytes 3 and 4, rear position and count at
    // 5 and 6, and front and rear pattern ids as 16-bit little-endian at 13–14 and 15–16. Byte 0
    // stays 0, which the decoder requires.
    ble::Bytes d(17, 0);
    d[3] = static_cast<std::uint8_t>(f);
    d[4] = static_cast<std::uint8_t>(nf);
    d[5] = static_cast<std::uint8_t>(r);
    d[6] = static_cast<std::uint8_t>(nr);
    d[13] = static_cast<std::uint8_t>(pf);
    d[14] = static_cast<std::uint8_t>(pf >> 8);
    d[15] = static_cast<std::uint8_t>(pr);
    d[16] = static_cast<std::uint8_t>(pr >> 8);
    return d;
}

TEST(RPMDecoder, GearTable) {
    struct Case {
        const char* name;
        ble::Bytes data;
        std::optional<std::vector<int>> expected;
    };
    ble::Bytes notZero = gearMessage(2, 2, 1, 11, 4, 0);
    notZero[0] = 1;
    ble::Bytes truncated = gearMessage(2, 2, 1, 11, 4, 0);
    truncated.pop_back();
    // The result repeats the four positions and adds front and rear tooth counts: -1 for a side
    // whose id is 0xFFFF or whose position is 0 or past its list, -2 for both when an id is
    // unknown. Rear positions count from the largest sprocket: position 6 of 12 in RD21 gives 24,
    // its seventh entry. A non-zero first byte or a message under 17 bytes gives nothing.
    const std::vector<Case> cases = {
        {"FD4 big ring, RD0 largest sprocket", gearMessage(2, 2, 1, 11, 4, 0),
         std::vector<int>{2, 2, 1, 11, 52, 40}},
        {"small ring, smallest sprocket", gearMessage(1, 2, 11, 11, 4, 0),
         std::vector<int>{1, 2, 11, 11, 39, 11}},
        {"triple middle ring, 12-speed", gearMessage(2, 3, 6, 12, 3, 21),
         std::vector<int>{2, 3, 6, 12, 30, 24}},
        {"side not reported", gearMessage(2, 2, 1, 11, 0xFFFF, 0), std::vector<int>{2, 2, 1, 11, -1, 40}},
        {"unknown pattern", gearMessage(2, 2, 1, 11, 99, 13), std::vector<int>{2, 2, 1, 11, -2, -2}},
        {"position beyond the pattern", gearMessage(3, 3, 12, 12, 4, 0),
         std::vector<int>{3, 3, 12, 12, -1, -1}},
        {"position 0", gearMessage(0, 2, 0, 11, 4, 0), std::vector<int>{0, 2, 0, 11, -1, -1}},
        {"positions beyond the list", gearMessage(1, 5, 1, 11, 4, 0), std::vector<int>{1, 5, 1, 11, -1, 40}},
        {"first byte not 0", notZero, std::nullopt},
        {"16 bytes", truncated, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        decoder.resetDecoder();
        // Reset per case so the unchanged-gear check cannot suppress a case.
        EXPECT_EQ(decoder.getShimanoGear(c.data, false), c.expected) << c.name;
    }
}

TEST(RPMDecoder, GearUnchangedGivesNothing) {
    TBluetoothLERPMDecoder decoder;
    decoder.resetDecoder();
    // Repeating the same positions returns nothing unless the second argument is true; a changed
    // position is reported and stored, so lastRdPos becomes 6.
    EXPECT_TRUE(decoder.getShimanoGear(gearMessage(2, 2, 5, 11, 4, 0), false).has_value());
    EXPECT_FALSE(decoder.getShimanoGear(gearMessage(2, 2, 5, 11, 4, 0), false).has_value());
    EXPECT_TRUE(decoder.getShimanoGear(gearMessage(2, 2, 5, 11, 4, 0), true).has_value());
    EXPECT_TRUE(decoder.getShimanoGear(gearMessage(2, 2, 6, 11, 4, 0), false).has_value());
    EXPECT_EQ(decoder.lastRdPos, 6);
}

TEST(RPMDecoder, ChainRingPatterns) {
    TBluetoothLERPMDecoder decoder;
    // Fills shimanoChainRingPattern, a map from pattern name to tooth counts.
    decoder.initChainRingPatterns();
    ASSERT_TRUE(decoder.shimanoChainRingPattern);
    const auto& p = *decoder.shimanoChainRingPattern;
    EXPECT_EQ(p.at("FD3"), (std::vector<int>{40, 30, 22}));
    EXPECT_EQ(p.at("RD32"), (std::vector<int>{11, 13, 15, 17, 20, 23, 26, 30, 36}));
    EXPECT_EQ(p.at("RD21"), (std::vector<int>{10, 12, 14, 16, 18, 21, 24, 28, 33, 39, 45, 51}));
    // Ids such as 13 have no entry, which is why the gear table expects -2 for rear id 13.
    for (const char* missing : {"RD13", "RD15", "RD22", "RD31", "FD15"})
        EXPECT_EQ(p.count(missing), 0u) << missing;
}

TEST(RPMDecoder, ButtonSequence) {
    TBluetoothLERPMDecoder decoder;
    // Both counters start at 240, the value set-up gives Di2 sensors; bytes 1 and 2 are the left
    // and right counters.
    decoder.lastTickLeft = decoder.lastTickRight = 240;
    // A changed left counter gives 1, a changed right counter 2 and both changed 1; no change or a
    // payload under three bytes gives -1.
    const std::vector<Step> steps = {
        {{0x00, 0xF1, 0xF0}, 1}, {{0x00, 0xF1, 0xF0}, -1}, {{0x00, 0xF1, 0xF1}, 2},
        {{0x00, 0xF2, 0xF2}, 1}, {{0x00, 0xF2}, -1},       {{0x00, 0xF2, 0xF3}, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(decoder.getShimanoAction(steps[i].data), steps[i].expected) << "step " << i;
}

// ---------------------------------------------------------------- click remote

TEST(RPMDecoder, ClickShortMessages) {
    struct Case {
        ble::Bytes data;
        bool switchGear;
        int expected;
    };
    // switchGear swaps the one-byte codes: 0x01 gives 2 normally and 1 when swapped, 0x04 the
    // reverse; other codes and empty payloads give 0.
    const std::vector<Case> cases = {
        {{0x01}, false, 2}, {{0x01}, true, 1}, {{0x04}, false, 1}, {{0x04, 0x00}, true, 2},
        {{0x02}, false, 0}, {{0x00}, true, 0}, {{}, false, 0},
    };
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        decoder.switchGear = c.switchGear;
        EXPECT_EQ(decoder.getZwiftClick(45000.5, c.data), c.expected) << TStringUtils::BytesToString(c.data);
    }
}

// Long click message: 11 bytes with the left and right press counters at bytes 8 and 9.
ble::Bytes longClick(std::uint8_t left, std::uint8_t right) {
    ble::Bytes d(11, 0);
    d[8] = left;
    d[9] = right;
    return d;
}

TEST(RPMDecoder, ClickLongMessages) {
    // Click times are in days, so ms is one millisecond as a fraction of a day.
    constexpr double ms = 1.0 / 86400000.0;
    const double t0 = 45000.5;
    TBluetoothLERPMDecoder decoder;
    // Seeding lastClick puts the first step inside the 300 ms gap.
    decoder.lastClick = t0;
    struct Case {
        double at;
        ble::Bytes data;
        int expected;
    };
    // An ignored message does not move the evaluated time: step 6 at 1600 is compared with step 4
    // at 1200, not step 5 at 1400, so it is counted.
    const std::vector<Case> steps = {
        {t0 + 200 * ms, longClick(1, 0), 0},   // too fast after the last one: not counted
        {t0 + 400 * ms, longClick(1, 0), 2},   // left counter changed
        {t0 + 800 * ms, longClick(1, 0), 0},   // nothing changed
        {t0 + 1200 * ms, longClick(1, 5), 1},  // right counter changed
        {t0 + 1400 * ms, longClick(2, 6), 0},  // within 300 ms of the last evaluated message
        {t0 + 1600 * ms, longClick(2, 6), 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(decoder.getZwiftClick(steps[i].at, steps[i].data), steps[i].expected) << "step " << i;
    // The counters end at the values of the last counted message.
    EXPECT_EQ(decoder.lastTickLeft, 2);
    EXPECT_EQ(decoder.lastTickRight, 6);
}

TEST(RPMDecoder, ClickLogLines) {
    LogCapture log;
    TBluetoothLERPMDecoder decoder;
    decoder.getZwiftClick(45000.5, {0x01});
    // Clearing lastClick keeps the long message out of the gap after the short one, so it is
    // evaluated and logged.
    decoder.lastClick = 0;
    decoder.getZwiftClick(45000.5, longClick(0x1A, 0));
    EXPECT_TRUE(log.has("getZwiftClick(up)    1: 01/2"));
    EXPECT_TRUE(log.has("getZwiftClick(up³)   11: 00 00 00 00 00 00 00 00 1A 00 00/2 1A/00 00/00"));
}

// ---------------------------------------------------------------- muscle oxygen

ble::Bytes trainRed(float smo2) {
    // Train.Red payload: 17 bytes with the value as a 32-bit float in the first four bytes. The
    // bit pattern is written little-endian by shifting, so the layout does not depend on host byte
    // order.
    ble::Bytes d(17, 0);
    std::uint32_t bits;
    std::memcpy(&bits, &smo2, sizeof bits);
    for (int i = 0; i < 4; ++i) d[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return d;
}

TEST(RPMDecoder, MuscleOxygenTable) {
    enum Kind { None, Moxy, TrainRed };
    struct Case {
        const char* name;
        Kind kind;
        ble::Bytes data;
        int expected;
    };
    ble::Bytes shortTrainRed = trainRed(0.5f);
    shortTrainRed.pop_back();
    // Moxy reads bytes 2–3 little-endian, 0x02A0 = 672, and multiplies by 10 to 6720. Train.Red
    // multiplies the float by 100 and rounds, 65.43 to 6543. A NaN, a short payload or a decoder
    // flagged as neither kind gives -1.
    const std::vector<Case> cases = {
        {"Moxy 672", Moxy, {0x00, 0x00, 0xA0, 0x02}, 6720},
        {"Moxy truncated", Moxy, {0x00, 0x00, 0xA0}, -1},
        {"Train.Red 65.43 %", TrainRed, trainRed(65.43f), 6543},
        {"Train.Red 0.5 % rounds to even", TrainRed, trainRed(0.005f), 0},
        {"Train.Red not a number", TrainRed, trainRed(std::numeric_limits<float>::quiet_NaN()), -1},
        {"Train.Red truncated", TrainRed, shortTrainRed, -1},
        {"other kind", None, {0x00, 0x00, 0xA0, 0x02}, -1},
    };
    for (const auto& c : cases) {
        TBluetoothLERPMDecoder decoder;
        decoder.isMoxySensor = c.kind == Moxy;
        decoder.isTrainRedSensor = c.kind == TrainRed;
        EXPECT_EQ(decoder.getMuscleOxygen(c.data), c.expected) << c.name;
    }
}

TEST(RPMDecoder, SensorLocationNames) {
    EXPECT_EQ(TBluetoothLERPMDecoder::getSensorLocation(5), "Left Crank");
    EXPECT_EQ(TBluetoothLERPMDecoder::getSensorLocation(16), "Chain Ring");
    // Codes past the known names come back as "Unknown (n)".
    EXPECT_EQ(TBluetoothLERPMDecoder::getSensorLocation(17), "Unknown (17)");
}

TEST(RPMDecoder, ThrottledCadenceLog) {
    LogCapture log;
    core::FakeClock clock;
    // rpmLogDetails is a global switch, left false at the end so later tests see throttled
    // logging.
    rpmLogDetails = false;
    TBluetoothLERPMDecoder decoder;
    decoder.resetDecoder();
    // Five readings at the same fake time produce one line, the rest falling inside the throttle
    // window.
    for (int i = 0; i < 5; ++i)
        decoder.getRPM({0x02, static_cast<std::uint8_t>(i), 0x00, 0x00, static_cast<std::uint8_t>(4 * i)});
    EXPECT_EQ(log.countOf("getRPM with flag"), 1);
    // Moving the clock past 30 s lets the next reading log again.
    clock.advanceMs(30001);
    decoder.getRPM({0x02, 0x09, 0x00, 0x00, 0x20});
    EXPECT_EQ(log.countOf("getRPM with flag"), 2);
    rpmLogDetails = true;
    // With details on, every call logs, so these two add two lines; 1 revolution over 0x2400 −
    // 0x2000 = 1024 ticks gives 60.
    decoder.getRPM({0x02, 0x0A, 0x00, 0x00, 0x24});
    decoder.getRPM({0x02, 0x0A, 0x00, 0x00, 0x24});
    rpmLogDetails = false;
    EXPECT_EQ(log.countOf("getRPM with flag"), 4);
    EXPECT_TRUE(log.has("getRPM with flag (3) 3/5 60 02 0A 00 00 24"));
}

// ---------------------------------------------------------------- set-up on a scripted central

ble::Service service(const std::string& uuid, const std::vector<std::string>& characteristics) {
    // Every characteristic offers Notify, so set-up can subscribe to any of them; the UUID strings
    // must parse.
    ble::Service s{*ble::Uuid::parse(uuid), "", {}};
    for (const auto& c : characteristics)
        s.characteristics.push_back(
            {*ble::Uuid::parse(c), s.uuid, "", ble::propertyBit(ble::Property::Notify)});
    return s;
}

TEST(RPMSetup, KindByService) {
    struct Case {
        const char* name;
        std::vector<ble::Service> services;
        std::string subscribed;
        int kind;  // -1 cadence/speed, 0 core, 1 Di2, 2 click, 3 Train.Red, 4 Moxy
    };
    // When both services are offered, the Moxy one wins and the core flag stays false.
    const std::vector<Case> cases = {
        {"cadence/speed", {service("1816", {"2A5B", "2A5D"})}, "2A5B", -1},
        {"core",
         {service("00002100-5B1E-4347-B07C-97B514DAE121", {"00002101-5B1E-4347-B07C-97B514DAE121"})},
         "00002101-5B1E-4347-B07C-97B514DAE121",
         0},
        {"Di2",
         {service("000018EF-5348-494D-414E-4F5F424C4500",
                  {"00002AC1-5348-494D-414E-4F5F424C4500", "00002AC2-5348-494D-414E-4F5F424C4500"})},
         "00002AC2-5348-494D-414E-4F5F424C4500",
         1},
        {"click",
         {service("6E400001-B5A3-F393-E0A9-E50E24DCCA9E", {"6E400003-B5A3-F393-E0A9-E50E24DCCA9E"})},
         "6E400003-B5A3-F393-E0A9-E50E24DCCA9E",
         2},
        {"Train.Red",
         {service("00002200-D578-4741-9B5B-7C64E958CFC6", {"00002201-D578-4741-9B5B-7C64E958CFC6"})},
         "00002201-D578-4741-9B5B-7C64E958CFC6",
         3},
        {"Moxy before core",
         {service("00002100-5B1E-4347-B07C-97B514DAE121", {"00002101-5B1E-4347-B07C-97B514DAE121"}),
          service("6404D801-4CB9-11E8-B566-0800200C9A66", {"6404D804-4CB9-11E8-B566-0800200C9A66"})},
         "6404D804-4CB9-11E8-B566-0800200C9A66",
         4},
    };
    for (const auto& c : cases) {
        // servicesDiscoveredIds is global; clearing it before each case and after the loop keeps
        // discoveries from one case out of the next and out of later tests.
        servicesDiscoveredIds.clear();
        TestForm form;
        auto owned = std::make_unique<FakeCentral>();
        FakeCentral* central = owned.get();
        central->devices["S1"] = {"Sensor", false, false, c.services};
        TMyBluetoothManager manager(&form, std::move(owned));
        manager.init();
        ble::Advertisement a;
        a.identifier = "S1";
        manager.BluetoothLEDiscoverLEDevice(a);
        int anchor = 0;
        auto sensor =
            std::make_shared<TBluetoothLERPM>(&manager, "S1", control(anchor), &form, TProvider::STANDARD);
        // Both tick counters are seeded with 7 to show which kinds overwrite them: Di2 set-up
        // writes 240 and click set-up 0, while the others leave 7.
        sensor->lastTickLeft = sensor->lastTickRight = 7;
        ASSERT_TRUE(sensor->GetServiceAndCharacteristics()) << c.name;
        bool found = false;
        // The case passes when any switched-on subscription targets the expected characteristic.
        for (const auto& [on, uuid] : central->subscriptions)
            found |= on && uuid == *ble::Uuid::parse(c.subscribed);
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(sensor->isCoreSensor, c.kind == 0) << c.name;
        EXPECT_EQ(sensor->isShimanoSensor, c.kind == 1) << c.name;
        EXPECT_EQ(sensor->isZwiftClickSensor, c.kind == 2) << c.name;
        EXPECT_EQ(sensor->isTrainRedSensor, c.kind == 3) << c.name;
        EXPECT_EQ(sensor->isMoxySensor, c.kind == 4) << c.name;
        const int expectedTicks = c.kind == 1 ? 240 : c.kind == 2 ? 0 : 7;
        EXPECT_EQ(sensor->lastTickLeft, expectedTicks) << c.name;
        // Every kind ends set-up with a 2.125 m circumference and lastRPMTime at -1, the reset
        // state.
        EXPECT_DOUBLE_EQ(sensor->wheel, 2.125) << c.name;
        EXPECT_EQ(sensor->lastRPMTime, -1);
    }
    servicesDiscoveredIds.clear();
}

}  // namespace
