// Whether the current leg of a run ends by distance, where each ride stood at its start, and
// the leg labels that show it.

#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "core/StringUtilsDate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/Training.h"

// A leg with a positive targetMeter becomes a distance leg: nothing is gone yet, and the rest and
// the target are both the target metres. A rider of 1 or 2 records only that ride's current
// distance, and 0 records both; a missing ride is skipped.
void WorkoutLibrary::checkForTargetMeter(std::int32_t rider, bool showLabels) {
    WorkoutRun& run = form.workoutRun;
    mlog::info("checkForTargetMeter");
    if (run.curLeg && run.curLeg->targetMeter > 0) {
        run.isTargetDistance = true;
        run.legDistanceGone = 0;
        run.legDistanceRest = run.curLeg->targetMeter;
        run.legDistanceTarget = run.curLeg->targetMeter;
        for (int r = 1; r <= 2; ++r) {
            if (rider != 0 && rider != r) continue;
            if (auto training = run.ride(r)) {
                // The ride's lock is held while its distance is read.
                auto guard = training->lock();
                (r == 1 ? run.tr1DistanceAtStart : run.tr2DistanceAtStart) = training->distance;
            }
        }
    } else {
        run.isTargetDistance = false;
    }
    if (showLabels) showLegTargetLabels(run.isTargetDistance);
    mlog::info("checkForTargetMeter done");
}

// For a distance leg, both leg labels show the target distance. Otherwise only lTimeLeg shows the
// leg's duration, and lResTimeLeg keeps its text.
void WorkoutLibrary::showLegTargetLabels(bool showTargetDistance) {
    const WorkoutRun& run = form.workoutRun;
    auto* time = control<ui::TextControl>("lTimeLeg");
    if (showTargetDistance) {
        const std::string distance = TStringUtils::getDistanceStr(run.legDistanceTarget, form.myFormatSettings);
        if (time) time->setText(distance);
        if (auto* rest = control<ui::TextControl>("lResTimeLeg")) rest->setText(distance);
    } else if (time) {
        time->setText(TStringUtils::getDurationStr(run.legDuration, true));
    }
}
