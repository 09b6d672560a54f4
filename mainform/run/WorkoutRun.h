#pragma once
// The workout run: Play, pause, Stop, auto pause and the run clock, the start checks and
// devices to connect first, the legs and targets sent to the trainers, ERG/SIM, manual watt
// buttons, heart-rate ERG and virtual gears. It owns the run's state (RunState: the current
// workout position, the riders' rides and trainer states) and the play controls (rPlay,
// rPause, rStop, the step buttons). It calls the ride display, the media part, the library,
// the sensor intake, group sessions and the ride history (storing after Stop).

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/run/RunState.h"
#include "mainform/shell/FormPart.h"

class TTraining;
class TLeg;
class TRiderGrid;
class TWorkoutInfo;
class TBluetoothLETrainer;
class TRider;
class TDevice;

// The one-slot request for a run action carried out by the ride display tick on the UI
// thread. Several threads may ask; a new request replaces one not yet taken.
class TDeferredRunAction {
public:
    struct Request {
        int index = 0;
        ui::Control* sender = nullptr;
    };
    void set(int index, ui::Control* sender);
    // The pending request, which the slot then forgets; none when nothing is pending.
    std::optional<Request> take();
    bool pending() const;
    void clear();

private:
    mutable std::mutex mutex_;
    Request request_;
    bool process_ = false;
};

class WorkoutRun : public mainform::FormPart, public RunState {
public:
    explicit WorkoutRun(TPedalzonF& form);

    // Whether a rider's ride watches for the new auto pause: its power sensor is ready, the
    // new auto pause is not switched off, the workout is no run (any letter case) and no
    // group session is running. The run start and the settings page's boxes use it.
    static bool autoPauseRule(bool powerReady, bool newAutoPauseDeactivated, const std::string& sportType,
                              bool groupSession);

    // ---- Play and stop
    mainform::Hook<void(ui::Control* sender)> btPlayClick;
    // Prepares a group session first when one is set, else btPlayClickInner.
    mainform::Hook<void(ui::Control* sender)> btPlayClickX;
    // The start checks, then start or resume.
    mainform::Hook<void(ui::Control* sender)> btPlayClickInner;
    mainform::Hook<void(ui::Control* sender)> btStopClick;
    // Asks whether to stop or only pause, then stops.
    mainform::Hook<void(ui::Control* sender)> btStopClickX;
    mainform::Hook<void()> initPlay;
    mainform::Hook<void()> finishExercise;
    // With false: asks about the unconnected devices of the active riders and returns true
    // when there are some; with true it only reports whether there are.
    mainform::Hook<bool(bool onlyCheck)> checkDevicesToConnectFirst;
    // Disables Play and runs Reconnect All; the run starts when it has finished.
    void doConnectAllDevicesFirst();
    // Before a step or resistance change inside a course workout: true when it may go on now.
    mainform::Hook<bool(ui::Control* control)> checkGpxStepAllowed;
    mainform::Hook<bool()> checkStartPossible;
    // Runs a deferred action (1, 2, 3: the Yes, OK and No answers with the stored sender).
    mainform::Hook<void(int id)> doPendingAction;
    // The workout clock, run by the tool timer tick.
    mainform::Hook<void(ui::Control* sender)> timerTimer;

    // ---- Moving in the workout and the playlist
    mainform::Hook<void(ui::Control* sender)> doForward;
    mainform::Hook<void(ui::Control* sender)> doBackward;
    mainform::Hook<void(ui::Control* sender)> doStepForward;
    mainform::Hook<void(ui::Control* sender)> doStepBackward;
    mainform::Hook<void(ui::Control* sender)> doPlayerStepBackward;
    mainform::Hook<void(ui::Control* sender)> doPlayerStepForward;
    mainform::Hook<void(bool enabled)> enabledWardButtons;

    // ---- Riders' thresholds taken from the rider page
    mainform::Hook<void(ui::Control* sender)> eConnectionsFTP1Exit;
    mainform::Hook<void(ui::Control* sender)> eConnectionsFTP2Exit;
    mainform::Hook<void(ui::Control* sender)> eConnectionsMaxBPM1Exit;
    mainform::Hook<void(ui::Control* sender)> eConnectionsMaxBPM2Exit;

    // ---- Manual trainer control and the riding screen
    // One press of a power button, arrow, quick button or heart-rate ERG button.
    mainform::Hook<void(ui::Control* sender)> manualChangeWatt;
    mainform::Hook<void()> resetForceSIMMode;
    mainform::Hook<void(ui::Color background, ui::Color menu, bool overlay)> setRideScreenColors;
    mainform::Hook<void(float width)> showCountdown;
    mainform::Hook<void(bool force)> hideGearRect;
    mainform::Hook<void()> hidePopupInfo;
    mainform::Hook<void()> hideNextLegInfo;

    // ---- Run lifecycle: play, pause, stop, auto pause, deferred actions
    // The Pause button and its rectangle; the pause of the run (sender: who ordered it).
    void btPauseClick(ui::Control* sender);
    void btPauseClickX(ui::Control* sender);
    // A rider's own pause control: pauses or resumes that rider, or the whole run when
    // only one rider is on the screen.
    void btRider1PlayClick(ui::Control* sender);
    void btRider2PlayClick(ui::Control* sender);
    void doRiderPlay1();
    void doRiderPlay2();
    void doRiderPlay(int rider);
    // True when it asked the course-duration question (the start stops there).
    bool askGPXDurationMode();
    // Marks of the per-rider auto pause, set from the sensor thread.
    bool detectAutoPause(TDateTime now, bool isRider1);
    bool detectAutoResume(bool isRider1);
    // Ride display tick: one auto-pause mark is acted on; the deferred action runs.
    void serveAutoPauseMarks();
    void serveDeferredAction();
    // The deferred run action slot (doButtonClickIndex, doButtonClickSender,
    // doButtonClickProcess).
    TDeferredRunAction doButtonClick;
    // Lap buttons of the riders and of the ride result page.
    void btLap1Click(ui::Control* sender);
    void btLap2Click(ui::Control* sender);
    void btTrainingLapClick(ui::Control* sender);
    void rExerciseClick(ui::Control* sender);
    static bool isSameSportType(const TRider* a, const TRider* b);
    // Position of the stop for the course resume (-1: none).
    std::int32_t storeCurSeqNr = -1;
    std::int32_t storeCurGPXZoom = -1;
    bool previewUsed = false;
    bool redoPrepareGroupSession = false;
    // The treadmill countdown is still to be shown before the start.
    bool checkPreRestart = false;
    // Rides keep a crash journal.
    bool doCrashFileStoring = true;
    // Start checks; crash resume (not built yet).
    mainform::Hook<bool()> checkAutoPauseForStart;
    // The media check of the start: the missing entries and those offered for download.
    struct MediaCheck {
        std::vector<std::string> missing;
        std::vector<std::string> downloadable;
    };
    static MediaCheck checkMediaFiles(const std::vector<std::string>& names, const std::string& appPath,
                                      const std::string& appPathRef);
    // The files the missing-media question offers for download.
    std::vector<std::string> pendingDownloads;
    mainform::Hook<void()> resetWizardOpenLast;
    // The controls locked while a run rides, in the order they are added.
    static const std::vector<const char*>& lockedWhileRiding();
    // ---- Showing a loaded workout
    // Puts the riding screen into the state of the workout just made current: run state,
    // diagram, leg info, playlists, start image, Play enabled, editor fields; without
    // withLoadedTraining the stopped rides are dropped.
    void displayInitExercise(bool initDisplay, bool showResults, bool withLoadedTraining);
    // Run state and diagram anew; with drawDone the ride's ridden stretches are marked.
    void redisplayExercise(bool drawDone, const std::shared_ptr<TTraining>& ride);
    // Marks under the workout diagram for the stretches a ride has ridden.
    void drawExerciseDoneMarks(const std::shared_ptr<TTraining>& ride);

    // ---- State the shell reads
    // 1: stop without asking.
    int askForStop = 0;
    // The FTP or maximum heart rate of a rider was edited on the rider page.
    bool ftp1Changed = false;
    bool ftp2Changed = false;
    bool bpm1Changed = false;
    bool bpm2Changed = false;
    // Restart countdown after a pause.
    bool inPreRestartPhase1 = false;
    TDateTime inPreRestartPhase1End = 0;
    TDateTime inPreRestartPhase2End = 0;
    // The riders' rides; the Set flag is cleared before a ride is replaced or freed.
    std::atomic<std::shared_ptr<TTraining>> trainingRider1;
    std::atomic<std::shared_ptr<TTraining>> trainingRider2;
    std::atomic<bool> trainingRider1Set{false};
    std::atomic<bool> trainingRider2Set{false};

    // ---- Restart countdown of the tick
    // Second phase of the countdown before a restart (phase 1 is inPreRestartPhase1).
    bool inPreRestartPhase2 = false;

    // ---- Workout run engine
    // Binds the riding-screen and rider-page controls the run uses; fills the run's hooks.
    void bindControls() override;
    // A snapshot of the run position for a ride operation that writes the crash journal.
    std::unique_ptr<TWorkoutInfo> getWorkoutInfo() const;
    // Brings the run state to the start of the loaded workout.
    void InitExercise();
    // Sample-combination interval of the recording and trainer upkeep interval.
    void setValueCombineInterval();
    // Frees the rides that are over or unwanted and creates one for each active rider.
    void initTrainings(ui::Control* sender);
    // One leg's targets for one rider: grid cells, mode text, buttons, ramp and the ride.
    void setTargetValues(TRiderGrid& grid, const std::shared_ptr<TTraining>& training, const TLeg* leg,
                         std::int32_t ftp, std::int32_t ftp5s, std::int32_t ftp1m, std::int32_t maxBPM,
                         bool onlyWhenRunning, bool fromLevels, bool isGPXPart, bool forceSIM);
    // Hands the course distance line position of the service thread to the line.
    void applyNewDistanceLineGPXPos();
    // Advances the workout by seconds (negative: back); legs change and the workout ends here.
    void processTimerStep(double seconds, bool isJump, bool isPositionChange, bool stopGpxRecording);
    // A timed course part waits at its end until the driving rider reached the course end.
    bool isNotGpxEnd(double rest);
    // Fills and shows the next-info box for a leg.
    void displayNextInfo(std::int32_t seqNr, std::int32_t legNr, std::int32_t loopNr);
    void setCurrentLegColor();
    void setRectStrokeColor(ui::Control* rect, ui::Color color);
    // Makes the sequence at curSeqNr the current one (course or structured part).
    void initCurSeq(bool force);
    // The position that follows the current one.
    void initNextNr();
    // Moves one leg back; with keepEnd the position is the end of that leg.
    void initLastNr(bool keepEnd);
    // The step buttons of the play panel and the player panel.
    void btStepBackwardClick(ui::Control* sender);
    void btStepForwardClick(ui::Control* sender);
    void btBackwardClick(ui::Control* sender);
    void btForwardClick(ui::Control* sender);
    void btPlayerStepBackwardClick(ui::Control* sender);
    void btPlayerStepForwardClick(ui::Control* sender);
    // The course distances after a jump of seconds inside a course part.
    void changeElapsedDistance(double seconds);
    // The player step buttons when an entry of playlist 1 or 2 starts.
    void updatePlayerStepButtons(std::int32_t index, bool enabled);
    void updatePlayer2StepButtons(std::int32_t index, bool enabled);
    // Answer to the course question of a jump (follow-up 40): Yes runs the waiting jump,
    // No drops it. To be registered with the answer dispatch for follow-up 40.
    void answerStepQuestion(bool yes);
    // Whether a sequence is a course part (has course points).
    static bool hasCourse(const TSequence* sequence);
    // Ride and trainer of rider 1 or 2, each a copy taken once.
    std::shared_ptr<TTraining> ride(int rider) const;
    std::shared_ptr<TBluetoothLETrainer> trainer(int rider) const;

    // ---- Manual trainer control: presses, heart-rate ERG, ERG/SIM, virtual gears, captions
    // The click handler of every power button, arrow, quick button and frame forwarder.
    void btWattMinus1Click(ui::Control* sender);
    // The remote "WATT" command: change text ("+10") for rider 1 (true) or rider 2.
    void remoteChangeWatt(const std::string& change, bool isRider1);
    void manualChangeWattRemote(const std::string& change, bool isRider1);
    // Deviation text of a rider's table and the target cell of its watt column.
    void displayWattAdjustInfo(TRiderGrid& grid, const std::shared_ptr<TTraining>& ride, std::int32_t ftp,
                               bool wattMode, bool currentScope);
    // Widens the workout diagram and the watt circles when the target exceeds them; UI thread.
    void adjustDiagramMaxToTarget(const std::shared_ptr<TTraining>& ride, std::int32_t ftp, TRiderGrid& grid);
    // The heart-rate ERG check of a rider: grid, the rider's ERG button, ride. Any thread.
    void BPMERG(TRiderGrid& grid, ui::Control* button, const std::shared_ptr<TTraining>& ride);
    // Whether a heart-rate ERG check of rider 1 or 2 is due at now; moves the next check on.
    bool bpmErgCheckDue(int rider, TDateTime now);
    // The box with a Di2 shifter's gears (front position, front count, rear position, rear
    // count); UI thread.
    void displayGearRect(const std::vector<std::int32_t>& gears);
    // Applies a device's emulation and virtual-shift settings to the trainer; returns the
    // gear setting (p1, p2, p3), or nothing when virtual shifting stays off or no device.
    std::optional<std::vector<std::int32_t>> setVirtGearSetting(TBluetoothLETrainer* trainer,
                                                                const TDevice* device);
    // Logs the gear table of a setting (p1, p2, p3); nothing without one.
    static void printVirtGears(const std::vector<std::int32_t>* setting);
    // The slope (tenths of a per cent) sent in a gear for a slope, at a setting.
    static std::int32_t virtGearSlope(const std::vector<std::int32_t>& setting, std::int32_t gear,
                                      std::int32_t percent10);
    // The device setup dialog's presets and emulation boxes.
    void rbConnectionsSetupTrainerVirtShiftEasyClick(ui::Control* sender);
    void rbConnectionsSetupTrainerVirtShiftMediumClick(ui::Control* sender);
    void rbConnectionsSetupTrainerVirtShiftHardClick(ui::Control* sender);
    void rbConnectionsSetupTrainerVirtShiftOffClick(ui::Control* sender);
    void cbConnectionsSetupTrainerLevelERGChange(ui::Control* sender);
    void cbConnectionsSetupTrainerLevelSIMChange(ui::Control* sender);
    // ERG/SIM, change-mode and scope switches of a rider (sender null: refresh only).
    mainform::Hook<void(ui::Control* sender)> btRider1ERGSIMClick;
    mainform::Hook<void(ui::Control* sender)> btRider2ERGSIMClick;
    void ergSimSwitch(int rider, ui::Control* sender);
    void displayERGSIMButtons(int rider);
    void btRider1SetupChangeModeClick(ui::Control* sender);
    void btRider2SetupChangeModeClick(ui::Control* sender);
    void btRider1SetupScopeModeClick(ui::Control* sender);
    void btRider2SetupScopeModeClick(ui::Control* sender);
    void changeModeSwitch(int rider, ui::Control* sender);
    void scopeSwitch(int rider, ui::Control* sender);
    void btRider1SetupBtClick(ui::Control* sender);
    void btRider1SetupExitClick(ui::Control* sender);
    void rRider1Click(ui::Control* sender);
    void rRider2Click(ui::Control* sender);
    void riderTileClick(int rider);
    // Captions, hints and images of the riders' power controls and the quick panel.
    void updateWattButtons();
    // Any thread: the controls change on the UI thread.
    void updateQuickButtons();
    void rbQuick1Click(ui::Control* sender);
    void rbQuick2Click(ui::Control* sender);
    void resetWattButtons();
    void clearGpxRect(bool hide);
    bool rbQuick1Checked = true;
    bool rbQuick2Checked = false;
    // The last remote change, replayed by a Yes to the course question: change, "|",
    // "true" or "false" (rider 1).
    std::string lastRemoteChange;
    // Controls of manual trainer control (null when the form has none of that name).
    struct ManualControls {
        ui::TextControl* corner[2][2] = {};    // minus, plus of each rider
        ui::TextControl* quick[8] = {};        // -1, +1, -10, +10, -25, +25, -50, +50
        ui::TextControl* btBPMERG[2] = {};
        ui::Control* arrowFrames[2][4] = {};  // frames of double up, up, down, double down
        ui::TextControl* lRiderGear[2] = {};
        ui::RadioButton* rbQuick[2] = {};
        ui::Control* rRiderSetup[2] = {};
        ui::Control* rRiderSetupBt[2] = {};
        ui::Image* btRiderSetupBt[2] = {};
        ui::Control* rRiderSetupExit[2] = {};
        ui::Control* btRiderSetupExit[2] = {};
        ui::Control* btSetupChangeMode[2] = {};
        ui::Control* btSetupScopeMode[2] = {};
        ui::Control* btERGSIM[2] = {};
        // Circles (left, right) and dots (left, right) of the change-mode, scope and ERG/SIM
        // switch of each rider.
        ui::Shape* switchCircles[2][3][2] = {};
        ui::Shape* switchDots[2][3][2] = {};
        ui::Control* sgRider[2] = {};
        ui::TextControl* lRiderType1[2] = {};
        ui::CheckBox* cbConfigShowAllControls = nullptr;
        ui::CheckBox* cbConfigAllowRemote = nullptr;
        ui::CheckBox* cbConfigPhoneMode = nullptr;
        ui::RadioButton* rbVirtShift[4] = {};  // off, easy, medium, hard
        ui::TextControl* eVirtualShifter = nullptr;
        ui::Control* lConnectionsSetupShifter = nullptr;
        ui::Control* rbShifterShift = nullptr;
        ui::Control* rbShifterPaging = nullptr;
        ui::CheckBox* cbLevelERG = nullptr;
        ui::CheckBox* cbLevelSIM = nullptr;
        ui::Control* cbLevelERGmax = nullptr;
        ui::Control* cbLevelSIMmax = nullptr;
    } m;
    void bindManualControls();
    // Press logic (the body of manualChangeWatt).
    void runManualChangeWatt(ui::Control* sender);
    void runChangeWattForRamp();
    void runHideGearRect(bool force);
    // When the gear box hides itself.
    TDateTime doHideGearRectTime = 0;
    // The rider (1, 2) a control acts on, 0 when it is none of the power controls.
    int pressRider(ui::Control* sender) const;
    // Arrow index 0..3 (double up, up, down, double down) of a rider's own arrow, else -1.
    int arrowIndex(int rider, ui::Control* sender) const;
    bool isCornerButton(ui::Control* sender) const;
    // Whether the control is one of the power controls a press comes from.
    bool isPowerControl(ui::Control* control) const;
    // Replays the remote change held in lastRemoteChange.
    void replayRemoteChange();
    // The step of a press by the sender and the rider's state.
    std::int32_t pressStep(int rider, ui::Control* sender) const;
    bool wattMode(int rider) const;
    bool currentScope(int rider) const;
    bool workoutIsRun() const;
    // The target of a rider: the trainer's, or the ride's while paused or without trainer.
    std::int32_t deviationBase(const std::shared_ptr<TTraining>& ride, int rider) const;
    void writeSlopeInfo(int rider, TRiderGrid& grid, const std::shared_ptr<TTraining>& ride);
    void setSwitchColors(int rider, int which, bool leftActive);
    void setCaption(ui::Control* control, const std::string& text);
    void setHint(ui::Control* control, const std::string& hint);

    // Controls of the run (null when the form has none of that name).
    struct Controls {
        ui::Image* btPlay = nullptr;
        ui::Control* rPlay = nullptr;
        ui::Image* btPause = nullptr;
        ui::Control* rPause = nullptr;
        ui::Image* btStop = nullptr;
        ui::Control* rStop = nullptr;
        ui::Image* btStepBackward = nullptr;
        ui::Control* rStepBackward = nullptr;
        ui::Image* btStepForward = nullptr;
        ui::Control* rStepForward = nullptr;
        ui::Image* btBackward = nullptr;
        ui::Control* rBackward = nullptr;
        ui::Image* btForward = nullptr;
        ui::Control* rForward = nullptr;
        ui::Control* btPlayerStepBackward = nullptr;
        ui::Control* btPlayerStepForward = nullptr;
        ui::Image* iPlayerStepBackward = nullptr;
        ui::Image* iPlayerStepForward = nullptr;
        ui::Rectangle* mNextInfo = nullptr;
        ui::Memo* mNextInfoT = nullptr;
        ui::Control* pQuick = nullptr;
        ui::Control* btWattMinus1 = nullptr;
        ui::Control* btWattPlus1 = nullptr;
        ui::Control* btWattMinus2 = nullptr;
        ui::Control* btWattPlus2 = nullptr;
        // Double up, up, down, double down of each rider.
        ui::Image* riderArrows[2][4] = {};
        ui::CheckBox* cbConnectionsRider[2] = {};
        ui::CheckBox* cbConnectionsBPM[2] = {};
        ui::CheckBox* cbConnectionsRPM[2] = {};
        ui::CheckBox* cbConnectionsRPMII[2] = {};
        ui::CheckBox* cbConnectionsPower[2] = {};
        ui::CheckBox* cbConnectionsTrainer[2] = {};
        ui::CheckBox* cbConnectionsAutoLap[2] = {};
        ui::CheckBox* cbConnectionsRenewWatt = nullptr;
        ui::CheckBox* cbConfigDeactivateNewAutoPause = nullptr;
        ui::CheckBox* cbTrainingAutoSwitch = nullptr;
        ui::TextControl* rbTrainingRider[2] = {};
        ui::RadioButton* rbTrainingRiderX[2] = {};
        ui::Control* tiTrainings = nullptr;
        ui::Control* tiCompressedView = nullptr;
        ui::Control* tiExercises = nullptr;
        ui::Control* tiGPX = nullptr;
        ui::Control* rExercise = nullptr;
        ui::Control* rExerciseDescription = nullptr;
        ui::Control* gpxRect = nullptr;
        ui::Control* rGPXZoom = nullptr;
        ui::Control* rGPXZoomBT = nullptr;
        ui::Control* pRiderOut[2] = {};
        ui::ProgressRing* riderRings[2][2] = {};  // outer and inner ring of each rider
        ui::TextControl* lRiderValue3Lap[2] = {};
        ui::RadioButton* rbPlayVideo = nullptr;
        ui::RadioButton* rbPlayImage = nullptr;
        ui::Control* sgPlayList = nullptr;
        ui::Control* sgPlayList2 = nullptr;
        ui::CheckBox* cbSync = nullptr;
        ui::Control* gearRect = nullptr;
        ui::TextControl* lGoneTimeExercise = nullptr;
        ui::TextControl* lResTimeExercise = nullptr;
        // ---- Run lifecycle
        ui::TextControl* btRiderPlay[2] = {};
        ui::Image* btRiderPause[2] = {};
        ui::Control* pRider[2] = {};
        ui::Control* rRider[2] = {};
        ui::Control* btLap[2] = {};
        ui::Control* btTrainingLap = nullptr;
        ui::Control* pPlay = nullptr;
        ui::Control* rCountdown = nullptr;
        ui::TextControl* lCountdown = nullptr;
        ui::TextControl* lNextInfo[5] = {};
        ui::Control* cbPlayDynamicVideoSpeed = nullptr;
        ui::CheckBox* cbConfigAskForStop = nullptr;
        ui::CheckBox* iWizardRiderCheck[2] = {};
        ui::Control* sgGroupSession = nullptr;
        ui::Control* btPlayerPlay = nullptr;
        ui::Control* btPlayerPause = nullptr;
        ui::Control* ImageControl = nullptr;
    } c;
    // The number of entries of playlist 1 and 2 (the player fills them in).
    std::int32_t playListCount = 0;
    std::int32_t playList2Count = 0;

    // Steps of the run lifecycle.
    void runBtPlayClickX(ui::Control* sender);
    void runBtPlayClickInner(ui::Control* sender);
    void runBtStopClickX(ui::Control* sender);
    void runInitPlay();
    void runHideNextLegInfo();
    void runShowCountdown(float width);
    void runDoPendingAction(int index, ui::Control* sender);
    void runSetRideScreenColors(ui::Color panel, ui::Color menu, bool videoFullScreen);
    void registerRunAnswers();
    void registerStartCheckAnswers();
    bool runCheckDevicesToConnectFirst(bool askOnly);
    bool runCheckStartPossible();
    bool runCheckAutoPauseForStart();
    void runResetForceSIMMode();
    void bindRunControls();
    void startRide(int rider, bool firstStart);
    void stopQuestionAnswer(int askValue);
    void showStartPicture();
    // The workout clock on or off (the run's flag and the tick's).
    void setClock(bool on);
    void setPlayButtons(bool playEnabled);
    bool raceOpen() const;
    bool groupParticipant() const;
    bool twoRidersShown() const;
    std::string riderPlayCaption(int rider) const;
    void setRiderPlayLook(int rider, bool riding);
    bool lapClick(int rider);

    // Steps of the operations above.
    enum class Jump { StepBackward, StepForward, Backward, Forward };
    void runTimerTimer(ui::Control* sender);
    void trainerUpkeep(int rider, TDateTime now);
    void refreshTrainingPage();
    void runFinishExercise();
    bool runCheckGpxStepAllowed(ui::Control* sender);
    void runJump(Jump jump, ui::Control* sender);
    void runPlayerStep(int direction, ui::Control* sender);
    void runEnabledWardButtons(bool enabled);
    void runHidePopupInfo();
    void legEndLoop(double remaining);
    void writeCrashFileEntry();
    void setImage(ui::Image* image, const std::string& name);
    // Both riders' power arrows on or off: the arrow images with their on or off look.
    void setRiderArrows(bool enabled);
    void drawCourseDiagram();
    void initCoursePart(bool force);
    void initStructuredPart();
    // The next-info text of a leg (lines of the box).
    std::vector<std::string> nextInfoLines(std::int32_t seqNr, std::int32_t legNr, std::int32_t loopNr) const;
    // Ramp and mode text of step 16 of the target setting for one rider.
    void resistanceStep(int rider, TRiderGrid& grid, std::int32_t F, std::int32_t& R, bool isGPXPart,
                        bool forceSIM);
    // ---- Called by the ride display tick
    mainform::Hook<void()> changeWattForRamp;
    // Replaces the group-session worker thread by a new one.
    mainform::Hook<void()> startGroupSessionThread;
    mainform::Hook<void(std::int32_t row, std::int32_t col)> processProfile;

    // ---- Rider fields and profiles grid (WorkoutRunRiderFields.cpp, WorkoutRunProfiles.cpp)
    // Fills the rider field and profile hooks and binds the page's field events.
    void bindRiderFields();
    // Key filter of the rider page's edits: false drops the typed character.
    bool riderFieldAccepts(const ui::Control* sender, char32_t keyChar) const;
    void riderFieldKeyDown(ui::Control* sender, char32_t& keyChar);
    void eConnectionsRider1Change(ui::Control* sender);
    void eConnectionsEmail1Change(ui::Control* sender);
    void eConnectionsEmailExit(int rider, ui::Control* sender);
    void eConnectionsRPMExit(ui::Control* sender);
    // A bike threshold outside these watts is refused and the old one kept.
    static constexpr std::int32_t kMinFtpWatts = 30;
    static constexpr std::int32_t kMaxFtpWatts = 2000;
    void ftpExit(int rider);
    // An emptied name is refused and the rider's name kept.
    void riderNameExit(int rider);
    void maxBPMExit(int rider);
    void tPaceExit(int rider);
    void eConnectionsHeight1Exit(ui::Control* sender);
    // The BMI text of a height in millimetres and weight in tenths of a kilogram; empty
    // when either is not above 0.
    std::string bmiText(std::int32_t heightMM, std::int32_t weightTenths) const;
    void setSpeedCalculatorRider();
    // The zone questions' Yes: drops a rider's own heart-rate or power zones.
    void dropRiderZones(int followUp);
    void sgProfilesCellClick(ui::Control* sender, int col, int row);
    void processProfileImpl(std::int32_t index, std::int32_t col);
    // Answer to the delete question of a profile.
    void deleteProfileAnswer(bool yes);
    // Set while a rider profile is activated: the one-device-per-rider checks do nothing.
    std::atomic<bool> skipCheckDeviceUsage{false};
    // Hooks into parts not built here: the start page's rider boxes and greeting, the cloud
    // rider deletion.
    mainform::Hook<void(int rider, bool checked)> setWizardRiderCheck;
    mainform::Hook<void(const std::string& dbID)> processDeleteRider;
};
