// Leg and workout times on the riding screen, and the legs of a free training made while it
// is ridden, with their share of the threshold and their level.

#include <cmath>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/display/DiagramGeometry.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "sensors/BluetoothLETrainer.h"

using mainform::ratioOr;

namespace {

// Skips a null label and writes only when the text differs, so a tick that finds nothing new sets
// no text.
void setText(ui::TextControl* label, const std::string& text) {
    if (label && label->text != text) label->setText(text);
}

// Upper bounds of the percent per level (XS to XXL); above the last: XXXL.
constexpr std::int32_t kBikeBounds[6] = {55, 74, 89, 104, 119, 149};
// Both tables rise from level 0 upward. calcLevelPercent takes the index of the first bound that p
// does not exceed, and the level stays 6 when p is above the last bound.
constexpr std::int32_t kRunBounds[6] = {78, 88, 95, 101, 120, 150};

}  // namespace

// Refreshes the leg and exercise texts, the duration, done and distance markers and the progress
// ring from WorkoutRun. It runs in one of two modes, chosen by dynamicDurationDisplay.
void RideDisplay::displayLegTimes() {
    WorkoutRun& run = form.workoutRun;
    const TFormatSettings& fs = form.myFormatSettings;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // Gives nullopt when the rider has no ride. Otherwise it reads under the ride's lock: the
    // in-sequence distance when inSeq is set, else the whole distance.
    const auto rideDistance = [&](int rider, bool inSeq) -> std::optional<double> {
        auto ride = run.ride(rider);
        if (!ride) return std::nullopt;
        auto guard = ride->lock();
        return inSeq ? ride->distanceInSeq.load() : ride->distance;
    };
    // In dynamic mode the leg time comes from the real leg duration and the rest time is blanked.
    if (run.dynamicDurationDisplay) {
        setText(control<ui::TextControl>("lGoneTimeLeg"),
                TStringUtils::getDurationStr(run.legDurationGoneReal - run.diffLegGone, true));
        setText(control<ui::TextControl>("lResTimeLeg"), "");
        // Without the ride the distance text stays empty.
        const auto d = rideDistance(run.useOfGPXData == 1 ? 1 : 2, true);
        setText(control<ui::TextControl>("lLegInfo"),
                d ? getDistanceWithUnit(run.finishedDistanceInSeq + *d - run.skipDistance) : std::string());
    } else {
        // For a race the distance comes from rider 1 when that rider is set, else from rider 2.
        // With neither set, the label is blanked.
        if (exercise && exercise->exerciseType == TExerciseType::RACE) {
            std::optional<double> d;
            if (run.trainingRider1Set) d = rideDistance(1, false);
            else if (run.trainingRider2Set) d = rideDistance(2, false);
            setText(control<ui::TextControl>("lWattLeg"), d ? getDistanceWithUnit(*d) : std::string());
        }
        setText(control<ui::TextControl>("lGoneTimeLeg"),
                TStringUtils::getDurationStr(run.legDurationGone - run.diffLegGone, true));
        // A distance target shows the distance left; otherwise the remaining leg time is shown in
        // signed form.
        setText(control<ui::TextControl>("lResTimeLeg"),
                run.isTargetDistance ? TStringUtils::getDistanceStr(run.legDistanceRest, fs)
                                     : TStringUtils::getDurationStrNeg(run.legDurationRest, true));
    }
    // The ridden share of a distance leg in seconds (0 without a distance to ride).
    const double distanceShare =
        run.isTargetDistance ? ratioOr(run.legDistanceGone, run.legDistanceTarget, 0) * run.legDurationRest : 0;
    // When noTextForExerciseTimer is set, only the exercise texts are skipped; the markers below
    // are still moved.
    if (!run.noTextForExerciseTimer) {
        setText(control<ui::TextControl>("lGoneTimeExercise"),
                TStringUtils::getDurationStr(run.exerciseDurationGoneReal, true));
        setText(control<ui::TextControl>("lResTimeExercise"),
                TStringUtils::getDurationStrNeg(run.exerciseDurationRest - distanceShare, true));
    }
    // For example, 600 s planned plus a share of 250/1000 × 400 s = 100 s gives 700 s. Out of 1400
    // s on a 280-wide area, that puts the duration line at x = 140.
    const double planned = run.exerciseDurationGonePlanned + distanceShare;
    ui::Control* area = control<ui::Control>("rExercise");
    // Without the area the width is 0, which puts the markers at 0.
    const double w = area ? area->width : 0;
    if (durationLine)
        durationLine->setPosition(static_cast<float>(ratioOr(planned, run.exerciseDurationPlanned, 0) * w),
                                  durationLine->y);
    // Must follow the move of the duration line, because the zoom control's place depends on that
    // line's x.
    alignRGPXZoom();
    if (doneLine) {
        // The current done line spans from where this done stretch began to the planned position.
        // A negative span is clamped to zero width.
        const double width = ratioOr(planned - run.exerciseDoneStart, run.exerciseDurationPlanned, 0) * w;
        doneLine->setSize(static_cast<float>(std::max(0.0, width)), doneLine->height);
    }
    ui::Control* strip = control<ui::Control>("gpxRect");
    // Moves only when the distance line exists, its display is on, the current sequence has a
    // course and the strip is shown.
    if (distanceLine && run.distanceLineDisplay && run.curSeq && WorkoutRun::hasCourse(run.curSeq) && strip) {
        std::optional<double> d;
        // The value 0 uses the run's own distance and 1 or 2 that rider's in-sequence distance.
        // Any other value leaves d empty and the line where it was.
        if (run.useOfGPXData == 0) d = run.curDistance;
        else if (run.useOfGPXData == 1) d = rideDistance(1, true);
        else if (run.useOfGPXData == 2) d = rideDistance(2, true);
        if (d)
            distanceLine->setPosition(
                static_cast<float>(ratioOr(*d, run.curSeq->gpxList->dist, 0) * (strip->width - 1)), distanceLine->y);
    }
    // The ring is filled in percent of the leg. For example, 300 of 1200 s gives 25. With a zero
    // target it reads 0.
    if (auto* ring = control<ui::ProgressRing>("pOut")) {
        ring->beginUpdate();
        if (run.isTargetDistance) ring->value = static_cast<float>(ratioOr(run.legDistanceGone * 100, run.legDistanceTarget, 0));
        else ring->value = static_cast<float>(ratioOr(run.legDurationGone * 100, run.legDuration, 0));
        ring->endUpdate();
    }
}

// Appends the slope rounded half-even only when it is positive. For example, 4.5 becomes 4 and
// gives " Ʌ4%"; a flat or downhill slope adds nothing.
std::string RideDisplay::getDurationWithSlope(std::int32_t seconds, float slope) const {
    std::string text = TStringUtils::getInMinSecs(seconds);
    if (slope > 0) text += " Ʌ" + std::to_string(core::roundHalfEven(slope)) + "%";
    return text;
}

// Works only on a simple exercise that has run for some real time. The driving rider is 1 if set,
// else 2, else 0, and ERG means there is a driving rider not forced into SIM mode.
void RideDisplay::updateSimpleExerciseLeg(std::int32_t value) {
    WorkoutRun& run = form.workoutRun;
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise || !run.simpleExercise || run.exerciseDurationGoneReal <= 0) return;
    int driving = run.trainingRider1Set ? 1 : run.trainingRider2Set ? 2 : 0;
    const bool erg = driving != 0 && !(driving == 1 ? run.forceSIMMode1 : run.forceSIMMode2);
    // After more than 10 s in the current leg, a new leg is split off and its times restart at 0.
    // Its level comes from value in ERG mode. Otherwise it takes the levelRatio of the leg before
    // the last one, or value when there is only one leg.
    if (run.legDurationGone > 10) {
        splitCurrentLeg();
        run.legDurationGone = 0;
        run.legDurationGoneReal = 0;
        // The new leg's length, 900 s after a split, or 0 without a current leg.
        run.legDuration = run.legDurationRest = run.curLeg ? run.curLeg->duration : 0;
        if (erg) {
            calcLevelPercent(value);
        } else {
            const TLegList& legs = run.curSeq->legList;
            calcLevelPercent(legs.count() > 1 ? legs[legs.count() - 2]->levelRatio : value);
        }
        displayLegInfo(run.curSeqNr, 1, run.curLegNr, true, false, true, false, true, false);
    } else {
        // Within the first 10 s only ERG mode updates the level of the current leg.
        if (erg) calcLevelPercent(value);
        displayLegInfo(run.curSeqNr, 1, run.curLegNr, true, false, false, false, true, false);
    }
    // Redraws the exercise so the split or changed level shows in the diagram.
    displayExercise(exercise, true);
}

// Cuts the current leg at the time ridden in it, rounded half-even. It appends a 900 s leg with
// rpm and bpm set to -1 and makes that leg current.
void RideDisplay::splitCurrentLeg() {
    WorkoutRun& run = form.workoutRun;
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise || !run.curSeq || !run.curLeg) return;
    const std::int32_t gone = static_cast<std::int32_t>(
        core::roundHalfEven(run.exerciseDurationGoneReal - exercise->getDurationExt()));
    // Keeps the part of the old leg that was not ridden, so the totals grow only by what the new
    // leg adds beyond it.
    const std::int32_t rest = run.curLeg->duration - gone;
    run.curLeg->duration = gone;
    auto* leg = new TLeg();
    leg->rpm = -1;
    leg->bpmMin = -1;
    leg->bpmMax = -1;
    leg->duration = 900;
    run.curSeq->legList.add(leg);
    run.curLeg = leg;
    ++run.curLegNr;
    ++run.nextLegNr;
    // True only when the list was empty before the add; the planned gone time then restarts at 0.
    if (run.curSeq->legList.count() == 1) run.exerciseDurationGonePlanned = 0;
    // For example, a 900 s leg cut at 120 s leaves 780 s, so each total grows by 900 − 780 = 120
    // s.
    run.exerciseDurationRest += 900 - rest;
    run.exerciseDurationReal += 900 - rest;
    run.exerciseDurationPlanned += 900 - rest;
}

// Sets the current leg's levelRatio and legLevel. A value of 0 or more is stored as given; a
// negative value means measuring from a rider. m stays -1 and p stays 100 when nothing is
// measured.
void RideDisplay::calcLevelPercent(std::int32_t value) {
    WorkoutRun& run = form.workoutRun;
    TExercise* exercise = form.workoutLibrary.exercise.get();
    TLeg* leg = run.curLeg;
    if (!leg) return;
    const bool runDisplay = form.runDisplay;
    double m = -1;
    std::int64_t p = 100;
    const TLevelCounterList* zones = nullptr;
    std::shared_ptr<TTraining> zoneRide;
    if (value >= 0) {
        leg->levelRatio = value;
    } else {
        std::int32_t t = 0;
        bool found = false;
        // First choice: the first rider with a trainer. A paused ride reads its own current watt,
        // otherwise the trainer's live watt is used.
        for (int r = 1; r <= 2 && !found; ++r) {
            auto trainer = run.trainer(r);
            if (!trainer) continue;
            found = true;
            zoneRide = run.ride(r);
            m = zoneRide && zoneRide->isPause ? zoneRide->getCurrentWattExt() : trainer->currentWatt.load();
            t = r == 1 ? run.ftp1 : run.ftp2;
        }
        // Fallback when no trainer was found: the first rider whose training is set and who has a
        // ride.
        for (int r = 1; r <= 2 && !found; ++r) {
            if (!(r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load())) continue;
            zoneRide = run.ride(r);
            if (!zoneRide) continue;
            found = true;
            m = zoneRide->getCurrentWattExt();
            t = r == 1 ? run.ftp1 : run.ftp2;
        }
        // The target-watt zones of the chosen ride, if any, replace the fixed tables below.
        if (zoneRide) zones = zoneRide->targetWattLevelCounterList.get();
        // A measured pace of 0 or less on the running display counts as no source.
        if (found && runDisplay && m <= 0) found = false, m = -1;
        if (found) {
            const bool ratio = exercise && exercise->ratioExercise;
            // Without a threshold the measured value itself is stored. On the running display p is
            // threshold over pace, for example 300 × 100 / 330 → 91. On the bike it is watt over
            // threshold, for example 250 × 100 / 200 → 125.
            if (t <= 0) {
                leg->levelRatio = static_cast<std::int32_t>(m);
            } else if (runDisplay && !ratio) {
                leg->levelRatio = static_cast<std::int32_t>(m);
                p = core::roundHalfEven(t * 100.0 / m);
            } else if (runDisplay) {
                p = core::roundHalfEven(t * 100.0 / m);
                leg->levelRatio = static_cast<std::int32_t>(p);
            } else {
                p = core::roundHalfEven(m * 100.0 / t);
                leg->levelRatio = static_cast<std::int32_t>(p);
            }
        }
    }
    // Keeps the highest levelRatio seen in the exercise for its display.
    if (exercise && exercise->maxLevelRatioDisplay < leg->levelRatio) exercise->maxLevelRatioDisplay = leg->levelRatio;
    int level = 6;
    // The zones are used only with a measured m and a non-empty list. The level is the first of at
    // most six bounds that m reaches: at or below on the bike, at or above when running. If a
    // shorter list holds none, the level is its count.
    if (m > -1 && zones && zones->count() > 0) {
        const int n = zones->count();
        for (int i = 0; i <= 5; ++i) {
            if (i == n) {
                level = i;
                break;
            }
            const double bound = (*zones)[i]->maxValue;
            if (runDisplay ? m >= bound : m <= bound) {
                level = i;
                break;
            }
        }
    } else {
        // Without zones p is checked against the tables. A given value leaves p at 100, which is
        // level 3 in both tables.
        const std::int32_t* bounds = runDisplay ? kRunBounds : kBikeBounds;
        for (int i = 0; i < 6; ++i) {
            if (p <= bounds[i]) {
                level = i;
                break;
            }
        }
    }
    leg->legLevel = static_cast<TLegLevel>(level);
}
