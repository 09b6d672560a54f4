#pragma once
// Value entries of a lap, recorded course points and parts, the result of a
// sample intake, and the zone counters of a ride.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"

class TGPXList;
class TGPXRawList;
class TRider;
class TTrainingValue;

// One entry of a lap: a raw sample, a merged entry, a target entry or a pause marker.
class TTrainingValue {
public:
    TTrainingValue() = default;
    virtual ~TTrainingValue() = default;
    TTrainingValue(const TTrainingValue&) = delete;
    TTrainingValue& operator=(const TTrainingValue&) = delete;

    // The mark a pause leaves where it begins ("PauseStart", 1 ms after it began) or ends
    // ("PauseEnd"): no values of its own.
    bool isPauseMarker() const {
        return (reason == "PauseStart" || reason == "PauseEnd") && !isTarget && bpm < 0 && rpm < 0 && watt < 0 &&
               balance < 0 && core < 0 && coreHsi < 0 && smo2 < 0 && climb < 0 && distance < 0;
    }

    // A target entry of a leg; a distance target of 0 or less is none.
    static std::unique_ptr<TTrainingValue> newTarget(std::int32_t milliseconds, std::int32_t bpm,
                                                     std::int32_t watt, std::int32_t wattEnd, std::int32_t rpm,
                                                     std::int32_t climb, std::int32_t durationPlanned,
                                                     std::int32_t distanceTarget);

    // -1 = not present; on runs `watt` holds the speed value; `wattEnd` is for target entries.
    std::int32_t bpm = -1;
    std::int32_t rpm = -1;
    std::int32_t watt = -1;
    std::int32_t wattEnd = -1;
    std::int32_t core = -1;
    std::int32_t coreHsi = -1;
    std::int32_t smo2 = -1;
    std::int32_t balance = -1;
    std::int32_t climb = -1;
    // Sums and counts of the merge.
    std::int32_t bpmSum = 0;
    std::int32_t bpmCount = 0;
    std::int32_t rpmSum = 0;
    std::int32_t rpmCount = 0;
    std::int32_t wattCount = 0;
    std::int32_t wattSum = 0;
    std::int32_t balanceSum = 0;
    std::int32_t balanceCount = 0;
    std::int32_t coreSum = 0;
    std::int32_t coreCount = 0;
    std::int32_t coreHsiSum = 0;
    std::int32_t coreHsiCount = 0;
    std::int32_t smo2Sum = 0;
    std::int32_t smo2Count = 0;
    std::int32_t climbSum = 0;
    std::int32_t climbCount = 0;
    // Metres; -1 = not present; on a target entry the leg's distance target.
    double distance = -1.0;
    bool isPause = false;
    bool isTarget = false;
    bool toDisplay = false;
    bool rawValue = false;
    // Ride time of the entry's start and end (0 until merged).
    std::int32_t milliseconds = 0;
    std::int32_t millisecondsEnd = 0;
    // Seconds of the leg (target entries); -1 = not set.
    std::int32_t durationPlanned = -1;
    std::string reason;
};

// One recorded course point.
class TTrainingGPXValue {
public:
    TTrainingGPXValue() = default;
    virtual ~TTrainingGPXValue() = default;

    std::string lat;
    std::string lon;
    std::string eleStr;
    std::int32_t cadence = 0;
    std::int32_t heartrate = 0;
    std::int32_t power = 0;
    std::int32_t balance = 0;
    std::int32_t core = 0;
    std::int32_t coreHsi = 0;
    std::int32_t smo2 = 0;
    double distance = 0;  // metres from the previous point
    double ele = 0;
    TDateTime time = 0;
};

// One recorded course part; owns its points, not the workout's raw course.
class TTrainingGPXValueList : public core::ObjectList<TTrainingGPXValue> {
public:
    explicit TTrainingGPXValueList(bool ownsObjects = true)
        : core::ObjectList<TTrainingGPXValue>(ownsObjects) {}
    ~TTrainingGPXValueList() override;

    double maxlat = 0;
    double maxlon = 0;
    double minlat = 0;
    double minlon = 0;
    TDateTime startTime = 0;
    TDateTime lastTime = 0;
    std::int32_t firstPos = 0;
    std::int32_t curPos = 0;
    std::int32_t doneMillis = 0;
    std::int32_t lastWatt = 0;
    std::int32_t lastBPM = 0;
    std::int32_t lastRPM = 0;
    std::int32_t lastBalance = 0;
    std::int32_t lastCore = 0;
    std::int32_t lastCoreHsi = 0;
    std::int32_t lastSmo2 = 0;
    double doneMeters = 0;
    double dist = 0;
    double doneAsc = 0;
    double doneDsc = 0;
    double lastHeight = 0;
    bool updateAscDsc = false;
    TGPXRawList* gpxRawList = nullptr;  // the workout's course, not owned

    // Records the course points that a finished combined entry, covering
    // `newMillis` ms, passed on this part. Errors are logged and raised again.
    void addValues(const TTrainingValue& trainingValue, std::int32_t newMillis,
                   const TFormatSettings& myFormatSettings);
    // Restores the recorder state from a journal "H" line; returns its running flag.
    bool setValuesFromString(const std::string& lastGpxInfo, const TFormatSettings& myFormatSettings);
    // The journal "H" line of the recorder state, with the parts' running flag.
    std::string getValuesString(bool running, const TFormatSettings& myFormatSettings) const;

    // Course-part GPX export.
    // Writes the part as a GPX 1.1 track named `pname` into `pfilename`
    // (through a temporary file); errors are passed on.
    void save(const std::string& pname, const std::string& pfilename,
              const TFormatSettings& formatSettings) const;
};

// The course parts of a ride.
class TTrainingGPXValueListList : public core::ObjectList<TTrainingGPXValueList> {
public:
    TTrainingGPXValueListList(std::string pname, bool ownsObjects);


    // Course-part GPX export.
    // Fits the raw course heights to the smoothed course (also when no part is
    // opened), then opens a new part at the course offset unless the ratio is
    // not 100. TTraining::addNewPart calls it under the ride's lock.
    void addNewPartX(double minlat, double maxlat, double minlon, double maxlon, std::int32_t gpxRatio,
                     double offset, const TGPXList* gpxList, TGPXRawList* gpxRawList,
                     std::int64_t pfirstTimeInMillis, TDateTime startTime, bool addInitial,
                     const TFormatSettings& formatSettings);
    // Drops the parts without points and writes one GPX file per remaining part
    // beside the ride file `pfilename`; errors are passed on. The merge adds
    // points on the service thread: hold the ride's lock() around the call.
    void save(const std::string& pfilename, const TFormatSettings& formatSettings);

    bool running = false;
    std::int64_t firstTimeInMillis = 0;  // ride time at which the current part began
    std::string name;
};

// The value entries of one lap with the merge's bookkeeping. The sample intake
// (service thread) and the readers (UI thread) hold `lock()` around every access
// to the entries.
class TTrainingValueList : public core::ObjectList<TTrainingValue> {
public:
    TTrainingValueList(std::int32_t pmillisecondsDistanceStart, bool ownsObjects);
    ~TTrainingValueList() override;

    std::unique_lock<std::recursive_mutex> lock() const {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }

    // Before an export: removes missing entries, and a lone entry between two
    // pause entries (it belongs to the pause). Errors are logged; the export goes on.
    void cleanUpPauses();

    // Interval of the merge in ms: samples further apart than this from the
    // first of a group start the next group.
    static inline std::atomic<std::int32_t> combineBecauseOfTimeRatio{3000};

    // Merges the raw samples from nextToCombineIndex on into combined entries
    // and records their course points on the last part of `gpxValueListList`
    // (may be null). Unless `force`, the last group stays provisional. Holds the
    // list's lock throughout; an error ends its stage only and is logged with
    // `sender`.
    void combineValues(bool force, TTrainingGPXValueListList* gpxValueListList,
                       const TFormatSettings& myFormatSettings, std::int32_t sender);

    // Raw samples, appended at the end.
    void addBPMValue(std::int32_t milliseconds, std::int32_t bpm, bool isPause);
    void addRPMValue(std::int32_t milliseconds, std::int32_t rpm, bool isPause);
    void addWattValue(std::int32_t milliseconds, std::int32_t watt, std::int32_t balance, bool isPause);
    void addRunValue(std::int32_t milliseconds, std::int32_t speed, std::int32_t climb, double distance,
                     bool isPause);
    void addCoreValue(std::int32_t milliseconds, std::int32_t core, std::int32_t coreHSI, bool isPause);
    void addSmo2Value(std::int32_t milliseconds, std::int32_t smo2, bool isPause);
    void addDistanceValue(std::int32_t milliseconds, double distance, bool isPause);
    // A finished, displayable entry (the crash journal's replay).
    void addValues(std::int32_t milliseconds, std::int32_t millisecondsEnd, std::int32_t watt,
                   std::int32_t bpm, std::int32_t rpm, std::int32_t balance, std::int32_t core,
                   std::int32_t coreHSI, std::int32_t smo2, std::int32_t climb, double distance, bool isPause,
                   const std::string& reason);
    // Pause markers; the end marker also restarts the distance window at `milliseconds`.
    void addPauseStart(std::int32_t milliseconds);
    void addPauseEnd(std::int32_t milliseconds);

    // Sets what the merge calls, once, after its first error: send the logs
    // with the given add-on text. Setting a handler arms it again; none = nothing.
    static void setSendLogsHandler(std::function<void(const std::string& addOn)> handler);

    std::int32_t nextToCombineIndex = 0;
    std::int32_t millisecondsDistanceStart = 0;
    std::int32_t millisecondsDistanceEnd = 0;
    std::atomic<bool> inCombine{false};
    std::unique_ptr<TTrainingGPXValueList> gpxValueList;
    std::int32_t lastStoredMilliseconds = 0;
    std::int32_t lapStarted = 0;  // ride time of the lap's start

private:
    mutable std::recursive_mutex mutex_;
};

// What a sample intake returns for the riding screen; the caller owns it.
class TTrainingResult {
public:
    TTrainingResult(std::int32_t pcurValueInt, std::int32_t plapValueInt)
        : curValueInt(pcurValueInt), lapValueInt(plapValueInt) {}
    virtual ~TTrainingResult() = default;

    std::string curValue;  // empty = nothing to show
    std::string lapValue;
    std::string totalValue;
    std::int32_t curValueInt = 0;
    std::int32_t lapValueInt = 0;
};

// One training zone with its planned and ridden seconds.
class TLevelCounter {
public:
    TLevelCounter() = default;
    virtual ~TLevelCounter() = default;

    std::int32_t maxPercentage = 0;  // 999 = open top zone
    std::int32_t targetSeconds = 0;
    std::int32_t actualSeconds = 0;
    std::int32_t maxValue = 0;  // 0 or less = no absolute bound
    float startAngle = 0;
    float endAngle = 0;
    std::string longName;
    std::string shortName;
};

class TLevelCounterList : public core::ObjectList<TLevelCounter> {
public:
    TLevelCounterList() : core::ObjectList<TLevelCounter>(true) {}

    // An independent copy of the counters; `maxValue` and `runDisplay` are not carried.
    std::unique_ptr<TLevelCounterList> deepCopy() const;

    // Appends the heart-rate zones: the rider's own, else the standard table
    // (rider may be null).
    void fillWithBPMDefaults(const TRider* rider);
    // Sets runDisplay and appends the power or running zones: the rider's own,
    // else the standard table (rider may be null).
    void fillWithWattDefaults(const TRider* rider, bool runDisplayWanted);
    // Adds seconds to the planned (isTarget) or ridden tally of the first zone
    // that takes the value (absolute bound) or else the percentage.
    void addToLevelCounter(std::int32_t value, std::int32_t percentage, std::int32_t seconds, bool isTarget,
                           bool isRun);
    // Adds planned seconds to the first zone whose percentage bound takes `percentage`.
    void updateToLevelCounter(std::int32_t percentage, std::int32_t seconds);
    void resetActualSeconds();
    // Number of zones a ring covering up to `maxRatio` percent shows.
    int zonesToShow(float maxRatio) const;

    bool runDisplay = false;  // running (pace) zones
};
