#pragma once
// A recorded ride: identity, clock, running sums, laps with their value entries,
// course parts, power stores, zone counters and the links to the sensors it
// drives and reads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/StringLists.h"
#include "model/SpeedCalculator.h"
#include "ride/PowerValues.h"
#include "ride/TrainingValues.h"

class TBestPowerWindows;
class TExercise;
class TRider;
class TRiderGrid;
class TBluetoothLETrainer;
class TBluetoothLEPower;
class TDeviceList;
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
    // Manual changes; by default as the trainer makes them, through the commands above.
    virtual void addWatt(std::int32_t wattValue, bool forceSIMMode, bool recalcLevelResistance);
    virtual void addResistance(std::int32_t addValue, bool forceSIMMode);
    // The trainer has finished its set-up; by default it has.
    virtual bool finishedInitialisation() const { return true; }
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

    // Statistics and extremes of the lap. While the ride runs, hold the ride's
    // lock around them; each takes the lock of the lap's value list.
    // Highest and lowest value of the entries outside pauses and targets; -1
    // without samples of that kind.
    std::int32_t getMaxWatt() const;
    std::int32_t getMaxBPM() const;
    std::int32_t getMaxRPM() const;
    std::int32_t getMaxCore() const;
    std::int32_t getMinCore() const;
    std::int32_t getMaxCoreHSI() const;
    std::int32_t getMinCoreHSI() const;
    std::int32_t getMaxSmo2() const;
    std::int32_t getMinSmo2() const;
    std::int32_t getMaxClimb() const;
    std::int32_t getMinClimb() const;
    // Highest speed of an entry, m/s; 0 without distances.
    double getMaxSpeed() const;
    // Normalized power of the lap's entries (a whole number); 0 without power.
    double calcNP() const;
    // Energy in kcal from the lap's average power and net duration.
    std::int32_t getKCAL() const;
    // The net duration (ms) cut back to the moment the distance target was reached.
    std::int32_t recalcDurationForDistanceTarget() const;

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

// A save that left files of the ride unwritten: each one is named, with the
// first failure's reason; `rideFileWritten` tells whether the ride file itself
// was written (only its exports are missing then).
class ERideFilesNotWritten : public std::runtime_error {
public:
    ERideFilesNotWritten(std::vector<std::string> pfiles, bool prideFileWritten, const std::string& reason);
    std::vector<std::string> files;
    bool rideFileWritten = false;
    std::string reason;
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

    // Statistics and extremes. Each takes the ride's lock, then the lap lists' locks.
    // Highest and lowest values over all laps; the argument selects target
    // entries or measured ones, and the laps' targets stand in where nothing
    // was measured.
    std::int32_t getMaxWatt(bool isTarget) const;
    std::int32_t getMinWatt(bool isTarget) const;
    std::int32_t getMaxBPM(bool isTarget) const;
    std::int32_t getMaxRPM(bool isTarget) const;
    std::int32_t getMaxCore() const;
    std::int32_t getMinCore() const;
    std::int32_t getMaxCoreHSI() const;
    std::int32_t getMinCoreHSI() const;
    std::int32_t getMaxSmo2() const;
    std::int32_t getMinSmo2() const;
    std::int32_t getMaxClimb() const;
    std::int32_t getMinClimb() const;
    double getMaxSpeed() const;
    // Best average power over `millis` ms; -1 before the ride started.
    std::int32_t getMaxWattMin(std::int32_t millis) const;
    // Best mean powers; stored in their field once the ride is stopped or stored.
    std::int32_t get5SecondMax();
    std::int32_t get10SecondMax();
    std::int32_t get20SecondMax();
    std::int32_t get30SecondMax();
    std::int32_t get1MinMax();
    std::int32_t get2MinMax();
    std::int32_t get3MinMax();
    std::int32_t get4MinMax();
    std::int32_t get5MinMax();
    std::int32_t get8MinMax();
    std::int32_t get10MinMax();
    std::int32_t get20MinMax();
    std::int32_t get60MinMax();
    std::int32_t get90MinMax();
    // Stores the best powers that belong to the workout code; with
    // checkPowerList only when the best-power store holds samples.
    void setMaxValues(bool checkPowerList);
    // Stores every best power still below 0, when the best-power store holds
    // samples: a ride read back from its file shows the values it had.
    void setAllMaxValues();
    // Normalized power (a whole number); 0 without power.
    double calcNP() const;
    // Training stress score of the ride at normalized power `NP`; 0 without FTP.
    std::int32_t calcTSS(double NP) const;
    // Energy of the ride in kcal.
    std::int32_t getKCAL() const;

    // Value texts, empty for a value of 0 or less. Power and heart rate carry
    // their share of FTP or maximum heart rate ("250-125٪") when those are set.
    std::string getBPMDisplay(std::int32_t bpmValue) const;
    std::string getWattDisplay(std::int32_t wattValue) const;
    // The share of FTP alone.
    std::string getWattDisplayX(std::int32_t wattValue) const;
    std::string getRPMDisplay(std::int32_t rpmValue) const;
    // Core temperature (0.01 °C) and heat-strain index (0.1): 3712 and 25 give "37.1°C/2.5".
    std::string getCoreDisplay(std::int32_t coreValue, std::int32_t coreHSIValue,
                               const TFormatSettings& formatSettings) const;
    // As getCoreDisplay, "37.1/2.5".
    std::string getCoreDisplayShort(std::int32_t coreValue, std::int32_t coreHSIValue,
                                    const TFormatSettings& formatSettings) const;
    // Muscle oxygen: 6543 gives "65.4%".
    std::string getSmo2Display(std::int32_t smo2Value, const TFormatSettings& formatSettings) const;
    // Grade: 250 gives "2.5".
    std::string getClimbDisplay(std::int32_t climbValue, const TFormatSettings& formatSettings) const;
    // Left/right balance: 104 gives "52:48".
    std::string getBalanceDisplay(std::int32_t balanceValue) const;
    // Two CSV cells: the value and a spreadsheet formula of its share of the cell
    // that holds the maximum heart rate or FTP ("200,=(C7/B1)*100"); without a
    // reference the second cell is empty, and a value of 0 or less gives two
    // empty cells (",").
    std::string getBPMDisplayCSV(std::int32_t bpmValue, std::int32_t lineNr, const std::string& col,
                                 const std::string& bpmCell) const;
    std::string getWattDisplayCSV(std::int32_t wattValue, std::int32_t lineNr, const std::string& col,
                                  const std::string& ftpCell) const;

    // Axis scalings of the ride's graphs, from its value entries: lowest and
    // highest axis value, grid step and number of grid steps. The caller owns
    // the list.
    std::unique_ptr<TIntegerList> getMinMaxBPM() const;
    std::unique_ptr<TIntegerList> getMinMaxWatt() const;
    std::unique_ptr<TIntegerList> getMinMaxRPM() const;
    std::unique_ptr<TIntegerList> getMinMaxBalance() const;
    std::unique_ptr<TIntegerList> getMinMaxCore() const;
    // Null when the ride has no heat-strain value.
    std::unique_ptr<TIntegerList> getMinMaxCoreHSI() const;
    std::unique_ptr<TIntegerList> getMinMaxSmo2() const;
    std::unique_ptr<TIntegerList> getMinMaxClimb() const;
    // Start and end, the net and gross duration, and a mark of the ride's state.
    std::string getDateInfo(const TFormatSettings& formatSettings) const;
    // The ride's devices named by their descriptions in `deviceList`; empty
    // without a list or devices.
    std::string getDeviceInfo(const TDeviceList* deviceList) const;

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
    // is raised with `withTCX` (ERideFilesNotWritten naming the ride file and its
    // exports), else logged and answered with false; either way the crash journal
    // is kept and the ride does not count as stored. Exports that fail raise
    // ERideFilesNotWritten naming each of them; the ride file stays, and the
    // journal keeps the ride with a mark of the written ride file until the
    // exports are done (storedRideOfCrashFile).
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

    // TCX and course-part exports.
    // The TCX step of the save: when the ride has data, writes the TCX file
    // beside the ride file `filename` and then the FIT file (and the hand-over
    // FIT file when `hasGarmin` and the rider has no product id of his own);
    // true when the FIT export was written. A ride without data writes
    // nothing, logs why and answers false. Write errors are passed on.
    bool writeTcxFile(const std::string& pfilename, const TFormatSettings& formatSettings, bool hasGarmin,
                      std::int32_t majorVersion, std::int32_t minorVersion, std::int32_t riderFitProductId);
    // The exports writeTcxFile writes beside the ride file `pfilename` for this
    // ride: none without data, else the TCX, the FIT and the hand-over FIT when asked.
    std::vector<std::string> exportFilenames(const std::string& pfilename, bool hasGarmin,
                                             std::int32_t riderFitProductId);
    // Writes the TCX document to `tcxFilename` (the pause clean-up changes the
    // ride's laps); the result is the route switch: true when the course
    // positions were left out.
    bool writeTcxDocument(const std::string& tcxFilename, const TFormatSettings& formatSettings,
                          std::int32_t majorVersion, std::int32_t minorVersion);
    // The altitude text handed to the FIT export: the first course point's
    // altitude, "0" without one or when the route is ignored.
    std::string getTcxAltitudeText(bool ignoreRoute, const TFormatSettings& formatSettings) const;
    // Writes a changed copy of a TCX file written by the export and returns its
    // name: `destination` 4 drops time-only trackpoints of resting laps
    // ("_tp.tcx"), any other value fills gaps of 2 s or more ("_td.tcx"; the
    // input name when nothing needed filling, empty when writing failed).
    static std::string reworkTcxFile(const std::string& tcxFilename, const std::string& newfilename,
                                     const TFormatSettings& formatSettings, std::int32_t destination);
    // Logs speed statistics of the trackpoints of a TCX file.
    static void readTCXFile(const std::string& tcxFilename, const TFormatSettings& formatSettings);
    // Fits the course heights and opens a new course part (when the ride
    // records course parts), then notes it in the crash journal.
    void addNewPart(double minlat, double maxlat, double minlon, double maxlon, std::int32_t pgpxRatio,
                    double offset, const TGPXList* gpxList, TGPXRawList* gpxRawList,
                    std::int64_t firstTimeInMillis, TDateTime startTime, bool addInitial,
                    const TFormatSettings& formatSettings);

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
    // Runs `use` on the shared standard power (bpm false) or heart-rate zone list under its
    // lock, creating it on first use for the given display.
    static void withStandardZones(bool bpm, bool runDisplay, const std::function<void(const TLevelCounterList&)>& use);

    // Merge, journal and manual target changes.
    // Manual watt change: limited so that currentWatt stays 0 or more.
    void changeWatt(std::int32_t addWatt, bool setNextWattCheck, bool recalcLevelResistance);
    // Sends a watt to the trainer without changing currentWatt.
    void setWatt(std::int32_t newWatt);
    void changeResistance(std::int32_t addResistance);
    std::int32_t getCurrentWattExt() const;
    std::int32_t getCurrentWattDiff() const;
    std::int32_t getCurrentWattDiffRatio() const;
    void changeGpxRatio(std::int32_t addGpxRatio);
    void changeWattRatio(std::int32_t addWattRatio, bool myWattRatioInPercent);
    // True once per ride after seven checks in a row well above a low target.
    bool checkTargetCurrentDiffInWattForWrongGear();
    std::int32_t getDiffInPercent();

    // Crash journal. Appends from the service and UI threads are serialised;
    // the stored counters advance only when a write succeeded.
    bool initCrashFile(bool doCrashFileStoring, bool simpleExercise, const std::string& path,
                       std::int32_t useOfGPXData, std::unique_ptr<TWorkoutInfo> workoutInfo,
                       const std::string& appPath, const std::string& programData,
                       const std::string& externalDevice1, const std::string& externalDevice2);
    void appendToCrashFile(const TWorkoutInfo* workoutInfo);
    void wardInCrashFile(double seconds, std::int32_t useOfGPXData,
                         std::unique_ptr<TWorkoutInfo> workoutInfo);
    void addGPXDistanceToCrashFile(double dist);
    void writeFirstTimeInMillisToCrashFile(TDateTime startTime, std::int64_t firstTimeInMillis);
    void addEmptyLineCrashFile();
    void stopCrashFile();
    // Marks in the journal that the ride file `rideFilename` was written while
    // its exports were not: "F|" + the path.
    void markStoredInCrashFile(const std::string& rideFilename);
    // The ride file of the last mark of a journal's lines; empty without one.
    static std::string storedRideOfCrashFile(const std::vector<std::string>& lines);
    // Deletes the journal (only inside the program's folders) and forgets its name.
    void deleteCrashFile();
    // Told once per ride, on the thread that writes, when the journal can no longer
    // be written (recreating a removed journal failed, or a write failed): the
    // journal's path and the problem.
    std::function<void(const std::string& journal, const std::string& problem)> onCrashFileLost;
    // crashFilename, read under the journal's guard.
    std::string getCrashFilename() const;
    // Rebuilds this fresh ride from the journal's lines; the ride keeps the
    // journal found at `crashFilePath` (the path stored in line 1 is not used).
    // Returns the course rider number of the start line; errors are logged
    // with the step and raised.
    std::int32_t initTrainingFromCrashFile(const std::vector<std::string>& list,
                                           const TFormatSettings& myFormatSettings, TWorkoutInfo& workoutInfo,
                                           TIntegerList& firstTimeMilliList,
                                           std::vector<std::string>& startTimeList,
                                           TTrainingGPXValueListList& gpxList, std::string& lastGpxInfo,
                                           std::int32_t riderNr, const std::string& crashFilePath);

    // FIT activity export.
    // Writes the ride as a FIT activity file beside `filename` (the ride file or
    // its TCX file); true once written. Failures raise. Removes lone entries
    // from the laps' pauses.
    bool writeFitFile(const std::string& filename, bool isGarmin, bool ignoreRoute, std::int32_t majorVersion,
                      std::int32_t minorVersion, std::int32_t riderFitProductId, const std::string& gpxEle);
    // The FIT path for `filename`: a trailing ".pdzt" or ".tcx" (any case)
    // replaced by ".fit" ("_garmin.fit" for the hand-over file); any other
    // name gets it appended.
    static std::string getFitFilename(const std::string& filename, bool isGarmin);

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
    // Best-power windows kept between the extremes' calls while the ride runs (under the ride's lock).
    mutable std::unique_ptr<TBestPowerWindows> bestPowerWindows;
    double distance = 0;
    // Distance within the current course part; the course step reads it on the service thread.
    std::atomic<double> distanceInSeq{0};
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
    std::atomic<TDateTime> nextMaxWattCheck{0};  // the intake reads it on the service thread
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
    std::int32_t rideTimeOf(TDateTime date) const;
    // Appends the text to the journal in one write; false (logged) on failure.
    bool appendCrashText(const std::string& text);
    // A journal removed with its folder during the ride is written anew from its
    // header, and the next append writes the whole ride again; false when that
    // failed. The caller holds crashFileMutex_.
    bool recreateCrashFile();
    // Tells onCrashFileLost once. The caller holds crashFileMutex_.
    void crashFileLost(const std::string& problem);

    // Every field zero, false, empty or null (the start of a deep copy).
    TTraining() = default;

    mutable std::recursive_mutex mutex_;
    // Guards crashFilename, the journal's counters and its writes; taken after mutex_.
    mutable std::mutex crashFileMutex_;
    // The entry before the journal's next stored index, to notice targets put
    // in front of it; not dereferenced.
    const TTrainingValue* crashFileAnchor_ = nullptr;
    // The last lap whose "L" line the journal holds; -1 before the first.
    std::int32_t crashFileMarkedLap_ = -1;
    // The gross durations when the open pause began (-1: no pause open, or begun before a
    // rebuild from the journal), and the lap that pause began in.
    std::int64_t pauseStartBrutto_ = -1;
    std::int64_t pauseStartLapBrutto_ = -1;
    const TLap* pauseStartLap_ = nullptr;
    TDateTime pauseStartedAt_ = 0;
    // The journal's first three lines, to write it anew.
    std::vector<std::string> crashFileHeader_;
    bool crashFileLostTold_ = false;
};
