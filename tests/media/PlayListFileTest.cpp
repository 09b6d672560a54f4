// The playlist file, the known-media and beat files, the media facts and the automatic music.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MediaFiles.h"
#include "core/FileUtilsPaths.h"
#include "media/MediaInfo.h"
#include "media/PlayList.h"
#include "media/PlayListUtils.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

using testsupport::LogCapture;
using testsupport::ProgramFolders;
using testsupport::TempDir;

// Reads the whole file as raw bytes without newline translation. If the file cannot be opened, the
// result is an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points at the checked-in test data folder, not the generated media that mediaFile uses.
std::string fixture(const std::string& name) { return std::string(PEDALZON_TEST_DATA) + "/media/" + name; }

// The folders of a playlist: the program, its data and one external folder.
struct Folders {
    // Each path ends in '/' so file names can be appended directly, as the expected filenames
    // below do.
    TempDir root{"pdz-playlist"};
    std::string app = root.dir() + "app/";
    std::string data = root.dir() + "data/";
    std::string device1 = root.dir() + "usb/";
    // The three folders must exist before the playlist resolves or saves names against them.
    Folders() {
        for (const std::string& d : {app, data, device1}) std::filesystem::create_directories(d);
    }
};

// Open resolves each stored name against the given folders, then saveAs with the same folders must
// reproduce the fixture byte for byte. Placeholders, number formats and both language texts
// therefore have to survive a round trip.
TEST(PlayListFile, RoundTripKeepsTheBytes) {
    Folders f;
    // The songs lie in the program data, the video only on the external folder.
    f.root.write("data/downloads/media/s85.mp3", "x");
    f.root.write("data/downloads/media/Rock 'n' Roll.mp3", "x");
    f.root.write("usb/videos/climb.mp4", "x");

    TPlayList list;
    // The first list in the file fills this object, and the second comes back as a separate list
    // that the caller owns.
    std::unique_ptr<TPlayList> second = list.open(fixture("two-lists.pdzp"), f.app, f.data, f.device1, "", "EN");
    ASSERT_TRUE(list.readResult.empty()) << list.readResult;
    ASSERT_EQ(list.count(), 3);
    ASSERT_EQ(second->count(), 1);
    EXPECT_EQ(list[0]->filename, f.data + "downloads/media/s85.mp3");
    EXPECT_EQ(list[0]->bpm, 85);
    EXPECT_TRUE(list[1]->isPause());
    EXPECT_DOUBLE_EQ(list[1]->duration, 90.5);
    EXPECT_EQ(list[2]->filename, f.data + "downloads/media/Rock 'n' Roll.mp3");
    EXPECT_DOUBLE_EQ(list[2]->startPos, 30.25);
    EXPECT_EQ((*second)[0]->filename, f.device1 + "videos/climb.mp4");
    EXPECT_DOUBLE_EQ((*second)[0]->duration, 600.5);
    EXPECT_DOUBLE_EQ((*second)[0]->maxDuration, 1800);
    EXPECT_EQ(list.info.getText("EN"), "Two lists & a pause");
    EXPECT_EQ(list.info.getText("DE"), "Zwei Listen");

    // The second list is passed back in, so both lists are written to one file again.
    const std::string out = f.root.file("data/myExercises/copy.pdzp");
    std::filesystem::create_directories(f.root.file("data/myExercises"));
    list.saveAs(out, f.app, f.data, f.device1, "", second.get());
    EXPECT_EQ(readBytes(out), readBytes(fixture("two-lists.pdzp")));
}

// A pause is added before each open, so every case also checks that open empties an existing list.
// It does so even when the file is rejected.
TEST(PlayListFile, UnreadableFilesLeaveBothListsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
        bool readResultSet;
    };
    // A single bad number such as "1,5" rejects the whole file, not just that entry. Two empty
    // lists are valid and leave readResult empty.
    const std::vector<Case> cases = {
        {"broken XML", "<Pedalzon><PlayList nr=\"1\"><Entry file=\"a.mp3\"", true},
        {"other root", "<Other><PlayList nr=\"1\"/></Other>", true},
        {"number not read",
         "<Pedalzon><PlayList nr=\"1\"><Entry file=\"a.mp3\" duration=\"1,5\" startPos=\"0\" maxDuration=\"9\" "
         "bpm=\"0\"/></PlayList></Pedalzon>",
         true},
        {"empty lists", "<Pedalzon><PlayList nr=\"1\"/><PlayList nr=\"2\"/></Pedalzon>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.write("x.pdzp", c.bytes);
        TPlayList list;
        list.addPause(10);
        std::unique_ptr<TPlayList> second = list.open(file, "", "", "", "", "EN");
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(second->count(), 0);
        EXPECT_EQ(!list.readResult.empty(), c.readResultSet) << list.readResult;
        // A rejected file outside the program folders stays on disk.
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    // A missing path is also reported through readResult.
    TPlayList list;
    list.open("/nonexistent/x.pdzp", "", "", "", "", "EN");
    EXPECT_FALSE(list.readResult.empty());
}

// Both files hold HTML instead of XML and both are logged as invalid. Only the one under the data
// folder, with f.app and f.data given as the program folders, is removed. The second starts with a
// UTF-8 byte order mark and spaces and is still recognised.
TEST(PlayListFile, WebPageIsDeletedOnlyInsideTheProgramFolders) {
    Folders f;
    TempDir outside;
    ProgramFolders own(f.app, f.data);
    const std::string page = "<!DOCTYPE html>\r\n<html><body>Not found</body></html>";
    struct Case {
        std::string file;
        bool deleted;
    };
    const std::vector<Case> cases = {{f.root.write("data/myExercises/a.pdzp", page), true},
                                     {outside.write("b.pdzp", "\xEF\xBB\xBF  <html><p>x</p></html>"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        TPlayList list;
        list.open(c.file, f.app, f.data, "", "", "EN");
        EXPECT_EQ(list.count(), 0);
        EXPECT_FALSE(list.readResult.empty());
        EXPECT_TRUE(log.contains("Playlist-File " + c.file + " invalid, no xml, delete the file"));
        EXPECT_EQ(std::filesystem::exists(c.file), !c.deleted);
    }
}

// The locked-folder hook makes writes into that folder fail. It is cleared before the checks so a
// failed expectation cannot leave it set for later tests.
TEST(PlayListFile, FailedSaveThrowsAndKeepsTheOldFile) {
    Folders f;
    const std::string file = f.root.write("data/locked/a.pdzp", "old");
    TPlayList list;
    list.addPause(30);
    TFileUtils::setLockedFolderForTests(f.root.file("data/locked"));
    EXPECT_THROW(list.saveAs(file, f.app, f.data, "", "", nullptr), std::exception);
    TFileUtils::setLockedFolderForTests("");
    EXPECT_EQ(readBytes(file), "old");
}

// ---- Known media and beats

TEST(KnownMediaFile, ReadsTheLastLineOfANameAndSkipsBadLines) {
    // Lines are name|seconds, optionally followed by |bpm|title. A later line for the same name
    // replaces an earlier one, which is why 200 beats 100. Everything after the third '|' is the
    // title, so "A|B" keeps its bar.
    Folders f;
    f.root.write("data/downloads/media/a.mp3", "x");
    const std::string song = f.data + "downloads/media/a.mp3";
    // Lines without a number, with a non-numeric seconds field, or with an empty name are dropped,
    // leaving two entries.
    const std::string file = f.root.write("data/Pedalzon.pdzf",
                                          "{programData}\\downloads\\media\\a.mp3|100\r\n"
                                          "/m/b.mp4|-1\r\n"
                                          "no number\r\n"
                                          "/m/c.mp3|x|9\r\n"
                                          "|5\r\n"
                                          "{programData}\\downloads\\media\\a.mp3|200|85|A|B\r\n");
    const TPlayListUtils::Folders folders{f.app, f.data, "", ""};
    const std::vector<TKnownMedia> media = TPlayListUtils::readKnownMedia(file, folders);
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].file, song);
    EXPECT_EQ(media[0].seconds, 200);
    EXPECT_EQ(media[0].bpm, 85);
    EXPECT_EQ(media[0].title, "A|B");
    EXPECT_EQ(media[1].file, "/m/b.mp4");
    EXPECT_EQ(media[1].seconds, -1);

    const std::string copy = f.root.file("data/copy.pdzf");
    // Writing maps the data folder back to {programData}, turns '/' into '\', ends lines with CRLF
    // and leaves out bpm and title when b.mp4 has none.
    TPlayListUtils::writeKnownMedia(copy, media, folders);
    EXPECT_EQ(readBytes(copy), "{programData}\\downloads\\media\\a.mp3|200|85|A|B\r\n\\m\\b.mp4|-1\r\n");
    const std::vector<TKnownMedia> again = TPlayListUtils::readKnownMedia(copy, folders);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].file, song);
    // A missing known-media file gives an empty list rather than an error.
    EXPECT_TRUE(TPlayListUtils::readKnownMedia(f.root.file("none.pdzf"), folders).empty());
}

// The beat file is loaded into a cache that beatOf answers from. The &#39; in the stored name
// matches the real apostrophe after reading.
TEST(KnownMediaFile, BeatCache) {
    Folders f;
    f.root.write("data/downloads/media/it's.mp3", "x");
    const std::string file = f.root.write("data/Pedalzon.beats",
                                          "{programData}\\downloads\\media\\it&#39;s.mp3|90\r\n/m/x.mp3|0\r\n"
                                          "/m/y.mp3|77\r\n/m/y.mp3|78\r\n");
    // Two names keep a beat: y.mp3's second line replaces its first, and x.mp3's 0 is not counted.
    EXPECT_EQ(TPlayListUtils::readBeatEntries(file, {f.app, f.data, "", ""}), 2);
    EXPECT_EQ(TPlayListUtils::beatOf(f.data + "downloads/media/it's.mp3"), 90);
    EXPECT_EQ(TPlayListUtils::beatOf("/m/y.mp3"), 78);
    EXPECT_EQ(TPlayListUtils::beatOf("/m/x.mp3"), 0);
    // Reading a missing file empties the cache, so y.mp3 drops back to 0.
    TPlayListUtils::readBeatEntries(f.root.file("missing.beats"), {});
    EXPECT_EQ(TPlayListUtils::beatOf("/m/y.mp3"), 0);
}

// ---- Media facts

TEST(MediaFacts, LengthsTagsAndKinds) {
    // These are the values expected from probing each generated file. A still picture reports 60
    // s, and a truncated video reports -1 like a missing file.
    struct Case {
        std::string file;
        std::int32_t seconds;
        std::int32_t bpm;
        std::string title;
        bool video;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"s85.mp3", 200, 85, "Song 85", false, false},
        {"s170.mp3", 200, 170, "Song 170", false, false},
        {"tone.wav", 3, 0, "", false, false},
        {"pic.png", 60, 0, "", false, true},
        {"long.mp4", 30, 0, "", true, false},
        {"trunc.mp4", -1, 0, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const media::MediaFacts facts = media::readMediaFacts(mediatest::mediaFile(c.file));
        EXPECT_EQ(facts.seconds, c.seconds);
        EXPECT_EQ(facts.bpm, c.bpm);
        EXPECT_EQ(facts.title, c.title);
        EXPECT_EQ(facts.video, c.video);
        EXPECT_EQ(facts.picture, c.picture);
    }
    EXPECT_EQ(media::readMediaFacts(mediatest::mediaFile("s85.mp3")).artist, "Test Band");
    EXPECT_EQ(media::readMediaFacts(mediatest::mediaDir() + "missing.mp3").seconds, -1);
}

// Requests are probed in the background. Results come out in request order, and takeResults drains
// the queue, so a second call is empty.
TEST(MediaFacts, ProbeThreadQueuesResultsInOrder) {
    media::MediaInfo info;
    const std::vector<std::string> files = {mediatest::mediaFile("tone.wav"), mediatest::mediaFile("pic.png"),
                                            mediatest::mediaFile("trunc.mp4")};
    for (const std::string& f : files) info.request(f);
    // waitIdle is bounded so a stuck probe fails the test instead of hanging it.
    ASSERT_TRUE(info.waitIdle(std::chrono::seconds(20)));
    const std::vector<media::MediaFacts> results = info.takeResults();
    ASSERT_EQ(results.size(), 3u);
    const std::vector<std::int32_t> seconds = {3, 60, -1};
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].file, files[i]);
        EXPECT_EQ(results[i].seconds, seconds[i]);
    }
    EXPECT_TRUE(info.takeResults().empty());
}

// ---- Automatic music

struct Legs {
    TLegList list{true};
    // Builds a workout from (duration in seconds, rpm) pairs.
    Legs(const std::vector<std::pair<int, int>>& legs) {
        for (const auto& [duration, rpm] : legs) {
            auto* leg = new TLeg();
            leg->duration = duration;
            leg->rpm = rpm;
            list.add(leg);
        }
    }
};

// broken.mp3 has a matching beat but an unknown length, and no expected list below uses it.
std::vector<TKnownMedia> songs() {
    return {{"/m/s88.mp3", 200, 88, ""},
            {"/m/s85.mp3", 200, 85, ""},
            {"/m/s170.mp3", 200, 170, ""},
            {"/m/s120.mp3", 200, 120, ""},
            {"/m/broken.mp3", -1, 85, ""}};
}

// "name duration" per entry, "pause duration" for pauses.
std::vector<std::string> entries(const TPlayList& list) {
    std::vector<std::string> out;
    for (const TPlayEntry* e : list)
        out.push_back((e->isPause() ? std::string("pause") : TFileUtils::removePath(e->filename)) + " " +
                      std::to_string(static_cast<int>(e->duration)));
    return out;
}

// In the expected lists, songs of 85, 88 and the doubled 170 bpm fill an 85-rpm leg, and a leg of
// 0 rpm becomes a pause unless imported is set. A song repeats only when longWorkout is set.
// Without it, the 400 s at 120 rpm cannot be filled from one 200 s song, so the call fails and the
// list is left as it was.
TEST(AutoFill, ChoosesSongsByCadence) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> legs;
        std::vector<double> before;  // entries already there (file "x.mp3")
        bool atBegin, imported, longWorkout;
        bool ok;
        std::vector<std::string> expected;
    };
    const std::vector<std::pair<int, int>> three = {{600, 85}, {300, 0}, {400, 120}};
    // In "past the covered time", the existing 700 s entry covers the 600 s leg and 100 s of the
    // pause, so only 200 s of pause follow. In "last song cut", 250 s takes s170 whole and 50 s of
    // s85. In "in front", new entries go before the existing 400 s entry.
    const std::vector<Case> cases = {
        {"too few songs", three, {}, false, false, false, false, {}},
        {"too few songs, list kept", three, {100}, false, false, false, false, {"x.mp3 100"}},
        {"long",
         three,
         {},
         false,
         false,
         true,
         true,
         {"s170.mp3 200", "s85.mp3 200", "s88.mp3 200", "pause 300", "s120.mp3 200", "s120.mp3 200"}},
        {"imported: songs on the leg without cadence",
         three,
         {},
         false,
         true,
         true,
         true,
         {"s170.mp3 200", "s85.mp3 200", "s88.mp3 200", "s120.mp3 200", "s120.mp3 100", "s120.mp3 200",
          "s120.mp3 200"}},
        {"last song cut", {{250, 86}}, {}, false, false, false, true, {"s170.mp3 200", "s85.mp3 50"}},
        {"past the covered time",
         three,
         {700},
         false,
         false,
         true,
         true,
         {"x.mp3 700", "pause 200", "s120.mp3 200", "s120.mp3 200"}},
        {"in front, legs from the end",
         {{400, 120}, {300, 0}, {600, 85}},
         {400},
         true,
         false,
         false,
         true,
         {"s88.mp3 200", "s85.mp3 200", "s170.mp3 200", "pause 300", "x.mp3 400"}},
        {"no cadence fits", {{100, 100}}, {}, false, false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Legs legs(c.legs);
        TPlayList list;
        for (double d : c.before) list.addEntry("/m/x.mp3", 0, d, d);
        // Each case checks both the return value and the resulting list, including that a failed
        // fill changes nothing.
        EXPECT_EQ(list.autoFillPlaylist(songs(), legs.list, 0, c.atBegin, "Cycling", c.imported, c.longWorkout), c.ok);
        EXPECT_EQ(entries(list), c.expected);
    }
}

// The cut song's duration shrinks to 50 s, but maxDuration keeps the file's 200 s and bpm and
// start position are unchanged.
TEST(AutoFill, CutSongKeepsItsLengthAndBeat) {
    Legs legs({{250, 86}});
    TPlayList list;
    ASSERT_TRUE(list.autoFillPlaylist(songs(), legs.list, 0, false, "Cycling", false, false));
    ASSERT_EQ(list.count(), 2);
    EXPECT_DOUBLE_EQ(list[1]->maxDuration, 200);
    EXPECT_EQ(list[1]->bpm, 85);
    EXPECT_DOUBLE_EQ(list[1]->startPos, 0);
}

}  // namespace
