#pragma once
// Workouts built leg by leg for the ride tests.

#include <cstdint>
#include <vector>

#include "model/Exercises.h"

namespace ridetest {

// One leg; the defaults are "not set".
struct LegValues {
    std::int32_t duration;
    std::int32_t levelRatio = 0;
    std::int32_t levelRatioEnd = -1;
    std::int32_t bpm = -1;  // -1 = no heart-rate target
    std::int32_t rpm = 0;
    std::int32_t levelResistance = -99;
    std::int32_t targetMeter = -1;
    std::int32_t levelRatio5s = -1;
    std::int32_t levelRatio1m = -1;
};

// Appends a sequence of these legs, ridden `loops` times, to the workout.
inline TSequence* addSequence(TExercise& ex, const std::vector<LegValues>& legs, std::int32_t loops = 1) {
    auto* seq = new TSequence();
    seq->loops = loops;
    for (const LegValues& given : legs) {
        auto* leg = new TLeg();
        leg->duration = given.duration;
        leg->levelRatio = given.levelRatio;
        leg->levelRatioEnd = given.levelRatioEnd;
        leg->bpmMin = leg->bpmMax = given.bpm;
        leg->rpm = given.rpm;
        leg->levelResistance = given.levelResistance;
        leg->targetMeter = given.targetMeter;
        leg->levelRatio5s = given.levelRatio5s;
        leg->levelRatio1m = given.levelRatio1m;
        seq->legList.add(leg);
    }
    ex.sequenceList.add(seq);
    return seq;
}

}  // namespace ridetest
