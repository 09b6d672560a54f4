#pragma once
// Ride display and course maps: what the window shell calls. The operations are hooks
// until the ride display lands.

#include <cstdint>
#include <string>

#include "core/Clock.h"
#include "mainform/FormPart.h"

#include <memory>

class TExercise;
class TRiderGrid;
class TRider;
class TTraining;

class RideDisplay : public mainform::FormPart {
public:
    explicit RideDisplay(TPedalzonF& form);

    // The ride display tick, run by the tool timer tick: its numbered steps in order, each
    // guarded on its own (a failure is logged and the tick goes on).
    void riderDisplayTimer(ui::Control* sender);
    // Tool timer interval, service thread sleep and display pace from the video mode.
    mainform::Hook<void()> setDisplayIntervals;

    // ---- The riding screen
    mainform::Hook<void(bool warmUp, bool coolDown)> addWarmUpCoolDown;
    mainform::Hook<void()> arrangeExerciseArea;
    mainform::Hook<void(bool oneCharacterType)> arrangeNextInfoLabels;
    mainform::Hook<void()> arrangeProgressMarkers;
    mainform::Hook<void()> arrangeRider2Panel;
    mainform::Hook<void(bool flag)> arrangeRiderPanels;
    mainform::Hook<void(int rider)> bringRiderButtonsToFront;
    // Shows or hides the riding panel.
    mainform::Hook<void(ui::Control* sender)> btHideExerciseClick;
    mainform::Hook<void(ui::Control* sender)> btWizardGPXReadClick;
    mainform::Hook<void(bool withUnits)> clearRider1Values;
    mainform::Hook<void(bool withUnits)> clearRider2Values;
    mainform::Hook<void()> configureRiderDisplay;
    mainform::Hook<void(TExercise* exercise, bool flag)> displayExercise;
    mainform::Hook<void()> displayLegTimes;
    // Height the memo's text needs at its width and font, plus 10.
    float getMemoTextHeight(const ui::Memo& memo) const;
    mainform::Hook<void(ui::Grid& grid)> initRiderGrids;
    mainform::Hook<void()> rearrangeQuickButtons;
    mainform::Hook<void(TRiderGrid& grid, int rider)> rearrangeRiderGridLabels;
    mainform::Hook<void()> rearrangeRiderValues;
    mainform::Hook<void(ui::Grid& grid, bool flag)> setRiderGridRowHeight;
    mainform::Hook<void()> showQuickPanel;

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
    // 1: the second start-up step, once.
    void step01FinishInit();
    // 2: full screen requested by the start-up or a display switch.
    void step02ShowFullScreen(ui::Control* sender);
    // 10: a layout pass held back within a second of the previous one.
    void step10HeldBackLayout();
    // 16: the next queued question becomes the pending one.
    void step16QuestionQueue();
    // 22: the countdown box hides at its time.
    void step22HideCountDown();
    // 32: the pending information, else the pending question, goes on screen.
    void riderDisplayStep32();
    // 60: an information with only OK closes itself once hideInfoAt has come.
    void riderDisplayStep60();
    // 63: a resize waiting for its pass.
    void step63ProcessFormResize();
    // 64: the tick's duration in the performance entries.
    void step64PerformanceEntry();

    // ---- Leg information and the start ramp of the run
    // Shows one leg as the current leg or the upcoming segment; as the current leg with
    // setTargets it closes the riders' laps, opens their course parts and sets the leg's
    // targets on each ride.
    void displayLegInfo(std::int32_t seqNr, std::int32_t loopNr, std::int32_t legNr, bool isCurrent, bool isNext,
                        bool doLap, bool applyLegShare, bool setTargets, bool selectForEditor);
    // Tick step: one step of the resistance ramp when it is due at tickTime.
    void stepStartRamp(TDateTime tickTime);
    // The rider's name, or "User" and the number.
    std::string getRiderLabel(const TRider* rider, std::int32_t number) const;
    // The grid values are drawn by the tick (else at once by the target setting).
    bool riderGridDisplayEnabled = false;
    mainform::Hook<void()> createProgressLine;
    mainform::Hook<void()> restartProgressLine;
    // Drops the done line and the line list of the workout diagram.
    mainform::Hook<void()> clearProgressLines;
    mainform::Hook<void(std::int32_t rider)> displayRiderGridVal;
    mainform::Hook<void(std::int32_t index, bool flag)> recreateRGPXZoom;
    mainform::Hook<void(double grade, double height)> setGradeHeight;
    mainform::Hook<void()> splitCurrentLeg;
    mainform::Hook<void(std::int32_t rider)> calcLevelPercent;
    mainform::Hook<std::string(std::int32_t seconds, std::int32_t slope)> getDurationWithSlope;
    // Shows (1) or hides (0) the quick panel under the workout diagram.
    mainform::Hook<void(std::int32_t show)> showQuickPanelMode;

    // ---- Display units of the form (any thread): mainform/DisplayUnits.h with the form's
    // unit system and number format.
    std::string getSpeedValue(double kmh) const;
    std::string getDistanceWithUnit(double metres) const;

    // ---- Run target check (service thread, from the treadmill intake)
    // The pace against the target pace in the grid's wattInfo, at most every 0.5 s in a
    // ramp leg, else every 10 s (one next-check time for both riders).
    void checkRunDisplay(const std::shared_ptr<TTraining>& training, TRiderGrid& riderGrid, double climb,
                         std::int32_t ftp, TRider* rider);
};
