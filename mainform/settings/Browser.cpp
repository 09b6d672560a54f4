/*
 * Creates, lays out and drives the main browser of the browser page, and keeps its cookies from
 * run to run. createBrowser builds a web view of the family chosen in cbConfigBrowser and stores
 * it in settingsHelp.browser. The view's handlers send "initialized" to browserInitialized, which
 * loads the cookie file and opens the parked address, and send cookie answers to
 * browserGetCookies, which writes that file. Each handler ignores events from a view that is no
 * longer settingsHelp.browser, so a replaced browser can finish its events without effect.
 * myResizeBrowser lays the page out only while its tab shows, else it sets needResizeBrowser;
 * bindBrowserHooks and bindBrowserControls connect all of this to the form.
 */
#include "mainform/settings/Browser.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/MyLog.h"
#include "mainform/downloads/PlatformLogin.h"
#include "mainform/settings/BrowserCookieFile.h"
#include "mainform/settings/BrowserPage.h"
#include "mainform/settings/VideoChat.h"
#include "mainform/shell/PedalzonF.h"
#include "online/LogMask.h"
#include "platform/Folders.h"
#include "ui/App.h"

namespace mainform::browser {

namespace {

std::string number(float value) { return std::to_string(static_cast<long>(std::lround(value))); }

// Gives "x/y/width/height", for example "0/38/800/562".
std::string boundsText(const ui::Control& c) {
    return number(c.x) + "/" + number(c.y) + "/" + number(c.width) + "/" + number(c.height);
}

// The view is closed, hidden and detached at once, so it stops showing and taking part in layout.
// The caller must already have taken it out of settingsHelp.browser: the handlers' sender check
// then drops any events it still raises before the queued delete runs.
void freeView(ui::NativeView* view) {
    view->request("close");
    view->visible = false;
    view->setParent(nullptr);
    // An event of the view may still be running: deleted after it.
    ui::App::instance().queue([view] { delete view; });
}

// Where the browser starts below the toolbar: 100 under a sign-in's information, else below
// the back button while the address field shows, else at the top.
float browserTop(const TPedalzonF& form) {
    if (signInAwaited(form)) return 100;
    const ui::Control* url = form.findChild("eBrowserUrl");
    const ui::Control* back = form.findChild("bBrowserBackward");
    // For example, a back button at y 5 with height 30 puts the browser at 38, which leaves a
    // 3-pixel gap.
    if (url && url->visible && back) return back->y + back->height + 3;
    return 0;
}

// Lets the platform sign-in react to each finished page of the main browser.
void loadFinished(TPedalzonF& form) { form.planDownloads.login.browserDidFinishLoad(); }

}  // namespace

// An item index of -1 (nothing chosen) or 0 both mean the embedded engine; only 1 and above mean
// the classic family.
bool classicFamily(const TPedalzonF& form) {
    const auto* combo = form.findChildAs<ui::ComboBox>("cbConfigBrowser");
    return combo && combo->itemIndex() > 0;
}

std::string classicProfileFolder() { return platform::xdgDataHome() + "Pedalzon/browser"; }

// Views that are not web views, and persistent-profile (classic) views, never count. The video
// chat counts whenever it is off the record. The main browser counts only while
// browserKeepsCookies is set.
bool keepsCookies(const TPedalzonF& form, const ui::NativeView* browser) {
    const auto* web = dynamic_cast<const ui::WebBrowserView*>(browser);
    if (!web || web->profile != ui::BrowserProfile::OffTheRecord) return false;
    if (browser == form.groupRemote.videoChat) return true;
    return browser == form.settingsHelp.browser && form.settingsHelp.browserKeepsCookies;
}

// True as soon as any capture platform's wait flag is set. The flags are atomics, so another
// thread can set them while this reads.
bool signInAwaited(const TPedalzonF& form) {
    for (const auto& p : online::oauth::capturePlatforms()) {
        if (const std::atomic<bool>* flag = form.planDownloads.login.waitFlag(p.platform); flag && *flag) return true;
    }
    return false;
}

void createBrowser(TPedalzonF& form, const std::string& url, bool withCookies) {
    SettingsHelp& help = form.settingsHelp;
    ui::Control* page = form.findChild("rBrowser");
    if (!page) return;
    // 1. An embedded browser of the other cookie keeping goes.
    if (ui::NativeView* old = help.browser) {
        const auto* web = dynamic_cast<const ui::WebBrowserView*>(old);
        const bool embedded = !web || web->profile == ui::BrowserProfile::OffTheRecord;
        // For example, a browser kept with browserKeepsCookies true and called with withCookies
        // false is freed, and the code below builds a new one.
        if (embedded && help.browserKeepsCookies != withCookies) {
            help.browser = nullptr;
            freeView(old);
        } else if (!url.empty()) {
            // 4. The existing browser opens the address.
            old->request("navigate", url);
            return;
        } else {
            return;
        }
    }
    // The classic family gets a persistent profile in classicProfileFolder(). The one-argument
    // constructor gives the embedded kind.
    const bool classic = classicFamily(form);
    const std::string created = classic ? "Classic-Web-Browser" : "FNC-Browser";
    mlog::info("Create " + created);
    auto* view = classic ? new ui::WebBrowserView("browser", ui::BrowserProfile::Persistent, classicProfileFolder())
                         : new ui::WebBrowserView("browser");
    // Created hidden, and nothing in this function shows it.
    view->visible = false;
    // The platforms' redirect sites: a code there never reaches a server.
    const auto settings = form.planDownloads.login.settings();
    // Both redirect sites are blocked so that a sign-in code sent there stays in the window. An
    // empty site adds no entry.
    for (const std::string& site : {settings.value("RedirectSite"), settings.stravaRedirectSite()})
        if (!site.empty()) view->blockedAddresses.push_back(site);
    view->setParent(page);
    const float top = browserTop(form);
    // The browser fills the page below its top, for example a page 600 high with top 38 gives
    // height 562.
    view->setBounds(0, top, page->width, page->height - top);
    help.browser = view;
    // A classic browser never counts as cookie keeping, even when withCookies is true. This
    // matches keepsCookies, which rejects persistent profiles.
    help.browserKeepsCookies = !classic && withCookies;
    // The handlers keep a reference to the form, so the form must outlive the view. The sender
    // check drops the events of a view that freeView is still deleting.
    view->onViewEvent = [&form](ui::NativeView* sender, const std::string& event, const std::string&) {
        if (sender != form.settingsHelp.browser) return;
        if (event == "loadFinished")
            loadFinished(form);
        else if (event == "initialized")
            browserInitialized(form);
    };
    view->onCookies = [&form](ui::WebBrowserView* sender, const std::vector<ui::BrowserCookie>& cookies) {
        if (sender == form.settingsHelp.browser) browserGetCookies(form, cookies);
    };
    // The classic engine opens the address at once; it does not wait for "initialized".
    if (classic) {
        if (!url.empty()) view->request("navigate", url);
        mlog::info("Inited " + created);
        return;
    }
    // The embedded engine parks the address in the ride display. browserInitialized opens it once
    // the engine is ready. If that has not happened, the ride display's check opens it when the
    // time set below has passed.
    RideDisplay& rd = form.rideDisplay;
    rd.setRequestText(&RideDisplay::doNavigateToBrowserUrl, url);
    // The time is counted in days, so 3000 ms is 3000 / 86,400,000 of a day, about 0.0000347.
    rd.doNavigateToBrowserUrlTime = ui::App::now() + 3000.0 / 86400000.0;
    rd.checkNavigateToBrowserUrlTime = true;
    mlog::info("Inited FNC-Browser " + boundsText(*view) + " " + boundsText(*page));
}

// Cookies are added before the parked address is opened, so the first page load already carries
// them. If the browser does not keep cookies, the address stays parked with the timer check on,
// and the ride display opens it later.
void browserInitialized(TPedalzonF& form) {
    ui::NativeView* browser = form.settingsHelp.browser;
    readBrowserCookies(form, browser, form.appPathRef + kCookieFileName);
    RideDisplay& rd = form.rideDisplay;
    const std::string address = rd.requestText(&RideDisplay::doNavigateToBrowserUrl);
    if (browser && keepsCookies(form, browser) && !address.empty()) {
        rd.checkNavigateToBrowserUrlTime = false;
        mlog::info("Browser-Initialized and navigate to " + online::maskSecrets(address));
        browser->request("navigate", address);
        rd.setRequestText(&RideDisplay::doNavigateToBrowserUrl, "");
    } else {
        mlog::info("Browser-Initialized");
    }
}

// Adds cookies only when all three hold: the view is a web view, it keeps cookies, and the file
// exists. Otherwise it logs the three checks and returns 0.
int readBrowserCookies(TPedalzonF& form, ui::NativeView* browser, const std::string& filename) {
    auto* web = dynamic_cast<ui::WebBrowserView*>(browser);
    const bool keeps = keepsCookies(form, browser);
    const bool exists = std::filesystem::exists(filename);
    if (!web || !keeps || !exists) {
        auto word = [](bool b) { return std::string(b ? "true" : "false"); };
        mlog::info("No cookies to add " + word(browser != nullptr) + " " + word(keeps) + " " + word(exists));
        return 0;
    }
    return readCookieFile(filename, form.myFormatSettings, ui::App::now(),
                          [web](const ui::BrowserCookie& cookie) { web->addCookie(cookie); });
}

void browserGetCookies(TPedalzonF& form, const std::vector<ui::BrowserCookie>& cookies) {
    mlog::info("BrowserGetCookies (" + std::to_string(cookies.size()) + ")");
    // An empty answer leaves the file as it is, so saved logins are never wiped by an empty cookie
    // list.
    if (cookies.empty()) return;
    try {
        // A write failure is logged and swallowed, so it never reaches the browser's event
        // handler.
        writeCookieFile(form.appPathRef + kCookieFileName, cookies, form.myFormatSettings);
    } catch (const std::exception& e) {
        mlog::info("Ignore Write-File-Exception: " + form.appPathRef + kCookieFileName + ": " + e.what());
    }
}

// The answer comes later, through the view's onCookies handler, which passes it to
// browserGetCookies.
void GetCookies(TPedalzonF& form, const std::string& url) {
    auto* web = dynamic_cast<ui::WebBrowserView*>(form.settingsHelp.browser);
    if (web && keepsCookies(form, web)) web->getCookies(url);
}

void btConfigBrowserClearCookiesClick(TPedalzonF& form) {
    // Both views are cleared, but only where they keep cookies; a classic browser's persistent
    // profile is not touched.
    for (ui::NativeView* view : {form.settingsHelp.browser, form.groupRemote.videoChat}) {
        if (auto* web = dynamic_cast<ui::WebBrowserView*>(view); web && keepsCookies(form, web))
            web->deleteAllCookies();
    }
    for (const char* name : {"Pedalzon.vck", kCookieFileName}) {
        const std::string file = form.appPathRef + name;
        std::error_code error;
        // With an error_code, a missing file is not an error, so only real removal failures are
        // logged.
        std::filesystem::remove(file, error);
        if (error) mlog::info("Ignore Delete-File-Exception: " + file + ": " + error.message());
    }
}

void hideImageVideo(TPedalzonF& form, bool hideBrowser, bool hideVideoChat) {
    // The views are read and hidden on the UI thread only, one after the other.
    auto hide = [&form](bool browser) {
        // Each view is looked up inside the UI-thread call, so the browser that exists at that
        // moment is the one hidden.
        ui::App::instance().synchronize([&form, browser] {
            ui::NativeView* view = browser ? form.settingsHelp.browser : form.groupRemote.videoChat;
            if (!view || !view->visible) return;
            mlog::debug(browser ? "Hide Browser" : "Hide Video-Chat");
            view->visible = false;
            mlog::debug(browser ? "Hided Browser" : "Hided Video-Chat");
        });
    };
    if (hideBrowser) hide(true);
    if (hideVideoChat) hide(false);
}

void bBrowserBackwardClick(TPedalzonF& form) {
    if (ui::NativeView* b = form.settingsHelp.browser) b->request("back");
}

void bBrowserForwardClick(TPedalzonF& form) {
    if (ui::NativeView* b = form.settingsHelp.browser) b->request("forward");
}

void bBrowserReloadClick(TPedalzonF& form) {
    ui::NativeView* b = form.settingsHelp.browser;
    if (!b) return;
    mlog::info("Reload Browser");
    b->request("reload");
}

void bBrowserStopClick(TPedalzonF& form) {
    if (ui::NativeView* b = form.settingsHelp.browser) b->request("stop");
}

// The back, forward, stop, reload, setup and add-favourite buttons follow the address field's new
// visibility. The URL list shows only if it also has entries.
void btBrowserResizeClick(TPedalzonF& form) {
    ui::Control* url = form.findChild("eBrowserUrl");
    if (!url) return;
    url->visible = !url->visible;
    if (auto* list = form.findChildAs<ui::ComboBox>("cbBrowserURL"))
        list->visible = url->visible && list->count() > 0;
    for (const char* name : {"bBrowserBackward", "bBrowserForward", "bBrowserStop", "bBrowserReload", "bBrowserSetup",
                             "bBrowserAddFavorit"}) {
        if (ui::Control* c = form.findChild(name)) c->visible = url->visible;
    }
    // A relayout is needed because browserTop depends on whether the address field shows.
    myResizeBrowser(form);
}

// Returns the bottom edge of the panel after it moves to (0, 0), for example height 120 gives 120.
// A hidden panel is still moved but gives 0.
float placeRidingPanelOnTab(TPedalzonF& form, ui::Control* tab, const char* parentKey, const char* tabName) {
    if (form.inFullscreenMode || !form.pExercise) return 0;
    ui::Panel* exercise = form.pExercise;
    exercise->setParent(tab);
    exercise->setPosition(0, 0);
    form.pExerciseParent = parentKey;
    mlog::info(std::string("pExercise.parent=") + tabName + " (" + number(exercise->x) + ")");
    return exercise->visible ? exercise->y + exercise->height : 0;
}

void myResizeBrowser(TPedalzonF& form) {
    ui::TabControl* tabs = form.TabControl;
    ui::Control* tab = form.findChild("tiBrowser");
    ui::Control* page = form.findChild("rBrowser");
    // The layout runs only while the browser tab is the active tab of a visible tab control.
    // Otherwise needResizeBrowser asks for it later.
    if (!tabs || !tabs->visible || !tab || tabs->activeTab() != tab || !page) {
        form.needResizeBrowser = true;
        return;
    }
    mlog::info("myResizeBrowser");
    // 1. The page below the riding panel.
    const float top = placeRidingPanelOnTab(form, tab, "BROWSER", "tiBrowser");
    page->setBounds(0, top, tabs->width, form.getTabHeight() - top);
    // 2. The navigation buttons under the riding panel's power-step buttons when they show.
    ui::Control* back = form.findChild("bBrowserBackward");
    ui::Control* reload = form.findChild("bBrowserReload");
    ui::Control* stop = form.findChild("bBrowserStop");
    ui::Control* forward = form.findChild("bBrowserForward");
    ui::Control* url = form.findChild("eBrowserUrl");
    // Returns the x of a visible button rectangle plus the x of its first child, for example rect
    // x 200 and child x 4 give 204. If the rectangle is hidden or missing, it returns nothing.
    auto leftOf = [&form](const std::string& name) -> std::optional<float> {
        const ui::Control* rect = form.findChild(name);
        if (!rect || !rect->visible) return std::nullopt;
        const ui::Control* inner = rect->children().empty() ? nullptr : rect->children().front();
        return rect->x + (inner ? inner->x : 0);
    };
    bool placed = false;
    // The first rider panel that is visible and has all four step buttons visible decides the
    // positions; rRider1 is tried before rRider2.
    for (const std::string rider : {"rRider1", "rRider2"}) {
        const ui::Control* r = form.findChild(rider);
        auto up = leftOf(rider + "Up"), doubleUp = leftOf(rider + "DoubleUp"), down = leftOf(rider + "Down"),
             doubleDown = leftOf(rider + "DoubleDown");
        if (!r || !r->visible || !up || !doubleUp || !down || !doubleDown) continue;
        if (back) back->x = *doubleUp;
        if (reload) reload->x = *up;
        if (stop) stop->x = *down;
        if (forward) forward->x = *doubleDown;
        if (url) {
            if (const ui::Control* exercise = form.findChild("rExercise")) url->x = exercise->x;
        }
        placed = true;
        break;
    }
    if (!placed) {
        // Without a rider panel, the controls are placed left to right from x 5 with 10-pixel
        // gaps: a back button 30 wide puts reload at 45.
        float left = 5;
        for (ui::Control* c : {back, reload, stop, forward, url}) {
            if (!c) continue;
            c->x = left;
            left = c->x + c->width + 10;
        }
    }
    // 3. and 4. The address field, add-favourite, the URL list and setup.
    placeUrlRow(form, page->width);
    // 5. The browser.
    if (ui::NativeView* browser = form.settingsHelp.browser) {
        const float btop = browserTop(form);
        float left = 0;
        const ui::Control* grid = form.findChild("sgGroupSession");
        // The browser moves to the right of the group-session grid only when the grid shows and
        // the browser already sits right of x 0.
        if (grid && grid->visible && browser->x > 0) {
            left = grid->x + grid->width;
            ui::Control* display = form.findChild("cbGroupSessionDisplay");
            if (display) {
                display->y = btop;
                if (ui::Control* clock = form.findChild("rGroupSessionTime")) clock->y = btop;
                if (auto* g = form.findChild("sgGroupSession"))
                    g->setBounds(g->x, display->y + display->height + 5, g->width,
                                 page->height - btop - display->height - 5);
            }
        }
        const float height = page->height - btop, width = page->width - left;
        // The bounds are set only when they change. The view is hidden while it moves and then
        // gets its old visibility back.
        if (browser->x != left || browser->y != btop || browser->width != width || browser->height != height) {
            const bool wasVisible = browser->visible;
            browser->visible = false;
            browser->setBounds(left, btop, width, height);
            browser->visible = wasVisible;
        }
        mlog::info("Resized FNC-Browser " + boundsText(*browser) + " " + boundsText(*page));
    }
    form.needResizeBrowser = false;
}

// Each hook keeps a reference to the form, so the hooks must not be called after the form is gone.
void bindBrowserHooks(TPedalzonF& form) {
    SettingsHelp& h = form.settingsHelp;
    h.createBrowser = [&form](const std::string& url, bool withCookies) { createBrowser(form, url, withCookies); };
    h.hideImageVideo = [&form](bool hideBrowser, bool hideVideoChat) { hideImageVideo(form, hideBrowser, hideVideoChat); };
    h.GetCookies = [&form](const std::string& url) { GetCookies(form, url); };
    h.myResizeBrowser = [&form] { myResizeBrowser(form); };
    h.btBrowserResizeClick = [&form](ui::Control*) { btBrowserResizeClick(form); };
    // The classic engine needs no emulation entry on this platform.
    h.setBrowserEmulation = [] {};
    h.addBrowserFavorite = [&form](const std::string& address) { addBrowserFavorite(form, address); };
    h.updateBrowserUrlList = [&form] { updateBrowserUrlList(form); };
    h.bVideoChatReloadClick = [&form](ui::Control*) { bVideoChatReloadClick(form); };
    h.btConfigBrowserClearCookiesClick = [&form](ui::Control*) { btConfigBrowserClearCookiesClick(form); };
    h.btConfigBrowserClearHistoryClick = [&form](ui::Control*) { btConfigBrowserClearHistoryClick(form); };
}

void bindBrowserControls(TPedalzonF& form) {
    struct Command {
        const char* button;
        void (*run)(TPedalzonF&);
    };
    for (const Command& c : {Command{"bBrowserBackward", bBrowserBackwardClick}, Command{"bBrowserForward", bBrowserForwardClick},
                             Command{"bBrowserReload", bBrowserReloadClick}, Command{"bBrowserStop", bBrowserStopClick}}) {
        if (ui::Control* button = form.findChild(c.button))
            button->onClick = [&form, run = c.run](ui::Control*) { run(form); };
    }
    bindVideoChat(form);
    // Last: the toolbar's pictures wrap the clicks bound above.
    bindBrowserPage(form);
}

}  // namespace mainform::browser
