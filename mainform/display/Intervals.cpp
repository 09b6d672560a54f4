// The three intervals that pace the riding screen and the sensor traffic: the tool timer's
// sleep, the Bluetooth LE service thread's sleep and the ride display interval.

#include "core/Numbers.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "sensors/BluetoothLEService.h"

namespace {

struct IntervalRow {
    int toolBase;
    int serviceBase;
    int tickFactor;
};

// Rows run from lightest to heaviest load. No video gives 50/50 with factor 5. With video, the GPX
// setting decides: negative gives 100/100, zero gives 200/100 and positive gives 300/200.
IntervalRow intervalRow(bool hasVideo, std::int32_t useOfGPXData) {
    if (!hasVideo) return {50, 50, 5};
    if (useOfGPXData < 0) return {100, 100, 5};
    if (useOfGPXData == 0) return {200, 100, 3};
    return {300, 200, 2};
}

}  // namespace

void RideDisplay::setDisplayIntervals(bool hasVideo) {
    // A missing slow-hardware box counts as unchecked, so the factor stays 1.0.
    const bool slow = c.cbConfigSlowHardware && c.cbConfigSlowHardware->isChecked();
    const double f = slow ? 1.5 : 1.0;
    const IntervalRow row = intervalRow(hasVideo, form.workoutRun.useOfGPXData);
    // Both bases are scaled before rounding. With slow hardware and video plus GPX data, 300
    // becomes 450 and 200 becomes 300.
    const auto tool = static_cast<std::int32_t>(core::roundHalfEven(f * row.toolBase));
    const auto service = static_cast<std::int32_t>(core::roundHalfEven(f * row.serviceBase));
    if (form.toolTimer) form.toolTimer->interval = tool;
    bleServiceInterval = service;
    // The display time comes from the scaled tool value even when no tool timer exists. In the
    // case above it is 450 × 2 = 900.
    form.maxRiderDisplayTime = tool * row.tickFactor;
}

void RideDisplay::raiseIntervalForCheck(bool toolThread) {
    std::int32_t raised = 0;
    if (toolThread) {
        if (!form.toolTimer) return;
        // Each call adds 50 to one interval and keeps the new value.
        raised = form.toolTimer->interval += 50;
    } else {
        raised = bleServiceInterval += 50;
    }
    // Once either interval passes 1000, both are reset from the table. An unknown playlist state
    // counts as no video.
    if (raised > 1000) setDisplayIntervals(form.media.playlistHasVideo().value_or(false));
}
