/*
 * Tests TFITWriter's CRC and byte writers, the FIT field types, the header, time conversion and
 * TFITFile output against fittest's separate reader and crc16. Most tests build messages,
 * serialize them with toBytes or writeFile, read the bytes back and compare definitions, header
 * bytes and field values. ZuluGuard fixes the UTC offset that convertDatetime uses, and
 * TimeZoneGuard sets TZ for the reverse conversion. fileWithEveryKind builds one message of each
 * kind, and layoutCases lists the definition the writer must produce for each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/FITWriter.h"
#include "tests/ride/FitReader.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using fittest::readFit;

// TDateTime counts days, so one second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400.0;
constexpr TDateTime kEpoch = 32873.0;  // 1989-12-31 00:00:00
// kT0 is 1000 days after kEpoch, which is 1000 × 86400 = 86400000 FIT seconds. kT1 is one hour,
// 3600 seconds, later.
constexpr TDateTime kT0 = kEpoch + 1000.0;
constexpr std::uint32_t kT0Fit = 1000u * 86400u;
constexpr TDateTime kT1 = kT0 + 3600 * kSecond;
constexpr std::uint32_t kT1Fit = kT0Fit + 3600;

// Builds a byte string from int literals. Values above 127 keep their low byte as a char.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Formats bytes as upper-case hex pairs joined by spaces. The cast through uint8_t stops negative
// chars from printing sign-extended.
std::string hex(const std::string& b) {
    std::ostringstream out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(static_cast<std::uint8_t>(b[i])));
        out << (i ? " " : "") << buf;
    }
    return out.str();
}

using testsupport::ZuluGuard;

// Sets the process time zone for one test.
class TimeZoneGuard {
public:
    // Saves any previous TZ, then calls tzset so the C library applies the new zone at once.
    explicit TimeZoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Puts TZ back, or removes it if there was none, and calls tzset again so later tests see the
    // original zone.
    ~TimeZoneGuard() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

class TempDir {
public:
    // mkdtemp fills in the XXXXXX in place, so the pattern string becomes the path of the created
    // folder. A failure throws instead of running the test without a folder.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "fitwriter-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    // The error_code overload is used so that the destructor does not throw.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// ---- CRC and byte writers ---------------------------------------------------------

TEST(FITWriterCrc, CheckValueOfTheNineDigits) {
    // byteCRC only advances crc, so the sink must stay empty.
    std::string sink;
    TFITWriter writer(&sink);
    for (char c : std::string("123456789")) writer.byteCRC(static_cast<std::uint8_t>(c));
    EXPECT_EQ(writer.crc, 0xBB3D);
    EXPECT_TRUE(sink.empty()) << "byteCRC must not write";
}

// crcOf, writeByte and the running crc are compared with fittest::crc16 on empty input, single
// edge bytes, all 256 byte values and 5000 random bytes.
TEST(FITWriterCrc, NibbleTableAgreesWithBitwiseCrc) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>(random() & 0xFF));
    const std::vector<std::string> inputs = {"", std::string(1, '\0'), "\xFF", "123456789", all, noise};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        EXPECT_EQ(TFITWriter::crcOf(input.data(), input.size()), fittest::crc16(input));
        std::string sink;
        TFITWriter writer(&sink);
        for (char c : input) writer.writeByte(static_cast<std::uint8_t>(c));
        EXPECT_EQ(sink, input);
        EXPECT_EQ(writer.crc, fittest::crc16(input));
    }
    // The CRC continues from a start value.
    const std::uint16_t head = TFITWriter::crcOf(noise.data(), 100);
    EXPECT_EQ(TFITWriter::crcOf(noise.data() + 100, noise.size() - 100, head), fittest::crc16(noise));
    // Every length around the table's step, from any start value and at any alignment:
    // the whole steps and the bytes left after them.
    for (std::size_t offset : {0, 1, 7}) {
        for (std::size_t length = 0; length <= 50; ++length) {
            const std::string piece = noise.substr(offset, length);
            SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
            EXPECT_EQ(TFITWriter::crcOf(noise.data() + offset, length), fittest::crc16(piece));
            // The start value is the CRC of 33 other bytes, so the continued result must equal
            // crc16 of those bytes followed by the piece.
            const std::uint16_t start = TFITWriter::crcOf(noise.data() + 1000, 33);
            EXPECT_EQ(TFITWriter::crcOf(noise.data() + offset, length, start),
                      fittest::crc16(noise.substr(1000, 33) + piece));
        }
    }
}

struct WriteCase {
    const char* name;
    std::function<void(TFITWriter&)> op;
    std::string expected;
};

// Each writer must put exactly the expected bytes into the sink and leave crc equal to crc16 of
// those bytes. writeString pads with zeros up to the given size, cuts longer text without a
// terminator, and keeps the low 8 bits of each character, so U+20AC gives 0xAC.
TEST(FITWriterBytes, EachWriterWritesItsBytesThroughTheCrc) {
    const std::vector<WriteCase> cases = {
        {"byte", [](TFITWriter& w) { w.writeByte(0xAB); }, bytes({0xAB})},
        {"word LE", [](TFITWriter& w) { w.writeWordLE(0x1234); }, bytes({0x34, 0x12})},
        {"word BE", [](TFITWriter& w) { w.writeWordBE(0x1234); }, bytes({0x12, 0x34})},
        {"longword LE", [](TFITWriter& w) { w.writeLongwordLE(0x12345678); },
         bytes({0x78, 0x56, 0x34, 0x12})},
        {"longword BE", [](TFITWriter& w) { w.writeLongwordBE(0x12345678); },
         bytes({0x12, 0x34, 0x56, 0x78})},
        {"integer LE -2", [](TFITWriter& w) { w.writeIntegerLE(-2); }, bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"integer BE -1", [](TFITWriter& w) { w.writeIntegerBE(-1); }, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"integer BE -256", [](TFITWriter& w) { w.writeIntegerBE(-256); }, bytes({0xFF, 0xFF, 0xFF, 0x00})},
        {"integer BE min", [](TFITWriter& w) { w.writeIntegerBE(std::numeric_limits<std::int32_t>::min()); },
         bytes({0x80, 0x00, 0x00, 0x00})},
        {"integer BE invalid", [](TFITWriter& w) { w.writeIntegerBE(0x7FFFFFFF); },
         bytes({0x7F, 0xFF, 0xFF, 0xFF})},
        {"string padded", [](TFITWriter& w) { w.writeString("Pedalzon", 20); },
         "Pedalzon" + std::string(12, '\0')},
        {"string empty", [](TFITWriter& w) { w.writeString("", 20); }, std::string(20, '\0')},
        {"string cut, no terminator", [](TFITWriter& w) { w.writeString("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20); },
         "ABCDEFGHIJKLMNOPQRST"},
        {"string low 8 bits of each character",
         [](TFITWriter& w) { w.writeString("\u20AC\u0151\u00E9x", 6); },
         bytes({0xAC, 0x51, 0xE9, 'x', 0, 0})},
        {"signature", [](TFITWriter& w) { w.writeString(".FIT", 4); }, bytes({0x2E, 0x46, 0x49, 0x54})},
        {"bytes at once, more than a CRC step",
         [](TFITWriter& w) {
             const std::uint8_t b[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFE, 0xFF};
             w.writeBytes(b, sizeof b);
         },
         bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFE, 0xFF})},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sink;
        TFITWriter writer(&sink);
        c.op(writer);
        // Comparing hex text instead of raw strings makes a failure readable.
        EXPECT_EQ(hex(sink), hex(c.expected));
        EXPECT_EQ(writer.crc, fittest::crc16(c.expected));
    }
}

// bw is the output target and can be reassigned mid-stream. crc keeps running across the switch
// and covers the bytes sent to both sinks.
TEST(FITWriterBytes, WriterCanBeSwitchedToAnotherTarget) {
    std::string first, second;
    TFITWriter writer(&first);
    writer.writeByte(1);
    writer.bw = &second;
    writer.writeByte(2);
    EXPECT_EQ(first, bytes({1}));
    EXPECT_EQ(second, bytes({2}));
    EXPECT_EQ(writer.crc, fittest::crc16(bytes({1, 2})));
}

// ---- Field values -----------------------------------------------------------------

struct FieldCase {
    const char* name;
    std::int64_t actual;
    std::int64_t expected;
};

// A value a type cannot hold becomes that type's invalid value: all ones for the unsigned types
// and enum, 0 for the z types, and 0x7FFF or 0x7FFFFFFF for the signed ones. NaN, infinities and
// negative doubles count as not fitting. Doubles round half to even, so 2.5 gives 2, 3.5 gives 4
// and 249.6 gives 250.
TEST(FITWriterFields, ValuesAFieldCannotHoldBecomeItsInvalidValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<FieldCase> cases = {
        {"uint16 -1", TFITUInt16(-1).value(), 0xFFFF},
        {"uint16 above range", TFITUInt16(70000).value(), 0xFFFF},
        {"uint16 in range", TFITUInt16(65534).value(), 65534},
        {"uint16 NaN", TFITUInt16(nan).value(), 0xFFFF},
        {"uint16 infinite", TFITUInt16(inf).value(), 0xFFFF},
        {"uint16 negative double", TFITUInt16(-0.7).value(), 0xFFFF},
        {"uint16 half to even down", TFITUInt16(2.5).value(), 2},
        {"uint16 half to even up", TFITUInt16(3.5).value(), 4},
        {"uint16 rounds", TFITUInt16(249.6).value(), 250},
        {"uint8 -3", TFITUInt8(-3).value(), 255},
        {"uint8 256", TFITUInt8(256).value(), 255},
        {"enum above range", TFITEnum(300).value(), 255},
        {"uint32 -1", TFITUInt32(std::int64_t{-1}).value(), 0xFFFFFFFF},
        {"uint32 2^32", TFITUInt32(std::int64_t{1} << 32).value(), 0xFFFFFFFF},
        {"uint32 large unsigned", TFITUInt32(4000000000u).value(), 4000000000},
        {"uint32z -7", TFITUInt32z(-7).value(), 0},
        {"uint16z -1", TFITUInt16z(-1).value(), 0},
        {"sint16 negative kept", TFITSInt16(-5).value(), -5},
        {"sint16 below range", TFITSInt16(-40000).value(), 0x7FFF},
        {"sint32 smallest", TFITSInt32(std::numeric_limits<std::int32_t>::min()).value(),
         std::numeric_limits<std::int32_t>::min()},
        {"sint32 -infinite", TFITSInt32(-inf).value(), 0x7FFFFFFF},
        {"sint32 above range", TFITSInt32(2147483648.0).value(), 0x7FFFFFFF},
    };
    // The case name is streamed on failure, since the values were all computed when the vector was
    // built.
    for (const FieldCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Assigning to a message field converts the same way. -1 becomes 0xFFFF, NaN becomes 255, and
// 1234.5 rounds half to even to 1234. speed, never set, stays invalid.
TEST(FITWriterFields, AssignmentConvertsLikeConstruction) {
    TFITRecordMesg record(kT0);
    record.power = 250;
    EXPECT_EQ(record.power, 250);
    record.power = -1;
    EXPECT_EQ(record.power, 0xFFFF);
    record.heartRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(record.heartRate, 255);
    record.distance = 1234.5;
    EXPECT_EQ(record.distance, 1234u);
    EXPECT_FALSE(record.speed.isValid());
}

// ---- Header -------------------------------------------------------------------------

struct HeaderCase {
    std::uint32_t dataSize;
    std::string expected;
};

// Writes the header for data sizes 1000 and 0 and compares all 14 bytes. The last two bytes are a
// CRC over the header bytes alone.
TEST(FITWriterHeader, FourteenBytesEndingWithTheirCrc) {
    const std::vector<HeaderCase> cases = {
        {1000, bytes({0x0E, 0x10, 0x92, 0x08, 0xE8, 0x03, 0x00, 0x00, 0x2E, 0x46, 0x49, 0x54, 0x9F, 0x1C})},
        {0, bytes({0x0E, 0x10, 0x92, 0x08, 0x00, 0x00, 0x00, 0x00, 0x2E, 0x46, 0x49, 0x54, 0xA3, 0xF2})},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.dataSize);
        TFITHeader header;
        header.dataSize = c.dataSize;
        std::string sink;
        TFITWriter writer(&sink);
        writer.crc = 0x1234;  // whatever came before, the header CRC covers the header alone
        header.write(writer);
        EXPECT_EQ(hex(sink), hex(c.expected));
        // A CRC run over data followed by that data's own CRC ends at 0, which confirms the two
        // trailing bytes.
        EXPECT_EQ(writer.crc, 0) << "header and its CRC together give CRC 0";
    }
}

// ---- FIT time -----------------------------------------------------------------------

struct TimeCase {
    const char* name;
    TDateTime local;
    std::int32_t zuluMinutes;
    std::int64_t expected;
};

// convertDatetime shifts the local time by the ZuluGuard offset and returns whole seconds since
// kEpoch. Local 01:00 with offset -60 is 0. Fractions are dropped, so 1.999 s gives 1. Ten seconds
// before the epoch gives 10, and NaN gives -1.
TEST(FITWriterTime, LocalDateTimeToSecondsSinceTheEpochInUtc) {
    const std::vector<TimeCase> cases = {
        {"the epoch", kEpoch, 0, 0},
        {"one second later", kEpoch + kSecond, 0, 1},
        {"fraction dropped", kEpoch + 1.999 * kSecond, 0, 1},
        {"one day", kEpoch + 1.0, 0, 86400},
        {"local one hour ahead of UTC", kEpoch + 1.0 / 24, -60, 0},
        {"local two hours behind UTC", kEpoch, 120, 7200},
        {"before the epoch counts its distance", kEpoch - 10 * kSecond, 0, 10},
        // 2020-01-01 12:00 UTC is Unix 1577880000; the FIT epoch is Unix 631065600.
        {"a date in 2020", core::encodeDateTime(2020, 1, 1, 12, 0, 0, 0), 0, 1577880000 - 631065600},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, -1},
    };
    for (const TimeCase& c : cases) {
        // The offset holds only for this iteration's conversion.
        ZuluGuard zulu(c.zuluMinutes);
        EXPECT_EQ(TFITTool::convertDatetime(c.local), c.expected) << c.name;
    }
}

// Message constructors convert their times at once: kT0 is stored as kT0Fit. An infinite time
// leaves the timestamp at 0xFFFFFFFF, the uint32 invalid value.
TEST(FITWriterTime, ConstructorsStoreFitTimeAndInvalidForNoTime) {
    ZuluGuard zulu(0);
    TFITEventMesg event(kT0, 0, 0, 1, 1);
    EXPECT_EQ(event.timestamp, kT0Fit);
    TFITLapMesg lap(kT1, kT0, 0, 9, 1, 1, 2, 6);
    EXPECT_EQ(lap.timestamp, kT1Fit);
    EXPECT_EQ(lap.startTime, kT0Fit);
    TFITRecordMesg record(std::numeric_limits<double>::infinity());
    EXPECT_EQ(record.timestamp, 0xFFFFFFFFu);
}

// convertDatetimeReverse reads the process time zone, not ZuluGuard. In the zone two hours east,
// FIT seconds 0 and 3600 come out 2/24 day below where they land in UTC.
TEST(FITWriterTime, ReverseTakesTheEpochAsLocalTime) {
    {
        TimeZoneGuard tz("UTC0");
        EXPECT_NEAR(TFITTool::convertDatetimeReverse(0), kEpoch, 1e-9);
        EXPECT_NEAR(TFITTool::convertDatetimeReverse(86400 + 60), kEpoch + 1.0 + 60 * kSecond, 1e-9);
    }
    {
        TimeZoneGuard tz("ABC-2");  // two hours east of UTC
        EXPECT_NEAR(TFITTool::convertDatetimeReverse(0), kEpoch - 2.0 / 24, 1e-9);
        EXPECT_NEAR(TFITTool::convertDatetimeReverse(3600), kEpoch - 1.0 / 24, 1e-9);
    }
}

// ---- Message layouts ----------------------------------------------------------------

constexpr std::int64_t kText = -2;  // the string field, checked on its own

// One expected field of a definition: its number, its size in bytes, its base type byte and the
// value the first data record holds in it.
struct FieldRow {
    std::uint8_t number;
    std::uint8_t size;
    std::uint8_t baseType;
    std::int64_t written;  // the value the fixture's message writes
};

// The expected global message number, local type and ordered fields for one message kind.
struct LayoutCase {
    const char* name;
    std::uint16_t global;
    std::uint8_t local;
    std::vector<FieldRow> fields;
};

// One message of each kind, built with the arguments the activity export uses
// and otherwise left alone.
TFITFile fileWithEveryKind(const std::string& name, TDateTime t0 = kT0) {
    // The lap, session, closing event and activity all end at t1, one hour after t0.
    const TDateTime t1 = t0 + 3600 * kSecond;
    TFITFile file(name);
    file.fitFileIdMesg = std::make_unique<TFITFileIdMesg>(0, t0, "Pedalzon", 328, 65535, 65535, 4);
    file.fitSportMesg = std::make_unique<TFITSportMesg>(2, 6);
    file.fitFileCreatorMesg = std::make_unique<TFITFileCreatorMesg>(2348, 255);
    file.fitDeviceInfoMesg = std::make_unique<TFITDeviceInfoMesg>(t0, 328, 2348, 255, 27, 3, 0, 0);
    // The repeated kinds go into fitMessages, while the four single messages have their own
    // members. The shape test shows those four are written before the list.
    file.fitMessages.add(std::make_unique<TFITEventMesg>(t0, 0, 0, 1, 1));
    file.fitMessages.add(std::make_unique<TFITRecordMesg>(t0 + kSecond));
    file.fitMessages.add(std::make_unique<TFITLapMesg>(t1, t0, 3, 9, 1, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITSessionMesg>(t1, t0, 0, 9, 1, 2, 58));
    file.fitMessages.add(std::make_unique<TFITEventMesg>(t1, 0, 4, 1, 1));
    file.fitMessages.add(std::make_unique<TFITActivityMesg>(t1, 0, 26, 1, 0));
    return file;
}

// Fields are listed in the order the writer emits them. u8, u16, u32 and s32 are the invalid
// values a field keeps when its constructor sets nothing. The local types are 2 for event, 4 for
// record, 5 for lap, 6 for session and 0 for the rest.
std::vector<LayoutCase> layoutCases() {
    constexpr std::int64_t u8 = 0xFF, u16 = 0xFFFF, u32 = 0xFFFFFFFF, s32 = 0x7FFFFFFF;
    return {
        {"file_id",
         0,
         0,
         {{3, 4, 0x8C, 0},
          {4, 4, 0x86, kT0Fit},
          {1, 2, 0x84, 328},
          {2, 2, 0x84, 65535},
          {0, 1, 0x00, 4},
          {5, 2, 0x84, 65535},
          {8, 20, 0x07, kText}}},
        {"sport", 12, 0, {{0, 1, 0x00, 2}, {1, 1, 0x00, 6}}},
        {"file_creator", 49, 0, {{0, 2, 0x84, 2348}, {1, 1, 0x02, 255}}},
        {"device_info",
         23,
         0,
         {{253, 4, 0x86, kT0Fit},
          {0, 1, 0x02, 0},
          {1, 1, 0x02, 27},
          {2, 2, 0x84, 328},
          {3, 4, 0x8C, 0},
          {4, 2, 0x84, 0},
          {5, 2, 0x84, 2348},
          {6, 1, 0x02, 255},
          {25, 1, 0x00, 3},
          {11, 1, 0x02, u8},
          {21, 2, 0x8B, 0},
          {10, 2, 0x84, u16},
          {7, 4, 0x86, u32}}},
        {"event",
         21,
         2,
         {{253, 4, 0x86, kT0Fit}, {0, 1, 0x00, 0}, {1, 1, 0x00, 0}, {4, 1, 0x02, 1}, {3, 4, 0x86, 1}}},
        {"record",
         20,
         4,
         {{253, 4, 0x86, kT0Fit + 1},
          {5, 4, 0x86, 0},
          {6, 2, 0x84, u16},
          {7, 2, 0x84, u16},
          {4, 1, 0x02, u8},
          {3, 1, 0x02, u8},
          {30, 1, 0x02, u8},
          {0, 4, 0x85, s32},
          {1, 4, 0x85, s32},
          {2, 2, 0x84, 0},
          {139, 2, 0x84, u16},
          {9, 2, 0x83, 0x7FFF},
          {57, 2, 0x84, u16},
          {54, 2, 0x84, u16}}},
        {"lap", 19, 5, {{253, 4, 0x86, kT1Fit}, {254, 2, 0x84, 3},  {0, 1, 0x00, 9},     {1, 1, 0x00, 1},
                        {26, 1, 0x02, 1},       {25, 1, 0x00, 2},   {39, 1, 0x00, 6},    {2, 4, 0x86, kT0Fit},
                        {7, 4, 0x86, 0},        {8, 4, 0x86, 0},    {9, 4, 0x86, 0},     {52, 4, 0x86, 0},
                        {11, 2, 0x84, 0},       {21, 2, 0x84, 0},   {22, 2, 0x84, 0},    {13, 2, 0x84, 0},
                        {14, 2, 0x84, 0},       {15, 1, 0x02, u8},  {16, 1, 0x02, u8},   {19, 2, 0x84, u16},
                        {20, 2, 0x84, u16},     {17, 1, 0x02, u8},  {18, 1, 0x02, u8},   {33, 2, 0x84, 0},
                        {24, 1, 0x00, 0},       {3, 4, 0x85, s32},  {4, 4, 0x85, s32},   {5, 4, 0x85, s32},
                        {6, 4, 0x85, s32},      {34, 2, 0x84, u16}, {158, 2, 0x84, u16}, {159, 2, 0x84, u16},
                        {160, 2, 0x84, u16},    {87, 2, 0x84, u16}, {88, 2, 0x84, u16},  {89, 2, 0x84, u16}}},
        {"session",
         18,
         6,
         {{253, 4, 0x86, kT1Fit}, {254, 2, 0x84, 0},  {0, 1, 0x00, 9},     {1, 1, 0x00, 1},
          {2, 4, 0x86, kT0Fit},   {3, 4, 0x85, s32},  {4, 4, 0x85, s32},   {5, 1, 0x00, 2},
          {6, 1, 0x00, 58},       {7, 4, 0x86, 0},    {8, 4, 0x86, 0},     {9, 4, 0x86, 0},
          {11, 2, 0x84, 0},       {14, 2, 0x84, 0},   {15, 2, 0x84, 0},    {16, 1, 0x02, u8},
          {17, 1, 0x02, u8},      {22, 2, 0x84, u16}, {23, 2, 0x84, u16},  {25, 2, 0x84, 0},
          {26, 2, 0x84, 0},       {20, 2, 0x84, u16}, {21, 2, 0x84, u16},  {18, 1, 0x02, u8},
          {19, 1, 0x02, u8},      {59, 4, 0x86, 0},   {34, 2, 0x84, u16},  {35, 2, 0x84, u16},
          {36, 2, 0x84, u16},     {37, 2, 0x84, u16}, {210, 2, 0x84, u16}, {208, 2, 0x84, u16},
          {209, 2, 0x84, u16},    {98, 2, 0x84, u16}, {99, 2, 0x84, u16},  {100, 2, 0x84, u16}}},
        {"activity",
         34,
         0,
         {{253, 4, 0x86, kT1Fit},
          {0, 4, 0x86, 0},
          {5, 4, 0x86, 0},
          {1, 2, 0x84, 0},
          {2, 1, 0x00, 0},
          {3, 1, 0x00, 26},
          {4, 1, 0x00, 1},
          {6, 1, 0x02, 0}}},
    };
}

// Every kind must be defined exactly once, with the big-endian flag set and the given fields in
// order. The first data record of the kind must use the same local type without the 0x40 bit.
TEST(FITWriterMessages, DefinitionsAndDefaultValuesFollowTheLayouts) {
    ZuluGuard zulu(0);
    TFITFile file = fileWithEveryKind("unused.fit");
    const fittest::FitFile fit = readFit(file.toBytes());
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        const auto defs = fit.definitions(c.global);
        ASSERT_EQ(defs.size(), 1u);
        EXPECT_EQ(defs[0]->headerByte, 0x40 | c.local);
        EXPECT_TRUE(defs[0]->definition.bigEndian);
        ASSERT_EQ(defs[0]->definition.fields.size(), c.fields.size());
        const auto data = fit.data(c.global);
        ASSERT_FALSE(data.empty());
        const fittest::Record& record = *data.front();
        EXPECT_EQ(record.headerByte, c.local);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const FieldRow& row = c.fields[i];
            SCOPED_TRACE(static_cast<int>(row.number));
            EXPECT_EQ(defs[0]->definition.fields[i], (fittest::FieldDef{row.number, row.size, row.baseType}));
            // kText rows are skipped here. The file_id name in field 8 is checked below as raw
            // bytes.
            if (row.written != kText) {
                EXPECT_EQ(record.u(row.number), static_cast<std::uint64_t>(row.written));
            }
        }
    }
    const fittest::Field& name = fit.data(0).front()->field(8);
    // The name is padded with zeros to the field's 20 bytes.
    EXPECT_EQ(name.raw, "Pedalzon" + std::string(12, '\0'));
}

TEST(FITWriterMessages, RecordValuesAreWrittenBigEndian) {
    ZuluGuard zulu(0);
    TFITFile file = fileWithEveryKind("unused.fit");
    auto& record = file.fitMessages.add(std::make_unique<TFITRecordMesg>(kT0 + 2 * kSecond));
    record.distance = 123456;
    record.speed = 8333;
    record.power = 250;
    record.cadence = 90;
    record.heartRate = 141;
    // Degrees are multiplied by the semicircle factor and rounded before assignment, so the field
    // stores a whole number.
    record.positionLong = std::round(-122.4194 * 11930464.711111112);
    record.positionLat = -256;
    record.altitude = 2512;
    record.grade = -15;
    record.core = -1;  // no value
    record.totalHemoglobinConc = std::numeric_limits<double>::quiet_NaN();
    auto& low = file.fitMessages.add(std::make_unique<TFITRecordMesg>(kT0 + 3 * kSecond));
    low.positionLat = std::numeric_limits<std::int32_t>::min();

    const fittest::FitFile fit = readFit(file.toBytes());
    const auto records = fit.data(20);
    // records[0] comes from fileWithEveryKind, and the two records added here follow it.
    ASSERT_EQ(records.size(), 3u);
    const fittest::Record& r = *records[1];
    EXPECT_EQ(r.u(253), kT0Fit + 2);
    // Distance 123456 is written as the big-endian bytes 00 01 E2 40. Power 250 below gives 00 FA,
    // and grade -15 gives FF F1.
    EXPECT_EQ(hex(r.field(5).raw), "00 01 E2 40");
    EXPECT_EQ(r.u(6), 8333u);
    EXPECT_EQ(hex(r.field(7).raw), "00 FA");
    EXPECT_EQ(r.u(4), 90u);
    EXPECT_EQ(r.u(3), 141u);
    EXPECT_EQ(hex(r.field(1).raw), "A8 F2 3A 74");
    EXPECT_EQ(hex(r.field(0).raw), "FF FF FF 00");
    EXPECT_EQ(r.u(2), 2512u);
    EXPECT_EQ(hex(r.field(9).raw), "FF F1");
    EXPECT_EQ(r.s(9), -15);
    // The fields set to -1 and NaN read back as 0xFFFF.
    EXPECT_EQ(r.u(139), 0xFFFFu);
    EXPECT_EQ(r.u(54), 0xFFFFu);
    // INT32_MIN is written unchanged; it does not become the sint32 invalid value 0x7FFFFFFF.
    EXPECT_EQ(hex(records[2]->field(0).raw), "80 00 00 00");
}

// ---- File structure -----------------------------------------------------------------

struct Step {
    bool definition;
    std::uint16_t global;
    std::uint8_t headerByte;
};

TEST(FITWriterFile, DefinitionsComeOncePerKindBeforeTheirFirstData) {
    ZuluGuard zulu(0);
    TFITFile file("unused.fit");
    file.fitFileIdMesg = std::make_unique<TFITFileIdMesg>(0, kT0, "Pedalzon", 328, 0, 65535, 4);
    file.fitSportMesg = std::make_unique<TFITSportMesg>(2, 6);
    file.fitFileCreatorMesg = std::make_unique<TFITFileCreatorMesg>(2348, 255);
    file.fitDeviceInfoMesg = std::make_unique<TFITDeviceInfoMesg>(kT0, 328, 2348, 255, 27, 3, 0, 0);
    file.fitMessages.add(std::make_unique<TFITEventMesg>(kT0, 0, 0, 1, 1));
    for (int i = 0; i < 2; ++i) file.fitMessages.add(std::make_unique<TFITRecordMesg>(kT0 + i * kSecond));
    file.fitMessages.add(std::make_unique<TFITLapMesg>(kT1, kT0, 0, 9, 1, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITRecordMesg>(kT1));
    file.fitMessages.add(std::make_unique<TFITLapMesg>(kT1, kT1, 1, 9, 1, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITSessionMesg>(kT1, kT0, 0, 9, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITEventMesg>(kT1, 0, 4, 1, 1));
    file.fitMessages.add(std::make_unique<TFITActivityMesg>(kT1, 0, 26, 1, 0));

    const std::string raw = file.toBytes();
    const fittest::FitFile fit = readFit(raw);
    // Each kind's definition appears just before its first data record and never again. Later
    // records of kinds 20, 19 and 21 reuse local types 4, 5 and 2.
    const std::vector<Step> expected = {
        {true, 0, 0x40},   {false, 0, 0x00},  {true, 12, 0x40},  {false, 12, 0x00}, {true, 49, 0x40},
        {false, 49, 0x00}, {true, 23, 0x40},  {false, 23, 0x00}, {true, 21, 0x42},  {false, 21, 0x02},
        {true, 20, 0x44},  {false, 20, 0x04}, {false, 20, 0x04}, {true, 19, 0x45},  {false, 19, 0x05},
        {false, 20, 0x04}, {false, 19, 0x05}, {true, 18, 0x46},  {false, 18, 0x06}, {false, 21, 0x02},
        {true, 34, 0x40},  {false, 34, 0x00},
    };
    ASSERT_EQ(fit.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fit.records[i].isDefinition, expected[i].definition);
        EXPECT_EQ(fit.records[i].global, expected[i].global);
        EXPECT_EQ(fit.records[i].headerByte, expected[i].headerByte);
    }
    EXPECT_EQ(fit.headerSize, 14);
    EXPECT_EQ(fit.protocolVersion, 16);
    EXPECT_EQ(fit.profileVersion, 2194);
    // dataSize excludes the 14-byte header and the 2-byte file CRC, hence the raw size minus 16.
    EXPECT_EQ(fit.dataSize, raw.size() - 16);
    EXPECT_TRUE(fit.headerCrcOk);
    EXPECT_TRUE(fit.fileCrcOk);
    EXPECT_EQ(fit.fileCrc, fittest::crc16(raw, 0, raw.size() - 2));
    // Both spans give the same CRC because the header ends with its own CRC, which brings the
    // running value back to 0 at byte 14.
    EXPECT_EQ(fit.fileCrc, fittest::crc16(raw, 14, raw.size() - 2))
        << "the data CRC equals the whole-file CRC";
    const auto laps = fit.data(19);
    ASSERT_EQ(laps.size(), 2u);
    // The lap constructor's third argument goes into field 254, and the second lap was built with
    // 1.
    EXPECT_EQ(laps[1]->u(254), 1u);
}

struct ShapeCase {
    const char* name;
    bool withCreator;
    bool withListMessages;
    std::vector<std::uint16_t> globals;  // of the data records, in order
};

// Without file_creator, both its definition and its data disappear. With an empty list, only the
// four single messages remain. In every shape the file CRC holds and dataSize matches the bytes
// written.
TEST(FITWriterFile, OptionalCreatorAndEmptyList) {
    const std::vector<ShapeCase> cases = {
        {"everything", true, true, {0, 12, 49, 23, 21, 20, 19, 18, 21, 34}},
        {"no file_creator", false, true, {0, 12, 23, 21, 20, 19, 18, 21, 34}},
        {"no list messages", true, false, {0, 12, 49, 23}},
        {"neither", false, false, {0, 12, 23}},
    };
    ZuluGuard zulu(0);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFITFile file = fileWithEveryKind("unused.fit");
        if (!c.withCreator) file.fitFileCreatorMesg.reset();
        if (!c.withListMessages) file.fitMessages.clear();
        const std::string raw = file.toBytes();
        const fittest::FitFile fit = readFit(raw);
        std::vector<std::uint16_t> globals;
        for (const auto& r : fit.records)
            if (!r.isDefinition) globals.push_back(r.global);
        EXPECT_EQ(globals, c.globals);
        EXPECT_EQ(fit.definitions(49).empty(), !c.withCreator);
        EXPECT_EQ(fit.dataSize, raw.size() - 16);
        // toBytes also stores the data size in fitHeader, so the two values agree.
        EXPECT_EQ(file.fitHeader.dataSize, fit.dataSize);
        EXPECT_TRUE(fit.fileCrcOk);
    }
}

// writeFile throws logic_error when file_id, sport or device_info is unset, and creates no file at
// the target. file_creator is optional.
TEST(FITWriterFile, RequiredMessagesMustBeSet) {
    using Unset = std::function<void(TFITFile&)>;
    const std::vector<std::pair<const char*, Unset>> cases = {
        {"file_id", [](TFITFile& f) { f.fitFileIdMesg.reset(); }},
        {"sport", [](TFITFile& f) { f.fitSportMesg.reset(); }},
        {"device_info", [](TFITFile& f) { f.fitDeviceInfoMesg.reset(); }},
    };
    TempDir dir;
    for (const auto& [name, unset] : cases) {
        SCOPED_TRACE(name);
        TFITFile file = fileWithEveryKind((dir.path / "a.fit").string());
        unset(file);
        // The same path is reused for each case, so a file left by any case would fail the next
        // check.
        EXPECT_THROW(file.writeFile(), std::logic_error);
        EXPECT_FALSE(fs::exists(dir.path / "a.fit"));
    }
}

// An existing, longer file is replaced in full, and the bytes on disk equal toBytes. Afterwards
// the folder holds only the target, so no temporary file remains.
TEST(FITWriterFile, WritesReplacesAndLeavesNoTemporaryFile) {
    ZuluGuard zulu(0);
    TempDir dir;
    const fs::path target = dir.path / "ride.fit";
    {
        std::ofstream old(target, std::ios::binary);
        old << "an older, longer file that is replaced entirely";
    }
    TFITFile file = fileWithEveryKind(target.string());
    file.writeFile();
    const std::string onDisk = fittest::readBytes(target.string());
    EXPECT_EQ(onDisk, file.toBytes());
    EXPECT_TRUE(readFit(onDisk).fileCrcOk);
    std::size_t entries = 0;
    // Counting the folder's entries catches any temporary file left beside the target.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(FITWriterFile, UnwritableTargetThrowsAndKeepsTheOldFile) {
    TempDir dir;
    TFITFile missingFolder = fileWithEveryKind((dir.path / "no-such-folder" / "ride.fit").string());
    // A missing parent folder makes writeFile throw runtime_error.
    EXPECT_THROW(missingFolder.writeFile(), std::runtime_error);

    // A folder in the way of the target name: the rename fails, nothing is left behind.
    fs::create_directory(dir.path / "taken.fit");
    fs::create_directory(dir.path / "taken.fit" / "inside");
    TFITFile blocked = fileWithEveryKind((dir.path / "taken.fit").string());
    EXPECT_THROW(blocked.writeFile(), std::runtime_error);
    // The folder standing at the target name keeps its contents.
    EXPECT_TRUE(fs::is_directory(dir.path / "taken.fit" / "inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary file is removed";
}

// Two files built side by side, and one file serialized twice, give identical bytes with one
// definition per kind. So the record of which definitions were written starts over for each
// toBytes call.
TEST(FITWriterFile, FilesBuiltSideBySideEachGetTheirDefinitions) {
    ZuluGuard zulu(0);
    TFITFile first = fileWithEveryKind("first.fit");
    TFITFile second = fileWithEveryKind("second.fit");
    const std::string a = first.toBytes();
    const std::string b = second.toBytes();
    const std::string again = first.toBytes();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, again);
    const fittest::FitFile fit = readFit(b);
    EXPECT_EQ(fit.definitions(20).size(), 1u);
    EXPECT_EQ(fit.definitions(21).size(), 1u);
}

// ---- The reader itself, on a real device recording -----------------------------------

TEST(FITWriterReader, WalksADeviceRecordingAndFindsItsKnownValues) {
    const std::string dir = std::string(PEDALZON_TEST_DATA) + "/fit/";
    const std::string raw = fittest::readBytes(dir + "garmin-edge-820-bike.fit");
    const fittest::FitFile fit = readFit(raw);
    EXPECT_TRUE(fit.headerCrcOk);
    EXPECT_TRUE(fit.fileCrcOk);
    const auto records = fit.data(20);
    auto expected = gpsbabelrun::readCsv(dir + "garmin-edge-820-bike-records.csv");
    ASSERT_FALSE(expected.empty());
    expected.erase(expected.begin());  // column names
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->u(3), std::stoull(expected[i][1]));  // heart rate
        EXPECT_EQ(records[i]->u(4), std::stoull(expected[i][2]));  // cadence
        EXPECT_EQ(records[i]->s(0), std::stoll(expected[i][5]));   // latitude
        EXPECT_EQ(records[i]->s(1), std::stoll(expected[i][6]));   // longitude
    }

    std::string damaged = raw;
    // The bit flipped is in the middle of the file, so the header still parses and only the file
    // CRC can catch it.
    damaged[raw.size() / 2] = static_cast<char>(damaged[raw.size() / 2] ^ 0x01);
    EXPECT_FALSE(readFit(damaged).fileCrcOk);
    EXPECT_THROW(readFit(raw.substr(0, raw.size() - 3)), fittest::FitError);
}

// ---- An independent decoder ---------------------------------------------------------

TEST(FITWriterDecoder, GpsbabelReadsTheTrackPoints) {
    // Writes three track points with known positions and heart rates, converts the file to CSV
    // with the external converter, and checks the rows. The test is skipped when the converter is
    // not installed.
    const auto gpsbabel = gpsbabelrun::findGpsbabel();
    if (!gpsbabel) GTEST_SKIP() << gpsbabelrun::kNotInstalled;
    ZuluGuard zulu(0);
    TempDir dir;
    const std::string fitPath = (dir.path / "track.fit").string();
    const std::string csvPath = (dir.path / "track.csv").string();
    // FIT times below 0x10000000 count from the device's power-on; take an absolute one.
    const TDateTime start = core::encodeDateTime(2020, 1, 1, 12, 0, 0, 0);
    TFITFile file = fileWithEveryKind(fitPath, start);
    struct Point {
        double lat, lon;
        int heartRate;
    };
    const std::vector<Point> points = {{47.5, 8.25, 120}, {47.5001, 8.2502, 125}, {-33.9, -70.6, 130}};
    // Semicircles map 180 degrees to 2^31, so 47.5° is stored as round(47.5 × 2147483648 / 180).
    constexpr double kSemicircle = 2147483648.0 / 180.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The points lie 10, 11 and 12 seconds after the 12:00 start, which gives the expected
        // times 12:00:10 to 12:00:12 below.
        auto& r = file.fitMessages.add(std::make_unique<TFITRecordMesg>(start + (10.0 + i) * kSecond));
        r.positionLat = std::round(points[i].lat * kSemicircle);
        r.positionLong = std::round(points[i].lon * kSemicircle);
        r.heartRate = points[i].heartRate;
        r.altitude = 2600;  // (2600 / 5) - 500 = 20 m
    }
    file.writeFile();
    // The converter must exit with 0 before its CSV is read.
    ASSERT_EQ(gpsbabelrun::toCsv(*gpsbabel, "garmin_fit", fitPath, csvPath), 0);

    const auto csv = gpsbabelrun::readCsv(csvPath);
    ASSERT_FALSE(csv.empty());
    // Columns are looked up by header name, so the converter's column order does not matter.
    const gpsbabelrun::CsvColumns columns(csv.front());
    for (const char* name : {"Latitude", "Longitude", "Heartrate", "Altitude", "Date", "Time"})
        ASSERT_TRUE(columns.has(name)) << name;
    const std::size_t lat = columns.index("Latitude"), lon = columns.index("Longitude"),
                      hr = columns.index("Heartrate"), alt = columns.index("Altitude"),
                      date = columns.index("Date"), time = columns.index("Time");
    // The first CSV row holds the column names, so only the rows after it are points.
    const std::vector<std::vector<std::string>> rows(csv.begin() + 1, csv.end());
    ASSERT_EQ(rows.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        // A tolerance of 1e-6 degrees covers rounding to whole semicircles and back.
        EXPECT_NEAR(std::stod(rows[i][lat]), points[i].lat, 1e-6);
        EXPECT_NEAR(std::stod(rows[i][lon]), points[i].lon, 1e-6);
        EXPECT_EQ(std::stoi(rows[i][hr]), points[i].heartRate);
        EXPECT_NEAR(std::stod(rows[i][alt]), 20.0, 0.01);
        EXPECT_EQ(rows[i][date], "2020/01/01");
        EXPECT_EQ(rows[i][time], "12:00:1" + std::to_string(i));
    }
}

}  // namespace
