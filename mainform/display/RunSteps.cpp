// The ride display's share of the workout run: the rider label and the tick step that
// continues a resistance ramp.

#include <mutex>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLETrainer.h"

std::string RideDisplay::getRiderLabel(const TRider* rider, std::int32_t number) const {
    if (rider && !rider->name.empty()) return rider->name;
    return translation::get(1594, "User") + " " + std::to_string(number);
}

void RideDisplay::stepStartRamp(TDateTime tickTime) {
    WorkoutRun& run = form.workoutRun;
    // The course step stores the ramp's values before its flag (release).
    if (!run.startWithResistance.load(std::memory_order_acquire) || tickTime < run.nextResistanceCheck) return;
    // While the course step sets the ramp up again, its step waits for the next tick.
    std::unique_lock ramp(run.resistanceRampMutex, std::try_to_lock);
    if (!ramp.owns_lock()) return;
    const std::int32_t d = run.startWithResistanceDiff;
    std::shared_ptr<TBluetoothLETrainer> devices[2] = {run.trainer(1), run.trainer(2)};
    std::atomic<std::int32_t>* next[2] = {&run.nextResistance1, &run.nextResistance2};
    const std::atomic<std::int32_t>* goal[2] = {&run.curResistance1, &run.curResistance2};
    for (int k = 0; k < 2; ++k) {
        if (!devices[k] || *next[k] == *goal[k]) continue;
        const std::int32_t step = *next[k] + d;
        if ((d > 0 && step < *goal[k]) || (d < 0 && step > *goal[k])) {
            *next[k] = step;
            devices[k]->setResistance(step, true, false);
            run.nextResistanceCheck = ride::plusMs(tickTime, run.startWithResistanceFirstSeg * 1000.0);
        } else {
            *next[k] = goal[k]->load();
            devices[k]->setResistance(*goal[k], true, false);
            const int other = 1 - k;
            if (!devices[other] || *next[other] == *goal[other]) run.startWithResistance = false;
        }
    }
    // A ramp whose trainers all stand at their goal is over.
    bool pending = false;
    for (int k = 0; k < 2; ++k) pending = pending || (devices[k] && *next[k] != *goal[k]);
    if (!pending) run.startWithResistance = false;
}
