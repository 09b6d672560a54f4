/*
 * Draws lines, framed rectangles and aligned, wrapped or rotated text on a ui::Canvas. Each helper
 * sets the canvas's stroke, fill, font or matrix and then calls its draw primitives. Only the
 * matrix is put back afterwards, so brushes and font size stay as the last call left them. Text
 * placement is split into pure geometry (alignedTextRect, rotatedTextRect, rotatedAnchorShift) and
 * drawing wrappers that measure the text and fill it. A process-wide atomic slot holds an optional
 * line batcher, which drawLines tries before drawing segments one by one.
 */
#include "ui/DrawUtils.h"

#include <atomic>
#include <cmath>
#include <cstddef>

using ui::TextAlign;

namespace {

// Both brushes get the same solid colour and the stroke a thickness of 1, so the text colour does
// not depend on which brush fillText uses. The dash style is left as it was.
void setTextBrushes(ui::Canvas& canvas, ui::Color color) {
    canvas.stroke.color = color;
    canvas.fill.color = color;
    canvas.fill.kind = ui::BrushKind::Solid;
    canvas.stroke.kind = ui::BrushKind::Solid;
    canvas.stroke.thickness = 1;
}

// Shared body of drawText and drawText2: it measures the height, builds the box with
// alignedTextRect and passes that call's wrap flag on to fillText. drawText passes maxWidth 0, so
// its text never wraps.
void drawAligned(ui::Canvas& canvas, float x, float y, float w, float maxWidth, ui::Color color, TextAlign h,
                 TextAlign v, const std::string& s) {
    const float th = canvas.textHeight(s);
    // Only exactly -1 means "measure"; any other value, including 0 or another negative, is used
    // as the width as it stands.
    const float width = (w == -1.0f) ? canvas.textWidth(s) : w;
    bool wrap = false;
    const ui::RectF r = TDrawUtils::alignedTextRect(x, y, width, th, maxWidth, h, v, wrap);
    setTextBrushes(canvas, color);
    canvas.fillText(r, s, ui::TextDrawOptions{h, v, wrap}, 1.0f);
}

}  // namespace

namespace {

// A function-local static is initialised on first use whatever the static-initialisation order.
// Being atomic, it lets setLineBatcher and drawLines run on different threads without a race on
// the pointer. It starts as null, meaning no batcher.
std::atomic<TDrawUtils::LineBatcher>& lineBatcherSlot() {
    static std::atomic<TDrawUtils::LineBatcher> slot{nullptr};
    return slot;
}

}  // namespace

void TDrawUtils::drawLine(ui::Canvas& canvas, float x1, float y1, float x2, float y2, float thickness,
                          ui::Color color, ui::DashStyle dash, bool withGlow) {
    canvas.stroke.kind = ui::BrushKind::Solid;
    canvas.stroke.color = color;
    canvas.stroke.dash = dash;
    // The glow only doubles the stroke: thickness 1.5 is drawn at 3.
    canvas.stroke.thickness = withGlow ? thickness * 2 : thickness;
    canvas.drawLine({x1, y1}, {x2, y2}, 1.0f);
}

void TDrawUtils::drawLines(ui::Canvas& canvas, const std::vector<ui::PointF>& ends, float thickness,
                           ui::Color color, ui::DashStyle dash, bool withGlow) {
    canvas.stroke.kind = ui::BrushKind::Solid;
    canvas.stroke.color = color;
    canvas.stroke.dash = dash;
    canvas.stroke.thickness = withGlow ? thickness * 2 : thickness;
    // Loaded once, so a concurrent setLineBatcher cannot swap the batcher between the null check
    // and the call.
    const LineBatcher batcher = lineBatcherSlot().load();
    if (batcher && batcher(canvas, ends, 1.0f)) return;
    // Points pair up as (0,1), (2,3) and so on, and an odd last point is ignored: 5 points draw 2
    // lines. Writing i + 1 < size avoids the unsigned underflow that size - 1 would give on an
    // empty vector.
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) canvas.drawLine(ends[i], ends[i + 1], 1.0f);
}

void TDrawUtils::setLineBatcher(LineBatcher batcher) { lineBatcherSlot().store(batcher); }

TDrawUtils::LineBatcher TDrawUtils::lineBatcher() { return lineBatcherSlot().load(); }

void TDrawUtils::drawRect(ui::Canvas& canvas, float x, float y, float w, float h, ui::Color color,
                          ui::Color fillColor, ui::DashStyle dash) {
    canvas.stroke.kind = ui::BrushKind::Solid;
    canvas.stroke.color = color;
    canvas.stroke.dash = dash;
    canvas.fill.kind = ui::BrushKind::Solid;
    canvas.fill.color = fillColor;
    // RectF holds edges (left, top, right, bottom), so w and h become x + w and y + h.
    const ui::RectF r{x, y, x + w, y + h};
    // Fill first, then outline, so the border lies over the fill. The stroke thickness is not set
    // here; the canvas's current one is used.
    canvas.fillRect(r, 0, 0, ui::kAllCorners, 1.0f);
    canvas.drawRect(r, 0, 0, ui::kAllCorners, 1.0f);
}

ui::RectF TDrawUtils::alignedTextRect(float x, float y, float width, float height, float maxWidth,
                                      TextAlign hTextAlign, TextAlign vTextAlign, bool& wrap) {
    wrap = false;
    // Example: width 250, maxWidth 100 gives ceil(2.5) = 3 lines, a height of 3 × 1.25 × the
    // single-line height, and width 100.
    if (maxWidth > 0 && width > maxWidth) {
        const float lines = std::ceil(width / maxWidth);
        height = lines * 1.25f * height;
        width = maxWidth;
        wrap = true;
    }
    ui::RectF r;
    // Vertically, Leading puts the box above y (y is its bottom), Trailing below y, and Center
    // straddles it.
    switch (vTextAlign) {
        case TextAlign::Center:
            r.top = y - height / 2;
            r.bottom = y + height / 2;
            break;
        case TextAlign::Leading:
            r.top = y - height;
            r.bottom = y;
            break;
        case TextAlign::Trailing:
            r.top = y;
            r.bottom = y + height;
            break;
    }
    // Horizontally, Leading starts the box at x, Trailing ends it at x.
    switch (hTextAlign) {
        case TextAlign::Center:
            r.left = x - width / 2;
            r.right = x + width / 2;
            break;
        case TextAlign::Leading:
            r.left = x;
            r.right = x + width;
            break;
        case TextAlign::Trailing:
            r.left = x - width;
            r.right = x;
            break;
    }
    return r;
}

void TDrawUtils::drawText(ui::Canvas& canvas, float x, float y, float w, ui::Color color,
                          TextAlign hTextAlign, TextAlign vTextAlign, const std::string& s) {
    drawAligned(canvas, x, y, w, 0, color, hTextAlign, vTextAlign, s);
}

void TDrawUtils::drawText2(ui::Canvas& canvas, float x, float y, float w, float maxWidth, float fontSize,
                           ui::Color color, TextAlign hTextAlign, TextAlign vTextAlign,
                           const std::string& s) {
    // The new font size stays on the canvas after this call.
    canvas.font.size = fontSize;
    drawAligned(canvas, x, y, w, maxWidth, color, hTextAlign, vTextAlign, s);
}

// Example: tw 40, th 10 with Center/Center gives left -20, top -5, right 20, bottom 5. Unlike
// alignedTextRect, a vertical Leading here puts the top at 0, so the box hangs below the origin.
ui::RectF TDrawUtils::rotatedTextRect(float tw, float th, TextAlign hTextAlign, TextAlign vTextAlign) {
    ui::RectF r;
    switch (hTextAlign) {
        case TextAlign::Center:
            r.left = -tw / 2;
            break;
        case TextAlign::Leading:
            r.left = 0;
            break;
        case TextAlign::Trailing:
            r.left = -tw;
            break;
    }
    switch (vTextAlign) {
        case TextAlign::Center:
            r.top = -th / 2;
            break;
        case TextAlign::Leading:
            r.top = 0;
            break;
        case TextAlign::Trailing:
            r.top = -th;
            break;
    }
    r.right = r.left + tw;
    r.bottom = r.top + th;
    return r;
}

float TDrawUtils::rotatedAnchorShift(float angle, float xw, float th) {
    // The comparison is exact, so 269.9 gets no shift. Example: xw 100, th 12 gives (100 − 3) ×
    // 0.5 = 48.5.
    return angle == 270.0f ? (xw - th * 0.25f) * 0.5f : 0.0f;
}

void TDrawUtils::drawRotatedText(ui::Canvas& canvas, float x, float y, float xw, float angle, ui::Color color,
                                 TextAlign hTextAlign, TextAlign vTextAlign, const std::string& s) {
    const float tw = canvas.textWidth(s);
    const float th = canvas.textHeight(s);
    x += rotatedAnchorShift(angle, xw, th);
    const ui::RectF r = rotatedTextRect(tw, th, hTextAlign, vTextAlign);
    // The matrix is saved and restored so the rotation applies to this text only; the brushes stay
    // as set.
    const ui::Matrix saved = canvas.matrix;
    // The rotation is combined with the current matrix instead of replacing it, so any outer
    // transform still applies.
    canvas.matrix = saved * ui::Matrix::rotation(angle, x, y);
    setTextBrushes(canvas, color);
    canvas.fillText(r, s, ui::TextDrawOptions{hTextAlign, vTextAlign, false}, 1.0f);
    canvas.matrix = saved;
}
