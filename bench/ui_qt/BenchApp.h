#pragma once
// The Qt back end the paint benchmarks draw with, started once (offscreen unless
// QT_QPA_PLATFORM says otherwise).

#include <cstdlib>

#include "ui/qt/QtBackend.h"

namespace bench {

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_ui_qt";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::qt::initBackend(argc, argv);
}

}  // namespace bench
