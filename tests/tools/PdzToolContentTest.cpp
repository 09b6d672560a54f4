// pdztool content: the download list fixture read as the program reads it, compared with its
// golden listing; the archive and the plain list agree.

#include <gtest/gtest.h>

#include <string>

#include "core/FileUtilsPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace {

using tooltest::runTool;

// Every fixture of these tests sits below the content folder of PEDALZON_TEST_DATA.
const std::string kContent = std::string(PEDALZON_TEST_DATA) + "/content";

// The options are fixed here so that runs on the zipped list and on the plain XML differ only in
// the file read, and their outputs can be compared byte for byte.
std::vector<std::string> listArgs(const std::string& file) {
    return {"content", "list", file,         "--app",   kContent + "/app", "--data",          kContent + "/data",
            "--ext1",  kContent + "/ext1",  "--ext2", kContent + "/ext2", "--times", kContent + "/times.dwlt",
            "--sport", "Road",              "--filter-existing", "--sort"};
}

TEST(PdzToolContent, ListMatchesGolden) {
    // The exit code is checked first, and the output is printed if it fails, so a failed run is
    // not reported as a mere golden mismatch.
    const auto zipped = runTool(listArgs(kContent + "/Pedalzon.dlst.zip"));
    ASSERT_EQ(zipped.exitCode, 0) << zipped.out;
    EXPECT_EQ(zipped.out, testsupport::readFile(kContent + "/list.golden"));
    // The plain XML list, run with the same options, must print exactly what the archive printed.
    const auto plain = runTool(listArgs(kContent + "/dlst.xml"));
    EXPECT_EQ(plain.out, zipped.out);
}

TEST(PdzToolContent, ArchiveHoldsThePlainList) {
    // ASSERT_TRUE stops the test before *fromZip is read when the archive yields nothing.
    const auto fromZip = TFileUtils::readFileUTF8FromZip(kContent + "/Pedalzon.dlst.zip");
    ASSERT_TRUE(fromZip);
    EXPECT_EQ(*fromZip, TFileUtils::readFileUTF8(kContent + "/dlst.xml"));
}

TEST(PdzToolContent, FiltersAndFailures) {
    struct Case {
        std::vector<std::string> extra;
        std::string expected;  // a text the output holds
        int exitCode;
    };
    // Each extra option is appended after the listArgs defaults, so "--sport Rower" follows
    // "--sport Road", and the rower row is expected from the later value.
    const std::vector<Case> cases = {
        {{"--code", "video"}, "offer Videos | video |", 0},
        {{"--sport", "Rower"}, "offer Row Sprint | row04 |", 0},
        {{"--media", "3"}, "versionNr 57\n", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = listArgs(kContent + "/Pedalzon.dlst.zip");
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
    // Given none of the folder options and an archive that does not exist, the tool must exit with
    // 2 and print "result -1".
    const auto missing = runTool({"content", "list", kContent + "/missing.dlst.zip"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.out.find("result -1"), std::string::npos) << missing.out;
}

TEST(PdzToolContent, VersionFields) {
    testsupport::TempDir dir("pdz-version");
    const std::string next = dir.write("next", "<a>\n<b>\n<programVersion>2.3.49</programVersion>\n"
                                               "<programDate>2026-11-01</programDate>\n<downloadVersion>58</downloadVersion>\n"
                                               "<helpVersion_EN>4</helpVersion_EN>\n");
    // dir.file only builds a path, so the second file does not exist; the expected output then
    // shows Unknown for the beta fields and 0 for startPageVersion.
    const auto run = runTool({"content", "version", next, dir.file("none"), "--lang", "EN"});
    EXPECT_EQ(run.exitCode, 0);
    // The last value holds a CRLF, so the expected text has "\r\n" before the date.
    EXPECT_EQ(run.out,
              "programVersion 2.3.49\nprogramDate 2026-11-01\nbetaProgramVersion Unknown\nbetaProgramDate Unknown\n"
              "helpVersion 4\ndownloadVersion 58\nstartPageVersion 0\n"
              "getVersionString Newest program version: v2.3.49\r\n(2026-11-01)\n");
}

}  // namespace
