// The leg info panel: target texts of a leg, the current-leg labels, the upcoming panel with
// its clearing rules, the course summary, leg times and the legs of a free training.

#include <gtest/gtest.h>

#include "forms/BPMForm.h"
#include "mainform/display/DisplayUnits.h"
#include "ride/TrainingValues.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Fixture helpers for the leg info panel. The boolean arguments of displayLegInfo select the
// target: the fourth set fills the current-leg labels (lWattLeg, lTimeLeg, lLegInfo), the fifth
// fills the upcoming panel (lNext*), and the last three set together hand the leg to the workout
// editor.
class LegInfoTest : public RunFixture {
protected:
    // Looks up a named child as a text control; the tests assume the name exists and dereference
    // the result without a null check.
    ui::TextControl* label(const char* name) { return form->findChildAs<ui::TextControl>(name); }
    std::string text(const char* name) { return label(name)->text; }
    RideDisplay& display() { return form->rideDisplay; }
    // Riders are counted from 1 here, so boxOn(1) ticks the first connections checkbox at index 0.
    void boxOn(int rider) { run().c.cbConnectionsRider[rider - 1]->setChecked(true); }
    void chooseRider2() { run().c.rbTrainingRiderX[1]->setChecked(true); }
    // Returns the leg by sequence and leg index in the loaded workout, so a test can change a leg
    // after load() and before the display reads it.
    TLeg& legOf(int seq, int leg) { return *form->workoutLibrary.exercise->sequenceList[seq]->legList[leg]; }
    // Shows the run's current position with only the current-leg flag set.
    void showCurrent() {
        display().displayLegInfo(run().curSeqNr, run().curLoopNr, run().curLegNr, true, false, false, false, false,
                                 false);
    }
    // Shows the run's next position with only the upcoming flag set.
    void showNext() {
        display().displayLegInfo(run().nextSeqNr, run().nextLoopNr, run().nextLegNr, false, true, false, false, false,
                                 false);
    }
};

// One table of target texts, with a fresh workout loaded for each row so that no setting carries
// over from the row before.
TEST_F(LegInfoTest, TargetTextsFollowTheWorkoutKindAndTheShownRider) {
    // One row: the sport, whether the workout uses shares, the leg values, the unit system,
    // whether rider 1's connection box is ticked, whether rider 2 is the shown rider, and the text
    // expected for the leg.
    struct Case {
        const char* name;
        const char* sport;
        bool ratio;
        LegValues leg;
        bool metric;
        bool box;
        bool rider2;
        std::string expected;
    };
    // Worked rows: 75% of an FTP of 250 is 187.5 W, shown as 188W; with rider 2 it is 75% of 200,
    // so 150W. For a run the FTP of 300 acts as a pace: 300 / 0.80 = 375 s, shown as 6:15 per km,
    // or 10:04 per mile in imperial. An own pace of 330 s shows as 5:30, or 8:51 per mile. A ramp
    // shows its share range without watts, and a share of 0 on a run gives an empty text.
    const Case cases[] = {
        {"share with watts (187.5 to even)", "Road", true, {600, 75}, true, true, false, "75%-188W"},
        {"share without a connected rider", "Road", true, {600, 75}, true, false, false, "75%"},
        {"ramp share has no watts", "Road", true, {600, 70, 90}, true, true, false, "70-90%"},
        {"absolute watts", "Road", false, {600, 200}, true, true, false, "200W"},
        {"absolute ramp", "Road", false, {600, 200, 250}, true, true, false, "200-250W"},
        {"slope", "Road", true, {600, 80, -1, -1, 0, 4}, true, true, false, "Ʌ4%"},
        {"5-second share without reference", "Road", true, {600, 80, -1, -1, 0, -99, -1, 150}, true, false, false,
         "80%"},
        {"rider 2's threshold", "Road", true, {600, 75}, true, true, true, "75%-150W"},
        {"run share metric", "Run", true, {600, 80}, true, false, false, "6:15"},
        {"run share imperial", "Run", true, {600, 80}, false, false, false, "10:04"},
        {"run share of 0", "Run", true, {600, 0}, true, false, false, ""},
        {"run own pace with incline", "Run", false, {600, 330, -1, -1, 0, 2}, true, false, false, "5:30+Ʌ2%"},
        {"run own pace imperial", "Run", false, {600, 330}, false, false, false, "8:51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ex = workout({{{c.leg}}}, c.ratio);
        ex->sportType = c.sport;
        load(std::move(ex));
        run().ratioExercise = c.ratio;
        // Runs take 300 as rider 1's threshold and other sports take 250. Rider 2 is fixed at 200,
        // which makes the rider-2 row tell the two thresholds apart.
        run().ftp1 = std::string(c.sport) == "Run" ? 300 : 250;
        run().ftp2 = 200;
        form->metricSystem = c.metric;
        run().c.cbConnectionsRider[0]->setChecked(c.box);
        // Rider 2's choice holds only while rider 2 rides (the choice's handler resets it otherwise).
        run().c.cbConnectionsRider[1]->setChecked(c.rider2);
        run().c.rbTrainingRiderX[1]->setChecked(c.rider2);
        run().c.rbTrainingRiderX[0]->setChecked(!c.rider2);
        // The target text comes from the leg alone, together with the run and form settings made
        // above. No leg is shown on screen here.
        EXPECT_EQ(display().legTargetText(legOf(0, 0)), c.expected);
    }
}

// A 10-minute leg at 75% with a cadence of 90 fills all three circle labels and colours the ring
// with the leg's level colour. Switching the workout to a race then blanks the labels on the next
// call.
TEST_F(LegInfoTest, CurrentLegFillsTheCircleLabelsAndTheRaceEmptiesThem) {
    // The fifth leg value is the cadence, and it comes back in lLegInfo as "rpm 90".
    load(workout({{{{600, 75, -1, -1, 90}, {300, 50}}}}));
    run().InitExercise();
    boxOn(1);
    showCurrent();
    EXPECT_EQ(text("lWattLeg"), "75%-188W");
    EXPECT_EQ(text("lTimeLeg"), "10:00");
    EXPECT_EQ(text("lLegInfo"), "rpm 90");
    EXPECT_EQ(form->findChildAs<ui::ProgressRing>("pOut")->color, legOf(0, 0).getLegLevelColor());

    // The type is changed after load and after InitExercise, so the emptying depends only on the
    // type that the call itself reads.
    form->workoutLibrary.exercise->exerciseType = TExerciseType::RACE;
    showCurrent();
    EXPECT_EQ(text("lWattLeg"), "");
    EXPECT_EQ(text("lTimeLeg"), "");
    EXPECT_EQ(text("lLegInfo"), "");
}

// The heart-rate range of the current leg is marked on the heart-rate table only after the table's
// form exists and the leg carries a range.
TEST_F(LegInfoTest, CurrentLegHighlightsItsHeartRateRangeOnTheTable) {
    load(workout({{{{600, 75}, {300, 50}}}}));
    run().InitExercise();
    showCurrent();  // no fitness-test form yet: nothing to highlight
    auto* table = form->findChildAs<ui::TabItem>("tiBPM2");
    form->TabControl->setActiveTab(table);
    // Opening the heart-rate tab creates the form that holds the sgBPM grid, which showCurrent can
    // then mark.
    form->zones.displayBPMTab(table);
    ASSERT_TRUE(form->zones.BPMForm());
    ui::Grid& grid = *form->zones.BPMForm()->sgBPM;
    // Before the leg has a range, row 3 does not carry the highlight colour.
    EXPECT_NE(grid.cell(1, 3).style.fontColor.value_or(0), 0xFFA95DE4u);
    legOf(0, 0).bpmMin = 60;
    legOf(0, 0).bpmMax = 70;
    showCurrent();
    // With a range of 60 to 70 on the leg, rows 3 to 5 of column 1 take the highlight colour and
    // all other rows from 1 to 11 turn black.
    for (int r = 1; r <= 11; ++r)
        EXPECT_EQ(grid.cell(1, r).style.fontColor.value_or(0), r >= 3 && r <= 5 ? 0xFFA95DE4u : 0xFF000000u) << r;
}

// In dynamic-duration mode with no ride running, the leg info shows a distance of 0.0 and the time
// label stays empty.
TEST_F(LegInfoTest, DistanceModeReadsZeroWithoutARide) {
    load(workout({{{{600, 75, -1, -1, 90}}}}));
    run().InitExercise();
    run().dynamicDurationDisplay = true;
    showCurrent();
    EXPECT_EQ(text("lLegInfo"), "0.0 -90");
    EXPECT_EQ(text("lTimeLeg"), "");
}

// In a heart-rate workout the upcoming panel shows the middle of the next leg's range, (60 + 70) /
// 2 = 65%, and 65% of a maximum of 190 beats, 123.5, shown as 124.
TEST_F(LegInfoTest, HeartRateWorkoutShowsTheMeanShareAndBeatsOfTheNextLeg) {
    auto ex = workout({{{{600, 55}, {600, 60}}}});
    ex->bpmErg = true;
    ex->sequenceList[0]->legList[1]->bpmMin = 60;
    ex->sequenceList[0]->legList[1]->bpmMax = 70;
    load(std::move(ex));
    run().InitExercise();
    run().maxBPM1 = 190;
    // Only the upcoming flag is set, so only the lNext labels are compared here.
    showNext();
    EXPECT_EQ(text("lNextWattLeg"), "65%-124");
    EXPECT_EQ(text("lNextWattType"), "bpm");
    EXPECT_EQ(text("lNextTimeLeg"), "10:00");
    EXPECT_EQ(text("lNextTimeType"), "time");
    EXPECT_EQ(text("lNextInfo"), "upcoming segment");
}

// The upcoming panel is cleared by a position that names no leg, but a sequence past the end
// clears it only near the end of the workout.
TEST_F(LegInfoTest, UpcomingPanelIsClearedByMissingLegsAndNearTheEndOnly) {
    load(workout({{{{600, 55, -1, -1, 80}, {600, 60, -1, -1, 90}}}}));
    run().InitExercise();
    showNext();
    // The next leg's cadence of 90 fills lNextLegInfo, and lNextWattType reads "watt" because this
    // is not a heart-rate workout.
    EXPECT_EQ(text("lNextLegInfo"), "90");
    EXPECT_EQ(text("lNextWattType"), "watt");

    // A sequence past the end clears only while 0 < rest < 1000 s.
    for (const double rest : {2000.0, 0.0}) {
        run().exerciseDurationRest = rest;
        // Sequence 1 does not exist in this one-sequence workout. With a rest of 2000 s or 0 s the
        // old texts stay.
        display().displayLegInfo(1, 0, 0, false, true, false, false, false, false);
        EXPECT_EQ(text("lNextLegInfo"), "90") << rest;
    }
    // A rest of 500 s lies inside the clearing window, so the same call now empties both the info
    // and the time label.
    run().exerciseDurationRest = 500;
    display().displayLegInfo(1, 0, 0, false, true, false, false, false, false);
    EXPECT_EQ(text("lNextLegInfo"), "");
    EXPECT_EQ(text("lNextTimeLeg"), "");

    // Refill the panel first, so the loop-of-minus-one call below is checked against texts that
    // are really there.
    showNext();
    ASSERT_EQ(text("lNextLegInfo"), "90");
    display().displayLegInfo(0, -1, 1, false, true, false, false, false, false);
    EXPECT_EQ(text("lNextLegInfo"), "");
    EXPECT_EQ(text("lNextInfo"), "");
    // A current-leg call with -1 changes nothing.
    label("lWattLeg")->setText("kept");
    display().displayLegInfo(-1, 0, 0, true, false, false, false, false, false);
    EXPECT_EQ(text("lWattLeg"), "kept");
}

// In a free training, an upcoming call that points at the current sequence and leg leaves the
// lNext labels as they are.
TEST_F(LegInfoTest, FreeTrainingSkipsTheUpcomingCallForTheCurrentPosition) {
    load(workout({{{{900, 55}}}}));
    run().InitExercise();
    run().simpleExercise = true;
    label("lNextWattLeg")->setText("kept");
    display().displayLegInfo(run().curSeqNr, 0, run().curLegNr, false, true, false, false, false, false);
    EXPECT_EQ(text("lNextWattLeg"), "kept");
}

// ---- Course summary

class CourseSummaryTest : public LegInfoTest {
protected:
    // Builds an optional warm-up sequence of warmUp seconds, then a course sequence of 3600 s at
    // 55% looped loops times. The course is set to the given metres, and ascent and descent are
    // written straight onto the course list. The workout is then loaded and returned.
    TExercise& courseWorkout(double metres, double ascent, double descent, int loops, int warmUp) {
        auto ex = std::make_unique<TExercise>();
        ex->sportType = "Road";
        if (warmUp > 0) ridetest::addSequence(*ex, {{warmUp, 55}});
        TSequence* seq = ridetest::addSequence(*ex, {{3600, 55}}, loops);
        seq->gpxList = course({{metres, 3600}, {0, 0}});
        seq->gpxFilename = "course.gpx";
        seq->gpxList->hmAsc = ascent;
        seq->gpxList->hmDesc = descent;
        return load(std::move(ex));
    }
    // Asks for the course summary with rExercise as the target. Other targets leave the panel
    // alone, as the next test shows.
    void show() { display().displayNextSegmentInfo(form->workoutLibrary.exercise.get(), form->findChild("rExercise")); }
};

TEST_F(CourseSummaryTest, DistanceTimeAscentAndDescent) {
    struct Case {
        double metres;
        int loops;
        int warmUp;
        std::string info;
    };
    // 42195 m shows as 42.1km, so the distance is cut to one decimal, not rounded. Two loops of
    // 2000 m show 4.0km and double the 120 m of ascent to 240m. A 600 s warm-up switches to the
    // short form "42.1km+10:00min ", trailing space included. With 0 loops the text is the plain
    // distance in metres from getDistanceValue.
    const Case cases[] = {
        {42195, 1, 0, "Distance: 42.1km"},
        {42195, 1, 600, "42.1km+10:00min "},
        {2000, 2, 0, "Distance: 4.0km"},
        {2000, 0, 0, "Distance: " + mainform::getDistanceValue(2000, true, form->myFormatSettings) + "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        courseWorkout(c.metres, 120, 80, c.loops, c.warmUp);
        show();
        EXPECT_EQ(text("lNextInfo"), c.info);
        EXPECT_EQ(text("lNextLegType"), "↑");
        EXPECT_EQ(text("lNextWattType"), "↓");
        // The ascent is multiplied only when there are two loops. Zero and one loop both show the
        // single 120m.
        const std::string factor = c.loops == 2 ? "240m" : "120m";
        EXPECT_EQ(text("lNextLegInfo"), factor);
    }
    // With a descent of 0, the descent arrow and its value are left empty while the ascent still
    // shows.
    courseWorkout(5000, 50, 0, 1, 0);
    show();
    EXPECT_EQ(text("lNextLegInfo"), "50m");
    EXPECT_EQ(text("lNextWattLeg"), "");
    EXPECT_EQ(text("lNextWattType"), "");
}

// Starting from a "kept" text, nothing in lNextInfo changes when the target is rGPXZoom, when the
// workout has no course, or while noTextForExerciseTimer is set.
TEST_F(CourseSummaryTest, OtherTargetsAndPlainWorkoutsLeaveThePanel) {
    label("lNextInfo")->setText("kept");
    courseWorkout(5000, 50, 10, 1, 0);
    display().displayNextSegmentInfo(form->workoutLibrary.exercise.get(), form->findChild("rGPXZoom"));
    EXPECT_EQ(text("lNextInfo"), "kept");
    load(workout({{{{600, 55}}}}));
    show();
    EXPECT_EQ(text("lNextInfo"), "kept");
    courseWorkout(5000, 50, 10, 1, 0);
    run().noTextForExerciseTimer = true;
    show();
    EXPECT_EQ(text("lNextInfo"), "kept");
    // Even with the timer text suppressed, the ascent arrow is still written.
    EXPECT_EQ(text("lNextLegType"), "↑");
}

// ---- Leg times and free-training legs

TEST_F(LegInfoTest, CircleValueFollowsTimeOrDistance) {
    // The ring's value is a percentage of the leg: 600 of 1000 m is 60, and 30 of 120 s is 25. A
    // total of 0 gives 0 instead of a division by zero.
    auto* ring = form->findChildAs<ui::ProgressRing>("pOut");
    struct Case {
        bool distance;
        double gone, whole;
        float expected;
    };
    for (const Case& c : {Case{true, 600, 1000, 60}, Case{true, 600, 0, 0}, Case{false, 30, 120, 25},
                          Case{false, 30, 0, 0}}) {
        run().isTargetDistance = c.distance;
        run().legDistanceGone = c.gone;
        // Only the total of the mode under test is set, and the other total is zeroed, so a wrong
        // choice of mode would show up as the 0 case.
        run().legDistanceTarget = c.distance ? c.whole : 0;
        run().legDurationGone = c.gone;
        run().legDuration = c.distance ? 0 : c.whole;
        display().displayLegTimes();
        EXPECT_FLOAT_EQ(ring->value, c.expected) << c.gone << "/" << c.whole;
    }
    // Times: 65 s gone shows "01:05", a rest of 55 s shows "-00:55", and 3700 s of the workout
    // shows "1:01:40" with hours once past an hour.
    run().isTargetDistance = false;
    run().legDurationGone = 65;
    run().legDurationRest = 55;
    run().exerciseDurationGoneReal = 3700;
    run().exerciseDurationRest = 100;
    display().displayLegTimes();
    EXPECT_EQ(text("lGoneTimeLeg"), "01:05");
    EXPECT_EQ(text("lResTimeLeg"), "-00:55");
    EXPECT_EQ(text("lGoneTimeExercise"), "1:01:40");
}

TEST_F(LegInfoTest, DurationWithSlope) {
    // The slope is rounded, so 1.5 shows as 2%. A slope of 0 or below adds no text.
    EXPECT_EQ(display().getDurationWithSlope(330, 1.5f), "5:30 Ʌ2%");
    EXPECT_EQ(display().getDurationWithSlope(330, 0), "5:30");
    EXPECT_EQ(display().getDurationWithSlope(330, -3), "5:30");
}

// A free training of one 900 s leg at 55%, with a recorded ride for rider 1 currently at 200 W.
class FreeTrainingTest : public LegInfoTest {
protected:
    std::shared_ptr<TTraining> ride;
    void SetUp() override {
        LegInfoTest::SetUp();
        load(workout({{{{900, 55}}}}));
        run().InitExercise();
        run().simpleExercise = true;
        ride = recordedRide(1, std::make_shared<RecordingTrainer>());
        ride->currentWatt = 200;
    }
    // Moves both the workout clock and the leg clock to s seconds, as if the one leg had run that
    // long.
    void secondsIn(double s) {
        run().exerciseDurationGoneReal = s;
        run().legDurationGone = s;
    }
};

// After 25 s a change of the ride's power ends the first leg at 25 s and opens a new 900 s leg
// with the ride's share of 80 at level M. The plan and the rest both grow by those 25 s, e.g. 900
// planned becomes 925. The new leg becomes current with its clock at 0.
TEST_F(FreeTrainingTest, AChangeAfterTenSecondsOpensANewLeg) {
    run().c.cbConnectionsAutoLap[0]->setChecked(true);
    Log log;
    secondsIn(25);
    const double planned = run().exerciseDurationPlanned;
    const double rest = run().exerciseDurationRest;
    display().updateSimpleExerciseLeg(-1);
    const TLegList& legs = run().curSeq->legList;
    ASSERT_EQ(legs.count(), 2);
    EXPECT_EQ(legs[0]->duration, 25);
    EXPECT_EQ(legs[1]->duration, 900);
    EXPECT_EQ(legs[1]->levelRatio, 80);
    EXPECT_EQ(legs[1]->legLevel, TLegLevel::M);
    EXPECT_EQ(run().curLegNr, 1);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, planned + 25);
    EXPECT_DOUBLE_EQ(run().exerciseDurationRest, rest + 25);
    EXPECT_DOUBLE_EQ(run().legDurationGone, 0);
    // The final "true" in the logged flags marks that a new leg was opened. The in-place case
    // below logs "false" there.
    EXPECT_TRUE(log.has("displayLegInfo with TrainingRider1Set true/false/false/false/true/true"));
}

// At 8 s, within the first ten seconds, the same change rewrites the existing leg, which keeps the
// list at one leg.
TEST_F(FreeTrainingTest, AChangeWithinTenSecondsRewritesTheLegInPlace) {
    run().c.cbConnectionsAutoLap[0]->setChecked(true);
    Log log;
    secondsIn(8);
    display().updateSimpleExerciseLeg(-1);
    const TLegList& legs = run().curSeq->legList;
    ASSERT_EQ(legs.count(), 1);
    EXPECT_EQ(legs[0]->levelRatio, 80);
    EXPECT_EQ(legs[0]->legLevel, TLegLevel::M);
    EXPECT_TRUE(log.has("displayLegInfo with TrainingRider1Set true/false/false/false/true/false"));
}

// With SIM mode forced, the new leg copies the planned share of 55 and gets level L instead of the
// measured share.
TEST_F(FreeTrainingTest, InSimTheNewLegCopiesTheShareWithLevelL) {
    run().forceSIMMode1 = true;
    secondsIn(25);
    display().updateSimpleExerciseLeg(-1);
    const TLegList& legs = run().curSeq->legList;
    ASSERT_EQ(legs.count(), 2);
    EXPECT_EQ(legs[1]->levelRatio, 55);
    EXPECT_EQ(legs[1]->legLevel, TLegLevel::L);
}

// For a run without shares, the level ratio is the measured value itself: 330 against a threshold
// of 300 gives 330 at level M.
TEST_F(FreeTrainingTest, LevelsOfRunsAndZoneLists) {
    form->runDisplay = true;
    run().ftp1 = 300;
    form->workoutLibrary.exercise->ratioExercise = false;
    ride->currentWatt = 330;
    display().calcLevelPercent(-1);
    EXPECT_EQ(run().curLeg->levelRatio, 330);
    EXPECT_EQ(run().curLeg->legLevel, TLegLevel::M);

    // A measured pace of 0 counts as no source: the share stays, level from 100.
    ride->currentWatt = 0;
    display().calcLevelPercent(-1);
    EXPECT_EQ(run().curLeg->levelRatio, 330);
    EXPECT_EQ(run().curLeg->legLevel, TLegLevel::L);

    // Back on the bike with a list of four zone maxima: a measured 250 W and an explicit 140 both
    // give level L, and 140 also raises the workout's largest displayed ratio to at least 140.
    form->runDisplay = false;
    run().ftp1 = 250;
    ride->currentWatt = 250;
    ride->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
    for (const int max : {137, 185, 222, 260}) {
        auto* zone = new TLevelCounter();
        zone->maxValue = max;
        ride->targetWattLevelCounterList->add(zone);
    }
    display().calcLevelPercent(-1);
    EXPECT_EQ(run().curLeg->legLevel, TLegLevel::L);
    display().calcLevelPercent(140);
    EXPECT_EQ(run().curLeg->levelRatio, 140);
    EXPECT_EQ(run().curLeg->legLevel, TLegLevel::L);
    EXPECT_GE(form->workoutLibrary.exercise->maxLevelRatioDisplay, 140);
}

}  // namespace

namespace {

// ---- Simple editor marks and editor fields

class EditorMarksTest : public LegInfoTest {
protected:
    // A button counts as marked when its font colour is not styled and its text colour is plain
    // black.
    bool marked(const char* name) {
        const auto* b = label(name);
        return (b->styledSettings & ui::StyledFontColor) == 0 && b->textSettings.fontColor == 0xFF000000;
    }
};

// Marks the editor buttons that match a leg's share, level, cadence and heart rate. A ramp leg
// from 75 to 90 no longer marks the 75 button.
TEST_F(EditorMarksTest, ButtonsMatchingTheLegAreMarked) {
    form->sportType = "Road";
    // Leg 0 holds 75% with a cadence of 80. Leg 1 holds a ramp from 75 to 90.
    auto& ex = load(workout({{{{600, 75, -1, 60, 80}, {600, 75, 90}}}}));
    legOf(0, 0).legLevel = TLegLevel::M;
    legOf(0, 0).bpmMin = 60;
    legOf(0, 0).bpmMax = 70;
    display().markSimpleEditorButtons(legOf(0, 0));
    EXPECT_TRUE(marked("btSEWatt75"));
    EXPECT_FALSE(marked("btSEWatt80"));
    EXPECT_TRUE(marked("btSEM"));
    EXPECT_FALSE(marked("btSEL"));
    EXPECT_TRUE(marked("btSERPM80"));
    // The heart-rate range set on the leg does not mark btSEBPM60.
    EXPECT_FALSE(marked("btSEBPM60"));
    display().markSimpleEditorButtons(legOf(0, 1));
    EXPECT_FALSE(marked("btSEWatt75"));

    // A run without shares marks the pace button whose caption reads the leg's pace.
    ex.sportType = "Run";
    ex.ratioExercise = false;
    form->sportType = "Run";
    // The pace button is found by its caption, so it is given the text "5:30" that matches the
    // leg's 330 s.
    label("btSEWatt60")->setText("5:30");
    legOf(0, 0).levelRatio = 330;
    display().markSimpleEditorButtons(legOf(0, 0));
    EXPECT_TRUE(marked("btSEWatt60"));
    EXPECT_FALSE(marked("btSEWatt75"));
}

// Passing a leg to the editor stores its position and sets the editor buttons. The last leg of a
// sequence cannot be merged; the first can. A sequence looped three times can be unlooped.
TEST_F(EditorMarksTest, EditorHandOverFillsTheLegFields) {
    // One sequence of two legs looped 3 times: 10 minutes at 80% with a cadence of 90, then 5
    // minutes at 50%.
    auto& ex = load(workout({{{{600, 80, -1, -1, 90}, {300, 50}}, 3}}));
    (void)ex;
    display().displayLegInfo(0, 0, 1, false, false, false, true, true, true);
    EXPECT_EQ(form->workoutEditor.editLegNr, 1);
    EXPECT_EQ(form->workoutEditor.editSeqNr, 0);
    EXPECT_FALSE(form->findChild("btLegMerge")->enabled);
    EXPECT_TRUE(form->findChild("btEditorSeqUnloop")->enabled);
    display().displayLegInfo(0, 0, 0, false, false, false, true, true, true);
    EXPECT_TRUE(form->findChild("btLegMerge")->enabled);
    EXPECT_EQ(form->findChildAs<ui::TextControl>("eSERPM")->text, "90");
    // A negative resistance is written into the emptied eSEFTPWatt field with a percent sign, e.g.
    // -2 becomes "-2%".
    legOf(0, 0).levelResistance = -2;
    form->findChildAs<ui::TextControl>("eSEFTPWatt")->setText("");
    display().displayEditLeg();
    EXPECT_EQ(form->findChildAs<ui::TextControl>("eSEFTPWatt")->text, "-2%");
}

}  // namespace
