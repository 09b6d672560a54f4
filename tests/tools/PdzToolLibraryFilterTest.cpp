// Runs the built pdztool's "workout library" with the page's filters over the user folder of
// the library fixture: only the rows the filters let through are printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// The first column of each printed row.
std::string names(const std::string& out) {
    std::istringstream in(out);
    std::string line, joined;
    std::getline(in, line);  // the count header
    while (std::getline(in, line)) {
        if (line.rfind("Info: ", 0) == 0) continue;
        if (!joined.empty()) joined += ",";
        joined += line.substr(0, line.find(" | "));
    }
    return joined;
}

}  // namespace

TEST(PdzToolLibraryFilter, FilterChoicesNarrowTheRows) {
    testsupport::TempDir root("pdztool-library-filter");
    const std::string data = std::string(PEDALZON_TEST_DATA) + "/workouts/library";
    for (const char* dir : {"app", "data"}) fs::create_directories(root.file(dir));
    testsupport::EnvVar home("HOME", root.dir());
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"workout", "library", "--app", root.file("app"), "--data", root.file("data"),
                                         "--my", data + "/my"};
        args.insert(args.end(), extra.begin(), extra.end());
        return tooltest::runTool(args);
    };
    const auto all = run({});
    ASSERT_EQ(all.exitCode, 0) << all.out;
    const auto my = run({"--type", "My"});
    ASSERT_EQ(my.exitCode, 0) << my.out;
    EXPECT_FALSE(names(my.out).empty());
    EXPECT_NE(names(my.out), names(all.out));
    EXPECT_EQ(my.out.find("Info: "), std::string::npos);
    // No favourites without riders: nothing shown, with the hint.
    const auto favourites = run({"--favourites"});
    EXPECT_EQ(names(favourites.out), "");
    EXPECT_NE(favourites.out.find("Info: No fitting exercise found."), std::string::npos);
    // A window that matches nothing is dropped again: the rows of the type filter stay.
    const auto none = run({"--type", "My", "--duration", "120"});
    EXPECT_EQ(names(none.out), names(my.out));
    EXPECT_EQ(run({"--media", "loud"}).exitCode, 64);
}
