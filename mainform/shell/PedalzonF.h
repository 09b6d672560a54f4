#pragma once
// The main window TPedalzonF and its shell. It owns the top-level areas (pMenu, pWizard,
// TabControl with its pages, pQuestion, rBackground), the window state the parts share
// (riders and devices lists, settings, display values, run flags such as runDisplay), the
// start-up, tool-timer tick and shut-down, keys, caption, pages and tabs, action area,
// looks and styles. Each subsystem is a part reached as form.<part> (workoutRun,
// sensorIntake, rideDisplay, connections, ...); the shell binds them in order and calls them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/history/RideHistory.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/media/Media.h"
#include "mainform/questions/AnswerTable.h"
#include "mainform/questions/QuestionSlots.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/uploads/Uploads.h"
#include "mainform/zones/Zones.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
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
    // The window's resize event: held to the split-view height or passed to handleFormResize.
    void FormResize();
    // Shows the progress in the status window (when given) and logs it.
    void setStartProgress(TStatusF* statusForm, int percent, const std::string& text);
    void setDisplayTranslations();
    std::string getUsedStyle() const;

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
    // ---- Workout import and export
    WorkoutImport workoutImport{*this};
    // ---- The workout editor
    WorkoutEditor workoutEditor{*this};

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
    // An information that must be read (data kept aside or not written): shown once, before
    // and never replaced by other requests.
    void showNotice(const std::string& text);
    // The notice for a settings file that a read found damaged; nothing when none was.
    void noticeDamagedFile(const TConfigList::Repair& repair);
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

    // ---- Pages and tabs
    // Where the riding panel pExercise stands: "LAYOUT", or the page it was moved into
    // ("PLAYER", "TRAININGS", "BROWSER", "VIDEOCHAT", "GPX", "EDITOR", "COMPRESSED").
    std::string pExerciseParent = "LAYOUT";
    // Back-to-training memory: keys of the visible action tabs, each followed by ";", and
    // the key of the active one.
    std::string lastPages;
    std::string lastActivePage;
    // Tab index seen by the previous tab change; -1 for none.
    int lastTab = -1;
    // pWorkouts while a group-session invitation was opened from the workout list.
    ui::Control* lastActiveTab = nullptr;
    // A page's layout is out of date and runs when the page is shown next.
    bool needResizePlayer = false;
    bool needResizeTrainings = false;
    bool needResizeBrowser = false;
    bool needResizeVideoChat = false;
    bool needResizeGPX = false;
    bool needResizeWizard = false;
    bool needResizeConfig = false;
    bool needResizeDebug = false;
    bool needResizeConnections = false;
    bool needResizeExercises = false;
    // 1 while the playlist grids stand on the editor page, else 0 or -1.
    int playListOwner = 0;
    // Bits of what hiding the riding panel put away: 2 the reconnect panel, 4 the quick
    // power buttons.
    int lastDisplayMExercise = 0;
    bool inCompressedView = false;
    bool doDisplayRiderHello = false;
    bool lastTabWasBrowser = false;
    bool hideWorkoutDialogDisplayed = false;
    bool inStoreProcess = false;
    bool ignoreConnectionResizing = false;
    // The first activation has finished.
    bool finishedFormActivated = false;
    // The normal view with the page area (off in the split view).
    bool maximized = true;
    bool runDisplay = false;
    bool editorLowHeight = false;
    int resizeInfoMemo = 0;
    std::string sportType;
    // The last handled gesture: its time for the log and its monotonic mark for the pause.
    TDateTime lastGesture = 0;
    std::optional<std::int64_t> lastGestureTickMs;

    // The tab item of a page key ("player", "gpx" ...; any letter case), or none.
    ui::TabItem* pageTab(std::string_view key) const;
    // The side menu (none before it is created).
    TMyMenuItemList* sideMenu() const { return settingsHelp.menuItemList.get(); }
    // Which tabs are visible (";"-separated keys), which is active ("" or an unknown key:
    // the active one), and whether its click runs.
    void showTabControl(const std::string& displayPages, const std::string& activePage, bool doClick);
    // Shows one page: a tab item, a page panel or an embedded panel; none: the tab control.
    void showPanel(ui::Control* panel);
    // Hides one panel; none: every page and the tab control.
    void hidePanel(ui::Control* panel);
    void enablePanels(bool value);
    ui::Control* getActivePanel() const;
    void selectTab(ui::TabItem* tab);
    // The previous or next visible tab, wrapping, then the page is run again. Any thread.
    void moveTab(bool moveLeft);
    // Takes the back-to-training memory; true when a workout is loaded.
    bool showBackToAction();
    void showExercise(ui::Control* sender);
    void hideExercise(ui::Control* sender);
    // Runs the layout of the page now shown.
    void refreshActivePage(ui::Control* sender);
    // Moves the riding panel into the tab of a page key ("player" ...) at X 0.
    void moveExerciseIntoTab(const std::string& key);

    // Tab clicks (any thread: the body runs on the UI thread).
    void tiExercisesClick(ui::Control* sender);
    void tiCompressedViewClick(ui::Control* sender);
    void tiGPXClick(ui::Control* sender);
    void tiVideoChatClick(ui::Control* sender);
    void tiBrowserClick(ui::Control* sender);
    void tiConnectionsClick(ui::Control* sender);
    void tiConnections2Click(ui::Control* sender);
    void tiPreferencesClick(ui::Control* sender);
    void tiConfigClick(ui::Control* sender);
    void tiEditorClick(ui::Control* sender);
    void tiDebugClick(ui::Control* sender);
    void tiGPXDblClick(ui::Control* sender);
    void tiCompressedViewUnclick(ui::Control* sender);
    // The common step of every tab click.
    void tabClickCheck(bool doHideImageVideo, bool doRedisplayPlay, bool tryToHideExercise);
    void redisplayPlay();
    void tabControlChange(ui::Control* sender);
    void tabControlGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled);
    void tiGPXGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled);

    // The riding tabs of the loaded workout, with one of them active ("" for the default).
    void showActionArea(const std::string& activeTab);

    // Tab geometry.
    // ---- Display values, zoom, full screen and display switch
    ui::WindowState lastWindowState = ui::WindowState::Normal;
    // The display the window uses ("ScreenDisplay") and the operating system's scale there.
    int currentDisplay = 0;
    float osScale = 1;
    TDateTime inFullscreenModeSince = 0;
    std::int64_t inFullscreenModeSinceTick = 0;
    ui::WindowState windowStateBeforeFullscreen = ui::WindowState::Normal;
    bool wasOSFullscreenBefore = false;
    // Diagram size held while the operating-system full screen changes.
    float rExerciseWidthOld = 0;
    float rExerciseHeightOld = 0;
    // Riding panel height while the video overlay fade is shown (0: no overlay) and its lines,
    // children of the layout that switching full screen off deletes.
    float videoOverlayDiff = 0;
    std::vector<ui::Line*> videoOverlayArea;
    bool displayLeftOld = false;
    bool displayRightOld = false;
    bool redisplayCurrentLegInfo = false;
    float osMenuHeight = 0;
    // Requests to the ride display tick: enter the operating-system full screen again, and
    // then re-read display, scale and layout.
    bool doShowFullScreen = false;
    bool doShowFullScreenInit = false;
    // Operations that size the window themselves set it around their change.
    bool skipFormResize = false;
    // Wires the zoom track bar and its "-" and "+" buttons.
    void bindDisplayHandlers();
    float calcXHeight() const;
    void InitDisplayValues();
    void initScale();
    // A measured scale snapped to the common steps (1, 1.25 ... 3) when it lies strictly
    // inside one of their windows.
    static float snapOsScale(float measured);
    void SizeWindow(bool maximize);
    // Side menu "Display-Switch": the window moves to the next display.
    void btSwitchClick(ui::Control* sender);
    void SetScaleValue();
    // Zoom buttons and the side menu's Zoom-In and Zoom-Out: the zoom track bar moves by
    // delta (within its range), then the layout pass runs and the settings count as changed.
    void changeScaleBy(float delta, ui::Control* sender);
    // The zoom track bar was moved.
    void tbConfigScaleChange(ui::Control* sender);
    // Side menu "Fullscreen": the video full screen on or off.
    void displayFullScreen(bool doFull);
    void moveExerciseToLayout();
    // Ride display tick step: serves doShowFullScreen and doShowFullScreenInit.
    void serveFullScreenRequests();
    // Page of the video overlay: width, height (with the tab header), left shift, top crop.
    struct OverlayPage {
        float width = 0;
        float height = 0;
        float left = 0;
        float crop = 0;
    };
    static OverlayPage overlayPage(float pageWidth, float clientHeight, float tabHeaderHeight, float layoutWidth);

    // ---- Resize entry and page layouts
    // Key of the display at the last accepted resize: physical work area "width*height".
    std::string displayInfoStr;
    TDateTime lastFormResize = 0;
    std::optional<std::int64_t> lastFormResizeTick;
    // A layout pass after a resize is pending for the ride display tick.
    bool processFormResize = false;
    bool firstFormResizeProcessedYet = false;
    bool startClose = false;
    // The page area is shown (false in split view); split view holds the window this high.
    int splitHeight = -1;
    bool firstResizeDone = false;
    bool connectionsOnBackground = false;
    void handleFormResize(ui::Control* sender, bool force);
    // The physical work area of the display under the window, "width*height".
    std::string displayKey() const;
    void myResizeTabControl();
    void arrangeReconnectProgress();
    void doProcessFormResize(ui::Control* sender);

    // ---- Main layout pass
    TDateTime lastMyResize = 0;
    std::optional<std::int64_t> lastMyResizeTick;
    // A pass came too early and is owed, with the sender it had.
    bool doMyResize = false;
    ui::Control* modalResizeObject = nullptr;
    float rExerciseHeight = 0;
    bool questionDlgHasFullSize = false;
    bool resizeQuestionDlgSize = false;
    // Follow-up number of the question on screen.
    int modalFollowUpYes = 0;
    // The ride picture is shown in the compressed view.
    bool displayTrainingInCompressedView = false;
    bool containsGPXParts = false;
    // The ride result view chosen last (-1 none).
    int lastFromPlayValue = -1;
    std::unique_ptr<TTrainingDisplayCache> trainingDisplayCache;
    void MyResize(ui::Control* sender);
    // Ride display tick step: runs the owed pass once 1000 ms have passed; true when it ran.
    bool runOwedMyResize();
    void resizeSaveOpen();
    float getLayoutWidth() const { return xwidth; }
    float getLayoutHeight() const { return xheight; }
    // Diagram strip, rider tiles and panels, rings and rider grids.
    void resizeRiderArea();
    void resizeQuestion();
    void setQuestionMemoHeight(bool fullSize, bool checkPage);
    void placeQuestionButtons();
    void resizeFonts();
    void resizeTimer1();
    void arrangePlayButtons(bool showAll);
    void arrangeRiderValueLabels();
    void arrangeExerciseTimeLabels();
    void fitNextInfoMemo();
    // The play row level with the rider tiles' power buttons, then the riding labels.
    void arrangePlayRow();
    void resizeIconButtons();

    // ---- Riding-screen places until the ride display lays them out itself

    // ---- Side menu as the layout sees it (through the side menu once it lands)
    bool menuExists() const;
    float menuFoldWidth() const;
    float menuUnfoldWidth() const;
    float menuCurrentWidth() const;

    // ---- Layout offset of the pages below a top bar (none yet)
    float getTopOffset() const { return 0; }

    // Tab geometry.
    float getTabHeaderHeight() const;
    float getTabHeight() const;
    void setTabControlHeight(bool setPositionY);
    void myResizeTabs();
    void setPlayFilesPosY();
    void arrangePlayFileGrids();
    // Width kept free for a grid's vertical scroll bar.
    float getScrollBarWidth() const { return 25; }

    // Looks: hover styles of the button families, round buttons, tab frames, grid cells.
    void btCornerMouseEnter(ui::Control* sender);
    void btCornerMouseLeave(ui::Control* sender);
    void btYellowMouseEnter(ui::Control* sender);
    void btYellowMouseLeave(ui::Control* sender);
    void btPinkMouseEnter(ui::Control* sender);
    void btPinkMouseLeave(ui::Control* sender);
    void btOutlinePinkMouseEnter(ui::Control* sender);
    void btOutlinePinkMouseLeave(ui::Control* sender);
    void btLilaMouseEnter(ui::Control* sender);
    void btLilaMouseLeave(ui::Control* sender);
    void btGreyMouseEnter(ui::Control* sender);
    void btGreyMouseLeave(ui::Control* sender);
    void roundButtonApplyLookup(ui::Control* sender);
    void tiExercisesApplyStyleLookup(ui::Control* sender);
    void sgStandardGetCellLayout(ui::Grid* sender, int col, int row, ui::CellLayout& layout, unsigned state);
    void sgStandardGetCellProperties(ui::Grid* sender, int col, int row, ui::GridCell& cell);
    void setComboItemsFontSize(ui::ComboBox& combo);
    // Binds the page, tab, gesture and look events of the form's controls.
    void bindPages();

    // ---- Editor and player page layouts, split view
    // The three media grids to the page that owns them (playListOwner).
    void arrangePlayListGrids();
    // The player's video panel beside the folded or unfolded lists.
    void myResizeVideoPanel(bool groupSession);
    // The editor page: rows, panels, leg grid and tools (only while its tab is visible).
    void myResizeEditor();
    void arrangeEditorButtons();
    void showEditorPlaylistControls();
    void arrangeEditorPlaylist2();
    void arrangeSimpleEditorPanel();
    // Split view on and off: the window shrinks to the riding panel and grows back.
    void btDisplayViewClick(ui::Control* sender);
    int oldTopBfSplit = 0;
    int oldLeftBfSplit = 0;
    // The active page before split view, shown again afterwards.
    ui::Control* lastPanel = nullptr;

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
    // The ride display tick runs the second start-up step once.
    std::atomic<bool> doFinishInit{false};
    TDateTime finishedFormActivateTime = 0;
    bool formDestroyReached = false;
    bool willCloseApp = false;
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
    bool manualControlEnabled = true;
    bool defaultUseVulkan = false;
    int defaultBrowser = 0;
    int xDiffValue = 20;
    bool displayErrorInfoDisplayed = false;
    int showDownloadDetailsDef = 5000;
    int showDownloadDetails = 5000;
    bool trainingLineImprovement = false;
    bool useFFMPEGAudioPlayerStandardVal = false;
    bool playTrackBarCanChange = false;
    bool playTimerCanChange = false;
    bool defaultH265 = true;
    int lastRiderWriteMonth = -1;
    bool preBLESearch = false;
    bool remoteOn = false;
    std::atomic<bool> doCheckStartPreBLESearch{false};

    // Objects the start-up creates and the destruction frees.
    std::unique_ptr<TPedalzonBleForm> bleForm;  // the window as the sensors see it
    std::unique_ptr<TPerformanceInfo> performanceInfo;
    std::unique_ptr<TDeviceList> deviceList;
    std::unique_ptr<TRiderList> riderList;
    std::unique_ptr<TUpdateLabelList> updateLabelList;
    std::unique_ptr<TEnableCheckBoxList> enableCheckBoxList;
    std::unique_ptr<TDisableDuringTraining> disableDuringTraining;
    std::unique_ptr<TAntPlusConnector> antPlusConnector;
    std::unique_ptr<TTrainingUploadList> trainingUploadList;
    std::unique_ptr<TGroupSessionInfo> gs;
    std::unique_ptr<TToolTimer> toolTimer;
    std::vector<ui::Control*> rGPXZoomElements;  // the course zoom buttons (owned by rGPXZoom)
    // The course position line of the zoom strip (made with the strip); the course step
    // looks at it on the service thread.
    std::atomic<ui::Line*> distanceLineGPX{nullptr};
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

    // Change bits of "Save Config": 1 the settings file, 2 the start-up configuration file.
    std::set<int> configChanged;
    std::mutex configSaveMutex;  // one save at a time
    bool playMicro = false;      // the microphone pass-through is on

    // ---- Question panel and answers
    // The panel's controls.
    ui::Memo* lQuestion = nullptr;
    ui::Edit* eQuestion = nullptr;
    ui::CornerButton* btQuestionYes = nullptr;
    ui::CornerButton* btQuestionNo = nullptr;
    ui::CornerButton* btQuestionOK = nullptr;
    ui::CornerButton* btQuestionTip = nullptr;
    ui::Image* iBackground = nullptr;
    ui::Label* btQuestionNoLabel = nullptr;
    // Follow-up numbers of the question on screen (0 for an information).
    int modalFollowUpNo = 0;
    // -1 while a question is open, 0 after No, 1 after Yes (10, 11: flows of the rider page).
    int modalResultGiven = -1;
    bool redisplayBrowser = false;
    bool redisplayVideoChat = false;
    // The riding panel is hidden again after the question.
    bool rehide = false;
    // When the information on screen closes by itself (0: never).
    TDateTime hideInfoAt = 0;
    // The rows of the follow-up numbers, per answer (Yes, No, OK). A later registration of
    // a number replaces the earlier one; a number without a row only closes the question
    // (OK: then the end step). The row runs after the common steps with the sender.
    using Answer = mainform::Answer;
    using AnswerRow = mainform::AnswerRow;
    void registerAnswer(std::initializer_list<int> numbers, Answer answer, AnswerRow row);
    mainform::AnswerTable answerTable;
    // Fills and shows the panel; called by the ride display tick only.
    void showQuestionPanel(const std::string& text, int yes, int no);
    void showInfoDlg(const std::string& text, TMsgDlgType infoType);
    // The full-window background picture behind the panel.
    void displayBackground();
    void hideBrowserForQuestion();
    void restoreBrowserAfterQuestion();
    void eQuestionChangeTracking(ui::Control* sender);
    void eQuestionKeyDown(ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift);
    void eQuestionEnter(ui::Control* sender);
    // The help text on Bluetooth LE devices that are not found.
    std::string getBLESearchTips();
    void btQuestionYesClick(ui::Control* sender);
    void btQuestionNoClick(ui::Control* sender);
    void btQuestionOKClick(ui::Control* sender);
    void btQuestionTipClick(ui::Control* sender);
    // Common steps and the row of the number; also the entry of remote commands and
    // deferred actions.
    void processAnswerYes(ui::Control* sender);
    void processAnswerNo(ui::Control* sender);
    void processAnswerOK(ui::Control* sender);
    // The end of an OK answer: the player page refreshed when its tab is active.
    void answerOKEndStep(ui::Control* sender);
    // The questions that end the first activation: the program-data folder on a first
    // start, else the first rider while no rider exists and it was skipped at most twice.
    // True when it asked or opened something.
    bool checkFirstStartDialogue();

private:
    void pressPowerButton(const char* kind);

    mutable std::mutex captionMutex_;
    std::string captionCopy_;
};
