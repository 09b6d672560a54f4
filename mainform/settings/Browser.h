#pragma once
// The in-window browsers: the main browser of the browser page (rBrowser) and the video
// chat's, each a Browser-kind web view. The family follows the setting "Browser" (the combo
// cbConfigBrowser): 0 the embedded engine, each browser in an off-the-record profile of its
// own, the main one with or without cookie keeping; 1 the "classic" browser, one persistent
// profile on disk. The cookie-keeping main browser carries its cookies from run to run in the
// cookie file "Pedalzon.bck" of the program-data folder.

#include <string>
#include <vector>

#include "ui/WebBrowserView.h"

class TPedalzonF;

namespace mainform::browser {

// Fills the browser hooks of the settings part.
void bindBrowserHooks(TPedalzonF& form);
// Outside full screen, moves the riding panel to the top of a web page's tab (`parentKey` as
// the panel's parent, logged with the tab's name); the height it takes there (0 without it).
float placeRidingPanelOnTab(TPedalzonF& form, ui::Control* tab, const char* parentKey, const char* tabName);
// Binds the browser page's toolbar and the video chat's reload button.
void bindBrowserControls(TPedalzonF& form);

// The classic family is chosen (cbConfigBrowser above 0).
bool classicFamily(const TPedalzonF& form);
// The folder of the classic browser's profile: $XDG_DATA_HOME/Pedalzon/browser.
std::string classicProfileFolder();
// The browser is the embedded engine's cookie-keeping kind (the main browser while it keeps
// cookies, the video chat's).
bool keepsCookies(const TPedalzonF& form, const ui::NativeView* browser);
// A platform sign-in waits for its code.
bool signInAwaited(const TPedalzonF& form);

// Makes sure a main browser of the configured family (and, for the embedded engine, of the
// requested cookie keeping) exists, and opens the address in it when one is given. A new
// embedded browser opens it once it is ready, or the ride display tick after 3000 ms.
void createBrowser(TPedalzonF& form, const std::string& url, bool withCookies);
// The engine of the main browser is ready: its cookies from the file, then the pending address.
void browserInitialized(TPedalzonF& form);
// Adds the cookies of the file to the browser when it keeps cookies; the count added.
int readBrowserCookies(TPedalzonF& form, ui::NativeView* browser, const std::string& filename);
// The engine's answer to GetCookies: written to the cookie file unless it is empty.
void browserGetCookies(TPedalzonF& form, const std::vector<ui::BrowserCookie>& cookies);
// Asks the main browser for its cookies when it keeps them.
void GetCookies(TPedalzonF& form, const std::string& url);
// "Clear all Cookies": the engines' cookies and the files "Pedalzon.vck" and "Pedalzon.bck".
void btConfigBrowserClearCookiesClick(TPedalzonF& form);
// Hides the browsers before a panel shows above them; callable from any thread (each test
// and hiding runs on the UI thread).
void hideImageVideo(TPedalzonF& form, bool hideBrowser, bool hideVideoChat);

// The toolbar's commands; nothing without a browser.
void bBrowserBackwardClick(TPedalzonF& form);
void bBrowserForwardClick(TPedalzonF& form);
void bBrowserReloadClick(TPedalzonF& form);
void bBrowserStopClick(TPedalzonF& form);

// Lays the browser page out (only when it shows; else it is marked for the next time).
void myResizeBrowser(TPedalzonF& form);
// Shows or hides the toolbar.
void btBrowserResizeClick(TPedalzonF& form);

}  // namespace mainform::browser
