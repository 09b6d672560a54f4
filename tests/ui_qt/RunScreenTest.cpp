// The riding panel and the rider page as a running workout leaves them, rendered offscreen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QWidget>

#include "QtTestSupport.h"
#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "tests/ride/WorkoutBuilder.h"
#include "ui/App.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtCanvas.h"

namespace {

// Share of the pixels in a rectangle that differ from the page colour.
double drawnShare(const ui::Bitmap& b, int x0, int y0, int x1, int y1) {
    // Pixels within 8 of the page colour count as background, so an untouched rectangle gives 0
    // and one without any page-colour pixel gives 1.
    return 1.0 - shareNear(b, x0, y0, x1, y1, 0xFF272727, 8);
}

class RunScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApp();
        ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->finishedFormActivated = true;
        // The form is marked as activated by hand and its resize handler is run directly, so the
        // layout is computed for the 1280 x 800 client area.
        form->handleFormResize(form.get(), true);
    }
    void TearDown() override { form.reset(); }
    // Writes the picture only when PEDALZON_SCREENSHOT_DIR is set; otherwise nothing is saved.
    void save(const ui::Bitmap& shot, const char* name) {
        if (const char* dir = std::getenv("PEDALZON_SCREENSHOT_DIR")) shot.savePng(std::string(dir) + "/" + name);
    }
    core::FakeClock clock{45000.5};
    std::unique_ptr<TPedalzonF> form;
};

TEST_F(RunScreenTest, StepButtonsOfARunningWorkoutAreDrawnEnabledAndOnTheLastLegDisabled) {
    WorkoutRun& run = form->workoutRun;
    auto exercise = std::make_unique<TExercise>();
    exercise->ratioExercise = true;
    ridetest::addSequence(*exercise, {{60, 50}, {60, 80}});
    form->workoutLibrary.exercise = std::move(exercise);
    run.ratioExercise = true;
    run.ftp1 = 250;
    run.InitExercise();
    // The workout is set up as running and not paused (pause shown, play hidden, timer on, last
    // step taken now) before the step buttons are enabled.
    form->pExercise->visible = true;
    run.c.btPause->enabled = true;
    run.c.rPause->visible = true;
    run.c.rPlay->visible = false;
    run.form.exerciseTimerEnabled = true;
    run.lastStepTimer = core::Clock::now();
    run.enabledWardButtons(true);
    // The step buttons' panel must lie inside the 1280 x 800 window.
    ui::Control* panel = run.c.rStepForward->parent();
    const ui::RectF steps = panel->absoluteRect();

    const ui::Bitmap running = ui::qt::renderControl(*form);
    save(running, "run-running.png");
    const ui::RectF forward = run.c.btStepForward->absoluteRect();
    const double enabled =
        drawnShare(running, int(forward.left), int(forward.top), int(forward.right), int(forward.bottom));
    // More than 5 % of the forward button's pixels must differ from the page, so its image is
    // drawn.
    EXPECT_GT(enabled, 0.05);
    EXPECT_LT(steps.right, 1280.0f);
    EXPECT_LT(steps.bottom, 800.0f);

    // The last leg: step forward greyed out.
    run.btStepForwardClick(run.c.btStepForward);
    // With two legs, one step forward lands on leg index 1, the last one, and swaps in the greyed
    // bitmap.
    ASSERT_EQ(run.curLegNr, 1);
    ASSERT_EQ(run.c.btStepForward->bitmapName, "StepForwardD");
    const ui::Bitmap last = ui::qt::renderControl(*form);
    save(last, "run-last-leg.png");
    const double disabled =
        drawnShare(last, int(forward.left), int(forward.top), int(forward.right), int(forward.bottom));
    // The greyed image differs from the active one.
    int differing = 0;
    // The rectangle from the first picture is reused, so the button must not have moved; more than
    // 20 changed pixels show the image was swapped, and the 2 % floor shows it is still drawn.
    for (int y = int(forward.top); y < int(forward.bottom); ++y)
        for (int x = int(forward.left); x < int(forward.right); ++x)
            differing += last.pixel(x, y) != running.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);
    EXPECT_GT(disabled, 0.02);
}

TEST_F(RunScreenTest, RiderPageShowsTheMaximumHeartRateBesideItsLabel) {
    form->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", false);
    auto* edit = form->findChildAs<ui::Edit>("eConnectionsMaxBPM1");
    ASSERT_NE(edit, nullptr);
    edit->setText("190");
    // The window's picture: edits are real widgets standing over the drawn form.
    auto* window = static_cast<ui::qt::FormWidget*>(ui::qt::formWidget(*form));
    window->resize(1280, 800);
    // Edits are separate widgets over the drawn form, so they are placed before the window is
    // grabbed.
    window->syncOverlays();
    // Scaled to 1280 x 800 so picture coordinates match the controls' absolute rectangles.
    const ui::Bitmap shot = ui::qt::toBitmap(window->grab().toImage().scaled(1280, 800));
    save(shot, "rider-page.png");
    const ui::RectF r = edit->absoluteRect();
    const ui::RectF label = form->findChild("lConnectionsMaxBPM1")->absoluteRect();
    // The edit lies right of its label, ends inside pConnections1 and shows drawn content.
    EXPECT_GE(r.left, label.right);
    EXPECT_LE(r.right, form->findChild("pConnections1")->absoluteRect().right);
    EXPECT_GT(drawnShare(shot, int(r.left), int(r.top), int(r.right), int(r.bottom)), 0.05);
}

}  // namespace
