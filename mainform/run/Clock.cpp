// The workout clock: advances the run by the real time between two ticks, keeps the
// trainers' targets alive and refreshes the ride result page when new values arrived.

#include <cstdlib>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/run/RideTrainerState.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"

namespace {

// Drives the run from a periodic timer tick. Each tick first moves the GPX distance line to any
// position posted since the last tick, then advances the run by the real time elapsed. At most
// once per trainingRefresh milliseconds, and only after lastTrainingValueCombinationX has moved
// past the previous upkeep time, each set rider's trainer gets an upkeep pass. That pass may renew
// the watt target, warn about a too-hard gear in ERG and resend the target as a keep-alive. A flag
// posted elsewhere asks for one redraw of the result page, which happens only while that page is
// visible.
bool checked(const ui::RadioButton* button) { return button && button->isChecked(); }

}  // namespace

// newDistanceLineGPXPos is atomic, and -1 means nothing is pending. A position is applied once and
// then reset, so a value stays queued while the line control is absent.
void WorkoutRun::applyNewDistanceLineGPXPos() {
    const float pos = newDistanceLineGPXPos.load();
    ui::Line* line = form.distanceLineGPX;
    if (line && pos > -1) {
        line->setPosition(pos, line->y);
        newDistanceLineGPXPos = -1;
    }
}

void WorkoutRun::runTimerTimer(ui::Control*) {
    applyNewDistanceLineGPXPos();
    const TDateTime now = core::Clock::now();
    // The absolute step, so that a clock set back still advances the run.
    double step = static_cast<double>(ride::msBetween(now, lastStepTimer)) / 1000.0;
    // A gap above 600 seconds, e.g. 900 s between two ticks, is logged with both times and treated
    // as a 1-second step, so the run never leaps ahead by that gap.
    if (step > 600) {
        const TFormatSettings fs = core::fileFormatSettings();
        mlog::info("very big timer step: " + TStringUtils::myDatetimeToStr(lastStepTimer, fs) + " vs " +
                   TStringUtils::myDatetimeToStr(now, fs) + " -> " + core::floatToStr(step, fs) +
                   " reduced to +1");
        step = 1;
    }
    // The run advances before trainer upkeep and the page refresh, so both act on this tick's
    // state.
    processTimerStep(step, false, false, true);

    // TDateTime differences are in days, and multiplying by kMSecsPerDay gives milliseconds for
    // comparing with trainingRefresh; e.g. 0.5 s is about 5.79e-6 days, times 86,400,000 gives 500
    // ms.
    if ((trainingRider1Set || trainingRider2Set) && lastTrainingValueCombinationX.load() > lastTrainingValueCombination &&
        (now - lastTrainingValueCombination) * core::kMSecsPerDay > trainingRefresh) {
        lastTrainingValueCombination = now;
        if (trainingRider1Set) trainerUpkeep(1, now);
        if (trainingRider2Set) trainerUpkeep(2, now);
    }
    // exchange(false) reads and clears the request in one step, so a request posted during the
    // refresh is kept for the next tick.
    if (doTrainingRefresh.exchange(false)) refreshTrainingPage();
    // Stored only after all work, so the next tick measures its step from this one.
    lastStepTimer = now;
}

void WorkoutRun::trainerUpkeep(int rider, TDateTime now) {
    auto training = ride(rider);
    if (!training) return;
    auto device = trainer(rider);
    const bool forceSIM = rider == 1 ? forceSIMMode1 : forceSIMMode2;
    bool renewed = false;
    // A renewal happens when the connections checkbox is ticked or the device drives ERG through
    // its resistance level, and a renewal replaces this tick's keep-alive.
    if ((c.cbConnectionsRenewWatt && c.cbConnectionsRenewWatt->isChecked()) ||
        (device && device->useLevelResistanceERG))
        renewed = training->renewWatt();
    if (training->checkTargetCurrentDiffInWattForWrongGear()) {
        const TRider* profile = rider == 1 ? rider1 : rider2;
        form.showInfo((profile ? profile->name : std::string()) + ": " +
                          translation::get(2337,
                                           "If the resistance of your indoor training is too high in ERG-Modus "
                                           "permanently,|you should shift in an easier gear."),
                      mtInformation);
        // The info hides 15 s after it is shown.
        form.hideInfoAt = ride::plusMs(now, 15000);
    }
    if (renewed || !device || !device->finishedInitialisation) return;
    const std::int32_t watt = device->currentWatt;
    const std::int32_t resistance = device->currentResistance;
    // A reading counts as missing only when watt is 0 or less and resistance is at most -990;
    // either one valid is enough to go on.
    if (watt <= 0 && resistance <= -990) return;
    // Keep-alives are sent only when the last one is more than 60 s old.
    if ((now - device->lastKeepAlive.load()) * core::kMSecsPerDay <= 60000) return;
    // On a Wahoo trainer outside forced SIM whose previous send was not forced, a target more than
    // 5% off is sent as watt + 1 with the force flag; e.g. at 200 W and a 7% difference, 201 W is
    // sent.
    const bool forced = !forceSIM && device->provider == TProvider::WAHOO && !device->lastWasForceValue &&
                        std::abs(training->getDiffInPercent()) > 5;
    const RideState state(*training);
    device->keepAlive(&state, forced ? watt + 1 : watt, resistance, forced, forceSIM);
}

void WorkoutRun::refreshTrainingPage() {
    ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    // The page counts as shown on the trainings tab, or on the compressed view while it displays
    // trainings; otherwise nothing is drawn.
    const bool onPage = (active && active == c.tiTrainings) ||
                        (active && active == c.tiCompressedView && form.displayTrainingInCompressedView);
    if (!onPage) return;
    auto first = ride(1);
    auto second = ride(2);
    const bool started1 = trainingRider1Set && first && first->isStarted;
    const bool started2 = trainingRider2Set && second && second->isStarted;
    // With auto-switch on and both rides started, the shown rider alternates on each refresh:
    // rider 1 checked switches to rider 2, any other state switches to rider 1.
    if (c.cbTrainingAutoSwitch && c.cbTrainingAutoSwitch->isChecked() && started1 && started2) {
        if (checked(c.rbTrainingRiderX[0]))
            form.rideHistory.rbTrainingRider2Click(nullptr);
        else
            form.rideHistory.rbTrainingRider1Click(nullptr);
    } else if (checked(c.rbTrainingRiderX[0]) && started1) {
        form.rideHistory.displayTraining(first, false, false, false, "I");
    } else if (checked(c.rbTrainingRiderX[1]) && started2) {
        form.rideHistory.displayTraining(second, false, false, false, "J");
    }
}
