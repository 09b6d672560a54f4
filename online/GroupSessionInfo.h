#pragma once
// State of a group session as the main window's tick reads it: whether one is set, the
// roles and readiness of host and riders, the agreed start time, the records of this
// computer's rows and the rows of the group grid. The session worker writes it from its own
// thread: the flags are atomic, and the records and the grid rows are guarded by `mutex`.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "online/GroupSessionGrid.h"

namespace online::cloud {
struct CloudRow;
}

// One row of the session table as read, and the last state this computer wrote to it.
class TGroupSessionEntity {
public:
    // A record of a row; `fs` reads the start time.
    static std::shared_ptr<TGroupSessionEntity> create(const online::cloud::CloudRow& row, const TFormatSettings& fs);

    std::int64_t ID = -1;
    std::string sessionCode;
    bool isHost = false;
    TDateTime startTime = 0;
    std::string computerName, hostName, userName, userInfo;
    std::int32_t userStatus = 0;
    std::string currentTimeStampZulu;
    // Seconds.
    double currentDuration = 0;
    // 3: the ride has started.
    std::int32_t sessionStatus = 0;
};
using TGroupSessionEntityPtr = std::shared_ptr<TGroupSessionEntity>;

class TGroupSessionInfo {
public:
    // Guards the records below and the grid's rows.
    mutable std::mutex mutex;

    std::atomic<bool> isGroupSession{false};
    // A session is being looked up (its tabs are offered meanwhile).
    std::atomic<bool> checkForGroupSession{false};
    std::atomic<bool> isGroupSessionHost{false};
    std::atomic<bool> isGroupSessionHostReady{false};
    // Play was pressed while the session was looked up: the join presses it at its end.
    std::atomic<bool> doPlayClick{false};
    std::atomic<bool> isGroupSessionUserReady{false};
    std::atomic<bool> isGroupSessionWaitForStart{false};
    std::atomic<bool> isGroupSessionStarted{false};
    // Agreed start of the ride (local time; 0: none).
    std::atomic<TDateTime> groupSessionStartAt{0};
    // Address of the session's video chat; written on the UI thread before the session's
    // tabs are shown, read there too.
    std::string videoChatUrl;
    std::string videoChatUrlRaw;
    std::string videoChatModeratorCode;
    // The display choice sent with this computer's values (0 all, 1 host only, 2 nobody).
    std::atomic<int> cbGroupSessionDisplayItemIndex{0};

    // ---- Requests of the session worker to the ride display tick
    // Command from the group: 3 start or resume, 4 pause, 5 stop (0: none).
    std::atomic<int> nextGroupSessionTodo{0};
    // Time correction in seconds summed by the worker, and when it was measured.
    std::atomic<double> nextGroupSessionTimeStep{0};
    std::atomic<TDateTime> nextGroupSessionTimeStepAt{0};
    // Seconds between two runs of the worker.
    std::atomic<int> diffNextInfo{3};
    // Paused by the host.
    std::atomic<bool> inPause{false};
    // The next worker cycle deletes this computer's former participant row.
    std::atomic<bool> deleteOldHostFalseEntries{false};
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

    // ---- Records of this computer's rows (under `mutex`)
    // The host record is the same object as a rider record when this computer hosts.
    TGroupSessionEntityPtr groupSessionRider1Entity, groupSessionRider2Entity, groupSessionHostEntity;
    std::int64_t groupSessionHostID = -1;

    // The host row's session status (-1 without a host record).
    int hostSessionStatus() const {
        std::lock_guard lock(mutex);
        return groupSessionHostEntity ? groupSessionHostEntity->sessionStatus : -1;
    }
    void setHostSessionStatus(int status) {
        std::lock_guard lock(mutex);
        if (groupSessionHostEntity) groupSessionHostEntity->sessionStatus = status;
    }

    // The rows of the group grid.
    struct TGsGrid {
        std::atomic<bool> readyToPaint{false};
        std::atomic<bool> inPaint{false};
        std::atomic<bool> inQuery{false};
        std::atomic<bool> inUpdate{false};
        TGroupGridRows rows;  // under the session's mutex
    } gsGrid;

    // A copy of the grid's rows.
    TGroupGridRows gridRows() const {
        std::lock_guard lock(mutex);
        return gsGrid.rows;
    }
};
