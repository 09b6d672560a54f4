#pragma once
// The Qt application for the backend tests (offscreen platform unless set otherwise).

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/App.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"
#include "BuildPaths.h"

inline void ensureQtApp() {
    static int argc = 1;
    static char name[] = "test_ui_qt";
    static char* argv[] = {name, nullptr};
    // The offscreen platform with one 1280x800 screen, which the main window fills.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) == "offscreen") {
        const std::string withScreen =
            std::string("offscreen:configfile=") + PEDALZON_TEST_DATA + "/ui/offscreen-1280x800.json";
        setenv("QT_QPA_PLATFORM", withScreen.c_str(), 1);
    }
    // A form closed by an earlier test leaves the application shutting down: start afresh.
    ui::App::instance().reset();
    ui::qt::initBackend(argc, argv);
}

// Keeps a screenshot in the build folder's "screenshots" for a person to look at.
inline void keepShot(const ui::Bitmap& shot, const std::string& name) {
    const std::string dir = std::string(PEDALZON_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    ui::qt::wrapBitmap(shot).save(QString::fromStdString(dir + "/" + name));
}

// Share of pixels in a rectangle whose colour is near `c` (each channel within tol).
inline double shareNear(const ui::Bitmap& b, int x0, int y0, int x1, int y1, ui::Color c, int tol = 24) {
    int near = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const ui::Color p = b.pixel(x, y);
            ++all;
            if (std::abs(int(ui::redOf(p)) - int(ui::redOf(c))) <= tol &&
                std::abs(int(ui::greenOf(p)) - int(ui::greenOf(c))) <= tol &&
                std::abs(int(ui::blueOf(p)) - int(ui::blueOf(c))) <= tol)
                ++near;
        }
    }
    return all ? double(near) / all : 0;
}
