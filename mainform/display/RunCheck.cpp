// The run's pace against its target pace.

#include <cmath>
#include <cstdlib>

#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"

std::string RideDisplay::getSpeedValue(double kmh) const {
    return mainform::getSpeedValue(kmh, form.metricSystem, form.myFormatSettings);
}

std::string RideDisplay::getDistanceWithUnit(double metres) const {
    return mainform::getDistanceWithUnit(metres, form.metricSystem, form.myFormatSettings);
}

void RideDisplay::checkRunDisplay(const std::shared_ptr<TTraining>& training, TRiderGrid& riderGrid, double climb,
                                  std::int32_t ftp, TRider* rider) {
    WorkoutRun& run = form.workoutRun;
    const TDateTime now = core::Clock::now();
    // Works only in run display, and at most once per check interval.
    if (!form.runDisplay || now < run.nextCheckRunDisplay.load()) return;
    // A ramp is a leg with an end level (levelRatioEnd ≥ 0) outside GPX playback.
    const bool ramp = run.curGpxData == -1 && run.curLeg && run.curLeg->levelRatioEnd >= 0;
    // TDateTime counts days, so the milliseconds are divided by the milliseconds per day. A ramp
    // is checked every 500 ms, anything else every 10 s.
    run.nextCheckRunDisplay = now + (ramp ? 500.0 : 10000.0) / core::kMSecsPerDay;

    const std::shared_ptr<TBluetoothLETrainer> trainer = training ? training->trainerDevice : nullptr;
    // The current value is taken from cell (0,0) and the target from the second value of cell
    // (0,1).
    const std::int32_t cur = riderGrid.getCell(0, 0).value;
    const std::int32_t target = riderGrid.getCell(0, 1).value2;
    if (trainer) {
        // Climb is sent in tenths, half to even. A climb of 2.35 becomes 23.5, which rounds to 24.
        const auto incline = static_cast<std::int32_t>(core::roundHalfEven(climb * 10));
        if (incline != trainer->currentResistance) trainer->currentResistance = incline;
    }
    // The header is recomputed only once the value has moved at least 5 from the one last recorded
    // on the trainer.
    if (trainer && std::abs(cur - trainer->currentWatt) >= 5) {
        trainer->currentWatt = cur;
        const std::int32_t d = target - cur;
        std::string info;
        bool known = true;
        if (rider && rider->wattAdjustMode) {
            if (d != 0) info = TStringUtils::getInMinSecsPlusMinusRevert(d);
        } else if (d != 0) {
            // A pace of 0 (stopped runner, no target) gives no ratio: the text stays.
            known = cur > 0 && target > 0;
            // The larger of the two over the smaller, so g is at least 100. A current 300 against
            // a target 330 shows "110%".
            const std::int64_t g =
                known ? core::roundHalfEven(d < 0 ? cur * 100.0 / target : target * 100.0 / cur) : 100;
            if (g != 100) info = std::to_string(g) + "%";
        }
        if (known) {
            riderGrid.setHeader(TRiderGrid::Header::WattInfo, info);
            riderGrid.hasHeaderChanges = true;
        }
        if (run.simpleExercise) {
            auto adjust = [this, &training, ftp, &riderGrid] {
                form.rideDisplay.doRedisplaySimpleExercise = true;
                form.workoutRun.adjustDiagramMaxToTarget(training, ftp, riderGrid);
            };
            ui::App& app = ui::App::instance();
            // The diagram adjustment touches controls, so it runs directly on the UI thread and is
            // otherwise handed to synchronize.
            if (app.isUiThread())
                adjust();
            else
                app.synchronize(adjust);
        }
    } else if (std::abs(cur - target) <= 5 && !riderGrid.header(TRiderGrid::Header::WattInfo).empty()) {
        riderGrid.setHeader(TRiderGrid::Header::WattInfo, "");
        riderGrid.hasHeaderChanges = true;
    }
}
