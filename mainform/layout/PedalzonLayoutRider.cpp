// Rider area of the riding screen: the diagram strip's height, the rider tiles and panels,
// the progress rings and the rider value grids, then the side menu.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/TextMetrics.h"

using namespace mainform::layout;

namespace {

// The floor for rExerciseHeight in the normal view, applied only when that height is recomputed.
constexpr float kMinDiagramHeight = 143;
// The floor for the value grid's height. Example: a panel 150 high gives roundHalfEven(97.5) = 98,
// which is raised to 113, and that leaves buttons 150 - 113 - 2 = 35 high.
constexpr float kMinGridHeight = 113;
// The smallest size, in pixels on screen, of the texts inside the leg ring.
constexpr float kRingTextOnScreen = 10;
constexpr const char* kRingMeasureText = "200%-1000W";

// Borrowed pointers to one rider's four rings, pause button and tile, all looked up by name in
// ringsOf.
struct RingSet {
    ui::ProgressRing* out;
    ui::ProgressRing* in;
    ui::ProgressRing* ftp;
    ui::ProgressRing* balance;
    ui::Control* pause;
    ui::Control* tile;
};

// For rider "1" the names are "pRider1Out", "pRider1In", "pRider1FTP", "pRider1Balance",
// "btRider1Pause" and "rRider1".
RingSet ringsOf(const TPedalzonF& form, const std::string& rider) {
    return {find<ui::ProgressRing>(form, "pRider" + rider + "Out"), find<ui::ProgressRing>(form, "pRider" + rider + "In"),
            find<ui::ProgressRing>(form, "pRider" + rider + "FTP"),
            find<ui::ProgressRing>(form, "pRider" + rider + "Balance"), form.findChild("btRider" + rider + "Pause"),
            form.findChild("rRider" + rider)};
}

// Copies the bounds and both thicknesses between beginUpdate and endUpdate. The margin is copied
// only when withMargin is set, so extras of the outer ring keep their own margin.
void copyRing(ui::ProgressRing& target, const ui::ProgressRing& source, bool withMargin) {
    target.beginUpdate();
    target.setBounds(source.x, source.y, source.width, source.height);
    target.thickness = source.thickness;
    target.unfinishedThickness = source.unfinishedThickness;
    if (withMargin) target.margin = source.margin;
    target.endUpdate();
}

// Rings and their extra rings (named after the ring they lie on) share the left edge.
void placeRings(const RingSet& r, float size, float gap) {
    // Rings sit at the tile's right edge with the gap beside them. Example: a tile 300 wide, size
    // 140 and gap 2 give left 158. Each ring keeps its own Y.
    const float ringLeft = r.tile->width - size - gap;
    for (ui::ProgressRing* ring : {r.out, r.in, r.ftp, r.balance}) ring->setBounds(ringLeft, ring->y, size, size);
    // Extra rings are searched only among the outer ring's siblings; without a parent they are
    // left as they are.
    ui::Control* parent = r.out->parent();
    if (!parent) return;
    const std::string outName = r.out->name;
    const std::string inName = r.in->name;
    for (ui::Control* c : parent->children()) {
        auto* extra = dynamic_cast<ui::ProgressRing*>(c);
        if (!extra) continue;
        // Zone segments carry the ring's name with "_Watt" or "_BPM" as their tag.
        const std::string& id = extra->name.empty() ? extra->tagString : extra->name;
        // Extras of the outer ring keep their margin; extras of the inner ring take it too.
        if (id == outName + "_Watt" || id == outName + "_BPM") copyRing(*extra, *r.out, false);
        if (id == inName + "_Watt" || id == inName + "_BPM") copyRing(*extra, *r.in, true);
    }
}

// The tile height whose ring holds the leg ring's widest text ("200%-1000W", bold) at the
// smallest size read on screen: on a small or zoomed-out window the tiles grow for it. The
// leg ring takes the tile ring's size, its band the inner ring's thickness and margin.
float ringTileHeight(const TPedalzonF& form, const RingSet& rings, float ringShare) {
    const auto* legInfo = find<ui::TextControl>(form, "lLegInfo");
    // Returning 0 leaves the std::max in resizeRiderArea to the other two heights, and it also
    // avoids dividing by a zero scale.
    if (!legInfo || form.layout->scaleX <= 0) return 0;
    ui::Font font = legInfo->effectiveFont();
    font.bold = true;
    // Dividing by the scale makes the text 10 px on screen. Example: a scale of 0.5 gives font
    // size 20.
    font.size = kRingTextOnScreen / form.layout->scaleX;
    const float text = ui::TextMetrics::current().textWidth(kRingMeasureText, font);
    // The same band the FTP ring gets below. Example: inner thickness 8, inner margin 11 and outer
    // margin 3 give 16.
    const float band = rings.in->thickness + rings.in->margin - rings.out->margin;
    // The leg info's sizes step down by 2 %: one step of slack keeps the last step above the floor.
    const float ring = text / 0.98f + 2 * band + 1;
    // The ring is ringShare of the tile's height, so dividing by it gives the tile. Example:
    // 135.04 / 0.7 ≈ 192.9, rounded up to 193.
    return std::ceil(ring / ringShare);
}

}  // namespace

// Lays out the rider area in a fixed order. It first applies the view's ring thickness to rider 1
// and sizes the tiles, panels and diagram strip for the compressed or the normal view, then aligns
// the pieces that hang on the strip. Rider 2 then copies rider 1's ring style, and both riders get
// their rings placed, their button rows and value grids, and finally the side menu.
void TPedalzonF::resizeRiderArea() {
    auto* rExercise = findChild("rExercise");
    auto* iExercise = findChild("iExercise");
    auto* pReconnectSome = findChild("pReconnectSome");
    auto* btReconnectSome = findChild("btReconnectSome");
    auto* rGPXZoom = findChild("rGPXZoom");
    auto* pRider1 = findChild("pRider1");
    auto* pRider2 = findChild("pRider2");
    auto* rRider1 = findChild("rRider1");
    auto* rRider2 = findChild("rRider2");

    // Ring thickness changes only with the view.
    const RingSet r1 = ringsOf(*this, "1");
    const RingSet r2 = ringsOf(*this, "2");
    const bool phone = settingsHelp.isPhoneMode;
    struct Thickness {
        float out, in, inMargin, pause;
    };
    std::optional<Thickness> change;
    // The outer ring's thickness marks which set is in place: below 4 the normal set, above 3 the
    // compressed one. So each set is applied once, when the view switches. Only rider 1 is changed
    // here; rider 2 copies it further down.
    if (inCompressedView && r1.out->thickness < 4) change = phone ? Thickness{5, 8, 13, 50} : Thickness{8, 14, 18, 50};
    if (!inCompressedView && r1.out->thickness > 3) change = phone ? Thickness{3, 5, 10, 30} : Thickness{3, 8, 11, 30};
    if (change) {
        r1.out->thickness = change->out;
        r1.in->thickness = change->in;
        r1.in->margin = change->inMargin;
        // Only the height changes here; the pause button is made square further down.
        r1.pause->setSize(r1.pause->width, change->pause);
    }
    // The part of the tile's height the ring takes in the normal view.
    const float ringShare = phone ? 0.75f : 0.7f;

    // A fifth of the client height, rounded half to even. Example: 912 gives 182.4, which rounds
    // to 182.
    const float candidate = static_cast<float>(core::roundHalfEven(clientHeight() / 5));
    if (inCompressedView) {
        // Example: a tab height of 615 gives tiles (615 - 15) / 2 = 300 high.
        const float tileHeight = (getTabHeight() - 15) / 2;
        const bool bothTiles = rRider1->visible && rRider2->visible;
        // Two tiles take 30 % of the panel width less 6 each; one tile takes half less 3. Example:
        // width 1006 gives 300, or 501.5 for a single tile.
        const float tileWidth = bothTiles ? 0.3f * (pExercise->width - 6) : (pExercise->width - 3) / 2;
        for (ui::Control* tile : {rRider1, rRider2}) tile->setBounds(tile->x, 0, tileWidth, tileHeight);
        pRider1->setBounds(pRider1->x, rRider1->y, rRider1->width, rRider1->height);
        pRider2->setBounds(pRider2->x, rRider2->y, rRider2->width, rRider2->height);
        // The diagram starts 3 px below the tiles and loses the reconnect panel's height when that
        // panel is shown.
        rExerciseHeight = getTabHeight() / 2;
        const float strip = pReconnectSome->visible ? pReconnectSome->height : 0;
        rExercise->setBounds(0, rRider1->y + rRider1->height + 3, pExercise->width, rExerciseHeight - strip);
        iExercise->setBounds(rExercise->x, rExercise->y, rExercise->width, rExercise->height);
        iExercise->visible = displayTrainingInCompressedView;
        rGPXZoom->setPosition(rGPXZoom->x, rExercise->y);
    } else {
        // Recomputed only the first time (old height below 1) or when the candidate moves more
        // than 100 away. Example: old 180 with candidate 250 keeps 180; candidate 290 recomputes.
        if (rExerciseHeightOld < 1 || std::fabs(candidate - rExerciseHeightOld) > 100) {
            // Example: candidate 120, floor 143 and ring height 193 give 193.
            rExerciseHeight = std::max({candidate, kMinDiagramHeight, ringTileHeight(*this, r1, ringShare)});
            mlog::info("rExerciseHeight=" + num(rExerciseHeight));
            float diagram = rExerciseHeight;
            // Only one strip is taken off, and the button takes precedence over the panel.
            if (btReconnectSome->visible) diagram -= btReconnectSome->height;
            else if (pReconnectSome->visible) diagram -= pReconnectSome->height;
            rExercise->setSize(rExercise->width, diagram);
        }
        rExercise->setPosition(rExercise->x, 2);
        for (ui::Control* c : {rGPXZoom, pRider1, pRider2, rRider1, rRider2}) c->setPosition(c->x, rExercise->y);
        mlog::info("Resize Rider " + num(rExerciseHeight));
        // Panels are 1.5 times as wide as high. Example: 193 gives 289.5.
        pRider1->setSize(rExerciseHeight * 1.5f, rExerciseHeight);
        pRider2->setSize(pRider1->width, rExerciseHeight);
        rRider1->setSize(pRider1->width, pRider1->height);
        rRider2->setSize(pRider1->width, pRider1->height);
        iExercise->visible = false;
    }

    rideDisplay.arrangeProgressMarkers();
    auto* description = findChild("rExerciseDescription");
    description->setPosition(description->x, rExercise->y);
    auto* diffLine = findChild("lRider2Diff");
    diffLine->setPosition(diffLine->x, rExercise->y - 1);
    rGPXZoom->setSize(rGPXZoom->width, rExerciseHeight / 2);
    auto* zoomButton = findChild("rGPXZoomBT");
    zoomButton->setPosition(zoomButton->x, description->y);
    auto* countdown = findChild("rCountdown");
    // Centres the countdown inside the diagram strip.
    countdown->setPosition(rExercise->x + (rExercise->width - countdown->width) / 2,
                           rExercise->y + (rExercise->height - countdown->height) / 2);
    rideDisplay.setRGPXZoomSize(true);

    rideDisplay.rearrangeRiderGridLabels(workoutRun.riderGrid1, 1);
    rideDisplay.rearrangeRiderGridLabels(workoutRun.riderGrid2, 2);

    // Rider 1's finished and unfinished bands get equal width; rider 2 then copies rider 1, so
    // both riders look alike.
    r1.out->unfinishedThickness = r1.out->thickness;
    r1.in->unfinishedThickness = r1.in->thickness;
    r2.out->thickness = r1.out->thickness;
    r2.out->unfinishedThickness = r1.out->unfinishedThickness;
    r2.in->thickness = r1.in->thickness;
    r2.in->unfinishedThickness = r1.in->unfinishedThickness;
    r2.in->margin = r1.in->margin;
    // The pause button is made square from the height set above, and rider 2's button takes the
    // same size.
    r1.pause->setSize(r1.pause->height, r1.pause->height);
    r2.pause->setSize(r1.pause->width, r1.pause->height);
    // Each balance ring takes its own rider's inner ring style; this runs after rider 2 copies
    // rider 1.
    for (const RingSet* r : {&r1, &r2}) {
        r->balance->thickness = r->in->thickness;
        r->balance->unfinishedThickness = r->in->unfinishedThickness;
        r->balance->margin = r->in->margin;
    }
    // With the outer ring's margin, the FTP ring reaches from that margin to the inner ring's
    // inner edge: margin + thickness = inner margin + inner thickness.
    r1.ftp->thickness = r1.in->thickness + r1.in->margin - r1.out->margin;
    r1.ftp->unfinishedThickness = r1.ftp->thickness;
    r1.ftp->margin = r1.out->margin;
    r2.ftp->thickness = r1.ftp->thickness;
    r2.ftp->unfinishedThickness = r1.ftp->unfinishedThickness;
    r2.ftp->margin = r1.ftp->margin;

    float ringSize = ringShare * rRider1->height;
    // Example: a compressed tile 300 × 300 gives min(240, 150) = 150.
    if (inCompressedView) ringSize = std::min(0.8f * rRider1->height, 0.5f * rRider1->width);
    const float ringGap = inCompressedView ? 10 : 2;
    placeRings(r1, ringSize, ringGap);
    placeRings(r2, ringSize, ringGap);

    rideDisplay.bringRiderButtonsToFront(1);
    rideDisplay.bringRiderButtonsToFront(2);
    // Together with the Y one above the strip, the diff line overhangs rider 2's tile by 1 px at
    // the top and at the bottom.
    diffLine->setSize(diffLine->width, rRider2->height + 2);

    // Value grids with the button row above them.
    const float gridHeight = std::max(static_cast<float>(core::roundHalfEven(pRider1->height * 65 / 100)), kMinGridHeight);
    // The 2 px hold a 1 px gap above the grid and 1 px below it.
    const float buttonHeight = pRider1->height - gridHeight - 2;
    for (const char* rider : {"1", "2"}) {
        const std::string n = rider;
        ui::Control* panel = findChild("pRider" + n);
        auto* grid = find<ui::Grid>(*this, "sgRider" + n);
        grid->beginUpdate();
        // The button row: minus, lap, the rider's play and plus, side by side.
        ui::Control* row[] = {findChild("btWattMinus" + n), findChild("btLap" + n), findChild("btRider" + n + "Play"),
                              findChild("btWattPlus" + n)};
        // Four buttons with three 2 px gaps fill the panel. Example: width 290 gives 71 each, at
        // 0, 73, 146 and 219.
        const float buttonWidth = (panel->width - 6) / 4;
        for (int i = 0; i < 4; ++i) row[i]->setBounds(static_cast<float>(i) * (buttonWidth + 2), 0, buttonWidth, buttonHeight);
        row[3]->setPosition(panel->width - row[3]->width, row[3]->y);
        grid->setBounds(grid->x, buttonHeight + 1, panel->width, gridHeight);
        // The column widths left by initRiderGrids are rebalanced below.
        rideDisplay.initRiderGrids(*grid);
        // Column 1 takes what columns 0, 2, 3 and 4 leave. While column 3 is still wider than
        // column 1, each of the others gives it 1 px, so the total stays the same. Example: in a
        // grid 300 wide, 40/60/100/40 give c1 = 60; after eight passes this becomes
        // 32/92/52/92/32.
        if (grid->colCount() >= 5) {
            float c[5];
            for (int i = 0; i < 5; ++i) c[i] = grid->columnWidth(i);
            c[1] = grid->width - (c[0] + c[2] + c[3] + c[4]);
            while (c[3] > c[1] && c[2] > 1) {
                for (int i : {0, 2, 3, 4}) c[i] -= 1;
                c[1] += 4;
            }
            for (int i = 0; i < 5; ++i) grid->setColumnWidth(i, c[i]);
            grid->setSize(c[0] + c[1] + c[2] + c[3] + c[4], grid->height);
        }
        grid->endUpdate();
    }

    mlog::info("Resize More");
    if (menuExists()) {
        settingsHelp.setMenuPanelHeight(xheight);
        // Example: xwidth 1200 gives 150; 640 gives the floor of 100.
        settingsHelp.setMenuPanelWidth(std::max(xwidth / 8, 100.0f));
        mlog::info("Resize Menu");
        settingsHelp.resizeMenu();
    }
}
