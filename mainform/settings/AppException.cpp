// The window's handler of exceptions thrown by event handlers.

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/MyLog.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"

namespace mainform::support {

namespace {

// Returns the input name unchanged when demangling fails; the buffer from __cxa_demangle is freed
// with std::free.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// "binary(mangled+0x12) [0x...]": the mangled name demangled in place.
std::string readableFrame(const std::string& frame) {
    const auto open = frame.find('(');
    const auto plus = frame.find('+', open == std::string::npos ? 0 : open);
    // A frame without "(", without "+" after it, or with nothing between them (as "app(+0x12)") is
    // returned as it is; "app(_Z3foov+0x12) [0x..]" becomes "app(foo()+0x12) [0x..]".
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return frame;
    return frame.substr(0, open + 1) + demangle(frame.substr(open + 1, plus - open - 1).c_str()) + frame.substr(plus);
}

}  // namespace

// At most 64 frames; skip drops that many innermost frames, counting this function's own.
std::vector<std::string> callStack(int skip) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    std::vector<std::string> lines;
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, count), std::free);
    // When backtrace_symbols fails, each frame is written as its address in decimal.
    for (int i = skip; i < count; ++i)
        lines.push_back(symbols ? readableFrame(symbols.get()[i])
                                : std::to_string(reinterpret_cast<std::uintptr_t>(frames[i])));
    return lines;
}

std::string className(const ui::Control& control) { return demangle(typeid(control).name()); }

// While skipAppException is set the exception is only logged; only type 1 clears the flag and
// shows the stored ride's page, so other types keep skipping later exceptions.
void AppException(TPedalzonF& form, ui::Control* sender, const std::exception& e) {
    if (form.skipAppException) {
        mlog::info("skipAppException:" + std::to_string(form.skipAppExceptionType) + " " + e.what());
        if (form.skipAppExceptionType == 1) {
            // The stored ride's page comes up with the load's error text.
            form.skipAppException = false;
            if (form.rideHistory.resultPage)
                form.rideHistory.resultPage->displayTrainingPage(form.questions.modalResultString());
        }
        return;
    }
    // Nothing is logged once the form has been activated as finished and its destruction reached.
    if (form.finishedFormActivated && form.formDestroyReached) return;
    // The program goes on: the handler's work stops where it threw.
    mlog::exception(sender ? "App-Exception from " + className(*sender) + " " + sender->name : "App-Exception", e);
    // Skip 1 leaves callStack's own frame out of the log.
    for (const std::string& frame : callStack(1)) mlog::error("  at " + frame);
}

}  // namespace mainform::support
