#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "core/AvoidDoubleStart.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/StartUp.h"
#include "core/SystemCriticalUtils.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "ui/qt/WebViewsOnFirstUse.h"

namespace {

// "--no-window": run the start-up steps (folders, log) and end; used by tests
// and for checking an installation without a display.
bool windowWanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-window") == 0) return false;
    return true;
}

bool checkWebViewsWanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check-web-views") == 0) return true;
    return false;
}

// A desktop to show a message box on (not the offscreen or minimal platform).
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0)) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int runProgram(int argc, char** argv) {
    core::StartUp::applyCommandLine(argc, argv);
    core::StartFolders folders = core::StartUp::platformFolders();
    folders.copyNewerProgramData = &TPedalzonF::copyNewerProgramData;
    core::StartResult start = core::StartUp::prepareFoldersAndLog(folders, core::Clock::now());
    if (!start.ok) {
        std::fprintf(stderr, "%s\n", start.problem.c_str());
        if (windowWanted(argc, argv) && displayAvailable()) showStartProblem(argc, argv, start.problem);
        return 1;
    }
    TFileUtils::setProgramFolders(start.appPath, start.appPathRef);
    core::StartUp::setCurrent(std::move(start));
    if (!windowWanted(argc, argv)) return 0;

    // The course map and the in-window browser come with their module when first shown.
    ui::qt::WebViewsSetup web;
    web.map.pageDir = mainform::resourcesDir() + "/map";
    web.map.iconDir = mainform::resourcesDir() + "/images/map";
    web.map.cacheDir = core::StartUp::current().appPathRef + "mapcache";
    web.map.userAgent = std::string("Pedalzon/") + PEDALZON_VERSION;
    web.browser.userAgent = web.map.userAgent;
    const std::string module = (std::filesystem::path(core::StartUp::current().appPathOrg) / "pedalzon_web.so").string();
    const bool webViews = ui::qt::installWebViewsOnFirstUse(module, web);
    if (checkWebViewsWanted(argc, argv)) {
        // "--check-web-views": whether the module loads into this program; nothing else runs.
        const bool loaded = webViews && ui::qt::loadWebViewsNow();
        std::printf("web views: %s\n", loaded ? "loaded" : "not loaded");
        return loaded ? 0 : 1;
    }

    core::initSystemCritical();
    const int code = runMainWindow(argc, argv);
    core::finalizeSystemCritical();
    return code;
}

// An exception that leaves a thread (or a noexcept function) is logged before the program ends.
[[noreturn]] void logTermination() {
    std::string what = "unknown";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    mlog::error("Terminate: unhandled exception: " + what);
    std::fprintf(stderr, "Terminate: unhandled exception: %s\n", what.c_str());
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(logTermination);
    // A second instance ends here, silently, before touching any file.
    if (core::AvoidDoubleStart::check() == core::AvoidDoubleStart::Outcome::AlreadyRunning) return 0;
    int code = 1;
    try {
        code = runProgram(argc, argv);
    } catch (const std::exception& e) {
        mlog::exception("Unhandled exception", e);
        std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    } catch (...) {
        mlog::error("Unhandled exception");
        std::fprintf(stderr, "Unhandled exception\n");
    }
    mlog::prepareFree();
    core::AvoidDoubleStart::release();
    return code;
}
