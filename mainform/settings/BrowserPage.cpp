/*
 * Handles the browser page's address bar, favourites and URL history, and its buttons' pictures.
 * eBrowserUrlChange cleans up the typed address, makes sure a cookie-keeping browser exists,
 * navigates, and records the address in settingsHelp.browserUrlHistory. updateBrowserUrlList
 * rebuilds the URL list from the favourites grid and that history, under a heading item at index
 * 0. The handlers that set text or items detach the control's onChange first and restore it
 * afterwards, so their own changes fire no events. bindBrowserPage must run after the toolbar
 * commands are bound, because it wraps the click handlers that already exist.
 */
#include "mainform/settings/BrowserPage.h"

#include <algorithm>
#include <stdexcept>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/downloads/PlatformLogin.h"
#include "mainform/settings/Browser.h"
#include "mainform/settings/VideoChat.h"
#include "mainform/shell/PedalzonF.h"

namespace mainform::browser {

namespace {

// The session history keeps at most this many addresses, newest first.
constexpr std::size_t kHistorySize = 5;

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

ui::Edit* urlField(const TPedalzonF& form) { return form.findChildAs<ui::Edit>("eBrowserUrl"); }
ui::ComboBox* urlList(const TPedalzonF& form) { return form.findChildAs<ui::ComboBox>("cbBrowserURL"); }
ui::Grid* favouriteGrid(const TPedalzonF& form) { return form.findChildAs<ui::Grid>("sgBrowserFavorits"); }

// Row 0 of the grid is its header; the addresses are in column 0 of the rows below.
std::vector<std::string> favourites(const TPedalzonF& form) {
    std::vector<std::string> list;
    if (const ui::Grid* grid = favouriteGrid(form))
        for (int row = 1; row < grid->rowCount(); ++row) list.push_back(grid->cellText(0, row));
    return list;
}

bool browserPageShows(const TPedalzonF& form) {
    const ui::Control* tab = form.findChild("tiBrowser");
    return form.TabControl && tab && form.TabControl->activeTab() == tab;
}

// A toolbar image shows a state picture.
void showPicture(TPedalzonF& form, ui::Control* image, const std::string& picture) {
    // Controls that are not images are ignored.
    auto* i = dynamic_cast<ui::Image*>(image);
    if (!i) return;
    i->bitmapName = picture;
    i->bitmap = form.getBitmap(picture);
    i->repaint();
}

}  // namespace

std::string normaliseAddress(const TPedalzonF& form, std::string text) {
    if (const std::size_t at = text.find("Www."); at != std::string::npos) text[at] = 'w';
    // A sign-in address comes back unchanged, with its case kept.
    if (containsSignInAddress(form, text)) return text;
    const std::string small = lower(text);
    const bool hasScheme = small.find("http:") != std::string::npos || small.find("https:") != std::string::npos ||
                           small.find("file:") != std::string::npos;
    return hasScheme ? small : "https://" + small;
}

bool containsSignInAddress(const TPedalzonF& form, const std::string& text) {
    const auto settings = form.planDownloads.login.settings();
    for (const auto& p : online::oauth::capturePlatforms()) {
        online::oauth::Pkce none;
        std::string page = online::oauth::authoriseUrl(p.platform, settings, &none);
        page = page.substr(0, page.find('?'));
        if (page.size() > 8 && text.find(page) != std::string::npos) return true;
    }
    return false;
}

void eBrowserUrlChange(TPedalzonF& form) {
    ui::Edit* field = urlField(form);
    if (!field) return;
    const std::string small = lower(field->text);
    // A bare scheme, in any case, is ignored so that typing one does not start a navigation.
    if (small == "https://" || small == "http://") return;
    std::string& lastURL = form.planDownloads.login.lastURL;
    if (field->text == lastURL) {
        mlog::info("Same URL again " + lastURL);
        return;
    }
    // Makes sure a cookie-keeping main browser exists. The empty address keeps an existing browser
    // of the same kind from navigating yet.
    createBrowser(form, "", true);
    ui::ComboBox* list = urlList(form);
    // Both handlers are detached so that setText below, and any list change, do not call this
    // function again.
    ui::NotifyEvent fieldHandler = std::move(field->onChange);
    field->onChange = nullptr;
    ui::NotifyEvent listHandler;
    if (list) {
        listHandler = std::move(list->onChange);
        list->onChange = nullptr;
    }
    field->setText(normaliseAddress(form, field->text));
    const std::string text = field->text;
    try {
        mlog::info("start browser: " + text);
        ui::NativeView* browser = form.settingsHelp.browser;
        if (!browser) throw std::runtime_error("no browser");
        browser->request("navigate", text);
        mlog::info("navigated to " + text);
        form.settingsHelp.storeCookies = true;
        lastURL = text;
    } catch (const std::exception& e) {
        mlog::info(std::string("navigate not possible: ") + e.what());
    }
    bool listed = false;
    // Index 0 is the "Favorits" heading, so the search starts at 1.
    if (list)
        for (int i = 1; i < list->count(); ++i) listed = listed || list->items[static_cast<std::size_t>(i)].text == text;
    if (!listed) {
        auto& history = form.settingsHelp.browserUrlHistory;
        // A new address goes to the front. The oldest one drops off once there are more than
        // kHistorySize, so a sixth address removes the fifth-oldest.
        history.insert(history.begin(), text);
        form.settingsHelp.configSaveEnabled(1);
        if (history.size() > kHistorySize) history.resize(kHistorySize);
        updateBrowserUrlList(form);
    }
    // The handlers come back on every path, including after a failed navigation.
    field->onChange = std::move(fieldHandler);
    if (list) list->onChange = std::move(listHandler);
}

void eBrowserUrlEnter(TPedalzonF& form) {
    // Storing the text as lastURL makes a following eBrowserUrlChange with the same text return
    // early.
    if (ui::Edit* field = urlField(form)) form.planDownloads.login.lastURL = field->text;
}

void cbBrowserUrlChange(TPedalzonF& form) {
    ui::ComboBox* list = urlList(form);
    ui::Edit* field = urlField(form);
    // Index 0 is the heading, so choosing it does nothing.
    if (!list || !field || list->itemIndex() <= 0) return;
    ui::NotifyEvent handler = std::move(list->onChange);
    list->onChange = nullptr;
    const std::string entry = list->items[static_cast<std::size_t>(list->itemIndex())].text;
    mlog::info("Choose Favorite: " + entry);
    // lastURL is cleared so that eBrowserUrlChange navigates even to the address opened last.
    form.planDownloads.login.lastURL.clear();
    form.settingsHelp.storeCookies = true;
    if (field->text != entry) {
        field->setText(entry);
        // The field's handler is called directly after the text is set, and only when the text
        // changed.
        if (field->onChange) field->onChange(field);
    }
    // The list goes back to its heading item.
    list->setItemIndex(0);
    list->onChange = std::move(handler);
}

void updateBrowserUrlList(TPedalzonF& form) {
    ui::ComboBox* list = urlList(form);
    if (!list) return;
    ui::NotifyEvent handler = std::move(list->onChange);
    list->onChange = nullptr;
    list->clear();
    std::vector<std::string> entries = favourites(form);
    const auto& history = form.settingsHelp.browserUrlHistory;
    entries.insert(entries.end(), history.begin(), history.end());
    // The heading is added only when there is at least one entry, so an empty list has count 0;
    // placeUrlRow then hides it.
    if (!entries.empty()) list->addItem(translation::get(1648, "Favorits"));
    for (std::string& entry : entries) list->addItem(std::move(entry));
    const ui::Control* field = urlField(form);
    if (field && field->visible && browserPageShows(form)) placeUrlRow(form, form.TabControl->width);
    if (list->count() > 0) list->setItemIndex(0);
    list->onChange = std::move(handler);
}

// For example, width 800, field at x 120, setup and add 30 each. With an empty list, the field is
// 590 wide, add is at 720 and setup at 760. With entries, the field and list are each
// (800-120-30-30-40)/2 = 290 wide, add is at 420, the list at 455 and setup at 755.
void placeUrlRow(TPedalzonF& form, float width) {
    ui::Control* field = urlField(form);
    ui::ComboBox* list = urlList(form);
    ui::Control* add = form.findChild("bBrowserAddFavorit");
    ui::Control* setup = form.findChild("bBrowserSetup");
    if (!field || !list || !add || !setup) return;
    if (list->count() == 0) {
        field->width = width - field->x - 30 - setup->width - add->width;
        add->x = field->x + field->width + 10;
        list->visible = false;
        setup->x = add->x + add->width + 10;
    } else {
        field->width = (width - field->x - setup->width - add->width - 40) / 2;
        add->x = field->x + field->width + 10;
        list->width = field->width;
        list->x = add->x + add->width + 5;
        list->visible = field->visible;
        setup->x = list->x + list->width + 10;
    }
}

void addBrowserFavorite(TPedalzonF& form, const std::string& address) {
    ui::Grid* grid = favouriteGrid(form);
    if (!grid) return;
    // The new row is appended after the last one; column 1 holds the delete picture that
    // sgBrowserFavoritsCellClick reacts to.
    const int row = grid->rowCount();
    grid->setRowCount(row + 1);
    grid->setCellText(0, row, address);
    if (ui::BitmapPtr remove = form.getFNCBitmap("DeleteA")) grid->setCellBitmap(1, row, remove);
}

void bBrowserAddFavoritClick(TPedalzonF& form) {
    const ui::Edit* field = urlField(form);
    // An empty address is not added.
    if (!field || field->text.empty()) return;
    addBrowserFavorite(form, field->text);
    form.settingsHelp.configSaveEnabled(1);
}

void sgBrowserFavoritsCellClick(TPedalzonF& form, int col, int row) {
    ui::Grid* grid = favouriteGrid(form);
    // Only a click in the last column of an address row deletes it; the header row 0 is never
    // deleted.
    if (!grid || col + 1 != grid->colCount() || row < 1 || row >= grid->rowCount()) return;
    grid->deleteRow(row);
    updateBrowserUrlList(form);
    form.settingsHelp.configSaveEnabled(1);
}

void btConfigBrowserClearHistoryClick(TPedalzonF& form) {
    form.settingsHelp.browserUrlHistory.clear();
    updateBrowserUrlList(form);
    form.settingsHelp.configSaveEnabled(1);
    // The cleared history is saved at once, not only marked for saving.
    form.settingsHelp.btConfigSaveClick(nullptr);
}

void bBrowserSetupClick(TPedalzonF& form) {
    form.settingsHelp.selectSetup();
    form.showTabControl("browserconfig", "browserconfig", true);
    form.settingsHelp.checkForShowAction(false);
    if (form.needResizeConfig) form.settingsHelp.myResizeConfig();
    if (ui::Control* back = form.findChild("btConfigBrowserBack")) back->visible = true;
}

void btConfigBrowserBackClick(TPedalzonF& form) {
    if (form.pExercise && !form.pExercise->visible) form.tabClickCheck(true, true, false);
    form.showActionArea("browser");
    form.rideHistory.displayRBTraining(5);
    form.settingsHelp.hideAction();
}

// Up to four saved addresses are read. Empty ones are skipped, and so are sign-in and video-chat
// addresses, so a login link never comes back from the history.
void readBrowserHistory(TPedalzonF& form) {
    auto& history = form.settingsHelp.browserUrlHistory;
    history.clear();
    for (int i = 1; i <= 4; ++i) {
        const std::string address = form.configList.getStringValue("InternetURLHistory" + std::to_string(i), "");
        if (address.empty() || containsSignInAddress(form, address) || isVideoChatAddress(form, address)) continue;
        history.push_back(address);
    }
}

void bindBrowserPage(TPedalzonF& form) {
    if (ui::Edit* field = urlField(form)) {
        field->onChange = [&form](ui::Control*) { eBrowserUrlChange(form); };
        field->onEnter = [&form](ui::Control*) { eBrowserUrlEnter(form); };
        // Leaving the field and the keys below also start a navigation. The lastURL check in
        // eBrowserUrlChange stops the same text from being opened twice.
        field->onExit = [&form](ui::Control*) {
            mlog::info("eBrowserUrlExit");
            eBrowserUrlChange(form);
        };
        field->onKeyDown = [&form](ui::Control*, std::uint16_t& key, char32_t&, ui::ShiftState) {
            if (key != 34 && key != 13 && key != 9) return;
            mlog::info("eBrowserUrlKeyDown");
            eBrowserUrlChange(form);
        };
    }
    if (ui::ComboBox* list = urlList(form)) list->onChange = [&form](ui::Control*) { cbBrowserUrlChange(form); };
    if (ui::Control* add = form.findChild("bBrowserAddFavorit"))
        add->onClick = [&form](ui::Control*) { bBrowserAddFavoritClick(form); };
    if (ui::Control* setup = form.findChild("bBrowserSetup"))
        setup->onClick = [&form](ui::Control*) { bBrowserSetupClick(form); };
    if (ui::Control* back = form.findChild("btConfigBrowserBack"))
        back->onClick = [&form](ui::Control*) { btConfigBrowserBackClick(form); };
    if (ui::Grid* grid = favouriteGrid(form))
        grid->onCellClick = [&form](ui::Grid*, int col, int row) { sgBrowserFavoritsCellClick(form, col, row); };
    // The buttons' pictures: normal, under the mouse, pressed, and the one after a click.
    struct Pictures {
        const char* button;
        const char* image;
        const char* base;
        const char* afterClick;
    };
    for (const Pictures& p : {Pictures{"bBrowserBackward", "iBrowserBackward", "BrowserBackward", "BrowserBackwardF"},
                              Pictures{"bBrowserForward", "iBrowserForward", "BrowserForward", "BrowserForwardA"},
                              Pictures{"bBrowserReload", "iBrowserReload", "Backward", "BackwardA"},
                              Pictures{"bBrowserStop", "iBrowserStop", "Stop", "StopA"},
                              Pictures{"bBrowserAddFavorit", "iBrowserAddFavorit", "BrowserFavorit", "BrowserFavoritA"},
                              Pictures{"bVideoChatReload", "iVideoChatReload", "Backward", "BackwardA"}}) {
        ui::Control* button = form.findChild(p.button);
        ui::Control* image = form.findChild(p.image);
        if (!button || !image) continue;
        const std::string base = p.base;
        // The pictures' names are the base with a suffix: "Stop" gives "StopH" under the mouse,
        // "StopA" after the mouse leaves and "StopF" while pressed.
        button->onMouseEnter = [&form, image, base](ui::Control*) { showPicture(form, image, base + "H"); };
        button->onMouseLeave = [&form, image, base](ui::Control*) { showPicture(form, image, base + "A"); };
        button->onMouseDown = [&form, image, base](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
            showPicture(form, image, base + "F");
        };
        // The wrapper keeps the onClick that exists when this runs, calls it first, and then shows
        // the after-click picture.
        button->onClick = [&form, image, command = button->onClick, after = std::string(p.afterClick)](ui::Control* c) {
            if (command) command(c);
            showPicture(form, image, after);
        };
    }
    // The setup button gets only hover pictures; its click is not wrapped.
    if (ui::Control* setup = form.findChild("bBrowserSetup")) {
        ui::Control* image = form.findChild("iBrowserSetup");
        setup->onMouseEnter = [&form, image](ui::Control*) { showPicture(form, image, "SetupH"); };
        setup->onMouseLeave = [&form, image](ui::Control*) { showPicture(form, image, "SetupA"); };
    }
}

}  // namespace mainform::browser
