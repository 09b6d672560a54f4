/*
 * Exposes a ride's started, paused and stopped flags to the trainer's keep-alive through
 * TTrainerRideState, reading the referenced TTraining afresh on every call.
 */
#pragma once
// The ride as the trainer's keep-alive sees it.

#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"

class RideState : public TTrainerRideState {
public:
    explicit RideState(const TTraining& ride) : ride_(ride) {}
    bool isStarted() const override { return ride_.isStarted; }
    bool isPause() const override { return ride_.isPause; }
    bool isStopped() const override { return ride_.isStopped; }

private:
    const TTraining& ride_;
};
