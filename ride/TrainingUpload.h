#pragma once
// The queue of pending uploads of saved rides.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/StringLists.h"

class TTraining;
class TRider;

// One upload of a ride to one platform. The entry does not keep the ride alive:
// when the ride has been freed, `training.lock()` gives null.
class TTrainingUpload {
public:
    TTrainingUpload(std::weak_ptr<TTraining> ptraining, std::int32_t puploadType)
        : training(std::move(ptraining)), uploadType(puploadType) {}
    virtual ~TTrainingUpload() = default;

    std::weak_ptr<TTraining> training;
    // Platform bit of the target; 1 also for the Strava upload of a SpeedVille rider, 2 leaderboard.
    std::int32_t uploadType = 0;
};

// True when every one of the lower 32 bits set in `wanted` is also set in `uploaded`.
bool allUploadsDone(std::int64_t uploaded, std::int64_t wanted);

class TTrainingUploadList : public core::ObjectList<TTrainingUpload> {
public:
    TTrainingUploadList() : core::ObjectList<TTrainingUpload>(true) {}

    // Appends the uploads due for the ride, by the rider's chosen platforms and
    // the ride's leaderboard; a null ride adds nothing.
    void addTraining(const std::shared_ptr<TTraining>& training, const TRider* rider);
};
