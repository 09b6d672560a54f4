// The ride-results page for the window size: the riding panel on top, the header band right
// under it (never under the panel), the results below, and a layout while another tab shows
// only marked as due.

#include <gtest/gtest.h>

#include <optional>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/history/RideHistoryResult.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// Tests the layout of the ride-results page and how it changes with each situation. One group
// checks myResizeTrainings. It moves the riding panel to the top of the results tab, puts the
// header band under it and the results below, and only sets needResizeTrainings while another tab
// is active. A second group, built on the run fixture, stores rides for rider 1 and 2 and calls
// displayRBTraining with a situation number. The tests then check which parts fold or show, how
// the choice buttons share the row, and how a narrowing window first folds the level panels and
// then the lap table. These behaviours rely on the shared fold state and on a display that asks
// for another display while it is still running.
class RideResultsLayoutTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
        // The 227 px panel height is where the band is expected to start when the panel is shown.
        form->pExercise->setSize(form->pExercise->width, 227);
        form->pExercise->visible = true;
    }
    ui::Control& info() { return control<ui::Control>("pTrainingsInfo"); }
    ui::Control& results() { return control<ui::Control>("pTrainingResults"); }
};

TEST_F(RideResultsLayoutTest, RidingPanelOnTopAndTheBandsUnderIt) {
    struct Case {
        const char* name;
        bool riding, band, fullScreen;
        float bandTop;
    };
    for (const Case c : {Case{"riding", true, true, false, 227}, Case{"band hidden", true, false, false, 227},
                         Case{"no riding panel", false, true, false, 0}}) {
        form->pExercise->visible = c.riding;
        info().visible = c.band;
        form->inFullscreenMode = c.fullScreen;
        // The flag is set before each case, so the check below shows that the layout cleared it.
        form->needResizeTrainings = true;
        form->rideHistory.myResizeTrainings();
        EXPECT_EQ(form->pExercise->parent(), &control<ui::Control>("tiTrainings")) << c.name;
        EXPECT_EQ(form->pExerciseParent, "TRAININGS") << c.name;
        EXPECT_EQ(form->pExercise->y, 0) << c.name;
        EXPECT_EQ(info().y, c.bandTop) << c.name;
        EXPECT_EQ(info().width, form->TabControl->width) << c.name;
        // The results sit 3 px below the band, or take the band's place when the band is hidden.
        EXPECT_EQ(results().y, c.band ? c.bandTop + info().height + 3 : c.bandTop) << c.name;
        // The results fill the tab height, minus 44 px, below their top edge.
        EXPECT_FLOAT_EQ(results().height, form->getTabHeight() - results().y - 44) << c.name;
        EXPECT_FALSE(form->needResizeTrainings) << c.name;
    }
}

TEST_F(RideResultsLayoutTest, FullScreenKeepsThePanelWhereItIs) {
    // In full screen the panel keeps a parent other than the results tab, so the band moves up to
    // the top.
    form->pExerciseParent = "LAYOUT";
    form->inFullscreenMode = true;
    form->rideHistory.myResizeTrainings();
    EXPECT_EQ(form->pExerciseParent, "LAYOUT");
    EXPECT_EQ(info().y, 0) << "the panel stands elsewhere: the band goes to the top";
}

TEST_F(RideResultsLayoutTest, AnotherTabOnlyMarksTheLayoutDue) {
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiPlayer"));
    form->pExerciseParent = "PLAYER";
    // The band is put at an odd position, so any layout that ran anyway would show here.
    info().setPosition(0, 17);
    form->needResizeTrainings = false;
    form->rideHistory.myResizeTrainings();
    EXPECT_TRUE(form->needResizeTrainings);
    EXPECT_EQ(form->pExerciseParent, "PLAYER");
    EXPECT_EQ(info().y, 17);
}

}  // namespace

// ---- Situations, folds and the choice buttons

namespace runtest {
namespace {

class ResultSituationTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    }
    void TearDown() override {
        form->rideHistory.loadedTraining.reset();
        RunFixture::TearDown();
    }
    // Builds a ride for rider slot 1 or 2, starts it if asked, and enables that rider's button, as
    // displayRBTraining expects.
    std::shared_ptr<TTraining> ride(int rider, bool running) {
        auto r = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 75, 180, nullptr, true,
                                             nullptr);
        if (running) r->start(core::Clock::now(), false);
        (rider == 1 ? run().trainingRider1 : run().trainingRider2).store(r);
        (rider == 1 ? run().trainingRider1Set : run().trainingRider2Set) = true;
        control<ui::Control>(rider == 1 ? "rbTrainingRider1" : "rbTrainingRider2").enabled = true;
        return r;
    }
    bool lapsShown() { return control<ui::Control>("sgTrainingLaps").visible; }
    bool levelsShown() { return control<ui::Control>("iTrainingBPM").visible; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
};

TEST_F(ResultSituationTest, AWorkoutStartFoldsBothSidesAndStoringUnfoldsThem) {
    // A 1900 px tab leaves enough room, so the fold comes from the workout start and not from the
    // width.
    form->TabControl->setSize(1900, form->TabControl->height);
    auto r1 = ride(1, true);
    form->rideHistory.displayRBTraining(4);
    EXPECT_FALSE(lapsShown());
    EXPECT_FALSE(levelsShown());
    EXPECT_TRUE(form->rideHistory.resultPage->hideBPMWattRect);
    EXPECT_EQ(control<ui::Image>("iTrainingLapFold").bitmapName, "BrowserForwardH");
    // While riding the action buttons and header fields give way.
    EXPECT_FALSE(c("pTrainingControl").visible);
    EXPECT_FALSE(c("pTrainingInformation").visible);
    // While riding, the band is only the control height plus 5, because the information panel is
    // hidden.
    EXPECT_FLOAT_EQ(c("pTrainingsInfo").height, c("pTrainingControl").height + 5);

    // A user's unfold while riding is the preference of the next start.
    control<ui::Image>("iTrainingLapFold").onClick(&c("iTrainingLapFold"));
    EXPECT_TRUE(lapsShown());
    // The unfold is stored as TrainingLeftFold = false, and the next situation-4 display reads it
    // back and keeps the laps shown.
    EXPECT_FALSE(form->configList.getBooleanValue("TrainingLeftFold", true));
    form->rideHistory.displayRBTraining(4);
    EXPECT_TRUE(lapsShown());
    EXPECT_FALSE(levelsShown());

    // Stopped and stored.
    r1->isStarted = false;
    r1->isStopped = true;
    r1->isStored = true;
    // After the ride is stopped and stored, both sides unfold and the information panel is 60 px
    // high.
    form->rideHistory.displayRBTraining(7);
    EXPECT_TRUE(lapsShown());
    EXPECT_TRUE(levelsShown());
    EXPECT_TRUE(c("pTrainingControl").visible);
    EXPECT_FLOAT_EQ(c("pTrainingInformation").height, 60);
    EXPECT_FLOAT_EQ(c("pTrainingsInfo").height, c("pTrainingControl").height + 60);
    const float bandBottom = c("pTrainingsInfo").y + c("pTrainingsInfo").height;
    EXPECT_GE(c("pTrainingResults").y, bandBottom);
    EXPECT_LE(c("pTrainingResults").y, bandBottom + 3);
}

TEST_F(ResultSituationTest, TheSideMenuSituationChangesNothing) {
    // The click folds the lap table first, so the test can show that situation 6 does not unfold
    // it.
    control<ui::Image>("iTrainingLapFold").onClick(nullptr);
    form->lastFromPlayValue = 5;
    const float height = c("pTrainingsInfo").height;
    // Situation 6 returns false and leaves lastFromPlayValue and the band height unchanged.
    EXPECT_EQ(form->rideHistory.displayRBTraining(6), std::optional<bool>(false));
    EXPECT_FALSE(lapsShown());
    EXPECT_EQ(form->lastFromPlayValue, 5);
    EXPECT_FLOAT_EQ(c("pTrainingsInfo").height, height);
}

TEST_F(ResultSituationTest, APlannedWorkoutShowsTheFortyHighInformationWithoutActions) {
    load(workout({{{{600, 100}}}}));
    form->rideHistory.loadedTraining =
        std::make_shared<TTraining>("", "", -1, -1, -1, -1, *form->workoutLibrary.exercise, nullptr);
    form->rideHistory.displayRBTraining(5);
    EXPECT_FALSE(c("pTrainingControl").visible);
    EXPECT_TRUE(c("pTrainingInformation").visible);
    EXPECT_FLOAT_EQ(c("pTrainingInformation").height, 40);
}

TEST_F(ResultSituationTest, ChoiceButtonsShareTheRowByWhatCanBeShown) {
    form->setClientSize(1280, 800);
    struct Case {
        const char* name;
        bool rider1, rider2, separateLoaded;
        bool shown1, shown2, shownLoaded;
        int buttons;  // the width rule: 3, 2 or 1 buttons
        bool chose;
    };
    const Case cases[] = {
        {"two riders", true, true, false, true, true, false, 3, true},
        {"two riders and a stored ride", true, true, true, true, true, true, 3, false},
        {"rider 1 only", true, false, false, true, false, false, 1, true},
        {"rider 2 and a stored ride", false, true, true, false, true, true, 2, true},
        {"no rider", false, false, true, false, false, true, 1, false},
    };
    for (const Case& k : cases) {
        for (const char* x : {"rbTrainingRider1X", "rbTrainingRider2X", "rbTrainingLoadedX"})
            control<ui::RadioButton>(x).setChecked(false);
        release();
        // Rides made and not started yet: their buttons are enabled.
        c("rbTrainingRider1").enabled = c("rbTrainingRider2").enabled = false;
        if (k.rider1) ride(1, false);
        if (k.rider2) ride(2, false);
        form->rideHistory.loadedTraining.reset();
        if (k.separateLoaded) {
            form->rideHistory.loadedTraining = std::make_shared<TTraining>(std::string("stored.pdzt"));
            form->rideHistory.loadedTraining->isStored = true;
        }
        // displayRBTraining returns an optional, and each case expects a value in it.
        const auto chose = form->rideHistory.displayRBTraining(3);
        EXPECT_EQ(chose, std::optional<bool>(k.chose)) << k.name;
        EXPECT_EQ(c("rbTrainingRider1").visible, k.shown1) << k.name;
        EXPECT_EQ(c("rbTrainingRider2").visible, k.shown2) << k.name;
        EXPECT_EQ(c("rbTrainingLoaded").visible, k.shownLoaded) << k.name;
        const float tab = form->TabControl->width;
        const ui::Control& share = c("btTrainingsShare");
        // With the action panel visible, the room starts 20 px right of the share button.
        // Otherwise it runs from the left edge less 20 px. In both cases the options checkbox
        // width is taken off.
        const float room = c("pTrainingControl").visible
                               ? tab - (share.x + share.width + 20) - c("cbTrainingsDisplayInfoY").width - 15
                               : tab - c("cbTrainingsDisplayInfoY").width - 20;
        // For example, a room of 933 with three buttons gives (933 − 33) / 3 = 300, which is the
        // cap.
        const float want = k.buttons == 3   ? std::min(300.0f, (room - 33) / 3)
                           : k.buttons == 2 ? std::min(300.0f, (room - 29) / 2)
                                            : std::min(300.0f, room - 25);
        // The first visible button in the order rider 1, rider 2, loaded ride is checked against
        // the width rule.
        const ui::Control& first = c(k.shown1 ? "rbTrainingRider1" : k.shown2 ? "rbTrainingRider2" : "rbTrainingLoaded");
        EXPECT_FLOAT_EQ(first.width, want) << k.name;
        EXPECT_FLOAT_EQ(first.x, form->rideDisplay.getTrainingControlRight()) << k.name;
        // Only with two riders and no stored ride is rider 1's X option expected to be checked.
        if (k.name == std::string("two riders")) {
            EXPECT_TRUE(control<ui::RadioButton>("rbTrainingRider1X").isChecked());
        }
    }
}

TEST_F(ResultSituationTest, WhileRidingFullHdTheRiderButtonsStayClearOfTheActionsAndOptions) {
    form->setClientSize(1920, 1080);
    ride(1, true);
    ride(2, true);
    form->rideHistory.displayRBTraining(4);
    const ui::Control& b1 = c("rbTrainingRider1");
    const ui::Control& b2 = c("rbTrainingRider2");
    const ui::Control& options = c("cbTrainingsDisplayInfoY");
    const ui::Control& autoSwitch = c("cbTrainingAutoSwitch");
    EXPECT_FALSE(c("pTrainingControl").visible);
    // With the action panel hidden, the rider buttons start at the left edge plus 10 px.
    EXPECT_FLOAT_EQ(b1.x, 10);
    EXPECT_LE(b1.x + b1.width, b2.x);
    EXPECT_TRUE(autoSwitch.visible);
    EXPECT_FLOAT_EQ(autoSwitch.x, b2.x + b2.width + 6);
    EXPECT_LE(autoSwitch.x + autoSwitch.width, options.x);
    // The options checkbox is aligned to the right edge with a 5 px margin.
    EXPECT_FLOAT_EQ(options.x, form->TabControl->width - options.width - 5);
    EXPECT_FALSE(c("btTrainingLap").visible);
}

TEST_F(ResultSituationTest, ANarrowWindowFoldsTheLevelsFirstThenTheLaps) {
    struct Case {
        float room;  // tab width - lap table width
        bool levels, laps;
    };
    // Below 500 beside the lap table and the 300 wide levels the levels fold; still below
    // 500 without them the laps fold too.
    const Case cases[] = {{900, true, true}, {700, false, true}, {400, false, false}};
    // Each case sets the lap table width so that the tab width minus that width equals the case's
    // room.
    const float tab = form->TabControl->width;
    for (const Case& k : cases) {
        // Both sides are unfolded before each case, so the folds seen afterwards come from this
        // layout alone.
        if (!lapsShown()) control<ui::Image>("iTrainingLapFold").onClick(nullptr);
        if (form->rideHistory.resultPage->hideBPMWattRect) control<ui::Image>("iTrainingWattBPMFold").onClick(nullptr);
        // For example, at 700 the room left after the 300 px levels is 400, which folds the
        // levels. Without them, 700 is enough for the laps. At 400 both fold.
        c("sgTrainingLaps").setSize(tab - k.room, c("sgTrainingLaps").height);
        form->rideHistory.myResizeTrainings();
        EXPECT_EQ(levelsShown(), k.levels) << k.room;
        EXPECT_EQ(lapsShown(), k.laps) << k.room;
        const ui::Control& graph = c("iTraining");
        const ui::Control& laps = c("sgTrainingLaps");
        // The graph starts 3 px right of the lap table, or takes its place when the table is
        // folded.
        EXPECT_FLOAT_EQ(graph.x, k.laps ? laps.x + laps.width + 3 : laps.x) << k.room;
        EXPECT_LE(graph.x + graph.width, k.levels ? c("iTrainingBPM").x : tab) << k.room;
        // The level panels end left of the fold strip at the right edge.
        const ui::Control& fold = c("rTrainingWattBPMFold");
        EXPECT_FLOAT_EQ(c("iTrainingBPM").x + c("iTrainingBPM").width + 3, fold.x);
        // The fold strip ends 2 px from the tab's right edge.
        EXPECT_FLOAT_EQ(fold.x + fold.width + 2, tab);
    }
}

TEST_F(ResultSituationTest, AWindowNarrowedMidDisplayFoldsAndDisplaysAgain) {
    // 900 wide with the level panels folded away: the plain table leaves 556 px to the graphs,
    // the stored ride's balance and core columns only 473. The display's relayout folds the
    // lap table, and the display the fold asks for runs once the running one is done.
    form->TabControl->setSize(900, form->TabControl->height);
    // The levels are folded and the laps are unfolded, so only the lap table's width decides the
    // fold.
    if (!form->rideHistory.resultPage->hideBPMWattRect) control<ui::Image>("iTrainingWattBPMFold").onClick(nullptr);
    if (!lapsShown()) control<ui::Image>("iTrainingLapFold").onClick(nullptr);
    // 344 px is the plain table width, which leaves 556 px of a 900 px tab.
    c("sgTrainingLaps").setSize(344, c("sgTrainingLaps").height);
    form->rideHistory.myResizeTrainings();
    ASSERT_TRUE(lapsShown());
    auto stored = std::make_shared<TTraining>(std::string("stored.pdzt"));
    stored->sportType = "BIKE";
    stored->isStored = true;
    stored->started = core::Clock::now() - 0.01;
    stored->durationNetto = stored->durationBrutto = 600000;
    stored->watt = 180;
    stored->balance = 100;
    stored->core = 3720;
    form->rideHistory.loadedTraining = stored;
    if (!form->performanceInfo) form->performanceInfo = std::make_unique<TPerformanceInfo>();
    const std::int64_t before = form->performanceInfo->entry("Display-Training").counter;
    // This display widens the table to 427 px, its relayout folds the table, and the fold asks for
    // a second display.
    form->rideHistory.displayTraining(stored, true, false, false, "T");
    EXPECT_FALSE(lapsShown());
    // The width is 344 plus 48 for the balance column and 35 for the core column.
    EXPECT_FLOAT_EQ(c("sgTrainingLaps").width, 344 + 48 + 35);
    // Two entries are recorded: the requested display and the one the fold asked for after it
    // finished.
    EXPECT_EQ(form->performanceInfo->entry("Display-Training").counter, before + 2);
    EXPECT_FALSE(form->rideHistory.resultPage->inDisplayTraining);
    // The graphs take the lap table's place.
    EXPECT_FLOAT_EQ(c("iTraining").x, c("sgTrainingLaps").x);
    EXPECT_EQ(control<ui::Grid>("sgTrainingLaps").cellText(0, 1), "Total");
}

TEST_F(ResultSituationTest, HeightsSplitTheLevelPanelAndCentreTheFolds) {
    // Only the heights and vertical positions are recalculated here.
    form->rideHistory.resizeTrainingResults();
    const ui::Control& results = c("pTrainingResults");
    const ui::Control& laps = c("sgTrainingLaps");
    EXPECT_FLOAT_EQ(laps.height, results.height);
    EXPECT_FLOAT_EQ(c("iTraining").height, laps.height);
    // The two level panels split the lap table height with a 3 px gap, and the lower one ends
    // flush with the table.
    const float half = (laps.height - 3) / 2;
    EXPECT_FLOAT_EQ(c("iTrainingBPM").height, half);
    EXPECT_FLOAT_EQ(c("iTrainingWatt").y + c("iTrainingWatt").height, laps.y + laps.height);
    const ui::Control& strip = c("rTrainingLapFold");
    const ui::Control& image = c("iTrainingLapFold");
    // The fold strip is centred on the results height, offset by half the difference between strip
    // and image height, less 4.
    EXPECT_FLOAT_EQ(strip.y, results.height / 2 - ((strip.height - image.height) / 2 - 4));
    EXPECT_FLOAT_EQ(c("rTrainingWattBPMFold").y, strip.y);
    // A click on a strip beside its image folds the lap table.
    c("rTrainingWattBPMFold").onClick(&c("rTrainingWattBPMFold"));
    EXPECT_FALSE(lapsShown());
}

}  // namespace
}  // namespace runtest
