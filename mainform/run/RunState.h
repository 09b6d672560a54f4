#pragma once
// The state of a workout run: position in the workout, times and distances, the riders'
// thresholds and grids, control modes, clock and tick bookkeeping, course position and the
// start flags. Read and written on the UI thread; the few values the Bluetooth LE service
// thread shares are atomics (a payload is stored before the flag or time that announces it).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/Clock.h"
#include "core/IntegerUtils.h"
#include "model/RiderGrid.h"

class TLeg;
class TRider;
class TSequence;
namespace ui {
class Control;
}

struct RunState {
    // ---- Workout and position
    // Sequence index, pass of the sequence (0 = first) and leg index; -1 without a leg.
    std::int32_t curSeqNr = 0;
    std::int32_t curLoopNr = 0;
    std::int32_t curLegNr = 0;
    // The position that follows; a nextSeqNr equal to the number of sequences ends the
    // workout after the current leg.
    std::int32_t nextSeqNr = 0;
    std::int32_t nextLoopNr = 0;
    std::int32_t nextLegNr = 0;
    TSequence* curSeq = nullptr;  // owned by the workout
    TLeg* curLeg = nullptr;       // owned by curSeq
    // Free training: one open leg without a planned end.
    bool simpleExercise = false;
    bool testXExercise = false;
    // The legs' levels are shares of the threshold power.
    bool ratioExercise = false;
    // A course workout resumes inside a course part: sequence, course point and seconds.
    std::int32_t skipCurSeqNr = -1;
    std::int32_t skipCurGPXZoom = -1;
    double skipCurGPXTime = 0;

    // ---- Times (seconds) and distances (metres)
    double exerciseDurationPlanned = 0;
    double exerciseDurationReal = 0;
    double exerciseDurationRest = 0;
    // Read by the course step on the service thread.
    std::atomic<double> exerciseDurationGonePlanned{0};
    std::atomic<double> exerciseDurationGoneReal{0};
    double legDuration = 0;
    double legDurationRest = 0;
    std::atomic<double> legDurationGone{0};
    double legDurationGoneReal = 0;
    double legDurationStart = 0;
    double diffLegGone = 0;
    double finishedDistanceInSeq = 0;
    double legDistanceGone = 0;
    double legDistanceRest = 0;
    double legDistanceTarget = 0;
    double tr1DistanceAtStart = 0;
    double tr2DistanceAtStart = 0;
    bool isTargetDistance = false;
    std::atomic<bool> distanceDisplay{false};
    bool noTextForExerciseTimer = false;
    bool dynamicDurationDisplay = false;
    double exerciseDoneStart = 0;
    double exerciseDoneStart1 = 0;
    double exerciseDoneStart2 = 0;

    // ---- Riders
    TRider* rider1 = nullptr;  // owned by the rider list
    TRider* rider2 = nullptr;
    // Threshold power (a runner's threshold pace in s/km), 5-second and 1-minute reference
    // powers and maximum heart rate; below 1 means unknown.
    std::int32_t ftp1 = -1;
    std::int32_t ftp1s = -1;
    std::int32_t ftp1m = -1;
    std::int32_t maxBPM1 = -1;
    std::int32_t ftp2 = -1;
    std::int32_t ftp2s = -1;
    std::int32_t ftp2m = -1;
    std::int32_t maxBPM2 = -1;
    TRiderGrid riderGrid1;
    TRiderGrid riderGrid2;
    // Last power reading of each rider's power meter (sensor intake); -1 before the first.
    std::atomic<std::int32_t> lastWatt1{-1};
    std::atomic<std::int32_t> lastWatt2{-1};

    // ---- Control modes
    bool forceSIMMode1 = false;
    bool forceSIMMode2 = false;
    // -1 not asked, 0 ERG, 1 mixed, 2 SIM for legs with alternative levels.
    std::int32_t useLevelResistanceAlt = -1;
    // -1 not asked, 0 fixed course durations, 1 or 2 they follow rider 1's or 2's speed.
    std::atomic<std::int32_t> useOfGPXData{-1};
    bool gpxUsePace = false;
    bool virtShift1 = false;
    bool virtShift2 = false;
    // Resistance targets and ramp, tenths of a per cent. The course step writes them on the
    // service thread and stores startWithResistance last, with release.
    std::atomic<std::int32_t> curResistance1{0};
    std::atomic<std::int32_t> curResistance2{0};
    std::atomic<std::int32_t> nextResistance1{0};
    std::atomic<std::int32_t> nextResistance2{0};
    std::atomic<bool> startWithResistance{false};
    std::atomic<std::int32_t> startWithResistanceDiff{20};
    std::atomic<std::int32_t> startWithResistanceFirstSeg{2};
    std::atomic<TDateTime> nextResistanceCheck{0};
    // Held by the course step (service thread) while it writes a slope and sets the ramp up,
    // and by the tick's ramp step (UI thread), so their resistance writes never interleave.
    std::mutex resistanceRampMutex;

    // ---- Clock and tick bookkeeping (the clock's and the player's tick flags are the form's)
    TDateTime lastStepTimer = 0;
    // Trainer upkeep interval of the clock, ms (read by the sensor intake too).
    std::atomic<std::int32_t> trainingRefresh{5000};
    // Last trainer upkeep; last combination of sensor samples into ride values.
    TDateTime lastTrainingValueCombination = 0;
    std::atomic<TDateTime> lastTrainingValueCombinationX{0};
    bool doWriteCrashFile = false;
    TDateTime nextCrashFileWrite = 0;
    // Auto-pause marks and check time: written by the sensor thread too.
    std::atomic<TDateTime> nextAutoPauseCheck{0};
    std::atomic<TDateTime> nextBPMERGCheck1{0};
    std::atomic<TDateTime> nextBPMERGCheck2{0};
    std::atomic<TDateTime> nextCheckRunDisplay{0};
    // Time correction of the course step: the value, then its flag with release.
    std::atomic<double> nextTimeDiff{0};
    std::atomic<bool> nextTimeDiffSet{false};
    TDateTime lastChangeWattForRamp = 0;
    bool playedAlarm = false;
    // The ride result page must be redrawn (set by the value combination).
    std::atomic<bool> doTrainingRefresh{false};
    // Pending position of the course distance line; -1 when none.
    std::atomic<float> newDistanceLineGPXPos{-1};
    bool inTimerStep = false;
    bool inTimerStepDistanceChange = false;

    // ---- Course position (shared with the course step on the service thread; the zoom index
    // and its distance are stored before doRecreateGPXZoom, with release)
    std::atomic<std::int32_t> curGpxData{-1};
    std::atomic<double> curGpxData2{-1};
    std::atomic<double> curGpxDiff{-1};
    std::atomic<double> curGpxDiff2{0};
    std::atomic<double> curGpxGradient{-1000};
    std::atomic<std::int32_t> curGPXZoomIndex{-1};
    std::atomic<double> curGpxZoomIndexDistance{0};
    std::atomic<double> curGpxKmh{-1};
    double skipDistance = 0;
    std::atomic<double> curDistance{0};
    bool inSkipSeq = false;
    bool nextSkipSeq = false;
    bool addPart1 = false;
    bool addPart2 = false;
    std::atomic<bool> skipSetCurrentGPXStep{false};
    std::atomic<bool> useOfGPXDataShowDiff{false};
    std::atomic<TDateTime> compareNextGpxSpeed{0};
    // ---- Course speed ratios: appended by the sensor intake, read and emptied by the tick,
    // both under ratioListMutex.
    std::mutex ratioListMutex;
    TDoubleList speedRatioList;
    TIntegerList wattRatioList;
    TIntegerPairList legPlaylist;
    bool newMap = false;
    std::int32_t mapZoomChanged = 0;
    bool centerBike = false;
    std::atomic<bool> doRecreateGPXZoom{false};
    std::uint32_t curDurationLineColor = 0;

    // ---- Start bookkeeping
    ui::Control* modalResultObject = nullptr;
    bool checkedProfiles = false;
    bool skipPlaylistCheck = false;
    bool trainingDevicesCheckYet = false;
    bool autoPauseForStart = false;
    // Read by the course step; autoPauseEnter is its pause request.
    std::atomic<bool> autoPause{false};
    std::atomic<bool> autoPauseEnter{false};
    bool autoPauseContinued = false;
    std::atomic<bool> autoPause1{false};
    std::atomic<bool> autoPauseEnter1{false};
    std::atomic<bool> autoPauseContinued1{false};
    std::atomic<bool> autoPause2{false};
    std::atomic<bool> autoPauseEnter2{false};
    std::atomic<bool> autoPauseContinued2{false};
    std::atomic<bool> autoPauseCheck1{false};
    std::atomic<bool> autoPauseCheck2{false};
    std::int32_t replayCountImage = 0;
    std::int32_t replayCountVideo = 0;
    std::int32_t restartCountImage = 0;
    std::int32_t restartCountVideo = 0;
    bool gpxOnlyExercise = false;
    bool distanceLineDisplay = false;
    bool playlistsDeactivated = false;
};
