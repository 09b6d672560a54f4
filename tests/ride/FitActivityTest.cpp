/*
 * Tests the FIT activity export of TTraining: each test builds a ride with the fitride helpers,
 * writes it through exportRide, parses the file with fittest::readFit and checks message order,
 * field values, CRCs and, for fixed rides, the SHA-256 of the bytes. ZuluGuard pins the UTC offset
 * so that timestamps can be predicted from fitSeconds. Laps are filled through addStretch, which
 * keeps entry times, lap and ride durations and the ride's end in step. Some tests also decode the
 * file with gpsbabel and compare its reading.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Codecs.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "ride/FitExport.h"
#include "tests/ride/FitReader.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using fitride::addCounted;
using fitride::addCoursePart;
using fitride::addEntry;
using fitride::addLap;
using fitride::Entry;
using fitride::makeRide;
using fittest::FitFile;
using fittest::Record;

// Unset value of a FIT unsigned 8-bit field; the exporter leaves it where a lap has no sample of
// that metric.
constexpr std::uint64_t kNoU8 = 0xFF;
// Unset value of a FIT unsigned 16-bit field, expected for power, balance and similar fields a lap
// or session has no data for.
constexpr std::uint64_t kNoU16 = 0xFFFF;
// Unset value of a FIT signed 32-bit position; rides without a course carry it in every latitude
// and longitude field.
constexpr std::int64_t kNoPosition = 0x7FFFFFFF;

// FIT message numbers.
constexpr std::uint16_t kFileId = 0, kSport = 12, kFileCreator = 49, kDeviceInfo = 23, kEvent = 21,
                        kRecord = 20, kLap = 19, kSession = 18, kActivity = 34;

using testsupport::ZuluGuard;

// FIT seconds of a local date-time on a computer at UTC.
std::int64_t fitSeconds(TDateTime t) { return std::llround((t - 32873.0) * 86400.0); }

// Degrees to FIT semicircles (2^31 per 180 degrees), rounded half to even: 7.5 degrees gives
// 89478485.33, stored as 89478485.
std::int32_t semicircles(double degrees) {
    return static_cast<std::int32_t>(core::roundHalfEven(degrees * 11930464.711111112));
}

// The written file's path together with its parsed content; tests look up data messages by global
// message number.
struct Exported {
    std::string path;
    FitFile fit;

    // Throws unless exactly one data message has this number, so each call also checks that the
    // message is unique.
    const Record& only(std::uint16_t global) const {
        const auto all = fit.data(global);
        if (all.size() != 1) throw fittest::FitError("expected one message " + std::to_string(global));
        return *all.front();
    }
    // May be empty, as for record messages of a ride without entries.
    std::vector<const Record*> all(std::uint16_t global) const { return fit.data(global); }
    // The message numbers of the data records in file order.
    std::vector<std::uint16_t> order() const {
        // Definition messages are skipped, so the list can be compared with an exact expected
        // sequence of data messages.
        std::vector<std::uint16_t> out;
        for (const Record& r : fit.records)
            if (!r.isDefinition) out.push_back(r.global);
        return out;
    }
};

// Writes the ride as FIT beside a ride name in dir, reads the file back from the path
// getFitFilename derives and checks both CRCs. The 23 and 48 are fixed for every test; defaults
// are product id 0, no Garmin file, route kept and "0" as the GPX elevation text.
Exported exportRide(TTraining& ride, const testsupport::TempDir& dir, std::int32_t productId = 0,
                    bool isGarmin = false, bool ignoreRoute = false, const std::string& gpxEle = "0") {
    const std::string source = dir.file("ride.pdzt");
    EXPECT_TRUE(ride.writeFitFile(source, isGarmin, ignoreRoute, 23, 48, productId, gpxEle));
    Exported out;
    // Must use the same isGarmin flag as the write, or the "_garmin" suffix of the name is missed.
    out.path = TTraining::getFitFilename(source, isGarmin);
    out.fit = fittest::readFit(fittest::readBytes(out.path));
    EXPECT_TRUE(out.fit.headerCrcOk);
    EXPECT_TRUE(out.fit.fileCrcOk);
    return out;
}

// Appends `count` entries of `step` ms to the lap from ride time `t` on, counted
// into the lap and the ride, and moves the durations on.
void addStretch(TTraining& ride, TLap& lap, std::int32_t& t, int count, std::int32_t step,
                const std::function<Entry(int)>& make) {
    for (int i = 0; i < count; ++i) {
        Entry e = make(i);
        // Entries lie back to back: each starts where the previous one ended.
        e.start = t;
        e.end = t + step;
        addCounted(ride, lap, e);
        t += step;
        lap.durationBrutto += step;
        ride.durationBrutto += step;
        // Pause entries count only into the gross durations, never into the net ones.
        if (!e.pause) {
            lap.durationNetto += step;
            ride.durationNetto += step;
        }
    }
    // Updated after every stretch, so a ride built from stretches ends at its last entry's end.
    ride.ended = fitride::at(ride.started, t);
}

// ---- Target path -----------------------------------------------------------------------

TEST(FitActivity, TargetPathReplacesOnlyTheRideFileEnding) {
    struct Case {
        const char* filename;
        bool isGarmin;
        const char* expected;
    };
    // Only a .pdzt or .tcx ending of the file name is replaced, in any letter case; a folder with
    // such an ending stays, other names get ".fit" appended, and the Garmin form puts "_garmin"
    // before it. So "/data/ride.pdzt.bak" keeps ".pdzt" and becomes
    // "/data/ride.pdzt.bak_garmin.fit".
    const std::vector<Case> cases = {
        {"/data/ride.pdzt", false, "/data/ride.fit"},
        {"/data/ride.PDZT", false, "/data/ride.fit"},
        {"/data/ride.tcx", false, "/data/ride.fit"},
        {"/data/ride.Tcx", true, "/data/ride_garmin.fit"},
        {"/data/ride.pdzt", true, "/data/ride_garmin.fit"},
        {"/rides.pdzt/ride.tcx", false, "/rides.pdzt/ride.fit"},
        {"/rides.tcx/ride", false, "/rides.tcx/ride.fit"},
        {"/data/ride.fit", false, "/data/ride.fit.fit"},
        {"/data/ride.pdzt.bak", true, "/data/ride.pdzt.bak_garmin.fit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTraining::getFitFilename(c.filename, c.isGarmin), c.expected) << c.filename;
}

// ---- Identity, sport, fixed messages ------------------------------------------------------

TEST(FitActivity, DeviceIdentityFollowsTheProductIdAndTheHandOver) {
    struct Case {
        const char* name;
        std::int32_t productId;
        bool isGarmin;
        std::uint64_t manufacturer, product, software, hardware, deviceType, sourceType;
        bool handOverSerial;
        const char* productName;
        bool withCreator;
    };
    // Product ids are cut to 16 bits (-1 gives 65535, 65536 gives 0) unless they mark a hand-over.
    // A non-zero id switches manufacturer to 1, device type to 17 and empties the product name,
    // with or without the Garmin flag. The Garmin flag with id 0 or -1 writes a fixed product,
    // software and hardware, a non-zero serial and no file creator message.
    const std::vector<Case> cases = {
        {"no product id", 0, false, 328, 0, 2348, 255, 27, 3, false, "Pedalzon", true},
        {"product id -1", -1, false, 328, 65535, 2348, 255, 27, 3, false, "Pedalzon", true},
        {"product id 65536", 65536, false, 328, 0, 2348, 255, 27, 3, false, "Pedalzon", true},
        {"rider's device", 2713, false, 1, 2713, 2348, 255, 17, 255, false, "", true},
        {"rider's device handed over", 2713, true, 1, 2713, 2348, 255, 17, 255, false, "", true},
        {"hand-over device", 0, true, 1, 1036, 330, 4, 17, 255, true, "", false},
        {"hand-over device, id -1", -1, true, 1, 1036, 330, 4, 17, 255, true, "", false},
    };
    // At offset 0 the UTC timestamps equal fitSeconds of the local times.
    ZuluGuard zulu(0);
    // Serial of the first hand-over file; every later hand-over file must repeat it.
    std::uint64_t handOverSerial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        auto ride = makeRide();
        const Exported e = exportRide(*ride, dir, c.productId, c.isGarmin);
        EXPECT_EQ(fs::path(e.path).filename(), c.isGarmin ? "ride_garmin.fit" : "ride.fit");

        const Record& id = e.only(kFileId);
        EXPECT_EQ(id.u(3), 0u);  // serial number
        // The creation time is the ride's start.
        EXPECT_EQ(id.u(4), static_cast<std::uint64_t>(fitSeconds(ride->started)));
        EXPECT_EQ(id.u(1), c.manufacturer);
        EXPECT_EQ(id.u(2), c.product);
        EXPECT_EQ(id.u(0), 4u);
        EXPECT_EQ(id.u(5), 65535u);
        // The product name occupies a fixed 20-byte string whatever its length.
        EXPECT_EQ(id.field(8).raw.size(), 20u);
        EXPECT_EQ(id.field(8).asString(), c.productName);

        const Record& device = e.only(kDeviceInfo);
        EXPECT_EQ(device.u(253), static_cast<std::uint64_t>(fitSeconds(ride->started)));
        EXPECT_EQ(device.u(0), 0u);
        EXPECT_EQ(device.u(1), c.deviceType);
        EXPECT_EQ(device.u(2), c.manufacturer);
        EXPECT_EQ(device.u(4), c.product);
        EXPECT_EQ(device.u(5), c.software);
        EXPECT_EQ(device.u(6), c.hardware);
        EXPECT_EQ(device.u(25), c.sourceType);
        EXPECT_EQ(device.u(11), 255u);
        EXPECT_EQ(device.u(21), 0u);
        EXPECT_EQ(device.u(10), 65535u);
        EXPECT_EQ(device.u(7), 0xFFFFFFFFu);
        if (c.handOverSerial) {
            EXPECT_NE(device.u(3), 0u);
            if (handOverSerial != 0) {
                EXPECT_EQ(device.u(3), handOverSerial) << "the same in every hand-over file";
            }
            handOverSerial = device.u(3);
        } else {
            EXPECT_EQ(device.u(3), 0u);
        }

        const auto creators = e.all(kFileCreator);
        // ASSERT so that creators[0] is never read when no creator was written.
        ASSERT_EQ(creators.size(), c.withCreator ? 1u : 0u);
        if (c.withCreator) {
            EXPECT_EQ(creators[0]->u(0), c.software);
            EXPECT_EQ(creators[0]->u(1), 255u);
        }
    }
}

TEST(FitActivity, SportTypeSelectsTheSportPair) {
    struct Case {
        const char* sportType;
        std::uint64_t sport, subSport;
    };
    // Matching ignores letter case ("run" and "Run"); an empty or unknown sport type, here
    // "Triathlon", gives the same pair as "MTB", (2, 6).
    const std::vector<Case> cases = {{"run", 1, 45}, {"Run", 1, 45},    {"Ski", 12, 25},
                                     {"SWIM", 5, 0}, {"rower", 15, 14}, {"Kayak", 41, 14},
                                     {"", 2, 6},     {"MTB", 2, 6},     {"Triathlon", 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sportType);
        testsupport::TempDir dir;
        auto ride = makeRide(c.sportType);
        std::int32_t t = 0;
        TLap& lap = addLap(*ride, 0, 0);
        // One lap with entries, so that e.only(kLap) finds exactly one lap message.
        addStretch(*ride, lap, t, 2, 1000, [](int) { return Entry{.distance = 3, .watt = 100, .bpm = 120}; });
        const Exported e = exportRide(*ride, dir);
        EXPECT_EQ(e.only(kSport).u(0), c.sport);
        EXPECT_EQ(e.only(kSport).u(1), c.subSport);
        EXPECT_EQ(e.only(kSession).u(5), c.sport);
        EXPECT_EQ(e.only(kSession).u(6), c.subSport);
        // Laps always carry the cycling pair.
        EXPECT_EQ(e.only(kLap).u(25), 2u);
        EXPECT_EQ(e.only(kLap).u(39), 6u);
    }
}

TEST(FitActivity, MessageOrderWithAndWithoutLapsAndEntries) {
    ZuluGuard zulu(0);
    {
        SCOPED_TRACE("no laps");
        testsupport::TempDir dir;
        auto ride = makeRide();
        const Exported e = exportRide(*ride, dir);
        // Without laps no lap or record message is written, but the session is, with zero laps in
        // field 26 and zero in field 9.
        EXPECT_EQ(e.order(), (std::vector<std::uint16_t>{kFileId, kSport, kFileCreator, kDeviceInfo, kEvent,
                                                         kSession, kEvent, kActivity}));
        EXPECT_EQ(e.only(kSession).u(26), 0u);
        EXPECT_EQ(e.only(kSession).u(9), 0u);
    }
    {
        SCOPED_TRACE("laps without entries");
        testsupport::TempDir dir;
        auto ride = makeRide();
        addLap(*ride, 0, 60000);
        addLap(*ride, 60000, 30000);
        // Garmin flag with product id 0 writes a hand-over file, which is why kFileCreator is
        // missing from the order below.
        const Exported e = exportRide(*ride, dir, 0, true);
        EXPECT_EQ(e.order(), (std::vector<std::uint16_t>{kFileId, kSport, kDeviceInfo, kEvent, kLap, kLap,
                                                         kSession, kEvent, kActivity}));
        EXPECT_EQ(e.only(kSession).u(26), 2u);
    }
    {
        SCOPED_TRACE("laps with entries");
        testsupport::TempDir dir;
        auto ride = makeRide();
        std::int32_t t = 0;
        TLap& first = addLap(*ride, 0, 0);
        addStretch(*ride, first, t, 2, 1000, [](int) { return Entry{.distance = 5, .watt = 100}; });
        TLap& second = addLap(*ride, t, 0);
        addStretch(*ride, second, t, 1, 1000, [](int) { return Entry{.distance = 5, .watt = 100}; });
        const Exported e = exportRide(*ride, dir);
        // Each lap's records come before its lap message; the session follows the last lap.
        EXPECT_EQ(e.order(), (std::vector<std::uint16_t>{kFileId, kSport, kFileCreator, kDeviceInfo, kEvent,
                                                         kRecord, kRecord, kRecord, kLap, kRecord, kLap,
                                                         kSession, kEvent, kActivity}));
        // Each list kind is defined once, before its first data record.
        for (std::uint16_t global : {kEvent, kRecord, kLap, kSession, kActivity})
            EXPECT_EQ(e.fit.definitions(global).size(), 1u) << global;
    }
}

TEST(FitActivity, EventsAndActivity) {
    struct Case {
        const char* name;
        std::int32_t zuluMinutes;  // UTC minus local time
        std::int64_t nettoMs;
        std::int64_t localMinusUtc;
        std::uint64_t timerTime;
    };
    // Timer time is the net duration rounded to whole seconds, half to even: 3600499 ms gives 3600
    // s, 3600500 ms (3600.5 s) also 3600 s, 3601500 ms gives 3602 s, each stored as milliseconds.
    const std::vector<Case> cases = {
        {"one hour ahead of UTC", -60, 3600499, 3600, 3600000},
        {"five hours behind UTC", 300, 3600500, -18000, 3600000},  // 3600.5 s, halves to even
        {"at UTC", 0, 3601500, 0, 3602000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZuluGuard zulu(c.zuluMinutes);
        testsupport::TempDir dir;
        auto ride = makeRide();
        ride->durationNetto = c.nettoMs;
        // Gross exceeds net by a minute, so the end events take the ride's end and not start plus
        // net time.
        ride->durationBrutto = c.nettoMs + 60000;
        ride->ended = fitride::at(ride->started, ride->durationBrutto);
        const Exported e = exportRide(*ride, dir);
        // Local FIT seconds to UTC: at -60 minutes the start is 3600 s earlier than the local
        // value.
        const std::int64_t startUtc = fitSeconds(ride->started) + c.zuluMinutes * 60;
        const std::int64_t endUtc = fitSeconds(ride->ended) + c.zuluMinutes * 60;

        const auto events = e.all(kEvent);
        ASSERT_EQ(events.size(), 2u);
        // First event: timer (field 0 = 0) start (field 1 = 0) at the start; the second one is the
        // stop-all (4) at the end.
        EXPECT_EQ(static_cast<std::int64_t>(events[0]->u(253)), startUtc);
        EXPECT_EQ(events[0]->u(0), 0u);
        EXPECT_EQ(events[0]->u(1), 0u);
        EXPECT_EQ(events[0]->u(4), 1u);
        EXPECT_EQ(events[0]->u(3), 1u);
        EXPECT_EQ(static_cast<std::int64_t>(events[1]->u(253)), endUtc);
        EXPECT_EQ(events[1]->u(0), 0u);
        EXPECT_EQ(events[1]->u(1), 4u);
        EXPECT_EQ(events[1]->u(4), 1u);
        EXPECT_EQ(events[1]->u(3), 1u);

        const Record& activity = e.only(kActivity);
        EXPECT_EQ(static_cast<std::int64_t>(activity.u(253)), endUtc);
        // Local timestamp minus UTC timestamp gives the zone offset in seconds, e.g. 3600 one hour
        // ahead of UTC.
        EXPECT_EQ(static_cast<std::int64_t>(activity.u(5)) - static_cast<std::int64_t>(activity.u(253)),
                  c.localMinusUtc);
        EXPECT_EQ(activity.u(0), c.timerTime);
        EXPECT_EQ(activity.u(1), 1u);
        EXPECT_EQ(activity.u(2), 0u);
        EXPECT_EQ(activity.u(3), 26u);
        EXPECT_EQ(activity.u(4), 1u);
        EXPECT_EQ(activity.u(6), 0u);

        const Record& session = e.only(kSession);
        EXPECT_EQ(static_cast<std::int64_t>(session.u(2)), startUtc);
        EXPECT_EQ(static_cast<std::int64_t>(session.u(253)), endUtc);
    }
}

TEST(FitActivity, EachPauseStopsAndStartsTheTimer) {
    // Ridden 0-30 s, paused 30-50 s (marker 1 ms after the pause began), ridden 50-80 s,
    // paused 90-95 s with no sample inside, ridden to 100 s; two laps, the second from 60 s.
    ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = makeRide();
    const auto ridden = [](int) { return Entry{0, 0, 8, 200, 90, 130}; };
    TLap& first = fitride::addLap(*ride, 0, 0);
    std::int32_t t = 0;
    addStretch(*ride, first, t, 30, 1000, ridden);
    fitride::addEntry(first, Entry{30001, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, false, "PauseStart"});
    fitride::addEntry(first, Entry{30500, 45000, 0, -1, -1, 110, -1, -1, -1, -1, true, false, "Force"});
    fitride::addEntry(first, Entry{50000, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, false, "PauseEnd"});
    // The 20 s pause has no stretch, so only the lap's gross time grows here; the ride's durations
    // are set at the end.
    first.durationBrutto += 20000;
    // Skips the pause; the next stretch starts at 50 s.
    t = 50000;
    addStretch(*ride, first, t, 10, 1000, ridden);
    // The first lap took 10 more seconds after the pause, so the second starts at 60 s.
    TLap& second = fitride::addLap(*ride, 60000, 0);
    addStretch(*ride, second, t, 30, 1000, ridden);
    fitride::addEntry(second, Entry{90001, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, false, "PauseStart"});
    fitride::addEntry(second, Entry{95000, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, false, "PauseEnd"});
    second.durationBrutto += 5000;
    t = 95000;
    addStretch(*ride, second, t, 5, 1000, ridden);
    ride->durationBrutto = 100000;
    // Ridden 30 + 10 + 30 + 5 = 75 s of the 100 s.
    ride->durationNetto = 75000;

    const Exported e = exportRide(*ride, dir);
    const std::int64_t start = fitSeconds(ride->started);
    std::vector<std::pair<std::int64_t, std::uint64_t>> timer;  // seconds from the start, event type
    std::int64_t lastStamp = -1;
    bool ordered = true;
    for (const Record& r : e.fit.records) {
        if (r.isDefinition || (r.global != kEvent && r.global != kRecord)) continue;
        const auto stamp = static_cast<std::int64_t>(r.u(253));
        // Events and records together must have non-decreasing timestamps.
        ordered = ordered && stamp >= lastStamp;
        lastStamp = stamp;
        // Only timer events (field 0 = 0) are collected, with their type from field 1.
        if (r.global == kEvent && r.u(0) == 0u) timer.emplace_back(stamp - start, r.u(1));
    }
    EXPECT_TRUE(ordered) << "events and records in time order";
    // Start, a stop and a start around each pause, and the final stop-all.
    const std::vector<std::pair<std::int64_t, std::uint64_t>> want = {{0, 0}, {30, 1}, {50, 0}, {90, 1},
                                                                      {95, 0}, {100, 4}};
    EXPECT_EQ(timer, want);
    const Record& session = e.only(kSession);
    EXPECT_EQ(session.u(7), 100000u);
    EXPECT_EQ(session.u(8), 75000u);
}

// ---- Lap and session summaries -----------------------------------------------------------

TEST(FitActivity, LapsFollowTheAccumulatedGrossDurations) {
    ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = makeRide();
    // The laps' own start fields disagree on purpose.
    addLap(*ride, 5000, 600000, 590000);
    addLap(*ride, 700000, 300000, 300000);
    addLap(*ride, 0, 100000, 100000);
    const Exported e = exportRide(*ride, dir);
    const auto laps = e.all(kLap);
    ASSERT_EQ(laps.size(), 3u);
    const std::int64_t start = fitSeconds(ride->started);
    struct Row {
        std::int64_t startOffset, endOffset;
        std::uint64_t trigger, elapsed, timer;
    };
    // Starts follow the sum of the previous laps' gross durations: the second lap begins at 600 s
    // (first lap 600000 ms) and ends at 900 s, whatever its start field says. Only the last lap
    // has trigger 7.
    const std::vector<Row> expected = {
        {0, 600, 0, 600000, 590000}, {600, 900, 0, 300000, 300000}, {900, 1000, 7, 100000, 100000}};
    for (std::size_t i = 0; i < laps.size(); ++i) {
        SCOPED_TRACE(i);
        const Record& lap = *laps[i];
        // Field 254 numbers the laps from 0 in file order.
        EXPECT_EQ(lap.u(254), i);
        EXPECT_EQ(static_cast<std::int64_t>(lap.u(2)), start + expected[i].startOffset);
        EXPECT_EQ(static_cast<std::int64_t>(lap.u(253)), start + expected[i].endOffset);
        EXPECT_EQ(lap.u(24), expected[i].trigger);
        EXPECT_EQ(lap.u(7), expected[i].elapsed);
        EXPECT_EQ(lap.u(8), expected[i].timer);
        EXPECT_EQ(lap.u(52), expected[i].timer);
        EXPECT_EQ(lap.u(0), 9u);
        EXPECT_EQ(lap.u(1), 1u);
        EXPECT_EQ(lap.u(26), 1u);
        EXPECT_EQ(lap.u(13), 0u);  // no distance
    }
    EXPECT_EQ(e.only(kSession).u(26), 3u);
    EXPECT_EQ(e.only(kSession).u(25), 0u);
}

TEST(FitActivity, BalanceFieldOfLapAndSession) {
    struct Case {
        std::int32_t balance;  // left share in half per cent
        std::uint64_t field;
    };
    // Each half per cent of left share lowers the field by 50 from the value at 100: 96 gives
    // 37768 + 200 = 37968, 110 gives 37768 - 500 = 37268.
    for (const Case c : {Case{100, 37768}, Case{96, 37968}, Case{110, 37268}}) {
        SCOPED_TRACE(c.balance);
        testsupport::TempDir dir;
        auto ride = makeRide();
        std::int32_t t = 0;
        TLap& lap = addLap(*ride, 0, 0);
        addStretch(*ride, lap, t, 4, 1000,
                   [&](int) { return Entry{.distance = 8, .watt = 200, .balance = c.balance}; });
        const Exported e = exportRide(*ride, dir);
        EXPECT_EQ(e.only(kLap).u(34), c.field);
        EXPECT_EQ(e.only(kSession).u(37), c.field);
    }
}

TEST(FitActivity, PowerSummaryOfAnHourAtThreshold) {
    testsupport::TempDir dir;
    auto ride = makeRide();
    ride->ftp = 250;
    std::int32_t t = 0;
    TLap& lap = addLap(*ride, 0, 0);
    // 1200 entries of 3 s are one hour at 250 W, equal to the threshold, so the intensity factor
    // is 1.000 (stored as 1000) and the stress score 100 (stored as 1000).
    addStretch(*ride, lap, t, 1200, 3000, [](int) { return Entry{.distance = 27, .watt = 250, .rpm = 90}; });
    const Exported e = exportRide(*ride, dir);
    const Record& session = e.only(kSession);
    EXPECT_EQ(session.u(34), 250u);   // normalized power
    EXPECT_EQ(session.u(36), 1000u);  // intensity factor
    EXPECT_EQ(session.u(35), 1000u);  // training stress score x 10
    EXPECT_EQ(session.u(20), 250u);
    EXPECT_EQ(session.u(21), 250u);
    EXPECT_EQ(e.only(kLap).u(33), 250u);

    // Without a threshold power the intensity factor is 0.
    testsupport::TempDir dir2;
    // The same ride exported again into another folder, so only the threshold differs.
    ride->ftp = 0;
    const Exported noFtp = exportRide(*ride, dir2);
    EXPECT_EQ(noFtp.only(kSession).u(36), 0u);
    EXPECT_EQ(noFtp.only(kSession).u(35), 0u);
}

TEST(FitActivity, LapWithoutAMetricLeavesItsFieldsUnset) {
    testsupport::TempDir dir;
    auto ride = makeRide();
    std::int32_t t = 0;
    TLap& first = addLap(*ride, 0, 0);
    addStretch(*ride, first, t, 3, 1000, [](int) {
        return Entry{.distance = 8, .watt = 210, .rpm = 88, .bpm = 130, .core = 3700, .smo2 = 600};
    });
    TLap& second = addLap(*ride, t, 0);
    // The second lap has cadence only, so heart rate, power, balance, core and SmO2 fields stay
    // unset.
    addStretch(*ride, second, t, 3, 1000, [](int) { return Entry{.distance = 8, .rpm = 90}; });
    const Exported e = exportRide(*ride, dir);
    const auto laps = e.all(kLap);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(laps[0]->u(15), 130u);
    EXPECT_EQ(laps[0]->u(19), 210u);
    EXPECT_EQ(laps[0]->u(158), 3700u);
    // SmO2 600 is written as 60, tenfold smaller.
    EXPECT_EQ(laps[0]->u(87), 60u);
    for (std::uint8_t field : {15, 16}) EXPECT_EQ(laps[1]->u(field), kNoU8) << int(field);
    for (std::uint8_t field : {19, 20, 34, 158, 159, 160, 87, 88, 89})
        EXPECT_EQ(laps[1]->u(field), kNoU16) << int(field);
    EXPECT_EQ(laps[1]->u(17), 90u);
    // Normalized power without samples is 0, not the unset value.
    EXPECT_EQ(laps[1]->u(33), 0u);  // no normalized power
    const Record& session = e.only(kSession);
    // Session averages and maxima come from the laps that have the metric, here 130 bpm from the
    // first lap.
    EXPECT_EQ(session.u(16), 130u);
    EXPECT_EQ(session.u(17), 130u);
    EXPECT_EQ(session.u(210), 3700u);
    EXPECT_EQ(session.u(98), 60u);
    // No entry carries a balance, so the session balance stays unset.
    EXPECT_EQ(session.u(37), kNoU16);
}

TEST(FitActivity, RunLeavesPowerOutAndTakesAscentFromTheTreadmill) {
    testsupport::TempDir dir;
    auto ride = makeRide("Run");
    std::int32_t t = 0;
    TLap& first = addLap(*ride, 0, 0);
    addStretch(*ride, first, t, 10, 1000,
               [](int) { return Entry{.distance = 3, .watt = 108, .rpm = 170, .bpm = 150, .climb = 10}; });
    TLap& second = addLap(*ride, t, 0);
    addStretch(*ride, second, t, 10, 1000,
               [](int) { return Entry{.distance = 3, .watt = 108, .rpm = 170, .bpm = 155, .climb = 0}; });
    const Exported e = exportRide(*ride, dir);
    const Record& session = e.only(kSession);
    EXPECT_EQ(session.u(5), 1u);
    EXPECT_EQ(session.u(6), 45u);
    EXPECT_EQ(session.u(20), kNoU16);
    EXPECT_EQ(session.u(21), kNoU16);
    EXPECT_EQ(session.u(34), kNoU16);
    // 10 s at 3 m/s is 30 m, at a 10 % grade 3 m of ascent; descent stays unset.
    EXPECT_EQ(session.u(22), 3u);  // 10 s at 3 m/s and 10 %
    EXPECT_EQ(session.u(23), kNoU16);
    EXPECT_EQ(session.u(11), static_cast<std::uint64_t>(ride->getKCAL()));
    const auto laps = e.all(kLap);
    ASSERT_EQ(laps.size(), 2u);
    for (const Record* lap : laps) {
        // Laps of a run keep the cycling sport pair and write no calories or power.
        EXPECT_EQ(lap->u(25), 2u);
        EXPECT_EQ(lap->u(39), 6u);
        EXPECT_EQ(lap->u(11), 0u);  // no calories
        EXPECT_EQ(lap->u(33), 0u);  // no normalized power
        EXPECT_EQ(lap->u(19), kNoU16);
        EXPECT_EQ(lap->u(20), kNoU16);
    }
    EXPECT_EQ(laps[0]->u(21), 3u);
    // The second lap has climb 0 and so no ascent.
    EXPECT_EQ(laps[1]->u(21), 0u);
    // Records of a run leave field 7, compared with kNoU16 here, unset.
    for (const Record* r : e.all(kRecord)) EXPECT_EQ(r->u(7), kNoU16);
}

TEST(FitActivity, AscentCountsOnlyPeaksAndTroughsThreeMetresApart) {
    struct Case {
        const char* name;
        std::vector<double> elevations;
        double ascent, descent;
    };
    // A turn counts only after the height has moved at least 3 m from the last turning point: 100,
    // 102, 101, 103 ignores the 1 m dip and gives 3. In 0, 5, 10, 6, 2, 4 the 8 m fall counts, the
    // final 2 m rise does not.
    const std::vector<Case> cases = {
        {"rise 2, fall 1, rise 2", {100, 102, 101, 103}, 3, 0},
        {"steady 10 m climb, then level", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}, 10, 0},
        {"climb and descent", {0, 5, 10, 6, 2, 4}, 10, 8},
        {"ripples under 3 m", {50, 52, 50, 52, 50}, 0, 0},
        {"single point", {7}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTrainingGPXValueListList parts("course", true);
        auto* part = new TTrainingGPXValueList(true);
        for (double ele : c.elevations) {
            auto* p = new TTrainingGPXValue();
            p->ele = ele;
            part->add(p);
        }
        parts.add(part);
        double ascent = -1, descent = -1;
        // Positions are {part, point}; the range runs from the first to the last point of the
        // single part.
        fitexport::courseAscentDescent(parts, {0, 0}, {0, part->count() - 1}, ascent, descent);
        EXPECT_DOUBLE_EQ(ascent, c.ascent);
        EXPECT_DOUBLE_EQ(descent, c.descent);
    }

    // Over two parts, and a second lap on the same part counting only its own stretch.
    TTrainingGPXValueListList parts("course", true);
    for (const std::vector<double>& elevations :
         {std::vector<double>{0, 2, 4, 6}, std::vector<double>{6, 9, 12, 12}}) {
        auto* part = new TTrainingGPXValueList(true);
        for (double ele : elevations) {
            auto* p = new TTrainingGPXValue();
            p->ele = ele;
            part->add(p);
        }
        parts.add(part);
    }
    double ascent = 0, descent = 0;
    // From part 0's first point to part 1's last point: 0 up to 12 gives 12 across the two parts.
    fitexport::courseAscentDescent(parts, {0, 0}, {1, 3}, ascent, descent);
    EXPECT_DOUBLE_EQ(ascent, 12);
    // The outputs are assigned, not added: from point 1 of part 1 only 9 to 12 counts, 3 and not
    // 15.
    fitexport::courseAscentDescent(parts, {1, 1}, {1, 3}, ascent, descent);
    EXPECT_DOUBLE_EQ(ascent, 3);
}

TEST(FitActivity, CourseRideWritesPositionsAscentAndTheVirtualSubSport) {
    ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = makeRide();
    std::int32_t t = 0;
    TLap& first = addLap(*ride, 0, 0);
    addStretch(*ride, first, t, 4, 1000, [](int) { return Entry{.distance = 10, .watt = 200, .bpm = 140}; });
    TLap& second = addLap(*ride, t, 0);
    // A target entry opens the second lap; such a ride gets sub sport 58 in sport and session.
    addEntry(second, {.start = t, .end = t, .watt = 200, .target = true, .reason = "Target"});
    addStretch(*ride, second, t, 4, 1000, [](int) { return Entry{.distance = 10, .watt = 200, .bpm = 140}; });
    std::vector<fitride::Point> points;
    const std::vector<int> elevations = {100, 101, 102, 103, 104, 104, 101, 98, 97};
    for (int i = 0; i <= 8; ++i) {
        points.push_back({.ms = 1000 * i,
                          .lat = "46." + std::to_string(100 + i),
                          .lon = "7.5",
                          .eleStr = std::to_string(elevations[static_cast<std::size_t>(i)]),
                          .distance = i == 0 ? 0.0 : 10.0,
                          .power = 200,
                          .heartrate = 140});
    }
    TTrainingGPXValueList& part = addCoursePart(*ride, points);
    // Session ascent and descent come from these totals, rounded half to even: 4.4 gives 4, 7.5
    // gives 8.
    part.doneAsc = 4.4;
    part.doneDsc = 7.5;
    const Exported e = exportRide(*ride, dir);

    EXPECT_EQ(e.only(kSport).u(1), 58u);
    const Record& session = e.only(kSession);
    EXPECT_EQ(session.u(6), 58u);
    EXPECT_EQ(session.s(3), semicircles(46.100));
    EXPECT_EQ(session.s(4), semicircles(7.5));
    EXPECT_EQ(session.u(22), 4u);
    EXPECT_EQ(session.u(23), 8u);  // 7.5 rounds to even
    // Eight 10 m steps are 80 m, stored in hundredths as 8000.
    EXPECT_EQ(session.u(9), 8000u);

    const auto laps = e.all(kLap);
    ASSERT_EQ(laps.size(), 2u);
    // Laps keep sub sport 6 even when the sport and session carry 58.
    EXPECT_EQ(laps[0]->u(39), 6u);
    EXPECT_EQ(laps[0]->s(3), semicircles(46.101));
    EXPECT_EQ(laps[0]->s(5), semicircles(46.104));
    EXPECT_EQ(laps[0]->u(21), 3u);  // from the first point used, 101 m
    EXPECT_EQ(laps[0]->u(22), 0u);
    EXPECT_EQ(laps[1]->s(3), semicircles(46.105));
    EXPECT_EQ(laps[1]->s(5), semicircles(46.108));
    EXPECT_EQ(laps[1]->u(21), 0u);
    // The second lap's points 104, 101, 98, 97 fall 7 m.
    EXPECT_EQ(laps[1]->u(22), 7u);

    const auto records = e.all(kRecord);
    ASSERT_EQ(records.size(), 9u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Tolerance of 1 for rounding between the decimal text and the semicircle value.
        EXPECT_NEAR(static_cast<double>(records[i]->s(0)),
                    semicircles(46.100 + 0.001 * static_cast<double>(i)), 1);
        // Altitude is stored as (metres + 500) * 5: 100 m gives 3000.
        EXPECT_EQ(records[i]->u(2), static_cast<std::uint64_t>(elevations[i] * 5 + 2500));
    }
}

TEST(FitActivity, RideWithoutCourseHasNoPositionAnywhere) {
    testsupport::TempDir dir;
    auto ride = makeRide();
    std::int32_t t = 0;
    TLap& lap = addLap(*ride, 0, 0);
    addStretch(*ride, lap, t, 3, 1000, [](int) { return Entry{.distance = 8, .watt = 180}; });
    const Exported e = exportRide(*ride, dir);
    for (const Record* r : e.all(kRecord)) {
        EXPECT_EQ(r->s(0), kNoPosition);
        EXPECT_EQ(r->s(1), kNoPosition);
        // 2500 is 0 m under the altitude scale above.
        EXPECT_EQ(r->u(2), 2500u);
    }
    for (std::uint8_t field : {3, 4, 5, 6}) EXPECT_EQ(e.only(kLap).s(field), kNoPosition);
    EXPECT_EQ(e.only(kSession).s(3), kNoPosition);
    EXPECT_EQ(e.only(kSession).s(4), kNoPosition);
    EXPECT_EQ(e.only(kSession).u(22), kNoU16);
}

// ---- Whole rides through both decoders -----------------------------------------------------

struct RideCase {
    const char* name;
    // Builds a fresh ride for each run, so cases don't share state.
    std::function<std::unique_ptr<TTraining>()> build;
};

std::unique_ptr<TTraining> cyclingWithPower() {
    auto ride = makeRide("BIKE");
    ride->ftp = 260;
    std::int32_t t = 0;
    for (int l = 0; l < 2; ++l) {
        TLap& lap = addLap(*ride, t, 0);
        // Two laps of 200 three-second entries whose values vary with the entry index; the second
        // lap rides 40 W harder.
        addStretch(*ride, lap, t, 200, 3000, [l](int i) {
            return Entry{.distance = 24.0 + (i % 7),
                         .watt = 180 + 40 * l + (i * 13) % 60,
                         .rpm = 85 + i % 10,
                         .bpm = 120 + (i / 10) % 30,
                         .balance = 96 + i % 8};
        });
    }
    return ride;
}

std::unique_ptr<TTraining> cyclingWithoutPower() {
    auto ride = makeRide("MTB");
    std::int32_t t = 0;
    TLap& lap = addLap(*ride, t, 0);
    // No power at all, so the session's power fields stay unset.
    addStretch(*ride, lap, t, 300, 3000, [](int i) {
        return Entry{.distance = 20.0 + (i % 5), .rpm = 80 + i % 12, .bpm = 110 + i % 40};
    });
    return ride;
}

std::unique_ptr<TTraining> runWithPace() {
    auto ride = makeRide("Run");
    std::int32_t t = 0;
    TLap& lap = addLap(*ride, t, 0);
    // climb cycles 0..3 so the run has ascent.
    addStretch(*ride, lap, t, 240, 2500, [](int i) {
        return Entry{
            .distance = 7.0 + (i % 3), .watt = 100 + i % 20, .rpm = 168, .bpm = 140 + i % 25, .climb = i % 4};
    });
    return ride;
}

std::unique_ptr<TTraining> rideWithPauseAndLaps() {
    auto ride = makeRide("BIKE");
    ride->ftp = 200;
    std::int32_t t = 0;
    TLap& first = addLap(*ride, t, 0);
    addStretch(*ride, first, t, 100, 3000,
               [](int i) { return Entry{.distance = 25, .watt = 200 + i % 30, .rpm = 90, .bpm = 130}; });
    addEntry(first, {.start = t, .end = t, .pause = true, .reason = "PauseStart"});
    // Twenty pause entries between the markers count into the gross time only.
    addStretch(*ride, first, t, 20, 3000,
               [](int) { return Entry{.distance = 0, .bpm = 100, .pause = true}; });
    addEntry(first, {.start = t, .end = t, .reason = "PauseEnd"});
    addStretch(*ride, first, t, 50, 3000,
               [](int i) { return Entry{.distance = 27, .watt = 230 + i % 20, .rpm = 92, .bpm = 140}; });
    for (int l = 0; l < 2; ++l) {
        TLap& lap = addLap(*ride, t, 0);
        // Each of the last two laps starts with a target entry.
        addEntry(lap, {.start = t, .end = t, .watt = 250, .target = true, .reason = "Target"});
        addStretch(*ride, lap, t, 80, 3000, [l](int i) {
            return Entry{.distance = 26, .watt = 210 + 10 * l + i % 15, .rpm = 88, .bpm = 135};
        });
    }
    return ride;
}

TEST(FitActivity, WholeRidesDecodeAndMatchTheirStatistics) {
    const std::vector<RideCase> cases = {{"cycling with power", cyclingWithPower},
                                         {"cycling without power", cyclingWithoutPower},
                                         {"run with pace", runWithPace},
                                         {"ride with a pause and laps", rideWithPauseAndLaps}};
    for (const RideCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZuluGuard zulu(-60);
        testsupport::TempDir dir;
        std::unique_ptr<TTraining> ride = c.build();
        // Route is ignored when the ride has no power sum.
        const Exported e = exportRide(*ride, dir, 0, false, ride->watt <= 0);

        // One record a second from the start to the last entry's end.
        std::int64_t lastEnd = 0;
        for (const TLap* lap : *ride->lapList)
            for (const TTrainingValue* v : *lap->trainingValueList)
                lastEnd = std::max<std::int64_t>(lastEnd, v->millisecondsEnd);
        const auto records = e.all(kRecord);
        // One record a second including second 0: 400 entries of 3 s end at 1200000 ms, giving
        // 1201 records.
        ASSERT_EQ(records.size(), static_cast<std::size_t>(lastEnd / 1000 + 1));
        // At -60 minutes local time is an hour ahead, so UTC is 3600 s earlier.
        const std::int64_t start = fitSeconds(ride->started) - 3600;
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(static_cast<std::int64_t>(records[i]->u(253)), start + static_cast<std::int64_t>(i))
                << i;

        const Record& session = e.only(kSession);
        auto whole = [](std::int64_t ms) {
            // Milliseconds rounded to whole seconds, half to even: 3600500 gives 3600000.
            return static_cast<std::uint64_t>(core::roundHalfEven(ms / 1000.0) * 1000);
        };
        EXPECT_EQ(session.u(7), whole(ride->durationBrutto));
        EXPECT_EQ(session.u(8), whole(ride->durationNetto));
        EXPECT_EQ(session.u(59), whole(ride->durationNetto));
        EXPECT_EQ(session.u(26), static_cast<std::uint64_t>(ride->lapList->count()));
        EXPECT_EQ(session.u(9), static_cast<std::uint64_t>(core::roundHalfEven(ride->distance * 100)));
        EXPECT_EQ(session.u(9), records.back()->u(5));
        EXPECT_EQ(session.u(11), static_cast<std::uint64_t>(ride->getKCAL()));
        EXPECT_EQ(session.u(16),
                  static_cast<std::uint64_t>(core::roundHalfEven(double(ride->bpm) / ride->bpmCount)));
        EXPECT_EQ(session.u(17), static_cast<std::uint64_t>(ride->getMaxBPM(false)));
        EXPECT_EQ(session.u(18),
                  static_cast<std::uint64_t>(core::roundHalfEven(double(ride->rpm) / ride->rpmCount)));
        EXPECT_EQ(session.u(19), static_cast<std::uint64_t>(ride->getMaxRPM(false)));
        if (ride->isRun || ride->wattCount == 0) {
            EXPECT_EQ(session.u(20), kNoU16);
            EXPECT_EQ(session.u(34), kNoU16);
        } else {
            EXPECT_EQ(session.u(20),
                      static_cast<std::uint64_t>(core::roundHalfEven(double(ride->watt) / ride->wattCount)));
            EXPECT_EQ(session.u(21), static_cast<std::uint64_t>(ride->getMaxWatt(false)));
            const double np = ride->calcNP();
            EXPECT_EQ(session.u(34), static_cast<std::uint64_t>(core::roundHalfEven(np)));
            EXPECT_EQ(session.u(35), static_cast<std::uint64_t>(ride->calcTSS(np)) * 10);
        }
        // The laps add up to the session.
        std::uint64_t elapsed = 0;
        for (const Record* lap : e.all(kLap)) elapsed += lap->u(7);
        // Each lap rounds its own elapsed time, so the sum may differ from the session by up to a
        // second per lap.
        EXPECT_NEAR(static_cast<double>(elapsed), static_cast<double>(session.u(7)),
                    1000.0 * ride->lapList->count());

        gpsbabelrun::expectGpsbabelReadsFitRecords(e.path, e.fit, dir.dir());
    }
}

TEST(FitActivity, GpsbabelReadsTheCourseRecords) {
    const auto gpsbabel = gpsbabelrun::findGpsbabel();
    // Skipped, not failed, when gpsbabel is not installed.
    if (!gpsbabel) GTEST_SKIP() << gpsbabelrun::kNotInstalled;
    ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = makeRide();
    std::int32_t t = 0;
    TLap& lap = addLap(*ride, 0, 0);
    addStretch(*ride, lap, t, 6, 1000, [](int) { return Entry{.distance = 10, .watt = 200, .bpm = 140}; });
    std::vector<fitride::Point> points;
    for (int i = 0; i <= 6; ++i)
        points.push_back({.ms = 1000 * i,
                          .lat = "47.50" + std::to_string(i),
                          .lon = "8.25",
                          .eleStr = "420",
                          .distance = i == 0 ? 0.0 : 10.0,
                          .power = 200,
                          .heartrate = 140 + i});
    addCoursePart(*ride, points);
    const Exported e = exportRide(*ride, dir);
    const std::string csv = dir.file("ride.csv");
    ASSERT_EQ(gpsbabelrun::toCsv(*gpsbabel, "garmin_fit", e.path, csv, "/dev/null"), 0);
    const auto rows = gpsbabelrun::readCsv(csv);
    ASSERT_EQ(rows.size(), 8u);  // the column names and seven records
    const gpsbabelrun::CsvColumns columns(rows.front());
    const std::size_t lat = columns.index("Latitude"), alt = columns.index("Altitude"),
                      hr = columns.index("Heartrate");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Points are 47.500 to 47.506 in steps of 0.001.
        EXPECT_NEAR(std::stod(rows[i][lat]), 47.500 + 0.001 * static_cast<double>(i - 1), 1e-6);
        EXPECT_NEAR(std::stod(rows[i][alt]), 420.0, 0.01);
        // The first record's heart rate is not compared.
        if (i > 1) {
            EXPECT_EQ(std::stoi(rows[i][hr]), 140 + static_cast<int>(i) - 1);
        }
    }
}

// ---- Failures and log --------------------------------------------------------------------

TEST(FitActivity, FailuresRaiseAndLeaveNoFile) {
    testsupport::TempDir dir;
    {
        SCOPED_TRACE("missing folder");
        auto ride = makeRide();
        // A missing folder throws and is not created by the export.
        EXPECT_THROW(ride->writeFitFile(dir.file("missing/ride.pdzt"), false, false, 23, 48, 0, "0"),
                     std::runtime_error);
        EXPECT_FALSE(fs::exists(dir.file("missing")));
    }
    {
        SCOPED_TRACE("course text that is no number");
        auto ride = makeRide();
        std::int32_t t = 0;
        TLap& lap = addLap(*ride, 0, 0);
        addStretch(*ride, lap, t, 3, 1000, [](int) { return Entry{.distance = 8, .watt = 180}; });
        addCoursePart(*ride, {{.ms = 0, .lat = "1", .lon = "1", .eleStr = "0"},
                              {.ms = 1000, .lat = "1", .lon = "east", .eleStr = "0", .distance = 8}});
        EXPECT_THROW(ride->writeFitFile(dir.file("ride.pdzt"), false, false, 23, 48, 0, "0"), EConvertError);
        EXPECT_FALSE(fs::exists(dir.file("ride.fit")));
    }
}

TEST(FitActivity, ReplacesAnExistingFileAndLogsItsSteps) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const std::string old = dir.write("ride.fit", "old contents");
    auto ride = makeRide();
    const Exported e = exportRide(*ride, dir);
    // The existing file's path is reused and its contents replaced.
    EXPECT_EQ(e.path, old);
    EXPECT_NE(testsupport::readFile(old), "old contents");
    const std::string text = log.text();
    // The log names the target path and marks the start and end of the write.
    EXPECT_NE(text.find("Save training (fit) to " + old), std::string::npos) << text;
    EXPECT_NE(text.find("Write fit-file"), std::string::npos);
    EXPECT_NE(text.find("Written fit-file"), std::string::npos);
}

}  // namespace

// ---- Bytes kept ------------------------------------------------------------------------------

// Entries of 1.5 s carried into the next second, a pause, laps, and a course of points
// 1.3 s apart: every rounding and mixing path of the records.
std::unique_ptr<TTraining> courseRideWithCarries() {
    auto ride = makeRide("BIKE");
    ride->ftp = 240;
    std::int32_t t = 0;
    TLap& first = addLap(*ride, t, 0);
    addStretch(*ride, first, t, 60, 1500, [](int i) {
        return Entry{.distance = 11.3 + (i % 4) * 0.7,
                     .watt = 190 + (i * 17) % 70,
                     .rpm = 84 + i % 9,
                     .bpm = 125 + i % 21,
                     .balance = 95 + i % 11,
                     .core = 371 + i % 5,
                     .smo2 = 600 + i % 33};
    });
    TLap& second = addLap(*ride, t, 0);
    addEntry(second, {.start = t, .end = t, .watt = 260, .target = true, .reason = "Target"});
    addStretch(*ride, second, t, 50, 1500, [](int i) {
        return Entry{.distance = 12.1, .watt = 250 + i % 13, .rpm = 91, .bpm = 150 + i % 7, .balance = 99};
    });
    std::vector<fitride::Point> points;
    double ele = 400;
    // The entries end at 165000 ms (110 of 1.5 s), so points at every 1.3 s run from 0 to 163800
    // ms, 127 of them.
    for (int i = 0; i * 1300 <= t; ++i) {
        // Elevation changes by (i % 7) * 0.35 - 1 m per point, giving fractional heights and both
        // rising and falling stretches.
        ele += (i % 7) * 0.35 - 1.0;
        points.push_back({.ms = 1300 * i,
                          .lat = std::to_string(46.2 + i * 0.00011),
                          .lon = std::to_string(7.3 + i * 0.00007),
                          .eleStr = std::to_string(ele),
                          .distance = i == 0 ? 0.0 : 9.5 + (i % 3),
                          .power = 200 + i % 40,
                          .cadence = 88,
                          .heartrate = 140 + i % 9});
    }
    addCoursePart(*ride, points);
    return ride;
}

// Two hours at one entry a second: more records than one block of the message list holds.
std::unique_ptr<TTraining> twoHoursOfSeconds() {
    auto ride = makeRide("BIKE");
    ride->ftp = 280;
    std::int32_t t = 0;
    for (int l = 0; l < 2; ++l) {
        TLap& lap = addLap(*ride, t, 0);
        // 2 laps of 3600 one-second entries, 7200 records in all.
        addStretch(*ride, lap, t, 3600, 1000, [l](int i) {
            return Entry{.distance = 8.0 + (i % 13) * 0.25,
                         .watt = 150 + 30 * l + (i * 7) % 110,
                         .rpm = 80 + i % 15,
                         .bpm = 110 + (i / 60) % 50};
        });
    }
    return ride;
}

// Lowercase hex, high nibble first, two characters per byte: 64 characters for the 32-byte digest.
std::string hexOf(const std::array<std::uint8_t, 32>& digest) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The export of fixed rides gives the same bytes, whatever the writer's inner workings.
TEST(FitActivity, ExportOfFixedRidesKeepsItsBytes) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TTraining>()> build;
        const char* sha256;
    };
    const std::vector<Case> cases = {
        {"cycling with power", cyclingWithPower,
         "267ad57809e995d0469fff51df0bb9b7512f2e420942ed4ffbe293d27e5ab359"},
        {"cycling without power", cyclingWithoutPower,
         "9fdb5155888d1c4d358635bb3a6c024adac2cc54314205bfb0396ceca13b70e6"},
        {"run with pace", runWithPace,
         "5541a96face98a8c1e260df6108443e0cbdf8f1f749730796def27e5a3ca1c23"},
        {"ride with a pause and laps", rideWithPauseAndLaps,
         "ae77ff617bd94f134cc458fc368dff04480317a7217b3d8cb5a28c97f69799ff"},
        {"two hours of seconds", twoHoursOfSeconds,
         "7c32a2de699c84dec11db26a36bda17d13eae93263de0db0305ea7c4cbe89afd"},
        {"course ride with carries", courseRideWithCarries,
         "5bfee443be0c22cf01f051f32f19dd56a3e3d84afcf8e93aa73c5360b99f6398"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fixed offset and gpxEle "312.4" make every run produce the same bytes; any change to the
        // written output changes the digest, so a deliberate change of output needs new digests
        // here.
        ZuluGuard zulu(-60);
        testsupport::TempDir dir;
        std::unique_ptr<TTraining> ride = c.build();
        const Exported e = exportRide(*ride, dir, 0, false, false, "312.4");
        EXPECT_EQ(hexOf(core::sha256(fittest::readBytes(e.path))), c.sha256);
    }
}
