// The ride-results page for the window size: the riding panel on top, the header band right
// under it (never under the panel), the results below, and a layout while another tab shows
// only marked as due.

#include <gtest/gtest.h>

#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class RideResultsLayoutTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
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
        form->needResizeTrainings = true;
        form->rideHistory.myResizeTrainings();
        EXPECT_EQ(form->pExercise->parent(), &control<ui::Control>("tiTrainings")) << c.name;
        EXPECT_EQ(form->pExerciseParent, "TRAININGS") << c.name;
        EXPECT_EQ(form->pExercise->y, 0) << c.name;
        EXPECT_EQ(info().y, c.bandTop) << c.name;
        EXPECT_EQ(info().width, form->TabControl->width) << c.name;
        EXPECT_EQ(results().y, c.band ? c.bandTop + info().height + 3 : c.bandTop) << c.name;
        EXPECT_FLOAT_EQ(results().height, form->getTabHeight() - results().y - 44) << c.name;
        EXPECT_FALSE(form->needResizeTrainings) << c.name;
    }
}

TEST_F(RideResultsLayoutTest, FullScreenKeepsThePanelWhereItIs) {
    form->pExerciseParent = "LAYOUT";
    form->inFullscreenMode = true;
    form->rideHistory.myResizeTrainings();
    EXPECT_EQ(form->pExerciseParent, "LAYOUT");
    EXPECT_EQ(info().y, 0) << "the panel stands elsewhere: the band goes to the top";
}

TEST_F(RideResultsLayoutTest, AnotherTabOnlyMarksTheLayoutDue) {
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiPlayer"));
    form->pExerciseParent = "PLAYER";
    info().setPosition(0, 17);
    form->needResizeTrainings = false;
    form->rideHistory.myResizeTrainings();
    EXPECT_TRUE(form->needResizeTrainings);
    EXPECT_EQ(form->pExerciseParent, "PLAYER");
    EXPECT_EQ(info().y, 17);
}

}  // namespace
