#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <optional>
#include <vector>

#include "QtTestSupport.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_qt/WorkingFolder.h"
#include "ui/App.h"
#include "ui/qt/QtCanvas.h"

namespace {

TPedalzonF* mainForm() {
    for (ui::Form* f : ui::App::instance().forms()) {
        if (auto* m = dynamic_cast<TPedalzonF*>(f)) return m;
    }
    return nullptr;
}

}  // namespace

// The whole start with simulated devices on a fresh home folder, pictured once the second
// start-up step has built the workout library and the first-start questions are answered as a
// new user would (the proposed folder, then the first rider later): the start page and the
// side menu, no status display or question over them.
TEST(StartUpWindowTest, AfterTheStartThePagesAreFree) {
    ensureQtApp();
    testsupport::TempDir dir("pedalzon-startup");
    uiqttest::WorkingFolder working(dir.dir());
    testsupport::EnvVar home("HOME", dir.dir() + "home");
    testsupport::EnvVar config("XDG_CONFIG_HOME", std::nullopt);
    testsupport::EnvVar data("XDG_DATA_HOME", std::nullopt);
    ui::Bitmap shot;
    bool statusGone = false;
    bool layoutEnabled = false;
    std::vector<int> answered;
    ui::RectF hello;  // the greeting's place
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TPedalzonF* form = mainForm();
        if (!form || !form->workoutLibrary.firstReadExercisesDone || !form->layout->enabled) return;
        if (form->pQuestion->visible) {
            const int n = form->modalFollowUpYes;
            if (n == 15 && form->btQuestionYes->enabled) {
                answered.push_back(n);
                form->btQuestionYes->click();
            } else if (n == 16 && form->btQuestionNo->enabled) {
                answered.push_back(n);
                form->btQuestionNo->click();
            }
            return;
        }
        if (form->questions.processShowQuestion()) return;
        poll.stop();
        statusGone = form->findChild("pbStatus") == nullptr && form->findChild("lStatus") == nullptr;
        layoutEnabled = form->layout->enabled;
        shot = ui::qt::renderControl(*form);
        hello = form->findChild("lWizardHelloActiveRider")->absoluteRect();
        form->close();
    });
    poll.start();
    int argc = 4;
    char name[] = "pedalzon", simulate[] = "--simulate", closeAfter[] = "--close-after", seconds[] = "60";
    char* argv[] = {name, simulate, closeAfter, seconds, nullptr};
    EXPECT_EQ(runMainWindow(argc, argv), 0);
    EXPECT_TRUE(statusGone);
    EXPECT_TRUE(layoutEnabled);
    // The first rider is asked once and put off; the folder question comes first when asked.
    ASSERT_FALSE(answered.empty());
    EXPECT_EQ(answered.back(), 16);
    ASSERT_EQ(shot.width(), 1280);
    // The start page in the page colour, not the black status display.
    EXPECT_EQ(shot.pixel(700, 640) & 0x00FFFFFF, 0x272727u);
    EXPECT_LT(shareNear(shot, 160, 0, 1280, 800, 0xFF000000, 4), 0.2);
    // The greeting over the start picture and the selected entry of the side menu.
    EXPECT_GT(shareNear(shot, int(hello.left), int(hello.top), int(hello.right), int(hello.bottom), 0xFFFFFFFF, 50),
              0.005);  // the text spans a small part of the page-wide label
    EXPECT_GT(shareNear(shot, 16, 36, 44, 64, 0xFFDF2D8E, 50), 0.1);
    if (const char* out = std::getenv("PEDALZON_STARTUP_SHOT")) ui::qt::wrapBitmap(shot).save(out);

    ui::App::instance().reset();
    ui::qt::installBackend();
}
