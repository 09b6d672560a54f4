#pragma once
// The application's handler of exceptions thrown by control event handlers.

#include <exception>
#include <functional>

namespace ui {

class Control;

// Called on the UI thread with the control whose event handler threw; unset, the exception
// is logged. Either way the event stops there.
using ExceptionHandler = std::function<void(Control* sender, const std::exception& e)>;
void setExceptionHandler(ExceptionHandler handler);
bool hasExceptionHandler();

}  // namespace ui
