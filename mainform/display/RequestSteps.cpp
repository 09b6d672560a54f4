// The ride display tick's plain request steps: a flag or due time, cleared before its work,
// then the operation of the part that owns it.

#include <string>

#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/RideTime.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Clears the flag and reports whether it was set.
bool take(std::atomic<bool>& flag) { return flag.exchange(false); }

// Null-safe check used by the ramp and revert steps: a control that was not bound counts as off.
bool isOn(const ui::Control* control) { return control && control->enabled; }

}  // namespace

void RideDisplay::bindControls() {
    // Courses are attached before any lookups. The course map binds its own controls last, after
    // this part's fields are filled.
    Courses::attach(form);
    c.btPlay = form.findChild("btPlay");
    c.btPause = form.findChild("btPause");
    c.btStop = form.findChild("btStop");
    c.tiPlayer = control<ui::TabItem>("tiPlayer");
    c.tiTrainings = control<ui::TabItem>("tiTrainings");
    c.tiConnections = control<ui::TabItem>("tiConnections");
    c.tiWizard = control<ui::TabItem>("tiWizard");
    c.rExerciseDescription = control<ui::Rectangle>("rExerciseDescription");
    c.rCountdown = form.findChild("rCountdown");
    c.rPlaylistInfo = form.findChild("rPlaylistInfo");
    c.mMediaInfo = form.findChild("mMediaInfo");
    c.sgPlayList = control<ui::Grid>("sgPlayList");
    c.sgDownloads = control<ui::Grid>("sgDownloads");
    c.sgGroupSession = form.findChild("sgGroupSession");
    c.cbDownloadsChoosePlatform = form.findChild("cbDownloadsChoosePlatform");
    c.eWizardCode = form.findChild("eWizardCode");
    c.lConnectionsStatus = control<ui::TextControl>("lConnectionsStatus");
    c.mDebug = control<ui::Memo>("mDebug");
    c.mConnections = control<ui::Memo>("mConnections");
    c.cbDebugAutoScroll = control<ui::CheckBox>("cbDebugAutoScroll");
    c.cbConnectionsLogging = control<ui::CheckBox>("cbConnectionsLogging");
    c.cbConfigSlowHardware = control<ui::CheckBox>("cbConfigSlowHardware");
    c.btReconnectSome = form.findChild("btReconnectSome");
    c.lRider1Gear = form.findChild("lRider1Gear");
    c.lRider2Gear = form.findChild("lRider2Gear");
    courseMap->bindControls();
}

void RideDisplay::step03ReloadVideoChat() {
    // Both parts must hold: the flag is set and tickTime is strictly past the due time. Until then
    // the request waits for later ticks.
    if (!reloadVideoChat || !(tickTime > reloadVideoChatTime.load())) return;
    // Flag and due time are cleared before the reload, so a new request made during the click
    // handler is kept for a later tick.
    reloadVideoChat = false;
    reloadVideoChatTime = 0;
    form.settingsHelp.bVideoChatReloadClick(nullptr);
}

void RideDisplay::step06CheckStartPreBLESearch() {
    if (take(form.doCheckStartPreBLESearch)) form.sensorIntake.CheckStartPreBLESearch();
}

void RideDisplay::step07DisplayRaceBackground() {
    // While event files download, the request stays set and is retried on each tick.
    if (!doDisplayRaceBackground || form.contentCloud.inEventDownloadFiles) return;
    doDisplayRaceBackground = false;
    GroupRemote& group = form.groupRemote;
    // The playlist grids are rearranged only the first time the background is switched on, and
    // only when the player tab is active. Later requests just redisplay it.
    if (!group.isDisplayRaceBackground) {
        group.isDisplayRaceBackground = true;
        if (form.TabControl && c.tiPlayer && form.TabControl->activeTab() == c.tiPlayer) {
            form.arrangePlayListGrids();
            form.media.placeGroupSessionPanel();
        }
    }
    group.displayRaceBackground(true);
    if (form.rBackground) form.rBackground->visible = false;
}

void RideDisplay::step11SendRemoteInfo() {
    GroupRemote& group = form.groupRemote;
    // Sends at most about once a second. With lastRemoteInfo at 10.000 s, a tick at 10.900 s gives
    // 900 ms, which is 1000 or less, so nothing is sent; a tick at 11.100 s sends and stores
    // 11.100 s.
    if (!group.sendRemoteInfo || ride::dateTimeToMs(tickTime) - ride::dateTimeToMs(group.lastRemoteInfo) <= 1000)
        return;
    group.lastRemoteInfo = tickTime;
    group.doSendRemoteInfo();
}

void RideDisplay::step12RecreateGPXZoom() {
    WorkoutRun& run = form.workoutRun;
    // The course step stores the zoom index before the flag (release).
    if (!run.doRecreateGPXZoom.exchange(false, std::memory_order_acquire)) return;
    // curGPXZoomIndex is read after the acquire exchange, so it is the index stored before the
    // flag was set.
    recreateRGPXZoom(run.curGPXZoomIndex, false);
}

void RideDisplay::step13ReadAllPlayfiles() {
    if (take(doReadAllPlayfiles)) form.media.readPlayFiles(nullptr);
}

void RideDisplay::step14ButtonClickProcess() {
    // Runs on every tick; the work part decides whether a deferred action is waiting.
    form.workoutRun.serveDeferredAction();
}

void RideDisplay::step15StartRamp() { stepStartRamp(tickTime); }

void RideDisplay::step17ProcessCode() {
    if (!take(doProcessCode)) return;
    // The code text is read under requestMutex after the flag is taken, so it is the text stored
    // with that flag.
    form.settingsHelp.processCode(c.eWizardCode, 0, requestText(&RideDisplay::doProcessCodeStr));
}

void RideDisplay::step18ResizeConnectionsProgressBar() {
    if (take(doResizeConnectionsProgressBar)) form.arrangeReconnectProgress();
}

void RideDisplay::step19ShowReconnectInfo() {
    // Reads the level without clearing it, so the panel call repeats on every tick while the level
    // is 1 or 2. Level 1 shows the panel, any other nonzero level hides it.
    if (const int level = doShowReconnectInfo; level != 0) form.sensorIntake.showReconnectSomePanel(level == 1);
}

void RideDisplay::step20ShowReconnectSome() {
    if (const int level = doShowReconnectSome; level != 0) form.sensorIntake.showReconnectSomeButton(level == 1);
}

void RideDisplay::step21HideGearRect() {
    // The flag is not cleared here, so hideGearRect runs on every tick while it stays set.
    if (doHideGearRect) form.workoutRun.hideGearRect(false);
}

void RideDisplay::step23ProcessANTHRM() {
    // ANT+ heart-rate processing runs on each tick, but only while the connector exists and is
    // running.
    if (form.antPlusConnector && form.antPlusConnector->isRunning) form.sensorIntake.processANTHRM();
}

void RideDisplay::step24RedisplaySimpleExercise() {
    // A full redisplay comes first and also recolors the buttons. In that case a pending recolor
    // request stays set and waits for a later tick.
    if (take(doRedisplaySimpleExercise)) {
        updateSimpleExerciseLeg(-1);
        resetWattButtonColors();
        form.workoutRun.setCurrentLegColor();
    } else if (doRecolorButtons && !(tickTime < recolorButtons.load())) {
        doRecolorButtons = false;
        resetWattButtonColors();
    }
}

void RideDisplay::step26EnableDownloadButtons() {
    if (take(doEnableDownloadButtons)) form.planDownloads.enabledDownloadButtons(true);
}

void RideDisplay::step27ShareScreenshot() {
    // Uses the clock at call time, not tickTime.
    if (!doShareScreenshot || !(ui::App::now() > doShareScreenshotEarliest.load())) return;
    doShareScreenshot = false;
    doShareScreenshotEarliest = 0;
    // Design-time, loading, reading, designing, designer form, updating, style applied.
    const bool states[] = {false, mapPageLoading().value_or(false), false, false, false,
                           mapY && mapY->isUpdating(), mapInitialised().value_or(false)};
    std::string words;
    // Joins the seven states with single spaces and no leading space, e.g. "False True False".
    for (const bool state : states) words += std::string(words.empty() ? "" : " ") + TStringUtils::BoolToStr(state);
    mlog::info("Wait for Map-Screenshot " + words);
    requestMapScreenshot();
    // Panels are enabled again right after the screenshot is requested; the map's event delivers
    // the picture later.
    form.enablePanels(true);
}

void RideDisplay::step28AutoPause() {
    // Auto-pause marks are served only when the distance auto-pause returned false.
    if (!courses->serveDistanceAutoPause()) form.workoutRun.serveAutoPauseMarks();
}

void RideDisplay::step30CourseMarkers() { displayCourseMarkers(); }

void RideDisplay::step31ReadExerciseFromFilename(ui::Control* sender) {
    if (!take(doReadExerciseFromFilename)) return;
    std::string value;
    {
        std::lock_guard lock(requestMutex);
        // Swapping under the lock takes the text and leaves the stored field empty for the next
        // request.
        value.swap(doReadExerciseFromFilenameValue);
    }
    // The text is split at the first '|'. For "a.pdzx|3", file is "a.pdzx" and selection is "3".
    // Without a bar, substr(0, npos) gives the whole text as file and selection is empty.
    const std::size_t bar = value.find('|');
    const std::string file = value.substr(0, bar);
    const std::string selection = bar == std::string::npos ? std::string() : value.substr(bar + 1);
    form.workoutLibrary.readExerciseFromFilename(file, selection, true, true, false, false, false, true);
    form.showActionArea("trainings");
    form.rideHistory.tiTrainingsClick(sender);
}

void RideDisplay::step33BlinkExerciseDescription() {
    // When the rectangle is missing the flag stays set, but nothing is drawn.
    if (!blinkExerciseDescription || !c.rExerciseDescription) return;
    ui::Stroke& stroke = c.rExerciseDescription->stroke;
    if (ui::App::now() > blinkExerciseDescriptionUntil.load()) {
        stroke.color = 0;
        blinkExerciseDescription = false;
    } else {
        // Toggles the stroke between 0 and the colour on each tick until the deadline passes.
        // After that the stroke ends at 0 and blinking stops.
        stroke.color = stroke.color == 0 ? 0xFFA95DE4 : 0;
    }
    c.rExerciseDescription->repaint();
}

void RideDisplay::step34VideoSpeed() { checkCourseVideoSpeed(); }

void RideDisplay::step35CourseStep() { processCourseStep(); }

void RideDisplay::step36ChangeWattForRamp() {
    // Runs on every tick while the pause button is bound and enabled.
    if (isOn(c.btPause)) form.workoutRun.changeWattForRamp();
}

void RideDisplay::step37RevertToPlayer() {
    const TDateTime due = revertToPlayer;
    // A due time of 0 or less means no request; otherwise it waits until the clock reaches that
    // time.
    if (!(due > 0) || ui::App::now() < due) return;
    if (isOn(c.btPause)) {
        mlog::info("RevertBackToPlayer");
        if (form.TabControl && c.tiPlayer) form.TabControl->setActiveTab(c.tiPlayer);
        form.media.tiPlayerClick(nullptr);
    }
    // Cleared even when the pause button is off, so each due time acts at most once.
    revertToPlayer = 0;
}

void RideDisplay::step42SyncDownloadProgress() { form.contentCloud.syncDownloadProgress(); }

void RideDisplay::step47RechoosePlatform() {
    if (!take(doRechoosePlatform)) return;
    // The platform combo is passed as sender, then enabled again after the click handler returns.
    form.planDownloads.btWizardDownloadRider1TPClick(c.cbDownloadsChoosePlatform);
    if (c.cbDownloadsChoosePlatform) c.cbDownloadsChoosePlatform->enabled = true;
}

void RideDisplay::step50HidePlaylistInfo() {
    // Only the flag is cleared; the stored time is overwritten by the next request.
    if (!doHidePlaylistInfo || !(tickTime > doHidePlaylistInfoTime.load())) return;
    doHidePlaylistInfo = false;
    if (c.rPlaylistInfo) c.rPlaylistInfo->visible = false;
}

void RideDisplay::step52ShowHelp() {
    if (take(showHelp)) form.settingsHelp.btHelpLocaleClick(nullptr);
}

void RideDisplay::step53UpdateExerciseGrid() {
    if (take(doUpdateExerciseGrid)) form.workoutLibrary.updateExerciseGrid();
}

void RideDisplay::step54ProcessProfile() {
    // While a device binding runs the action stays recorded for a later tick (never waited for).
    const TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (manager && manager->processNewDeviceRunning) return;
    // The flag is taken only after the busy check, so a request made during device binding is not
    // lost.
    if (take(doProcessProfile)) form.workoutRun.processProfile(doProcessProfileRow, doProcessProfileCol);
}

void RideDisplay::step55DeleteDevice() {
    if (take(doDeleteDevice)) form.connections.deleteDeviceOfGridRow(doDeleteDeviceRow);
}

void RideDisplay::step58HideMediaInfo() {
    if (!c.mMediaInfo || !c.mMediaInfo->visible || form.media.isDisplayedLyrics) return;
    // Hides the media info only after its display time has passed and while no lyrics are shown.
    if (!(ui::App::now() > form.displayMediaInfoTime)) return;
    c.mMediaInfo->visible = false;
    // Repaints the playlist grid so the area under the hidden memo is redrawn.
    if (c.sgPlayList) c.sgPlayList->repaint();
}

void RideDisplay::step59ShowPlayerControl() {
    if (take(showPlayerControl)) form.media.showMediaControl();
}

void RideDisplay::step61MenuTime() {
    TMyMenuItemList* menu = form.sideMenu();
    if (!menu || !menu->showTime) return;
    // Minute within the hour of the tick. For example, 3,725,000 ms gives 62 minutes, and 62 % 60
    // is 2. The time is updated only when this differs from the menu's stored minute.
    const int minute = static_cast<int>(ride::dateTimeToMs(tickTime) / 60000 % 60);
    if (minute != menu->timeMinutes) form.settingsHelp.updateTime();
}
