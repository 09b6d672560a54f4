// The tick of the tool timer: small shell tasks, then the four periodic consumers, each
// while its flag is on. Runs on the UI thread; the tool timer thread only schedules it.

#include <cmath>
#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsSystem.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Runs the tool timer's work in a fixed order: a deferred grid click, the next-info timeout, the
// memo refit, the restart countdown, the group-session clock and start, then the workout, player,
// ride display and Bluetooth LE consumers. groupSessionTick can end the tick early, so during a
// countdown second none of the later steps run. Gaps are measured with the tick counter and marks
// are taken with ui::App::now, both kept in fields between ticks. performanceInfo receives each
// gap and the tick's run time.
std::int64_t millisecondsFromTo(TDateTime from, TDateTime to) {
    // The result is multiplied by -1 when to is earlier than from, giving a signed difference.
    return TPerformanceInfo::millisecondsBetween(from, to) * (to >= from ? 1 : -1);
}

// Half-even rounding, so 2500 ms shows 2 and 3500 ms shows 4.
std::string roundedSeconds(std::int64_t ms) { return std::to_string(core::roundHalfEven(ms / 1000.0)); }

}  // namespace

void TPedalzonF::showCountdownText(const std::string& text) {
    ui::TextControl* label = tickControls.lCountdown;
    // Unchanged text is not set again; the countdown panel is shown only if hidden.
    if (!label || label->text == text) return;
    label->setText(text);
    if (tickControls.rCountdown && !tickControls.rCountdown->visible) workoutRun.showCountdown(120);
}

bool TPedalzonF::groupSessionTick() {
    TGroupSessionInfo& session = *gs;
    // Group-session clock.
    if (session.isGroupSession) {
        if (test1) mlog::info("toolTimerTimer: isGroupSession start");
        std::string text = core::formatDateTime(shortTimeFormatSettings.longTimeFormat, ui::App::now(),
                                                shortTimeFormatSettings);
        if (displaySyncTime) {
            const std::int64_t diff = groupRemote.syncTimeDiff;
            std::string seconds;
            // Shown to the millisecond with a sign: 1 ms or more gets a plus, negatives keep their
            // minus, and 0 shows +/-0.000. For example, 1250 gives +1.250.
            if (diff >= 1) seconds = "+" + core::floatToStrFixed(diff / 1000.0, 15, 3, myFormatSettings);
            else if (diff < 0) seconds = core::floatToStrFixed(diff / 1000.0, 15, 3, myFormatSettings);
            else seconds = "+/-0.000";
            text += TStringUtils::getLineFeed() + seconds;
        }
        // The clock's text is set only when it changed.
        if (ui::TextControl* clock = tickControls.lGroupSessionTime; clock && clock->text != text) {
            clock->beginUpdate();
            clock->setText(text);
            clock->endUpdate();
        }
        if (test1) mlog::info("toolTimerTimer: isGroupSession end");
    }

    // Group-session start.
    const TDateTime startAt = session.groupSessionStartAt;
    // Due for a ready guest that is not yet waiting and has a start time, or for a ready host
    // whose session has not started.
    const bool due = (!session.isGroupSessionHost && session.isGroupSessionUserReady &&
                      !session.isGroupSessionWaitForStart && startAt > 0) ||
                     (session.isGroupSessionHost && session.isGroupSessionHostReady && !session.isGroupSessionStarted);
    if (!due) return true;
    if (test1) mlog::info("toolTimerTimer: isGroupSessionUserReady start");
    mlog::info("Wait for GroupSessionStart");
    const TDateTime now = ui::App::now();
    // Above 925 ms, whole seconds are shown only within 75 ms of a second mark, and the tick ends
    // with false; 3960 ms shows 4. From 925 down to 301 ms GO! is shown, and at 300 or less the
    // rest is slept. In both cases the start follows in this same tick, as it does once the start
    // time has passed.
    if (now < startAt) {
        const std::int64_t ms = millisecondsFromTo(now, startAt);
        if (ms > 925) {
            if (ms % 1000 > 925 || ms % 1000 < 75) showCountdownText(roundedSeconds(ms));
            if (test1) mlog::info("toolTimerTimer: isGroupSessionUserReady end");
            return false;
        }
        if (ms > 300) {
            showCountdownText("GO!");
        } else if (uiSleep) {
            uiSleep(ms);
        }
    }
    session.isGroupSessionWaitForStart = true;
    // The countdown hides 3 s after the start, with 3000 ms turned into a day fraction for
    // TDateTime.
    hideCountDownAt = ui::App::now() + 3000.0 / core::kMSecsPerDay;
    hideCountDown = true;
    rideDisplay.displayLegTimes();
    mlog::info("Start for GroupSession via ToolTimer");
    // The host marks the session started, and a guest clears its ready and waiting flags; either
    // way the due test fails on later ticks.
    if (session.isGroupSessionHost) {
        session.isGroupSessionStarted = true;
    } else {
        session.isGroupSessionUserReady = false;
        session.isGroupSessionWaitForStart = false;
        session.setHostSessionStatus(3);
    }
    workoutRun.btPlayClickInner(tickControls.btPlay);
    if (test1) mlog::info("toolTimerTimer: isGroupSessionUserReady end");
    return true;
}

void TPedalzonF::toolTimerTimer(ui::Control* sender) {
    // Nothing of the window is touched once its destruction began.
    if (formDestroyReached || !performanceInfo) return;
    if (test1) mlog::info("toolTimerTimer: start");

    // 1. One deferred workout-grid click.
    if (const int row = selectSGExercisesRow.exchange(-1); row >= 0) {
        if (test1) mlog::info("toolTimerTimer: selectSGExercisesRow start");
        workoutLibrary.sgExercisesCellButtonClickInner(row, true);
        if (test1) mlog::info("toolTimerTimer: selectSGExercisesRow end");
    } else if (const int infoRow = selectSGExercisesInfoRow.exchange(-1); infoRow >= 0) {
        if (test1) mlog::info("toolTimerTimer: selectSGExercisesInfoRow start");
        workoutLibrary.sgExercisesCellClickInner(infoRow);
        if (test1) mlog::info("toolTimerTimer: selectSGExercisesInfoRow end");
    }

    // 2. The next-info box expires.
    if (ui::Control* box = tickControls.mNextInfo; box && box->visible && ui::App::now() > showNextInfoTTL) {
        if (test1) mlog::info("toolTimerTimer: mNextInfo start");
        showNextInfoTTL = 0;
        box->visible = false;
        box->repaint();
        if (test1) mlog::info("toolTimerTimer: mNextInfo end");
    }

    // 3. The second pass of the information memo.
    if (resizeInfoMemo == 1) {
        if (test1) mlog::info("toolTimerTimer: resizeInfoMemo start");
        resizeInfoMemo = 2;
        fitNextInfoMemo();
        if (test1) mlog::info("toolTimerTimer: resizeInfoMemo end");
    }

    // 4. The countdown before a restart.
    if (workoutRun.inPreRestartPhase1) {
        showCountdownText(roundedSeconds(millisecondsFromTo(ui::App::now(), workoutRun.inPreRestartPhase2End)));
        if (ui::App::now() > workoutRun.inPreRestartPhase1End) {
            const auto& exercise = workoutLibrary.exercise;
            const bool gpx = exercise && exercise->containsGPXParts();
            if (workoutRun.trainingRider1Set) {
                if (auto ride = workoutRun.trainingRider1.load()) ride->prestart(gpx);
            }
            if (workoutRun.trainingRider2Set) {
                if (auto ride = workoutRun.trainingRider2.load()) ride->prestart(gpx);
            }
            workoutRun.inPreRestartPhase1 = false;
            workoutRun.inPreRestartPhase2 = true;
        }
    } else if (workoutRun.inPreRestartPhase2) {
        if (ui::App::now() < workoutRun.inPreRestartPhase2End) {
            showCountdownText(roundedSeconds(millisecondsFromTo(ui::App::now(), workoutRun.inPreRestartPhase2End)));
        } else {
            workoutRun.btPlayClickInner(tickControls.btPlay);
        }
    }

    // 5, 6. Group-session clock and start; a countdown second ends the tick here.
    if (gs && !groupSessionTick()) {
        if (test1) mlog::info("toolTimerTimer: end");
        return;
    }

    // 7. Workout clock; the tick's time mark advances in every tick.
    const TDateTime tickTime = ui::App::now();
    const std::int64_t tickMark = ui::App::tickMs();
    // The gap since the last tick is recorded, and gaps over 1 s are logged separately. With the
    // workout clock off only the marks move on, so a later gap is not inflated.
    if (exerciseTimerEnabled) {
        if (test1) mlog::info("toolTimerTimer: exerciseTimerEnabled start");
        const std::int64_t gap = tickMark - lastTimerToolTimerTick;
        performanceInfo->addToolTimerDiffDur(static_cast<std::int32_t>(gap));
        if (gap > 1000) performanceInfo->addEntryDur("toolTimerTimeDiff-Timer-Long", static_cast<std::int32_t>(gap));
        performanceInfo->setLastTimerToolTimer(tickTime);
        lastTimerToolTimerTick = tickMark;
        workoutRun.timerTimer(sender);
        if (test1) mlog::info("toolTimerTimer: exerciseTimerEnabled end");
    } else {
        performanceInfo->setLastTimerToolTimer(tickTime);
        lastTimerToolTimerTick = tickMark;
    }

    // 8. Player tick.
    if (playerTimerEnabled) {
        if (test1) mlog::info("toolTimerTimer: playerTimerTimer start");
        media.playerTimerTimer(sender);
        if (test1) mlog::info("toolTimerTimer: playerTimerTimer end");
    }

    // 9. Ride display at its own pace.
    if (riderDisplayEnabled && lastTimerToolTimerTick - lastRiderDisplayTick >= maxRiderDisplayTime) {
        if (test1) mlog::info("toolTimerTimer: riderDisplayTimer start");
        rideDisplay.riderDisplayTimer(sender);
        lastRiderDisplayTimer = performanceInfo->lastTimerToolTimer();
        lastRiderDisplayTick = lastTimerToolTimerTick;
        if (test1) mlog::info("toolTimerTimer: riderDisplayTimer end");
    }

    // 10. Bluetooth LE upkeep after discovery time and wait.
    if (bleTimerEnabled) {
        const TMyBluetoothManager* manager = sensorIntake.bluetoothManager.get();
        // Without a Bluetooth manager the pause is 6000 ms.
        const std::int64_t pause = manager ? manager->discoveryMs + manager->discoveryMsWait : 6000;
        const std::int64_t mark = ui::App::tickMs();
        if (mark - lastBleTimerTick >= pause) {
            if (test1) mlog::info("toolTimerTimer: bleTimerEnabled start");
            lastBleTimer = ui::App::now();
            lastBleTimerTick = mark;
            connections.bleTimerTimer(sender);
            if (test1) mlog::info("toolTimerTimer: bleTimerEnabled end");
        }
    }

    // 11. The tick's run time.
    performanceInfo->addToolTimerTime(performanceInfo->lastTimerToolTimer(), ui::App::now());
    if (test1) mlog::info("toolTimerTimer: end");
}
