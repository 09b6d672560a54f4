// Captions and hints of the power controls (a press reads its step from them), the quick
// panel's rider, watt or shift arrows, the arrow images under the mouse and the course
// mini view.

#include <array>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"

namespace {

// This character is appended to every step caption of a rider in forced SIM mode.
const std::string kSlope = "\u0245";

// Both arrays keep their order: index 0 of corner is minus, and the four arrows run from double up
// to double down.
struct Captions {
    std::array<std::string, 2> corner;  // minus, plus
    std::array<std::string, 4> arrows;  // double up, up, down, double down
};

}  // namespace

void WorkoutRun::setCaption(ui::Control* control, const std::string& text) {
    // dynamic_cast yields null for a null control or for one that is not a TextControl, so such a
    // control is left unchanged.
    if (auto* t = dynamic_cast<ui::TextControl*>(control)) t->setText(text);
}

void WorkoutRun::setHint(ui::Control* control, const std::string& hint) {
    // A null control is skipped.
    if (control) control->hint = hint;
}

void WorkoutRun::updateWattButtons() {
    // The quick panel is refreshed first, then each rider's corner captions and hints. The first
    // matching case wins, checked in this order: course (useOfGPXData >= 0), forced SIM, run
    // display in watt mode, run display, watt mode, and otherwise percent.
    updateQuickButtons();
    const std::string slopeDown = translation::get(7016, "Decrease the slope");
    const std::string slopeUp = translation::get(7015, "Increase the slope");
    const std::string speedUp = translation::get(7511, "Increase Speed");
    const std::string wattDown = translation::get(7014, "Decrease the target resistance");
    const std::string wattUp = translation::get(7013, "Increase the target resistance");
    for (int rider = 1; rider <= 2; ++rider) {
        const bool forced = rider == 1 ? forceSIMMode1 : forceSIMMode2;
        const bool watt = wattMode(rider);
        Captions cap;
        std::array<std::string, 2> hints;
        if (useOfGPXData >= 0) {
            cap = {{"-10 %", "+10 %"}, {"+10 %", "+1 %", "-1 %", "-10 %"}};
            hints = {slopeDown, slopeUp};
        } else if (forced) {
            cap = {{"-3% " + kSlope, "+3% " + kSlope},
                   {"+3% " + kSlope, "+1% " + kSlope, "-1% " + kSlope, "-3% " + kSlope}};
            hints = {slopeDown, slopeUp};
        } else if (form.runDisplay && watt) {
            cap = {{"-0.5km/h", "+0.5km/h"}, {"+0.5km/h", "+0.1km/h", "-0.1km/h", "-0.5km/h"}};
            // On the run display the minus corner gets an empty hint.
            hints = {"", speedUp};
        } else if (form.runDisplay) {
            cap = {{"-3 %", "+3 %"}, {"+3 %", "+1 %", "-1 %", "-3 %"}};
            hints = {"", speedUp};
        } else if (watt) {
            // For example, rider 2 in watt mode with useOfGPXData = -1, not forced and no run
            // display gets corners "-10 W"/"+10 W". Its four arrows get the hints "+10 W", "+1 W",
            // "-1 W" and "-10 W".
            cap = {{"-10 W", "+10 W"}, {"+10 W", "+1 W", "-1 W", "-10 W"}};
            hints = {wattDown, wattUp};
        } else {
            cap = {{"-10 %", "+10 %"}, {"+10 %", "+1 %", "-1 %", "-10 %"}};
            hints = {wattDown, wattUp};
        }
        for (int k = 0; k < 2; ++k) setCaption(m.corner[rider - 1][k], cap.corner[k]);
        // Captions are always set, but hints wait until translations are initialised, so no
        // untranslated hint text is shown.
        if (!form.translationInitialised) continue;
        // The arrows are images with no caption, so their step texts go into their hints.
        for (int k = 0; k < 4; ++k) setHint(c.riderArrows[rider - 1][k], cap.arrows[k]);
        for (int k = 0; k < 2; ++k) setHint(m.corner[rider - 1][k], hints[k]);
    }
}

void WorkoutRun::updateQuickButtons() {
    ui::App& app = ui::App::instance();
    // Called from another thread, the method hands itself to the UI thread and returns, so the
    // controls are only touched on the UI thread.
    if (!app.isUiThread()) {
        app.synchronize([this] { updateQuickButtons(); });
        return;
    }
    // The quick panel follows the rider chosen by the quick radio buttons: rider 1 when
    // rbQuick1Checked is set, otherwise rider 2.
    const int rider = rbQuick1Checked ? 1 : 2;
    const bool forced = rider == 1 ? forceSIMMode1 : forceSIMMode2;
    const bool watt = wattMode(rider);
    std::array<std::string, 8> captions;
    std::array<std::string, 2> hints;  // minus, plus
    const std::string slopeDown = translation::get(7016, "Decrease the slope");
    const std::string slopeUp = translation::get(7015, "Increase the slope");
    const std::string speedUp = translation::get(7511, "Increase Speed");
    const std::string wattDown = translation::get(7014, "Decrease the target resistance");
    const std::string wattUp = translation::get(7013, "Increase the target resistance");
    // The percent steps are shared by the course case and the last fallback.
    const std::array<std::string, 8> percent = {"-1 %", "+1 %", "-5 %", "+5 %", "-10 %", "+10 %", "-20 %", "+20 %"};
    if (useOfGPXData >= 0) {
        captions = percent;
        hints = {slopeDown, slopeUp};
    } else if (forced) {
        for (int k = 0; k < 8; ++k) {
            static const char* steps[8] = {"-1% ", "+1% ", "-2% ", "+2% ", "-3% ", "+3% ", "-5% ", "+5% "};
            // Each step gets the slope character appended, for example "-1% " becomes "-1% "
            // followed by kSlope.
            captions[k] = steps[k] + kSlope;
        }
        hints = {slopeDown, slopeUp};
    } else if (watt && form.runDisplay) {
        captions = {"-0.1km/h", "+0.5km/h", "-1.0km/h", "+1.0km/h", "-3.0km/h", "+3.0km/h", "-5.0km/h", "+5.0km/h"};
        hints = {"", speedUp};
    } else if (watt) {
        captions = {"-1 W", "+1 W", "-10 W", "+10 W", "-25 W", "+25 W", "-50 W", "+50 W"};
        hints = {wattDown, wattUp};
    } else {
        captions = percent;
        // The fallback splits only its hints: the run display leaves the minus hint empty, while
        // cycling uses the target resistance hints.
        hints = form.runDisplay ? std::array<std::string, 2>{"", speedUp} : std::array<std::string, 2>{wattDown, wattUp};
    }
    // The eight captions alternate minus and plus, so k % 2 picks the hint. For example, in watt
    // mode k = 5 is "+25 W" and gets the increase hint.
    for (int k = 0; k < 8; ++k) {
        setCaption(m.quick[k], captions[k]);
        if (form.translationInitialised) setHint(m.quick[k], hints[k % 2]);
    }
}

void WorkoutRun::rbQuick1Click(ui::Control*) {
    // The stored flags and both radio boxes are set together. The captions are rebuilt only when
    // the riders differ in forced SIM mode or, with both riders present, in wattAdjustMode;
    // otherwise they stay as they are.
    rbQuick1Checked = true;
    rbQuick2Checked = false;
    if (m.rbQuick[0]) m.rbQuick[0]->setChecked(true);
    if (m.rbQuick[1]) m.rbQuick[1]->setChecked(false);
    if (forceSIMMode1 != forceSIMMode2 || (rider1 && rider2 && rider1->wattAdjustMode != rider2->wattAdjustMode))
        updateQuickButtons();
}

void WorkoutRun::rbQuick2Click(ui::Control*) {
    rbQuick1Checked = false;
    rbQuick2Checked = true;
    if (m.rbQuick[0]) m.rbQuick[0]->setChecked(false);
    if (m.rbQuick[1]) m.rbQuick[1]->setChecked(true);
    if (forceSIMMode1 != forceSIMMode2 || (rider1 && rider2 && rider1->wattAdjustMode != rider2->wattAdjustMode))
        updateQuickButtons();
}

void WorkoutRun::resetWattButtons() {
    // The old shift states are kept to detect a change once they are recomputed below.
    const bool old[2] = {virtShift1, virtShift2};
    const TExercise* ex = form.workoutLibrary.exercise.get();
    // Shifting needs a loaded exercise and no run display. It also needs the rider's trainer to
    // exist and offer virtShift, together with either forced SIM or a course in the current
    // sequence.
    const bool cycling = ex && !form.runDisplay;
    for (int r = 0; r < 2; ++r) {
        bool shift = false;
        if (cycling) {
            auto device = trainer(r + 1);
            const bool forced = r == 0 ? forceSIMMode1 : forceSIMMode2;
            shift = device && device->virtShift && (forced || hasCourse(curSeq));
        }
        (r == 0 ? virtShift1 : virtShift2) = shift;
    }
    const bool showAll = m.cbConfigShowAllControls && m.cbConfigShowAllControls->isChecked();
    for (int r = 0; r < 2; ++r) {
        const bool shift = r == 0 ? virtShift1 : virtShift2;
        // The setup button frame shows only when curGpxData is -1 and the rider is not shifting.
        const bool setupVisible = curGpxData == -1 && !shift;
        ui::Control* setupFrame = m.rRiderSetupBt[r];
        // With an unchanged shift state only the setup frame is updated, and the up/down buttons
        // are rearranged only when its visibility actually changed.
        if (shift == old[r]) {
            if (setupFrame && setupFrame->visible != setupVisible) {
                setupFrame->visible = setupVisible;
                form.rideDisplay.arrangeRiderUpDownButtons(r == 0);
            }
            continue;
        }
        ui::Image* up = c.riderArrows[r][1];
        ui::Image* down = c.riderArrows[r][2];
        // The disabled state is read from the up arrow alone and applied to both images. For
        // example, rider 1 starting to shift while up is disabled gets "ShiftPlusD"/"ShiftMinusD".
        const bool disabled = up && !up->enabled;
        if (shift) {
            setImage(up, disabled ? "ShiftPlusD" : "ShiftPlus");
            setImage(down, disabled ? "ShiftMinusD" : "ShiftMinus");
            // While shifting, only the single arrows (1, 2) show. Otherwise the double arrows (0,
            // 3) show, and the single ones show only when "show all controls" is ticked.
            for (int k : {0, 3})
                if (m.arrowFrames[r][k]) m.arrowFrames[r][k]->visible = false;
            for (int k : {1, 2})
                if (m.arrowFrames[r][k]) m.arrowFrames[r][k]->visible = true;
        } else {
            setImage(up, disabled ? "WattPG" : "WattP");
            setImage(down, disabled ? "WattMG" : "WattM");
            for (int k : {1, 2})
                if (m.arrowFrames[r][k]) m.arrowFrames[r][k]->visible = showAll;
            for (int k : {0, 3})
                if (m.arrowFrames[r][k]) m.arrowFrames[r][k]->visible = true;
        }
        if (setupFrame) setupFrame->visible = setupVisible;
        form.rideDisplay.arrangeRiderUpDownButtons(r == 0);
    }
}

void WorkoutRun::clearGpxRect(bool hide) {
    if (ui::Control* rect = c.gpxRect) {
        // Removing the last child each time keeps the index valid, and the loop ends once the
        // rectangle is empty. Each child is detached before it is deleted.
        while (rect->childCount() > 0) {
            ui::Control* child = rect->child(rect->childCount() - 1);
            child->setParent(nullptr);
            delete child;
        }
        // The ride display's distanceLine is reset even when there were no children.
        form.rideDisplay.distanceLine = nullptr;
        // Only with hide and a visible rectangle is it hidden and the exercise rectangle shown in
        // its place; otherwise the emptied rectangle keeps its visibility.
        if (hide && rect->visible) {
            rect->visible = false;
            if (c.rExercise) c.rExercise->visible = true;
        }
    }
}

void WorkoutRun::bindManualControls() {
    const auto text = [this](const std::string& name) { return control<ui::TextControl>(name); };
    const char* arrows[4] = {"DoubleUp", "Up", "Down", "DoubleDown"};
    for (int r = 0; r < 2; ++r) {
        const std::string n = std::to_string(r + 1);
        m.corner[r][0] = text("btWattMinus" + n);
        m.corner[r][1] = text("btWattPlus" + n);
        m.btBPMERG[r] = text("btBPMERG" + n);
        m.lRiderGear[r] = text("lRider" + n + "Gear");
        m.rbQuick[r] = control<ui::RadioButton>("rbQuick" + n);
        m.rRiderSetup[r] = control<ui::Control>("rRider" + n + "Setup");
        m.rRiderSetupBt[r] = control<ui::Control>("rRider" + n + "SetupBt");
        m.btRiderSetupBt[r] = control<ui::Image>("btRider" + n + "SetupBt");
        m.rRiderSetupExit[r] = control<ui::Control>("rRider" + n + "SetupExit");
        m.btRiderSetupExit[r] = control<ui::Control>("btRider" + n + "SetupExit");
        m.btSetupChangeMode[r] = control<ui::Control>("btRider" + n + "SetupChangeMode");
        m.btSetupScopeMode[r] = control<ui::Control>("btRider" + n + "SetupScopeMode");
        m.btERGSIM[r] = control<ui::Control>("btRider" + n + "ERGSIM");
        m.sgRider[r] = control<ui::Control>("sgRider" + n);
        m.lRiderType1[r] = text("lRider" + n + "Type1");
        // For rider 1 the circles are "cRider1SetupChangeMode_L"/"_R" and the dots
        // "cRider1SetupChangeModeX"/"Y". The ERGSIM dots use lower-case suffixes,
        // "cRider1ERGSIMx"/"y".
        const std::string circles[3] = {"cRider" + n + "SetupChangeMode", "cRider" + n + "SetupScopeMode",
                                        "cRider" + n + "ERGSIM"};
        const std::string dots[3][2] = {{circles[0] + "X", circles[0] + "Y"},
                                        {circles[1] + "X", circles[1] + "Y"},
                                        {"cRider" + n + "ERGSIMx", "cRider" + n + "ERGSIMy"}};
        for (int w = 0; w < 3; ++w) {
            m.switchCircles[r][w][0] = control<ui::Shape>(circles[w] + "_L");
            m.switchCircles[r][w][1] = control<ui::Shape>(circles[w] + "_R");
            m.switchDots[r][w][0] = control<ui::Shape>(dots[w][0]);
            m.switchDots[r][w][1] = control<ui::Shape>(dots[w][1]);
        }
        // The frames follow the arrows' index order, double up to double down (for example
        // "rRider1DoubleUp"), so frame k surrounds riderArrows[r][k].
        for (int k = 0; k < 4; ++k) m.arrowFrames[r][k] = control<ui::Control>("rRider" + n + arrows[k]);
    }
    // The same alternating minus/plus order as the captions in updateQuickButtons.
    const char* quick[8] = {"btQuickMinus1",  "btQuickPlus1",  "btQuickMinus10", "btQuickPlus10",
                            "btQuickMinus25", "btQuickPlus25", "btQuickMinus50", "btQuickPlus50"};
    for (int k = 0; k < 8; ++k) m.quick[k] = text(quick[k]);
    m.cbConfigShowAllControls = control<ui::CheckBox>("cbConfigShowAllControls");
    m.cbConfigAllowRemote = control<ui::CheckBox>("cbConfigAllowRemote");
    m.cbConfigPhoneMode = control<ui::CheckBox>("cbConfigPhoneMode");
    const char* presets[4] = {"rbConnectionsSetupTrainerVirtShiftOff", "rbConnectionsSetupTrainerVirtShiftEasy",
                              "rbConnectionsSetupTrainerVirtShiftMedium", "rbConnectionsSetupTrainerVirtShiftHard"};
    for (int k = 0; k < 4; ++k) m.rbVirtShift[k] = control<ui::RadioButton>(presets[k]);
    m.eVirtualShifter = text("eConnectionsSetupTrainerVirtualShifter");
    m.lConnectionsSetupShifter = control<ui::Control>("lConnectionsSetupShifter");
    m.rbShifterShift = control<ui::Control>("rbConnectionsSetupShifterShift");
    m.rbShifterPaging = control<ui::Control>("rbConnectionsSetupShifterPaging");
    m.cbLevelERG = control<ui::CheckBox>("cbConnectionsSetupTrainerLevelERG");
    m.cbLevelSIM = control<ui::CheckBox>("cbConnectionsSetupTrainerLevelSIM");
    m.cbLevelERGmax = control<ui::Control>("cbConnectionsSetupTrainerLevelERGmax");
    m.cbLevelSIMmax = control<ui::Control>("cbConnectionsSetupTrainerLevelSIMmax");

    // Every power control presses through one handler.
    const auto press = [this](ui::Control* sender) { btWattMinus1Click(sender); };
    for (int r = 0; r < 2; ++r) {
        for (ui::TextControl* b : m.corner[r])
            if (b) b->onClick = press;
        if (m.btBPMERG[r]) m.btBPMERG[r]->onClick = press;
        for (int k = 0; k < 4; ++k) {
            ui::Image* arrow = c.riderArrows[r][k];
            if (!arrow) continue;
            arrow->onClick = press;
            // A click on a frame passes the arrow as sender, so the shared handler cannot tell
            // frame and arrow apart.
            if (m.arrowFrames[r][k]) m.arrowFrames[r][k]->onClick = [this, arrow](ui::Control*) { btWattMinus1Click(arrow); };
            // Images under the mouse; the single arrows show the shift look while shifting.
            const int rider = r;
            // The base name is recomputed at each event from the current shift state, so a mode
            // change by resetWattButtons takes effect on the next hover. For example, rider 1
            // shifting with k = 1 shows "ShiftPlusH" on enter; down adds "F", and leave and up
            // restore the base name.
            const auto base = [this, k, rider] {
                const bool shift = rider == 0 ? virtShift1 : virtShift2;
                static const char* watt[4] = {"WattPP", "WattP", "WattM", "WattMM"};
                if (shift && k == 1) return std::string("ShiftPlus");
                if (shift && k == 2) return std::string("ShiftMinus");
                return std::string(watt[k]);
            };
            arrow->onMouseDown = [this, arrow, base](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
                setImage(arrow, base() + "F");
            };
            arrow->onMouseEnter = [this, arrow, base](ui::Control*) { setImage(arrow, base() + "H"); };
            arrow->onMouseLeave = [this, arrow, base](ui::Control*) { setImage(arrow, base()); };
            arrow->onMouseUp = [this, arrow, base](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
                setImage(arrow, base());
            };
        }
        if (ui::Image* setup = m.btRiderSetupBt[r]) {
            // Both riders use the handler named for rider 1 and pass their own setup image as
            // sender, even when their frame is clicked.
            setup->onClick = [this](ui::Control* sender) { btRider1SetupBtClick(sender); };
            if (m.rRiderSetupBt[r]) m.rRiderSetupBt[r]->onClick = [this, setup](ui::Control*) { btRider1SetupBtClick(setup); };
            setup->onMouseDown = [this, setup](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
                setImage(setup, "RiderModeSetupA");
            };
            setup->onMouseEnter = [this, setup](ui::Control*) { setImage(setup, "RiderModeSetupH"); };
            setup->onMouseLeave = [this, setup](ui::Control*) { setImage(setup, "RiderModeSetup"); };
        }
        // For exit, the clicked control itself is the sender, whether it is the frame or the
        // button.
        for (ui::Control* exit : {m.rRiderSetupExit[r], m.btRiderSetupExit[r]})
            if (exit) exit->onClick = [this](ui::Control* sender) { btRider1SetupExitClick(sender); };
        if (ui::Image* pause = c.btRiderPause[r]) {
            const int rider = r;
            // The caption of the rider (1-based) is read at each hover. Any caption other than
            // ">>" gives the pause look, for example "||" gives "PauseRoundH".
            const auto riding = [this, rider] { return riderPlayCaption(rider + 1) != ">>"; };
            pause->onMouseEnter = [this, pause, riding](ui::Control*) {
                setImage(pause, riding() ? "PauseRoundH" : "PlayRoundH");
            };
            pause->onMouseLeave = [this, pause, riding](ui::Control*) {
                setImage(pause, riding() ? "PauseRound" : "PlayRound");
            };
        }
    }
    // The eight quick buttons use the same shared press handler.
    for (ui::TextControl* b : m.quick)
        if (b) b->onClick = press;
    if (m.btSetupChangeMode[0]) m.btSetupChangeMode[0]->onClick = [this](ui::Control* s) { btRider1SetupChangeModeClick(s); };
    if (m.btSetupChangeMode[1]) m.btSetupChangeMode[1]->onClick = [this](ui::Control* s) { btRider2SetupChangeModeClick(s); };
    if (m.btSetupScopeMode[0]) m.btSetupScopeMode[0]->onClick = [this](ui::Control* s) { btRider1SetupScopeModeClick(s); };
    if (m.btSetupScopeMode[1]) m.btSetupScopeMode[1]->onClick = [this](ui::Control* s) { btRider2SetupScopeModeClick(s); };
    if (m.btERGSIM[0]) m.btERGSIM[0]->onClick = [this](ui::Control* s) { btRider1ERGSIMClick(s); };
    if (m.btERGSIM[1]) m.btERGSIM[1]->onClick = [this](ui::Control* s) { btRider2ERGSIMClick(s); };
    if (m.rbQuick[0]) m.rbQuick[0]->onClick = [this](ui::Control* s) { rbQuick1Click(s); };
    if (m.rbQuick[1]) m.rbQuick[1]->onClick = [this](ui::Control* s) { rbQuick2Click(s); };
    if (m.rbVirtShift[0]) m.rbVirtShift[0]->onClick = [this](ui::Control* s) { rbConnectionsSetupTrainerVirtShiftOffClick(s); };
    if (m.rbVirtShift[1]) m.rbVirtShift[1]->onClick = [this](ui::Control* s) { rbConnectionsSetupTrainerVirtShiftEasyClick(s); };
    if (m.rbVirtShift[2]) m.rbVirtShift[2]->onClick = [this](ui::Control* s) { rbConnectionsSetupTrainerVirtShiftMediumClick(s); };
    if (m.rbVirtShift[3]) m.rbVirtShift[3]->onClick = [this](ui::Control* s) { rbConnectionsSetupTrainerVirtShiftHardClick(s); };
    if (m.cbLevelERG) m.cbLevelERG->onClick = [this](ui::Control* s) { cbConnectionsSetupTrainerLevelERGChange(s); };
    if (m.cbLevelSIM) m.cbLevelSIM->onClick = [this](ui::Control* s) { cbConnectionsSetupTrainerLevelSIMChange(s); };
    if (c.rRider[0]) c.rRider[0]->onClick = [this](ui::Control* s) { rRider1Click(s); };
    if (c.rRider[1]) c.rRider[1]->onClick = [this](ui::Control* s) { rRider2Click(s); };
    // The table's own click returns to the tile.
    if (ui::Control* g = form.findChild("sgRider1")) g->onClick = [this](ui::Control* s) { form.rideDisplay.sgRider1Click(s); };
    if (ui::Control* g = form.findChild("sgRider2")) g->onClick = [this](ui::Control* s) { form.rideDisplay.sgRider2Click(s); };
    // The pressed corner captions get the style's colour back.
    form.rideDisplay.resetWattButtonColors = [this] {
        for (auto& pair : m.corner)
            for (ui::TextControl* b : pair)
                if (b) {
                    // Only the four corner captions are touched. The bit is OR-ed in so the other
                    // styled settings stay as they are, and the repaint shows the colour at once.
                    b->styledSettings |= ui::StyledFontColor;
                    b->repaint();
                }
    };
}
