// Presses of the power controls and remote changes: the step per sender and state, what
// reaches the ride and the trainer, the deviation texts and the ramp legs.

#include <gtest/gtest.h>

#include <optional>

#include "core/PerformanceInfo.h"
#include "model/Rider.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// The time ms milliseconds after the test clock's start.
TDateTime afterStart(double ms) { return kStart + ms / core::kMSecsPerDay; }

const std::string kSlope = "\xc9\x85";  // the slope sign U+0245
// Suffix expected after the FTP share in the bike target cell, as in "190-76".
const std::string kPct = "\xd9\xaa";

// Every test starts on a loaded one-leg workout of 300 s at level 80.
class ManualWattTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        load(workout({{{{300, 80}}}}));
    }
    // A started ride of rider 1 with a recording trainer at `watt` on a leg planned at `planned`.
    std::shared_ptr<TTraining> rideAt(std::int32_t watt, std::int32_t planned, int rider = 1) {
        trainer = std::make_shared<RecordingTrainer>();
        trainer->watt = watt;
        trainer->wattMode = true;
        auto ride = recordedRide(rider, trainer);
        auto guard = ride->lock();
        ride->currentWatt = watt;
        // A ride without a lap fails the test but is still returned, with no planned watts set.
        EXPECT_NE(ride->currentLap, nullptr);
        if (ride->currentLap) {
            ride->currentLap->targetWatt = planned;
            ride->currentLap->targetWattRamp = -1;
        }
        return ride;
    }
    // Sets the adjust mode (watts or per cent) and the scope (current or all) of a 1-based rider.
    void mode(int rider, bool watt, bool current) {
        TRider& r = riders[rider - 1];
        r.wattAdjustMode = watt;
        r.wattAdjustScope = current;
    }
    ui::Control* sender(const std::string& name) { return &control<ui::Control>(name.c_str()); }
    // Every press goes through btWattMinus1Click; the handler tells the step from the sender and,
    // for captioned controls, from the caption set here. A caption needs a TextControl, or the
    // reference cast throws.
    void press(const std::string& name, const std::string& caption = "") {
        ui::Control* s = sender(name);
        if (!caption.empty()) dynamic_cast<ui::TextControl&>(*s).setText(caption);
        run().btWattMinus1Click(s);
    }

    std::shared_ptr<RecordingTrainer> trainer;
};

// ---- The step of a press

struct StepCase {
    const char* name;
    const char* sender;
    const char* caption;  // empty: the control's own
    bool runDisplay;
    bool watt;
    bool forced;
    // Cases use -1 outside a course point; 0 or more changes the step, as the bike and run cases
    // show.
    int gpxData;
    bool courseWorkout;
    int step;
};

class PressStepTest : public ManualWattTest, public ::testing::WithParamInterface<StepCase> {};

// Expected steps: a bike double press is ±10, or 3 under forced SIM unless on a course point. A
// run double press is 5 in watt mode or on a course, otherwise 3, and arrows are ±1. Captions are
// read as signed numbers with a blank after the sign allowed, and "+0.5km/h" counts in tenths,
// giving 5.
TEST_P(PressStepTest, StepFollowsSenderAndState) {
    const StepCase& c = GetParam();
    mode(1, c.watt, true);
    form->runDisplay = c.runDisplay;
    run().forceSIMMode1 = c.forced;
    run().curGpxData = c.gpxData;
    form->containsGPXParts = c.courseWorkout;
    ui::Control* s = sender(c.sender);
    // Sets the caption only when the case gives one.
    if (*c.caption) dynamic_cast<ui::TextControl&>(*s).setText(c.caption);
    EXPECT_EQ(run().pressStep(run().pressRider(s), s), c.step) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Senders, PressStepTest,
    ::testing::Values(
        StepCase{"bike double up", "btRider1DoubleUp", "", false, true, false, -1, false, 10},
        StepCase{"bike double up forced SIM", "btRider1DoubleUp", "", false, true, true, -1, false, 3},
        StepCase{"bike double up forced SIM on course point", "btRider1DoubleUp", "", false, true, true, 4, false, 10},
        StepCase{"bike double down forced SIM", "btRider2DoubleDown", "", false, true, true, -1, false, -10},
        StepCase{"bike double down", "btRider1DoubleDown", "", false, false, false, -1, false, -10},
        StepCase{"up arrow", "btRider1Up", "", false, true, false, -1, false, 1},
        StepCase{"down arrow run", "btRider1Down", "", true, false, false, -1, false, -1},
        StepCase{"run double up watt mode", "btRider1DoubleUp", "", true, true, false, -1, false, 5},
        StepCase{"run double up per cent", "btRider1DoubleUp", "", true, false, false, -1, false, 3},
        StepCase{"run double up per cent on course workout", "btRider1DoubleUp", "", true, false, false, -1, true, 5},
        StepCase{"run double down per cent", "btRider1DoubleDown", "", true, false, false, -1, false, -3},
        StepCase{"run double down per cent on course point", "btRider1DoubleDown", "", true, false, false, 0, false,
                 -5},
        StepCase{"corner caption watts", "btWattPlus1", "+10 W", false, true, false, -1, false, 10},
        StepCase{"corner caption with blank", "btWattMinus2", "- 10 W", false, true, false, -1, false, -10},
        StepCase{"quick caption speed", "btQuickPlus1", "+0.5km/h", true, true, false, -1, false, 5},
        StepCase{"quick caption slope", "btQuickMinus1", "-1% \xc9\x85", false, true, true, -1, false, -1},
        StepCase{"heart-rate ERG button", "btBPMERG1", "-3", false, true, false, -1, false, -3}));

// ---- What a press does

struct PressCase {
    const char* name;
    const char* sender;
    const char* caption;
    bool watt = true;
    bool current = true;
    bool forced = false;
    int gpxData = -1;
    // Free training, written to run().simpleExercise.
    bool simple = false;
    std::int32_t watts = 200;
    std::int32_t planned = 200;
    std::int32_t resistance = -990;
    std::int32_t ratio = 0;
    bool inPercent = false;
    // Expected.
    std::int32_t currentWatt = 200;
    std::int32_t wattRatio = 0;
    std::string wattInfo{};
    std::string command{};  // the trainer's last command; empty: none
    // The ride's course ratio expected after the press; it starts at 100.
    std::int32_t gpxRatio = 100;
};

class PressTest : public ManualWattTest, public ::testing::WithParamInterface<PressCase> {};

// In per-cent current mode, +10 % moves 200 to 220 with "110%", and there is no share text when
// the plan is 0. Scope all folds the step into the ratio (100 to 105 %, 0 to -10 W). Forced SIM
// adds 3 % in tenths to the resistance: 20 becomes 50, shown as "5.0%", and 10 - 30 stops at 0. A
// course point changes only gpxRatio, from 100 to 110 or 80.
TEST_P(PressTest, PressMovesRideTrainerAndText) {
    const PressCase& c = GetParam();
    mode(1, c.watt, c.current);
    run().forceSIMMode1 = c.forced;
    run().curGpxData = c.gpxData;
    run().simpleExercise = c.simple;
    auto ride = rideAt(c.watts, c.planned);
    trainer->resistance = c.resistance;
    ride->wattRatio = c.ratio;
    ride->isWattRatioInPercent = c.inPercent;
    ride->gpxRatio = 100;
    ride->forceSimMode = c.forced;
    // Commands sent while setting up are dropped, so only the press's own command is compared.
    trainer->commands.clear();

    press(c.sender, c.caption);

    EXPECT_EQ(ride->currentWatt, c.currentWatt) << c.name;
    EXPECT_EQ(ride->wattRatio, c.wattRatio) << c.name;
    EXPECT_EQ(run().riderGrid1.wattInfo, c.wattInfo) << c.name;
    EXPECT_EQ(trainer->commands.empty() ? std::string() : trainer->commands.back(), c.command) << c.name;
    EXPECT_EQ(ride->gpxRatio, c.gpxRatio) << c.name;
    // Only course-point cases check the course gradient.
    if (c.gpxData >= 0) {
        EXPECT_EQ(run().curGpxGradient, -1000) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, PressTest,
    ::testing::Values(
        PressCase{.name = "watt mode current +10 W", .sender = "btWattPlus1", .caption = "+10 W",
                  .currentWatt = 210, .wattInfo = "+10w", .command = "setWatt 210"},
        PressCase{.name = "per cent current +10 %", .sender = "btWattPlus1", .caption = "+10 %", .watt = false,
                  .currentWatt = 220, .wattInfo = "110%", .command = "setWatt 220"},
        PressCase{.name = "per cent current, planned 0: no share", .sender = "btWattPlus1", .caption = "+10 %",
                  .watt = false, .planned = 0, .currentWatt = 220, .wattInfo = "", .command = "setWatt 220"},
        PressCase{.name = "scope all per cent +5 %", .sender = "btWattPlus1", .caption = "+5 %", .watt = false,
                  .current = false, .ratio = 100, .inPercent = true, .currentWatt = 210, .wattRatio = 105,
                  .wattInfo = "105%", .command = "setWatt 210"},
        PressCase{.name = "scope all watts -10 W", .sender = "btWattMinus1", .caption = "-10 W", .current = false,
                  .currentWatt = 190, .wattRatio = -10, .wattInfo = "-10w", .command = "setWatt 190"},
        PressCase{.name = "free training ignores scope all", .sender = "btWattPlus1", .caption = "+10 W",
                  .current = false, .simple = true, .currentWatt = 210, .command = "setWatt 210"},
        PressCase{.name = "never below 0", .sender = "btQuickMinus50", .caption = "-50 W", .watts = 30,
                  .currentWatt = 0, .wattInfo = "", .command = "setWatt 0"},
        PressCase{.name = "forced SIM double up at 2.0 %", .sender = "btRider1DoubleUp", .caption = "",
                  .forced = true, .resistance = 20, .wattInfo = kSlope + "5.0%", .command = "setResistance 50 sim"},
        PressCase{.name = "forced SIM slope not below 0", .sender = "btRider1DoubleDown", .caption = "",
                  .forced = true, .resistance = 10, .wattInfo = kSlope + "0.0%", .command = "setResistance 0 sim"},
        PressCase{.name = "course point +10 %", .sender = "btWattPlus1", .caption = "+10 %", .gpxData = 3,
                  .gpxRatio = 110},
        PressCase{.name = "course point -20 %", .sender = "btQuickMinus50", .caption = "-20 %", .gpxData = 0,
                  .gpxRatio = 80}));

// A corner caption press colours its button 0xFF00FFFF and drops StyledFontColor so that colour
// shows. The tick is flagged to restore it 500 ms after the clock start, and resetWattButtonColors
// puts the style flag back.
TEST_F(ManualWattTest, CornerCaptionTurnsCyanAndTheTickIsAskedToRestoreIt) {
    auto ride = rideAt(200, 200);
    press("btWattPlus1", "+10 W");
    auto& b = control<ui::TextControl>("btWattPlus1");
    EXPECT_EQ(b.textSettings.fontColor, 0xFF00FFFFu);
    EXPECT_EQ(b.styledSettings & ui::StyledFontColor, 0u);
    EXPECT_TRUE(form->rideDisplay.doRecolorButtons);
    EXPECT_NEAR(form->rideDisplay.recolorButtons.load(), afterStart(500), 1e-9);
    form->rideDisplay.resetWattButtonColors();
    EXPECT_NE(b.styledSettings & ui::StyledFontColor, 0u);
}

TEST_F(ManualWattTest, PressWithoutStartedRideChangesNothingAndTimesNothing) {
    trainer = std::make_shared<RecordingTrainer>();
    // Per its third argument this ride is not started; a press on it sends nothing and records no
    // timing entry.
    auto ride = recordedRide(1, trainer, false);
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    const TFormatSettings fs;
    const std::string before = form->performanceInfo->getOutput(fs);
    press("btWattPlus1", "+10 W");
    EXPECT_TRUE(trainer->commands.empty());
    EXPECT_EQ(form->performanceInfo->getOutput(fs).find("Manual-Change-Watt"), std::string::npos);
    // Without any ride the press is still timed.
    release();
    press("btWattPlus1", "+10 W");
    EXPECT_NE(form->performanceInfo->getOutput(fs).find("Manual-Change-Watt"), std::string::npos);
}

// While rider 1 is virtually shifting, corner and heart-rate presses change neither the trainer
// nor the target. After rbQuick1Click, the quick +10 W button still lifts 200 to 210.
TEST_F(ManualWattTest, ShiftingRiderCornerAndHeartRateButtonsChangeNothingQuickButtonsDo) {
    mode(1, true, true);
    auto ride = rideAt(200, 200);
    run().virtShift1 = true;
    trainer->commands.clear();
    press("btWattPlus1", "+10 W");
    press("btBPMERG1", "3");
    EXPECT_TRUE(trainer->commands.empty());
    EXPECT_EQ(ride->currentWatt, 200);
    run().rbQuick1Click(nullptr);
    press("btQuickPlus10", "+10 W");
    EXPECT_EQ(ride->currentWatt, 210);
}

// ---- Runs: speed steps become paces

struct RunCase {
    const char* name;
    bool courseWorkout;
    bool watt;
    const char* sender;
    const char* caption;
    const char* speed;
    std::int32_t pace;  // current target (s/km)
    std::string command;
    std::int32_t currentWatt;
};

class RunPressTest : public ManualWattTest, public ::testing::WithParamInterface<RunCase> {};

// The speed from cell (3, 0) plus the step in tenths of km/h becomes a pace of 3600 / speed s/km:
// 10.0 + 0.1 gives 356, and 10.0 + 0.5 gives 343. An empty speed counts as 1.0, so 1.1 gives 3273,
// and a sum below 1 km/h gives 3600. A per-cent step divides the pace instead: 300 / 1.03 gives
// 291. On a course workout the trainer gets the pace but the ride's target stays.
TEST_P(RunPressTest, SpeedStepBecomesAPace) {
    const RunCase& c = GetParam();
    mode(1, c.watt, true);
    form->runDisplay = true;
    form->containsGPXParts = c.courseWorkout;
    auto ride = rideAt(c.pace, c.pace);
    TRiderGridCell cell;
    cell.textX = c.speed;
    run().riderGrid1.setCell(3, 0, cell);
    trainer->commands.clear();
    press(c.sender, c.caption);
    EXPECT_EQ(trainer->commands.empty() ? std::string() : trainer->commands.back(), c.command) << c.name;
    EXPECT_EQ(ride->currentWatt, c.currentWatt) << c.name;
    // Each press puts the next run-display check 10 s after the clock start.
    EXPECT_NEAR(run().nextCheckRunDisplay.load(), afterStart(10000), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunPressTest,
    ::testing::Values(
        RunCase{"course double up at 10.0 km/h", true, false, "btRider1DoubleUp", "", "10.0", 360, "setWatt 343",
                360},
        RunCase{"watt mode up arrow at 10.0 km/h", false, true, "btRider1Up", "", "10.0", 360, "setWatt 356", 356},
        RunCase{"watt mode, empty speed counts 1 km/h", false, true, "btRider1Up", "", "", 3600, "setWatt 3273",
                3273},
        RunCase{"course, speed plus step below 1 km/h: pace 3600", true, true, "btQuickMinus1", "-5.0km/h", "4.0",
                900, "setWatt 3600", 900},
        RunCase{"watt mode, speed plus step below 1 km/h: pace 3600", false, true, "btQuickMinus1", "-5.0km/h",
                "4.0", 900, "setWatt 3600", 3600},
        RunCase{"per cent mode +3 % lowers the pace", false, false, "btWattPlus1", "+3 %", "10.0", 300,
                "setWatt 291", 291}));

// ---- Remote changes

struct RemoteCase {
    const char* change;
    std::int32_t currentWatt;
    bool logged;
};

class RemoteTest : public ManualWattTest, public ::testing::WithParamInterface<RemoteCase> {};

// "abc", "+" and "5-5" are logged as having no number and ignored, while "+10" and "-7" apply
// once. The text is stored with its flag as "text|true", and a yes to the remote wizard question
// applies it again. 210 becomes 220 and 193 becomes 186, which is 2 × first - 200.
TEST_P(RemoteTest, UnreadableChangeIsLoggedAndIgnoredAlsoOnReplay) {
    const RemoteCase& c = GetParam();
    Log log;
    mode(1, true, true);
    auto ride = rideAt(200, 200);
    run().remoteChangeWatt(c.change, true);
    EXPECT_EQ(ride->currentWatt, c.currentWatt) << c.change;
    EXPECT_EQ(run().lastRemoteChange, std::string(c.change) + "|true");
    EXPECT_EQ(log.has("manualChangeWattRemote: no number"), c.logged) << c.change;
    // The answer replay reads the same text back.
    run().modalResultObject = &control<ui::Control>("btWizardRemote");
    run().answerStepQuestion(true);
    EXPECT_EQ(ride->currentWatt, c.logged ? 200 : 2 * c.currentWatt - 200) << c.change;
}

INSTANTIATE_TEST_SUITE_P(Texts, RemoteTest,
                         ::testing::Values(RemoteCase{"abc", 200, true}, RemoteCase{"+", 200, true},
                                           RemoteCase{"5-5", 200, true}, RemoteCase{"+10", 210, false},
                                           RemoteCase{"-7", 193, false}));

// Rider 2 runs watt mode with scope all. In free training "+10" is read as 10 % of the current
// 200, giving 220, and the free-training display is flagged for redraw.
TEST_F(ManualWattTest, RemoteChangeActsOnRiderTwoAndInFreeTrainingAsPerCent) {
    mode(2, true, false);
    run().simpleExercise = true;
    auto ride = rideAt(200, 200, 2);
    run().remoteChangeWatt("+10", false);
    // Scope "All" in a free training: a per-cent change of the current target.
    EXPECT_EQ(ride->currentWatt, 220);
    EXPECT_TRUE(form->rideDisplay.doRedisplaySimpleExercise);
}

// ---- Deviation texts

struct InfoCase {
    const char* name;
    bool runDisplay;
    bool current;
    bool watt;
    std::int32_t base;
    std::int32_t planned;
    std::int32_t ratio;
    std::int32_t ftp;
    std::string info;
    std::string targetCell;  // bikes only; "-": unchanged
};

class DeviationTest : public ManualWattTest, public ::testing::WithParamInterface<InfoCase> {};

// The target cell is preset to "-" with the planned value, so a cell still showing "-" means the
// call left it. For bike current watts, 190 vs 200 gives "-10w" and "190-76", since 190 of FTP 250
// is 76; with FTP 0 the cell holds only the watts. Runs compare paces: 300 on 330 is "110%", and
// 290 on 300 is "+0:10" faster. Scope all shows the ratio, blank when neutral.
TEST_P(DeviationTest, TextPerSportScopeAndMode) {
    const InfoCase& c = GetParam();
    // The tick draws the grid, so the header change stays flagged for it.
    form->rideDisplay.riderGridDisplayEnabled = true;
    form->runDisplay = c.runDisplay;
    auto ride = rideAt(c.base, c.planned);
    ride->wattRatio = c.ratio;
    TRiderGridCell target;
    target.textX = "-";
    target.value2 = c.planned;
    run().riderGrid1.setCell(0, 1, target);
    run().displayWattAdjustInfo(run().riderGrid1, ride, c.ftp, c.watt, c.current);
    EXPECT_EQ(run().riderGrid1.wattInfo, c.info) << c.name;
    EXPECT_EQ(run().riderGrid1.getCellText(0, 1), c.targetCell) << c.name;
    // Every case flags header changes for the tick to draw.
    EXPECT_TRUE(run().riderGrid1.hasHeaderChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeviationTest,
    ::testing::Values(
        InfoCase{"bike current no target", false, true, true, 0, 200, 0, 250, "", "0-0" + kPct},
        InfoCase{"bike current per cent", false, true, false, 230, 200, 100, 0, "115%", "230"},
        InfoCase{"bike current per cent planned 0", false, true, false, 230, 0, 100, 0, "", "230"},
        InfoCase{"bike current watts", false, true, true, 190, 200, 0, 250, "-10w", "190-76" + kPct},
        InfoCase{"bike all per cent neutral", false, false, false, 200, 200, 100, 0, "", "200"},
        InfoCase{"bike all per cent", false, false, false, 210, 200, 105, 0, "105%", "210"},
        InfoCase{"bike all watts neutral", false, false, true, 200, 200, 0, 0, "", "200"},
        InfoCase{"bike all watts", false, false, true, 220, 200, 20, 0, "+20w", "220"},
        InfoCase{"run current per cent", true, true, false, 300, 330, 100, 0, "110%", "-"},
        InfoCase{"run current per cent, no pace", true, true, false, 0, 330, 100, 0, "", "-"},
        InfoCase{"run current watts, faster", true, true, true, 290, 300, 0, 0, "+0:10", "-"},
        InfoCase{"run all watts, slower", true, false, true, 310, 300, 10, 0, "-0:10", "-"},
        InfoCase{"run all per cent", true, false, false, 290, 300, 97, 0, "97%", "-"}));

// In free training the deviation text is not written, so "old" remains.
TEST_F(ManualWattTest, NoDeviationTextInFreeTraining) {
    run().simpleExercise = true;
    auto ride = rideAt(220, 200);
    run().riderGrid1.wattInfo = "old";
    run().displayWattAdjustInfo(run().riderGrid1, ride, 250, true, true);
    EXPECT_EQ(run().riderGrid1.wattInfo, "old");
}

// ---- Diagram maximum

TEST_F(ManualWattTest, DiagramMaximumFollowsTheTargetInFreeTraining) {
    run().simpleExercise = true;
    int redraws = 0;
    // Counts only redraws with step 0.
    form->rideDisplay.displayExerciseProbe = [&](int step) { redraws += step == 0 ? 1 : 0; };
    TExercise& ex = *form->workoutLibrary.exercise;
    ex.maxLevelRatioDisplay = 120;
    auto ride = rideAt(300, 300);  // 120 % of 250
    run().adjustDiagramMaxToTarget(ride, 250, run().riderGrid1);
    // 300 of 250 is 120 %, within the 120 maximum, so there is no change and no redraw.
    EXPECT_EQ(ex.maxLevelRatioDisplay, 120);
    EXPECT_EQ(redraws, 0);
    ride = rideAt(308, 300);  // 123.2 %
    run().riderGrid1.maxValue = 100;
    // 123.2 % exceeds 120, so the maximum rises to 130 with one redraw, and the grid maximum
    // becomes 339, which is 308 plus 10 %, rounded.
    run().adjustDiagramMaxToTarget(ride, 250, run().riderGrid1);
    EXPECT_EQ(ex.maxLevelRatioDisplay, 130);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(run().riderGrid1.maxValue.load(), 339);
    run().simpleExercise = false;
    // Outside free training, 400 W (160 %) leaves the maximum at 130.
    ride = rideAt(400, 300);
    run().adjustDiagramMaxToTarget(ride, 250, run().riderGrid1);
    EXPECT_EQ(ex.maxLevelRatioDisplay, 130);
}

// ---- Ramp legs

struct RampCase {
    const char* name;
    bool watt;
    bool current;
    std::int32_t ownChange;  // the rider's deviation before the tick
    std::int32_t duration;
    std::int32_t currentWatt;
};

class RampTest : public ManualWattTest, public ::testing::WithParamInterface<RampCase> {};

// Half of a 300 s leg from 100 % to 150 % is gone, so with FTP 200 the ramp stands at 125 %, or
// 250 W. The rider's own deviation is kept: +20 W gives 270, and 220 on the planned 200 is 110 %,
// giving 275. A leg of duration 0 re-targets nothing, leaving 220.
TEST_P(RampTest, RampTargetKeepsTheRidersDeviation) {
    const RampCase& c = GetParam();
    mode(1, c.watt, c.current);
    TLeg leg;
    leg.duration = c.duration;
    leg.levelRatio = 100;
    leg.levelRatioEnd = 150;
    run().curLeg = &leg;
    run().legDurationGone = 150;
    run().ftp1 = 200;
    run().ratioExercise = true;
    auto ride = rideAt(200 + c.ownChange, 200);
    {
        auto guard = ride->lock();
        ride->currentLap->targetWattRamp = 200;
    }
    // The last ramp change lies 5 s back, so this tick is due.
    run().lastChangeWattForRamp = afterStart(-5000);
    run().changeWattForRamp();
    EXPECT_EQ(ride->currentWatt, c.currentWatt) << c.name;
    // A second tick within 3 s does nothing.
    ride->currentWatt = 0;
    run().changeWattForRamp();
    EXPECT_EQ(ride->currentWatt, 0) << c.name;
    // The leg is a local, so curLeg is cleared before the leg goes out of scope.
    run().curLeg = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Ramps, RampTest,
                         ::testing::Values(RampCase{"watt mode +20 W", true, true, 20, 300, 270},
                                           RampCase{"per cent mode 110 %", false, true, 20, 300, 275},
                                           RampCase{"no own change", true, true, 0, 300, 250},
                                           RampCase{"duration 0 re-targets nothing", true, true, 20, 0, 220}));

}  // namespace
