// Pages, tabs and panels of the main window: which tabs exist and which is active, the page
// panels that stand in place of the tab control, the riding panel's moves between them, the
// back-to-training memory and the page dispatch.

#include <algorithm>
#include <cctype>
#include <string>

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

struct PageTab {
    const char* key;
    const char* tab;
    const char* parentKey;  // value of pExerciseParent while the riding panel stands in it
};

// In tab order; the order is fixed (tabs are hidden and shown, never reordered).
const PageTab kPageTabs[] = {
    {"exercises", "tiExercises", ""},
    {"compressed", "tiCompressedView", "COMPRESSED"},
    {"trainings", "tiTrainings", "TRAININGS"},
    {"player", "tiPlayer", "PLAYER"},
    {"gpx", "tiGPX", "GPX"},
    {"videochat", "tiVideoChat", "VIDEOCHAT"},
    {"browser", "tiBrowser", "BROWSER"},
    {"connections", "tiConnections", ""},
    {"zones", "tiZones", ""},
    {"editor", "tiEditor", "EDITOR"},
    {"bpm", "tiBPM", ""},
    {"bpm2", "tiBPM2", ""},
    {"connections2", "tiConnections2", ""},
    {"preferences", "tiPreferences", ""},
    {"config", "tiConfig", ""},
    {"audio", "tiAudio", ""},
    {"browserconfig", "tiBrowserConfig", ""},
    {"storage", "tiStorage", ""},
    {"debug", "tiDebug", ""},
    {"beat", "tiBeat", ""},
    {"wizard", "tiWizard", ""},
};

// The tabs that can hold the riding panel.
const char* const kActionKeys[] = {"videochat", "browser",    "editor",   "gpx",
                                   "player",    "compressed", "trainings"};

// Copies the text and lowercases it byte by byte; each char goes through unsigned char first, so
// bytes above 127 never reach std::tolower as negative values.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Finds a row case-insensitively, so "Player", "PLAYER" and "player" all give the "player" row. An
// unknown or empty key gives nullptr, and every caller treats that as no such page.
const PageTab* pageOfKey(std::string_view key) {
    const std::string k = lower(key);
    for (const PageTab& p : kPageTabs)
        if (k == p.key) return &p;
    return nullptr;
}

// Matches the control's name against the tab column exactly and case-sensitively. A null control,
// or one whose name is in no row, gives nullptr.
const PageTab* pageOfTab(const ui::Control* tab) {
    if (!tab) return nullptr;
    for (const PageTab& p : kPageTabs)
        if (tab->name == p.tab) return &p;
    return nullptr;
}

}  // namespace

// Gives null both for an unknown key and for a known key whose tab control the window does not
// contain.
ui::TabItem* TPedalzonF::pageTab(std::string_view key) const {
    const PageTab* p = pageOfKey(key);
    return p ? findChildAs<ui::TabItem>(p->tab) : nullptr;
}

// Moves pExercise into the tab of key and records that row's parentKey in pExerciseParent. A row
// with an empty parentKey, such as "exercises" or "zones", changes nothing. So only the seven rows
// with a parentKey, the same seven keys as kActionKeys, can ever receive the riding panel.
void TPedalzonF::moveExerciseIntoTab(const std::string& key) {
    const PageTab* p = pageOfKey(key);
    ui::TabItem* tab = p ? findChildAs<ui::TabItem>(p->tab) : nullptr;
    if (!tab || !*p->parentKey) return;
    mlog::info(std::string("pExercise.parent=") + p->tab);
    pExercise->setParent(tab);
    // x goes to 0 so the panel starts at the new parent's left edge, while its current y is kept.
    pExercise->setPosition(0, pExercise->y);
    pExerciseParent = p->parentKey;
}

// displayPages is a semicolon-separated list of keys in any case, and every tab whose key is not
// in it is hidden. activePage picks the page to show, and doClick decides whether that page's
// click handler also runs.
void TPedalzonF::showTabControl(const std::string& displayPages, const std::string& activePage,
                                bool doClick) {
    // Wrapping the list in semicolons lets each key be matched as ";key;", so "bpm" never matches
    // inside "bpm2" and the first and last entries need no special case. Example: "Player;GPX"
    // becomes ";player;gpx;", which shows tiPlayer and tiGPX and hides every other tab.
    const std::string keys = ";" + lower(displayPages) + ";";
    for (const PageTab& p : kPageTabs) {
        if (ui::TabItem* tab = findChildAs<ui::TabItem>(p.tab))
            tab->visible = keys.find(std::string(";") + p.key + ";") != std::string::npos;
    }
    // When no action tab is left visible, the riding panel has no tab that can hold it, so it is
    // hidden.
    bool actionTabShown = false;
    for (const char* key : kActionKeys) {
        if (ui::TabItem* tab = pageTab(key); tab && tab->visible) actionTabShown = true;
    }
    if (!actionTabShown) hideExercise(nullptr);
    myResizeTabs();
    arrangeReconnectProgress();

    // An unknown or empty activePage keeps the current active tab, and showPanel then applies that
    // tab again.
    const PageTab* page = pageOfKey(activePage);
    ui::TabItem* tab = page ? findChildAs<ui::TabItem>(page->tab) : nullptr;
    showPanel(tab ? tab : TabControl->activeTab());
    TabControl->repaint();
    // The click handler runs only when doClick is set and the page is known and its tab exists.
    if (!doClick || !page || !tab) return;
    const std::string key = page->key;
    // Each key maps to its own page's click handler. bpm and bpm2 share zones.tiBPMClick, which
    // gets a null sender instead of the tab.
    if (key == "exercises")
        tiExercisesClick(tab);
    else if (key == "compressed")
        tiCompressedViewClick(tab);
    else if (key == "trainings")
        rideHistory.tiTrainingsClick(tab);
    else if (key == "player")
        media.tiPlayerClick(tab);
    else if (key == "gpx")
        tiGPXClick(tab);
    else if (key == "videochat")
        tiVideoChatClick(tab);
    else if (key == "browser")
        tiBrowserClick(tab);
    else if (key == "connections")
        tiConnectionsClick(tab);
    else if (key == "zones")
        zones.tiZonesClick(tab);
    else if (key == "editor")
        tiEditorClick(tab);
    else if (key == "bpm" || key == "bpm2")
        zones.tiBPMClick(nullptr);
    else if (key == "preferences")
        tiPreferencesClick(tab);
    else if (key == "config")
        tiConfigClick(tab);
    else if (key == "storage")
        rideHistory.tiStorageClick(tab);
    else if (key == "debug")
        tiDebugClick(tab);
    else if (key == "beat")
        media.tiBeatClick(tab);
    else if (key == "wizard")
        settingsHelp.tiWizardClick(tab);
    // browserconfig, audio and connections2 run no click here.
}

// Shows one panel and hides the competing ones. panel is a tab of TabControl, a page panel that
// stands in place of the tab control (pWizard, pDebug, pWorkouts, tiDownload or pHelp), an
// embedded panel, or null. Null hides every page and embedded panel and brings the tab control
// back.
void TPedalzonF::showPanel(ui::Control* panel) {
    ui::Control* pHelp = settingsHelp.pHelp;
    ui::Control* pInvite = groupRemote.pInvite;
    ui::Control* embedded[] = {pInvite, media.pMediaSelector, pHelp};
    // A page is hidden when panel is null, or when the page is visible and is not the panel being
    // shown.
    auto replaces = [panel](ui::Control* page) { return !panel || (panel != page && page->visible); };

    if (replaces(pWizard)) pWizard->visible = false;
    // pWorkouts follows the same rule, except that it stays visible when pInvite is the panel
    // being shown. Hiding it also drops the exercise info rows of the workout library.
    if (!panel || (panel != pWorkouts && pWorkouts->visible && panel != pInvite)) {
        pWorkouts->visible = false;
        workoutLibrary.removeExerciseInfoRows(true);
    }
    if (replaces(tiDownload)) tiDownload->visible = false;
    if (replaces(pDebug)) pDebug->visible = false;
    // Every embedded panel other than panel is hidden. The null checks let any of them be absent.
    for (ui::Control* e : embedded)
        if (e && e->visible && e != panel) e->visible = false;

    const bool pagePanel = panel && (panel == pWizard || panel == pDebug || panel == pWorkouts ||
                                     panel == tiDownload || (pHelp && panel == pHelp));
    // btHideExerciseClick toggles the riding panel, as the guards in showExercise and hideExercise
    // show, so it is called only while the panel is visible. For a tab or an embedded panel,
    // TabControl's visibility is left to the branches below.
    if (!panel) {
        TabControl->visible = true;
    } else if (pagePanel) {
        if (pExercise->visible) rideDisplay.btHideExerciseClick(panel);
        TabControl->visible = false;
    }

    TMyMenuItemList* menu = sideMenu();
    // The side menu unfolds only for the wizard and the help page. For every other panel,
    // including null, it folds.
    if (panel && (panel == pWizard || (pHelp && panel == pHelp))) {
        if (needResizeWizard) settingsHelp.myResizeWizard(true);
        if (menu) menu->unfoldMenu();
    } else if (menu) {
        menu->foldMenu();
    }

    // doDisplayRiderHello gates the greeting; FormActivate clears it around its own first
    // showPanel(pWizard), so that first showing does not greet.
    if (panel == pWizard) {
        if (doDisplayRiderHello) settingsHelp.displayRiderHello(nullptr);
        if (menu) menu->menuItemClickForTransId(8000, false);
    } else if (panel == pWorkouts) {
        // A workouts grid filtered by exactly one condition, "Free", has that filter cleared
        // before tiExercisesClick refreshes the list.
        if (auto* grid = findChildAs<ui::Grid>("sgExercises");
            grid && grid->filter.size() == 1 && grid->filter.front().condition == "Free")
            workoutLibrary.btExercisesClearFilterClick(panel);
        tiExercisesClick(panel);
        if (menu) menu->menuItemClickForTransId(8001, false);
    }

    // Only tab items of TabControl itself take this branch. A tab of another tab control falls to
    // the else branch and is just made visible.
    auto* tab = dynamic_cast<ui::TabItem*>(panel);
    if (tab && tab->tabControl() == TabControl) {
        if (!TabControl->visible) TabControl->visible = true;
        TabControl->setActiveTab(tab);
        const PageTab* page = pageOfTab(tab);
        const std::string key = page ? page->key : "";
        // The compressed page runs its click only when the window is not already in compressed
        // view. If it already is, the key falls through to the last branch, which hides a visible
        // riding panel.
        if (key == "compressed" && !inCompressedView) {
            tiCompressedViewClick(panel);
        } else if (key == "player" || key == "trainings" || key == "browser" || key == "videochat" ||
                   key == "gpx") {
            // The reference picks this page's pending-resize flag. While that flag is set, the
            // page is only resized and the riding panel is not moved during this call.
            bool& flag = key == "player"      ? needResizePlayer
                         : key == "trainings" ? needResizeTrainings
                         : key == "browser"   ? needResizeBrowser
                         : key == "videochat" ? needResizeVideoChat
                                              : needResizeGPX;
            if (flag) {
                if (key == "player")
                    media.myResizePlayer();
                else if (key == "trainings")
                    rideHistory.myResizeTrainings();
                else if (key == "browser")
                    settingsHelp.myResizeBrowser();
                else if (key == "videochat")
                    groupRemote.myResizeVideoChat();
                else
                    rideDisplay.myResizeGPX();
            } else if (!inFullscreenMode && pExerciseParent != page->parentKey) {
                // Reached outside full screen when pExerciseParent names a different tab. All five
                // of these keys have a non-empty parentKey, so the panel always moves here.
                moveExerciseIntoTab(key);
            }
        } else if (key != "editor") {
            // On any other tab except the editor, a visible riding panel is hidden; the editor
            // leaves it as it is.
            if (pExercise->visible) rideDisplay.btHideExerciseClick(nullptr);
        }
    } else if (panel) {
        // Page and embedded panels are simply made visible. The workouts list and the download
        // page are also resized each time they appear.
        panel->visible = true;
        if (panel == pWorkouts)
            workoutLibrary.myResizeExercises();
        else if (panel == tiDownload)
            contentCloud.myResizeDownload();
    }

    // The menu remembers the panel. getActivePanel returns it when the tab control, the wizard and
    // the embedded panels are all hidden.
    if (menu) menu->activePanel = panel;
    // The wizard is the one panel for which the reconnect progress is not arranged again.
    if (panel != pWizard) arrangeReconnectProgress();
    repaint();
}

// With a panel, only that panel is hidden. With null, every page panel, every embedded panel and
// also the tab control are hidden, unlike showPanel(nullptr), which shows the tab control again.
void TPedalzonF::hidePanel(ui::Control* panel) {
    if (panel) {
        panel->visible = false;
        return;
    }
    pWizard->visible = false;
    pWorkouts->visible = false;
    workoutLibrary.removeExerciseInfoRows(true);
    tiDownload->visible = false;
    pDebug->visible = false;
    for (ui::Control* e : {groupRemote.pInvite, media.pMediaSelector, settingsHelp.pHelp})
        if (e && e->visible) e->visible = false;
    TabControl->visible = false;
}

void TPedalzonF::enablePanels(bool value) {
    // The casts give the initializer list a single element type, ui::Control*. Embedded panels
    // that are null are skipped.
    for (ui::Control* c : {static_cast<ui::Control*>(pMenu), static_cast<ui::Control*>(pWizard),
                           static_cast<ui::Control*>(pExercise), static_cast<ui::Control*>(pWorkouts),
                           static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug),
                           static_cast<ui::Control*>(TabControl), groupRemote.pInvite, media.pMediaSelector,
                           settingsHelp.pHelp}) {
        if (c) c->enabled = value;
    }
    repaint();
}

// Checks in a fixed order: a visible tab control wins with its active tab, then the wizard, then
// the first visible panel among help, invite and media selector. Last comes the panel the menu
// remembered, or null when there is no menu.
ui::Control* TPedalzonF::getActivePanel() const {
    if (TabControl->visible) return TabControl->activeTab();
    if (pWizard->visible) return pWizard;
    for (ui::Control* e : {settingsHelp.pHelp, groupRemote.pInvite, media.pMediaSelector})
        if (e && e->visible) return e;
    const TMyMenuItemList* menu = sideMenu();
    return menu ? menu->activePanel : nullptr;
}

// Searches by pointer. A tab that TabControl does not hold leaves the selection unchanged.
void TPedalzonF::selectTab(ui::TabItem* tab) {
    for (int i = 0, n = TabControl->tabCount(); i < n; ++i) {
        if (TabControl->tab(i) == tab) {
            TabControl->setTabIndex(i);
            return;
        }
    }
}

// Steps to the next or previous visible tab and wraps at both ends. Example: with 5 tabs, at index
// 0 and moving left, the index becomes -1 and wraps to 4; if tab 4 is hidden it tries 3, and so
// on. Nothing happens while the tab control is hidden.
void TPedalzonF::moveTab(bool moveLeft) {
    ui::App::instance().synchronize([this, moveLeft] {
        if (!TabControl->visible) return;
        const int n = TabControl->tabCount();
        int index = TabControl->tabIndex();
        // At most one round: with no visible tab the selection stays as it is.
        for (int step = 0; step < n; ++step) {
            index += moveLeft ? -1 : 1;
            if (index < 0) index = n - 1;
            if (index >= n) index = 0;
            if (TabControl->tab(index)->visible) {
                mlog::info("moveTab: " + std::to_string(index));
                TabControl->setTabIndex(index);
                // The newly selected page is refreshed as if it had just been entered.
                refreshActivePage(nullptr);
                return;
            }
        }
    });
}

// Without a loaded exercise, this clears the remembered pages and returns false. Otherwise only
// the first call takes a snapshot: the visible action tabs as "key;key;" and the active one's key.
// Later calls keep that snapshot until it is cleared, and each of them returns true.
bool TPedalzonF::showBackToAction() {
    if (!workoutLibrary.exercise) {
        lastPages.clear();
        lastActivePage.clear();
        return false;
    }
    if (lastPages.empty()) {
        // active is null while the tab control is hidden, and then lastActivePage keeps whatever
        // value it had.
        ui::TabItem* active = TabControl->visible ? TabControl->activeTab() : nullptr;
        for (const char* key : kActionKeys) {
            ui::TabItem* tab = pageTab(key);
            if (!tab) continue;
            if (tab->visible) lastPages += std::string(key) + ";";
            if (active == tab) lastActivePage = key;
        }
    }
    return true;
}

// btHideExerciseClick toggles the riding panel, so the guard keeps an already visible panel from
// being hidden. The workouts list is resized when it is showing.
void TPedalzonF::showExercise(ui::Control* sender) {
    if (pExercise->visible) return;
    mlog::info("showExercise");
    rideDisplay.btHideExerciseClick(sender);
    if (pWorkouts->visible) workoutLibrary.myResizeExercises();
}

// The same toggle as in showExercise, with the guard the other way round, so an already hidden
// panel stays hidden.
void TPedalzonF::hideExercise(ui::Control* sender) {
    if (!pExercise->visible) return;
    mlog::info("hideExercise");
    rideDisplay.btHideExerciseClick(sender);
}

// Runs again the handler of the page that getActivePanel reports; the workouts panel returns right
// after its own refresh.
void TPedalzonF::refreshActivePage(ui::Control* sender) {
    ui::Control* panel = getActivePanel();
    if (panel == pWorkouts) {
        tiExercisesClick(sender);
        return;
    }
    const PageTab* page = pageOfTab(panel);
    // key stays empty unless the panel is a TabItem found in the page table. Any key without a
    // branch of its own, including an empty one, ends at the editor check.
    const std::string key = page && panel && panel->kind() == ui::Kind::TabItem ? page->key : "";
    if (key == "compressed")
        tiCompressedViewClick(sender);
    else if (key == "videochat")
        tiVideoChatClick(sender);
    else if (key == "browser")
        tiBrowserClick(sender);
    else if (key == "trainings") {
        // The training results are resized before the click. The click gets the menu's switch item
        // as sender, or null when there is no menu.
        rideHistory.resizeTrainingResults();
        TMyMenuItemList* menu = sideMenu();
        rideHistory.tiTrainingsClick(menu ? menu->getSwitchItem() : nullptr);
    } else if (key == "bpm" || key == "bpm2")
        zones.displayBPMTab(static_cast<ui::TabItem*>(panel));
    else if (key == "beat")
        media.tiBeatClick(sender);
    else if (key == "gpx")
        tiGPXClick(sender);
    else if (key == "config")
        tiConfigClick(sender);
    else if (key == "storage")
        rideHistory.tiStorageClick(sender);
    else if (key == "connections")
        tiConnectionsClick(sender);
    else if (const ui::TabItem* active = TabControl->activeTab(); active && active->name == "tiEditor") {
        // Reached for any other key, empty included, but only when TabControl's active tab is
        // named tiEditor. It then resizes the editor and rebuilds its leg grid.
        myResizeEditor();
        workoutEditor.buildLegGrid(false, true);
    }
}
