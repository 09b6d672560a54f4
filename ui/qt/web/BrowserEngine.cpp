/*
 * Connects the browser views' cookie calls to Qt WebEngine and picks each view's profile.
 * makeBrowserProfile hands out either a fresh off-the-record profile or the one shared profile of
 * a storage folder. BrowserView attaches a CookieMirror to that profile's store. The backend
 * answers getCookies from the mirror's copy, later through the App queue, while addCookie and
 * deleteAllCookies go straight to the store. Cookie times cross as day counts from kEpoch in local
 * time.
 */
#include "ui/qt/web/BrowserEngine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QDir>
#include <QPointer>
#include <cmath>
#include <stdexcept>

#include "core/MyLog.h"
#include "ui/App.h"

namespace ui::qt {

namespace {

const QDate kEpoch(1899, 12, 30);

// Whole days from kEpoch plus the elapsed fraction of the local day: 1900-01-01 12:00 gives 2 +
// 43200000/86400000 = 2.5.
TDateTime toDateTime(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    return kEpoch.daysTo(local.date()) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// Inverse of toDateTime: 2.5 floors to day 2 with 0.5 × 86400000 = 43200000 ms, so 1900-01-01
// 12:00. For -0.25 the floor is -1 and the rest 0.75, giving 18:00 on the day before kEpoch.
QDateTime fromDateTime(TDateTime value) {
    const double days = std::floor(value);
    const auto msecs = static_cast<int>(std::llround((value - days) * 86400000.0));
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)), QTime(0, 0).addMSecs(msecs));
}

class QtBrowserBackend : public BrowserBackend {
public:
    void getCookies(WebBrowserView& view, const std::string& url) override {
        CookieMirror* mirror = cookieMirror(view);
        // The list is taken now, at the call, not when the queued answer runs.
        std::vector<BrowserCookie> answer = mirror ? mirror->cookies(url) : std::vector<BrowserCookie>{};
        // The engine answers later, as its own answers come.
        App::instance().queue([target = &view, answer = std::move(answer), mirror = QPointer<CookieMirror>(mirror)] {
            // Both checks are needed: a destroyed mirror nulls the QPointer, and a view that got a
            // new widget maps to another mirror. With no mirror at the call the pointer is null
            // from the start, so onCookies is never called at all.
            if (!mirror || cookieMirror(*target) != mirror) return;  // the view went away
            if (target->onCookies) target->onCookies(target, answer);
        });
    }
    void addCookie(WebBrowserView& view, const BrowserCookie& cookie) override {
        CookieMirror* mirror = cookieMirror(view);
        // Unlike getCookies, a view without an engine is an error here, as is a cookie missing its
        // name or domain.
        if (!mirror) throw std::runtime_error("the browser has no engine yet");
        if (cookie.name.empty() || cookie.domain.empty()) throw std::runtime_error("a cookie without name or domain");
        mirror->store()->setCookie(toNetworkCookie(cookie));
    }
    void deleteAllCookies(WebBrowserView& view) override {
        if (CookieMirror* mirror = cookieMirror(view)) mirror->store()->deleteAllCookies();
    }
};

}  // namespace

QWebEngineProfile* makeBrowserProfile(const NativeView& view) {
    const auto* web = dynamic_cast<const WebBrowserView*>(&view);
    // Off-the-record profiles get no parent, so the caller must delete them; a view that is not a
    // WebBrowserView gets one too.
    if (!web || web->profile == BrowserProfile::OffTheRecord) return new QWebEngineProfile();  // no name: off the record
    // One profile per folder, shared by every view that keeps its data there (the engine locks
    // the folder); it lives as long as the program.
    static std::map<QString, QWebEngineProfile*> kept;
    const QString folder = QString::fromStdString(web->storageFolder);
    // The reference into the map stores a new profile under its folder in one step; a folder seen
    // before gets its earlier profile back.
    QWebEngineProfile*& profile = kept[folder];
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("classic"), QCoreApplication::instance());
        QDir().mkpath(folder);
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + "/cache");
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    return profile;
}

CookieMirror::CookieMirror(QWebEngineCookieStore* store, QObject* parent) : QObject(parent), store_(store) {
    // The handlers are connected before loadAllCookies, so cookies already on disk arrive through
    // cookieAdded like new ones.
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, this,
                     [this](const QNetworkCookie& c) { cookies_[key(c)] = c; });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                     [this](const QNetworkCookie& c) { cookies_.erase(key(c)); });
    store->loadAllCookies();
}

// Domain, path and name identify a cookie, so the same three added again replace the old record,
// and cookieRemoved finds it.
QByteArray CookieMirror::key(const QNetworkCookie& c) {
    return c.domain().toUtf8() + '\t' + c.path().toUtf8() + '\t' + c.name();
}

std::vector<BrowserCookie> CookieMirror::cookies(const std::string& url) const {
    const QString host = QUrl(QString::fromStdString(url)).host();
    std::vector<BrowserCookie> list;
    for (const auto& [k, c] : cookies_) {
        if (!url.empty()) {
            QString domain = c.domain();
            if (domain.startsWith('.')) domain.remove(0, 1);
            if (host.compare(domain, Qt::CaseInsensitive) != 0 && !host.endsWith("." + domain, Qt::CaseInsensitive))
                continue;
        }
        list.push_back(toBrowserCookie(c));
    }
    return list;
}

BrowserCookie toBrowserCookie(const QNetworkCookie& c) {
    BrowserCookie r;
    r.path = c.path().toStdString();
    r.name = c.name().toStdString();
    r.session = c.isSessionCookie();
    // Session cookies carry expires 0, which toNetworkCookie reads back as no expiry date.
    r.expires = r.session ? 0 : toDateTime(c.expirationDate());
    r.domain = c.domain().toStdString();
    r.secure = c.isSecure();
    r.httpOnly = c.isHttpOnly();
    r.value = c.value().toStdString();
    switch (c.sameSitePolicy()) {
        case QNetworkCookie::SameSite::Lax: r.sameSite = SameSite::Lax; break;
        case QNetworkCookie::SameSite::Strict: r.sameSite = SameSite::Strict; break;
        // Default falls to None here, and toNetworkCookie turns None back into Default unless the
        // cookie is secure.
        default: r.sameSite = SameSite::None; break;
    }
    return r;
}

QNetworkCookie toNetworkCookie(const BrowserCookie& r) {
    QNetworkCookie c(QByteArray::fromStdString(r.name), QByteArray::fromStdString(r.value));
    c.setPath(QString::fromStdString(r.path));
    c.setDomain(QString::fromStdString(r.domain));
    c.setSecure(r.secure);
    c.setHttpOnly(r.httpOnly);
    if (!r.session && r.expires != 0) c.setExpirationDate(fromDateTime(r.expires));
    switch (r.sameSite) {
        case SameSite::Lax: c.setSameSitePolicy(QNetworkCookie::SameSite::Lax); break;
        case SameSite::Strict: c.setSameSitePolicy(QNetworkCookie::SameSite::Strict); break;
        case SameSite::None:
            // An explicit None is kept only on secure cookies, where the engine takes it.
            c.setSameSitePolicy(r.secure ? QNetworkCookie::SameSite::None : QNetworkCookie::SameSite::Default);
            break;
    }
    return c;
}

void installBrowserBackend() { setBrowserBackend(std::make_shared<QtBrowserBackend>()); }

}  // namespace ui::qt
