#pragma once
// State of a group session as the main window's tick reads it: whether one is set, the
// roles and readiness of host and riders, and the agreed start time. The session worker
// writes it from its own thread, so every field is atomic.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/Clock.h"

// The host's entry of the session table.
class TGroupSessionEntity {
public:
    // 3: the ride has started.
    std::atomic<int> sessionStatus{0};
};

class TGroupSessionInfo {
public:
    std::atomic<bool> isGroupSession{false};
    // A session is being looked up (its tabs are offered meanwhile).
    std::atomic<bool> checkForGroupSession{false};
    std::atomic<bool> isGroupSessionHost{false};
    std::atomic<bool> isGroupSessionHostReady{false};
    std::atomic<bool> isGroupSessionUserReady{false};
    std::atomic<bool> isGroupSessionWaitForStart{false};
    std::atomic<bool> isGroupSessionStarted{false};
    // Agreed start of the ride (local time; 0: none).
    std::atomic<TDateTime> groupSessionStartAt{0};
    TGroupSessionEntity groupSessionHostEntity;
    // Address of the session's video chat; written on the UI thread before the session's
    // tabs are shown, read there too.
    std::string videoChatUrl;

    // ---- Requests of the session worker to the ride display tick
    // Command from the group: 3 start or resume, 4 pause, 5 stop (0: none).
    std::atomic<int> nextGroupSessionTodo{0};
    // Time correction in seconds summed by the worker, and when it was measured.
    std::atomic<double> nextGroupSessionTimeStep{0};
    std::atomic<TDateTime> nextGroupSessionTimeStepAt{0};
    // Seconds between two runs of the worker.
    std::atomic<int> diffNextInfo{10};
    // ---- Distance results of the run for the session rows
    // The session rides to a distance target.
    std::atomic<bool> hasTargetDistance{false};
    // The run's rides as the last snapshot saw them.
    std::atomic<bool> trainingRider1Set{false};
    std::atomic<bool> trainingRider2Set{false};
    // Millimetres short of the target (-2: reached, -1: no target lap) and the lap time in ms.
    std::atomic<std::int32_t> distanceRider1{-1};
    std::atomic<std::int32_t> distanceRider2{-1};
    std::atomic<std::int32_t> distanceTimeRider1{-1};
    std::atomic<std::int32_t> distanceTimeRider2{-1};
    // The race lanes have new data to paint.
    struct TGsGrid {
        std::atomic<bool> readyToPaint{false};
    } gsGrid;
};
