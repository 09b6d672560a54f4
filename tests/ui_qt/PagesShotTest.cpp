#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"
#include "BuildPaths.h"

namespace {

// Keeps a picture of the window in the build folder's "screenshots" to look at.
// The workout of the test data with its course, read from a copy.
std::shared_ptr<TExercise> readWorkout(const testsupport::TempDir& tmp) {
    const std::string data = PEDALZON_TEST_DATA;
    const std::string file = tmp.dir() + "full.pdzx";
    std::filesystem::copy_file(data + "/workouts/full.pdzx", file);
    std::filesystem::copy_file(data + "/gpx/steps.gpx", tmp.dir() + "climb.gpx");
    testsupport::ProgramFolders folders(tmp.dir(), tmp.dir());
    TExerciseList list(false);
    if (!list.read(file, "EN", tmp.dir(), tmp.dir(), "", "", "All") || list.count() == 0) return nullptr;
    std::shared_ptr<TExercise> first(list.items(0));
    for (int i = 1; i < list.count(); ++i) delete list.items(i);
    return first;
}

ui::RectF headerOf(TPedalzonF& form, const char* tab) {
    for (int i = 0; i < form.TabControl->tabCount(); ++i)
        if (form.TabControl->tab(i)->name == tab)
            return form.TabControl->absoluteMatrix().mapRect(form.TabControl->headerRect(i));
    return {};
}

}  // namespace

TEST(PagesShot, StartPageWorkoutListAndThePlayerTabWithTheRidingPanel) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    TPedalzonF form;
    form.FormActivate();
    ASSERT_EQ(form.getUsedStyle(), "Dark");
    const ui::Bitmap start = ui::qt::renderControl(form);
    keepShot(start, "start-page.png");
    // The unfolded menu with its captions beside the start page.
    EXPECT_GT(shareNear(start, 56, 90, 156, 120, 0xFF9B9B9B, 40), 0.02);

    // The user opens the workout list from the side menu.
    form.findChild("menuWorkouts")->click();
    const ui::Bitmap list = ui::qt::renderControl(form);
    keepShot(list, "workout-list.png");
    ASSERT_TRUE(form.pWorkouts->visible);
    // The menu folded to its icons; the list's header row stands beside it.
    EXPECT_FLOAT_EQ(form.pWorkouts->x, form.sideMenu()->getFoldWidth());
    const int pageLeft = static_cast<int>(form.pWorkouts->absoluteRect().left);
    EXPECT_EQ(shareNear(list, pageLeft, 100, pageLeft + 50, 120, 0xFF9B9B9B, 40), 0.0);
    const ui::RectF grid = form.findChild("sgExercises")->absoluteRect();
    EXPECT_GE(grid.left, pageLeft);
    EXPECT_LE(grid.right, 1280);

    // A workout is loaded and ridden: the riding panel shows and the action area opens on the player.
    testsupport::TempDir tmp("pedalzon-shot");
    std::shared_ptr<TExercise> workout = readWorkout(tmp);
    ASSERT_NE(workout, nullptr);
    form.workoutLibrary.exercise = workout;
    form.rideDisplay.btHideExerciseClick = [&form](ui::Control*) {
        form.pExercise->visible = !form.pExercise->visible;
    };
    form.showExercise(nullptr);
    ASSERT_TRUE(form.pExercise->visible);
    form.showActionArea("player");
    const ui::Bitmap player = ui::qt::renderControl(form);
    keepShot(player, "player-tab.png");

    ASSERT_TRUE(form.TabControl->visible);
    ASSERT_EQ(form.TabControl->activeTab()->name, "tiPlayer");
    ASSERT_EQ(form.pExercise->parent()->name, "tiPlayer");
    // The action tabs of a workout with a course part; the player's tab has the pink frame.
    for (const char* name : {"tiPlayer", "tiGPX", "tiTrainings", "tiBrowser"})
        EXPECT_TRUE(form.findChild(name)->visible) << name;
    const ui::RectF playerHeader = headerOf(form, "tiPlayer");
    const ui::RectF resultsHeader = headerOf(form, "tiTrainings");
    ASSERT_FALSE(playerHeader.isEmpty());
    // The frame lies on the header's edge: its top row shows it.
    const int top = static_cast<int>(playerHeader.top);
    auto frameRow = [&](const ui::RectF& header, auto test) {
        int hits = 0, all = 0;
        for (int x = static_cast<int>(header.left) + 4; x < static_cast<int>(header.right) - 4; ++x, ++all)
            hits += test(player.pixel(x, top)) ? 1 : 0;
        return all ? double(hits) / all : 0.0;
    };
    auto pink = [](ui::Color c) { return shareNear(ui::Bitmap(1, 1, c), 0, 0, 1, 1, 0xFFDF2D8E, 40) > 0; };
    auto grey = [](ui::Color c) {
        const int r = ui::redOf(c), g = ui::greenOf(c), b = ui::blueOf(c);
        return r > 80 && std::abs(r - g) < 10 && std::abs(g - b) < 10;
    };
    EXPECT_GT(frameRow(playerHeader, pink), 0.9);
    EXPECT_EQ(frameRow(resultsHeader, pink), 0.0);
    EXPECT_GT(frameRow(resultsHeader, grey), 0.9);
    // The riding panel's workout diagram lies inside the player page, below the tab row.
    const ui::RectF page = form.findChild("tiPlayer")->absoluteRect();
    const ui::RectF diagram = form.findChild("rExercise")->absoluteClipRect();
    EXPECT_GE(diagram.left, page.left);
    EXPECT_GE(diagram.top, playerHeader.bottom);
    EXPECT_LE(diagram.right, page.right);
    EXPECT_LE(diagram.bottom, page.bottom);
    EXPECT_GT(
        shareNear(player, static_cast<int>(diagram.left) + 2, static_cast<int>(diagram.top) + 30,
                  static_cast<int>(diagram.right) - 2, static_cast<int>(diagram.bottom) - 2, 0xFF1E1E1E, 4),
        0.5);
}
