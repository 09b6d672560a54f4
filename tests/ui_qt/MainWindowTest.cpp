#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "QtTestSupport.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_qt/WorkingFolder.h"
#include "ui/App.h"
#include "ui/qt/QtCanvas.h"

namespace {

TPedalzonF* findMainForm() {
    for (ui::Form* f : ui::App::instance().forms()) {
        if (auto* m = dynamic_cast<TPedalzonF*>(f)) return m;
    }
    return nullptr;
}

}  // namespace

TEST(MainWindowTest, StartsShowsStartPageAndEndsWhenClosed) {
    ensureQtApp();
    // A home of its own; the first-start questions are answered as a new user would.
    testsupport::TempDir dir("pedalzon-mainwindow");
    uiqttest::WorkingFolder working(dir.dir());
    testsupport::EnvVar home("HOME", dir.dir() + "home");
    testsupport::EnvVar config("XDG_CONFIG_HOME", std::nullopt);
    testsupport::EnvVar data("XDG_DATA_HOME", std::nullopt);
    ui::Bitmap shot;
    std::string helloText;
    ui::RectF helloRect;
    QImage windowImage;
    int formCount = 0;
    // Once the start-up has finished: take the window's picture, then close it like the user would.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TPedalzonF* form = findMainForm();
        // The second start-up step is done and no question is left.
        if (!form || !form->workoutLibrary.firstReadExercisesDone || !form->layout->enabled) return;
        if (form->pQuestion->visible) {
            const int n = form->modalFollowUpYes;
            if (n == 15 && form->btQuestionYes->enabled) form->btQuestionYes->click();
            if (n == 16 && form->btQuestionNo->enabled) form->btQuestionNo->click();
            return;
        }
        if (form->questions.processShowQuestion()) return;
        poll.stop();
        formCount = static_cast<int>(ui::App::instance().forms().size());
        auto* hello = dynamic_cast<ui::TextControl*>(form->findChild("lWizardHelloActiveRider"));
        helloText = hello->text;
        helloRect = hello->absoluteRect();
        shot = ui::qt::renderControl(*form);
        windowImage = ui::qt::formWidget(*form)->grab().toImage();
        ui::qt::formWidget(*form)->close();
    });
    poll.start();
    int argc = 1;
    char name[] = "pedalzon";
    char* argv[] = {name, nullptr};
    const int rc = runMainWindow(argc, argv);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(formCount, 8);
    // Every form is gone after the loop ended.
    EXPECT_EQ(findMainForm(), nullptr);
    // No rider yet: the start page asks for one.
    EXPECT_EQ(helloText, "Create Rider:");

    ASSERT_EQ(shot.width(), 1280);
    ASSERT_EQ(shot.height(), 800);
    // The dark style: side menu and start page in the page colour.
    EXPECT_EQ(shot.pixel(150, 700) & 0x00FFFFFF, 0x272727u);
    EXPECT_EQ(shot.pixel(700, 600) & 0x00FFFFFF, 0x272727u);
    // The greeting over the start picture and the selected menu entry's icon are drawn.
    EXPECT_GT(shareNear(shot, static_cast<int>(helloRect.left), static_cast<int>(helloRect.top),
                        static_cast<int>(helloRect.right), static_cast<int>(helloRect.bottom), 0xFFFFFFFF, 50),
              0.005);  // the text spans a small part of the page-wide label
    EXPECT_GT(shareNear(shot, 16, 36, 44, 64, 0xFFDF2D8E, 50), 0.1);
    // The window shows the same picture.
    ASSERT_FALSE(windowImage.isNull());
    const ui::Bitmap onScreen = ui::qt::toBitmap(windowImage.scaled(1280, 800));
    EXPECT_EQ(onScreen.pixel(700, 600) & 0x00FFFFFF, 0x272727u);
    if (const char* out = std::getenv("PEDALZON_SCREENSHOT")) windowImage.save(out);

    // Back to a running dispatcher for the tests after this one.
    ui::App::instance().reset();
    ui::qt::installBackend();
}
