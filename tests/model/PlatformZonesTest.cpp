/*
 * Tests how a TRider reads heart-rate, power and pace zones from the JSON of six training
 * platforms into one TPlatformZones record. Most cases compare that record's one-line toStr form.
 * Each platform reader is wrapped in a Reader closure, and expectLines runs each closure on a
 * fresh rider whose typeStr picks the sport. Other tests cover strict integer parsing of a zone's
 * maximum with a replacement for negatives, and the toStr layout. The last tests check that a
 * failed read removes the record, keeps platformZonesStr and logs one INFO line, and that a good
 * read replaces the record silently.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

// Loads a fixture from the test data directory. A missing file only records a failed expectation
// and returns empty text, so the calling case still runs and fails on its own comparison.
std::string zonesFixture(const std::string& name) {
    std::ifstream in(std::string(PEDALZON_TEST_DATA) + "/zones/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Reader = std::function<void(TRider&)>;

// Each closure captures its JSON by value, so a case keeps its document after the temporary it was
// built from is gone.
Reader trainingPeaks(const std::string& json) {
    return [json](TRider& rider) { rider.readZonesFromTrainingPeaksJSON(json); };
}
Reader twoPeak(const std::string& json) {
    return [json](TRider& rider) { rider.readZonesFrom2PeakJSON(json); };
}
Reader xert(const std::string& json) {
    return [json](TRider& rider) { rider.readZonesFromXertJSON(json); };
}
Reader athletica(const std::string& json) {
    return [json](TRider& rider) { rider.readZonesFromAthleticaJSON(json); };
}
// Tredict needs two documents: the zones and the capacity, which carries ftp, maximum heart rate
// and a timestamp.
Reader tredict(const std::string& zones, const std::string& capacity) {
    return [zones, capacity](TRider& rider) { rider.readZonesFromTredictJSON(zones, capacity); };
}
Reader intervals(const std::string& json) {
    return [json](TRider& rider) { rider.readZonesFromIntervalsJSON(json); };
}

// One table row: a label for the trace, the rider's sport type, the reader to run and the expected
// toStr line.
struct ReadCase {
    const char* label;
    const char* typeStr;
    Reader read;
    const char* line;  // toStr of the record the rider keeps
};

// A new TRider per case keeps records from leaking between cases. typeStr is set before reading
// because it chooses which sport section of the JSON is used, and ASSERT ends a case that produced
// no record before dereferencing it.
void expectLines(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        TRider rider;
        rider.typeStr = c.typeStr;
        c.read(rider);
        ASSERT_TRUE(rider.platformZones);
        EXPECT_EQ(rider.platformZones->toStr(), c.line);
    }
}

}  // namespace

// A maximum must be a plain decimal integer. A negative value is replaced, so "-1" with 250 gives
// 250 and "-1000" with 0 gives 0, while "-0" is not negative and stays 0. "+7" is accepted, and
// the largest int passes while one more overflows and throws.
TEST(PlatformZoneTest, MaxTextIsReadAsIntegerWithReplacementForNegatives) {
    struct Case {
        const char* max;
        int replacement;
        int expected;
    };
    const std::vector<Case> cases = {
        {"150", 9999, 150}, {"-1", 250, 250}, {"-1", 9999, 9999}, {"-1000", 0, 0},
        {"+7", 250, 7},     {"0", 250, 0},    {"-0", 250, 0},     {"2147483647", 0, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        TPlatformZone zone("Z", c.max, c.replacement);
        EXPECT_EQ(zone.max, c.expected);
        EXPECT_EQ(zone.name, "Z");
    }
    // Each of these throws EConvertError: empty text, decimals, exponents, surrounding spaces, a
    // lone sign, overflow and non-numeric text.
    for (const char* bad : {"", "165.5", "abc", " 5", "5 ", "1e2", "-", "2147483648", "null", "$10"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TPlatformZone("Z", bad, 250), EConvertError);
    }
}

// Layout is source|ftp|maxBPM|watt list|bpm list, and a list is its name followed by "/name?max"
// for each zone. For example, Z3 with "-1" and replacement 9999 prints as Z3?9999.
TEST(PlatformZonesToStrTest, OneLineForm) {
    TPlatformZones zones;
    zones.source = "TrainingPeaks";
    zones.ftp = 250;
    zones.maxBPM = 185;
    zones.wattZoneList = std::make_unique<TPlatformZoneList>("Bike");
    zones.wattZoneList->addZone("Z1", "150", 9999);
    zones.wattZoneList->addZone("Z2", "200", 9999);
    zones.wattZoneList->addZone("Z3", "-1", 9999);
    zones.bpmZoneList = std::make_unique<TPlatformZoneList>("Bike");
    zones.bpmZoneList->addZone("Z1", "140", 250);
    zones.bpmZoneList->addZone("Z2", "170", 250);
    zones.bpmZoneList->addZone("Z3", "-1", 250);
    EXPECT_EQ(zones.toStr(), "TrainingPeaks|250|185|Bike/Z1?150/Z2?200/Z3?9999|Bike/Z1?140/Z2?170/Z3?250");

    // Lists without zones leave their part empty, whatever their source.
    zones.wattZoneList = std::make_unique<TPlatformZoneList>("Bike");
    // Both an empty list and a missing list print as an empty part.
    zones.bpmZoneList.reset();
    EXPECT_EQ(zones.toStr(), "TrainingPeaks|250|185||");

    // A record with only source and ftp set shows maxBPM as 0 and both list parts empty.
    TPlatformZones xertZones;
    xertZones.source = "Xert";
    xertZones.ftp = 280;
    EXPECT_EQ(xertZones.toStr(), "Xert|280|0||");
}

// "Road" and lower-case "mtb" both select the Bike lists. Run, Rower and Swim take their own
// thresholds, and the swimmer gets no watt list at all.
TEST(PlatformZonesReadTest, TrainingPeaksPerSportType) {
    const std::string json = zonesFixture("trainingpeaks.json");
    expectLines({
        {"bike", "Road", trainingPeaks(json),
         "TrainingPeaks|250|185|Bike/Z1?150/Z2?200/Z3?9999|Bike/Z1?140/Z2?170/Z3?250"},
        {"mtb in lower case", "mtb", trainingPeaks(json),
         "TrainingPeaks|250|185|Bike/Z1?150/Z2?200/Z3?9999|Bike/Z1?140/Z2?170/Z3?250"},
        // No "Run" heart-rate zones: "Default"; speeds become paces in s/km.
        {"runner", "Run", trainingPeaks(json),
         "TrainingPeaks|250|190|Run/Easy?400/Tempo?312/Fast?0|Default/Recovery?130/Endurance?250"},
        {"rower", "Rower", trainingPeaks(json),
         "TrainingPeaks|200|190|Default/Easy?120/Hard?9999|Default/Recovery?130/Endurance?250"},
        {"swimmer", "Swim", trainingPeaks(json), "TrainingPeaks|0|190||Default/Recovery?130/Endurance?250"},
    });
}

// 2Peak supplies neither ftp nor maximum heart rate, so both print as 0. A rower finds no matching
// section and gets no lists.
TEST(PlatformZonesReadTest, TwoPeakPerSportType) {
    const std::string json = zonesFixture("2peak.json");
    expectLines({
        // Five members: the fifth is the open top zone whatever its value.
        {"bike", "Triathlon", twoPeak(json),
         "2Peak|0|0|Cycling/Z1?140/Z2?190/Z3?230/Z4?270/Z5?9999|Cycling/Z1?120/Z2?140/Z3?155/Z4?170/Z5?250"},
        // Paces are minutes.seconds as written: 6.00 360, 5.30 330, 4.5 245, 4.30 270.
        {"runner", "Run", twoPeak(json),
         "2Peak|0|0|Running/Z1?360/Z2?330/Z3?245/Z4?270/Z5?0|Running/Z1?130/Z2?150/Z3?165/Z4?178/Z5?186/"
         "Z6?250"},
        {"rower", "Rower", twoPeak(json), "2Peak|0|0||"},
    });
}

// Members Z1, Z2 and so on are read in order until one is missing, and the last member read
// becomes the open top zone. So with Z3 absent, Z4 is ignored and Z2's 120 prints as the
// replacement 250. A non-numeric last member such as "x" is not parsed. Pace text "5.15" is
// 5*60+15 = 315 and "4" is 240.
TEST(PlatformZonesReadTest, TwoPeakStopsAtFirstMissingMemberAndSkipsMissingObjects) {
    expectLines({
        {"gap after Z2", "Road", twoPeak(R"({"Cycling":{"heart_rate":{"Z1":100,"Z2":120,"Z4":160}}})"),
         "2Peak|0|0||Cycling/Z1?100/Z2?250"},
        {"no heart rate", "Road", twoPeak(R"({"Cycling":{"power":{"Z1":150,"Z2":"x"}}})"),
         "2Peak|0|0|Cycling/Z1?150/Z2?9999|"},
        {"pace as text", "Run", twoPeak(R"({"Running":{"pace":{"Z1":"5.15","Z2":"4","Z3":1}}})"),
         "2Peak|0|0|Running/Z1?315/Z2?240/Z3?0|"},
        {"bike without Cycling", "Road", twoPeak(R"({"Running":{"heart_rate":{"Z1":100}}})"), "2Peak|0|0||"},
    });
}

// The signature's ftp sets the record and the wotd object sets workoutOfTheDayID, which replaces
// "old". The second read shows that ftp text "250.5" yields 250 and that a wotd named "none"
// leaves the ID empty.
TEST(PlatformZonesReadTest, XertThresholdAndWorkoutOfTheDay) {
    TRider rider;
    rider.typeStr = "Road";
    rider.workoutOfTheDayID = "old";
    rider.readZonesFromXertJSON(zonesFixture("xert.json"));
    ASSERT_TRUE(rider.platformZones);
    EXPECT_EQ(rider.platformZones->toStr(), "Xert|280|0||");
    EXPECT_EQ(rider.workoutOfTheDayID, "ss-2x20");

    rider.readZonesFromXertJSON(R"({"signature":{"ftp":"250.5"},"wotd":{"name":"none"}})");
    ASSERT_TRUE(rider.platformZones);
    EXPECT_EQ(rider.platformZones->ftp, 250);
    EXPECT_EQ(rider.workoutOfTheDayID, "");
}

// Athletica supplies no ftp or maximum heart rate. A rower finds no "row" array and gets an empty
// record.
TEST(PlatformZonesReadTest, AthleticaPerSportType) {
    const std::string json = zonesFixture("athletica.json");
    expectLines({
        // Nine entries: seven zones, the seventh open; "endIndoor" on the first marks the power source.
        {"bike", "Road", athletica(json),
         "Athletica|0|0|bike (Indoor)/Recovery?130/Endurance?180/Z3?220/Zone 4*?255/VO2?291/Anaerobic?370/"
         "Sprint?9999|bike/Recovery?118/Endurance?135/Z3?150/Zone 4*?160/VO2?171/Anaerobic?180/Sprint?250"},
        // The third power end is null: the power list ends there with the runner's replacement.
        {"runner", "Run", athletica(json),
         "Athletica|0|0|run/Easy?390/Steady?330/Tempo?0|run/Easy?140/Steady?155/Tempo?168/Fast?250"},
        {"rower without row", "Rower", athletica(json), "Athletica|0|0||"},
    });
}

// A null power end closes the power list at that entry with the bike replacement 9999, so entries
// four and five only reach the heart-rate list. Entries without names become "Zone N*". When
// heartRateEndIndoor is on the first entry, the heart-rate list is named "(Indoor)" and uses the
// indoor values. An empty array gives no lists.
TEST(PlatformZonesReadTest, AthleticaNullEndForBikeAndIndoorHeartRate) {
    expectLines({
        {"bike null end", "Road",
         athletica(R"({"bike":[{"end":100,"heartRateEnd":120},{"end":150,"heartRateEnd":140},)"
                   R"({"end":null,"heartRateEnd":160},{"end":250,"heartRateEnd":175},)"
                   R"({"end":300,"heartRateEnd":190}]})"),
         "Athletica|0|0|bike/Zone 1*?100/Zone 2*?150/Zone 3*?9999|"
         "bike/Zone 1*?120/Zone 2*?140/Zone 3*?160/Zone 4*?175/Zone 5*?250"},
        {"indoor heart rate", "Rower",
         athletica(R"({"row":[{"end":100,"heartRateEnd":120,"heartRateEndIndoor":118},)"
                   R"({"end":150,"heartRateEnd":null}]})"),
         "Athletica|0|0|row/Zone 1*?100/Zone 2*?9999|row (Indoor)/Zone 1*?118/Zone 2*?250"},
        {"no entries", "Road", athletica(R"({"bike":[]})"), "Athletica|0|0||"},
    });
}

// ftp and maxBPM come from the sport's capacity entry, and each list name starts with that entry's
// timestamp. When the capacity has no array for the sport, even the source stays empty. With an
// empty capacity object the source is set but the timestamp part is empty, and an empty zones
// object or heart-rate object gives no lists.
TEST(PlatformZonesReadTest, TredictPerSportType) {
    const std::string zones = zonesFixture("tredict_zones.json");
    const std::string capacity = zonesFixture("tredict_capacity.json");
    expectLines({
        // Heart-rate key of the capacity's day keeps only its time; the power key of another day stays whole.
        {"bike", "Road", tredict(zones, capacity),
         "Tredict|240|185|2024-03-05T08:12:00/2024-03-04T09:00:00/Z1?180/Z2?250/Z3?9999|"
         "2024-03-05T08:12:00/10:00:00/Z1?140/Z2?166/Z3?250"},
        {"runner", "Run", tredict(zones, capacity),
         "Tredict|265|191|unknown/2024-03-06T07:00:00/Easy?360/Fast?0|"
         "unknown/2024-03-06T07:00:00/Easy?150/Hard?250"},
        // No capacity array for the rider: the record keeps an empty source.
        {"rower", "Rower", tredict(zones, capacity), "|0|0||"},
        {"no capacity object", "Road", tredict(zones, "{}"),
         "Tredict|0|0|/2024-03-04T09:00:00/Z1?180/Z2?250/Z3?9999|/2024-03-05T10:00:00/Z1?140/Z2?166/Z3?250"},
        {"no zones object", "Road", tredict("{}", capacity), "Tredict|0|0||"},
        {"empty heart-rate object", "Road",
         tredict(R"({"zones":{"cycling":{"heartrate":{}}}})", R"({"capacity":{"cycling":[]}})"),
         "Tredict|0|0||"},
    });
}

// List names join the lower-cased types of the matching entry with "/", as in run/trailrun. Rowers
// match no entry here and keep ftp and maxBPM at 0.
TEST(PlatformZonesReadTest, IntervalsPerSportType) {
    const std::string json = zonesFixture("intervals.json");
    expectLines({
        // The second matching entry replaces the lists of the first.
        {"bike", "Road", intervals(json),
         "Intervals.icu|250|182|mountainbikeride/Z1?138/Z2?188|mountainbikeride/H1?135/H2?165"},
        {"runner", "Run", intervals(json),
         "Intervals.icu|250|192|run/trailrun/Easy?312/Threshold?250|run/trailrun/Low?150/High?176"},
        {"rower", "Rower", intervals(json), "Intervals.icu|0|0||"},
    });
}

// Zones are percentages of the threshold: 55 and 75 of 200 give 110 and 150, and of 230 give 126
// and 172. A non-null indoor_ftp wins over ftp, while null or "" falls back to ftp. Paces divide
// instead: threshold 300 over 75% gives 400 and over 120% gives 250. A heart-rate zone of -1 takes
// the replacement 250.
TEST(PlatformZonesReadTest, IntervalsThresholds) {
    const char* zonesTail = R"(,"power_zones":[55,75],"power_zone_names":["Z1","Z2"]}]})";
    expectLines({
        {"indoor null, ftp 200", "Road",
         intervals(std::string(R"({"sportSettings":[{"types":["Ride"],"indoor_ftp":null,"ftp":200)") +
                   zonesTail),
         "Intervals.icu|200|0|ride/Z1?110/Z2?150|"},
        {"indoor ftp wins", "Road",
         intervals(std::string(R"({"sportSettings":[{"types":["Ride"],"indoor_ftp":230,"ftp":200)") +
                   zonesTail),
         "Intervals.icu|230|0|ride/Z1?126/Z2?172|"},
        {"empty indoor ftp", "Road",
         intervals(std::string(R"({"sportSettings":[{"types":["Ride"],"indoor_ftp":"","ftp":250)") +
                   zonesTail),
         "Intervals.icu|250|0|ride/Z1?138/Z2?188|"},
        {"no threshold: 100", "Rower",
         intervals(std::string(R"({"sportSettings":[{"types":["VirtualRower","Ride"])") + zonesTail),
         "Intervals.icu|100|0|virtualrower/Z1?55/Z2?75|"},
        {"threshold without zones", "Road", intervals(R"({"sportSettings":[{"types":["Ride"],"ftp":210}]})"),
         "Intervals.icu|210|0||"},
        {"runner without threshold: 300", "Run",
         intervals(R"({"sportSettings":[{"types":["VirtualRun"],"pace_zones":[75,120],)"
                   R"("pace_zone_names":["Slow","Quick"]}]})"),
         "Intervals.icu|300|0|virtualrun/Slow?400/Quick?250|"},
        {"heart rate without maximum", "Road",
         intervals(R"({"sportSettings":[{"types":["Ride"],"hr_zones":[120,-1],"hr_zone_names":["A","B"]}]})"),
         "Intervals.icu|0|0||ride/A?120/B?250"},
    });
}

// Covers malformed JSON, wrong JSON types, non-integer numbers, missing required objects, a zero
// speed threshold and name arrays shorter than their zone arrays. Each case must end without a
// record, with the stored string unchanged, and with exactly one log line.
TEST(PlatformZonesReadTest, FailureLeavesRiderWithoutZonesAndLogsOneLine) {
    struct Case {
        const char* label;
        const char* typeStr;
        Reader read;
        const char* prefix;
    };
    const char* tp = "Cannot read Zones from TrainingPeaks: ";
    const char* tw = "Cannot read Zones from 2Peak: ";
    const char* xe = "Cannot read Zones from Xert: ";
    const char* at = "Cannot read Zones from Athletica: ";
    const char* tr = "Cannot read Zones from Tredict: ";
    const char* in = "Cannot read Zones from Intervals: ";
    const std::vector<Case> cases = {
        {"no JSON", "Road", trainingPeaks("<html>"), tp},
        {"array root", "Road", trainingPeaks("[1,2]"), tp},
        {"empty response", "Road", trainingPeaks(""), tp},
        {"Maximum 165.5", "Road",
         trainingPeaks(R"({"HeartRateZones":{"Bike":{"MaximumHeartRate":185,"Zones":[{"Label":"Z1",)"
                       R"("Maximum":165.5}]}},"PowerZones":{}})"),
         tp},
        {"no HeartRateZones", "Road", trainingPeaks(R"({"PowerZones":{}})"), tp},
        {"no PowerZones for bike", "Road", trainingPeaks(R"({"HeartRateZones":{}})"), tp},
        {"Zones no array", "Road",
         trainingPeaks(R"({"HeartRateZones":{"Bike":{"MaximumHeartRate":185,"Zones":{}}},"PowerZones":{}})"),
         tp},
        {"zero speed threshold", "Run",
         trainingPeaks(R"({"HeartRateZones":{},"SpeedZones":{"Run":{"Threshold":0,"Zones":[]}}})"), tp},
        {"2Peak pace no number", "Run", twoPeak(R"({"Running":{"pace":{"Z1":"fast","Z2":4.3}}})"), tw},
        {"2Peak heart rate no integer", "Road", twoPeak(R"({"Cycling":{"heart_rate":{"Z1":120.5,"Z2":1}}})"),
         tw},
        {"2Peak sport no object", "Road", twoPeak(R"({"Cycling":[1]})"), tw},
        {"Xert without signature", "Road", xert(R"({"wotd":{}})"), xe},
        {"Xert ftp no number", "Road", xert(R"({"signature":{"ftp":"high"},"wotd":{}})"), xe},
        {"Xert without wotd", "Road", xert(R"({"signature":{"ftp":200}})"), xe},
        {"Athletica entry without end", "Road", athletica(R"({"bike":[{"heartRateEnd":120}]})"), at},
        {"Athletica sport no array", "Road", athletica(R"({"bike":{}})"), at},
        {"Tredict capacity no JSON", "Road", tredict("{}", "oops"), tr},
        {"Tredict zones no JSON", "Road", tredict("oops", "{}"), tr},
        {"Tredict zone without to", "Road",
         tredict(R"({"zones":{"cycling":{"power":{"2024-01-01T00:00:00.000Z":[{"name":"Z1"}]}}}})", "{}"),
         tr},
        {"Tredict ftp no integer", "Road",
         tredict("{}", R"({"capacity":{"cycling":[{"timestamp":"x","ftp":"n/a","hrMax":180}]}})"), tr},
        {"Intervals names shorter", "Road",
         intervals(R"({"sportSettings":[{"types":["Ride"],"ftp":200,"power_zones":[55,75],)"
                   R"("power_zone_names":["Z1"]}]})"),
         in},
        {"Intervals without types", "Road", intervals(R"({"sportSettings":[{"ftp":200}]})"), in},
        {"Intervals ftp null", "Road", intervals(R"({"sportSettings":[{"types":["Ride"],"ftp":null}]})"), in},
        {"Intervals hr zone no integer", "Road",
         intervals(R"({"sportSettings":[{"types":["Ride"],"hr_zones":[120.5],"hr_zone_names":["A"]}]})"), in},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Collects the lines logged while this case runs, so the count and prefix below can be
        // checked.
        testsupport::LogCapture log(1);
        TRider rider;
        rider.typeStr = c.typeStr;
        // Seeds both the string and a record so the case can show that failure drops the record
        // but does not touch the stored string.
        rider.platformZonesStr = "TrainingPeaks|250|185||";
        rider.platformZones = std::make_unique<TPlatformZones>();
        c.read(rider);
        EXPECT_FALSE(rider.platformZones);
        EXPECT_EQ(rider.platformZonesStr, "TrainingPeaks|250|185||");
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        // The line must hold " INFO " and the platform prefix, with the error text following it.
        const std::string tag = std::string(" INFO ") + c.prefix;
        const std::size_t at = lines[0].find(tag);
        ASSERT_NE(at, std::string::npos) << lines[0];
        EXPECT_GT(lines[0].size(), at + tag.size()) << "the failure's message follows the prefix";
    }
}

// A second successful read from another platform replaces the Xert record, takes TrainingPeaks
// values such as ftp 250, and writes nothing to the log.
TEST(PlatformZonesReadTest, SuccessReplacesEarlierRecordAndLogsNothing) {
    testsupport::LogCapture log(1);
    TRider rider;
    rider.typeStr = "Road";
    rider.readZonesFromXertJSON(zonesFixture("xert.json"));
    // Kept only to prove that a record existed before the second read.
    const TPlatformZones* first = rider.platformZones.get();
    ASSERT_NE(first, nullptr);
    rider.readZonesFromTrainingPeaksJSON(zonesFixture("trainingpeaks.json"));
    ASSERT_TRUE(rider.platformZones);
    EXPECT_EQ(rider.platformZones->source, "TrainingPeaks");
    EXPECT_EQ(rider.platformZones->ftp, 250);
    EXPECT_TRUE(log.lines().empty());
}
