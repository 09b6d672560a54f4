#pragma once
// The Qt backend of the UI layer: drives ui::App from the Qt event loop, shows each
// ui::Form in a widget of its own, and renders controls to bitmaps. Qt-free header.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Bitmap.h"
#include "ui/Control.h"

class QWidget;

namespace ui::qt {

// Creates the Qt application object when there is none (argc/argv must outlive it),
// makes the calling thread the UI thread and installs the ui::App hooks, the text
// measurer, the image decoders and the screenshot renderer. Idempotent.
void initBackend(int& argc, char** argv);
// As initBackend for an existing application object (tests).
void installBackend();
// Runs the event loop until the program quits; returns its exit code.
int runEventLoop();

// Paints a control and its subtree into a bitmap of its absolute size (ancestors'
// scale applies); transparent where nothing is painted.
Bitmap renderControl(Control& control);

// The widget showing a form (created on first use).
QWidget* formWidget(Form& form);

// Stands for a window system that places windows itself and ignores positions (as
// Wayland does): moves are then dropped and logged once.
void setWindowPositionsIgnored(bool ignored);

// Hosts of native views (browser, map, video): the factory makes the widget shown over
// a NativeView control of that kind. Without one a plain placeholder is shown.
using NativeViewFactory = std::function<QWidget*(NativeView& view, QWidget* parent)>;
void setNativeViewFactory(NativeView::ViewKind kind, NativeViewFactory factory);
// Requests to native views of that kind (NativeView::request: "navigate", "close" ...).
using NativeViewRequestHandler =
    std::function<void(NativeView& view, const std::string& command, const std::string& argument)>;
void setNativeViewRequestHandler(NativeView::ViewKind kind, NativeViewRequestHandler handler);

// Qt key code -> the classic virtual-key number (0 when it has none); keypad digits and
// operators give their own numbers (keypad 6: 102).
std::uint16_t virtualKeyOf(int qtKey, bool keypad = false);

}  // namespace ui::qt
