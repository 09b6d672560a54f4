// The fold toggle of the riding panel: its text is its state; a shown question blocks it; from
// the ride-history tab it folds only the quick buttons and the reconnect panel.
#include <gtest/gtest.h>

#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class HideExerciseToggle : public ShellFormFixture {
protected:
    ui::TextControl& button() { return control<ui::TextControl>("btHideExercise"); }
    void click(ui::Control* sender = nullptr) { form->rideDisplay.btHideExerciseClick(sender); }
};

}  // namespace

TEST_F(HideExerciseToggle, TextDecidesBetweenHidingAndShowing) {
    EXPECT_EQ(button().text, "<");
    const struct {
        const char* before;
        bool shownBefore;
        const char* after;
        bool shownAfter;
    } cases[] = {
        // The first click after start shows the panel, also when it is visible already.
        {"<", true, ">", true},
        {"<", false, ">", true},
        {">", true, "<", false},
        // Any text other than ">" counts as hidden.
        {"x", false, ">", true},
        {"", true, ">", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.before + "'");
        button().setText(c.before);
        form->pExercise->visible = c.shownBefore;
        form->rideDisplay.doneMemoHide = true;
        click();
        EXPECT_EQ(button().text, c.after);
        EXPECT_EQ(form->pExercise->visible, c.shownAfter);
        // Showing clears the history-tab fold; hiding leaves it.
        EXPECT_EQ(form->rideDisplay.doneMemoHide, !c.shownAfter);
    }
}

TEST_F(HideExerciseToggle, QuestionShownChangesNothing) {
    button().setText(">");
    form->pExercise->visible = true;
    form->pQuestion->visible = true;
    click();
    EXPECT_EQ(button().text, ">");
    EXPECT_TRUE(form->pExercise->visible);
    form->pQuestion->visible = false;
    click();
    EXPECT_EQ(button().text, "<");
    EXPECT_FALSE(form->pExercise->visible);
}

TEST_F(HideExerciseToggle, HistoryTabFoldsTheQuickButtonsOnly) {
    ui::Control* history = &control<ui::Control>("tiTrainings");
    auto& quick = control<ui::Control>("pQuick");
    auto& reconnect = control<ui::Control>("pReconnectSome");
    const struct {
        bool quickShown, reconnectShown;
        int remembered;
    } cases[] = {{true, false, 4}, {true, true, 6}, {false, true, 2}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.remembered));
        button().setText(">");
        form->pExercise->visible = true;
        quick.visible = c.quickShown;
        reconnect.visible = c.reconnectShown;
        form->lastDisplayMExercise = 99;
        form->rideDisplay.doneMemoHide = false;
        click(history);
        EXPECT_EQ(button().text, "<");
        EXPECT_TRUE(form->pExercise->visible);
        EXPECT_FALSE(quick.visible);
        EXPECT_EQ(form->lastDisplayMExercise, c.remembered);
        EXPECT_TRUE(form->rideDisplay.doneMemoHide);
    }
    // With "<" the history tab shows the panel as any other sender does.
    form->pExercise->visible = false;
    click(history);
    EXPECT_EQ(button().text, ">");
    EXPECT_TRUE(form->pExercise->visible);
}

TEST_F(HideExerciseToggle, VideoPanelFollowsThePlayerGrids) {
    auto& video = control<ui::Control>("pVideo");
    auto& files = control<ui::Control>("sgPlayFiles");
    auto& group = control<ui::Control>("sgGroupSession");
    const struct {
        bool groupShown, displayLeft;
    } cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.groupShown) + std::to_string(c.displayLeft));
        group.visible = c.groupShown;
        form->media.displayLeft = c.displayLeft;
        button().setText(">");
        click();
        // The group-session grid wins over the unfolded media list.
        const float left = c.groupShown ? group.width + 2 : c.displayLeft ? files.width + 2 : 0;
        EXPECT_FLOAT_EQ(video.x, left);
        EXPECT_FLOAT_EQ(video.y, files.y);
        EXPECT_FLOAT_EQ(video.height, files.height);
    }
}
