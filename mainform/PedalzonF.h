#pragma once
// The main window shell: its top-level areas, the tab control with the pages, the progress
// handlers, the start-up steps in place so far, keys and caption, the small shell services
// and the recording of questions. Each later subsystem owns a part of the form, reached as
// form.<part>; the parts bind their own controls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "mainform/Connections.h"
#include "mainform/ContentCloud.h"
#include "mainform/GroupRemote.h"
#include "mainform/Media.h"
#include "core/ConfigUtils.h"
#include "mainform/MyProgressHandler.h"
#include "mainform/PlanDownloads.h"
#include "mainform/QuestionSlots.h"
#include "mainform/RideDisplay.h"
#include "mainform/RideHistory.h"
#include "mainform/SensorIntake.h"
#include "mainform/SettingsHelp.h"
#include "mainform/Uploads.h"
#include "mainform/WorkoutLibrary.h"
#include "mainform/WorkoutRun.h"
#include "mainform/Zones.h"
#include "ui/Control.h"

class TStatusF;
class TAntPlusConnector;
class TDeviceList;
class TDisableDuringTraining;
class TEnableCheckBoxList;
class TGroupSessionInfo;
class TPedalzonBleForm;
class TPerformanceInfo;
class TRiderGrid;
class TRiderList;
class TToolTimer;
class TTrainingDisplayCache;
class TTrainingUploadList;
class TUpdateLabelList;

class TPedalzonF : public ui::Form {
public:
    TPedalzonF();
    explicit TPedalzonF(const std::string& formFile);
    ~TPedalzonF() override;

    // Top-level areas.
    ui::Layout* layout = nullptr;
    ui::Panel* pMenu = nullptr;
    ui::Panel* pWizard = nullptr;
    ui::TabControl* TabControl = nullptr;
    ui::Panel* pWorkouts = nullptr;
    ui::Panel* tiDownload = nullptr;
    ui::Panel* pDebug = nullptr;
    ui::Panel* pExercise = nullptr;
    ui::Panel* pQuestion = nullptr;
    ui::Rectangle* rBackground = nullptr;

    std::unique_ptr<TMyProgressHandler> myConnectionsProgressHandler;
    std::unique_ptr<TMyProgressHandler> myDownloadAllHandler;
    std::unique_ptr<TMyProgressHandler> myDownloadStepHandler;

    std::string appPath;  // program folder with a trailing separator
    float xwidth = 0;
    float xheight = 0;
    bool firstActivation = true;
    bool formActivated = false;  // the first activation has finished
    bool metricSystem = true;
    std::string activeEventInfo;

    void FormCreate();
    // First activation: status window, language, texts; later calls return at once.
    void FormActivate();
    void FormResize();
    // Shows the progress in the status window (when given) and logs it.
    void setStartProgress(TStatusF* statusForm, int percent, const std::string& text);
    void setDisplayTranslations();
    std::string getUsedStyle() const;
    // Places the top-level areas for the current client size.
    void layoutAreas();
    // Makes the tab with the page key active and shows the tab control ("" keeps the tab).
    void showTabPage(const std::string& pageKey);
    void showStartPage();

    // ---- Parts of the later subsystems
    WorkoutRun workoutRun{*this};
    SensorIntake sensorIntake{*this};
    RideDisplay rideDisplay{*this};
    Connections connections{*this};
    WorkoutLibrary workoutLibrary{*this};
    RideHistory rideHistory{*this};
    Media media{*this};
    Uploads uploads{*this};
    PlanDownloads planDownloads{*this};
    ContentCloud contentCloud{*this};
    GroupRemote groupRemote{*this};
    Zones zones{*this};
    SettingsHelp settingsHelp{*this};

    // ---- Keys, mouse wheel and caption
    // The video is shown full screen.
    bool inFullscreenMode = false;
    // Key-up shortcuts of the riding screen, the workout list, the editor's playlist and the video.
    void FormKeyUp(ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift);
    // The wheel changes the playback volume while music or video is shown.
    void FormMouseWheel(ui::Control* sender, ui::ShiftState shift, int wheelDelta, bool& handled);
    std::string getFormCaption() const;
    // UI thread. The flag is accepted and changes nothing.
    void setFormCaption(const std::string& text, bool flag = false);
    // Any thread: returns at once when the caption already is the text, else sets it on the
    // UI thread and waits.
    void setFormCaptionSync(const std::string& text, bool flag = false);
    // A Ctrl or Alt key is held now (any thread).
    static bool isControlKeyPressed();
    static bool isAltKeyPressed();

    // ---- Small shell services
    bool doShowHourGlass = false;
    // Until when the media-information memo stays visible (long past: none pending).
    TDateTime displayMediaInfoTime = 10;
    // Until when the next-info box stays visible.
    TDateTime showNextInfoTTL = 0;
    // Rating request: day of the last answer, starts since then, the answer (0 never,
    // 1 Yes, 2 No, 3 OK).
    int lastRatingQuestionDate = 0;
    int lastRatingQuestionEvents = 0;
    int lastRatingQuestionAnswer = 0;
    // Busy cursor on and off; calls do not nest.
    void showHourglass();
    void hideHourglass();
    // Lets the application handle its pending messages; errors are logged.
    static void processMessages();
    // System dialogs: the chosen name, or empty when cancelled. The filter is
    // "Description|*.ext;*.ext2|Description|..." as pairs.
    std::string getSaveFileName(const std::string& title, const std::string& initialDir,
                                const std::string& fileName, const std::string& filter);
    // The chosen files in the dialog's order; empty when cancelled.
    std::vector<std::string> getOpenFileNames(const std::string& title, const std::string& initialDir,
                                              const std::string& filter, bool several);
    // The chosen folder; when cancelled the start folder if startOnCancel, else empty.
    std::string selectDirectory(const std::string& title, const std::string& startFolder, bool startOnCancel);
    static std::string getComboEditItemsText(const ui::ComboEdit& combo);
    static void setRoundButtonHeight(ui::Control& button, float height);
    // Selects the first item whose text equals the text exactly, else none (-1).
    static void selectComboItemByText(ui::ComboBox& combo, const std::string& text);
    void showMediaInfo(const std::string& text, double seconds);
    void mMediaInfoApplyStyleLookup(ui::Control* memo);
    void mNextInfoClick(ui::Control* sender);
    void gearRectClick(ui::Control* sender);
    // Queues the rating question when it is due; true when it did.
    bool checkRatingQuestion();
    // Opens the contact page; with Ctrl held writes a desktop entry of the program into the
    // downloads folder instead.
    void btContactClick(ui::Control* sender);
    // The desktop entry text for a program file.
    static std::string desktopEntryText(const std::string& programPath);

    // ---- Questions and information
    mainform::QuestionSlots questions;
    // Records a question for the panel; the context travels with it to the answer.
    void showQuestion(const std::string& question, int modalFollowUpYes, int modalFollowUpNo,
                      TModalContext context = {});
    void showInfo(const std::string& info, TMsgDlgType infoType);
    void showInfo2(const std::string& info, TMsgDlgType infoType, int thisShowInfoNo);
    // Panel texts: short ones pushed down by leading line breaks, "|" made a line break.
    std::string getImprovedText(const std::string& text) const;
    static std::string getImprovedText2(const std::string& text);
    // A platform login through the in-window browser is awaited.
    bool isWaitingForPlatformLogin() const;
    // ---- UI styles and named images
    // A style file: the item text of the style combo and the file's full path.
    struct StyleFile {
        std::string name;
        std::string path;
    };
    std::string appPathRef;  // program-data folder with a trailing separator
    TConfigList configList;  // the settings ("UIStyle")
    // The image containers: the window's named images and the side menu's.
    ui::ImageBook* bitmapContainer = &ui::ImageBook::shared();
    ui::ImageBook* menuBitmaps = &ui::ImageBook::shared();
    bool darkMode = false;  // the chosen style is a dark one
    ui::Color pageColor = 0xFF272727;
    std::string bitmapSuffix;  // "_Dark" in dark styles
    ui::Color gridFontColor = 0xFFFFFFFF;
    ui::Color gridStandardColor = 0xFF272727;
    ui::Color gridAlternateColor = 0xFF343638;
    ui::Color gridBackgroundColor = 0xFF272727;
    ui::Color gridHeaderFontColor = 0xFFFFFFFF;
    ui::Color gridSelectionColor = 0xFF41484F;
    ui::Color gridHeaderColor = 0xFF272727;
    ui::Color gridHeaderColor1 = 0xFF343638;
    // The style files of the two folders, the program's first; a file name already
    // listed is dropped. An empty or missing folder adds nothing.
    static std::vector<StyleFile> listStyleFiles(const std::string& appStylesFolder,
                                                 const std::string& refStylesFolder);
    // rescan: list the style files and select the setting "UIStyle"; then apply the
    // chosen style (or the platform default) and the colour scheme.
    void initStyle(bool rescan);
    // The image of that exact name, or none.
    ui::BitmapPtr getBitmap(const std::string& name) const;
    ui::BitmapPtr getFNCBitmap(const std::string& name) const;
    // The dark or light colours over the named controls of the window.
    void applyColorScheme(bool dark);
    // The style choice of the settings page.
    void cbConfigStylesChange(ui::Control* sender);


    // ---- Start-up, tool timer, tick and shut-down
    // Version and folders (form creation).
    std::string versionStr;    // "2.3.48"
    std::string versionBuild;  // the build letter, "b"
    int majorVersion = 0;
    int minorVersion = 0;
    std::string hwInfo;  // "Linux [" + host name + "]"
    std::string appName;
    std::string appPathOrg;      // the program folder as first found
    std::string appPathRefInit;  // configuration folder, the folder of "Pedalzon.cfg"
    std::string programDataDirectory;
    bool windowsStore = false;  // store layout: the program's data is copied to the program-data folder
    // "Pedalzon.cfg" gave no entries or "Pedalzon.pdzc" is missing.
    bool emptyCfgListAtStart = false;
    TFormatSettings myFormatSettings;
    TFormatSettings myShortFormatSettings;
    TFormatSettings timeFormatSettings;
    TFormatSettings shortTimeFormatSettings;
    TFormatSettings dateFormatSettings;
    TFormatSettings dateFormatSettingsUS;

    // Start-up and shut-down state.
    bool toolInitialised = false;
    bool translationInitialised = false;
    // The first activation reached its hand-over; from then on close and destruction act.
    bool finishedFormActivated = false;
    // The ride display tick runs the second start-up step once.
    std::atomic<bool> doFinishInit{false};
    TDateTime finishedFormActivateTime = 0;
    bool formDestroyReached = false;
    bool willCloseApp = false;
    bool startClose = false;
    bool skipAppException = false;
    int skipAppExceptionType = 0;
    bool isIdleDeactivated = false;
    std::thread::id mainThreadId;
    // Debug test values of the setting "TestValue".
    bool test1 = false;
    bool test2 = false;
    bool test3 = false;
    int test4 = 5;

    // Settings read at start.
    TConfigList connectionList;  // the riders-and-devices file "Pedalzon.pzcc"
    bool displayedNewDownloadInfo = false;
    bool syncRiderInfo = false;
    int skipConfigureRiderQuestion = 0;
    bool firstStartAfterInstallation = true;
    std::string externalDevice1;
    std::string externalDevice2;
    std::int64_t downloadDeviceE = 0;
    std::int64_t downloadDeviceM = 0;
    bool alarmOn = false;
    bool doneFileMigration = false;
    bool doneFileMigration2 = false;
    bool firstTimeFileMigration = false;
    // Unscrambled cloud keys; never logged.
    std::string cloudKey;
    std::string adminKey;
    int currentDisplay = 0;
    int trainingRefresh = 5000;
    bool manualControlEnabled = true;
    bool riderGridDisplayEnabled = false;
    bool defaultUseVulkan = false;
    int defaultBrowser = 0;
    int xDiffValue = 20;
    bool maximized = false;
    bool displayErrorInfoDisplayed = false;
    int showDownloadDetailsDef = 5000;
    int showDownloadDetails = 5000;
    bool trainingLineImprovement = false;
    bool useFFMPEGAudioPlayerStandardVal = false;
    std::string sportType;
    bool runDisplay = false;
    bool playTrackBarCanChange = false;
    bool playTimerCanChange = false;
    bool doDisplayRiderHello = true;
    bool defaultH265 = true;
    int lastRiderWriteMonth = -1;
    bool preBLESearch = false;
    bool doShowFullScreen = false;
    bool doShowFullScreenInit = false;
    bool remoteOn = false;
    std::atomic<bool> doCheckStartPreBLESearch{false};

    // Objects the start-up creates and the destruction frees.
    std::unique_ptr<TPedalzonBleForm> bleForm;  // the window as the sensors see it
    std::unique_ptr<TPerformanceInfo> performanceInfo;
    std::unique_ptr<TDeviceList> deviceList;
    std::unique_ptr<TRiderList> riderList;
    std::unique_ptr<TUpdateLabelList> updateLabelList;
    std::unique_ptr<TEnableCheckBoxList> enableCheckBoxList;
    std::unique_ptr<TTrainingDisplayCache> trainingDisplayCache;
    std::unique_ptr<TDisableDuringTraining> disableDuringTraining;
    std::unique_ptr<TRiderGrid> riderGrid1;
    std::unique_ptr<TRiderGrid> riderGrid2;
    std::unique_ptr<TAntPlusConnector> antPlusConnector;
    std::unique_ptr<TTrainingUploadList> trainingUploadList;
    std::unique_ptr<TGroupSessionInfo> gs;
    std::unique_ptr<TToolTimer> toolTimer;
    std::vector<ui::Control*> rGPXZoomElements;  // the course zoom buttons (owned by rGPXZoom)
    ui::Line* distanceLineGPX = nullptr;
    int curGPXZoomCount = 5;

    // Tick state (tool timer thread schedules, the UI thread runs the tick).
    std::atomic<bool> exerciseTimerEnabled{false};
    std::atomic<bool> playerTimerEnabled{false};
    std::atomic<bool> riderDisplayEnabled{false};
    std::atomic<bool> bleTimerEnabled{false};
    // Least milliseconds between two ride display runs.
    std::atomic<std::int32_t> maxRiderDisplayTime{500};
    // Time marks of the last ride display run, Bluetooth LE upkeep and tick, with their
    // monotonic marks (the gates compare those, so a clock set back stalls nothing).
    TDateTime lastRiderDisplayTimer = 0;
    std::int64_t lastRiderDisplayTick = 0;
    TDateTime lastBleTimer = 0;
    std::int64_t lastBleTimerTick = 0;
    std::int64_t lastTimerToolTimerTick = 0;
    // Deferred workout-grid clicks (-1: none).
    std::atomic<int> selectSGExercisesRow{-1};
    std::atomic<int> selectSGExercisesInfoRow{-1};
    // 0 idle, 1 requested, 2 done.
    int resizeInfoMemo = 0;
    bool displaySyncTime = false;
    std::atomic<bool> hideCountDown{false};
    std::atomic<TDateTime> hideCountDownAt{0};
    // Controls the tick touches, found once.
    struct TickControls {
        ui::Control* mNextInfo = nullptr;
        ui::TextControl* lCountdown = nullptr;
        ui::Control* rCountdown = nullptr;
        ui::TextControl* lGroupSessionTime = nullptr;
        ui::Control* btPlay = nullptr;
    } tickControls;
    // Waits on the UI thread before a group start (tests record it).
    std::function<void(std::int64_t ms)> uiSleep;
    // Layout requests the ride display tick serves.
    std::atomic<bool> doMyResize{false};
    std::int64_t lastMyResize = 0;  // monotonic mark of the last full layout pass
    ui::Control* modalResizeObject = nullptr;
    std::atomic<bool> processFormResize{false};
    float osMenuHeight = 0;
    float osScale = 1;

    // Layout entry points the start-up and the ride display tick call.
    mainform::Hook<void(bool maximize)> SizeWindow;
    mainform::Hook<void()> SetScaleValue;
    mainform::Hook<void(ui::Control* sender, bool force)> handleFormResize;
    mainform::Hook<void()> initScale;
    mainform::Hook<void()> InitDisplayValues;
    mainform::Hook<void(ui::Control* sender)> MyResize;
    mainform::Hook<void(ui::Control* sender)> doProcessFormResize;
    mainform::Hook<void()> fitNextInfoMemo;
    mainform::Hook<void()> resizeSaveOpen;

    // Form creation: version, folders, formats, log lines, progress handlers.
    // (FormCreate above.) The copy of newer program data in the store layout: folders and
    // files from the program folder into the program-data folder; lines go to `log`.
    static void copyNewerProgramData(const std::string& appPath, const std::string& appPathRef,
                                     const std::function<void(const std::string&)>& log);
    // The program's version for display: versionStr + versionBuild (no build letter "a").
    std::string currentVersion;
    // A stored folder with its placeholders replaced, ending with "/"; empty stays empty.
    std::string resolvedFolder(const std::string& stored) const;
    // Deletes a course video whose download was cut short and tells the user.
    void removeAbortedCourseVideo();
    // Vertical offset of the pages below the window's top edge.
    float getTopOffset() const { return 0; }
    // Start-up init from the settings (first activation).
    void initTool();
    // Second start-up step (first ride display tick).
    void finishInit();
    // The debug test values from "TestValue" ("a/true/false/true/12").
    void initTestValues(const std::string& testValue);
    // The next start-up question (phone mode with mode 0, then the first rider); true when
    // it asked something.
    bool checkPhoneModeAndFirstRider(int mode);
    void askFirstRider();
    // The default display scale in per cent for the larger side of the work area.
    static int defaultDisplayScale(float largerSide, float osScale);
    // Whether the info log level is above 0.
    static bool infoLogOn();

    // The tick of the tool timer (UI thread).
    void toolTimerTimer(ui::Control* sender);
    // The countdown label takes the text when it differs; shown when its box is hidden.
    void showCountdownText(const std::string& text);
    // Group-session clock and start of the tick; false when the tick ends early.
    bool groupSessionTick();

    // Close query, close and destruction.
    void FormCloseQuery(ui::Control* sender, bool& canClose);
    void FormClose(ui::Control* sender, ui::CloseAction& action);
    void FormDestroy();
    void destroyAllElements();
    void changeIdleMode(bool value);

    // "Save Config" until the settings page has its own: flag 1 the settings file, 2 the
    // start-up configuration file.
    std::set<int> configChanged;
    std::mutex configSaveMutex;  // one save at a time
    bool playMicro = false;      // the microphone pass-through is on
    void configSaveEnabledStandIn(int flag);
    void btConfigSaveClickStandIn(ui::Control* sender);
    void saveOpenSettingsStandIn(ui::Control* sender);

private:
    void buildSideMenu();
    void pressPowerButton(const char* kind);

    mutable std::mutex captionMutex_;
    std::string captionCopy_;
};
