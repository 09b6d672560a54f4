/*
 * Draws coloured zone arcs over a progress ring, with one overlay control per arc placed next to
 * the ring in the ring's parent. drawZoneArc works out the geometry and strokes the arc, and
 * TZoneRingOverlay calls it from paint with its own size and opacity. TProgressRingZoneOwner finds
 * its overlays by scanning the parent's children for overlays whose owner pointer is the ring. It
 * then counts, deletes or adds overlays by tag. A ring without a parent has no overlays: nothing
 * is found and nothing is added.
 */
#include "mainform/display/ZoneRings.h"

#include <algorithm>
#include <vector>

void drawZoneArc(ui::Canvas& canvas, float width, float height, float margin, float thickness,
                 const TZoneArc& arc, float opacity) {
    // The arc follows the middle of the stroke. For 200 x 100, margin 5 and thickness 10 the
    // radius is 100/2 - 5 - 5 = 40. A radius or thickness of zero or less draws nothing.
    const float radius = std::min(width, height) / 2 - margin - thickness / 2;
    if (radius <= 0 || thickness <= 0) return;
    canvas.stroke = ui::Stroke{ui::BrushKind::Solid, arc.color, thickness, ui::DashStyle::Solid};
    canvas.drawArc({width / 2, height / 2}, {radius, radius}, arc.startAngle, arc.endAngle - arc.startAngle,
                   opacity);
}

TZoneRingOverlay::TZoneRingOverlay(const ui::Control* ringOwner, const TZoneArc& zoneArc)
    : owner(ringOwner), arc(zoneArc) {
    hitTest = false;
    value = 100;
    startAngle = arc.startAngle;
    color = arc.color;
}

void TZoneRingOverlay::paint(ui::Canvas& canvas) {
    drawZoneArc(canvas, width, height, margin, thickness, arc, absoluteOpacity());
}

namespace {

// The overlays of `owner` among its siblings.
std::vector<TZoneRingOverlay*> overlaysOf(const ui::Control& owner) {
    std::vector<TZoneRingOverlay*> found;
    if (!owner.parent()) return found;
    for (ui::Control* c : owner.parent()->children()) {
        auto* overlay = dynamic_cast<TZoneRingOverlay*>(c);
        if (overlay && overlay->owner == &owner) found.push_back(overlay);
    }
    return found;
}

}  // namespace

int TProgressRingZoneOwner::overlayCount(const std::string& tag) const {
    const auto overlays = overlaysOf(ring_);
    return static_cast<int>(
        std::count_if(overlays.begin(), overlays.end(), [&](const auto* o) { return o->tagString == tag; }));
}

void TProgressRingZoneOwner::removeOverlays(const std::string& tag, const std::string& otherTag) {
    // The loop walks the vector that overlaysOf returned, not the parent's child list itself,
    // while it deletes.
    for (TZoneRingOverlay* overlay : overlaysOf(ring_))
        if (overlay->tagString == tag || overlay->tagString == otherTag) delete overlay;
}

void TProgressRingZoneOwner::addOverlay(const std::string& tag, const TZoneArc& arc) {
    ui::Control* parent = ring_.parent();
    if (!parent) return;
    auto* overlay = new TZoneRingOverlay(&ring_, arc);
    overlay->beginUpdate();
    overlay->tagString = tag;
    overlay->setParent(parent);
    overlay->visible = ring_.visible;
    overlay->margin = ring_.margin;
    overlay->setBounds(ring_.x, ring_.y, ring_.width, ring_.height);
    overlay->thickness = ring_.thickness;
    overlay->unfinishedThickness = ring_.unfinishedThickness;
    overlay->endUpdate();
}
