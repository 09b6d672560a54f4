/*
 * Finds which device areas changed between frames without rasterizing anything. update walks the
 * tree with paintTree into a HashingCanvas, which hashes each operation together with its
 * transform, clip, brush and pen, and records the device box it would ink and the part it would
 * fill. TrackingVisitor compares each control's hash with the one kept from the last walk,
 * collects the old and new ink of changed controls, and merges each control's ink into its
 * parent's subtree box through a stack kept in step with enter and leave. Entries not seen in the
 * current walk are dropped and their old ink is reported. paintTreeIn then uses the stored boxes
 * to skip controls lying outside the areas to repaint.
 */
#include "ui/PaintTracker.h"

#include <cstring>

namespace ui {

RectF unite(const RectF& a, const RectF& b) {
    // Two empty rectangles give a default RectF, so an empty result is always the same value.
    if (a.isEmpty()) return b.isEmpty() ? RectF{} : b;
    if (b.isEmpty()) return a;
    // Example: {0,0,10,10} and {5,5,20,8} give {0,0,20,10}.
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

namespace {

// A canvas that draws nothing: it hashes each operation with the state it runs under and
// notes the device area it would touch.
class HashingCanvas : public Canvas {
public:
    // Starts the record of one control's own drawing.
    void begin() {
        // A fixed seed makes the same drawing give the same hash in every frame. The ink and cover
        // boxes are cleared so that each control records only its own operations.
        hash_ = 0x6A09E667F3BCC908ULL;
        ink_ = {};
        cover_ = {};
    }
    std::uint64_t hash() const { return hash_; }
    const RectF& ink() const { return ink_; }
    const RectF& cover() const { return cover_; }

    void drawLine(PointF from, PointF to, float opacity) override {
        // Each operation mixes in its own code first, so a fillRect and a drawRect of the same
        // rectangle hash differently.
        op(1, opacity);
        strokeState();
        add(from);
        add(to);
        // The box spans the two endpoints; touch widens it by half the stroke width.
        const RectF box{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                        std::max(from.y, to.y)};
        touch(box, strokeWidth(), visible(stroke, opacity), false);
    }
    void fillRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override {
        op(2, opacity);
        fillState();
        add(r);
        add(xRadius);
        add(yRadius);
        add(corners);
        // Fills pass covers=true, outlines false, so only filled shapes grow the cover box.
        touch(r, 0, visible(fill, opacity), true);
    }
    void drawRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override {
        op(3, opacity);
        strokeState();
        add(r);
        add(xRadius);
        add(yRadius);
        add(corners);
        touch(r, strokeWidth(), visible(stroke, opacity), false);
    }
    void fillEllipse(const RectF& r, float opacity) override {
        op(4, opacity);
        fillState();
        add(r);
        touch(r, 0, visible(fill, opacity), true);
    }
    void drawEllipse(const RectF& r, float opacity) override {
        op(5, opacity);
        strokeState();
        add(r);
        touch(r, strokeWidth(), visible(stroke, opacity), false);
    }
    void drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) override {
        op(6, opacity);
        strokeState();
        add(center);
        add(radius.width);
        add(radius.height);
        add(startAngle);
        add(sweepAngle);
        // The whole ellipse's box is used whatever the sweep, so an arc's ink can be larger than
        // what it actually draws.
        const RectF box{center.x - radius.width, center.y - radius.height, center.x + radius.width,
                        center.y + radius.height};
        touch(box, strokeWidth(), visible(stroke, opacity), false);
    }
    void fillPolygon(const std::vector<PointF>& points, float opacity) override {
        op(7, opacity);
        fillState();
        // addPoints hashes the point count and every point, and returns their bounding box as the
        // ink box.
        touch(addPoints(points), 0, visible(fill, opacity), true);
    }
    void drawPolygon(const std::vector<PointF>& points, float opacity) override {
        op(8, opacity);
        strokeState();
        touch(addPoints(points), strokeWidth(), visible(stroke, opacity), false);
    }
    void fillText(const RectF& r, std::string_view text, const TextDrawOptions& options, float opacity) override {
        op(9, opacity);
        fillState();
        add(font.size);
        add(std::string_view(font.family));
        // The four style flags are packed into one value: bold 1, italic 2, underline 4,
        // strike-out 8.
        add((font.bold ? 1u : 0u) | (font.italic ? 2u : 0u) | (font.underline ? 4u : 0u) |
            (font.strikeOut ? 8u : 0u));
        add(r);
        add(text);
        add(static_cast<unsigned>(options.hAlign) | static_cast<unsigned>(options.vAlign) << 4 |
            (options.wordWrap ? 256u : 0u));
        // Glyphs may stand a little outside a box lower than their line.
        const bool shows = !text.empty() && visible(fill, opacity);
        // The ink box is widened by 2 across and by 0.6 of the font size plus 1 up and down, which
        // is 7 for size 10. The cover box uses the unwidened box, and only when the text shows.
        touch(r.inflated(2, font.size * 0.6f + 1), 0, shows, false);
        if (shows) coverWith(r);
    }
    void drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                    bool highSpeed) override {
        op(10, opacity);
        // The bitmap's stamp is hashed, not its pixels, so the tracker sees a changed bitmap only
        // when its stamp changes.
        add(bitmap.stamp());
        add(source);
        add(dest);
        add(highSpeed ? 1u : 0u);
        // The fill brush is neither hashed nor checked: a bitmap shows whenever opacity is
        // positive and the bitmap is not empty.
        touch(dest, 0, opacity > 0 && !bitmap.isEmpty(), true);
    }

private:
    void mix(std::uint64_t v) {
        // Each value is folded in with terms that depend on the current hash, so the same values
        // mixed in another order give another hash.
        hash_ ^= v + 0x9E3779B97F4A7C15ULL + (hash_ << 6) + (hash_ >> 2);
        hash_ *= 0xFF51AFD7ED558CCDULL;
        hash_ ^= hash_ >> 32;
    }
    void add(std::uint64_t v) { mix(v); }
    void add(unsigned v) { mix(v); }
    void add(float f) {
        std::uint32_t bits;
        // The float's raw bits are hashed, so 0 and -0 count as different values.
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    }
    void add(PointF p) {
        add(p.x);
        add(p.y);
    }
    void add(const RectF& r) {
        add(r.left);
        add(r.top);
        add(r.right);
        add(r.bottom);
    }
    void add(std::string_view text) {
        // A string is reduced to one 64-bit value byte by byte, then mixed in together with its
        // length.
        std::uint64_t h = 0xCBF29CE484222325ULL;
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
        mix(h);
        mix(text.size());
    }
    RectF addPoints(const std::vector<PointF>& points) {
        mix(points.size());
        // The start box is inverted so that the first point sets all four edges; an empty list
        // gives an empty RectF, not this box.
        RectF box{1e30f, 1e30f, -1e30f, -1e30f};
        for (const PointF& p : points) {
            add(p);
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                   std::max(box.bottom, p.y)};
        }
        return points.empty() ? RectF{} : box;
    }
    // The operation, its opacity and what every operation runs under: matrix and clip.
    void op(unsigned code, float opacity) {
        add(code);
        add(opacity);
        add(matrix.m11);
        add(matrix.m12);
        add(matrix.m21);
        add(matrix.m22);
        add(matrix.dx);
        add(matrix.dy);
        // The clip is hashed, so the same drawing under another clip counts as changed.
        add(clip());
    }
    void fillState() {
        add(static_cast<unsigned>(fill.kind));
        add(fill.color);
        add(fill.color2);
        add(fill.gradientHorizontal ? 1u : 0u);
    }
    void strokeState() {
        add(static_cast<unsigned>(stroke.kind));
        add(stroke.color);
        add(stroke.thickness);
        add(static_cast<unsigned>(stroke.dash));
    }
    float strokeWidth() const { return stroke.thickness; }
    static bool visible(const Fill& f, float opacity) {
        // A fill shows only with positive opacity and a kind other than None, and then when one of
        // its colours has alpha or it is a bitmap brush, whatever its colour.
        if (opacity <= 0 || f.kind == BrushKind::None) return false;
        return alphaOf(f.color) > 0 || (f.kind == BrushKind::Gradient && alphaOf(f.color2) > 0) ||
               f.kind == BrushKind::Bitmap;
    }
    static bool visible(const Stroke& s, float opacity) {
        return opacity > 0 && s.visible() && alphaOf(s.color) > 0;
    }
    // The device area an operation touches: its box widened by the outline and a pixel of
    // smoothing, clipped.
    void touch(const RectF& box, float outline, bool shows, bool covers) {
        // Operations that do not show, and inverted boxes, add no ink.
        if (!shows || box.right < box.left || box.bottom < box.top) return;
        // Example with the identity matrix: box {0,0,10,10} with outline 2 grows to {-1,-1,11,11},
        // then to {-2,-2,12,12} for smoothing, and is then clipped.
        const RectF device = matrix.mapRect(box.inflated(outline / 2, outline / 2)).inflated(1, 1);
        ink_ = unite(ink_, device.intersected(clip()));
        // The cover box uses the unwidened box, because outline and smoothing pixels do not fill.
        if (covers) coverWith(box);
    }
    void coverWith(const RectF& box) { cover_ = unite(cover_, matrix.mapRect(box).intersected(clip())); }

    std::uint64_t hash_ = 0;
    RectF ink_;
    RectF cover_;
};

bool meets(const RectF& r, const std::vector<RectF>& areas) {
    // An empty rectangle never meets an area.
    if (r.isEmpty()) return false;
    for (const RectF& a : areas)
        if (!r.intersected(a).isEmpty()) return true;
    return false;
}

}  // namespace

// Records each control's hash and ink into the tracker and collects dirty areas. The stack holds
// one slot for each control entered and not yet left: its entry once ownDrawn has run, null before
// that.
class TrackingVisitor : public PaintVisitor {
public:
    TrackingVisitor(PaintTracker& tracker, HashingCanvas& canvas, std::vector<RectF>& dirty)
        : tracker_(tracker), canvas_(canvas), dirty_(dirty) {}

    bool enter(Control&, Canvas&) override {
        stack_.push_back(nullptr);
        return true;
    }
    bool drawsOwn(Control&, Canvas&) override {
        canvas_.begin();
        return true;
    }
    void ownDrawn(Control& c, Canvas&) override {
        // try_emplace creates the entry for a control not seen before. A new control reports its
        // new ink, a changed one reports its old and new ink, and an unchanged one reports
        // nothing. A move also changes the hash, through the matrix.
        auto [it, fresh] = tracker_.entries_.try_emplace(&c);
        PaintTracker::Entry& e = it->second;
        const bool changed = fresh || e.hash != canvas_.hash();
        if (changed) {
            if (!fresh) add(e.ink.own);
            add(canvas_.ink());
        }
        e.hash = canvas_.hash();
        e.ink.own = canvas_.ink();
        e.ink.cover = canvas_.cover();
        // Reset to the control's own ink here; its children widen it as they leave.
        e.ink.subtree = e.ink.own;
        // Stamped with the current frame so that update keeps the entry.
        e.frame = tracker_.frame_;
        stack_.back() = &e;
        if (tracker_.onShown) tracker_.onShown(c, e.ink, canvas_.clip(), changed);
    }
    void leave(Control&, Canvas&) override {
        PaintTracker::Entry* e = stack_.back();
        stack_.pop_back();
        // Children leave before their parent, so a child's subtree box is complete when it is
        // merged. The merge happens only when both the child and its parent have entries.
        if (e && !stack_.empty() && stack_.back())
            stack_.back()->ink.subtree = unite(stack_.back()->ink.subtree, e->ink.subtree);
    }

private:
    void add(const RectF& r) {
        if (!r.isEmpty()) dirty_.push_back(r);
    }
    PaintTracker& tracker_;
    HashingCanvas& canvas_;
    std::vector<RectF>& dirty_;
    std::vector<PaintTracker::Entry*> stack_;
};

std::vector<RectF> PaintTracker::update(Control& root) {
    // The frame number rises on every walk, so entries left from earlier walks can be told apart.
    ++frame_;
    std::vector<RectF> dirty;
    HashingCanvas canvas;
    TrackingVisitor visitor(*this, canvas, dirty);
    paintTree(root, canvas, visitor);
    // Any entry not stamped in this walk belongs to a control that is no longer shown or no longer
    // exists. Its old own ink is reported as dirty and the entry is erased.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.frame == frame_) {
            ++it;
            continue;
        }
        if (!it->second.ink.own.isEmpty()) dirty.push_back(it->second.ink.own);
        it = entries_.erase(it);
    }
    return dirty;
}

const PaintInk* PaintTracker::inkOf(const Control* control) const {
    auto it = entries_.find(control);
    return it == entries_.end() ? nullptr : &it->second.ink;
}

// With the map empty, every control counts as new on the next walk, and all its ink is reported.
void PaintTracker::reset() { entries_.clear(); }

namespace {

class CullingVisitor : public PaintVisitor {
public:
    CullingVisitor(const PaintTracker& tracker, const std::vector<RectF>& areas) : tracker_(tracker), areas_(areas) {}
    bool enter(Control& c, Canvas&) override {
        const PaintInk* ink = tracker_.inkOf(&c);
        // A control the tracker does not know is always entered; a known one only when its subtree
        // box meets an area.
        return !ink || meets(ink->subtree, areas_);
    }
    bool drawsOwn(Control& c, Canvas&) override {
        const PaintInk* ink = tracker_.inkOf(&c);
        // A control's own drawing is skipped when its own box meets no area, even though its
        // children may still be painted.
        return !ink || meets(ink->own, areas_);
    }

private:
    const PaintTracker& tracker_;
    const std::vector<RectF>& areas_;
};

}  // namespace

void paintTreeIn(Control& control, Canvas& canvas, const PaintTracker& tracker, const std::vector<RectF>& areas) {
    CullingVisitor visitor(tracker, areas);
    paintTree(control, canvas, visitor);
}

}  // namespace ui
