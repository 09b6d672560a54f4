#pragma once
// Start of the window part of the program: the UI backend, the forms in their order,
// the message loop. Returns the exit code when the main window has closed.

#include <memory>
#include <string>

int runMainWindow(int& argc, char** argv);

// Milliseconds of "--close-after SECONDS", or -1 without the switch (or with a bad value).
int closeAfterMilliseconds(int argc, char** argv);

// Shows why the start stopped in a message box (needs a display) and returns when it is closed.
void showStartProblem(int& argc, char** argv, const std::string& text);

namespace ble {
class Central;
}
namespace ui {
class StyleBook;
}

// The platform's own plain dark look, used until a style file is chosen and when the
// style choice is cleared.
std::shared_ptr<const ui::StyleBook> platformDefaultStyles();

// The Bluetooth LE backend: the simulator with "--simulate", else BlueZ.
std::unique_ptr<ble::Central> makeBleCentral(int argc, char** argv);
