// ERG/SIM switching and the rider panel's setup switches, tile click and frame forwarders.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/run/RideTrainerState.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"

namespace {

// Handles the per-rider switches of the riding screen: forced SIM versus ERG, the watt-adjust mode
// and the watt-adjust scope. Each switch is drawn as a pair of circles and dots whose active side
// uses kActive. With a sender, a click toggles the state and updates the running ride under its
// lock. With nullptr, the mode and scope switches are only recoloured, while ERG/SIM reapplies its
// current state to ride and trainer; opening the setup panel uses these calls to sync all three.
// The mode and scope switches rewrite wattRatio as either a watt offset or a percentage.
constexpr ui::Color kActive = 0xFFDF2D8E;
constexpr ui::Color kInactive = 0xFFFFFFFF;
const std::string kSlope = "\u0245";

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
std::int32_t rnd(double v) { return core::roundHalfEvenInt(v); }

}  // namespace

// The callers pass which as 0 for mode, 1 for scope and 2 for ERG/SIM. The left side is coloured
// active when leftActive is set, and the right side otherwise.
void WorkoutRun::setSwitchColors(int rider, int which, bool leftActive) {
    for (int side = 0; side < 2; ++side) {
        const ui::Color color = (side == 0) == leftActive ? kActive : kInactive;
        if (ui::Shape* circle = m.switchCircles[rider - 1][which][side]) {
            circle->stroke.color = color;
            circle->repaint();
        }
        if (ui::Shape* dot = m.switchDots[rider - 1][which][side]) {
            dot->fill.color = color;
            dot->repaint();
        }
    }
}

void WorkoutRun::displayERGSIMButtons(int rider) {
    if (rider != 1 && rider != 2) return;
    // The left side active means ERG, i.e. not forced SIM.
    setSwitchColors(rider, 2, !(rider == 1 ? forceSIMMode1 : forceSIMMode2));
}

void WorkoutRun::ergSimSwitch(int rider, ui::Control* sender) {
    bool& forced = rider == 1 ? forceSIMMode1 : forceSIMMode2;
    const std::string n = std::to_string(rider);
    if (sender) {
        form.showHourglass();
        // Only a real click toggles; a nullptr call reapplies the current mode.
        forced = !forced;
    }
    mlog::info("btTrainingERGSIMClick(" + n + ") " + (forced ? "true" : "false"));
    displayERGSIMButtons(rider);
    const bool set = rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
    // There is no ride unless the rider's training is set, but the trainer device is looked up
    // regardless.
    auto training = set ? ride(rider) : nullptr;
    auto device = trainer(rider);
    const bool ready = device && device->finishedInitialisation;
    TRiderGrid& grid = rider == 1 ? riderGrid1 : riderGrid2;
    if (forced) {
        setCaption(m.corner[rider - 1][0], "-1% " + kSlope);
        setCaption(m.corner[rider - 1][1], "+1% " + kSlope);
        const char* hints[4] = {"+3% ", "+1% ", "-1% ", "-3% "};
        for (int k = 0; k < 4; ++k) setHint(c.riderArrows[rider - 1][k], hints[k] + kSlope);
        if (training) {
            {
                // forceSimMode is written under the ride's lock, and the lock is released before
                // any device call.
                auto guard = training->lock();
                training->forceSimMode = true;
            }
            if (ready) {
                // The device gets resistance 0 only once it is initialised, and the headers then
                // show SIM and a 0% slope.
                device->setResistance(0, true, true);
                grid.setHeader(TRiderGrid::Header::WattInfo, kSlope + " 0%");
                grid.setHeader(TRiderGrid::Header::Rider, "SIM");
                grid.hasHeaderChanges = true;
            }
        }
        updateQuickButtons();
    } else {
        updateWattButtons();
        if (training) {
            {
                auto guard = training->lock();
                training->forceSimMode = false;
            }
            if (ready) {
                device->inWattMode = true;
                // Far enough back that the keep-alive sends the target at once.
                device->lastKeepAlive = ride::plusMs(core::Clock::now(), -65000);
                const RideState state(*training);
                device->keepAlive(&state, device->currentWatt, device->currentResistance, false, false);
                std::int32_t ratio = 0;
                bool inPercent = false;
                {
                    auto guard = training->lock();
                    ratio = training->wattRatio;
                    inPercent = training->isWattRatioInPercent;
                }
                std::string info;
                // Header text: a percent ratio other than 100 shows as e.g. "90%", a watt offset
                // other than 0 as a signed number followed by "w", and a neutral value as empty.
                if (inPercent && ratio != 100)
                    info = std::to_string(ratio) + "%";
                else if (!inPercent && ratio != 0)
                    info = TStringUtils::IntToStrPlusMinus(ratio) + "w";
                grid.setHeader(TRiderGrid::Header::WattInfo, info);
                const TExercise* ex = form.workoutLibrary.exercise.get();
                // The rider header reads BPM when the workout's bpmErg is set, and ERG otherwise.
                grid.setHeader(TRiderGrid::Header::Rider, ex && ex->bpmErg ? "BPM" : "ERG");
                grid.hasHeaderChanges = true;
            }
        }
    }
    // Runs for both modes and for nullptr calls alike.
    resetWattButtons();
    if (sender) {
        // A simple workout view is redrawn once after a real click.
        if (simpleExercise) form.rideDisplay.doRedisplaySimpleExercise = true;
        form.hideHourglass();
        mlog::info("btTrainingERGSIMClick (" + n + "-End)");
    }
}

void WorkoutRun::btRider1SetupChangeModeClick(ui::Control* sender) { changeModeSwitch(1, sender); }
void WorkoutRun::btRider2SetupChangeModeClick(ui::Control* sender) { changeModeSwitch(2, sender); }
void WorkoutRun::btRider1SetupScopeModeClick(ui::Control* sender) { scopeSwitch(1, sender); }
void WorkoutRun::btRider2SetupScopeModeClick(ui::Control* sender) { scopeSwitch(2, sender); }

void WorkoutRun::changeModeSwitch(int rider, ui::Control* sender) {
    TRider* profile = rider == 1 ? rider1 : rider2;
    if (!profile) return;
    if (sender) {
        // The mode flips before the ride is touched, so watt below is the new mode, with true
        // meaning offsets in watts.
        profile->wattAdjustMode = !profile->wattAdjustMode;
        const bool watt = profile->wattAdjustMode;
        const bool set = rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        auto training = set ? ride(rider) : nullptr;
        bool converted = false;
        if (training) {
            auto guard = training->lock();
            training->isWattRatioInPercent = !watt;
            const std::int32_t r = training->wattRatio;
            // Conversion between the two kinds needs the current lap's target and applies only
            // while wattAdjustScope is off.
            const bool convert = !profile->wattAdjustScope && training->currentLap;
            const std::int32_t T = convert ? training->currentLap->targetWatt : 0;
            // The old kind's neutral value, or a plan of no target, gives the new neutral.
            if (watt && r == 100) {
                training->wattRatio = 0;
            } else if (!watt && r == 0) {
                training->wattRatio = 100;
            } else if (convert) {
                if (T <= 0) {
                    training->wattRatio = watt ? 0 : 100;
                } else {
                    // Example: with T = 200 W, a percent ratio r = 110 turned to watts gives
                    // round(220) - 200 = 20; a watt ratio r = 20 turned to percent gives round(10)
                    // + 100 = 110.
                    training->wattRatio =
                        watt ? rnd(T * r / 100.0) - T : rnd(static_cast<double>(r) / T * 100.0) + 100;
                    converted = true;
                }
            }
        }
        // The info line is redrawn only after a real conversion, and neutral resets skip it.
        if (converted)
            displayWattAdjustInfo(rider == 1 ? riderGrid1 : riderGrid2, training, rider == 1 ? ftp1 : ftp2, watt,
                                  profile->wattAdjustScope);
        updateWattButtons();
        // The changed mode becomes a setting to save.
        form.sensorIntake.enableConnectionsSave();
    }
    setSwitchColors(rider, 0, profile->wattAdjustMode);
}

void WorkoutRun::scopeSwitch(int rider, ui::Control* sender) {
    TRider* profile = rider == 1 ? rider1 : rider2;
    if (!profile) return;
    if (sender) {
        profile->wattAdjustScope = !profile->wattAdjustScope;
        const bool watt = profile->wattAdjustMode;
        const bool set = rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        auto training = set ? ride(rider) : nullptr;
        if (training) {
            // deviationBase is read before the ride's lock is taken.
            const std::int32_t a = deviationBase(training, rider);
            bool deviation = false;
            {
                auto guard = training->lock();
                if (!profile->wattAdjustScope && training->currentLap) {
                    const std::int32_t T = training->currentLap->targetWatt;
                    if (a == T || T <= 0) {
                        // No plan to compare with: the neutral ratio.
                        training->wattRatio = watt ? 0 : 100;
                    } else {
                        // The ratio becomes the rider's deviation from the lap target; e.g. a =
                        // 230 and T = 200 give 30 W, or round(115) = 115%.
                        training->wattRatio = watt ? a - T : rnd(static_cast<double>(a) / T * 100.0);
                        deviation = true;
                    }
                } else if (profile->wattAdjustScope) {
                    training->wattRatio = watt ? 0 : 100;
                }
            }
            if (deviation)
                displayWattAdjustInfo(rider == 1 ? riderGrid1 : riderGrid2, training, rider == 1 ? ftp1 : ftp2, watt,
                                      profile->wattAdjustScope);
        }
        form.sensorIntake.enableConnectionsSave();
    }
    setSwitchColors(rider, 1, profile->wattAdjustScope);
}

void WorkoutRun::btRider1SetupBtClick(ui::Control* sender) {
    // Any sender other than rider 1's setup button, including nullptr, opens rider 2's panel.
    const int rider = sender && sender == m.btRiderSetupBt[0] ? 1 : 2;
    // The nullptr calls sync the switches to the stored state without toggling; the ERG/SIM call
    // also reapplies the mode to ride and trainer.
    changeModeSwitch(rider, nullptr);
    scopeSwitch(rider, nullptr);
    (rider == 1 ? btRider1ERGSIMClick : btRider2ERGSIMClick)(nullptr);
    if (ui::Control* setup = m.rRiderSetup[rider - 1]) {
        setup->visible = true;
        setup->bringToFront();
        setup->repaint();
    }
}

void WorkoutRun::btRider1SetupExitClick(ui::Control* sender) {
    // Rider 1's exit button or exit area closes panel 1, and any other sender closes panel 2.
    const bool first = sender && (sender == m.btRiderSetupExit[0] || sender == m.rRiderSetupExit[0]);
    if (ui::Control* setup = m.rRiderSetup[first ? 0 : 1]) {
        setup->visible = false;
        setup->repaint();
    }
}

void WorkoutRun::rRider1Click(ui::Control*) { riderTileClick(1); }
void WorkoutRun::rRider2Click(ui::Control*) { riderTileClick(2); }

void WorkoutRun::riderTileClick(int rider) {
    TRiderGrid& grid = rider == 1 ? riderGrid1 : riderGrid2;
    const std::int32_t ftp = rider == 1 ? ftp1 : ftp2;
    const std::int32_t maxBPM = rider == 1 ? maxBPM1 : maxBPM2;
    ui::TextControl* type = m.lRiderType1[rider - 1];
    // Shows the table when the alternate text is on, or when neither FTP nor max BPM is set so no
    // alternate exists; otherwise switches to the alternate text.
    if (grid.altTextVisible || (ftp < 1 && maxBPM < 1)) {
        grid.altTextVisible = false;
        grid.hasRow1Changes = true;
        if (form.runDisplay) {
            const std::string unit = translation::getUnit(1762, form.metricSystem);
            grid.setHeader(TRiderGrid::Header::Watt, unit);
            if (type) type->setText(unit);
        }
        if (c.pRider[rider - 1]) c.pRider[rider - 1]->visible = true;
        if (c.rRider[rider - 1]) c.rRider[rider - 1]->visible = false;
        // tableVisible follows the panel's actual visibility, and is false when the panel is
        // missing.
        grid.tableVisible = c.pRider[rider - 1] && c.pRider[rider - 1]->visible;
        grid.hasRow0Changes = true;
        grid.hasRow2Changes = true;
        grid.hasRow3Changes = true;
        grid.hasHeaderChanges = true;
        // Every row and the header are marked changed, then redrawn at once.
        form.rideDisplay.displayRiderGridVal(rider, true, ui::App::now());
    } else {
        grid.altTextVisible = true;
        grid.hasRow0Changes = true;
        grid.hasRow1Changes = true;
        if (form.runDisplay) {
            const std::string text = translation::get(1764, "%FTPa");
            grid.setHeader(TRiderGrid::Header::Watt, text);
            if (type) type->setText(text);
            grid.hasHeaderChanges = true;
        }
    }
}
