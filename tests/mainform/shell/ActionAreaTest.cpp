/*
 * Checks showActionArea on the pages fixture: which page tabs it shows and which one it activates.
 * The inputs are the loaded workout, the editor and compressed-view checkboxes, a waiting video
 * chat, the two playlist counts and a race event. The fixture answers the playlist counts from
 * entries1 and entries2 through the media hooks, and records a reconnect-panel request into calls
 * only when the panel is to be shown. Each table case calls SetUp again so it starts on a new
 * form, and expectations compare sorted key lists so that tab order does not matter. Other tests
 * cover the side effects of showing the area, when it does nothing, and how a call with the area
 * already built only brings in the browser or the video chat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/PagesFixture.h"

namespace {

class ActionAreaTest : public PagesFixture {
protected:
    // A group session with a video chat waiting for its tab.
    void openVideoChatSession() {
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->gs->videoChatUrl = "https://chat.example.org/room";
        form->gs->isGroupSession = true;
    }
    void SetUp() override {
        PagesFixture::SetUp();
        // The counts are read through these lambdas when showActionArea runs, so a case can set
        // entries1 and entries2 after loading the workout and still have them seen.
        form->media.playListCount = [this] { return entries1; };
        form->media.playList2Count = [this] { return entries2; };
        // Only requests to show the panel are recorded, so called("requestReconnectSomePanel")
        // means the panel was asked to appear; a hide request leaves calls untouched.
        form->sensorIntake.requestReconnectSomePanel = [this](bool show) {
            if (show) calls.push_back("requestReconnectSomePanel");
        };
    }

    // The keys of the visible tabs, sorted.
    std::string visibleKeys() const {
        // Keys without a tab give null from pageTab and are skipped; the result is sorted and each
        // key ends in ';', the same shape sortedKeys produces.
        std::vector<std::string> keys;
        for (const char* key :
             {"exercises",   "compressed", "trainings",     "player",  "gpx",   "videochat",    "browser",
              "connections", "zones",      "editor",        "bpm",     "bpm2",  "connections2", "preferences",
              "config",      "audio",      "browserconfig", "storage", "debug", "beat",         "wizard"}) {
            const ui::TabItem* t = form->pageTab(key);
            if (t && t->visible) keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        return join(keys);
    }

    static std::string sortedKeys(const std::string& list) {
        std::vector<std::string> keys;
        std::stringstream in(list);
        // Splits on ';' and drops empty pieces, so "player;gpx;trainings;browser" becomes
        // "browser;gpx;player;trainings;", equal to what visibleKeys gives for those tabs in any
        // order.
        for (std::string key; std::getline(in, key, ';');)
            if (!key.empty()) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        return join(keys);
    }

    static std::string join(const std::vector<std::string>& keys) {
        std::string out;
        for (const std::string& k : keys) out += k + ";";
        return out;
    }

    int entries1 = 0;
    int entries2 = 0;
};

TEST_F(ActionAreaTest, TabSetsOfTheLoadedWorkout) {
    // activeKey is the key passed to showActionArea ("" lets the area choose), keys lists the tabs
    // expected visible, and active names the tab expected active; a course starts on tiGPX, the
    // compressed view wins when offered without playlist entries, and entries only in the second
    // playlist start on tiPlayer.
    const struct {
        bool course;
        bool compressed;
        bool videoChat;
        bool editorChecked;
        bool simple;
        int entries1, entries2;
        const char* activeKey;
        const char* keys;
        const char* active;
    } cases[] = {
        {false, false, false, false, false, 0, 0, "", "player;trainings;browser", "tiTrainings"},
        {true, false, false, false, false, 0, 0, "", "player;gpx;trainings;browser", "tiGPX"},
        {true, true, false, true, false, 0, 0, "", "compressed;player;gpx;trainings;browser;editor",
         "tiCompressedView"},
        {false, false, true, true, false, 0, 0, "", "player;trainings;videochat;browser", "tiTrainings"},
        // A course with both playlists filled still starts on the course.
        {true, false, false, false, false, 3, 2, "", "player;gpx;trainings;browser", "tiGPX"},
        // Entries only in the second playlist: the player, also with the compressed view offered.
        {false, false, false, false, false, 0, 2, "", "player;trainings;browser", "tiPlayer"},
        {false, true, false, false, false, 0, 2, "", "compressed;player;trainings;browser", "tiPlayer"},
        // A simple workout is not offered in the editor.
        {false, false, false, true, true, 0, 0, "", "player;trainings;browser", "tiTrainings"},
        // A requested tab wins over the default.
        {true, false, false, false, false, 0, 0, "player", "player;gpx;trainings;browser", "tiPlayer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Rebuilds the fixture so each case starts from a fresh form; the hooks are installed
        // again and still read this fixture's entries1 and entries2.
        SetUp();
        loadWorkout(c.course);
        // Making the simple exercise the loaded one marks the workout as simple, which keeps the
        // editor tab hidden even with its checkbox checked.
        if (c.simple) form->workoutLibrary.simpleExercise = form->workoutLibrary.exercise;
        control<ui::CheckBox>("cbConfigShowCompressedView").setChecked(c.compressed);
        control<ui::CheckBox>("cbConfigShowEditor").setChecked(c.editorChecked);
        if (c.videoChat) openVideoChatSession();
        entries1 = c.entries1;
        entries2 = c.entries2;
        form->showActionArea(c.activeKey);
        EXPECT_TRUE(form->TabControl->visible);
        EXPECT_EQ(visibleKeys(), sortedKeys(c.keys));
        EXPECT_EQ(activeTabName(), c.active);
        // The side menu offers full screen and split, and no page is selected.
        TMyMenuItemList& menu = *form->sideMenu();
        EXPECT_FALSE(menu.findItem(8018)->hide);
        EXPECT_FALSE(menu.findItem(8012)->hide);
        EXPECT_FALSE(menu.findItem(8000)->selected);
        EXPECT_FALSE(menu.findItem(8002)->visible);
        EXPECT_TRUE(menu.folded);
    }
}

TEST_F(ActionAreaTest, RunsTheActiveTabsClickAndRequestsTheReconnectPanel) {
    record(form->rideHistory.tiTrainingsClick, "tiTrainingsClick");
    loadWorkout(false);
    // With the reconnect-all flag set the area requests the reconnect panel, and the leftover
    // resizeInfoMemo of 7 is expected back at 0.
    form->sensorIntake.inReconnectAll = true;
    form->resizeInfoMemo = 7;
    form->showActionArea("");
    EXPECT_TRUE(called("tiTrainingsClick"));
    EXPECT_TRUE(called("requestReconnectSomePanel"));
    EXPECT_EQ(form->resizeInfoMemo, 0);
    // While the pre-search runs the panel is not requested.
    calls.clear();
    // The pre-search flag is checked as well, so the same call with it set must not request the
    // panel.
    form->sensorIntake.inPreBLESearch = true;
    form->showActionArea("");
    EXPECT_FALSE(called("requestReconnectSomePanel"));
}

TEST_F(ActionAreaTest, NothingHappensWithoutWorkoutOrInTheSplitView) {
    const struct {
        bool workout;
        bool maximized;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workout ? "split view" : "no workout");
        SetUp();
        if (c.workout) loadWorkout(true);
        form->maximized = c.maximized;
        form->sensorIntake.inReconnectAll = true;
        const std::string before = visibleTabs();
        form->showActionArea("player");
        EXPECT_FALSE(form->TabControl->visible);
        EXPECT_TRUE(form->pWizard->visible);
        EXPECT_EQ(visibleTabs(), before);
        EXPECT_FALSE(called("requestReconnectSomePanel"));
    }
}

TEST_F(ActionAreaTest, StandingAreaOnlySwitchesToTheBrowser) {
    loadWorkout(false);
    form->showActionArea("player");
    ASSERT_EQ(activeTabName(), "tiPlayer");
    // With the area already on tiPlayer, asking for browser only shows the native browser view,
    // resizes it and clears lastTabWasBrowser, leaving the active tab as it was.
    record(form->settingsHelp.myResizeBrowser, "myResizeBrowser");
    ui::NativeView browser("browser");
    browser.visible = false;
    form->settingsHelp.browser = &browser;
    form->lastTabWasBrowser = true;
    form->showActionArea("browser");
    EXPECT_TRUE(browser.visible);
    EXPECT_TRUE(called("myResizeBrowser"));
    EXPECT_FALSE(form->lastTabWasBrowser);
    EXPECT_EQ(activeTabName(), "tiPlayer");
    calls.clear();
    // Another key on a built area changes neither the active tab nor the browser.
    form->showActionArea("trainings");
    EXPECT_EQ(activeTabName(), "tiPlayer");
    EXPECT_FALSE(called("myResizeBrowser"));
    // The form holds the address of the local view, so it is cleared before that view goes out of
    // scope.
    form->settingsHelp.browser = nullptr;

    // A video chat waiting for its tab builds the area again.
    openVideoChatSession();
    // Unlike browser, a waiting video-chat session makes the call build the area again, which
    // shows and activates the video-chat tab.
    form->showActionArea("videochat");
    EXPECT_EQ(activeTabName(), "tiVideoChat");
    EXPECT_TRUE(tab("tiVideoChat").visible);
}

TEST_F(ActionAreaTest, RaceEventShowsOnlyThePlayerTabWithItsName) {
    loadWorkout(true);
    form->groupRemote.isDisplayRaceBackground = true;
    form->groupRemote.raceEvent = GroupRemote::TRaceEvent{"Mountain Cup", "2026-02-01"};
    // With a race event the player tab is the only one visible, captioned with the event's first
    // string followed by its second in parentheses.
    form->showActionArea("");
    EXPECT_EQ(visibleTabs(), "tiPlayer");
    EXPECT_EQ(activeTabName(), "tiPlayer");
    EXPECT_EQ(tab("tiPlayer").text, "Mountain Cup (2026-02-01)");

    // Without its event the player tab is the race's and the area is built as usual.
    SetUp();
    loadWorkout(true);
    form->groupRemote.isDisplayRaceBackground = true;
    form->showActionArea("");
    EXPECT_EQ(tab("tiPlayer").text, "Race");
    EXPECT_EQ(visibleKeys(), sortedKeys("player;gpx;trainings;browser"));
}

}  // namespace
