/*
 * Tests the device list: reading its section from configuration files, writing it back, and
 * turning identifier and description texts into lookups and display strings. Most tests fill a
 * TDeviceList either from a fixture file under kData or with addDevice, then compare results
 * through the helpers ids, savedLines and sectionLines. Manufacturer lookups read a process-wide
 * table, which a ManufacturerScope installs and clears around each test that needs one. Files are
 * written only into a TempDir that is removed when the test ends, so the fixtures are never
 * changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "tests/support/TestSupport.h"
#include "model/RiderList.h"
#include "sensors/Device.h"
#include "BuildPaths.h"

namespace {

using LogCapture = testsupport::ConnectionsLogCapture;

// Fixture directory with a trailing slash, so a bare file name can be appended directly.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/devices/";

// Reads in binary mode so the text is compared byte for byte, with no newline translation.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of the file's device section, as they stand in the file.
std::vector<std::string> sectionLines(const std::string& path) {
    // When the section is missing, the failed expectation is recorded and an empty vector is
    // returned, so the caller's comparison fails visibly instead of crashing.
    auto kept = model::TKeptSection::fromFileText(fileText(path), "PedalzonDeviceList");
    EXPECT_TRUE(kept.has_value()) << path;
    return kept ? kept->lines : std::vector<std::string>{};
}

// Saves into an empty vector, so the result holds only the lines this list writes. Saving also
// clears the list's migrated flag.
std::vector<std::string> savedLines(TDeviceList& list) {
    std::vector<std::string> lines;
    list.save(lines, core::fileFormatSettings());
    return lines;
}

// Builds "KIND:identifier" strings in list order. Order checks therefore also show whether the
// list was sorted, e.g. a heart-rate strap "Z1" appears as "HRM:Z1".
std::vector<std::string> ids(const TDeviceList& list) {
    std::vector<std::string> result;
    for (const TDevice* d : list) result.push_back(TDevice::deviceTypeStr(d->deviceType) + ":" + d->deviceID);
    return result;
}

// Returns the raw pointer so a test can set flags on the device after it is in the list.
TDevice* addDevice(TDeviceList& list, TDeviceType type, const std::string& id,
                   const std::string& description = "") {
    auto* d = new TDevice(type, id, description);
    list.add(d);
    return d;
}

// Installs a manufacturer table for one test and removes it afterwards.
class ManufacturerScope {
public:
    // The shared pointer is kept so the test can fill the table after it is installed. The
    // destructor installs nullptr, so later tests see no manufacturer names.
    ManufacturerScope() : list(std::make_shared<sensors::ManufacturerList>()) {
        sensors::setManufacturerList(list);
    }
    ~ManufacturerScope() { sensors::setManufacturerList(nullptr); }
    std::shared_ptr<sensors::ManufacturerList> list;
};

class TempDir {
public:
    // The directory name combines the process id with a per-process counter, so parallel test
    // processes and several directories in one process never share a path.
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("pedalzon-devices-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    // Removes the directory and everything written into it.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
    static inline int counter = 0;
};

}  // namespace

// ---- file section ------------------------------------------------------------

struct SectionCase {
    // Fixture file to read.
    const char* file;
    const char* expected;  // file holding the section as it must be written back
    // Whether reading this file must set the list's migrated flag.
    bool migrated;
};

class DeviceFileSection : public ::testing::TestWithParam<SectionCase> {};

// Reading and then saving must give exactly the expected file's section. Reading that expected
// file again must need no migration and must save to the same lines, so the written form is a
// fixed point.
TEST_P(DeviceFileSection, ReadThenSaveGivesTheExpectedLines) {
    const SectionCase& c = GetParam();
    TDeviceList list;
    ASSERT_EQ(list.read(kData + c.file, core::fileFormatSettings()), "");
    EXPECT_EQ(list.migrated, c.migrated);
    EXPECT_EQ(savedLines(list), sectionLines(kData + c.expected));
    EXPECT_FALSE(list.migrated);  // cleared by save

    // What was written reads back unchanged and needs no migration.
    TDeviceList again;
    ASSERT_EQ(again.read(kData + c.expected, core::fileFormatSettings()), "");
    EXPECT_FALSE(again.migrated);
    EXPECT_EQ(savedLines(again), sectionLines(kData + c.expected));
}

// A current-format file must reproduce itself. A legacy file must be rewritten to the separately
// stored migrated form.
INSTANTIATE_TEST_SUITE_P(Fixtures, DeviceFileSection,
                         ::testing::Values(SectionCase{"known-devices.pzcc", "known-devices.pzcc", false},
                                           SectionCase{"legacy.pzcc", "legacy-migrated.pzcc", true}));

// The config, device list and rider section are each read from the same file, and the rider
// section is kept as raw lines. saveAs writes all three back, and the result must be
// byte-identical to the input, so nothing outside the device section may be altered.
TEST(DeviceFile, WholeFileRoundTripsThroughTheSettingsStore) {
    const std::string path = kData + "known-devices.pzcc";
    TConfigList config;
    config.read(path);
    TDeviceList devices;
    ASSERT_EQ(devices.read(path, core::fileFormatSettings()), "");
    auto riders = model::TKeptSection::fromFileText(fileText(path), "PedalzonRiderList");
    ASSERT_TRUE(riders.has_value());

    TempDir dir;
    const std::string out = (dir.path / "Pedalzon.pzcc").string();
    config.saveAs(out, &devices, &*riders, core::fileFormatSettings());
    EXPECT_EQ(fileText(out), fileText(path));
}

// The fixture holds ten devices. Lookups use onlyThisType so each device is found under its own
// kind.
TEST(DeviceFile, ReadsFieldsAndDecodesTexts) {
    TDeviceList list;
    ASSERT_EQ(list.read(kData + "known-devices.pzcc", core::fileFormatSettings()), "");
    ASSERT_EQ(list.count(), 10);
    const TDevice* hrm = list.getDevice(TDeviceType::HEARTBEAT, "C1:22:33:44:55:66", true);
    ASSERT_NE(hrm, nullptr);
    // Markup characters and quotes must come back decoded from the file's escaped form.
    EXPECT_EQ(hrm->deviceDescription, "HRM Pro & Co <chest> \"x\" 'y'");
    EXPECT_TRUE(hrm->readFromCfg);
    EXPECT_TRUE(hrm->virtShifterUsage);  // file default
    EXPECT_EQ(hrm->trainerVirtShifter, "OFF");
    // ERG and SIM limits come from the file even though this device is not a trainer.
    EXPECT_EQ(hrm->trainerERGModeMax, 500);
    EXPECT_EQ(hrm->trainerSIMModeMax, 100);

    const TDevice* trainer = list.getDevice(TDeviceType::TRAINER, "F1:22:33:44:55:66", true);
    ASSERT_NE(trainer, nullptr);
    EXPECT_EQ(trainer->deviceDescription, "KICKR M\xC3\xBCller");
    EXPECT_TRUE(trainer->trainerERGModeEmulation);
    EXPECT_EQ(trainer->trainerERGModeMax, 400);
    EXPECT_EQ(trainer->trainerSIMModeMax, 80);
    EXPECT_TRUE(trainer->hasTrainerServiceWahoo);
    EXPECT_FALSE(trainer->hasTrainerServiceTacx);

    const TDevice* multi = list.getDevice(TDeviceType::TRAINER, "F2:22:33:44:55:66", true);
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(multi->hasTrainerServiceBkool);
    // A custom virtual-shifter setting is kept verbatim as one slash-separated string.
    EXPECT_EQ(multi->trainerVirtShifter, "CUSTOM/1/2/3");

    // After the read sorts the list, the first entry is an ANT+ device and the entry of unknown
    // kind ends up last.
    EXPECT_TRUE(list.items(0)->isAntPlus);
    EXPECT_EQ(list.last()->deviceType, TDeviceType::UNKNOWN);
}

// The file lists the devices out of order; the read orders them by kind first and then by
// identifier.
TEST(DeviceFile, ReadSortsByKindThenIdentifier) {
    TDeviceList list;
    ASSERT_EQ(list.read(kData + "unsorted.pzcc", core::fileFormatSettings()), "");
    EXPECT_EQ(ids(list), (std::vector<std::string>{"HRM:A", "HRM:B", "TRAINER:A"}));
}

// Legacy tags are translated while reading, and the translation is logged. A legacy trainer flag
// ends up as the standard trainer service rather than the Wahoo one, and a legacy power device
// gains useFitnessMachine.
TEST(DeviceFile, LegacyTagsAreMigrated) {
    LogCapture log;
    TDeviceList list;
    ASSERT_EQ(list.read(kData + "legacy.pzcc", core::fileFormatSettings()), "");
    EXPECT_TRUE(log.has("Read KICKR: false/true"));
    const TDevice* neo = list.getDevice(TDeviceType::TRAINER, "A1", true);
    ASSERT_NE(neo, nullptr);
    EXPECT_EQ(neo->deviceDescription, "Neo");
    EXPECT_TRUE(neo->hasTrainerServiceStandard);
    EXPECT_FALSE(neo->hasTrainerServiceWahoo);
    const TDevice* pedals = list.getDevice(TDeviceType::POWER, "B1", true);
    ASSERT_NE(pedals, nullptr);
    EXPECT_TRUE(pedals->useFitnessMachine);
}

// A field that does not parse as a number does not fail the read. Both devices are kept, and the
// trainer falls back to ERG emulation on with a limit of 500.
TEST(DeviceFile, BadNumberIsDefaultedAndTheReadGoesOn) {
    TDeviceList list;
    EXPECT_EQ(list.read(kData + "bad-number.pzcc", core::fileFormatSettings()), "");
    EXPECT_EQ(ids(list), (std::vector<std::string>{"HRM:H1", "TRAINER:G1"}));
    EXPECT_TRUE(list.items(1)->trainerERGModeEmulation);
    EXPECT_EQ(list.items(1)->trainerERGModeMax, 500);
}

struct FailureCase {
    const char* file;
    // Whether read must return an error message rather than an empty string.
    bool errorText;
};

class DeviceFileFailure : public ::testing::TestWithParam<FailureCase> {};

// The list starts with two devices added out of sorted order. On an error, the returned message
// ends with a fixed tail naming the path, preceded by the loader's own message, and the list is
// left exactly as it was. A file that reads but has no device section, or has two, returns "", and
// the existing devices end up sorted.
TEST_P(DeviceFileFailure, LeavesTheListAsItWas) {
    const std::string path = kData + GetParam().file;
    TDeviceList list;
    addDevice(list, TDeviceType::TRAINER, "Z9");
    addDevice(list, TDeviceType::HEARTBEAT, "Z1");
    const std::string result = list.read(path, core::fileFormatSettings());
    if (GetParam().errorText) {
        const std::string tail = ": Can\xC2\xB4t read info for " + path;
        ASSERT_GE(result.size(), tail.size());
        EXPECT_EQ(result.substr(result.size() - tail.size()), tail);
        EXPECT_GT(result.size(), tail.size());  // the loader's message comes first
        EXPECT_EQ(ids(list), (std::vector<std::string>{"TRAINER:Z9", "HRM:Z1"}));  // not sorted either
    } else {
        EXPECT_EQ(result, "");
        EXPECT_EQ(ids(list), (std::vector<std::string>{"HRM:Z1", "TRAINER:Z9"}));
    }
}

// The first two cases fail to load at all; the last two load but give no single device section.
INSTANTIATE_TEST_SUITE_P(Files, DeviceFileFailure,
                         ::testing::Values(FailureCase{"not-xml.pzcc", true},
                                           FailureCase{"missing.pzcc", true},
                                           FailureCase{"no-list.pzcc", false},
                                           FailureCase{"two-lists.pzcc", false}));

// A device with only type, identifier and an empty description writes just those three fields.
// Setting virtShifterUsage alone adds no line. Indentation is two spaces per nesting level.
TEST(DeviceFile, PlainDeviceWritesThreeFieldLines) {
    TDeviceList list;
    TDevice* d = addDevice(list, TDeviceType::RPM, "R1", "");
    d->virtShifterUsage = true;
    EXPECT_EQ(savedLines(list), (std::vector<std::string>{
                                    "  <PedalzonDeviceList>",
                                    "    <PedalzonDevice>",
                                    "      <deviceType>RPM</deviceType>",
                                    "      <deviceID>R1</deviceID>",
                                    "      <deviceDescription></deviceDescription>",
                                    "    </PedalzonDevice>",
                                    "  </PedalzonDeviceList>",
                                }));
}

// Identifier, description and shifter text contain markup characters and must survive a save and a
// read unchanged.
TEST(DeviceFile, SavedTextsAreEscapedAndReadBackExactly) {
    TempDir dir;
    TDeviceList list;
    TDevice* d = addDevice(list, TDeviceType::TRAINER, "id<&>", "</deviceDescription><x>&#38;");
    // The ERG limit is written only with ERG emulation, so the read-back device shows the file
    // default of 500 instead.
    d->trainerERGModeMax = 300;  // no emulation: not written
    d->trainerVirtShifter = "A&B/1/2/3";
    TConfigList config;
    const std::string path = (dir.path / "Pedalzon.pzcc").string();
    config.saveAs(path, &list, nullptr, core::fileFormatSettings());

    TDeviceList back;
    ASSERT_EQ(back.read(path, core::fileFormatSettings()), "");
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.items(0)->deviceID, "id<&>");
    EXPECT_EQ(back.items(0)->deviceDescription, "</deviceDescription><x>&#38;");
    EXPECT_EQ(back.items(0)->trainerVirtShifter, "A&B/1/2/3");
    EXPECT_EQ(back.items(0)->trainerERGModeMax, 500);
    EXPECT_FALSE(back.items(0)->virtShifterUsage);  // created false, written as false
    // Saving the read-back list gives the same lines as the original, so escaping is stable across
    // repeated saves.
    EXPECT_EQ(savedLines(back), savedLines(list));
}

// ---- identifiers and device texts ---------------------------------------------

TEST(DeviceIdentifier, ParseDeviceIdentifier) {
    // A bare identifier is returned unchanged, and one in parentheses or brackets is extracted. A
    // bracketed part inside parentheses takes precedence, an ANT+ identifier keeps its inner
    // space, and an unclosed parenthesis yields the text after it.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AA:BB", "AA:BB"},
        {"Trainer (AA:BB)", "AA:BB"},
        {"Trainer [AA:BB]", "AA:BB"},
        {"Name (x [AA:BB] y)", "AA:BB"},
        {"ANT+ 12345", "ANT+ 12345"},
        {"open (AA", "AA"},
    };
    for (const auto& [text, bare] : cases) EXPECT_EQ(TDeviceList::parseDeviceIdentifier(text), bare) << text;
}

// With an empty identifier, the description becomes the identifier. A directly constructed device
// has virtShifterUsage false and an ERG limit of 0, unlike the file defaults.
TEST(DeviceText, ConstructionAndIdentifier) {
    TDevice byDescription(TDeviceType::HEARTBEAT, "", "Strap");
    EXPECT_EQ(byDescription.deviceID, "Strap");
    EXPECT_FALSE(byDescription.virtShifterUsage);
    EXPECT_EQ(byDescription.trainerVirtShifter, "");
    EXPECT_EQ(byDescription.trainerERGModeMax, 0);

    // isAntPlus is derived from the identifier by the constructor and by setDeviceID. Without the
    // space after "ANT+" the flag is cleared, while setDeviceIDDescription leaves it as it was.
    TDevice ant(TDeviceType::HEARTBEAT, "ANT+ 4711", "");
    EXPECT_TRUE(ant.isAntPlus);
    ant.setDeviceID("ANT+4711");
    EXPECT_FALSE(ant.isAntPlus);
    ant.setDeviceIDDescription("ANT+ 1", "x");
    EXPECT_FALSE(ant.isAntPlus);  // unchanged by this setter
    EXPECT_EQ(ant.getDeviceID(), "ANT+ 1");

    // Kind names are matched case-sensitively, "HRM" maps to HEARTBEAT, and an unmatched name
    // gives UNKNOWN.
    EXPECT_EQ(TDevice::getDeviceType("TRAINER"), TDeviceType::TRAINER);
    EXPECT_EQ(TDevice::getDeviceType("HRM"), TDeviceType::HEARTBEAT);
    EXPECT_EQ(TDevice::getDeviceType("trainer"), TDeviceType::UNKNOWN);
}

// Matching is exact and case-sensitive after a bracketed identifier is extracted. An empty text
// never matches, and a longer identifier that starts with this one does not match.
TEST(DeviceText, IsSameDevice) {
    TDevice d(TDeviceType::POWER, "AA:BB", "Pedals");
    EXPECT_FALSE(d.isSameDevice(""));
    EXPECT_TRUE(d.isSameDevice("AA:BB"));
    EXPECT_TRUE(d.isSameDevice("Pedals [AA:BB]"));
    EXPECT_FALSE(d.isSameDevice("aa:bb"));
    EXPECT_FALSE(d.isSameDevice("AA:BB:CC"));
}

// An empty description shows the identifier. A description starting with "ANT+" in any letter case
// has that prefix replaced by the identifier. Otherwise the identifier is appended in brackets,
// unless the description already contains it.
TEST(DeviceText, GetDeviceDescription) {
    struct Case {
        const char* id;
        const char* description;
        const char* shown;
    } cases[] = {
        {"AA", "", "AA"},
        {"AA", "Trainer", "Trainer"},
        {"ANT+ 12345", "ANT+ Polar", "ANT+ 12345 Polar"},
        {"ANT+ 12345", "ant+ Polar", "ANT+ 12345 Polar"},
        {"ANT+ 12345", "Chest strap", "Chest strap [ANT+ 12345]"},
        {"ANT+ 12345", "Strap ANT+ 12345", "Strap ANT+ 12345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDevice(TDeviceType::HEARTBEAT, c.id, c.description).getDeviceDescription(), c.shown)
            << c.id;
}

// Each case sets sensor flags on an RPM device to show which flag wins for both the display text
// and the class number. Core beats Shimano and speed, a Zwift Click flag beats Shimano, Shimano
// beats Moxy, and speed alone differs from speed plus RPM. A POWER device ignores hasSpeed.
TEST(DeviceText, TypeDisplayAndSensorClass) {
    struct Case {
        TDeviceType type;
        std::function<void(TDevice&)> set;
        const char* display;
        int rpmClass;
    } cases[] = {
        {TDeviceType::RPM, [](TDevice&) {}, "RPM", 0},
        {TDeviceType::RPM, [](TDevice& d) { d.hasSpeed = true; }, "SPEED", 1},
        {TDeviceType::RPM, [](TDevice& d) { d.hasSpeed = d.hasRPM = true; }, "RPM", 0},
        {TDeviceType::RPM, [](TDevice& d) { d.isCoreSensor = d.isShimanoSensor = d.hasSpeed = true; }, "Core",
         2},
        {TDeviceType::RPM, [](TDevice& d) { d.isZwiftClickSensor = d.isShimanoSensor = true; }, "RemoteClick",
         3},
        {TDeviceType::RPM, [](TDevice& d) { d.isZwiftXClickSensor = true; }, "ZwiftClick", 3},
        {TDeviceType::RPM, [](TDevice& d) { d.isShimanoSensor = d.isMoxySensor = true; }, "Shimano", 4},
        {TDeviceType::RPM, [](TDevice& d) { d.isTrainRedSensor = true; }, "Train.Red (SmO\xC2\xB2)", 5},
        {TDeviceType::RPM, [](TDevice& d) { d.isMoxySensor = true; }, "Moxy (SmO\xC2\xB2)", 5},
        {TDeviceType::POWER, [](TDevice& d) { d.hasSpeed = true; }, "POWER", 0},
        {TDeviceType::UNKNOWN, [](TDevice&) {}, "UNKNOWN", 0},
    };
    for (const Case& c : cases) {
        TDevice d(c.type, "X", "");
        c.set(d);
        EXPECT_EQ(d.getDeviceTypeDisplay(), c.display);
        EXPECT_EQ(d.getRPMDeviceType(), c.rpmClass) << c.display;
    }
}

// The table names a manufacturer only for "AA:BB". The type-prefixed text adds the identifier in
// parentheses unless the description equals it. The manufacturer is put in front unless the
// description already starts with it. The connection text drops a bracketed identifier, as "Kickr
// [CC]" becomes "Kickr".
TEST(DeviceText, SelectionAndConnectionTexts) {
    ManufacturerScope scope;
    scope.list->set("AA:BB", "Wahoo");
    struct Case {
        const char* id;
        const char* description;
        const char* withType;
        const char* withoutType;
        const char* connection;
    } cases[] = {
        {"CC", "Kickr [CC]", "TRAINER Kickr [CC] (CC)", "Kickr [CC]", "Kickr"},
        {"CC", "CC", "TRAINER CC", "CC", "CC"},
        {"AA:BB", "Kickr", "Wahoo TRAINER Kickr (AA:BB)", "Wahoo Kickr", "Wahoo Kickr"},
        {"AA:BB", "Wahoo Kickr", "TRAINER Wahoo Kickr (AA:BB)", "Wahoo Kickr", "Wahoo Kickr"},
        {"ANT+ 7", "ANT+ [x]", "TRAINER ANT+ [x] (ANT+ 7)", "ANT+ 7 [x]", "ANT+ 7 [x]"},
    };
    for (const Case& c : cases) {
        TDevice d(TDeviceType::TRAINER, c.id, c.description);
        EXPECT_EQ(d.myToString(true), c.withType);
        EXPECT_EQ(d.myToString(false), c.withoutType);
        EXPECT_EQ(d.myToString2(), c.connection);
    }
}

// ---- list lookups -------------------------------------------------------------

class DeviceListLookups : public ::testing::Test {
protected:
    // Two heart-rate straps whose identifiers share a prefix test exact-before-partial matching.
    // The power device's description contains its own identifier in brackets.
    void SetUp() override {
        addDevice(list, TDeviceType::HEARTBEAT, "ANT+ 123", "Strap short");
        addDevice(list, TDeviceType::HEARTBEAT, "ANT+ 12345", "Strap long");
        addDevice(list, TDeviceType::TRAINER, "AA:BB", "Kickr Core");
        addDevice(list, TDeviceType::TRAINER, "CC:DD", "Neo 2T");
        addDevice(list, TDeviceType::POWER, "EE:FF", "Pedals [EE:FF]");
    }
    TDeviceList list;
};

// Lookups try the exact identifier first, so "ANT+ 123" never resolves to its longer neighbour.
// They then accept a description that contains the text, an identifier inside the text, or text
// inside an identifier ("A" finds "AA:BB"). The onlyThisType flag changes the answer for a
// bracketed partial identifier.
TEST_F(DeviceListLookups, GetDevice) {
    struct Case {
        TDeviceType type;
        const char* text;
        bool onlyThisType;
        const char* found;  // identifier, or "" for none
    } cases[] = {
        {TDeviceType::HEARTBEAT, "", false, ""},
        {TDeviceType::HEARTBEAT, "ANT+ 12345", true, "ANT+ 12345"},  // exact before the neighbour
        {TDeviceType::HEARTBEAT, "ANT+ 123", true, "ANT+ 123"},
        {TDeviceType::HEARTBEAT, "Strap (ANT+ 12345)", true, "ANT+ 12345"},
        {TDeviceType::TRAINER, "Neo", true, "CC:DD"},      // description holds the text
        {TDeviceType::TRAINER, "xAA:BBx", true, "AA:BB"},  // identifier lies within the text
        {TDeviceType::TRAINER, "A", true, "AA:BB"},
        {TDeviceType::TRAINER, "Other [CC]", true, ""},
        {TDeviceType::TRAINER, "Other [CC]", false, "CC:DD"},
        {TDeviceType::POWER, "AA:BB", false, ""},
    };
    for (const Case& c : cases) {
        const TDevice* d = list.getDevice(c.type, c.text, c.onlyThisType);
        EXPECT_EQ(d ? d->deviceID : std::string(), c.found) << c.text;
    }
}

// After wrappers are removed, the identifier must equal a stored one exactly. Prefixes, extensions
// and a different letter case are all rejected.
TEST_F(DeviceListLookups, ContainsIDComparesExactly) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"ANT+ 123", true},
        {"ANT+ 1234", false},
        {"ANT+ 12345", true},
        {"ANT+ 123456", false},
        {"Kickr (AA:BB)", true},
        {"Kickr [AA:BB]", true},
        {"AA:BB:CC", false},
        {"aa:bb", false},
    };
    for (const auto& [text, known] : cases) EXPECT_EQ(list.containsID(text), known) << text;
}

// Each case removes from a fresh copy, because removal changes the list. Only a device of the
// given kind with exactly that identifier goes. An empty text, a shorter prefix or a kind mismatch
// leaves all five devices.
TEST_F(DeviceListLookups, RemoveDeviceTakesOnlyTheNamedDevice) {
    struct Case {
        TDeviceType type;
        const char* text;
        std::vector<std::string> left;
    } cases[] = {
        {TDeviceType::HEARTBEAT,
         "",
         {"HRM:ANT+ 123", "HRM:ANT+ 12345", "TRAINER:AA:BB", "TRAINER:CC:DD", "POWER:EE:FF"}},
        {TDeviceType::HEARTBEAT,
         "ANT+ 1234",
         {"HRM:ANT+ 123", "HRM:ANT+ 12345", "TRAINER:AA:BB", "TRAINER:CC:DD", "POWER:EE:FF"}},
        {TDeviceType::HEARTBEAT,
         "ANT+ 12345",
         {"HRM:ANT+ 123", "TRAINER:AA:BB", "TRAINER:CC:DD", "POWER:EE:FF"}},
        {TDeviceType::TRAINER,
         "Neo (CC:DD)",
         {"HRM:ANT+ 123", "HRM:ANT+ 12345", "TRAINER:AA:BB", "POWER:EE:FF"}},
        {TDeviceType::TRAINER,
         "Kickr [AA:BB]",
         {"HRM:ANT+ 123", "HRM:ANT+ 12345", "TRAINER:CC:DD", "POWER:EE:FF"}},
        {TDeviceType::POWER,
         "AA:BB",
         {"HRM:ANT+ 123", "HRM:ANT+ 12345", "TRAINER:AA:BB", "TRAINER:CC:DD", "POWER:EE:FF"}},
    };
    for (const Case& c : cases) {
        TDeviceList fresh;
        for (const TDevice* d : list) addDevice(fresh, d->deviceType, d->deviceID, d->deviceDescription);
        fresh.removeDevice(c.type, c.text);
        EXPECT_EQ(ids(fresh), c.left) << c.text;
    }
}

// An empty text gives "" even when a default is passed. A device of another kind is still found in
// a second pass. A bracketed part is removed from the description, and an unknown identifier gives
// the default.
TEST_F(DeviceListLookups, GetDeviceDescription) {
    struct Case {
        TDeviceType type;
        const char* text;
        const char* defaultStr;
        const char* shown;
    } cases[] = {
        {TDeviceType::TRAINER, "", "dflt", ""},
        {TDeviceType::TRAINER, "AA:BB", "", "Kickr Core"},
        {TDeviceType::HEARTBEAT, "ANT+ 12345", "", "Strap long"},
        {TDeviceType::HEARTBEAT, "AA:BB", "", "Kickr Core"},  // any kind in the second pass
        {TDeviceType::POWER, "EE:FF", "", "Pedals"},          // bracketed part removed
        {TDeviceType::TRAINER, "ZZ", "dflt", "dflt"},
        {TDeviceType::TRAINER, "ZZ", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.getDeviceDescription(c.type, c.text, c.defaultStr), c.shown) << c.text;

    // A device with an empty description shows its identifier, unless a non-empty default is
    // given, which then wins.
    addDevice(list, TDeviceType::RPM, "R1", "");
    EXPECT_EQ(list.getDeviceDescription(TDeviceType::RPM, "R1", ""), "R1");
    EXPECT_EQ(list.getDeviceDescription(TDeviceType::RPM, "R1", "dflt"), "dflt");

    // The manufacturer is put in front only when the text is the bare identifier; the wrapped form
    // "Kickr (AA:BB)" gets the plain description.
    ManufacturerScope scope;
    scope.list->set("AA:BB", "Wahoo");
    EXPECT_EQ(list.getDeviceDescriptionManufacturer(TDeviceType::TRAINER, "AA:BB", ""), "Wahoo Kickr Core");
    EXPECT_EQ(list.getDeviceDescriptionManufacturer(TDeviceType::TRAINER, "Kickr (AA:BB)", ""), "Kickr Core");
}

// items() indexes follow insertion order: 2 is "AA:BB", 3 is "CC:DD" and 4 is the power device.
// Each service query accepts the identifier bare or wrapped, and an unknown identifier answers
// false.
TEST_F(DeviceListLookups, CountsAndTrainerServices) {
    EXPECT_EQ(list.getDeviceCount(TDeviceType::HEARTBEAT), 2);
    EXPECT_EQ(list.getDeviceCount(TDeviceType::RPM), 0);
    list.items(2)->hasTrainerServiceTacx = true;
    list.items(3)->hasTrainerServiceWahoo = true;
    list.items(3)->hasTrainerServiceBkool = true;
    list.items(3)->hasTrainerServiceCycleOps = true;
    list.items(4)->useFitnessMachine = true;
    EXPECT_TRUE(list.hasTrainerServiceTacx("Kickr [AA:BB]"));
    EXPECT_FALSE(list.hasTrainerServiceTacx("CC:DD"));
    EXPECT_TRUE(list.hasTrainerServiceWahoo("Neo (CC:DD)"));
    EXPECT_TRUE(list.hasTrainerServiceBkool("CC:DD"));
    EXPECT_TRUE(list.hasTrainerServiceCycleOps("CC:DD"));
    EXPECT_FALSE(list.hasTrainerServiceCycleOps("ZZ"));
    EXPECT_TRUE(list.isUseFitnessMachinePowerDevice("Pedals [EE:FF]"));
    EXPECT_FALSE(list.isUseFitnessMachinePowerDevice("AA:BB"));
}

// Thirteen devices, each flagged for one or more services, are queried by service identifier. The
// answer lists matching devices in list order. Identifiers are given in several spellings
// (four-digit, 0x-prefixed, braced, upper-case), and one that no device carries gives an empty
// answer. The UNKNOWN-kind device never appears, although it has the standard trainer flag.
TEST(DeviceListServices, GetDeviceList) {
    TDeviceList list;
    TDevice* core = addDevice(list, TDeviceType::RPM, "core");
    core->isCoreSensor = true;
    TDevice* shimano = addDevice(list, TDeviceType::RPM, "di2");
    shimano->isShimanoSensor = true;
    TDevice* click = addDevice(list, TDeviceType::RPM, "click");
    click->isZwiftClickSensor = true;
    TDevice* trainRed = addDevice(list, TDeviceType::RPM, "red");
    trainRed->isTrainRedSensor = true;
    TDevice* moxy = addDevice(list, TDeviceType::RPM, "moxy");
    moxy->isMoxySensor = true;
    TDevice* ftms = addDevice(list, TDeviceType::TRAINER, "ftms");
    ftms->hasTrainerServiceStandard = true;
    TDevice* tacx = addDevice(list, TDeviceType::TRAINER, "tacx");
    tacx->hasTrainerServiceTacx = true;
    TDevice* wahoo = addDevice(list, TDeviceType::TRAINER, "wahoo");
    wahoo->hasTrainerServiceWahoo = true;
    wahoo->hasTrainerServiceCycleOps = true;
    TDevice* bkool = addDevice(list, TDeviceType::TRAINER, "bkool");
    bkool->hasTrainerServiceBkool = true;
    TDevice* powerFtms = addDevice(list, TDeviceType::POWER, "pftms");
    powerFtms->useFitnessMachine = true;
    addDevice(list, TDeviceType::POWER, "pcp");
    addDevice(list, TDeviceType::HEARTBEAT, "hrm");
    TDevice* unknown = addDevice(list, TDeviceType::UNKNOWN, "unknown");
    unknown->hasTrainerServiceStandard = true;

    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"00002100-5b1e-4347-b07c-97b514dae121", {"core"}},
        {"{000018EF-5348-494D-414E-4F5F424C4500}", {"di2"}},
        {sensors::kServiceNordicUart, {"click"}},
        {sensors::kServiceTrainRed, {"red"}},
        {sensors::kServiceMoxy, {"moxy"}},
        {"1826", {"ftms", "pftms"}},
        {sensors::kServiceTacx, {"tacx"}},
        {sensors::kServiceCycleOps, {"wahoo"}},
        {"0x1818", {"wahoo", "pcp"}},
        {sensors::kServiceBkool, {"bkool"}},
        {sensors::kServiceHeartRate, {"hrm"}},
        {sensors::kServiceCyclingSpeedCadence, {"core", "di2", "click", "red", "moxy"}},
        {"0000180F-0000-1000-8000-00805F9B34FB", {}},
    };
    for (const auto& [uuid, expected] : cases) {
        std::vector<std::string> found;
        for (const TDevice* d : list.getDeviceList(uuid)) found.push_back(d->deviceID);
        EXPECT_EQ(found, expected) << uuid;
    }
    // Every device is still in the list after all the queries.
    EXPECT_EQ(list.count(), 13);  // the answer does not own the devices
}

// Among devices with the same kind and exactly the same identifier, the earlier one is removed and
// the last one kept. The call returns true when it changed something, so a second call returns
// false. The POWER device with identifier "A" survives because its kind differs.
TEST(DeviceListManufacturer, DuplicatesCompareWholeKeys) {
    TDeviceList list;
    addDevice(list, TDeviceType::TRAINER, "A", "first");
    addDevice(list, TDeviceType::TRAINER, "AB", "longer");
    addDevice(list, TDeviceType::POWER, "A", "power");
    TDevice* last = addDevice(list, TDeviceType::TRAINER, "A", "second");
    EXPECT_TRUE(list.checkDeviceManufacturer());
    EXPECT_EQ(ids(list), (std::vector<std::string>{"TRAINER:AB", "POWER:A", "TRAINER:A"}));
    EXPECT_EQ(list.last(), last);
    EXPECT_FALSE(list.checkDeviceManufacturer());

    // A kept key that merely contains another one is no duplicate of it.
    TDeviceList prefixes;
    addDevice(prefixes, TDeviceType::TRAINER, "A");
    addDevice(prefixes, TDeviceType::TRAINER, "AB");
    EXPECT_FALSE(prefixes.checkDeviceManufacturer());
    EXPECT_EQ(ids(prefixes), (std::vector<std::string>{"TRAINER:A", "TRAINER:AB"}));
}

// A trainer flagged for the Wahoo service whose manufacturer is one of four exact names moves to
// that manufacturer's service flag, and the switch is logged. The table is cleared before each
// case so earlier names do not linger.
TEST(DeviceListManufacturer, SwitchesWahooTrainersByManufacturer) {
    ManufacturerScope scope;
    struct Case {
        const char* manufacturer;
        bool TDevice::*flag;
        const char* logLine;
    } cases[] = {
        {"Elite", &TDevice::hasTrainerServiceStandard, "Switch device from Wahoo to Elite"},
        {"Tacx", &TDevice::hasTrainerServiceTacx, "Switch device from Wahoo to Tacx"},
        {"CycleOps/Saris", &TDevice::hasTrainerServiceCycleOps, "Switch device from Wahoo to CycleOps/Saris"},
        {"BKOOL", &TDevice::hasTrainerServiceBkool, "Switch device from Wahoo to BKool"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        scope.list->clear();
        scope.list->set("AA:BB", c.manufacturer);
        TDeviceList list;
        TDevice* d = addDevice(list, TDeviceType::TRAINER, "AA:BB", "Trainer");
        d->hasTrainerServiceWahoo = true;
        EXPECT_TRUE(list.checkDeviceManufacturer()) << c.manufacturer;
        EXPECT_FALSE(d->hasTrainerServiceWahoo);
        EXPECT_TRUE(d->*(c.flag)) << c.manufacturer;
        EXPECT_TRUE(log.has(c.logLine)) << c.manufacturer;
    }
    // Other names, including a different letter case and an empty name, leave the Wahoo flag set,
    // and the call returns false.
    for (const char* other : {"Wahoo Fitness", "elite", ""}) {
        scope.list->clear();
        scope.list->set("AA:BB", other);
        TDeviceList list;
        TDevice* d = addDevice(list, TDeviceType::TRAINER, "AA:BB", "Trainer");
        d->hasTrainerServiceWahoo = true;
        EXPECT_FALSE(list.checkDeviceManufacturer()) << other;
        EXPECT_TRUE(d->hasTrainerServiceWahoo);
    }
}

// The adapter answers only POWER devices, copying their power-read service flags into an optional.
// A trainer identifier or an empty text gives no value.
TEST(DeviceListRiders, AdapterAnswersPowerDevices) {
    TDeviceList list;
    TDevice* pedals = addDevice(list, TDeviceType::POWER, "EE:FF", "Pedals");
    pedals->hasPowerReadServiceCP = true;
    pedals->hasPowerReadServiceFTMS = true;
    TDevice* trainer = addDevice(list, TDeviceType::TRAINER, "AA:BB", "Trainer");
    trainer->hasPowerReadServiceCP = true;
    sensors::DeviceListLookup lookup(list);

    auto found = lookup.getPowerDevice("Pedals [EE:FF]");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->hasPowerReadServiceCP);
    EXPECT_TRUE(found->hasPowerReadServiceFTMS);
    EXPECT_FALSE(lookup.getPowerDevice("AA:BB").has_value());
    EXPECT_FALSE(lookup.getPowerDevice("").has_value());
}
