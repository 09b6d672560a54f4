// The ride display tick's course work on the UI thread: the two map markers, the course video
// following the rider's speed, and queueing the course step with the course end and the
// planned-time correction.

#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "mainform/courses/CourseTick.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "sensors/BluetoothLEService.h"

namespace mainform::course {

// Only these three sports have their own icons; any other sport, including an empty one, uses
// "Bike". For example, ("Run", true, "R.png") gives "Run2R.png".
std::string markerIconFile(const std::string& sportType, bool recorded, const std::string& suffix) {
    const bool own = sportType == "Rower" || sportType == "Run" || sportType == "Kayak";
    return (own ? sportType : std::string("Bike")) + (recorded ? "2" : "") + suffix;
}

std::string swapIconDirection(const std::string& url, const std::string& suffix) {
    // An empty suffix matches every ending, so the url then comes back unchanged.
    if (url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) return url;
    const std::string from = suffix != "R.png" ? "R.png" : "L.png";
    const std::string to = suffix != "R.png" ? "L.png" : "R.png";
    std::string out = url;
    if (const std::size_t at = out.find(from); at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

bool courseEndReached(TTraining& ride, const TGPXList& course, double* partDist) {
    // The ride stays locked while its part list is read.
    auto guard = ride.lock();
    const TTrainingGPXValueListList* parts = ride.gpxValueListList.get();
    // Without a running part the result is false, and partDist is left untouched.
    if (!parts || parts->count() == 0 || !parts->running) return false;
    const double dist = (*parts)[parts->count() - 1]->dist;
    if (partDist) *partDist = dist;
    // With a course of 12.0, a part at 11.9996 already counts as the end.
    return dist >= course.dist - 0.0005;
}

}  // namespace mainform::course

namespace {

const TFormatSettings& dotFormat() {
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.decimalSeparator = ".";
        return s;
    }();
    return fs;
}

std::string num(double value) { return core::floatToStr(value, dotFormat()); }

// Fixed notation: width 15 with 3 decimals.
std::string fixed3(double value, const TFormatSettings& fs) { return core::floatToStrFixed(value, 15, 3, fs); }

}  // namespace

// The flags are cleared before painting, so a change the step stores meanwhile sets its flag again
// and shows on the next tick. visible() is only asked when a flag is set. Each marker has its own
// try, so a failure is logged and the other marker still paints.
void Courses::updateCourseMarkers() {
    WorkoutRun& run = form.workoutRun;
    const auto visible = [this] {
        const auto shown = form.rideDisplay.isMapVisible();
        return shown && *shown;
    };
    const std::string sport = form.workoutLibrary.exercise ? form.workoutLibrary.exercise->sportType : std::string();
    if (curGPX2Changed && visible()) {
        curGPX2Changed = false;
        // The recorded-ride marker moves only in distance modes, but its flag is cleared in every
        // mode.
        if (run.useOfGPXData > 0) {
            try {
                const std::string suffix = gpxDirSuffix(gpxDir2);
                if (updateMapMarker) updateMapMarker(true, mainform::course::markerIconFile(sport, true, suffix), suffix, curGpx2Lat,
                                curGpx2Lon);
            } catch (const std::exception& e) {
                mlog::error(std::string("Error during painting GPX: updateMapMarker2: ") + e.what());
            }
        }
    }
    if (curGPXChanged && visible()) {
        curGPXChanged = false;
        try {
            const std::string suffix = gpxDirSuffix(gpxDir);
            if (updateMapMarker) updateMapMarker(false, mainform::course::markerIconFile(sport, false, suffix), suffix, curGpxLat,
                            curGpxLon);
            if (run.centerBike && centerMapOnBike) centerMapOnBike();
        } catch (const std::exception& e) {
            mlog::error(std::string("Error during painting GPX: updateMapMarker: ") + e.what());
        }
    }
}

bool Courses::serveDistanceAutoPause() {
    WorkoutRun& run = form.workoutRun;
    // exchange consumes a request once, whether it came from the step or from the speed check.
    if (run.autoPauseEnter.exchange(false, std::memory_order_acquire)) {
        run.autoPause = true;
        run.autoPauseContinued = false;
        run.hidePopupInfo();
        if (ui::Memo* memo = run.c.mNextInfoT) {
            memo->beginUpdate();
            memo->clear();
            memo->addLine(translation::get(1629, "AutoPause activated: It will continue as soon as to ride again!"));
            memo->endUpdate();
        }
        if (run.c.mNextInfo) {
            run.setRectStrokeColor(run.c.mNextInfo, 0xFFDF2D8E);
            // 6000 ms turned into a fraction of a day, which is the unit TDateTime counts in.
            form.showNextInfoTTL = core::Clock::now() + 6000 / core::kMSecsPerDay;
            run.c.mNextInfo->visible = true;
            run.c.mNextInfo->bringToFront();
        }
        mlog::info("Pause training in dynamic duration mode");
        run.btPauseClickX(run.c.btPause);
        return true;
    }
    if (run.autoPauseContinued) {
        run.autoPauseContinued = false;
        run.autoPause = false;
        run.autoPauseEnter = false;
        // Restarts the comparison clock at this tick, so the speed check's interval counts from
        // the resume.
        run.compareNextGpxSpeed = form.rideDisplay.tickTime;
        mlog::info("Start training from AutoPause");
        run.btPlayClickInner(run.c.btPlay);
        return true;
    }
    return false;
}

void Courses::checkVideoSpeed() {
    WorkoutRun& run = form.workoutRun;
    RideDisplay& rd = form.rideDisplay;
    const TDateTime T = rd.tickTime;
    // The check needs a started comparison clock, no pause, a disabled play button and a due check
    // time.
    if (!(run.compareNextGpxSpeed > 0) || run.autoPause || run.autoPauseEnter) return;
    if (!rd.c.btPlay || rd.c.btPlay->enabled || T < rd.nextVideoSpeedChange) return;
    {
        std::lock_guard lock(run.ratioListMutex);
        // More than five speed samples are needed before any change is made.
        if (run.speedRatioList.count() <= 5) return;
    }
    // b is the interval in seconds (20 by default). The next check is scheduled b seconds ahead.
    const double b = nextVideoCheckStep;
    const TFormatSettings& fs = form.myFormatSettings;
    ICourseVideo* video = form.media.displayVideo2 ? courseVideo.get() : nullptr;
    std::string ward;
    const std::int64_t I = video ? video->getImageCurrentTime() : 0;
    const double P = video ? video->getImageCurrentPos() : 0;
    rd.nextVideoSpeedChange = ride::plusMs(T, b * 1000);
    double r = 0;
    double m = 0;
    bool standing = false;
    {
        std::lock_guard lock(run.ratioListMutex);
        r = run.speedRatioList.getPosAverage();
        standing = run.speedRatioList.last3PosNegative();
        m = run.wattRatioList.getAverage();
    }
    double D = 0;
    if (video) {
        double c0 = run.curGpxData;
        // With exactly one playlist-2 file not starting with "Pause.p", and an earlier part that
        // has a course file, c0 becomes 0. The planned time is then compared with the video time
        // directly.
        if (c0 > 0 && run.curSeqNr > 0) {
            const auto files = form.media.playListFileNames(2);
            int notPause = 0;
            if (files)
                for (const std::string& f : *files) notPause += f.rfind("Pause.p", 0) == 0 ? 0 : 1;
            bool earlierCourse = false;
            if (const auto& ex = form.workoutLibrary.exercise)
                for (int i = 0; i < run.curSeqNr && i < ex->sequenceList.count(); ++i)
                    earlierCourse = earlierCourse || !ex->sequenceList[i]->gpxFilename.empty();
            if (notPause == 1 && earlierCourse) c0 = 0;
        }
        // V is the video position on the workout's time: media time since startImageMediaTimeX,
        // converted from 100-ns units to seconds, plus exerciseMediaStart.
        const double V = static_cast<double>(I - startImageMediaTimeX) / 10000000.0 + exerciseMediaStart;
        D = run.exerciseDurationGonePlanned - c0 - V;
        curVideoDiff = D;
        // A difference over 100 s is logged. With dynamic speed it then resets the ratio to 1 and
        // cancels the seek.
        if (std::abs(D) > 100) {
            mlog::info("Calc Video-Diff: EDGP:" + num(run.exerciseDurationGonePlanned) + " CGPX:" + num(c0) +
                       " ICT:" + num(I / 10000000.0) + " ICP:" + num(P) +
                       " SIMTX:" + num(startImageMediaTimeX / 10000000.0) + " EMS:" + num(exerciseMediaStart) +
                       " ->" + num(D));
            if (form.media.useDynamicVideoSpeed) {
                r = 1;
                D = 0;
            }
        }
        // For differences from 3 to 20 s, t = r - D / b is kept within 25 % of r. With r = 1, D =
        // -10 and b = 20, t = 1.5 is limited to 1.25.
        if (r > 0 && std::abs(D) > 3 && std::abs(D) <= 20) {
            const double t = r - D / b;
            r = t > r ? std::min(t, 1.25 * r) : std::max(t, 0.75 * r);
        }
    }
    // This also pushes back the step's own auto-pause check by 4 s.
    run.nextAutoPauseCheck = ride::plusMs(T, 4000);
    // A pause request takes precedence over this interval's seek and speed change.
    if (m > -0.5 && m < 0.5 && standing) {
        mlog::info("set AutoPauseEnter: " + core::floatToStr(m, fs) + " " + "true");
        run.autoPauseEnter = true;
    } else if (video) {
        D = std::round(D * 100) / 100;
        if (std::abs(D) > 20) {
            // D in seconds becomes 100-ns units: D = 25 moves the media time by 250,000,000.
            const std::int64_t J = I + std::llround(D * 1000) * 10000;
            ward = " Ward Image: " + fixed3(P, fs) + " " + TStringUtils::IntToStrFormated(I) + (D < 0 ? "-" : "+") +
                   core::floatToStr(D, fs) + "=" + TStringUtils::IntToStrFormated(J) +
                   " OldSpeedRatio:" + core::floatToStr(video->getImageSpeed(), fs);
            video->setImageCurrentTime(J);
            curVideoDiff = 0;
        } else {
            ward = " No ward: " + core::floatToStr(D, fs);
        }
        if (form.media.useDynamicVideoSpeed) {
            // A ratio within 1 % of normal resets the speed. Other ratios are clamped to 0.1..5
            // and rounded to 0.01.
            if (r > 0.99 && r < 1.01) {
                r = 1;
                video->resetSpeedForImage();
            } else {
                r = r < 0.1 ? 0.1 : r > 5 ? 5 : std::round(r * 100) / 100;
                video->changeSpeedForImage(r);
            }
        } else {
            r = std::round(r * 100) / 100;
        }
    }
    {
        // The lists are cleared so the next interval averages only fresh samples.
        std::lock_guard lock(run.ratioListMutex);
        run.speedRatioList.clear();
        run.wattRatioList.clear();
    }
    run.compareNextGpxSpeed = T;

    const int rider = run.useOfGPXData;
    // Only distance modes with a set rider and a running part log the distances.
    if (rider != 1 && rider != 2) return;
    if (!(rider == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load())) return;
    const auto ride = run.ride(rider);
    if (!ride) return;
    double e = 0;
    {
        auto guard = ride->lock();
        const TTrainingGPXValueListList* parts = ride->gpxValueListList.get();
        if (!parts || parts->count() == 0 || !parts->running) return;
        e = (*parts)[parts->count() - 1]->dist;
    }
    const double d = ride->distanceInSeq;
    const std::string head = "Rider " + std::to_string(rider);
    // The rider's distance, the part's distance and the rest between them.
    const std::string dists = fixed3(d, fs) + "/" + fixed3(e, fs) + "/" + fixed3(e - d, fs);
    if (video)
        mlog::info(head + " (" + (form.media.useDynamicVideoSpeed ? "true" : "false") + "): " + dists +
                   " SpeedRatio: " + core::floatToStr(r, fs) + (D < 0 ? " Video Diff: " : " Video Diff: +") +
                   core::floatToStr(D, fs) + " CurPos: " + fixed3(P, fs) +
                   " CurTime: " + TStringUtils::getDurationStr(I / 10000000.0, true) + ward);
    else
        mlog::info(head + ": " + dists + " SpeedRatio: " + core::floatToStr(r, fs));
}

void Courses::serveCourseStep() {
    WorkoutRun& run = form.workoutRun;
    const RideDisplay::TickControls& c = form.rideDisplay.c;
    // The step runs only while riding (pause enabled), with valid course data and outside a
    // distance change.
    if (!c.btPause || !c.btPause->enabled || run.curGpxData < 0 || run.inTimerStepDistanceChange) return;
    if (form.performanceInfo) form.performanceInfo->addEntryDur("addGpxCheck", 0);
    TBluetoothLEService::addGpxCheck();
    const int mode = run.useOfGPXData;
    std::shared_ptr<TTraining> ride;
    if ((mode == 1 && run.trainingRider1Set) || (mode == 2 && run.trainingRider2Set)) ride = run.ride(mode);
    const TGPXList* course = run.curSeq ? run.curSeq->gpxList.get() : nullptr;
    double partDist = 0;
    // stepClock advances the workout by the given seconds. Unless the video has ended, its start
    // moves back by the same milliseconds as a day fraction, so its elapsed time moves along.
    const auto stepClock = [&](double seconds) {
        if (!form.media.endReached2)
            form.media.playDurationStart2 =
                form.media.playDurationStart2 - static_cast<double>(std::llround(seconds * 1000)) / core::kMSecsPerDay;
        run.processTimerStep(seconds, true, false, false);
    };
    // At the course end the rest of the leg is skipped at once. Otherwise a correction offered by
    // the step is applied once, since exchange clears it.
    if (ride && course && mainform::course::courseEndReached(*ride, *course, &partDist)) {
        mlog::info("Yet at the end of the gpx-route: " + num(ride->distanceInSeq) + "/" + num(partDist) + "/" +
                   num(course->dist) + "-> " + num(-run.legDurationRest - 1));
        stepClock(run.legDurationRest);
    } else if (run.nextTimeDiffSet.exchange(false, std::memory_order_acquire)) {
        stepClock(run.nextTimeDiff);
    }
}
