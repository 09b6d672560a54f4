/*
 * Exercises TPedalzonF::copyNewerProgramData, which copies a program folder into a program-data
 * folder and reports through a line callback. Each test builds a program folder, a data folder and
 * a resources folder for images and styles under a temporary directory. An environment variable
 * points at the resources for the whole test. A first start copies every listed file, the start-up
 * cfg included. Later starts copy only when the program's version file holds a higher version than
 * the data folder's, or when the data folder has no readable version. A failing copy is logged and
 * the remaining files still follow.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mainform/shell/PedalzonF.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;

namespace {

// Wraps a version mark in the XML document whose programVersion element holds it; a version file
// without that element is tested separately.
std::string versionFile(const std::string& mark) {
    return "<?xml version=\"1.0\"?>\n<Pedalzon>\n<programVersion>" + mark + "</programVersion>\n</Pedalzon>\n";
}

// The program folder (docs, media and workouts beside the program, images and styles in
// the resources) and the program-data folder of the store layout.
class CopyNewerProgramData : public ::testing::Test {
protected:
    void SetUp() override {
        ap = tmp.dir() + "app/";
        pd = tmp.dir() + "data/";
        resources = tmp.dir() + "resources";
        // Held in a member so the variable stays set for every run() within the test.
        resourcesVar = std::make_unique<EnvVar>("PEDALZON_RESOURCES", resources);
        write(ap + "Pedalzon.cfg", "cfg of the program");
        write(ap + "Pedalzon.cloud", "cloud");
        write(ap + "docs/Pedalzon.version", versionFile("2.3.48"));
        write(ap + "docs/Pedalzon.txt", "text");
        write(ap + "docs/Pedalzon.lang.EN", "1=one");
        write(ap + "docs/Pedalzon.lang.DE", "1=eins");
        // Only the named docs files are copied, so this one shows the rest of docs staying behind.
        write(ap + "docs/other.txt", "not copied");
        write(ap + "media/song.mp3", "song");
        write(ap + "exercises/noMedia/plain.pdzx", "plain");
        write(ap + "exercises/webMedia/web.pdzx", "web");
        write(resources + "/images/Home.png", "home");
        write(resources + "/images/deep/Sub.png", "sub");
        write(resources + "/styles/Dark.style", "dark");
    }

    static void write(const std::string& path, const std::string& text) { testsupport::writeFileMakingFolders(path, text); }

    std::vector<std::string> run() {
        std::vector<std::string> lines;
        // Every log line of the copy is collected in order; the tests read the first line or
        // filter failures by their prefix.
        TPedalzonF::copyNewerProgramData(ap, pd, [&lines](const std::string& line) { lines.push_back(line); });
        return lines;
    }

    // The program's files that every newer copy brings (the start-up file aside).
    static std::vector<std::string> copiedFiles() {
        // The start-up cfg is left out because it is copied only on a first start and kept on
        // later ones.
        return {"Pedalzon.cloud",        "docs/Pedalzon.version", "docs/Pedalzon.txt",
                "docs/Pedalzon.lang.EN", "docs/Pedalzon.lang.DE", "images/Home.png",
                "styles/Dark.style",     "media/song.mp3",        "exercises/noMedia/plain.pdzx",
                "exercises/webMedia/web.pdzx"};
    }

    testsupport::TempDir tmp{"copynewer"};
    std::string ap, pd, resources;
    std::unique_ptr<EnvVar> resourcesVar;
};

TEST_F(CopyNewerProgramData, FirstStartBringsTheFoldersAndEverything) {
    const std::vector<std::string> lines = run();
    for (const char* folder : {"docs", "images", "styles", "media", "exercises/noMedia", "exercises/webMedia"})
        EXPECT_TRUE(fs::is_directory(pd + folder)) << folder;
    for (const std::string& file : copiedFiles()) EXPECT_TRUE(fs::exists(pd + file)) << file;
    EXPECT_EQ(readFile(pd + "Pedalzon.cfg"), "cfg of the program");
    EXPECT_FALSE(fs::exists(pd + "docs/other.txt"));
    // Files of sub-folders stay behind.
    EXPECT_FALSE(fs::exists(pd + "images/deep"));
    // A successful run logs a single line naming source and target, and nothing per file.
    EXPECT_EQ(lines, (std::vector<std::string>{"Newer version: copy from " + ap + " to " + pd}));
}

TEST_F(CopyNewerProgramData, LaterStartsCopyOnlyANewerProgram) {
    // The marks compare part by part as numbers, so 2.3.100 beats 2.3.99 although it sorts lower
    // as text; equal marks and an older program copy nothing.
    const struct {
        const char* name;
        std::string programMark;
        std::optional<std::string> dataFile;  // the data folder's version file
        bool copies;
    } cases[] = {
        {"equal marks", versionFile("2.3.48"), versionFile("2.3.48"), false},
        {"2.3.49 over 2.3.48", versionFile("2.3.49"), versionFile("2.3.48"), true},
        {"2.3.100 over 2.3.99", versionFile("2.3.100"), versionFile("2.3.99"), true},
        {"older program", versionFile("2.3.47"), versionFile("2.3.48"), false},
        {"two-line file", versionFile("2.3.48"), std::string("<Pedalzon>\n</Pedalzon>\n"), true},
        {"no version file in the data folder", versionFile("2.3.48"), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a data folder that already has docs and its own cfg; the old song
        // shows whether media was overwritten.
        fs::remove_all(pd);
        write(pd + "docs/placeholder", "");
        write(pd + "Pedalzon.cfg", "the user's own");
        write(pd + "media/song.mp3", "old song");
        if (c.dataFile) write(pd + "docs/Pedalzon.version", *c.dataFile);
        write(ap + "docs/Pedalzon.version", c.programMark);
        const std::vector<std::string> lines = run();
        // The replaced song and the new style file both mark a copy; a copy also leaves log lines,
        // and no copy leaves none.
        EXPECT_EQ(readFile(pd + "media/song.mp3"), c.copies ? "song" : "old song");
        EXPECT_EQ(fs::exists(pd + "styles/Dark.style"), c.copies);
        EXPECT_EQ(!lines.empty(), c.copies);
        // Not a first start: the start-up file is never copied again.
        EXPECT_EQ(readFile(pd + "Pedalzon.cfg"), "the user's own");
    }
}

TEST_F(CopyNewerProgramData, AFailingCopyIsLoggedAndTheNextFollows) {
    // First start with a start-up file in place: it is never overwritten, its copy fails.
    write(pd + "Pedalzon.cfg", "kept");
    std::vector<std::string> lines = run();
    EXPECT_EQ(readFile(pd + "Pedalzon.cfg"), "kept");
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 tests for a prefix, so the reason text after the colon is left open.
    EXPECT_EQ(lines[0].rfind("Can´t copy " + ap + "Pedalzon.cfg: ", 0), 0u) << lines[0];
    EXPECT_TRUE(fs::exists(pd + "Pedalzon.cloud"));

    // A newer program without its cloud file, and a folder where a translation should go.
    write(pd + "docs/Pedalzon.version", versionFile("2.3.47"));
    fs::remove(ap + "Pedalzon.cloud");
    fs::remove(pd + "docs/Pedalzon.lang.DE");
    // A folder with content at the target path makes that one copy fail, while the files listed
    // after it still arrive.
    fs::create_directories(pd + "docs/Pedalzon.lang.DE/inside");
    fs::remove(pd + "docs/Pedalzon.lang.EN");
    fs::remove(pd + "exercises/webMedia/web.pdzx");
    lines = run();
    std::vector<std::string> failures;
    for (const std::string& line : lines)
        if (line.rfind("Can´t copy ", 0) == 0) failures.push_back(line);
    ASSERT_EQ(failures.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(failures[0].rfind("Can´t copy " + ap + "Pedalzon.cloud: ", 0), 0u) << failures[0];
    // The failures come in copy order: the cloud file before the DE translation.
    EXPECT_EQ(failures[1].rfind("Can´t copy " + ap + "docs/Pedalzon.lang.DE: ", 0), 0u) << failures[1];
    // The files after the failing ones are copied.
    EXPECT_EQ(readFile(pd + "docs/Pedalzon.lang.EN"), "1=one");
    EXPECT_EQ(readFile(pd + "exercises/webMedia/web.pdzx"), "web");
}

}  // namespace
