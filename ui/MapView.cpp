/*
 * Holds one process-wide map view factory behind a mutex. createMapView copies the factory under
 * the lock and calls the copy after releasing it, so the slot can be replaced while a map is being
 * made.
 */
#include "ui/MapView.h"

#include <mutex>
#include <stdexcept>

namespace ui {

namespace {
std::mutex factoryMutex;
MapViewFactory& factorySlot() {
    static MapViewFactory f;
    return f;
}
}  // namespace

void setMapViewFactory(MapViewFactory factory) {
    std::lock_guard lock(factoryMutex);
    factorySlot() = std::move(factory);
}

bool hasMapViewFactory() {
    std::lock_guard lock(factoryMutex);
    return static_cast<bool>(factorySlot());
}

std::unique_ptr<MapView> createMapView(NativeView& view, const MapOptions& options) {
    MapViewFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = factorySlot();
    }
    // Both a missing factory and a factory that returns null raise runtime_error.
    if (!factory) throw std::runtime_error("no map view available");
    auto map = factory(view, options);
    if (!map) throw std::runtime_error("the map view could not be made");
    return map;
}

}  // namespace ui
