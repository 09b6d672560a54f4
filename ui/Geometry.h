/*
 * Value types for the UI layer's geometry and colour: packed ARGB colours with byte accessors,
 * points, sizes, edge-based rectangles, margins and a 2D affine matrix. RectF stores edges rather
 * than origin and size, so width and height are derived and can go negative until intersected()
 * clamps them. Matrix maps points with the formula noted on it and composes with operator*, where
 * the right operand applies first. It can also invert itself or bound a mapped rectangle. Every
 * member is inline and none keeps shared state.
 */
#pragma once
// Plain geometry and colour types of the UI layer (logical units, floats).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

// 32-bit ARGB, alpha in the top byte.
using Color = std::uint32_t;

constexpr Color kBlack = 0xFF000000u;
constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kNullColor = 0x00000000u;

// Each accessor shifts its channel down to the low byte, and the cast drops the bytes above it.
// For example, greenOf(0x80123456) shifts to 0x801234 and keeps 0x34.
constexpr std::uint8_t alphaOf(Color c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t redOf(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t greenOf(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t blueOf(Color c) { return static_cast<std::uint8_t>(c); }
// Packs the bytes back in the same order, so makeColor(alphaOf(c), redOf(c), greenOf(c),
// blueOf(c)) == c for any c.
constexpr Color makeColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (Color(a) << 24) | (Color(r) << 16) | (Color(g) << 8) | Color(b);
}

struct PointF {
    float x = 0;
    float y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

struct SizeF {
    float width = 0;
    float height = 0;
    friend bool operator==(const SizeF&, const SizeF&) = default;
};

struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    // Converts origin and size to edges; a negative w or h gives right < left, which isEmpty
    // reports as empty.
    static RectF fromXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    // The test is written as a negated conjunction so that zero-size rectangles, inverted edges
    // and NaN edges all count as empty.
    bool isEmpty() const { return !(right > left && bottom > top); }
    // Half-open: the right and bottom edges are outside.
    bool contains(PointF p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // When the rectangles don't overlap, the far edges are pulled back onto the near ones. For
    // example, {0,0,10,10} with {20,0,30,10} gives left 20 and right 10, then right becomes 20: an
    // empty, zero-width rectangle rather than an inverted one.
    RectF intersected(const RectF& o) const {
        RectF r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }
    RectF offset(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // Grows each side by dx and dy; negative values shrink the rectangle, as Grid does to inset
    // cell text.
    RectF inflated(float dx, float dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    PointF topLeft() const { return {left, top}; }
    PointF center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

struct Margins {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const Margins&, const Margins&) = default;
};

// Affine transform: x' = m11*x + m21*y + dx, y' = m12*x + m22*y + dy.
struct Matrix {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static Matrix translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Rotation by `degrees` (clockwise on a y-down canvas) followed by a move to (x, y).
    static Matrix rotation(float degrees, float x = 0, float y = 0) {
        // Converts degrees to radians in double before narrowing. With c and s placed as below, 90
        // degrees maps (1,0) to about (0,1).
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        return {c, s, -s, c, x, y};
    }
    PointF map(PointF p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
    // this applied after `inner`: result.map(p) == this->map(inner.map(p)).
    Matrix operator*(const Matrix& inner) const {
        // Example: translation(5, 0) * scaling(2, 2) has m11 = m22 = 2 and dx = 5, so (1, 1)
        // scales to (2, 2) and then moves to (7, 2).
        return {m11 * inner.m11 + m21 * inner.m12, m12 * inner.m11 + m22 * inner.m12,
                m11 * inner.m21 + m21 * inner.m22, m12 * inner.m21 + m22 * inner.m22,
                m11 * inner.dx + m21 * inner.dy + dx, m12 * inner.dx + m22 * inner.dy + dy};
    }
    // A determinant of magnitude 1e-12 or less counts as singular, both here and in inverted().
    bool invertible() const { return std::fabs(m11 * m22 - m12 * m21) > 1e-12f; }
    Matrix inverted() const {
        const float det = m11 * m22 - m12 * m21;
        // A singular matrix yields the default identity, so callers that need a true inverse must
        // check invertible() first.
        if (std::fabs(det) <= 1e-12f) return {};
        const float i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
        // The new offset is the old offset passed through the inverted 2x2 block and negated, so
        // inverted().map(map(p)) gives back p.
        return {i11, i12, i21, i22, -(i11 * dx + i21 * dy), -(i12 * dx + i22 * dy)};
    }
    // Bounding box of a mapped rectangle.
    RectF mapRect(const RectF& r) const {
        // All four corners are mapped because a rotation can move any of them to an extreme. For
        // example, rotation(90) turns {0,0,2,1} into about {-1,0,0,2}.
        const PointF a = map({r.left, r.top}), b = map({r.right, r.top}), c = map({r.left, r.bottom}),
                     d = map({r.right, r.bottom});
        return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}), std::max({a.x, b.x, c.x, d.x}),
                std::max({a.y, b.y, c.y, d.y})};
    }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Text alignment of the toolkit: 0 center, 1 leading (left/top), 2 trailing (right/bottom).
enum class TextAlign { Center = 0, Leading = 1, Trailing = 2 };

}  // namespace ui
