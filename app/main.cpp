#include <cstdio>
#include <exception>

#include "core/AvoidDoubleStart.h"
#include "core/MyLog.h"
#include "core/StartUp.h"

int main(int argc, char** argv) {
    // A second instance ends here, silently, before touching any file.
    if (core::AvoidDoubleStart::check() == core::AvoidDoubleStart::Outcome::AlreadyRunning) return 0;
    int code = 1;
    try {
        code = core::StartUp::run(argc, argv);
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
