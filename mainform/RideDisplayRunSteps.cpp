// The ride display's share of the workout run: the leg information of a leg change (the
// step-forward button, the riders' laps, course parts and target writes) and the tick step
// that continues a resistance ramp.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLETrainer.h"

// A non-empty rider name wins. A null rider or an empty name gives translation 1594 (fallback
// "User") and the number, e.g. "User 2".
std::string RideDisplay::getRiderLabel(const TRider* rider, std::int32_t number) const {
    if (rider && !rider->name.empty()) return rider->name;
    return translation::get(1594, "User") + " " + std::to_string(number);
}

// First checks the indices against the loaded workout. For the current leg only, it then sets the
// step-forward control. When setTargets is true, it handles each rider slot with a ride set: it
// may close a lap, may open a course part, and writes the leg's targets. The last argument is
// unused.
void RideDisplay::displayLegInfo(std::int32_t seqNr, std::int32_t loopNr, std::int32_t legNr, bool isCurrent,
                                 bool isNext, bool doLap, bool applyLegShare, bool setTargets, bool) {
    WorkoutRun& run = form.workoutRun;
    // In a simple workout, a non-current call for the leg already running does nothing.
    if (run.simpleExercise && !isCurrent && seqNr == run.curSeqNr && legNr == run.curLegNr) return;
    // -1 in any index means there is no leg; other out-of-range values are caught by the bounds
    // checks below.
    if (seqNr == -1 || loopNr == -1 || legNr == -1) return;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) return;
    if (seqNr < 0 || seqNr >= exercise->sequenceList.count()) return;
    const TSequence* seq = exercise->sequenceList[seqNr];
    if (legNr < 0 || legNr >= seq->legList.count()) return;
    const TLeg* leg = seq->legList[legNr];
    (void)isNext;
    // Everything below applies to the current leg only; an upcoming segment returns here with
    // nothing shown.
    if (!isCurrent) return;

    // The step-forward button: off on the workout's very last leg.
    bool laterLegs = false;
    // A later sequence with at least one leg means the workout goes on after this sequence.
    for (int i = seqNr + 1; i < exercise->sequenceList.count(); ++i)
        laterLegs = laterLegs || exercise->sequenceList[i]->legList.count() > 0;
    const int legs = seq->legList.count();
    // The last leg is the final loop's last leg, or its second to last when skipLastLeg is set and
    // the sequence has more than one leg. Example: 4 legs, 3 loops and skipLastLeg make loopNr 2
    // with legNr 2 the last.
    const bool lastLeg = !laterLegs && loopNr == seq->loops - 1 &&
                         (legNr == legs - 1 || (seq->skipLastLeg && legs > 1 && legNr == legs - 2));
    if (lastLeg) {
        if (run.c.btStepForward) run.c.btStepForward->enabled = false;
        if (run.c.rStepForward) run.c.rStepForward->enabled = false;
        run.setImage(run.c.btStepForward, "StepForwardD");
    } else if (run.c.btPause && run.c.btPause->enabled &&
               (!form.groupRemote.isGroupSession || form.groupRemote.isGroupSessionHost) && !run.simpleExercise) {
        if (run.c.btStepForward) run.c.btStepForward->enabled = true;
        if (run.c.rStepForward) run.c.rStepForward->enabled = true;
        run.setImage(run.c.btStepForward, "StepForwardA");
    }

    if (!setTargets) return;
    // Slots 1 and 2 are handled in turn, each with its own flag, grid, FTP and heart-rate values
    // picked by r.
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
        auto training = run.ride(r);
        if (!set || !training) continue;
        const ui::CheckBox* autoLapBox = run.c.cbConnectionsAutoLap[r - 1];
        const bool autoLap = autoLapBox && autoLapBox->isChecked();
        const auto b = [](bool v) { return TStringUtils::BoolToStr(v); };
        mlog::info("displayLegInfo with TrainingRider" + std::to_string(r) + "Set " + b(training->isStarted) + "/" +
                   b(training->isPause) + "/" + b(training->isStopped) + "/" + b(training->isStored) + "/" +
                   b(autoLap) + "/" + b(doLap));
        bool& addPart = r == 1 ? run.addPart1 : run.addPart2;
        // A new course part begins on the first leg of a sequence with raw GPX data, or when this
        // rider's addPart flag asks for one.
        const bool partBegins = run.curSeq && run.curSeq->gpxRawList && (run.curLegNr == 0 || addPart);
        // A lap is closed only when doLap is set and either auto lap is checked or a part begins.
        // A successful lap stamps lastTrainingValueCombinationX.
        if (doLap && (autoLap || partBegins)) {
            if (training->lap(false, run.getWorkoutInfo())) run.lastTrainingValueCombinationX = core::Clock::now();
        }
        if (partBegins) {
            // The flag is cleared here, so one request opens one part.
            addPart = false;
            const TDateTime now = core::Clock::now();
            std::int64_t millis = 0;
            {
                // Under the ride's lock, the sequence distance is reset to skipDistance and the
                // time since the ride's start is read. millis stays 0 for a ride not yet started.
                auto guard = training->lock();
                training->distanceInSeq = run.skipDistance;
                if (training->started > 0) millis = ride::msBetween(now, training->started);
            }
            const TSequence* cur = run.curSeq;
            training->addNewPart(cur->minLat, cur->maxLat, cur->minLon, cur->maxLon, training->gpxRatio,
                                 cur->gpxOffset, cur->gpxList.get(), cur->gpxRawList.get(), millis, now, true,
                                 core::fileFormatSettings());
            ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
            const ui::RadioButton* choice = run.c.rbTrainingRiderX[r - 1];
            // The ride history is redrawn only when the trainings tab is active and this rider's
            // radio choice is checked.
            if (active && active == run.c.tiTrainings && choice && choice->isChecked())
                form.rideHistory.displayTraining(training, false, false, false, r == 1 ? "Z" : "a");
        }
        mlog::info("do setTargetValues");
        // Targets are written for every set rider, whether or not a lap or part happened.
        run.setTargetValues(r == 1 ? run.riderGrid1 : run.riderGrid2, training, leg, r == 1 ? run.ftp1 : run.ftp2,
                            r == 1 ? run.ftp1s : run.ftp2s, r == 1 ? run.ftp1m : run.ftp2m,
                            r == 1 ? run.maxBPM1 : run.maxBPM2, true, applyLegShare, WorkoutRun::hasCourse(seq),
                            r == 1 ? run.forceSIMMode1 : run.forceSIMMode2);
        mlog::info("done setTargetValues");
    }
}

// On each due tick, moves every present trainer's resistance one startWithResistanceDiff step
// toward its goal, and ends the ramp when no trainer is left short of its goal.
void RideDisplay::stepStartRamp(TDateTime tickTime) {
    WorkoutRun& run = form.workoutRun;
    // Nothing happens until tickTime reaches nextResistanceCheck.
    if (!run.startWithResistance || tickTime < run.nextResistanceCheck) return;
    const std::int32_t d = run.startWithResistanceDiff;
    std::shared_ptr<TBluetoothLETrainer> devices[2] = {run.trainer(1), run.trainer(2)};
    std::int32_t* next[2] = {&run.nextResistance1, &run.nextResistance2};
    const std::int32_t* goal[2] = {&run.curResistance1, &run.curResistance2};
    for (int k = 0; k < 2; ++k) {
        if (!devices[k] || *next[k] == *goal[k]) continue;
        const std::int32_t step = *next[k] + d;
        // A step that would reach or pass the goal is replaced by the goal itself. Example: next
        // 100, diff 30, goal 150 sets 130. On the next due tick, 160 passes 150, so 150 is set.
        if ((d > 0 && step < *goal[k]) || (d < 0 && step > *goal[k])) {
            *next[k] = step;
            devices[k]->setResistance(step, true, false);
            // The next check is startWithResistanceFirstSeg seconds after this tick, and both
            // trainers share it.
            run.nextResistanceCheck = ride::plusMs(tickTime, run.startWithResistanceFirstSeg * 1000.0);
        } else {
            *next[k] = *goal[k];
            devices[k]->setResistance(*goal[k], true, false);
            const int other = 1 - k;
            // Reaching the goal ends the ramp at once when the other trainer is absent or already
            // at its goal.
            if (!devices[other] || *next[other] == *goal[other]) run.startWithResistance = false;
        }
    }
    // A ramp whose trainers all stand at their goal is over.
    bool pending = false;
    // Absent trainers count as done.
    for (int k = 0; k < 2; ++k) pending = pending || (devices[k] && *next[k] != *goal[k]);
    if (!pending) run.startWithResistance = false;
}
