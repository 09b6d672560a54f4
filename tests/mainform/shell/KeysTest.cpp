/*
 * Drives the main form's keyUp, mouseWheel, modifier queries and caption setters on the headless
 * form. KeyUpTest sets up each case's form state: full screen, workout list, active tab, rider
 * controls, the selected playlist row and the keyboard's Ctrl state. It replaces every handler a
 * key may reach with a recorder and expects exactly the calls of the first matching rule, in
 * order. WheelTest checks volume steps and their limits. The caption tests check that
 * setFormCaption notifies once and that setFormCaptionSync from worker threads hands each new
 * caption to the UI thread and waits for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// ctrlHeld is the keyboard state the Ctrl query reads, apart from the shift argument given to
// keyUp; calls is the complete list of recorded calls expected.
struct KeyCase {
    const char* name;
    std::uint16_t key;
    ui::ShiftState shift;
    bool ctrlHeld;         // keyboard state read by the Ctrl query
    bool fullScreen;
    bool workoutList;      // pWorkouts shown
    const char* activeTab; // "" leaves the tab control hidden
    bool rider1Usable;
    bool rider1Disabled;   // rider 1's box shown but its button disabled
    bool rider2Usable;
    int playlistRow;
    std::vector<std::string> calls;
};

class KeyUpTest : public ShellFormFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyUpTest, FirstMatchingRuleActs) {
    const KeyCase& c = GetParam();
    std::vector<std::string> calls;
    form->settingsHelp.resetFullScreen = [&] { calls.push_back("resetFullScreen"); };
    // Each hook records its name with the sender's name, so a case also shows which control the
    // key acted through.
    form->media.pVideoDblClick = [&](ui::Control* s) { calls.push_back("pVideoDblClick " + s->name); };
    form->workoutLibrary.sgExercisesUpClick = [&](ui::Control* s) { calls.push_back("sgExercisesUpClick " + s->name); };
    form->workoutRun.manualChangeWatt = [&](ui::Control* s) { calls.push_back("manualChangeWatt " + s->name); };
    int entry = 0;
    // The returned pointer is only compared: setPlaylistGridRow checks it receives the same one
    // the entry setter handed out.
    form->media.setPlayListEntryFilename = [&](int index, const std::string& file) {
        calls.push_back("entry " + std::to_string(index) + " " + file);
        return reinterpret_cast<TPlayEntry*>(&entry);
    };
    form->media.setPlaylistGridRow = [&](int row, TPlayEntry* e, int grid) {
        EXPECT_EQ(e, reinterpret_cast<TPlayEntry*>(&entry));
        calls.push_back("gridRow " + std::to_string(row) + " " + std::to_string(grid));
    };
    form->workoutLibrary.refreshPlaylistGrids = [&](int grid, bool flag) {
        calls.push_back("refresh " + std::to_string(grid) + (flag ? " true" : " false"));
    };

    // Set before keyUp because some rules ask the keyboard state rather than the shift argument;
    // it is reset to none at the end.
    ui::App::instance().setKeyboardModifiers(c.ctrlHeld ? ui::ShiftState{ui::CtrlKey} : ui::ShiftState{0});
    form->inFullscreenMode = c.fullScreen;
    form->pWorkouts->visible = c.workoutList;
    // An empty activeTab hides the tab control, so no tab-dependent rule can match.
    form->TabControl->visible = *c.activeTab != 0;
    if (*c.activeTab) form->TabControl->setActiveTab(&control<ui::TabItem>(c.activeTab));
    // A rider counts as shown through its panels' visibility; rider1Disabled shows the panels but
    // disables the buttons, which passes the key on to rider 2.
    control<ui::Control>("rRider1Up").visible = c.rider1Usable || c.rider1Disabled;
    control<ui::Control>("rRider1DoubleUp").visible = c.rider1Usable || c.rider1Disabled;
    control<ui::Control>("btRider1DoubleUp").enabled = !c.rider1Disabled;
    control<ui::Control>("btRider1Up").enabled = !c.rider1Disabled;
    control<ui::Control>("rRider2Up").visible = c.rider2Usable;
    control<ui::Control>("rRider2DoubleUp").visible = c.rider2Usable;
    auto& playlist = control<ui::Grid>("sgPlayList");
    // Five rows, with row 0 as the header; the selected row decides which entry the pause goes
    // into.
    playlist.setRowCount(5);
    playlist.selectRow(c.playlistRow);

    std::uint16_t key = c.key;
    char32_t keyChar = 0;
    form->keyUp(key, keyChar, c.shift);
    // The order and count of calls must match exactly, so a second rule acting on the same key
    // fails the case.
    EXPECT_EQ(calls, c.calls);
    ui::App::instance().setKeyboardModifiers(0);
}

const ui::ShiftState kCtrl = ui::CtrlKey;
const ui::ShiftState kCtrlShift = ui::CtrlKey | ui::ShiftKey;

// Escape acts only in full screen; Ctrl+F and Ctrl with keypad 6 toggle video, but not with Shift;
// an open workout list takes Up and PageDown before the rider rules; Up goes to rider 1 when
// usable, else rider 2. In the editor, Ctrl+P or Ctrl+F1 on row r writes Pause.p to entry r−1 (row
// 3 gives entry 2), sets grid row r and refreshes grid 0; the header row or Ctrl not held on the
// keyboard does nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeyUpTest,
    ::testing::Values(
        KeyCase{"EscapeInFullScreen", 27, 0, false, true, false, "", false, false, false, 0, {"resetFullScreen"}},
        KeyCase{"EscapeOutsideFullScreen", 27, 0, false, false, false, "", false, false, false, 0, {}},
        KeyCase{"CtrlF", 70, kCtrl, true, false, false, "tiPlayer", false, false, false, 0,
                {"pVideoDblClick TPedalzonF"}},
        KeyCase{"CtrlKeypad6", 102, kCtrl, true, false, false, "tiTrainings", false, false, false, 0,
                {"pVideoDblClick TPedalzonF"}},
        KeyCase{"CtrlShiftF", 70, kCtrlShift, true, false, false, "tiPlayer", false, false, false, 0, {}},
        KeyCase{"UpWithWorkoutList", 38, 0, false, false, true, "", true, false, true, 0,
                {"sgExercisesUpClick iExercisesUp"}},
        KeyCase{"PageDownWithWorkoutList", 34, 0, false, false, true, "", true, false, false, 0,
                {"sgExercisesUpClick iExercisesDown"}},
        KeyCase{"UpOnlyRider2", 38, 0, false, false, false, "", false, false, true, 0,
                {"manualChangeWatt btRider2Up"}},
        KeyCase{"UpBothRiders", 38, 0, false, false, false, "", true, false, true, 0,
                {"manualChangeWatt btRider1Up"}},
        KeyCase{"PageUpRider1ButtonDisabled", 33, 0, false, false, false, "", false, true, true, 0,
                {"manualChangeWatt btRider2DoubleUp"}},
        KeyCase{"UpNoRider", 38, 0, false, false, false, "", false, false, false, 0, {}},
        KeyCase{"CtrlPInEditorRow3", 80, kCtrl, true, false, false, "tiEditor", false, false, false, 3,
                {"entry 2 Pause.p", "gridRow 3 0", "refresh 0 true"}},
        KeyCase{"CtrlF1InEditorRow1", 112, kCtrl, true, false, false, "tiEditor", false, false, false, 1,
                {"entry 0 Pause.p", "gridRow 1 0", "refresh 0 true"}},
        KeyCase{"CtrlPOnHeaderRow", 80, kCtrl, true, false, false, "tiEditor", false, false, false, 0, {}},
        KeyCase{"PWithoutCtrlHeld", 80, kCtrl, false, false, false, "tiEditor", false, false, false, 3, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ShellFormFixture, PauseEntryWaitsForThePlaylist) {
    // Without the playlist nothing is rewritten, and no later rule takes the key.
    std::vector<std::string> calls;
    // No entry setter is installed here, unlike in KeyUpTest; the watt hook catches the key if it
    // falls through to the rider rules.
    form->media.setPlaylistGridRow = [&](int, TPlayEntry*, int) { calls.push_back("gridRow"); };
    form->workoutRun.manualChangeWatt = [&](ui::Control*) { calls.push_back("watt"); };
    ui::App::instance().setKeyboardModifiers(ui::CtrlKey);
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiEditor"));
    control<ui::Grid>("sgPlayList").setRowCount(5);
    control<ui::Grid>("sgPlayList").selectRow(2);
    std::uint16_t key = 80;
    char32_t keyChar = 0;
    form->keyUp(key, keyChar, ui::CtrlKey);
    EXPECT_TRUE(calls.empty());
    ui::App::instance().setKeyboardModifiers(0);
}

struct WheelCase {
    const char* name;
    bool audio;
    bool video;
    const char* tab;
    float volume;
    int delta;
    float expected;
};

class WheelTest : public ShellFormFixture, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, ChangesTheVolumeOnThePlayingPages) {
    const WheelCase& c = GetParam();
    form->media.displayAudio = c.audio;
    form->media.displayVideo = c.video;
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>(c.tab));
    auto& volume = control<ui::TrackBar>("tbPlayVolume");
    volume.setValue(c.volume);
    form->mouseWheel(0, c.delta, 700, 400);
    EXPECT_FLOAT_EQ(volume.value(), c.expected);
}

// One notch of 120 moves the volume by 12 (50 gives 62), clamped to 0..100 so 95 goes to 100 and 5
// to 0; the wizard tab and a state with neither audio nor video shown leave it unchanged.
INSTANTIATE_TEST_SUITE_P(Volume, WheelTest,
                         ::testing::Values(WheelCase{"UpAt95", true, false, "tiPlayer", 95, 120, 100},
                                           WheelCase{"DownAt5", false, true, "tiTrainings", 5, -120, 0},
                                           WheelCase{"OneNotch", true, false, "tiCompressedView", 50, 120, 62},
                                           WheelCase{"OtherTab", true, true, "tiWizard", 50, 120, 50},
                                           WheelCase{"NothingPlaying", false, false, "tiPlayer", 50, 120, 50}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

TEST_F(ShellFormFixture, ModifierQueriesReadTheKeyboardState) {
    // Each state is set as the keyboard's state; the Ctrl query must ignore Alt and Shift, and the
    // Alt query Ctrl and Shift.
    for (ui::ShiftState s : {0u, unsigned(ui::CtrlKey), unsigned(ui::AltKey), unsigned(ui::CtrlKey | ui::AltKey),
                             unsigned(ui::ShiftKey)}) {
        ui::App::instance().setKeyboardModifiers(s);
        EXPECT_EQ(TPedalzonF::isControlKeyPressed(), (s & ui::CtrlKey) != 0) << s;
        EXPECT_EQ(TPedalzonF::isAltKeyPressed(), (s & ui::AltKey) != 0) << s;
    }
    ui::App::instance().setKeyboardModifiers(0);
}

TEST_F(ShellFormFixture, CaptionSetOnTheUiThread) {
    EXPECT_EQ(form->getFormCaption(), "Pedalzon");
    int changes = 0;
    ui::App::instance().hooks.formChanged = [&](ui::Form& f) {
        if (&f == form.get()) ++changes;
    };
    // With true as the second argument the caption changes and formChanged is expected to fire
    // exactly once.
    form->setFormCaption(" Pedalzon v2: Choose program-directory", true);
    EXPECT_EQ(form->caption, " Pedalzon v2: Choose program-directory");
    EXPECT_EQ(form->getFormCaption(), form->caption);
    EXPECT_EQ(changes, 1);
}

// setFormCaptionSync from worker threads: an unchanged caption never reaches the UI
// thread; a new one is set there while the caller waits.
TEST_F(ShellFormFixture, CaptionSyncThreadsWaitForTheUiThread) {
    std::atomic<int> wakes{0};
    ui::App::instance().hooks.wake = [&] { ++wakes; };
    // The caption already equals the current one, so the call is expected to return without waking
    // the UI thread or queuing work.
    std::thread same([&] { form->setFormCaptionSync("Pedalzon"); });
    same.join();
    EXPECT_EQ(wakes.load(), 0);
    EXPECT_EQ(ui::App::instance().pendingCount(), 0u);

    std::vector<std::string> shown;  // captions set on the UI thread
    ui::App::instance().hooks.formChanged = [&](ui::Form& f) {
        EXPECT_TRUE(ui::App::instance().isUiThread());
        if (&f == form.get()) shown.push_back(f.caption);
    };
    // 4 threads × 25 rounds give 100 distinct captions, each differing from the one before.
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string text = "Workout " + std::to_string(t) + "." + std::to_string(i);
                form->setFormCaptionSync(text);
            }
            ++finished;
        });
    }
    // The worker calls wait for the UI thread, so this loop keeps running queued work until every
    // thread is done; joining first would leave them waiting.
    while (finished.load() < kThreads) {
        ui::App::instance().runPending();
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    // Every caption differed from the one before, so each reached the UI thread once.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> asked;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i) asked.push_back("Workout " + std::to_string(t) + "." + std::to_string(i));
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(shown, asked);
    EXPECT_EQ(form->caption, form->getFormCaption());
}

}  // namespace
