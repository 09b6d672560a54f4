/*
 * Tests file listing, mask matching, sorting and deletion in TFileUtils and its helpers. Most
 * tests run against a fresh temporary tree built by the fixture. Listing calls append TFileInfo
 * entries to a TFileInfoList, and the tests compare paths relative to the tree root. Further tests
 * drive the mask matchers, the list comparers, the folder rows of getDirectories, the file counts,
 * the deletion helpers and the media-type checks directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileLists.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes one byte and replaces any existing content, so every file exists and is not empty.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A small tree:
//   a.pdzx  b.zwo  c.pdz  D.PDZX  e.txt  noext
//   sub/f.pdzx  sub/h.erg  sub/deep/g.zwo
class FileListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Paths below are joined to root_ without adding a separator, so the tree layout relies on
        // dir() ending in one.
        root_ = tmp_.dir();
        fs::create_directories(root_ + "sub/deep");
        for (const char* f : {"a.pdzx", "b.zwo", "c.pdz", "D.PDZX", "e.txt", "noext", "sub/f.pdzx",
                              "sub/h.erg", "sub/deep/g.zwo"}) {
            touch(root_ + f);
        }
    }

    // Paths relative to the tree, in list order.
    std::vector<std::string> relative(const TFileInfoList& list) {
        std::vector<std::string> out;
        for (const TFileInfo* f : list) {
            std::string full = f->getFilename();
            // Checks that each path starts with the root; the substring is taken even when that
            // check fails.
            EXPECT_EQ(full.rfind(root_, 0), 0u) << full;
            out.push_back(full.substr(root_.size()));
        }
        return out;
    }

    testsupport::TempDir tmp_{"fileliststest"};
    std::string root_;
};

struct ListCase {
    const char* mask;
    bool topDirOnly;
    bool longMask;
    std::vector<std::string> expected;
};

TEST_F(FileListsTest, GetFileListByMaskForms) {
    // The expected order groups results by pattern in the order the patterns are given; within one
    // pattern, the top folder comes before its subfolders.
    const ListCase cases[] = {
        {"*.pdzx;*.zwo", true, false, {"a.pdzx", "D.PDZX", "b.zwo"}},
        {"*.pdzx;*.zwo", false, false, {"a.pdzx", "D.PDZX", "sub/f.pdzx", "b.zwo", "sub/deep/g.zwo"}},
        {"ERG-Files (*.erg)|*.erg", false, false, {"sub/h.erg"}},
        {"ERG-Files (*.erg)|*.erg", true, false, {}},
        // Repeated patterns of a dialog filter are taken once; descriptions are not patterns.
        {"Workouts (*.zwo)|*.zwo;*.zwo|All|*.zwo;*.txt", true, false, {"b.zwo", "e.txt"}},
        // The folder listing lets a three-letter extension find longer ones...
        {"*.pdz", true, false, {"a.pdzx", "c.pdz", "D.PDZX"}},
        // ...the program's own test does not.
        {"*.pdz", true, true, {"c.pdz"}},
        {"*.PDZX", false, true, {"a.pdzx", "D.PDZX", "sub/f.pdzx"}},
        {"?.zwo", false, false, {"b.zwo", "sub/deep/g.zwo"}},
        {"*.*", true, false, {"a.pdzx", "b.zwo", "c.pdz", "D.PDZX", "e.txt", "noext"}},
        {"", true, false, {}},
        {"*.mp3", false, false, {}},
    };
    // Each case gets a new list, because the listing calls append rather than replace.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " top=" << c.topDirOnly << " long=" << c.longMask);
        TFileInfoList list;
        if (c.longMask) {
            // The long-mask form matches with the program's own rule, where "*.pdz" does not reach
            // ".pdzx".
            TFileUtils::getFileListLongMask(list, root_, c.mask, c.topDirOnly);
        } else {
            TFileUtils::getFileList(list, root_, c.mask, c.topDirOnly);
        }
        EXPECT_EQ(relative(list), c.expected);
    }
}

TEST_F(FileListsTest, FolderPartAndDirectoryWithoutSeparator) {
    TFileInfoList list;
    // The folder is given without a trailing separator; the stored directory gains one, as the
    // next check shows.
    TFileUtils::getFileList(list, root_ + "sub", "*.erg", true);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->name, "h.erg");
    EXPECT_EQ(list[0]->directory, root_ + "sub/");
}

TEST_F(FileListsTest, MissingOrEmptyFolderListsNothing) {
    TFileInfoList list;
    // All five calls add to the same list: an empty folder, missing folders and a file passed as a
    // folder each add nothing.
    TFileUtils::getFileList(list, "", "*.*", false);
    TFileUtils::getFileList(list, root_ + "missing", "*.*", false);
    TFileUtils::getFileListExt(list, root_ + "missing", {"*.*"}, false);
    TFileUtils::getFileListLongMask(list, root_ + "missing", "*.*", false);
    TFileUtils::getFileListExtLongMask(list, root_ + "a.pdzx", {"*"}, false);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListsTest, ExtAppendsPerMaskInOrderAndTwiceForTwoMatches) {
    TFileInfoList list;
    // Each mask is run on its own and appended, so b.zwo, which matches both masks, is listed
    // twice. This differs from the dialog-filter case, where repeated patterns are merged.
    TFileUtils::getFileListExt(list, root_, {"*.zwo", "b.*"}, true);
    EXPECT_EQ(relative(list), (std::vector<std::string>{"b.zwo", "b.zwo"}));
}

TEST_F(FileListsTest, LongMaskMatchesTheWholePath) {
    TFileInfoList list;
    // "*" also covers "/"; the name alone would not match a pattern with a folder.
    TFileUtils::getFileListExtLongMask(list, root_, {"*/sub/*.pdzx", "g.zwo", "*/G.ZWO"}, false);
    EXPECT_EQ(relative(list), (std::vector<std::string>{"sub/f.pdzx", "sub/deep/g.zwo"}));
}

// fileMaskMatches matches the whole string and ignores letter case. "*" takes any run, including
// an empty one and "/", and "?" takes exactly one character, even one of several bytes.
TEST(FileMask, WildcardsAndLetterCase) {
    struct Case {
        const char* text;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"Ride.FIT", "*.fit", true},
        {"ride.fit", "ride.fi", false},
        {"ride.fit", "r?de.fit", true},
        {"r\xC3\xBC"
         "de.fit",
         "r?de.fit", true},  // one character of two bytes
        {"rde.fit", "r?de.fit", false},
        {"a/b/c.gpx", "*c.gpx", true},
        {"abc", "a*b*c", true},
        {"abcb", "a*b", true},
        {"abcd", "a*b", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"20250312_1405_Pedalzon.log", "20*_Pedalzon.log", true},
        {"20250312_1405_PedalzonRemoteBase.log", "20*_Pedalzon.log", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::fileMaskMatches(c.text, c.mask), c.matches) << c.text << " / " << c.mask;
    }
}

// fileSystemMaskMatches follows folder-listing habits: a three-letter extension also matches
// longer ones that start with it, even in a plain name such as "w.pdz". "*.*" matches a name with
// no dot.
TEST(FileMask, FolderListingHabits) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"w.pdzx", "*.pdz", true},  {"w.PDZX", "*.pdz", true}, {"w.pdz", "*.pdz", true},
        {"w.pdzx", "*.pd", false},  {"w.pdx", "*.pdz", false}, {"w.pdzx", "*.p?z", false},
        {"noext", "*.*", true},     {"a.txt", "*.*", true},    {"w.pdzxy", "w.pdz", true},
        {"w.pdzx", "v.pdz", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::fileSystemMaskMatches(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
    }
}

// Empty entries between semicolons are dropped. With "|", the segments alternate between
// description and patterns, and a pattern repeated across segments is kept once.
TEST(FileMask, SplitPlainListsAndDialogFilters) {
    struct Case {
        const char* mask;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.pdzx;*.zwo", {"*.pdzx", "*.zwo"}},
        {"*.pdzx;;*.zwo;", {"*.pdzx", "*.zwo"}},
        {"FIT-Files (*.fit)|*.fit", {"*.fit"}},
        {"A|*.a;*.b|B|*.b;*.c|C", {"*.a", "*.b", "*.c"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(core::splitFileMask(c.mask), c.expected) << c.mask;
}

TEST(FileInfo, GetFilenameAddsOneSeparator) {
    EXPECT_EQ(TFileInfo("x.fit", "/rides").getFilename(), "/rides/x.fit");
    EXPECT_EQ(TFileInfo("x.fit", "/rides/").getFilename(), "/rides/x.fit");
    EXPECT_EQ(TFileInfo("x.fit", "").getFilename(), "x.fit");
}

// Sorts the list in place, so later calls see the order left by earlier ones.
std::vector<std::string> sortedNames(TFileInfoList& list, const TFileInfoList::Compare& comparer) {
    list.sort(comparer);
    std::vector<std::string> out;
    for (const TFileInfo* f : list) out.push_back(f->directory + f->name);
    return out;
}

TEST(FileInfoList, Comparers) {
    TFileInfoList list;
    list.add(new TFileInfo("b", "/2/"));
    list.add(new TFileInfo("a", "/1/"));
    list.add(new TFileInfo("B", "/1/"));
    list.add(new TFileInfo("c", "/1/"));
    // The directory decides first. Names then compare byte by byte, so "B" comes before "a".
    EXPECT_EQ(sortedNames(list, TFileInfoList::ComparerASC),
              (std::vector<std::string>{"/1/B", "/1/a", "/1/c", "/2/b"}));
    // The descending comparer keeps directories ascending and reverses only the names: "/2/b"
    // still comes last.
    EXPECT_EQ(sortedNames(list, TFileInfoList::ComparerDESC),
              (std::vector<std::string>{"/1/c", "/1/a", "/1/B", "/2/b"}));
}

TEST(FileInfoList, ComparerDescDateOrdersByTheDateWhateverThePrefix) {
    TFileInfoList list;
    for (const char* name : {"Ride_2024-12-31_0800.fit", "07-2024-11-02.fit", "Ride_2025-03-12_1405.fit",
                             "Trip_2025-01-01.fit"}) {
        list.add(new TFileInfo(name, "/r/"));
    }
    list.add(new TFileInfo("Ride_2020-01-01.fit", "/a/"));
    // /a/ comes before /r/ first. Within /r/, the yyyy-mm-dd part sorts newest first, whatever the
    // text in front of it.
    EXPECT_EQ(sortedNames(list, TFileInfoList::ComparerDESCDate),
              (std::vector<std::string>{"/a/Ride_2020-01-01.fit", "/r/Ride_2025-03-12_1405.fit",
                                        "/r/Trip_2025-01-01.fit", "/r/Ride_2024-12-31_0800.fit",
                                        "/r/07-2024-11-02.fit"}));
    auto cmp = [](const char* a, const char* b) {
        TFileInfo fa(a, "/r/"), fb(b, "/r/");
        return TFileInfoList::ComparerDESCDate(&fa, &fb);
    };
    EXPECT_LT(cmp("Ride_2025-03-12", "Ride_2024-12-31"), 0);
    EXPECT_GT(cmp("07-2024-11-02", "Ride_2025-03-12_1405"), 0);
    // Equal dates compare equal even when the prefixes differ.
    EXPECT_EQ(cmp("a_2025-01-01", "b-2025-01-01"), 0);
    // Without a date part on either side: the whole names, descending.
    EXPECT_LT(cmp("omega.fit", "alpha.fit"), 0);
    // A name without a date comes before one with a date, in either order of arguments.
    EXPECT_LT(cmp("zeta.fit", "Ride_2025-03-12"), 0);
    EXPECT_GT(cmp("Ride_2025-03-12", "zeta.fit"), 0);
}

TEST(DirInfoList, ComparerByName) {
    TDirInfoList list;
    list.add(new TDirInfo("/r/b", 1));
    list.add(new TDirInfo("/r/B", 2));
    list.add(new TDirInfo("/r/a", 3));
    // Full names compare byte by byte: "/r/B" comes before "/r/a", then "/r/b".
    list.sort(TDirInfoList::Comparer);
    EXPECT_EQ(list[0]->name, "/r/B");
    EXPECT_EQ(list[1]->name, "/r/a");
    EXPECT_EQ(list[2]->name, "/r/b");
}

TEST_F(FileListsTest, GetDirectoriesRowsAndCounts) {
    const std::string rides = root_ + "rides";
    for (const char* d : {"b", "A", "c.gpx", "x.pdzx", "y.pdzt", "z.pdzp", "w.tcx",
                          "System Volume Information", "b/inner", "X.GPX"}) {
        fs::create_directories(rides + "/" + d);
    }
    for (const char* f :
         {"one.fit", "two.gpx", "skip.txt", "b/r1.fit", "b/inner/r2.fit", "b/inner/r3.gpx", "A/r4.FIT"}) {
        touch(rides + "/" + f);
    }
    // The rows are "." and "..", then the direct subfolders by name. Folders named like ride files
    // with lowercase extensions, and "System Volume Information", get no row. "X.GPX" does get a
    // row. A count includes matches in nested folders: b holds r1, r2 and r3, so 3. The "." row
    // counts only the folder's own files, and ".." gets -1.
    TDirInfoList rows = TFileUtils::getDirectories(rides, "*.fit;*.gpx");
    std::vector<std::pair<std::string, int>> got;
    for (const TDirInfo* d : rows) got.emplace_back(d->name, d->fileCount);
    const std::vector<std::pair<std::string, int>> expected = {
        {".", 2}, {"..", -1}, {rides + "/A", 1}, {rides + "/b", 3}, {rides + "/X.GPX", 0},
    };
    EXPECT_EQ(got, expected);

    // With no mask, every count is -1. The trailing separator does not double the one in the row
    // names.
    TDirInfoList noMask = TFileUtils::getDirectories(rides + "/", "");
    ASSERT_EQ(noMask.count(), 5);
    for (const TDirInfo* d : noMask) EXPECT_EQ(d->fileCount, -1) << d->name;
    EXPECT_EQ(noMask[2]->name, rides + "/A");
}

TEST(GetDirectories, RootHasNoParentRowAndNoCounts) {
    // The filesystem root has no ".." row and no counts, even with a mask.
    TDirInfoList rows = TFileUtils::getDirectories("/", "*.fit");
    ASSERT_GE(rows.count(), 1);
    EXPECT_EQ(rows[0]->name, ".");
    for (const TDirInfo* d : rows) {
        EXPECT_NE(d->name, "..");
        EXPECT_EQ(d->fileCount, -1) << d->name;
    }
}

TEST_F(FileListsTest, FileCounts) {
    // Counts only regular files at one level: the six top files, without the folder sub.
    EXPECT_EQ(TFileUtils::getFileCount(root_), 6);
    EXPECT_EQ(TFileUtils::getFileCount(root_ + "sub"), 2);
    EXPECT_EQ(TFileUtils::getFileCount(root_ + "missing"), 0);
    // root: . .. 6 files + sub = 9; sub: . .. 2 files + deep = 5, +1; deep: . .. g.zwo = 3, +1.
    EXPECT_EQ(TFileUtils::getFileCountRecursive(root_ + "sub/deep"), 3);
    EXPECT_EQ(TFileUtils::getFileCountRecursive(root_ + "sub"), 5 + 3 + 1);
    EXPECT_EQ(TFileUtils::getFileCountRecursive(root_), 9 + (5 + 3 + 1) + 1);
    // A missing folder gives 0 from both counting calls.
    EXPECT_EQ(TFileUtils::getFileCountRecursive(root_ + "missing"), 0);
}

struct RemoveCase {
    int files;
    int remain;
    int expectedLeft;
};

TEST_F(FileListsTest, RemoveFilesButXKeepsTheLastInSortedOrder) {
    const RemoveCase cases[] = {{105, 100, 100}, {80, 100, 80}, {3, 0, 0}};
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.files << " keep " << c.remain);
        const std::string logs = root_ + "logs/";
        fs::remove_all(logs);
        fs::create_directories(logs);
        std::vector<std::string> names;
        // The four digits after 2025 run from 0101 upward, so sorted names follow creation order.
        // Keeping the last `remain` of 105 deletes 20250101 to 20250105.
        for (int i = 0; i < c.files; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2025%04d_1200_Pedalzon.log", 101 + i);
            names.push_back(name);
            touch(logs + name);
        }
        touch(logs + "keep.txt");
        // keep.txt does not match the mask and must survive every case. With fewer files than
        // `remain`, nothing is deleted, and a `remain` of 0 deletes every match.
        EXPECT_TRUE(TFileUtils::removeFilesButX(logs, "20*_Pedalzon.log", c.remain));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(logs)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected(names.end() - c.expectedLeft, names.end());
        expected.push_back("keep.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

TEST_F(FileListsTest, RemoveFilesButXSkipsWhatCannotBeDeleted) {
    const std::string logs = root_ + "logs2";
    fs::create_directories(logs + "/20000101_0000_Pedalzon.log");  // a folder: stays
    touch(logs + "/20000102_0000_Pedalzon.log");
    touch(logs + "/20000103_0000_Pedalzon.log");
    // Sorted matches are the folder 0101, then 0102 and 0103. Keeping one leaves 0103, 0102 is
    // deleted, and the folder stays without making the call fail.
    EXPECT_TRUE(TFileUtils::removeFilesButX(logs, "20*_Pedalzon.log", 1));
    EXPECT_TRUE(fs::is_directory(logs + "/20000101_0000_Pedalzon.log"));
    EXPECT_FALSE(fs::exists(logs + "/20000102_0000_Pedalzon.log"));
    EXPECT_TRUE(fs::exists(logs + "/20000103_0000_Pedalzon.log"));
    // A missing folder makes the call return false.
    EXPECT_FALSE(TFileUtils::removeFilesButX(root_ + "missing", "*", 0));
}

TEST_F(FileListsTest, RemoveFilesDeletesEveryMatchOfOneLevel) {
    // Only the given folder is searched, and letter case is ignored.
    EXPECT_TRUE(TFileUtils::removeFiles(root_, "*.ZWO"));
    EXPECT_FALSE(fs::exists(root_ + "b.zwo"));
    EXPECT_TRUE(fs::exists(root_ + "sub/deep/g.zwo"));
    EXPECT_TRUE(fs::exists(root_ + "a.pdzx"));
    EXPECT_FALSE(TFileUtils::removeFiles(root_ + "missing", "*"));
    // A matching folder cannot be deleted as a file.
    EXPECT_FALSE(TFileUtils::removeFiles(root_, "sub"));
    EXPECT_TRUE(fs::exists(root_ + "sub/f.pdzx"));
}

TEST(MediaType, ExtensionsAndAddresses) {
    struct Case {
        const char* name;
        bool audioOrVideo, audio, video, image;
    };
    // Extensions are checked without regard to letter case, also after backslash paths. The two
    // video-site addresses are recognised in any case; another host with a similar path is not.
    const Case cases[] = {
        {"song.mp3", true, true, false, false},
        {"C:\\m\\Song.WAV", true, true, false, false},
        {"clip.MP4", true, false, true, false},
        {"clip.avi", true, false, true, false},
        {"clip.mkv", false, false, false, false},
        {"photo.JPG", false, false, false, true},
        {"photo.jpeg", false, false, false, true},
        {"a.gif", false, false, false, true},
        {"x.mp", true, true, true, false},  // the beginning of a listed extension passes
        {"mp3", true, true, false, false},  // no dot: the whole name is looked for
        {"https://www.youtube.com/watch?v=abc", false, false, true, false},
        {"HTTP://YOUTU.BE/abc", false, false, true, false},
        {"https://example.com/watch", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFileUtils::isAudioOrVideo(c.name), c.audioOrVideo);
        EXPECT_EQ(TFileUtils::isAudio(c.name), c.audio);
        EXPECT_EQ(TFileUtils::isVideo(c.name), c.video);
        EXPECT_EQ(TFileUtils::isImage(c.name), c.image);
    }
    EXPECT_EQ(TFileUtils::getImageExtensions(), "*.jpeg;*.jpg;*.png;*.bmp;*.gif");
    // The dialog form puts a description in front of the same list, separated by "|".
    EXPECT_EQ(TFileUtils::getImageExtensionsForOpenDlg(),
              "Image-Files (*.jpeg;*.jpg;*.png;*.bmp;*.gif)|*.jpeg;*.jpg;*.png;*.bmp;*.gif");
}

}  // namespace
