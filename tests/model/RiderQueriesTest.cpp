/*
 * Tests the query methods of TRider and TRiderList: sport types, translated type and summary
 * texts, emptiness and device checks, readiness, setup details, platform choice, searches and the
 * achievement log. Helpers build riders with an empty details list and a chosen type and name, and
 * add() places them in an owning list under an ID. Translations loads a temporary language table
 * for one scope. FakeDevices answers power device lookups from a map and records each ID it is
 * asked for. FakeClock and LogCapture fix the current year and collect log output.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "model/RiderQueries.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TDateTime at(int y, int mo, int d, int h = 0) { return core::encodeDateTime(y, mo, d, h, 0, 0, 0); }

// Unlike a default TRider, whose details list is null, every rider made here has an empty details
// list.
std::unique_ptr<TRider> rider(const std::string& typeStr, const std::string& name = "R") {
    auto r = std::make_unique<TRider>();
    r->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    r->typeStr = typeStr;
    r->name = name;
    return r;
}

TRider* add(TRiderList& list, const std::string& riderID, const std::string& typeStr,
            const std::string& name) {
    // release hands the rider to the list, which owns it. The returned pointer stays valid for as
    // long as the list lives.
    TRider* r = rider(typeStr, name).release();
    r->riderID = riderID;
    list.add(r);
    return r;
}

// A translation table for the test's lifetime; an empty table afterwards.
class Translations {
public:
    explicit Translations(const std::string& lines) {
        // Writes the given key=value lines to a language file in a temporary directory and loads
        // that file with init.
        translation::init(dir_.write("Pedalzon.lang.EN", lines));
    }
    // This body runs before dir_ is destroyed, because members are destroyed only after the
    // destructor body.
    ~Translations() { translation::init(dir_.file("missing")); }

private:
    testsupport::TempDir dir_{"pedalzon-lang"};
};

class FakeDevices : public model::DeviceLookup {
public:
    // Every lookup is recorded, including failed ones. IDs not in the map yield nullopt.
    std::optional<PowerDeviceServices> getPowerDevice(const std::string& deviceID) const override {
        asked.push_back(deviceID);
        auto it = devices.find(deviceID);
        if (it == devices.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, PowerDeviceServices> devices;
    // mutable because getPowerDevice is const yet still records the call.
    mutable std::vector<std::string> asked;
};

}  // namespace

TEST(RiderQueriesTest, SportTypes) {
    struct Case {
        std::string type;
        bool bike;
    };
    // Case is ignored for the bike types, but the whole word must match, so Roadie and Run are not
    // bikes.
    for (const Case& c : std::vector<Case>{{"Road", true},
                                           {"ROAD", true},
                                           {"Mtb", true},
                                           {"triathlon", true},
                                           {"Run", false},
                                           {"", false},
                                           {"Roadie", false}}) {
        EXPECT_EQ(rider(c.type)->isBike(), c.bike) << c.type;
    }

    struct Pair {
        std::string a, b;
        bool same;
    };
    // Two bike types count as the same sport whatever their case. Other types must match exactly,
    // including case, so Run and run differ, while two empty types match.
    for (const Pair& p : std::vector<Pair>{{"Road", "MTB", true},
                                           {"road", "Triathlon", true},
                                           {"Run", "Run", true},
                                           {"Run", "run", false},
                                           {"Road", "Run", false},
                                           {"", "", true},
                                           {"Swim", "", false}}) {
        EXPECT_EQ(rider(p.a)->isSameSportType(rider(p.b).get()), p.same) << p.a << "/" << p.b;
    }
    // A null rider to compare with counts as the same sport.
    EXPECT_TRUE(rider("Run")->isSameSportType(nullptr));
}

TEST(RiderQueriesTest, TypeTextsComeFromTheirTranslationIds) {
    // Without translations each known type maps to a default text, with Run reading Runner.
    // Unknown types, including lowercase run, come back unchanged.
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"MTB", "MTB"},     {"Road", "Road"},  {"Triathlon", "Triathlon"},
        {"Rower", "Rower"}, {"Swim", "Swim"},  {"Kayak", "Kayak"},
        {"Ski", "Ski"},     {"Run", "Runner"}, {"Hike", "Hike"},
        {"run", "run"},     {"", ""},
    };
    for (const auto& [type, text] : defaults) EXPECT_EQ(TRider::getTypeStrInfo(type), text) << type;

    // Each known type except Hike has its own id in this table, and Hike keeps its default text.
    Translations t(
        "1230=T1230\n1231=T1231\n1232=T1232\n1479=T1479\n1480=T1480\n1481=T1481\n1482=T1482\n"
        "1758=T1758\n");
    const std::vector<std::pair<std::string, std::string>> translated = {
        {"MTB", "T1230"},   {"Road", "T1231"}, {"Triathlon", "T1232"}, {"Rower", "T1479"}, {"Swim", "T1480"},
        {"Kayak", "T1481"}, {"Ski", "T1482"},  {"Run", "T1758"},       {"Hike", "Hike"},
    };
    for (const auto& [type, text] : translated) EXPECT_EQ(TRider::getTypeStrInfo(type), text) << type;
}

TEST(RiderQueriesTest, ShortInfoAddsTheCurrentYearsTotals) {
    core::FakeClock clock(at(2025, 6, 15, 12));
    auto r = rider("Road");
    r->levelStr = "Advanced";
    r->distStr = "Long";
    const TFormatSettings fs = core::fileFormatSettings();

    // No totals this year: one line, and an empty record for the year stays.
    auto fresh = rider("Run");
    fresh->levelStr = "Beginner";
    fresh->distStr = "Short";
    // With the list cleared, getShortInfo asks for the current year and adds an empty 2025 record,
    // which remains after the call.
    fresh->achievementList->clear();
    // Type text, level and distance are joined by spaces. There is no totals line because this
    // year's meters are zero.
    EXPECT_EQ(fresh->getShortInfo(fs), "Runner Beginner Short");
    ASSERT_EQ(fresh->achievementList->count(), 1);
    EXPECT_EQ((*fresh->achievementList)[0]->year, 2025);

    TRiderAchievement* a = r->achievementList->getRiderAchievement(2025);
    a->meter = 1234500;
    a->meterAdd = 100;
    a->workouts = 1500;
    a->workoutsAdd = 200;
    a->duration = 3000;
    a->durationAdd = 723;
    const int records = r->achievementList->count();
    // Each total adds the base value and the added value: 1234500+100 = 1234600 m is shown as
    // 1,234.6 km, 1500+200 = 1700 workouts as 1.700, and 3000+723 = 3723 s as 1:02:03. The second
    // line follows \r\n.
    EXPECT_EQ(r->getShortInfo(fs),
              "Road Advanced Long\r\n1,234.6 km in 1.700 workouts (duration: 1:02:03 workouts in 2025");
    // The 2025 record is found, not added again, so the record count is unchanged.
    EXPECT_EQ(r->achievementList->count(), records);

    {
        // The translations replace the type text and the words around the totals, while level and
        // distance stay as stored.
        Translations t("1231=Rennrad\n1615=km in\n1616=Fahrten\n1617=(Dauer:\n1618=Fahrten\n");
        EXPECT_EQ(r->getShortInfo(fs),
                  "Rennrad Advanced Long\r\n1,234.6 km in 1.700 Fahrten (Dauer: 1:02:03 "
                  "Fahrten in 2025");
    }

    // Under an hour the hours are left out; a zero counter drops the second line.
    a->duration = 59;
    a->durationAdd = 0;
    // 59 s prints as 00:59, minutes and seconds only.
    EXPECT_NE(r->getShortInfo(fs).find("(duration: 00:59 workouts"), std::string::npos);
    a->meter = 0;
    a->meterAdd = 0;
    // Meter and meterAdd both zero drop the second line, even though workouts are still 1500 and
    // the duration is 59 s.
    EXPECT_EQ(r->getShortInfo(fs), "Road Advanced Long");
}

TEST(RiderQueriesTest, EmptinessAndDevices) {
    using Set = void (*)(TRider&);
    struct Case {
        const char* label;
        Set set;
        bool empty, emptyDevice, anyDevice;
    };
    // Each case changes one field on a rider with an empty name and type. A name or any device ID
    // makes the rider non-empty. A details entry or a positive date of birth does too, but
    // isEmptyDevice stays true. Email and type alone still count as empty, and a negative date of
    // birth counts as unset.
    const std::vector<Case> cases = {
        {"nothing", [](TRider&) {}, true, true, false},
        {"name", [](TRider& r) { r.name = "N"; }, false, false, false},
        {"bpm", [](TRider& r) { r.bpmDeviceID = "x"; }, false, false, true},
        {"rpm", [](TRider& r) { r.rpmDeviceID = "x"; }, false, false, true},
        {"rpm2", [](TRider& r) { r.rpm2ndDeviceID = "x"; }, false, false, true},
        {"power", [](TRider& r) { r.powerDeviceID = "x"; }, false, false, true},
        {"power2", [](TRider& r) { r.power2ndDeviceID = "x"; }, false, false, true},
        {"trainer", [](TRider& r) { r.trainerDeviceID = "x"; }, false, false, true},
        {"body data", [](TRider& r) { r.riderDetailsList->add(new TRiderDetails()); }, false, true, false},
        {"date of birth", [](TRider& r) { r.dateOfBirth = 1; }, false, true, false},
        {"negative date of birth", [](TRider& r) { r.dateOfBirth = -5; }, true, true, false},
        {"no details list", [](TRider& r) { r.riderDetailsList.reset(); }, true, true, false},
        {"other fields only",
         [](TRider& r) {
             r.email = "e";
             r.typeStr = "Run";
         },
         true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = rider("", "");
        c.set(*r);
        EXPECT_EQ(r->isEmpty(), c.empty);
        EXPECT_EQ(r->isEmptyDevice(), c.emptyDevice);
        EXPECT_EQ(r->hasAnyDevice(), c.anyDevice);
        // Whatever the case set, no device is left after removeDevices.
        r->removeDevices();
        EXPECT_FALSE(r->hasAnyDevice());
    }
}

TEST(RiderQueriesTest, ReadyForTest) {
    struct Case {
        std::string type, name, power, power2, trainer;
        bool ready;
    };
    // Each case gives type, name, first and second power ID, trainer ID, and the expected
    // readiness. For example, Road with a name and a power ID becomes ready only once a trainer ID
    // is added, while Run is ready with a name and the first power ID but not with only the
    // second.
    const std::vector<Case> cases = {
        {"Run", "R", "P", "", "", true},   {"Run", "", "P", "", "", false},
        {"Run", "R", "", "P2", "", false}, {"road", "R", "P", "", "", true},
        {"Road", "R", "P", "", "", false}, {"Road", "R", "P", "", "T", true},
        {"MTB", "R", "", "P2", "T", true}, {"Triathlon", "R", "", "", "T", false},
        {"Road", "", "P", "", "T", false},
    };
    for (const Case& c : cases) {
        auto r = rider(c.type, c.name);
        r->powerDeviceID = c.power;
        r->power2ndDeviceID = c.power2;
        r->trainerDeviceID = c.trainer;
        EXPECT_EQ(r->isReadyForTest(), c.ready)
            << c.type << "/" << c.name << "/" << c.power << "/" << c.power2 << "/" << c.trainer;
    }
}

TEST(RiderQueriesTest, SetupDetails) {
    FakeDevices devices;
    devices.devices["both"] = {true, true};
    devices.devices["cp"] = {true, false};
    devices.devices["ftms"] = {false, true};
    struct Case {
        std::string type, power, trainer;
        bool expected;
    };
    // A Road or MTB rider gets true with a trainer ID, or with a power device whose lookup entry
    // has both values true. Power devices with only one of the two values, an unknown ID, a Run
    // rider, or no device at all give false.
    const std::vector<Case> cases = {
        {"Road", "", "T", true},        {"Run", "both", "T", false}, {"MTB", "both", "", true},
        {"road", "both", "", true},     {"Road", "cp", "", false},   {"Road", "ftms", "", false},
        {"Road", "unknown", "", false}, {"Run", "both", "", false},  {"Road", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + "/" + c.power + "/" + c.trainer);
        auto r = rider(c.type);
        r->powerDeviceID = c.power;
        r->trainerDeviceID = c.trainer;
        // The flag is preset to the opposite of the expected result, so the check below shows that
        // calcSetupDetails overwrites it.
        r->hasSetupDetails = !c.expected;
        EXPECT_EQ(r->calcSetupDetails(&devices), c.expected);
        EXPECT_EQ(r->hasSetupDetails, c.expected);
    }
    auto r = rider("Road");
    r->powerDeviceID = "both";
    r->hasSetupDetails = true;
    // Without a lookup object the result is false and the flag is cleared, even for a device that
    // would otherwise qualify.
    EXPECT_FALSE(r->calcSetupDetails(nullptr));
    EXPECT_FALSE(r->hasSetupDetails);
}

TEST(RiderQueriesTest, DownloadPlatform) {
    struct Case {
        std::int64_t download, use;
        std::int32_t expected;
    };
    // Each case gives the stored download value, the use value and the expected result. For
    // example, download 4+128 with use 4+128 gives 4+128, download 64 with use 4+32 gives 4,
    // download 0 with use -1 gives 4, and download 256 with use 0 gives 256.
    const std::vector<Case> cases = {
        {256, 0, 256},
        {4, 1, 0},
        {0, 4 + 128, 4},
        {128, 4 + 128, 128},
        {4 + 128, 4 + 128, 4 + 128},
        {64, 4 + 32, 4},
        {-1, 32 + 64, 32},
        {0, -1, 4},
        {0, 8 + 16 + 1 + 2 + 1024 + 8192 + 131072 + 262144 + 2097152, 0},
        {0, 512 + 2048, 512},
        {0, 2048 + 4096, 2048},
        {0, 16384 + 32768, 16384},
        {0, 32768 + 65536, 32768},
        {0, 65536 + 524288, 65536},
        {0, 524288 + 1048576, 524288},
        {0, 1048576, 1048576},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        auto r = rider("Road");
        r->downloadTrainingDataPlatform = c.download;
        r->useTrainingDataPlatform = c.use;
        EXPECT_EQ(r->getDownloadTrainingDataPlatform(), c.expected) << c.download << "/" << c.use;
    }
}

TEST(RiderListQueriesTest, CountsAndSearch) {
    TRiderList list;
    // An empty list returns nullptr.
    EXPECT_EQ(list.getNotContains({}), nullptr);
    add(list, "{E}", "Road", "");  // empty
    TRider* a = add(list, "{A}", "Road", "A");
    TRider* b = add(list, "{B}", "Run", "");
    b->powerDeviceID = "P";
    TRider* c = add(list, "{C}", "Run", "C");
    c->trainerDeviceID = "T";
    EXPECT_EQ(list.countNotEmpty(), 3);
    EXPECT_EQ(list.countNotEmptyDevice(), 2);
    // getNotContains returns the first non-empty rider whose ID is not in the given set. The empty
    // rider {E} is never returned. IDs compare exactly, so {a} does not exclude {A} and {C does
    // not exclude {C}.
    EXPECT_EQ(list.getNotContains({}), a);
    EXPECT_EQ(list.getNotContains({"{A}"}), b);
    EXPECT_EQ(list.getNotContains({"{a}", "{B}"}), a);
    EXPECT_EQ(list.getNotContains({"{A}", "{B}", "{C}"}), nullptr);
    EXPECT_EQ(list.getNotContains({"{A}", "{B}", "{C"}), c);
}

TEST(RiderListQueriesTest, DifferentTypesOfRiders) {
    struct Case {
        std::vector<std::string> types;
        bool different;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"Run"}, false},
        {{"Road", "MTB"}, false},
        {{"Road", "Run"}, true},
        {{"Run", ""}, true},
        {{"", "Run"}, true},
        {{"", ""}, false},
        {{"Run", "Run"}, false},
        {{"Run", "Run", "Swim"}, true},
        {{"Road", "road"}, true},
        {{"road", "Road"}, true},
        {{"Triathlon", "", "MTB"}, false},
    };
    for (const Case& c : cases) {
        TRiderList list;
        // Each rider gets the ID {type} and the name N, so no rider is empty.
        for (const std::string& type : c.types) add(list, "{" + type + "}", type, "N");
        std::string label;
        // Brackets around each type make empty types visible in a failure message.
        for (const std::string& type : c.types) label += "[" + type + "]";
        EXPECT_EQ(list.hasDifferentTypeOfRider(), c.different) << label;
    }
}

TEST(RiderListQueriesTest, AchievementReport) {
    core::FakeClock clock(at(2023, 3, 1));
    // The optional lets the capture be destroyed before the comparison while its collected lines
    // are kept in lines.
    std::optional<testsupport::LogCapture> log(std::in_place, 1);

    TRiderList list;
    TRider* eva = add(list, "{1}", "Road", "Eva");
    eva->dbID = "db1";
    TRiderAchievement* y22 = eva->achievementList->getRiderAchievement(2022);
    y22->workouts = 3;
    y22->meter = 12345;
    y22->duration = 3600;
    y22->meterAdd = 999;  // added values are not reported
    TRider* tom = add(list, "{2}", "Run", "Tom");
    tom->achievementList->getRiderAchievement(2023)->meter = 1500000;
    tom->achievementList->getRiderAchievement(2022)->workoutsAdd = 5;  // only an added value: no line
    // Expected lines hold name, dbID, riderID, year, workouts, and meters/duration with dots as
    // thousands separators. Records with only zero base values print nothing. The sum adds 3+0
    // workouts, 12345+1500000 = 1512345 m, and 3600 s.
    list.logRiderWorkouts();

    const std::vector<std::string> lines = log->lines();
    log.reset();

    const std::vector<std::string> expected = {
        "",
        "Rider-Info:",
        "===========",
        "Rider Eva db1 {1} 2022 3 12.345/3.600",
        "Rider Tom  {2} 2023 0 1.500.000/0",
        "Sum: 3 1.512.345/3.600",
        "",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& want = expected[i];
        // Each captured line must end with the expected text, so anything the logger puts before
        // the message is ignored.
        EXPECT_TRUE(lines[i].size() >= want.size() &&
                    lines[i].compare(lines[i].size() - want.size(), want.size(), want) == 0)
            << lines[i] << " does not end with " << want;
    }
}
