#pragma once
// Controls belong to the UI thread. A test that runs work on other threads sets the watch:
// it is called for every control asked to repaint (every setter does) from another thread.

#include <functional>

namespace ui {

class Control;

// Set before the threads start and cleared after they end.
extern std::function<void(Control&)> offUiThreadWatch;

}  // namespace ui
