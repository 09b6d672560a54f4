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
#include "ui/qt/QtBackend.h"

namespace ui::qt {

namespace {

std::mutex logMutex;
std::vector<std::string> blockedLog;
BrowserSetup currentSetup;

// The address is on one of the sites: scheme, host and port equal, path starting alike.
bool onSite(const QUrl& url, const std::vector<QUrl>& sites) {
    for (const QUrl& site : sites) {
        if (url.scheme().compare(site.scheme(), Qt::CaseInsensitive) != 0) continue;
        if (url.host().compare(site.host(), Qt::CaseInsensitive) != 0) continue;
        const int defaultPort = url.scheme().toLower() == "https" ? 443 : 80;
        if (url.port(defaultPort) != site.port(defaultPort)) continue;
        if (url.path().startsWith(site.path())) return true;
    }
    return false;
}

class BrowserWidget;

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
        std::vector<QUrl> sites;
        for (const std::string& s : view.blockedAddresses) sites.emplace_back(QString::fromStdString(s));
        // No storage name: off the record, nothing stays on disk.
        profile_ = new QWebEngineProfile();
        if (!currentSetup.userAgent.empty())
            profile_->setHttpUserAgent(QString::fromStdString(currentSetup.userAgent));
        profile_->setUrlRequestInterceptor(new BlockFilter(std::move(sites), this, profile_));
        auto* page = new QWebEnginePage(profile_, this);
        setPage(page);
        QObject::connect(page, &QWebEnginePage::loadStarted, this, [this] { blocked_.clear(); });
        QObject::connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { finished(); });
    }
    ~BrowserWidget() override {
        views().erase(view_);
        delete page();
        delete profile_;
    }

    static std::map<const NativeView*, BrowserWidget*>& views() {
        static std::map<const NativeView*, BrowserWidget*> map;
        return map;
    }

    void blockedNavigation(const QUrl& url) { blocked_ = url.toString().toStdString(); }

    // The view goes away: nothing is reported to it from now on.
    void detach() {
        views().erase(view_);
        view_ = nullptr;
        page()->triggerAction(QWebEnginePage::Stop);
        hide();
    }

private:
    void finished() {
        if (!view_) return;
        const std::string address = blocked_.empty() ? page()->url().toString().toStdString() : blocked_;
        view_->url = address;
        if (view_->onViewEvent) view_->onViewEvent(view_, "loadFinished", address);
    }

    NativeView* view_;
    QWebEngineProfile* profile_ = nullptr;
    std::string blocked_;
};

void BlockFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!onSite(url, sites_)) return;
    info.block(true);
    {
        std::lock_guard lock(logMutex);
        blockedLog.push_back(url.toString().toStdString());
    }
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        owner_->blockedNavigation(url);
}

}  // namespace

void installBrowserViews(const BrowserSetup& setup) {
    currentSetup = setup;
    setNativeViewFactory(NativeView::ViewKind::Browser, [](NativeView& view, QWidget* parent) -> QWidget* {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (geteuid() == 0 && !flags.contains("--no-sandbox")) {
            mlog::info("In-window browser off: the web engine's sandbox does not run for the root user");
            return nullptr;
        }
        auto* web = new BrowserWidget(view, parent);
        BrowserWidget::views()[&view] = web;
        if (!view.url.empty()) web->load(QUrl(QString::fromStdString(view.url)));
        return web;
    });
    setNativeViewRequestHandler(
        NativeView::ViewKind::Browser,
        [](NativeView& view, const std::string& command, const std::string& argument) {
            if (command == "navigate") view.url = argument;
            const auto it = BrowserWidget::views().find(&view);
            if (it == BrowserWidget::views().end()) return;
            BrowserWidget* web = it->second;
            if (command == "navigate")
                web->load(QUrl(QString::fromStdString(argument)));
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
    return blockedLog;
}

void clearBlockedBrowserUrls() {
    std::lock_guard lock(logMutex);
    blockedLog.clear();
}

}  // namespace ui::qt
