#pragma once
// The one object the map page sees through the web channel: commands go to the page as
// one signal, the page's answers come back through the slots.

#include <QJsonObject>
#include <QObject>

namespace ui::qt {

class MapBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void command(const QJsonObject& command);
    void pageReadySignal();
    void mapInitializedSignal();
    void zoomChangedSignal();
    void zoomLevelSignal(double level);
    void boundsSignal(double north, double east, double south, double west);
    void streetViewSignal(bool enabled);

public slots:
    void pageReady() { emit pageReadySignal(); }
    void mapInitialized() { emit mapInitializedSignal(); }
    void zoomChanged() { emit zoomChangedSignal(); }
    void zoomLevel(double level) { emit zoomLevelSignal(level); }
    void bounds(double north, double east, double south, double west) { emit boundsSignal(north, east, south, west); }
    void streetViewEnabledChange(bool enabled) { emit streetViewSignal(enabled); }
};

}  // namespace ui::qt
