// ANT+ heart rate: the receiver's strap values into the riders' grids and rides, found,
// lost and restarted straps (UI thread, ride display tick).

#include <cmath>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "mainform/intake/Call.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/intake/Slots.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace sensorintake {
// Cell helpers shared across the sensorintake namespace; here column 2 of a rider grid is the
// heart-rate cell.
void setCurrentCell(TRiderGrid& grid, int column, const std::string& text, TAlphaColor color, std::int32_t value);
bool setUnknownCell(TRiderGrid& grid, int column);

}  // namespace sensorintake

namespace {

// Attention colour marks a strap shown as disconnected; the reconnect branch checks for exactly
// this colour.
constexpr TAlphaColor kAttentionColor = 0xFFA95DE4;
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;

}  // namespace

// Handles each rider that has an HRM id: a connected strap updates the grid and the ride, a silent
// one is marked lost after 30 s, and a lost strap restarts ANT+ at most once a minute.
void SensorIntake::antHeartRate() {
    TAntPlusConnector* ant = form.antPlusConnector.get();
    if (!ant) return;
    const TDateTime now = ui::App::now();
    bool combine = false;
    bool lost = false;
    for (int rider : {1, 2}) {
        const bool first = rider == 1;
        if (!(first ? ant->hasHRMRider1ID() : ant->hasHRMRider2ID())) continue;
        TRiderGrid& grid = first ? form.workoutRun.riderGrid1 : form.workoutRun.riderGrid2;
        const std::string r = binding::n(rider);
        const std::string statusName = "lConnectionsBPM" + r + "Status";
        if (first ? ant->isHRMRider1Connected() : ant->isHRMRider2Connected()) {
            const std::int16_t hr = first ? ant->getHRMRider1() : ant->getHRMRider2();
            // A value of -2 leaves the rider untouched this tick, with no cell update.
            if (hr == -2) continue;
            // A grid with neither power nor cadence needs its ride values combined from the heart
            // rate alone, done once after the loop.
            if (!grid.hasWatt && !grid.hasRPM) combine = true;
            auto& search = first ? ant->searchHRM1 : ant->searchHRM2;
            // The first real value while searching counts as found: the BPM labels are rearranged
            // only if the grid lacked them, and one Bluetooth BPM search is counted off.
            if (hr != -1 && search) {
                mlog::info("Found ANT+ HRM" + r);
                auto& antHRM = first ? antPlusHRM1 : antPlusHRM2;
                if (!grid.hasBPM || !antHRM) {
                    grid.hasBPM = true;
                    antHRM = true;
                    form.rideDisplay.rearrangeRiderGridLabels(grid, rider);
                }
                search = false;
                binding::queueTextColor(form, statusName, translation::get(1174, "connected"), bleConnectedColor);
                if (bluetoothManager) --bluetoothManager->searchBPMDevices;
            } else if (hr > 0 && form.updateLabelList) {
                // Marked lost before: connected again.
                ui::Control* status = form.findChild(statusName);
                if (auto* t = dynamic_cast<ui::TextControl*>(status);
                    t && t->textSettings.fontColor == kAttentionColor)
                    binding::queueTextColor(form, statusName, translation::get(1174, "connected"), bleConnectedColor);
            }
            const auto ride = form.workoutRun.ride(rider);
            TExercise* exercise = form.workoutLibrary.exercise.get();
            std::unique_ptr<TTrainingResult> result;
            // A value goes into the ride only while it is started, its current lap has targets and
            // a workout exists; values below 1 are passed too.
            if (ride && ride->isStarted && currentLapTargets(ride.get()).hasLap && exercise) result = ride->addBPM(now, hr);
            if (hr < 1) {
                sensorintake::setUnknownCell(grid, 2);
                continue;
            }
            grid.hasRow0Changes = true;
            if (result) {
                // The same lap target serves as both bounds of the percent display.
                const std::int32_t target = currentLapTargets(ride.get()).bpm;
                form.connections.displaySensorValuePercent(grid, ride.get(), *result, 2, target, target);
                result.reset();
                if (exercise->bpmErg && !ride->isPause && form.workoutRun.bpmErgCheckDue(first ? 1 : 2, now)) {
                    ui::Control* button = form.findChild("btBPMERG" + r);
                    form.workoutRun.BPMERG(grid, button, ride);
                }
            } else {
                const std::int32_t maxBPM = first ? form.workoutRun.maxBPM1 : form.workoutRun.maxBPM2;
                std::string text = std::to_string(hr);
                // Without a ride result the cell shows the rate and the percent of the maximum,
                // e.g. 150 with maximum 180 gives 83.33, rounded to "150-83" plus the Arabic
                // percent sign.
                if (maxBPM > 0) text += "-" + std::to_string(core::roundHalfEven(hr * 100.0 / maxBPM)) + "\u066A";
                sensorintake::setCurrentCell(grid, 2, text, kWhite, hr);
            }
            continue;
        }
        const TDateTime lastBeat = first ? ant->getHRMRiderLastBeat1() : ant->getHRMRiderLastBeat2();
        // Days times milliseconds per day: more than 30000 ms since the last beat counts as lost,
        // e.g. 0.0004 days is 34560 ms.
        if (!((now - lastBeat) * core::kMSecsPerDay > 30000)) continue;
        sensorintake::setUnknownCell(grid, 2);
        const std::string shown = binding::text(form, statusName);
        const std::string connected = translation::get(1174, "connected");
        const std::string disconnected = translation::get(1177, "disconnected");
        // Connected turns into disconnected in the attention colour; any other text except
        // disconnected becomes "not connected" in black, and disconnected stays as it is.
        if (shown == connected)
            binding::queueTextColor(form, statusName, disconnected, kAttentionColor);
        else if (shown != disconnected)
            binding::queueTextColor(form, statusName, translation::get(1178, "not connected"), kBlack);
        lost = true;
    }
    if (combine) combineRideValues(now, false);
    // The 60 s gap to the last init keeps a lost strap from restarting ANT+ on every tick; the log
    // line tags which riders had an HRM id (1a both, 1b first, 1c second).
    if (lost && (now - ant->lastInit.load()) * core::kMSecsPerDay > 60000) {
        const TFormatSettings fs = core::fileFormatSettings();
        auto beat = [&](bool first) {
            return core::formatDateTime(fs.longTimeFormat, first ? ant->getHRMRiderLastBeat1() : ant->getHRMRiderLastBeat2(), fs);
        };
        const bool one = ant->hasHRMRider1ID(), two = ant->hasHRMRider2ID();
        std::string line = "Last HRM-Info ";
        if (one && two) line += beat(true) + "/" + beat(false) + " -> startOrResetAntPlus (1a)";
        else if (one) line += beat(true) + " -> startOrResetAntPlus (1b)";
        else line += beat(false) + " -> startOrResetAntPlus (1c)";
        mlog::connectionsInfo(line);
        startOrResetAntPlus();
    }
}
