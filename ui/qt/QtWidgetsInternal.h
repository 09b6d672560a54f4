#pragma once
// Pieces shared by the backend's sources.

#include <QPointer>
#include <QWidget>

#include "ui/Control.h"

namespace ui::qt {

// What the backend keeps in Control::peer: the Qt widget standing for the control.
struct WidgetPeer {
    QPointer<QWidget> widget;
};

// The widget of a native view (from the registered factory, else a placeholder).
QWidget* createNativeView(NativeView& view, QWidget* parent);

}  // namespace ui::qt
