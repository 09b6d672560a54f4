#pragma once
// What a form shows, followed from one frame to the next. Each shown control's drawing runs
// through a canvas that only hashes the operations and notes where their ink lands, so that a
// frame knows which areas changed, whatever changed them (a repaint call, a field set
// directly, a control moved, shown or hidden), and which controls an area needs painted again.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Control.h"

namespace ui {

// Where a control's drawing lands, in the walk's device coordinates (clipped as painted).
struct PaintInk {
    RectF own;      // its own drawing; empty when it draws nothing
    RectF cover;    // the part of it that fills (areas, texts, pictures; no outlines)
    RectF subtree;  // its own drawing and everything below it
};

class PaintTracker {
public:
    // Walks the shown controls under `root` as paintTree paints them, the root's local
    // coordinates being the device's, and gives the areas that changed since the last walk:
    // the old and new ink of every control whose drawing changed, the old ink of controls no
    // longer shown and the new ink of controls shown for the first time.
    std::vector<RectF> update(Control& root);
    // The ink the last walk saw; nothing for a control it did not see.
    const PaintInk* inkOf(const Control* control) const;
    // Forgets every control: the next walk reports all that is shown.
    void reset();
    // Called during a walk for each shown control, in paint order, after its own drawing:
    // its ink, its clip (device), and whether its drawing changed.
    std::function<void(Control& control, const PaintInk& ink, const RectF& clip, bool changed)> onShown;

private:
    struct Entry {
        std::uint64_t hash = 0;
        PaintInk ink;
        std::uint64_t frame = 0;
    };
    friend class TrackingVisitor;
    std::unordered_map<const Control*, Entry> entries_;
    std::uint64_t frame_ = 0;
};

// Paints like paintTree, only the controls whose ink (as the tracker last saw it) meets one
// of the areas, in the canvas's device coordinates; a control the tracker has not seen yet is
// painted.
void paintTreeIn(Control& control, Canvas& canvas, const PaintTracker& tracker, const std::vector<RectF>& areas);

// Union of two rectangles; an empty one adds nothing.
RectF unite(const RectF& a, const RectF& b);

}  // namespace ui
