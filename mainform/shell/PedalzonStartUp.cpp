// The main window's creation and its first activation: version, folders, formats, the
// start lines of the log, then the start-up order with its status window.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StartUp.h"
#include "core/StringUtilsSystem.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/display/DisplayTranslations.h"
#include "mainform/settings/BrowserPage.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StatusForm.h"
#include "media/MediaCenter.h"
#include "model/Rider.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"
#include "ui/qt/DefaultFont.h"

namespace fs = std::filesystem;

using mainform::isCheckedBox;
using mainform::setCheckedQuietly;
using mainform::setItemIndexQuietly;
using mainform::setTextOf;

namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// True as soon as one regular file lies directly in folder, without looking into subfolders. A
// missing folder or an iteration error gives false, since the error_code overloads never throw.
bool hasFiles(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) return true;
    }
    return false;
}

}  // namespace

// Fills the version, program paths, format settings, progress bars and cached tick controls.
// Setting firstActivation here lets FormActivate run its body once.
void TPedalzonF::FormCreate() {
    versionStr = "2.3.48";
    versionBuild = "b";
    majorVersion = 23;
    minorVersion = 48;
    formDestroyReached = false;
    toolInitialised = false;
    skipAppException = false;
    skipAppExceptionType = 0;
    try {
        // If the computer name cannot be read, the brackets stay empty.
        hwInfo = "Linux [" + TStringUtils::getComputerName() + "]";
    } catch (const std::exception&) {
        hwInfo = "Linux []";
    }
    appName = fs::path(platform::programPath()).filename().string();
    appPath = platform::programFolder();

    // Folders, "Pedalzon.cfg", log pruning and the day log: the program's main block ran
    // them before the window (core::StartUp); without it (tests) the folders stay empty.
    const core::StartResult& start = core::StartUp::current();
    // appPathOrg starts as the program folder and is replaced only when the start-up succeeded.
    appPathOrg = appPath;
    if (start.ok) {
        appPath = start.appPath;
        appPathOrg = start.appPathOrg;
        appPathRef = start.appPathRef;
        appPathRefInit = start.appPathRefInit;
        windowsStore = start.windowsStore;
        emptyCfgListAtStart = start.emptyCfgListAtStart;
        // The list is cleared first, so only the entries from the start-up remain.
        configList.clear();
        for (const auto& entry : start.config) configList.getEntry(entry->key, true)->value = entry->value;
    }

    // File formats stay fixed, while the display copies start from the user's locale with fixed
    // separators and patterns. Example: dateFormatSettings uses "DD.MM.YYYY" and
    // dateFormatSettingsUS uses "MM/DD/YYYY" whatever the locale says.
    myFormatSettings = core::fileFormatSettings();
    myShortFormatSettings = myFormatSettings;
    myShortFormatSettings.shortTimeFormat = myShortFormatSettings.longTimeFormat = "hh:mm";
    const TFormatSettings user = core::userFormatSettings();
    timeFormatSettings = user;
    timeFormatSettings.timeSeparator = ":";
    timeFormatSettings.shortTimeFormat = timeFormatSettings.longTimeFormat = "hh:mm:ss.zzz";
    shortTimeFormatSettings = user;
    shortTimeFormatSettings.timeSeparator = ":";
    shortTimeFormatSettings.shortTimeFormat = shortTimeFormatSettings.longTimeFormat = "hh:mm:ss";
    dateFormatSettings = user;
    dateFormatSettings.dateSeparator = ".";
    dateFormatSettings.shortDateFormat = dateFormatSettings.longDateFormat = "DD.MM.YYYY";
    dateFormatSettingsUS = user;
    dateFormatSettingsUS.dateSeparator = "/";
    dateFormatSettingsUS.shortDateFormat = dateFormatSettingsUS.longDateFormat = "MM/DD/YYYY";

    setCheckedQuietly(findChild("cbConfigDeactivateLogging"), configList.getBooleanValue("DeactivateLogging", false));

    std::string startLine = "Start " + appName + " (" + appPath + ") [" + appPathRef + "] {" + appPathRefInit + "}";
    // The original path is added only when it differs from appPath.
    if (appPath != appPathOrg) startLine += " \"" + appPathOrg + "\"";
    mlog::info(startLine);
    mlog::info(std::string("Skia: ") + boolText(core::skiaCanvas()));
    if (TDefaultFont::loadFont("PedalzonFont")) {
        mlog::info("Font.ttf loaded");
    } else {
        mlog::info("Can´t load Font.ttf");
    }
    if (start.ok && !start.createNote.empty()) mlog::info(start.createNote);

    // Each bar's three controls are looked up by name and cast. A missing or differently typed
    // control reaches the handler as null.
    auto bindBar = [this](const char* track, const char* value, const char* label) {
        auto* t = dynamic_cast<ui::Rectangle*>(findChild(track));
        auto* v = dynamic_cast<ui::Rectangle*>(findChild(value));
        auto* l = dynamic_cast<ui::TextControl*>(findChild(label));
        return std::make_unique<TMyProgressHandler>(t, v, l);
    };
    myConnectionsProgressHandler = bindBar("pbConnections", "pbConnectionsValue", "lConnectionsStatus");
    myDownloadAllHandler = bindBar("pbDownloadAll", "pbDownloadAllValue", "lDownloadAll");
    myDownloadStepHandler = bindBar("pbDownloadStep", "pbDownloadStepValue", "lDownloadStep");

    // The tick controls are looked up once here, so the periodic ticks need no name search.
    tickControls.mNextInfo = findChild("mNextInfo");
    tickControls.lCountdown = findChildAs<ui::TextControl>("lCountdown");
    tickControls.rCountdown = findChild("rCountdown");
    tickControls.lGroupSessionTime = findChildAs<ui::TextControl>("lGroupSessionTime");
    tickControls.btPlay = findChild("btPlay");

    firstActivation = true;
    formActivated = false;
    mlog::info("Started Pedalzon " + versionStr + versionBuild);
    mlog::info(windowsStore ? "Linux-Store version" : "Linux-Installer version");

    settingsHelp.createMenuItemList();
}

// Shows the progress and also logs it. With a null status window it only logs.
void TPedalzonF::setStartProgress(TStatusF* statusForm, int percent, const std::string& text) {
    if (statusForm) statusForm->setProgress(percent, text);
    mlog::info(std::to_string(percent) + " - " + text);
}

void TPedalzonF::setDisplayTranslations() {
    mainform::DisplayTranslationContext ctx = mainform::defaultDisplayTranslationContext(*this);
    ctx.darkStyle = darkMode;
    ctx.metricUnits = metricSystem;
    ctx.eventInfo = activeEventInfo;
    ctx.programFolder = appPath;
    ctx.translateBPMForm = [this] { zones.translateBPMForm(); };
    mainform::applyDisplayTranslations(*this, ctx);
}

// Info logging counts as on for any level above 0.
bool TPedalzonF::infoLogOn() { return mlog::infoLevel.load() > 0; }

// Replaces only the first "{programData}\" with appPathRef and the first "{appPath}\" with
// appPath. It then turns every backslash into a slash and runs adjustDir. The placeholder's own
// backslash is consumed, so the folder must supply the separator: appPath "/opt/p/" turns
// "{appPath}\media\x" into "/opt/p/media/x". Empty text stays empty.
std::string TPedalzonF::resolvedFolder(const std::string& stored) const {
    if (stored.empty()) return stored;
    std::string text = stored;
    const auto replaceOnce = [&text](const std::string& placeholder, const std::string& folder) {
        const std::string::size_type at = text.find(placeholder);
        if (at != std::string::npos) text.replace(at, placeholder.size(), folder);
    };
    replaceOnce("{programData}\\", appPathRef);
    replaceOnce("{appPath}\\", appPath);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return TFileUtils::adjustDir(text);
}

void TPedalzonF::FormActivate() {
    // Only the first activation does anything.
    if (!firstActivation) return;
    const mainform::settings::StoredSettings setting{*this};

    // 1. The start-up init, then the window takes its display.
    layout->visible = false;
    initTool();
    // Cleared before the steps that can throw, so this body never runs twice.
    firstActivation = false;
    if (infoLogOn()) mlog::info("Initial FormActivate");
    defaultUseVulkan = core::vulkanCanvas();
    // An empty UseVulkan means no stored choice, and the box just shows the current canvas. A
    // stored choice switches the canvas only when it differs.
    if (configList.getStringValue("UseVulkan", "", true).empty()) {
        mlog::info(std::string("SKIA: Use Standard Graphic Engine (Vulkan: ") + boolText(core::vulkanCanvas()) + ")");
        setCheckedQuietly(findChild("cbConfigUseVulkan"), core::vulkanCanvas());
    } else {
        const bool use = setting.boolean("UseVulkan");
        setCheckedQuietly(findChild("cbConfigUseVulkan"), use);
        if (use != core::vulkanCanvas()) core::setVulkanCanvas(use);
        mlog::info(std::string("SKIA: Use Vulkan=") + boolText(use));
    }
    SizeWindow(true);
    formActivated = true;

    // 2. Status window.
    auto status = std::make_unique<TStatusF>();
    // The status window takes the wizard's fill colour.
    status->rBackground->fill.color = pWizard->fill.color;
    setStartProgress(status.get(), 0, "Initialize Pedalzon");
    status->show();
    rideHistory.setCbTrainingsDisplayInfo(nullptr);
    setStartProgress(status.get(), 10, "Initialize Pedalzon");

    // 3. Language and translations.
    const std::string osLanguage = platform::Locale::language();
    mlog::info("OS Default Language: " + osLanguage);
    if (auto* language = findChildAs<ui::ComboBox>("cbConfigLanguage")) {
        setItemIndexQuietly(language, language->indexOf(setting.text("Language")));
        // A stored language without an item: English.
        if (language->itemIndex() < 0) setItemIndexQuietly(language, language->indexOf("EN"));
    }
    defaultBrowser = 0;
    setItemIndexQuietly(findChild("cbConfigBrowser"), setting.integer("Browser"));
    if (ui::Control* key = findChild("eConfigGMapsKey")) {
        setTextOf(key, setting.text("GMapsKey"));
        settingsHelp.eConfigGMapsKeyExit(nullptr);
    }
    {
        auto* language = findChildAs<ui::ComboBox>("cbConfigLanguage");
        // The translation file follows the selected code, or EN when there is no selection. If
        // loading fails, this is logged and start-up goes on.
        const std::string code = language && language->itemIndex() >= 0 ? language->selectedText() : "EN";
        try {
            translation::init(translation::languageFileName(appPath, code));
        } catch (const std::exception& e) {
            mlog::exception("translation.init", e);
        }
    }
    setDisplayTranslations();
    translationInitialised = true;
    TabControl->setPosition(TabControl->x, getTopOffset());

    // 4. Style of the side menu.
    mlog::info("configure menu items");

    // 5. Side menu settings.
    if (setting.boolean("FullScreen")) setCheckedQuietly(findChild("cbConfigActivateFullScreen"), true);
    setItemIndexQuietly(findChild("cbConfigWidthFix"), setting.integer("DisplayWidth"));
    if (TMyMenuItemList* menu = sideMenu()) {
        // The menu takes the window's layout size, its captions the language just loaded;
        // the debug page is offered while log lines go to the screen.
        if (xwidth > 0 && xheight > 0) {
            // The menu gets an eighth of the layout width, at least 100: 1920 gives 240, and 640
            // gives 80, raised to 100.
            menu->panelWidth = std::max(xwidth / 8, 100.0f);
            menu->panelHeight = xheight;
            pMenu->setSize(menu->panelWidth, xheight);
        }
        menu->changeLanguage();
        // The debug entry shows when either log level is above 1.
        if (mlog::infoLevel.load() > 1 || mlog::debugLevel.load() > 1)
            menu->showDebug();
        else
            menu->hideDebug();
    }

    // A build suffix "a" is dropped and any other is appended: "2.3.48" with "b" becomes
    // "2.3.48b".
    currentVersion = versionStr + (versionBuild == "a" ? std::string() : versionBuild);
    contentCloud.programVersion.currentVersion = currentVersion;
    // 6. The version file: a check when it is old or asks for a new list or start page.
    ContentDownloads::of(*this).checkVersionAtStartUp();
    // 7. One picture of the downloaded start pages.
    ContentDownloads::of(*this).initStartPage();

    // 8. Bluetooth LE and the first media settings.
    setItemIndexQuietly(findChild("cbConfigBLEWait"), setting.integer("BLEMaxWait"));
    // The value queue exists before the service is created. performanceInfo is attached to the
    // manager before init runs.
    setBleQueue(std::make_shared<TBluetoothLEValueList>());
    setBluetoothLEService(std::make_shared<TBluetoothLEService>(bleForm.get()));
    if (sensorIntake.bluetoothManager) sensorIntake.bluetoothManager->performanceInfo = performanceInfo.get();
    bleServiceInterval = 50;
    if (sensorIntake.bluetoothManager) sensorIntake.bluetoothManager->init();
    setCheckedQuietly(findChild("cbConfigVideoHardwareAccelerated"),
                      setting.boolean("VideoHardwareAccelerated"));
    setCheckedQuietly(findChild("cbConfigVideoFullscreenWithOverlay"),
                      setting.boolean("VideoFullscreenWithOverlay"));
    setCheckedQuietly(findChild("cbConfigTrainingDisplay"), setting.boolean("TrainingDisplay"));
    trainingLineImprovement = isCheckedBox(findChild("cbConfigTrainingDisplay"));
    setCheckedQuietly(findChild("cbConfigDeactivateNewAutoPause"),
                      setting.boolean("DeactivateNewAutoPause"));
    setCheckedQuietly(findChild("cbConfigShowCompressedView"),
                      setting.boolean("ShowCompressedView"));
    {
        const std::string player = setting.text("VideoPlayer");
        // The stored player text picks the item: "Standard-" is 1, "OpenGL" is 2, "SDL" is 3, and
        // anything else is 0. For 2 and 3 the overlay option is switched off and disabled.
        const int item = player == "Standard-" ? 1 : player == "OpenGL" ? 2 : player == "SDL" ? 3 : 0;
        setItemIndexQuietly(findChild("cbConfigVideoPlayer"), item);
        if (item >= 2) {
            setCheckedQuietly(findChild("cbConfigVideoFullscreenWithOverlay"), false);
            if (ui::Control* overlay = findChild("cbConfigVideoFullscreenWithOverlay")) overlay->enabled = false;
        }
    }
    useFFMPEGAudioPlayerStandardVal = false;
    setCheckedQuietly(findChild("cbConfigUseFFMPEGAudioPlayer"), setting.boolean("FFMPEGAudioPlayer"));

    // 9. The media centre.
    media.createMediaCenter(isCheckedBox(findChild("cbConfigVideoHardwareAccelerated")),
                            isCheckedBox(findChild("cbConfigUseFFMPEGAudioPlayer")),
                            setting.text("VideoPlayer"));
    if (media::IMediaCenter* center = media.MyMediaCenter.get()) {
        center->openMovieBlock = setting.boolean("VideoOpenBlockMode");
        setCheckedQuietly(findChild("cbConfigVideoBlockMode"), center->openMovieBlock);
        media.muteImage();
        auto* player = findChildAs<ui::ComboBox>("cbConfigVideoPlayer");
        // Without OpenGL and SDL support, items 2 and 3 are removed. A selection of either falls
        // back to 0, while 0 and 1 are kept.
        if (player && !center->allowOpenGLAndSDL() && player->count() > 3) {
            const int selected = player->itemIndex();
            player->items.erase(player->items.begin() + 2, player->items.begin() + 4);
            setItemIndexQuietly(player, selected > 1 ? 0 : selected);
        }
    }

    // 10. Further settings.
    if (ui::Control* all = findChild("cbWizardActiveAllFunctionalities")) {
        setCheckedQuietly(all, setting.boolean("ActiveAllFunctionalities2"));
        settingsHelp.cbWizardActiveAllFunctionalitiesChange(all);
    }
    xDiffValue = 20;
    maximized = true;
    SetScaleValue();
    setTextOf(findChild("eConfigHttpProxy"), setting.text("HttpProxy"));
    displayErrorInfoDisplayed = false;
    setFormCaption(" Pedalzon v" + currentVersion);
    mlog::info("ProgramVersion " + currentVersion);
    settingsHelp.cbConfigSimplePlayModusChange(nullptr);
    setCheckedQuietly(findChild("cbConfigDisplayMediaInfo"), setting.boolean("DisplayMediaInfo"));
    settingsHelp.cbConfigSimplePlayModusChange(nullptr);
    if (auto* checks = findChildAs<ui::ComboBox>("cbConfigVideoChecks")) {
        const int index = checks->indexOf(setting.text("VideoSpeedCheck"));
        if (index >= 0) setItemIndexQuietly(checks, index);
    }
    showDownloadDetailsDef = 5000;
    showDownloadDetails = setting.integer("ShowDownloadDetails");
    if (auto* details = findChildAs<ui::ComboBox>("cbConfigShowDownloadDetails")) {
        // The stored value is matched against the values the combo's items stand for, and no match
        // leaves the selection as it is. Item 3 holds 5000, the value of showDownloadDetailsDef,
        // and gets one trailing star unless it already ends with one.
        const int values[] = {-1, 1000, 3000, 5000, 10000, 20000, 30000, 60000};
        for (int i = 0; i < 8; ++i) {
            if (values[i] == showDownloadDetails) setItemIndexQuietly(details, i);
        }
        if (details->count() > 3 && (details->items[3].text.empty() || details->items[3].text.back() != '*'))
            details->items[3].text += "*";
    }

    // 11. Riders of the riders-and-devices file.
    setCheckedQuietly(findChild("cbConnectionsRider1"), connectionList.getBooleanValue("RiderOne", false));
    // Riders are looked up by their stored names. A missing name or an empty rider list gives
    // null.
    TRider* rider1 = riderList ? riderList->getRider(connectionList.getStringValue("Rider1", "")) : nullptr;
    // ---- The riders of the file stay the page's riders until the rider page fills itself.
    if (!sensorIntake.displayRider(rider1, 0)) connections.rider1 = rider1;
    // In phone mode, rider 2 is always switched off and its display cleared, whatever the file
    // holds.
    if (settingsHelp.isPhoneMode) {
        setCheckedQuietly(findChild("cbConnectionsRider2"), false);
        sensorIntake.displayRider(nullptr, 1);
    } else {
        setCheckedQuietly(findChild("cbConnectionsRider2"), connectionList.getBooleanValue("RiderTwo", false));
        TRider* rider2 = riderList ? riderList->getRider(connectionList.getStringValue("Rider2", "")) : nullptr;
        if (!sensorIntake.displayRider(rider2, 1)) connections.rider2 = rider2;
    }
    connections.FillConnectionsCombos();
    sensorIntake.enableReconnectRemoveButtons();
    rideDisplay.configureRiderDisplay();
    if (ui::Control* save = findChild("btConnectionsSave")) save->enabled = false;
    pExercise->visible = false;
    setStartProgress(status.get(), 20, "Initialize Pedalzon");

    // 12. Folders and media.
    setTextOf(findChild("eConfigMyExerciseDirectory"),
              resolvedFolder(setting.text("MyExerciseDirectory")));
    sportType = workoutLibrary.getActiveRiderSportType().value_or(std::string());
    // Only the sport type "Run" switches to the run display. A rider without a sport type gives an
    // empty text.
    runDisplay = sportType == "Run";
    setStartProgress(status.get(), 30, "Initialize Pedalzon");
    media.initPlaylistGrid(1, false);
    media.initPlaylistGrid(2, false);
    {
        const std::string file = setting.text("ExerciseFile");
        if (!file.empty())
            setTextOf(findChild("eConfigExerciseFile"),
                      TFileUtils::adjustFilenameToOS(TFileUtils::searchFilename(file, appPath, appPathRef,
                                                                                  externalDevice1, externalDevice2)));
    }
    setStartProgress(status.get(), 40, "Initialize Pedalzon");
    mainform::setVisible(*this, {"teStartPos", "teDuration"}, false);
    playTrackBarCanChange = true;
    playTimerCanChange = true;
    // The volume falls back to 1.0 when it cannot be read.
    media.lastVolume = media.getVolume().value_or(1.0f);
    if (updateLabelList) updateLabelList->addNewElement(findChild("lPlayerDur"), "0:00");
    media.updateVolumeDisplay();
    for (const char* name : {"teStartPos", "teDuration", "teEditorPlaylist1Start", "teEditorPlaylist1Duration",
                             "teEditorPlaylist2Start", "teEditorPlaylist2Duration", "teLegDuration"}) {
        if (auto* edit = findChildAs<ui::TimeEdit>(name)) edit->setTime(0);
    }
    media.initCodecs();
    setStartProgress(status.get(), 50, "Initialize Pedalzon");
    if (ui::Control* micro = findChild("cbConfigMicroEnabled")) {
        setCheckedQuietly(micro, setting.boolean("MicroEnabled"));
        settingsHelp.cbConfigMicroEnabledChange(nullptr);
        if (TMyMenuItemList* menu = sideMenu()) {
            if (isCheckedBox(micro))
                menu->showMicro();
            else
                menu->hideMicro();
        }
    }
    if (ui::Control* sendLogs = findChild("cbConfigAutomatedSendLogs")) {
        sendLogs->visible = false;
        setCheckedQuietly(sendLogs, setting.boolean("AutomatedSendLogs"));
    }
    setCheckedQuietly(findChild("cbConfigDownloadInThread"), setting.boolean("DownloadInThread"));
    {
        setCheckedQuietly(findChild("cbConfigAllowRemote"), setting.boolean("AllowRemote"));
        const bool remoteShown = isCheckedBox(findChild("cbConfigAllowRemote"));
        if (ui::Control* remote = findChild("btWizardRemote")) remote->visible = remoteShown;
        if (ui::Control* other = findChild("lWizardOther3")) other->visible = remoteShown;
    }
    setCheckedQuietly(findChild("cbConfigDisablePreBLESearch"),
                      setting.boolean("DisablePreBLESearch"));
    // Done once: the flag is stored and a config save is enabled.
    if (!setting.boolean("CDNMigrate1")) {
        configList.storeBooleanValue("CDNMigrate1", true);
        settingsHelp.configSaveEnabled(1);
        mlog::info("Check for wrong filename");
        mlog::info("Checked for wrong filename");
    }
    setItemIndexQuietly(findChild("cbConfigUnits"), setting.integer("Units"));
    if (auto* url = findChildAs<ui::ComboBox>("cbConfigDownloadURL")) {
        setItemIndexQuietly(url, url->indexOf(setting.text("DownloadURLY")));
        // A stored address that is not in the list selects the first item.
        if (url->itemIndex() < 0) setItemIndexQuietly(url, 0);
    }
    setStartProgress(status.get(), 70, "Initialize Pedalzon");
    setTextOf(findChild("eConfigMyMediaDirectory"), resolvedFolder(setting.text("MyMediaDirectory")));
    media.readBeatEntries(appPathRef + "Pedalzon.beats");
    media.readPlayFiles(nullptr);
    setTextOf(findChild("eConfigMyTrainingsDirectory"),
              resolvedFolder(setting.text("MyTrainingsDirectory")));
    // Writes a kill interrupted leave their temporary files behind.
    TFileUtils::removeStaleTempFiles(appPathRef);
    // The ride folder is cleaned separately only when it does not lie inside appPathRef.
    if (const std::string rides = mainform::textOf(findChild("eConfigMyTrainingsDirectory"));
        !TFileUtils::isInsideFolder(rides, appPathRef))
        TFileUtils::removeStaleTempFiles(rides);
    setStartProgress(status.get(), 80, "Initialize Pedalzon");

    // 13. Browser favourites: the four defaults once, when the browser lists exist.
    if (!setting.boolean("InitBrowserFavorits")) {
        // Every address is tried even after a failure, since the call comes before the &&. The
        // flag is stored only when all four were added, so failures are tried again on the next
        // start.
        bool added = true;
        for (const char* address : {"https://www.youtube.com", "https://www.netflix.com", "https://www.primevideo.com",
                                    "https://www.discoveryplus.com"}) {
            added = settingsHelp.addBrowserFavorite(address) && added;
        }
        if (added) {
            configList.storeBooleanValue("InitBrowserFavorits", true);
            settingsHelp.configSaveEnabled(1);
        }
    }
    // Reads favourites 1, 2, 3 and so on, and stops at the first empty entry or the first one that
    // is refused. Entries after a gap are never read.
    for (int i = 1;; ++i) {
        const std::string favourite = configList.getStringValue("InternetURLFavorit" + std::to_string(i), "");
        if (favourite.empty() || !settingsHelp.addBrowserFavorite(favourite)) break;
    }
    mainform::browser::readBrowserHistory(*this);
    settingsHelp.updateBrowserUrlList();
    setStartProgress(status.get(), 90, "Initialize Pedalzon");

    // 14. Start page and the last settings.
    doDisplayRiderHello = false;
    // doDisplayRiderHello is off so this first showing of the wizard does not greet, and it is
    // switched on right after.
    showPanel(pWizard);
    settingsHelp.tiWizardClick(findChild("tiWizard"));
    mlog::info("Activate side");
    doDisplayRiderHello = true;
    setCheckedQuietly(findChild("cbConfigStoreTokens"), setting.boolean("StoreTokens"));
    setCheckedQuietly(findChild("cbConfigDisableEditorHeight"), setting.boolean("DisableEditorHeight"));
    setCheckedQuietly(findChild("cbConfigSplitToDown"), setting.boolean("SplitToDown"));
    setCheckedQuietly(findChild("cbConfigShowTime"), setting.boolean("ShowTime"));
    defaultH265 = true;
    setCheckedQuietly(findChild("cbConfigVideoH265"), setting.boolean("VideoH265"));
    // Without H265, the download address is forced to item 0 and disabled.
    if (!isCheckedBox(findChild("cbConfigVideoH265"))) {
        setItemIndexQuietly(findChild("cbConfigDownloadURL"), 0);
        if (ui::Control* url = findChild("cbConfigDownloadURL")) url->enabled = false;
    }
    setCheckedQuietly(findChild("cbConfigSmallUpdates"), setting.boolean("SmallUpdates"));
    settingsHelp.cbConfigShowTimeClick(nullptr);
    setCheckedQuietly(findChild("cbConfigOSFullscreen"), setting.boolean("OSFullScreen"));
    mlog::info("soon ready");
    lastRiderWriteMonth = setting.integer("LastRiderWriteMonth");
    // The monthly profile write, else the profile sync.
    if (contentCloud.cloudStorePart) contentCloud.cloudStorePart->startUpRiderSync();
    media.foldPlayerMediaList(this, true);
    if (ui::Control* save = findChild("btConfigSave")) save->enabled = false;
    {
        // A rider uses a device when its rider box and any of its four device boxes are checked.
        // For "2" these are cbConnectionsRider2 and cbConnectionsTrainer2, Power2, BPM2 and RPM2.
        auto riderUsesDevice = [this](const char* r) {
            const std::string n(r);
            if (!isCheckedBox(findChild("cbConnectionsRider" + n))) return false;
            for (const char* slot : {"Trainer", "Power", "BPM", "RPM"}) {
                if (isCheckedBox(findChild(std::string("cbConnections") + slot + n))) return true;
            }
            return false;
        };
        bool labelsEmpty = true;
        for (const char* name : {"lConnectionsBPM1", "lConnectionsRPM1", "lConnectionsRPM1II", "lConnectionsPower1",
                                 "lConnectionsPower1II", "lConnectionsBPM2", "lConnectionsRPM2", "lConnectionsRPM2II",
                                 "lConnectionsPower2", "lConnectionsPower2II"}) {
            if (!mainform::textOf(findChild(name)).empty()) labelsEmpty = false;
        }
        // A reconnect is requested when either rider uses a device or any device label shows text.
        if (riderUsesDevice("1") || riderUsesDevice("2") || !labelsEmpty) {
            sensorIntake.requestReconnectSomePanel(false);
            preBLESearch = true;
        }
    }

    // 15. Hand-over: from here on the final step runs however the activation ends.
    riderDisplayEnabled = true;
    // From here on, exceptions are caught, so the final step always runs.
    finishedFormActivated = true;
    try {
        if (deviceList && (deviceList->checkDeviceManufacturer() || deviceList->migrated))
            sensorIntake.enableConnectionsSave();
        if (firstFormResizeProcessedYet) mlog::info("firstFormResizeProcessedYet");
        handleFormResize(nullptr, true);
        myResizeEditor();
        layout->visible = true;
        // The load button shows only when the ride folder holds files. The own-workouts button
        // shows when the exercise folder or its GPX subfolder does.
        if (ui::Control* load = findChild("btWizardLoadTraining"))
            load->visible = hasFiles(mainform::textOf(findChild("eConfigMyTrainingsDirectory")));
        if (ui::Control* mine = findChild("btWizardOpenMy")) {
            const std::string folder = TFileUtils::adjustDir(mainform::textOf(findChild("eConfigMyExerciseDirectory")));
            mine->visible = hasFiles(folder) || hasFiles(folder + "GPX");
        }
        settingsHelp.rearrangeWizardButtons();
        setStartProgress(status.get(), 100, "Initialized Pedalzon");
        status->close();
        status.reset();

        // 16. Full screen on the first ride display tick.
        if (setting.boolean("FullScreen")) doShowFullScreen = true;

        // 17. Remote control.
        const ui::Control* remote = findChild("btWizardRemote");
        // Remote control can be on only while its wizard button is visible, which AllowRemote
        // decides.
        remoteOn = remote && remote->visible ? setting.boolean("RemoteOn") : false;
        // Without a sender: the stored choice is applied, not toggled.
        groupRemote.activateRemoteControl(nullptr);

        // 18. Rating bookkeeping.
        if (!pQuestion->visible) {
            // Skipped while a question is showing. A missing date counts as today. Each start adds
            // one event unless the stored answer is 1 or 3, and a save is enabled only when the
            // data folder exists.
            const TDateTime today = std::floor(ui::App::now());
            lastRatingQuestionDate = static_cast<int>(
                std::floor(configList.getDateValue("LastRatingQuestionDate", today, myFormatSettings)));
            lastRatingQuestionEvents = setting.integer("LastRatingQuestionEvents");
            lastRatingQuestionAnswer = setting.integer("LastRatingQuestionAnswer");
            if (lastRatingQuestionAnswer != 1 && lastRatingQuestionAnswer != 3) {
                ++lastRatingQuestionEvents;
                std::error_code ec;
                if (!appPathRef.empty() && fs::is_directory(appPathRef, ec)) settingsHelp.configSaveEnabled(1);
            }
        }

        // 19. What the first start still asks.
        finishedFormActivateTime = ui::App::now();
        std::error_code ec;
        // Three endings. An empty config asks for the program-data folder, or opens the folder
        // choice directly. Without riders, the first rider is asked for while
        // skipConfigureRiderQuestion is at most 2. Otherwise start-up cleans up, prepares the
        // pre-search check and may ask for a rating.
        if (emptyCfgListAtStart) {
            mlog::info("Finished FormActivate (0)");
            if (!appPathRefInit.empty() && fs::is_directory(appPathRefInit, ec)) {
                setFormCaption(" Pedalzon v" + currentVersion + ": " +
                               translation::get(1698, "Choose program-directory"));
                showQuestion(translation::get(3013, "Should I store all program-data (configurations,downloads,"
                                                    "trainings) per default in") +
                                 "|" + programDataDirectory + "|" +
                                 translation::get(3014, "(Windows-Profile-Path)?"),
                             15, 15);
            } else {
                settingsHelp.btConfigProgramDataDirectoryClick(nullptr);
            }
        } else if ((!riderList || riderList->count() == 0) && skipConfigureRiderQuestion <= 2) {
            mlog::info("Finished FormActivate (1)");
            askFirstRider();
        } else {
            removeAbortedCourseVideo();
            if (firstTimeFileMigration) settingsHelp.configSaveEnabled(1);
            // The pre-search check is set only with a device list holding at most one trainer and
            // at most one power device.
            doCheckStartPreBLESearch = deviceList && deviceList->getDeviceCount(TDeviceType::TRAINER) <= 1 &&
                                       deviceList->getDeviceCount(TDeviceType::POWER) <= 1;
            mlog::info(checkRatingQuestion() ? "Finished FormActivate (4)" : "Finished FormActivate");
        }
    } catch (const std::exception& e) {
        mlog::exception("FormActivate", e);
    }

    // 20. Final step.
    if (status) {
        // Reached with a status window only when an exception skipped its normal close.
        status->close();
        status.reset();
    }
    layout->visible = true;
    // A config save left pending by the steps above is carried out now.
    if (const ui::Control* save = findChild("btConfigSave"); save && save->enabled) {
        mlog::info("Need to save config");
        settingsHelp.btConfigSaveClick(findChild("btConfigSave"));
    }
    mlog::info("set doFinishInit");
    doFinishInit = true;
    // The second step follows on the next turn of the event loop rather than waiting for the
    // ride display tick; the flag lets only the first of the two run it.
    ui::App::instance().queue([this] {
        const auto& forms = ui::App::instance().forms();
        // The lambda captures this, so it first checks by pointer that the window is still among
        // the app's forms.
        if (std::find(forms.begin(), forms.end(), this) == forms.end()) return;
        // exchange clears the flag, so whichever of the two paths runs first calls finishInit and
        // the other finds it already false.
        if (doFinishInit.exchange(false)) finishInit();
    });
}

// A course video smaller than 2000000000 bytes counts as an aborted download. It is removed and
// the user is told. A missing file, a size error or a larger file changes nothing.
void TPedalzonF::removeAbortedCourseVideo() {
    const std::string relative = "downloads/media/freeMedia/gpx/Climb/Teneriffa - El Teide.mp4";
    if (appPathRef.empty()) return;
    const std::string file = appPathRef + relative;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    const auto size = fs::file_size(file, ec);
    if (ec || size >= 2000000000ULL) return;
    fs::remove(file, ec);
    showInfo(translation::get(2178, "File-Download for") + " " + relative + " " +
                 translation::get(2179, "was aborted in the past. Please download the workout again."),
             mtInformation);
}
