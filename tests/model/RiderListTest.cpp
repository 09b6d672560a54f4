/*
 * Tests how TRiderList reads and writes the PedalzonRiderList section of a .pzcc XML file, and how
 * model::TKeptSection copies another section's lines unchanged. addFixtureRiders builds in memory
 * the two riders stored in two-riders.pzcc. Writer tests compare saved lines with that file, and
 * reader tests compare what is read with the built riders. The fixture fixes the clock, uses the
 * file format settings for both directions, and works in a temporary directory. Its helpers save a
 * list into lines (section), wrap rider elements into a minimal file and read it (readRiders,
 * readOne), or save and read back into a new list (roundTrip). read returns an empty string on
 * success and an error text otherwise.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "model/RiderList.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// PEDALZON_TEST_DATA comes from BuildPaths.h and points at the test data directory.
const std::string kDataDir = std::string(PEDALZON_TEST_DATA) + "/riders/";
// These IDs match the riderID elements of the two riders in two-riders.pzcc.
const std::string kRider1 = "{0C6B3A5E-1F7D-4E0A-9B2C-5D8E7F6A1B2C}";
const std::string kRider2 = "{9F8E7D6C-5B4A-4321-8765-0FEDCBA98765}";

using testsupport::readFile;
using testsupport::writeFile;

// Seconds and milliseconds are optional so token lifetimes with milliseconds can be built.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return core::encodeDateTime(y, mo, d, h, mi, s, ms);
}

using testsupport::TempDir;

// Keeps the info and error lines captured while it lives.
class LogLines : public testsupport::LogCapture {
public:
    LogLines() : LogCapture(1) {}
    // Searches only the lines already moved in by take(), so take() must run after the code under
    // test and before contains().
    bool contains(const std::string& text) const {
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Appends the currently captured lines to lines_, so several checks can run on one snapshot.
    void take() {
        for (std::string& line : lines()) lines_.push_back(std::move(line));
    }

private:
    std::vector<std::string> lines_;
};

// Builds a zone on the heap for a TRiderZoneList; tests use -1 for an unset bound, which is also
// what the reader gives for an absent one.
TRiderZone* zone(const std::string& name, int min, int max, int minAbs, int maxAbs) {
    auto* z = new TRiderZone();
    z->name = name;
    z->min = min;
    z->max = max;
    z->minAbs = minAbs;
    z->maxAbs = maxAbs;
    return z;
}

TRiderDetails* details(TDateTime date, int maxBPM, int ftp, int weight, int height) {
    auto* d = new TRiderDetails();
    d->date = date;
    d->maxBPM = maxBPM;
    d->ftp = ftp;
    d->weight = weight;
    d->height = height;
    return d;
}

// The rider gets an empty details list, matching what the reader gives every rider; all other
// members keep TRider's defaults.
TRider* newRider(const std::string& riderID) {
    auto* rider = new TRider();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    rider->riderID = riderID;
    return rider;
}

// The two riders of the fixture "two-riders.pzcc", every field set (clock in 2025).
void addFixtureRiders(TRiderList& list) {
    // Every value set here must match two-riders.pzcc exactly; changing a field here without
    // changing the file breaks the writer and reader tests.
    TRider* a = newRider(kRider1);
    a->dbID = "db-4711";
    a->name = "Jürgen Müller";
    a->email = "juergen@example.com";
    // verifiedEmail is held encrypted with Crypt::kTokenKey, so the reader test compares the
    // encrypted text.
    a->verifiedEmail = Crypt::encrypt("juergen@example.com", Crypt::kTokenKey);
    a->bpmDeviceID = "HRM Pro [C1:22:33:44:55:66]";
    a->rpmDeviceID = "Cadence [D1:22:33:44:55:66]";
    a->rpm2ndDeviceID = "Cadence 2 [D2:22:33:44:55:66]";
    a->powerDeviceID = "Pedals [E1:22:33:44:55:66]";
    a->power2ndDeviceID = "Crank [E2:22:33:44:55:66]";
    a->trainerDeviceID = "Smart Trainer [F1:22:33:44:55:66]";
    a->bpmDevice = true;
    a->rpmDevice = false;
    a->rpm2ndDevice = true;
    a->powerDevice = true;
    a->trainerDevice = true;
    a->gender = "M";
    a->currentPlan = "Base 8 weeks";
    a->wattAdjustMode = true;
    a->wattAdjustScope = false;
    a->displayConfig = "1;4;7/2;5;8";
    a->fitProductId = 3570;
    a->favorits = "{AAAA},{BBBB}";
    a->lastSync = "2025-06-01 10:00:00";
    a->allowSync = false;
    a->syncRider = "{CCCC},{DDDD}";
    // Totals are reached through getRiderAchievement for a year; the Add counters are compared one
    // by one in the reader test.
    TRiderAchievement* y2024 = a->achievementList->getRiderAchievement(2024);
    y2024->meter = 12345;
    y2024->meterAdd = 100;
    y2024->duration = 3600;
    y2024->durationAdd = 60;
    y2024->workouts = 3;
    y2024->workoutsAdd = 1;
    TRiderAchievement* y2025 = a->achievementList->getRiderAchievement(2025);
    y2025->meter = 5000;
    y2025->duration = 900;
    y2025->workouts = 1;
    a->useTrainingDataPlatform = 1 + 4 + 32 + 128 + 65536 + 262144;
    a->downloadTrainingDataPlatform = 4;
    {
        // The braces end the token handle's lifetime before the rider's other fields are set.
        auto t = a->tokens();
        t->stravaPlatformRefreshToken = "strava-refresh-1";
        t->stravaPlatformBearer = "strava-bearer-1";
        // A lifetime with milliseconds checks that the writer keeps them in its "yyyy-mm-dd
        // hh:nn:ss.zzz" form.
        t->stravaPlatformBearerLifeTime = at(2025, 6, 15, 18, 30, 0, 250);
        t->tpPlatformRefreshToken = "tp-refresh-1";
        t->todaysplanPlatformRefreshToken = "todays-refresh-1";
        t->intervalsAthletToken = "i12345";
        t->intervalsPlatformBearer = "intervals-bearer-1";
        t->intervalsPlatformBearerLifeTime = at(2025, 7, 1, 8);
        t->athleticaAthletId = "athlete-77";
        t->athleticaPlatformRefreshToken = "athletica-refresh-1";
        t->athleticaPlatformBearer = "athletica-bearer-1";
        t->athleticaPlatformBearerLifetime = at(2025, 6, 16, 9, 15);
        t->corosPlatformRefreshToken = "coros-refresh-1";
        t->corosPlatformBearer = "coros-bearer-1";
        t->corosPlatformBearerLifetime = at(2025, 6, 20);
        t->corosOpenId = "open-id-1";
    }
    a->creationDate = at(2023, 2, 3, 4, 5, 6, 789);
    a->typeStr = "Road";
    a->levelStr = "Advanced";
    a->distStr = "Long";
    a->best5sec = 1100;
    a->best20sec = 900;
    a->best1min = 600;
    a->best4min = 380;
    a->best5min = 350;
    a->best20min = 290;
    a->tpAccountPremium = 1;
    a->autoLap = false;
    a->dateOfBirth = at(1980, 5, 17);
    a->platformZonesStr = "TrainingPeaks|280|190|Bike/Z1?150/Z2?210|Bike/Z1?130/Z2?160";
    a->bpmZones = std::make_unique<TRiderZoneList>(true);
    // The quotes in the source must be escaped inside the zone element's source attribute.
    a->bpmZones->source = "TrainingPeaks \"HR\"";
    a->bpmZones->add(zone("Recovery", -1, -1, 0, 120));
    a->bpmZones->add(zone("Endurance", -1, -1, 121, 150));
    a->pwrZones = std::make_unique<TRiderZoneList>(true);
    a->pwrZones->add(zone("Z1", 0, 55, -1, -1));
    a->pwrZones->add(zone("Z2", 56, 75, -1, -1));
    a->riderDetailsList->add(details(at(2024, 1, 10, 8), 188, 260, 765, 1820));
    // Weight zero: a zero weight is left out when written and read back as 0.
    a->riderDetailsList->add(details(at(2025, 3, 5, 14, 7, 9, 123), 186, 275, 0, 1820));
    list.add(a);

    TRider* b = newRider(kRider2);
    // The name mixes XML special characters with '|', which has a meaning in the profile line.
    b->name = "Anna \"A\" <B> & C|D";
    b->email = "";
    b->powerDeviceID = "Power & More <1>";
    b->powerDevice = true;
    b->typeStr = "Run";
    b->levelStr = "Beginner";
    b->distStr = "Short";
    // The literal "&lt;" must come back as those four characters, not as "<".
    b->favorits = "x<y & \"z\"|&lt;";
    b->displayConfig = "";
    b->useTrainingDataPlatform = 8 + 262144;
    b->downloadTrainingDataPlatform = 0;
    {
        auto t = b->tokens();
        t->garminPlatFormBearer = "garmin-bearer-2";
        t->garminPlatformBearerLifeTime = at(2025, 6, 15, 13);
        t->garminPlatFormRefreshToken = "";
        t->corosPlatformRefreshToken = "coros-refresh-2";
        t->corosOpenId = "open-id-2";
        t->corosPlatformBearerLifetime = at(2025, 1, 1);  // not written without a bearer
        t->mapMyTracksPlatFormRefreshToken = "mmt-refresh-2";
    }
    // The second rider keeps -1 for every best value and premium flag, the same values the reader
    // gives when they are absent.
    b->best5sec = -1;
    b->best20sec = -1;
    b->best1min = -1;
    b->best4min = -1;
    b->best5min = -1;
    b->best20min = -1;
    b->tpAccountPremium = -1;
    b->autoLap = true;
    b->pwrZones = std::make_unique<TRiderZoneList>(true);
    b->pwrZones->source = "Intervals.icu";
    b->pwrZones->add(zone("Threshold", -1, -1, -1, 250));
    list.add(b);
}

class RiderListTest : public ::testing::Test {
protected:
    // The clock is fixed, so anything stamped with "now" during a save or read is reproducible.
    RiderListTest() : clock_(at(2025, 6, 15, 12)) {}

    std::vector<std::string> section(TRiderList& list) const {
        // save appends the section's lines, from the list's opening tag to its closing tag.
        std::vector<std::string> lines;
        list.save(lines, fs_);
        return lines;
    }

    // Reads a riders file holding `riders` (PedalzonRider elements) below the root.
    std::string readRiders(TRiderList& list, const std::string& riders, bool wattAdjustModeDefault = false) {
        // Lines are joined with CRLF, as in the fixture file.
        const std::string path = dir_.file("riders.pzcc");
        writeFile(path, "<?xml version=\"1.0\" ?>\r\n<Pedalzon>\r\n  <PedalzonRiderList>\r\n" + riders +
                            "  </PedalzonRiderList>\r\n</Pedalzon>\r\n");
        return list.read(path, dir_.dir(), fs_, wattAdjustModeDefault);
    }

    // A file with one rider element holding `elements`.
    std::string readOne(TRiderList& list, const std::string& elements, bool wattAdjustModeDefault = false) {
        // A name is always given because a rider holding only an ID and similar fields is dropped
        // as empty.
        return readRiders(list, "<PedalzonRider><name>N</name>" + elements + "</PedalzonRider>",
                          wattAdjustModeDefault);
    }

    // Saves `list` and reads the section back into a new list.
    std::unique_ptr<TRiderList> roundTrip(TRiderList& list) {
        // Only the root and this section are written, so the read sees nothing else; a new list is
        // used so nothing carries over from the written one.
        std::string text = "<?xml version=\"1.0\" ?>\r\n<Pedalzon>\r\n";
        for (const std::string& line : section(list)) text += line + "\r\n";
        text += "</Pedalzon>\r\n";
        const std::string path = dir_.file("roundtrip.pzcc");
        writeFile(path, text);
        auto back = std::make_unique<TRiderList>();
        // A failed read is reported here, but the possibly empty list is still returned, and
        // callers ASSERT on its count.
        EXPECT_EQ(back->read(path, dir_.dir(), fs_, false), "");
        return back;
    }

    core::FakeClock clock_;
    // Writing and reading use the same settings, so numbers and dates parse back as written.
    TFormatSettings fs_ = core::fileFormatSettings();
    TempDir dir_{"pedalzon-riders"};
};

// Matches whole lines, indentation included, so the expected strings carry the writer's exact
// indent.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int countContaining(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

void expectSameTokens(const TRider& a, const TRider& b) {
    const TPlatformTokenBlock ta = a.tokenSnapshot();
    const TPlatformTokenBlock tb = b.tokenSnapshot();
    // Fields are compared through the member pointers of platformTokenTable, so every platform is
    // covered. A lifetime is compared only when a bearer exists, because the writer drops a
    // lifetime that has no bearer. extraId is checked only for platforms that have one.
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        SCOPED_TRACE(info.platformName);
        EXPECT_EQ(ta.*info.refreshToken, tb.*info.refreshToken);
        EXPECT_EQ(ta.*info.bearer, tb.*info.bearer);
        if (!(ta.*info.bearer).empty()) {
            EXPECT_DOUBLE_EQ(ta.*info.lifetime, tb.*info.lifetime);
        }
        if (info.extraId) {
            EXPECT_EQ(ta.*info.extraId, tb.*info.extraId);
        }
    }
}

}  // namespace

// ---- the whole file ----------------------------------------------------------

TEST_F(RiderListTest, WriterProducesTheFixtureSection) {
    TRiderList list;
    addFixtureRiders(list);
    // The expected lines are cut from the fixture between the PedalzonRiderList tags.
    auto expected =
        model::TKeptSection::fromFileText(readFile(kDataDir + "two-riders.pzcc"), "PedalzonRiderList");
    ASSERT_TRUE(expected.has_value());
    ASSERT_FALSE(expected->lines.empty());
    EXPECT_EQ(section(list), expected->lines);
}

TEST_F(RiderListTest, FileRoundTripsByteForByte) {
    const std::string fixture = kDataDir + "two-riders.pzcc";
    const std::string path = dir_.file("Pedalzon.pzcc");
    // The work is done on a copy, because saveAs overwrites the file and leaves the previous
    // content in a .bak file.
    fs::copy_file(fixture, path);

    TConfigList config;
    config.read(path);
    // The device section is taken verbatim from the file so saveAs can write it back unchanged.
    auto devices = model::TKeptSection::fromFileText(readFile(path), "PedalzonDeviceList");
    ASSERT_TRUE(devices.has_value());
    ASSERT_FALSE(devices->lines.empty());
    TRiderList riders;
    // The flag is set before the read to show that a clean read clears it.
    riders.changedPlatformToken = true;
    ASSERT_EQ(riders.read(path, dir_.dir(), fs_, false), "");
    EXPECT_FALSE(riders.changedPlatformToken);
    ASSERT_EQ(riders.count(), 2);

    config.saveAs(path, &*devices, &riders, fs_);
    // Config, kept devices and riders written together must reproduce the fixture byte for byte,
    // and the .bak holds the file as it was before the save.
    EXPECT_EQ(readFile(path), readFile(fixture));
    EXPECT_EQ(readFile(path + ".bak"), readFile(fixture));
}

TEST_F(RiderListTest, ReaderFillsEveryFieldOfTheFixture) {
    TRiderList built;
    addFixtureRiders(built);
    TRiderList read;
    ASSERT_EQ(read.read(kDataDir + "two-riders.pzcc", dir_.dir(), fs_, false), "");
    ASSERT_EQ(read.count(), 2);
    // Index i of the built list matches index i of the read list, because the reader keeps file
    // order.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TRider& want = *built[i];
        const TRider& got = *read[i];
        EXPECT_EQ(got.riderID, want.riderID);
        EXPECT_EQ(got.dbID, want.dbID);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.email, want.email);
        EXPECT_EQ(got.verifiedEmail, want.verifiedEmail);
        EXPECT_EQ(got.currentPlan, want.currentPlan);
        EXPECT_EQ(got.favorits, want.favorits);
        EXPECT_EQ(got.lastSync, want.lastSync);
        EXPECT_EQ(got.syncRider, want.syncRider);
        EXPECT_EQ(got.allowSync, want.allowSync);
        EXPECT_EQ(got.fitProductId, want.fitProductId);
        EXPECT_EQ(got.tpAccountPremium, want.tpAccountPremium);
        EXPECT_EQ(got.platformZonesStr, want.platformZonesStr);
        EXPECT_DOUBLE_EQ(got.creationDate, want.creationDate);
        EXPECT_DOUBLE_EQ(got.dateOfBirth, want.dateOfBirth);
        // The profile line carries devices, flags, totals, dates, bests, zones and body data.
        EXPECT_EQ(got.getRiderInfo(fs_), want.getRiderInfo(fs_));
        expectSameTokens(got, want);
        ASSERT_EQ(got.achievementList->count(), want.achievementList->count());
        for (int k = 0; k < got.achievementList->count(); ++k) {
            EXPECT_EQ((*got.achievementList)[k]->meterAdd, (*want.achievementList)[k]->meterAdd);
            EXPECT_EQ((*got.achievementList)[k]->durationAdd, (*want.achievementList)[k]->durationAdd);
            EXPECT_EQ((*got.achievementList)[k]->workoutsAdd, (*want.achievementList)[k]->workoutsAdd);
        }
        // Zone lists must be present on both sides or absent on both; their sources are compared
        // separately.
        ASSERT_EQ(got.bpmZones != nullptr, want.bpmZones != nullptr);
        if (got.bpmZones) {
            EXPECT_EQ(got.bpmZones->source, want.bpmZones->source);
        }
        ASSERT_EQ(got.pwrZones != nullptr, want.pwrZones != nullptr);
        if (got.pwrZones) {
            EXPECT_EQ(got.pwrZones->source, want.pwrZones->source);
        }
    }
}

// ---- writer --------------------------------------------------------------------

TEST_F(RiderListTest, EmptyRidersAreNeitherWrittenNorRead) {
    TRiderList list;
    // A rider holding only an ID counts as empty and is skipped by the writer, so one
    // PedalzonRider element remains.
    list.add(newRider("{EMPTY}"));
    TRider* named = newRider("{NAMED}");
    named->name = "Named";
    list.add(named);
    const auto lines = section(list);
    EXPECT_EQ(lines.front(), "  <PedalzonRiderList>");
    EXPECT_EQ(lines.back(), "  </PedalzonRiderList>");
    EXPECT_EQ(countContaining(lines, "<PedalzonRider>"), 1);
    EXPECT_FALSE(hasLine(lines, "      <riderID>{EMPTY}</riderID>"));

    TRiderList read;
    // On reading, a rider with just an ID and typeStr is dropped, while one with a dateOfBirth is
    // kept.
    EXPECT_EQ(readRiders(read,
                         "<PedalzonRider><riderID>{E}</riderID><typeStr>Run</typeStr></PedalzonRider>"
                         "<PedalzonRider><riderID>{D}</riderID><dateOfBirth>1990-01-02</dateOfBirth>"
                         "</PedalzonRider>"),
              "");
    ASSERT_EQ(read.count(), 1);
    EXPECT_EQ(read[0]->riderID, "{D}");
}

TEST_F(RiderListTest, NamelessRiderWithDeviceIsWrittenAsMisterMissX) {
    TRiderList list;
    TRider* rider = newRider("{X}");
    // A nameless rider with a device is kept, and the writer puts "Mister/Miss X" in the file
    // only; the in-memory name stays empty until it is read back.
    rider->trainerDeviceID = "T";
    list.add(rider);
    EXPECT_TRUE(hasLine(section(list), "      <name>Mister/Miss X</name>"));
    EXPECT_EQ(rider->name, "");
    auto back = roundTrip(list);
    ASSERT_EQ(back->count(), 1);
    EXPECT_EQ((*back)[0]->name, "Mister/Miss X");
}

TEST_F(RiderListTest, SecondCadenceSensorMovesIntoTheFreeFirstSlot) {
    TRiderList list;
    TRider* rider = newRider("{R}");
    rider->name = "R";
    rider->rpm2ndDeviceID = "Cad [01]";
    rider->rpm2ndDevice = true;
    list.add(rider);
    // The writer moves a second cadence sensor into an empty first slot, both in the file and on
    // the rider itself, and sets updateDisplay.
    const auto lines = section(list);
    EXPECT_TRUE(hasLine(lines, "      <rpmDeviceID>Cad [01]</rpmDeviceID>"));
    EXPECT_TRUE(hasLine(lines, "      <rpm2ndDeviceID></rpm2ndDeviceID>"));
    EXPECT_TRUE(hasLine(lines, "      <rpmDevice>true</rpmDevice>"));
    EXPECT_TRUE(hasLine(lines, "      <rpm2ndDevice>false</rpm2ndDevice>"));
    EXPECT_EQ(rider->rpmDeviceID, "Cad [01]");
    EXPECT_EQ(rider->rpm2ndDeviceID, "");
    EXPECT_TRUE(rider->rpmDevice);
    EXPECT_FALSE(rider->rpm2ndDevice);
    EXPECT_TRUE(rider->updateDisplay);
}

TEST_F(RiderListTest, YearlyTotalsWriteOnlyCountersAboveZeroAndReadOnlyKnownYears) {
    TRiderList list;
    TRider* rider = newRider("{Y}");
    rider->name = "Y";
    // Only counters above zero are written, as an element named after the counter and the year, so
    // the year with nothing set gets no element.
    rider->achievementList->getRiderAchievement(2024)->meter = 12345;
    rider->achievementList->getRiderAchievement(2021)->workouts = 4;
    list.add(rider);
    const auto lines = section(list);
    EXPECT_TRUE(hasLine(lines, "      <meter2024>12345</meter2024>"));
    EXPECT_EQ(countContaining(lines, "2024>"), 1);
    EXPECT_EQ(countContaining(lines, "2025>"), 0);
    EXPECT_TRUE(hasLine(lines, "      <workouts2021>4</workouts2021>"));

    // On reading, the list holds only its four kept years; the workouts of the earliest year are
    // lost and index 2 holds the meter.
    auto back = roundTrip(list);
    ASSERT_EQ(back->count(), 1);
    const TRiderAchievementList& totals = *(*back)[0]->achievementList;
    ASSERT_EQ(totals.count(), 4);  // 2022 to 2025; 2021 is not kept
    EXPECT_EQ(totals[0]->year, 2022);
    EXPECT_EQ(totals[2]->meter, 12345);
    for (const TRiderAchievement* a : totals) EXPECT_EQ(a->workouts, 0);
}

TEST_F(RiderListTest, TokenElementsFollowTheirPlatformRules) {
    TRiderList list;
    TRider* rider = newRider("{T}");
    rider->name = "T";
    {
        auto t = rider->tokens();
        // A bearer without a refresh token is written encrypted together with its lifetime, and
        // the refresh-token element is left out.
        t->stravaPlatformBearer = "b";  // no refresh token
        t->stravaPlatformBearerLifeTime = at(2025, 6, 15, 12, 30);
        // A refresh token without a bearer is written, but its lifetime is not, so it reads back
        // as 0.
        t->tpPlatformRefreshToken = "r";  // no bearer, but a stored lifetime
        t->tpPlatformBearerLifeTime = at(2025, 6, 15, 12, 30);
        t->athleticaAthletId = "ath";
        t->athleticaPlatformRefreshToken = "athR";
        t->corosPlatformRefreshToken = "corR";
        t->corosOpenId = "open";
    }
    list.add(rider);
    const auto lines = section(list);
    auto pos = [&lines](const std::string& name) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("      <" + name + ">", 0) == 0) return static_cast<int>(i);
        return -1;
    };
    // The expected line uses a fresh Crypt::encrypt of "b", so the test relies on equal input
    // giving equal output.
    const std::string scrambledB = Crypt::encrypt("b", Crypt::kTokenKey);
    EXPECT_TRUE(hasLine(lines, "      <strava2PlatformBearer>" + scrambledB + "</strava2PlatformBearer>"));
    EXPECT_TRUE(hasLine(
        lines,
        "      <strava2PlatformBearerLifetime>2025-06-15 12:30:00.000</strava2PlatformBearerLifetime>"));
    EXPECT_EQ(pos("strava2PlatformRefreshToken"), -1);
    EXPECT_GE(pos("tp2PlatformRefreshToken"), 0);
    EXPECT_EQ(pos("tp2PlatformBearerLifetime"), -1);
    // The athlete ID must sit directly before its refresh token, and the open ID directly after
    // the other platform's refresh token.
    EXPECT_EQ(pos("athleticaAthletId") + 1, pos("athleticaPlatformRefreshToken"));
    EXPECT_EQ(pos("corosPlatformRefreshToken") + 1, pos("corosOpenId"));
    // Strava comes before Garmin, Garmin before TrainingPeaks.
    EXPECT_LT(pos("strava2PlatformBearer"), pos("tp2PlatformRefreshToken"));

    auto back = roundTrip(list);
    ASSERT_EQ(back->count(), 1);
    const TPlatformTokenBlock t = (*back)[0]->tokenSnapshot();
    EXPECT_EQ(t.stravaPlatformBearer, "b");
    EXPECT_EQ(t.stravaPlatformRefreshToken, "");
    EXPECT_EQ(t.tpPlatformRefreshToken, "r");
    EXPECT_EQ(t.tpPlatformBearerLifeTime, 0);
    EXPECT_EQ(t.athleticaAthletId, "ath");
    EXPECT_EQ(t.corosOpenId, "open");
}

TEST_F(RiderListTest, ZoneBlocksWriteOneBoundPair) {
    TRiderList list;
    TRider* rider = newRider("{Z}");
    rider->name = "Z";
    rider->pwrZones = std::make_unique<TRiderZoneList>(true);
    rider->pwrZones->source = "src";
    // Both bound pairs are set, but the expected lines show only the absolute pair, so the
    // relative min and max read back as -1.
    rider->pwrZones->add(zone("FTP", 90, 105, -1, 250));
    // Zero weight and height are left out of the details block, as the expected lines show.
    rider->riderDetailsList->add(details(at(2025, 1, 2, 3, 4, 5, 6), 180, 250, 0, 0));
    list.add(rider);
    const std::vector<std::string> expected = {
        "      <pwrZone source=\"src\">",
        "        <name>FTP</name>",
        "        <minAbs>-1</minAbs>",
        "        <maxAbs>250</maxAbs>",
        "      </pwrZone>",
        "      <riderDetails>",
        "        <date>2025-01-02 03:04:05.006</date>",
        "        <maxBPM>180</maxBPM>",
        "        <ftp>250</ftp>",
        "      </riderDetails>",
        "    </PedalzonRider>",
    };
    const auto lines = section(list);
    ASSERT_GE(lines.size(), expected.size() + 1);
    // The slice is the expected.size() lines just before the list's closing line, so it ends at
    // the rider's closing tag.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 1 - static_cast<long>(expected.size()), lines.end() - 1),
              expected);

    auto back = roundTrip(list);
    ASSERT_EQ(back->count(), 1);
    const TRider& r = *(*back)[0];
    ASSERT_TRUE(r.pwrZones);
    EXPECT_EQ(r.bpmZones, nullptr);
    ASSERT_EQ(r.pwrZones->count(), 1);
    const TRiderZone& z = *(*r.pwrZones)[0];
    EXPECT_EQ(z.min, -1);
    EXPECT_EQ(z.max, -1);
    EXPECT_EQ(z.minAbs, -1);
    EXPECT_EQ(z.maxAbs, 250);
    ASSERT_EQ(r.riderDetailsList->count(), 1);
    EXPECT_EQ((*r.riderDetailsList)[0]->weight, 0);
    EXPECT_EQ((*r.riderDetailsList)[0]->ftp, 250);
}

// Each value holding a character with a meaning in XML or in the profile line
// comes back unchanged, and so does every other value.
TEST_F(RiderListTest, SpecialCharactersRoundTripWithoutTouchingOtherValues) {
    // The values include XML special characters, '|', text that already looks like entities, a
    // closing tag in the middle, and non-ASCII letters.
    const std::vector<std::string> values = {
        "a<b",      "Tom & Jerry",   "say \"hi\"",        "x|y",
        "it's `q`", "R&amp;D &#60;", "</name><name>evil", "Ünïcødé",
    };
    using Setter = std::function<void(TRider&, const std::string&)>;
    // Each setter changes one text field of the first rider, so the second rider shows whether
    // escaping leaks into other values.
    const std::vector<std::pair<const char*, Setter>> fields = {
        {"name", [](TRider& r, const std::string& v) { r.name = v; }},
        {"favorits", [](TRider& r, const std::string& v) { r.favorits = v; }},
        {"syncRider", [](TRider& r, const std::string& v) { r.syncRider = v; }},
        {"lastSync", [](TRider& r, const std::string& v) { r.lastSync = v; }},
        {"typeStr", [](TRider& r, const std::string& v) { r.typeStr = v; }},
        {"displayConfig", [](TRider& r, const std::string& v) { r.displayConfig = v; }},
        {"platformZonesStr", [](TRider& r, const std::string& v) { r.platformZonesStr = v; }},
        {"zone source", [](TRider& r, const std::string& v) { r.bpmZones->source = v; }},
        {"zone name", [](TRider& r, const std::string& v) { (*r.bpmZones)[0]->name = v; }},
        {"token", [](TRider& r, const std::string& v) { r.tokens()->stravaPlatformRefreshToken = v; }},
    };
    auto makeList = [](TRiderList& list) {
        addFixtureRiders(list);
        // The first rider's name is replaced by plain text, so only the field under test carries
        // special characters.
        list[0]->name = "Plain";
    };
    TRiderList plainList;
    makeList(plainList);
    const auto plainBack = roundTrip(plainList);
    for (const auto& [field, set] : fields) {
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(field) + " = " + value);
            TRiderList list;
            makeList(list);
            set(*list[0], value);
            // The expected profile line is taken from the rider as written, before it is read
            // back.
            const std::string expected0 = list[0]->getRiderInfo(fs_);
            auto back = roundTrip(list);
            ASSERT_EQ(back->count(), 2);
            const TRider& r = *(*back)[0];
            EXPECT_EQ(r.getRiderInfo(fs_), expected0);
            TRiderList again;
            makeList(again);
            set(*again[0], value);
            // Everything read back equals what was written: saving again gives the same section.
            EXPECT_EQ(section(*back), section(again));
            // The other rider is untouched.
            EXPECT_EQ((*back)[1]->getRiderInfo(fs_), (*plainBack)[1]->getRiderInfo(fs_));
            expectSameTokens(*(*back)[1], *(*plainBack)[1]);
        }
    }
}

// ---- reader ----------------------------------------------------------------------

TEST_F(RiderListTest, AbsentElementsGiveTheirDefaults) {
    // The reader's flag is the default for both wattAdjustMode and wattAdjustScope when their
    // elements are absent.
    for (bool wattDefault : {false, true}) {
        SCOPED_TRACE(wattDefault);
        TRiderList list;
        ASSERT_EQ(readOne(list, "<riderID>{A}</riderID>", wattDefault), "");
        ASSERT_EQ(list.count(), 1);
        const TRider& r = *list[0];
        EXPECT_EQ(r.riderID, "{A}");
        EXPECT_EQ(r.dbID, "");
        EXPECT_EQ(r.wattAdjustMode, wattDefault);
        EXPECT_EQ(r.wattAdjustScope, wattDefault);
        // Absent text fields default to "Road", "Beginner" and "Short"; numeric bests and platform
        // bits default to -1; autoLap and allowSync default to true.
        EXPECT_EQ(r.typeStr, "Road");
        EXPECT_EQ(r.levelStr, "Beginner");
        EXPECT_EQ(r.distStr, "Short");
        for (int best : {r.best5sec, r.best20sec, r.best1min, r.best4min, r.best5min, r.best20min})
            EXPECT_EQ(best, -1);
        EXPECT_EQ(r.tpAccountPremium, -1);
        EXPECT_EQ(r.useTrainingDataPlatform, -1);
        EXPECT_EQ(r.downloadTrainingDataPlatform, -1);
        EXPECT_EQ(r.fitProductId, 0);
        EXPECT_TRUE(r.autoLap);
        EXPECT_TRUE(r.allowSync);
        EXPECT_EQ(r.creationDate, 0);
        EXPECT_EQ(r.dateOfBirth, 0);
        EXPECT_EQ(r.platformZonesStr, "");
        EXPECT_EQ(r.bpmZones, nullptr);
        EXPECT_EQ(r.pwrZones, nullptr);
        // The reader always creates a details list, even without any riderDetails element, while
        // zone lists and the plan stay null.
        ASSERT_TRUE(r.riderDetailsList);
        EXPECT_EQ(r.riderDetailsList->count(), 0);
        EXPECT_EQ(r.riderPlan, nullptr);
        for (const TRiderAchievement* a : *r.achievementList)
            EXPECT_EQ(a->meter + a->workouts + a->duration, 0);
        const TPlatformTokenBlock t = r.tokenSnapshot();
        for (const TPlatformTokenInfo& info : platformTokenTable()) {
            EXPECT_EQ(t.*info.refreshToken, "");
            EXPECT_EQ(t.*info.bearer, "");
            EXPECT_EQ(t.*info.lifetime, 0);
        }
    }
}

TEST_F(RiderListTest, PartlyAbsentElementsDefaultFromWhatWasRead) {
    struct Case {
        const char* label;
        const char* elements;
        std::function<void(const TRider&)> check;
    };
    const std::vector<Case> cases = {
        {"scope follows the mode read", "<wattAdjustModePre>TRUE</wattAdjustModePre>",
         [](const TRider& r) { EXPECT_TRUE(r.wattAdjustScope); }},
        {"boolean 1 is true", "<allowSync>1</allowSync><autoLap>no</autoLap>",
         [](const TRider& r) {
             EXPECT_TRUE(r.allowSync);
             EXPECT_FALSE(r.autoLap);
         }},
        {"flags of empty slots are false",
         "<bpmDevice>true</bpmDevice><rpmDevice>true</rpmDevice><rpm2ndDevice>true</rpm2ndDevice>"
         "<powerDevice>true</powerDevice><trainerDevice>true</trainerDevice>",
         [](const TRider& r) {
             EXPECT_FALSE(r.bpmDevice || r.rpmDevice || r.rpm2ndDevice || r.powerDevice || r.trainerDevice);
         }},
        {"second power slot enables the power flag",
         "<power2ndDeviceID>P2</power2ndDeviceID><powerDevice>true</powerDevice>",
         [](const TRider& r) { EXPECT_TRUE(r.powerDevice); }},
        {"old Today's Plan element alone",
         "<todaysPlanPlatformRefreshToken>@OLD</todaysPlanPlatformRefreshToken>",
         [](const TRider& r) { EXPECT_EQ(r.tokenSnapshot().todaysplanPlatformRefreshToken, "old"); }},
        {"lower-case Today's Plan element wins",
         "<todaysplanPlatformRefreshToken>@NEW</todaysplanPlatformRefreshToken>"
         "<todaysPlanPlatformRefreshToken>@OLD</todaysPlanPlatformRefreshToken>",
         [](const TRider& r) { EXPECT_EQ(r.tokenSnapshot().todaysplanPlatformRefreshToken, "new"); }},
        {"widened platform bits",
         "<useTrainingDataPlatform>-1</useTrainingDataPlatform>"
         "<downloadTrainingDataPlatform>256</downloadTrainingDataPlatform>",
         [](const TRider& r) {
             EXPECT_EQ(r.useTrainingDataPlatform, -1);
             EXPECT_EQ(r.downloadTrainingDataPlatform, 256);
         }},
        {"names are matched exactly", "<TypeStr>Run</TypeStr><BEST5SEC>300</BEST5SEC>",
         [](const TRider& r) {
             EXPECT_EQ(r.typeStr, "Road");
             EXPECT_EQ(r.best5sec, -1);
         }},
        {"zone without bounds or source",
         "<bpmZone><name>Z</name></bpmZone><bpmZone source=\"late\"><min>5</min></bpmZone>",
         [](const TRider& r) {
             ASSERT_TRUE(r.bpmZones);
             EXPECT_EQ(r.bpmZones->source, "");
             ASSERT_EQ(r.bpmZones->count(), 2);
             EXPECT_EQ((*r.bpmZones)[0]->maxAbs, -1);
             EXPECT_EQ((*r.bpmZones)[1]->min, 5);
             EXPECT_EQ((*r.bpmZones)[1]->name, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string elements = c.elements;
        // Each marker appears once and is replaced by its encrypted text, so the token elements
        // hold what the writer would produce.
        for (const auto& [mark, plain] :
             {std::pair<std::string, std::string>{"@OLD", "old"}, {"@NEW", "new"}}) {
            const size_t p = elements.find(mark);
            if (p != std::string::npos)
                elements.replace(p, mark.size(), Crypt::encrypt(plain, Crypt::kTokenKey));
        }
        TRiderList list;
        ASSERT_EQ(readOne(list, elements), "");
        ASSERT_EQ(list.count(), 1);
        c.check(*list[0]);
    }
}

TEST_F(RiderListTest, BadValueTakesItsDefaultAndTheReadGoesOn) {
    LogLines log;
    TRiderList list;
    // The first rider holds a number with a trailing letter, an unparsable date, a non-numeric
    // detail value and a bearer that cannot be decrypted; the second rider is valid, so the read
    // must continue past the errors.
    const std::string result = readRiders(
        list,
        "<PedalzonRider><riderID>{A}</riderID><name>A</name><best5sec>12x</best5sec><best20sec>400</"
        "best20sec>"
        "<creationDate>yesterday</creationDate><autoLap>false</autoLap>"
        "<riderDetails><date>2024-01-01 00:00:00.000</date><ftp>a "
        "lot</ftp><weight>700</weight></riderDetails>"
        "<strava2PlatformBearer>not-hex</strava2PlatformBearer></PedalzonRider>"
        "<PedalzonRider><riderID>{B}</riderID><name>B</name><best5sec>500</best5sec></PedalzonRider>");
    // The log is taken before the checks, because contains only sees taken lines.
    log.take();
    EXPECT_NE(result, "");
    EXPECT_NE(result.find("best5sec"), std::string::npos);
    ASSERT_EQ(list.count(), 2);
    const TRider& a = *list[0];
    // Bad values fall back to their defaults: best5sec becomes -1, creationDate becomes 0 and the
    // detail's ftp becomes 0, while the neighbouring elements in the same rider are still read.
    EXPECT_EQ(a.best5sec, -1);
    EXPECT_EQ(a.best20sec, 400);
    EXPECT_EQ(a.creationDate, 0);
    EXPECT_FALSE(a.autoLap);
    ASSERT_EQ(a.riderDetailsList->count(), 1);
    EXPECT_EQ((*a.riderDetailsList)[0]->ftp, 0);
    EXPECT_EQ((*a.riderDetailsList)[0]->weight, 700);
    EXPECT_EQ(a.tokenSnapshot().stravaPlatformBearer, "");
    EXPECT_EQ(list[1]->best5sec, 500);
    EXPECT_TRUE(log.contains("best5sec"));
    EXPECT_TRUE(log.contains("creationDate"));
    // The undecryptable bearer is dropped, and its raw text does not appear in any logged line.
    EXPECT_FALSE(log.contains("not-hex"));
}

TEST_F(RiderListTest, UnreadableFileOrListLeavesTheListUnchanged) {
    TRiderList list;
    list.add(newRider("{KEEP}"));
    const std::string missing = dir_.file("missing.pzcc");
    // A missing file and a malformed one both return an error naming the path, and the list keeps
    // its single rider.
    const std::string result = list.read(missing, dir_.dir(), fs_, false);
    EXPECT_NE(result.find(": Can´t read info for " + missing), std::string::npos);
    EXPECT_EQ(list.count(), 1);

    const std::string broken = dir_.file("broken.pzcc");
    writeFile(broken, "<Pedalzon><PedalzonRiderList><PedalzonRider>");
    EXPECT_NE(list.read(broken, dir_.dir(), fs_, false).find(": Can´t read info for " + broken),
              std::string::npos);
    EXPECT_EQ(list.count(), 1);

    const std::vector<std::string> noSingleList = {
        "<Pedalzon><PedalzonConfig/></Pedalzon>",
        "<Pedalzon><PedalzonRiderList><PedalzonRider><name>A</name></PedalzonRider></PedalzonRiderList>"
        "<pedalzonriderlist><PedalzonRider><name>B</name></PedalzonRider></pedalzonriderlist></Pedalzon>",
    };
    // A file without the list, or with it twice in different letter case, reads as success and
    // adds no rider.
    for (const std::string& text : noSingleList) {
        writeFile(broken, text);
        EXPECT_EQ(list.read(broken, dir_.dir(), fs_, false), "");
        EXPECT_EQ(list.count(), 1);
    }
}

TEST_F(RiderListTest, ReadAppendsKeepsDuplicateIDsAndLoadsPlans) {
    TRiderPlan plan;
    // The plan file is written under the name riderPlanFilename gives for rider {P} in the data
    // directory, so the read can find it.
    plan.createNewRiderPlan("{P}", "Plan P");
    plan.writeXML(TRiderPlan::riderPlanFilename(dir_.dir(), "{P}"), fs_);

    LogLines log;
    TRiderList list;
    list.add(newRider("{OLD}"));
    // read appends after the rider already present and keeps both riders with the same ID in file
    // order.
    ASSERT_EQ(readRiders(list,
                         "<PedalzonRider><riderID>{P}</riderID><name>first</name></PedalzonRider>"
                         "<PedalzonRider><riderID>{P}</riderID><name>second</name></PedalzonRider>"
                         "<PedalzonRider><riderID>{Q}</riderID><name>q</name></PedalzonRider>"),
              "");
    log.take();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list[0]->riderID, "{OLD}");
    // getRider returns the first rider with a matching ID, and only the repeated ID is logged.
    EXPECT_EQ(list.getRider("{P}")->name, "first");
    EXPECT_TRUE(log.contains("Same Rider-ID twice {P}"));
    EXPECT_FALSE(log.contains("Same Rider-ID twice {Q}"));
    // The first {P} rider gets the plan from its file, while {Q}, which has no file, gets none.
    ASSERT_TRUE(list[1]->riderPlan);
    EXPECT_EQ(list[1]->riderPlan->plan, "Plan P");
    EXPECT_EQ(list[3]->riderPlan, nullptr);
}

// ---- sections kept unchanged ------------------------------------------------------

TEST(KeptSectionTest, TakesTheElementsLinesOrRefuses) {
    struct Case {
        const char* label;
        std::string text;
        bool ok;
        std::vector<std::string> lines;
    };
    // A section is taken from its opening line to its closing line, each line kept exactly,
    // entities included, with the byte-order mark and line ends removed. Tag letter case is
    // ignored, and a self-closing tag is a one-line section. An absent section succeeds with no
    // lines. A section is refused when the whole file is one line, when it appears twice, when it
    // is unclosed, or when its closing tag shares a line with content.
    const std::vector<Case> cases = {
        {"block",
         "\xEF\xBB\xBF<a>\r\n  <PedalzonDeviceList>\r\n    <d>x &#38; y</d>\r\n  "
         "</PedalzonDeviceList>\r\n</a>",
         true,
         {"  <PedalzonDeviceList>", "    <d>x &#38; y</d>", "  </PedalzonDeviceList>"}},
        {"other letter case",
         "<a>\n<pedalzondevicelist>\n</PEDALZONDEVICELIST>\n</a>",
         true,
         {"<pedalzondevicelist>", "</PEDALZONDEVICELIST>"}},
        {"self-closing", "<a>\n  <PedalzonDeviceList/>\n</a>", true, {"  <PedalzonDeviceList/>"}},
        {"absent", "<a>\n  <PedalzonDevice>\n  </PedalzonDevice>\n</a>", true, {}},
        {"one line file", "<a><PedalzonDeviceList><d/></PedalzonDeviceList></a>", false, {}},
        {"twice",
         "<a>\n<PedalzonDeviceList>\n</PedalzonDeviceList>\n<PedalzonDeviceList>\n</PedalzonDeviceList>\n</"
         "a>",
         false,
         {}},
        {"unclosed", "<a>\n<PedalzonDeviceList>\n<d/>\n", false, {}},
        {"closing tag shares a line",
         "<a>\n<PedalzonDeviceList>\n<d/></PedalzonDeviceList>\n</a>",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto section = model::TKeptSection::fromFileText(c.text, "PedalzonDeviceList");
        ASSERT_EQ(section.has_value(), c.ok);
        if (!section) continue;
        EXPECT_EQ(section->lines, c.lines);
        std::vector<std::string> out = {"before"};
        // save appends the kept lines after what is already in out, so the size grows by exactly
        // the number of lines and stays unchanged for an absent section.
        section->save(out, core::fileFormatSettings());
        EXPECT_EQ(out.size(), c.lines.size() + 1);
    }
}
