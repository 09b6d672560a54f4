#pragma once
// Inner parts of the FIT activity export (TTraining::writeFitFile): the record
// stream that resamples a ride to one record a second, and the lap and session
// summaries built from it. Used only by the export's sources.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "ride/FITWriter.h"

class TTraining;
class TLap;
class TTrainingValue;
class TTrainingValueList;
class TTrainingGPXValue;
class TTrainingGPXValueList;
class TTrainingGPXValueListList;

namespace fitexport {

inline constexpr double kMsPerDay = core::kMSecsPerDay;
// Degrees to semicircles (2^31 / 180).
inline constexpr double kSemicirclesPerDegree = 11930464.711111112;

// FIT sport and sub_sport values the export writes.
inline constexpr int kSportCycling = 2;
inline constexpr int kSubSportIndoorCycling = 6;
inline constexpr int kSubSportVirtualActivity = 58;

// A course point: part index and point index within the part.
struct TPointRef {
    int part = -1;
    int index = -1;
    bool isSet() const { return part >= 0; }
};

// The values a record takes from a value entry or a course point.
struct TSampleValues {
    std::int32_t watt = 0;
    std::int32_t rpm = 0;
    std::int32_t bpm = 0;
    std::int32_t balance = 0;
    std::int32_t core = 0;
    std::int32_t smo2 = 0;
    std::int32_t climb = 0;
};

// Milliseconds of the second after the record time already covered by data,
// with the values and distance of that part.
struct TCarry {
    std::int64_t ms = 0;
    TSampleValues values;
    double distance = 0;
};

// A duration in ms as whole seconds, written in ms.
std::int64_t wholeSecondsMs(std::int64_t ms);

// Ride time (ms from `started`) of a date-time, rounded to whole milliseconds;
// nullopt for a value that is not finite or far outside any ride.
std::optional<std::int64_t> rideMsOf(TDateTime time, TDateTime started);

// Turns the ride's value entries and course points into record messages of
// `file`, lap by lap, and keeps the running values the summaries read.
class TFitRecordStream {
public:
    TFitRecordStream(TTraining& ride, TFITFile& file, bool ignoreRoute, std::string gpxEle, int sport,
                     int subSport);

    // Sets muscleOxygen when any value entry or course point holds SmO2.
    void scanMuscleOxygen();
    // Finds the ride's pauses by their markers: a timer stop where a pause began and a
    // timer start where it ended, each written among the records at its time.
    void scanPauses();
    // Appends the timer events up to `ms` (ride time) that are not written yet.
    void flushTimerEvents(std::int64_t ms);
    // Cleans the lap's isolated entries out of its pauses, then appends the
    // records of lap `lapIndex`.
    void addLapRecords(int lapIndex);

    // Running values of the whole export.
    double distanceSum = 0;   // metres written so far
    double rideMaxSpeed = 0;  // m/s
    double rideClimb = 0;     // metres climbed on a treadmill run
    bool muscleOxygen = false;
    int sport = kSportCycling;
    int subSport = kSubSportIndoorCycling;

    // Values of the lap last passed to addLapRecords.
    double lapMaxSpeed = 0;
    double lapClimb = 0;
    bool lapHasCourseData = false;
    TPointRef lapFirstPoint;  // first and last course point used in the lap
    TPointRef lapLastPoint;

private:
    struct TPosition {
        double lat = 0;
        double lon = 0;
        double ele = 0;
    };
    struct TCoursePart {
        const TTrainingGPXValueList* list = nullptr;
        std::vector<std::optional<std::int64_t>> timeMs;  // ride time of each point
        bool sorted = true;                               // times never fall
    };

    void prepareCourse();
    bool anyPointBetween(std::int64_t fromMs, std::int64_t toMs) const;
    // Where the last entry of lap `lapIndex` ends when the next lap has entries.
    std::optional<std::int64_t> nextLapFirstEnd(int lapIndex) const;

    void samplePath(const TTrainingValue& e, std::int64_t windowEnd);
    void coursePath(const TTrainingValue& e, std::int64_t windowStart, std::int64_t windowEnd);
    void takeCoursePoint(const TTrainingValue& e, int partIndex, int pointIndex, std::int64_t t);
    // Folds `values` covering the time up to `end` (after the record time) into the carry.
    void foldIntoCarry(const TSampleValues& values, double distance, double distanceOfCarry,
                       std::int64_t end);

    TFITRecordMesg& newRecord(std::int64_t ms);
    void makeStartRecord(const TPosition* position);
    void setAltitudeText(std::string text);
    std::uint16_t altitudeFromText();
    // Speed after the plausibility limits; a correction is logged under
    // `toZero` or `toPrevious` followed by detail().
    template <class Detail>
    double correctSpeed(double v, const char* toZero, const char* toPrevious, Detail&& detail);
    // The numbers of a correction's log line, up to the speeds.
    std::string fixText(bool pause, double d, double entryDistance, std::int64_t span, bool withCarry,
                        double a) const;
    void takeMaxSpeed(double v);
    void writeHeartCoreSmo2(TFITRecordMesg& r, const TSampleValues& values, bool withCarry, double a,
                            double b);
    void writePowerBalance(TFITRecordMesg& r, const TSampleValues& values, bool withCarry, double a,
                           double b);

    TTraining& ride_;
    TFITFile& file_;
    const TFormatSettings& fs_;
    bool ignoreRoute_;
    TDateTime started_;

    std::int64_t recordMs_ = 0;  // T
    bool firstRecord_ = true;
    TCarry carry_;
    double previousSpeed_ = 0;
    std::string altitudeText_;
    std::optional<std::uint16_t> altitudeField_;  // altitudeText_ read, once needed
    std::int64_t lastEntryEnd_ = 0;
    std::optional<std::int64_t> lastProcessedEnd_;
    std::optional<TPosition> position_;
    std::optional<std::int64_t> lastCoursePointTime_;

    std::vector<TCoursePart> course_;

    struct TTimerEvent {
        std::int64_t ms = 0;
        bool start = false;
    };
    std::vector<TTimerEvent> timerEvents_;
    std::size_t nextTimerEvent_ = 0;
};

// The lap message of `lap` (index `lapIndex`, started `lapStartMs` after the
// ride's start), built after the lap's records.
std::unique_ptr<TFITLapMesg> makeLapMesg(TTraining& ride, TLap& lap, int lapIndex, bool isLastLap,
                                         std::int64_t lapStartMs, const TFitRecordStream& stream);
// The session message, built after the last lap.
std::unique_ptr<TFITSessionMesg> makeSessionMesg(TTraining& ride, const TFitRecordStream& stream);

// Net ascent and descent over the course points from `first` to `last` (both
// included): a rise or fall counts at a local peak or trough at least 3 m away
// from the lowest or highest elevation since the last counted step.
void courseAscentDescent(const TTrainingGPXValueListList& parts, TPointRef first, TPointRef last,
                         double& ascent, double& descent);

}  // namespace fitexport
