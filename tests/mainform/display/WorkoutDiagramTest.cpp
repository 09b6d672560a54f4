// The workout diagram: grid lines, leg bars and ramps, labels with pass marks, course
// profile bars with merging and dividers, the riding-screen display with its caption and
// failure mail, and the progress lines.

#include <gtest/gtest.h>

#include <cmath>

#include "mainform/history/RideStorage.h"
#include "tests/mainform/run/RunFixture.h"
#include "ui/SimplePolygon.h"

namespace {

using namespace runtest;

// Every test draws into the "rExercise" area resized to 900 by 160, so expected x values are
// seconds scaled to 900 units and heights are scaled to 160.
class DiagramTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The diagram tests rely on the form counting as finished with its activation before
        // anything is drawn.
        form->finishedFormActivated = true;
        area()->setSize(900, 160);
    }
    ui::Control* area() { return form->findChild("rExercise"); }
    RideDisplay& display() { return form->rideDisplay; }
    // Clears the area first so each draw starts empty. A full draw gives the complete diagram with
    // grid and labels; false gives the plain version used by the start page tile.
    void draw(TExercise& ex, bool full = true) {
        display().clearExerciseDiagram();
        display().drawExerciseDiagram(ex, area(), full);
    }
    template <class T>
    std::vector<T*> childrenOf(ui::Control* parent) {
        std::vector<T*> out;
        for (ui::Control* c : parent->children())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // Grid lines are told apart from other lines only by this stroke colour; the course tests pick
    // out dividers by black instead.
    std::vector<ui::Line*> gridLines() {
        std::vector<ui::Line*> out;
        for (ui::Line* line : childrenOf<ui::Line>(area()))
            if (line->stroke.color == 0xFF717981) out.push_back(line);
        return out;
    }
    // Leg bars are rectangles named with the RECT_ prefix, while ramps and course sections are
    // simple polygons, so both kinds count as bars, in drawing order.
    std::vector<ui::Shape*> bars(ui::Control* parent) {
        std::vector<ui::Shape*> out;
        for (ui::Shape* s : childrenOf<ui::Shape>(parent))
            if (s->name.rfind("RECT_", 0) == 0 || dynamic_cast<TSimplePolygon*>(s)) out.push_back(s);
        return out;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (ui::Label* l : childrenOf<ui::Label>(area())) out.push_back(l->text);
        return out;
    }
};

TEST_F(DiagramTest, GridLinesEveryTenMinutesWithTheHalfHourDashDotDot) {
    // A 599 s workout ends before the first ten-minute mark, so no grid line is drawn.
    auto& shortOne = load(workout({{{{599, 55}}}}));
    draw(shortOne);
    EXPECT_TRUE(gridLines().empty());
    // For 1800 s on 900 units, the marks at 600, 1200 and 1800 s land at 300, 600 and 900. Only
    // the half-hour mark gets the dash-dot-dot style and the left line type.
    auto& halfHour = load(workout({{{{1800, 55}}}}));
    draw(halfHour);
    const auto lines = gridLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->stroke.dash, ui::DashStyle::Dot);
    EXPECT_EQ(lines[1]->stroke.dash, ui::DashStyle::Dot);
    EXPECT_EQ(lines[2]->stroke.dash, ui::DashStyle::DashDotDot);
    EXPECT_EQ(lines[2]->lineType, ui::LineType::Left);
    EXPECT_FLOAT_EQ(lines[0]->x, 300);
    EXPECT_FLOAT_EQ(lines[2]->x, 900);
    EXPECT_FLOAT_EQ(lines[0]->height, 160);
}

TEST_F(DiagramTest, NarrowLegsOverlapAndRampsKeepTheirTrueWidth) {
    // The legs total 10 + 3590 + 8 = 3608 s, and the third leg is a ramp from level 50 to 100.
    auto& ex = load(workout({{{{10, 50}, {3590, 100}, {8, 50, 100}}}}));
    ex.maxLevelRatioDisplay = 100;
    draw(ex);
    const auto b = bars(area());
    ASSERT_EQ(b.size(), 3u);
    const float total = 3608;
    // The 10 s leg would be 10 / 3608 * 900 ≈ 2.49 wide. It is drawn 5 wide while the next bar
    // still starts at 2.49, so the two overlap.
    EXPECT_FLOAT_EQ(b[0]->width, 5);
    EXPECT_FLOAT_EQ(b[1]->x, 10 / total * 900);
    // Level 50 against a display maximum of 100 fills half of 160, and the bar stands on the
    // bottom edge at y 80.
    EXPECT_FLOAT_EQ(b[0]->height, 80);
    EXPECT_FLOAT_EQ(b[0]->y, 80);
    auto* ramp = dynamic_cast<TSimplePolygon*>(b[2]);
    ASSERT_NE(ramp, nullptr);
    // The ramp keeps its true width of 8 / 3608 * 900 ≈ 2.0 and ends at the full 160 for level
    // 100.
    EXPECT_NEAR(ramp->width, 8 / total * 900, 1e-3);
    EXPECT_FLOAT_EQ(ramp->heightEnd, 160);
    // Bar names give sequence, pass and leg, each counted from zero.
    EXPECT_EQ(b[0]->name, "RECT_0_0_0");
    EXPECT_EQ(b[2]->fill.color, ex.sequenceList[0]->legList[2]->getLegLevelColor());
}

TEST_F(DiagramTest, LabelsCarryPassMarksAndSkippedLegsLeaveNoGap) {
    // Three legs repeated three times make nine. Skipping the first leg of the first pass leaves
    // eight bars and eight labels.
    auto& ex = load(workout({{{{600, 50}, {600, 60}, {20, 70}}, 3}}));
    ex.sequenceList[0]->skipFirstLeg = true;
    draw(ex);
    const auto b = bars(area());
    ASSERT_EQ(b.size(), 8u);
    // The first bar drawn is leg 1 of pass 0 and starts at x 0, so the skipped leg leaves no gap.
    // b[2] is the first leg of the second pass.
    EXPECT_EQ(b[0]->name, "RECT_0_0_1");
    EXPECT_FLOAT_EQ(b[0]->x, 0);
    EXPECT_EQ(b[2]->name, "RECT_0_1_0");
    const auto l = labels();
    ASSERT_EQ(l.size(), 8u);
    // The 20 s leg's label drops the sequence number. Legs of later passes carry a superscript
    // counting the pass: none for the first, ¹ for the second, ² for the third.
    EXPECT_EQ(l[0], "1.2");
    EXPECT_EQ(l[1], ".3");
    EXPECT_EQ(l[2], "1.1¹");
    EXPECT_EQ(l[5], "1.1²");
}

TEST_F(DiagramTest, PlainTileHasNoGridNoLabelsAndATransparentBackground) {
    // The start page's own tile: drawing empties it, so nothing else of the form may live in it.
    auto* tile = &control<ui::Rectangle>("iWizardWorkoutRider1");
    EXPECT_EQ(tile->childCount(), 0u);
    tile->setBounds(0, 0, 300, 80);
    // A leftover child that the drawing has to remove.
    tile->add<ui::Label>("old");
    int clicks = 0;
    display().iWizardWorkoutRider1Click = [&](ui::Control*) { ++clicks; };
    auto& ex = load(workout({{{{1800, 50}, {1800, 80}}}}));
    // Without the full diagram, two legs become exactly two shapes and the old label is gone. The
    // tile turns transparent, and a click on a shape reaches the tile's click handler.
    display().drawExerciseDiagram(ex, tile, false);
    EXPECT_EQ(tile->fill.color, 0x00000000u);
    EXPECT_EQ(tile->childCount(), 2u);
    for (ui::Control* c : tile->children()) EXPECT_NE(dynamic_cast<ui::Shape*>(c), nullptr);
    tile->child(0)->click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(DiagramTest, AnEmptyWorkoutDrawsFiniteZeroGeometry) {
    // Both legs last 0 s and the display maximum is 0, so every ratio the drawing forms has a zero
    // denominator. Each shape must still get finite coordinates and zero height.
    auto& ex = load(workout({{{{0, 50}, {0, 80, 90}}}}));
    ex.maxLevelRatioDisplay = 0;
    draw(ex);
    for (ui::Shape* s : bars(area())) {
        EXPECT_TRUE(std::isfinite(s->x) && std::isfinite(s->width) && std::isfinite(s->height));
        EXPECT_FLOAT_EQ(s->height, 0);
    }
}

// ---- Course passes

class CourseBarsTest : public DiagramTest {
protected:
    // A course sequence of n points, each section `sec` long, heights rising by 1 m.
    TSequence* courseSeq(TExercise& ex, int points, double sec, int loops = 1) {
        // The sequence gets one leg as long as all sections together, sec * (points - 1): 3001
        // points of 1 s give a 3000 s leg at level 55.
        TSequence* seq = ridetest::addSequence(ex, {{static_cast<std::int32_t>(std::lround(sec * (points - 1))), 55}}, loops);
        seq->gpxList = std::make_unique<TGPXList>();
        for (int k = 0; k < points; ++k) {
            auto* p = new TGPXData();
            p->sec = sec;
            // Heights rise by 1 m per point and gradients alternate between 1 and 9, so
            // neighbouring sections get different colours for the merging check.
            p->height = k;
            p->gradient = k % 2 == 0 ? 1 : 9;
            seq->gpxList->add(p);
        }
        // diffHeight matches the climb from height 0 to points - 1.
        seq->gpxList->diffHeight = points - 1;
        return seq;
    }
    std::vector<TSimplePolygon*> profile() { return childrenOf<TSimplePolygon>(area()); }
    // Dividers between passes are the area's lines with a black stroke.
    std::vector<ui::Line*> dividers() {
        std::vector<ui::Line*> out;
        for (ui::Line* line : childrenOf<ui::Line>(area()))
            if (line->stroke.color == 0xFF000000) out.push_back(line);
        return out;
    }
};

TEST_F(CourseBarsTest, NarrowSectionsMergeIntoMeanColouredBars) {
    auto ex = std::make_unique<TExercise>();
    ex->sportType = "Road";
    // 3000 sections of 1 s on 900 units: 0.3 units each.
    courseSeq(*ex, 3001, 1);
    auto& w = load(std::move(ex));
    draw(w);
    const auto bars = profile();
    // At 0.3 units a section is too narrow to stand alone, so sections are merged and far fewer
    // than 3000 polygons appear.
    ASSERT_GT(bars.size(), 10u);
    // Four sections make one bar: 4 * 899 / 3000 ≈ 1.2 units.
    EXPECT_NEAR(bars[0]->width, 4 * 899.0 / 3000, 1e-4);
    const TGPXList& g = *w.sequenceList[0]->gpxList;
    const ui::Color a = g[0]->getGradientColor(), b = g[1]->getGradientColor();
    // Four merged sections hold two of each gradient, so each channel of the fill is the rounded
    // mean (2a + 2b) / 4. The outline keeps the colour of the group's first section.
    const auto mean = [&](int shift) {
        const int sum = 2 * ((a >> shift) & 0xFF) + 2 * ((b >> shift) & 0xFF);
        return static_cast<std::uint32_t>(std::lround(sum / 4.0));
    };
    EXPECT_EQ(bars[0]->fill.color, 0xFF000000u | mean(16) << 16 | mean(8) << 8 | mean(0));
    EXPECT_EQ(bars[0]->stroke.color, a);
    // The last merged bar ends at the right edge of the 900-wide area, within rounding.
    EXPECT_NEAR(bars.back()->x + bars.back()->width, 900, 1e-2);
    EXPECT_EQ(w.sequenceList[0]->gpxList->addDiff, 10);
}

TEST_F(CourseBarsTest, HeightsPastelsAndDividers) {
    auto ex = std::make_unique<TExercise>();
    ex->sportType = "Road";
    // Five points of 150 s in two passes, then flattened to height 0 with no climb; a plain 600 s
    // sequence follows.
    TSequence* first = courseSeq(*ex, 5, 150, 2);
    first->gpxList->diffHeight = 0;
    for (int k = 0; k < 5; ++k) (*first->gpxList)[k]->height = 0;
    ridetest::addSequence(*ex, {{600, 80}});
    auto& w = load(std::move(ex));
    // The first sequence is current and its zoom position is section 2. Sections before it take
    // the done colour, and later ones take the normal gradient colour.
    run().skipCurSeqNr = 0;
    run().skipCurGPXZoom = 2;
    draw(w);
    const auto bars = profile();
    ASSERT_GE(bars.size(), 4u);
    // A flat course stands at half of H - 14.
    EXPECT_FLOAT_EQ(bars[0]->height, (160 - 14) * 0.5f);
    EXPECT_EQ(bars[0]->fill.color, (*first->gpxList)[0]->getGradientColorDone());
    EXPECT_EQ(bars[2]->fill.color, (*first->gpxList)[2]->getGradientColor());
    // The first pass ends in a divider (another pass follows), the second does not.
    const auto d = dividers();
    ASSERT_EQ(d.size(), 1u);
    // Dividers are 2 units wide.
    EXPECT_FLOAT_EQ(d[0]->width, 2);
    // The label shows the gradient 1 carried by the section at the zoom position.
    EXPECT_EQ(form->findChildAs<ui::TextControl>("lWattLeg")->text, "Ʌ 1%");
}

TEST_F(CourseBarsTest, AFlatPaceCourseStandsAtHalfHeight) {
    auto ex = std::make_unique<TExercise>();
    ex->sportType = "Road";
    // Four points of 300 s with heights 0 to 3. With pace display on and no pace spread, every
    // section stands at (160 - 14) * 0.5 = 73 at both its start and its end.
    courseSeq(*ex, 4, 300);
    auto& w = load(std::move(ex));
    run().gpxUsePace = true;
    w.sequenceList[0]->gpxList->diffPace = 0;
    draw(w);
    for (TSimplePolygon* bar : profile()) {
        EXPECT_FLOAT_EQ(bar->height, (160 - 14) * 0.5f);
        EXPECT_FLOAT_EQ(bar->heightEnd, (160 - 14) * 0.5f);
    }
}

// ---- Riding screen

TEST_F(DiagramTest, CaptionKeepsItsPrefixAndWithoutAWorkoutShowsTheVersion) {
    // Only the caption text up to the first colon survives. The rest is rebuilt from name,
    // comment, level, type and duration, with 600 s shown as 10:00.
    form->currentVersion = "1.2.3";
    form->setFormCaption("Pedalzon: old workout");
    auto& ex = load(workout({{{{600, 55}}}}));
    ex.name = "Hill";
    ex.comment = "short";
    display().displayExercise(&ex, true);
    EXPECT_EQ(form->getFormCaption(), "Pedalzon: Hill short " + ex.getExerciseLevelStr() + " " +
                                          ex.getExerciseTypeStrTrans() + ": 10:00");
    // Without a workout the caption shows the version and the diagram area is emptied.
    display().displayExercise(nullptr, true);
    EXPECT_EQ(form->getFormCaption(), " Pedalzon v1.2.3");
    EXPECT_EQ(area()->childCount(), 0u);
}

TEST_F(DiagramTest, PlaylistButtonAndDescription) {
    auto& ex = load(workout({{{{600, 55}}}}));
    ex.description = "Warm up well";
    auto* fill = form->findChild("btLegFillToPlaylist");
    // The workout lasts 600 s. A playlist 60 s longer leaves the fill button disabled and 61 s
    // longer enables it, so the button needs more than 60 s to spare.
    for (const auto& [extra, enabled] : {std::pair{60.0, false}, std::pair{61.0, true}}) {
        form->media.playListDuration = [extra = extra] { return 600 + extra; };
        display().displayExercise(&ex, true);
        EXPECT_EQ(fill->enabled, enabled) << extra;
    }
    auto* description = form->findChild("rExerciseDescription");
    EXPECT_TRUE(description->visible);
    // Once any real ride time has gone, the description is hidden.
    run().exerciseDurationGoneReal = 5;
    display().displayExercise(&ex, true);
    EXPECT_FALSE(description->visible);
}

TEST_F(DiagramTest, AFailingDrawingLogsItsStepAndMailsTheLogsOnce) {
    auto& ex = load(workout({{{{600, 55}}}}));
    form->findChildAs<ui::CheckBox>("cbConfigAutomatedSendLogs")->setChecked(true);
    int mails = 0;
    form->settingsHelp.btDownloadSendLogsClickInner = [&](ui::Control*, bool) { ++mails; };
    // The probe is called at numbered steps inside displayExercise; throwing at step 2 makes the
    // display fail there.
    display().displayExerciseProbe = [](int step) {
        if (step == 2) throw std::runtime_error("no canvas");
    };
    Log log;
    // Two failing calls both log their error. With automated sending on, the logs are mailed only
    // once, tagged with the method's name.
    display().displayExercise(&ex, true);
    display().displayExercise(&ex, true);
    EXPECT_TRUE(log.has("Error while displayExercise 2: no canvas"));
    EXPECT_EQ(mails, 1);
    EXPECT_EQ(form->rideHistory.storage->sendLogsAddOn, "(displayExercise)");
    // Even after the failure, the caption carries the workout's name right after its first colon.
    EXPECT_EQ(form->getFormCaption().find(": Test workout"), form->getFormCaption().find(':'));
}

TEST_F(DiagramTest, FtpOrBpmLabelIsMarked) {
    auto* ftp = form->findChildAs<ui::TextControl>("lSEFTPWatt");
    auto* bpm = form->findChildAs<ui::TextControl>("lSEBPM");
    auto& ex = load(workout({{{{600, 55}}}}));
    // With a plain workout the FTP label is marked bold and white. With bpmErg set, the mark moves
    // to the BPM label and the FTP label loses its bold font.
    display().markFTPorBPMLabel(&ex);
    EXPECT_TRUE(ftp->textSettings.font.bold);
    EXPECT_EQ(ftp->effectiveFontColor(), 0xFFFFFFFFu);
    ex.bpmErg = true;
    display().markFTPorBPMLabel(&ex);
    EXPECT_TRUE(bpm->textSettings.font.bold);
    EXPECT_FALSE(ftp->textSettings.font.bold);
}

// ---- Progress lines

TEST_F(DiagramTest, ZoomStripFollowsThePositionLine) {
    auto* zoom = form->findChild("rGPXZoom");
    auto& ex = load(workout({{{{1000, 55}}}}));
    run().exerciseDurationPlanned = 1000;
    draw(ex);
    ASSERT_NE(display().durationLine, nullptr);
    // 1000 s are planned on a 900-wide area. At 300 s gone the strip is expected half the area's
    // width in from its left; at 340 s it is expected at the area's left.
    for (const auto& [planned, middle] : {std::pair{300.0, true}, std::pair{340.0, false}}) {
        run().exerciseDurationGonePlanned = planned;
        display().displayLegTimes();
        EXPECT_FLOAT_EQ(zoom->x, area()->x + (middle ? 450 : 0)) << planned;
    }
    // Clearing the diagram drops the position line, and aligning without one puts the strip back
    // at the area's left.
    display().clearExerciseDiagram();
    EXPECT_EQ(display().durationLine, nullptr);
    display().alignRGPXZoom();
    EXPECT_FLOAT_EQ(zoom->x, area()->x);
}

TEST_F(DiagramTest, DoneLinesArePlacedRescaledAndSurviveARedraw) {
    auto& ex = load(workout({{{{3600, 55}}}}));
    run().exerciseDurationPlanned = 3600;
    draw(ex);
    // Two done lines start at 0 and 600 s of 3600 planned: x = 600 / 3600 * 900 = 150, placed 3
    // units above the bottom.
    run().exerciseDoneStart = 0;
    display().createProgressLine();
    run().exerciseDoneStart = 600;
    display().createProgressLine();
    ASSERT_EQ(display().doneLineList->count(), 2u);
    TLineList& lines = *display().doneLineList;
    EXPECT_FLOAT_EQ(lines[0]->x, 0);
    EXPECT_FLOAT_EQ(lines[1]->x, 150);
    EXPECT_FLOAT_EQ(lines[1]->y, 160 - 3);
    // At 900 s gone, the open line reaches (900 - 600) / 3600 * 900 = 75.
    run().exerciseDurationGonePlanned = 900;
    display().displayLegTimes();
    EXPECT_FLOAT_EQ(lines[1]->width, 75);

    // Widening to 1350 by 200 rescales the lines by 1.5: x 150 becomes 225, width 75 becomes
    // 112.5, and y becomes 200 - 3.
    area()->setSize(1350, 200);
    display().arrangeProgressMarkers();
    EXPECT_FLOAT_EQ(lines[1]->x, 225);
    EXPECT_FLOAT_EQ(lines[1]->width, 112.5f);
    EXPECT_FLOAT_EQ(lines[1]->y, 200 - 3);

    // Redisplaying the workout rebuilds the diagram, yet both lines hang under the area again.
    display().displayExercise(&ex, true);
    EXPECT_EQ(lines[0]->parent(), area());
    EXPECT_EQ(lines[1]->parent(), area());

    // Lines placed at no width stay; the list takes the new width.
    lines.curWidth = 0;
    // A curWidth of 0 leaves no old width to scale from, so x stays at 225 while the list records
    // 1350.
    display().arrangeProgressMarkers();
    EXPECT_FLOAT_EQ(lines[1]->x, 225);
    EXPECT_FLOAT_EQ(lines.curWidth, 1350);

    // Clearing empties the list and drops the current done line.
    display().clearProgressLines();
    EXPECT_EQ(display().doneLineList->count(), 0u);
    EXPECT_EQ(display().doneLine, nullptr);
}

TEST_F(DiagramTest, ZeroPlannedDurationPlacesLinesAtZero) {
    // With 0 s planned the scale has no denominator. Both lines must sit at 0 rather than follow
    // the 50 s gone or the 20 s start.
    auto& ex = load(workout({{{{0, 55}}}}));
    run().exerciseDurationPlanned = 0;
    run().exerciseDurationGonePlanned = 50;
    run().exerciseDoneStart = 20;
    draw(ex);
    display().createProgressLine();
    EXPECT_FLOAT_EQ(display().durationLine->x, 0);
    EXPECT_FLOAT_EQ(display().doneLine->x, 0);
}

TEST_F(DiagramTest, RestartProgressLineArmsTheCourseTiming) {
    auto& ex = load(workout({{{{600, 55}}}}));
    // The run borrows the workout's own sequence, which has no course data yet, so no distance
    // line is made.
    run().curSeq = ex.sequenceList[0];
    run().useOfGPXData = 1;
    display().restartProgressLine();
    EXPECT_EQ(display().distanceLine, nullptr);
    run().curSeq->gpxList = course({{100, 60}, {0, 0}});
    // Modes 0 and 1 both show the distance line in the course rectangle. Only mode 1 turns on the
    // dynamic duration display and schedules a video speed change.
    for (const int mode : {0, 1}) {
        display().nextVideoSpeedChange = 0;
        run().dynamicDurationDisplay = false;
        run().useOfGPXData = mode;
        display().restartProgressLine();
        ASSERT_NE(display().distanceLine, nullptr);
        EXPECT_EQ(display().distanceLine->parent(), form->findChild("gpxRect"));
        EXPECT_TRUE(run().distanceLineDisplay);
        EXPECT_EQ(run().dynamicDurationDisplay, mode == 1);
        EXPECT_EQ(display().nextVideoSpeedChange > 0, mode == 1);
    }
    // Mode -1 turns both displays off.
    run().useOfGPXData = -1;
    display().restartProgressLine();
    EXPECT_FALSE(run().distanceLineDisplay);
    EXPECT_FALSE(run().dynamicDurationDisplay);
    // Drops the borrowed sequence pointer from the run again.
    run().curSeq = nullptr;
}

}  // namespace
