// The riding screen of a workout just made current: playlists, Play and Stop, editor
// fields and buttons, lap buttons, dropped rides and the marks of ridden stretches.

#include <gtest/gtest.h>

#include "core/IntegerUtils.h"
#include "tests/mainform/run/RunFixture.h"

using namespace runtest;

namespace {

// Records which playlists are cleared and which files are opened through the media hooks, so the
// tests can check them without a player.
class RunDisplayInitTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->media.clearPlaylist = [this](int playlist) { cleared.push_back(playlist); };
        form->media.openPlaylistFile = [this](const std::string& file) { opened.push_back(file); };
    }
    // Two legs of 1000 s and 2000 s give a 3000-s workout with the file name "/w/<name>.pzw".
    TExercise& loadWorkout(const std::string& name = "Test workout") {
        TExercise& ex = load(workout({{{{1000, 50}, {2000, 80}}}}));
        ex.name = name;
        ex.filename = "/w/" + name + ".pzw";
        return ex;
    }
    // Done marks are found as Line children of rExercise with that stroke colour, so other lines
    // of the diagram are left out.
    std::vector<ui::Line*> doneMarks() {
        std::vector<ui::Line*> marks;
        for (ui::Control* child : run().c.rExercise->children())
            if (auto* line = dynamic_cast<ui::Line*>(child); line && line->stroke.color == 0xFFF1923A)
                marks.push_back(line);
        return marks;
    }
    std::vector<int> cleared;
    std::vector<std::string> opened;
    Log log;
};

// Without a playlist both playlists are cleared. A playlist is opened only when nothing is
// suppressed. With video suppressed, playlist 2 is cleared and the playlist is kept only if it has
// music entries. With both suppressed, both playlists are cleared and the playlist is dropped.
// containsAudio and containsVideo follow what is suppressed.
TEST_F(RunDisplayInitTest, PlaylistsFollowTheWorkoutAndWhatIsSuppressed) {
    struct Case {
        const char* what;
        std::string playlist;
        bool suppressAudio, suppressVideo;
        int musicEntries;
        std::vector<int> cleared;
        bool opened, keepsPlaylist, audio, video;
    };
    const std::vector<Case> cases = {
        {"no playlist", "", false, false, 0, {1, 2}, false, false, false, false},
        {"playlist", "/w/list.m3u", false, false, 0, {}, true, true, true, true},
        {"video suppressed, music stays", "/w/list.m3u", false, true, 4, {2}, false, true, true, false},
        {"video suppressed, no music", "/w/list.m3u", false, true, 0, {2}, false, false, true, false},
        {"both suppressed", "/w/list.m3u", true, true, 4, {1, 2}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cleared.clear();
        opened.clear();
        TExercise& ex = loadWorkout();
        ex.playlist = c.playlist;
        ex.containsAudio = ex.containsVideo = true;
        form->workoutLibrary.suppressAudio = c.suppressAudio;
        form->workoutLibrary.suppressVideo = c.suppressVideo;
        form->media.playListFilename = c.playlist;
        // The lambda captures c by reference, so each case reports its own number of music
        // entries.
        form->media.playListCount = [&] { return c.musicEntries; };
        run().displayInitExercise(true, false, false);
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(!opened.empty(), c.opened);
        EXPECT_EQ(!ex.playlist.empty(), c.keepsPlaylist);
        EXPECT_EQ(!form->media.playListFilename.empty(), c.keepsPlaylist);
        EXPECT_EQ(ex.containsAudio, c.audio);
        EXPECT_EQ(ex.containsVideo, c.video);
    }
}

// Making the workout current enables and shows Play, disables Stop, clears forced SIM mode for
// both riders, logs the enabling and fills the editor fields from the workout. It also sets the
// leg number to 0.
TEST_F(RunDisplayInitTest, PlayEnabledStopDisabledAndEditorFieldsFilled) {
    TExercise& ex = loadWorkout("Sweet spot");
    ex.author = "Coach";
    ex.comment = "Hold it";
    ex.exerciseLevel = TExerciseLevel::PRO;
    ex.exerciseType = TExerciseType::HIIT;
    ex.maxLevelRatioDisplay = 150;
    run().c.btPlay->enabled = false;
    run().c.btStop->enabled = true;
    run().forceSIMMode1 = run().forceSIMMode2 = true;
    run().displayInitExercise(true, false, false);
    EXPECT_TRUE(run().c.btPlay->enabled);
    EXPECT_TRUE(run().c.rPlay->visible);
    EXPECT_FALSE(run().c.btStop->enabled);
    EXPECT_FALSE(run().forceSIMMode1 || run().forceSIMMode2);
    EXPECT_TRUE(log.has("enabledPlay (displayInitExercise)"));
    EXPECT_EQ(control<ui::Edit>("eEditorName").text, "Sweet spot");
    EXPECT_EQ(control<ui::Edit>("eEditorAuthor").text, "Coach");
    EXPECT_EQ(control<ui::Edit>("eEditorComment").text, "Hold it");
    EXPECT_EQ(control<ui::ComboBox>("cbEditorLevel").selectedText(), "Pro");
    EXPECT_EQ(control<ui::ComboBox>("cbEditorType").itemIndex(), static_cast<int>(TExerciseType::HIIT));
    EXPECT_EQ(control<ui::ComboBox>("cbEditorMaxRatio").selectedText(), "150");
    EXPECT_EQ(run().curLegNr, 0);
}

// With an event race code set, Play stays disabled; the code is cleared at the end so the form
// holds no race afterwards.
TEST_F(RunDisplayInitTest, NoPlayInARace) {
    loadWorkout();
    form->groupRemote.eventRaceCode = "R1";
    run().c.btPlay->enabled = false;
    run().displayInitExercise(true, false, false);
    EXPECT_FALSE(run().c.btPlay->enabled);
    form->groupRemote.eventRaceCode.clear();
}

// An imported workout enables Save and disables Upload and Group session. btPlayListSave is
// disabled in every case. The name "FTP-Test 20 minutes" turns the lap buttons off and sets
// testXExercise, while "My FTP-Test" does not.
TEST_F(RunDisplayInitTest, EditorButtonsAndLapButtonsFollowTheWorkout) {
    struct Case {
        std::string name;
        bool imported;
        bool save, upload, lap;
    };
    for (const Case& c : std::vector<Case>{{"Tempo", false, false, true, true},
                                           {"Tempo", true, true, false, true},
                                           {"FTP-Test 20 minutes", false, false, true, false},
                                           {"My FTP-Test", false, false, true, true}}) {
        SCOPED_TRACE(c.name + (c.imported ? " imported" : ""));
        TExercise& ex = loadWorkout(c.name);
        ex.importedExercise = c.imported;
        run().displayInitExercise(true, false, false);
        EXPECT_EQ(control<ui::Control>("btEditorSave").enabled, c.save);
        EXPECT_EQ(control<ui::Control>("btEditorUpload").enabled, c.upload);
        EXPECT_EQ(control<ui::Control>("btEditorGroupSession").enabled, c.upload);
        EXPECT_FALSE(control<ui::Control>("btPlayListSave").enabled);
        EXPECT_EQ(control<ui::Control>("btLap1").enabled, c.lap);
        EXPECT_EQ(control<ui::Control>("btLap2").enabled, c.lap);
        EXPECT_EQ(run().testXExercise, !c.lap);
    }
}

// With the third argument true, the stopped ride of rider 1 and the loaded training stay. With
// false, both are dropped and rider 1's flag is cleared, while rider 2's running ride stays.
TEST_F(RunDisplayInitTest, StoppedRidesAreDroppedUnlessTheLoadedRideIsKept) {
    loadWorkout();
    auto stopped = recordedRide(1, nullptr);
    stopped->isStopped = true;
    auto riding = recordedRide(2, nullptr);
    form->rideHistory.loadedTraining = stopped;

    run().displayInitExercise(true, false, true);
    EXPECT_EQ(run().ride(1), stopped);
    EXPECT_EQ(form->rideHistory.loadedTraining, stopped);

    run().displayInitExercise(true, false, false);
    EXPECT_FALSE(run().ride(1));
    EXPECT_FALSE(run().trainingRider1Set);
    EXPECT_FALSE(form->rideHistory.loadedTraining);
    EXPECT_EQ(run().ride(2), riding);
    EXPECT_TRUE(run().trainingRider2Set);
}

// With false as the first argument, the result page is asked for view 5; when it answers false,
// ResetLoadedTraining runs once.
TEST_F(RunDisplayInitTest, TheResultPageDecidesWhetherTheLoadedRideStays) {
    loadWorkout();
    auto loaded = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                              nullptr);
    int resets = 0;
    form->rideHistory.ResetLoadedTraining = [&] { ++resets; };
    for (const bool canShow : {true, false}) {
        SCOPED_TRACE(canShow);
        resets = 0;
        form->rideHistory.loadedTraining = loaded;
        form->rideHistory.displayRBTraining = [&](int view) {
            EXPECT_EQ(view, 5);
            return canShow;
        };
        run().displayInitExercise(false, false, false);
        EXPECT_EQ(resets, canShow ? 0 : 1);
    }
}

// 500 px across 3000 s gives 1/6 px per second, and the entries pair up as start and end. 0 to 600
// s gives x 0 and width 100, and 1200 to 1500 s gives x 200 and width 50. Each mark lies at y 77,
// which is 80 minus its thickness of 3.
TEST_F(RunDisplayInitTest, DoneMarksCoverTheRiddenStretches) {
    loadWorkout();  // 3000 seconds
    ui::Control* diagram = run().c.rExercise;
    ASSERT_TRUE(diagram);
    diagram->setSize(500, 80);
    auto ride = recordedRide(1, nullptr);
    ride->exerciseDoneList = std::make_unique<TDoubleList>();
    for (double s : {0.0, 600.0, 1200.0, 1500.0, 2000.0}) ride->exerciseDoneList->addValue(s);

    run().drawExerciseDoneMarks(ride);
    const auto marks = doneMarks();
    ASSERT_EQ(marks.size(), 2u);  // the odd last entry has no end
    EXPECT_FLOAT_EQ(marks[0]->x, 0);
    EXPECT_FLOAT_EQ(marks[0]->width, 100);
    EXPECT_FLOAT_EQ(marks[1]->x, 200);
    EXPECT_FLOAT_EQ(marks[1]->width, 50);
    for (ui::Line* mark : marks) {
        EXPECT_FLOAT_EQ(mark->y, 77);
        EXPECT_FLOAT_EQ(mark->stroke.thickness, 3);
        EXPECT_EQ(mark->lineType, ui::LineType::Top);
    }
}

// Without a loaded workout no mark is drawn, even for a complete pair from 0 to 100.
TEST_F(RunDisplayInitTest, NoMarksWithoutAWorkout) {
    auto ride = recordedRide(1, nullptr);
    ride->exerciseDoneList = std::make_unique<TDoubleList>();
    ride->exerciseDoneList->addValue(0);
    ride->exerciseDoneList->addValue(100);
    run().drawExerciseDoneMarks(ride);
    EXPECT_TRUE(doneMarks().empty());
}

}  // namespace
