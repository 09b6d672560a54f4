/*
 * Checks TFileUtils::isInsideFolder against real folders in a temporary directory: a path counts
 * as inside only when it resolves to somewhere below the folder. Dot-dot steps or links that lead
 * out, a sibling whose name shares the prefix, the folder itself and empty arguments all give
 * false, while paths that do not exist yet still count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/FileUtilsPaths.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(InsideFolderTest, ResolvedPathMustLieBelowTheFolder) {
    testsupport::TempDir dir("pedalzon-inside");
    const std::string data = dir.dir() + "data/";
    std::filesystem::create_directories(data + "media");
    std::filesystem::create_directories(dir.dir() + "other");
    // The link runs from data/link to the sibling folder other, so data/link/a.mp4 lies outside
    // once links are resolved.
    ASSERT_EQ(::symlink((dir.dir() + "other").c_str(), (data + "link").c_str()), 0);
    const struct {
        std::string path;
        std::string folder;
        bool inside;
    } cases[] = {
        {data + "media/a.mp4", data, true},
        {data + "not/yet/there.mp4", data, true},
        {data + "a.mp4", dir.dir() + "data", true},
        {data + "../other/a.mp4", data, false},
        {data + "link/a.mp4", data, false},  // a link out of the folder
        {dir.dir() + "database/a.mp4", data, false},  // a sibling whose name starts alike
        {data, data, false},                       // the folder itself
        {data + "a.mp4", "", false},
        {"", data, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TFileUtils::isInsideFolder(c.path, c.folder), c.inside) << c.path;
}

}  // namespace
