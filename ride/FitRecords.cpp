// FIT record stream: the ride resampled to one record a second. A record covers
// the second before its time stamp; an entry (or course point) ending inside a
// second is carried over and mixed with the next one by time share.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/GPX.h"
#include "ride/FitExport.h"
#include "ride/Training.h"

namespace fitexport {

namespace {

// Far beyond any ride (about 30000 years); keeps the conversion in range.
constexpr double kMaxRideMs = 1e15;

// The end of an entry's span; an entry whose end was never set ends at its start.
std::int64_t entryEnd(const TTrainingValue& e) {
    // An end below 1 ms counts as unset, e.g. start 5000 and end 0 give 5000.
    return e.millisecondsEnd >= 1 ? e.millisecondsEnd : e.milliseconds;
}

// Sets a field from a number rounded half to even; a value the field cannot
// hold (or none at all) becomes its invalid value.
template <class Field>
void setRounded(Field& field, double value) {
    // The TFITNumber assignment does the work: 2.5 becomes 2, 3.5 becomes 4, and -3 or NaN into a
    // UInt16 field becomes 0xFFFF.
    field = value;
}

// core::roundHalfEven with the usual case inline.
std::int64_t roundWhole(double value) {
    // Below 1e15 the fast rounding is exact and the result fits int64.
    if (std::fabs(value) < 1e15) return static_cast<std::int64_t>(fitRoundHalfEven(value));
    return core::roundHalfEven(value);
}

// Entries that make records: not targets, not pause markers.
bool isTaken(const TTrainingValue& e) {
    // Entries that fail this still bound windows elsewhere: scanPauses reads the markers and
    // nextLapFirstEnd the next lap's first entry.
    return !e.isTarget && e.reason != "PauseStart" && e.reason != "PauseEnd";
}

TSampleValues valuesOf(const TTrainingValue& e) {
    return {e.watt, e.rpm, e.bpm, e.balance, e.core, e.smo2, e.climb};
}

TSampleValues valuesOf(const TTrainingGPXValue& p) {
    // A course point has no climb, so its climb is always 0.
    return {p.power, p.cadence, p.heartrate, p.balance, p.core, p.smo2, 0};
}

// The value a record takes: the own value when above 0; with a carry the time
// shares a (own) and b (carried) of the present ones.
std::optional<double> mixed(std::int32_t own, std::int32_t carried, bool withCarry, double a, double b) {
    // A missing side adds nothing and the shares are not rescaled: own 200 and carried 100 with a
    // 0.7 and b 0.3 give 170, but own 0 and carried 100 give 30.
    if (!withCarry) return own > 0 ? std::optional<double>(own) : std::nullopt;
    if (own > 0 && carried > 0) return own * a + carried * b;
    if (own > 0) return own * a;
    if (carried > 0) return carried * b;
    return std::nullopt;
}

// A carried value after `p` more ms of a value covering the carry's `c` ms.
std::int32_t blended(std::int32_t carried, std::int32_t own, std::int64_t c, std::int64_t p) {
    // Time-weighted mean over c+p ms: carried 100 over 300 ms and own 200 over 500 ms give 162.5,
    // rounded to 162. A missing own value thins the carried one, 100*300/800 = 37.5 giving 38; a
    // missing carried value yields own unchanged.
    const double total = static_cast<double>(c + p);
    if (carried < 1) return own;
    if (own < 1) return static_cast<std::int32_t>(roundWhole(carried * (c / total)));
    return static_cast<std::int32_t>(
        roundWhole((carried * static_cast<double>(c) + own * static_cast<double>(p)) / total));
}

// Right-pedal bit with 100 minus the left share (balance in half per cent).
double recordBalance(double balance) {
    // Balance 90 (45 %) gives 228 - 45 = 183.
    return 228.0 - static_cast<double>(roundWhole(balance / 2.0));
}

std::string elevationText(const TTrainingGPXValue& p, const TFormatSettings& fs) {
    // Text without a '.' is kept as written; otherwise the parsed elevation is formatted again
    // with the ride's settings.
    if (p.eleStr.find('.') == std::string::npos) return p.eleStr;
    return TStringUtils::formatShortDouble(p.ele, fs);
}

}  // namespace

// nearbyint uses the current rounding mode (to nearest, ties to even, by default). The bound check
// keeps the cast to int64 defined.
std::optional<std::int64_t> rideMsOf(TDateTime time, TDateTime started) {
    const double ms = (time - started) * kMsPerDay;
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxRideMs) return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(ms));
}

TFitRecordStream::TFitRecordStream(TTraining& ride, TFITFile& file, bool ignoreRoute, std::string gpxEle,
                                   int sportValue, int subSportValue)
    : sport(sportValue),
      subSport(subSportValue),
      ride_(ride),
      file_(file),
      fs_(ride.myFormatSettings),
      ignoreRoute_(ignoreRoute),
      started_(ride.started),
      altitudeText_(std::move(gpxEle)) {
    // Must run here, since scanMuscleOxygen, anyPointBetween and coursePath all read course_.
    prepareCourse();
    // One record a second: room for them in one piece (capped against a broken duration).
    if (ride.durationBrutto > 0)
        file_.fitMessages.reserveRecords(
            static_cast<std::size_t>(std::min<std::int64_t>(ride.durationBrutto / 1000 + 2, 7 * 24 * 3600)));
}

void TFitRecordStream::prepareCourse() {
    // Without a course course_ stays empty and every lap takes the sample path.
    if (!ride_.gpxValueListList) return;
    for (const TTrainingGPXValueList* list : *ride_.gpxValueListList) {
        TCoursePart part;
        part.list = list;
        // A null list still gets an empty part, so that part indices match the ride's list of
        // parts that TPointRef refers to.
        if (list) {
            part.timeMs.reserve(static_cast<std::size_t>(list->count()));
            std::optional<std::int64_t> previous;
            for (const TTrainingGPXValue* point : *list) {
                std::optional<std::int64_t> t;
                if (point) t = rideMsOf(point->time, started_);
                // A missing time marks the part unsorted without resetting previous: 0, 1000,
                // none, 2000 is unsorted. A sorted part therefore has every time set, which lets
                // the binary searches dereference their results.
                if (!t || (previous && *t < *previous)) part.sorted = false;
                if (t) previous = t;
                part.timeMs.push_back(t);
            }
        }
        course_.push_back(std::move(part));
    }
}

// Stops at the first positive SmO2; lap lists are read under their locks.
void TFitRecordStream::scanMuscleOxygen() {
    muscleOxygen = false;
    if (ride_.lapList) {
        for (const TLap* lap : *ride_.lapList) {
            if (!lap || !lap->trainingValueList) continue;
            auto guard = lap->trainingValueList->lock();
            for (const TTrainingValue* e : *lap->trainingValueList) {
                if (e && e->smo2 > 0) {
                    muscleOxygen = true;
                    return;
                }
            }
        }
    }
    for (const TCoursePart& part : course_) {
        if (!part.list) continue;
        for (const TTrainingGPXValue* p : *part.list) {
            if (p && p->smo2 > 0) {
                muscleOxygen = true;
                return;
            }
        }
    }
}

bool TFitRecordStream::anyPointBetween(std::int64_t fromMs, std::int64_t toMs) const {
    for (const TCoursePart& part : course_) {
        if (part.sorted) {
            // Both bounds are exclusive: upper_bound finds the first time above fromMs, and it
            // only has to be below toMs.
            const auto it = std::upper_bound(part.timeMs.begin(), part.timeMs.end(), std::optional(fromMs));
            if (it != part.timeMs.end() && **it < toMs) return true;
            continue;
        }
        for (const auto& t : part.timeMs)
            if (t && *t > fromMs && *t < toMs) return true;
    }
    return false;
}

// Only the first non-null entry of the next lap decides.
std::optional<std::int64_t> TFitRecordStream::nextLapFirstEnd(int lapIndex) const {
    if (lapIndex + 1 >= ride_.lapList->count()) return std::nullopt;
    const TLap* next = ride_.lapList->items(lapIndex + 1);
    if (!next || !next->trainingValueList) return std::nullopt;
    auto guard = next->trainingValueList->lock();
    for (const TTrainingValue* e : *next->trainingValueList) {
        if (!e) continue;
        // Up to the end of the next lap's target or marker entry; an entry with
        // values of its own keeps its time, so the gap closes at its start.
        if (isTaken(*e)) return e->milliseconds;
        return entryEnd(*e);
    }
    return std::nullopt;
}

void TFitRecordStream::addLapRecords(int lapIndex) {
    TLap* lap = ride_.lapList->items(lapIndex);
    // Reset even for a null lap, so that makeLapMesg then reads zeros and unset points.
    lapMaxSpeed = 0;
    lapClimb = 0;
    lapHasCourseData = false;
    lapFirstPoint = {};
    lapLastPoint = {};
    if (!lap) return;

    const std::int64_t lapStart = lap->started;
    const std::int64_t lapEnd = lap->started + lap->durationBrutto;
    if (!course_.empty() && !ignoreRoute_) {
        // The course path is used only when a point lies strictly inside the lap's gross span.
        lapHasCourseData = anyPointBetween(lapStart, lapEnd);
        if (lapHasCourseData) {
            mlog::info("Store fit for LapList " + std::to_string(lapIndex) + " with GpxData " +
                       TStringUtils::myDatetimeToStr(started_ + lapStart / kMsPerDay, fs_) + " " +
                       TStringUtils::myDatetimeToStr(started_ + lapEnd / kMsPerDay, fs_));
        }
    }
    if (!lap->trainingValueList) return;

    // Read before this lap's list is locked; it locks the next lap's list on its own.
    const std::optional<std::int64_t> nextFirstEnd = nextLapFirstEnd(lapIndex);
    TTrainingValueList& list = *lap->trainingValueList;
    auto guard = list.lock();
    // count is read after the cleanup, since that can change the list.
    list.cleanUpPauses();
    const int count = list.count();
    for (int i = 0; i < count; ++i) {
        const TTrainingValue* e = list.items(i);
        if (!e || !isTaken(*e)) continue;
        // lastEntryEnd_ runs across laps, so a lap's first window starts where the previous lap's
        // last taken entry ended.
        const std::int64_t windowStart = lastEntryEnd_;
        std::int64_t windowEnd = entryEnd(*e);
        // Only when the list's last entry is itself taken is its window stretched to the next
        // lap's first end, so the gap before that lap is filled.
        if (i == count - 1 && nextFirstEnd) windowEnd = *nextFirstEnd;
        lastEntryEnd_ = windowEnd;
        if (lapHasCourseData)
            coursePath(*e, windowStart, windowEnd);
        else
            samplePath(*e, windowEnd);
    }
}

// ---- Records --------------------------------------------------------------------

void TFitRecordStream::scanPauses() {
    // Events are rebuilt on every call, and flushing restarts from the first one.
    timerEvents_.clear();
    nextTimerEvent_ = 0;
    if (!ride_.lapList) return;
    // A pause that runs into the ride's end is its end, no pause.
    const std::int64_t rideEnd = rideMsOf(ride_.ended, started_).value_or(std::numeric_limits<std::int64_t>::max());
    std::optional<std::int64_t> pauseStart;
    std::int64_t last = 0;
    for (const TLap* lap : *ride_.lapList) {
        if (!lap || !lap->trainingValueList) continue;
        auto guard = lap->trainingValueList->lock();
        for (const TTrainingValue* e : *lap->trainingValueList) {
            if (!e) continue;
            // The pause's marker stands one millisecond after the moment it began.
            if (!e->isPauseMarker()) continue;
            // A PauseStart counts only with no open pause and a PauseEnd only with one; repeated
            // markers are ignored. last keeps event times from falling, e.g. PauseStart at 60001
            // gives a stop at 60000 and PauseEnd at 90000 a start at 90000.
            if (e->reason == "PauseStart" && !pauseStart) {
                const std::int64_t at = std::max(last, static_cast<std::int64_t>(e->milliseconds) - 1);
                // A pause starting at or after the ride's end is skipped.
                if (at >= rideEnd) continue;
                pauseStart = at;
                timerEvents_.push_back({at, false});
                last = at;
            } else if (e->reason == "PauseEnd" && pauseStart) {
                last = std::max(last, static_cast<std::int64_t>(e->milliseconds));
                timerEvents_.push_back({last, true});
                pauseStart.reset();
            }
        }
    }
}

void TFitRecordStream::flushTimerEvents(std::int64_t ms) {
    // Each event is written once, in list order, up to and including ms.
    while (nextTimerEvent_ < timerEvents_.size() && timerEvents_[nextTimerEvent_].ms <= ms) {
        const TTimerEvent& event = timerEvents_[nextTimerEvent_++];
        // Timer (0): start (0) or stop (1), group 1 as the file's first and last events.
        file_.fitMessages.add(std::make_unique<TFITEventMesg>(started_ + static_cast<double>(event.ms) / kMsPerDay,
                                                              0, event.start ? 0 : 1, 1, 1));
    }
}

TFITRecordMesg& TFitRecordStream::newRecord(std::int64_t ms) {
    // Events up to the second before this record stand before it.
    flushTimerEvents(ms - 1);
    // The reference stays valid while more records are added, since record blocks never move.
    return file_.fitMessages.addRecord(started_ + static_cast<double>(ms) / kMsPerDay);
}

// The record at the current recordMs_ (0, the ride's start, for the first), made before the first
// whole second is written.
void TFitRecordStream::makeStartRecord(const TPosition* position) {
    TFITRecordMesg& r = newRecord(recordMs_);
    if (position) {
        setRounded(r.positionLat, position->lat * kSemicirclesPerDegree);
        setRounded(r.positionLong, position->lon * kSemicirclesPerDegree);
        // Altitude in fifths of a metre from -500 m: 100 m gives 3000.
        setRounded(r.altitude, position->ele * 5.0 + 2500.0);
    } else {
        r.altitude = altitudeFromText();
    }
    r.distance = 0;
    firstRecord_ = false;
}

void TFitRecordStream::setAltitudeText(std::string text) {
    // Equal text keeps the cached field, so most records skip the parse.
    if (text == altitudeText_) return;
    altitudeText_ = std::move(text);
    altitudeField_.reset();
}

std::uint16_t TFitRecordStream::altitudeFromText() {
    if (!altitudeField_) {
        const double metres = core::strToFloat(altitudeText_, fs_);
        TFITUInt16 field;
        // "12.4" gives 2562; a value outside the field becomes 0xFFFF.
        setRounded(field, metres * 5.0 + 2500.0);
        altitudeField_ = field.value();
    }
    return *altitudeField_;
}

std::string TFitRecordStream::fixText(bool pause, double d, double entryDistance, std::int64_t span,
                                      bool withCarry, double a) const {
    // Log text: pause flag, d / distanceSum / carry distance / entry distance, then span, and with
    // a carry its ms and a.
    std::string text = TStringUtils::BoolToStr(pause);
    text += ' ';
    text += core::floatToStr(d, fs_);
    for (const double value : {distanceSum, carry_.distance, entryDistance}) {
        text += '/';
        text += core::floatToStr(value, fs_);
    }
    text += ' ';
    text += std::to_string(span);
    if (withCarry) {
        text += '/';
        text += std::to_string(carry_.ms);
        text += '/';
        text += core::floatToStr(a, fs_);
    }
    return text;
}

template <class Detail>
double TFitRecordStream::correctSpeed(double v, const char* toZero, const char* toPrevious, Detail&& detail) {
    const char* label = nullptr;
    double corrected = v;
    // v is metres in one second. From a stop anything above 15 becomes 0; when moving, a value
    // above 15 and more than twice the previous one becomes the previous one: previous 8 and v 20
    // give 8, v 14 stays. distanceSum already holds the uncorrected d; only the speed changes.
    if (previousSpeed_ == 0 && v > 15) {
        label = toZero;
        corrected = 0;
    } else if (previousSpeed_ > 0 && v > 15 && v > 2 * previousSpeed_) {
        label = toPrevious;
        corrected = previousSpeed_;
    }
    if (label) {
        // Speeds in the log are metres per millisecond.
        mlog::info(label + detail() + " " + core::floatToStr(v / 1000.0, fs_) + "/" +
                   core::floatToStr(previousSpeed_ / 1000.0, fs_));
    }
    return corrected;
}

// Lap and ride maxima take the corrected speed.
void TFitRecordStream::takeMaxSpeed(double v) {
    lapMaxSpeed = std::max(lapMaxSpeed, v);
    rideMaxSpeed = std::max(rideMaxSpeed, v);
}

void TFitRecordStream::writeHeartCoreSmo2(TFITRecordMesg& r, const TSampleValues& values, bool withCarry,
                                          double a, double b) {
    if (const auto bpm = mixed(values.bpm, carry_.values.bpm, withCarry, a, b)) setRounded(r.heartRate, *bpm);
    if (const auto core = mixed(values.core, carry_.values.core, withCarry, a, b)) {
        setRounded(r.core, *core);
        // Without SmO2 anywhere in the ride, the core value is also written as total hemoglobin.
        if (!muscleOxygen) r.totalHemoglobinConc = r.core.value();
    }
    if (const auto smo2 = mixed(values.smo2, carry_.values.smo2, withCarry, a, b))
        setRounded(r.saturatedHemoglobinPercent, *smo2 / 10.0);
}

void TFitRecordStream::writePowerBalance(TFITRecordMesg& r, const TSampleValues& values, bool withCarry,
                                         double a, double b) {
    if (const auto watt = mixed(values.watt, carry_.values.watt, withCarry, a, b)) setRounded(r.power, *watt);
    // Balance is written only when this entry has one; a carried balance alone is not enough.
    if (values.balance > 0) {
        if (const auto balance = mixed(values.balance, carry_.values.balance, withCarry, a, b))
            setRounded(r.leftRightBalance, recordBalance(*balance));
    }
}

void TFitRecordStream::foldIntoCarry(const TSampleValues& values, double distanceWithoutCarry,
                                     double wholeDistance, std::int64_t end) {
    // span is how much of the second after recordMs_ is now covered. With a carry of 300 ms at 100
    // W, an entry ending at recordMs_+800 with 200 W gives c 300, p 500, power 162 and a carry of
    // 800 ms.
    const std::int64_t span = end - recordMs_;
    if (carry_.ms <= 0) {
        carry_.values = values;
        carry_.distance = distanceWithoutCarry;
    } else {
        const std::int64_t c = carry_.ms;
        const std::int64_t p = span - c;
        TSampleValues& cv = carry_.values;
        cv.watt = blended(cv.watt, values.watt, c, p);
        cv.rpm = blended(cv.rpm, values.rpm, c, p);
        cv.bpm = blended(cv.bpm, values.bpm, c, p);
        cv.balance = blended(cv.balance, values.balance, c, p);
        cv.core = blended(cv.core, values.core, c, p);
        cv.smo2 = blended(cv.smo2, values.smo2, c, p);
        cv.climb = blended(cv.climb, values.climb, c, p);
        // The carried distance grows by the whole distance passed in.
        carry_.distance = carry_.distance > 0 ? carry_.distance + wholeDistance : wholeDistance;
    }
    carry_.ms = span;
}

// ---- Sample path ------------------------------------------------------------------

void TFitRecordStream::samplePath(const TTrainingValue& e, std::int64_t windowEnd) {
    const std::int64_t W = windowEnd;
    // The last course point time is forgotten, so the next course window does not skip a point
    // with that time.
    lastCoursePointTime_.reset();

    // A short bike entry whose speed is far from the previous one is a glitch.
    if (ride_.isBike && !e.isPause && e.distance > 0 && lastProcessedEnd_ && previousSpeed_ > 0 &&
        W - *lastProcessedEnd_ < 500) {
        const std::int64_t span = W - *lastProcessedEnd_;
        const double own = span != 0 ? e.distance / (static_cast<double>(span) / 1000.0) : 0.0;
        if (own == 0 || previousSpeed_ / own < 0.5 || previousSpeed_ / own > 1.5) {
            lastProcessedEnd_ = W;
            return;
        }
    }

    const TSampleValues values = valuesOf(e);
    // An entry without a distance (-1, as a ride file gives back one of 0 m) covers none.
    const double distance = e.distance > 0 ? e.distance : 0.0;
    // D is the entry's time not yet in the carry. With recordMs_ 5000, a carry of 300 ms and W
    // 7800, D is 2500 and 10 m make 4 m a second. The record at 6000 gets the carry's distance
    // plus 2.8, the one at 7000 gets 4, and the last 800 ms carry 3.2.
    const std::int64_t D = (W - recordMs_) - carry_.ms;
    while (W - recordMs_ >= 1000) {
        // The start record comes before the first second's record.
        if (firstRecord_) makeStartRecord(nullptr);
        recordMs_ += 1000;
        TFITRecordMesg& r = newRecord(recordMs_);
        // Only the first record of an entry can hold a carry, since it is cleared at the end of
        // that pass.
        const bool withCarry = carry_.ms > 0;
        const double b = withCarry ? static_cast<double>(carry_.ms) / 1000.0 : 0.0;
        const double a = 1.0 - b;
        const double perSecond = distance / (static_cast<double>(D) / 1000.0);
        double d = perSecond;
        if (withCarry) {
            d = carry_.distance + perSecond * a;
            if (d < 0) {
                mlog::info("DistanceFix(2): " + fixText(e.isPause, d, distance, D, true, a) + " " +
                           core::floatToStr(previousSpeed_ / 1000.0, fs_));
                d = 0;
            }
        }
        if (ride_.isRun && e.climb > 0) {
            // Climb is a percentage of the distance: d 4 with climb 5 adds 0.2 m. The ride's total
            // climb becomes the altitude text of later records.
            const double gained = d * e.climb / 100.0;
            lapClimb += gained;
            rideClimb += gained;
            setAltitudeText(core::floatToStr(rideClimb, fs_));
        }
        distanceSum += d;
        const double v = correctSpeed(
            d, withCarry ? "SpeedFix(5): " : "SpeedFix(7): ", withCarry ? "SpeedFix(6): " : "SpeedFix(8): ",
            [&] { return fixText(e.isPause, d, distance, D, withCarry, a); });
        takeMaxSpeed(v);
        r.altitude = altitudeFromText();
        // Distance in centimetres.
        setRounded(r.distance, distanceSum * 100.0);
        if (e.isPause) {
            // After a pause a speed above 15 starts from 0 again in correctSpeed.
            previousSpeed_ = 0;
        } else {
            if (const auto rpm = mixed(values.rpm, carry_.values.rpm, withCarry, a, b))
                setRounded(r.cadence, *rpm);
            previousSpeed_ = v;
        }
        writeHeartCoreSmo2(r, values, withCarry, a, b);
        // Without the entry's power the speed field keeps its invalid 0xFFFF.
        if (!e.isPause && e.watt > 0) {
            if (ride_.isRun) {
                // A climb below 0 is none (-1); the mix takes the climbs there are.
                if (withCarry) {
                    if (values.climb >= 0 || carry_.values.climb >= 0)
                        setRounded(
                            r.grade,
                            (std::max(values.climb, 0) * a + std::max(carry_.values.climb, 0) * b) * 100.0);
                } else if (e.climb >= 0) {
                    // Grade is climb times 100, e.g. 5 gives 500; with a carry, climbs below 0
                    // count as 0.
                    r.grade = e.climb * 100;
                }
            } else {
                writePowerBalance(r, values, withCarry, a, b);
            }
            setRounded(r.speed, v * 1000.0);
        }
        if (withCarry) carry_.ms = 0;
    }
    // The rest under a second goes into the carry with its share of the distance; nothing is
    // folded when the entry ends at or before recordMs_.
    if (W > recordMs_) {
        const double share =
            D > 0 ? distance * static_cast<double>(W - recordMs_) / static_cast<double>(D) : 0.0;
        foldIntoCarry(values, share, distance, W);
    }
    lastProcessedEnd_ = W;
}

// ---- Course path ------------------------------------------------------------------

void TFitRecordStream::coursePath(const TTrainingValue& e, std::int64_t windowStart, std::int64_t windowEnd) {
    for (int pi = 0; pi < static_cast<int>(course_.size()); ++pi) {
        const TCoursePart& part = course_[static_cast<std::size_t>(pi)];
        const int n = static_cast<int>(part.timeMs.size());
        // Index 0 is never taken, as takeCoursePoint reads the time of the point before.
        int from = 1;
        if (part.sorted && n > 1) {
            // Times never fall: start at the first point not before the window.
            const auto it =
                std::lower_bound(part.timeMs.begin() + 1, part.timeMs.end(), std::optional(windowStart));
            from = static_cast<int>(it - part.timeMs.begin());
        }
        for (int i = from; i < n; ++i) {
            const auto& t = part.timeMs[static_cast<std::size_t>(i)];
            // Both window bounds are inclusive; a sorted part stops at the first point beyond the
            // window.
            if (!t || *t < windowStart) continue;
            if (*t > windowEnd) {
                if (part.sorted) break;
                continue;
            }
            // A point sharing its time with the last one taken, e.g. at the shared window bound,
            // is taken once.
            if (lastCoursePointTime_ && *t == *lastCoursePointTime_) continue;
            takeCoursePoint(e, pi, i, *t);
        }
    }
}

void TFitRecordStream::takeCoursePoint(const TTrainingValue& e, int partIndex, int pointIndex,
                                       std::int64_t t) {
    const TCoursePart& part = course_[static_cast<std::size_t>(partIndex)];
    const TTrainingGPXValue* pt = part.list->items(pointIndex);
    // A null point changes nothing, not even the lap's first and last points.
    if (!pt) return;
    // The first course point taken turns indoor cycling into virtual activity, in the stream and
    // in the sport message.
    if (sport == kSportCycling && subSport == kSubSportIndoorCycling) {
        subSport = kSubSportVirtualActivity;
        if (file_.fitSportMesg) file_.fitSportMesg->subSport = subSport;
    }
    lastCoursePointTime_ = t;
    if (!lapFirstPoint.isSet()) lapFirstPoint = {partIndex, pointIndex};
    lapLastPoint = {partIndex, pointIndex};

    std::string eleText = elevationText(*pt, fs_);
    const TPosition point{core::strToFloat(pt->lat, fs_), core::strToFloat(pt->lon, fs_),
                          core::strToFloat(eleText, fs_)};
    // This elevation also becomes the altitude text for later sample-path records.
    setAltitudeText(std::move(eleText));
    // position_ is set once per export and kept across laps and parts, so the path runs on from
    // the last record's position.
    if (!position_) {
        // The part's start on the course; a part without its course starts at its first point.
        const TGPXRawList* raw = part.list->gpxRawList;
        const std::int32_t firstPos = part.list->firstPos;
        if (raw && firstPos >= 0 && firstPos < raw->count() && raw->items(firstPos)) {
            const TGPXRawData& rp = *raw->items(firstPos);
            position_ = TPosition{rp.lat, rp.lon, rp.height};
        } else if (const TTrainingGPXValue* first = part.list->items(0)) {
            position_ = TPosition{core::strToFloat(first->lat, fs_), core::strToFloat(first->lon, fs_),
                                  core::strToFloat(elevationText(*first, fs_), fs_)};
        } else {
            position_ = point;
        }
    }
    // A point not after the current record time only marks the lap and sets the text; it adds no
    // record, distance or carry.
    if (t <= recordMs_) return;

    TPosition& pos = *position_;
    const double seconds = static_cast<double>(t - recordMs_) / 1000.0;
    // Linear steps from the last written position to the point, one per record: from lat 50.000 to
    // a point at 50.003 3 s ahead, each record moves 0.001.
    const TPosition step{(point.lat - pos.lat) / seconds, (point.lon - pos.lon) / seconds,
                         (point.ele - pos.ele) / seconds};
    const auto& previousTime = part.timeMs[static_cast<std::size_t>(pointIndex - 1)];
    // Points with equal times (a zero interval) add no distance.
    const std::int64_t interval = previousTime ? t - *previousTime : 0;
    const TSampleValues values = valuesOf(*pt);
    bool made = false;
    while (t - recordMs_ >= 1000) {
        if (firstRecord_) makeStartRecord(&pos);
        const std::int64_t before = recordMs_;
        recordMs_ += 1000;
        TFITRecordMesg& r = newRecord(recordMs_);
        pos.lat += step.lat;
        pos.lon += step.lon;
        pos.ele += step.ele;
        setRounded(r.positionLat, pos.lat * kSemicirclesPerDegree);
        setRounded(r.positionLong, pos.lon * kSemicirclesPerDegree);
        setRounded(r.altitude, pos.ele * 5.0 + 2500.0);

        const bool withCarry = carry_.ms > 0;
        const double b = withCarry ? static_cast<double>(carry_.ms) / 1000.0 : 0.0;
        const double a = 1.0 - b;
        const std::int64_t span = t - before;
        double d = 0;
        if (!withCarry) {
            // Without a carry each record takes the point's mean speed over its interval.
            if (interval > 0) d = pt->distance / (static_cast<double>(interval) / 1000.0);
        } else {
            d = carry_.distance + pt->distance / (static_cast<double>(span - carry_.ms) / 1000.0) * a;
            if (d < 0) {
                mlog::info("DistanceFix(1): " + fixText(e.isPause, d, pt->distance, span, true, a) + " " +
                           core::floatToStr(previousSpeed_ / 1000.0, fs_));
                d = 0;
            }
        }
        distanceSum += d;
        const double v = correctSpeed(
            d, withCarry ? "SpeedFix(1): " : "SpeedFix(3): ", withCarry ? "SpeedFix(2): " : "SpeedFix(4): ",
            [&] { return fixText(e.isPause, d, pt->distance, span, withCarry, a); });
        takeMaxSpeed(v);
        setRounded(r.distance, distanceSum * 100.0);
        if (e.isPause) {
            previousSpeed_ = 0;
        } else {
            if (const auto rpm = mixed(values.rpm, carry_.values.rpm, withCarry, a, b))
                setRounded(r.cadence, *rpm);
            previousSpeed_ = v;
        }
        writeHeartCoreSmo2(r, values, withCarry, a, b);
        // With a carry the entry's power decides; without one, the point's.
        if (!e.isPause && (withCarry ? e.watt > 0 : pt->power > 0)) {
            if (!ride_.isRun) writePowerBalance(r, values, withCarry, a, b);
            setRounded(r.speed, v * 1000.0);
        }
        if (withCarry) carry_.ms = 0;
        made = true;
        // When a whole second remains the carry is emptied; otherwise the rest becomes the carry.
        // E.g. 400 ms left of a 2000 ms interval with 10 m carries 2 m.
        if (t - recordMs_ > 999) {
            carry_.distance = 0;
            carry_.ms = 0;
        } else {
            carry_.values = values;
            carry_.ms = t - recordMs_;
            carry_.distance =
                interval > 0 ? pt->distance * static_cast<double>(carry_.ms) / static_cast<double>(interval)
                             : 0.0;
        }
    }
    // A point inside the current second adds no record, only its whole distance and values to the
    // carry.
    if (!made) foldIntoCarry(values, pt->distance, pt->distance, t);
}

}  // namespace fitexport
