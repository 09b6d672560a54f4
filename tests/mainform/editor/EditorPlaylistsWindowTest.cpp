// The editor's playlists on the window: the grids, the alignment and fill buttons, typed
// start and duration, the diagram bar click, the course of a sequence and the answers that
// fill the metronome playlist or build the strength climb.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/Playlists.h"
#include "media/EditorPlaylists.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// One playlist entry as passed to addEntry: file, start position, duration, max and bpm.
struct Entry {
    const char* file;
    double start;
    double duration;
    double max;
    int bpm;
};

// Fixture: a new empty Bike workout with FTP 250 and no ride position.
class EditorPlaylistsWindow : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        form->workoutRun.ftp1 = 250;
        run().curSeqNr = run().curLegNr = -1;
        ed().newExercise(true);
    }
    // The dialog hook is cleared here as well, so a test stopped by an ASSERT does not leave it
    // set for later tests.
    void TearDown() override {
        ui::App::instance().hooks.openDialog = nullptr;
        ShellFormFixture::TearDown();
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    EditorPlaylistGrids& lists() { return *form->workoutEditor.playlistGrids; }
    TExercise& ex() { return *form->workoutLibrary.exercise; }
    WorkoutRun& run() { return form->workoutRun; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    ui::Grid& grid(const char* name) { return control<ui::Grid>(name); }
    void click(const char* name) {
        ui::Control& b = c(name);
        ASSERT_TRUE(b.onClick) << name;
        b.onClick(&b);
    }
    // Legs of these durations in one sequence; totals as for a workout not yet ridden.
    void legs(std::initializer_list<std::int32_t> durations, std::int32_t loops = 1) {
        for (std::int32_t d : durations) ed().insertEditorLeg(nullptr, d, 0);
        ex().sequenceList[0]->loops = loops;
        run().exerciseDurationPlanned = run().exerciseDurationReal = run().exerciseDurationRest = ex().getDuration();
        ed().refreshEditor(true, true, true, false, false);
    }
    // Entries are appended to playlist 0 or 1, and the grid of that list is refreshed so the grid
    // checks see them.
    void fill(int which, std::initializer_list<Entry> entries) {
        TPlayList& list = lists().playlist(which);
        for (const Entry& e : entries) list.addEntry(e.file, e.start, e.duration, e.max, e.bpm);
        lists().refreshPlaylistGrids(which, false);
    }
    // Leg durations in workout order, across all sequences.
    std::vector<std::int32_t> durations() {
        std::vector<std::int32_t> out;
        for (const TLeg* leg : ex().getAllLegs()) out.push_back(leg->duration);
        return out;
    }
    // A row is both selected and clicked, so the editor also takes it as the edited leg.
    void selectLeg(int row) {
        grid("sgExercise").selectRow(row);
        ed().sgExerciseCellClick(&grid("sgExercise"), 0, row);
    }
};

// Each grid row after the header is one entry. Column 0 holds the file name, 1 the bpm, 4 the
// duration, 5 the running end (300 + 400 = 700) and 6 the full path. The empty second playlist
// reports -1 as its duration.
TEST_F(EditorPlaylistsWindow, GridsShowTheEntries) {
    fill(0, {{"/media/a.mp3", 0, 300, 300, 85}, {kPauseFilename, 0, 400, 86400, 0}});
    const ui::Grid& g = grid("sgPlayList");
    ASSERT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.cellText(0, 1), "a.mp3");
    EXPECT_EQ(g.cellText(1, 1), "85");
    EXPECT_EQ(g.cellText(3, 1), TStringUtils::getDurationStr(0));
    EXPECT_EQ(g.cellText(4, 2), TStringUtils::getDurationStr(400));
    EXPECT_EQ(g.cellText(5, 2), TStringUtils::getDurationStr(700));
    EXPECT_EQ(g.cellText(6, 1), "/media/a.mp3");
    EXPECT_DOUBLE_EQ(ed().playListDuration().value_or(0), 700);
    EXPECT_DOUBLE_EQ(ed().playList2Duration().value_or(0), -1);

    // A new empty workout empties both playlists, their grids and time fields.
    ed().newExercise(true);
    EXPECT_TRUE(lists().playList1.empty());
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_FALSE(c("teEditorPlaylist1Start").enabled);
}

// Playlist 1 ends at 300 and 700. A 500 s workout gets a leg of 200 to reach 700, a 300 s workout
// gets 400, and a 700 s workout already ends at the playlist end, so nothing is added.
TEST_F(EditorPlaylistsWindow, FillToPlaylistAddsLegsUpToItsEnd) {
    struct Case {
        std::int32_t workout;
        std::vector<std::int32_t> expected;
    };
    for (const Case& k : {Case{500, {500, 200}}, Case{300, {300, 400}}, Case{700, {700}}}) {
        ed().newExercise(true);
        legs({k.workout});
        fill(0, {{"/m/a.mp3", 0, 300, 300, 0}, {"/m/b.mp3", 0, 400, 400, 0}});
        click("btLegFillToPlaylist");
        EXPECT_EQ(durations(), k.expected) << k.workout;
        EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration()) << k.workout;
        EXPECT_EQ(grid("sgExercise").rowCount(), static_cast<int>(k.expected.size()) + 1);
    }
}

// Legs 240 and 200 end at 240 and 440, and the playlist ends at 300 and 700. Leg 1 is stretched to
// 300 by either button; leg 2, from 240 to 440, reaches 700 and becomes 460. The selected row does
// not change.
TEST_F(EditorPlaylistsWindow, LegEndToAPlaylistEnd) {
    struct Case {
        const char* button;
        int row;
        std::vector<std::int32_t> expected;
    };
    for (const Case& k : {Case{"btLegDownToNextEnd", 1, {300, 200}}, Case{"btLegToNextEnd", 1, {300, 200}},
                          Case{"btLegToNextEnd", 2, {240, 460}}}) {
        ed().newExercise(true);
        legs({240, 200});
        fill(0, {{"/m/a.mp3", 0, 300, 300, 0}, {"/m/b.mp3", 0, 400, 400, 0}});
        selectLeg(k.row);
        EXPECT_TRUE(c(k.button).enabled) << k.button << " " << k.row;
        click(k.button);
        EXPECT_EQ(durations(), k.expected) << k.button << " " << k.row;
        EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration());
        EXPECT_EQ(grid("sgExercise").selectedRow(), k.row);
    }
    // A leg starting at 300 with 200 s grows to 400 s.
    ed().newExercise(true);
    legs({300, 200});
    fill(0, {{"/m/a.mp3", 0, 300, 300, 0}, {"/m/b.mp3", 0, 400, 400, 0}});
    selectLeg(2);
    click("btLegToNextEnd");
    EXPECT_EQ(durations(), (std::vector<std::int32_t>{300, 400}));

    // Two loops keep both buttons off and the legs as they are.
    ed().newExercise(true);
    legs({240}, 2);
    fill(0, {{"/m/a.mp3", 0, 300, 300, 0}});
    selectLeg(1);
    EXPECT_FALSE(c("btLegToNextEnd").enabled);
    EXPECT_FALSE(c("btLegDownToNextEnd").enabled);
    click("btLegToNextEnd");
    EXPECT_EQ(durations(), (std::vector<std::int32_t>{240, 240}));
}

// Both entries play the same 3600 s video. Adjusting row 2 starts it at 600, where entry 1
// stopped, and shortens it from 1800 to 1200, so it still ends at 1800 in the file.
TEST_F(EditorPlaylistsWindow, PlaylistTwoContinuesAndAlignsItsEntries) {
    legs({600});
    fill(1, {{"/v/climb.mp4", 0, 600, 3600, 0}, {"/v/climb.mp4", 0, 1800, 3600, 0}});
    grid("sgPlayList2").selectRow(2);
    EXPECT_TRUE(c("btEditorPlaylist2AdjustStart").enabled);
    click("btEditorPlaylist2AdjustStart");
    EXPECT_DOUBLE_EQ(lists().playList2[1]->startPos, 600);
    EXPECT_DOUBLE_EQ(lists().playList2[1]->duration, 1200);
    EXPECT_EQ(grid("sgPlayList2").cellText(3, 2), TStringUtils::getDurationStr(600));
    EXPECT_TRUE(c("btEditorSave").enabled);
    // Nothing left to continue: a second click changes nothing.
    click("btEditorPlaylist2AdjustStart");
    EXPECT_DOUBLE_EQ(lists().playList2[1]->startPos, 600);
    EXPECT_DOUBLE_EQ(lists().playList2[1]->duration, 1200);

    struct Case {
        const char* button;
        double max;
        double expected;
    };
    // Playlist 1 ends at 300 and 700, and the video entry lasts 500. Down goes to 300; To goes to
    // 700 when the file is 1000 long. A 600 s file cannot reach 700, so the entry stays at 500.
    for (const Case& k : {Case{"btEditorPlaylist2DownToNextEnd", 1000, 300},
                          Case{"btEditorPlaylist2ToNextEnd", 1000, 700},
                          Case{"btEditorPlaylist2ToNextEnd", 600, 500}}) {
        lists().playList1.clear();
        lists().playList2.clear();
        fill(0, {{"/m/a.mp3", 0, 300, 300, 0}, {"/m/b.mp3", 0, 400, 400, 0}});
        fill(1, {{"/v/v.mp4", 0, 500, k.max, 0}});
        // The selection is cleared first, so selecting row 1 is always a change.
        grid("sgPlayList2").selectRow(-1);
        grid("sgPlayList2").selectRow(1);
        click(k.button);
        EXPECT_DOUBLE_EQ(lists().playList2[0]->duration, k.expected) << k.button << " " << k.max;
        EXPECT_EQ(grid("sgPlayList2").cellText(4, 1), TStringUtils::getDurationStr(k.expected));
    }
}

// The entry covers 0 to 100 of a 300 s file. Start 240 plus 180 s passes 300, so the change is
// refused and the entry keeps start 0, while the start field is set back to 120, that is 300 -
// 180. Then 120 + 150 = 270 fits and is taken.
TEST_F(EditorPlaylistsWindow, TypedStartAndDurationCheckedAgainstTheFile) {
    legs({600});
    fill(1, {{"/v/v.mp4", 0, 100, 300, 0}});
    auto& start = control<ui::TimeEdit>("teEditorPlaylist2Start");
    auto& duration = control<ui::TimeEdit>("teEditorPlaylist2Duration");
    grid("sgPlayList2").selectRow(1);
    start.setTime(240 / 86400.0);
    duration.setTime(180 / 86400.0);
    // value_or(1) makes an empty result fail as well as true.
    EXPECT_FALSE(ed().saveStartPosDurationChange(1, &grid("sgPlayList2"), &start, &duration).value_or(1));
    EXPECT_DOUBLE_EQ(lists().playList2[0]->startPos, 0);
    EXPECT_NEAR(start.time() * 86400, 120, 0.01);
    // Within the file the values are taken.
    duration.setTime(150 / 86400.0);
    EXPECT_EQ(ed().saveStartPosDurationChange(1, &grid("sgPlayList2"), &start, &duration).value_or(0), 1);
    EXPECT_DOUBLE_EQ(lists().playList2[0]->startPos, 120);
    EXPECT_DOUBLE_EQ(lists().playList2[0]->duration, 150);
    EXPECT_EQ(grid("sgPlayList2").cellText(4, 1), TStringUtils::getDurationStr(150));
}

// Two sequences of three loops each are built, and the diagram bar named RECT_1_2_0 is found among
// rExercise's children and clicked.
TEST_F(EditorPlaylistsWindow, DiagramBarSelectsItsRow) {
    form->finishedFormActivated = true;
    legs({60, 120}, 3);
    ed().setEditPosition(0, 0, 0);
    click("btEditorSeqNew");
    ex().sequenceList[1]->loops = 3;
    // The editor draws the full diagram.
    ed().refreshEditor(true, true, false, false, true);
    ui::Control* bar = nullptr;
    for (ui::Control* child : c("rExercise").children())
        if (child->name == "RECT_1_2_0") bar = child;
    ASSERT_EQ(ex().sequenceList.count(), 2);
    std::string names;
    // The child names are collected only for the failure message if the bar is missing.
    for (ui::Control* child : c("rExercise").children()) names += child->name + " ";
    ASSERT_NE(bar, nullptr) << names;
    ASSERT_TRUE(bar->onClick);
    bar->onClick(bar);
    // The click selects the grid row that getLegGridRow gives for the bar, and the bar is drawn
    // with a stroke of 2.
    EXPECT_EQ(grid("sgExercise").selectedRow(), ed().getLegGridRow(1, 2, 0));
    EXPECT_EQ(ed().getLegGridRow(1, 2, 0), 9);
    ASSERT_NE(dynamic_cast<ui::Shape*>(bar), nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<ui::Shape*>(bar)->stroke.thickness, 2);
}

// A cancelled course dialog clears the sequence's gpx file, its offset and its course list, and
// enables Save.
TEST_F(EditorPlaylistsWindow, CancelledCourseDialogUnbindsTheSequence) {
    legs({300});
    ed().setEditPosition(0, 0, 0);
    std::optional<std::vector<std::string>> answer;
    std::string title;
    ui::App::instance().hooks.openDialog = [&](const ui::FileDialogOptions& o) {
        title = o.title;
        return answer;
    };
    TSequence* seq = ex().sequenceList[0];
    seq->gpxFilename = "/courses/old.gpx";
    seq->gpxOffset = 120;
    click("btEditorSeqGPX");
    EXPECT_EQ(title, "Choose a gpx-file");
    EXPECT_TRUE(seq->gpxFilename.empty());
    EXPECT_EQ(seq->gpxOffset, 0);
    EXPECT_EQ(seq->gpxList, nullptr);
    EXPECT_TRUE(c("btEditorSave").enabled);

    // A chosen file binds the course from its start (the missing file reads as no course).
    answer = std::vector<std::string>{"/courses/new.gpx"};
    click("btEditorSeqGPX");
    EXPECT_EQ(seq->gpxFilename, "/courses/new.gpx");
    EXPECT_EQ(seq->gpxOffset, 0);
}

// The Yes answer to question 95 builds playlist 1 from metronome files in the folder derived from
// appPathRef. The leg at 87 rpm becomes 85; its 720 s are covered by three entries at 85 bpm, the
// last of 120 s, and a pause follows for the leg at 0 rpm.
TEST_F(EditorPlaylistsWindow, MetronomeAnswerFillsPlaylistOne) {
    form->appPathRef = "/data/";
    legs({720, 60});
    ex().sequenceList[0]->legList[0]->rpm = 87;
    ex().sequenceList[0]->legList[1]->rpm = 0;
    const std::string folder = editor::metronomeFolder(form->appPathRef);

    const mainform::AnswerRow* yes = form->answerTable.find(95, TPedalzonF::Answer::Yes);
    ASSERT_NE(yes, nullptr);
    (*yes)(nullptr, 95);
    EXPECT_EQ(ex().sequenceList[0]->legList[0]->rpm, 85);
    const TPlayList& one = lists().playList1;
    ASSERT_EQ(one.count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one[i]->filename, editor::metronomeFile(folder, 85));
        EXPECT_EQ(one[i]->bpm, 85);
    }
    EXPECT_DOUBLE_EQ(one[2]->duration, 120);
    EXPECT_TRUE(one[3]->isPause());
    EXPECT_EQ(grid("sgPlayList").rowCount(), 5);
    // The courses see the same playlist.
    EXPECT_EQ(form->rideDisplay.courses->playlistOf(1), &lists().playList1);
    EXPECT_TRUE(c("btEditorSave").enabled);
}

TEST_F(EditorPlaylistsWindow, ClimbAnswerRewritesTheWorkout) {
    // Easy 300, hard 120, easy 60, hard 120, easy 300: S300 XL120 S60 XL120 S300.
    legs({300, 120, 60, 120, 300});
    TSequence* seq = ex().sequenceList[0];
    for (int i : {1, 3}) seq->legList[i]->legLevel = TLegLevel::XL;
    for (int i : {0, 2, 4}) seq->legList[i]->legLevel = TLegLevel::S;
    // The Yes answer to question 56 reads the video path from the modal result string.
    const mainform::AnswerRow* yes = form->answerTable.find(56, TPedalzonF::Answer::Yes);
    ASSERT_NE(yes, nullptr);

    // An unknown video changes nothing.
    form->questions.setModalResultString("/media/gpx/climb.mp4");
    (*yes)(nullptr, 56);
    EXPECT_EQ(ex().sequenceList.count(), 1);
    EXPECT_TRUE(lists().playList2.empty());

    std::vector<std::string> asked;
    // The hook gives any video a length of 600 s and records the paths asked for; only the second
    // answer asks for one.
    lists().knownMediaDuration = [&](const std::string& path) {
        asked.push_back(path);
        return 600;
    };
    (*yes)(nullptr, 56);
    EXPECT_EQ(asked, (std::vector<std::string>{"/media/gpx/climb.mp4"}));
    // Each leg becomes its own sequence. The two hard ones get the course file named after the
    // video with .gpx.zip added, the second at offset 120, where the first hard leg's 120 s ended.
    // Playlist 2 opens with a pause for the first easy leg, and entry 3 plays 120 to 240.
    ASSERT_EQ(ex().sequenceList.count(), 5);
    EXPECT_EQ(ex().sequenceList[1]->gpxFilename, "/media/gpx/climb.mp4.gpx.zip");
    EXPECT_EQ(ex().sequenceList[3]->gpxOffset, 120);
    EXPECT_TRUE(ex().sequenceList[2]->gpxFilename.empty());
    ASSERT_EQ(lists().playList2.count(), 5);
    EXPECT_TRUE(lists().playList2[0]->isPause());
    EXPECT_EQ(lists().playList2[1]->filename, "/media/gpx/climb.mp4");
    EXPECT_DOUBLE_EQ(lists().playList2[3]->startPos, 120);
    EXPECT_DOUBLE_EQ(lists().playList2[3]->duration, 120);
    // The edited and the ride position: the first leg of the first sequence.
    EXPECT_EQ(ed().editSeqNr, 0);
    EXPECT_EQ(ed().editLegNr, 0);
    EXPECT_EQ(grid("sgPlayList2").rowCount(), lists().playList2.count() + 1);
    EXPECT_EQ(durations(), (std::vector<std::int32_t>{300, 120, 60, 120, 300}));
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration());
}

}  // namespace
