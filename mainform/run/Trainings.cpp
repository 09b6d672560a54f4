// The rides of the riders at the start of a run: rides that are over or no longer wanted are
// freed, each active rider without a ride gets a new one with its devices, course recording
// and first targets; a running ride is kept.

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"

namespace {

// Treats a missing check box as unchecked, so an unbound control makes its rider or device count
// as switched off.
bool isChecked(const ui::CheckBox* box) { return box && box->isChecked(); }

std::string boolText(bool value) { return TStringUtils::BoolToStr(value); }

// Lower-cases only the ASCII letters A to Z, byte by byte; every other byte passes through
// unchanged. The text is taken by value, so the caller's string is left as it was.
std::string lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

}  // namespace

// Auto-pause is allowed only when all four conditions hold: the power device has finished
// initialising, the new auto-pause is not switched off, the sport type is not "run" in any letter
// case, and the ride is not a group session. Example: a sport type of "Run" lowers to "run", so
// the result is false even with a ready power meter.
bool WorkoutRun::autoPauseRule(bool powerReady, bool newAutoPauseDeactivated, const std::string& sportType,
                               bool groupSession) {
    return powerReady && !newAutoPauseDeactivated && lower(sportType) != "run" && !groupSession;
}

// Works in two passes over riders 1 and 2. The first pass frees rides that are stopped, never
// started, or whose rider box is unchecked. The second pass creates a ride for each checked rider
// whose set flag is clear. A ride that is started, not stopped and still checked keeps its flag,
// so it passes through both loops untouched.
void WorkoutRun::initTrainings(ui::Control*) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    mlog::info(exercise ? "check initTrainings for " + exercise->name : "check initTrainings for empy exercise");
    {
        // The ratio lists are cleared under ratioListMutex. The lock is scoped so that it is
        // released before the ride loops run.
        std::lock_guard<std::mutex> lock(ratioListMutex);
        speedRatioList.clear();
        wattRatioList.clear();
    }

    for (int r = 1; r <= 2; ++r) {
        auto& setFlag = r == 1 ? trainingRider1Set : trainingRider2Set;
        auto& slot = r == 1 ? trainingRider1 : trainingRider2;
        const bool active = isChecked(c.cbConnectionsRider[r - 1]);
        auto training = slot.load();
        // Slots whose flag is clear or that hold no ride are left alone in this pass.
        if (!setFlag || !training) continue;
        // The ride survives only while it is started, not stopped and its rider is still checked.
        // Any one of these failing frees it.
        if (!(training->isStopped || !training->isStarted || !active)) continue;
        // The flag goes first: the service thread stops using the ride before it is freed.
        setFlag = false;
        mlog::info("initTrainings: free trainingRider" + std::to_string(r) + " " + boolText(false));
        // The history's loaded ride is dropped if it is this one, so the history does not keep the
        // freed ride.
        if (form.rideHistory.loadedTraining == training) form.rideHistory.loadedTraining.reset();
        slot.store(nullptr);
        // Dropping the local copy releases this function's last reference. The ride object ends
        // once no other holder keeps it.
        training.reset();
        // Only an unchecked rider's button is disabled here. A checked rider whose ride was freed
        // gets a new one in the second pass, which enables the button again.
        if (!active) {
            if (ui::TextControl* button = c.rbTrainingRider[r - 1]) {
                button->enabled = false;
                button->textSettings.fontColor = 0xFFFFFFFF;
            }
        }
    }

    for (int r = 1; r <= 2; ++r) {
        auto& setFlag = r == 1 ? trainingRider1Set : trainingRider2Set;
        auto& slot = r == 1 ? trainingRider1 : trainingRider2;
        // Only a checked rider with a clear flag gets a ride here. That rider was either freed
        // above or never had a ride.
        if (!isChecked(c.cbConnectionsRider[r - 1]) || setFlag) continue;
        const std::string name = "trainingRider" + std::to_string(r);
        mlog::info("initTrainings: start for " + name);
        const TRider* rider = r == 1 ? rider1 : rider2;
        const int k = r - 1;

        // Each device ID stays empty when there is no rider or when that device's box is
        // unchecked. The ride is built with empty strings for devices that are not in use.
        std::string bpmID, rpmID, powerID, trainerID;
        if (rider) {
            if (isChecked(c.cbConnectionsBPM[k])) bpmID = rider->bpmDeviceID;
            const bool rpm1 = isChecked(c.cbConnectionsRPM[k]);
            const bool rpm2 = isChecked(c.cbConnectionsRPMII[k]);
            // With both cadence boxes checked, the two IDs are joined with "/" (for example "A"
            // and "B" give "A/B"). Otherwise only the checked box's ID is used.
            if (rpm1 && rpm2)
                rpmID = rider->rpmDeviceID + "/" + rider->rpm2ndDeviceID;
            else if (rpm1)
                rpmID = rider->rpmDeviceID;
            else if (rpm2)
                rpmID = rider->rpm2ndDeviceID;
            if (isChecked(c.cbConnectionsPower[k])) {
                // The power ID depends only on which rider IDs are non-empty. Both are joined with
                // "/", else the non-empty one is used. When both are empty, powerID stays empty.
                if (!rider->powerDeviceID.empty() && !rider->power2ndDeviceID.empty())
                    powerID = rider->powerDeviceID + "/" + rider->power2ndDeviceID;
                else if (!rider->powerDeviceID.empty())
                    powerID = rider->powerDeviceID;
                else
                    powerID = rider->power2ndDeviceID;
            }
            if (isChecked(c.cbConnectionsTrainer[k])) trainerID = rider->trainerDeviceID;
        }
        auto trainerDevice = trainer(r);
        auto powerDevice = r == 1 ? form.sensorIntake.power1BLEDevice.load() : form.sensorIntake.power2BLEDevice.load();
        // ERG mode needs a power meter of its own beside the trainer.
        const bool canUseERGMode = trainerDevice && powerDevice && trainerDevice->finishedInitialisation &&
                                   powerDevice->finishedInitialisation &&
                                   trainerDevice->getIdentifier() != powerDevice->getIdentifier();
        // Without an exercise, the sport type passed is empty, which is not "run", so it does not
        // block auto-pause.
        const bool autoPauseCheck = autoPauseRule(
            powerDevice && powerDevice->finishedInitialisation, isChecked(c.cbConfigDeactivateNewAutoPause),
            exercise ? exercise->sportType : std::string(), form.groupRemote.isGroupSession);
        (r == 1 ? autoPauseCheck1 : autoPauseCheck2) = autoPauseCheck;

        // A missing rider gives empty strings and zero weight and height. The exercise pointer is
        // passed even when it is null.
        auto training = std::make_shared<TTraining>(
            rider ? rider->riderID : std::string(), rider ? rider->name : std::string(), bpmID, powerID, rpmID,
            trainerID, exercise ? exercise->name : std::string(), r == 1 ? maxBPM1 : maxBPM2, r == 1 ? ftp1 : ftp2,
            rider ? rider->getWeight(0) : 0, rider ? rider->getHeight(0) : 0, exercise, canUseERGMode, rider);

        TRiderGrid& grid = r == 1 ? riderGrid1 : riderGrid2;
        // The watt, cadence and speed flags all follow whether a power ID was chosen. Heart rate
        // also shows when the power device itself reports BPM.
        grid.hasWatt = !powerID.empty();
        grid.hasRPM = !powerID.empty();
        grid.hasSpeed = !powerID.empty();
        grid.hasBPM = !bpmID.empty() || (powerDevice && powerDevice->hasBPM);
        // The rider's arrows and their parent containers are shown only when a trainer or power
        // device is in use.
        const bool arrows = !trainerID.empty() || !powerID.empty();
        for (ui::Image* arrow : c.riderArrows[k]) {
            if (!arrow) continue;
            arrow->visible = arrows;
            if (arrow->parent()) arrow->parent()->visible = arrows;
        }
        form.rideDisplay.rearrangeRiderGridLabels(grid, r);
        // If the power device reports both swim and rower, swim wins because it is tested first.
        if (powerDevice && powerDevice->isSwim)
            training->sportType = "SWIM";
        else if (powerDevice && powerDevice->isRower)
            training->sportType = "ROWER";

        // The ride is stored before the flag is raised, so a set flag never points at an empty
        // slot.
        slot.store(training);
        setFlag = true;
        mlog::info("initTrainings: create " + name + " (canUseERGMode: " + boolText(canUseERGMode) + ") " +
                   boolText(setFlag) + " " + core::floatToStr(skipDistance, core::fileFormatSettings()));

        // Course recording goes only to the rider numbered in useOfGPXData, and only when the
        // exercise has GPX parts. Any other ride gets dynamicGPXIncluded false.
        if (exercise && exercise->containsGPXParts() && useOfGPXData == r) {
            form.rideDisplay.restartProgressLine();
            auto guard = training->lock();
            training->gpxValueListList = std::make_unique<TTrainingGPXValueListList>(exercise->name, true);
            training->dynamicGPXIncluded = true;
            // A first course part is added only when the current sequence has raw GPX data.
            // distanceInSeq starts at skipDistance, so recording begins where the course was
            // skipped to.
            if (curSeq && curSeq->gpxRawList) {
                training->distanceInSeq = skipDistance;
                training->addNewPart(curSeq->minLat, curSeq->maxLat, curSeq->minLon, curSeq->maxLon,
                                     training->gpxRatio, curSeq->gpxOffset, curSeq->gpxList.get(),
                                     curSeq->gpxRawList.get(), 0, core::Clock::now(), false,
                                     core::fileFormatSettings());
            }
        } else {
            mlog::info("No GPX-Value-List for " + name);
            auto guard = training->lock();
            training->dynamicGPXIncluded = false;
        }
        training->setTrainerDevice(trainerDevice);
        training->setPowerDevice(powerDevice);
        {
            auto guard = training->lock();
            // The ride keeps a raw pointer to this member grid, not a copy.
            training->riderGrid = &grid;
            training->myFormatSettings = core::fileFormatSettings();
        }

        const auto position = [&] {
            return "(" + std::to_string(curSeqNr) + "/" + std::to_string(curLegNr) + ")";
        };
        mlog::info("initTrainings: setTargetValues " + name + " " + position());
        // Returns false for a missing exercise, a negative index, an index past the end, or a
        // sequence with an empty leg list. This makes the later indexing safe to reach.
        const auto sequenceHasLegs = [&](std::int32_t index) {
            return exercise && index >= 0 && index < exercise->sequenceList.count() &&
                   exercise->sequenceList[index]->legList.count() > 0;
        };
        // When curSeqNr is -1 or names a sequence without legs, the search runs forward from
        // max(curSeqNr, 0) for the first sequence with legs. Example: sequence 2 empty and 3 with
        // legs gives sequence 3, leg 0, zeroed leg timers and the rest set to that leg's duration.
        // If nothing is found, the position stays as it was.
        if (exercise && (curSeqNr == -1 || !sequenceHasLegs(curSeqNr))) {
            mlog::info("initTrainings: search for useable sequence");
            for (std::int32_t i = std::max(curSeqNr, 0); i < exercise->sequenceList.count(); ++i) {
                if (!sequenceHasLegs(i)) continue;
                curSeqNr = i;
                curLegNr = 0;
                curSeq = exercise->sequenceList[i];
                curLeg = curSeq->legList[0];
                legDurationGone = 0;
                legDurationGoneReal = 0;
                legDurationRest = curLeg->duration;
                mlog::info("initTrainings\xc2\xb2: setTargetValues " + name + " " + position());
                break;
            }
        }
        // The short-circuit order means exercise is only indexed after sequenceHasLegs has
        // confirmed that it exists and curSeqNr is in range.
        if (curSeqNr < 0 || curLegNr < 0 || !sequenceHasLegs(curSeqNr) ||
            curLegNr >= exercise->sequenceList[curSeqNr]->legList.count()) {
            mlog::info("initTrainings: can\xc2\xb4t setTargetValues for empty exercise");
        } else {
            mlog::info("initTrainings (2): setTargetValues " + name + " " + position());
            form.workoutLibrary.checkForTargetMeter(r, false);
            const TSequence* seq = exercise->sequenceList[curSeqNr];
            setTargetValues(grid, training, seq->legList[curLegNr], r == 1 ? ftp1 : ftp2, r == 1 ? ftp1s : ftp2s,
                            r == 1 ? ftp1m : ftp2m, r == 1 ? maxBPM1 : maxBPM2, false, true, hasCourse(seq),
                            r == 1 ? forceSIMMode1 : forceSIMMode2);
            mlog::info("initTrainings: setTargetValues " + name + " done");
        }
        const TDateTime now = core::Clock::now();
        lastTrainingValueCombination = now;
        lastTrainingValueCombinationX = now;
        if (ui::TextControl* button = c.rbTrainingRider[k]) {
            button->enabled = true;
            button->textSettings.fontColor = 0xFFFFFFFF;
        }
        // Rider 1's choice is always checked when present. Rider 2's is checked only if rider 1's
        // is not, so when both rides are created, rider 1 stays chosen.
        ui::RadioButton* choice = c.rbTrainingRiderX[k];
        const bool otherChosen = r == 2 && c.rbTrainingRiderX[0] && c.rbTrainingRiderX[0]->isChecked();
        if (choice && !otherChosen) {
            choice->setChecked(true);
            if (r == 1)
                form.rideHistory.rbTrainingRider1XChange(choice);
            else
                form.rideHistory.rbTrainingRider2XChange(choice);
        }
    }
    mlog::info("Update DisplayTraining");
    form.rideHistory.displayRBTraining(2);
    mlog::info("check initTrainings with " + boolText(trainingRider1Set) + "/" + boolText(trainingRider2Set));
}
