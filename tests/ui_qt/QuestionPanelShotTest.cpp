// The first question of a first start, as a new user sees it: the background picture over
// the whole window, the panel centred on it at 0.6 of the width, Yes and No below the text.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"
#include "ui/qt/QtCanvas.h"

TEST(QuestionPanelShot, ProgramDataQuestionOverTheBackground) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    testsupport::TempDir dir("pedalzon-shot");
    TPedalzonF form;
    form.FormActivate();
    ASSERT_EQ(form.getUsedStyle(), "Dark");
    form.emptyCfgListAtStart = true;
    form.appPathRefInit = dir.dir();
    form.programDataDirectory = "/home/anna/Documents/Pedalzon/";
    ASSERT_TRUE(form.checkFirstStartDialogue());
    form.rideDisplay.riderDisplayTimer(nullptr);

    const ui::Bitmap shot = ui::qt::renderControl(form);
    if (const char* out = std::getenv("PEDALZON_SCREENSHOT_QUESTION")) ui::qt::wrapBitmap(shot).save(out);
    ASSERT_EQ(shot.width(), 1280);
    ASSERT_EQ(shot.height(), 800);

    // The layout pass zooms the form: positions below are in form units, pixels are `px` of them.
    const float scale = form.layout->scaleX;
    ASSERT_GT(scale, 0);
    auto px = [scale](float units) { return static_cast<int>(units * scale); };
    const float width = form.xwidth;
    const float height = form.xheight;
    EXPECT_NEAR(width * scale, 1280, 0.5);
    EXPECT_NEAR(height * scale, 800, 0.5);

    // The panel: 0.6 of the width, centred on the background.
    const ui::Control& panel = *form.pQuestion;
    ASSERT_TRUE(panel.visible);
    EXPECT_FLOAT_EQ(panel.width, 0.6f * width);
    EXPECT_FLOAT_EQ(panel.x, (width - panel.width) / 2);
    EXPECT_FLOAT_EQ(panel.y, (height - panel.height) / 2);
    EXPECT_NEAR(panel.width * scale, 768, 0.5);
    EXPECT_NEAR(panel.x * scale, 256, 0.5);
    const int left = px(panel.x);
    const int right = px(panel.x + panel.width);
    const int top = px(panel.y);
    const int bottom = px(panel.y + panel.height);
    // Panel colour inside, the background picture outside (its dark sky, not the page colour).
    EXPECT_GT(shareNear(shot, left + 6, top + 4, right - 6, top + 10, 0xFF343638, 4), 0.95);
    EXPECT_GT(shareNear(shot, 0, 0, 240, 120, 0xFF1C1C20, 10), 0.9);
    EXPECT_LT(shareNear(shot, 0, 0, 240, 120, 0xFF272727, 2), 0.1);
    // The lower part of the picture shows its hills, left and right of the panel.
    EXPECT_LT(shareNear(shot, 0, 700, 250, 800, 0xFF343638, 4), 0.5);

    // Yes at a third of the free width, No mirrored; both on one line below the text.
    const ui::Control& yes = *form.btQuestionYes;
    const ui::Control& no = *form.btQuestionNo;
    EXPECT_TRUE(yes.visible);
    EXPECT_TRUE(no.visible);
    EXPECT_FALSE(form.btQuestionOK->visible);
    const float buttonWidth = (panel.width - 120) / 3;
    EXPECT_FLOAT_EQ(yes.width, buttonWidth);
    EXPECT_FLOAT_EQ(yes.x, (panel.width - 2 * buttonWidth) / 3);
    EXPECT_FLOAT_EQ(no.x, panel.width - yes.x - buttonWidth);
    EXPECT_EQ(yes.y, no.y);
    EXPECT_GT(yes.y, form.lQuestion->y + 40);
    EXPECT_LT(panel.y + yes.y + yes.height, panel.y + panel.height);
    const int buttonTop = px(panel.y + yes.y) + 8;
    const int buttonBottom = px(panel.y + yes.y + yes.height) - 8;
    const int yesLeft = px(panel.x + yes.x);
    const int yesRight = px(panel.x + yes.x + yes.width);
    const int noLeft = px(panel.x + no.x);
    const int noRight = px(panel.x + no.x + no.width);
    // Yes in the program's pink, No in grey; white captions on both.
    EXPECT_GT(shareNear(shot, yesLeft + 20, buttonTop, yesLeft + 60, buttonBottom, 0xFFDF2D8E, 12), 0.6);
    EXPECT_GT(shareNear(shot, noLeft + 20, buttonTop, noLeft + 60, buttonBottom, 0xFF41484F, 12), 0.6);
    EXPECT_GT(shareNear(shot, yesLeft, buttonTop, yesRight, buttonBottom, 0xFFFFFFFF, 60), 0.02);
    EXPECT_GT(shareNear(shot, noLeft, buttonTop, noRight, buttonBottom, 0xFFFFFFFF, 60), 0.02);
    // Both buttons inside the panel, apart.
    EXPECT_GE(yesLeft, left);
    EXPECT_LT(yesRight, noLeft);
    EXPECT_LE(noRight, right);
    EXPECT_LE(px(panel.y + yes.y + yes.height), bottom);
    // The question's text in white inside the panel, above the buttons.
    EXPECT_GT(shareNear(shot, left + 6, top + 20, right - 6, px(panel.y + yes.y) - 4, 0xFFFFFFFF, 60), 0.005);
    EXPECT_EQ(form.getFormCaption(), " Pedalzon v2.3.48b: Choose program-directory");
}
