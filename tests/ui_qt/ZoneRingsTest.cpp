/*
 * Checks how heart-rate and power zones are drawn as arcs on a progress ring. drawZoneArc is first
 * tested alone on a recording canvas. Then the overlays that TTraining's standard zone calls lay
 * through a TProgressRingZoneOwner are found among the ring's siblings, checked for tag and
 * bounds, and painted with the whole tree. The zones must land beneath the ring's own track and
 * value. A new zone kind replaces a ring's old overlays, and a ring without a parent gets none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mainform/display/ZoneRings.h"
#include "ride/Training.h"
#include "ui/Canvas.h"
#include "ui/Control.h"

namespace {

using Op = ui::RecordingCanvas::Op;

// Keeps only the direct children that are zone overlays, in child order; other controls such as
// the ring itself are skipped by the failed dynamic_cast.
std::vector<TZoneRingOverlay*> overlays(const ui::Control& parent) {
    std::vector<TZoneRingOverlay*> out;
    for (ui::Control* c : parent.children())
        if (auto* o = dynamic_cast<TZoneRingOverlay*>(c)) out.push_back(o);
    return out;
}

TEST(ZoneRingsTest, DrawZoneArcOnTheRingGeometry) {
    struct Case {
        float width, height, margin, thickness;
        float radius;  // 0: nothing drawn
    };
    // Expected radius is half the smaller side less the margin and half the thickness: 100x100,
    // margin 5, thickness 10 gives 50-5-5 = 40, and 120x80, margin 0, thickness 6 gives 40-0-3 =
    // 37. A 20x20 ring with margin 8 and thickness 6 would get 10-8-3 = -1, and thickness 0 has
    // nothing to stroke, so both expect no arc.
    for (const Case& c : {Case{100, 100, 5, 10, 40}, Case{120, 80, 0, 6, 37}, Case{20, 20, 8, 6, 0},
                          Case{100, 100, 5, 0, 0}}) {
        ui::RecordingCanvas canvas;
        // The zone runs from -90 to 30 degrees, so the arc must start at -90 and sweep 120; the
        // 0.5 must come through as the arc's opacity.
        drawZoneArc(canvas, c.width, c.height, c.margin, c.thickness, {-90, 30, 0xFFC92AA0}, 0.5f);
        const auto arcs = canvas.of(Op::Arc);
        if (c.radius == 0) {
            EXPECT_TRUE(arcs.empty()) << c.width << "/" << c.thickness;
            continue;
        }
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_FLOAT_EQ(arcs[0]->radius.width, c.radius);
        EXPECT_FLOAT_EQ(arcs[0]->radius.height, c.radius);
        // The centre is the middle of the given size; the margin shrinks only the radius.
        EXPECT_FLOAT_EQ(arcs[0]->points[0].x, c.width / 2);
        EXPECT_FLOAT_EQ(arcs[0]->points[0].y, c.height / 2);
        EXPECT_FLOAT_EQ(arcs[0]->startAngle, -90);
        EXPECT_FLOAT_EQ(arcs[0]->sweepAngle, 120);
        EXPECT_EQ(arcs[0]->stroke.color, 0xFFC92AA0u);
        EXPECT_FLOAT_EQ(arcs[0]->stroke.thickness, c.thickness);
        EXPECT_FLOAT_EQ(arcs[0]->opacity, 0.5f);
    }
}

TEST(ZoneRingsTest, ZoneArcsReachTheCanvasBelowTheRingsValue) {
    ui::Layout screen("lRider1");
    screen.setBounds(0, 0, 300, 300);
    auto* ring = screen.add<ui::ProgressRing>("pRider1Out");
    ring->setBounds(10, 20, 100, 100);
    ring->thickness = 10;
    ring->unfinishedThickness = 4;
    ring->margin = 5;
    ring->value = 25;
    ring->tagString = "Rider1_Mama";
    TProgressRingZoneOwner owner(*ring);

    // Standard heart-rate zones up to 75 %: three arcs of 120 degrees from 12 o'clock.
    TTraining::getStandardMaxBPMBitmap(75, 100, -90, owner, false);
    const auto laid = overlays(screen);
    ASSERT_EQ(laid.size(), 3u);
    // Laying the overlays must leave the ring as the last child, so its value is drawn over the
    // zones.
    EXPECT_EQ(screen.children().back(), ring);  // the ring's own value in front
    for (const TZoneRingOverlay* o : laid) {
        // The overlay tag keeps the ring tag's part before the underscore and puts the zone kind
        // after it.
        EXPECT_EQ(o->tagString, "Rider1_BPM");
        // Overlays cover exactly the ring and take no hits, so clicks reach what lies under them.
        EXPECT_EQ(o->boundsRect(), ring->boundsRect());
        EXPECT_FALSE(o->hitTest);
    }

    ui::RecordingCanvas canvas;
    ui::paintTree(screen, canvas);
    const auto arcs = canvas.of(Op::Arc);
    ASSERT_EQ(arcs.size(), 5u);  // three zones, then the ring's track and value
    const std::vector<std::pair<float, std::uint32_t>> zones{
        {-90, 0xFF8520D3}, {30, 0xFF9C23C2}, {150, 0xFFC92AA0}};
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const auto* arc = arcs[i];
        EXPECT_FLOAT_EQ(arc->startAngle, zones[i].first) << i;
        EXPECT_FLOAT_EQ(arc->sweepAngle, 120) << i;
        EXPECT_EQ(arc->stroke.color, zones[i].second) << i;
        EXPECT_FLOAT_EQ(arc->radius.width, 40) << i;
        // Ring at (10,20), size 100, thickness 10, margin 5: radius 50-5-5 = 40 and centre (60,70)
        // once the arc's matrix maps its local point to the screen.
        const ui::PointF centre = arc->matrix.map(arc->points[0]);
        EXPECT_FLOAT_EQ(centre.x, 60) << i;
        EXPECT_FLOAT_EQ(centre.y, 70) << i;
    }
    EXPECT_EQ(arcs[4]->stroke.color, ring->color);
    // Value 25 gives a quarter turn, 90 degrees.
    EXPECT_FLOAT_EQ(arcs[4]->sweepAngle, 90);

    // The power ring takes the place of the heart-rate ring.
    TTraining::getStandardMaxWattBitmap(100, 100, -90, owner, false);
    const auto power = overlays(screen);
    // Four, not seven: the three heart-rate overlays of this ring are removed when the power zones
    // are laid.
    ASSERT_EQ(power.size(), 4u);
    for (const TZoneRingOverlay* o : power) EXPECT_EQ(o->tagString, "Rider1_Watt");

    // A second ring beside it keeps its own overlays.
    auto* other = screen.add<ui::ProgressRing>("pRider2Out");
    other->tagString = "Rider2_Mama";
    TProgressRingZoneOwner otherOwner(*other);
    TTraining::getStandardMaxBPMBitmap(100, 100, -90, otherOwner, false);
    // Four power overlays from the first ring plus five heart-rate overlays from the second; each
    // owner counts only its own ring's tag.
    EXPECT_EQ(overlays(screen).size(), 9u);
    EXPECT_EQ(otherOwner.overlayCount("Rider2_BPM"), 5);
    EXPECT_EQ(owner.overlayCount("Rider1_Watt"), 4);
}

TEST(ZoneRingsTest, RingWithoutParentGetsNoOverlays) {
    ui::ProgressRing ring("pAlone");
    TProgressRingZoneOwner owner(ring);
    TTraining::getStandardMaxBPMBitmap(100, 100, -90, owner, false);
    // With no parent there is nowhere to add sibling overlays, so nothing is added to the ring
    // either.
    EXPECT_EQ(ring.childCount(), 0u);
    EXPECT_EQ(owner.overlayCount("pAlone_BPM"), 0);
}

}  // namespace
