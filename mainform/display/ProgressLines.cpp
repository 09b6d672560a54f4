// The markers of a run on the workout diagram: the current-position line, the orange done
// lines along the bottom edge and the distance line on the course strip.

#include "core/Clock.h"
#include "mainform/display/DiagramGeometry.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/RideTime.h"

using mainform::ratioOr;

namespace {

constexpr ui::Color kDoneLineColor = 0xFFF1923A;
constexpr float kLineThickness = 3;

}  // namespace

// Puts the duration line on the exercise area at the planned share of its width. For example, 300
// of 1200 s on a 400-wide area gives x = 100. The line is 5 wide and spans the full height.
void RideDisplay::createDurationLine() {
    WorkoutRun& run = form.workoutRun;
    ui::Control* area = control<ui::Control>("rExercise");
    if (!area) return;
    durationLine = area->add<ui::Line>();
    durationLine->beginUpdate();
    durationLine->hitTest = false;
    durationLine->stroke.color = run.curDurationLineColor;
    durationLine->stroke.thickness = kLineThickness;
    durationLine->lineType = ui::LineType::Left;
    const double left = ratioOr(run.exerciseDurationGonePlanned, run.exerciseDurationPlanned, 0) * area->width;
    durationLine->setBounds(static_cast<float>(left), 0, 5, area->height);
    // Called after durationLine is assigned, because the zoom placement reads its x.
    alignRGPXZoom();
    durationLine->endUpdate();
}

// The zoom control sits at the area's left edge. When the duration line is in the first third it
// moves to the middle: with a width of 300, a line at x 80 sends it to area x + 150.
void RideDisplay::alignRGPXZoom() {
    ui::Control* zoom = control<ui::Control>("rGPXZoom");
    ui::Control* area = control<ui::Control>("rExercise");
    if (!zoom || !area) return;
    const float w = area->width;
    float left = area->x;
    if (durationLine && durationLine->x < w / 3) left = area->x + w / 2;
    if (zoom->x != left) zoom->setPosition(left, zoom->y);
}

// Each call adds a new done line and keeps the earlier ones in the list. The new line starts at
// exerciseDoneStart, 1 wide, and displayLegTimes widens it. curWidth records the width used for
// later scaling.
void RideDisplay::createProgressLine() {
    WorkoutRun& run = form.workoutRun;
    ui::Control* area = control<ui::Control>("rExercise");
    if (!area) return;
    if (!doneLineList) doneLineList = std::make_unique<TLineList>();
    const float w = area->width;
    doneLine = area->add<ui::Line>();
    doneLineList->add(doneLine);
    doneLineList->curWidth = w;
    doneLine->beginUpdate();
    doneLine->hitTest = false;
    doneLine->stroke.color = kDoneLineColor;
    doneLine->stroke.thickness = kLineThickness;
    doneLine->lineType = ui::LineType::Top;
    const double left = ratioOr(run.exerciseDoneStart, run.exerciseDurationPlanned, 0) * w;
    doneLine->setBounds(static_cast<float>(left), area->height - kLineThickness, 1, 1);
    doneLine->endUpdate();
}

// Rescales every done line by the width change. For example, going from 400 to 600, a line at x
// 100 and 50 wide moves to 150 and becomes 75 wide. The lines are also put back on the bottom
// edge.
void RideDisplay::arrangeProgressMarkers() {
    if (!doneLineList) return;
    ui::Control* area = control<ui::Control>("rExercise");
    if (!area) return;
    const float w = area->width;
    // Lines placed at no width cannot be scaled: they stay where they are.
    if (doneLineList->curWidth != 0) {
        const float scale = w / doneLineList->curWidth;
        for (ui::Line* line : *doneLineList)
            line->setBounds(line->x * scale, area->height - line->stroke.thickness, line->width * scale, line->height);
    }
    doneLineList->curWidth = w;
}

// Needs a sequence with a course. A negative course use turns the dynamic and distance displays
// off. A positive one starts the video-speed and auto-pause timers and bases the sequence and leg
// start on the current real exercise time.
void RideDisplay::restartProgressLine() {
    WorkoutRun& run = form.workoutRun;
    if (!run.curSeq || !run.curSeq->gpxList) return;
    if (run.useOfGPXData < 0) {
        run.dynamicDurationDisplay = false;
        run.distanceLineDisplay = false;
        return;
    }
    if (run.useOfGPXData > 0) {
        const TDateTime now = core::Clock::now();
        nextVideoSpeedChange = ride::plusMs(now, firstVideoCheckStep * 1000.0);
        run.nextAutoPauseCheck = ride::plusMs(now, 4000);
        run.dynamicDurationDisplay = true;
        seqDurationStart = run.legDurationStart = run.exerciseDurationGoneReal;
    }
    // The old distance line is freed before a new one is made on the course strip.
    delete distanceLine;
    distanceLine = nullptr;
    ui::Control* strip = control<ui::Control>("gpxRect");
    ui::Control* area = control<ui::Control>("rExercise");
    if (!strip || !area) return;
    distanceLine = strip->add<ui::Line>();
    distanceLine->beginUpdate();
    distanceLine->hitTest = false;
    distanceLine->stroke.color = run.curDurationLineColor;
    distanceLine->stroke.thickness = kLineThickness;
    distanceLine->lineType = ui::LineType::Left;
    const double left = ratioOr(run.exerciseDurationGonePlanned, run.exerciseDurationPlanned, 0) * area->width;
    distanceLine->setBounds(static_cast<float>(left), 0, 5, area->height);
    distanceLine->endUpdate();
    run.distanceLineDisplay = true;
}

// doneLine is nulled first because clear frees it, so displayLegTimes does not touch a freed line.
void RideDisplay::clearProgressLines() {
    doneLine = nullptr;
    if (doneLineList) doneLineList->clear();
}
