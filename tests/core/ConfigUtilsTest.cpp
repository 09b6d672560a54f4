/*
 * Tests TConfigList, a list of key/value entries saved as an XML settings file: the exact file
 * layout, byte-identical round trips, the escaping of values, .bak backups with mode 0600, the
 * refusal to overwrite files of other kinds, and the repair of damaged files through backups and
 * numbered .crash copies. Further tests cover the typed getters and setters, duplicate keys, and
 * the "key=value|…" profile lines. Each fixture test works in a fresh folder named after the
 * process ID and the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// Folder of the fixture files, ending in a slash so names can be appended directly.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/config/";
// UTF-8 byte order mark; every saved settings file starts with it.
const std::string kBom = "\xEF\xBB\xBF";

using testsupport::readFile;
using testsupport::writeFile;

// Returns the permission bits, or 0 when stat fails, so a missing file also fails a 0600 check.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Expected file content: the BOM, then every line ending in CRLF, the last one included.
std::string fileText(const std::vector<std::string>& lines) {
    std::string out = kBom;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// A section that appends fixed lines, as the device and rider lists do.
class LinesSection : public TConfigFileSection {
public:
    explicit LinesSection(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // Appends its lines after what the list has written so far and records the decimal separator
    // it received, so tests can see which format settings saveAs passes on to sections.
    void save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) override {
        seenDecimal = myFormatSettings.decimalSeparator;
        myFile.insert(myFile.end(), lines_.begin(), lines_.end());
    }
    std::string seenDecimal;

private:
    std::vector<std::string> lines_;
};

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and test name make the folder unique to this test run. remove_all first
        // clears whatever an earlier run left under the same name.
        dir_ = fs::temp_directory_path() / ("pdz_config_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Copies a fixture into the test folder under a new name and returns its full path.
    std::string copyFixture(const std::string& fixture, const std::string& name) {
        fs::copy_file(kData + fixture, dir_ / name);
        return path(name);
    }
    // Sorted, so the result can be compared with literal lists whatever order the directory
    // yields.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    // The file format settings, whose decimal separator is "." as the layout test checks.
    TFormatSettings fmt_ = core::fileFormatSettings();
};

std::vector<std::pair<std::string, std::string>> entriesOf(const TConfigList& list) {
    std::vector<std::pair<std::string, std::string>> out;
    // Keeps list order and duplicate keys, so comparisons cover both.
    for (const auto& e : list) out.emplace_back(e->key, e->value);
    return out;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// ---- file layout and round trips ----------------------------------------------------

TEST_F(ConfigFileTest, WritesTheFileLayoutByteForByte) {
    TConfigList list;
    list.storeStringValue("Language", "EN");
    list.storeIntValue("TimerInterval", -250);
    list.storeBooleanValue("PhoneMode", true);
    list.storeFloatValue("ScreenScale", 1.25);
    LinesSection devices({"  <PedalzonDeviceList>", "  </PedalzonDeviceList>"});
    LinesSection riders({"  <PedalzonRiderList>", "  </PedalzonRiderList>"});
    // Sections are written after the config block, in the order passed.
    list.saveAs(path("Pedalzon.pzcc"), &devices, &riders, fmt_);

    EXPECT_EQ(readFile(path("Pedalzon.pzcc")),
              fileText({"<?xml version=\"1.0\" ?>", "<Pedalzon>", "  <PedalzonConfig>",
                        "    <ConfigEntry key=\"Language\" value=\"EN\"/>",
                        "    <ConfigEntry key=\"TimerInterval\" value=\"-250\"/>",
                        "    <ConfigEntry key=\"PhoneMode\" value=\"true\"/>",
                        "    <ConfigEntry key=\"ScreenScale\" value=\"1.25\"/>", "  </PedalzonConfig>",
                        "  <PedalzonDeviceList>", "  </PedalzonDeviceList>", "  <PedalzonRiderList>",
                        "  </PedalzonRiderList>", "</Pedalzon>"}));
    EXPECT_EQ(devices.seenDecimal, ".");
    EXPECT_EQ(riders.seenDecimal, ".");

    // Without sections, and an empty list.
    TConfigList empty;
    // With null sections, nothing but the config block is written; an empty list still writes its
    // opening and closing elements.
    empty.saveAs(path("Pedalzon.cfg"), nullptr, nullptr, fmt_);
    EXPECT_EQ(readFile(path("Pedalzon.cfg")),
              fileText({"<?xml version=\"1.0\" ?>", "<Pedalzon>", "  <PedalzonConfig>", "  </PedalzonConfig>",
                        "</Pedalzon>"}));
}

TEST_F(ConfigFileTest, ReadThenSaveGivesTheSameBytes) {
    // The fixture has values with umlauts, XML special characters, CRLF and a tab. Saving them
    // must reproduce the original bytes, so reading and writing escape them the same way.
    const std::string original = readFile(kData + "settings.pdzc");
    TConfigList list;
    list.read(kData + "settings.pdzc");
    EXPECT_EQ(list.getStringValue("RiderName", ""), "Größe & <Co> \"fast\"");
    EXPECT_EQ(list.getStringValue("MailFooter", ""), "line1\r\nline2\ttabbed");
    list.saveAs(path("first.pdzc"), nullptr, nullptr, fmt_);
    EXPECT_EQ(readFile(path("first.pdzc")), original);

    // The second round reads the written file, which shows the output is stable and not just equal
    // to the fixture.
    TConfigList again;
    again.read(path("first.pdzc"));
    again.saveAs(path("second.pdzc"), nullptr, nullptr, fmt_);
    EXPECT_EQ(readFile(path("second.pdzc")), original);
    EXPECT_EQ(entriesOf(again), entriesOf(list));
}

TEST_F(ConfigFileTest, AnyValueSurvivesWriteReadWrite) {
    // The values cover empty and blank text, XML special characters, text that already looks like
    // an escape, multibyte UTF-8, line breaks, control characters, backslashes, and the '|' and
    // '=' of profile lines.
    const std::vector<std::string> values = {
        "plain",
        "",
        "   ",
        "a\"b",
        "a&b",
        "&#38;",
        "&amp;",
        "<ConfigEntry key=\"x\" value=\"y\"/>",
        "it's `quoted`",
        "Größe ÄÖÜ àáâ èéê ·´²³",
        "Ω € 日本 😀",
        "two\r\nlines\nand\ttab",
        std::string("ctl\x01\x1f", 5),
        "C:\\Users\\x\\{appPath}\\",
        "100%|key=value|",
    };
    TConfigList list;
    // getEntry(..., true) creates the entry. Assigning value directly bypasses the store
    // functions, so the raw text goes into the file.
    for (size_t i = 0; i < values.size(); ++i)
        list.getEntry("k" + std::to_string(i), true)->value = values[i];
    // The key itself carries a quote, an ampersand and angle brackets, so keys are escaped as
    // well.
    list.getEntry("key with \"quote\" & <tag>", true)->value = "v";
    list.saveAs(path("a.pdzc"), nullptr, nullptr, fmt_);

    TConfigList back;
    back.read(path("a.pdzc"));
    EXPECT_EQ(entriesOf(back), entriesOf(list));
    back.saveAs(path("b.pdzc"), nullptr, nullptr, fmt_);
    // The second save must match the first byte for byte.
    EXPECT_EQ(readFile(path("b.pdzc")), readFile(path("a.pdzc")));
}

TEST_F(ConfigFileTest, EscapedAndPlainStringsAreStoredAlike) {
    TConfigList list;
    list.storeStringValue("plain", "a&b");
    // The store function decodes both the numeric and the named entity, so all three keys hold
    // "a&b". On saving, '&' is always written as "&#38;".
    list.storeStringValue("escaped", "a&#38;b");
    list.storeStringValue("named", "a&amp;b");
    for (const char* key : {"plain", "escaped", "named"})
        EXPECT_EQ(list.getStringValue(key, ""), "a&b") << key;
    list.saveAs(path("s.pdzc"), nullptr, nullptr, fmt_);
    const std::string text = readFile(path("s.pdzc"));
    EXPECT_NE(text.find("<ConfigEntry key=\"plain\" value=\"a&#38;b\"/>"), std::string::npos);
    EXPECT_NE(text.find("<ConfigEntry key=\"escaped\" value=\"a&#38;b\"/>"), std::string::npos);
    EXPECT_NE(text.find("<ConfigEntry key=\"named\" value=\"a&#38;b\"/>"), std::string::npos);
}

TEST_F(ConfigFileTest, SaveKeepsPreviousFileAsBackupWithPrivateModes) {
    const std::string file = path("Pedalzon.pdzc");
    TConfigList list;
    list.storeIntValue("Version", 1);
    list.saveAs(file, nullptr, nullptr, fmt_);
    // A save over a missing file creates no backup.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"Pedalzon.pdzc"});  // no ".bak" for a new file
    const std::string first = readFile(file);

    list.storeIntValue("Version", 2);
    list.saveAs(file, nullptr, nullptr, fmt_);
    // The previous content moves to .bak exactly, and the new file has the new value.
    EXPECT_EQ(readFile(file + ".bak"), first);
    EXPECT_NE(readFile(file).find("value=\"2\""), std::string::npos);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"Pedalzon.pdzc", "Pedalzon.pdzc.bak"}));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file + ".bak"), 0600u);

    // A file that was readable by others before becomes private on the next save.
    fs::permissions(file, fs::perms(0644));
    list.saveAs(file, nullptr, nullptr, fmt_);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file + ".bak"), 0600u);
}

TEST_F(ConfigFileTest, SaveIntoMissingFolderRaises) {
    TConfigList list;
    list.storeIntValue("a", 1);
    // The missing folder is not created; the save raises instead.
    EXPECT_THROW(list.saveAs(path("missing/Pedalzon.pdzc"), nullptr, nullptr, fmt_), EConfigFileError);
}

TEST_F(ConfigFileTest, SaveWritesOnlyOverASettingsFile) {
    struct Case {
        const char* name;
        std::string before;  // the file's content before the save
        bool written;
    };
    // Activity, course, foreign workout, and Pedalzon workout or ride documents must not be
    // overwritten. Settings files, a root in other letter case, a file with device and rider
    // lists, a damaged settings file and an empty file are overwritten.
    const Case cases[] = {
        {"activity",
         "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities/></TrainingCenterDatabase>\n", false},
        {"course", "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>",
         false},
        {"workout of another program", "<workout_file><name>x</name><workout/></workout_file>", false},
        {"workout file",
         "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n  </PedalzonExercise>\n</Pedalzon>",
         false},
        {"ride file", "<Pedalzon><PedalzonTraining><riderID>1</riderID></PedalzonTraining></Pedalzon>",
         false},
        {"settings file", readFile(kData + "settings.pdzc"), true},
        {"root in other letter case", "<pedalzon><PedalzonConfig/></pedalzon>", true},
        {"riders and devices",
         "<Pedalzon><PedalzonConfig/><PedalzonDeviceList/><PedalzonRiderList/></Pedalzon>", true},
        // Too damaged to load: the save repairs it, as the backup rules expect.
        {"damaged settings file", readFile(kData + "damaged.pdzc"), true},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in an empty folder so that a .bak from an earlier case cannot
        // interfere.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string file = path("target.xml");
        writeFile(file, c.before);
        TConfigList list;
        list.storeStringValue("Language", "EN");
        if (c.written) {
            ASSERT_NO_THROW(list.saveAs(file, nullptr, nullptr, fmt_));
            EXPECT_NE(readFile(file).find("<ConfigEntry key=\"Language\" value=\"EN\"/>"), std::string::npos);
            // Whatever was there before, even an empty file, becomes the backup unchanged.
            EXPECT_EQ(readFile(file + ".bak"), c.before);
        } else {
            try {
                list.saveAs(file, nullptr, nullptr, fmt_);
                ADD_FAILURE() << "written";
            } catch (const EConfigFileError& e) {
                // The error message names the refused file.
                EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            }
            EXPECT_EQ(readFile(file), c.before);
            // A refused save leaves no backup or other file beside the target.
            EXPECT_EQ(filesInDir(), std::vector<std::string>{"target.xml"});
        }
    }
}

// ---- damaged files ----------------------------------------------------------------------

TEST_F(ConfigFileTest, DamagedFileIsReplacedByItsBackup) {
    const std::string file = copyFixture("damaged.pdzc", "Pedalzon.pdzc");
    copyFixture("damaged.pdzc.bak", "Pedalzon.pdzc.bak");
    const std::string damaged = readFile(file);

    TConfigList list;
    TConfigList::Repair repair;
    // Reading with a Repair record allows the damaged file to be replaced.
    ASSERT_NO_THROW(list.read(file, &repair));
    EXPECT_TRUE(repair.restoredFromBackup);
    EXPECT_EQ(repair.damaged, file);
    // The damaged content is kept as ".crash", and the backup content is loaded and written in its
    // place.
    EXPECT_EQ(repair.keptAs, file + ".crash");
    EXPECT_EQ(list.getStringValue("Language", ""), "DE");
    EXPECT_EQ(list.getIntValue("TimerInterval", 0), 250);
    // The 9 entries are those of the backup fixture.
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(readFile(file + ".crash"), damaged);
    // Both the file and its .bak now hold the backup's content.
    EXPECT_EQ(readFile(file), readFile(kData + "damaged.pdzc.bak"));
    EXPECT_EQ(readFile(file + ".bak"), readFile(kData + "damaged.pdzc.bak"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file + ".crash"), 0600u);
    EXPECT_EQ(filesInDir(),
              (std::vector<std::string>{"Pedalzon.pdzc", "Pedalzon.pdzc.bak", "Pedalzon.pdzc.crash"}));
}

TEST_F(ConfigFileTest, MissingFileWithBackupIsRestored) {
    const std::string file = path("Pedalzon.pdzc");
    copyFixture("damaged.pdzc.bak", "Pedalzon.pdzc.bak");
    TConfigList list;
    TConfigList::Repair repair;
    ASSERT_NO_THROW(list.read(file, &repair));
    EXPECT_EQ(list.getStringValue("Language", ""), "DE");
    // A missing file is restored from its backup, and no .crash copy is made.
    EXPECT_EQ(readFile(file), readFile(kData + "damaged.pdzc.bak"));
    EXPECT_FALSE(fs::exists(file + ".crash"));
    // Nothing was damaged: nothing to tell.
    EXPECT_TRUE(repair.damaged.empty());
    EXPECT_TRUE(repair.keptAs.empty());
}

// A damaged file without a usable backup is moved aside under a name no save
// writes, and so is a damaged backup; the list stays as it was.
TEST_F(ConfigFileTest, UnloadableFileWithoutUsableBackupIsKeptAside) {
    struct Case {
        const char* name;
        std::string file;    // content of the settings file
        const char* backup;  // content of ".bak", nullptr: none
        bool otherKind;      // well-formed, of another kind: read as no entries without repairing
    };
    const Case cases[] = {
        {"truncated, no backup", readFile(kData + "damaged.pdzc"), nullptr, false},
        {"empty, no backup", "", nullptr, false},
        {"not xml, no backup", "Language=DE\r\n", nullptr, false},
        {"truncated, broken backup", readFile(kData + "damaged.pdzc"), "<Pedalzon><PedalzonConfig>", false},
        {"empty, empty backup", "", "", false},
        {"another root, no backup", "<gpx><trk/></gpx>", nullptr, true},
        {"a workout, broken backup", "<Pedalzon><PedalzonExercise/></Pedalzon>", "<Pedalzon>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string file = path("Pedalzon.pdzc");
        writeFile(file, c.file);
        // No backup is written when backup is nullptr; "" writes an empty backup file.
        if (c.backup) writeFile(file + ".bak", c.backup);

        TConfigList list;
        list.storeStringValue("kept", "yes");
        // Read without repairing (a tool pointed at a file): the files stay as they are.
        if (c.otherKind) {
            // A well-formed file of another kind reads as no entries without an error; the other
            // cases raise. Either way the entry stored before stays.
            EXPECT_NO_THROW(list.read(file));
        } else {
            EXPECT_THROW(list.read(file), EConfigFileError);
        }
        EXPECT_EQ(entriesOf(list), (Entries{{"kept", "yes"}}));
        EXPECT_EQ(readFile(file), c.file);
        if (c.backup) {
            EXPECT_EQ(readFile(file + ".bak"), c.backup);
        }
        EXPECT_FALSE(fs::exists(file + ".crash"));

        TConfigList::Repair repair;
        // With nothing usable to restore, the read with repair still raises, but it moves the file
        // to .crash and a backup to .bak.crash, so the settings file no longer exists.
        EXPECT_THROW(list.read(file, &repair), EConfigFileError);
        EXPECT_EQ(entriesOf(list), (Entries{{"kept", "yes"}}));
        EXPECT_EQ(repair.damaged, file);
        EXPECT_FALSE(repair.restoredFromBackup);
        EXPECT_EQ(repair.keptAs, file + ".crash");
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readFile(file + ".crash"), c.file);
        if (c.backup) {
            EXPECT_EQ(repair.backupKeptAs, file + ".bak.crash");
            EXPECT_FALSE(fs::exists(file + ".bak"));
            EXPECT_EQ(readFile(file + ".bak.crash"), c.backup);
        } else {
            EXPECT_TRUE(repair.backupKeptAs.empty());
        }

        // Saves afterwards write a new file and never touch what was kept.
        TConfigList fresh;
        fresh.storeStringValue("Language", "EN");
        // Two saves: the second one turns the first into .bak, while the .crash copy stays
        // untouched.
        fresh.saveAs(file, nullptr, nullptr, core::fileFormatSettings());
        fresh.saveAs(file, nullptr, nullptr, core::fileFormatSettings());
        EXPECT_EQ(readFile(file + ".crash"), c.file);
        TConfigList again;
        // The freshly written file loads again.
        ASSERT_NO_THROW(again.read(file));
        EXPECT_EQ(again.getStringValue("Language", ""), "EN");
    }
}

// A well-formed document of another kind counts as damaged: its good backup
// is restored, and it is kept beside it.
TEST_F(ConfigFileTest, DocumentOfAnotherKindIsReplacedByItsBackup) {
    // A training-center document and a Pedalzon ride document are both treated as damaged settings
    // files.
    for (const std::string& other : {std::string("<TrainingCenterDatabase/>"),
                                     std::string("<Pedalzon><PedalzonTraining/></Pedalzon>")}) {
        SCOPED_TRACE(other);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string file = path("Pedalzon.pzcc");
        writeFile(file, other);
        copyFixture("damaged.pdzc.bak", "Pedalzon.pzcc.bak");
        TConfigList list;
        TConfigList::Repair repair;
        ASSERT_NO_THROW(list.read(file, &repair));
        EXPECT_EQ(list.getStringValue("Language", ""), "DE");
        EXPECT_TRUE(repair.restoredFromBackup);
        EXPECT_EQ(repair.keptAs, file + ".crash");
        EXPECT_EQ(readFile(file + ".crash"), other);
        EXPECT_EQ(readFile(file), readFile(kData + "damaged.pdzc.bak"));
    }
}

// Each damaged copy gets a name of its own: an older one is never overwritten.
TEST_F(ConfigFileTest, KeptCopiesAreNumbered) {
    const std::string file = path("Pedalzon.pdzc");
    // Each round writes a different damaged file with no backup, so every read raises and keeps a
    // copy.
    for (int round = 1; round <= 3; ++round) {
        writeFile(file, "damaged " + std::to_string(round));
        TConfigList list;
        TConfigList::Repair repair;
        EXPECT_THROW(list.read(file, &repair), EConfigFileError);
        // Numbering starts at 2 for the second copy: round 1 gives ".crash" and round 3 gives
        // ".crash3".
        EXPECT_EQ(repair.keptAs, file + (round == 1 ? std::string(".crash") : ".crash" + std::to_string(round)));
    }
    EXPECT_EQ(readFile(file + ".crash"), "damaged 1");
    EXPECT_EQ(readFile(file + ".crash2"), "damaged 2");
    EXPECT_EQ(readFile(file + ".crash3"), "damaged 3");
}

TEST_F(ConfigFileTest, MissingFileRaises) {
    TConfigList list;
    // A missing file with no backup raises and leaves the list unchanged.
    EXPECT_THROW(list.read(path("none.pdzc")), EConfigFileError);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ConfigFileTest, ReadsEverySectionAndAppends) {
    TConfigList list;
    list.storeStringValue("before", "0");
    // The fixture has two config sections. Their entries are appended after the existing one in
    // file order, duplicates kept, and an entry without a value reads as "".
    list.read(kData + "two-sections.xml");
    EXPECT_EQ(entriesOf(list),
              (Entries{{"before", "0"}, {"a", "1"}, {"b", "2"}, {"a", "3"}, {"noValue", ""}}));
    EXPECT_EQ(list.getIntValue("a", 0), 1);  // the first one wins
}

// ---- entries ------------------------------------------------------------------------------

TEST(ConfigListTest, OrderOfInsertionAndFirstMatch) {
    TConfigList list;
    list.storeIntValue("a", 1);
    list.storeIntValue("b", 2);
    // Storing to an existing key overwrites it in place.
    list.storeIntValue("a", 3);  // keeps its place
    list.storeIntValue("c", 4);  // goes to the end
    EXPECT_EQ(entriesOf(list), (Entries{{"a", "3"}, {"b", "2"}, {"c", "4"}}));

    // readFromString appends its entries after the existing ones, so the earlier "b" is still the
    // one found.
    list.readFromString("b=20|b=21");
    EXPECT_EQ(list.getIntValue("b", 0), 2);
    list.storeIntValue("b", 5);  // the setter changes the first
    EXPECT_EQ(entriesOf(list), (Entries{{"a", "3"}, {"b", "5"}, {"c", "4"}, {"b", "20"}, {"b", "20"}}));
    list.deleteValue("b");  // only the first goes; the next becomes visible
    EXPECT_EQ(list.getIntValue("b", 0), 20);
    EXPECT_EQ(list.count(), 4);
    list.deleteValue("missing");
    EXPECT_EQ(list.count(), 4);

    EXPECT_EQ(list.getEntry("A"), nullptr);  // keys are case-sensitive
    EXPECT_EQ(list.getEntry("a")->value, "3");
    // A created entry is appended at the end with an empty value.
    TConfigEntry* created = list.getEntry("new", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->value, "");
    EXPECT_EQ(list.items(list.count() - 1), created);

    // After clear, every getter returns its default.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getEntry("a"), nullptr);
    EXPECT_EQ(list.getIntValue("a", -7), -7);
}

TEST(ConfigListTest, IntegerGetters) {
    struct Case {
        const char* value;
        bool raises;
        std::int32_t expected;
    };
    // Leading spaces are accepted but trailing ones are not; "$" and "0x" mark hex. 2147483648 is
    // one past the 32-bit maximum and raises. An empty value raises EConvertError; the default
    // applies only to a missing key.
    const Case cases[] = {
        {"42", false, 42},  {"-42", false, -42},     {"  7", false, 7},
        {"$1F", false, 31}, {"0x10", false, 16},     {"2147483647", false, 2147483647},
        {"", true, 0},      {"abc", true, 0},        {"12a", true, 0},
        {"1.5", true, 0},   {"2147483648", true, 0}, {"7 ", true, 0},
    };
    for (const auto& c : cases) {
        TConfigList list;
        list.getEntry("k", true)->value = c.value;
        if (c.raises) {
            EXPECT_THROW(list.getIntValue("k", 99), EConvertError) << c.value;
        } else {
            EXPECT_EQ(list.getIntValue("k", 99), c.expected) << c.value;
        }
    }
    TConfigList list;
    EXPECT_EQ(list.getIntValue("missing", 99), 99);
    EXPECT_EQ(list.getInt64Value("missing", -5), -5);
    // 12345678901 needs 64 bits: getInt64Value reads it, while getIntValue raises.
    list.getEntry("big", true)->value = "12345678901";
    EXPECT_EQ(list.getInt64Value("big", 0), 12345678901LL);
    EXPECT_THROW(list.getIntValue("big", 0), EConvertError);
    list.getEntry("bad64", true)->value = "";
    EXPECT_THROW(list.getInt64Value("bad64", 0), EConvertError);
}

TEST(ConfigListTest, FloatValuesUseEitherDecimalMark) {
    struct Case {
        const char* value;
        bool raises;
        double expected;
    };
    // Both '.' and ',' count as the decimal mark and an exponent is accepted. A second mark, an
    // empty value or text raises.
    const Case cases[] = {
        {"1.25", false, 1.25}, {"1,25", false, 1.25}, {"-0.5", false, -0.5}, {"3", false, 3.0},
        {"1E20", false, 1e20}, {"", true, 0},         {"x", true, 0},        {"1.2.3", true, 0},
    };
    for (const auto& c : cases) {
        TConfigList list;
        list.getEntry("f", true)->value = c.value;
        if (c.raises) {
            EXPECT_THROW(list.getFloatValue("f", 9), EConvertError) << c.value;
        } else {
            EXPECT_DOUBLE_EQ(list.getFloatValue("f", 9), c.expected) << c.value;
        }
    }
    struct Stored {
        double value;
        const char* text;
    };
    // Stored values use '.' and the shortest form, so -2.0 is written "-2".
    const Stored stored[] = {{1.5, "1.5"}, {-2.0, "-2"}, {0.1, "0.1"}, {123456.789, "123456.789"}};
    for (const auto& s : stored) {
        TConfigList list;
        list.storeFloatValue("f", s.value);
        EXPECT_EQ(list.getEntry("f")->value, s.text);
        EXPECT_DOUBLE_EQ(list.getFloatValue("f", 0), s.value);
    }
    TConfigList list;
    EXPECT_EQ(list.getFloatValue("missing", 2.5), 2.5);
}

TEST(ConfigListTest, BooleanValues) {
    struct Case {
        const char* value;
        bool expected;
    };
    // Only "1" and "true" in any letter case read as true. Every other value, including one with a
    // leading space, reads as false whatever the default. The default applies only to a missing
    // key.
    const Case cases[] = {{"1", true},  {"true", true}, {"TRUE", true},   {"True", true},   {"yes", false},
                          {"0", false}, {"", false},    {"false", false}, {" true", false}, {"2", false}};
    for (const auto& c : cases) {
        for (bool def : {false, true}) {
            TConfigList list;
            list.getEntry("b", true)->value = c.value;
            EXPECT_EQ(list.getBooleanValue("b", def), c.expected) << c.value << " default " << def;
        }
    }
    TConfigList list;
    EXPECT_TRUE(list.getBooleanValue("missing", true));
    EXPECT_FALSE(list.getBooleanValue("missing", false));
    list.storeBooleanValue("x", true);
    EXPECT_EQ(list.getEntry("x")->value, "true");
    list.storeBooleanValue("x", false);
    EXPECT_EQ(list.getEntry("x")->value, "false");
}

TEST(ConfigListTest, StringValues) {
    struct Case {
        const char* value;
        bool allowEmpty;
        std::string expected;
    };
    // With allowEmpty false, an empty value or one of only spaces, tabs or line breaks gives the
    // default. Spaces around other text are kept.
    const Case cases[] = {
        {"text", false, "text"},  {"  text ", false, "  text "},
        {"   ", false, "def"},    {"   ", true, "   "},
        {"", false, "def"},       {"", true, ""},
        {"\t\r\n", false, "def"}, {"a&b", false, "a&b"},
    };
    for (const auto& c : cases) {
        TConfigList list;
        list.getEntry("s", true)->value = c.value;
        EXPECT_EQ(list.getStringValue("s", "def", c.allowEmpty), c.expected) << "[" << c.value << "]";
    }
    TConfigList list;
    EXPECT_EQ(list.getStringValue("missing", "def", true), "def");
}

TEST(ConfigListTest, DateValues) {
    const TFormatSettings fmt = core::fileFormatSettings();
    TConfigList list;
    // An empty value reads as 0.0 rather than the default; only a missing key gives the default.
    list.getEntry("empty", true)->value = "";
    // Dates are read as "yyyy-mm-dd", with an optional time to milliseconds, and trailing
    // characters after a date make it raise.
    list.getEntry("date", true)->value = "2024-05-01";
    list.getEntry("stamp", true)->value = "2024-05-01 06:30:00.250";
    list.getEntry("bad", true)->value = "01.05.2024x";

    EXPECT_EQ(list.getDateValue("missing", 123.0, fmt), 123.0);
    EXPECT_EQ(list.getDateValue("empty", 123.0, fmt), 0.0);
    EXPECT_EQ(list.getDatetimeValue("empty", 123.0, fmt), 0.0);
    EXPECT_EQ(list.getDateValue("date", 0, fmt), core::encodeDate(2024, 5, 1));
    EXPECT_NEAR(list.getDatetimeValue("stamp", 0, fmt), core::encodeDateTime(2024, 5, 1, 6, 30, 0, 250),
                1e-9);
    EXPECT_THROW(list.getDateValue("bad", 0, fmt), EConvertError);
    EXPECT_THROW(list.getDatetimeValue("bad", 0, fmt), EConvertError);
}

// ---- profile lines ----------------------------------------------------------------------

TEST(ConfigListTest, ReadFromString) {
    struct Case {
        std::string line;
        Entries expected;
    };
    // The line splits at '|', then at the first '='. Spaces in keys and values are kept, and a
    // trailing '|' adds an empty entry. Entities other than the escaped bar stay as written.
    const Case cases[] = {
        {"ftp>250|weight=70|Weight=80", {{"ftp>250", ""}, {"weight", "70"}, {"Weight", "70"}}},
        {"a=1|", {{"a", "1"}, {"", ""}}},
        {"", {}},
        {"|", {{"", ""}, {"", ""}}},
        {"name=x=y| spaced = v ", {{"name", "x=y"}, {" spaced ", " v "}}},
        {"a|a=5", {{"a", "5"}, {"a", "5"}}},
        {"t=a&#38;b", {{"t", "a&#38;b"}}},
    };
    for (const auto& c : cases) {
        TConfigList list;
        list.readFromString(c.line);
        EXPECT_EQ(entriesOf(list), c.expected) << c.line;
    }
}

TEST(ConfigListTest, IntegerFromKeyPrefix) {
    TConfigList list;
    // getIntValueX takes the first key that starts with the prefix and parses the rest of that
    // key. Anything but digits there, or nothing at all, gives the default.
    list.readFromString("ftp>250|weight>|height>1a|maxBPM=180|zone>12|zone>13");
    struct Case {
        const char* prefix;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"ftp>", 250},   {"height>", -1},  // not digits only
        {"weight>", -1},                   // nothing after the prefix
        {"speed>", -1},                    // no such key
        {"zone>", 12},                     // the first entry only
        {"maxBPM", -1},                    // "=" is not part of the key
    };
    for (const auto& c : cases) EXPECT_EQ(list.getIntValueX(c.prefix, -1), c.expected) << c.prefix;

    TConfigList first;
    first.readFromString("x>a|x>5");  // only the first entry with the prefix is looked at
    EXPECT_EQ(first.getIntValueX("x>", -1), -1);
}

TEST(ConfigListTest, LargeListKeepsFirstMatchAfterDeletes) {
    TConfigList list;
    // 2000 stores over 500 keys overwrite in place, so the count is 500 and key499 holds i = 1999.
    // Each of the 100 dup keys is then appended 20 times: dup7 first comes from i = 7 and next
    // from i = 107. The count is 500 + 2000 − 1 = 2499.
    for (int i = 0; i < 2000; ++i) list.storeIntValue("key" + std::to_string(i % 500), i);
    for (int i = 0; i < 2000; ++i) list.getEntry("key" + std::to_string(i % 500), false);
    EXPECT_EQ(list.count(), 500);
    for (int i = 0; i < 2000; ++i)
        list.readFromString("dup" + std::to_string(i % 100) + "=" + std::to_string(i));
    EXPECT_EQ(list.getIntValue("dup7", -1), 7);
    list.deleteValue("dup7");
    EXPECT_EQ(list.getIntValue("dup7", -1), 107);
    EXPECT_EQ(list.getIntValue("key499", -1), 1999);
    EXPECT_EQ(list.count(), 2499);
}

}  // namespace

TEST(ConfigListTest, ProfileLineValuesDecodeTheEscapedBar) {
    TConfigList list;
    // "&#124;" is decoded to '|' so that a profile value can hold the separator.
    list.readFromString("name=A&#124;B&#124;|fav=x&amp;y|ftp=250");
    EXPECT_EQ(list.getStringValue("name", ""), "A|B|");
    EXPECT_EQ(list.getStringValue("fav", ""), "x&amp;y");  // nothing else is decoded
    EXPECT_EQ(list.getIntValue("ftp", 0), 250);
}
