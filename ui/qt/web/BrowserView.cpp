/*
 * Shows Browser-kind native views as BrowserWidget web views, kept in a registry keyed by the view
 * that cookieMirror, browserWidget and the request handler look up. installBrowserViews stores the
 * setup, installs the cookie backend and registers the factory and the handler. Each widget gets
 * its profile, a CookieMirror and a page with its own BlockFilter. Blocked addresses are stopped
 * twice: the page refuses navigations and the filter blocks requests. Main-frame stops are
 * reported as loadFinished at the blocked address; other stops are only logged, in a shared list
 * behind logMutex.
 */
#include "ui/qt/web/BrowserView.h"

#include <unistd.h>

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <map>
#include <mutex>

#include "core/MyLog.h"
#include "ui/Control.h"
#include "ui/WebBrowserView.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/web/BrowserEngine.h"

namespace ui::qt {

namespace {

// Guards blockedLog, which the page, the filter and the test accessors all touch.
std::mutex logMutex;
std::vector<std::string> blockedLog;
// Read by each widget as it is built, so a later installBrowserViews affects only new widgets.
BrowserSetup currentSetup;

// The address is on one of the sites: scheme, host and port equal, path starting alike.
bool onSite(const QUrl& url, const std::vector<QUrl>& sites) {
    for (const QUrl& site : sites) {
        if (url.scheme().compare(site.scheme(), Qt::CaseInsensitive) != 0) continue;
        if (url.host().compare(site.host(), Qt::CaseInsensitive) != 0) continue;
        // The default port follows the address's scheme, equal to the site's here, so an explicit
        // :443 and none compare equal on https.
        const int defaultPort = url.scheme().toLower() == "https" ? 443 : 80;
        if (url.port(defaultPort) != site.port(defaultPort)) continue;
        // The path is only a prefix: site path /cb also matches /cb?code=1 and /cbx, and an empty
        // site path matches every path on that host.
        if (url.path().startsWith(site.path())) return true;
    }
    return false;
}

class BrowserWidget;

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(BrowserWidget* owner, QWebEngineProfile* profile) : QWebEnginePage(profile), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    BrowserWidget* owner_;
};

class BlockFilter : public QWebEngineUrlRequestInterceptor {
public:
    BlockFilter(std::vector<QUrl> sites, BrowserWidget* owner, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), sites_(std::move(sites)), owner_(owner) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::vector<QUrl> sites_;
    BrowserWidget* owner_;
};

class BrowserWidget : public QWebEngineView {
public:
    BrowserWidget(NativeView& view, QWidget* parent) : QWebEngineView(parent), view_(&view) {
        for (const std::string& s : view.blockedAddresses) sites_.emplace_back(QString::fromStdString(s));
        // Off the record unless the view asks for the classic browser's profile on disk.
        profile_ = makeBrowserProfile(view);
        mirror_ = new CookieMirror(profile_->cookieStore(), this);
        // On the shared classic profile this changes the user agent for every view that uses it.
        if (!currentSetup.userAgent.empty())
            profile_->setHttpUserAgent(QString::fromStdString(currentSetup.userAgent));
        auto* page = new BrowserPage(this, profile_);
        // On the page: the classic profile is shared by the views that use it.
        page->setUrlRequestInterceptor(new BlockFilter(sites_, this, page));
        setPage(page);
        QObject::connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { finished(ok); });
        QObject::connect(page, &QWebEnginePage::featurePermissionRequested, this,
                         [this](const QUrl& origin, QWebEnginePage::Feature feature) { askPermission(origin, feature); });
        // Ready once the window's loop turns: "initialized" first (its handler may add cookies
        // and navigate), then the address the view was given, unless a navigation came first.
        QMetaObject::invokeMethod(this, [this] { ready(); }, Qt::QueuedConnection);
    }
    ~BrowserWidget() override {
        // The mirror goes before the profile whose store it reads, and the page before its
        // profile, which must outlive it. The erase finds nothing after detach has already removed
        // the entry.
        delete mirror_;
        mirror_ = nullptr;
        views().erase(view_);
        delete page();
        // The classic profile on disk stays for the next view; each off-the-record one is ours.
        if (profile_->isOffTheRecord()) delete profile_;
    }

    // Filled by the factory, emptied by detach and the destructor; a view absent here has no
    // engine, so cookieMirror and browserWidget return null for it.
    static std::map<const NativeView*, BrowserWidget*>& views() {
        static std::map<const NativeView*, BrowserWidget*> map;
        return map;
    }

    bool blocks(const QUrl& url) const { return onSite(url, sites_); }
    CookieMirror* mirror() const { return mirror_; }

    void navigate(const QUrl& url) {
        // Marks that a navigation happened, so the queued ready() does not replace it with the
        // view's initial address.
        navigated_ = true;
        load(url);
    }

    // A page load stopped before it left: reported as loaded at that address, at once, since
    // the engine may not finish a load it never started.
    void blockedNavigation(const QUrl& url) {
        const std::string address = url.toString().toStdString();
        {
            std::lock_guard lock(logMutex);
            blockedLog.push_back(address);
        }
        // A second stop at the same address before the report runs queues nothing more; every stop
        // is still logged above.
        if (blocked_ == address) return;
        blocked_ = address;
        QMetaObject::invokeMethod(this, [this] { reportBlocked(); }, Qt::QueuedConnection);
    }

    // The view goes away: nothing is reported to it from now on.
    void detach() {
        // From here view_ is null, so ready() and report() send nothing more.
        views().erase(view_);
        view_ = nullptr;
        page()->triggerAction(QWebEnginePage::Stop);
        hide();
    }

private:
    void ready() {
        if (!view_) return;
        if (view_->onViewEvent) view_->onViewEvent(view_, "initialized", "");
        // view_ is checked again because the initialized handler may have closed the view through
        // detach.
        if (view_ && !navigated_ && !view_->url.empty()) navigate(QUrl(QString::fromStdString(view_->url)));
    }

    void askPermission(const QUrl& origin, QWebEnginePage::Feature feature) {
        auto* web = dynamic_cast<WebBrowserView*>(view_);
        BrowserPermission asked = BrowserPermission::Other;
        if (feature == QWebEnginePage::MediaAudioCapture) asked = BrowserPermission::Microphone;
        if (feature == QWebEnginePage::MediaVideoCapture) asked = BrowserPermission::Camera;
        if (feature == QWebEnginePage::MediaAudioVideoCapture) asked = BrowserPermission::CameraAndMicrophone;
        const std::string address = origin.toString(QUrl::RemovePath | QUrl::StripTrailingSlash).toStdString();
        const bool granted = web && web->onPermission && web->onPermission(web, address, asked);
        page()->setFeaturePermission(origin, feature,
                                     granted ? QWebEnginePage::PermissionGrantedByUser
                                             : QWebEnginePage::PermissionDeniedByUser);
    }

    void reportBlocked() {
        if (blocked_.empty()) return;
        const std::string address = blocked_;
        // blocked_ is cleared first, so a later finished() does not report the same stop again.
        blocked_.clear();
        // The failed load of the stopped address that may follow is not reported again.
        skipFailedLoad_ = true;
        report(address);
    }

    void finished(bool ok) {
        // A stop still pending is reported now in place of the page's own address; the queued
        // reportBlocked then finds nothing to do.
        if (!blocked_.empty()) {
            reportBlocked();
            return;
        }
        // Only one failed load after a stop is swallowed; any other finish, successful or not,
        // clears the flag and is reported.
        if (!ok && skipFailedLoad_) {
            skipFailedLoad_ = false;
            return;
        }
        skipFailedLoad_ = false;
        report(page()->url().toString().toStdString());
    }

    void report(const std::string& address) {
        if (!view_) return;
        // The address is stored before the event, so a handler reading the view's url sees the
        // reported one.
        view_->url = address;
        if (view_->onViewEvent) view_->onViewEvent(view_, "loadFinished", address);
    }

    NativeView* view_;
    std::vector<QUrl> sites_;
    QWebEngineProfile* profile_ = nullptr;
    CookieMirror* mirror_ = nullptr;
    bool navigated_ = false;
    std::string blocked_;
    bool skipFailedLoad_ = false;
};

// Navigations, server redirects included, to a blocked address never start: the engine asks
// the page before it sends the request.
bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!owner_->blocks(url)) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Subframe navigations to a blocked address are refused and logged but not reported, since
    // they leave the view's address as it is.
    if (isMainFrame)
        owner_->blockedNavigation(url);
    else {
        std::lock_guard lock(logMutex);
        blockedLog.push_back(url.toString().toStdString());
    }
    return false;
}

void BlockFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!onSite(url, sites_)) return;
    // Only main-frame requests count as a page stop; images, scripts and subframes are blocked and
    // logged without a report.
    info.block(true);
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        owner_->blockedNavigation(url);
    } else {
        std::lock_guard lock(logMutex);
        blockedLog.push_back(url.toString().toStdString());
    }
}

}  // namespace

CookieMirror* cookieMirror(const NativeView& view) {
    const auto it = BrowserWidget::views().find(&view);
    return it == BrowserWidget::views().end() ? nullptr : it->second->mirror();
}

void installBrowserViews(const BrowserSetup& setup) {
    currentSetup = setup;
    installBrowserBackend();
    setNativeViewFactory(NativeView::ViewKind::Browser, [](NativeView& view, QWidget* parent) -> QWidget* {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        // As root no widget is made unless the flags name --no-sandbox; the factory returns null
        // and the view stays without an engine.
        if (geteuid() == 0 && !flags.contains("--no-sandbox")) {
            mlog::info("In-window browser off: the web engine's sandbox does not run for the root user");
            return nullptr;
        }
        auto* web = new BrowserWidget(view, parent);
        // The entry exists before the queued ready() runs, so an initialized handler that adds
        // cookies finds the view's mirror.
        BrowserWidget::views()[&view] = web;
        return web;
    });
    setNativeViewRequestHandler(
        NativeView::ViewKind::Browser,
        [](NativeView& view, const std::string& command, const std::string& argument) {
            // The address is stored even without a widget, so a view whose engine is not made yet
            // still opens it in ready(). Unknown commands are ignored.
            if (command == "navigate") view.url = argument;
            const auto it = BrowserWidget::views().find(&view);
            if (it == BrowserWidget::views().end()) return;
            BrowserWidget* web = it->second;
            if (command == "navigate")
                web->navigate(QUrl(QString::fromStdString(argument)));
            else if (command == "reload")
                web->reload();
            else if (command == "stop")
                web->stop();
            else if (command == "back")
                web->back();
            else if (command == "forward")
                web->forward();
            else if (command == "close")
                web->detach();
        });
}

QWidget* browserWidget(const NativeView& view) {
    const auto it = BrowserWidget::views().find(&view);
    return it == BrowserWidget::views().end() ? nullptr : it->second;
}

std::vector<std::string> blockedBrowserUrls() {
    std::lock_guard lock(logMutex);
    // Returns a copy taken under the lock.
    return blockedLog;
}

void clearBlockedBrowserUrls() {
    std::lock_guard lock(logMutex);
    blockedLog.clear();
}

}  // namespace ui::qt
