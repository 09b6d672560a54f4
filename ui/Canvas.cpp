/*
 * Canvas holds the drawing state (stroke, fill, font, matrix, clip) with a stack for save and
 * restore. RecordingCanvas turns each draw call into a Record that copies this state as it was at
 * the call, so a caller can draw and then inspect what was drawn, filtered by operation.
 */
#include "ui/Canvas.h"

namespace ui {

void Canvas::save() { saved_.push_back({stroke, fill, font, matrix, clip_}); }

// An unbalanced restore is ignored and calls no stateChanged; otherwise the five saved fields come
// back together.
void Canvas::restore() {
    if (saved_.empty()) return;
    const Saved s = saved_.back();
    saved_.pop_back();
    stroke = s.stroke;
    fill = s.fill;
    font = s.font;
    matrix = s.matrix;
    clip_ = s.clip;
    stateChanged();
}

// The rectangle is mapped through the current matrix before intersecting, so the clip is held in
// mapped coordinates and later matrix changes leave it as it is; only a restore can widen it
// again.
void Canvas::clipRect(const RectF& r) {
    clip_ = clip_.intersected(matrix.mapRect(r));
    stateChanged();
}

// Sets op, opacity and the state snapshot for every record; each draw method then fills only the
// fields its op uses.
RecordingCanvas::Record RecordingCanvas::base(Op op, float opacity) const {
    Record r;
    r.op = op;
    r.opacity = opacity;
    r.stroke = stroke;
    r.fill = fill;
    r.font = font;
    r.matrix = matrix;
    r.clip = clip();
    return r;
}

void RecordingCanvas::drawLine(PointF from, PointF to, float opacity) {
    auto r = base(Op::Line, opacity);
    r.points = {from, to};
    records.push_back(std::move(r));
}

void RecordingCanvas::fillRect(const RectF& rect, float xRadius, float yRadius, unsigned corners, float opacity) {
    auto r = base(Op::FillRect, opacity);
    r.rect = rect;
    r.xRadius = xRadius;
    r.yRadius = yRadius;
    r.corners = corners;
    records.push_back(std::move(r));
}

void RecordingCanvas::drawRect(const RectF& rect, float xRadius, float yRadius, unsigned corners, float opacity) {
    auto r = base(Op::DrawRect, opacity);
    r.rect = rect;
    r.xRadius = xRadius;
    r.yRadius = yRadius;
    r.corners = corners;
    records.push_back(std::move(r));
}

void RecordingCanvas::fillEllipse(const RectF& rect, float opacity) {
    auto r = base(Op::FillEllipse, opacity);
    r.rect = rect;
    records.push_back(std::move(r));
}

void RecordingCanvas::drawEllipse(const RectF& rect, float opacity) {
    auto r = base(Op::DrawEllipse, opacity);
    r.rect = rect;
    records.push_back(std::move(r));
}

void RecordingCanvas::drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) {
    auto r = base(Op::Arc, opacity);
    r.points = {center};
    r.radius = radius;
    r.startAngle = startAngle;
    r.sweepAngle = sweepAngle;
    records.push_back(std::move(r));
}

void RecordingCanvas::fillPolygon(const std::vector<PointF>& points, float opacity) {
    auto r = base(Op::FillPolygon, opacity);
    r.points = points;
    records.push_back(std::move(r));
}

void RecordingCanvas::drawPolygon(const std::vector<PointF>& points, float opacity) {
    auto r = base(Op::DrawPolygon, opacity);
    r.points = points;
    records.push_back(std::move(r));
}

void RecordingCanvas::fillText(const RectF& rect, std::string_view text, const TextDrawOptions& options,
                               float opacity) {
    auto r = base(Op::Text, opacity);
    r.rect = rect;
    r.text = std::string(text);
    r.textOptions = options;
    records.push_back(std::move(r));
}

// Only the bitmap's size is recorded, not its pixels, and the unnamed bool is ignored.
void RecordingCanvas::drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                                 bool) {
    auto r = base(Op::Bitmap, opacity);
    r.rect = dest;
    r.source = source;
    r.bitmapWidth = bitmap.width();
    r.bitmapHeight = bitmap.height();
    records.push_back(std::move(r));
}

// Returns the records of one op in drawing order. The pointers point into records, so they stay
// valid only while those elements are neither removed nor moved.
std::vector<const RecordingCanvas::Record*> RecordingCanvas::of(Op op) const {
    std::vector<const Record*> out;
    for (const auto& r : records)
        if (r.op == op) out.push_back(&r);
    return out;
}

}  // namespace ui
