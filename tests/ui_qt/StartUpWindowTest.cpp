#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <string>

#include "QtTestSupport.h"
#include "tests/support/TestSupport.h"
#include "mainform/MainWindow.h"
#include "mainform/PedalzonF.h"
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

// The whole start with simulated devices, pictured once the second start-up step has built
// the workout library: no status display is left, and a start without riders asks for the
// first one over the background picture.
TEST(StartUpWindowTest, AfterTheStartThePagesAreFree) {
    ensureQtApp();
    // A home of its own: a first start.
    testsupport::TempDir home;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.file(".config").c_str(), 1);
    ui::Bitmap shot;
    bool statusGone = false;
    bool layoutEnabled = false;
    bool questionShown = false;
    std::string question;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TPedalzonF* form = mainForm();
        if (!form || !form->workoutLibrary.firstReadExercisesDone || !form->layout->enabled) return;
        poll.stop();
        statusGone = form->findChild("pbStatus") == nullptr && form->findChild("lStatus") == nullptr;
        layoutEnabled = form->layout->enabled;
        questionShown = form->pQuestion->visible && form->rBackground->visible;
        question = form->lQuestion->text();
        shot = ui::qt::renderControl(*form);
        form->close();
    });
    poll.start();
    int argc = 4;
    char name[] = "pedalzon", simulate[] = "--simulate", closeAfter[] = "--close-after", seconds[] = "60";
    char* argv[] = {name, simulate, closeAfter, seconds, nullptr};
    EXPECT_EQ(runMainWindow(argc, argv), 0);
    EXPECT_TRUE(statusGone);
    EXPECT_TRUE(layoutEnabled);
    ASSERT_EQ(shot.width(), 1280);
    EXPECT_TRUE(questionShown);
    EXPECT_NE(question.find("Would configure the first rider?"), std::string::npos) << question;
    // Not the black status display: the background picture with the question panel centred
    // at 0.6 of the width, its pink Yes button in the left half.
    EXPECT_LT(shareNear(shot, 0, 0, 1280, 800, 0xFF000000, 4), 0.2);
    EXPECT_GT(shareNear(shot, 256, 300, 640, 520, 0xFFDF2D8E, 50), 0.02);
    if (const char* out = std::getenv("PEDALZON_STARTUP_SHOT")) ui::qt::wrapBitmap(shot).save(out);

    ui::App::instance().reset();
    ui::qt::installBackend();
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}
