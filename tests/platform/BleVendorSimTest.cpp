// The simulator's vendor trainers: their GATT tables, the control frames they
// take or refuse, the road model they follow and the data they send.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace {

using ble::Bytes;
using ble::GattStatus;
using ble::Property;
using ble::Uuid;
using namespace ble::sim;

// Parses a UUID literal and dereferences the result without a check, so every string passed here
// must be a well-formed UUID or the behaviour is undefined.
Uuid uuid(const char* text) { return *Uuid::parse(text); }
const Uuid kTacxService = uuid("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E");
const Uuid kTacxNotify = uuid("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E");
const Uuid kTacxWrite = uuid("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E");
const Uuid kUartService = uuid("6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
const Uuid kUartWrite = uuid("6E400002-B5A3-F393-E0A9-E50E24DCCA9E");
// Cycling Power service and its Measurement characteristic, as 16-bit Bluetooth SIG short UUIDs;
// every trainer family here must offer both, whatever its vendor protocol.
const Uuid kCyclingPower = Uuid::fromShort(0x1818);
const Uuid kPowerMeasurement = Uuid::fromShort(0x2A63);
const Uuid kWahooControl = uuid("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B");
const Uuid kCycleopsService = uuid("C0F4013A-A837-4165-BAB9-654EF70747C6");
const Uuid kCycleopsControl = uuid("CA31A533-A858-4DC7-A650-FDEB6DAD4C14");
const Uuid kBkoolService = uuid("F03EEE01-4910-473C-BE46-960948C2F59C");
const Uuid kBkoolControl = uuid("F03EE002-4910-473C-BE46-960948C2F59C");

// One captured notification: where it was sent and the exact bytes, kept so tests can compare
// payloads byte for byte.
struct Sent {
    Uuid service, characteristic;
    Bytes value;
};

// Stands in for the connection a peripheral sends notifications through: it records each call in
// order instead of delivering it, so a test can see what a tick produced.
class RecordingLink : public Link {
public:
    void notify(const Uuid& service, const Uuid& characteristic, const Bytes& value) override {
        sent.push_back({service, characteristic, value});
    }
    // Filters by characteristic only, ignoring the service, and keeps the order in which the
    // notifications were sent.
    std::vector<Sent> of(const Uuid& characteristic) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.characteristic == characteristic) out.push_back(s);
        return out;
    }
    std::vector<Sent> sent;
};

// Selects which of the four vendor trainers a parameterised test builds, and through controlOf
// which characteristic its frames are written to.
enum class Family { Tacx, Wahoo, Cycleops, Bkool };

// The second constructor argument becomes the prefix of every command-log line, as the log tests
// show with "FE-C:", "CP:", "Ten:" and "Eight:".
std::unique_ptr<VendorTrainer> make(Family f) {
    switch (f) {
        case Family::Tacx:
            return std::make_unique<TacxTrainer>("T", "FE-C");
        case Family::Wahoo:
            return std::make_unique<WahooTrainer>("W", "CP");
        case Family::Cycleops:
            return std::make_unique<CycleopsTrainer>("C", "Ten");
        case Family::Bkool:
            return std::make_unique<BkoolTrainer>("B", "Eight");
    }
    // Reached only for a value outside the enum; callers dereference the result, so such a value
    // would crash the test.
    return nullptr;
}

// Returns the service and characteristic that control frames go to; the Wahoo control point sits
// under the Cycling Power service rather than under a vendor service of its own.
std::pair<Uuid, Uuid> controlOf(Family f) {
    switch (f) {
        case Family::Tacx:
            return {kTacxService, kTacxWrite};
        case Family::Wahoo:
            return {kCyclingPower, kWahooControl};
        case Family::Cycleops:
            return {kCycleopsService, kCycleopsControl};
        case Family::Bkool:
            return {kBkoolService, kBkoolControl};
    }
    return {};
}

// XOR of every byte, the checksum the Tacx frames and the add-on text end with; an empty input
// gives 0.
uint8_t xorOf(const Bytes& b) {
    uint8_t x = 0;
    for (auto v : b) x ^= v;
    return x;
}

// The user configuration frame with a rider of 75.0 kg (7500 × 0.01 kg).
Bytes tacxUserConfig() {
    // Twelve bytes without the checksum; the next line appends the XOR of all twelve, so the frame
    // sent is 13 bytes long like the other Tacx frames.
    Bytes f = {0xA4, 0x09, 0x4F, 0x05, 0x37, 0x4C, 0x1D, 0xFF, 0x08, 0x0A, 0x43, 0x00};
    f.push_back(xorOf(f));
    return f;
}

// ---------------------------------------------------------------- GATT tables

struct TableCase {
    // For Wahoo, Cycleops and Bkool the notify and write fields name the same characteristic, so
    // one characteristic must carry both properties.
    const char* name;
    Family family;
    Uuid service, notify, write;
};

class VendorSimTableTest : public ::testing::TestWithParam<TableCase> {};

// Each family must expose a notifying vendor characteristic, a writable one, a notifying Cycling
// Power Measurement and the standard Battery Level characteristic, and must advertise its vendor
// service first; for Wahoo that first service is Cycling Power itself.
TEST_P(VendorSimTableTest, OffersItsProtocolAndCyclingPower) {
    const auto& c = GetParam();
    auto t = make(c.family);
    GattCharacteristic ch;
    ASSERT_TRUE(t->findCharacteristic(c.service, c.notify, ch));
    EXPECT_TRUE(ble::hasProperty(ch.properties, Property::Notify));
    ASSERT_TRUE(t->findCharacteristic(c.service, c.write, ch));
    EXPECT_TRUE(ble::hasProperty(ch.properties, Property::Write));
    ASSERT_TRUE(t->findCharacteristic(kCyclingPower, kPowerMeasurement, ch));
    EXPECT_TRUE(ble::hasProperty(ch.properties, Property::Notify));
    EXPECT_TRUE(t->findCharacteristic(Uuid::fromShort(0x180F), Uuid::fromShort(0x2A19), ch));
    ASSERT_FALSE(t->advertisedServices().empty());
    EXPECT_EQ(t->advertisedServices().front(), c.service);
}

// The name lambda turns each case's name into the test name, so names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Families, VendorSimTableTest,
    ::testing::Values(TableCase{"Tacx", Family::Tacx, kTacxService, kTacxNotify, kTacxWrite},
                      TableCase{"Wahoo", Family::Wahoo, kCyclingPower, kWahooControl, kWahooControl},
                      TableCase{"Cycleops", Family::Cycleops, kCycleopsService, kCycleopsControl,
                                kCycleopsControl},
                      TableCase{"Bkool", Family::Bkool, kBkoolService, kBkoolControl, kBkoolControl}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VendorSimAddOnTest, OnlyTheAddOnVariantHasTheUartService) {
    // The third constructor argument turns on the add-on variant; without it the UART service must
    // be absent altogether.
    TacxTrainer plain("T1", "a"), addOn("T2", "b", true);
    GattCharacteristic ch;
    EXPECT_FALSE(plain.findCharacteristic(kUartService, kUartWrite, ch));
    ASSERT_TRUE(addOn.findCharacteristic(kUartService, kUartWrite, ch));
    EXPECT_TRUE(ble::hasProperty(ch.properties, Property::Write));
}

// ---------------------------------------------------------------- accepted frames

struct FrameCase {
    // One scenario: a sequence of frames written in order, and the state the trainer must hold
    // after the last one.
    const char* name;
    Family family;
    std::vector<Bytes> frames;
    int target;    // W, 0 when following a slope
    double grade;  // %
    double mass;   // kg, 0: not checked
    // Rolling resistance, checked only when nonzero.
    double crr;    // 0: not checked
    bool started;
};

class VendorSimFrameTest : public ::testing::TestWithParam<FrameCase> {};

// Every frame must be answered with Success and counted as accepted; mass and rolling resistance
// are compared only when the case gives them, and power is compared with the target only in ERG,
// where the model must hold it exactly.
TEST_P(VendorSimFrameTest, FrameReachesTheModel) {
    const auto& c = GetParam();
    auto t = make(c.family);
    RecordingLink link;
    const auto [service, control] = controlOf(c.family);
    for (const auto& f : c.frames) EXPECT_EQ(t->write(service, control, f, link), GattStatus::Success);
    EXPECT_EQ(t->acceptedFrames(), static_cast<int>(c.frames.size()));
    EXPECT_EQ(t->refusedFrames(), 0);
    EXPECT_EQ(t->targetPower(), c.target);
    EXPECT_NEAR(t->grade(), c.grade, 0.01);
    if (c.mass > 0) {
        EXPECT_NEAR(t->riderAndBikeMass(), c.mass, 1e-9);
    }
    if (c.crr > 0) {
        EXPECT_NEAR(t->rollingResistance(), c.crr, 1e-9);
    }
    EXPECT_EQ(t->isStarted(), c.started);
    if (c.target > 0) {
        EXPECT_DOUBLE_EQ(t->power(), c.target);
    }
}

// The expected mass of 83 kg in the grade cases is also the value a fresh trainer reports before
// any frame, as the refused-frame test checks.
INSTANTIATE_TEST_SUITE_P(
    Frames, VendorSimFrameTest,
    ::testing::Values(
        FrameCase{"TacxPower200",
                  Family::Tacx,
                  {{0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A}},
                  200,
                  0,
                  0,
                  0,
                  false},
        FrameCase{"TacxGrade5",
                  Family::Tacx,
                  {{0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x50, 0x53, 0xC3}},
                  0,
                  5.0,
                  83,
                  83 * 0.00005,
                  false},
        FrameCase{"TacxUserConfigThenGrade",
                  Family::Tacx,
                  {tacxUserConfig(),
                   {0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x50, 0x53, 0xC3}},
                  0,
                  5.0,
                  75.0 + 8.0,
                  0,
                  false},
        FrameCase{"TacxBroadcastIsTakenToo",
                  Family::Tacx,
                  {{0xA4, 0x09, 0x4E, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0B}},
                  200,
                  0,
                  0,
                  0,
                  false},
        FrameCase{"WahooPower200", Family::Wahoo, {{0x42, 0xC8, 0x00}}, 200, 0, 0, 0, false},
        FrameCase{"WahooSimSwitchAndGrade5",
                  Family::Wahoo,
                  {{0x43, 0x4C, 0x1D, 0x21, 0x00, 0x58, 0x02}, {0x47, 0x00, 0x80}, {0x46, 0x66, 0x86}},
                  0,
                  1638.0 / 32768 * 100,
                  75.0 + 8.0,
                  0.0033,
                  false},
        FrameCase{"WahooGradeMinus5", Family::Wahoo, {{0x46, 0x9A, 0x79}}, 0, -5.0, 0, 0, false},
        FrameCase{"WahooStartTogglesOnStop", Family::Wahoo, {{0x41, 0x03}, {0x41, 0x03}}, 0, 0, 0, 0, false},
        FrameCase{"CycleopsStartAndPower200",
                  Family::Cycleops,
                  {{0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                   {0x00, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
                  200,
                  0,
                  0,
                  0,
                  true},
        FrameCase{"CycleopsGrade5",
                  Family::Cycleops,
                  {{0x00, 0x10, 0x02, 0x60, 0x22, 0x32, 0x00, 0x00, 0x00, 0x00}},
                  0,
                  5.0,
                  88.0,
                  0,
                  false},
        FrameCase{"BkoolPower200",
                  Family::Bkool,
                  {{0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03}},
                  200,
                  0,
                  0,
                  0,
                  false},
        FrameCase{"BkoolGrade5Rider75",
                  Family::Bkool,
                  {{0x33, 0x2D, 0x00, 0x00, 0x00, 0x14, 0x50, 0x4B}},
                  0,
                  5.0,
                  75.0 + 8.0,
                  0,
                  false},
        FrameCase{"BkoolPowerThenGradeLeavesErg",
                  Family::Bkool,
                  {{0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03},
                   {0x33, 0x2D, 0x00, 0x00, 0x00, 0x2C, 0x4C, 0x4B}},
                  0,
                  -5.0,
                  0,
                  0,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- refused frames

struct RefusedCase {
    const char* name;
    Family family;
    Bytes frame;
};

class VendorSimRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A refused frame must return ProtocolError, count once as refused, leave every default untouched
// (no target, 0 % grade, 83 kg, not started) and send nothing on the link.
TEST_P(VendorSimRefusedTest, MalformedFrameIsRefusedAndChangesNothing) {
    const auto& c = GetParam();
    auto t = make(c.family);
    RecordingLink link;
    const auto [service, control] = controlOf(c.family);
    EXPECT_EQ(t->write(service, control, c.frame, link), GattStatus::ProtocolError);
    EXPECT_EQ(t->refusedFrames(), 1);
    EXPECT_EQ(t->acceptedFrames(), 0);
    EXPECT_EQ(t->targetPower(), 0);
    EXPECT_DOUBLE_EQ(t->grade(), 0);
    EXPECT_DOUBLE_EQ(t->riderAndBikeMass(), 83);
    EXPECT_FALSE(t->isStarted());
    EXPECT_TRUE(link.sent.empty());
}

// TacxWrongChecksum is TacxBroadcastIsTakenToo with the third byte set back to 0x4F: 0x4F XOR 0x4E
// is 0x01, so the right checksum is 0x0A, not 0x0B. TacxNoSync flips the first byte by the same
// 0x01, which makes its 0x0B checksum correct, so only the bad first byte can cause that refusal.
INSTANTIATE_TEST_SUITE_P(
    Frames, VendorSimRefusedTest,
    ::testing::Values(
        RefusedCase{"TacxWrongChecksum",
                    Family::Tacx,
                    {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0B}},
        RefusedCase{"TacxShort", Family::Tacx, {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0x20, 0x03}},
        RefusedCase{"TacxNoSync",
                    Family::Tacx,
                    {0xA5, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0B}},
        RefusedCase{"TacxUserConfigMissingItsLastPageByte",
                    Family::Tacx,
                    {0xA4, 0x09, 0x4F, 0x05, 0x37, 0x4C, 0x1D, 0xFF, 0x08, 0x0A, 0x43, 0x5E}},
        RefusedCase{"TacxUnknownPage",
                    Family::Tacx,
                    {0xA4, 0x09, 0x4F, 0x05, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0xC7}},
        RefusedCase{"TacxPowerAboveRange",
                    Family::Tacx,
                    {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x29}},
        RefusedCase{"WahooEmpty", Family::Wahoo, {}},
        RefusedCase{"WahooPowerTooLong", Family::Wahoo, {0x42, 0xC8, 0x00, 0x00}},
        RefusedCase{"WahooPowerAboveRange", Family::Wahoo, {0x42, 0xD1, 0x07}},
        RefusedCase{"WahooUnknownOp", Family::Wahoo, {0x48, 0x00, 0x80}},
        RefusedCase{"WahooSimSwitchShort", Family::Wahoo, {0x43, 0x4C, 0x1D, 0x21}},
        RefusedCase{
            "CycleopsNineBytes", Family::Cycleops, {0x00, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00}},
        RefusedCase{"CycleopsWrongHeader",
                    Family::Cycleops,
                    {0x00, 0x11, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        RefusedCase{"CycleopsTrailingByte",
                    Family::Cycleops,
                    {0x00, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        RefusedCase{"CycleopsUnknownMode",
                    Family::Cycleops,
                    {0x00, 0x10, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        RefusedCase{"BkoolWrongSecondByte", Family::Bkool, {0x31, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03}},
        RefusedCase{"BkoolSevenBytes", Family::Bkool, {0x31, 0x2D, 0x00, 0x00, 0x00, 0x20, 0x03}},
        RefusedCase{"BkoolGradeBeyondRange", Family::Bkool, {0x33, 0x2D, 0x00, 0x00, 0x00, 0x41, 0x9C, 0x4B}},
        RefusedCase{"BkoolZeroWeight", Family::Bkool, {0x33, 0x2D, 0x00, 0x00, 0x00, 0x14, 0x50, 0x00}},
        RefusedCase{"BkoolUnknownOp", Family::Bkool, {0x32, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03}}),
    [](const auto& info) { return std::string(info.param.name); });

// The add-on variant takes plain text on the UART write characteristic, followed by one checksum
// byte; a wrong checksum must be refused and must leave the mode unset.
TEST(VendorSimAddOnTest, ModeTextNeedsItsChecksum) {
    TacxTrainer t("T", "a", true);
    RecordingLink link;
    Bytes text = {'E', 'r', 'g', '_', 'M', 'o', 'd', 'e'};
    Bytes bad = text;
    bad.push_back(0x00);
    EXPECT_EQ(t.write(kUartService, kUartWrite, bad, link), GattStatus::ProtocolError);
    // The refused text must not be stored, even in part.
    EXPECT_EQ(t.addOnMode(), "");
    text.push_back(0x2C);  // XOR of the text
    EXPECT_EQ(t.write(kUartService, kUartWrite, text, link), GattStatus::Success);
    EXPECT_EQ(t.addOnMode(), "Erg_Mode");
}

// The user configuration sets the bike mass and the wheel diameter as well as the rider; the
// combined mass is rider plus bike, 75 + 8 = 83 kg.
TEST(VendorSimAddOnTest, UserConfigurationSetsBikeAndWheel) {
    TacxTrainer t("T", "a");
    RecordingLink link;
    ASSERT_EQ(t.write(kTacxService, kTacxWrite, tacxUserConfig(), link), GattStatus::Success);
    EXPECT_NEAR(t.bikeMass(), 8.0, 1e-9);
    EXPECT_NEAR(t.wheelDiameter(), 0.67, 1e-9);
    EXPECT_NEAR(t.riderAndBikeMass(), 83.0, 1e-9);
}

// ---------------------------------------------------------------- road model

TEST(VendorSimRoadTest, SlopeFollowsTheRoadAndErgHoldsThePower) {
    // The road model turns cadence into speed at 6 m per crank revolution: 90 rpm × 6 m = 540
    // m/min = 9 m/s, which is 32.4 km/h.
    BkoolTrainer t("B", "x");
    RecordingLink link;
    t.setCadence(90);
    // 5.0 % with a rider of 75 kg: the power is that of 9 m/s (90 rpm × 6 m) up that slope
    ASSERT_EQ(t.write(kBkoolService, kBkoolControl, {0x33, 0x2D, 0x00, 0x00, 0x00, 0x14, 0x50, 0x4B}, link),
              GattStatus::Success);
    const double v = 9.0, theta = std::atan(0.05);
    // Gravity and rolling resistance, 83 kg × 9.81 × (0.004 cos θ + sin θ) ≈ 43.9 N, plus air drag
    // 0.51 × 81 ≈ 41.3 N, give about 85.2 N, so about 767 W at 9 m/s.
    const double expected = (83 * 9.81 * (0.004 * std::cos(theta) + std::sin(theta)) + 0.51 * v * v) * v;
    EXPECT_NEAR(t.power(), expected, 1e-6);
    EXPECT_NEAR(t.speedKmh(), v * 3.6, 1e-9);
    // Kept so the flat-road write that follows can be checked to lower the power at the same
    // cadence.
    const double uphill = t.power();
    ASSERT_EQ(t.write(kBkoolService, kBkoolControl, {0x33, 0x2D, 0x00, 0x00, 0x00, 0x20, 0x4E, 0x4B}, link),
              GattStatus::Success);  // flat
    EXPECT_LT(t.power(), uphill);
    // ERG: the power stays whatever the cadence
    ASSERT_EQ(t.write(kBkoolService, kBkoolControl, {0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x04}, link),
              GattStatus::Success);
    // An ERG frame replaces slope mode; from here the target alone sets the power.
    EXPECT_EQ(t.targetPower(), 300);
    t.setCadence(60);
    EXPECT_DOUBLE_EQ(t.power(), 300);
    // ERG holds the target only while pedalling: with no cadence both power and speed fall to
    // zero.
    t.setCadence(0);
    EXPECT_DOUBLE_EQ(t.power(), 0);
    EXPECT_DOUBLE_EQ(t.speedKmh(), 0);
}

// ---------------------------------------------------------------- notifications

class VendorSimNotifyTest : public ::testing::TestWithParam<Family> {};

TEST_P(VendorSimNotifyTest, CyclingPowerCarriesPowerAndCrankOnlyWhenSubscribed) {
    // Run for each family: the same ERG target of 200 W at 60 rpm must give identical Cycling
    // Power payloads whatever the vendor protocol.
    auto t = make(GetParam());
    RecordingLink link;
    t->setCadence(60);
    const auto [service, control] = controlOf(GetParam());
    const Bytes erg =
        GetParam() == Family::Tacx
            ? Bytes{0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A}
        : GetParam() == Family::Wahoo    ? Bytes{0x42, 0xC8, 0x00}
        : GetParam() == Family::Cycleops ? Bytes{0x00, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}
                                         : Bytes{0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03};
    ASSERT_EQ(t->write(service, control, erg, link), GattStatus::Success);
    // connected() starts the clock that ticks are measured against; the tick at 1000 ms then sends
    // nothing at all, because nothing is subscribed yet.
    t->connected(0);
    t->tick(1000, link);
    EXPECT_TRUE(link.sent.empty());
    t->setSubscribed(kCyclingPower, kPowerMeasurement, true);
    t->tick(2000, link);
    const auto sent = link.of(kPowerMeasurement);
    ASSERT_EQ(sent.size(), 1u);
    // flags: crank data; 200 W; two revolutions at 60 rpm, the last one at 2 s
    EXPECT_EQ(sent[0].value, (Bytes{0x20, 0x00, 0xC8, 0x00, 0x02, 0x00, 0x00, 0x08}));
    // Only half a second has passed since the last notification, so the count must stay at one.
    t->tick(2500, link);  // not due yet
    EXPECT_EQ(link.of(kPowerMeasurement).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Families, VendorSimNotifyTest,
                         ::testing::Values(Family::Tacx, Family::Wahoo, Family::Cycleops, Family::Bkool));

TEST(VendorSimTacxDataTest, TrainerPageCarriesCadenceAndPower) {
    // With the vendor characteristic subscribed, each tick sends one Tacx data page; the second
    // page is checked so the event count and accumulated power have gone up twice.
    TacxTrainer t("T", "a");
    RecordingLink link;
    t.setCadence(90);
    ASSERT_EQ(t.write(kTacxService, kTacxWrite,
                      {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A}, link),
              GattStatus::Success);
    t.connected(0);
    t.setSubscribed(kTacxService, kTacxNotify, true);
    t.tick(1000, link);
    t.tick(2000, link);
    const auto pages = link.of(kTacxNotify);
    ASSERT_EQ(pages.size(), 2u);
    const Bytes& m = pages[1].value;
    ASSERT_EQ(m.size(), 13u);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), (Bytes{0xA4, 0x09, 0x4E, 0x05, 0x19}));
    EXPECT_EQ(m[5], 2);                  // event count
    EXPECT_EQ(m[6], 90);                 // cadence
    // Accumulated power adds the instantaneous power once per page: 200 W + 200 W = 400.
    EXPECT_EQ(m[7] | (m[8] << 8), 400);  // accumulated power
    // The instantaneous power takes 12 bits: all of byte 9 and the low four bits of byte 10, whose
    // high bits are left out of the comparison.
    EXPECT_EQ(m[9] | ((m[10] & 0x0F) << 8), 200);
    uint8_t x = 0;
    // The page checksum is the XOR of every byte before the last, as in the frames the trainer
    // accepts.
    for (size_t i = 0; i + 1 < m.size(); ++i) x ^= m[i];
    EXPECT_EQ(m[12], x);
}

// ---------------------------------------------------------------- through the simulator

TEST(VendorSimThreadTest, SimulatorOffersTheFourTrainersAndAnswersWrites) {
    // Through the simulator, writes are answered by event callbacks instead of return values, so
    // results are shared with the test thread under the mutex, and the condition variable wakes
    // the wait below.
    ble::Simulator sim;
    addVendorTrainers(sim);
    std::mutex m;
    std::condition_variable cv;
    std::vector<GattStatus> results;
    ble::Events events;
    events.characteristicWrite = [&](const std::string&, const ble::Characteristic&, GattStatus s) {
        std::lock_guard l(m);
        results.push_back(s);
        cv.notify_all();
    };
    sim.setEvents(events);
    ASSERT_TRUE(sim.setEnabled(true));
    ASSERT_TRUE(sim.connect(kBkoolTrainerId));
    ASSERT_TRUE(sim.discoverServices(kBkoolTrainerId));
    ASSERT_TRUE(sim.write(kBkoolTrainerId, kBkoolService, kBkoolControl,
                          {0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03}, true));
    // A single byte is too short for Bkool; sim.write still returns true, and the refusal comes
    // back only as ProtocolError through the callback.
    ASSERT_TRUE(sim.write(kBkoolTrainerId, kBkoolService, kBkoolControl, {0x31}, true));
    sim.flush();
    {
        std::unique_lock l(m);
        // Waits up to five seconds for both answers; results must arrive in the order the writes
        // were queued.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return results.size() == 2; }));
        EXPECT_EQ(results, (std::vector<GattStatus>{GattStatus::Success, GattStatus::ProtocolError}));
    }
    // Only the first write changed the trainer; the refused one left the 200 W target in place.
    EXPECT_EQ(sim.peripheralAs<BkoolTrainer>(kBkoolTrainerId)->targetPower(), 200);
    EXPECT_NE(sim.peripheralAs<TacxTrainer>(kTacxTrainerId), nullptr);
    EXPECT_NE(sim.peripheralAs<WahooTrainer>(kWahooTrainerId), nullptr);
    EXPECT_NE(sim.peripheralAs<CycleopsTrainer>(kCycleopsTrainerId), nullptr);
}

// ---------------------------------------------------------------- special sensors

using namespace ble::sim::uuids;

// One form of the core-temperature message; a heatStrain of -1 leaves the heat-strain byte at
// zero.
struct CoreCase {
    const char* name;
    double celsius;
    bool fahrenheit;
    int heatStrain;
    Bytes expected;
};

class SpecialSimCoreTest : public ::testing::TestWithParam<CoreCase> {};

// The first message is due exactly 1000 ms after connecting: 999 ms sends nothing and 1000 ms
// sends one.
TEST_P(SpecialSimCoreTest, MessageCarriesTemperatureAndHeatStrain) {
    const auto& c = GetParam();
    CoreTemperatureSensor s("C", "core");
    s.setTemperature(c.celsius);
    s.setFahrenheit(c.fahrenheit);
    s.setHeatStrain(c.heatStrain);
    RecordingLink link;
    s.connected(0);
    s.setSubscribed(kCoreService, kCoreTemperature, true);
    s.tick(999, link);
    EXPECT_TRUE(link.sent.empty());
    s.tick(1000, link);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].value, c.expected);
}

// The temperature goes out in hundredths, low byte first: 36.98 °C is 3698 = 0x0E72; in Fahrenheit
// 37.0445 °C is 98.68 °F, so 9868 = 0x268C; 38.5 °C is 3850 = 0x0F0A.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpecialSimCoreTest,
    ::testing::Values(CoreCase{"Celsius", 36.98, false, -1, {0x00, 0x72, 0x0E, 0, 0, 0, 0, 0, 0, 0}},
                      CoreCase{"Fahrenheit", 37.0445, true, -1, {0x08, 0x8C, 0x26, 0, 0, 0, 0, 0, 0, 0}},
                      CoreCase{"HeatStrain", 38.5, false, 25, {0x20, 0x0A, 0x0F, 0, 0, 0, 0, 0, 0, 25}}),
    [](const auto& info) { return std::string(info.param.name); });

// Gear and button notifications are sent only when something has changed since the last tick, and
// each change is sent once.
TEST(SpecialSimGearTest, GearAndButtonsGoOutOnceAfterAChange) {
    GearShiftUnit g("G", "gears");
    RecordingLink link;
    g.connected(0);
    g.setSubscribed(kGearService, kGearPosition, true);
    g.setSubscribed(kGearService, kGearButtons, true);
    g.setGear(2, 2, 1, 11);
    g.setPatterns(4, 0);
    g.tick(10, link);
    // The four gear values take bytes 3 to 6 in the order given to setGear, and the patterns begin
    // at byte 13.
    const Bytes gear = {0x00, 0x00, 0x00, 2, 2, 1, 11, 0, 0, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0x00};
    ASSERT_EQ(link.of(kGearPosition).size(), 1u);
    EXPECT_EQ(link.of(kGearPosition)[0].value, gear);
    // Nothing changed, so the one gear message sent so far is still the only message.
    g.tick(20, link);  // nothing changed
    EXPECT_EQ(link.sent.size(), 1u);
    g.pressLeft();
    g.pressLeft();
    g.pressRight();
    g.tick(30, link);
    ASSERT_EQ(link.of(kGearButtons).size(), 1u);
    // Presses are counted between ticks: two left and one right give counts of 2 and 1 in a single
    // message.
    EXPECT_EQ(link.of(kGearButtons)[0].value, (Bytes{0x00, 2, 1}));
    g.setPatterns(GearShiftUnit::kNoPattern, GearShiftUnit::kNoPattern);
    g.tick(40, link);
    const auto gears = link.of(kGearPosition);
    ASSERT_EQ(gears.size(), 2u);
    // The no-pattern value fills the four pattern bytes with 0xFF, and changing the patterns alone
    // is enough to send a new gear message.
    EXPECT_EQ(Bytes(gears[1].value.begin() + 13, gears[1].value.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SpecialSimClickTest, ShortAndLongMessages) {
    // The third constructor argument selects the long message form; both remotes get the same
    // presses, up, down, up.
    ClickRemote shortForm("K1", "click"), longForm("K2", "click", true);
    RecordingLink a, b;
    for (auto* r : {&shortForm, &longForm}) {
        r->connected(0);
        r->setSubscribed(kUartService, kUartNotify, true);
        r->pressUp();
        r->pressDown();
        r->pressUp();
    }
    shortForm.tick(10, a);
    longForm.tick(10, b);
    ASSERT_EQ(a.sent.size(), 3u);
    // The short form sends one byte per press, one code for up and another for down.
    EXPECT_EQ(a.sent[0].value, Bytes{0x01});
    EXPECT_EQ(a.sent[1].value, Bytes{0x04});
    ASSERT_EQ(b.sent.size(), 3u);
    for (const auto& m : b.sent) ASSERT_EQ(m.value.size(), 11u);
    // Bytes 8 and 9 of the long form are running totals of up and down presses, so the three
    // messages read (1,0), (1,1) and (2,1).
    EXPECT_EQ(b.sent[0].value[8], 1);
    EXPECT_EQ(b.sent[0].value[9], 0);
    EXPECT_EQ(b.sent[1].value[8], 1);
    EXPECT_EQ(b.sent[1].value[9], 1);
    EXPECT_EQ(b.sent[2].value[8], 2);
    EXPECT_EQ(b.sent[2].value[9], 1);
    shortForm.tick(20, a);
    // Presses already sent are not repeated on the next tick.
    EXPECT_EQ(a.sent.size(), 3u);  // each press once
}

// The two forms use different services and payloads: the 16-bit form sends saturation in tenths at
// bytes 2 and 3 (67.3 % becomes 673), and the float form sends a 32-bit float at offset 0 of a
// 17-byte message.
TEST(SpecialSimOxygenTest, BothForms) {
    MuscleOxygenSensor sixteen("M1", "a", MuscleOxygenSensor::Form::Saturation16);
    MuscleOxygenSensor floating("M2", "b", MuscleOxygenSensor::Form::Float);
    RecordingLink a, b;
    sixteen.setSaturation(67.3);
    floating.setSaturation(58.25);
    sixteen.connected(0);
    floating.connected(0);
    sixteen.setSubscribed(kOxygenService16, kOxygen16, true);
    floating.setSubscribed(kOxygenServiceFloat, kOxygenFloat, true);
    sixteen.tick(1000, a);
    floating.tick(1000, b);
    ASSERT_EQ(a.sent.size(), 1u);
    ASSERT_EQ(a.sent[0].value.size(), 4u);
    EXPECT_EQ(a.sent[0].value[2] | (a.sent[0].value[3] << 8), 673);
    ASSERT_EQ(b.sent.size(), 1u);
    ASSERT_EQ(b.sent[0].value.size(), 17u);
    float saturation = 0;
    std::memcpy(&saturation, b.sent[0].value.data(), 4);  // little-endian host
    EXPECT_FLOAT_EQ(saturation, 58.25f);
    EXPECT_EQ(b.sent[0].value[13], 1);  // message counter
}

// Each special sensor must be reachable through the simulator by its id and offer its service for
// discovery and its characteristic for subscription.
TEST(SpecialSimThreadTest, SimulatorOffersTheSpecialSensors) {
    ble::Simulator sim;
    addSpecialSensors(sim);
    ASSERT_TRUE(sim.setEnabled(true));
    const std::vector<std::tuple<const char*, Uuid, Uuid>> table = {
        {kCoreSensorId, kCoreService, kCoreTemperature},
        {kGearUnitId, kGearService, kGearButtons},
        {kClickRemoteId, kUartService, kUartNotify},
        {kOxygen16Id, kOxygenService16, kOxygen16},
        {kOxygenFloatId, kOxygenServiceFloat, kOxygenFloat}};
    for (const auto& [id, service, characteristic] : table) {
        ASSERT_TRUE(sim.connect(id)) << id;
        ASSERT_TRUE(sim.discoverServices(id)) << id;
        EXPECT_TRUE(sim.subscribe(id, service, characteristic)) << id;
    }
}

// ---------------------------------------------------------------- command log

struct LogCase {
    // A frame sequence and the command-log lines it must produce, in order.
    const char* name;
    Family family;
    std::vector<Bytes> frames;
    std::vector<std::string> lines;  // what the trainer logs, in order
};

class VendorSimCommandLogTest : public ::testing::TestWithParam<LogCase> {};

// Write results are ignored on purpose: refused frames belong in the table too, and they must add
// no lines.
TEST_P(VendorSimCommandLogTest, EachAppliedCommandIsLoggedOnce) {
    const auto& c = GetParam();
    auto t = make(c.family);
    std::vector<std::string> logged;
    t->setCommandLog([&](const std::string& line) { logged.push_back(line); });
    RecordingLink link;
    const auto [service, control] = controlOf(c.family);
    for (const auto& f : c.frames) t->write(service, control, f, link);
    EXPECT_EQ(logged, c.lines);
}

// The same start frame sent twice logs "start" and then "stop"; the Tacx user configuration logs
// the combined 83 kg, not the 75 kg rider alone.
INSTANTIATE_TEST_SUITE_P(
    Frames, VendorSimCommandLogTest,
    ::testing::Values(
        LogCase{"TacxPower200",
                Family::Tacx,
                {{0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A}},
                {"FE-C: target power 200 W"}},
        LogCase{"TacxUserConfigThenGrade",
                Family::Tacx,
                {tacxUserConfig(),
                 {0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x50, 0x53, 0xC3}},
                {"FE-C: mass 83 kg", "FE-C: grade 5 %"}},
        LogCase{"WahooStartPowerStop",
                Family::Wahoo,
                {{0x41, 0x03}, {0x42, 0xD2, 0x00}, {0x41, 0x03}},
                {"CP: start", "CP: target power 210 W", "CP: stop"}},
        LogCase{"WahooGradeMinus5", Family::Wahoo, {{0x46, 0x9A, 0x79}}, {"CP: grade -5 %"}},
        LogCase{"CycleopsStartAndPower200",
                Family::Cycleops,
                {{0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                 {0x00, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
                {"Ten: start", "Ten: target power 200 W"}},
        LogCase{"BkoolGrade5", Family::Bkool, {{0x33, 0x2D, 0x00, 0x00, 0x00, 0x14, 0x50, 0x4B}}, {"Eight: grade 5 %"}},
        // A refused frame applies nothing and logs nothing.
        LogCase{"RefusedFrame", Family::Bkool, {{0x31, 0x2D, 0x00}}, {}},
        LogCase{"WrongChecksum",
                Family::Tacx,
                {{0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0B}},
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log set on the simulator must reach devices added before it was set as well as devices added
// after.
TEST(VendorSimCommandLogTest, SimulatorHandsItsLogToEveryDeviceAlsoLaterOnes) {
    ble::Simulator sim;
    sim.addPeripheral(std::make_unique<WahooTrainer>("W1", "first"));
    std::vector<std::string> logged;
    sim.setCommandLog([&](const std::string& line) { logged.push_back(line); });
    sim.addPeripheral(std::make_unique<BkoolTrainer>("B1", "second"));
    RecordingLink link;
    sim.peripheral("W1")->write(kCyclingPower, kWahooControl, {0x42, 0xC8, 0x00}, link);
    sim.peripheral("B1")->write(kBkoolService, kBkoolControl, {0x31, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03}, link);
    EXPECT_EQ(logged, (std::vector<std::string>{"first: target power 200 W", "second: target power 200 W"}));
}

// commandNumber rounds to two decimals and drops trailing zeros; 4.9987 becomes "5", and values
// that round to zero from either side give "0", never "-0".
TEST(VendorSimCommandLogTest, NumbersKeepTwoDecimalsAtMost) {
    const std::vector<std::pair<double, std::string>> table = {
        {5.0, "5"}, {-5.0, "-5"}, {4.9987, "5"}, {2.5, "2.5"}, {0.004, "0"}, {-0.001, "0"}, {1.25, "1.25"}};
    for (const auto& [value, text] : table) EXPECT_EQ(commandNumber(value), text) << value;
}

}  // namespace
