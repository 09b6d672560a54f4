/*
 * Shows the course map as a Leaflet page inside a Qt WebEngine view and drives it with JSON
 * commands sent over a web channel. The page, the Leaflet files and the marker images all come
 * from the custom "pdzmap" scheme. Its handler reads files from the setup's folders and draws
 * marker PNGs on demand, while a request filter blocks outside requests except http or https to
 * hosts taken from the tile templates and the setup. registerMapScheme and installLeafletMaps must
 * run first. Each LeafletMapView then opens a page on one shared profile and queues commands in
 * its Impl until the page reports ready, after which they go out in batches.
 */
#include "ui/qt/map/LeafletMapView.h"

#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QWebEngineUrlRequestInfo>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "core/MyLog.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"
#include "ui/qt/map/MapBridge.h"

namespace ui::qt {

namespace {

constexpr const char* kScheme = "pdzmap";

// Guards served, blocked and allowedHosts; the request filter, the views and the log accessors
// reach them only under this lock.
std::mutex logMutex;
std::vector<std::string> served;
std::vector<std::string> blocked;
std::set<std::string> allowedHosts;
// Set by installLeafletMaps and read by the scheme handler, the icon painters and sharedProfile,
// so it must be filled before the first view is made.
LeafletSetup currentSetup;

void note(std::vector<std::string>& list, const std::string& entry) {
    std::lock_guard lock(logMutex);
    list.push_back(entry);
}

// canonicalFilePath resolves ".." and symlinks and is empty for a file that does not exist, so a
// missing file, or one that resolves outside the folder, is refused. Appending "/" stops a sibling
// folder whose name starts with the same text, such as "leaflet2" beside "leaflet", from passing.
bool insideFolder(const QString& folder, const QString& file) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = QFileInfo(file).canonicalFilePath();
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + "/");
}

// Gives an empty array if encoding fails, which the handler then answers as not found.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The kilometre mark: a round badge with the number, drawn through the canvas.
QByteArray kilometreMark(const std::string& text) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QtCanvas canvas(painter);
        canvas.fill = Fill{BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
        canvas.fillEllipse(RectF{2, 2, 30, 30}, 1);
        canvas.stroke = Stroke{BrushKind::Solid, 0xFF8520D3, 2, DashStyle::Solid};
        canvas.drawEllipse(RectF{2, 2, 30, 30}, 1);
        canvas.fill = Fill{BrushKind::Solid, 0xFF202020, 0xFF202020, false};
        // One or two characters fit at 12 pixels; three or more, such as "120", drop to 9.
        canvas.font.size = text.size() > 2 ? 9 : 12;
        canvas.font.bold = true;
        TextDrawOptions options;
        options.hAlign = TextAlign::Center;
        canvas.fillText(RectF{0, 0, 32, 32}, text, options, 1);
    }
    return pngOf(image);
}

QByteArray svgAsPng(const QString& file) {
    QSvgRenderer renderer(file);
    // An unreadable or invalid file gives an empty body, which the handler answers as not found.
    if (!renderer.isValid()) return {};
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With no target rectangle, the picture is scaled to fill the whole 32 by 32 image.
    renderer.render(&painter);
    painter.end();
    return pngOf(image);
}

// A rider marker "<sport>[2]R" or "<sport>[2]L": the sport's image with a pointer on the
// side the rider heads to.
QByteArray riderIcon(const QString& stem) {
    // For example, "bikeR" loads iconDir/bike.svg; a stem that does not end in R or L gives an
    // empty body.
    const QChar side = stem.isEmpty() ? QChar() : stem.back();
    if (side != 'R' && side != 'L') return {};
    QSvgRenderer renderer(QString::fromStdString(currentSetup.iconDir) + "/" + stem.chopped(1) + ".svg");
    if (!renderer.isValid()) return {};
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture takes 24 of the 32 columns and leaves 8 for the pointer: x 0 to 24 for R, x 8 to
    // 32 for L.
    renderer.render(&painter, QRectF(side == 'R' ? 0 : 8, 0, 24, 32));
    // The pointer runs from base to tip: from x 23 to 31.5 for R, and from x 9 to 0.5 for L. The
    // half-pixel inset keeps the 1-pixel outline inside the image.
    const qreal tip = side == 'R' ? 31.5 : 0.5, base = side == 'R' ? 23 : 9;
    const QPointF pointer[] = {{base, 4}, {tip, 8}, {tip, 14}, {base, 18}};
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    painter.drawPolygon(pointer, 4);
    painter.end();
    return pngOf(image);
}

class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const QString path = url.path();
        // Every request is recorded, including those that are then refused.
        note(served, path.toStdString());
        QByteArray body;
        QByteArray mime;
        static const QRegularExpression safeName("^[A-Za-z0-9_.-]+$");
        if (url.host() != "app") {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        if (path == "/map.html" || path == "/map.js") {
            QFile f(QString::fromStdString(currentSetup.pageDir) + path);
            if (f.open(QIODevice::ReadOnly)) body = f.readAll();
            mime = path.endsWith(".js") ? "text/javascript" : "text/html";
        } else if (path == "/qwebchannel.js") {
            QFile f(":/qtwebchannel/qwebchannel.js");
            if (f.open(QIODevice::ReadOnly)) body = f.readAll();
            mime = "text/javascript";
        } else if (path.startsWith("/leaflet/")) {
            const QString folder = QString::fromStdString(currentSetup.leafletDir);
            // "/leaflet" is eight characters long, so "/leaflet/x.css" appends "/x.css" to the
            // folder.
            const QString file = folder + path.mid(8);
            if (insideFolder(folder, file)) {
                QFile f(file);
                if (f.open(QIODevice::ReadOnly)) body = f.readAll();
            }
            // Any name under /leaflet/ that is not .css or .png is served as script.
            mime = path.endsWith(".css") ? "text/css" : path.endsWith(".png") ? "image/png" : "text/javascript";
        } else if (path.startsWith("/downloads/")) {
            // Marker images are drawn once and then served from memory: a rebuild asks for them all again.
            const auto cached = icons.find(path);
            if (cached != icons.end()) {
                body = cached->second;
            } else if (path.startsWith("/downloads/maps/")) {
                const QString name = path.mid(16);
                // "/downloads/maps/" is 16 characters long. The name must be plain (letters,
                // digits, "_", "." or "-") and end in .png, and its stem goes to riderIcon.
                if (safeName.match(name).hasMatch() && name.endsWith(".png")) body = riderIcon(name.chopped(4));
            } else {
                // "/downloads/" is 11 characters long. Stems starting with "km_marker_" (10
                // characters) are drawn as kilometre marks with the rest as the text, so
                // "km_marker_12.png" shows "12". Any other stem renders iconDir/<stem>.svg.
                const QString name = path.mid(11);
                if (safeName.match(name).hasMatch() && name.endsWith(".png")) {
                    const QString stem = name.left(name.size() - 4);
                    if (stem.startsWith("km_marker_"))
                        body = kilometreMark(stem.mid(10).toStdString());
                    else
                        body = svgAsPng(QString::fromStdString(currentSetup.iconDir) + "/" + stem + ".svg");
                }
            }
            // Only non-empty images are cached, so one that failed is tried again on the next
            // request.
            if (!body.isEmpty() && cached == icons.end()) icons.emplace(path, body);
            mime = "image/png";
        }
        if (body.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Parented to the job, so it is freed together with it.
        auto* buffer = new QBuffer(job);
        buffer->setData(body);
        job->reply(mime, buffer);
    }

private:
    // Runs on the UI thread only (the profile's scheme handler).
    std::map<QString, QByteArray> icons;
};

class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        // Requests to the map's own scheme, inline data, blobs and Qt resources always pass; any
        // other request must be http or https to a listed host.
        if (scheme == kScheme || scheme == "data" || scheme == "blob" || scheme == "qrc") return;
        bool allowed = false;
        {
            std::lock_guard lock(logMutex);
            allowed = (scheme == "http" || scheme == "https") && allowedHosts.count(url.host().toStdString()) > 0;
        }
        // Each blocked address is recorded for blockedUrls.
        if (!allowed) {
            info.block(true);
            note(blocked, url.toString().toStdString());
        }
    }
};

// One profile serves all map views. It is made on first use and owned by the application object,
// and the QPointer causes a destroyed profile to be made again. Caches and storage go under
// cacheDir when it is set, else to Qt's defaults.
QWebEngineProfile* sharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (profile) return profile;
    profile = new QWebEngineProfile("pedalzon-map", qApp);
    if (!currentSetup.cacheDir.empty()) {
        profile->setPersistentStoragePath(QString::fromStdString(currentSetup.cacheDir));
        profile->setCachePath(QString::fromStdString(currentSetup.cacheDir));
    }
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Allows 200 MiB of HTTP cache on disk.
    profile->setHttpCacheMaximumSize(200 * 1024 * 1024);
    profile->setHttpUserAgent(QString::fromStdString(currentSetup.userAgent));
    profile->setUrlRequestInterceptor(new RequestFilter(profile));
    profile->installUrlSchemeHandler(kScheme, new SchemeHandler(profile));
    return profile;
}

// Fills in the template's placeholders so QUrl can parse it. {s} becomes "a", so a template whose
// host begins with {s} allows only the "a" subdomain.
std::string hostOf(const std::string& tileTemplate) {
    QString t = QString::fromStdString(tileTemplate);
    t.replace("{s}", "a").replace("{z}", "1").replace("{x}", "1").replace("{y}", "1").replace("{key}", "k");
    return QUrl(t).host().toStdString();
}

// Links each NativeView to its map's state, so the native view factory can hand out that map's web
// widget. The constructor adds entries and the destructor removes them.
std::map<NativeView*, LeafletMapView::Impl*> views;

}  // namespace

struct LeafletMapView::Impl {
    NativeView* view = nullptr;
    MapOptions options;
    LeafletMapView* owner = nullptr;
    // Stays null when the engine was refused for the root user.
    QPointer<QWebEngineView> web;
    MapBridge* bridge = nullptr;
    // init sets ready once the page reports itself ready, and reload clears it; until then,
    // commands wait in pending.
    bool ready = false;
    bool loading = false;
    // Nesting count of beginUpdate calls; commands wait while it is above zero.
    int depth = 0;
    QJsonArray pending;
    MapPoint defaultPos;
    std::map<int, MapPoint> markers;
    int polylines = 0;
    // Markers and polylines share this one counter, which starts at 1; handles are never reused,
    // even after a clear.
    int nextHandle = 1;
    bool street = false;
    std::string key;
    std::string failure;

    // Reports each reason once: the same message again is ignored until a successful page load
    // clears failure.
    void fail(const std::string& why) {
        if (failure == why) return;
        failure = why;
        mlog::error("Course map: " + why);
        if (owner && owner->onFailure) owner->onFailure(owner);
    }

    void send(QJsonObject command) {
        pending.append(command);
        flush();
    }
    // All queued commands go out in one "batch" message. For example, beginUpdate, three addMarker
    // calls and then endUpdate send one batch of three commands.
    void flush() {
        if (!ready || depth > 0 || pending.isEmpty()) return;
        QJsonObject batch;
        batch["batch"] = pending;
        pending = QJsonArray();
        emit bridge->command(batch);
    }
    // Runs on pageReadySignal. The init command is put first, so it comes before every command
    // queued while the page loaded. The key is percent-encoded into {key} and read only here, so a
    // later setApiKey takes effect at the next page load.
    void init() {
        QJsonObject c;
        c["op"] = "init";
        c["lat"] = defaultPos.latitude;
        c["lon"] = defaultPos.longitude;
        QString tiles = QString::fromStdString(options.tileUrl);
        tiles.replace("{key}", QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key))));
        c["tileUrl"] = tiles;
        c["attribution"] = QString::fromStdString(options.attribution);
        c["cycleLayerUrl"] = QString::fromStdString(options.cycleLayerUrl);
        c["streetView"] = options.showStreetViewControl;
        pending.prepend(c);
        ready = true;
        flush();
    }
};

// Must run before the web engine starts, as Qt requires of custom schemes. Host syntax makes "app"
// the host of the page's addresses, and SecureScheme lets the page count as a secure origin.
void registerMapScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Keeps the setup for the handlers, allows its extra hosts, and replaces whatever map view and Map
// native view factories were registered before.
void installLeafletMaps(const LeafletSetup& setup) {
    currentSetup = setup;
    {
        std::lock_guard lock(logMutex);
        for (const std::string& h : setup.extraHosts) allowedHosts.insert(h);
    }
    setMapViewFactory([](NativeView& view, const MapOptions& options) -> std::unique_ptr<MapView> {
        return std::make_unique<LeafletMapView>(view, options);
    });
    // Returns nullptr unless a LeafletMapView for this NativeView exists and has a web widget.
    setNativeViewFactory(NativeView::ViewKind::Map, [](NativeView& view, QWidget* parent) -> QWidget* {
        const auto it = views.find(&view);
        if (it == views.end() || !it->second->web) return nullptr;
        it->second->web->setParent(parent);
        return it->second->web;
    });
}

LeafletMapView::LeafletMapView(NativeView& view, const MapOptions& options)
    : d(std::make_unique<Impl>()) {
    d->view = &view;
    d->options = options;
    d->owner = this;
    // Registered before the root check, so the destructor always has an entry to erase.
    views[&view] = d.get();
    {
        std::lock_guard lock(logMutex);
        // These hosts become allowed for every map view, since allowedHosts is shared and never
        // shrinks.
        for (const std::string& t : {options.tileUrl, options.cycleLayerUrl})
            if (!t.empty()) allowedHosts.insert(hostOf(t));
    }
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Without --no-sandbox, the engine will not start as root. The view then has no web widget,
    // and failure is set directly without calling onFailure.
    if (geteuid() == 0 && !flags.contains("--no-sandbox")) {
        d->failure = "the web engine does not start for the root user (its sandbox refuses to run)";
        mlog::error("Course map: " + d->failure);
        return;
    }
    d->bridge = new MapBridge();
    Impl* impl = d.get();
    MapBridge* b = d->bridge;
    // Each connection uses the bridge as its context, so callbacks that capture this and impl are
    // dropped when the destructor deletes the bridge.
    QObject::connect(b, &MapBridge::pageReadySignal, b, [impl] { impl->init(); });
    QObject::connect(b, &MapBridge::mapInitializedSignal, b, [this] {
        if (onMapInitialized) onMapInitialized(this);
    });
    QObject::connect(b, &MapBridge::zoomChangedSignal, b, [this] {
        if (onZoomChanged) onZoomChanged(this);
    });
    QObject::connect(b, &MapBridge::zoomLevelSignal, b, [this](double level) {
        if (onZoomLevel) onZoomLevel(this, level);
    });
    QObject::connect(b, &MapBridge::boundsSignal, b, [this](double n, double e, double s, double w) {
        if (onBounds) onBounds(this, MapPoint{n, e}, MapPoint{s, w});
    });
    QObject::connect(b, &MapBridge::streetViewSignal, b, [this](bool on) {
        if (onStreetViewEnabledChange) onStreetViewEnabledChange(this, on);
    });
    d->web = new QWebEngineView();
    // The page is a child of the web view and the channel a child of the page, so deleting the
    // view frees both.
    auto* page = new QWebEnginePage(sharedProfile(), d->web);
    // Clear until the page paints: the window's own loading text under the view stays readable.
    page->setBackgroundColor(Qt::transparent);
    // The local page gets no remote access from local content, no DNS prefetching and no plugins.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    auto* channel = new QWebChannel(page);
    // The page script reaches this object under the name "bridge".
    channel->registerObject("bridge", b);
    page->setWebChannel(channel);
    QObject::connect(page, &QWebEnginePage::loadStarted, b, [impl] { impl->loading = true; });
    // A successful load clears failure, so a reason met again after recovery is reported again.
    QObject::connect(page, &QWebEnginePage::loadFinished, b, [impl](bool ok) {
        impl->loading = false;
        if (!ok)
            impl->fail("its page could not be loaded");
        else
            impl->failure.clear();
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, b,
                     [impl](QWebEnginePage::RenderProcessTerminationStatus, int exitCode) {
                         impl->fail("the web engine's render process ended (exit code " + std::to_string(exitCode) +
                                    ")");
                     });
    d->web->setPage(page);
    // A view without a positive size starts at 640 by 480.
    d->web->resize(static_cast<int>(view.width > 0 ? view.width : 640),
                   static_cast<int>(view.height > 0 ? view.height : 480));
    d->loading = true;
    page->load(QUrl("pdzmap://app/map.html"));
}

LeafletMapView::~LeafletMapView() {
    views.erase(d->view);
    // Both may be null when the constructor stopped at the root check; deleting null does nothing.
    delete d->web.data();
    delete d->bridge;
}

MapKind LeafletMapView::kind() const { return d->options.kind; }
NativeView& LeafletMapView::view() { return *d->view; }

void LeafletMapView::beginUpdate() { ++d->depth; }
// depth never drops below zero. flush sends only once the outermost endUpdate brings it to zero.
void LeafletMapView::endUpdate() {
    if (d->depth > 0) --d->depth;
    d->flush();
}
bool LeafletMapView::isUpdating() const { return d->depth > 0; }

void LeafletMapView::setDefaultPosition(double latitude, double longitude) {
    d->defaultPos = {latitude, longitude};
    // Before the page is ready, the position is only stored, and init sends it.
    if (d->ready) d->send({{"op", "setDefault"}, {"lat", latitude}, {"lon", longitude}});
}
MapPoint LeafletMapView::defaultPosition() const { return d->defaultPos; }

int LeafletMapView::addMarker(double latitude, double longitude, const std::string& title, const std::string& icon) {
    const int id = d->nextHandle++;
    // The position is kept here so that markerPosition can answer without asking the page.
    d->markers[id] = {latitude, longitude};
    d->send({{"op", "addMarker"},
             {"id", id},
             {"lat", latitude},
             {"lon", longitude},
             {"title", QString::fromStdString(title)},
             {"icon", QString::fromStdString(icon)}});
    return id;
}

void LeafletMapView::setMarkerPosition(int handle, double latitude, double longitude) {
    auto it = d->markers.find(handle);
    // An unknown handle is ignored and nothing is sent.
    if (it == d->markers.end()) return;
    it->second = {latitude, longitude};
    d->send({{"op", "markerPos"}, {"id", handle}, {"lat", latitude}, {"lon", longitude}});
}

void LeafletMapView::setMarkerTitle(int handle, const std::string& title) {
    d->send({{"op", "markerTitle"}, {"id", handle}, {"title", QString::fromStdString(title)}});
}

void LeafletMapView::setMarkerIcon(int handle, const std::string& icon) {
    d->send({{"op", "markerIcon"}, {"id", handle}, {"icon", QString::fromStdString(icon)}});
}

bool LeafletMapView::markerPosition(int handle, MapPoint& out) const {
    const auto it = d->markers.find(handle);
    if (it == d->markers.end()) return false;
    out = it->second;
    return true;
}

int LeafletMapView::addPolyline(const std::vector<MapPoint>& points, std::uint32_t color, float width, int opacity) {
    const int id = d->nextHandle++;
    ++d->polylines;
    // One text "[lat,lon,lat,lon,...]" instead of a JSON number per coordinate: the bridge
    // passes one string and the page reads it natively into a typed array. Shortest exact
    // digits; a point without finite coordinates is left out (it has no place on the map).
    std::string text;
    // 40 characters per point is only an estimate for the reserve; the 32-byte buffer holds any
    // double that to_chars writes.
    text.reserve(points.size() * 40 + 2);
    text.push_back('[');
    char buffer[32];
    for (const MapPoint& p : points) {
        if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude)) continue;
        for (const double v : {p.latitude, p.longitude}) {
            // A comma goes before every value except the first. For example, (47.5, 8.25), (NaN,
            // 1) and (47.6, 8.3) give "[47.5,8.25,47.6,8.3]", and a list with no finite points
            // gives "[]".
            if (text.size() > 1) text.push_back(',');
            text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        }
    }
    text.push_back(']');
    // The colour is widened to qint64 so that values of 0x80000000 and above stay positive in the
    // JSON.
    d->send({{"op", "addPolyline"},
             {"id", id},
             {"points", QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))},
             {"color", static_cast<qint64>(color)},
             {"width", width},
             {"opacity", opacity}});
    return id;
}

int LeafletMapView::markerCount() const { return static_cast<int>(d->markers.size()); }
int LeafletMapView::polylineCount() const { return d->polylines; }
int LeafletMapView::polygonCount() const { return 0; }

void LeafletMapView::clearMarkers() {
    // Clearing drops the stored positions, so old handles no longer move markers, while new
    // handles keep counting up.
    d->markers.clear();
    d->send({{"op", "clearMarkers"}});
}

void LeafletMapView::clearPolylines() {
    d->polylines = 0;
    d->send({{"op", "clearPolylines"}});
}

void LeafletMapView::clearPolygons() {}

void LeafletMapView::setCenter(double latitude, double longitude) {
    d->send({{"op", "setCenter"}, {"lat", latitude}, {"lon", longitude}});
}

void LeafletMapView::zoomToBounds(const MapPoint& ne, const MapPoint& sw) {
    d->send({{"op", "zoomToBounds"},
             {"neLat", ne.latitude},
             {"neLon", ne.longitude},
             {"swLat", sw.latitude},
             {"swLon", sw.longitude}});
}

void LeafletMapView::requestZoomLevel() { d->send({{"op", "getZoom"}}); }
void LeafletMapView::requestBounds() { d->send({{"op", "getBounds"}}); }

void LeafletMapView::requestScreenshot() {
    if (!d->web) return;
    QPointer<QWebEngineView> web = d->web;
    // The grab is deferred to the event loop. The QPointer check skips a web view deleted in the
    // meantime, and using the bridge as context drops the call once this map view is destroyed.
    QTimer::singleShot(0, d->bridge, [this, web] {
        if (!web || !onScreenshot) return;
        const Bitmap shot = toBitmap(web->grab().toImage());
        onScreenshot(this, shot);
    });
}

void LeafletMapView::setStreetView(bool enabled, int) {
    d->street = enabled;
    d->send({{"op", "streetView"}, {"enabled", enabled}});
}

bool LeafletMapView::streetViewEnabled() const { return d->street; }
std::string LeafletMapView::apiKey() const { return d->key; }
// The key is used only by init, so a new key applies at the next page load, for example after
// reload.
void LeafletMapView::setApiKey(const std::string& key) { d->key = key; }

void LeafletMapView::reload() {
    if (!d->web) return;
    // Commands issued during the reload wait in pending and follow the new init.
    d->ready = false;
    d->loading = true;
    d->web->page()->load(QUrl("pdzmap://app/map.html"));
}

std::string LeafletMapView::failure() const { return d->failure; }

bool LeafletMapView::isLoading() const { return d->loading; }

QWidget* LeafletMapView::widget() const { return d->web; }

// Returns copies taken under the lock; clearLogs empties both lists.
std::vector<std::string> LeafletMapView::servedPaths() {
    std::lock_guard lock(logMutex);
    return served;
}

std::vector<std::string> LeafletMapView::blockedUrls() {
    std::lock_guard lock(logMutex);
    return blocked;
}

void LeafletMapView::clearLogs() {
    std::lock_guard lock(logMutex);
    served.clear();
    blocked.clear();
}

void LeafletMapView::evaluate(const std::string& script, std::function<void(const std::string&)> done) {
    if (!d->web) return;
    // The script's result is passed on as text; done may be empty.
    d->web->page()->runJavaScript(QString::fromStdString(script), [done](const QVariant& v) {
        if (done) done(v.toString().toStdString());
    });
}

}  // namespace ui::qt
