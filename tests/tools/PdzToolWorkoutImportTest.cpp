// Runs the built pdztool's "workout import" on the public ERG/MRC files and
// "workout export" on what it stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

// Folder of the public GoldenCheetah sample workouts; each path below appends a file name to it,
// so the trailing slash is needed.
const std::string kGc = std::string(PEDALZON_TEST_DATA) + "/workouts/import/goldencheetah/";

// Substring check used for every output test, so each expectation fixes one contiguous block of
// the report, line breaks included, but not the order of the blocks.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PdzToolWorkoutImport, ImportsThePublicFilesAndExportsThem) {
    testsupport::TempDir tmp("pdztool-import");
    // One import call takes four files and one --out folder; each file that converts is stored as
    // NAME.pdzx under that folder.
    const auto result = tooltest::runTool({"workout", "import", kGc + "TRwithTextCues.mrc", kGc + "L345Pyramid.erg",
                                           kGc + "WarmUp.erg", kGc + "RampTest.erg", "--out", tmp.file("my")});
    // A nonzero exit code even though three of the four files convert.
    EXPECT_EQ(result.exitCode, 2);  // RampTest.erg fails
    const std::string& out = result.out;
    // The reported name differs from the file name. Each leg shows its seconds, a single value or
    // a range, and a level.
    EXPECT_TRUE(has(out, "TRwithTextCues.mrc: MRC, result 0\n  name: blah.mrc\n  file: TRwithTextCues.mrc.pdzx\n"
                         "  legs: 9, 3113 s\n  leg 1: 396 s at 50, level XS\n  leg 2: 83 s at 100-140, level L\n"))
        << out;
    EXPECT_TRUE(has(out, "  leg 9: 708 s at 50, level XS\n  max ratio: 200\n"));
    EXPECT_TRUE(has(out, "L345Pyramid.erg: ERG, result 0\n  name: L345Pyramid.erg\n  file: L345Pyramid.erg.pdzx\n"
                         "  legs: 31, 10800 s\n  leg 1: 300 s at 91, level XS\n  leg 2: 600 s at 145, level XS\n"));
    EXPECT_TRUE(has(out, "  leg 30: 300 s at 145-112, level XS\n  leg 31: 1200 s at 112, level XS\n  max ratio: 250\n"));
    EXPECT_TRUE(has(out, "WarmUp.erg: ERG, result 0\n  name: 260WFTPRider_WarmUp.erg\n  file: WarmUp.erg.pdzx\n"
                         "  legs: 4, 600 s\n  leg 1: 120 s at 104, level XS\n  leg 2: 180 s at 130, level XS\n"
                         "  leg 3: 150 s at 156, level S\n  leg 4: 150 s at 156, level S\n"));
    // The failing file reports result -1 and a message instead of a stored file name.
    EXPECT_TRUE(has(out, "RampTest.erg: ERG, result -1\n  message: Error in file "));
    EXPECT_TRUE(has(out, "can´t convert ERG/MRC/ZWO-Data: 'LAP'"));
    EXPECT_TRUE(has(out, "  legs: 2, 180 s\n"));
    for (const char* stored : {"TRwithTextCues.mrc.pdzx", "L345Pyramid.erg.pdzx", "WarmUp.erg.pdzx"})
        EXPECT_TRUE(std::filesystem::exists(tmp.file(std::string("my/") + stored))) << stored;
    // A file that fails to convert leaves no .pdzx behind.
    EXPECT_FALSE(std::filesystem::exists(tmp.file("my/RampTest.erg.pdzx")));

    // The stored workouts are read back by the one-word command.
    const auto shown = tooltest::runTool({"workout", tmp.file("my/WarmUp.erg.pdzx"), "--ftp", "260"});
    EXPECT_EQ(shown.exitCode, 0);
    // 600 s is the sum of the four WarmUp legs: 120 + 180 + 150 + 150.
    EXPECT_TRUE(has(shown.out, "duration: 600 s")) << shown.out;

    // Export: the MRC workout as ZWO, the ERG one as ERG.
    auto exported = tooltest::runTool({"workout", "export", tmp.file("my/TRwithTextCues.mrc.pdzx"), "--out", tmp.dir()});
    EXPECT_EQ(exported.exitCode, 0);
    const std::string zwo = testsupport::readFile(tmp.file("TRwithTextCues.mrc.zwo"));
    // rfind from position 0 matches only at the start, so the ZWO file must begin with a UTF-8
    // byte order mark, the root tag and a CRLF line end.
    EXPECT_EQ(zwo.rfind("\xEF\xBB\xBF<workout_file>\r\n", 0), 0u);
    // Leg 2's range of 100-140 appears as the fractions 1 and 1.4 over the same 83 s.
    EXPECT_TRUE(has(zwo, "    <Ramp PowerLow=\"1\" PowerHigh=\"1.4\" Duration=\"83\"/>\r\n"));
    exported = tooltest::runTool({"workout", "export", tmp.file("my/WarmUp.erg.pdzx"), "--out", tmp.dir()});
    EXPECT_EQ(exported.exitCode, 0);
    const std::string erg = testsupport::readFile(tmp.file("WarmUp.erg.erg"));
    // Course data lists minutes and watts, with each leg as a start point and an end point. Leg
    // 1's 120 s run from 0.00 to 2.00 at 104, and leg 2's 180 s from 2.00 to 5.00 at 130, so a
    // step shows as two points at the same minute.
    EXPECT_TRUE(has(erg, "[COURSE DATA]\r\n0.00\t104\r\n2.00\t104\r\n2.00\t130\r\n5.00\t130\r\n")) << erg;

    // Usage errors.
    EXPECT_EQ(tooltest::runTool({"workout", "import", kGc + "WarmUp.erg"}).exitCode, 64);
    // Exit code 64 marks a usage error: import without --out, and export without a file.
    EXPECT_EQ(tooltest::runTool({"workout", "export"}).exitCode, 64);
    // A well-formed command naming a file that does not exist fails with 1 rather than 64.
    EXPECT_EQ(tooltest::runTool({"workout", "export", tmp.file("none.pdzx")}).exitCode, 1);
}

}  // namespace
