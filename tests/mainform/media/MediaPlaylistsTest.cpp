// The window's playlists: adding files, the media list with known and probed lengths, the
// playlist file of a workout, automatic music and the editor's own playlist buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/Playlists.h"
#include "mainform/editor/WorkoutSave.h"
#include "media/EditorPlaylists.h"
#include "media/PlayListUtils.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test starts from a new, empty exercise for a bike, with no run display and no current
// sequence or leg. The form's reference path points at a temp folder, so copied songs and the
// known-media file sit under it. The playlists start empty: the first add in AddFileToPlaylist
// leaves only its own entry.
class MediaPlaylistsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPathRef = data.dir();
        form->sportType = "Bike";
        form->runDisplay = false;
        // Setting both to -1 marks that no sequence and no leg of a run is current.
        form->workoutRun.curSeqNr = form->workoutRun.curLegNr = -1;
        form->workoutEditor.newExercise(true);
        // Beat entries are kept through static calls, so they are cleared here to keep beats
        // stored by an earlier test out of these lists.
        TPlayListUtils::clearBeatEntries();
    }
    EditorPlaylistGrids& lists() { return *form->workoutEditor.playlistGrids; }
    // 1 picks playList1; any other number picks playList2.
    TPlayList& list(int n) { return n == 1 ? lists().playList1 : lists().playList2; }
    // "name duration" per entry.
    std::vector<std::string> entries(int n) {
        std::vector<std::string> out;
        // A pause shows as Pause and a file by its name without its folder. The duration is
        // truncated to whole seconds, so a 200 s song reads "s85.mp3 200".
        for (const TPlayEntry* e : list(n))
            out.push_back((e->isPause() ? std::string("Pause") : TFileUtils::removePath(e->filename)) + " " +
                          std::to_string(static_cast<int>(e->duration)));
        return out;
    }
    // Copies the named test media file to downloads/media under the temp folder and returns the
    // copy's path, which is what the tests add.
    std::string song(const std::string& name) { return data.copy(mediatest::mediaFile(name), "downloads/media/" + name); }
    void add(const std::string& file, bool toPlaylist2 = false, int afterSelected = 0, bool report = true) {
        // A failed add marks the test failed but only returns from this helper, so the calling
        // test goes on.
        ASSERT_TRUE(form->media.addFileToPlaylist(nullptr, afterSelected, file, toPlaylist2, report));
    }
    std::string takeInfo() {
        // Takes the pending info message, if any, and returns its text. With none it returns an
        // empty string, which the cases compare against.
        const auto info = form->questions.takeInfo();
        return info ? info->text : std::string();
    }
    // Runs the window's queued calls until the check holds or a few seconds passed.
    bool runUntil(const std::function<bool()>& check) {
        // The deadline is 20 s of steady-clock time. The loop sleeps 5 ms between checks, and a
        // false result lets the caller's ASSERT report the timeout.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            // The checks passed in wait on results that only show up after the window's queued
            // calls have run here.
            ui::App::instance().runPending();
            if (check()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    testsupport::TempDir data{"pdz-media-data"};
};

TEST_F(MediaPlaylistsTest, AddFileToPlaylist) {
    const std::string s85 = song("s85.mp3");
    const std::string trunc = song("trunc.mp4");
    const std::string pic = song("pic.png");
    struct Case {
        std::string file;
        bool toPlaylist2;
        std::vector<std::string> list1, list2;
        std::string info;
    };
    const std::vector<Case> cases = {
        {"Pause.p|90000", false, {"Pause 86400"}, {}, ""},
        {s85, false, {"Pause 86400", "s85.mp3 200"}, {}, ""},
        {s85,
         false,
         {"Pause 86400", "s85.mp3 200", "s85.mp3 200"},
         {},
         "You've added the file s85.mp3 a second time to Audio-Playlist"},
        {trunc,
         false,
         {"Pause 86400", "s85.mp3 200", "s85.mp3 200"},
         {},
         "Can´t read the duration of the following file unfortunately:\n" + trunc},
        {pic, true, {"Pause 86400", "s85.mp3 200", "s85.mp3 200"}, {"pic.png 60"}, ""},
        {pic, true, {"Pause 86400", "s85.mp3 200", "s85.mp3 200"}, {"pic.png 60", "pic.png 60"}, ""},
        {"Pause.p|90", true, {"Pause 86400", "s85.mp3 200", "s85.mp3 200"}, {"pic.png 60", "pic.png 60", "Pause 90"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        add(c.file, c.toPlaylist2);
        EXPECT_EQ(entries(1), c.list1);
        EXPECT_EQ(entries(2), c.list2);
        EXPECT_EQ(takeInfo(), c.info);
    }
    // The second entry of playlist 1, s85.mp3, carries a beat of 85, and the first pause's maximum
    // is the 86400 it was held to.
    EXPECT_EQ(list(1)[1]->bpm, 85);
    EXPECT_DOUBLE_EQ(list(1)[0]->maxDuration, 86400);
    // Three entries give four rows, and column 0 of row 3 in playlist 2 is its third entry, the 90
    // s pause: row numbers are entry indexes plus one.
    EXPECT_EQ(control<ui::Grid>("sgPlayList").rowCount(), 4);
    EXPECT_EQ(control<ui::Grid>("sgPlayList2").cellText(0, 3), "Pause");
}

// Row 1 is the first entry; with it selected and afterSelected 1, s88.mp3 goes in after it,
// between the two s85.mp3 entries. With reports off, neither the repeat of s85.mp3 nor the
// unreadable trunc.mp4 leaves an info. The trunc.mp4 message goes to the log instead, and the list
// keeps its three entries.
TEST_F(MediaPlaylistsTest, AddAfterTheSelectedRowAndQuietReports) {
    const std::string s85 = song("s85.mp3");
    const std::string s88 = song("s88.mp3");
    add(s85);
    add(s85, false, 0, false);
    control<ui::Grid>("sgPlayList").selectRow(1);
    {
        // This log only covers the s88.mp3 add, so the trunc.mp4 message further down cannot count
        // against it.
        testsupport::LogCapture log;
        add(s88, false, 1, false);
        EXPECT_TRUE(log.contains("Can´t read") == false);
    }
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s85.mp3 200", "s88.mp3 200", "s85.mp3 200"}));
    EXPECT_EQ(takeInfo(), "");
    testsupport::LogCapture log;
    add(song("trunc.mp4"), false, 0, false);
    EXPECT_TRUE(log.contains("Can´t read the duration of the following file unfortunately:"));
    EXPECT_EQ(takeInfo(), "");
    EXPECT_EQ(list(1).count(), 3);
}

// The saved name list keeps s85.mp3 with its full path and stores the pause as Pause.p without its
// length. Opening the file still brings back Pause 30, plus pic.png in playlist 2. Both lists are
// emptied in between and playlistHasVideo reports false, so what shows after opening comes from
// the file.
TEST_F(MediaPlaylistsTest, PlaylistFileThroughSavingAndOpening) {
    const std::string s85 = song("s85.mp3");
    add(s85);
    add("Pause.p|30");
    add(song("pic.png"), true);
    WorkoutSave::PlaylistFiles* files = form->media.playlistFiles.get();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->fileNames(1), (std::vector<std::string>{s85, "Pause.p"}));
    const std::string file = data.file("myExercises/a.pdzp");
    // The myExercises folder is made before saveAs writes the file into it.
    std::filesystem::create_directories(data.file("myExercises"));
    files->saveAs(file);

    // Playlist 1 is emptied through clearPlaylist and playlist 2 through initPlaylistGrid(2,
    // false).
    ASSERT_TRUE(form->media.clearPlaylist(1));
    ASSERT_TRUE(form->media.initPlaylistGrid(2, false));
    EXPECT_TRUE(list(1).empty());
    EXPECT_TRUE(list(2).empty());
    EXPECT_FALSE(form->media.playlistHasVideo().value());

    ASSERT_TRUE(form->media.openPlaylistFile(file));
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s85.mp3 200", "Pause 30"}));
    EXPECT_EQ(entries(2), (std::vector<std::string>{"pic.png 60"}));
    EXPECT_TRUE(list(1).containsAudio);
    EXPECT_EQ(form->media.playListFilename, file);
    EXPECT_EQ(control<ui::Grid>("sgPlayList").rowCount(), 3);

    // The library reads the same file for its info rows.
    TPlayList first;
    // openPlayList fills the passed list with the file's first playlist and returns the second
    // one: two entries and one.
    auto second = form->workoutLibrary.openPlayList(first, file, "EN").value();
    EXPECT_EQ(first.count(), 2);
    EXPECT_EQ(second->count(), 1);
}

// The known-media line gives Known.mp3 77 s and a beat of 90, so it shows 1:17 although its bytes
// are no sound, and notes.txt gets no row. Rows 1 to 3 hold Known.mp3, s120.mp3 and s85.mp3, with
// the name in column 0 and the length in column 1. The two songs' lengths stay empty until their
// probes come in.
TEST_F(MediaPlaylistsTest, ReadPlayFilesProbesOnlyUnknownFiles) {
    song("s85.mp3");
    song("s120.mp3");
    data.write("downloads/media/notes.txt", "not media");
    // A known file is not probed: its stored length shows although the file is no song.
    const std::string known = data.write("downloads/media/Known.mp3", "no sound in here");
    // Fields as used here, separated by |: the path under {programData}, seconds, beat and title.
    data.write("Pedalzon.pdzf", "{programData}\\downloads\\media\\Known.mp3|77|90|Known\r\n");
    ASSERT_TRUE(form->media.readKnownMediaFiles());
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(form->media.readPlayFiles(nullptr));
        EXPECT_TRUE(log.contains("Start read playfiles"));
    }
    auto& grid = control<ui::Grid>("sgPlayFiles");
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cellText(0, 1), "Known.mp3");
    EXPECT_EQ(grid.cellText(1, 1), "1:17");
    EXPECT_EQ(grid.cellText(0, 2), "s120.mp3");
    EXPECT_EQ(grid.cellText(0, 3), "s85.mp3");
    ASSERT_TRUE(runUntil([&] { return !grid.cellText(1, 2).empty() && !grid.cellText(1, 3).empty(); }));
    // Each song was probed at 200 s, which reads 3:20.
    EXPECT_EQ(grid.cellText(1, 2), "3:20");
    EXPECT_EQ(grid.cellText(1, 3), "3:20");
    // The known entry keeps its stored 77 s, so no probe replaced it.
    EXPECT_EQ(lists().knownMediaDuration(known).value(), 77);

    // The probed lengths are remembered for the next start.
    ASSERT_TRUE(form->media.writeKnownMediaFiles());
    // Three files are stored. stored[1] is taken to be one of the two probed 200 s songs, and
    // because their order is not fixed its beat is checked by its file name.
    const std::vector<TKnownMedia> stored =
        TPlayListUtils::readKnownMedia(data.file("Pedalzon.pdzf"), {form->appPath, form->appPathRef, "", ""});
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].seconds, 200);
    EXPECT_EQ(stored[1].bpm, stored[1].file.ends_with("s85.mp3") ? 85 : 120);

    // A double click adds the song to playlist 1.
    ASSERT_TRUE(grid.onCellDblClick);
    // Column 0 of row 3 is s85.mp3, which goes into playlist 1 as one 200 s entry.
    grid.onCellDblClick(&grid, 0, 3);
    EXPECT_EQ(entries(1), std::vector<std::string>{"s85.mp3 200"});
}

// The three legs (600 s at 85, 300 s at 0 and 400 s at 120) are filled with 200 s songs. The first
// leg gets three songs, the cadence-free one a 300 s pause, and the last s120.mp3 twice. A later
// 600 s leg at 100 has no fitting songs, and that fill fails with its message.
TEST_F(MediaPlaylistsTest, AutomaticMusic) {
    form->workoutEditor.insertEditorLeg(nullptr, 600, 85);
    form->workoutEditor.insertEditorLeg(nullptr, 300, 0);
    form->workoutEditor.insertEditorLeg(nullptr, 400, 120);
    // New legs take a default cadence; the middle one has none.
    const TLegList legs = form->workoutLibrary.exercise->getAllLegs();
    ASSERT_EQ(legs.count(), 3);
    const int rpm[] = {85, 0, 120};
    for (int i = 0; i < 3; ++i) legs[i]->rpm = rpm[i];
    for (const char* name : {"s85.mp3", "s88.mp3", "s120.mp3", "s170.mp3"}) song(name);
    ASSERT_TRUE(form->media.readPlayFiles(nullptr));
    // Every song is probed before the fill chooses among them.
    ASSERT_TRUE(runUntil([&] {
        // Each of the four copies must show 200 s in the known list; value_or(-1) counts a file
        // not yet known as still unprobed.
        for (const char* name : {"s85.mp3", "s88.mp3", "s120.mp3", "s170.mp3"})
            if (lists().knownMediaDuration(data.file(std::string("downloads/media/") + name)).value_or(-1) != 200)
                return false;
        return true;
    }));
    // With videos offered in the settings the button asks first.
    auto& videos = control<ui::CheckBox>("cbConfigShowVideos");
    // With video offered, the click only asks question 44 and adds nothing, so the test then calls
    // btEditorAutoMusicClick itself to run the fill.
    videos.setChecked(true);
    auto& button = control<ui::Control>("btEditorAutoMusic");
    button.onClick(&button);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_NE(question->text.find("auto-fill the Music-Playlist"), std::string::npos);
    EXPECT_EQ(question->yes, 44);
    EXPECT_TRUE(list(1).empty());

    testsupport::LogCapture log;
    form->workoutLibrary.btEditorAutoMusicClick(nullptr);
    EXPECT_TRUE(log.contains("autoFillPlaylist: successful"));
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s170.mp3 200", "s85.mp3 200", "s88.mp3 200", "Pause 300",
                                                     "s120.mp3 200", "s120.mp3 200"}));
    // The filled list marks the workout as holding audio.
    EXPECT_TRUE(form->workoutLibrary.exercise->containsAudio);

    // Too few songs: the message, the playlist as the filler left it.
    form->media.clearPlaylist(1);
    form->workoutEditor.insertEditorLeg(nullptr, 600, 100);
    form->workoutLibrary.exercise->getAllLegs().last()->rpm = 100;
    form->workoutLibrary.btEditorAutoMusicClick(nullptr);
    EXPECT_NE(takeInfo().find("There aren´t enough songs"), std::string::npos);
    EXPECT_TRUE(list(1).empty());
}

// Playlist 1 already holds a 100 s pause. Filling two 85 rpm legs of 100 s and 150 s puts one
// s85.mp3 entry of 150 s before that pause, shorter than the 200 s file.
TEST_F(MediaPlaylistsTest, CourseWarmUpFillsThroughTheMediaList) {
    const std::shared_ptr<Courses>& courses = form->rideDisplay.courses;
    ASSERT_TRUE(courses);
    ASSERT_NE(courses->mediaServices, nullptr);
    song("s85.mp3");
    ASSERT_TRUE(form->media.readPlayFiles(nullptr));
    // The fill needs s85.mp3's length, so the test waits for its probe to finish.
    ASSERT_TRUE(runUntil([&] { return lists().knownMediaDuration(data.file("downloads/media/s85.mp3")).value_or(-1) > 0; }));
    TLegList legs(true);
    for (int d : {100, 150}) {
        auto* leg = new TLeg();
        leg->duration = d;
        leg->rpm = 85;
        legs.add(leg);
    }
    add("Pause.p|100");
    // The warm-up's legs come from the workout's end; its songs go in front.
    EXPECT_TRUE(courses->mediaServices->autoFillPlaylist(list(1), legs, 2, true, "Bike", false, false));
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s85.mp3 150", "Pause 100"}));
}

// Row 1 is the first s85.mp3, after which Add pause puts a 60 s pause; row 3 is then the first
// s88.mp3, which Delete removes. Shuffle is only checked to keep the same entries, by comparing
// sorted copies, because its order is not fixed. After Clear the list is empty and the grid keeps
// one row.
TEST_F(MediaPlaylistsTest, EditorPlaylistButtons) {
    const std::string s85 = song("s85.mp3");
    const std::string s88 = song("s88.mp3");
    for (const std::string& f : {s85, s88, s85, s88}) add(f, false, 0, false);
    auto click = [&](const char* name) {
        auto& b = control<ui::Control>(name);
        // A control without a click handler fails the test, naming the control.
        ASSERT_TRUE(b.onClick) << name;
        b.onClick(&b);
    };
    auto& grid = control<ui::Grid>("sgPlayList");
    grid.selectRow(1);
    click("btEditorPlaylist1AddPause");
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s85.mp3 200", "Pause 60", "s88.mp3 200", "s85.mp3 200",
                                                     "s88.mp3 200"}));
    grid.selectRow(3);
    click("btEditorPlaylist1Delete");
    EXPECT_EQ(entries(1), (std::vector<std::string>{"s85.mp3 200", "Pause 60", "s85.mp3 200", "s88.mp3 200"}));
    std::vector<std::string> before = entries(1);
    click("btPlaylistShuffle");
    std::vector<std::string> after = entries(1);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    click("btEditorPlaylist1Clear");
    EXPECT_TRUE(list(1).empty());
    EXPECT_EQ(grid.rowCount(), 1);
}

}  // namespace
