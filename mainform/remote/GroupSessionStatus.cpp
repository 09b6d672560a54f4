// Distance results of the run for the group-session rows.

#include "mainform/remote/GroupSessionStatus.h"

#include "mainform/shell/PedalzonF.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"

namespace {

// The last lap with a distance target above 0, searched from the end.
TLap* lastTargetLap(const TTraining& ride) {
    // Without a lap list there is no target lap, which callers read as the -1/-1 result.
    if (!ride.lapList) return nullptr;
    // Walks from the last lap down, so a later lap with a target wins over an earlier one; null
    // entries and laps with a target of 0 or less are passed over.
    for (int i = ride.lapList->count() - 1; i >= 0; --i) {
        TLap* lap = ride.lapList->items(i);
        if (lap && lap->distanceTarget > 0) return lap;
    }
    return nullptr;
}

}  // namespace

GroupSessionStatus::GroupSessionStatus(TPedalzonF& form) : form(form) {}

// The ride's lock stays held through the search and both reads, so the lap list and the lap cannot
// change between the distance and the time.
GroupSessionStatus::DistanceResult GroupSessionStatus::distanceResult(const TTraining& ride) {
    auto guard = ride.lock();
    const TLap* lap = lastTargetLap(ride);
    // No target lap: the default result, distance -1 and time -1.
    if (!lap) return {};
    DistanceResult result;
    // Short of the target the lap distance is scaled by 1000 and truncated, e.g. 2.4567 becomes
    // 2456; at or past the target the marker -2 is sent instead.
    result.distance = lap->distance < lap->distanceTarget ? static_cast<std::int32_t>(lap->distance * 1000) : -2;
    result.time = lap->recalcDurationForDistanceTarget();
    return result;
}

// Only riders whose training flag is set are written; a flagged rider without a ride gets -1/-1,
// and unflagged riders keep their last values.
void GroupSessionStatus::setGroupSessionDistances() {
    TGroupSessionInfo* gs = form.gs.get();
    if (!gs || !gs->hasTargetDistance) return;
    const WorkoutRun& run = form.workoutRun;
    for (int r = 1; r <= 2; ++r) {
        if (!(r == 1 ? gs->trainingRider1Set : gs->trainingRider2Set)) continue;
        const auto ride = run.ride(r);
        const DistanceResult result = ride ? distanceResult(*ride) : DistanceResult{};
        (r == 1 ? gs->distanceRider1 : gs->distanceRider2) = result.distance;
        (r == 1 ? gs->distanceTimeRider1 : gs->distanceTimeRider2) = result.time;
    }
}

// Emits distance first and distanceTime last; nothing is added unless a session exists, rides to a
// distance and the ride is given.
void GroupSessionStatus::addDistanceResultPairs(const std::shared_ptr<TTraining>& ride, Pairs& status) {
    const TGroupSessionInfo* gs = form.gs.get();
    if (!gs || !gs->hasTargetDistance || !ride) return;
    const DistanceResult result = distanceResult(*ride);
    status.emplace_back("distance", std::to_string(result.distance));
    // Reached target (-2): the ride's distance is set to the lap's target under a second lock,
    // taken after distanceResult has released its own, so the ride ends exactly on the target.
    if (result.distance == -2) {
        auto guard = ride->lock();
        if (const TLap* lap = lastTargetLap(*ride)) ride->distance = lap->distanceTarget;
    }
    status.emplace_back("distanceTime", std::to_string(result.time));
}
