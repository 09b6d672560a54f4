// The riding screen's progress area: the leg ring with its labels, the upcoming-segment
// labels, the play-control row, the leg and workout times and the next-info box.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/Utf16.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

using namespace mainform::layout;

namespace {

// The image's x is set relative to rect's width, so the image must be a child of rect. Example: a
// rect 80 wide and an image 40 wide give x = 20.
void centreImage(ui::Control* rect, const char* image, const TPedalzonF& form) {
    if (ui::Control* img = form.findChild(image)) img->setPosition((rect->width - img->width) / 2, img->y);
}

}  // namespace

void TPedalzonF::resizeTimer1() {
    auto* rProgress = findChild("rProgress");
    auto* rExercise = findChild("rExercise");
    auto* rRider1 = findChild("rRider1");
    auto* rRider2 = findChild("rRider2");
    auto* ring = find<ui::ProgressRing>(*this, "pOut");
    auto* out1 = find<ui::ProgressRing>(*this, "pRider1Out");
    auto* in1 = find<ui::ProgressRing>(*this, "pRider1In");
    auto* backward = findChild("btBackward");
    const bool simple = static_cast<bool>(workoutLibrary.simpleExercise);

    if (pExerciseParent == "LAYOUT") {
        // Beside the side menu, as the riding panel is that much narrower than the layout.
        const float panelLeft = menuFoldWidth();
        pExercise->setPosition(panelLeft, pExercise->y);
        mlog::info("resizeTimer1 (" + num(panelLeft) + ")");
    }
    // Both pRider1 and rRider1 must exist; they are pinned to the left edge.
    for (ui::Control* c : {findChild("pRider1"), rRider1}) c->setPosition(0, c->y);

    // In the compressed view the progress area sits right of rider 1. With both riders visible it
    // fills the width between them; otherwise it is as wide as rider 1's rectangle.
    if (inCompressedView) {
        const float width = rRider1->visible && rRider2->visible ? pExercise->width - rRider1->width - rRider2->width
                                                                 : rRider1->width;
        rProgress->setBounds(rRider1->x + rRider1->width, 0, width, rRider1->height);
    } else {
        // Example: backward 50 wide gives 394 for the full control set. A simple workout gives the
        // larger of rExerciseHeight and 134. The area is then right-aligned 8 before the folded
        // menu.
        const float width = simple ? std::max(rExerciseHeight, 2 * backward->width + 34) : 6 * backward->width + 94;
        settingsHelp.setMenuPanelHeightSmall(pExercise->y + rProgress->y + rExerciseHeight + 4);
        rProgress->setBounds(xwidth - width - menuFoldWidth() - 8, rExercise->y, width, rExerciseHeight);
    }

    const float areaWidth = rProgress->width;
    // A simple workout centres the ring in the area. Otherwise the ring is centred in the left
    // half and moved 10 left: area 394 and ring 150 give 13.5.
    const float ringLeft = simple ? (areaWidth - out1->width) / 2 : (areaWidth / 2 - out1->width) / 2 - 10;
    // pOut is square, with its side taken from rider 1's outer ring width.
    ring->setBounds(ringLeft, out1->y, out1->width, out1->width);
    // The band reaches from out1's margin to in1's inner edge. Example: in1 thickness 10 and
    // margin 20 with out1 margin 5 give a thickness of 25.
    ring->thickness = in1->thickness + in1->margin - out1->margin;
    ring->unfinishedThickness = ring->thickness;
    ring->margin = out1->margin;

    // The play buttons are placed first, because later placement reads the progress area's final
    // width.
    arrangePlayButtons(isChecked(*this, "cbConfigShowAllControls"));
    rideDisplay.arrangeExerciseArea();
    arrangeExerciseTimeLabels();
    rideDisplay.arrangeRider2Panel();
    rideDisplay.arrangeRiderPanels(true);
    rideDisplay.arrangeRiderPanels(false);

    // The leg labels inside the ring, symmetric about its centre line.
    auto* legInfo = findChild("lLegInfo");
    auto* legWatt = findChild("lWattLeg");
    auto* legTime = findChild("lTimeLeg");
    for (ui::Control* c : {legInfo, legWatt, legTime}) c->setBounds(0, c->y, ring->width, c->height);
    // A sixteenth of the ring's inner diameter. Example: ring 150, margin 5, thickness 25 gives a
    // step of 5.625. Leg info then ends at 58.125 and leg time starts at 91.875, 16.875 either
    // side of the centre 75.
    const float step = (ring->height - 2 * ring->margin - 2 * ring->thickness) / 16;
    const float centre = ring->height / 2;
    legInfo->setPosition(0, centre - 3 * step - legInfo->height);
    legWatt->setPosition(0, centre - legWatt->height / 2);
    legTime->setPosition(0, centre + 3 * step);

    auto* nextInfo = findChild("lNextInfo");
    // The next-info label fills the right half. Subtracting the half gives the rest of the width
    // without any rounding loss.
    nextInfo->setBounds(areaWidth / 2, nextInfo->y, areaWidth - areaWidth / 2, nextInfo->height);
    for (const char* name : {"lNextLegType", "lNextWattType", "lNextTimeType"}) {
        ui::Control* c = findChild(name);
        c->setPosition(nextInfo->x, c->y);
    }
    const auto* legType = find<ui::TextControl>(*this, "lNextLegType");
    // The flag passed is whether the next-leg type text is exactly one UTF-16 unit long.
    rideDisplay.arrangeNextInfoLabels(core::utf16Length(legType->text) == 1);
    auto* nextTime = findChild("lNextTimeLeg");
    // Next time ends 3 before the area's right edge; the next watt and next leg-info labels take
    // the same width.
    nextTime->setSize(areaWidth - nextTime->x - 3, nextTime->height);
    for (const char* name : {"lNextWattLeg", "lNextLegInfo"}) {
        ui::Control* c = findChild(name);
        c->setSize(nextTime->width, c->height);
    }
}

void TPedalzonF::arrangePlayButtons(bool showAll) {
    const float areaWidth = findChild("rProgress")->width;
    auto* stepBack = findChild("rStepBackward");
    auto* back = findChild("rBackward");
    auto* play = findChild("rPlay");
    auto* pause = findChild("rPause");
    auto* stop = findChild("rStop");
    auto* forward = findChild("rForward");
    auto* stepForward = findChild("rStepForward");
    // A simple workout shows only play or pause and stop, each half the area. Example: area 200
    // and a 40-wide play image give e = 30, so the play and pause images sit at 30 and the stop
    // image at 15.
    if (workoutLibrary.simpleExercise) {
        for (ui::Control* c : {stepBack, back, forward, stepForward}) c->visible = false;
        play->setBounds(0, play->y, areaWidth / 2, play->height);
        pause->setBounds(0, pause->y, areaWidth / 2, pause->height);
        stop->setBounds(play->x + play->width, stop->y, areaWidth / 2, stop->height);
        auto* playImage = findChild("btPlay");
        const float e = (areaWidth - 2 * playImage->width) / 4;
        playImage->setPosition(e, playImage->y);
        auto* pauseImage = findChild("btPause");
        pauseImage->setPosition(e, pauseImage->y);
        auto* stopImage = findChild("btStop");
        stopImage->setPosition(e / 2, stopImage->y);
        return;
    }
    const auto& workout = workoutLibrary.exercise;
    // Four visible buttons are used unless all controls are shown and the workout has no target
    // distance. In that case backward and forward are hidden.
    const bool four = !showAll || (workout && workout->containsTargetDistance());
    stepBack->visible = true;
    stepForward->visible = true;
    back->visible = !four;
    forward->visible = !four;
    // Play and stop get 10 extra each, so 4w + 20 or 6w + 20 equals the area width exactly.
    // Example: area 394 in the four-button case gives w = 93.5.
    const float w = four ? (areaWidth - 20) / 4 : (areaWidth - 20) / 6;
    auto place = [](ui::Control* c, float x, float width) { c->setBounds(x, c->y, width, c->height); };
    place(stepBack, 0, w);
    float x = w;
    // In the four-button case backward and forward are placed without moving x, so they overlap
    // play and step forward while hidden.
    if (four) {
        place(back, x, w);
    } else {
        place(back, x, w);
        x += w;
    }
    place(play, x, w + 10);
    place(pause, x, w + 10);
    x += w + 10;
    place(stop, x, w + 10);
    x += w + 10;
    place(forward, x, w);
    if (!four) x += w;
    place(stepForward, x, w);
    // Images are centred only after every rectangle has its new width.
    centreImage(stepBack, "btStepBackward", *this);
    centreImage(back, "btBackward", *this);
    centreImage(play, "btPlay", *this);
    centreImage(pause, "btPause", *this);
    centreImage(stop, "btStop", *this);
    centreImage(forward, "btForward", *this);
    centreImage(stepForward, "btStepForward", *this);
}

void TPedalzonF::arrangePlayRow() {
    auto* row = findChild("pPlay");
    auto* watt = findChild("rRider1Watt");
    // The row takes rider 1's watt rectangle's top and height across the progress area.
    row->setBounds(0, watt->y, findChild("rProgress")->width, watt->height);
    // The touch rectangles fill the row, so the images lie inside them.
    for (ui::Control* rect : row->children()) rect->setSize(rect->width, row->height);
    auto* stepBack = findChild("btStepBackward");
    // Step back's image takes the top of rider 1's double-up button; the other six images copy it.
    stepBack->setPosition(stepBack->x, findChild("btRider1DoubleUp")->y);
    for (const char* name : {"btBackward", "btPlay", "btPause", "btStop", "btForward", "btStepForward"}) {
        ui::Control* c = findChild(name);
        c->setPosition(c->x, stepBack->y);
    }
    arrangeRiderValueLabels();
}

void TPedalzonF::arrangeRiderValueLabels() {
    auto* ring = findChild("pOut");
    auto top = [this](const char* name) { return findChild(name)->y; };
    auto setTop = [this](const char* name, float y) {
        ui::Control* c = findChild(name);
        c->setPosition(c->x, y);
    };
    // Leg labels are positioned inside the ring, so adding the ring's y moves their tops into the
    // coordinates used by the next labels.
    setTop("lNextLegInfo", ring->y + top("lLegInfo"));
    setTop("lNextWattLeg", ring->y + top("lWattLeg"));
    setTop("lNextTimeLeg", ring->y + top("lTimeLeg"));
    setTop("lNextLegType", top("lNextLegInfo"));
    setTop("lNextWattType", top("lNextWattLeg"));
    setTop("lNextTimeType", top("lNextTimeLeg"));
    setTop("lNextInfo", 3);

    // Each rider's row is aligned to the matching next-info row. Value and lap labels follow their
    // own type label, so the types must be set first.
    setTop("lRider1Type1", top("lNextLegInfo"));
    setTop("lRider1Value1", top("lNextWattLeg"));
    setTop("lRider1Value1Lap", top("lNextTimeLeg"));
    for (const char* rider : {"1", "2"}) {
        const std::string r = std::string("lRider") + rider;
        setTop((r + "Name").c_str(), top("lNextInfo"));
        const char* rows[][2] = {{"Type2", "lNextLegType"}, {"Type3", "lNextWattType"}, {"Type4", "lNextTimeType"}};
        for (const auto& row : rows) setTop((r + row[0]).c_str(), top(row[1]));
        for (const char* n : {"2", "3", "4"}) {
            const float y = top((r + "Type" + n).c_str());
            setTop((r + "Value" + n).c_str(), y);
            setTop((r + "Value" + n + "Lap").c_str(), y);
        }
    }
    // Rider 2's first row copies rider 1's tops, which were set just above.
    for (const char* name : {"Type1", "Value1", "Value1Lap"}) {
        setTop(("lRider2" + std::string(name)).c_str(), top(("lRider1" + std::string(name)).c_str()));
    }
    // Rows taller than the ring's rows (the size floor of a small window) step by their
    // own height from below the name.
    for (const char* rider : {"1", "2"}) {
        const std::string r = std::string("lRider") + rider;
        const float step = findChild(r + "Value2")->height;
        const float onScreen = fontSize(findChild(r + "Value2")) * layout->scaleX;
        // The floor is hit when the value font shows below about 14 or the type font below about
        // 10 on screen. Restacking happens only when such a row is also taller than the gap
        // between rows 2 and 3.
        const bool floored = onScreen < 14.01f || fontSize(findChild(r + "Type2")) * layout->scaleX < 10.01f;
        if (!floored || step <= top((r + "Type3").c_str()) - top((r + "Type2").c_str()) + 0.5f) continue;
        const ui::Control* name = findChild(r + "Name");
        // Example: name at 3 and 20 high with rows 24 high puts rows 2, 3 and 4 at 23, 47 and 71.
        float y = name->y + name->height;
        for (const char* n : {"2", "3", "4"}) {
            for (const std::string& label : {r + "Type" + n, r + "Value" + n, r + "Value" + n + "Lap"})
                setTop(label.c_str(), y);
            y += step;
        }
    }

    for (const char* rider : {"1", "2"}) {
        const std::string n = rider;
        ui::Control* pause = findChild("btRider" + n + "Pause");
        const ui::Control* type4 = findChild("lRider" + n + "Type4");
        const float above = type4->y + type4->height;
        // The up button's y is relative to the watt rectangle, so the two are added. Example:
        // Type4's bottom at 100, that sum at 160 and a 40-high pause button give 110.
        const float below = findChild("rRider" + n + "Watt")->y + findChild("btRider" + n + "Up")->y;
        pause->setPosition(pause->x, above + (below - above - pause->height) / 2);
    }

    auto* row = findChild("pPlay");
    auto* playImage = findChild("btPlay");
    auto* gone = find<ui::TextControl>(*this, "lGoneTimeLeg");
    auto* rest = find<ui::TextControl>(*this, "lResTimeLeg");
    const float areaWidth = findChild("rProgress")->width;
    const float width = (areaWidth - 9) / 3;
    // The height runs from 82% down the ring to the play image's top. Example: ring at 10 and 150
    // high gives 133; with the image top at 205 the height is 72.
    const float height = (row->y + playImage->y) - (ring->y + 0.82f * ring->height);
    for (ui::TextControl* t : {gone, rest}) t->setSize(width, height);
    gone->setPosition(gone->x, row->y + playImage->y - gone->height);
    const bool simple = static_cast<bool>(workoutLibrary.simpleExercise);
    // For a simple workout in the compressed view, each time is centred under its own button
    // image.
    if (simple && inCompressedView) {
        const ui::Control* playRect = findChild("rPlay");
        const ui::Control* stopRect = findChild("rStop");
        const ui::Control* stopImage = findChild("btStop");
        gone->setPosition(playRect->x + playImage->x + (playImage->width - gone->width) / 2, gone->y);
        rest->setPosition(stopRect->x + stopImage->x + (stopImage->width - rest->width) / 2, rest->y);
        gone->textSettings.hAlign = ui::TextAlign::Center;
        rest->textSettings.hAlign = ui::TextAlign::Center;
    } else {
        gone->setPosition(2, gone->y);
        gone->textSettings.hAlign = ui::TextAlign::Leading;
        // Otherwise remaining time is right-aligned: at the area's right edge less gone's margin
        // for a simple workout, else at 2 before the middle, under the ring's half.
        rest->setPosition(simple ? areaWidth - gone->x - rest->width : areaWidth / 2 - 2 - rest->width, rest->y);
        rest->textSettings.hAlign = ui::TextAlign::Trailing;
    }
    // Remaining time and both riders' first info labels share gone's top.
    for (const char* name : {"lResTimeLeg", "lRider1Info1", "lRider2Info1"}) {
        ui::Control* c = findChild(name);
        c->setPosition(c->x, gone->y);
    }
    repaint();
}

void TPedalzonF::arrangeExerciseTimeLabels() {
    auto* diagram = findChild("rExercise");
    auto* gone = find<ui::TextControl>(*this, "lGoneTimeExercise");
    auto* rest = find<ui::TextControl>(*this, "lResTimeExercise");
    // With the description shown or GPX parts present, the labels drop to the diagram's lower
    // half.
    const bool lowered = findChild("rExerciseDescription")->visible || containsGPXParts;
    float labelTop = 0;
    float margin = 0;
    float size = 0;
    if (inCompressedView) {
        // Example: a diagram at 0 and 200 high gives a label top of 104 when lowered, else 7.
        labelTop = lowered ? diagram->y + diagram->height / 2 + 4 : diagram->y + 7;
        margin = 10;
        size = 24;
    } else {
        // Outside the compressed view the unlowered top is a fixed 2, not relative to the diagram.
        labelTop = lowered ? diagram->y + diagram->height / 2 + 2 : 2;
        margin = 4;
        size = 18;
    }
    setFontSize(gone, size);
    setFontSize(rest, size);
    gone->setPosition(diagram->x + 4, labelTop);
    rest->setPosition(diagram->x + diagram->width - margin - rest->width, labelTop);
    // The leg time labels are raised so the exercise labels cannot cover them.
    findChild("lGoneTimeLeg")->bringToFront();
    findChild("lResTimeLeg")->bringToFront();
    fitNextInfoMemo();
}

void TPedalzonF::fitNextInfoMemo() {
    auto* box = findChild("mNextInfo");
    auto* memo = find<ui::Memo>(*this, "mNextInfoT");
    auto* diagram = findChild("rExercise");
    const float f = inCompressedView ? 24 : 16;
    setFontSize(memo, f);
    // With no text the box is hidden and its display time cleared, so no stale box remains.
    if (memo->lines.empty()) {
        box->visible = false;
        showNextInfoTTL = 0;
        return;
    }
    // The flag moves only from 0 to 1 and is never reset here.
    if (pExercise->visible && resizeInfoMemo == 0) resizeInfoMemo = 1;
    const float mx = memo->x;
    const float my = memo->y;
    const float maxWidth = 0.8f * diagram->width - 2 * mx - 40;
    float lines = static_cast<float>(memo->lines.size());
    float widest = 0;
    for (const std::string& line : memo->lines) {
        // Width is estimated as half the font size per UTF-16 unit. A line wider than the limit
        // adds its whole overflow multiples: f = 16 and 100 units give 800, which against a limit
        // of 300 adds 2 lines.
        const float estimate = static_cast<float>(core::utf16Length(line)) * f * 0.5f;
        // A non-positive limit skips wrapping, which avoids division by zero or by a negative
        // width.
        if (maxWidth > 0 && estimate > maxWidth) lines += std::trunc(estimate / maxWidth);
        widest = std::max(widest, estimate);
    }
    // Example: 3 lines at f = 16 need 81.8.
    const float needed = f * 1.6f * lines + 5;
    // When the text does not fit in 80% of the diagram's height, the box takes 80% of that height
    // and the memo gets what is left inside.
    const float boxHeight = 0.8f * diagram->height - 2 * my < needed ? 0.8f * diagram->height : needed + 2 * my;
    const float boxWidth = widest > maxWidth ? 0.8f * diagram->width : widest + 2 * mx + 40;
    // The box is centred in the diagram both ways.
    box->setBounds(diagram->x + (diagram->width - boxWidth) / 2, diagram->y + (diagram->height - boxHeight) / 2,
                   boxWidth, boxHeight);
    memo->setSize(boxWidth - 2 * mx, boxHeight - 2 * my);
}
