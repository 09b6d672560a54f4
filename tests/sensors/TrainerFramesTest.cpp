/*
 * Checks the pure frame-building functions of the trainer code without any Bluetooth traffic. In
 * the table test, each row gives settings, a purpose and a value, and build sends it to the
 * matching frame function. The resulting bytes are turned into uppercase hex text, so each
 * expectation is a readable string. The settings helpers each start from default
 * TrainerFrameSettings or take a copy and change one field, so they nest, as in
 * withGears(standard). Further tests check the XOR checksum, saturation of out-of-range values and
 * the level, virtual-gear and treadmill arithmetic.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sensors/TrainerFrames.h"

namespace {

using sensors::TrainerFrameSettings;

// Reads whitespace-separated base-16 tokens into bytes. The cast keeps only the low 8 bits of a
// token above FF, and std::stoul throws on a token that is not hex.
ble::Bytes hex(const std::string& text) {
    ble::Bytes out;
    std::istringstream in(text);
    std::string part;
    while (in >> part) out.push_back(static_cast<std::uint8_t>(std::stoul(part, nullptr, 16)));
    return out;
}

// Writes two uppercase digits per byte, high nibble first, with single spaces and no trailing
// space. For example, 0xFA gives 'F' from 0xFA >> 4 = 15 and 'A' from 0xFA & 15 = 10. An empty
// frame gives "".
std::string hexText(const ble::Bytes& bytes) {
    std::string out;
    static const char* digits = "0123456789ABCDEF";
    for (auto b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Joins frames with " | ". A function that returns no frames gives "", which is what an empty
// expected string in the table stands for.
std::string hexTexts(const std::vector<ble::Bytes>& frames) {
    std::string out;
    for (const auto& f : frames) out += (out.empty() ? "" : " | ") + hexText(f);
    return out;
}

TrainerFrameSettings family(TProvider p) {
    TrainerFrameSettings s;
    s.family = p;
    return s;
}
// A fix of -1 leaves pace and grade unscaled. Any other fix divides them, as
// TreadmillSpeedAndInclination shows: pace 360 with fix 0.5 gives 2000 instead of 1000.
TrainerFrameSettings treadmill(double fix = -1.0) {
    TrainerFrameSettings s;
    s.isTreadmill = true;
    s.treadmillFix = fix;
    return s;
}
TrainerFrameSettings levelErg() {
    TrainerFrameSettings s;
    s.useLevelResistanceERG = true;
    return s;
}
TrainerFrameSettings levelSim(int maxSlope) {
    TrainerFrameSettings s;
    s.useLevelResistanceSIM = true;
    s.maxSlope = maxSlope;
    return s;
}
// Takes its argument by value and returns the changed copy, so a preset such as standard stays
// unchanged for the rows that follow.
TrainerFrameSettings withGears(TrainerFrameSettings s) {
    s.virtShift = true;
    return s;
}
TrainerFrameSettings withAddOn(TrainerFrameSettings s) {
    s.isXplova = true;
    return s;
}
TrainerFrameSettings withWeight(TrainerFrameSettings s, int weight) {
    s.riderWeight = weight;
    return s;
}

// Chooses which frame function build calls. Erg and Grade produce a single frame, and the other
// purposes produce a list of frames.
enum class Purpose { Erg, Grade, SimSwitch, Init, Start, Stop, Pause, Resume };

struct FrameCase {
    const char* name;
    TrainerFrameSettings settings;
    Purpose purpose;
    int value;             // watts, pace (s/km) or grade (0.1 %)
    int level;             // level-ERG level
    const char* expected;  // frames separated by " | "; empty: none
};

// Only the Erg purpose passes the level field. The return after the switch covers an enum value
// with no case.
std::string build(const FrameCase& c) {
    switch (c.purpose) {
        case Purpose::Erg:
            return hexText(sensors::wattFrame(c.settings, c.value, c.level));
        case Purpose::Grade:
            return hexText(sensors::gradeFrame(c.settings, c.value));
        case Purpose::SimSwitch:
            return hexTexts(sensors::simSwitchFrames(c.settings));
        case Purpose::Init:
            return hexTexts(sensors::initFrames(c.settings));
        case Purpose::Start:
            return hexTexts(sensors::startFrames(c.settings));
        case Purpose::Stop:
            return hexTexts(sensors::stopFrames(c.settings));
        case Purpose::Pause:
            return hexTexts(sensors::pauseFrames(c.settings));
        case Purpose::Resume:
            return hexTexts(sensors::resumeFrames(c.settings));
    }
    return {};
}

// Worked numbers from the rows. Watts are little-endian, so 250 gives "FA 00". Standard grade is
// value × 10, so 50 gives 500 = "F4 01" and -128 gives -1280 = "00 FB". Level-SIM with max slope
// 100 maps 5.0 % to 128 and clamps -1.0 % to 0 and 12.0 % to 255; a max slope of 0 or -5 acts like
// 100. Treadmill pace 0 or 4000 rises to the 100 floor, and a grade of -2.0 becomes 0.
TEST(TrainerFrames, EveryFamilyAndPurpose) {
    const TrainerFrameSettings standard = family(TProvider::STANDARD);
    const TrainerFrameSettings tacx = family(TProvider::TACX);
    const TrainerFrameSettings wahoo = family(TProvider::WAHOO);
    const TrainerFrameSettings cycleops = family(TProvider::CYCLEOPS);
    const TrainerFrameSettings bkool = family(TProvider::BKOOL);
    // Tacx: power is watts × 4 (200 gives 800 = "20 03") and grade is 20000 + value × 10 (5.0
    // gives "14 50"); the last byte is the XOR checksum. Wahoo: grade 32768 ± 1638 for ±5.0 %, and
    // weight 750 gives 7500 = "4C 1D", with 0 sent as 7000. Cycleops: grade is the value, with
    // below-zero grades sent as 0 and large grades clamped at FF. Bkool: the last byte holds whole
    // kilograms, where 72.5 rounds to the even 72 and 0 becomes 70.
    const std::vector<FrameCase> cases = {
        // fitness-machine profile
        {"std erg 250", standard, Purpose::Erg, 250, 0, "05 FA 00"},
        {"std erg 0", standard, Purpose::Erg, 0, 0, "05 00 00"},
        {"std level-erg", levelErg(), Purpose::Erg, 200, 128, "04 80"},
        {"std level-erg top", levelErg(), Purpose::Erg, 900, 255, "04 FF"},
        {"treadmill pace 300", treadmill(), Purpose::Erg, 300, 0, "02 B0 04"},
        {"treadmill pace 0", treadmill(), Purpose::Erg, 0, 0, "02 64 00"},
        {"treadmill pace 4000 raised", treadmill(), Purpose::Erg, 4000, 0, "02 64 00"},
        {"treadmill pace 300 fixed 1.2", treadmill(1.2), Purpose::Erg, 300, 0, "02 E8 03"},
        {"std sim 5.0", standard, Purpose::Grade, 50, 0, "11 00 00 F4 01 28 34"},
        {"std sim -5.0", standard, Purpose::Grade, -50, 0, "11 00 00 0C FE 28 34"},
        {"std sim -12.8", standard, Purpose::Grade, -128, 0, "11 00 00 00 FB 28 34"},
        {"std sim -5.0 gears", withGears(standard), Purpose::Grade, -50, 0, "11 00 00 0C FE 1E 34"},
        {"level-sim 5.0", levelSim(100), Purpose::Grade, 50, 0, "04 80"},
        {"level-sim 12.0", levelSim(100), Purpose::Grade, 120, 0, "04 FF"},
        {"level-sim -1.0", levelSim(100), Purpose::Grade, -10, 0, "04 00"},
        {"level-sim max 0 counts 10.0", levelSim(0), Purpose::Grade, 50, 0, "04 80"},
        {"level-sim max -5 counts 10.0", levelSim(-5), Purpose::Grade, 100, 0, "04 FF"},
        {"level-sim max 20.0", levelSim(200), Purpose::Grade, 50, 0, "04 40"},
        {"treadmill grade -2.0", treadmill(), Purpose::Grade, -20, 0, "03 00 00"},
        {"treadmill grade 3.5", treadmill(), Purpose::Grade, 35, 0, "03 23 00"},
        {"treadmill grade 3.5 fixed 2", treadmill(2.0), Purpose::Grade, 35, 0, "03 12 00"},
        {"std init", standard, Purpose::Init, 0, 0, "00 | 07"},
        {"treadmill init", treadmill(), Purpose::Init, 0, 0, "00"},
        {"std bike start", standard, Purpose::Start, 0, 0, ""},
        {"std bike stop", standard, Purpose::Stop, 0, 0, ""},
        {"std bike pause", standard, Purpose::Pause, 0, 0, ""},
        {"std bike resume", standard, Purpose::Resume, 0, 0, ""},
        {"treadmill start", treadmill(), Purpose::Start, 0, 0, "07"},
        {"treadmill stop", treadmill(), Purpose::Stop, 0, 0, "08 01"},
        {"treadmill pause", treadmill(), Purpose::Pause, 0, 0, "08 02"},
        {"treadmill resume", treadmill(), Purpose::Resume, 0, 0, "07"},
        {"std sim switch", standard, Purpose::SimSwitch, 0, 0, ""},
        // FE-C pages in ANT messages
        {"tacx erg 200", tacx, Purpose::Erg, 200, 0, "A4 09 4F 05 31 FF FF FF FF FF 20 03 0A"},
        {"tacx sim 5.0", tacx, Purpose::Grade, 50, 0, "A4 09 4F 05 33 FF FF FF FF 14 50 53 C3"},
        {"tacx sim 5.0 add-on", withAddOn(tacx), Purpose::Grade, 50, 0,
         "A4 09 4F 05 33 FF FF FF FF 14 50 14 84"},
        {"tacx sim -5.0", tacx, Purpose::Grade, -50, 0, "A4 09 4F 05 33 FF FF FF FF 2C 4C 53 E7"},
        {"tacx user config 75 kg", withWeight(tacx, 750), Purpose::SimSwitch, 0, 0,
         "A4 09 4F 05 37 4C 1D FF 08 0A 43 00 3F"},
        {"tacx add-on no user config", withAddOn(tacx), Purpose::SimSwitch, 0, 0, ""},
        {"tacx add-on init", withAddOn(tacx), Purpose::Init, 0, 0, "45 72 67 5F 4D 6F 64 65 2C"},
        {"tacx init", tacx, Purpose::Init, 0, 0, ""},
        {"tacx start", tacx, Purpose::Start, 0, 0, ""},
        {"tacx stop", tacx, Purpose::Stop, 0, 0, ""},
        // vendor frames
        {"wahoo erg 200", wahoo, Purpose::Erg, 200, 0, "42 C8 00"},
        {"wahoo sim 5.0", wahoo, Purpose::Grade, 50, 0, "46 66 86"},
        {"wahoo sim -5.0", wahoo, Purpose::Grade, -50, 0, "46 9A 79"},
        {"wahoo switch 75 kg", withWeight(wahoo, 750), Purpose::SimSwitch, 0, 0,
         "43 4C 1D 21 00 58 02 | 47 00 80"},
        {"wahoo switch weight 0", withWeight(wahoo, 0), Purpose::SimSwitch, 0, 0,
         "43 58 1B 21 00 58 02 | 47 00 80"},
        {"wahoo start", wahoo, Purpose::Start, 0, 0, "41 03"},
        {"wahoo stop", wahoo, Purpose::Stop, 0, 0, "41 03"},
        {"wahoo init", wahoo, Purpose::Init, 0, 0, ""},
        {"wahoo pause", wahoo, Purpose::Pause, 0, 0, ""},
        {"cycleops erg 200", cycleops, Purpose::Erg, 200, 0, "00 10 01 C8 00 00 00 00 00 00"},
        {"cycleops sim 5.0", cycleops, Purpose::Grade, 50, 0, "00 10 02 60 22 32 00 00 00 00"},
        {"cycleops sim -1.0", cycleops, Purpose::Grade, -10, 0, "00 10 02 60 22 00 00 00 00 00"},
        {"cycleops sim 30.0", cycleops, Purpose::Grade, 300, 0, "00 10 02 60 22 FF 00 00 00 00"},
        {"cycleops start", cycleops, Purpose::Start, 0, 0, "00 10 00 00 00 00 00 00 00 00"},
        {"cycleops stop", cycleops, Purpose::Stop, 0, 0, ""},
        {"cycleops switch", cycleops, Purpose::SimSwitch, 0, 0, ""},
        {"bkool erg 200", bkool, Purpose::Erg, 200, 0, "31 2D 00 00 00 00 20 03"},
        {"bkool sim 5.0 75 kg", withWeight(bkool, 750), Purpose::Grade, 50, 0, "33 2D 00 00 00 14 50 4B"},
        {"bkool sim weight 0", withWeight(bkool, 0), Purpose::Grade, 50, 0, "33 2D 00 00 00 14 50 46"},
        {"bkool sim 72.5 kg even", withWeight(bkool, 725), Purpose::Grade, 0, 0, "33 2D 00 00 00 20 4E 48"},
        {"bkool start", bkool, Purpose::Start, 0, 0, ""},
    };
    // Streams the row name, so a failure names its row, and EXPECT keeps checking the remaining
    // rows.
    for (const auto& c : cases) EXPECT_EQ(build(c), c.expected) << c.name;
}

// XOR starts at zero, so an empty input gives 00 and a single byte gives itself.
TEST(TrainerFrames, ChecksumIsXorOfAllBytes) {
    const std::vector<std::pair<ble::Bytes, std::uint8_t>> cases = {
        {{}, 0x00},
        {{0x5A}, 0x5A},
        {hex("A4 09 4F 05 31 FF FF FF FF FF 20 03"), 0x0A},
        {hex("45 72 67 5F 4D 6F 64 65"), 0x2C},
    };
    for (const auto& [bytes, sum] : cases) EXPECT_EQ(sensors::xorChecksum(bytes), sum) << hexText(bytes);
}

// Since x ^ x = 0, an XOR taken over the payload plus its own checksum must be zero. The grades
// include values beyond both ends of the Tacx grade field.
TEST(TrainerFrames, ChecksummedFramesXorToZero) {
    // Appending the checksum makes the XOR over the whole frame vanish.
    for (int grade : {-300, -1, 0, 7, 199}) {
        const auto f = sensors::gradeFrame(family(TProvider::TACX), grade);
        EXPECT_EQ(f.size(), 13u);
        EXPECT_EQ(sensors::xorChecksum(f), 0) << grade;
    }
    for (int weight : {0, 500, 1234}) {
        const auto f = sensors::simSwitchFrames(withWeight(family(TProvider::TACX), weight));
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].size(), 13u);
        // The length byte is 9, counting the channel byte and the 8-byte page. The other four
        // bytes bring the frame to 13.
        EXPECT_EQ(f[0][1] + 4, 13);  // length byte: page of 8 bytes after the channel byte
        EXPECT_EQ(sensors::xorChecksum(f[0]), 0) << weight;
    }
}

TEST(TrainerFrames, OutOfRangeValuesAreClampedNotWrapped) {
    // A grade beyond the 16-bit field saturates instead of turning into the opposite grade.
    EXPECT_EQ(hexText(sensors::gradeFrame(family(TProvider::STANDARD), 4000)), "11 00 00 FF 7F 28 34");
    EXPECT_EQ(hexText(sensors::gradeFrame(family(TProvider::WAHOO), 1200)), "46 FF FF");
    EXPECT_EQ(hexText(sensors::gradeFrame(family(TProvider::WAHOO), -1200)), "46 00 00");
    // Each byte takes three characters, so offset 30 is byte 10, where the power field starts.
    // 20000 W × 4 = 80000 exceeds 65535 and saturates to FF FF.
    EXPECT_EQ(hexText(sensors::wattFrame(family(TProvider::TACX), 20000, 0)).substr(30, 5), "FF FF");
}

struct LevelCase {
    int watt, low, high, expected;
};

// The level is (watt - low) / (high - low) × 255, rounded half to even and clamped to 0..255. For
// example, 150 of 0..400 gives 95.625, which rounds to 96. A watt below low gives 0, and a
// zero-width range at its bound gives 255.
TEST(TrainerFrames, LevelForWatt) {
    const std::vector<LevelCase> cases = {
        {200, 0, 400, 128},  // 127.5 rounds to the even 128
        {150, 0, 400, 96},  {0, 0, 400, 0},     {400, 0, 400, 255},   {401, 0, 400, 255},
        {49, 50, 450, 0},   {250, 0, 500, 128}, {100, 100, 100, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensors::levelForWatt(c.watt, c.low, c.high), c.expected)
            << c.watt << " " << c.low << "-" << c.high;
}

struct GearCase {
    int gear, grade, expected;
};

// With gear 11, grades -20 and 0 both give 8. This shows the gear offset is still added after a
// negative grade is raised to 0. With gear 1, the same grade gives 0.
TEST(TrainerFrames, VirtualGears) {
    const std::vector<std::int32_t> setting = {13, 5, 120};
    const std::vector<GearCase> cases = {
        {1, 50, 6},  // 6.5 rounds to the even 6
        {2, 50, 10},  {11, 50, 26}, {21, 50, 129},
        {11, -20, 8},  // k is taken before the negative grade becomes 0
        {1, -20, 0},  {11, 0, 8},   {11, 100, 45},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensors::virtualGearGrade(setting, c.gear, c.grade), c.expected)
            << c.gear << " " << c.grade;
    // Fewer than three parameters leave the grade as it is.
    EXPECT_EQ(sensors::virtualGearGrade({13, 5}, 11, 50), 50);
    EXPECT_EQ(sensors::virtualGearGrade({}, 1, -30), -30);
}

// Speed is 3600 / pace in 0.01 km/h, so 300 s/km gives 1200. A pace of -10 or 4000 is raised to
// the floor of 100. Inclination is clamped at 0 and divided by the fix, so 25 / 2.0 = 12.5 rounds
// to the even 12.
TEST(TrainerFrames, TreadmillSpeedAndInclination) {
    EXPECT_EQ(sensors::treadmillSpeed(300, -1), 1200);
    EXPECT_EQ(sensors::treadmillSpeed(-10, -1), 100);
    EXPECT_EQ(sensors::treadmillSpeed(4000, -1), 100);
    EXPECT_EQ(sensors::treadmillSpeed(360, 0.5), 2000);
    EXPECT_EQ(sensors::treadmillInclination(-1, -1), 0);
    EXPECT_EQ(sensors::treadmillInclination(25, 2.0), 12);  // 12.5 to even
    EXPECT_EQ(sensors::treadmillInclination(25, -1), 25);
}

}  // namespace
