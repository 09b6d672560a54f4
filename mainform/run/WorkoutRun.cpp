/*
 * Wires the run part into the form. The constructor points each shell hook at a run method through
 * a lambda capturing this. bindControls then looks up the run's controls by name into c and
 * attaches click and mouse handlers to the step buttons. Entries in c may be null, and the
 * handlers and helpers here test them before use. setImage swaps bitmaps by name, setRiderArrows
 * picks arrow bitmaps from each rider's virtual shift state, and ride and trainer read rider 1's
 * or rider 2's slot.
 */
#include "mainform/run/WorkoutRun.h"

#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"

// Every hook captures this, so none may be called after this WorkoutRun is destroyed.
WorkoutRun::WorkoutRun(TPedalzonF& owner) : FormPart(owner) {
    // The run's operations that the shell reaches through its hooks.
    timerTimer = [this](ui::Control* sender) { runTimerTimer(sender); };
    finishExercise = [this] { runFinishExercise(); };
    checkGpxStepAllowed = [this](ui::Control* sender) { return runCheckGpxStepAllowed(sender); };
    doStepBackward = [this](ui::Control* sender) { runJump(Jump::StepBackward, sender); };
    doStepForward = [this](ui::Control* sender) { runJump(Jump::StepForward, sender); };
    doBackward = [this](ui::Control* sender) { runJump(Jump::Backward, sender); };
    doForward = [this](ui::Control* sender) { runJump(Jump::Forward, sender); };
    // The two player-step hooks share one method and differ only in the direction passed, -1 or
    // +1.
    doPlayerStepBackward = [this](ui::Control* sender) { runPlayerStep(-1, sender); };
    doPlayerStepForward = [this](ui::Control* sender) { runPlayerStep(1, sender); };
    enabledWardButtons = [this](bool enabled) { runEnabledWardButtons(enabled); };
    hidePopupInfo = [this] { runHidePopupInfo(); };
    // Play, pause, stop and the deferred actions.
    btPlayClick = [this](ui::Control* sender) { btPlayClickX(sender); };
    btPlayClickX = [this](ui::Control* sender) { runBtPlayClickX(sender); };
    btPlayClickInner = [this](ui::Control* sender) { runBtPlayClickInner(sender); };
    btStopClick = [this](ui::Control* sender) { btStopClickX(sender); };
    btStopClickX = [this](ui::Control* sender) { runBtStopClickX(sender); };
    initPlay = [this] { runInitPlay(); };
    checkStartPossible = [this] { return runCheckStartPossible(); };
    checkAutoPauseForStart = [this] { return runCheckAutoPauseForStart(); };
    checkDevicesToConnectFirst = [this](bool askOnly) { return runCheckDevicesToConnectFirst(askOnly); };
    resetForceSIMMode = [this] { runResetForceSIMMode(); };
    hideNextLegInfo = [this] { runHideNextLegInfo(); };
    showCountdown = [this](float width) { runShowCountdown(width); };
    doPendingAction = [this](int index) { runDoPendingAction(index, nullptr); };
    setRideScreenColors = [this](ui::Color panel, ui::Color menu, bool overlay) {
        runSetRideScreenColors(panel, menu, overlay);
    };
    // Manual trainer control.
    manualChangeWatt = [this](ui::Control* sender) { runManualChangeWatt(sender); };
    changeWattForRamp = [this] { runChangeWattForRamp(); };
    hideGearRect = [this](bool force) { runHideGearRect(force); };
    // Both ERG/SIM buttons share ergSimSwitch and pass their rider number.
    btRider1ERGSIMClick = [this](ui::Control* sender) { ergSimSwitch(1, sender); };
    btRider2ERGSIMClick = [this](ui::Control* sender) { ergSimSwitch(2, sender); };
}

void WorkoutRun::bindControls() {
    c.btPlay = control<ui::Image>("btPlay");
    c.rPlay = control<ui::Control>("rPlay");
    c.btPause = control<ui::Image>("btPause");
    c.rPause = control<ui::Control>("rPause");
    c.btStop = control<ui::Image>("btStop");
    c.rStop = control<ui::Control>("rStop");
    c.btStepBackward = control<ui::Image>("btStepBackward");
    c.rStepBackward = control<ui::Control>("rStepBackward");
    c.btStepForward = control<ui::Image>("btStepForward");
    c.rStepForward = control<ui::Control>("rStepForward");
    c.btBackward = control<ui::Image>("btBackward");
    c.rBackward = control<ui::Control>("rBackward");
    c.btForward = control<ui::Image>("btForward");
    c.rForward = control<ui::Control>("rForward");
    c.btPlayerStepBackward = control<ui::Control>("btPlayerStepBackward");
    c.btPlayerStepForward = control<ui::Control>("btPlayerStepForward");
    c.iPlayerStepBackward = control<ui::Image>("iPlayerStepBackward");
    c.iPlayerStepForward = control<ui::Image>("iPlayerStepForward");
    c.mNextInfo = control<ui::Rectangle>("mNextInfo");
    c.mNextInfoT = control<ui::Memo>("mNextInfoT");
    c.pQuick = control<ui::Control>("pQuick");
    c.btWattMinus1 = control<ui::Control>("btWattMinus1");
    c.btWattPlus1 = control<ui::Control>("btWattPlus1");
    c.btWattMinus2 = control<ui::Control>("btWattMinus2");
    c.btWattPlus2 = control<ui::Control>("btWattPlus2");
    // Index r is 0 or 1, while the control names use rider numbers 1 and 2.
    for (int r = 0; r < 2; ++r) {
        const std::string n = std::to_string(r + 1);
        const char* arrows[4] = {"DoubleUp", "Up", "Down", "DoubleDown"};
        // Arrow slots are in the order DoubleUp, Up, Down, DoubleDown. setRiderArrows relies on
        // slots 0 and 3 being the double arrows.
        for (int k = 0; k < 4; ++k) c.riderArrows[r][k] = control<ui::Image>("btRider" + n + arrows[k]);
        c.cbConnectionsRider[r] = control<ui::CheckBox>("cbConnectionsRider" + n);
        c.cbConnectionsBPM[r] = control<ui::CheckBox>("cbConnectionsBPM" + n);
        c.cbConnectionsRPM[r] = control<ui::CheckBox>("cbConnectionsRPM" + n);
        c.cbConnectionsRPMII[r] = control<ui::CheckBox>("cbConnectionsRPM" + n + "II");
        c.cbConnectionsPower[r] = control<ui::CheckBox>("cbConnectionsPower" + n);
        c.cbConnectionsTrainer[r] = control<ui::CheckBox>("cbConnectionsTrainer" + n);
        c.cbConnectionsAutoLap[r] = control<ui::CheckBox>("cbConnectionsAutoLap" + n);
        c.rbTrainingRider[r] = control<ui::TextControl>("rbTrainingRider" + n);
        c.rbTrainingRiderX[r] = control<ui::RadioButton>("rbTrainingRider" + n + "X");
        c.pRiderOut[r] = control<ui::Control>("pRider" + n + "Out");
        // The outer ring is looked up under the same name as pRiderOut, so one control is reached
        // under two types.
        c.riderRings[r][0] = control<ui::ProgressRing>("pRider" + n + "Out");
        c.riderRings[r][1] = control<ui::ProgressRing>("pRider" + n + "In");
        c.lRiderValue3Lap[r] = control<ui::TextControl>("lRider" + n + "Value3Lap");
    }
    c.cbConnectionsRenewWatt = control<ui::CheckBox>("cbConnectionsRenewWatt");
    c.cbConfigDeactivateNewAutoPause = control<ui::CheckBox>("cbConfigDeactivateNewAutoPause");
    c.cbTrainingAutoSwitch = control<ui::CheckBox>("cbTrainingAutoSwitch");
    c.tiTrainings = control<ui::Control>("tiTrainings");
    c.tiCompressedView = control<ui::Control>("tiCompressedView");
    c.tiExercises = control<ui::Control>("tiExercises");
    c.tiGPX = control<ui::Control>("tiGPX");
    c.rExercise = control<ui::Control>("rExercise");
    c.rExerciseDescription = control<ui::Control>("rExerciseDescription");
    c.gpxRect = control<ui::Control>("gpxRect");
    c.rGPXZoom = control<ui::Control>("rGPXZoom");
    c.rGPXZoomBT = control<ui::Control>("rGPXZoomBT");
    c.rbPlayVideo = control<ui::RadioButton>("rbPlayVideo");
    c.rbPlayImage = control<ui::RadioButton>("rbPlayImage");
    c.sgPlayList = control<ui::Control>("sgPlayList");
    c.sgPlayList2 = control<ui::Control>("sgPlayList2");
    c.cbSync = control<ui::CheckBox>("cbSync");
    // displayGearRect later replaces this entry with the boxes it creates.
    c.gearRect = control<ui::Control>("gearRect");
    c.lGoneTimeExercise = control<ui::TextControl>("lGoneTimeExercise");
    c.lResTimeExercise = control<ui::TextControl>("lResTimeExercise");
    bindRunControls();
    bindManualControls();

    // Step buttons: the image and its frame run the jump; the images follow the mouse.
    struct StepButton {
        ui::Image* image;
        ui::Control* frame;
        void (WorkoutRun::*click)(ui::Control*);
        const char* base;
        // When true, leaving the image restores its normal bitmap only while the image is enabled.
        // A disabled forward button keeps the bitmap it already shows.
        bool leaveOnlyEnabled;
    };
    const StepButton steps[] = {
        {c.btStepBackward, c.rStepBackward, &WorkoutRun::btStepBackwardClick, "StepBackward", false},
        {c.btStepForward, c.rStepForward, &WorkoutRun::btStepForwardClick, "StepForward", true},
        {c.btBackward, c.rBackward, &WorkoutRun::btBackwardClick, "Backward", false},
        {c.btForward, c.rForward, &WorkoutRun::btForwardClick, "Forward", true},
    };
    for (const StepButton& b : steps) {
        if (!b.image) continue;
        ui::Image* image = b.image;
        const auto click = b.click;
        const std::string base = b.base;
        // The member pointer is captured by value, so each image calls its own click method.
        image->onClick = [this, click](ui::Control* sender) { (this->*click)(sender); };
        // The frame passes the image as the sender, so the handler sees the same sender whichever
        // of the two was clicked.
        if (b.frame) b.frame->onClick = [this, click, image](ui::Control*) { (this->*click)(image); };
        // Bitmap names are the base plus a suffix: F when pressed, H on hover, and A on leave and
        // release. Example: "StepForwardH".
        image->onMouseDown = [this, image, base](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
            setImage(image, base + "F");
        };
        image->onMouseEnter = [this, image, base](ui::Control*) { setImage(image, base + "H"); };
        const bool onlyEnabled = b.leaveOnlyEnabled;
        image->onMouseLeave = [this, image, base, onlyEnabled](ui::Control*) {
            if (!onlyEnabled || image->enabled) setImage(image, base + "A");
        };
        image->onMouseUp = [this, image, base](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
            setImage(image, base + "A");
        };
    }
    if (c.btPlayerStepBackward)
        c.btPlayerStepBackward->onClick = [this](ui::Control* sender) { btPlayerStepBackwardClick(sender); };
    if (c.btPlayerStepForward)
        c.btPlayerStepForward->onClick = [this](ui::Control* sender) { btPlayerStepForwardClick(sender); };
    bindRiderFields();
}

// Stores the name, fetches the bitmap for it from the form and repaints. A null image is ignored.
void WorkoutRun::setImage(ui::Image* image, const std::string& name) {
    if (!image) return;
    image->bitmapName = name;
    image->bitmap = form.getBitmap(name);
    image->repaint();
}

// For each rider, all four arrows are enabled or disabled together, and the bitmaps get a "G"
// suffix when disabled. With that rider's virtual shift on, the single arrows show shift bitmaps
// instead, with "D" when disabled. Example: disabled with shift on gives "WattPPG", "ShiftPlusD",
// "ShiftMinusD", "WattMMG".
void WorkoutRun::setRiderArrows(bool enabled) {
    for (int r = 0; r < 2; ++r) {
        for (ui::Image* arrow : c.riderArrows[r])
            if (arrow) arrow->enabled = enabled;
        const bool shift = r == 0 ? virtShift1 : virtShift2;
        const std::string off = enabled ? "" : "G";
        setImage(c.riderArrows[r][0], "WattPP" + off);
        setImage(c.riderArrows[r][3], "WattMM" + off);
        setImage(c.riderArrows[r][1], shift ? (enabled ? "ShiftPlus" : "ShiftPlusD") : "WattP" + off);
        setImage(c.riderArrows[r][2], shift ? (enabled ? "ShiftMinus" : "ShiftMinusD") : "WattM" + off);
    }
}

// A null sequence, a missing GPX list or an empty one all count as no course.
bool WorkoutRun::hasCourse(const TSequence* sequence) {
    return sequence && sequence->gpxList && sequence->gpxList->count() > 0;
}

// Any number other than 1 returns rider 2's slot. The caller gets its own shared reference, so the
// ride stays alive while held even if the slot is cleared.
std::shared_ptr<TTraining> WorkoutRun::ride(int rider) const {
    return rider == 1 ? trainingRider1.load() : trainingRider2.load();
}

// As with ride, any number other than 1 selects rider 2's trainer.
std::shared_ptr<TBluetoothLETrainer> WorkoutRun::trainer(int rider) const {
    return rider == 1 ? form.sensorIntake.trainer1BLEDevice.load() : form.sensorIntake.trainer2BLEDevice.load();
}
