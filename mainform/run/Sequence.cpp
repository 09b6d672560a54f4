// Moving the run position between sequences and legs, and preparing the riding screen for
// the sequence that becomes current: a course part with its diagram or a structured part.

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/SimplePolygon.h"

namespace {

// A sequence counts only when it exists and has at least one leg; empty ones are passed over when
// moving between sequences.
bool hasLegs(const TSequence* sequence) { return sequence && sequence->legList.count() > 0; }

// Bounds-checked lookup: a null exercise or an index out of range gives nullptr instead of reading
// past the list.
TSequence* sequenceAt(const TExercise* exercise, std::int32_t index) {
    if (!exercise || index < 0 || index >= exercise->sequenceList.count()) return nullptr;
    return exercise->sequenceList[index];
}

TLeg* legAt(const TSequence* sequence, std::int32_t index) {
    if (!sequence || index < 0 || index >= sequence->legList.count()) return nullptr;
    return sequence->legList[index];
}

// Formats with the file format settings rather than the user's, so log lines keep one number
// format.
std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

}  // namespace

// Computes the position after the current leg into nextSeqNr, nextLoopNr and nextLegNr. Free
// training leaves these positions alone; once time has passed, it splits the open leg and redraws
// the workout instead.
void WorkoutRun::initNextNr() {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (simpleExercise) {
        if (exerciseDurationGoneReal > 0) {
            form.rideDisplay.splitCurrentLeg();
            form.rideDisplay.calcLevelPercent(-1);
            form.rideDisplay.displayExercise(exercise, true);
        }
    } else {
        if (!curSeq || !exercise) return;
        nextSeqNr = curSeqNr;
        nextLoopNr = curLoopNr;
        nextLegNr = curLegNr;
        const int n = curSeq->legList.count();
        // A pass ends on its last leg, or on the second-to-last one during the final pass of a
        // sequence that skips its last leg. Example: with 4 legs, loops 3 and skipLastLeg, pass 2
        // ends at leg 2.
        const bool passEnds = curLegNr == n - 1 ||
                              (curSeq->skipLastLeg && curLoopNr + 1 == curSeq->loops && curLegNr == n - 2);
        if (!passEnds) {
            nextLegNr = curLegNr + 1;
        } else if (curSeq->loops >= 0 && curSeq->loops - 1 == curLoopNr) {
            const int count = exercise->sequenceList.count();
            // nextSeqNr may end up equal to the number of sequences, which ends the workout after
            // this leg.
            nextSeqNr = curSeqNr + 1;
            while (nextSeqNr < count && !hasLegs(exercise->sequenceList[nextSeqNr])) ++nextSeqNr;
            nextLoopNr = 0;
            const TSequence* next = sequenceAt(exercise, nextSeqNr);
            // skipFirstLeg applies only when entering a sequence; later passes start again at leg
            // 0.
            nextLegNr = next && next->skipFirstLeg && next->legList.count() > 1 ? 1 : 0;
        } else {
            nextLoopNr = curLoopNr + 1;
            nextLegNr = 0;
        }
    }
    mlog::info("initNextNr " + std::to_string(curSeqNr) + "/" + std::to_string(curLoopNr) + "/" +
               std::to_string(curLegNr) + " " + std::to_string(nextSeqNr) + "/" + std::to_string(nextLoopNr) +
               "/" + std::to_string(nextLegNr));
}

// Steps the current position back by one leg and makes the old current position the next one, then
// redraws both leg lines and resets the leg times. With keepEnd the leg counts as fully ridden,
// otherwise as not started. Returns early without a workout, with a single empty sequence, or when
// the current leg does not exist.
void WorkoutRun::initLastNr(bool keepEnd) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise || exercise->sequenceList.count() == 0) return;
    if (exercise->sequenceList.count() == 1 && !hasLegs(exercise->sequenceList[0])) return;
    if (!legAt(sequenceAt(exercise, curSeqNr), curLegNr)) {
        mlog::info("initLastNr: no leg at " + std::to_string(curSeqNr) + "/" + std::to_string(curLegNr));
        return;
    }
    nextSeqNr = curSeqNr;
    nextLoopNr = curLoopNr;
    nextLegNr = curLegNr;
    // Going back tries the previous leg, then the last leg of the previous pass, then the last
    // pass of the nearest earlier sequence with legs. At the very first leg the position stays
    // where it is.
    if (curLegNr > 0) {
        --curLegNr;
    } else if (curLoopNr > 0) {
        --curLoopNr;
        curLegNr = curSeq->legList.count() - 1;
    } else if (curSeqNr > 0) {
        // The sequence before that has legs; empty ones are passed over.
        std::int32_t previous = curSeqNr - 1;
        while (previous >= 0 && !hasLegs(exercise->sequenceList[previous])) --previous;
        if (previous >= 0) {
            curSeqNr = previous;
            // initCurSeq runs after curSeqNr has changed, so curSeq switches and the course or
            // structured display is prepared for that sequence.
            initCurSeq(false);
            const TSequence* seq = exercise->sequenceList[curSeqNr];
            curLoopNr = seq->loops - 1;
            const int count = seq->legList.count();
            // The last leg is left out when the sequence skips it and has more than one leg.
            curLegNr = seq->skipLastLeg && count > 1 ? count - 2 : count - 1;
        }
    }
    mlog::info("(XXX) initLastNr: " + std::to_string(curLegNr));
    // curLeg may be null here, and the leg times then become 0.
    curLeg = legAt(curSeq, curLegNr);
    form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, false, true, true, true);
    form.rideDisplay.displayLegInfo(nextSeqNr, nextLoopNr, nextLegNr, false, true, false, true, true, true);
    const double duration = curLeg ? curLeg->duration : 0;
    if (keepEnd) {
        legDurationGone = duration;
        legDurationGoneReal = duration;
        legDurationRest = 0;
    } else {
        legDurationGone = 0;
        legDurationGoneReal = 0;
        legDurationRest = duration;
    }
    legDuration = duration;
}

// Makes sequence curSeqNr current and prepares the screen for it. Without force it returns when
// that sequence is already current, except for a course on a later pass, which is set up again so
// each pass replays the course.
void WorkoutRun::initCurSeq(bool force) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) return;
    // Moving to sequence 1 jumps straight to the resume sequence when that lies further ahead.
    if (curSeqNr == 1 && skipCurSeqNr > curSeqNr) curSeqNr = skipCurSeqNr;
    TSequence* seq = sequenceAt(exercise, curSeqNr);
    if (!seq) {
        mlog::info("initCurSeq: no sequence " + std::to_string(curSeqNr));
        return;
    }
    if (!force && seq == curSeq && (!hasCourse(curSeq) || curLoopNr == 0)) return;

    curSeq = seq;
    // The course is published for a course sequence, and nullptr for any other.
    Courses::publishCourseSeq(form, form.workoutLibrary.exercise, hasCourse(seq) ? seq : nullptr);
    curGPXZoomIndex = -1;
    curGpxKmh = -1;
    curDistance = 0;
    curGpxDiff2 = 0;
    inSkipSeq = false;
    nextSkipSeq = false;
    mlog::info("initCurSeq " + std::to_string(curSeqNr) + " " + std::to_string(skipCurSeqNr) + " " +
               std::to_string(skipCurGPXZoom));

    // Resuming inside this sequence: the distance of the course points before skipCurGPXZoom
    // becomes the starting distance, and the done time starts at the planned time plus the resumed
    // seconds.
    if (curSeqNr == skipCurSeqNr) {
        curDistance = 0;
        if (seq->gpxList)
            for (int i = 0; i < skipCurGPXZoom && i < seq->gpxList->count(); ++i)
                curDistance += seq->gpxList->items(i)->dist;
        skipDistance = curDistance;
        mlog::info("Skip distance " + num(skipDistance));
        exerciseDoneStart = exerciseDurationGonePlanned + skipCurGPXTime;
        inSkipSeq = true;
        // addPart1 and addPart2 are set, for riders with a training, only when resuming past the
        // first sequence.
        if (curSeqNr > 0) {
            if (trainingRider1Set) {
                addPart1 = true;
                exerciseDoneStart1 = exerciseDurationGonePlanned + skipCurGPXTime;
            }
            if (trainingRider2Set) {
                addPart2 = true;
                exerciseDoneStart2 = exerciseDurationGonePlanned + skipCurGPXTime;
            }
        }
        form.rideDisplay.createProgressLine();
    } else {
        skipDistance = 0;
    }

    // Finds the leg that contains the resumed second. Example: with legs of 60, 120 and 60 s and
    // skipCurGPXTime 100, the sums 60 and then 180 pass 100 at leg 1. So diffLegGone = 120 - (180
    // - 100) = 40 s into that leg, and legDurationRest = -40.
    if (curSeqNr == skipCurSeqNr && curSeqNr > 0) {
        double sum = 0;
        for (int i = 0; i < seq->legList.count(); ++i) {
            sum += seq->legList[i]->duration;
            if (sum > skipCurGPXTime) {
                curLegNr = i;
                mlog::info("(XXX) initCurSeq.curLegNr " + std::to_string(curLegNr));
                diffLegGone = seq->legList[i]->duration - (sum - skipCurGPXTime);
                legDurationRest = -diffLegGone;
                break;
            }
        }
        // initNextNr needs the curLegNr just found, so it runs after the search.
        initNextNr();
        exerciseDurationGonePlanned += skipCurGPXTime;
        curGpxDiff2 = skipCurGPXTime;
        // The sequence's course offset is the resumed time rounded half-even to whole seconds.
        seq->gpxOffset = static_cast<std::int32_t>(core::roundHalfEven(skipCurGPXTime));
        form.media.syncExercise(false, true);
    }

    useOfGPXDataShowDiff = false;
    compareNextGpxSpeed = 0;
    {
        // The ratio lists are shared with the sensor intake, so they are cleared under
        // ratioListMutex.
        std::lock_guard<std::mutex> lock(ratioListMutex);
        speedRatioList.clear();
        wattRatioList.clear();
    }
    legPlaylist.clear();

    // A sequence with a course point list gets the course setup; any other gets the structured
    // setup.
    if (seq->gpxList)
        initCoursePart(force);
    else
        initStructuredPart();
    resetWattButtons();
}

// Sets up the riding screen for a course sequence: button captions, course position values, the
// diagram, the zoom view and SIM headers. curSeq must be set and have a gpxList, which initCurSeq
// checks before calling.
void WorkoutRun::initCoursePart(bool force) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    TSequence* seq = curSeq;
    mlog::info("InitCurSeq with GpxList " + num(skipDistance));
    // curGpxData is -1 at the start and after a structured part, so the captions switch to slope
    // steps only when coming from one of those.
    if (curGpxData == -1) {
        // The quick and rider buttons change the slope in per cent here.
        struct Caption {
            const char* name;
            const char* caption;
        };
        const Caption captions[] = {{"btWattMinus1", "-10 %"},  {"btWattMinus2", "-10 %"},
                                    {"btWattPlus1", "+10 %"},   {"btWattPlus2", "+10 %"},
                                    {"btQuickMinus1", "-1 %"},  {"btQuickPlus1", "+1 %"},
                                    {"btQuickMinus10", "-5 %"}, {"btQuickPlus10", "+5 %"},
                                    {"btQuickMinus25", "-10 %"}, {"btQuickPlus25", "+10 %"},
                                    {"btQuickMinus50", "-20 %"}, {"btQuickPlus50", "+20 %"}};
        for (const Caption& cap : captions) {
            if (auto* b = control<ui::TextControl>(cap.name)) {
                b->setText(cap.caption);
                if (std::string(cap.name).find("Minus") != std::string::npos)
                    b->hint = translation::get(7016, "Decrease the slope");
                else
                    b->hint = translation::get(7015, "Increase the slope");
            }
        }
        const char* hints[4][2] = {{"+0.5km/h", "+10 %"}, {"+0.1km/h", "+1 %"}, {"-0.1km/h", "-1 %"},
                                   {"-0.5km/h", "-10 %"}};
        // Each rider's four arrows get a speed step on the run display and a slope step otherwise.
        for (auto& arrows : c.riderArrows)
            for (int k = 0; k < 4; ++k)
                if (arrows[k]) arrows[k]->hint = hints[k][form.runDisplay ? 0 : 1];
    }
    for (ui::Control* out : c.pRiderOut)
        if (out) out->visible = false;
    newMap = true;
    mapZoomChanged = -2;
    centerBike = false;
    curGpxData = 0;
    curGpxData2 = 0;
    curGpxDiff = 0;
    curGpxGradient = -1000;
    if (doWriteCrashFile)
        for (int r = 1; r <= 2; ++r)
            if (auto training = ride(r)) training->addGPXDistanceToCrashFile(0);
    // The course start time is the sum of all earlier sequences' durations, plus one pass's
    // duration for each pass already done. Example: earlier sequences of 600 s and 900 s, 300 s
    // per pass and curLoopNr 2 give 1500 + 600 = 2100.
    std::int64_t start = 0;
    for (int i = 0; i < curSeqNr && i < exercise->sequenceList.count(); ++i)
        start += exercise->sequenceList[i]->getDuration();
    start += static_cast<std::int64_t>(seq->getDurationWithoutLoop()) * std::max(curLoopNr, 0);
    curGpxData = static_cast<std::int32_t>(start);
    // The real time gone plus the resumed seconds is the course position on the real clock.
    curGpxData2 = exerciseDurationGoneReal + skipCurGPXTime;
    form.rideDisplay.setRGPXZoomSize(false);
    double dist = 0;
    double sec = 0;
    // The summed distance and time are only logged.
    for (const TGPXData* p : *seq->gpxList) {
        dist += p->dist;
        sec += p->sec;
    }
    mlog::info("InitCurSeq (curGpxData): " + std::to_string(curGpxData) + " " +
               std::to_string(seq->gpxList->count()) + " " + num(dist) + " " + num(sec));
    // The rect is emptied first, because drawCourseDiagram only adds lines, bars and the label.
    clearGpxRect(false);
    for (TRiderGrid* grid : {&riderGrid1, &riderGrid2}) {
        if (auto* l = dynamic_cast<ui::TextControl*>(grid->lRiderBPMLap)) l->setText("");
        if (auto* l = dynamic_cast<ui::TextControl*>(grid->lRiderRPMLap)) l->setText("");
    }
    for (auto& rings : c.riderRings)
        if (rings[0]) rings[0]->value = 0;
    drawCourseDiagram();
    form.rideDisplay.restartProgressLine();
    if (gpxUsePace) {
        if (c.rGPXZoom) c.rGPXZoom->visible = false;
        if (c.rGPXZoomBT) c.rGPXZoomBT->visible = false;
    } else {
        if (c.rGPXZoomBT && c.rExerciseDescription) {
            const float x = c.rExerciseDescription->visible
                                ? c.rExerciseDescription->x + c.rExerciseDescription->width + 1
                                : c.rExerciseDescription->x;
            c.rGPXZoomBT->setPosition(x, c.rExerciseDescription->y);
        }
        if (c.rGPXZoom && c.rExercise) c.rGPXZoom->setPosition(c.rGPXZoom->x, c.rExercise->y);
        // The zoom view starts at the resumed course point when there is one, otherwise at 0.
        form.rideDisplay.recreateRGPXZoom(skipCurGPXZoom > 0 ? skipCurGPXZoom : 0, false);
        const bool zoomShown = c.rGPXZoom && c.rGPXZoom->visible;
        const bool buttonsShown = c.rGPXZoomBT && c.rGPXZoomBT->visible;
        // If neither is shown, the zoom view appears while the pause button is enabled; otherwise
        // the zoom buttons appear.
        if (!zoomShown && !buttonsShown) {
            const bool running = c.btPause && c.btPause->enabled;
            if (running && c.rGPXZoom)
                c.rGPXZoom->visible = true;
            else if (!running && c.rGPXZoomBT)
                c.rGPXZoomBT->visible = true;
        }
    }
    // A forced re-setup keeps the current playlist mapping.
    if (!force) form.media.mapPlaylistToLegs();
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        auto device = trainer(r);
        // Riders with a training and a trainer that has finished initialising get a SIM header on
        // their grid.
        if (set && ride(r) && device && device->finishedInitialisation) {
            TRiderGrid& grid = r == 1 ? riderGrid1 : riderGrid2;
            grid.riderHeader = "SIM";
            grid.hasHeaderChanges = true;
        }
    }
    // The map is redrawn at once only when the GPX tab is showing.
    if (form.TabControl && c.tiGPX && form.TabControl->activeTab() == c.tiGPX) form.rideDisplay.redisplayMap();
}

// Draws the course profile into gpxRect over the area of rExercise: a line for each whole
// kilometre and one bar per point or group of points, with heights scaled to the course's range.
// Nothing is cleared here.
void WorkoutRun::drawCourseDiagram() {
    ui::Control* rect = c.gpxRect;
    const TSequence* seq = curSeq;
    if (!rect || !seq || !seq->gpxList) return;
    if (c.rExercise) rect->setBounds(c.rExercise->x, c.rExercise->y, c.rExercise->width, c.rExercise->height);
    const TGPXList& list = *seq->gpxList;
    const double length = list.dist;
    const float width = rect->width;
    const float height = rect->height;
    // A course of no length has no kilometres and no bars.
    if (length > 0) {
        const double km = length / 1000.0;
        const int whole = static_cast<int>(km);
        for (int k = 1; k <= whole; ++k) {
            auto* line = rect->add<ui::Line>();
            line->lineType = ui::LineType::Left;
            // Example: width 401 and a 2500 m course give km 2.5, so lines fall at x = 160 and
            // 320; every third line uses another dash style.
            const float x = static_cast<float>((width - 1) / km * k);
            line->setBounds(x, 0, 1, height);
            line->stroke.color = 0xFF717981;
            line->stroke.thickness = 1;
            line->stroke.dash = k % 3 == 0 ? ui::DashStyle::DashDotDot : ui::DashStyle::Dot;
            line->hitTest = false;
        }
        const double range = gpxUsePace ? list.diffPace : list.diffHeight;
        // The height or pace range plus the margin addDiff at both ends. Each bar's height is its
        // value plus addDiff, as a share of that span, within height - 14 pixels.
        const double span = range + 2 * list.addDiff;
        const auto barHeight = [&](const TGPXData* p) {
            const double value = gpxUsePace ? p->pace : p->height;
            // A flat course without margins has no height to scale to.
            return span == 0 ? 0.0f : static_cast<float>((height - 14) * ((value + list.addDiff) / span));
        };
        double pending = 0;
        double placed = 0;
        const int count = list.count();
        for (int i = 0; i < count; ++i) {
            const TGPXData* p = list[i];
            // Points narrower than a pixel add up their width. The bar is drawn at the point where
            // the total reaches 1 pixel and covers the skipped points too.
            pending += p->dist / length * (width - 1);
            if (pending < 1) continue;
            // Points before the resume point, or all points of a sequence before the resume
            // sequence, get the done colour.
            const bool done = (curSeqNr < skipCurSeqNr) ||
                              (curSeqNr == skipCurSeqNr && skipCurGPXZoom >= 0 && i < skipCurGPXZoom);
            const std::uint32_t color = gpxUsePace ? p->getPaceColor(static_cast<float>(list.diffPace))
                                        : done     ? p->getGradientColorDone()
                                                   : p->getGradientColor();
            const float h = barHeight(p);
            auto* bar = rect->add<TSimplePolygon>();
            bar->setBounds(static_cast<float>(placed), height - h, static_cast<float>(pending), h);
            // The bar's top slopes to the next point's height; the last bar is flat.
            bar->heightEnd = i + 1 < count ? barHeight(list[i + 1]) : h;
            bar->fill.color = color;
            bar->stroke.color = color;
            bar->stroke.thickness = 1;
            bar->hitTest = false;
            placed += pending;
            pending = 0;
        }
    }
    auto* label = rect->add<ui::Label>();
    label->setText(translation::get(1353, "Distance"));
    label->textSettings.font.size = 12;
    label->textSettings.font.bold = true;
    label->textSettings.fontColor = 0xFFFFFFFF;
    label->textSettings.hAlign = ui::TextAlign::Trailing;
    label->styledSettings = 0;
    // The label is right-aligned 5 pixels in from the right edge.
    label->setBounds(width - 80 - 5, 3, 80, 20);
}

// Sets up the screen for a sequence without a course. It hides the zoom view, turns off
// course-only flags and auto pause, and stops the riders' course value lists under each training's
// lock. It then reapplies forced SIM mode and resets the course position values to -1, the mark
// initCoursePart checks.
void WorkoutRun::initStructuredPart() {
    mlog::info("InitCurSeq without GpxList");
    if (c.rGPXZoomBT) c.rGPXZoomBT->visible = false;
    if (c.rGPXZoom) c.rGPXZoom->visible = false;
    startWithResistance = false;
    distanceLineDisplay = false;
    dynamicDurationDisplay = false;
    autoPause = false;
    autoPauseEnter = false;
    autoPauseContinued = false;
    mlog::info("InitCurSeq without GpxList 1");
    clearGpxRect(true);
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
        auto training = ride(r);
        const std::string tag = r == 1 ? "2" : "3";
        mlog::info("InitCurSeq without GpxList " + tag + "(a) " + TStringUtils::BoolToStr(set) + "/" +
                   TStringUtils::BoolToStr(training != nullptr));
        if (set && training) {
            auto guard = training->lock();
            if (training->gpxValueListList) {
                mlog::info("InitCurSeq without GpxList " + tag + "(b) true/true/true");
                training->gpxValueListList->running = false;
            }
        }
    }
    // Forced SIM mode is reapplied through the same handler as the rider's ERG/SIM button.
    if (forceSIMMode1) btRider1ERGSIMClick(nullptr);
    if (forceSIMMode2) btRider2ERGSIMClick(nullptr);
    updateWattButtons();
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // A race clears the lap labels and hides the first rider-out panel; other workouts show the
    // second.
    if (exercise && exercise->exerciseType == TExerciseType::RACE) {
        for (TRiderGrid* grid : {&riderGrid1, &riderGrid2})
            for (ui::Control* lap : {grid->lRiderBPMLap, grid->lRiderRPMLap, grid->lRiderWattLap})
                if (auto* l = dynamic_cast<ui::TextControl*>(lap)) l->setText("");
        if (c.pRiderOut[0]) c.pRiderOut[0]->visible = false;
    } else if (c.pRiderOut[1]) {
        c.pRiderOut[1]->visible = true;
    }
    form.rideDisplay.setGradeHeight(0, 0);
    curGpxData = -1;
    curGpxData2 = -1;
    curGpxDiff = -1;
}
