#pragma once
// Between the browser views and their engine (Qt WebEngine): the profile of a view by its
// kind, the cookie records each profile's store reports, and the cookie calls of the views.

#include <QObject>
#include <QNetworkCookie>
#include <map>
#include <string>
#include <vector>

#include "ui/WebBrowserView.h"

class QWebEngineProfile;
class QWebEngineCookieStore;

namespace ui::qt {

// The profile a view asks for: a new off-the-record one, which the caller owns, or the shared
// one on disk in its storage folder, which the program keeps.
QWebEngineProfile* makeBrowserProfile(const NativeView& view);

// The cookies a store holds, kept as it reports them (added, removed).
class CookieMirror : public QObject {
public:
    CookieMirror(QWebEngineCookieStore* store, QObject* parent);
    // Of all sites for an empty address, else those the address's host would be sent.
    std::vector<BrowserCookie> cookies(const std::string& url) const;
    QWebEngineCookieStore* store() const { return store_; }

private:
    static QByteArray key(const QNetworkCookie& cookie);
    QWebEngineCookieStore* store_;
    std::map<QByteArray, QNetworkCookie> cookies_;
};

BrowserCookie toBrowserCookie(const QNetworkCookie& cookie);
QNetworkCookie toNetworkCookie(const BrowserCookie& cookie);

// The cookie mirror of a view's engine; none while the view has no web view.
CookieMirror* cookieMirror(const NativeView& view);

// The backend of the views' cookie calls; answers go through the UI queue.
void installBrowserBackend();

}  // namespace ui::qt
