#pragma once
// Zone rings of the riding screen: coloured zone arcs laid over a progress ring,
// each arc an overlay control beside the ring in the ring's parent.

#include "ride/LevelCounters.h"
#include "ui/Control.h"

// Draws one zone arc on the ring of a `width` x `height` control with the given
// circle margin and ring thickness (local coordinates).
void drawZoneArc(ui::Canvas& canvas, float width, float height, float margin, float thickness,
                 const TZoneArc& arc, float opacity);

// One zone arc over its owner ring; shows the arc whole.
class TZoneRingOverlay : public ui::ProgressRing {
public:
    TZoneRingOverlay(const ui::Control* ringOwner, const TZoneArc& zoneArc);

    const ui::Control* owner;  // identifies the ring it belongs to; never dereferenced
    TZoneArc arc;

    void paint(ui::Canvas& canvas) override;
};

// The zone overlays of a progress ring. The ring needs a parent to carry them.
class TProgressRingZoneOwner : public TZoneRingOwner {
public:
    explicit TProgressRingZoneOwner(ui::ProgressRing& ring) : ring_(ring) {}

    std::string tagString() const override { return ring_.tagString; }
    float startAngle() const override { return ring_.startAngle; }
    float endAngle() const override { return ring_.startAngle + 360; }
    int overlayCount(const std::string& tag) const override;
    void removeOverlays(const std::string& tag, const std::string& otherTag) override;
    void addOverlay(const std::string& tag, const TZoneArc& arc) override;
    void bringToFront() override { ring_.bringToFront(); }

private:
    ui::ProgressRing& ring_;
};
