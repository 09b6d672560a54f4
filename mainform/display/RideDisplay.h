#pragma once
// The riding screen: the ride display tick with its numbered steps, requests, intervals and
// pending updates; the value tiles, rider grids and rings, leg info with the upcoming
// segment, the workout diagram with its progress lines, display texts and units. It owns
// those controls (rRider1/2, sgRider1/2, lNext*, rExercise ...), the course map and the
// courses (courseMap, courses). It reads the run and the sensor intake and calls the
// library, the media part, group sessions and the settings part.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "mainform/display/LineList.h"
#include "mainform/shell/FormPart.h"

#include <memory>

class CourseMap;
class Courses;
class TExercise;
class TLeg;
class TSequence;
class TRiderGrid;
class TRider;
class TTraining;

class RideDisplay : public mainform::FormPart {
public:
    explicit RideDisplay(TPedalzonF& form);

    // The course map, made with this part, and the courses, made when it binds its controls.
    std::shared_ptr<CourseMap> courseMap;
    std::shared_ptr<Courses> courses;

    // The ride display tick, run by the tool timer tick: its numbered steps in order, each
    // guarded on its own (a failure is logged and the tick goes on).
    void riderDisplayTimer(ui::Control* sender);

    // ---- The riding screen
    mainform::Hook<void(bool warmUp, bool coolDown)> addWarmUpCoolDown;
    // Shows or hides the riding panel.
    mainform::Hook<void(ui::Control* sender)> btHideExerciseClick;
    mainform::Hook<void(ui::Control* sender)> btWizardGPXReadClick;
    // Height the memo's text needs at its width and font, plus 10.
    float getMemoTextHeight(const ui::Memo& memo) const;

    // ---- Rider value grids, tiles and rings (the rider models are the run's riderGrid1/2)
    // The grid values are drawn by the tick (else at once by the target setting).
    bool riderGridDisplayEnabled = false;
    void initRiderGrids(ui::Grid& grid);
    // Resets a model's headers and cells; nothing while a ride runs (pause enabled).
    void setRiderGridTitles(TRiderGrid& riderGrid);
    // Binds the model's columns to the tile labels and sets the ring maximum (UI thread).
    void rearrangeRiderGridLabels(TRiderGrid& riderGrid, int riderNumber);
    // Applies the model's flagged changes to its table or to its tiles and rings.
    void displayRiderGridVal(ui::Grid* grid, TRiderGrid& riderGrid, ui::ProgressRing* outerRing,
                             ui::ProgressRing* innerRing, bool withUpdate, TDateTime time);
    // Both riders' models with their own controls.
    void displayRiderGridVal(int rider, bool withUpdate, TDateTime time);
    void sgRider1Click(ui::Control* sender);
    void sgRider2Click(ui::Control* sender);
    void sgRider1GetCellLayout(ui::Grid* grid, int column, int row, ui::CellLayout& layout);
    // ---- library and riding screen
    // Lowers the font size until the text fits the cell's width.
    static void fitCellFont(std::string_view text, float cellWidth, ui::Font& font);
    // Fill colours of the value cells and the power title's font colour, per grid.
    struct GridColors {
        ui::Color cell[5][5] = {};
        ui::Color wattHeaderFont = 0xFF000000;
    };
    GridColors gridColors[2];
    float gridValueFont = 14;
    float gridTitleFont = 11;

    void configurePie(ui::ProgressRing* outFill, ui::ProgressRing* inFill, ui::ProgressRing* pieFTP, double ftp,
                      double maxWatt, TTraining* training);
    void configurePieBPM(ui::ProgressRing* outFill, ui::ProgressRing* inFill, ui::ProgressRing* pieFTP,
                         double bpmMax, double maxBPM, TTraining* training);
    void setPieValue(ui::ProgressRing* ring, double ftp, double value, double gridMax, TTraining* training,
                     bool markerMode);
    void setPieValueBPM(ui::ProgressRing* ring, double maxHeartRate, double value, double gridMax,
                        TTraining* training, bool markerMode);
    void setPieBalance(ui::ProgressRing* ring, double balance);
    void clearRider1Values(bool withUnits);
    void clearRider2Values(bool withUnits);
    void rearrangeRiderValues();
    void showRider1OutPanel(bool visible);
    void showRider2OutPanel(bool visible);
    float getTrainingControlRight() const;

    // ---- Riding screen layout
    void configureRiderDisplay();
    void arrangeExerciseArea();
    void arrangeRider2Panel();
    void setRiderGridRowHeight(ui::Grid& grid, bool withUpdate);
    void bringRiderButtonsToFront(int rider);
    void arrangeRiderUpDownButtons(bool rider1);
    void showQuickPanel();
    void rearrangeQuickButtons();
    void arrangeRiderPanels(bool rider1);
    // Side-menu round-button size the rider strips set (and the other grids' least row height).
    float bitmapWidthRound = 0;
    // The fold toggle of the riding panel; its text (">" shown, else hidden) is its state.
    // The page logic calls it through the btHideExerciseClick hook, which it fills.
    void hideExerciseToggle(ui::Control* sender);
    // The riding panel was folded from the ride-history tab.
    bool doneMemoHide = false;

    // ---- Course map and zoom strip
    mainform::Hook<void(bool flag)> doCenterMap;
    mainform::Hook<void(bool flag)> freeMap;
    mainform::Hook<bool()> isMapVisible;
    mainform::Hook<void()> myResizeGPX;
    mainform::Hook<void()> redisplayMap;
    mainform::Hook<void(bool redraw)> setRGPXZoomSize;

    // ---- Read by the page clicks
    // A course map may be shown (the open map or the one with a key).
    bool allowOSMap = true;
    bool allowGMap = false;

    // ---- Ride display tick
    // Tick time of the current run (the clock at entry) and its monotonic mark.
    TDateTime tickTime = 0;
    std::int64_t tickMark = 0;
    // The course zoom buttons made by the start-up.
    mainform::Hook<void(ui::Control* sender)> rGPXZoomClick;
    // Controls the tick touches, bound once by name (none when the form has no such control).
    struct TickControls {
        ui::Control* btPlay = nullptr;
        ui::Control* btPause = nullptr;
        ui::Control* btStop = nullptr;
        ui::TabItem* tiPlayer = nullptr;
        ui::TabItem* tiTrainings = nullptr;
        ui::TabItem* tiConnections = nullptr;
        ui::TabItem* tiWizard = nullptr;
        ui::Rectangle* rExerciseDescription = nullptr;
        ui::Control* rCountdown = nullptr;
        ui::Control* rPlaylistInfo = nullptr;
        ui::Control* mMediaInfo = nullptr;
        ui::Grid* sgPlayList = nullptr;
        ui::Grid* sgDownloads = nullptr;
        ui::Control* sgGroupSession = nullptr;
        ui::Control* cbDownloadsChoosePlatform = nullptr;
        ui::Control* eWizardCode = nullptr;
        ui::TextControl* lConnectionsStatus = nullptr;
        ui::Memo* mDebug = nullptr;
        ui::Memo* mConnections = nullptr;
        ui::CheckBox* cbDebugAutoScroll = nullptr;
        ui::CheckBox* cbConnectionsLogging = nullptr;
        ui::CheckBox* cbConfigSlowHardware = nullptr;
        ui::Control* btReconnectSome = nullptr;
        ui::Control* lRider1Gear = nullptr;
        ui::Control* lRider2Gear = nullptr;
    } c;
    void bindControls() override;

    // Requests to the tick, set on any thread. A flag is stored after the values it
    // announces and taken with an exchange; the texts sit under requestMutex.
    std::atomic<bool> reloadVideoChat{false};
    std::atomic<TDateTime> reloadVideoChatTime{0};
    std::atomic<bool> doDisplayRaceBackground{false};
    std::atomic<bool> doZwiftClickActionUp1{false}, doZwiftClickActionDown1{false};
    std::atomic<bool> doZwiftClickActionUp2{false}, doZwiftClickActionDown2{false};
    std::atomic<bool> doReadAllPlayfiles{false};
    std::atomic<bool> doProcessCode{false};
    std::atomic<bool> doResizeConnectionsProgressBar{false};
    // Level requests: 1 show, 2 hide, 0 nothing; never reset by the tick.
    std::atomic<std::int32_t> doShowReconnectInfo{0};
    std::atomic<std::int32_t> doShowReconnectSome{0};
    std::atomic<bool> doHideGearRect{false};
    std::atomic<bool> doRedisplaySimpleExercise{false};
    std::atomic<bool> doRecolorButtons{false};
    std::atomic<TDateTime> recolorButtons{0};
    std::atomic<bool> doEnableDownloadButtons{false};
    std::atomic<bool> doShareScreenshot{false};
    std::atomic<TDateTime> doShareScreenshotEarliest{0};
    std::atomic<bool> doReadExerciseFromFilename{false};
    std::atomic<bool> blinkExerciseDescription{false};
    std::atomic<TDateTime> blinkExerciseDescriptionUntil{0};
    std::atomic<TDateTime> revertToPlayer{0};
    std::atomic<TDateTime> startPreBLESearchEmpty{0};
    std::atomic<bool> doReloadWorkoutOfTheDay{false};
    std::atomic<TDateTime> reloadWorkoutOfTheDayTime{0};
    std::atomic<bool> doRechoosePlatform{false};
    // 1 a start waits for the connections, 2 all were found: start now.
    std::atomic<std::int32_t> startAfterReconnectAll{0};
    std::atomic<bool> checkNavigateToVideoChatUrlTime{false};
    std::atomic<TDateTime> doNavigateToVideoChatUrlTime{0};
    std::atomic<bool> checkNavigateToBrowserUrlTime{false};
    std::atomic<TDateTime> doNavigateToBrowserUrlTime{0};
    std::atomic<bool> doHidePlaylistInfo{false};
    std::atomic<TDateTime> doHidePlaylistInfoTime{0};
    std::atomic<TDateTime> nextGroupSessionInfo{0};
    std::atomic<bool> showHelp{false};
    std::atomic<bool> doUpdateExerciseGrid{false};
    std::atomic<bool> doProcessProfile{false};
    std::atomic<std::int32_t> doProcessProfileRow{0}, doProcessProfileCol{0};
    std::atomic<bool> doDeleteDevice{false};
    std::atomic<std::int32_t> doDeleteDeviceRow{0};
    std::atomic<bool> showDownloadList{false};
    std::atomic<bool> hasDownloadErrors{false};
    std::atomic<bool> showUpdateInfo{false};
    std::atomic<bool> showPlayerControl{false};
    std::atomic<bool> processDisplaySaveOpenGrid{false};
    // The pre-search restart does nothing while a check box is applied.
    std::atomic<bool> skipRestartPreBLESearch{false};
    std::mutex requestMutex;
    std::string doProcessCodeStr;
    std::string doReadExerciseFromFilenameValue;
    std::string doNavigateToVideoChatUrl;
    std::string doNavigateToBrowserUrl;
    std::string downloadPDZXFilename;
    std::string showDownloadCode;
    std::string saveOpenGridSelection;
    // Text requests (any thread): stores the value under requestMutex.
    void setRequestText(std::string RideDisplay::*field, std::string value);
    std::string requestText(std::string RideDisplay::*field);
    // Program update found: version and date for the offer.
    std::string programVersion;
    std::string programDate;
    // A text request set with its flag (any thread).
    void requestProcessCode(const std::string& code);
    void requestReadExerciseFromFilename(const std::string& fileAndSelection);

    // Sets the tool timer interval, the service sleep and the display pace from the video mode.
    void setDisplayIntervals(bool hasVideo);
    // The debug page's performance check: +50 ms on the service sleep or the tool timer
    // interval; above 1000 ms everything is set back by setDisplayIntervals.
    void raiseIntervalForCheck(bool toolThread);

    // Applies the queued label texts (tick step 25).
    void processUpdateLabelList();
    // The log lines for the debug and connections memos (step 38), taken from these
    // sources: the log's two pending lists (tests that read those lists themselves swap
    // them).
    void processMemoLines();
    std::function<std::vector<std::string>()> takeDebugMemoLines;
    std::function<std::vector<std::string>()> takeConnectionsMemoLines;
    // The queued check-box states (step 41).
    void processEnableCheckBoxList();
    // True for the connection boxes whose change handlers stay silent while applied.
    static bool isSilentConnectionBox(const std::string& name);

    // The steps, in the tick's order; a step that ends the tick returns false.
    void step01FinishInit();
    void step02ShowFullScreen(ui::Control* sender);
    void step03ReloadVideoChat();
    void step04EnableBLE();
    void step05CancelDiscoverBLE();
    void step06CheckStartPreBLESearch();
    void step07DisplayRaceBackground();
    void step08DiscoverBLE();
    void step09GearButtons();
    void step10HeldBackLayout();
    void step11SendRemoteInfo();
    void step12RecreateGPXZoom();
    void step13ReadAllPlayfiles();
    void step14ButtonClickProcess();
    void step15StartRamp();
    void step16QuestionQueue();
    void step17ProcessCode();
    void step18ResizeConnectionsProgressBar();
    void step19ShowReconnectInfo();
    void step20ShowReconnectSome();
    void step21HideGearRect();
    void step22HideCountDown();
    void step23ProcessANTHRM();
    void step24RedisplaySimpleExercise();
    void step26EnableDownloadButtons();
    void step27ShareScreenshot();
    void step28AutoPause();
    void step29Diagnostics();
    void step30CourseMarkers();
    void step31ReadExerciseFromFilename(ui::Control* sender);
    void riderDisplayStep32();
    void step33BlinkExerciseDescription();
    void step34VideoSpeed();
    void step35CourseStep();
    void step36ChangeWattForRamp();
    void step37RevertToPlayer();
    void step39ReconnectAllProgress();
    void step40RiderGrids();
    void step42SyncDownloadProgress();
    bool step43PreSearchTimeOut();
    bool step44RepeatSearch(ui::Control* sender);
    void step45Uploads();
    void step46ReloadWorkoutOfTheDay();
    void step47RechoosePlatform();
    void step48StartAfterReconnectAll(ui::Control* sender);
    void step49Navigate();
    void step50HidePlaylistInfo();
    void step51GroupSession();
    void step52ShowHelp();
    void step53UpdateExerciseGrid();
    void step54ProcessProfile();
    void step55DeleteDevice();
    bool step56DownloadList();
    void step57UpdateOffer();
    void step58HideMediaInfo();
    void step59ShowPlayerControl();
    void riderDisplayStep60();
    void step61MenuTime();
    void step62BLEInitialisation();
    void step63ProcessFormResize();
    void step64PerformanceEntry();
    // Parts of step 56: the code filter of the download list, the finished download.
    void filterDownloadsByCode(const std::string& code);
    bool offerFinishedDownload();

    // Operations of this subsystem the tick calls (their own parts fill them).
    mainform::Hook<void()> displayCourseMarkers;     // step 30
    mainform::Hook<void()> checkCourseVideoSpeed;    // step 34
    mainform::Hook<void()> processCourseStep;        // step 35
    mainform::Hook<void()> resetWattButtonColors;
    // The course map (none until it is created): asks for its screenshot (answered by its
    // event); whether a page load runs and whether the map has been initialised.
    ui::NativeView* mapY = nullptr;
    mainform::Hook<void()> requestMapScreenshot;
    mainform::Hook<bool()> mapPageLoading;
    mainform::Hook<bool()> mapInitialised;

    // Tick step: one step of the resistance ramp when it is due at tickTime.
    void stepStartRamp(TDateTime tickTime);
    // The rider's name, or "User" and the number.
    std::string getRiderLabel(const TRider* rider, std::int32_t number) const;
    mainform::Hook<void(std::int32_t index, bool flag)> recreateRGPXZoom;
    mainform::Hook<void(double grade, double height)> setGradeHeight;

    // ---- leg info and diagram
    // Shows one leg as the current leg (circle labels, step-forward button, laps and target
    // writes with setTargets) or as the upcoming segment; marks it in the simple editor and
    // hands it to the editor when selectForEditor.
    void displayLegInfo(std::int32_t seqNr, std::int32_t loopNr, std::int32_t legNr, bool isCurrent, bool isNext,
                        bool doLap, bool applyLegShare, bool setTargets, bool selectForEditor);
    // The target text of a leg for the shown rider ("75%-188W", "6:15", "Ʌ4%" ...).
    std::string legTargetText(const TLeg& leg) const;
    // The run flag of the shown workout: its sport type "run", else the form's runDisplay.
    bool isRunShown() const;
    // Laps, course parts and target writes of the current leg for each set ride.
    void setLegTargets(TSequence& seq, TLeg& leg, bool doLap, bool applyLegShare);
    // The upcoming panel for a leg and its target text.
    void displayUpcomingLeg(const TLeg& leg, const std::string& target);
    // Lays out the riders' buttons on the trainings page (its own part fills it).
    mainform::Hook<void()> arrangeTrainingRiderButtons;
    // The shown rider: 2 or 1 by thresholds and the trainings page's choice, 0 for none.
    int shownRider() const;
    // The cadence hint of a leg (empty in a race) and the same with "rpm " before it.
    std::string getCadenceText(std::int32_t rpm, std::int32_t beat) const;
    std::string getCadenceLabel(std::int32_t rpm, std::int32_t beat) const;
    // Column layout of the upcoming panel; the course summary layout with true.
    void arrangeNextInfoLabels(bool courseSummary);
    // Distance, ascent and descent of a course workout in the upcoming panel.
    void displayNextSegmentInfo(TExercise* exercise, ui::Control* target);
    // Elapsed and remaining times of leg and workout, position lines, circle value.
    void displayLegTimes();
    // A pace "m:ss" with " Ʌ" and the rounded slope when the slope is above 0.
    std::string getDurationWithSlope(std::int32_t seconds, float slope) const;
    // Free training: the rider's power change becomes a leg (after 10 s) or rewrites it.
    void updateSimpleExerciseLeg(std::int32_t value);
    void splitCurrentLeg();
    void calcLevelPercent(std::int32_t value);
    // One pass of a course sequence as profile bars into the diagram; advances x.
    void drawCoursePass(TExercise& exercise, TSequence& seq, ui::Control* target, int r, int pass, float& x);
    // Clicks on diagram bars: the leg editor selects the bar's leg; a start-page tile chooses
    // its workout (their own parts fill them).
    mainform::Hook<void(ui::Control* sender)> btRectClick;
    mainform::Hook<void(ui::Control* sender)> iWizardWorkoutRider1Click;
    mainform::Hook<void(ui::Control* sender)> iWizardWorkoutRider2Click;
    // Marks the simple editor's buttons that match a leg.
    void markSimpleEditorButtons(const TLeg& leg);
    // Fills the editor's sequence and leg fields from the editor's leg.
    void displayEditLeg();
    void setTimeEditText(ui::Control* edit, const std::string& name, double value, const std::string& text);
    // The workout diagram into a target (full: grid, labels, clickable bars).
    void drawExerciseDiagram(TExercise& exercise, ui::Control* target, bool full);
    // Caption, diagram, done lines and description of the riding screen; never throws.
    void displayExercise(TExercise* exercise, bool full);
    void markFTPorBPMLabel(const TExercise* exercise);
    void clearExerciseDiagram();
    // Position, done and distance lines of the diagram.
    void createDurationLine();
    void alignRGPXZoom();
    void createProgressLine();
    void arrangeProgressMarkers();
    void restartProgressLine();
    // Drops the newest done line and frees every done line.
    void clearProgressLines();
    ui::Line* durationLine = nullptr;
    ui::Line* doneLine = nullptr;
    ui::Line* distanceLine = nullptr;
    std::unique_ptr<TLineList> doneLineList;
    // Course timing armed by restartProgressLine: first video-speed check (seconds, setting),
    // its due time and the ridden time at which the course sequence began (the course step
    // reads it on the service thread).
    double firstVideoCheckStep = 20;
    TDateTime nextVideoSpeedChange = 0;
    std::atomic<double> seqDurationStart{0};
    // The drawing failure mails the logs once per run of the program.
    bool sentDisplayExerciseLogs = false;
    // Test seam: called at each guarded step of displayExercise (a throw stops it there).
    std::function<void(int step)> displayExerciseProbe;
    // Course points still to skip while drawing a course pass (-1: none).
    std::int32_t diagramSkipCount = -1;
    // The bar clicked on the diagram (leg editor selection); none after a redraw.
    ui::Control* redoShapeRectangle = nullptr;

    // ---- Display units of the form (any thread): mainform/display/DisplayUnits.h with the form's
    // unit system and number format.
    std::string getSpeedValue(double kmh) const;
    std::string getDistanceWithUnit(double metres) const;

    // ---- Run target check (service thread, from the treadmill intake)
    // The pace against the target pace in the grid's wattInfo, at most every 0.5 s in a
    // ramp leg, else every 10 s (one next-check time for both riders).
    void checkRunDisplay(const std::shared_ptr<TTraining>& training, TRiderGrid& riderGrid, double climb,
                         std::int32_t ftp, TRider* rider);
};
