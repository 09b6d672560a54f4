// The storage page's file work on temporary trees: storage paths, drive search, the clean-up
// rules and rows, the copy listing, the work list, and copying, moving and deleting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileLists.h"
#include "mainform/history/StorageFiles.h"
#include "model/FileUsage.h"
#include "platform/Drives.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using storage::CopyRow;
using storage::Operation;

namespace {

// Collects getFilename of each entry in list order; the cleanup tests compare the result with full
// paths.
std::vector<std::string> names(const TFileInfoList& list) {
    std::vector<std::string> out;
    for (const TFileInfo* f : list) out.push_back(f->getFilename());
    return out;
}

}  // namespace

// An empty path gives "". A folder without the product folder gets it appended and created. A
// folder whose name already holds the product name, here in lower case with a suffix, only gets a
// trailing slash and no new folder.
TEST(StoragePaths, CheckStoragePathAddsTheProductFolderOnlyWhenMissing) {
    testsupport::TempDir root{"storage-paths"};
    fs::create_directories(root.file("e/Music"));
    fs::create_directories(root.file("e/pedalzon-data"));
    EXPECT_EQ(storage::checkStoragePath(""), "");
    EXPECT_EQ(storage::checkStoragePath(root.file("e/Music")), root.file("e/Music") + "/Pedalzon/");
    EXPECT_TRUE(fs::is_directory(root.file("e/Music/Pedalzon")));
    EXPECT_EQ(storage::checkStoragePath(root.file("e/pedalzon-data")), root.file("e/pedalzon-data") + "/");
    EXPECT_FALSE(fs::exists(root.file("e/pedalzon-data/Pedalzon")));
    // A folder that cannot be made is still the result (only logged).
    EXPECT_EQ(storage::checkStoragePath(root.file("no/such")), root.file("no/such") + "/Pedalzon/");
}

// Four mount lines give three points. The search returns the first point whose product folder
// exists and is neither of the two set paths: sda has none, so sdb is chosen. With sdb set it
// falls to sdc, with both set it returns "", and with no points it returns "" too.
TEST(StoragePaths, DriveSearchTakesTheFirstMountHoldingTheFolderThatIsNoSetPath) {
    testsupport::TempDir root{"storage-drives"};
    for (const char* d : {"sda", "sdb/Pedalzon", "sdc/Pedalzon"}) fs::create_directories(root.file(d));
    const std::string mounts = root.write("mounts", "/dev/sda1 " + root.file("sda") + " ext4 rw 0 0\n" +
                                                        "proc /proc proc rw 0 0\n" + "/dev/sdb1 " +
                                                        root.file("sdb") + " vfat rw 0 0\n" + "/dev/sdc1 " +
                                                        root.file("sdc") + " exfat rw 0 0\n");
    const std::vector<std::string> points = platform::Drives::list(mounts);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(storage::searchStorageDrive(points, "", ""), root.file("sdb") + "/Pedalzon/");
    // A folder already set as an alternate path is never offered again.
    EXPECT_EQ(storage::searchStorageDrive(points, root.file("sdb") + "/Pedalzon/", ""), root.file("sdc") + "/Pedalzon/");
    EXPECT_EQ(storage::searchStorageDrive(points, root.file("sdc") + "/Pedalzon/", root.file("sdb") + "/Pedalzon/"),
              "");
    EXPECT_EQ(storage::searchStorageDrive({}, "", ""), "");
}

TEST(StorageCleanUp, NamesKeptAndFoldersShortened) {
    // Kept names include double extensions and compare the extension without regard to case. Yet
    // .jpg is not kept while .jpeg is, "x.LANG.de" is not kept while "de.lang.de" is, and
    // startPage.zip is not kept while startPage_ names are.
    const std::vector<std::pair<std::string, bool>> kept = {
        {"list.dlst", true},        {"x.DLST.ZIP", true},   {"a.gpx", true},       {"ride.tcx", true},
        {"w.pdzx", true},           {"w.pdzp", true},       {"k.pdzf", true},      {"Song.en.txt", true},
        {"Settings.pdzc.bak2", true}, {"x.crash", true},    {"cookies.bck", true}, {"download.h265", true},
        {"RiderPlan_1.pzrp", true}, {"logfiles.zip", true}, {"ride.fit", true},    {"ride_garmin.fit", true},
        {"ride.jpeg", true},        {"de.lang.de", true},   {"startPage_en.zip", true}, {"STARTPAGE_x.ZIP", true},
        {"video.mp4", false},       {"song.mp3", false},    {"pic.jpg", false},    {"x.LANG.de", false},
        {"startPage.zip", false},
    };
    for (const auto& [name, expected] : kept) EXPECT_EQ(storage::keptByName(name), expected) << name;

    storage::StorageFolders f;
    f.appPath = "/opt/pz/";
    f.appPathRef = "/home/u/Documents/Pedalzon/";
    f.externalDevice1 = "/media/stick/Pedalzon/";
    // A folder starting with a configured path gets that path replaced by its placeholder, keeping
    // the rest. A folder under none of them comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> shortened = {
        {"/home/u/Documents/Pedalzon/downloads/media/", "{appRef}/downloads/media/"},
        {"/opt/pz/media/", "{appPath}/media/"},
        {"/media/stick/Pedalzon/downloads/", "{ext1}/downloads/"},
        {"/elsewhere/", "/elsewhere/"},
    };
    for (const auto& [folder, expected] : shortened) EXPECT_EQ(storage::shortenFolder(folder, f), expected);
}

// Fixture with three temporary trees for the application, reference and first external folders.
// The reference tree also holds the media, exercises and trainings folders.
class StorageCleanUpTree : public ::testing::Test {
protected:
    void SetUp() override {
        f.appPath = app.dir();
        f.appPathRef = ref.dir();
        f.externalDevice1 = ext1.dir();
        f.myMedia = ref.dir() + "myMedia/";
        f.myExercises = ref.dir() + "myExercises/";
        f.myTrainings = ref.dir() + "myTrainings/";
    }
    // Candidates after the rules, as full names.
    std::vector<std::string> candidates(const TFileUsageList& usage, bool onlyDownloads) {
        TFileInfoList list;
        storage::listStorageFiles(list, f);
        storage::filterCandidates(list, usage, f, onlyDownloads);
        return names(list);
    }
    testsupport::TempDir app{"cleanup-app"};
    testsupport::TempDir ref{"cleanup-ref"};
    testsupport::TempDir ext1{"cleanup-ext1"};
    storage::StorageFolders f;
};

TEST_F(StorageCleanUpTree, UsedOwnAndListedFilesAreNeverOfferedAsNotUsed) {
    // Used.mp3 exists under both ref and ext1 at the same relative path; counting the usage once
    // covers both copies.
    const std::string used = ref.write("downloads/media/Used.mp3", "u");
    ext1.write("downloads/media/Used.mp3", "u");
    // Own folders, kept names and the other own files listed here never show up among the
    // candidates.
    for (const char* own : {"myMedia/a.mp3", "myExercises/b.mp4", "myTrainings/2024/ride.mp4", "downloads/w.pdzx",
                            "downloads/w.pdzp", "Pedalzon.pzcc", "RiderPlan_7.pzrp", "downloads/x.h265",
                            "myTrainings/r.fit", "other/ride.jpeg"})
        ref.write(own, "o");
    // Nothing under the application path is offered either.
    app.write("media/click.mp3", "c");
    app.write("images/start.png", "c");
    app.write("bundled.mp4", "c");
    const std::string unused = ref.write("downloads/media/Old.mp3", "old");
    const std::string unusedAlt = ext1.write("video/Old.mp4", "old");
    TFileUsageList usage;
    usage.countEntry(used, f.appPath, f.appPathRef, f.externalDevice1, f.externalDevice2);
    // Only the two Old files remain, ref's first and then ext1's.
    EXPECT_EQ(candidates(usage, false), (std::vector<std::string>{unused, unusedAlt}));
    // Only the standard path's downloads after a library deletion.
    EXPECT_EQ(candidates(usage, true), (std::vector<std::string>{unused}));
}

TEST_F(StorageCleanUpTree, RowsSummaryAndProgress) {
    // The ext1 copy at the same relative path makes Used.mp3 a duplicate. The media2 copy sits at
    // another relative path and yields no extra row.
    const std::string used = ref.write("downloads/media/Used.mp3", "u");
    ext1.write("downloads/media/Used.mp3", "u");
    ext1.write("media2/Used.mp3", "u");
    TFileUsageList usage;
    usage.countEntry(used, f.appPath, f.appPathRef, f.externalDevice1, f.externalDevice2);
    usage.addNotExistingFile(ref.file("images/gone.jpg"), "Hill.pdzx");
    usage.removeNonDuplicates();
    usage.sortByName();
    TFileInfoList unused;
    // Three unused entries become the first three rows, each NotUsed.
    for (int i = 0; i < 3; ++i) unused.add(new TFileInfo("old" + std::to_string(i) + ".mp4", ref.dir()));
    std::vector<int> steps;
    // The progress callback sees a total of 5: 3 unused files plus the two usage rows.
    const auto rows = storage::cleanUpRows(unused, usage, 0, 0, [&steps](int pos, int total) {
        EXPECT_EQ(total, 5);
        steps.push_back(pos);
    });
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].reason, storage::Reason::NotUsed);
    // The missing start image sorts first among the usage entries.
    EXPECT_EQ(rows[3].reason, storage::Reason::NotFound);
    EXPECT_EQ(rows[3].foundIn, "Hill.pdzx");
    // With the media target on the standard path the alternate copy is the duplicate.
    EXPECT_EQ(rows[4].reason, storage::Reason::Duplicate);
    EXPECT_EQ(storage::shortenFolder(rows[4].folder, f), "{ext1}/downloads/media/");
    // Size 1 is the one-byte content "u" of the surplus copy.
    EXPECT_EQ(rows[4].size, 1);
    // The summary counts 3 not used, 1 duplicate and 1 not found, so 5 entries (3/1/1). With fewer
    // than ten rows, progress is reported only at 0.
    EXPECT_EQ(storage::cleanUpSummary(rows, "entries"), "5 entries (3/1/1)");
    EXPECT_EQ(steps, std::vector<int>{0});
}

TEST(StorageCleanUp, SummaryCountsEveryRowAndProgressEveryTenth) {
    // Three unused files and one duplicate entry with surplus copies in two folders.
    TFileInfoList unused;
    for (int i = 0; i < 3; ++i) unused.add(new TFileInfo("u" + std::to_string(i), "/x/"));
    TFileUsageList usage;
    auto* e = new TFileUsage;
    e->originalFilename = "{programData}\\m\\s.mp3";
    e->useageCounter = 1;
    e->appPathRef = "/r/m/";
    e->externalDevice1 = "/e1/m/";
    e->externalDevice2 = "/e2/m/";
    usage.add(e);
    const auto rows = storage::cleanUpRows(unused, usage, 0, 0);
    EXPECT_EQ(storage::cleanUpSummary(rows, "entries"), "5 entries (3/2/0)");

    TFileInfoList many;
    for (int i = 0; i < 25; ++i) many.add(new TFileInfo("f" + std::to_string(i), "/x/"));
    std::vector<int> steps;
    // Progress comes at every tenth row: 25 rows report positions 0, 10 and 20.
    storage::cleanUpRows(many, usage, 0, 0, [&steps](int pos, int) { steps.push_back(pos); });
    EXPECT_EQ(steps, (std::vector<int>{0, 10, 20}));
}

// ---- Copy listing and processing

class StorageCopyTree : public ::testing::Test {
protected:
    // The stick holds downloads with a workout, its playlist, text companions, a song and a
    // known-media list, plus a log file and a settings file that the listing must leave out. The
    // target starts empty.
    void SetUp() override {
        source = stick.dir() + "Pedalzon/";
        target = home.dir() + "Pedalzon/";
        fs::create_directories(target);
        stick.write("Pedalzon/downloads/exercises/Ride.pdzp", "playlist");
        stick.write("Pedalzon/downloads/exercises/Ride.pdzx", "workout");
        stick.write("Pedalzon/downloads/exercises/Ride.en.txt", "lyrics");
        stick.write("Pedalzon/downloads/media/03 - Song.mp3", "song");
        stick.write("Pedalzon/downloads/media/Song.en.txt", "lyrics");
        stick.write("Pedalzon/downloads/media/known.pdzf", "known");
        stick.write("Pedalzon/logs/today.mp4", "left out");
        stick.write("Pedalzon/Settings.pdzc", "left out");
    }
    std::vector<CopyRow> listing() {
        // Candidates are files under source that are absent under target, taken with language
        // "EN", then grouped into rows relative to source.
        return storage::copyListing(storage::copyCandidates(source, target, "EN"), source);
    }
    static std::vector<storage::ListedRow> listed(const std::vector<CopyRow>& rows) {
        std::vector<storage::ListedRow> out;
        // Each row becomes unticked, keeping its folder, type and full name, the shape that
        // buildWorkList reads.
        for (const CopyRow& r : rows) out.push_back({false, r.folder, r.type, r.fullName});
        return out;
    }
    testsupport::TempDir stick{"storage-stick"};
    testsupport::TempDir home{"storage-home"};
    std::string source, target;
};

TEST_F(StorageCopyTree, ListingGroupsFoldersAndMergesTheWorkoutWithItsPlaylist) {
    const auto rows = listing();
    struct Expected {
        const char* folder;
        const char* name;
        const char* type;
        bool file;
    };
    // The rows are the "." All row, the downloads group, two "All in Dir" rows for exercises, one
    // Ride row of type pdzx+pdzp, then media's "All in Dir" and the song. Text companions and
    // known.pdzf get no rows.
    const std::vector<Expected> expected = {
        {".", "All", "", false},
        {"downloads/", "downloads", "", false},
        {"downloads/exercises/", "All in Dir", "", false},
        {"downloads/exercises/", "All in Dir", "", false},
        {"downloads/exercises/", "Ride", "pdzx+pdzp", true},
        {"downloads/media/", "All in Dir", "", false},
        {"downloads/media/", "03 - Song", "mp3", true},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].folder, expected[i].folder) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].type, expected[i].type) << i;
        EXPECT_EQ(!rows[i].isGroup(), expected[i].file) << i;
    }
    // The merged Ride row points at the playlist file.
    EXPECT_EQ(rows[4].fullName, source + "downloads/exercises/Ride.pdzp");
    // The All row's size adds up all eight files on the stick, the left-out ones too: 8 + 7 + 6 +
    // 4 + 6 + 5 + 8 + 8 = 52 bytes.
    EXPECT_EQ(rows[0].size, fs::file_size(source + "downloads/exercises/Ride.pdzp") + 7 + 6 + 4 + 6 + 5 + 8 + 8);
}

// With both Ride files already in the target, the exercises rows disappear. A single file left
// means no "." All row, only downloads, the media folder row and the song.
TEST_F(StorageCopyTree, OneFileHasNoAllRowAndPresentTargetsAreNotListed) {
    home.write("Pedalzon/downloads/exercises/Ride.pdzp", "p");
    home.write("Pedalzon/downloads/exercises/Ride.pdzx", "x");
    const auto rows = listing();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "downloads");
    EXPECT_EQ(rows[1].folder, "downloads/media/");
    EXPECT_EQ(rows[2].fullName, source + "downloads/media/03 - Song.mp3");
}

TEST_F(StorageCopyTree, AllRowTicksEverythingAndCopiesCompanions) {
    auto rows = listed(listing());
    for (auto& r : rows) r.ticked = true;
    // In copy mode the work list adds companions: the workout beside its playlist, the Ride and
    // Song text files and media's known.pdzf, in the order shown.
    const auto work = storage::buildWorkList(rows, true);
    const std::vector<std::string> expected = {
        source + "downloads/exercises/Ride.pdzp", source + "downloads/exercises/Ride.pdzx",
        source + "downloads/exercises/Ride.en.txt", source + "downloads/media/03 - Song.mp3",
        source + "downloads/media/Song.en.txt", source + "downloads/media/known.pdzf"};
    EXPECT_EQ(work, expected);
    // The fifth argument holds the folders names may lie in. All six copies succeed and none
    // fails.
    const auto outcome = storage::processWorkList(work, Operation::Copy, source, target, {source, target});
    EXPECT_EQ(outcome.done, 6);
    EXPECT_TRUE(outcome.failedName.empty());
    for (const char* rel : {"downloads/media/Song.en.txt", "downloads/exercises/Ride.pdzx", "downloads/media/known.pdzf"})
        EXPECT_TRUE(fs::exists(target + rel)) << rel;
    // The listing repeated afterwards has nothing left.
    EXPECT_TRUE(listing().empty());
}

TEST_F(StorageCopyTree, WorkListEdgeCases) {
    // Delete mode adds neither the workout beside a playlist nor known-media lists.
    std::vector<storage::ListedRow> rows = {
        {true, "downloads/exercises/", "pdzx+pdzp", source + "downloads/exercises/Ride.pdzp"},
        {true, "downloads/media/", "mp3", source + "downloads/media/03 - Song.mp3"}};
    EXPECT_EQ(storage::buildWorkList(rows, false),
              (std::vector<std::string>{source + "downloads/exercises/Ride.pdzp",
                                        source + "downloads/exercises/Ride.en.txt",
                                        source + "downloads/media/03 - Song.mp3", source + "downloads/media/Song.en.txt"}));
    // A name without "." in a folder holding "." adds no text files.
    stick.write("Pedalzon/v1.2/README", "r");
    stick.write("Pedalzon/v1.2/v1.txt", "t");
    EXPECT_EQ(storage::buildWorkList({{true, "v1.2/", "", source + "v1.2/README"}}, true),
              std::vector<std::string>{source + "v1.2/README"});
    // The known-media lists come from the parent folder when the media folder has none.
    stick.write("Pedalzon/downloads/media/sub/04 - Tune.mp3", "t");
    EXPECT_EQ(storage::buildWorkList({{true, "downloads/media/sub/", "mp3", source + "downloads/media/sub/04 - Tune.mp3"}},
                                     true),
              (std::vector<std::string>{source + "downloads/media/sub/04 - Tune.mp3",
                                        source + "downloads/media/known.pdzf"}));
    // Unticked rows and group rows give nothing.
    EXPECT_TRUE(storage::buildWorkList({{false, "downloads/media/", "mp3", source + "downloads/media/03 - Song.mp3"},
                                        {true, "downloads/", "", ""}},
                                       true)
                    .empty());
}

TEST_F(StorageCopyTree, ProcessingSkipsPresentTargetsMovesWithFoldersAndStopsAtAFailure) {
    const std::string ride = source + "downloads/exercises/Ride.pdzx";
    const std::string song = source + "downloads/media/03 - Song.mp3";
    // A target that arrived after the listing is skipped and stays untouched.
    home.write("Pedalzon/downloads/exercises/Ride.pdzx", "mine");
    auto outcome = storage::processWorkList({ride, song}, Operation::Move, source, target, {source, target});
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_TRUE(fs::exists(ride));
    EXPECT_FALSE(fs::exists(song));
    EXPECT_TRUE(fs::exists(target + "downloads/media/03 - Song.mp3"));
    std::ifstream kept(target + "downloads/exercises/Ride.pdzx");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");

    // Deleting: a file gone before the run ends it; the names after it stay.
    const std::string a = source + "downloads/exercises/Ride.pdzp";
    // Delete stops at the first name that does not exist: nothing is done, that name and a message
    // are reported, and the playlist after it is kept.
    outcome = storage::processWorkList({source + "gone.mp4", a}, Operation::Delete, "", "", {source});
    EXPECT_EQ(outcome.done, 0);
    EXPECT_EQ(outcome.failedName, source + "gone.mp4");
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_TRUE(fs::exists(a));

    // A copy whose target folder cannot be made fails, and a move then keeps its source.
    home.write("Pedalzon/blocked", "a file where a folder should be");
    stick.write("Pedalzon/blocked/x.mp4", "x");
    outcome = storage::processWorkList({source + "blocked/x.mp4", a}, Operation::Move, source, target, {source});
    EXPECT_EQ(outcome.failedName, source + "blocked/x.mp4");
    EXPECT_TRUE(fs::exists(source + "blocked/x.mp4"));
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(StorageCopyTree, NamesOutsideTheFoldersAreRefused) {
    testsupport::TempDir outside{"storage-outside"};
    const std::string victim = outside.write("precious.mp4", "keep");
    // A name climbing out of the source through "..".
    const std::string climbing = source + "../../" + fs::path(outside.dir()).parent_path().filename().string() +
                                 "/precious.mp4";
    testsupport::LogCapture log;
    // Both names lie outside the allowed folders. Each is skipped and logged, and the file stays.
    auto outcome = storage::processWorkList({victim, climbing}, Operation::Delete, "", "", {source, target});
    EXPECT_EQ(outcome.done, 0);
    EXPECT_EQ(outcome.skipped, 2);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_NE(log.text().find("Refused, outside the storage folders: " + victim), std::string::npos);
    // A copy target outside the target folder.
    const std::string escaping = source + "downloads/media/../../../../escaped.mp4";
    outcome = storage::processWorkList({escaping}, Operation::Copy, source, target, {source});
    EXPECT_EQ(outcome.done, 0);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_NE(log.text().find("Refused, target outside the storage folder: "), std::string::npos);
    // The answer to the removable-files question keeps what lies outside.
    TFileInfoList files;
    files.add(new TFileInfo("precious.mp4", outside.dir()));
    files.add(new TFileInfo("03 - Song.mp3", source + "downloads/media/"));
    // Only the file inside source is deleted, and the count is 1.
    EXPECT_EQ(storage::deleteInside(files, {source}), 1);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(source + "downloads/media/03 - Song.mp3"));
}
