// The riding screen's arrangement: which rider panels show, the exercise area between them,
// the rows of the value grids, the power-button strips, the quick buttons, the setup panels
// and the fold toggle of the riding panel.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"

namespace {

// A null control counts as hidden.
bool shown(const ui::Control* c) { return c && c->visible; }

// Does nothing for a control that is not found.
void setVisible(ui::Control* c, bool v) {
    if (c) c->visible = v;
}

using mainform::layout::num;

}  // namespace

// ---- Rider panels and the exercise area

void RideDisplay::configureRiderDisplay() {
    WorkoutRun& run = form.workoutRun;
    auto find = [this](const char* name) { return form.findChild(name); };
    // A rider counts as displayable only if its connection box is checked, it exists and it has a
    // device. The box state comes from enableCheckBoxList when present, otherwise from the
    // CheckBox itself.
    auto enabledForDisplay = [&](const char* box, const TRider* rider) {
        const ui::Control* check = find(box);
        const bool checked = form.enableCheckBoxList ? form.enableCheckBoxList->getCurrentState(check)
                                                     : dynamic_cast<const ui::CheckBox*>(check) &&
                                                           static_cast<const ui::CheckBox*>(check)->isChecked();
        return checked && rider && rider->hasAnyDevice();
    };
    ui::Control* pRider1 = find("pRider1");
    ui::Control* pRider2 = find("pRider2");
    ui::Control* rRider1 = find("rRider1");
    ui::Control* rRider2 = find("rRider2");
    // The pRider panels are always hidden here. The shown flags therefore depend only on the
    // rRider tiles, and tableVisible always ends false.
    setVisible(pRider1, false);
    setVisible(rRider1, enabledForDisplay("cbConnectionsRider1", run.rider1));
    const bool shown1 = shown(pRider1) || shown(rRider1);
    setVisible(find("sgRider1"), shown1);
    run.riderGrid1.visible = shown1;
    run.riderGrid1.tableVisible = shown(pRider1);
    setVisible(pRider2, false);
    setVisible(rRider2, enabledForDisplay("cbConnectionsRider2", run.rider2));
    // The difference line needs both tiles, since it compares the two riders.
    setVisible(find("lRider2Diff"), shown1 && shown(rRider2));
    const bool shown2 = shown(pRider2) || shown(rRider2);
    setVisible(find("sgRider2"), shown2);
    run.riderGrid2.visible = shown2;
    run.riderGrid2.tableVisible = shown(pRider2);

    ui::Control* rb1 = find("rbQuick1");
    ui::Control* rb2 = find("rbQuick2");
    // Each quick radio button is enabled only for a shown rider.
    if (rb1) rb1->enabled = shown1;
    if (rb2) rb2->enabled = shown2;
    // The radio buttons appear only when there is a choice. With one rider they stay hidden and
    // that rider is selected directly.
    if (shown1 && shown2) {
        setVisible(rb1, true);
        setVisible(rb2, true);
    } else {
        setVisible(rb1, false);
        setVisible(rb2, false);
        if (shown1) form.workoutRun.rbQuick1Click(rb1);
        else if (shown2) form.workoutRun.rbQuick2Click(rb2);
    }
    // The quick-button layout reads rbQuick1's visibility, so it must run after the visibility is
    // set above.
    rearrangeQuickButtons();
    form.arrangeReconnectProgress();
    // Separate play and pause buttons per rider appear only with two riders and no event form.
    const bool perRider = shown1 && shown2 && !form.groupRemote.eventFormCreated;
    for (const char* n : {"1", "2"}) {
        ui::Control* play = form.findChild(std::string("btRider") + n + "Play");
        setVisible(play, perRider);
        setVisible(form.findChild(std::string("btRider") + n + "Pause"), perRider);
    }
    // One quick target is always left selected. With no rider shown, rider 1 is picked by default.
    if (shown1 && shown2) {
        if (!form.workoutRun.rbQuick1Checked && !form.workoutRun.rbQuick2Checked) form.workoutRun.rbQuick1Click(rb1);
    } else if (shown1) {
        form.workoutRun.rbQuick1Click(rb1);
    } else if (shown2) {
        form.workoutRun.rbQuick2Click(rb2);
    } else {
        form.workoutRun.rbQuick1Click(rb1);
    }
    // The exercise area must be placed first, because arrangeRider2Panel positions rider 2 from
    // rExercise's x and width.
    arrangeExerciseArea();
    arrangeRider2Panel();
    const int last = form.workoutLibrary.lastRiderCount;
    const auto& exercise = form.workoutLibrary.exercise;
    // The exercise is reread only when the visible rider count differs from the one it was read
    // for. A negative lastRiderCount means no count was recorded, so no reread happens.
    if (last >= 0 && last != form.workoutLibrary.getVisibleRiderCount() && exercise)
        form.workoutLibrary.readExercise("", true, false, false, false, true);
    displayExercise(form.workoutLibrary.exercise.get(), true);
}

void RideDisplay::arrangeExerciseArea() {
    auto find = [this](const char* name) { return form.findChild(name); };
    ui::Control* rExercise = find("rExercise");
    ui::Control* pRider1 = find("pRider1");
    // Both controls are required, since every position below derives from them.
    if (!rExercise || !pRider1) return;
    // In compressed view, rExercise keeps its size and position. Only the dependent controls below
    // follow it.
    if (!form.inCompressedView) {
        WorkoutRun& run = form.workoutRun;
        const bool race = form.groupRemote.isDisplayRaceBackground;
        // Unlike configureRiderDisplay, a race background counts a checked rider even without a
        // device.
        auto counts = [&](const char* box, const TRider* rider) {
            const ui::Control* check = find(box);
            const bool checked = form.enableCheckBoxList ? form.enableCheckBoxList->getCurrentState(check)
                                                         : dynamic_cast<const ui::CheckBox*>(check) &&
                                                               static_cast<const ui::CheckBox*>(check)->isChecked();
            return checked && rider && (rider->hasAnyDevice() || race);
        };
        const int riders = (counts("cbConnectionsRider1", run.rider1) ? 1 : 0) +
                           (counts("cbConnectionsRider2", run.rider2) ? 1 : 0);
        const double w = pRider1->width;
        const double x = pRider1->x;
        const double r = static_cast<double>(core::roundHalfEven(w));
        // Each counted rider reserves the rounded panel width plus 1 px. For example, w = 200.4
        // with two riders reserves 2 × 200 + 2 = 402.
        const double reserved = riders == 2 ? 2 * r + 2 : riders == 1 ? r + 1 : 0;
        // With any rider counted, the area starts 3 px right of pRider1. Otherwise it starts 1 px
        // past pRider1's x.
        const double left = riders > 0 ? x + w + 3 : x + 1;
        const ui::Control* rProgress = find("rProgress");
        const double progress = rProgress ? rProgress->width : 0;
        // The width is what is left of the form. For example, 1920 − 60 menu − 402 reserved − 40
        // progress − 5 x − 16 gives 1397.
        const float width = static_cast<float>(form.xwidth - form.menuFoldWidth() - reserved - progress - x - 16);
        // When the width differs from rExerciseWidthOld by under 50 px, the area is only moved.
        // This avoids rebuilding the GPX zoom strip.
        if (std::fabs(width - form.rExerciseWidthOld) < 50) {
            rExercise->setPosition(static_cast<float>(left), rExercise->y);
        } else {
            // A negative width is clamped to 0.
            rExercise->setSize(std::max(0.0f, width), rExercise->height);
            if (ui::Control* zoom = find("rGPXZoom")) {
                // The zoom strip is one fifth of the exercise width. It is rebuilt at that size,
                // then aligned to the area's new x.
                zoom->setSize(rExercise->width / 5, zoom->height);
                mlog::info("RecreateRGPXZoom\xC2\xB2 " + num(zoom->width) + " " + std::to_string(form.curGPXZoomCount));
            }
            recreateRGPXZoom(form.workoutRun.curGPXZoomIndex, true);
            rExercise->setPosition(static_cast<float>(left), rExercise->y);
            if (ui::Control* zoom = find("rGPXZoom")) zoom->setPosition(rExercise->x, zoom->y);
        }
    }
    if (ui::Control* description = find("rExerciseDescription")) description->setPosition(rExercise->x, description->y);
    arrangeProgressMarkers();
    if (ui::Control* reconnect = find("pReconnectSome")) {
        const ui::Control* group = find("sgGroupSession");
        // With a race background, the reconnect panel starts right of the group grid and loses the
        // grid's width. The overlay is then laid out again.
        if (form.groupRemote.isDisplayRaceBackground && group) {
            reconnect->setBounds(group->x + group->width, reconnect->y, rExercise->width - group->width, reconnect->height);
            form.media.layoutOverlayRect();
        } else {
            reconnect->setBounds(rExercise->x, reconnect->y, rExercise->width, reconnect->height);
        }
    }
    form.arrangeReconnectProgress();
    form.sensorIntake.arrangeReconnectSomeButton();
}

void RideDisplay::arrangeRider2Panel() {
    auto find = [this](const char* name) { return form.findChild(name); };
    ui::Control* pRider1 = find("pRider1");
    ui::Control* pRider2 = find("pRider2");
    ui::Control* rRider2 = find("rRider2");
    ui::Control* rExercise = find("rExercise");
    if (!pRider1 || !pRider2 || !rRider2 || !rExercise) return;
    // Rider 1 counts as shown if either its panel or its tile is visible.
    const bool shown1 = shown(pRider1) || shown(find("rRider1"));
    float left = pRider1->x;
    // In compressed view, rider 2 sits at pExercise's right edge. Otherwise it sits 2 px right of
    // the exercise area. Without rider 1, it takes rider 1's x.
    if (form.inCompressedView) {
        if (shown1) left = form.pExercise->width - pRider1->width;
    } else if (shown1) {
        left = rExercise->x + rExercise->width + 2;
    }
    pRider2->setPosition(left, pRider2->y);
    // The tile follows the panel's x, so setPosition above must come first.
    rRider2->setPosition(pRider2->x, rRider2->y);
    if (!form.inCompressedView)
        if (ui::Control* line = find("lRider2Diff")) line->setPosition(rRider2->x + rRider2->width + 2, line->y);
}

// ---- Value grid rows and the power-button strips

void RideDisplay::setRiderGridRowHeight(ui::Grid& grid, bool withUpdate) {
    mlog::info("setRiderGridRowHeight");
    if (withUpdate) grid.beginUpdate();
    // The layout below addresses rows 0 to 4, so at least five rows are ensured.
    if (grid.rowCount() < 5) grid.setRowCount(5);
    // The header row is a fifth of the grid in compressed view, otherwise fixed at 22.
    const float header = form.inCompressedView ? grid.height / 5 : 22;
    // Rows 0, 2, 3 and 4 all get height h, and row 1 gets the remainder. Row 1 is the large value
    // row.
    auto spread = [&](float h) {
        grid.setRowHeight(0, h);
        for (int r : {2, 3, 4}) grid.setRowHeight(r, grid.rowHeight(0));
        grid.setRowHeight(1, grid.height - (grid.rowHeight(0) + grid.rowHeight(2) + grid.rowHeight(3) + grid.rowHeight(4)));
    };
    spread(header);
    // When the value row exceeds the small rows by more than 11, the small rows grow by 1 to 4 px.
    // For example, a 140 px grid gives 22 and 52, so d = 30 and grow = 4. That yields 26 and 36.
    const float d = grid.rowHeight(1) - grid.rowHeight(4);
    const float grow = d >= 24 ? 4 : d >= 18 ? 3 : d >= 12 ? 2 : d > 11 ? 1 : 0;
    if (grow > 0) spread(grid.rowHeight(0) + grow);
    if (withUpdate) grid.endUpdate();

    // Which rider the grid belongs to is taken only from its name. Any grid other than sgRider1 is
    // treated as rider 2.
    const bool first = grid.name == "sgRider1";
    const std::string n = first ? "1" : "2";
    auto find = [&](const std::string& name) { return form.findChild(name); };
    ui::Control* tile = find("rRider" + n);
    ui::Control* doubleDown = find("btRider" + n + "DoubleDown");
    if (!tile || !doubleDown) return;
    if (form.inCompressedView) {
        doubleDown->setSize(doubleDown->width, 0.18f * tile->height);
    } else {
        if (first) {
            // bitmapWidthRound is computed only on rider 1's pass. Rider 2 reuses it, so rider 1
            // must be laid out first. The listed grids' default row height is raised to at least
            // this value plus 4, and is never lowered.
            bitmapWidthRound = 0.23f * find("rRider1")->height;
            for (const char* name : {"sgExercises", "sgDownloads", "sgDevices", "sgProfiles", "sgBrowserFavorits"})
                if (auto* g = dynamic_cast<ui::Grid*>(form.findChild(name)))
                    g->defaultRowHeight = std::max(g->defaultRowHeight, bitmapWidthRound + 4);
        }
        doubleDown->setSize(doubleDown->width, bitmapWidthRound);
    }
    bringRiderButtonsToFront(first ? 1 : 2);
    // Both riders' power rings are configured on rider 1's call only.
    if (first) {
        WorkoutRun& run = form.workoutRun;
        const TExercise* exercise = form.workoutLibrary.exercise.get();
        for (int r = 1; r <= 2; ++r) {
            const std::string k = std::to_string(r);
            auto ring = [&](const char* name) { return dynamic_cast<ui::ProgressRing*>(form.findChild("pRider" + k + name)); };
            // A rider gets rings if a training was set for them or the rider exists.
            const bool someone = (r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load()) ||
                                 (r == 1 ? run.rider1 : run.rider2);
            const std::shared_ptr<TTraining> training = (r == 1 ? run.trainingRider1 : run.trainingRider2).load();
            const TRiderGrid& g = r == 1 ? run.riderGrid1 : run.riderGrid2;
            // Heart-rate ERG exercises scale the rings by maxBPM, others by FTP. Either value must
            // be positive.
            if (exercise && exercise->bpmErg) {
                const int maxBPM = r == 1 ? run.maxBPM1 : run.maxBPM2;
                if (someone && maxBPM > 0)
                    configurePieBPM(ring("Out"), ring("In"), ring("FTP"), maxBPM, g.maxValue, training.get());
            } else {
                const int ftp = r == 1 ? run.ftp1 : run.ftp2;
                if (someone && ftp > 0) configurePie(ring("Out"), ring("In"), ring("FTP"), ftp, g.maxValue, training.get());
            }
        }
    }
    // The first tile stands inside the inner ring.
    if (const ui::Control* in = find("pRider" + n + "In"))
        for (const char* k : {"Type1", "Value1", "Value1Lap", "Info1"})
            if (auto* l = dynamic_cast<ui::TextControl*>(find("lRider" + n + k))) {
                l->setBounds(in->x, l->y, in->width, l->height);
                l->textSettings.hAlign = ui::TextAlign::Center;
            }
    // All five strip buttons become squares with the DoubleDown button's height as the side. That
    // height was set above.
    const float side = doubleDown->height;
    for (const char* k : {"DoubleDown", "Down", "Up", "DoubleUp", "SetupBt"})
        if (ui::Control* b = find("btRider" + n + k)) b->setSize(side, side);
    ui::Control* strip = find("rRider" + n + "Watt");
    if (!strip) return;
    // The strip is 20 px taller than the Up button and sits at the bottom of the tile. In
    // compressed view it is raised by a small fraction of its height.
    const float up = find("btRider" + n + "Up") ? find("btRider" + n + "Up")->height : side;
    const float h = up + 20;
    float top = tile->height - h;
    if (form.inCompressedView) {
        if (first) top -= (form.settingsHelp.isPhoneMode ? 0.025f : 0.05f) * h;
        else if (const ui::Control* strip1 = find("rRider1Watt")) top -= 0.05f * strip1->height;
    }
    strip->setBounds(0, top, tile->width, h);
    for (const char* k : {"DoubleDown", "Down", "Up", "DoubleUp", "SetupBt"})
        if (ui::Control* b = find("btRider" + n + k)) b->setPosition(b->x, 15);
    for (const char* k : {"DoubleUp", "Up", "Down", "DoubleDown", "SetupBt"})
        if (ui::Control* cell = find("rRider" + n + k)) cell->setSize(cell->width, strip->height);
    arrangeRiderUpDownButtons(first);
}

void RideDisplay::bringRiderButtonsToFront(int rider) {
    // Any other rider number does nothing.
    if (rider != 1 && rider != 2) return;
    const std::string n = std::to_string(rider);
    for (const char* k : {"pRider#Out", "pRider#In", "pRider#FTP", "pRider#Balance", "btRider#DoubleUp", "btRider#Up",
                          "btRider#Down", "btRider#DoubleDown", "btRider#SetupBt"}) {
        std::string name = k;
        // The '#' in each pattern is replaced by the rider number.
        name.replace(name.find('#'), 1, n);
        if (ui::Control* c = form.findChild(name)) c->bringToFront();
    }
}

void RideDisplay::arrangeRiderUpDownButtons(bool rider1) {
    const std::string n = rider1 ? "1" : "2";
    auto find = [&](const std::string& name) { return form.findChild(name); };
    ui::Control* tile = find("rRider" + n);
    ui::Control* cDoubleUp = find("rRider" + n + "DoubleUp");
    ui::Control* cUp = find("rRider" + n + "Up");
    ui::Control* cDown = find("rRider" + n + "Down");
    ui::Control* cDoubleDown = find("rRider" + n + "DoubleDown");
    ui::Control* cSetup = find("rRider" + n + "SetupBt");
    ui::Control* bDoubleUp = find("btRider" + n + "DoubleUp");
    ui::Control* bUp = find("btRider" + n + "Up");
    ui::Control* bDown = find("btRider" + n + "Down");
    ui::Control* bDoubleDown = find("btRider" + n + "DoubleDown");
    ui::Control* bSetup = find("btRider" + n + "SetupBt");
    ui::Control* gear = find("lRider" + n + "Gear");
    if (!tile || !cDoubleUp || !cUp || !cDown || !cDoubleDown || !cSetup || !bDoubleUp || !bUp || !bDown || !bDoubleDown ||
        !bSetup)
        return;
    const float p = tile->width;
    const float b = bDown->width;
    float x = 0;
    // Cells are laid out left to right from x = 0, and each call advances x by the cell's width.
    // The button's inset is relative to its cell.
    auto cell = [&](ui::Control* c, ui::Control* button, float width, float inset) {
        c->setBounds(x, c->y, width, c->height);
        button->setPosition(inset, button->y);
        x += width;
    };
    const bool upAndDouble = cUp->visible && cDoubleUp->visible;
    const bool setup = cSetup->visible;
    if (upAndDouble && setup) {
        // Five buttons and six gaps fill the strip. For example, p = 300 and b = 40 give g ≈ 16.7,
        // with cells of 65, 56.7, 56.7, 56.7 and a setup cell of min(73.3, 65) = 65.
        const float g = (p - 5 * b) / 6;
        cell(cDoubleUp, bDoubleUp, b + 1.5f * g, g);
        cell(cUp, bUp, b + g, 0.5f * g);
        cell(cDown, bDown, b + g, 0.5f * g);
        cell(cDoubleDown, bDoubleDown, b + g, 0.5f * g);
        // The setup cell ends at the strip's edge (b + 2g would reach past it).
        cell(cSetup, bSetup, std::min(b + 2 * g, p - x), 0.7f * g);
        setVisible(gear, false);
    } else if (upAndDouble) {
        // Four buttons and five gaps fill the strip. The outer cells take 1.5 gaps, so the widths
        // sum to 4b + 5g = p.
        const float g = (p - 4 * b) / 5;
        cell(cDoubleUp, bDoubleUp, b + 1.5f * g, g);
        cell(cUp, bUp, b + g, 0.5f * g);
        cell(cDown, bDown, b + g, 0.5f * g);
        cell(cDoubleDown, bDoubleDown, b + 1.5f * g, 0.5f * g);
        setVisible(gear, false);
    } else if (setup) {
        // The setup cell takes the rest of the strip (b + g), its button at its left edge.
        const float g = (p - 3 * b) / 4;
        cell(cDoubleUp, bDoubleUp, b + g, g);
        cell(cDoubleDown, bDoubleDown, b + 2 * g, g);
        cell(cSetup, bSetup, b + g, 0);
        setVisible(gear, false);
    } else {
        // Only the double buttons get full cells, summing to 2b + 3g = p. The Up and Down cells
        // then overlay their inner 60%.
        const float g = (p - 2 * b) / 3;
        cell(cDoubleUp, bDoubleUp, b + 1.5f * g, g);
        cell(cDoubleDown, bDoubleDown, b + 1.5f * g, 0.5f * g);
        const float w = 0.6f * cDoubleUp->width;
        cUp->setBounds(cDoubleUp->x, cUp->y, w, cUp->height);
        bUp->setPosition(0.5f * g, bUp->y);
        // The Down cell is right-aligned.
        cDown->setBounds(p - w, cDown->y, w, cDown->height);
        // The Down button mirrors the Up button, so its right margin equals Up's left inset.
        bDown->setPosition(w - b - bUp->x, bDown->y);
        if (gear) {
            // The gear label fills the gap between the Up and Down cells, at the Up button's
            // height. It shows only when the Up cell is visible.
            gear->setBounds(cUp->x + cUp->width, bUp->y, cDown->x - (cUp->x + cUp->width), bUp->height);
            gear->visible = cUp->visible;
        }
    }
}

// ---- Quick buttons

void RideDisplay::showQuickPanel() {
    ui::Control* quick = form.findChild("pQuick");
    ui::Control* rExercise = form.findChild("rExercise");
    if (!quick || !rExercise || !form.pExercise) return;
    const WorkoutRun& run = form.workoutRun;
    // The quick panel is wanted off phone mode, for a simple exercise or for a test exercise whose
    // panel is enabled.
    const bool wanted = !form.settingsHelp.isPhoneMode && (run.simpleExercise || (run.testXExercise && quick->enabled));
    // When visibility already matches, nothing is resized.
    if (wanted == quick->visible) return;
    // pExercise ends 4 px below the exercise area. When the quick panel shows, it gains the
    // panel's height plus 1.
    float height = rExercise->y + form.rExerciseHeight + 4;
    if (wanted) height += (quick->height - 2) + 3;
    form.pExercise->setSize(form.pExercise->width, height);
    quick->visible = wanted;
    auto* tabs = form.TabControl;
    if (!tabs) return;
    const ui::TabItem* active = tabs->activeTab();
    const ui::Control* compressed = form.findChild("tiCompressedView");
    const ui::Control* config = form.findChild("tiConfig");
    // The tab control is left alone while the compressed view tab is active. It is also left alone
    // on the config tab when no workout panel shows.
    if (active && active == compressed) return;
    if (active && active == config && !shown(form.pWorkouts)) return;
    tabs->setBounds(tabs->x, form.getTopOffset(), tabs->width, form.xheight - form.getTopOffset() - 2);
    form.myResizeTabControl();
    if (shown(form.pWorkouts)) {
        ui::Control* w = form.pWorkouts;
        // The workout panel starts below pExercise when that is visible, otherwise at the top. Its
        // exercise grid fills the panel down to 3 px above its bottom.
        const float top = form.pExercise->visible ? form.pExercise->y + form.pExercise->height : 0;
        w->setBounds(w->x, top, w->width, form.xheight - top);
        if (auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgExercises")))
            grid->setSize(grid->width, w->height - grid->y - 3);
    }
}

void RideDisplay::rearrangeQuickButtons() {
    ui::Control* quick = form.findChild("pQuick");
    if (!quick) return;
    ui::Control* rb1 = form.findChild("rbQuick1");
    ui::Control* rb2 = form.findChild("rbQuick2");
    const float q = quick->width;
    const bool choices = shown(rb1);
    // Space for eight buttons is divided up. When the radio buttons show, 144 px is reserved for
    // them, otherwise 24. For example, q = 800 gives (800 − 144) / 8 = 82.
    float w = choices ? (q - 144) / 8 : (q - 24) / 8;
    // Below 50 px per button, the two ±25 buttons are dropped and six share the space. For
    // example, q = 500 gives 44.5, which is narrow, so (500 − 142) / 6 ≈ 59.7.
    const bool narrow = w < 50;
    if (narrow) w = choices ? (q - 142) / 6 : (q - 22) / 6;
    // Starting at 60 leaves room for rbQuick1 at x = 20.
    float x = choices ? 60 : 5;
    mlog::info("rearrangeQuickButtons " + num(form.xwidth) + " " + num(q) + " " + num(w) + " " +
               TStringUtils::BoolToStr(narrow) + " " + TStringUtils::BoolToStr(shown(rb1)) + " " +
               TStringUtils::BoolToStr(shown(rb2)));
    // rbQuick1 is a 20×20 box, centred vertically.
    if (rb1) rb1->setBounds(20, (quick->height - 20) / 2, 20, 20);
    const float h50 = quick->height - 2;
    const struct {
        const char* name;
        // less shortens inner buttons. All buttons are bottom-aligned at 1 px above the panel's
        // bottom, so the heights step down towards ±1.
        float less;
        bool wide;
    } buttons[] = {{"btQuickMinus50", 0, false}, {"btQuickMinus25", 3, true}, {"btQuickMinus10", 6, false},
                   {"btQuickMinus1", 9, false},  {"btQuickPlus1", 9, false},  {"btQuickPlus10", 6, false},
                   {"btQuickPlus25", 3, true},   {"btQuickPlus50", 0, false}};
    for (const auto& entry : buttons) {
        ui::Control* b = form.findChild(entry.name);
        if (!b) continue;
        if (entry.wide && narrow) {
            b->visible = false;
            continue;
        }
        b->visible = true;
        const float h = h50 - entry.less;
        b->setBounds(x, quick->height - 1 - h, w, h);
        // Hidden buttons do not advance x, so the remaining ones close up.
        x += w + 2;
    }
    // rbQuick2 sits 18 px after the last button and copies rbQuick1's row and size.
    if (rb2 && rb1) rb2->setBounds(x + 18, rb1->y, rb1->width, rb1->height);
}

// ---- Rider setup panels

void RideDisplay::arrangeRiderPanels(bool rider1) {
    auto find = [&](const std::string& name) { return form.findChild(name); };
    const std::string n = rider1 ? "1" : "2";
    ui::Control* panel = find("rRider" + n + "Setup");
    ui::Control* tile = find("rRider" + n);
    if (!panel || !tile) return;
    // The setup panel exactly covers the rider tile.
    panel->setBounds(tile->x, tile->y, tile->width, tile->height);
    const float H = panel->height;
    const float W = panel->width;
    if (ui::Control* square = find("rRider" + n + "SetupExit")) {
        // Under 140 px height, the exit square is 128 − H, clamped at 0. For example, H = 100
        // gives 28 with a 2 px gap. Taller panels get 30 with a 4 px gap.
        const float side = H < 140 ? std::max(0.0f, 128 - H) : 30;
        const float gap = H < 140 ? 2 : 4;
        square->setBounds(W - side - gap, gap, side, side);
        if (ui::Control* image = find("btRider" + n + "SetupExit"))
            image->setBounds(1, 1, std::max(0.0f, side - 2), std::max(0.0f, side - 2));
    }
    const char* const rows[] = {"SetupChangeMode", "SetupScopeMode", "ERGSIM"};
    auto circle = [&](const std::string& r, const std::string& rider, const char* suffix) {
        return find("cRider" + rider + r + suffix);
    };
    // The knob circles of the ERGSIM row use lower-case names, the other rows upper-case.
    auto knobOf = [](const std::string& r, bool left) -> std::string {
        if (r == "ERGSIM") return left ? "x" : "y";
        return left ? "X" : "Y";
    };
    // Row sizes for both riders are set only on rider 1's call. Rider 2's layout below reads those
    // sizes, so rider 1 must run first.
    if (rider1) {
        // Panels over 300 px double every size. Row heights are 66 or 33, outer circles 50 or 25
        // and knobs 22 or 11.
        const bool big = H > 300;
        const float rowHeight = big ? 66 : 33;
        const float outer = big ? rowHeight - 16 : rowHeight - 8;
        const float knob = big ? rowHeight - 44 : rowHeight - 22;
        const float outerX = big ? 16 : 8, outerY = big ? 8 : 4;
        const float knobXY = big ? 14 : 7;
        const float labelX = big ? 80 : 44;
        for (const char* rider : {"1", "2"})
            for (const char* r : rows) {
                if (ui::Control* row = find(std::string("btRider") + rider + r)) {
                    row->setSize(row->width, rowHeight);
                    if (auto* button = dynamic_cast<ui::CornerButton*>(row)) {
                        button->xRadius = rowHeight / 2;
                        button->yRadius = rowHeight / 2;
                    }
                }
                if (ui::Control* l = circle(r, rider, "_L")) l->setBounds(outerX, outerY, outer, outer);
                if (ui::Control* rc = circle(r, rider, "_R")) rc->setBounds(rc->x, outerY, outer, outer);
                for (bool left : {true, false})
                    if (ui::Control* k = circle(r, rider, knobOf(r, left).c_str())) k->setBounds(knobXY, knobXY, knob, knob);
                for (const char* side : {"_L", "_R"})
                    if (ui::Control* l = find(std::string("lRider") + rider + r + side)) l->setSize(l->width, rowHeight);
                if (ui::Control* l = find(std::string("lRider") + rider + r + "_L")) l->setPosition(labelX, l->y);
            }
    }
    const ui::Control* first = find("btRider1SetupChangeMode");
    // Both riders take the row height from rider 1's first row, defaulting to 33.
    const float rowHeight = first ? first->height : 33;
    const ui::Control* square = find("rRider" + n + "SetupExit");
    const float e = square ? square->y + square->height : 0;
    // The three rows share the space below the exit square with four equal gaps. For example, H =
    // 200, e = 30 and rows of 33 give (200 − 99 − 30) / 4 = 17.75.
    const float gap = (H - 3 * rowHeight - e) / 4;
    float top = e + gap;
    for (const char* r : rows) {
        if (ui::Control* row = find("btRider" + n + r)) {
            row->setBounds(10, top, std::max(0.0f, W - 20), row->height);
            // A missing row is skipped without adding its gap.
            top = row->y + row->height + gap;
        }
    }
    const ui::Control* ergRow = find("btRider" + n + "ERGSIM");
    const float rowWidth = ergRow ? ergRow->width : 0;
    if (rider1) {
        mlog::info("btRider1ERGSIM.width: " + num(rowWidth) + " " + num(H));
        // The label font steps from 24 down to 12 by row width. It is set for both riders on rider
        // 1's call.
        const float size = rowWidth > 400 ? 24 : rowWidth > 300 ? 22 : rowWidth > 200 ? 18 : rowWidth > 180 ? 16
                           : rowWidth > 160                        ? 14
                                                                   : 12;
        for (const char* rider : {"1", "2"})
            for (const char* r : rows)
                for (const char* side : {"_L", "_R"})
                    if (auto* l = dynamic_cast<ui::TextControl*>(find(std::string("lRider") + rider + r + side)))
                        l->textSettings.font.size = size;
    }
    // Each label gets half the row width left after 45 px, clamped at 0.
    const float labelWidth = std::max(0.0f, (rowWidth - 45) / 2);
    for (const char* r : rows) {
        ui::Control* left = circle(r, n, "_L");
        ui::Control* right = circle(r, n, "_R");
        ui::Control* leftLabel = find("lRider" + n + r + "_L");
        ui::Control* rightLabel = find("lRider" + n + r + "_R");
        if (leftLabel) leftLabel->setSize(labelWidth, leftLabel->height);
        if (rightLabel) rightLabel->setSize(labelWidth, rightLabel->height);
        // The right circle mirrors the left one, keeping the same margin from the row's right end.
        if (left && right) right->setPosition(rowWidth - right->width - left->x, right->y);
        // The right label ends 8 px left of the right circle.
        if (right && rightLabel) rightLabel->setPosition(right->x - labelWidth - 8, rightLabel->y);
    }
}

// ---- Fold toggle of the riding panel

void RideDisplay::hideExerciseToggle(ui::Control* sender) {
    auto* button = dynamic_cast<ui::TextControl*>(form.findChild("btHideExercise"));
    // The fold state is read from the button text: ">" means the panel is shown and folds next.
    // Without the button the text is empty, so the panel unfolds.
    const std::string text = button ? button->text : std::string();
    mlog::info("btHideExerciseClick " + text);
    // Nothing changes while the question panel is visible.
    if (form.pQuestion && form.pQuestion->visible) return;
    const ui::Control* player = form.findChild("tiPlayer");
    const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    // On the player tab, any open side list is folded first.
    if (active && active == player) {
        if (form.media.displayLeft) form.media.btPlayerOpenListFoldClick(sender);
        if (form.media.displayRight) form.media.btPlayPlayListFoldClick(sender);
    }
    auto setText = [&](const char* t) {
        if (button) button->setText(t);
    };
    const ui::Control* history = form.findChild("tiTrainings");
    // From the history tab, pExercise stays visible. Only the tab height changes, and the
    // reconnect and quick panels are hidden. Bits in lastDisplayMExercise record what was hidden:
    // 2 for reconnect, 4 for quick, 6 for both.
    if (sender && sender == history && text == ">") {
        mlog::info("HideExercise");
        setText("<");
        form.setTabControlHeight(false);
        form.lastDisplayMExercise = 0;
        if (ui::Control* reconnect = form.findChild("pReconnectSome"); reconnect && reconnect->visible) {
            form.lastDisplayMExercise += 2;
            form.sensorIntake.requestReconnectSomePanel(false);
        }
        if (ui::Control* quick = form.findChild("pQuick"); quick && quick->visible) {
            form.lastDisplayMExercise += 4;
            quick->visible = false;
        }
        doneMemoHide = true;
    } else if (text == ">") {
        mlog::info("HideExercise");
        setText("<");
        if (form.pExercise) form.pExercise->visible = false;
        form.setTabControlHeight(true);
    } else {
        mlog::info("UnhideExercise");
        setText(">");
        if (form.pExercise) form.pExercise->visible = true;
        form.setTabControlHeight(true);
        doneMemoHide = false;
    }
    form.myResizeTabControl();
    if (mlog::debugLevel > 0) mlog::debug("btHideExerciseClick middle");
    // A visible playlist is laid out again for the new height.
    if (const ui::Control* playList = form.findChild("sgPlayList"); playList && playList->visible) {
        form.media.updatePlayerControls();
        form.media.layoutPlaylistGrid();
    }
    form.rideHistory.displaySelectedTraining();
    ui::Control* video = form.findChild("pVideo");
    const ui::Control* files = form.findChild("sgPlayFiles");
    const ui::Control* group = form.findChild("sgGroupSession");
    ui::Control* image = form.findChild("ImageControl");
    if (video && files) {
        video->beginUpdate();
        float left = 0;
        // The video starts right of the group grid when it shows, else right of the file list when
        // the left list shows, else at 0. It takes the file list's top and height.
        if (group && group->visible) left = group->width + 2;
        else if (form.media.displayLeft) left = files->width + 2;
        video->setBounds(left, files->y, video->width, files->height);
        form.media.resizeMediaCenter();
        if (image) image->setSize(image->width, video->height);
        if (mlog::debugLevel > 0)
            mlog::debug(std::string("HideExercise ") + (form.pExercise && form.pExercise->visible ? "true" : "false") +
                        " " + std::to_string(core::roundHalfEven(video->width)) + " " +
                        std::to_string(core::roundHalfEven(video->height)) + " " +
                        std::to_string(core::roundHalfEven(video->x)) + "x" +
                        std::to_string(core::roundHalfEven(video->y)));
        // The second video, when displayed, is stretched instead of the first.
        if (form.media.displayVideo2) form.media.stretchVideo(true);
        else if (form.media.displayVideo) form.media.stretchVideo(false);
        video->endUpdate();
    }
    if (mlog::debugLevel > 0) mlog::debug("btHideExerciseClick finished");
}
