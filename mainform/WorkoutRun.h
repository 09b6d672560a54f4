#pragma once
// Workout run and trainer control: what the window shell calls of the run and reads of
// its state. The operations are hooks until the run lands.

#include <atomic>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/FormPart.h"

class TTraining;

class WorkoutRun : public mainform::FormPart {
public:
    explicit WorkoutRun(TPedalzonF& form);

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
    // The pressed power button (up, down, double up, double down of a rider).
    mainform::Hook<void(ui::Control* sender)> manualChangeWatt;
    mainform::Hook<void(const std::string& change, bool flag)> manualChangeWattRemote;
    mainform::Hook<void()> resetForceSIMMode;
    mainform::Hook<void(ui::Color background, ui::Color menu, bool overlay)> setRideScreenColors;
    mainform::Hook<void(float width)> showCountdown;
    mainform::Hook<void(bool force)> hideGearRect;
    mainform::Hook<void()> hidePopupInfo;
    mainform::Hook<void()> hideNextLegInfo;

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

    // ---- Read and set by the question panel and its answers
    // Real elapsed time of the running workout in seconds.
    double exerciseDurationGoneReal = 0;
    // Course point at which a resumed run goes on; -1 when none.
    int skipCurGPXZoom = -1;
    // Level-resistance legs: -1 not chosen, 0 ERG, 1 mixed, 2 SIM.
    int useLevelResistanceAlt = -1;

    // ---- Restart countdown of the tick
    // Second phase of the countdown before a restart (phase 1 is inPreRestartPhase1).
    bool inPreRestartPhase2 = false;
};
