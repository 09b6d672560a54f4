// The player of the two playlists on a recording media centre and the test clock: entries
// placed at the workout time, steps, the tick's entry ends, the course video, legs, sound,
// the page's bar and the beat page.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/IntegerUtils.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/Playlists.h"
#include "mainform/media/Player.h"
#include "media/PlayList.h"
#include "media/PlayListUtils.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// Each test runs the player on a FakeMediaCenter, which records every call as a string, and on a
// FakeClock that the tests move by hand, with the sync box checked.
class PlayerTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        auto fake = std::make_unique<FakeMediaCenter>();
        center = fake.get();
        form->media.setMediaCenter(std::move(fake));
        center->calls.clear();
        control<ui::CheckBox>("cbSync").setChecked(true);
    }
    TPlayList& list1() { return form->workoutEditor.playlistGrids->playList1; }
    TPlayList& list2() { return form->workoutEditor.playlistGrids->playList2; }
    // Enabling btPause is how these tests mark a workout as running.
    void running(bool on) { control<ui::Control>("btPause").enabled = on; }
    // Sets the planned workout time that syncExercise places the playlist by.
    void at(double seconds) { form->workoutRun.exerciseDurationGonePlanned = seconds; }
    void tick() { form->media.playerTimerTimer(nullptr); }
    void advance(double seconds) {
        // Moves the fake clock by whole milliseconds (1.5 s becomes 1500 ms), then runs one player
        // tick.
        clock.advanceMs(static_cast<std::int64_t>(seconds * 1000));
        tick();
    }
    // The calls since the last look, then forgotten.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        // The swap leaves the recorder empty, so the next call to calls() sees only newer calls.
        out.swap(center->calls);
        return out;
    }
    bool called(const std::vector<std::string>& c, const std::string& what) {
        return std::find(c.begin(), c.end(), what) != c.end();
    }
    core::FakeClock clock;
    FakeMediaCenter* center = nullptr;
};

// The entries are a.mp3 from 0 for 300 s, b.mp3 from position 30 for 200 s, then a 100 s pause.
// Workout time 0 to 300 maps onto a, 300 to 500 onto b, and 500 to 600 onto the pause. At 450 s
// b.mp3 is 150 s in, which with its start of 30 opens it at 180.
TEST_F(PlayerTest, TheWorkoutTimePlacesTheEntryAndItsFilePosition) {
    list1().addEntry("a.mp3", 0, 300, 300);
    list1().addEntry("b.mp3", 30, 200, 400);
    list1().addPause(100);
    running(true);
    struct Case {
        double time;
        std::int32_t index;
        const char* opened;  // nullptr: no file is opened
        bool playing;
    };
    const Case cases[] = {
        {0, 0, "setVideoFileWithStart a.mp3 0", true},
        {450, 1, "setVideoFileWithStart b.mp3 180", true},
        {520, 2, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        at(c.time);
        form->media.syncExercise(true, false);
        const auto seen = calls();
        EXPECT_EQ(form->media.mediaIndex, c.index);
        if (c.opened) {
            EXPECT_TRUE(called(seen, c.opened));
        }
        EXPECT_EQ(called(seen, "playVideo"), c.playing);
        EXPECT_FALSE(form->media.endReached);
    }
    // A pause entry stops the player.
    at(520);
    form->media.syncExercise(true, false);
    EXPECT_TRUE(called(calls(), "clearVideoFile"));
    // Past the last entry the playlist has ended.
    at(600);
    form->media.syncExercise(true, false);
    EXPECT_TRUE(form->media.endReached);
    EXPECT_EQ(form->media.mediaIndex, -1);
    // Not playing: the entry is opened at its place and stays paused there.
    calls();
    at(450);
    form->media.syncExercise(false, false);
    const auto paused = calls();
    EXPECT_TRUE(called(paused, "setVideoFileWithStart b.mp3 180"));
    EXPECT_FALSE(called(paused, "playVideo"));
    // A sync that is not playing also leaves the player timer off.
    EXPECT_FALSE(form->playerTimerEnabled);
    // Without the sync box nothing moves.
    control<ui::CheckBox>("cbSync").setChecked(false);
    at(0);
    form->media.syncExercise(true, false);
    EXPECT_TRUE(calls().empty());
    // Index 1 is the one left by the paused sync at 450 s.
    EXPECT_EQ(form->media.mediaIndex, 1);
}

// The first sequence takes 2 × (60 + 40) = 200 s, so the course begins at media time 200, in
// b.mp3, which starts at 150. The cases count a distance to the end of the segment it falls in. 35
// m gives four segments, 8 s, so 208 s or 58 s into b. 95 m and 500 m both give the full 20 s, 70
// s into b. Asking for workout time, or having no course in use, gives 20 s into a.mp3.
TEST_F(PlayerTest, OnACourseTheRiddenDistanceGivesTheMediaTime) {
    // A first sequence of 2 × (60 + 40) s, then a course of ten 10 m segments of 2 s each.
    auto exercise = std::make_shared<TExercise>();
    auto* first = new TSequence();
    first->loops = 2;
    for (int d : {60, 40}) {
        auto* leg = new TLeg();
        leg->duration = d;
        first->legList.add(leg);
    }
    auto* course = new TSequence();
    course->gpxList = std::make_unique<TGPXList>();
    for (int i = 0; i < 10; ++i) {
        auto* point = new TGPXData();
        point->dist = 10;
        point->sec = 2;
        course->gpxList->add(point);
    }
    exercise->sequenceList.add(first);
    exercise->sequenceList.add(course);
    form->workoutLibrary.exercise = exercise;
    WorkoutRun& run = form->workoutRun;
    run.curSeqNr = 1;
    run.curSeq = course;
    // Both riders share one training, so the second-rider case differs only by its distance of 95
    // m.
    auto rides = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 75, 180, nullptr, true, nullptr);
    run.trainingRider1.store(rides);
    run.trainingRider2.store(rides);
    list1().addEntry("a.mp3", 0, 150, 150);
    list1().addEntry("b.mp3", 0, 100, 100);
    running(true);
    struct Case {
        const char* name;
        std::int32_t useOfGPXData;
        bool useCourse;
        double distance;  // metres ridden in the course
        const char* opened;
    };
    const Case cases[] = {
        {"inside the fourth segment", 1, true, 35, "setVideoFileWithStart b.mp3 58"},
        {"second rider's ride", 2, true, 95, "setVideoFileWithStart b.mp3 70"},
        {"past the course's end", 1, true, 500, "setVideoFileWithStart b.mp3 70"},
        {"workout time asked for", 1, false, 35, "setVideoFileWithStart a.mp3 20"},
        {"no course in use", 0, true, 35, "setVideoFileWithStart a.mp3 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.useOfGPXData = c.useOfGPXData;
        rides->distanceInSeq = c.distance;
        at(20);
        calls();
        form->media.syncExercise(true, c.useCourse);
        const auto seen = calls();
        EXPECT_TRUE(called(seen, c.opened)) << (seen.empty() ? "" : seen.front());
        EXPECT_TRUE(called(seen, "playVideo"));
    }
    // The run's course, riders and exercise are reset so the run no longer points at this test's
    // course when the fixture ends.
    run.curSeq = nullptr;
    run.useOfGPXData = 0;
    run.trainingRider1.store(nullptr);
    run.trainingRider2.store(nullptr);
    form->workoutLibrary.exercise.reset();
}

// Stepping back from the first entry stays at 0, and a step forward from the last ends the
// playlist with index -1. When b.mp3 cannot be opened, playing index 1 asks question 22 and shows
// no audio.
TEST_F(PlayerTest, StepsStopAtTheFirstAndEndAfterTheLast) {
    list1().addEntry("a.mp3", 0, 60, 60);
    list1().addEntry("b.mp3", 0, 60, 60);
    form->media.playMedia(0, 0, 0);
    form->media.playMedia(-1, -1, 0);
    EXPECT_EQ(form->media.mediaIndex, 0);
    form->media.playMedia(1, -1, 0);
    EXPECT_EQ(form->media.mediaIndex, 1);
    EXPECT_FALSE(form->media.endReached);
    form->media.playMedia(1, -1, 0);
    EXPECT_TRUE(form->media.endReached);
    EXPECT_EQ(form->media.mediaIndex, -1);
    // A file that does not open is asked about.
    center->unopenable = {"b.mp3"};
    form->media.playMedia(0, 1, 0);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 22);
    EXPECT_FALSE(form->media.displayAudio);
}

TEST_F(PlayerTest, TheTickEndsEntriesAndPlaysTheNext) {
    list1().addEntry("a.mp3", 10, 30, 300);
    list1().addPause(20);
    list1().addEntry("b.mp4", 0, 40, 40);
    form->media.startPlayer(&control<ui::Control>("btPlay"));
    ASSERT_TRUE(form->playerTimerEnabled);
    EXPECT_EQ(form->media.mediaIndex, 0);
    // The song ends at its start position plus its duration.
    center->videoTime = 39 * 10000000LL;
    advance(1);
    EXPECT_EQ(form->media.mediaIndex, 0);
    center->videoTime = 40 * 10000000LL;
    advance(1);
    EXPECT_EQ(form->media.mediaIndex, 1);
    // The video time goes back to 0 so the pause is timed only by the fake clock: after 19 s it
    // holds, and after 20.5 s it has passed its 20 s.
    center->videoTime = 0;
    // The pause lasts on the clock.
    advance(19);
    EXPECT_EQ(form->media.mediaIndex, 1);
    calls();
    advance(1.5);
    EXPECT_EQ(form->media.mediaIndex, 2);
    EXPECT_TRUE(called(calls(), "setVideoFileWithStart b.mp4 0"));
    EXPECT_TRUE(form->media.displayVideo);
    // The player's end of file also ends an entry: the last one ends the playlist.
    form->media.onPlayerEnd(true);
    tick();
    EXPECT_TRUE(form->media.endReached);
    // The position label reads 0:00 once the playlist has ended.
    EXPECT_EQ(control<ui::TextControl>("lPlayerPos").text, "0:00");
}

// Pausing 42 s after the start stops the timer and the video. Resuming after 100 s paused opens
// a.mp3 at 42, so paused time does not count. The second pause also stops the tick, so 400 s later
// nothing is called and the index stays 0.
TEST_F(PlayerTest, PauseKeepsThePlaceAndStopStopsTheTick) {
    list1().addEntry("a.mp3", 0, 300, 300);
    form->media.startPlayer(&control<ui::Control>("btPlay"));
    clock.advanceMs(42000);
    form->media.pausePlayer(nullptr);
    EXPECT_FALSE(form->playerTimerEnabled);
    EXPECT_TRUE(called(calls(), "pauseVideo"));
    // Time passes while paused; play goes on from the same place.
    clock.advanceMs(100000);
    form->media.startPlayer(&control<ui::Control>("btPlay"));
    EXPECT_TRUE(called(calls(), "setVideoFileWithStart a.mp3 42"));
    // After a stop the tick no longer moves the player.
    form->media.pausePlayer(nullptr);
    calls();
    advance(400);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(form->media.mediaIndex, 0);
}

// The two A.mp4 entries cover 0 to 300 and 300 to 500 of one 600 s file. exerciseMediaStart is
// what earlier entries of the same file played: 0 for the first, 300 for the second and 0 for
// B.mp4. startImageMediaTimeX is the entry's start plus the 10 passed in, in 10,000,000 units; for
// entry 1 that is (300 + 10) × 1e7. The pause at index 2 shows no video and its values are not
// checked.
TEST_F(PlayerTest, TheCourseVideoKnowsWhatEarlierEntriesOfItsFilePlayed) {
    list2().addEntry("A.mp4", 0, 300, 600);
    list2().addEntry("A.mp4", 300, 200, 600);
    list2().addPause(50);
    list2().addEntry("B.mp4", 0, 100, 100);
    const double expected[] = {0, 300, 0, 0};
    Courses& courses = *form->rideDisplay.courses;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // -1 is set before each play so a value left by the previous entry cannot pass the check.
        courses.exerciseMediaStart = -1;
        form->media.playMedia2(0, i, 10);
        if (i != 2) {
            EXPECT_DOUBLE_EQ(courses.exerciseMediaStart, expected[i]);
            EXPECT_EQ(courses.startImageMediaTimeX, static_cast<std::int64_t>((list2()[i]->startPos + 10) * 1e7));
        }
        EXPECT_EQ(form->media.displayVideo2, i != 2);
    }
    EXPECT_DOUBLE_EQ(MediaPlayer::precedingSameFile(list2(), 1), 300);
}

// The image time stays at 5 s, so the video counts as still. After 60 ticks it is reopened once,
// 30 more ticks bring no second restart, and replayCountImage is 1. Adding 400000 units (0.04 s)
// per tick keeps the video moving, and then 100 ticks restart nothing.
TEST_F(PlayerTest, AStillCourseVideoIsRestartedOnceAfterSixtyTicks) {
    list2().addEntry("A.mp4", 0, 600, 600);
    center->imageTime = 5 * 10000000LL;
    form->media.startPlayer(&control<ui::Control>("btPlay"));
    calls();
    const auto restarts = [&] {
        const auto c = calls();
        return std::count(c.begin(), c.end(), "setImageFile A.mp4");
    };
    for (int i = 0; i < 60; ++i) tick();
    EXPECT_EQ(restarts(), 1);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(restarts(), 0);
    EXPECT_EQ(form->workoutRun.replayCountImage, 1);
    // A moving video is never restarted.
    for (int i = 0; i < 100; ++i) {
        center->imageTime += 400000;
        tick();
    }
    EXPECT_EQ(restarts(), 0);
}

// Legs of 120, 180 and 300 s start at 0, 120 and 300; a.mp3 covers 0 to 200 and b.mp3 200 to 600.
// Each pair holds a leg index and an entry index: the legs starting at 0 and 120 get a.mp3, and
// the one at 300 gets b.mp3. With a.mp3 alone, the leg at 300 starts past the playlist's end and
// gets no pair.
TEST_F(PlayerTest, LegsTakeTheEntryPlayingAtTheirStart) {
    TSequence seq;
    for (int d : {120, 180, 300}) {
        auto* leg = new TLeg();
        leg->duration = d;
        seq.legList.add(leg);
    }
    list1().addEntry("a.mp3", 0, 200, 200);
    list1().addEntry("b.mp3", 0, 400, 400);
    form->workoutRun.curSeq = &seq;
    form->workoutRun.curGpxData = -1;
    form->media.mapPlaylistToLegs();
    const TIntegerPairList& legs = form->workoutRun.legPlaylist;
    ASSERT_EQ(legs.count(), 3);
    const std::int64_t want[3][2] = {{0, 0}, {1, 0}, {2, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(legs[i]->value1, want[i][0]);
        EXPECT_EQ(legs[i]->value2, want[i][1]);
    }
    // A playlist shorter than the legs leaves the later legs out.
    list1().clear();
    list1().addEntry("a.mp3", 0, 200, 200);
    form->media.mapPlaylistToLegs();
    EXPECT_EQ(legs.count(), 2);
    form->workoutRun.curSeq = nullptr;
}

// Plus 10 and minus 10 move the volume by 0.1, plus 1 and minus 1 by 0.01, held between 0 and 1.
// So 0.95 + 0.1 stops at 1, 0.005 − 0.01 and 0.05 − 0.1 stop at 0, and 0.73 − 0.1 is 0.63. The
// track bar shows the volume times 100, rounded, so 63.
TEST_F(PlayerTest, VolumeStepsStayWithinZeroAndOne) {
    struct Case {
        double from;
        void (*step)(Media&);
        double to;
    };
    const Case cases[] = {
        {0.95, [](Media& m) { m.remoteVolumePlus10(); }, 1.0},
        {0.5, [](Media& m) { m.remoteVolumePlus1(); }, 0.51},
        {0.005, [](Media& m) { m.remoteVolumeMinus1(); }, 0.0},
        {0.05, [](Media& m) { m.remoteVolumeMinus10(); }, 0.0},
        {0.73, [](Media& m) { m.remoteVolumeMinus10(); }, 0.63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        center->volume = c.from;
        c.step(form->media);
        EXPECT_NEAR(form->media.lastVolume, c.to, 1e-9);
        EXPECT_NEAR(center->volume, c.to, 1e-9);
        EXPECT_FLOAT_EQ(control<ui::TrackBar>("tbPlayVolume").value(), static_cast<float>(std::round(c.to * 100)));
    }
}

// Out of a run, mute sets the volume to 0 and swaps the buttons without a question, and unmute
// restores the 0.73 kept in lastVolume. A further unmute click, with sound on, sends
// setAudioDevice 0. In a run, mute asks question 23. Setting modalFollowUpYes to 23 and calling
// processAnswerYes plays the Yes answer, which deactivates the playlists and disables both grids
// and the lyrics button.
TEST_F(PlayerTest, MuteAsksInARunAndUnmuteRestoresOrSwitchesTheOutput) {
    form->media.lastVolume = 0.73;
    running(false);
    control<ui::Control>("btPlayLMute").click();
    EXPECT_DOUBLE_EQ(center->volume, 0);
    EXPECT_TRUE(control<ui::Control>("btPlayLUnmute").visible);
    EXPECT_FALSE(control<ui::Control>("btPlayLMute").visible);
    EXPECT_FALSE(form->questions.takeQuestion());
    control<ui::Control>("btPlayLUnmute").click();
    EXPECT_DOUBLE_EQ(center->volume, 0.73);
    // Unmuted, the button moves the sound to the next output.
    calls();
    control<ui::Control>("btPlayLUnmute").click();
    EXPECT_TRUE(called(calls(), "setAudioDevice 0"));
    // In a run muting asks whether to switch the playlists off; Yes disables their grids.
    running(true);
    control<ui::Control>("btPlayLMute").click();
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 23);
    form->modalFollowUpYes = 23;
    form->processAnswerYes(nullptr);
    EXPECT_TRUE(form->workoutRun.playlistsDeactivated);
    for (const char* name : {"sgPlayList", "sgPlayList2", "btPlayer_DisplayLyrics"})
        EXPECT_FALSE(control<ui::Control>(name).enabled) << name;
}

// Each click flips alarmOn.
TEST_F(PlayerTest, TheAlarmSwitchIsSaved) {
    form->alarmOn = false;
    form->media.btPlayerAlarmClick(nullptr);
    EXPECT_TRUE(form->alarmOn);
    form->media.btPlayerAlarmClick(nullptr);
    EXPECT_FALSE(form->alarmOn);
}

// With useOfGPXData 1, applying the setting passes its state to the image speed switch. Only when
// the setting is off is the image speed also reset.
TEST_F(PlayerTest, DynamicVideoOffLeavesTheCourseVideoAtItsSpeed) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        form->media.useDynamicVideoSpeed = on;
        form->workoutRun.useOfGPXData = 1;
        calls();
        form->media.applyDynamicVideoSpeed(nullptr);
        const auto seen = calls();
        EXPECT_TRUE(called(seen, std::string("activateImageForSpeedChanges ") + (on ? "1" : "0")));
        EXPECT_EQ(called(seen, "resetSpeedForImage"), !on);
    }
}

// Widths of 1399 and 1400 lie on either side of the step: below it the header font is 11 and the
// rows 14, from it on 12 and 16. A second row is added if the grid lacks one, so row 1 has a
// layout to read.
TEST_F(PlayerTest, TheGroupGridFontsFollowTheFormWidth) {
    struct Case {
        float width;
        float rows, header;
    };
    for (const Case& c : {Case{1399, 14, 11}, Case{1400, 16, 12}}) {
        SCOPED_TRACE(c.width);
        form->setClientSize(c.width, 800);
        form->media.placeGroupSessionPanel();
        auto& grid = control<ui::Grid>("sgGroupSession");
        EXPECT_FLOAT_EQ(grid.cellLayout(0, 0).font.size, c.header);
        if (grid.rowCount() < 2) grid.setRowCount(2);
        EXPECT_FLOAT_EQ(grid.cellLayout(0, 1).font.size, c.rows);
    }
}

// At 1280 × 800 and 1920 × 1080, after the player tab is clicked, each bar control must start
// inside the page and end within its right edge, with 0.5 of slack. Each must also end before the
// next one begins, in the listed left-to-right order, with 0.01 of slack. The position bar must
// get more than 100 of width, and the click must leave no player resize pending.
TEST_F(PlayerTest, TheBarsControlsLieInThePageApart) {
    for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(w);
        form->setClientSize(static_cast<float>(w), static_cast<float>(h));
        auto& tab = control<ui::TabItem>("tiPlayer");
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&tab);
        form->media.tiPlayerClick(&tab);
        const ui::Control& page = control<ui::Control>("rPlayer");
        // The page fills the tab's content under the riding panel.
        EXPECT_NEAR(page.width, tab.localRect().width(), 0.5f);
        std::vector<const ui::Control*> bar;
        for (const char* name : {"btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay", "btPlayerStepForward",
                                 "btPlayOpenList", "tbPlayPosition", "lPlayerPos", "lPlayerDur", "rSound",
                                 "btPlayPlayListFold"})
            bar.push_back(&control<ui::Control>(name));
        for (const ui::Control* c : bar) {
            SCOPED_TRACE(c->name);
            const ui::PointF at = c->localToAbsolute({0, 0});
            const ui::PointF origin = page.localToAbsolute({0, 0});
            EXPECT_GE(at.x, origin.x);
            EXPECT_LE(at.x + c->width, origin.x + page.width + 0.5f);
            EXPECT_GE(at.y, origin.y);
        }
        for (std::size_t i = 0; i + 1 < bar.size(); ++i) {
            const ui::PointF a = bar[i]->localToAbsolute({0, 0});
            const ui::PointF b = bar[i + 1]->localToAbsolute({0, 0});
            EXPECT_LE(a.x + bar[i]->width, b.x + 0.01f) << bar[i]->name << " / " << bar[i + 1]->name;
        }
        EXPECT_GT(control<ui::Control>("tbPlayPosition").width, 100);
        EXPECT_FALSE(form->needResizePlayer);
    }
}

// Twelve taps, 900 ms apart for the first three gaps and 500 ms after, show a beat of 120, which
// is 60000 / 500; the slower early gaps do not show in it. Save 2 stores half of that, 60, for
// both the file and the playlist entry. After reset a single tap gives no interval, so Save 1
// leaves the stored 60.
TEST_F(PlayerTest, TapsGiveTheBeatAndSaveStoresItOrItsHalf) {
    TPlayListUtils::clearBeatEntries();
    // appPathRef points at the fixture's rides folder, with a trailing slash, under which the
    // song's path lies.
    form->appPathRef = ridesFolder.dir() + "/";
    list1().addEntry(ridesFolder.dir() + "/song.mp3", 0, 200, 200);
    form->media.playMedia(0, 0, 0);
    auto& help = control<ui::Control>("lBeatHelp");
    for (int i = 0; i < 12; ++i) {
        help.click();
        clock.advanceMs(i < 3 ? 900 : 500);
    }
    EXPECT_EQ(control<ui::TextControl>("lBeatValue").text, "120");
    control<ui::Control>("btBeatSave2").click();
    EXPECT_EQ(TPlayListUtils::beatOf(ridesFolder.dir() + "/song.mp3"), 60);
    EXPECT_EQ(list1()[0]->bpm, 60);
    // Reset forgets the taps: one tap gives no beat to save.
    control<ui::Control>("btBeatReset").click();
    help.click();
    control<ui::Control>("btBeatSave1").click();
    EXPECT_EQ(TPlayListUtils::beatOf(ridesFolder.dir() + "/song.mp3"), 60);
    // Cleared again so the stored beat does not reach later tests.
    TPlayListUtils::clearBeatEntries();
}

TEST_F(PlayerTest, TheMicrophoneSwitchesThePassThrough) {
    form->playMicro = false;
    form->media.btMicroClick(nullptr);
    EXPECT_TRUE(form->playMicro);
    form->media.btMicroClick(nullptr);
    EXPECT_FALSE(form->playMicro);
    // Each click flips playMicro, and the fake records the pass-through as "start " and then
    // "stop".
    EXPECT_EQ(center->passThrough, (std::vector<std::string>{"start ", "stop"}));
}

}  // namespace

namespace {

// The hook replaces the editor's own save routine and records each call. Kind 1 reaches it as 0
// with playlist 1's grid, and kind 2 as 1 with playlist 2's grid, both with the same start and
// duration fields.
TEST_F(PlayerTest, EditModeSaveTakesTheShownGridsStartAndLength) {
    ASSERT_TRUE(form->workoutEditor.workoutSave);
    std::vector<std::string> seen;
    form->workoutEditor.saveStartPosDurationChange = [&](int kind, ui::Grid* grid, ui::Control* start,
                                                         ui::Control* duration) {
        seen.push_back(std::to_string(kind) + " " + grid->name + " " + start->name + " " + duration->name);
        return 1;
    };
    form->workoutEditor.workoutSave->saveStartPosDurationChange(1);
    form->workoutEditor.workoutSave->saveStartPosDurationChange(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"0 sgPlayList teStartPos teDuration",
                                              "1 sgPlayList2 teStartPos teDuration"}));
}

}  // namespace
