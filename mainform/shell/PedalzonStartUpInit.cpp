// The start-up init from the settings: the run-time state and the long-lived objects of
// the window, the settings and riders-and-devices files, the difference to UTC, the
// window's display and scale, the known devices and riders, and the tool timer.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsSystem.h"
#include "core/Utf16.h"
#include "mainform/courses/GpxZoomElements.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/ToolTimer.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/TrainingUpload.h"
#include "ride/TrainingValues.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "ui/App.h"

namespace fs = std::filesystem;

using mainform::clearTexts;
using mainform::intSetting;
using mainform::isCheckedBox;
using mainform::setCheckedQuietly;
using mainform::setItemIndexQuietly;
using mainform::setTextOf;
using mainform::setVisible;

namespace {

// Gives the log text of a flag; used where the phone mode is logged after the display checks.
const char* boolText(bool value) { return value ? "true" : "false"; }

// Strips spaces, tabs, CR and LF from both ends. Text made only of these, or empty text, gives an
// empty string. Example: "  Event 7 \n" becomes "Event 7".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Adds one trailing slash to a non-empty folder path, so "/media/usb" becomes "/media/usb/". An
// empty path stays empty, which is what lets the storage search button below test whether a device
// path is unset.
std::string withSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// The logging code of the current levels ("1010").
std::string currentLoggingCode() {
    // Joins the four levels in the order info, debug, connections info, connections debug. The
    // result is then searched for inside the logging combo's item texts to preselect the entry
    // that fits the present levels.
    return std::to_string(mlog::infoLevel.load()) + std::to_string(mlog::debugLevel.load()) +
           std::to_string(mlog::connectionsInfoLevel.load()) + std::to_string(mlog::connectionsDebugLevel.load());
}

}  // namespace

// Maps the larger screen side to a default display scale in percent. The side is rounded, divided
// by the OS scale (a non-positive scale counts as 1) and truncated. The result is then bucketed:
// below 800 gives 60, below 1050 gives 70, below 1200 gives 80, below 1400 gives 90, else 100.
// Example: 1920 at scale 1.5 gives 1280, which falls in the bucket for 90.
int TPedalzonF::defaultDisplayScale(float largerSide, float scale) {
    const int s = static_cast<int>(std::trunc(std::round(largerSide) / (scale > 0 ? scale : 1.0f)));
    if (s < 800) return 60;
    if (s < 1050) return 70;
    if (s < 1200) return 80;
    if (s < 1400) return 90;
    return 100;
}

// Runs in a fixed order whose later steps rely on earlier ones. bleForm exists before the lists
// that take its pointer, and the settings files are read before the controls that show their
// values.
void TPedalzonF::initTool() {
    ui::App& app = ui::App::instance();
    const mainform::settings::StoredSettings setting{*this};

    // ---- Phase A: environment.
    mlog::info("Init-Tool");
    doFinishInit = false;
    mlog::info("Linux (64-bit)");
    {
        ui::Control* sendLogs = findChild("cbConfigAutomatedSendLogs");
        ui::Control* splitToDown = findChild("cbConfigSplitToDown");
        ui::Control* ffmpegAudio = findChild("cbConfigUseFFMPEGAudioPlayer");
        ui::Control* osFullscreen = findChild("cbConfigOSFullscreen");
        // When the split and audio boxes are both hidden, the send-logs box moves to the split
        // box's place. Otherwise it moves to the full-screen box's place if that one is hidden. If
        // neither case holds, or a box is missing, it stays put.
        if (sendLogs && splitToDown && ffmpegAudio && !splitToDown->visible && !ffmpegAudio->visible) {
            sendLogs->setPosition(splitToDown->x, splitToDown->y);
        } else if (sendLogs && osFullscreen && !osFullscreen->visible) {
            sendLogs->setPosition(osFullscreen->x, osFullscreen->y);
        }
    }
    mlog::info("OS-Name/Version    Linux " + TStringUtils::getWindowsBuild() + " (" +
               TStringUtils::OSPlatformToStr(TStringUtils::getOSPlatform()) + "-" +
               TStringUtils::OSArchitectureToStr(TStringUtils::getOSArchitecture()) + ")");
    test1 = test2 = test3 = false;
    test4 = 5;
    mainThreadId = std::this_thread::get_id();

    // ---- Phase B: run-time state and the first objects.
    metricSystem = true;
    doDisplayRiderHello = true;
    manualControlEnabled = true;
    lastRiderDisplayTimer = app.now();
    lastRiderDisplayTick = app.tickMs();
    displayMediaInfoTime = 10;
    // This is only a starting value; it is replaced by five tool-timer intervals once the timer
    // exists.
    maxRiderDisplayTime = 500;
    programDataDirectory = appPathRef;
    selectSGExercisesRow = -1;
    selectSGExercisesInfoRow = -1;
    resizeInfoMemo = 0;
    doMyResize = false;
    lastMyResize = 0;
    lastMyResizeTick.reset();
    curGPXZoomCount = 5;
    workoutRun.trainingRefresh = 5000;
    workoutLibrary.editorMode = -1;
    bleForm = std::make_unique<TPedalzonBleForm>(*this);
    gs = std::make_unique<TGroupSessionInfo>();
    // The logging combo's change handler is taken off while its index is set here and again at the
    // level match below, so neither selection runs it. It is put back after the zoom bar is built.
    ui::NotifyEvent loggingHandler;
    if (auto* logging = findChildAs<ui::ComboBox>("cbConfigLogging")) {
        loggingHandler = std::move(logging->onChange);
        logging->onChange = nullptr;
        logging->setItemIndex(0);
    }
    if (auto* tpDate = findChildAs<ui::DateEdit>("eDownloadsTPDate")) tpDate->setDate(app.now() - 3.0);
    setVisible(*this, {"lExercisesInfo", "eQuestion", "btHelpSendLogs"}, false);
    settingsHelp.defaultVideoCheckSettings();
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    // Each page is moved under layout unless it already sits there; null pages are skipped.
    for (ui::Control* page : {static_cast<ui::Control*>(pWizard), static_cast<ui::Control*>(pWorkouts),
                              static_cast<ui::Control*>(pDebug), static_cast<ui::Control*>(tiDownload)}) {
        if (page && page->parent() != layout) page->setParent(layout);
    }
    setVisible(*this,
               {"pEditorMusic", "rBackground", "btBPMERG1", "btBPMERG2", "btExercisesActivatePlan", "cbRSRider1",
                "cbRSRider2", "cbRSRPM1", "cbRSRPM2", "cbRSBPM1", "cbRSBPM2", "cbRSPower1", "cbRSPower2",
                "cbRSTrainer1", "cbRSTrainer2", "btReconnectSome", "mNextInfo", "btPlayLUnmute",
                "btWizardCreateNewRider1", "btWizardCreateNewRider2", "lMapError", "btConnectionsNewRider",
                "btConnectionsDeleteRider", "cbConnectionsSearchFounds", "btConnectionsStartPage",
                "btConnectionsTutorial", "sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime",
                "btQuestionNoLabel", "lSETargetMeter", "eSETargetMeter"},
               false);
    powerLogDetails = false;
    rpmLogDetails = false;
    heartbeatLogDetails = false;
    setTextOf(findChild("lCountdown"), "");
    setVisible(*this, {"rCountdown"}, false);
    for (const char* name : {"btSaveOpenOK", "btSaveOpenCancel", "btSaveOpenHelp"}) {
        if (auto* button = findChildAs<ui::TextControl>(name)) {
            // Clearing the font-colour bit of the styled settings lets the fixed colour below win
            // over the active style for these three buttons.
            button->styledSettings &= ~static_cast<unsigned>(ui::StyledFontColor);
            button->textSettings.fontColor = 0xFF000000;
        }
    }
    if (auto* search = findChildAs<ui::TextControl>("eExerciseSearch")) {
        if (auto* sizeFrom = findChildAs<ui::TextControl>("btWizardOpenFTPTest")) {
            // The search edit takes its font size from the FTP-test button. The size bit is
            // cleared first so the style does not override it. Nothing changes if either control
            // is missing.
            search->styledSettings &= ~static_cast<unsigned>(ui::StyledSize);
            search->textSettings.font.size = sizeFrom->textSettings.font.size;
        }
    }
    rideDisplay.clearRider1Values(false);
    rideDisplay.clearRider2Values(false);
    // Every tab header is hidden; the tabs can still be shown through setActiveTab below.
    for (int i = 0; i < TabControl->tabCount(); ++i) TabControl->tab(i)->visible = false;
    if (auto* logging = findChildAs<ui::ComboBox>("cbConfigLogging")) {
        const std::string code = currentLoggingCode();
        // Picks the first item whose text contains the level code. With no match, the index stays
        // at 0 as set above.
        for (int i = 0; i < logging->count(); ++i) {
            if (logging->items[static_cast<std::size_t>(i)].text.find(code) != std::string::npos) {
                logging->setItemIndex(i);
                break;
            }
        }
    }
    setVisible(*this, {"tiGPX"}, false);
    antPlusConnector = std::make_unique<TAntPlusConnector>();
    trainingUploadList = std::make_unique<TTrainingUploadList>();

    // ---- Phase C: course zoom bar.
    setVisible(*this, {"rGPXZoom", "rGPXZoomBT"}, false);
    mainform::createRGPXZoomElements(*this);
    setVisible(*this, {"sgExercisesPanel"}, false);
    rideDisplay.freeMap(false);
    {
        ui::Control* fullScreen = findChild("cbConfigActivateFullScreen");
        ui::Control* smallUpdates = findChild("cbConfigSmallUpdates");
        if (fullScreen && smallUpdates && !fullScreen->visible) smallUpdates->setPosition(fullScreen->x, fullScreen->y);
    }
    // Restores the handler taken off earlier. When the combo had none, a handler that forwards to
    // settingsHelp is attached instead.
    if (auto* logging = findChildAs<ui::ComboBox>("cbConfigLogging")) {
        logging->onChange = loggingHandler ? std::move(loggingHandler)
                                           : [this](ui::Control* sender) { settingsHelp.cbConfigLoggingChange(sender); };
    }
    settingsHelp.applyLoggingVisibility();
    performanceInfo = std::make_unique<TPerformanceInfo>();
    clearTexts(*this, {"lConfigCopyMove", "lConnectionsBPM1", "lConnectionsRPM1", "lConnectionsRPM1II",
                       "lConnectionsPower1", "lConnectionsPower1II", "lConnectionsTrainer1", "lConnectionsBPM2",
                       "lConnectionsRPM2", "lConnectionsRPM2II", "lConnectionsPower2", "lConnectionsPower2II",
                       "lConnectionsTrainer2"});
    sensorIntake.showConnectionsInfo(true, true);

    // ---- Phase D: the two files, local time and the first settings.
    configList.clear();
    programDataDirectory = appPathRef;
    setTextOf(findChild("eConfigProgramDataDirectory"), programDataDirectory);
    std::error_code ec;
    // Both file names are appended directly to appPathRef, so that path is expected to end in a
    // separator.
    const std::string settingsFile = appPathRef + "Pedalzon.pdzc";
    const std::string connectionsFile = appPathRef + "Pedalzon.pzcc";
    // With no program-data path, neither file is read, and both lists stay empty after their clear
    // calls.
    const bool haveFolder = !appPathRef.empty();
    if (haveFolder && fs::exists(settingsFile, ec)) {
        TConfigList::Repair repair;
        // A read that throws is only logged. noticeDamagedFile still runs with whatever the repair
        // record gathered before the failure.
        try {
            configList.read(settingsFile, &repair);
        } catch (const std::exception& e) {
            mlog::error("Invalid " + appPathRef + "Pedalzon.pdzc: " + e.what());
        }
        noticeDamagedFile(repair);
    }
    connectionList.clear();
    if (haveFolder && fs::exists(connectionsFile, ec)) {
        TConfigList::Repair repair;
        try {
            connectionList.read(connectionsFile, &repair);
        } catch (const std::exception& e) {
            mlog::error("Invalid " + appPathRef + "Pedalzon.pzcc: " + e.what());
        }
        noticeDamagedFile(repair);
    }

    TBluetoothLEPowerDecoder::resetTestMode();
    trainerTestMode = false;
    initTestValues(setting.text("TestValue"));
    displayedNewDownloadInfo = setting.boolean("DisplayedNewDownloadInfo");
    workoutRun.askForStop = setting.integer("AskForStop");
    // Missing keys fall back to the given defaults: no watt renewal, no second power device,
    // device-type overwrite on. The second box is checked only when the stored number is exactly
    // 1.
    setCheckedQuietly(findChild("cbConnectionsRenewWatt"), connectionList.getBooleanValue("RenewWatt", false));
    setCheckedQuietly(findChild("cbConnectionsSecondPowerDevice"), intSetting(connectionList, "2ndPWDeviceX", 0) == 1);
    setCheckedQuietly(findChild("cbConnectionsOverwriteDT"), connectionList.getBooleanValue("OverwriteDeviceType", true));
    // Event info made only of whitespace counts as none after trimming, so the event buttons stay
    // hidden.
    activeEventInfo = trimmed(setting.text("ActiveEventInfo"));
    if (!activeEventInfo.empty()) {
        setVisible(*this, {"btWizardEvent", "btWizardEventLeave"}, true);
        mlog::info("Found activeEventInfo: " + activeEventInfo);
        setVisible(*this, {"lWizardOther1", "lWizardOther2", "lWizardOther3"}, false);
    }
    // Each panel gets a fixed tag string, looked up by name; panels the window lacks are skipped.
    for (const auto& [name, tagText] : {std::pair{"pRider1Out", "pRider1Out_Mama"}, {"pRider2Out", "pRider2Out_Mama"},
                                        {"pRider1In", "pRider1In_Mama"}, {"pRider2In", "pRider2In_Mama"},
                                        {"pRider1FTP", "pRider1FTP"}, {"pRider2FTP", "pRider2FTP"},
                                        {"pRider1Balance", "pRider1Balance"}, {"pRider2Balance", "pRider2Balance"}}) {
        if (ui::Control* c = findChild(name)) c->tagString = tagText;
    }
    setVisible(*this, {"rBrowserDragDrop", "browserDragDrop", "gpxRect", "pSaveOpen", "progressArc",
                       "rExerciseDescription", "checkGroup", "pConnectionsSetup"},
               false);
    pQuestion->visible = false;
    // Moves the question panel to the exercise panel's top while keeping its own left edge.
    pQuestion->setPosition(pQuestion->x, pExercise->y);
    resizeSaveOpen();
    if (auto* trainings = findChildAs<ui::TabItem>("tiTrainings")) TabControl->setActiveTab(trainings);
    setVisible(*this, {"pConnections1General", "pConnections1Values", "pConnections1Devices", "pConnections2General",
                       "pConnections2Values", "pConnections2Devices"},
               true);
    {
        // Only the exact strings "Top" and "Bottom" change the tab position. Any other value,
        // including a missing key, leaves it as it is.
        const std::string position = configList.getStringValue("TabPosition", "");
        if (position == "Top") TabControl->tabPosition = ui::TabPosition::Top;
        else if (position == "Bottom") TabControl->tabPosition = ui::TabPosition::Bottom;
    }
    // Built after bleForm so it receives a live pointer; the update-label and check-box lists
    // below depend on bleForm in the same way.
    disableDuringTraining = std::make_unique<TDisableDuringTraining>(bleForm.get());
    workoutLibrary.editorMode = -1;
    core::initZuluTimeDifference();
    workoutRun.trainingRefresh = 5000;

    setCheckedQuietly(findChild("cbConfigSlowHardware"), setting.boolean("SlowHardware"));
    if (isCheckedBox(findChild("cbConfigSlowHardware")))
        mlog::info("slow hardware found: " + std::to_string(workoutRun.trainingRefresh.load()));
    // A stored AskForStop of 2 leaves the box unchecked; any other value, 0 included, checks it.
    setCheckedQuietly(findChild("cbConfigAskForStop"), setting.integer("AskForStop") != 2);
    setCheckedQuietly(findChild("cbConfigTcxByMail"), setting.boolean("TCXByMail"));
    syncRiderInfo = setting.boolean("SyncRiderInfo");
    skipConfigureRiderQuestion = setting.integer("skipConfigureRiderQuestion");
    firstStartAfterInstallation = setting.boolean("firstStartAfterInstallation");
    externalDevice1 = withSeparator(setting.text("AltDownloadPath1"));
    externalDevice2 = withSeparator(setting.text("AltDownloadPath2"));
    // The search button stays enabled while at least one of the two external paths is unset.
    if (ui::Control* search = findChild("btStorageSearch"))
        search->enabled = externalDevice1.empty() || externalDevice2.empty();
    // If the first read throws, the second is skipped. The exception is logged, and both fields
    // keep whatever values they held before.
    try {
        downloadDeviceE = configList.getInt64Value("DownloadDeviceE", 0);
        downloadDeviceM = configList.getInt64Value("DownloadDeviceM", 0);
    } catch (const std::exception& e) {
        mlog::info(std::string("DownloadDevice settings ignored: ") + e.what());
    }
    contentCloud.loadVersionSettings();
    alarmOn = setting.boolean("AlarmOn");
    doneFileMigration = setting.boolean("FileMigration2210");
    // Each migration runs only while its stored flag is false, and an empty result counts as not
    // done. A success of either one sets firstTimeFileMigration, which nothing here resets.
    if (!doneFileMigration && contentCloud.migrateFilenames().value_or(false)) {
        doneFileMigration = true;
        firstTimeFileMigration = true;
    }
    doneFileMigration2 = setting.boolean("FileMigration2301");
    if (!doneFileMigration2 && contentCloud.migrateFilenames2().value_or(false)) {
        doneFileMigration2 = true;
        firstTimeFileMigration = true;
    }
    // Each stored key is decrypted into its field. The edit then shows one asterisk per UTF-16
    // code unit of the result, never the key itself. An empty stored value leaves both field and
    // edit untouched.
    for (const auto& [key, edit, target] : {std::tuple{"LastCloudKey", "eDownloadsCloudKey", &cloudKey},
                                            std::tuple{"LastAdminKey", "eDownloadsAdminKey", &adminKey}}) {
        const std::string stored = configList.getStringValue(key, "");
        if (stored.empty()) continue;
        *target = Crypt::decrypt(stored, Crypt::kCloudKeysKey);
        setTextOf(findChild(edit), std::string(core::utf16Length(*target), '*'));
    }
    mlog::info("External Device: " + externalDevice1 + " " + externalDevice2);
    // Downloads may write to the devices' folders too.
    TFileUtils::setProgramFolders(appPath, appPathRef, externalDevice1, externalDevice2);

    // ---- Phase E: Bluetooth, timers and media.
    rideDisplay.riderGridDisplayEnabled = false;
    // The manufacturer list is taken from this manager only later, once the device list exists,
    // and only if a manager was made.
    sensorIntake.createBluetoothManager();
    setVisible(*this, {"btDownloadMediaCodecs", "pWizard"}, false);
    updateLabelList = std::make_unique<TUpdateLabelList>(bleForm.get());
    enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(bleForm.get());
    bleTimerEnabled = false;
    lastBleTimer = 0;
    lastBleTimerTick = app.tickMs();
    trainingDisplayCache = std::make_unique<TTrainingDisplayCache>();
    trainingDisplayCache->emptyCache();
    playerTimerEnabled = false;
    exerciseTimerEnabled = false;
    riderDisplayEnabled = false;
    // A sleep function set elsewhere is kept; only a missing one gets this default, which blocks
    // the calling thread.
    if (!uiSleep) uiSleep = [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // The timer gets an interval of 100, and maxRiderDisplayTime becomes five intervals (500 for
    // that interval), replacing the starting value above. The timer is started well before
    // toolInitialised is set at the end.
    toolTimer = std::make_unique<TToolTimer>(*this, 100);
    maxRiderDisplayTime = 5 * toolTimer->interval.load();
    toolTimer->start();
    setVisible(*this, {"cbConfigDownloadInThread"}, false);
    clearTexts(*this, {"lConnectionsStatus", "lConnectionsBPM1", "lConnectionsBPM1Status", "lConnectionsBPM2",
                       "lConnectionsBPM2Status", "lTrainingsWattInfo", "lTrainingsBPMInfo"});
    mlog::info("Init with Linux (10000)");
    media.readKnownMediaFiles();
    manualControlEnabled = true;

    // ---- Phase F: display.
    if (ui::Control* phone = findChild("cbConfigPhoneMode")) {
        setCheckedQuietly(phone, setting.boolean("PhoneMode"));
        // When the change handler returns false, the phone-mode flag is taken straight from the
        // box.
        if (!settingsHelp.cbConfigPhoneModeChange(nullptr)) settingsHelp.isPhoneMode = isCheckedBox(phone);
        // On a start in phone mode with PhoneModeNew not yet stored, four keys are written and
        // saving is enabled. PhoneModeNew then stays true, so later starts skip this block.
        if (isCheckedBox(phone) && !setting.boolean("PhoneModeNew")) {
            configList.storeBooleanValue("PhoneModeNew", true);
            configList.storeBooleanValue("ShowAllControls", false);
            configList.storeBooleanValue("ShowVideos", false);
            configList.storeBooleanValue("ShowEditor", false);
            settingsHelp.configSaveEnabled(1);
        }
    }
    setCheckedQuietly(findChild("cbConfigShowAllControls"), setting.boolean("ShowAllControls"));
    setCheckedQuietly(findChild("cbConfigShowVideos"), setting.boolean("ShowVideos2"));
    setCheckedQuietly(findChild("cbConfigShowEditor"), setting.boolean("ShowEditor2"));
    setCheckedQuietly(findChild("cbConfigLessButtonOnStartPage"), setting.boolean("StartPageLessButtons"));
    // The click handlers are called with no sender to apply the unchecked state of the editor and
    // all-controls boxes.
    if (!isCheckedBox(findChild("cbConfigShowEditor"))) settingsHelp.cbConfigShowEditorClick(nullptr);
    if (!isCheckedBox(findChild("cbConfigShowAllControls")))
        settingsHelp.cbConfigShowAllControlsClick(nullptr);
    rideDisplay.showQuickPanel();
    mlog::info(std::string("check current display (PhoneMode: ") + boolText(settingsHelp.isPhoneMode) + ")");

    currentDisplay = setting.integer("ScreenDisplay");
    // An index outside the connected displays falls back to the first. With two displays, a stored
    // 2 or -1 becomes 0.
    if (currentDisplay > app.displayCount() - 1 || currentDisplay < 0) currentDisplay = 0;

    initStyle(true);
    mlog::info("check OS-Scale");
    initScale();
    mlog::info("checked OS-Scale");

    // The handler is detached while the stored scale is set, so setting it does not act as a user
    // change. The log shows the same side-over-scale value that defaultDisplayScale buckets, then
    // the default from displayScaleDefault.
    if (auto* scale = findChildAs<ui::TrackBar>("tbConfigScale")) {
        ui::NotifyEvent handler = std::move(scale->onChange);
        scale->onChange = nullptr;
        const float larger = mainform::settings::largerDisplaySide(*this);
        const int scaleDefault = mainform::settings::displayScaleDefault(*this);
        mlog::info("Default-Scale: " +
                   std::to_string(static_cast<int>(std::trunc(std::round(larger) / (osScale > 0 ? osScale : 1.0f)))) +
                   " " + std::to_string(scaleDefault));
        scale->setValue(static_cast<float>(setting.integer("DisplayScale")));
        scale->onChange = std::move(handler);
    }

    setVisible(*this, {"mMediaInfo", "pReconnectSome", "pQuick"}, false);
    if (ui::Control* c = findChild("btConnectionsSearchNew")) c->tagString = "Search New";
    if (ui::Control* c = findChild("btConnectionsReconnectAll")) c->tagString = "Reconnect All";
    setVisible(*this, {"btConnectionsSave", "btConfigClearPlayFileCache", "btHideExercise", "btConfigSave",
                       "btAdjustExercises", "btRecalcElevation", "eDebugComputerName", "eDebugEmail"},
               false);
    if (ui::Control* save = findChild("btConfigSave")) save->enabled = false;
    // Fixes the debug memo's top at 48 while keeping its left edge.
    if (ui::Control* memo = findChild("mDebug")) memo->setPosition(memo->x, 48);

    // ---- Phase G: devices, riders and last touches.
    deviceList = std::make_unique<TDeviceList>();
    if (sensorIntake.bluetoothManager) sensors::setManufacturerList(sensorIntake.bluetoothManager->manufacturerList);
    riderList = std::make_unique<TRiderList>();
    // Riders are read only when the device read reports no error. Either error text is shown as an
    // error message, and an exception from either read is only logged. Both lists already exist,
    // so the calls after this block have objects even without the file.
    if (haveFolder && fs::exists(connectionsFile, ec)) {
        try {
            const std::string deviceError = deviceList->read(connectionsFile, myFormatSettings);
            if (!deviceError.empty()) {
                showInfo(deviceError, mtError);
            } else {
                const std::string riderError = riderList->read(connectionsFile, appPathRef, myFormatSettings,
                                                               configList.getBooleanValue("PlusMinusWattMode", true));
                if (!riderError.empty()) showInfo(riderError, mtError);
            }
        } catch (const std::exception& e) {
            mlog::error("Invalid " + appPathRef + "Pedalzon.pzcc: " + e.what());
        }
    }
    connections.fillSearchFoundsCombo();
    // The found-devices combo is usable only when at least one device was read.
    if (ui::Control* founds = findChild("cbConnectionsSearchFounds")) founds->enabled = deviceList->count() > 0;
    riderList->logRiderWorkouts();
    settingsHelp.setBrowserEmulation();
    workoutRun.riderGrid1.lRiderName = findChild("lRider1Name");
    workoutRun.riderGrid2.lRiderName = findChild("lRider2Name");
    media.useDynamicVideoSpeed = setting.boolean("DynamicVideo");
    setVisible(*this, {"sgExercisesUp", "sgExercisesDown"}, false);
    media.applyDynamicVideoSpeed(nullptr);
    setVisible(*this, {"cbPlayDynamicVideoSpeed", "lExercises"}, false);
    // Marks the init done; the three steps after it run with the flag already set.
    toolInitialised = true;
    planDownloads.afterStoragePathsChanged();
    mlog::info("Tool initialised");
}
