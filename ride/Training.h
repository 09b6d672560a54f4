#pragma once
// A recorded ride: identity, clock, running sums, laps with their value entries,
// course parts, power stores, zone counters and the links to the sensors it
// drives and reads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/StringLists.h"
#include "model/SpeedCalculator.h"
#include "ride/PowerValues.h"
#include "ride/TrainingValues.h"

class TExercise;
class TRider;
class TRiderGrid;
class TBluetoothLETrainer;
class TBluetoothLEPower;
class TWorkoutInfo;
class TZoneRingOwner;

// The trainer commands and state a ride uses. The default link forwards to the
// ride's trainerDevice; tests and other drivers may set their own.
class TRideTrainerLink {
public:
    virtual ~TRideTrainerLink() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void reset() = 0;
    virtual void setWatt(std::int32_t wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
                         bool isForceValue, bool isForceSimMode) = 0;
    virtual void setResistance(std::int32_t percent10, bool setWritePossible, bool isForceSimMode) = 0;
    virtual void renewWatt(std::int32_t value, bool isPmlValue) = 0;
    virtual void calcLevelResistanceForWatt(std::int32_t watt) = 0;
    virtual std::int32_t currentWatt() const = 0;
    virtual void setCurrentWatt(std::int32_t value) = 0;
    virtual std::int32_t pmlWatt() const = 0;
    virtual std::int32_t currentResistance() const = 0;
    virtual bool inWattMode() const = 0;
    virtual bool useLevelResistanceERG() const = 0;
    virtual std::int32_t levelResistance() const = 0;
    virtual void setLevelResistance(std::int32_t value) = 0;
};

// What a ride reads and moves on its power sensor.
class TRidePowerLink {
public:
    virtual ~TRidePowerLink() = default;
    virtual TDateTime lastSpeedTimeExt() const = 0;
    virtual void setLastSpeedTimeExt(TDateTime value) = 0;
    virtual bool isRower() const = 0;
    virtual bool isSwim() const = 0;
};

class TLap {
public:
    // A lap starting at ride time `trainingDuration`; its value list starts its
    // distance bookkeeping at `lastDistanceCheck`.
    TLap(std::int32_t lastDistanceCheck, std::int64_t trainingDuration);
    virtual ~TLap();
    TLap(const TLap&) = delete;
    TLap& operator=(const TLap&) = delete;

    // An independent copy; `started` and the list's `lapStarted` are -1.
    std::unique_ptr<TLap> deepCopy() const;

    std::int64_t started = 0;  // ride time (ms) of the lap's start; -1 in a copy
    std::int64_t durationNetto = 0;
    std::int64_t durationBrutto = 0;
    std::int64_t bpm = 0;
    std::int64_t watt = 0;
    std::int64_t wattEnd = 0;  // planned lap: target at the end of a ramp; -1 = no ramp
    std::int64_t rpm = 0;
    std::int64_t bpmCount = 0;
    std::int64_t wattCount = 0;
    std::int64_t rpmCount = 0;
    std::int64_t balance = 0;
    std::int64_t balanceCount = 0;
    std::int64_t core = 0;
    std::int64_t coreCount = 0;
    std::int64_t coreHSI = 0;
    std::int64_t coreHSICount = 0;
    std::int64_t smo2 = 0;
    std::int64_t smo2Count = 0;
    std::int64_t climb = 0;
    std::int64_t climbCount = 0;
    std::int64_t speedDuration = 0;
    double distance = 0;
    std::int32_t distanceTarget = -1;  // metres; -1 = none
    bool wattMode = false;
    std::int32_t targetBPM = 0;
    std::int32_t targetWatt = 0;
    std::int32_t targetResistance = -99;  // -99 = none; -98 and above is a target
    std::int32_t targetWattRamp = 0;
    std::int32_t targetWattAverage = 0;
    std::int32_t targetRPM = 0;
    std::int32_t lapBPM = 0;
    std::int32_t lapWatt = 0;
    std::int32_t lapRPM = 0;
    std::int32_t lapBalance = 0;
    std::int32_t lapCore = 0;
    std::int32_t lapCoreHSI = 0;
    std::int32_t lapSmo2 = 0;
    std::int32_t lapClimb = 0;
    std::unique_ptr<TTrainingValueList> trainingValueList;
};

class TLapList : public core::ObjectList<TLap> {
public:
    TLapList() : core::ObjectList<TLap>(true) {}
};

class TTraining {
public:
    // The live ride. `exercise` and `rider` may be null.
    TTraining(const std::string& priderID, const std::string& priderName, const std::string& pbpmDeviceID,
              const std::string& pwattDeviceID, const std::string& prpmDeviceID,
              const std::string& ptrainerDeviceID, const std::string& exerciseName, std::int32_t pmaxBPM,
              std::int32_t pftp, std::int32_t pweight, std::int32_t pheight, const TExercise* pexercise,
              bool pcanUseERGMode, const TRider* rider);
    // An empty ride bound to a file name, to be filled by a reader.
    explicit TTraining(const std::string& pfilename);
    // The planned ride: the workout as if ridden exactly as planned, one lap per
    // leg ridden. `rider` may be null. Never started; no current lap.
    TTraining(const std::string& priderID, const std::string& priderName, std::int32_t pftp,
              std::int32_t pftp5s, std::int32_t pftp1m, std::int32_t pmaxBPM, TExercise& pexercise,
              const TRider* rider);
    virtual ~TTraining();
    TTraining(const TTraining&) = delete;
    TTraining& operator=(const TTraining&) = delete;

    // isBike from sportType.
    void setIsBike();
    // Records a ridden stretch of the workout (seconds).
    void addExerciseDoneSeconds(double startValue, double endValue);
    // An independent copy for evaluations; the caller owns it.
    std::unique_ptr<TTraining> deepCopy() const;

    // Guard of the sums, counts, laps and lists that the service thread and the
    // UI thread share; hold it around every access to them, and take it before
    // the lock of a lap's value list.
    std::unique_lock<std::recursive_mutex> lock() const {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }
    // The device links, read and replaced under the guard.
    std::shared_ptr<TBluetoothLETrainer> getTrainerDevice() const;
    void setTrainerDevice(std::shared_ptr<TBluetoothLETrainer> device);
    std::shared_ptr<TBluetoothLEPower> getPowerDevice() const;
    void setPowerDevice(std::shared_ptr<TBluetoothLEPower> device);

    // The trainer and power sensor as the ride drives them: the link set here,
    // else one over trainerDevice / powerDevice; null without a device.
    std::shared_ptr<TRideTrainerLink> getTrainerLink() const;
    std::shared_ptr<TRidePowerLink> getPowerLink() const;

    // Run control.
    bool prestart(bool containsGPX);
    void start(TDateTime startedAt, bool fromCrash);
    void tick();
    void pause(std::unique_ptr<TWorkoutInfo> workoutInfo);
    void resume(std::unique_ptr<TWorkoutInfo> workoutInfo, bool fromCrash);
    bool lap(bool force, std::unique_ptr<TWorkoutInfo> workoutInfo);
    void stop(std::unique_ptr<TWorkoutInfo> workoutInfo);
    // Merges the current lap's samples, then ticks unless forced; false on an error.
    bool combineValues(bool force, std::int32_t sender);

    // Ride file
    // Writes the ride file `pfilename` (".pdzt") and, with `withTCX`, its TCX and
    // FIT exports; true when the FIT export was written. A failed ride-file write
    // is raised with `withTCX`, else logged and answered with false; either way
    // the crash journal is kept and the ride does not count as stored.
    bool save(const std::string& pfilename, const TFormatSettings& pmyFormatSettings, bool withTCX,
              bool hasGarmin, std::int32_t majorVersion, std::int32_t minorVersion,
              std::int32_t riderFitProductId, const std::string& appPath, const std::string& programData,
              const std::string& externalDevice1, const std::string& externalDevice2);
    // Reads the ride file named by `filename`, whole or only its header. The
    // result is an error text, empty when read or when the file holds no single
    // ride (the ride is then unchanged). A value that does not convert raises.
    std::string read(const TFormatSettings& pmyFormatSettings, bool headerOnly, const std::string& appPath,
                     const std::string& appPathRef, const std::string& externalDevice1,
                     const std::string& externalDevice2);

    // Sample intake (sensor thread). The caller owns the result.
    std::unique_ptr<TTrainingResult> addBPM(TDateTime date, std::int32_t bpmValue);
    std::unique_ptr<TTrainingResult> addRPM(TDateTime date, std::int32_t rpmValue);
    std::unique_ptr<TTrainingResult> addWatt(TDateTime date, std::int32_t wattValue,
                                             std::int32_t balanceValue);
    std::unique_ptr<TTrainingResult> addCore(TDateTime date, std::int32_t coreValue,
                                             std::int32_t coreHSIValue);
    std::unique_ptr<TTrainingResult> addSmo2(TDateTime date, std::int32_t smo2Value);
    std::unique_ptr<TTrainingResult> addRun(TDateTime date, std::int32_t speedValue, std::int32_t climbValue,
                                            double distance);
    // The ride keeps the sample (it becomes lastSpeed) unless paused.
    void addSpeed(TDateTime date, std::unique_ptr<TMySpeed> speed, bool withMillis, bool addedYet);
    void addDistanceFromLastSpeed(TDateTime date);

    // Targets and trainer correction.
    void setTargets(std::int32_t targetBPM, std::int32_t targetWatt, std::int32_t targetWattEnd,
                    std::int32_t targetResistance, std::int32_t targetRPM, std::int32_t durationPlanned,
                    std::int32_t distanceTarget, bool wattMode, bool wontSentWatt,
                    std::unique_ptr<TWorkoutInfo> workoutInfo);
    // Records a leg's targets in `list` (takes the list's lock).
    static void addTargets(TTrainingValueList& list, std::int32_t milliseconds, std::int32_t bpm,
                           std::int32_t watt, std::int32_t wattEnd, std::int32_t rpm, std::int32_t climb,
                           std::int32_t durationPlanned, std::int32_t distanceTarget);
    // The first target entry of `list`, or null.
    static TTrainingValue* getTargetEntry(const TTrainingValueList& list);
    bool renewWatt();

    // Zones
    // Creates and fills both zone lists with the workout's planned seconds;
    // nothing without a workout. `rider` may be null.
    void createTargetLevelLists(const TExercise* pexercise, const TRider* rider);
    // Planned seconds again after the workout was edited.
    void updateTargetLevelLists(const TExercise* pexercise);
    // Ridden seconds from the value entries.
    void fillActualSeconds();
    // Zone rings over `owner` up to `maxRatio` percent of the reference: the
    // standard tables (class operations) or the ride's own lists. `diameter` and
    // `startAngle` are not used: the owner's size and angles are.
    static void getStandardMaxBPMBitmap(float maxRatio, double diameter, float startAngle, TZoneRingOwner& owner,
                                        bool runDisplay);
    static void getStandardMaxWattBitmap(float maxRatio, double diameter, float startAngle, TZoneRingOwner& owner,
                                         bool runDisplay);
    void getMaxBPMBitmap(float maxRatio, double diameter, float startAngle, TZoneRingOwner& owner,
                         bool runDisplay);
    void getMaxWattBitmap(float maxRatio, double diameter, float startAngle, TZoneRingOwner& owner,
                          bool runDisplay);

    // Hooks to subsystems outside the ride; empty ones do nothing.
    // Merge of a lap's samples: list, force, course parts, format settings, sender.
    std::function<void(TTrainingValueList&, bool, TTrainingGPXValueListList*, const TFormatSettings&,
                       std::int32_t)>
        lapMerge;
    // Crash journal append (close = the ride ends).
    std::function<void(TTraining&, const TWorkoutInfo*, bool)> crashJournalAppend;
    std::shared_ptr<TRideTrainerLink> trainerLink;
    std::shared_ptr<TRidePowerLink> powerLink;

    std::int64_t durationNetto = 0;
    std::int64_t durationBrutto = 0;
    std::int64_t speedDuration = 0;
    std::int64_t bpm = 0;
    std::int64_t watt = 0;
    std::int64_t rpm = 0;
    std::int64_t bpmCount = 0;
    std::int64_t wattCount = 0;
    std::int64_t rpmCount = 0;
    std::int64_t balance = 0;
    std::int64_t balanceCount = 0;
    std::int64_t core = 0;
    std::int64_t coreCount = 0;
    std::int64_t coreHsi = 0;
    std::int64_t coreHsiCount = 0;
    std::int64_t smo2 = 0;
    std::int64_t smo2Count = 0;
    std::int64_t climb = 0;
    std::int64_t climbCount = 0;
    std::int32_t maxBPM = 0;
    std::int32_t ftp = 0;
    std::int32_t weight = 0;  // 0.1 kg
    std::int32_t height = 0;  // cm
    std::int32_t wattBeforePause = 0;
    std::int32_t resistanceBeforePause = 0;
    std::int32_t currentWatt = 0;
    std::int32_t gpxRatio = 0;
    std::int32_t wattRatio = 0;
    // Best mean powers; -1 = not yet computed.
    std::int32_t max5SecondsWatt = 0;
    std::int32_t max1MinWatt = 0;
    std::int32_t max5MinWatt = 0;
    std::int32_t max10MinWatt = 0;
    std::int32_t max20MinWatt = 0;
    std::int64_t uploadedToPlatform = 0;
    std::int32_t max10SecondsWatt = 0;
    std::int32_t max20SecondsWatt = 0;
    std::int32_t max30SecondsWatt = 0;
    std::int32_t max2MinWatt = 0;
    std::int32_t max3MinWatt = 0;
    std::int32_t max4MinWatt = 0;
    std::int32_t max8MinWatt = 0;
    std::int32_t max60MinWatt = 0;
    std::int32_t max90MinWatt = 0;
    double distance = 0;
    double distanceInSeq = 0;
    std::unique_ptr<TDoubleList> exerciseDoneList;  // pairs of workout seconds (start, end)
    std::unique_ptr<TDoubleList> distanceToAdd;
    std::string sportType;
    bool isBike = false;
    bool isRun = false;
    bool forceSimMode = false;
    bool isCrashed = false;
    bool containsGPXParts = false;
    bool isWattRatioInPercent = false;
    std::unique_ptr<TLapList> lapList;
    std::int32_t xtimesLower15 = 0;
    TDateTime lastTick = 0;
    TDateTime started = 0;
    TDateTime ended = 0;
    TDateTime nextWattCheck = 0;
    TDateTime nextMaxWattCheck = 0;
    std::int32_t crashFileLastStoredLap = 0;
    std::int32_t crashFileLastStoredValue = 0;
    std::int32_t crashFileLastStoredGPXList = 0;
    std::int32_t crashFileLastStoredGPXEntry = 0;
    std::string crashFilename;
    std::string exerciseOriginalFilename;
    TLap* currentLap = nullptr;  // an element of lapList
    std::string filename;
    std::string exerciseFilename;
    std::string riderID;
    std::string bpmDeviceID;
    std::string wattDeviceID;
    std::string rpmDeviceID;
    std::string trainerDeviceID;
    std::string exercise;
    std::string riderName;
    std::string exerciseCode;
    std::string exerciseOriginalCode;
    std::atomic<bool> isStarted{false};
    std::atomic<bool> isPause{false};
    std::atomic<bool> isStopped{false};
    std::atomic<bool> isStored{false};
    std::atomic<bool> inCumulate{false};
    bool dynamicGPXIncluded = false;
    std::atomic<bool> inMaxWattCheck{false};
    TRiderGrid* riderGrid = nullptr;  // not owned
    std::int32_t storeAthleteResultID = 0;
    std::int32_t storeAthleteResultTime = 0;
    std::unique_ptr<TTrainingGPXValueListList> gpxValueListList;
    TFormatSettings myFormatSettings;
    std::atomic<bool> finishedGPX{false};
    std::string leaderboard;
    std::string sendResultTo;
    std::int32_t minGPXRatio = 0;
    std::int32_t maxGPXRatio = 0;
    std::shared_ptr<TBluetoothLETrainer> trainerDevice;
    std::shared_ptr<TBluetoothLEPower> powerDevice;
    std::unique_ptr<TMySpeed> lastSpeed;
    bool canUseERGMode = false;
    std::unique_ptr<TPowerValueList> powerValueList;     // the 3.5-s window
    std::unique_ptr<TPowerValueList> powerAllValueList;  // every sample, with pause marks
    std::unique_ptr<TLevelCounterList> targetBPMLevelCounterList;
    std::unique_ptr<TLevelCounterList> targetWattLevelCounterList;

private:
    void cumulateDistance(TDateTime date, bool withLastSpeed);
    void writeSpeedCell(int row, double dist, std::int64_t speedDur, std::int64_t netto,
                        const TRidePowerLink* power);
    void appendToCrashJournal(const TWorkoutInfo* workoutInfo, bool close);
    std::int32_t rideTimeOf(TDateTime date) const;

    // Every field zero, false, empty or null (the start of a deep copy).
    TTraining() = default;

    mutable std::recursive_mutex mutex_;
};
