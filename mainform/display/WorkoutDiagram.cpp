// The workout diagram: one bar per leg in time order (course parts as a profile of narrow
// bars), ten-minute grid lines and leg labels in the full variant; and its display on the
// riding screen with the window caption, the done lines and the description button.

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/display/DiagramGeometry.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ui/SimplePolygon.h"

using mainform::ratioOr;

namespace {

// Colours are ARGB with the alpha in the top byte. The transparent fill below is 0x00000000.
constexpr ui::Color kGridColor = 0xFF717981;
constexpr ui::Color kFullBackground = 0xFF272727;

std::string lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. Only single bytes
    // are changed.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Font size and distance from the bottom of a leg label of a width.
struct LabelLook {
    float size;
    float distance;
};

// Narrower labels get smaller fonts and sit higher, and the compressed view roughly doubles the
// size. Example: width 12, not wide, not compressed gives size 7 at distance 14.
LabelLook labelLook(float width, bool wide, bool compressed) {
    const auto pick = [compressed](float c, float n) { return compressed ? c : n; };
    if (!wide) {
        if (width < 4) return {pick(6, 3), 16};
        if (width < 7) return {pick(12, 6), 16};
        if (width < 15) return {pick(14, 7), 14};
        if (width < 23) return {pick(18, 9), 12};
        return {pick(20, 12), 10};
    }
    if (width < 7) return {pick(16, 8), 10};
    if (width < 10) return {pick(20, 12), 8};
    if (width < 20) return {pick(24, 14), 6};
    return {pick(28, 15), 5};
}

std::string passMark(int pass) {
    if (pass == 0) return {};
    // Pass 0 gets no mark. Odd passes get "¹" and even passes "²", so pass 1 of leg 3 reads ".3¹".
    return pass % 2 == 1 ? "¹" : "²";
}

ui::Color meanColor(std::uint32_t r, std::uint32_t g, std::uint32_t b, int count) {
    const auto mean = [count](std::uint32_t sum) {
        // Each channel is averaged with half-to-even rounding and masked to a byte. Sums 300, 100,
        // 50 over 2 give 150, 50, 25.
        return static_cast<std::uint32_t>(core::roundHalfEven(static_cast<double>(sum) / count)) & 0xFF;
    };
    // The merged colour is always fully opaque.
    return 0xFF000000u | (mean(r) << 16) | (mean(g) << 8) | mean(b);
}

}  // namespace

void RideDisplay::drawExerciseDiagram(TExercise& exercise, ui::Control* target, bool full) {
    // Nothing is drawn before the form has been activated, or without a target.
    if (!form.finishedFormActivated || !target) return;
    target->beginUpdate();
    const bool run = lower(exercise.sportType) == "run" && !exercise.isRatioExercise();
    // Run diagrams are drawn inverted: runBase is 1.3 × the highest level, and a bar's height is
    // runBase minus its level. With a highest level of 300, runBase is 390, so level 300 draws 90
    // and level 360 draws 30.
    const double runBase = run ? static_cast<double>(core::roundHalfEven(exercise.getMaxLevelRatio() * 1.3)) : -1;
    ui::Control* tile1 = control<ui::Control>("iWizardWorkoutRider1");
    ui::Control* tile2 = control<ui::Control>("iWizardWorkoutRider2");
    // The two wizard tiles are emptied here. rExercise is emptied by clearExerciseDiagram before
    // displayExercise calls this.
    if (target == tile1 || target == tile2) {
        while (target->childCount() > 0) delete target->child(target->childCount() - 1);
    }
    const float W = target->width;
    const float H = target->height;
    if (auto* shape = dynamic_cast<ui::Shape*>(target)) {
        shape->fill.kind = ui::BrushKind::Solid;
        shape->fill.color = full ? kFullBackground : 0x00000000;
    }
    const double D = exercise.getDuration();
    const double maxLRD = exercise.maxLevelRatioDisplay;

    if (full) {
        const int n = static_cast<int>(D / 600);
        const double step = ratioOr(W, D / 600, 0);
        for (int i = 1; i <= n; ++i) {
            auto* line = target->add<ui::Line>();
            line->hitTest = false;
            line->lineType = ui::LineType::Left;
            line->stroke.color = kGridColor;
            line->stroke.thickness = 1;
            line->stroke.dash = i % 3 == 0 ? ui::DashStyle::DashDotDot : ui::DashStyle::Dot;
            line->setBounds(static_cast<float>(step * i), 0, 5, H);
        }
    }

    float x = 0;
    // Reset before the first course pass. Within a pass it counts the points folded into the
    // previous bar, and at -1 nothing is skipped.
    diagramSkipCount = -1;
    const bool wide = form.xwidth >= 1500;
    for (int r = 0; r < exercise.sequenceList.count(); ++r) {
        TSequence* seq = exercise.sequenceList[r];
        for (int i = 0; i < seq->loops; ++i) {
            // A sequence with GPX data and legs is drawn as a profile by drawCoursePass, which
            // moves x along itself.
            if (seq->gpxList && seq->legList.count() > 0) {
                drawCoursePass(exercise, *seq, target, r, i, x);
                continue;
            }
            const int legs = seq->legList.count();
            for (int s = 0; s < legs; ++s) {
                // skipFirstLeg drops the first leg only in the first loop, and skipLastLeg drops
                // the last leg only in the last loop.
                if ((s == 0 && i == 0 && seq->skipFirstLeg) || (s == legs - 1 && i == seq->loops - 1 && seq->skipLastLeg))
                    continue;
                const TLeg* leg = seq->legList[s];
                // A bar's width is its leg's share of the whole duration.
                const float w = static_cast<float>(ratioOr(leg->duration, D, 0) * W);
                float h;
                // Warm-up and cool-down added to GPX get a fixed height for level 10.
                if (exercise.addWarmUpCoolDownToGPX) h = static_cast<float>(ratioOr(10, maxLRD, 0) * H);
                else if (run) h = static_cast<float>(ratioOr(runBase - leg->levelRatio, maxLRD, 0) * H);
                else h = static_cast<float>(ratioOr(leg->levelRatio, maxLRD, 0) * H);
                h = std::max(0.0f, h);
                ui::Shape* bar;
                // Legs without an end level are rectangles at least 5 px wide. Ramp legs are
                // polygons that slope to heightEnd.
                if (leg->levelRatioEnd < 0) {
                    bar = target->add<ui::Rectangle>();
                    bar->setSize(std::max(w, 5.0f), h);
                } else {
                    auto* polygon = target->add<TSimplePolygon>();
                    polygon->setSize(std::max(0.0f, w), h);
                    const double end = run ? runBase - leg->levelRatioEnd : leg->levelRatioEnd;
                    polygon->heightEnd = std::max(0.0f, static_cast<float>(ratioOr(end, maxLRD, 0) * H));
                    bar = polygon;
                }
                if (full) {
                    // Bars in the full diagram are named RECT_sequence_loop_leg so that
                    // btRectClick can find the leg.
                    bar->name = "RECT_" + std::to_string(r) + "_" + std::to_string(i) + "_" + std::to_string(s);
                    bar->onClick = [this](ui::Control* sender) { btRectClick(sender); };
                } else if (target == tile1) {
                    bar->onClick = [this](ui::Control* sender) { iWizardWorkoutRider1Click(sender); };
                } else if (target == tile2) {
                    bar->onClick = [this](ui::Control* sender) { iWizardWorkoutRider2Click(sender); };
                } else {
                    bar->hitTest = false;
                }
                bar->fill.kind = ui::BrushKind::Solid;
                bar->fill.color = leg->getLegLevelColor();
                bar->stroke.kind = ui::BrushKind::Solid;
                bar->stroke.color = 0xFF000000;
                bar->stroke.thickness = 1;
                // Bars stand on the bottom edge.
                bar->setPosition(x, H - bar->height);
                if (full) {
                    auto* label = target->add<ui::Label>();
                    label->styledSettings &= ~(ui::StyledSize | ui::StyledFontColor);
                    label->textSettings.fontColor = 0xFFFFFFFF;
                    const float labelWidth = std::max(0.0f, w - 8);
                    // The label is inset 4 px on both sides, and its look is then chosen from that
                    // inset width.
                    label->setBounds(x + 4, 0, labelWidth, form.inCompressedView ? 25 : 17);
                    const LabelLook look = labelLook(label->width, wide, form.inCompressedView);
                    label->textSettings.font.size = look.size;
                    label->setPosition(label->x, H - look.size - look.distance);
                    // Under 20 px only the leg number and pass mark are shown (".3¹"). Wider
                    // labels also carry the sequence number ("2.3¹").
                    if (label->width < 20) {
                        label->setPosition(x + 2, label->y);
                        label->setText("." + std::to_string(s + 1) + passMark(i));
                    } else {
                        label->textSettings.hAlign = ui::TextAlign::Leading;
                        label->setText(std::to_string(r + 1) + "." + std::to_string(s + 1) + passMark(i));
                    }
                }
                // x moves on by the true width, so a rectangle widened to 5 px overlaps the next
                // bar.
                x += w;
            }
        }
    }

    if (full) {
        // Course workouts show the next segment's info. Other workouts, when not a simple
        // exercise, get the plain next-segment labels.
        if (exercise.containsGPXParts()) {
            displayNextSegmentInfo(&exercise, target);
        } else if (!form.workoutRun.simpleExercise) {
            auto* info = control<ui::TextControl>("lNextInfo");
            auto* wattLeg = control<ui::TextControl>("lNextWattLeg");
            if (info) {
                if (wattLeg) info->textSettings.font.size = 0.8f * wattLeg->textSettings.font.size;
                info->setText(translation::get(1598, "upcoming segment"));
            }
            arrangeNextInfoLabels(false);
            if (auto* legType = control<ui::TextControl>("lNextLegType")) legType->setText("rpm");
            if (auto* wattType = control<ui::TextControl>("lNextWattType"))
                wattType->setText(lower(translation::get(1079, "watt")));
        }
    }
    target->endUpdate();
    // The duration line is made only for the main diagram, after the batch update has ended.
    if (full && target == control<ui::Control>("rExercise")) createDurationLine();
}

void RideDisplay::drawCoursePass(TExercise& exercise, TSequence& seq, ui::Control* target, int r, int pass,
                                 float& x) {
    TGPXList& G = *seq.gpxList;
    const int n = G.count();
    const float W = target->width;
    const float H = target->height;
    const double D = exercise.getDuration();
    const WorkoutRun& run = form.workoutRun;
    // Only the first sequence writes its first point's gradient into lWattLeg.
    if (r == 0 && n > 0) {
        if (auto* watt = control<ui::TextControl>("lWattLeg"))
            watt->setText("Ʌ " + core::floatToStr(G[0]->gradient, form.myFormatSettings) + "%");
    }
    const bool pace = run.gpxUsePace;
    double S, A;
    // S is the value span the bar height is scaled to, and A is the lift added to every value.
    // Height mode with diffHeight 80 gives S = 100 and A = 10, so a value of 30 fills (30 + 10) /
    // 100 = 40 % of barSpace.
    if (pace) {
        S = G.diffPace * 1.05;
        A = static_cast<double>(core::roundHalfEven((G.diffPace * 1.05 - G.diffPace) / 2));
    } else {
        S = G.diffHeight + 20;
        A = 10;
    }
    G.addDiff = A;
    const TSequenceList& all = exercise.sequenceList;
    // A divider closes the pass when another loop follows, or when the next sequence is also a
    // course.
    const bool moreFollows = pass < seq.loops - 1 ||
                             (r < all.count() - 1 && all[r + 1]->gpxList && all[r + 1]->gpxList->count() > 0);
    const float x0 = x;
    // The pass ends at x1, its loop-free share of the diagram width.
    const float x1 = x0 + static_cast<float>(ratioOr(seq.getDurationWithoutLoop(), D, 0) * W);
    const TLegList& L = seq.legList;
    float acc = 0;
    int j = 0;
    // legEnd is the running pixel end of leg j, measured from x0 and compared with acc.
    float legEnd = static_cast<float>(ratioOr(L[0]->duration, D, 0) * W);
    const auto colour = [&](int k) -> ui::Color {
        const TGPXData* point = G[k];
        if (pace) return point->getPaceColor(static_cast<float>(G.diffPace));
        // Points before the current skip position are coloured as done.
        const bool done = run.skipCurGPXZoom >= 0 &&
                          (r < run.skipCurSeqNr || (r == run.skipCurSeqNr && k < run.skipCurGPXZoom));
        return done ? point->getGradientColorDone() : point->getGradientColor();
    };
    const auto widthOf = [&](int k) { return static_cast<float>(ratioOr(G[k]->sec, D, 0) * (W - 1)); };
    const auto value = [&](int k) { return pace ? G[k]->pace : G[k]->height; };
    // 14 px are kept free above the bars.
    const float barSpace = std::max(0.0f, H - 14);
    // Each bar runs from point k to point endPoint. The last bar (k = n − 2) is stretched to x1,
    // and nothing is drawn past x1.
    for (int k = 0; k <= n - 2; ++k) {
        if (x >= x1) break;
        // Points already folded into an earlier bar are skipped.
        if (diagramSkipCount >= 1) {
            --diagramSkipCount;
            continue;
        }
        auto* bar = target->add<TSimplePolygon>();
        bar->hitTest = false;
        const ui::Color first = colour(k);
        bar->fill.kind = ui::BrushKind::Solid;
        bar->fill.color = first;
        bar->stroke.kind = ui::BrushKind::Solid;
        bar->stroke.color = first;
        bar->stroke.thickness = 1;
        float width = k < n - 2 ? widthOf(k) : x1 - x;
        // Example: widths 0.4, 0.3 and 0.5 merge into one bar of 1.2 px. diagramSkipCount is 2 and
        // the fill is the mean of three colours.
        if (k < n - 2 && width < 1) {
            // Narrow sections merge into one bar of their mean colour.
            std::uint32_t red = (first >> 16) & 0xFF, green = (first >> 8) & 0xFF, blue = first & 0xFF;
            const auto addColour = [&](int index) {
                const ui::Color c = colour(index);
                red += (c >> 16) & 0xFF;
                green += (c >> 8) & 0xFF;
                blue += c & 0xFF;
            };
            diagramSkipCount = 1;
            if (k + 1 < n - 2) width += widthOf(k + 1);
            else width = x1 - x;
            addColour(k + 1);
            while (width < 1 && k + diagramSkipCount < n - 2) {
                ++diagramSkipCount;
                const int m = k + diagramSkipCount;
                if (m < n - 2) width += widthOf(m);
                else width = x1 - x;
                addColour(m);
            }
            bar->fill.color = meanColor(red, green, blue, diagramSkipCount + 1);
        } else {
            diagramSkipCount = 0;
        }
        width = std::max(0.0f, width);
        acc += width;
        // The end point is clamped to the last GPX point.
        const int endPoint = std::min(n - 1, k + diagramSkipCount + 1);
        // The bar's heights at its two ends come from point k and point endPoint, so the polygon
        // follows the slope between them.
        const float height = std::max(0.0f, static_cast<float>(barSpace * ratioOr(value(k) + A, S, 0.5)));
        bar->heightEnd = std::max(0.0f, static_cast<float>(barSpace * ratioOr(value(endPoint) + A, S, 0.5)));
        bar->setBounds(x, H - height - 1, width, height);
        x += width;
        // A divider is drawn where the accumulated width reaches the end of a leg (not after the
        // last leg), or at the end of a pass that is followed by more.
        if ((j < L.count() - 1 && acc >= legEnd) || (k == n - 2 && moreFollows)) {
            auto* divider = target->add<ui::Line>();
            divider->hitTest = false;
            divider->lineType = ui::LineType::Left;
            divider->stroke.color = 0xFF000000;
            divider->stroke.thickness = 2;
            float left;
            if (k < n - 2) {
                // Kept inside the drawn bars, at most 2 px before x.
                left = std::min(x - 2, x0 + legEnd);
                ++j;
                legEnd += static_cast<float>(ratioOr(L[j]->duration, D, 0) * W);
            } else {
                left = x1 - 2;
            }
            divider->setBounds(left, bar->y, 2, bar->height);
        }
    }
}

// ---- The riding screen

void RideDisplay::markFTPorBPMLabel(const TExercise* exercise) {
    auto* ftp = control<ui::TextControl>("lSEFTPWatt");
    auto* bpm = control<ui::TextControl>("lSEBPM");
    const bool heartRate = exercise && exercise->bpmErg;
    // Exactly one of the two labels is highlighted: the heart-rate label for heart-rate exercises,
    // otherwise the FTP label.
    ui::TextControl* marked = heartRate ? bpm : ftp;
    ui::TextControl* other = heartRate ? ftp : bpm;
    if (marked) {
        // Removing the style flags lets the label's own white and bold settings take effect. The
        // other label gets its flags back.
        marked->styledSettings &= ~(ui::StyledFontColor | ui::StyledStyle);
        marked->textSettings.fontColor = 0xFFFFFFFF;
        marked->textSettings.font.bold = true;
        marked->repaint();
    }
    if (other) {
        other->textSettings.fontColor = 0xFF000000;
        other->textSettings.font.bold = false;
        other->styledSettings |= ui::StyledFontColor | ui::StyledStyle;
        other->repaint();
    }
}

void RideDisplay::clearExerciseDiagram() {
    ui::Control* area = control<ui::Control>("rExercise");
    // An empty area returns at once, and the done lines stay where they are.
    if (!area || area->childCount() == 0) return;
    redoShapeRectangle = nullptr;
    if (doneLineList) {
        // The done lines are detached first, so the deletion below leaves them alone.
        // displayExercise re-attaches them.
        for (ui::Line* line : *doneLineList) {
            try {
                line->setParent(nullptr);
            } catch (const std::exception& e) {
                mlog::error(std::string("Ignore error (1): ") + e.what());
            }
        }
    }
    form.workoutRun.hideGearRect(true);
    // Children are deleted from the last one backwards. A failing delete is logged and the loop
    // goes on.
    while (area->childCount() > 0) {
        try {
            delete area->child(area->childCount() - 1);
        } catch (const std::exception& e) {
            mlog::error(std::string("Ignore error (2): ") + e.what());
        }
    }
    durationLine = nullptr;
}

void RideDisplay::displayExercise(TExercise* exercise, bool full) {
    ui::Control* area = control<ui::Control>("rExercise");
    if (!area) return;
    // Redraws only when the area's width or height differs by 10 px or more from the stored old
    // size.
    if (std::abs(area->width - form.rExerciseWidthOld) < 10 && std::abs(area->height - form.rExerciseHeightOld) < 10)
        return;
    mlog::info(std::string("displayExercise ") + (full ? "true" : "false"));
    if (!form.groupRemote.isDisplayRaceBackground) {
        for (const char* name : {"lGoneTimeExercise", "lResTimeExercise"})
            if (ui::Control* label = control<ui::Control>(name)) label->visible = full;
    }
    markFTPorBPMLabel(exercise);
    // step records how far the display got, for the error log and for the probe hook.
    int step = 0;
    try {
        if (displayExerciseProbe) displayExerciseProbe(step);
        clearExerciseDiagram();
        // Without an exercise, the caption is reset and the diagram stays empty.
        if (!exercise) {
            form.setFormCaption(" Pedalzon v" + form.currentVersion);
            return;
        }
        step = 1;
        if (displayExerciseProbe) displayExerciseProbe(step);
        const std::string caption = form.getFormCaption();
        // Everything up to the first colon is kept. With no colon, the whole caption is kept.
        const std::string prefix = caption.substr(0, caption.find(':'));
        form.setFormCaption(prefix + ": " + exercise->name + " " + exercise->comment + " " +
                            exercise->getExerciseLevelStr() + " " + exercise->getExerciseTypeStrTrans() + ": " +
                            TStringUtils::getDurationStr(exercise->getDuration(), true));
        step = 2;
        if (displayExerciseProbe) displayExerciseProbe(step);
        drawExerciseDiagram(*exercise, area, full);
        step = 3;
        if (displayExerciseProbe) displayExerciseProbe(step);
        const std::optional<double> playlist = form.media.playListDuration();
        step = 4;
        if (ui::Control* fill = control<ui::Control>("btLegFillToPlaylist"))
            fill->enabled = playlist && *playlist - exercise->getDuration() > 60;
        step = 5;
        if (displayExerciseProbe) displayExerciseProbe(step);
        ui::Control* description = control<ui::Control>("rExerciseDescription");
        ui::Control* zoomButton = control<ui::Control>("rGPXZoomBT");
        if (description) {
            if (full) {
                // The description button is shown only in the full variant, only for a non-empty
                // description, and only before any time has gone.
                description->visible =
                    !exercise->description.empty() && form.workoutRun.exerciseDurationGoneReal == 0;
                form.arrangeExerciseTimeLabels();
                if (description->visible) {
                    description->bringToFront();
                    // The description blinks for six seconds from now.
                    blinkExerciseDescriptionUntil = ride::plusMs(core::Clock::now(), 6000);
                    blinkExerciseDescription = true;
                    // The zoom button sits just right of a visible description, or takes its place
                    // when the description is hidden.
                    if (zoomButton) zoomButton->setPosition(description->x + description->width + 1, zoomButton->y);
                } else if (zoomButton) {
                    zoomButton->setPosition(description->x, zoomButton->y);
                }
            } else {
                description->visible = false;
            }
        }
        if (doneLineList)
            for (ui::Line* line : *doneLineList) line->setParent(area);
        step = 6;
    } catch (const std::exception& e) {
        mlog::error("Error while displayExercise " + std::to_string(step) + ": " + e.what());
        const auto* autoSend = control<ui::CheckBox>("cbConfigAutomatedSendLogs");
        // Logs are sent automatically at most once, and only when the user has ticked the
        // auto-send box.
        if (!sentDisplayExerciseLogs && autoSend && autoSend->isChecked()) {
            sentDisplayExerciseLogs = true;
            form.rideHistory.storage->sendLogsAddOn = "(displayExercise)";
            form.settingsHelp.btDownloadSendLogsClickInner(nullptr, false);
        }
    }
}
