// Tab clicks of the main window: the common step of every click, the pages' click handlers,
// the compressed view, the tab change that closes what the page left still holds open, and
// the swipe gestures between the player, course and results pages.

#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace {

// Each page click is queued through ui::App::synchronize and starts with tabClickCheck, which
// hides image and video, frees the map away from the route page, updates the log's page flags and
// shows or hides the workout panel; then the handler lays out and fills its own page.
// tabControlChange runs on every tab switch: it leaves the compressed view if needed, commits and
// closes what the previous page still holds, saves pending settings, restyles the visible tabs and
// records lastTab. Once the form is activated, it passes control to the new page's handler.
// tabControlGesture turns a pan into a step between the player, route and trainings pages, at most
// one gesture per 500 ms, while tiGPXGesture centres the map for any other gesture.
std::string num(double value) {
    // Built on the first call and reused for every later number.
    static const TFormatSettings fs = core::fileFormatSettings();
    return core::floatToStr(value, fs);
}

std::string boolText(bool value) { return TStringUtils::BoolToStr(value); }

// The controls that the compressed view takes out of the riding panel, in this order.
const char* const kCompressedControls[] = {
    "pRider1",   "rRider1",           "rRider1Setup",     "pRider2",         "rRider2",        "rRider2Setup",
    "rProgress", "rExercise",         "iExercise",        "btReconnectSome", "pReconnectSome", "rCountdown",
    "rGPXZoom",  "lGoneTimeExercise", "lResTimeExercise", "mNextInfo",
};

// Gesture names for the log: the standard name, else "Gesture " + the number under which
// the platform reports the interactive gesture.
std::string standardGestureName(ui::GestureInfo::Id id) {
    using Id = ui::GestureInfo::Id;
    // Interactive gestures not named here give an empty string, which gestureName takes as the cue
    // to log a number instead.
    switch (id) {
        case Id::Pan:
            return "Pan";
        case Id::Zoom:
            return "Zoom";
        case Id::Rotate:
            return "Rotate";
        case Id::LongTap:
            return "LongTap";
        case Id::DoubleTap:
            return "DoubleTap";
        default:
            return {};
    }
}

std::string gestureName(ui::GestureInfo::Id id) {
    using Id = ui::GestureInfo::Id;
    if (std::string name = standardGestureName(id); !name.empty()) return name;
    int number = static_cast<int>(id);
    // TwoFingerTap and PressAndTap are logged under fixed numbers rather than their enum value, so
    // a two-finger tap logs "Gesture 262".
    if (id == Id::TwoFingerTap) number = 262;
    if (id == Id::PressAndTap) number = 263;
    return "Gesture " + std::to_string(number);
}

// Tolerates null, so a missing control or no active tab simply counts as no match.
bool hasName(const ui::Control* c, const char* name) { return c && c->name == name; }

}  // namespace

// ---- The common step

void TPedalzonF::tabClickCheck(bool doHideImageVideo, bool doRedisplayPlay, bool tryToHideExercise) {
    settingsHelp.hideImageVideo(doHideImageVideo, doHideImageVideo);
    ui::TabItem* active = TabControl->activeTab();
    // The map is released on every page but the route page; tiGPXClick builds it again when it can
    // tell that none is shown.
    if (!hasName(active, "tiGPX")) rideDisplay.freeMap(false);
    // The connections page only counts as shown while the tab control itself is visible.
    mlog::connectionsPageShown = TabControl->visible && hasName(active, "tiConnections");
    mlog::debugPanelShown = pDebug->visible;
    // The connections log captures its lines while the rider page is shown.
    mlog::connectionsMemoCapture = mlog::connectionsPageShown.load();
    mlog::info("tabClickCheck " + boolText(doHideImageVideo) + " " + boolText(doRedisplayPlay) + " " +
               boolText(tryToHideExercise));
    // The same btHideExerciseClick call both hides and shows the panel, so the visibility test
    // picks the direction: true hides a shown panel, false shows a hidden one, and otherwise
    // nothing changes.
    if (tryToHideExercise) {
        if (pExercise->visible) rideDisplay.btHideExerciseClick(nullptr);
    } else if (!pExercise->visible) {
        rideDisplay.btHideExerciseClick(nullptr);
    }
    if (doRedisplayPlay) redisplayPlay();
}

void TPedalzonF::redisplayPlay() {
    // lastDisplayMExercise is a bit set: 2 asks for the reconnect panel, 4 for the quick panel. It
    // is cleared afterwards, so each request is served once.
    if (lastDisplayMExercise & 2) {
        mlog::info("redisplayPlay: showReconnectInfo");
        sensorIntake.requestReconnectSomePanel(true);
    }
    if (lastDisplayMExercise & 4) {
        mlog::info("redisplayPlay: pQuickVisible");
        // The quick panel only comes back while runDisplay is off.
        if (!runDisplay) {
            if (ui::Control* quick = findChild("pQuick")) quick->visible = true;
        }
    }
    lastDisplayMExercise = 0;
}

// ---- Page clicks

void TPedalzonF::tiExercisesClick(ui::Control* sender) {
    ui::App::instance().synchronize([this, sender] {
        mlog::info("tiExercisesClick");
        auto* grid = findChildAs<ui::Grid>("sgExercises");
        // Height the grid would have with the workout panel shown. For example, a grid of 500 with
        // a hidden panel of 250 gives 250, which is under 300, so the panel is hidden.
        const float h = (grid ? grid->height : 0) - (pExercise->visible ? 0 : pExercise->height);
        // Clicks from the scale buttons or from anywhere inside the menu never hide the workout
        // panel.
        const bool fromScaleOrMenu = hasName(sender, "btConfigScalePlus") ||
                                     hasName(sender, "btConfigScaleMinus") ||
                                     (sender && pMenu->isAncestorOf(sender));
        const double gone = workoutRun.exerciseDurationGoneReal;
        // Otherwise the panel is hidden when no workout is loaded, none of it has run yet, or the
        // grid would be under 300 high.
        const bool hide = !fromScaleOrMenu && (!workoutLibrary.exercise || gone <= 0 || h < 300);
        tabClickCheck(true, true, hide);

        // The grid is stretched to end 3 above the bottom of the workouts panel.
        if (grid) grid->setSize(grid->width, pWorkouts->height - grid->y - 3);
        // A visible "all" button marks a resize that runs after the buttons below are hidden.
        if (ui::Control* all = findChild("btExercisesAll"); all && all->visible) needResizeExercises = true;
        workoutLibrary.resizeExerciseFilter();
        planDownloads.placeActivatePlanButton(1, 0);
        // The filter buttons give way to the combo-box filters: every button is hidden, then the
        // combos and their labels are shown.
        for (const char* name :
             {"btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP", "btExercisesOpenSimple",
              "btExercisesOpenGPX", "btExercisesOpenStruct", "btExercisesOpenWeek", "btExercisesOpenRace",
              "btExercisesAllMin", "btExercises45min", "btExercises60min", "btExercises80min",
              "btExercises100min", "btExercises120min", "btExercisesWithAll", "btExercisesWithMusic",
              "btExercisesWithVideo"}) {
            if (ui::Control* c = findChild(name)) c->visible = false;
        }
        for (const char* name : {"lExercisesMediaFilter", "cbExercisesMedia", "cbExercisesDurations",
                                 "lExercisesDurationFilter", "cbExercisesType", "lExercisesTypeFilter"}) {
            if (ui::Control* c = findChild(name)) c->visible = true;
        }
        if (needResizeExercises) workoutLibrary.myResizeExercises();
        // A pending display refresh only redraws the grid. Otherwise a pending list update stores
        // the filter, rereads all workouts under the hourglass and restyles the grid, but never
        // while files are downloading.
        if (workoutLibrary.updateExerciseDisplay) {
            workoutLibrary.refreshExerciseGrid(sender);
        } else if (workoutLibrary.updateExerciseList && !contentCloud.inDownloadFiles) {
            settingsHelp.storeExerciseFilterConfig();
            showHourglass();
            workoutLibrary.readAllExercises(nullptr);
            hideHourglass();
            workoutLibrary.sgExercisesApplyStyleLookup(grid);
        }
        // During a download its progress is shown in the list.
        if (contentCloud.inDownloadFiles) workoutLibrary.showExerciseDownloadProgress();
        repaint();
    });
}

void TPedalzonF::tiGPXClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        // Same 300 threshold as the workouts page, but here the workout panel is hidden only in
        // phone mode.
        const float h = getTabHeight() - (pExercise->visible ? 0 : pExercise->height);
        mlog::info("tiGPX-Click " + num(h));
        tabClickCheck(true, true, h < 300 && settingsHelp.isPhoneMode);
        // A pending resize lays out the page; otherwise, outside fullscreen, the workout panel is
        // moved into this page.
        if (needResizeGPX)
            rideDisplay.myResizeGPX();
        else if (!inFullscreenMode)
            moveExerciseIntoTab("gpx");
        if (rideDisplay.allowOSMap || rideDisplay.allowGMap) {
            // A map is built again only when the map part can tell that none is shown.
            if (auto shown = rideDisplay.isMapVisible(); shown && !*shown) rideDisplay.redisplayMap();
        }
    });
}

void TPedalzonF::tiVideoChatClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("GroupSession visible");
        auto* grid = findChildAs<ui::Grid>("sgGroupSession");
        ui::Control* display = findChild("cbGroupSessionDisplay");
        ui::Control* clock = findChild("rGroupSessionTime");
        ui::Control* page = findChild("pVideoChat");
        ui::Control* tab = findChild("tiVideoChat");
        // If any of these five controls is missing, the page is left as it is.
        if (!grid || !display || !clock || !page || !tab) return;
        grid->visible = true;
        display->visible = !groupRemote.isDisplayRaceBackground;
        clock->visible = true;
        // Grid, display choice and clock are re-parented onto the video chat page on every click.
        grid->setParent(page);
        display->setParent(page);
        clock->setParent(page);

        ui::Control* sound = findChild("rSound");
        ui::Control* reload = findChild("bVideoChatReload");
        // The sound panel moves here only when the playlist has entries and the panel is not on
        // the tab itself. It fills the row from the reload button's right edge to the grid's right
        // edge, and rSoundParent = 1 records the move.
        if (sound && reload && media.playListCount().value_or(0) > 0 && sound->parent() != tab) {
            sound->setParent(page);
            media.rSoundParent = 1;
            const float x = reload->x + reload->width;
            sound->setBounds(x, 0, grid->x + grid->width - x, reload->height);
            media.layoutPlayerPanel();
        }
        // The row starts 3 below the reload button, or at 0 without it. The display choice takes
        // the grid width less the clock, the clock sits right of it, and the grid starts 5 below
        // with 24-high rows down to 5 above the tab bottom.
        const float top = reload ? reload->y + reload->height + 3 : 0;
        display->setBounds(display->x, top, grid->width - clock->width, display->height);
        clock->setPosition(display->width, top);
        grid->beginUpdate();
        grid->setPosition(0, display->y + display->height + 5);
        grid->defaultRowHeight = 24;
        grid->setSize(grid->width, getTabHeight() - grid->y - 5);
        grid->endUpdate();
        ui::Control* chat = groupRemote.videoChat;
        // A chat still at x 0 is moved right of the grid and given the rest of the page width.
        if (chat && chat->x == 0)
            chat->setBounds(grid->width, chat->y, page->width - grid->width, chat->height);
        if (needResizeVideoChat)
            groupRemote.myResizeVideoChat();
        else if (!inFullscreenMode)
            moveExerciseIntoTab("videochat");
        if (chat && !chat->visible) chat->visible = true;
        repaint();
    });
}

void TPedalzonF::tiBrowserClick(ui::Control* sender) {
    ui::App::instance().synchronize([this, sender] {
        auto* url = findChildAs<ui::Edit>("eBrowserUrl");
        const ui::Control* loginMarker = findChild("cbConnectionsStrava1X");
        const bool fromLogin = sender && sender == loginMarker;
        mlog::info("tiBrowserClick " + boolText(url && url->visible) + " " + boolText(lastTabWasBrowser));
        // lastTabWasBrowser is only cleared by tabControlChange, so a repeated click without a tab
        // change just restores a hidden url field. A click from the login check box always runs
        // the full setup.
        if (lastTabWasBrowser && !fromLogin) {
            if (url && !url->visible) settingsHelp.btBrowserResizeClick(sender);
            return;
        }
        lastTabWasBrowser = true;
        // In fullscreen a shown workout panel costs no height, and 59 more is always taken off.
        // For example, tab 600 with panel 200 leaves 341, under 350, so the panel is hidden.
        const float exerciseHeight = pExercise->visible && inFullscreenMode ? 0 : pExercise->height;
        const float freeHeight = getTabHeight() - 59 - exerciseHeight;
        // Focus goes to the url field only for a click with a sender that did not come from login.
        if (sender && !fromLogin && url) url->setFocus();
        tabClickCheck(false, true, freeHeight < 350 || fromLogin);
        if (freeHeight < 350) {
            if (TMyMenuItemList* menu = sideMenu()) menu->checkForShowAction(false);
        }
        if (needResizeBrowser)
            settingsHelp.myResizeBrowser();
        else if (!inFullscreenMode)
            moveExerciseIntoTab("browser");
        // From login the browser opens the url field's text; otherwise it is created with an empty
        // url and true.
        if (fromLogin)
            settingsHelp.createBrowser(url ? url->text : std::string(), false);
        else
            settingsHelp.createBrowser("", true);
        ui::Control* browser = settingsHelp.browser;
        if (browser && !browser->visible) {
            const std::string flags = boolText(lastTabWasBrowser) + " " + boolText(fromLogin);
            mlog::info("need to redisplay browser: " + flags);
            browser->visible = true;
            mlog::info("browser.visible=true: " + flags);
        }
        // The notice is shown once, guarded by hideWorkoutDialogDisplayed, and hides the browser
        // along with it; it is never shown for a login click.
        if (freeHeight < 350 && !hideWorkoutDialogDisplayed && !fromLogin) {
            showQuestion(
                translation::get(2385,
                                 "The browser windows is too small, so we hide the workout to increase "
                                 "it.You can show the workout again by clicking \"<<\" top left"),
                115, 0);
            if (browser) browser->visible = false;
            hideWorkoutDialogDisplayed = true;
        }
        repaint();
    });
}

void TPedalzonF::tiConnectionsClick(ui::Control* sender) {
    ui::App::instance().synchronize([this, sender] {
        mlog::info("tiConnectionsClick");
        const ui::Control* play = findChild("btPlay");
        // The workout panel is hidden when no workout is loaded, when play is still enabled, or in
        // phone mode.
        tabClickCheck(true, true,
                      !workoutLibrary.exercise || (play && play->enabled) || settingsHelp.isPhoneMode);
        // ignoreConnectionResizing skips all layout work; otherwise a pending resize is done in
        // full, else the page is only rearranged.
        if (!ignoreConnectionResizing) {
            if (needResizeConnections)
                connections.myResizeConnections(sender);
            else
                connections.arrangeConnectionsPage(sender, false);
        }
        const ui::Control* search = findChild("btConnectionsSearchNew");
        const ui::Control* reconnect = findChild("btConnectionsReconnectAll");
        // Rider 1's choice is reread only when both search and reconnect-all are enabled.
        if (search && reconnect && search->enabled && reconnect->enabled)
            sensorIntake.cbConnectionsRider1Change(sender);
        // With no riders, a first one is created from the first connections panel.
        if (connections.getRiderCount() == 0)
            connections.btConnectionsNewRiderClick(findChild("pConnections1"));
    });
}

void TPedalzonF::tiConnections2Click(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("tiConnections2Click");
        tabClickCheck(true, true, true);
        ui::Control* devices = findChild("sgDevices");
        ui::Control* profiles = findChild("sgProfiles");
        if (devices && profiles) {
            // Both grids get the tab width less twice the devices grid's left margin, and each
            // gets half the height below its top, 10 apart. For example, tab height 700 and top 40
            // give 325 each.
            const float width = TabControl->width - 2 * devices->x;
            const float height = (getTabHeight() - devices->y - 10) / 2;
            devices->setSize(width, height);
            profiles->setBounds(profiles->x, devices->y + height + 10, width, height);
        }
        connections.fillDevicesGrid();
        connections.fillProfilesGrid();
    });
}

void TPedalzonF::tiPreferencesClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("tiPreferencesClick");
        tabClickCheck(true, true, true);
        // Preferences and config share one resize flag and one resize routine.
        if (needResizeConfig) settingsHelp.myResizeConfig();
    });
}

void TPedalzonF::tiConfigClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("tiConfigClick");
        tabClickCheck(true, true, true);
        if (needResizeConfig) settingsHelp.myResizeConfig();
    });
}

void TPedalzonF::tiEditorClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("tiEditorClick");
        // Cadence buttons are set for the loaded workout's sport, and tabClickCheck here neither
        // redisplays play nor hides the workout panel.
        workoutEditor.setCadenceButtonsForSport(workoutLibrary.exercise.get());
        tabClickCheck(true, false, false);
        // playListOwner 1 means the editor already holds the playlist grids, so only the workout
        // panel moves in. Otherwise the editor takes them over, rearranges them and switches to
        // pro mode.
        if (playListOwner == 1) {
            moveExerciseIntoTab("editor");
        } else {
            playListOwner = 1;
            arrangePlayListGrids();
            workoutLibrary.btEditorProModeClick(nullptr);
            mlog::info("tiEditorClick finished");
        }
        if (ui::Control* simple = findChild("pEditorSimple"); simple && simple->visible) {
            // ERG/SIM shows only for Road, MTB and Triathlon and, like the FTP button, never on a
            // low editor.
            const bool bike = sportType == "Road" || sportType == "MTB" || sportType == "Triathlon";
            if (ui::Control* ergSim = findChild("btEditorERGSIM")) ergSim->visible = bike && !editorLowHeight;
            if (ui::Control* ftp = findChild("btSEFTP2Watt")) ftp->visible = !editorLowHeight;
        }
        myResizeEditor();
    });
}

void TPedalzonF::tiDebugClick(ui::Control*) {
    ui::App::instance().synchronize([this] {
        mlog::info("tiDebugClick");
        if (finishedFormActivated) settingsHelp.getVideoSettingsInfo();
        rideDisplay.freeMap(false);
        tabClickCheck(true, true, true);
        if (needResizeDebug) settingsHelp.myResizeDebug();
    });
}

void TPedalzonF::tiGPXDblClick(ui::Control*) {
    mlog::info("tiGPX-DblClick");
    // A double click centres the map, the same action as a non-pan gesture on this tab.
    rideDisplay.doCenterMap(true);
}

// ---- The compressed view

void TPedalzonF::tiCompressedViewClick(ui::Control* sender) {
    ui::App::instance().synchronize([this, sender] {
        mlog::info("tiCompressedView: click");
        // Set first so that tabControlChange undoes the view when any other tab opens.
        inCompressedView = true;
        auto* diagram = findChildAs<ui::Shape>("rExercise");
        // The diagram's outline is solid only in the compressed view; unclick removes it.
        if (diagram) diagram->stroke.kind = ui::BrushKind::Solid;
        tabClickCheck(true, true, true);
        ui::Control* tab = findChild("tiCompressedView");
        if (!tab) return;
        mlog::info("pExercise.parent=tiCompressedView");
        // The workout panel and the listed controls move onto the compressed tab, and
        // pExerciseParent records "COMPRESSED" as their parent.
        pExercise->setParent(tab);
        pExercise->setPosition(0, pExercise->y);
        pExerciseParent = "COMPRESSED";
        for (const char* name : kCompressedControls)
            if (ui::Control* c = findChild(name)) c->setParent(tab);
        // The next-info memo is refitted only while visible, now that its parent changed.
        if (ui::Control* next = findChild("mNextInfo"); next && next->visible) fitNextInfoMemo();
        MyResize(sender);
        // The auto-lap handlers of both riders are rerun after the move.
        sensorIntake.cbConnectionsAutoLap1Change(sender);
        sensorIntake.cbConnectionsAutoLap2Change(sender);
        // The video panel is hidden unless it plays on a second screen.
        if (!media.videoOnSecondScreen) {
            if (ui::Control* video = findChild("pVideo")) video->visible = false;
        }
        media.hideMediaControl(-1, false);
        repaint();
    });
}

void TPedalzonF::tiCompressedViewUnclick(ui::Control* sender) {
    // A second unclick does nothing; tabControlChange calls this whenever a tab other than the
    // compressed one becomes active.
    if (!inCompressedView) return;
    mlog::info("tiCompressedView: unclick");
    inCompressedView = false;
    if (auto* diagram = findChildAs<ui::Shape>("rExercise")) diagram->stroke.kind = ui::BrushKind::None;
    pExercise->setParent(layout);
    pExerciseParent = "LAYOUT";
    const TMyMenuItemList* menu = sideMenu();
    // Back in the layout, the panel starts right of the folded side menu, or at 0 without a menu.
    pExercise->setPosition(menu ? menu->getFoldWidth() : 0, pExercise->y);
    mlog::info("pExercise.parent=layout (" + num(pExercise->x) + ")");
    // Controls return into the workout panel in the same list order.
    for (const char* name : kCompressedControls)
        if (ui::Control* c = findChild(name)) c->setParent(pExercise);
    if (ui::Control* next = findChild("mNextInfo"); next && next->visible) fitNextInfoMemo();
    MyResize(sender);
    sensorIntake.cbConnectionsAutoLap1Change(sender);
    sensorIntake.cbConnectionsAutoLap2Change(sender);
    // Only an unclick from the trainings tab activates that tab, sets it as the menu's panel and
    // runs its handler here.
    if (hasName(sender, "tiTrainings")) {
        auto* trainings = static_cast<ui::TabItem*>(sender);
        TabControl->setActiveTab(trainings);
        if (TMyMenuItemList* m = sideMenu()) m->activePanel = trainings;
        rideHistory.tiTrainingsClick(sender);
    }
    repaint();
}

// ---- Tab change

void TPedalzonF::tabControlChange(ui::Control* sender) {
    // Nothing happens during a store process, and lastTab is not advanced either.
    if (inStoreProcess) return;
    const int newTab = TabControl->tabIndex();
    mlog::info("tabControlChange " + std::to_string(lastTab) + "->" + std::to_string(newTab));
    // Kept for the trainings dispatch below, since lastTab is overwritten first.
    const int oldLastTab = lastTab;
    ui::TabItem* active = TabControl->activeTab();
    // Fullscreen is reset before the controls move back out of the compressed view.
    if (!hasName(active, "tiCompressedView") && inCompressedView) {
        if (inFullscreenMode) {
            mlog::info("Revert FullScreenMode");
            if (TMyMenuItemList* menu = sideMenu()) menu->resetFullScreen();
        }
        mlog::info("Revert CompressedView");
        tiCompressedViewUnclick(sender);
    }
    // A negative lastTab skips every closing step for the page that was left.
    if (lastTab >= 0) {
        const ui::TabItem* left = TabControl->tab(lastTab);
        // The workouts grid's info rows are removed unless the last active panel is still the
        // workouts panel.
        if (hasName(left, "tiExercises") && lastActiveTab != pWorkouts)
            workoutLibrary.removeExerciseInfoRows(true);
        if (hasName(left, "tiConnections")) {
            // Pending FTP and max heart rate edits of both riders are committed through their exit
            // handlers, then open setup, platform and profile-sync panels are closed.
            WorkoutRun& run = workoutRun;
            if (run.ftp1Changed) run.eConnectionsFTP1Exit(findChild("eConnectionsFTP1"));
            if (run.ftp2Changed) run.eConnectionsFTP2Exit(findChild("eConnectionsFTP2"));
            if (run.bpm1Changed) run.eConnectionsMaxBPM1Exit(findChild("eConnectionsMaxBPM1"));
            if (run.bpm2Changed) run.eConnectionsMaxBPM2Exit(findChild("eConnectionsMaxBPM2"));
            if (ui::Control* setup = findChild("pConnectionsSetup"); setup && setup->visible)
                connections.btConnectionsSetupBackClick(findChild("btConnectionsSetupBack"));
            if (ui::Control* platforms = findChild("rConnectionsStravaX"); platforms && platforms->visible)
                planDownloads.iConnectionsStravaXExitClick(sender);
            if (ui::Control* sync = groupRemote.pProfileSync; sync && sync->visible)
                groupRemote.btSyncCloseClick(sender);
        }
        // Connections and config are saved whenever their save button is enabled, whatever tab was
        // left; zones only when leaving the zones tab.
        if (ui::Control* save = findChild("btConnectionsSave"); save && save->enabled)
            connections.btConnectionsSaveClick(sender);
        if (ui::Control* save = findChild("btConfigSave"); save && save->enabled)
            settingsHelp.btConfigSaveClick(sender);
        if (hasName(left, "tiZones") && zones.ZonesForm) {
            ui::Control* save1 = zones.ZonesForm->findChild("btZonesSave1");
            ui::Control* save2 = zones.ZonesForm->findChild("btZonesSave2");
            if (save1 && save1->enabled) zones.btZonesSave1Click(save1);
            if (save2 && save2->enabled) zones.btZonesSave2Click(save2);
        }
        // Cookies are requested only when leaving the browser page with a browser present and both
        // cookie settings on.
        if (hasName(left, "tiBrowser") && settingsHelp.browser && settingsHelp.browserKeepsCookies &&
            settingsHelp.storeCookies) {
            mlog::info("Request Browser-Cookies");
            settingsHelp.GetCookies("");
        }
    }
    contentCloud.checkSendRiderXML();
    // Every visible tab gets its style lookup applied again.
    for (int i = 0, n = TabControl->tabCount(); i < n; ++i) {
        ui::TabItem* tab = TabControl->tab(i);
        if (tab->visible) tiExercisesApplyStyleLookup(tab);
    }
    lastTab = newTab;
    // Cleared so that the next browser click runs the full setup.
    lastTabWasBrowser = false;
    // Before the form is activated only the bookkeeping above runs; no page handler is called.
    if (!finishedFormActivated) return;

    ui::Control* page = getActivePanel();
    if (hasName(page, "tiPlayer")) {
        media.tiPlayerClick(findChild("tiExercises"));
    } else if (hasName(page, "tiTrainings")) {
        const bool skip = rideHistory.skipDisplayTraining;
        // Coming from tab index 2, the training display is skipped for this one call, and the
        // former flag is restored afterwards.
        if (oldLastTab == 2) rideHistory.skipDisplayTraining = true;
        rideHistory.tiTrainingsClick(page);
        rideHistory.skipDisplayTraining = skip;
    } else if (hasName(page, "tiGPX")) {
        tiGPXClick(sender);
    } else if (hasName(page, "tiConnections")) {
        tiConnectionsClick(sender);
    } else if (hasName(page, "tiEditor")) {
        tiEditorClick(sender);
    } else if (hasName(page, "tiBPM")) {
        zones.displayBPMTab(static_cast<ui::TabItem*>(page));
    } else if (hasName(page, "tiBeat")) {
        media.tiBeatClick(sender);
    } else if (hasName(page, "tiConfig")) {
        tiConfigClick(sender);
    } else if (hasName(page, "tiStorage")) {
        rideHistory.tiStorageClick(sender);
    } else if (hasName(page, "tiDebug")) {
        tiDebugClick(sender);
    }
}

// ---- Gestures

namespace {

// Handles a gesture only when 500 ms have passed since the last one (monotonic clock).
bool gesturePauseOver(TPedalzonF& form) {
    // The 500 ms test uses the tick counter, while lastGesture keeps the wall time. An empty stamp
    // lets the first gesture through, and a dropped gesture does not move the stamp. For example,
    // last 10000 and now 10400 is dropped, now 10600 is taken.
    const std::int64_t now = ui::App::tickMs();
    if (form.lastGestureTickMs && now - *form.lastGestureTickMs < 500) return false;
    form.lastGestureTickMs = now;
    form.lastGesture = ui::App::now();
    return true;
}

std::string edges(const ui::Control* c) {
    // A null control adds nothing to the log line.
    if (!c) return {};
    const ui::RectF r = c->absoluteRect();
    return " " + num(r.left) + "/" + num(r.top) + "-" + num(r.right) + "/" + num(r.bottom);
}

}  // namespace

void TPedalzonF::tabControlGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
    // A gesture within the pause is ignored and stays unhandled.
    if (!gesturePauseOver(*this)) return;
    ui::TabItem* active = TabControl->activeTab();
    std::string line = "tabControl-Gesture: " + gestureName(info.id);
    if (sender) line += std::string(" from ") + ui::kindName(sender->kind());
    line += " " + num(info.location.x) + "/" + num(info.location.y);
    // On these pages the log also gets the video panel's or laps grid's screen rectangle.
    if (hasName(active, "tiPlayer"))
        line += edges(findChild("pVideo"));
    else if (hasName(active, "tiTrainings"))
        line += edges(findChild("sgTrainingLaps"));
    mlog::info(line);

    const ui::Control* files = findChild("sgPlayFiles");
    // Only pans switch pages, and none while the play-files grid is visible.
    if (info.id != ui::GestureInfo::Id::Pan || (files && files->visible)) return;
    ui::TabItem* gpx = pageTab("gpx");
    ui::TabItem* trainings = pageTab("trainings");
    ui::TabItem* target = nullptr;
    // Player goes to the route page if visible, else to trainings; route goes to trainings;
    // trainings goes back to player. Any other page, or a missing or hidden target, leaves handled
    // false.
    if (hasName(active, "tiPlayer"))
        target = gpx && gpx->visible ? gpx : trainings;
    else if (hasName(active, "tiGPX"))
        target = trainings;
    else if (hasName(active, "tiTrainings"))
        target = pageTab("player");
    if (!target || !target->visible) return;
    TabControl->setActiveTab(target);
    handled = true;
}

void TPedalzonF::tiGPXGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
    // Pans take the pause test inside tabControlGesture, so they are not tested twice here.
    if (info.id == ui::GestureInfo::Id::Pan) {
        tabControlGesture(sender, info, handled);
        return;
    }
    if (!gesturePauseOver(*this)) return;
    mlog::info("tiGPX-Gesture: " + standardGestureName(info.id));
    rideDisplay.doCenterMap(true);
    handled = true;
}
