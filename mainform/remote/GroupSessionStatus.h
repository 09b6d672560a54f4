#pragma once
// The run's distance results for a group session: the riders' results in the session
// snapshot, and the result pairs written to a rider's row when the run pauses or ends.
// Holds no state of its own: GroupSessionStatus(form) works on the window.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TPedalzonF;
class TTraining;

class GroupSessionStatus {
public:
    explicit GroupSessionStatus(TPedalzonF& form);

    // Name=value pairs of a status write.
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The result of a ride's last lap with a distance target: millimetres ridden while short
    // of the target, -2 once reached, -1 without such a lap; and the lap time (ms) up to the
    // target (-1 without such a lap).
    struct DistanceResult {
        std::int32_t distance = -1;
        std::int32_t time = -1;
    };
    static DistanceResult distanceResult(const TTraining& ride);

    // Each rider's result into the snapshot, when the session rides to a distance.
    void setGroupSessionDistances();
    // "distance" and "distanceTime" of the ride; a ride at its target ends exactly there.
    void addDistanceResultPairs(const std::shared_ptr<TTraining>& ride, Pairs& status);

private:
    TPedalzonF& form;
};
