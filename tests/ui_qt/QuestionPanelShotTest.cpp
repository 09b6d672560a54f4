// The first question of a first start, as a new user sees it: the background picture over
// the whole window, the panel centred on it at 0.6 of the width, Yes and No below the text.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QtTestSupport.h"
#include "mainform/PedalzonF.h"
#include "mainform/Resources.h"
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

    // The panel: 0.6 of the width, centred on the background.
    const ui::Control& panel = *form.pQuestion;
    ASSERT_TRUE(panel.visible);
    EXPECT_FLOAT_EQ(panel.width, 768);
    EXPECT_FLOAT_EQ(panel.x, 256);
    EXPECT_FLOAT_EQ(panel.y, (800 - panel.height) / 2);
    const int top = static_cast<int>(panel.y);
    const int bottom = static_cast<int>(panel.y + panel.height);
    // Panel colour inside, the background picture outside (its dark sky, not the page colour).
    EXPECT_GT(shareNear(shot, 262, top + 4, 1018, top + 10, 0xFF343638, 4), 0.95);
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
    EXPECT_FLOAT_EQ(yes.width, 216);
    EXPECT_FLOAT_EQ(yes.x, 112);
    EXPECT_FLOAT_EQ(no.x, 440);
    EXPECT_EQ(yes.y, no.y);
    EXPECT_GT(yes.y, form.lQuestion->y + 40);
    EXPECT_LT(panel.y + yes.y + yes.height, bottom);
    const int buttonTop = static_cast<int>(panel.y + yes.y) + 8;
    const int buttonBottom = static_cast<int>(panel.y + yes.y + yes.height) - 8;
    // Yes in the program's pink, No in grey; white captions on both.
    EXPECT_GT(shareNear(shot, 256 + 112 + 20, buttonTop, 256 + 112 + 60, buttonBottom, 0xFFDF2D8E, 12), 0.6);
    EXPECT_GT(shareNear(shot, 256 + 440 + 20, buttonTop, 256 + 440 + 60, buttonBottom, 0xFF41484F, 12), 0.6);
    EXPECT_GT(shareNear(shot, 256 + 112, buttonTop, 256 + 112 + 216, buttonBottom, 0xFFFFFFFF, 60), 0.02);
    EXPECT_GT(shareNear(shot, 256 + 440, buttonTop, 256 + 440 + 216, buttonBottom, 0xFFFFFFFF, 60), 0.02);
    // The question's text in white inside the panel, above the buttons.
    EXPECT_GT(shareNear(shot, 262, top + 20, 1018, static_cast<int>(panel.y + yes.y) - 4, 0xFFFFFFFF, 60), 0.005);
    EXPECT_EQ(form.getFormCaption(), " Pedalzon v2.3.48b: Choose program-directory");
}
