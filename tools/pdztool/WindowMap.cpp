#include "tools/pdztool/WindowMap.h"

#include <httplib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "mainform/shell/Resources.h"
#include "ui/Control.h"
#include "ui/qt/QtWidgetsInternal.h"
#include "ui/qt/map/LeafletMapView.h"

namespace windowmap {

struct LoopbackTiles::Impl {
    httplib::Server server;
    std::thread thread;
    QByteArray png;
    int port = -1;
    std::atomic<int> requests{0};
    mutable std::mutex linesMutex;
    std::vector<std::string> lines;
};

LoopbackTiles::LoopbackTiles() : d(std::make_unique<Impl>()) {
    // A light land colour with a faint grid line on two edges: the tiles read as a map.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xEC, 0xE8, 0xDF));
    {
        QPainter painter(&tile);
        painter.setPen(QColor(0xD2, 0xCD, 0xC2));
        painter.drawLine(0, 255, 255, 255);
        painter.drawLine(255, 0, 255, 255);
    }
    QBuffer buffer(&d->png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    Impl* impl = d.get();
    // Every request is recorded; only tiles are answered.
    d->server.set_logger([impl](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(impl->linesMutex);
        impl->lines.push_back(req.method + " " + req.path);
    });
    d->server.Get(R"(/\d+/\d+/\d+\.png)", [impl](const httplib::Request&, httplib::Response& res) {
        ++impl->requests;
        res.set_content(impl->png.constData(), static_cast<std::size_t>(impl->png.size()), "image/png");
    });
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) return;
    d->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    for (int i = 0; i < 400 && !d->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LoopbackTiles::~LoopbackTiles() {
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

std::string LoopbackTiles::url() const {
    if (d->port <= 0) return {};
    return "http://127.0.0.1:" + std::to_string(d->port) + "/{z}/{x}/{y}.png";
}

std::string LoopbackTiles::address() const {
    if (d->port <= 0) return {};
    return "http://127.0.0.1:" + std::to_string(d->port);
}

int LoopbackTiles::requests() const { return d->requests.load(); }

std::vector<std::string> LoopbackTiles::requestLines() const {
    std::lock_guard lock(d->linesMutex);
    return d->lines;
}

void registerScheme() {
    // A test driver: the engine's sandbox does not run for the root user, and offscreen
    // there is no GPU to use.
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 1);
    ui::qt::registerMapScheme();
}

void install(const std::string& home) {
    ui::qt::LeafletSetup setup;
    setup.pageDir = mainform::resourcesDir() + "/map";
    setup.iconDir = mainform::resourcesDir() + "/images/map";
    setup.cacheDir = (std::filesystem::path(home) / "mapcache").string();
    setup.userAgent = "Pedalzon/window";
    ui::qt::installLeafletMaps(setup);
}

namespace {

// Absolute rectangles are in the window's units, as the rendered picture is.
void paintViews(ui::Control& c, const ui::RectF& origin, QPainter& painter) {
    if (!c.visible) return;
    if (c.kind() == ui::Kind::NativeView) {
        auto* peer = static_cast<ui::qt::WidgetPeer*>(c.peer.get());
        QWidget* w = peer ? peer->widget.data() : nullptr;
        if (w && w->isVisible()) {
            const ui::RectF r = c.absoluteRect();
            const QRectF target(r.left - origin.left, r.top - origin.top, r.width(), r.height());
            painter.drawPixmap(target, w->grab(), QRectF());
        }
    }
    for (ui::Control* child : c.children()) paintViews(*child, origin, painter);
}

}  // namespace

void paintNativeViews(ui::Control& control, QImage& shot) {
    if (!control.isVisibleEffective()) return;
    QPainter painter(&shot);
    paintViews(control, control.absoluteRect(), painter);
}

}  // namespace windowmap

// Sanitizer builds: the web engine deletes some of its own objects through a base of another
// size, which is the engine's affair, not ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
