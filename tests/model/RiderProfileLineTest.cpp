/*
 * Checks the "key=value|" profile line that TRider::getRiderInfo builds with the cloud format
 * settings, the plan line from getWorkoutplanInfo, and ID lookup in TRiderList::getRider. The
 * fixture sets up one rider under a fake clock, with fixed texts, bests, flags and a 2023
 * achievement. baseLine() spells out that rider's expected line item by item. Other tests then
 * append zone or body items to it, or split lines with items() and check slices of them. Round
 * trips go through TConfigList::readFromString, and the escaping of "|" is tested directly through
 * model::profileLineText.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/StringUtils.h"
#include "model/RiderProfileLine.h"

namespace {

// Seconds and milliseconds are always zero, and hour and minute default to midnight, so at(1980,
// 5, 17) is a plain date.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0) {
    return core::encodeDateTime(y, mo, d, h, mi, 0, 0);
}

// The settings the cloud component passes.
TFormatSettings cloudSettings() {
    // Only the four date and time patterns are overridden, so dates print as 2024-03-12 and times
    // as 14:05. Every expected date in this file, such as creationDate=2024-03-12 14:05, depends
    // on these patterns.
    TFormatSettings fs = core::fileFormatSettings();
    fs.shortDateFormat = "YYYY-MM-DD";
    fs.longDateFormat = "YYYY-MM-DD";
    fs.shortTimeFormat = "hh:mm";
    fs.longTimeFormat = "hh:mm";
    return fs;
}

TRiderZone* zone(const std::string& name, int min, int max, int minAbs, int maxAbs) {
    // The returned raw pointer is only ever handed to TRiderZoneList::add in these tests and is
    // not deleted here.
    auto* z = new TRiderZone();
    z->name = name;
    z->min = min;
    z->max = max;
    z->minAbs = minAbs;
    z->maxAbs = maxAbs;
    return z;
}

// The items of a line, split at "|" (the line ends with "|").
std::vector<std::string> items(const std::string& line) {
    std::vector<std::string> result;
    size_t start = 0;
    // Each bar closes one item, so "a|b|" yields {"a", "b"}. Text after the last bar is not
    // returned, but the check below catches it because start then stops short of the line size.
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        result.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    // An empty line passes with no items, since start stays 0 and the size is 0.
    EXPECT_EQ(start, line.size()) << "line does not end with |: " << line;
    return result;
}

class RiderProfileLineTest : public ::testing::Test {
protected:
    // Created in 2024: achievements 2022 to 2024.
    RiderProfileLineTest() : clock_(at(2024, 8, 1, 9)) {
        // clock_ is set in the initialiser list, so the achievement list built inside TRider's
        // constructor already sees August 2024 and holds the years 2022 to 2024. The details list
        // is replaced with an empty one, so no body items appear until a test adds entries.
        rider = std::make_unique<TRider>();
        rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
        rider->name = "Eva";
        rider->email = "eva@example.com";
        rider->gender = "F";
        rider->typeStr = "Road";
        rider->levelStr = "Beginner";
        rider->distStr = "Short";
        rider->useTrainingDataPlatform = 5;
        rider->downloadTrainingDataPlatform = 4;
        rider->creationDate = at(2024, 3, 12, 14, 5);
        rider->dateOfBirth = at(1980, 5, 17);
        rider->best5sec = 900;
        rider->best20sec = 800;
        rider->best1min = 500;
        rider->best4min = 350;
        rider->best5min = 330;
        rider->best20min = 260;
        rider->autoLap = true;
        rider->wattAdjustMode = true;
        rider->wattAdjustScope = false;
        rider->displayConfig = "1;2";
        rider->favorits = "F1,F2";
        // This finds the record created for 2023. Its meterAdd of 7 is not written: the line shows
        // meter2023=1000 only.
        TRiderAchievement* a = rider->achievementList->getRiderAchievement(2023);
        a->meter = 1000;
        a->meterAdd = 7;
        a->duration = 60;
        a->workouts = 2;
    }

    // The line of the rider without devices, zones and body data, written from
    // the item list.
    std::string baseLine() const {
        // Only the email goes through Crypt::encrypt, so the expected text is built with the same
        // call rather than stored as a fixed string. controlConfig=true/false matches the
        // fixture's wattAdjustMode true and wattAdjustScope false, while autoLap has its own item.
        return "name=Eva|email=" + Crypt::encrypt("eva@example.com", Crypt::kProfileKey) +
               "|gender=F|meter2022=0|duration2022=0|workouts2022=0|meter2023=1000|duration2023=60|"
               "workouts2023=2|meter2024=0|duration2024=0|workouts2024=0|useTrainingDataPlatform=5|"
               "downloadTrainingDataPlatform=4|creationDate=2024-03-12 14:05|typeStr=Road|levelStr=Beginner|"
               "distStr=Short|best5sec=900|best20sec=800|best1min=500|best4min=350|best5min=330|"
               "best20min=260|autoLap=true|dateOfBirth=1980-05-17|controlConfig=true/false|displayConfig=1;2|"
               "favorits=F1,F2|";
    }

    // Declared before rider, so the fake time exists before the constructor body creates the
    // rider, and it stays in force for the whole test.
    core::FakeClock clock_;
    std::unique_ptr<TRider> rider;
};

}  // namespace

TEST_F(RiderProfileLineTest, RiderWithoutDevicesZonesOrBodyDataEndsWithFavourites) {
    // With no devices, zones or details, the favorits item ends the line.
    EXPECT_EQ(rider->getRiderInfo(cloudSettings()), baseLine());
}

TEST_F(RiderProfileLineTest, EmailIsTheOnlyScrambledValue) {
    TConfigList list;
    // readFromString splits the line back into keys. Decrypting with the same key must give back
    // the stored address, while name is read as plain text.
    list.readFromString(rider->getRiderInfo(cloudSettings()));
    EXPECT_EQ(Crypt::decrypt(list.getStringValue("email", ""), Crypt::kProfileKey), "eva@example.com");
    EXPECT_EQ(list.getStringValue("name", ""), "Eva");
}

TEST_F(RiderProfileLineTest, DeviceItemsStandBetweenEmailAndGender) {
    struct Case {
        const char* label;
        void (*set)(TRider&);
        std::vector<std::string> deviceItems;
    };
    // Each case sets device fields on a fresh rider and lists the items expected right after name
    // and email. A set ID is written with a backslash and its flag as true or false, except
    // power2Device, which carries no flag. The order is bpm, rpm, rpm2, power, power2, trainer.
    const std::vector<Case> cases = {
        {"no devices", [](TRider&) {}, {}},
        {"second power meter has no flag", [](TRider& r) { r.power2ndDeviceID = "P"; }, {"power2Device=P"}},
        {"trainer in use",
         [](TRider& r) {
             r.trainerDeviceID = "T";
             r.trainerDevice = true;
         },
         {"trainerDevice=T\\true"}},
        {"all six in order",
         [](TRider& r) {
             r.bpmDeviceID = "H";
             r.bpmDevice = true;
             r.rpmDeviceID = "C";
             r.rpm2ndDeviceID = "C2";
             r.rpm2ndDevice = true;
             r.powerDeviceID = "P";
             r.power2ndDeviceID = "P2";
             r.trainerDeviceID = "T";
         },
         {"bpmDevice=H\\true", "rpmDevice=C\\false", "rpm2Device=C2\\true", "powerDevice=P\\false",
          "power2Device=P2", "trainerDevice=T\\false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh TRider is used instead of the fixture, so only name and the case's device fields
        // are set.
        TRider r;
        r.name = "Eva";
        c.set(r);
        const std::vector<std::string> all = items(r.getRiderInfo(cloudSettings()));
        // Besides the device items there must be at least name, email and gender, hence the 3.
        ASSERT_GE(all.size(), 3u + c.deviceItems.size());
        // Items 0 and 1 are name and email, so the device items start at index 2. Gender must
        // follow directly after them, and it is empty because r sets no gender.
        EXPECT_EQ(std::vector<std::string>(all.begin() + 2,
                                           all.begin() + 2 + static_cast<long>(c.deviceItems.size())),
                  c.deviceItems);
        EXPECT_EQ(all[2 + c.deviceItems.size()], "gender=");
    }
}

TEST_F(RiderProfileLineTest, ZoneItemsFollowTheFavourites) {
    // A backslash in a zone name becomes a slash, so Z1\easy is written as Z1/easy. Where min and
    // max are -1, the absolute pair is written (0\120, 299\0). Otherwise the relative pair is
    // written with a % suffix (50\60%, 0\55%), even when absolute values are also present, as Low
    // shows.
    rider->bpmZones = std::make_unique<TRiderZoneList>(true);
    rider->bpmZones->add(zone("Z1\\easy", -1, -1, 0, 120));
    rider->bpmZones->add(zone("Z2", 50, 60, -1, -1));
    rider->pwrZones = std::make_unique<TRiderZoneList>(true);
    rider->pwrZones->add(zone("Pace", -1, -1, 299, 0));
    rider->pwrZones->add(zone("Low", 0, 55, 0, 0));
    EXPECT_EQ(rider->getRiderInfo(cloudSettings()),
              baseLine() + "bpm0=Z1/easy\\0\\120|bpm1=Z2\\50\\60%|pwr0=Pace\\299\\0|pwr1=Low\\0\\55%|");

    // An emptied bpm list and a reset pwr list both write no zone items, so the line falls back to
    // baseLine.
    rider->bpmZones->clear();
    rider->pwrZones.reset();
    EXPECT_EQ(rider->getRiderInfo(cloudSettings()), baseLine());
}

TEST_F(RiderProfileLineTest, LatestBodyDataEndsTheLine) {
    // Only the entry dated 2024-07-01 is written, so the older entry's maxBPM 190 and ftp 200
    // never appear. ftp, weight and height use ">" instead of "=" between key and value.
    auto* older = new TRiderDetails();
    older->date = at(2023, 1, 1);
    older->maxBPM = 190;
    older->ftp = 200;
    rider->riderDetailsList->add(older);
    auto* latest = new TRiderDetails();
    latest->date = at(2024, 7, 1, 18, 30);
    latest->maxBPM = 185;
    latest->ftp = 250;
    latest->weight = 750;
    latest->height = 1800;
    rider->riderDetailsList->add(latest);
    const std::string line = rider->getRiderInfo(cloudSettings());
    EXPECT_EQ(line, baseLine() + "detailsDate=2024-07-01 18:30|maxBPM=185|ftp>250|weight>750|height>1800|");

    TConfigList list;
    list.readFromString(line);
    // getIntValueX takes the key including its ">", which reads those three items back as numbers.
    EXPECT_EQ(list.getIntValueX("ftp>", 0), 250);
    EXPECT_EQ(list.getIntValueX("weight>", 0), 750);
    EXPECT_EQ(list.getIntValueX("height>", 0), 1800);

    // With no details list at all, no body items are written.
    rider->riderDetailsList.reset();
    EXPECT_EQ(rider->getRiderInfo(cloudSettings()), baseLine());
}

TEST_F(RiderProfileLineTest, UnsetDatesAreDayZero) {
    TRider r;
    // A default TRider has creationDate and dateOfBirth 0, which prints as 1899-12-30, day zero of
    // TDateTime. creationDate keeps its time part, while dateOfBirth is written as a date only.
    const std::string line = r.getRiderInfo(cloudSettings());
    EXPECT_NE(line.find("|creationDate=1899-12-30 00:00|"), std::string::npos);
    EXPECT_NE(line.find("|dateOfBirth=1899-12-30|"), std::string::npos);
}

// A "|" inside a text stays inside its item; every other character is unchanged.
TEST_F(RiderProfileLineTest, BarInsideTextsCannotEndItsItem) {
    // The unchanged line gives the reference item count.
    const std::string plainLine = rider->getRiderInfo(cloudSettings());
    // The name embeds what looks like a gender item. The later check that gender still reads F
    // shows it was not split off.
    rider->name = "Eva|gender=M";
    rider->favorits = "a|b;c=d\\e&f<g\"h";
    rider->bpmZones = std::make_unique<TRiderZoneList>(true);
    rider->bpmZones->add(zone("Z|1", 1, 2, -1, -1));
    rider->powerDeviceID = "P|Q";
    const std::string line = rider->getRiderInfo(cloudSettings());
    // Three values gain bars, yet the count grows only by the two new items, so each bar inside a
    // value must have been written as &#124;.
    EXPECT_EQ(items(line).size(), items(plainLine).size() + 2);  // the zone and the device

    // The reading side decodes "&#124;" (whether its getter already does or not).
    TConfigList list;
    list.readFromString(line);
    auto value = [&list](const char* key) {
        return TStringUtils::replaceSpecialCharactersFromXML(list.getStringValue(key, ""));
    };
    EXPECT_EQ(value("name"), "Eva|gender=M");
    EXPECT_EQ(value("gender"), "F");
    EXPECT_EQ(value("favorits"), "a|b;c=d\\e&f<g\"h");
    EXPECT_EQ(value("bpm0"), "Z|1\\1\\2%");
    EXPECT_EQ(value("powerDevice"), "P|Q\\false");
    // rfind from position 0 tests that the escaped name stands at the very start of the line.
    EXPECT_EQ(line.rfind("name=Eva&#124;gender=M|", 0), 0u);
}

TEST_F(RiderProfileLineTest, ProfileLineTextReplacesOnlyTheBar) {
    // Each pair is an input and its expected output. Every "|" becomes &#124; on its own, and
    // other markup-like characters pass through unescaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain", "plain"},
        {"|", "&#124;"},
        {"a||b", "a&#124;&#124;b"},
        {"<&\"'\\=;%", "<&\"'\\=;%"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(model::profileLineText(in), out) << in;
}

TEST_F(RiderProfileLineTest, WorkoutPlanLine) {
    // Without a riderPlan the plan line is empty.
    EXPECT_EQ(rider->getWorkoutplanInfo(cloudSettings()), "");

    rider->riderPlan = std::make_unique<TRiderPlan>();
    // The plan text is escaped like the profile texts, so FTP|Builder is written as
    // FTP&#124;Builder.
    rider->riderPlan->plan = "FTP|Builder";
    rider->riderPlan->activatedAt = at(2024, 6, 1, 7, 0);
    rider->riderPlan->lastUpdate = at(2024, 7, 2, 20, 15);
    EXPECT_EQ(rider->getWorkoutplanInfo(cloudSettings()),
              "workoutplan=FTP&#124;Builder|activatedAt=2024-06-01 07:00|lastUpdate=2024-07-02 20:15|");

    // The first entry has a code, a path template and a date. The second has no code and doneAt 0,
    // which prints as 1899-12-30 00:00.
    for (int i = 0; i < 2; ++i) {
        auto* entry = new TRiderPlanDoneEntry();
        entry->exerciseCode = i == 0 ? "abc" : "";
        entry->exerciseFilename = i == 0 ? "{appPath}\\w1.pdzx" : "w2.pdzx";
        entry->doneAt = i == 0 ? at(2024, 6, 3, 18, 0) : 0;
        entry->planDuration = 3600;
        entry->doneDuration = 3500 + i;
        rider->riderPlan->doneList.add(entry);
    }
    // Three plan items come first, then one entryN item per done entry. Inside an entry the fields
    // are joined by ";" in this order: code, filename, doneAt, planDuration, doneDuration.
    const std::vector<std::string> all = items(rider->getWorkoutplanInfo(cloudSettings()));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], "entry0=abc;{appPath}\\w1.pdzx;2024-06-03 18:00;3600;3500");
    EXPECT_EQ(all[4], "entry1=;w2.pdzx;1899-12-30 00:00;3600;3501");
}

TEST(RiderLookupTest, GetRiderTakesTheFirstExactMatch) {
    // IDs are compared exactly and by case, and the first match wins. So {A} finds the first of
    // two, {a} finds only the lowercase one, A without braces finds nothing, and an empty ID finds
    // the rider stored with an empty ID.
    TRiderList list;
    const std::vector<std::pair<std::string, std::string>> riders = {
        {"{A}", "first A"}, {"", "no id"}, {"{a}", "lower a"}, {"{A}", "second A"}};
    for (const auto& [id, name] : riders) {
        auto* r = new TRider();
        r->riderID = id;
        r->name = name;
        list.add(r);
    }
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"{A}", "first A"}, {"{a}", "lower a"}, {"", "no id"}, {"{B}", nullptr}, {"A", nullptr}};
    for (const auto& [id, name] : cases) {
        SCOPED_TRACE(id);
        TRider* found = list.getRider(id);
        if (!name) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, name);
        }
    }
    // An empty list returns nullptr even for the empty ID.
    EXPECT_EQ(TRiderList().getRider(""), nullptr);
}
