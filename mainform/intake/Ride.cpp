// What the intake hands to the run: speed samples, the value combination, and the small
// services of the connections page it calls.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/SpeedCalculator.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ride/WorkoutInfo.h"
#include "ui/App.h"

// Samples that are null or have no positive millis are ignored. A power of -1 means no power
// reading, and movement is then judged by the sample's speed alone.
void SensorIntake::processSpeedSample(const TMySpeed* speed, const std::shared_ptr<TTraining>& ride,
                                      std::int32_t power) {
    if (!speed || speed->millis <= 0) return;
    WorkoutRun& run = form.workoutRun;
    const bool moves = power > 0 || (power == -1 && speed->curKmH > 0);
    // Movement clears autoPauseEnter first. Only when that flag was already clear and autoPause is
    // on does movement mark autoPauseContinued.
    if (run.autoPauseEnter && moves)
        run.autoPauseEnter = false;
    else if (run.autoPause && moves)
        run.autoPauseContinued = true;
    // The GPX speed ratios are fed only when GPX comparison is on, GPX data is in use and the ride
    // has started.
    if (!(run.compareNextGpxSpeed > 0 && run.useOfGPXData > 0 && ride && ride->isStarted)) return;
    const double lastKmh = ride->lastSpeed ? ride->lastSpeed->curKmH : 0;
    std::lock_guard<std::mutex> lock(run.ratioListMutex);
    // The watt list gets only real readings, but the speed list gets an entry on every call. The
    // two lists can therefore differ in length.
    if (power != -1) run.wattRatioList.addValue(power);
    // The ratio is GPX speed over the ride's last speed, for example 30 / 25 = 1.2. When the ride
    // has no positive speed, -1.0 is stored instead of dividing by zero.
    run.speedRatioList.addValue(lastKmh > 0 ? run.curGpxKmh / lastKmh : -1.0);
}

// Serialised by combineMutex. Only rides whose Set flag is on take part. Nothing happens without a
// ride, or when the exercise timer is off and no ride is paused.
void SensorIntake::combineRideValues(TDateTime now, bool force) {
    WorkoutRun& run = form.workoutRun;
    std::lock_guard<std::mutex> lock(combineMutex);
    std::shared_ptr<TTraining> rides[2];
    for (int i = 0; i < 2; ++i)
        if ((i == 0 ? run.trainingRider1Set : run.trainingRider2Set).load())
            rides[i] = (i == 0 ? run.trainingRider1 : run.trainingRider2).load();
    const bool anyRide = rides[0] || rides[1];
    const bool paused = (rides[0] && rides[0]->isPause) || (rides[1] && rides[1]->isPause);
    if (!anyRide || !(run.form.exerciseTimerEnabled || paused)) return;
    // The day difference times milliseconds per day is compared with trainingRefresh. Example:
    // trainingRefresh 1000 and the last combination 0.6 s ago gives 600 ≤ 1000, so the pass is
    // skipped. force bypasses this check.
    if (!force && (now - run.lastTrainingValueCombinationX.load()) * core::kMSecsPerDay <= run.trainingRefresh) return;
    bool journalDue = false;
    const TDateTime current = core::Clock::now();
    // Journal writes happen at most once per 60 s of wall-clock time. When due, every present ride
    // appends this pass, whether or not its values combined.
    if (run.doWriteCrashFile && current >= run.nextCrashFileWrite) {
        run.nextCrashFileWrite = current + 60000.0 / core::kMSecsPerDay;
        journalDue = true;
    }
    bool combined = false;
    for (int i = 0; i < 2; ++i) {
        TTraining* ride = rides[i].get();
        if (!ride) continue;
        if (ride->combineValues(false, i == 0 ? 5 : 6)) {
            // Only the last GPX part is checked. Its updateAscDsc flag is cleared after display,
            // so each change is shown once.
            if (form.containsGPXParts && ride->gpxValueListList && ride->gpxValueListList->count() > 0) {
                TTrainingGPXValueList* part = ride->gpxValueListList->last();
                if (part->updateAscDsc) {
                    updateAscDscDisplay(static_cast<float>(part->doneAsc), static_cast<float>(part->doneDsc));
                    part->updateAscDsc = false;
                }
            }
            // The max-watt check runs at most every 180000 ms, which is 3 minutes. inMaxWattCheck
            // brackets the getter calls below.
            if (now >= ride->nextMaxWattCheck) {
                ride->inMaxWattCheck = true;
                ride->nextMaxWattCheck = now + 180000.0 / core::kMSecsPerDay;
                // Each longer best only after the shorter one gave a value.
                if (ride->exerciseCode == "pdt67") {
                    // The && chain stops at the first getter that gives no positive value. The
                    // result is discarded, so the getters are called only for what they do.
                    static_cast<void>(ride->get5SecondMax() > 0 && ride->get10SecondMax() > 0 && ride->get20SecondMax() > 0 &&
                        ride->get30SecondMax() > 0 && ride->get1MinMax() > 0 && ride->get2MinMax() > 0);
                } else if (ride->exerciseCode == "pdtl5") {
                    static_cast<void>(ride->get3MinMax() > 0 && ride->get5MinMax() > 0 && ride->get8MinMax() > 0);
                } else {
                    static_cast<void>(ride->get5SecondMax() > 0 && ride->get1MinMax() > 0 && ride->get5MinMax() > 0 &&
                        ride->get20MinMax() > 0);
                }
                ride->inMaxWattCheck = false;
            }
            combined = true;
        }
        if (journalDue) ride->appendToCrashFile(run.getWorkoutInfo().get());
    }
    // The combination time advances only when some ride combined. A pass where nothing combined is
    // tried again on the next call without waiting out trainingRefresh.
    if (combined) {
        if (run.form.exerciseTimerEnabled) run.doTrainingRefresh = true;
        run.lastTrainingValueCombinationX = now;
    }
}

// Ascent always goes to lNextLegInfo with labelTimeAscDscPart2 as its suffix. Descent goes to
// lNextWattLeg only when labelTimeAscDscPart3 is non-empty.
void SensorIntake::updateAscDscDisplay(float ascent, float descent) {
    mlog::info("updateAscDscDisplay " + std::to_string(ascent) + " " + std::to_string(descent));
    const std::string of = translation::get(1058, "of");
    queueText(findControlNamed("lNextLegInfo"),
              mainform::getHeightValue(ascent, form.metricSystem) + " " + of + " " + labelTimeAscDscPart2);
    if (!labelTimeAscDscPart3.empty())
        queueText(findControlNamed("lNextWattLeg"),
                  mainform::getHeightValue(descent, form.metricSystem) + " " + of + " " + labelTimeAscDscPart3);
}

ui::Control* SensorIntake::findControlNamed(const char* name) const { return control<ui::Control>(name); }

// ---- Services of the connections page

void SensorIntake::enableConnectionsSave() {
    // Ignored until the form is activated. Otherwise it marks the connections as changed and flags
    // both riders to send their rider XML.
    if (!form.formActivated) return;
    connectionsChanged = true;
    for (TRider* rider : {form.connections.rider1, form.connections.rider2})
        if (rider) rider->sendRiderXML = true;
    ui::App::instance().queue([this] {
        if (c.btConnectionsSave) c.btConnectionsSave->enabled = true;
        auto* status = dynamic_cast<ui::TextControl*>(c.lConnectionsStatus);
        // The status text is cleared unless it is the translated "Saved changes." message, which
        // stays.
        if (status && status->text != translation::get(1296, "Saved changes.")) status->text.clear();
    });
}

// Never touches the button directly. It sets doShowReconnectSome to 1 to show or 2 to hide, and
// only when the request differs from the last known state. Without a bound button it does nothing.
void SensorIntake::requestReconnectSomeButton(bool show) {
    ui::Control* button = c.btReconnectSome;
    if (!button) return;
    // The flag is the button's state as last known on the UI thread.
    const bool visible = reconnectSomeVisible;
    if (show && !visible)
        form.rideDisplay.doShowReconnectSome = 1;
    else if (!show && visible)
        form.rideDisplay.doShowReconnectSome = 2;
}

// ---- Controls

void SensorIntake::bindControls() {
    // Each rider's controls share base names and differ only by the suffix "1" or "2" and, for
    // second devices, "II".
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        SlotControls& s = c.rider[i];
        auto find = [this](const std::string& name) { return control<ui::Control>(name); };
        s.lBPM = find("lConnectionsBPM" + n);
        s.lBPMStatus = find("lConnectionsBPM" + n + "Status");
        s.eBPM = find("eConnectionsBPM" + n);
        s.lRPM = find("lConnectionsRPM" + n);
        s.lRPMStatus = find("lConnectionsRPM" + n + "Status");
        s.eRPM = find("eConnectionsRPM" + n);
        s.cbRPM = find("cbConnectionsRPM" + n);
        s.lRPMII = find("lConnectionsRPM" + n + "II");
        s.lRPMIIStatus = find("lConnectionsRPM" + n + "IIStatus");
        s.eRPMII = find("eConnectionsRPM" + n + "II");
        s.cbRPMII = find("cbConnectionsRPM" + n + "II");
        s.lPower = find("lConnectionsPower" + n);
        s.lPowerStatus = find("lConnectionsPower" + n + "Status");
        s.ePower = find("eConnectionsPower" + n);
        s.cbPower = find("cbConnectionsPower" + n);
        s.lPowerII = find("lConnectionsPower" + n + "II");
        s.lPowerIIStatus = find("lConnectionsPower" + n + "IIStatus");
        s.lTrainer = find("lConnectionsTrainer" + n);
        s.lTrainerStatus = find("lConnectionsTrainer" + n + "Status");
        s.eTrainer = find("eConnectionsTrainer" + n);
        s.btBPMERG = find("btBPMERG" + n);
    }
    c.btConnectionsSave = control<ui::Control>("btConnectionsSave");
    c.lConnectionsStatus = control<ui::Control>("lConnectionsStatus");
    c.btReconnectSome = control<ui::Control>("btReconnectSome");
    c.btPlay = control<ui::Control>("btPlay");
    // Seeds the known visibility that requestReconnectSomeButton compares against.
    if (c.btReconnectSome) reconnectSomeVisible = c.btReconnectSome->visible;
    c.cbConnectionsMoreLogs = control<ui::CheckBox>("cbConnectionsMoreLogs");
    if (auto* box = c.cbConnectionsMoreLogs) {
        // The initial state is read here. From then on, each change updates logDetails after any
        // handler the page had already attached.
        logDetails = box->isChecked();
        // Keeps what the page attached and mirrors the state for the service thread.
        box->onChange = [this, previous = box->onChange](ui::Control* sender) {
            if (previous) previous(sender);
            logDetails = c.cbConnectionsMoreLogs->isChecked();
        };
    }
    bindRiderPage();
}
