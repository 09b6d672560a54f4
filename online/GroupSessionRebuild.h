#pragma once
// One rebuild of the group grid from the rows of a session: the grid rows, this computer's
// records found among the rows, and what the host row asks of this computer (start time,
// clock step, pause, resume, stop). Pure: it reads its inputs and the rows and writes log
// lines; the worker applies the result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "online/GroupSessionInfo.h"
#include "online/cloud/CloudStore.h"

namespace groupsession {

struct RebuildInput {
    // Local time of the rebuild, and the offset to the session clock (ms).
    TDateTime now = 0;
    std::int64_t syncTimeDiff = 0;
    std::string sessionCode;
    bool isHost = false;
    bool hasTargetDistance = false;
    // Ids of this computer's rider rows (-1 none).
    std::int64_t rider1Id = -1, rider2Id = -1;
    // The records known before the rebuild (kept when the rows hold none).
    TGroupSessionEntityPtr rider1, rider2, host;
    bool deleteOldHostFalseEntries = false;
    TDateTime groupSessionStartAt = 0;
    bool pauseEnabled = false, stopEnabled = false, exerciseTimerEnabled = false, inPause = false;
    double exerciseDurationGonePlanned = 0;
    TFormatSettings formatSettings;
};

struct RebuildResult {
    TGroupGridRows rows;
    TGroupSessionEntityPtr rider1, rider2, host;
    std::int64_t hostId = -1;
    // Another computer holds the host role.
    bool hostOverwritten = false;
    // The former participant row to delete (its flag is cleared then).
    std::optional<std::int64_t> deleteOldId;
    bool deleteFlagCleared = false;
    std::optional<TDateTime> startAt;
    std::optional<double> timeStep;
    int todo = 0;
    std::optional<bool> inPause;
};

RebuildResult rebuild(const std::vector<online::cloud::CloudRow>& rows, const RebuildInput& in);

// "yyyy-mm-ddThh:nn:ss[.zzz]Z" as a UTC date-time; false when the text is not one.
bool parseZulu(const std::string& text, TDateTime& utc);
// The UTC date-time of a local one.
TDateTime localToUtc(TDateTime local);
// The name colour of a row by its status, at its position among the rows.
TAlphaColor statusColor(int userStatus, int position);
// The pace class of a pace text ("m:ss" per 500 m) for the race view.
int paceClass(const std::string& paceText, int userStatus);
// The status row of a session status (no cells for an unknown one).
TGroupGridRow statusRow(int sessionStatus);

}  // namespace groupsession
