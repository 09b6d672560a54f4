// The course step: where the riders are on the current course part, the slope the trainers
// shall ride and the texts and requests that follow from it. Runs on the Bluetooth LE
// service thread; the course and the rides are held by copies taken at entry.

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"

namespace {

// Release order for every changed or set flag below, so the values written before a flag is stored
// are visible to the thread that sees the flag.
constexpr std::memory_order kRelease = std::memory_order_release;

// Built once on first use as a function-local static, so every number in logs and labels uses "."
// as the decimal separator, whatever separator the default settings carry.
const TFormatSettings& dotFormat() {
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.decimalSeparator = ".";
        return s;
    }();
    return fs;
}

std::string num(double value) { return core::floatToStr(value, dotFormat()); }

// Whole seconds between two times (truncated, by milliseconds).
std::int64_t secondsBetween(TDateTime a, TDateTime b) {
    // The difference is taken in milliseconds, made absolute and then integer-divided, so 2500 ms
    // gives 2 and the order of the arguments does not matter.
    return std::llabs(ride::dateTimeToMs(a) - ride::dateTimeToMs(b)) / 1000;
}

// The slope value in tenths of a per cent for a gradient and a ride's course ratio.
std::int32_t slopeValue(double gradient, std::int32_t ratio) {
    // A non-positive ratio would divide by zero or flip the sign in the downhill branch, so it
    // always yields a flat 0.
    if (ratio <= 0) return 0;
    // Uphill is scaled by the ratio: 5.0 % at ratio 50 gives 5 * 10 * 50 / 100 = 25, that is 2.5
    // %.
    if (gradient >= 0) return core::roundHalfEvenInt(gradient * 10.0 * ratio / 100.0);
    // Downhill is divided by the ratio's fraction instead: -4.0 % at ratio 50 gives -40 / 0.5 =
    // -80. Ratio 100 leaves both cases unscaled (50 and -40).
    return core::roundHalfEvenInt(gradient * 10.0 / (ratio / 100.0));
}

// "+" or "-" and the duration of the absolute seconds.
std::string signedDuration(std::int64_t seconds) {
    // Zero counts as "+".
    const char* sign = seconds >= 0 ? "+" : "-";
    // Only the magnitude is formatted, so -75 becomes "-" followed by the duration of 75 seconds.
    return sign + TStringUtils::getInHourMinSecs(static_cast<std::int32_t>(std::llabs(seconds)));
}

}  // namespace

// TGpxDir::none gives an empty suffix, so the icon name then carries no direction.
const char* gpxDirSuffix(TGpxDir dir) { return dir == TGpxDir::R ? "R.png" : dir == TGpxDir::L ? "L.png" : ""; }

// Does nothing when the window has no courses. The aliasing shared_ptr points at the sequence but
// owns the exercise, so a step holding it keeps the whole workout alive. A missing exercise or
// sequence clears the pointer, and the step then returns early.
void Courses::publishCourseSeq(TPedalzonF& form, const std::shared_ptr<TExercise>& exercise, TSequence* seq) {
    if (!form.rideDisplay.courses) return;
    Courses& courses = *form.rideDisplay.courses;
    if (exercise && seq)
        courses.courseSeq.store(std::shared_ptr<TSequence>(exercise, seq));
    else
        courses.courseSeq.store(nullptr);
}

void Courses::setCurrentGPXStep() {
    WorkoutRun& run = form.workoutRun;
    // The run can suppress whole steps through this flag.
    if (run.skipSetCurrentGPXStep) return;
    // Loaded once: every later use in this step works on this copy, even if the UI thread
    // publishes another sequence meanwhile.
    const std::shared_ptr<TSequence> seq = courseSeq.load();
    if (!seq || !seq->gpxList) return;
    const TGPXList& list = *seq->gpxList;
    // A rider that is not set gives a null ride. Null rides are skipped by the driver choice and
    // by the slope writes.
    std::shared_ptr<TTraining> rides[2] = {run.trainingRider1Set ? run.trainingRider1.load() : nullptr,
                                           run.trainingRider2Set ? run.trainingRider2.load() : nullptr};
    const TDateTime now = core::Clock::now();
    // Positive modes follow a rider's distance. Mode 2 follows rider 2 and every other mode
    // follows rider 1. Zero or less follows time.
    const std::int32_t mode = run.useOfGPXData;
    const bool byDistance = mode > 0;

    // Auto-pause request of a rider standing still on a course ridden by distance.
    if (byDistance && !run.autoPause && !run.autoPauseEnter && now >= run.nextAutoPauseCheck) {
        run.nextAutoPauseCheck = ride::plusMs(now, 4000);
        double mean = -1;
        bool standing = false;
        {
            // Both ratio lists are shared with the UI thread's speed check, so they are read under
            // one lock.
            std::lock_guard lock(run.ratioListMutex);
            // The mean stays -1 for an empty watt list, which lies outside the -0.5..0.5 window,
            // so an empty list never requests a pause.
            if (run.wattRatioList.count() > 0) mean = run.wattRatioList.getAverage();
            standing = run.speedRatioList.last3PosNegative();
        }
        // On a request the rest of the step is skipped. The tick's serveDistanceAutoPause consumes
        // the flag.
        if (mean > -0.5 && mean < 0.5 && standing) {
            mlog::info("set AutoPauseEnter (2): " + num(mean) + " " + "true");
            run.autoPauseEnter.store(true, kRelease);
            return;
        }
    }
    if (form.performanceInfo) form.performanceInfo->addEntryDur("setCurrentGPXStep", 0);

    // T is the elapsed real time, shifted by the part's start and the correction difference. Time
    // mode places the rider by it, and distance mode places the recorded-ride marker by it.
    const double T = run.exerciseDurationGoneReal - run.curGpxData2 + run.curGpxDiff2;
    const std::shared_ptr<TTraining>& driver = mode == 2 ? rides[1] : rides[0];
    // Without a driving ride the distance is 0, so the first point with a positive distance
    // becomes current.
    const double distanceInSeq = driver ? driver->distanceInSeq.load() : 0.0;

    // Marker positions on the raw points.
    if (const TGPXRawList* raw = seq->gpxRawList.get()) {
        const int n = raw->count();
        const TDateTime t0 = n > 0 ? (*raw)[0]->time : 0;
        // place skips a point at the marker's current position, so the heading and the changed
        // flag follow only real moves. A larger next longitude gives R and a smaller one gives L.
        // An equal longitude keeps the old direction, and the last point gets none. Only the rider
        // marker gets a heading. The changed flag is stored last.
        auto place = [&](int i, std::atomic<double>& lat, std::atomic<double>& lon, std::atomic<TGpxDir>& dir,
                         std::atomic<bool>& changed, bool rider) {
            const TGPXRawData& p = *(*raw)[i];
            if (p.lat == lat.load() && p.lon == lon.load()) return;
            lat = p.lat;
            lon = p.lon;
            if (i + 1 < n) {
                const double next = (*raw)[i + 1]->lon;
                if (next > p.lon)
                    dir = TGpxDir::R;
                else if (next < p.lon)
                    dir = TGpxDir::L;
            } else {
                dir = TGpxDir::none;
            }
            if (rider && calcGPXRawHeading) calcGPXRawHeading(*raw, i);
            changed.store(true, kRelease);
        };
        bool riderFound = false;
        // In time mode the recorded marker is marked as found from the start, so only the rider
        // marker is placed.
        bool recordedFound = !byDistance;
        double d = 0;
        for (int i = 0; i < n; ++i) {
            const TGPXRawData& p = *(*raw)[i];
            // s is the whole number of seconds since the first raw point.
            const auto s = static_cast<double>(secondsBetween(p.time, t0));
            d += p.dist;
            if (!riderFound && (byDistance ? d > distanceInSeq : s > T)) {
                riderFound = true;
                place(i, curGpxLat, curGpxLon, gpxDir, curGPXChanged, true);
            }
            if (!recordedFound && s > T) {
                recordedFound = true;
                place(i, curGpx2Lat, curGpx2Lon, gpxDir2, curGPX2Changed, false);
            }
            // Only distance mode stops the scan once both markers are placed.
            if (byDistance && riderFound && recordedFound) break;
        }
    }

    // The current point on the smoothed list.
    const int count = list.count();
    // S and D are the cumulative seconds and distance up to the end of point i.
    double S = 0;
    double D = 0;
    int current = -1;
    for (int i = 0; i < count; ++i) {
        const TGPXData& p = *list[i];
        S += p.sec;
        D += p.dist;
        // This picks the first point whose end passes the position. With points of 100 m and a
        // distance of 250, D reaches 300 at i = 2. Past the course end no point matches, current
        // stays -1, and all point work is skipped.
        if (byDistance ? D > distanceInSeq : S > T) {
            current = i;
            break;
        }
    }
    if (current >= 0) {
        const int i = current;
        const TGPXData& p = *list[i];
        // The middle of the current point: 300 - 100 / 2 = 250.
        run.curDistance = D - p.dist / 2;
        if (byDistance && run.useOfGPXDataShowDiff) {
            // R is the rider's elapsed time in this part. P is the interpolated course time at the
            // rider's distance. With S = 60, sec = 20, D = 300, dist = 100 and distance 250, P =
            // 60 - 20 * 50 / 100 = 50. The label shows R - P, rounded.
            const double R = run.exerciseDurationGoneReal - form.rideDisplay.seqDurationStart + run.curGpxDiff;
            const double P = p.dist > 0 ? S - p.sec * (D - distanceInSeq) / p.dist : S;
            std::string text = signedDuration(core::roundHalfEven(R - P)) + "s";
            // With a course video shown, its own difference is put in front as "±duration/".
            if (form.media.displayVideo2) {
                const double video = curVideoDiff;
                text = (video < 0 ? "-" : "+") +
                       TStringUtils::getInHourMinSecs(static_cast<std::int32_t>(core::roundHalfEven(std::abs(video)))) +
                       "/" + text;
            }
            if (form.updateLabelList) form.updateLabelList->addNewElement(lPlayerDur, text);
        }
        // Starts the speed comparison clock once. checkVideoSpeed does nothing while it is 0.
        if (byDistance && run.compareNextGpxSpeed == 0) run.compareNextGpxSpeed = now;
        // No correction is computed within three points of either end of the course.
        if (byDistance && i > 3 && i < count - 3) {
            // B is the planned time gone in this part. h is positive when B is behind the start of
            // the current point, and m is negative when B is ahead of its end. Only differences of
            // at least 1 s are offered. A negative one is limited to the leg time already gone.
            // serveCourseStep consumes the offer once.
            const double B = run.exerciseDurationGonePlanned - run.curGpxData;
            const double h = S - p.sec - B;
            const double m = S - B;
            if (h >= 1) {
                run.nextTimeDiff = h;
                run.nextTimeDiffSet.store(true, kRelease);
            } else if (m <= -1) {
                run.nextTimeDiff = std::max(m, -run.legDurationGone.load());
                run.nextTimeDiffSet.store(true, kRelease);
            } else {
                run.nextTimeDiffSet.store(false, kRelease);
                run.nextTimeDiff = 0;
            }
        }
        // When a new point becomes current, its start (metres or seconds) is stored and the zoom
        // strip is rebuilt.
        if (i != run.curGPXZoomIndex) {
            run.curGPXZoomIndex = i;
            run.curGpxZoomIndexDistance = byDistance ? D - p.dist : S - p.sec;
            run.doRecreateGPXZoom.store(true, kRelease);
        }
        // Gradients carry one decimal: a change of 0.09 is none.
        if (std::abs(p.gradient - run.curGpxGradient) > 0.09 + 1e-9)
            changeCourseGradient(list, p, rides, now);
        else
            run.curGpxKmh = p.calcKmH();
    }

    // The distance line inside the current zoom strip segment.
    CourseMap* strip = form.rideDisplay.courseMap.get();
    // Checked at most once per second, and only with a strip and its distance line.
    if (strip && form.distanceLineGPX && now > strip->nextDistanceLineCheck) {
        strip->nextDistanceLineCheck = ride::plusMs(now, 1000);
        const int k = run.curGPXZoomIndex;
        if (k >= 0 && k < count) {
            const TGPXData& p = *list[k];
            const double width = strip->distancelineGPXWidth;
            double pos = 0;
            // The share of the current zoom point already covered, scaled to the strip: distance
            // 250, point start 200, dist 100 and width 80 give 40. A point with zero length or
            // duration leaves 0.
            if (!byDistance && p.sec > 0)
                pos = (run.exerciseDurationGonePlanned - run.curGpxData - run.curGpxZoomIndexDistance) / p.sec * width;
            else if (byDistance && p.dist > 0)
                pos = (distanceInSeq - run.curGpxZoomIndexDistance) / p.dist * width;
            run.newDistanceLineGPXPos = static_cast<float>(pos);
        }
    }
}

// This stores the new gradient, absolute height and speed, hands them to the sensor intake and
// queues the label. It then writes each present ride's trainer resistance and its grid cell.
void Courses::changeCourseGradient(const TGPXList& list, const TGPXData& point,
                                       const std::shared_ptr<TTraining> (&rides)[2], TDateTime now) {
    WorkoutRun& run = form.workoutRun;
    const double g = point.gradient;
    run.curGpxGradient = g;
    curGpxHeight = point.height + list.minHeight;
    run.curGpxKmh = point.calcKmH();
    if (form.performanceInfo) form.performanceInfo->addEntryDur("setCurrentGPXStep(Change)", 0);
    form.sensorIntake.setGradeHeight(g, curGpxHeight);
    if (form.updateLabelList) form.updateLabelList->addNewElement(lWattLeg, "\u0245 " + num(g) + "%");

    for (int r = 0; r < 2; ++r) {
        const std::shared_ptr<TTraining>& ride = rides[r];
        if (!ride) continue;
        const std::int32_t ratio = ride->gpxRatio;
        const std::int32_t v = slopeValue(g, ratio);
        std::atomic<std::int32_t>& cur = r == 0 ? run.curResistance1 : run.curResistance2;
        std::atomic<std::int32_t>& next = r == 0 ? run.nextResistance1 : run.nextResistance2;
        // Only a trainer that has finished initialisation is written. The grid is updated either
        // way.
        if (const auto trainer = run.trainer(r + 1); trainer && trainer->finishedInitialisation) {
            // The tick's ramp waits while the ramp is set up again here.
            std::lock_guard ramp(run.resistanceRampMutex);
            auto write = [&](std::int32_t value) { trainer->setResistance(value, true, false); };
            const std::int32_t old = cur;
            // In watt mode a target above 2.0 % or below -4.0 % starts flat at 20 or -40. cur
            // holds the target, and the ramp continues after 3 s uphill or 2 s downhill.
            if (trainer->inWattMode && (v > 20 || v < -40)) {
                cur = v;
                run.startWithResistanceDiff = v > 20 ? 20 : -40;
                next = run.startWithResistanceDiff.load();
                mlog::connectionsInfo("Flat start of Sequence " + num(v / 10.0));
                write(next);
                run.startWithResistanceFirstSeg = v > 20 ? 3 : 2;
                run.nextResistanceCheck = ride::plusMs(now, run.startWithResistanceFirstSeg * 1000.0);
                run.startWithResistance.store(true, kRelease);
            } else if (!trainer->inWattMode && (v > old + 20 || v < old - 40)) {
                run.startWithResistanceDiff = v > old ? 20 : -40;
                mlog::connectionsInfo("Flat step of Sequence " + num(old / 10.0) + "/" + num(v / 10.0));
                next = old + run.startWithResistanceDiff;
                cur = v;
                write(next);
                run.startWithResistanceFirstSeg = 1;
                run.nextResistanceCheck = ride::plusMs(now, 1000);
                run.startWithResistance.store(true, kRelease);
            } else {
                cur = v;
                write(v);
            }
        }
        TRiderGrid& grid = r == 0 ? run.riderGrid1 : run.riderGrid2;
        TRiderGridCell cell = grid.getCell(0, 1);
        std::string info;
        if (ratio == 100) {
            if (!run.distanceDisplay) cell.textX = num(g) + "\u066A";
        } else {
            if (!run.distanceDisplay) cell.textX = ratio <= 0 ? std::string("0%") : num(v / 10.0) + "%";
            info = std::to_string(ratio) + "\u066A";
        }
        cell.value = 0;
        grid.setCell(0, 1, cell);
        grid.setHeader(TRiderGrid::Header::WattInfo, info);
        // The change flags are stored only after the cell and header are set.
        grid.hasHeaderChanges.store(true, kRelease);
        grid.hasRow1Changes.store(true, kRelease);
    }
}
