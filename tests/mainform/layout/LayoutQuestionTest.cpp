// The question panel's place, size and inner arrangement, and the memo height rule.

#include <gtest/gtest.h>

#include <string>

#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// The fixture's memo() is the question text lQuestion and yes() is the yes button. Most checks are
// made against these two.
class QuestionLayout : public LayoutFixture {
protected:
    ui::Memo& memo() { return control<ui::Memo>("lQuestion"); }
    ui::Control& yes() { return c("btQuestionYes"); }
};

TEST_F(QuestionLayout, NeededHeightAtLeast250AtLeastTheRidingPanelAtMostThreeQuartersOfTheHeight) {
    struct Case {
        float clientHeight;
        float ridingPanel;
        int lines;
        float expected;
    };
    // Memo text: lines of 16-point text, 20 high each with the test measurer.
    const Case cases[] = {{1000, 230, 2, 250}, {300, 230, 2, 225}, {1000, 300, 2, 300},
                          {1000, 230, 12, 12 * 20 + 10 + 33 + 12 + 10}, {1000, 230, 40, 750}};
    for (const Case& k : cases) {
        sizeTo(1280, k.clientHeight);
        form->pExercise->setSize(form->pExercise->width, k.ridingPanel);
        memo().setBounds(6, 12, 588, 155);
        std::string text;
        for (int i = 0; i < k.lines; ++i) text += (i ? "\n" : "") + std::string("line");
        memo().setText(text);
        form->setQuestionMemoHeight(false, false);
        EXPECT_FLOAT_EQ(form->pQuestion->height, k.expected) << k.clientHeight << " " << k.lines;
        EXPECT_FALSE(form->questionDlgHasFullSize);
        // Memo and buttons inside the new height.
        EXPECT_FLOAT_EQ(yes().y, form->pQuestion->height - memo().y - yes().height - 3);
        EXPECT_FLOAT_EQ(c("btQuestionNo").y, yes().y);
        EXPECT_FLOAT_EQ(c("btQuestionOK").y, yes().y);
    }
}

TEST_F(QuestionLayout, WithThePageAreaHiddenThePanelIsAsHighAsTheClientInLayoutUnits) {
    auto& zoom = control<ui::TrackBar>("tbConfigScale");
    // At scale 125 the 800-high client is 800 / 1.25 = 640 layout units high.
    zoom.setValue(125);
    form->SetScaleValue();
    sizeTo(1280, 800);
    form->maximized = false;
    form->setQuestionMemoHeight(false, false);
    EXPECT_FLOAT_EQ(form->pQuestion->height, 640);
}

TEST_F(QuestionLayout, FullSizeCoversTheLayoutAndHidesThePagesUntilTheNextQuestion) {
    sizeTo(1280, 800);
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiPlayer"));
    form->setQuestionMemoHeight(true, false);
    EXPECT_FLOAT_EQ(form->pQuestion->height, 800);
    EXPECT_TRUE(form->questionDlgHasFullSize);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_EQ(linesWith(log->lines(), "setQuestionMemoHeight fullsize 800"), 1);
    // The next question brings the page back before its height is set.
    form->setQuestionMemoHeight(false, true);
    EXPECT_TRUE(form->TabControl->visible);
    EXPECT_FALSE(form->questionDlgHasFullSize);
}

TEST_F(QuestionLayout, AnEmbeddedBrowserPageCloseBelowShortensThePanelNeverUnder100) {
    struct Case {
        float clientHeight;
        float panelTop;
        float browserTop;  // page limit = tab control top + tab header 49 + this
        float expected;
        bool shortened;
    };
    const Case cases[] = {
        {1000, 200, 410, 210, true},   // a 250-high panel ends at 450, the page 40 above it
        {1000, 200, 300, 250, false},  // the page 150 above: left alone
        {1000, 200, 500, 250, false},  // the page below the panel
        {200, 0, 60, 100, true},       // a 150-high panel, the page 60 below its top: at least 100
    };
    for (const Case& k : cases) {
        sizeTo(1280, k.clientHeight);
        form->resizeQuestionDlgSize = false;
        form->pExercise->setSize(form->pExercise->width, 100);
        memo().setText("two\nlines");
        form->TabControl->visible = true;
        form->TabControl->setPosition(form->TabControl->x, 0);
        auto& tab = control<ui::TabItem>("tiBrowser");
        form->TabControl->setActiveTab(&tab);
        // The browser view is created fresh in each case and deleted at the end, so each case sees
        // only its own page limit.
        auto* browser = tab.add<ui::NativeView>("browser");
        browser->setBounds(0, k.browserTop - 49, 400, 300);
        form->pQuestion->setPosition(form->pQuestion->x, k.panelTop);
        form->setQuestionMemoHeight(false, true);
        EXPECT_FLOAT_EQ(form->pQuestion->height, k.expected) << k.browserTop;
        EXPECT_EQ(form->resizeQuestionDlgSize, k.shortened) << k.browserTop;
        EXPECT_EQ(linesWith(log->lines(), "CheckBrowserHeight: "), 1);
        delete browser;
    }
}

TEST_F(QuestionLayout, TheGpxWarmUpQuestionAlwaysEndsAtTheGpxTabsBottom) {
    for (const float top : {0.0f, 40.0f}) {
        sizeTo(1280, 1000);
        // Follow-up 55 is the GPX warm-up question. Whether it starts at 0 or 40, the panel must
        // end at the riding panel's bottom plus the 49-high tab header (199), and the shortened
        // flag is set.
        form->modalFollowUpYes = 55;
        form->pExercise->setBounds(160, 0, 1120, 150);
        form->pQuestion->setPosition(form->pQuestion->x, top);
        form->setQuestionMemoHeight(false, true);
        EXPECT_FLOAT_EQ(form->pQuestion->y + form->pQuestion->height, 150 + 49) << top;
        EXPECT_TRUE(form->resizeQuestionDlgSize);
        EXPECT_EQ(linesWith(log->lines(), "CheckGPXHeight: "), 1);
    }
}

TEST_F(QuestionLayout, AnswerButtonsByFollowUp) {
    struct Case {
        int followUp;
        float width;
        float yesLeft;
        float inputShare;
    };
    // A 600-wide panel over the backdrop.
    const Case cases[] = {{100, 160, 30, 0.8f},          {2, 160, 280.0f / 3, 0.8f}, {1, 160, 30, 0.8f},
                          {99, 270, 20, 0.8f},          {73, 160, 30, 0.7f},        {36, 160, 30, 0.75f},
                          {37, 160, 280.0f / 3, 0.75f}};
    for (const Case& k : cases) {
        sizeTo(1000, 800);
        form->rBackground->visible = true;
        form->rBackground->setBounds(0, 0, 1000, 800);
        form->pQuestion->setSize(form->pQuestion->width, 250);
        form->modalFollowUpYes = k.followUp;
        form->resizeQuestion();
        EXPECT_FLOAT_EQ(form->pQuestion->width, 600);
        EXPECT_FLOAT_EQ(form->pQuestion->x, 200);
        // The 600 × 250 panel is centred on the 1000 × 800 backdrop: (1000 - 600) / 2 = 200 and
        // (800 - 250) / 2 = 275.
        EXPECT_FLOAT_EQ(form->pQuestion->y, 275);
        EXPECT_FLOAT_EQ(yes().width, k.width) << k.followUp;
        EXPECT_FLOAT_EQ(c("btQuestionNo").width, k.width);
        EXPECT_FLOAT_EQ(c("btQuestionOK").width, k.width);
        EXPECT_NEAR(yes().x, k.yesLeft, 1e-3) << k.followUp;
        EXPECT_NEAR(c("btQuestionNo").x, 600 - k.yesLeft - k.width, 1e-3);
        EXPECT_FLOAT_EQ(c("btQuestionOK").x, (600 - k.width) / 2);
        EXPECT_FLOAT_EQ(memo().width, 588);
        EXPECT_NEAR(c("eQuestion").width, 588 * k.inputShare, 1e-3) << k.followUp;
        EXPECT_FLOAT_EQ(c("eQuestion").x + c("eQuestion").width / 2, memo().x + 294);
        EXPECT_EQ(c("btQuestionTip").boundsRect(), ui::RectF::fromXYWH(490, 10, 100, c("btQuestionTip").height));
        // resizeQuestion leaves the panel as the layout's last child.
        EXPECT_EQ(form->layout->children().back(), form->pQuestion);
    }
}

TEST_F(QuestionLayout, WithoutBackdropThePanelSpansRightOfTheMenuAtTheRidingPanelsTop) {
    // Without the backdrop the panel starts at the menu width (60) and fills the rest: 1280 - 60 =
    // 1220. It takes the riding panel's top, 12.
    form->settingsHelp.getCurrentWidth = [] { return 60.0f; };
    sizeTo(1280, 800);
    form->rBackground->visible = false;
    form->pExercise->setPosition(60, 12);
    form->resizeQuestion();
    EXPECT_FLOAT_EQ(form->pQuestion->x, 60);
    EXPECT_FLOAT_EQ(form->pQuestion->y, 12);
    EXPECT_FLOAT_EQ(form->pQuestion->width, 1220);
    EXPECT_EQ(linesWith(log->lines(), "ResizeQuestion (0/1220/"), 1);
}

TEST_F(QuestionLayout, MemoTextHeightIsItsWrappedTextPlusTen) {
    struct Case {
        const char* text;
        float width;
        bool wrap;
        float height;
    };
    // 16-point text: lines 20 high, characters 8 wide.
    const Case cases[] = {{"", 400, true, 10},
                          {"one line", 400, true, 30},
                          {"two\nlines", 400, true, 50},
                          {"a text of exactly forty characters......", 160, true, 70},
                          {"a text of exactly forty characters......", 160, false, 30}};
    for (const Case& k : cases) {
        ui::Memo& m = memo();
        m.textSettings.font.size = 16;
        m.wordWrap = k.wrap;
        m.setSize(k.width, 100);
        m.setText(k.text);
        EXPECT_FLOAT_EQ(form->rideDisplay.getMemoTextHeight(m), k.height) << k.text;
    }
}

}  // namespace
