#pragma once
// Zone rings: the coloured arcs, one per zone, laid over a circular progress
// ring of the riding screen. The geometry is computed here; the layer that owns
// the ring control places and paints the arcs through TZoneRingOwner.

#include <cstdint>
#include <string>
#include <vector>

class TLevelCounterList;

// One zone's arc in degrees (0 = 3 o'clock, clockwise) and its colour (ARGB).
struct TZoneArc {
    float startAngle = 0;
    float endAngle = 0;
    std::uint32_t color = 0;
    friend bool operator==(const TZoneArc&, const TZoneArc&) = default;
};

// Arcs of `zoneCount` equal shares of the owner's sweep from `ownerStartAngle` to
// `ownerEndAngle`, coloured with the leg-level colours. The sweep is taken in
// whole degrees; an arc that lies wholly below 0 degrees is shifted by 360.
std::vector<TZoneArc> zoneRingArcs(int zoneCount, float ownerStartAngle, float ownerEndAngle);

// The progress ring that carries the zone overlays.
class TZoneRingOwner {
public:
    virtual ~TZoneRingOwner() = default;
    virtual std::string tagString() const = 0;
    virtual float startAngle() const = 0;
    virtual float endAngle() const = 0;
    // Overlays of this owner tagged `tag`.
    virtual int overlayCount(const std::string& tag) const = 0;
    // Frees the overlays of this owner tagged `tag` or `otherTag`.
    virtual void removeOverlays(const std::string& tag, const std::string& otherTag) = 0;
    // Lays one overlay with the owner's geometry showing `arc` whole.
    virtual void addOverlay(const std::string& tag, const TZoneArc& arc) = 0;
    // Brings the owner in front of its overlays.
    virtual void bringToFront() = 0;
};

// Lays the zone ring of `list` over `owner`: one overlay per zone up to the first
// zone whose bound reaches `maxRatio`, tagged with the owner's tag (without
// "_Mama") + `suffix`; overlays tagged with `otherSuffix` go. Nothing changes when
// `keepWhenComplete` holds and the owner already has that many overlays. Each
// shown counter receives its arc's angles.
void layZoneRing(TLevelCounterList& list, float maxRatio, TZoneRingOwner& owner, const std::string& suffix,
                 const std::string& otherSuffix, bool keepWhenComplete);
