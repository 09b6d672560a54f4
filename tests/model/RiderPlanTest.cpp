/*
 * Tests for TRiderPlan: how its done list merges and removes entries, how it writes and reads its
 * XML plan file, and how it builds and checks plan file names. Each test builds a plan in memory,
 * often inside a TempFolder, and calls the plan's methods directly. It then compares fields, exact
 * file bytes or captured log text. core::FakeClock pins the times that addDoneExercise and
 * createNewRiderPlan stamp, and LogCapture gathers the messages that failed reads, failed writes
 * and refused ids must produce.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "model/RiderPlan.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder with an empty "data" folder in it.
class TempFolder : public testsupport::TempDir {
public:
    // The data subfolder is created up front so writes into data() succeed. A write into a folder
    // below it that does not exist must still fail.
    TempFolder() : TempDir("riderplan") { fs::create_directories(file("data")); }
    std::string root() const { return dir(); }
    // Callers append file names straight onto this path, so it has to end in a slash; root() is
    // one level up and is where a name that climbs out with ".." lands.
    std::string data() const { return dir() + "data/"; }
};

using testsupport::LogCapture;

// A plain value copy of one done entry, so whole lists can be compared field by field; doneAt is a
// TDateTime compared as a double.
struct Entry {
    std::string code;
    std::string filename;
    int planDuration;
    int doneDuration;
    TDateTime doneAt;
};

// Keeps doneList order, because the tests check entries by position as well as by content.
std::vector<Entry> entriesOf(const TRiderPlan& plan) {
    std::vector<Entry> out;
    for (const TRiderPlanDoneEntry* e : plan.doneList)
        out.push_back({e->exerciseCode, e->exerciseFilename, e->planDuration, e->doneDuration, e->doneAt});
    return out;
}

void expectEntries(const TRiderPlan& plan, const std::vector<Entry>& expected) {
    std::vector<Entry> got = entriesOf(plan);
    // ASSERT stops the test on a size mismatch before the loop could index past the shorter
    // vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].filename, expected[i].filename);
        EXPECT_EQ(got[i].planDuration, expected[i].planDuration);
        EXPECT_EQ(got[i].doneDuration, expected[i].doneDuration);
        EXPECT_DOUBLE_EQ(got[i].doneAt, expected[i].doneAt);
    }
}

std::string readBytes(const std::string& path) {
    // Binary mode keeps the CRLF line endings exactly as written, so the byte comparison sees
    // them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // Writes the bytes as given, with no added newline, so malformed or truncated XML reaches
    // readXML unchanged.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace

// ---- Done list ------------------------------------------------------------------------------

TEST(RiderPlanDoneList, AddMatchesByCodeOrByFileName) {
    struct Case {
        const char* name;
        std::vector<Entry> adds;
        std::vector<Entry> expected;
    };
    // Matching rule: a non-empty code matches only an entry with the same code, while an empty
    // code matches by file name. In the last case ("",A) is appended, then ("x9",A) is appended
    // because x9 is a new code. The third add, ("",A) again, overwrites entry 0 in place, so the
    // result is [values 3, x9].
    const Case cases[] = {
        {"different codes append",
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"b2", "B.pdzx", 20, 21, 2.0}},
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"b2", "B.pdzx", 20, 21, 2.0}}},
        {"same code twice keeps one entry with the second values",
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"a1", "Other.pdzx", 30, 31, 3.0}},
         {{"a1", "Other.pdzx", 30, 31, 3.0}}},
        {"a code does not match by file name",
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"b2", "A.pdzx", 20, 21, 2.0}},
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"b2", "A.pdzx", 20, 21, 2.0}}},
        {"empty code matches the same file name whatever its code",
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"", "A.pdzx", 0, 0, 0.0}},
         {{"", "A.pdzx", 0, 0, 0.0}}},
        {"empty code with another file name appends",
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"", "B.pdzx", 0, 0, 0.0}},
         {{"a1", "A.pdzx", 10, 11, 1.0}, {"", "B.pdzx", 0, 0, 0.0}}},
        {"the first of two matching entries is overwritten",
         {{"", "A.pdzx", 1, 1, 1.0}, {"x9", "A.pdzx", 2, 2, 2.0}, {"", "A.pdzx", 3, 3, 3.0}},
         {{"", "A.pdzx", 3, 3, 3.0}, {"x9", "A.pdzx", 2, 2, 2.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::FakeClock clock(45000.25);
        TRiderPlan plan;
        for (const Entry& e : c.adds) {
            // Sets the clock before each add. The check below then shows that every add stamps
            // lastUpdate from the clock: in the last case the final doneAt is 3.0, so lastUpdate
            // must be 103.0.
            clock.set(e.doneAt + 100.0);
            plan.addDoneExercise(e.code, e.filename, e.planDuration, e.doneDuration, e.doneAt);
        }
        expectEntries(plan, c.expected);
        EXPECT_DOUBLE_EQ(plan.lastUpdate, c.adds.back().doneAt + 100.0);
    }
}

TEST(RiderPlanDoneList, RemoveTakesTheLastEntryWithTheCode) {
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::string> expectedFiles;
    };
    // The list is [a1/A1, b2/B, a1/A2, ""/C]. Removing "a1" drops A2 at index 2, the later match.
    // An empty code removes nothing even though C has an empty code.
    const Case cases[] = {
        {"code in two entries removes the later", "a1", {"A1.pdzx", "B.pdzx", "C.pdzx"}},
        {"single entry", "b2", {"A1.pdzx", "A2.pdzx", "C.pdzx"}},
        {"empty code removes nothing", "", {"A1.pdzx", "B.pdzx", "A2.pdzx", "C.pdzx"}},
        {"unknown code removes nothing", "zz", {"A1.pdzx", "B.pdzx", "A2.pdzx", "C.pdzx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRiderPlan plan;
        // Built directly: adding would merge the two "a1" entries.
        auto add = [&plan](const char* code, const char* file) {
            auto* e = new TRiderPlanDoneEntry();
            e->exerciseCode = code;
            e->exerciseFilename = file;
            plan.doneList.add(e);
        };
        add("a1", "A1.pdzx");
        add("b2", "B.pdzx");
        add("a1", "A2.pdzx");
        add("", "C.pdzx");
        plan.lastUpdate = 7.0;
        plan.removeDoneExercise(c.code);
        std::vector<std::string> files;
        for (const TRiderPlanDoneEntry* e : plan.doneList) files.push_back(e->exerciseFilename);
        EXPECT_EQ(files, c.expectedFiles);
        // Removal does not touch lastUpdate, unlike addDoneExercise.
        EXPECT_DOUBLE_EQ(plan.lastUpdate, 7.0);
    }
}

TEST(RiderPlan, CreateNewPlanSetsRiderPlanAndActivationOnly) {
    // activatedAt must come from this clock value. lastUpdate and the existing done entry must
    // survive createNewRiderPlan unchanged.
    core::FakeClock clock(45123.5);
    TRiderPlan plan;
    plan.addDoneExercise("a1", "A.pdzx", 1, 2, 3.0);
    plan.lastUpdate = 9.0;
    plan.createNewRiderPlan("{RIDER}", "Base");
    EXPECT_EQ(plan.riderID, "{RIDER}");
    EXPECT_EQ(plan.plan, "Base");
    EXPECT_DOUBLE_EQ(plan.activatedAt, 45123.5);
    EXPECT_DOUBLE_EQ(plan.lastUpdate, 9.0);
    EXPECT_EQ(plan.doneList.count(), 1);
}

// ---- File ------------------------------------------------------------------------------------

TEST(RiderPlanFile, WritesTheDocumentedLines) {
    TempFolder folder;
    const std::string file = folder.data() + "RiderPlan_{R}.pzrp";
    TRiderPlan plan;
    plan.riderID = "{R}";
    plan.plan = "Base & Build";
    plan.activatedAt = core::encodeDateTime(2024, 3, 5, 6, 7, 8, 9);
    plan.lastUpdate = core::encodeDateTime(2024, 3, 6, 18, 0, 0, 500);
    // Without a FakeClock each add stamps lastUpdate with the real time, so it is reset after
    // every add to keep the written file deterministic.
    plan.addDoneExercise("ab12", "GPX\\Climb.pdzx", 3600, 3500, core::encodeDateTime(2024, 3, 6, 7, 0, 0, 0));
    plan.lastUpdate = core::encodeDateTime(2024, 3, 6, 18, 0, 0, 500);
    plan.addDoneExercise("cd34", "", 0, 0, 0);
    plan.lastUpdate = core::encodeDateTime(2024, 3, 6, 18, 0, 0, 500);
    plan.writeXML(file, core::fileFormatSettings());

    // Pins the exact format: a leading byte sequence before the declaration, CRLF endings,
    // two-space indentation, '&' as a numeric character reference, milliseconds with three digits,
    // and the fixed field order code, filename, doneAt, planDuration, doneDuration. A doneAt of 0
    // and an empty filename are still written as elements.
    const std::string expected =
        "\xEF\xBB\xBF"
        "<?xml version=\"1.0\" ?>\r\n"
        "<Pedalzon>\r\n"
        "  <PedalzonRiderPlan>\r\n"
        "    <riderId>{R}</riderId>\r\n"
        "    <plan>Base &#38; Build</plan>\r\n"
        "    <activatedAt>2024-03-05 06:07:08.009</activatedAt>\r\n"
        "    <lastUpdate>2024-03-06 18:00:00.500</lastUpdate>\r\n"
        "    <doneEntry>\r\n"
        "      <exerciseCode>ab12</exerciseCode>\r\n"
        "      <exerciseFilename>GPX\\Climb.pdzx</exerciseFilename>\r\n"
        "      <doneAt>2024-03-06 07:00:00.000</doneAt>\r\n"
        "      <planDuration>3600</planDuration>\r\n"
        "      <doneDuration>3500</doneDuration>\r\n"
        "    </doneEntry>\r\n"
        "    <doneEntry>\r\n"
        "      <exerciseCode>cd34</exerciseCode>\r\n"
        "      <exerciseFilename></exerciseFilename>\r\n"
        "      <doneAt>1899-12-30 00:00:00.000</doneAt>\r\n"
        "      <planDuration>0</planDuration>\r\n"
        "      <doneDuration>0</doneDuration>\r\n"
        "    </doneEntry>\r\n"
        "  </PedalzonRiderPlan>\r\n"
        "</Pedalzon>\r\n";
    EXPECT_EQ(readBytes(file), expected);
}

TEST(RiderPlanFile, RoundTripKeepsTextsAndDropsEntriesWithoutCode) {
    TempFolder folder;
    const std::string file = folder.data() + "RiderPlan_x.pzrp";
    TRiderPlan plan;
    plan.riderID = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    // Angle brackets, '&' and non-ASCII bytes in the plan text must come back byte for byte.
    plan.plan = "Grundlagen <Woche 1> & Übung \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";
    plan.activatedAt = core::encodeDateTime(2023, 12, 31, 23, 59, 59, 999);
    plan.addDoneExercise("ab12", "freeVideo\\A & B.pdzx", 1800, 1750,
                         core::encodeDateTime(2024, 1, 2, 3, 4, 5, 6));
    // This entry has no code. The expected list below shows it does not survive the write and
    // read, even though it was added.
    plan.addDoneExercise("", "NoCode.pdzx", 600, 600, core::encodeDateTime(2024, 1, 3, 0, 0, 0, 0));
    plan.addDoneExercise("cd34", "", 0, 0, 0);
    plan.lastUpdate = core::encodeDateTime(2024, 1, 4, 12, 0, 0, 0);
    plan.writeXML(file, core::fileFormatSettings());

    TRiderPlan read;
    read.readXML(file, core::fileFormatSettings());
    EXPECT_EQ(read.riderID, plan.riderID);
    EXPECT_EQ(read.plan, plan.plan);
    // A tolerance is used because timestamps pass through millisecond text and need not come back
    // as the identical double.
    EXPECT_NEAR(read.activatedAt, plan.activatedAt, 1e-9);
    EXPECT_NEAR(read.lastUpdate, plan.lastUpdate, 1e-9);
    std::vector<Entry> expected = {
        {"ab12", "freeVideo\\A & B.pdzx", 1800, 1750, core::encodeDateTime(2024, 1, 2, 3, 4, 5, 6)},
        {"cd34", "", 0, 0, 0.0},
    };
    std::vector<Entry> got = entriesOf(read);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].filename, expected[i].filename);
        EXPECT_EQ(got[i].planDuration, expected[i].planDuration);
        EXPECT_EQ(got[i].doneDuration, expected[i].doneDuration);
        EXPECT_NEAR(got[i].doneAt, expected[i].doneAt, 1e-9);
    }
}

TEST(RiderPlanFile, ReadAppendsToTheDoneListAndDefaultsMissingValues) {
    TempFolder folder;
    const std::string file = folder.data() + "plan.pzrp";
    // The root and plan element names are lowercase here, so readXML must match those names
    // without regard to case. Entry element names keep their usual case.
    writeBytes(file,
               "<pedalzon><pedalzonriderplan><riderId>r</riderId>"
               "<doneEntry><exerciseCode>AB</exerciseCode></doneEntry>"
               "<doneEntry><exerciseCode></exerciseCode><planDuration>5</planDuration></doneEntry>"
               "</pedalzonriderplan></pedalzon>");
    TRiderPlan plan;
    // The existing entry must stay in front: readXML appends to doneList instead of clearing it.
    plan.addDoneExercise("old", "Old.pdzx", 1, 2, 3.0);
    plan.activatedAt = 5.0;
    plan.readXML(file, core::fileFormatSettings());
    EXPECT_EQ(plan.riderID, "r");
    EXPECT_EQ(plan.plan, "");
    // Values absent from the file reset the fields to empty or 0, even though activatedAt was 5.0
    // before reading.
    EXPECT_DOUBLE_EQ(plan.activatedAt, 0.0);
    EXPECT_DOUBLE_EQ(plan.lastUpdate, 0.0);
    // The second file entry has an empty code, so it is skipped even though it carries
    // planDuration 5. The "AB" entry gets empty and zero defaults for its missing fields.
    expectEntries(plan, {{"old", "Old.pdzx", 1, 2, 3.0}, {"AB", "", 0, 0, 0.0}});
}

TEST(RiderPlanFile, UnreadableFilesLeaveThePlanAsItWas) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        bool logged;
    };
    // A missing file, broken XML and a bad date log the read message. No plan element, or two of
    // them, leave the plan unchanged without that message. In the broken-date case the valid
    // <plan>A</plan> before it is not applied either, so a read changes nothing unless the whole
    // file parses.
    const Case cases[] = {
        {"missing file", nullptr, true},
        {"not XML", "<Pedalzon><PedalzonRiderPlan>", true},
        {"no plan element", "<Pedalzon><Other/></Pedalzon>", false},
        {"two plan elements",
         "<Pedalzon><PedalzonRiderPlan><plan>A</plan></PedalzonRiderPlan>"
         "<PedalzonRiderPlan><plan>B</plan></PedalzonRiderPlan></Pedalzon>",
         false},
        {"broken date",
         "<Pedalzon><PedalzonRiderPlan><plan>A</plan><activatedAt>soon</activatedAt>"
         "<doneEntry><exerciseCode>n</exerciseCode></doneEntry></PedalzonRiderPlan></Pedalzon>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.data() + "RiderPlan_r.pzrp";
        // A null content means no file is written, which gives the missing-file case.
        if (c.content != nullptr) writeBytes(file, c.content);
        TRiderPlan plan;
        plan.riderID = "keep";
        plan.plan = "Keep";
        plan.activatedAt = 4.0;
        plan.addDoneExercise("k", "K.pdzx", 1, 1, 1.0);
        LogCapture log;
        plan.readXML(file, core::fileFormatSettings());
        EXPECT_EQ(plan.riderID, "keep");
        EXPECT_EQ(plan.plan, "Keep");
        EXPECT_DOUBLE_EQ(plan.activatedAt, 4.0);
        EXPECT_EQ(plan.doneList.count(), 1);
        const std::string logged = log.text();
        if (c.logged) {
            // The message must include the full path that was passed in.
            EXPECT_NE(logged.find("Can\xC2\xB4t read info for " + file), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged.find("Can\xC2\xB4t read info"), std::string::npos) << logged;
        }
    }
}

TEST(RiderPlanFile, WriteFailureIsLoggedAndKeepsThePlan) {
    TempFolder folder;
    // The "missing" subfolder is never created, so writeXML has to fail instead of creating
    // folders.
    const std::string file = folder.data() + "missing/RiderPlan_r.pzrp";
    TRiderPlan plan;
    plan.plan = "P";
    plan.addDoneExercise("a", "A.pdzx", 1, 1, 1.0);
    LogCapture log;
    plan.writeXML(file, core::fileFormatSettings());
    // The path is followed by a space, so extra text comes after it in the message.
    EXPECT_NE(log.text().find("Can\xC2\xB4t write file for Riderplan: " + file + " "), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(plan.plan, "P");
    EXPECT_EQ(plan.doneList.count(), 1);
}

// ---- Plan file names ---------------------------------------------------------------------------

TEST(RiderPlanFileName, HostileRiderIdsGiveNoFileName) {
    struct Case {
        const char* name;
        std::string id;
        std::string expected;  // after the folder; empty: refused
    };
    // Accepted ids give folder + "RiderPlan_" + id + ".pzrp", including an empty id and ids with
    // dots inside a name. ".", "..", any slash or backslash, and an embedded NUL give "" plus a
    // log line. The NUL cases use explicit lengths so the NUL stays in the std::string.
    const Case cases[] = {
        {"braced GUID", "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
         "RiderPlan_{0F8FAD5B-D9CB-469F-A165-70867728950E}.pzrp"},
        {"dots inside a name", "a..b", "RiderPlan_a..b.pzrp"},
        {"empty id", "", "RiderPlan_.pzrp"},
        {"parent folder", "..", ""},
        {"current folder", ".", ""},
        {"climbs out with slashes", "/../../outside", ""},
        {"climbs out with backslashes", "\\..\\..\\outside", ""},
        {"sub folder", "sub/x", ""},
        {"absolute path", "/etc/passwd", ""},
        {"NUL cuts the name", std::string("x\0/../y", 7), ""},
        {"NUL alone", std::string("ab\0", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The folder is passed with its trailing slash and is prefixed to the result unchanged.
        std::string name = TRiderPlan::riderPlanFilename("/data/", c.id);
        if (c.expected.empty()) {
            EXPECT_EQ(name, "");
            EXPECT_NE(log.text().find("Invalid rider id for Riderplan: "), std::string::npos);
        } else {
            EXPECT_EQ(name, "/data/" + c.expected);
        }
    }
}

TEST(RiderPlanFileName, NamesLeavingTheFolderAreNeitherWrittenNorRead) {
    TempFolder folder;
    // The file a hostile id would reach from the data folder.
    const std::string outside = folder.root() + "outside.pzrp";
    // These names bypass riderPlanFilename and go straight to writeXML: climbing with slashes,
    // with backslashes, a plain "../", and an embedded NUL (the explicit length 18 keeps the NUL
    // and ".pzrp" in the string). Each write must be refused and logged.
    const std::string names[] = {
        folder.data() + "RiderPlan_/../../outside.pzrp",
        folder.data() + "RiderPlan_\\..\\..\\outside.pzrp",
        folder.data() + "../outside.pzrp",
        folder.data() + std::string("RiderPlan_x\0.pzrp", 18),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TRiderPlan plan;
        plan.plan = "hostile";
        LogCapture log;
        plan.writeXML(name, core::fileFormatSettings());
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_NE(log.text().find("Can\xC2\xB4t write file for Riderplan: "), std::string::npos);
    }

    // A plan lying outside is not read through such a name.
    TRiderPlan source;
    source.plan = "outside";
    // A direct path to the same file is accepted, so the refusal depends on how the name is
    // formed, not on which file it reaches.
    source.writeXML(outside, core::fileFormatSettings());
    ASSERT_TRUE(fs::exists(outside));
    TRiderPlan plan;
    LogCapture log;
    // The file now exists one level up, yet reading it through a name containing ".." must fail,
    // log the read message and leave plan empty.
    plan.readXML(folder.data() + "../outside.pzrp", core::fileFormatSettings());
    EXPECT_EQ(plan.plan, "");
    EXPECT_NE(log.text().find("Can\xC2\xB4t read info for "), std::string::npos);
}
