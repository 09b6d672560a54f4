#pragma once
// Ride display and course maps: what the window shell calls. The operations are hooks
// until the ride display lands.

#include "mainform/FormPart.h"

class TExercise;
class TRiderGrid;

class RideDisplay : public mainform::FormPart {
public:
    explicit RideDisplay(TPedalzonF& form);

    // The ride display tick, run by the tool timer tick.
    mainform::Hook<void(ui::Control* sender)> riderDisplayTimer;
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
    mainform::Hook<void(int seqNr, int loopNr, int legNr, bool next)> displayLegInfo;
    mainform::Hook<void()> displayLegTimes;
    // Height the memo's text needs at its width and font, plus 10.
    mainform::Hook<float(ui::Memo& memo)> getMemoTextHeight;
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

    // ---- Ride display tick: the question panel's steps
    // A map provider may be used.
    bool allowOSMap = true;
    bool allowGMap = false;
    // Step 32: the pending information, else the pending question, goes on screen.
    void riderDisplayStep32();
    // Step 60: an information with only OK closes itself once hideInfoAt has come.
    void riderDisplayStep60();
    // Stand-in for the tick until the tool timer's tick lands: the queue step, then
    // steps 32 and 60.
    void questionTickStandIn();
};
