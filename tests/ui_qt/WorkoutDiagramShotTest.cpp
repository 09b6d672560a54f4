// The workout diagram of the riding screen while a structured workout runs, rendered
// offscreen at 1280 x 800: leg bars in their level colours, the orange done line along the
// bottom edge and the current-position line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "QtTestSupport.h"
#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "tests/ride/WorkoutBuilder.h"
#include "ui/App.h"
#include "ui/qt/QtCanvas.h"

namespace {

TEST(WorkoutDiagramShotTest, RunningWorkoutShowsBarsDoneLineAndPositionLine) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    core::FakeClock clock{45000.5};
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->finishedFormActivated = true;
    form->handleFormResize(form.get(), true);
    form->pExercise->visible = true;

    WorkoutRun& run = form->workoutRun;
    auto exercise = std::make_unique<TExercise>();
    exercise->ratioExercise = true;
    exercise->maxLevelRatioDisplay = 120;
    ridetest::addSequence(*exercise, {{600, 50}, {600, 110}, {600, 70}});
    form->workoutLibrary.exercise = std::move(exercise);
    TExercise& ex = *form->workoutLibrary.exercise;
    run.ratioExercise = true;
    run.InitExercise();
    run.curDurationLineColor = 0xFFFED702;
    form->rideDisplay.displayExercise(&ex, true);
    run.exerciseDoneStart = 0;
    form->rideDisplay.createProgressLine();
    run.exerciseDurationGonePlanned = 900;
    form->rideDisplay.displayLegTimes();

    ui::Control* area = form->findChild("rExercise");
    const ui::RectF r = area->absoluteRect();
    ASSERT_GT(r.width(), 300);
    const ui::Bitmap shot = ui::qt::renderControl(*form);
    if (const char* dir = std::getenv("PEDALZON_SCREENSHOT_DIR")) shot.savePng(std::string(dir) + "/diagram-run.png");

    // The second leg's bar (110 %) in its level colour, high above the bottom.
    const ui::Color xl = ex.sequenceList[0]->legList[1]->getLegLevelColor();
    const float barX = r.left + r.width() * 5 / 6;
    EXPECT_GT(shareNear(shot, int(barX) - 5, int(r.bottom) - 60, int(barX) + 5, int(r.bottom) - 30, xl, 24), 0.8);
    // The done line: an orange row along the bottom edge over the first quarter, none after
    // the position.
    const float doneX = r.left + r.width() / 8;
    EXPECT_GT(shareNear(shot, int(doneX) - 5, int(r.bottom) - 3, int(doneX) + 5, int(r.bottom), 0xFFF1923A, 40), 0.3);
    const float laterX = r.left + r.width() * 3 / 4;
    EXPECT_LT(shareNear(shot, int(laterX) - 5, int(r.bottom) - 3, int(laterX) + 5, int(r.bottom), 0xFFF1923A, 40), 0.05);
    // The position line at half of the workout.
    const ui::Line* line = form->rideDisplay.durationLine;
    ASSERT_NE(line, nullptr);
    const ui::RectF l = line->absoluteRect();
    EXPECT_NEAR(l.left, r.left + r.width() / 2, 1);
    EXPECT_GT(shareNear(shot, int(l.left), int(r.top) + 5, int(l.left) + 3, int(r.top) + 40, 0xFFFED702, 40), 0.5);
}

}  // namespace
