/*
 * Holds the process-wide browser backend in a mutex-guarded slot and forwards each cookie call of
 * a view to it, doing nothing when none is set.
 */
#include "ui/WebBrowserView.h"

#include <mutex>

namespace ui {

namespace {
std::mutex backendMutex;
std::shared_ptr<BrowserBackend>& backendSlot() {
    static std::shared_ptr<BrowserBackend> slot;
    return slot;
}
}  // namespace

void setBrowserBackend(std::shared_ptr<BrowserBackend> backend) {
    std::lock_guard lock(backendMutex);
    backendSlot() = std::move(backend);
}

std::shared_ptr<BrowserBackend> browserBackend() {
    std::lock_guard lock(backendMutex);
    return backendSlot();
}

void WebBrowserView::getCookies(const std::string& url) {
    // The backend pointer is copied under the lock and used after the lock is released, so the
    // backend stays alive for the call even if it is replaced meanwhile.
    if (auto backend = browserBackend()) backend->getCookies(*this, url);
}

void WebBrowserView::addCookie(const BrowserCookie& cookie) {
    if (auto backend = browserBackend()) backend->addCookie(*this, cookie);
}

void WebBrowserView::deleteAllCookies() {
    if (auto backend = browserBackend()) backend->deleteAllCookies(*this);
}

}  // namespace ui
