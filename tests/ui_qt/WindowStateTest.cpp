// The Qt window of a form follows the model's window state and position, and reports its
// own state, position and screen back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "QtTestSupport.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(WindowState, FullScreenMaximisedAndNormalReachTheWindowAndComeBack) {
    ensureQtApp();
    ui::Form form("TWindowStateF");
    form.setClientSize(400, 300);
    form.show();
    settle();
    QWidget* w = ui::qt::formWidget(form);
    struct Step {
        ui::WindowState state;
        bool fullScreen;
        bool maximized;
    };
    for (const Step s : {Step{ui::WindowState::FullScreen, true, false}, Step{ui::WindowState::Normal, false, false},
                         Step{ui::WindowState::Maximized, false, true}, Step{ui::WindowState::Normal, false, false}}) {
        form.setWindowState(s.state);
        settle();
        EXPECT_EQ(w->isFullScreen(), s.fullScreen) << static_cast<int>(s.state);
        EXPECT_EQ(w->isMaximized(), s.maximized) << static_cast<int>(s.state);
    }
    // The window system's own change is reported to the model.
    w->showFullScreen();
    settle();
    EXPECT_EQ(form.windowState, ui::WindowState::FullScreen);
    w->showNormal();
    settle();
    EXPECT_EQ(form.windowState, ui::WindowState::Normal);
    form.hide();
}

TEST(WindowState, BoundsMoveTheWindowAndItsScreenIsTheFormsDisplay) {
    ensureQtApp();
    ui::Form form("TWindowStateF");
    form.setClientSize(400, 300);
    form.show();
    settle();
    form.setWindowBounds(120, 80, 500, 350);
    settle();
    QWidget* w = ui::qt::formWidget(form);
    EXPECT_EQ(w->width(), 500);
    EXPECT_EQ(w->height(), 350);
    EXPECT_EQ(w->x(), 120);
    EXPECT_EQ(w->y(), 80);
    // A move by the window system comes back to the model.
    w->move(140, 90);
    settle();
    EXPECT_EQ(form.left, 140);
    EXPECT_EQ(form.top, 90);
    EXPECT_EQ(ui::App::instance().displayIndexOf(form), 0);
    const ui::Display d = ui::App::instance().display(0);
    EXPECT_EQ(d.physicalBounds().width(), 1280 * d.scale);
    form.hide();
}

}  // namespace
