#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>

#include "QtTestSupport.h"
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
// the workout library: the start page and the side menu, no status display over them.
TEST(StartUpWindowTest, AfterTheStartThePagesAreFree) {
    ensureQtApp();
    ui::Bitmap shot;
    bool statusGone = false;
    bool layoutEnabled = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TPedalzonF* form = mainForm();
        if (!form || !form->workoutLibrary.firstReadExercisesDone || !form->layout->enabled) return;
        poll.stop();
        statusGone = form->findChild("pbStatus") == nullptr && form->findChild("lStatus") == nullptr;
        layoutEnabled = form->layout->enabled;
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
    // The start page in the page colour, not the black status display.
    EXPECT_EQ(shot.pixel(700, 640) & 0x00FFFFFF, 0x272727u);
    EXPECT_LT(shareNear(shot, 160, 0, 1280, 800, 0xFF000000, 4), 0.2);
    // The greeting over the start picture and the selected entry of the side menu.
    EXPECT_GT(shareNear(shot, 216, 42, 664, 76, 0xFFFFFFFF, 50), 0.02);
    EXPECT_GT(shareNear(shot, 16, 36, 44, 64, 0xFFDF2D8E, 50), 0.1);
    if (const char* out = std::getenv("PEDALZON_STARTUP_SHOT")) ui::qt::wrapBitmap(shot).save(out);

    ui::App::instance().reset();
    ui::qt::installBackend();
}
