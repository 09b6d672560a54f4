// The usage list of the clean-up check: counting, missing files, used copies, duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FileUsage.h"
#include "tests/support/TestSupport.h"

namespace {

// Four temporary roots standing for the app path, the reference path and two alternate paths; each
// is removed when Folders goes out of scope.
struct Folders {
    testsupport::TempDir app{"usage-app"};
    testsupport::TempDir ref{"usage-ref"};
    testsupport::TempDir ext1{"usage-ext1"};
    testsupport::TempDir ext2{"usage-ext2"};
    // Passes the roots in the order app, ref, ext1, ext2, which the entry's appPath, appPathRef,
    // externalDevice1 and externalDevice2 fields mirror.
    void count(TFileUsageList& list, const std::string& file) const {
        list.countEntry(file, app.dir(), ref.dir(), ext1.dir(), ext2.dir());
    }
};

}  // namespace

TEST(FileUsage, CountEntryFindsEveryCopyAndCountsReferences) {
    Folders f;
    // The same relative path exists under ref and ext1, so both counts below map to one stored
    // name.
    const std::string song = f.ref.write("downloads/media/Song.mp3", "a");
    f.ext1.write("downloads/media/Song.mp3", "a");
    TFileUsageList list;
    f.count(list, song);
    // The second call finds the existing entry by stored name and only raises its counter, so the
    // list keeps one entry with counter 2.
    f.count(list, f.ext1.file("downloads/media/Song.mp3"));  // the same stored name
    ASSERT_EQ(list.count(), 1);
    const TFileUsage& e = *list[0];
    // The stored name uses the placeholder prefix and backslashes, whichever root the file was
    // found under.
    EXPECT_EQ(e.originalFilename, "{programData}\\downloads\\media\\Song.mp3");
    EXPECT_EQ(e.useageCounter, 2);
    // Each directory field holds the root plus the relative folder with a trailing '/'. Roots
    // without a copy stay empty.
    EXPECT_EQ(e.appPathRef, f.ref.dir() + "downloads/media/");
    EXPECT_EQ(e.externalDevice1, f.ext1.dir() + "downloads/media/");
    EXPECT_EQ(e.externalDevice2, "");
    EXPECT_EQ(e.appPath, "");
    // The copy in alternate path 1 is used; the same name elsewhere is not.
    EXPECT_TRUE(list.isFileUsed(f.ext1.file("downloads/media/Song.mp3")));
    EXPECT_TRUE(list.isFileUsed(f.ref.file("downloads/media/Song.mp3")));
    // A file only counts as used if both its folder and its file name match a recorded copy.
    EXPECT_FALSE(list.isFileUsed(f.ref.file("other/Song.mp3")));
    EXPECT_FALSE(list.isFileUsed(f.ref.file("downloads/media/Other.mp3")));
}

TEST(FileUsage, MissingFilesCountDownAndAreNeverUsed) {
    Folders f;
    TFileUsageList list;
    // Each missing-file report lowers the counter by one, so two reports give -2, and foundIn
    // keeps the first reporter.
    list.addNotExistingFile("{programData}\\images\\start.jpg", "A.pdzx");
    list.addNotExistingFile("{programData}\\images\\start.jpg", "B.pdzx");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->useageCounter, -2);
    EXPECT_EQ(list[0]->foundIn, "A.pdzx");
    // For a missing file, the stored name's folder comes back with forward slashes and a trailing
    // '/'.
    EXPECT_EQ(list[0]->getDuplicateDirs(0), std::vector<std::string>{"{programData}/images/"});
    // A negative counter is never treated as use, even though the same relative path is asked
    // about under ref.
    EXPECT_FALSE(list.isFileUsed(f.ref.file("images/start.jpg")));
}

TEST(FileUsage, RemoveNonDuplicatesKeepsMissingAndMultiCopyEntries) {
    Folders f;
    f.ref.write("a/one.mp3", "1");
    f.ref.write("a/two.mp3", "2");
    f.ext2.write("a/two.mp3", "2");
    TFileUsageList list;
    f.count(list, f.ref.file("a/one.mp3"));
    f.count(list, f.ref.file("a/two.mp3"));
    // A missing entry gets a negative counter; removeNonDuplicates keeps it, along with entries
    // whose copies sit in more than one root.
    list.addNotExistingFile("gone.mp3", "x.pdzp");
    list.removeNonDuplicates();
    // Ordinal order puts "gone.mp3" first, because 'g' sorts before '{'.
    list.sortByName();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list[0]->originalFilename, "gone.mp3");
    EXPECT_EQ(list[1]->originalFilename, "{programData}\\a\\two.mp3");
    // The index follows the removal.
    EXPECT_FALSE(list.isFileUsed(f.ref.file("a/one.mp3")));
    EXPECT_TRUE(list.isFileUsed(f.ext2.file("a/two.mp3")));
}

// Targets 0, 1 and 2 stand for ref, ext1 and ext2. The target's copy is kept and the other copies
// are listed. Without a copy at the target, the first present of ref (or app), ext1, ext2 is kept:
// "-12" with target 0 lists only E2. In every case here the app copy itself is never listed. A
// single copy, or an unknown target such as 5, lists nothing.
TEST(FileUsage, DuplicateDirsLeaveOneCopyForEachDownloadTarget) {
    struct Case {
        const char* copies;  // which of app, ref, ext1, ext2 hold a copy ("-" none)
        int target;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"r12", 0, {"E1", "E2"}}, {"r1-", 0, {"E1"}},      {"-12", 0, {"E2"}},      {"a1-", 0, {"E1"}},
        {"r12", 1, {"R", "E2"}},  {"r-2", 1, {"E2"}},      {"a-2", 1, {"E2"}},      {"r1-", 1, {"R"}},
        {"r12", 2, {"R", "E1"}},  {"r1-", 2, {"E1"}},      {"-12", 2, {"E1"}},      {"r--", 0, {}},
        {"r12", 5, {}},
    };
    for (const Case& c : cases) {
        TFileUsage e;
        // A counter of 1 marks an existing, used file rather than a missing one.
        e.useageCounter = 1;
        const std::string copies = c.copies;
        if (copies.find('a') != std::string::npos) e.appPath = "A";
        if (copies.find('r') != std::string::npos) e.appPathRef = "R";
        if (copies.find('1') != std::string::npos) e.externalDevice1 = "E1";
        if (copies.find('2') != std::string::npos) e.externalDevice2 = "E2";
        EXPECT_EQ(e.getDuplicateDirs(c.target), c.expected) << c.copies << " target " << c.target;
    }
}
