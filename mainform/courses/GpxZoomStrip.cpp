// The GPX zoom strip of the riding screen: one bar per upcoming course point.

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/GpxZoomElements.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ui/App.h"

using mainform::layout::num;

namespace {

// Picks the size for the first limit the width is below: 30 px gives 12, under 16 gives 6, and 48
// or more gives 15.
float labelFontSize(float width) {
    static const float limits[] = {16, 18, 20, 24, 28, 32, 40, 48};
    static const float sizes[] = {6, 7, 8, 10, 11, 12, 13, 14};
    for (int i = 0; i < 8; ++i)
        if (width < limits[i]) return sizes[i];
    return 15;
}

// Runs on the UI thread: at once there, else through the dispatcher.
template <class F>
void onUiThread(F&& body) {
    if (ui::App::instance().isUiThread())
        body();
    else
        ui::App::instance().synchronize(std::forward<F>(body));
}

}  // namespace

void mainform::createRGPXZoomElements(TPedalzonF& form) {
    // The list is cleared first, so it holds only the controls made here. Without an rGPXZoom
    // child it stays empty and no position line is set.
    form.rGPXZoomElements.clear();
    if (ui::Control* zoom = form.findChild("rGPXZoom")) {
        // Eight pairs are made whatever the current count. Each bar is stored before its label, so
        // pair i sits at indices 2i and 2i+1, the order recreateRGPXZoom and setRGPXZoomSize read.
        for (int i = 0; i < 8; ++i) {
            auto* box = zoom->add<ui::Rectangle>("rGPXZoom" + std::to_string(i));
            auto* label = zoom->add<ui::Label>("lGPXZoom" + std::to_string(i));
            box->tag = label->tag = i;
            for (ui::Control* c : {static_cast<ui::Control*>(box), static_cast<ui::Control*>(label)}) {
                c->onClick = [&form](ui::Control* sender) { form.rideDisplay.rGPXZoomClick(sender); };
                c->visible = i < form.curGPXZoomCount;
                form.rGPXZoomElements.push_back(c);
            }
        }
        auto* line = zoom->add<ui::Line>("distanceLineGPX");
        line->stroke = ui::Stroke{ui::BrushKind::Solid, 0xFF8520D3, 2, ui::DashStyle::Solid};
        line->lineType = ui::LineType::Left;
        line->setBounds(0, 0, 3, zoom->height);
        form.distanceLineGPX = line;
    }
}

void CourseMap::setRGPXZoomSize(bool force) {
    const TSequence* seq = form.workoutRun.curSeq;
    // Steps of 1 to 5 s count as short. The setting 5 or 15 is only compared with the last one, so
    // without force a call that keeps the same mode returns at once.
    const bool shortSteps = seq && seq->maxGpxStepDur >= 1 && seq->maxGpxStepDur <= 5;
    const std::int32_t setting = shortSteps ? 5 : 15;
    if (!force && setting == lastGPXZoomSetting) return;
    const float diagramWidth = c.rExercise ? c.rExercise->width : 0;
    float width = diagramWidth / (shortSteps ? 3.6f : 5.0f);
    lastGPXZoomSetting = setting;
    const float xwidth = form.xwidth;
    // Screen width picks the bar count from three bands (under 1200 px, under 1400 px, wider): 5,
    // 6 or 8 bars for short steps, else 3, 4 or 5.
    const int band = xwidth < 1200 ? 0 : (xwidth < 1400 ? 1 : 2);
    static const int shortCounts[] = {5, 6, 8};
    static const int counts[] = {3, 4, 5};
    const int count = shortSteps ? shortCounts[band] : counts[band];
    // Wide short-step bars are narrowed. A 2000 px diagram at 1300 px screen width gives 2000 /
    // 3.6 ≈ 556 px for 6 bars, 93 px each, so the strip becomes max(400, 360) = 400 px.
    if (shortSteps && width / count > 60) width = std::max(diagramWidth / 5, count * 60.0f);
    if (count != form.curGPXZoomCount) {
        for (std::size_t i = 0; i < form.rGPXZoomElements.size(); ++i)
            form.rGPXZoomElements[i]->visible = static_cast<int>(i) < 2 * count;
        form.curGPXZoomCount = count;
    }
    if (c.rGPXZoom) c.rGPXZoom->setSize(width, c.rGPXZoom->height);
    mlog::info("RecreateRGPXZoom " + num(width) + " " + std::to_string(count));
    recreateRGPXZoom(form.workoutRun.curGPXZoomIndex, true);
    form.rideDisplay.alignRGPXZoom();
}

void CourseMap::recreateRGPXZoom(std::int32_t start, bool relayout) {
    mlog::info("recreateRGPXZoom: start " + std::to_string(start));
    const TSequence* seq = form.workoutRun.curSeq;
    const TGPXList* course = seq && seq->gpxList ? seq->gpxList.get() : nullptr;
    // Without a course nothing is drawn (start -1). With a course, -1 means from the first point.
    if (!course)
        start = -1;
    else if (start == -1)
        start = 0;
    const int n = form.curGPXZoomCount;
    const float H = c.rGPXZoom ? c.rGPXZoom->height : 0;
    const float W = c.rGPXZoom ? c.rGPXZoom->width : 0;
    double minG = 99, maxG = -99, scale = 0;
    // The gradient range of the shown points maps onto H − 20 px above a 20 px floor. Gradients 2,
    // 5 and 8 with H = 100 give scale 80 / 6 ≈ 13.3, and a 60 px bar for 5. A range up to 0.09
    // gives scale 0, so every bar is 20 px.
    if (start >= 0 && course) {
        for (int i = start; i < start + n && i < course->count(); ++i) {
            minG = std::min(minG, (*course)[i]->gradient);
            maxG = std::max(maxG, (*course)[i]->gradient);
        }
        scale = std::fabs(maxG - minG) > 0.09 ? (H - 20) / (maxG - minG) : 0;
    }
    ui::Line* line = form.distanceLineGPX;
    const std::size_t pairs = form.rGPXZoomElements.size() / 2;
    for (int i = 0; i < n && static_cast<std::size_t>(i) < pairs; ++i) {
        auto* bar = dynamic_cast<ui::Rectangle*>(form.rGPXZoomElements[2 * static_cast<std::size_t>(i)]);
        auto* label = dynamic_cast<ui::TextControl*>(form.rGPXZoomElements[2 * static_cast<std::size_t>(i) + 1]);
        if (!bar || !label) continue;
        // The first shown point sets the position line's color, and its bar's width is kept in
        // distancelineGPXWidth.
        if (i == 0) {
            distancelineGPXWidth = bar->width;
            if (line && course && start >= 0 && start < course->count())
                line->stroke.color = (*course)[start]->getGradientLineColor();
        }
        // Relayout splits the width evenly among the n bars and resets each to zero height at the
        // bottom edge. Labels sit 20 px above the bottom in white, with a font size chosen for the
        // width.
        if (relayout) {
            const float w = n > 0 ? W / n : 0;
            bar->fill = ui::Fill{ui::BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
            bar->stroke = ui::Stroke{ui::BrushKind::Solid, 0xFF000000, 1, ui::DashStyle::Solid};
            bar->setBounds(i * w, H, w, 0);
            // Clearing these style flags lets the size and color set here take effect instead of
            // the style's.
            label->styledSettings &= ~(ui::StyledSize | ui::StyledFontColor);
            label->textSettings.fontColor = 0xFFFFFFFF;
            label->textSettings.font.size = labelFontSize(w);
            label->textSettings.hAlign = ui::TextAlign::Center;
            label->setBounds(i * w, H - 20, w, label->height > 0 ? label->height : 20);
        }
        const int point = start + i;
        if (start >= 0 && course && point < course->count()) {
            const TGPXData& data = *(*course)[point];
            const double g = data.gradient;
            bar->fill.color = data.getGradientColorTrans();
            const float h = static_cast<float>((g - minG) * scale + 20);
            bar->setBounds(bar->x, H - h, bar->width, h);
            // Gradients of magnitude near 10 or more are shown rounded half to even, e.g. 12.5 as
            // 12, to keep the text short.
            label->setText(g < -9.99 || g >= 9.99 ? std::to_string(core::roundHalfEven(g))
                                                   : core::floatToStr(g, form.myFormatSettings));
        } else {
            // Slots past the end of the course, or with no course, are blanked to a white,
            // zero-height bar with no text.
            bar->fill.color = 0xFFFFFFFF;
            bar->setBounds(bar->x, H, bar->width, 0);
            label->setText("");
        }
    }
    if (line) {
        // The position line restarts at zero and full height, and its next check is due at once.
        form.workoutRun.newDistanceLineGPXPos = 0;
        line->setBounds(line->x, line->y, line->width, H);
        nextDistanceLineCheck = ui::App::now();
    }
    mlog::info("recreateRGPXZoom: finished");
}

void CourseMap::rGPXZoomClick(ui::Control*) {
    // Hides the strip and shows its button; btGPXZoomClick does the reverse.
    onUiThread([this] {
        if (c.rGPXZoom) c.rGPXZoom->visible = false;
        if (c.rGPXZoomBT) c.rGPXZoomBT->visible = true;
    });
}

void CourseMap::btGPXZoomClick(ui::Control*) {
    onUiThread([this] {
        if (c.rGPXZoomBT) c.rGPXZoomBT->visible = false;
        if (c.rGPXZoom) c.rGPXZoom->visible = true;
    });
}

void CourseMap::gpxRectClick(ui::Control*) {
    onUiThread([this] {
        if (c.gpxRect) c.gpxRect->visible = false;
        if (c.rExercise) c.rExercise->visible = true;
    });
}

void CourseMap::btGPXZoomMouseEnter(ui::Control*) {
    if (c.btGPXZoom) c.btGPXZoom->bitmap = form.getBitmap("GPXZoomH");
}

void CourseMap::btGPXZoomMouseLeave(ui::Control*) {
    if (c.btGPXZoom) c.btGPXZoom->bitmap = form.getBitmap("GPXZoom");
}

// ---- GPX tab layout

void CourseMap::myResizeGPX() {
    ui::TabControl* tabs = form.TabControl;
    auto* gpxTab = dynamic_cast<ui::TabItem*>(c.tiGPX);
    // While the GPX tab is not the active visible tab, only needResizeGPX is set to record that a
    // resize is still owed.
    if (!tabs || !tabs->visible || !gpxTab || tabs->activeTab() != gpxTab) {
        form.needResizeGPX = true;
        return;
    }
    if (c.rGPX) c.rGPX->setBounds(0, 0, tabs->width, c.rGPX->height);
    if (c.lMapError) c.lMapError->setBounds(0, 3, tabs->width, c.lMapError->height);
    // Outside fullscreen, the exercise panel moves to the top of the GPX tab, and rGPX starts
    // below it when the panel is visible.
    if (!form.inFullscreenMode && form.pExercise && c.rGPX) {
        form.pExercise->setParent(gpxTab);
        form.pExerciseParent = "GPX";
        form.pExercise->setPosition(0, 0);
        mlog::info("pExercise.parent=tiGPX (" + num(form.pExercise->x) + ")");
        c.rGPX->setPosition(0, form.pExercise->visible ? form.pExercise->y + form.pExercise->height : 0);
    }
    if (c.rGPX) c.rGPX->setSize(c.rGPX->width, form.getTabHeight() - c.rGPX->y);
    if (mapY && view_ && c.rGPX) {
        view_->setSize(tabs->width, c.rGPX->height - view_->y);
        const TExercise* exercise = form.workoutLibrary.exercise.get();
        // The map is recentered only when the loaded exercise has GPX parts and the map is
        // visible.
        if (tabs->activeTab() == gpxTab && exercise && exercise->containsGPXParts() && isMapVisible()) {
            centerMap = true;
            mapPanTo();
        }
    }
    form.needResizeGPX = false;
}
