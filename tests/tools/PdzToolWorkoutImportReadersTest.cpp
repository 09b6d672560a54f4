// Runs the built pdztool's "workout import" on ZWO files and platform JSON, with and
// without a download's result name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

const std::string kData = std::string(PEDALZON_TEST_DATA);

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Two ZWO files go through one run, each reported in its own block and stored in the --out folder
// under its source name with ".pdzx" appended.
TEST(PdzToolWorkoutImportReaders, ZwoFiles) {
    testsupport::TempDir tmp("pdztool-import-zwo");
    const auto result = tooltest::runTool({"workout", "import", kData + "/zwo/phisad/Sweet_Spot_30min.zwo",
                                           kData + "/zwo/rhennigan/Workout.zwo", "--out", tmp.file("my")});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const std::string& out = result.out;
    EXPECT_TRUE(has(out, "Sweet_Spot_30min.zwo: ZWO, result 0\n")) << out;
    // Seven legs last 1980 s in all; leg 1 prints a range, 50-70.
    EXPECT_TRUE(has(out, "  file: Sweet_Spot_30min.zwo.pdzx\n  legs: 7, 1980 s\n  leg 1: 240 s at 50-70, level ")) << out;
    EXPECT_TRUE(has(out, "  leg 2: 420 s at 90, level ")) << out;
    EXPECT_TRUE(has(out, "  leg 3: 120 s at 55, level ")) << out;
    EXPECT_TRUE(has(out, "  leg 6: 420 s at 90, level ")) << out;
    // Leg 7's duration is not pinned, only that some line prints the falling range 70-50.
    EXPECT_TRUE(has(out, "  leg 7: ")) << out;
    EXPECT_TRUE(has(out, " at 70-50, level ")) << out;
    EXPECT_TRUE(has(out, "  max ratio: 100\n  sequence 1: \"Warmup\", loops 1, 1 legs\n  sequence 2: ")) << out;
    EXPECT_TRUE(has(out, "  sequence 3: \"Cooldown\", loops 1, 1 legs\n  stored: ")) << out;

    EXPECT_TRUE(has(out, "Workout.zwo: ZWO, result 0\n")) << out;
    EXPECT_TRUE(has(out, ", 4380 s\n")) << out;
    EXPECT_TRUE(has(out, " at 65, level S\n")) << out;
    // The second file peaks at ratio 150, while the first peaks at 100.
    EXPECT_TRUE(has(out, "  max ratio: 150\n")) << out;
    // The second file has exactly five sequences.
    EXPECT_TRUE(has(out, "  sequence 5: ")) << out;
    EXPECT_FALSE(has(out, "  sequence 6: ")) << out;
    // At least one of its sequences has three loops of two legs.
    EXPECT_TRUE(has(out, ", loops 3, 2 legs\n")) << out;
    EXPECT_TRUE(std::filesystem::exists(tmp.file("my/Sweet_Spot_30min.zwo.pdzx")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("my/Workout.zwo.pdzx")));
}

TEST(PdzToolWorkoutImportReaders, PlatformJsonAndResultNames) {
    testsupport::TempDir tmp("pdztool-import-json");
    const std::string garmin = kData + "/workouts/json/garmin.json";
    // Named after the source file.
    auto result = tooltest::runTool({"workout", "import", garmin, "--out", tmp.file("my"), "--ftp", "250"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(has(result.out, "garmin.json: JSON, result 0\n")) << result.out;
    // JSON imports drop the source extension, giving "garmin.pdzx", whereas ZWO imports keep
    // theirs, as in "Sweet_Spot_30min.zwo.pdzx".
    EXPECT_TRUE(has(result.out, "  file: garmin.pdzx\n")) << result.out;
    EXPECT_TRUE(std::filesystem::exists(tmp.file("my/garmin.pdzx")));

    // A download's name.
    result = tooltest::runTool(
        {"workout", "import", garmin, "--out", tmp.file("my"), "--ftp", "250", "--result", "SV_20250301_Tempo.pdzx"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(has(result.out, "  file: SV_20250301_Tempo.pdzx\n")) << result.out;
    EXPECT_TRUE(std::filesystem::exists(tmp.file("my/SV_20250301_Tempo.pdzx")));

    // Names leaving the folder fail and write nothing.
    for (const char* name : {"../x.pdzx", "a/b.pdzx"}) {
        SCOPED_TRACE(name);
        result = tooltest::runTool(
            {"workout", "import", garmin, "--out", tmp.file("my/inner"), "--ftp", "250", "--result", name});
        // A rejected name gives exit code 2 and reader result -1, and no "stored:" line is
        // printed.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(has(result.out, "garmin.json: JSON, result -1\n")) << result.out;
        EXPECT_FALSE(has(result.out, "  stored: ")) << result.out;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.file("my/x.pdzx")));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("my/inner/a/b.pdzx")));
    // std::filesystem::is_empty throws for a path that does not exist, so this also requires that
    // the import created my/inner, even though nothing was written into it.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.file("my/inner")));

    // Without a rider the keyword reader cannot run.
    result = tooltest::runTool({"workout", "import", garmin, "--out", tmp.file("norider")});
    // The failure without --ftp has the same exit code and result as a rejected name, followed by
    // a message line.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(has(result.out, "garmin.json: JSON, result -1\n  message: ")) << result.out;
}

}  // namespace
