/*
 * Tests the drawing helpers and the segment polygon against a recording canvas, checking the
 * recorded operations rather than pixels. FakeCanvas replaces text measurement with fixed metrics,
 * so expected rectangles can be worked out by hand. Each test draws into a fresh canvas, filters
 * its records by operation and checks geometry, stroke, fill and opacity. The rotated-text tests
 * also check the transform recorded with the text and that the canvas matrix is back to its old
 * value afterwards.
 */
#include <gtest/gtest.h>

#include "ui/DrawUtils.h"
#include "ui/SimplePolygon.h"

using ui::RecordingCanvas;
using ui::TextAlign;

namespace {

// Recording canvas measuring with the deterministic fake: a code unit is 0.5 x size
// wide, a line 1.25 x size high.
class FakeCanvas : public RecordingCanvas {
public:
    // Size 10 fixes the numbers used below: "abcd" measures 4 x 0.5 x 10 = 20 wide and 1.25 x 10 =
    // 12.5 high.
    FakeCanvas() { font.size = 10; }
    // Measurements made through metrics() use the fake, so results do not depend on installed
    // fonts.
    const ui::TextMetrics& metrics() const override { return fake_; }

private:
    ui::FakeTextMetrics fake_;
};

// Uses EXPECT rather than ASSERT, so one wrong edge still lets the other three be reported.
void expectRect(const ui::RectF& r, float l, float t, float rr, float b) {
    EXPECT_FLOAT_EQ(r.left, l);
    EXPECT_FLOAT_EQ(r.top, t);
    EXPECT_FLOAT_EQ(r.right, rr);
    EXPECT_FLOAT_EQ(r.bottom, b);
}

}  // namespace

// Glow doubles the stroke: 2 stays 2 without glow, 2 becomes 4 and 0.5 becomes 1 with it. Colour,
// dash, full opacity and both endpoints must pass through unchanged.
TEST(DrawUtilsLine, GlowDoublesThickness) {
    struct Case {
        float thickness;
        bool glow;
        float expected;
    };
    for (const Case c : {Case{2, false, 2}, Case{2, true, 4}, Case{0.5f, true, 1}}) {
        // A fresh canvas per case, so the single-line assertion counts only this call's record.
        FakeCanvas canvas;
        TDrawUtils::drawLine(canvas, 1, 2, 30, 40, c.thickness, 0xFF112233, ui::DashStyle::Dash, c.glow);
        auto lines = canvas.of(RecordingCanvas::Op::Line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0]->stroke.thickness, c.expected);
        EXPECT_EQ(lines[0]->stroke.color, 0xFF112233u);
        EXPECT_EQ(lines[0]->stroke.dash, ui::DashStyle::Dash);
        EXPECT_FLOAT_EQ(lines[0]->opacity, 1);
        ASSERT_EQ(lines[0]->points.size(), 2u);
        EXPECT_EQ(lines[0]->points[0], (ui::PointF{1, 2}));
        EXPECT_EQ(lines[0]->points[1], (ui::PointF{30, 40}));
    }
}

// drawRect takes a width and height, not a second corner: (10, 20) with 30 x 40 records the rect
// 10..40 x 20..60. The first colour is the frame and the second the fill, and the fill is recorded
// first so the frame lies on top.
TEST(DrawUtilsRect, FillsThenFramesSquareRectangle) {
    FakeCanvas canvas;
    TDrawUtils::drawRect(canvas, 10, 20, 30, 40, 0xFFFF0000, 0xFF00FF00, ui::DashStyle::Dot);
    ASSERT_EQ(canvas.records.size(), 2u);
    EXPECT_EQ(canvas.records[0].op, RecordingCanvas::Op::FillRect);
    EXPECT_EQ(canvas.records[1].op, RecordingCanvas::Op::DrawRect);
    for (const auto& r : canvas.records) {
        expectRect(r.rect, 10, 20, 40, 60);
        EXPECT_FLOAT_EQ(r.xRadius, 0);
        EXPECT_FLOAT_EQ(r.opacity, 1);
    }
    EXPECT_EQ(canvas.records[0].fill.color, 0xFF00FF00u);
    EXPECT_EQ(canvas.records[1].stroke.color, 0xFFFF0000u);
    EXPECT_EQ(canvas.records[1].stroke.dash, ui::DashStyle::Dot);
}

// Horizontal and vertical Leading point in opposite directions. Leading starts the box at x
// (100..120) but ends it at y (37.5..50). Trailing ends it at x (80..100) and starts it at y
// (50..62.5). Center puts the point in the middle: 100 +/- 10 and 50 +/- 6.25.
TEST(DrawUtilsText, AlignedRectForEveryAlignment) {
    // Text 20 x 12.5 at (100, 50).
    struct Case {
        TextAlign h, v;
        float l, t, r, b;
    };
    const Case cases[] = {
        {TextAlign::Center, TextAlign::Center, 90, 43.75f, 110, 56.25f},
        {TextAlign::Leading, TextAlign::Leading, 100, 37.5f, 120, 50},
        {TextAlign::Trailing, TextAlign::Trailing, 80, 50, 100, 62.5f},
        {TextAlign::Center, TextAlign::Leading, 90, 37.5f, 110, 50},
        {TextAlign::Trailing, TextAlign::Center, 80, 43.75f, 100, 56.25f},
    };
    for (const auto& c : cases) {
        // wrap goes in true and must come back false for every alignment with these arguments.
        bool wrap = true;
        const ui::RectF r = TDrawUtils::alignedTextRect(100, 50, 20, 12.5f, 0, c.h, c.v, wrap);
        expectRect(r, c.l, c.t, c.r, c.b);
        EXPECT_FALSE(wrap);
    }
}

// Width -1 makes drawText measure the text: "abcd" is 20 wide, so centring on (100, 50) gives
// 90..110 x 43.75..56.25. Fill and stroke both take the one colour, the stroke is 1 thick, and
// wrapping is off.
TEST(DrawUtilsText, MeasuredWidthCentredOnPoint) {
    FakeCanvas canvas;
    TDrawUtils::drawText(canvas, 100, 50, -1, 0xFF0000FF, TextAlign::Center, TextAlign::Center, "abcd");
    auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    expectRect(texts[0]->rect, 90, 43.75f, 110, 56.25f);
    EXPECT_EQ(texts[0]->text, "abcd");
    EXPECT_EQ(texts[0]->fill.color, 0xFF0000FFu);
    EXPECT_EQ(texts[0]->stroke.color, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(texts[0]->stroke.thickness, 1);
    EXPECT_FALSE(texts[0]->textOptions.wordWrap);
    EXPECT_EQ(texts[0]->textOptions.hAlign, TextAlign::Center);
}

// "xy" would measure 10 wide, but the box is 50 wide from x = 10, and Leading vertical ends it at
// y = 80, so the top is 80 - 12.5 = 67.5.
TEST(DrawUtilsText, LeadingVerticalPutsBottomOnPoint) {
    FakeCanvas canvas;
    TDrawUtils::drawText(canvas, 10, 80, 50, 0xFF000000, TextAlign::Leading, TextAlign::Leading, "xy");
    auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The given width wins over the measured one.
    expectRect(texts[0]->rect, 10, 67.5f, 60, 80);
}

TEST(DrawUtilsText, Text2WrapsTwiceTooWideTextIntoTwoLines) {
    FakeCanvas canvas;
    // 8 code units at size 10: 40 wide, 12.5 high; limit 20 -> two lines.
    TDrawUtils::drawText2(canvas, 0, 0, -1, 20, 10, 0xFFFFFFFF, TextAlign::Leading, TextAlign::Trailing,
                          "abcdefgh");
    auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The width is clamped to the limit 20 and the expected height is 2 x 1.25 x 12.5 = 31.25.
    // Trailing vertical starts the box at y = 0.
    expectRect(texts[0]->rect, 0, 0, 20, 2 * 1.25f * 12.5f);
    EXPECT_TRUE(texts[0]->textOptions.wordWrap);
    EXPECT_FLOAT_EQ(texts[0]->font.size, 10);
}

// At size 20, "ab" is 2 x 0.5 x 20 = 20 wide and 25 high. Centred on (50, 50) this gives 40..60 x
// 37.5..62.5, and the recorded font carries the new size.
TEST(DrawUtilsText, Text2SetsFontSizeAndKeepsNarrowTextOnOneLine) {
    FakeCanvas canvas;
    // Size 20: "ab" is 20 wide, 25 high; limit 30 is not exceeded.
    TDrawUtils::drawText2(canvas, 50, 50, -1, 30, 20, 0xFFFFFFFF, TextAlign::Center, TextAlign::Center, "ab");
    auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0]->font.size, 20);
    expectRect(texts[0]->rect, 40, 37.5f, 60, 62.5f);
    EXPECT_FALSE(texts[0]->textOptions.wordWrap);
}

// The shift is non-zero only at exactly 270: (40 - 12.5 x 0.25) x 0.5 = 18.4375. EXPECT_FLOAT_EQ
// on 269.5 showing 0 proves there is no tolerance around the angle.
TEST(DrawUtilsRotated, ShiftOnlyAtExactly270) {
    struct Case {
        float angle;
        float shift;
    };
    for (const Case c : {Case{270, (40 - 12.5f * 0.25f) * 0.5f}, Case{90, 0}, Case{269.5f, 0}, Case{0, 0}}) {
        EXPECT_FLOAT_EQ(TDrawUtils::rotatedAnchorShift(c.angle, 40, 12.5f), c.shift) << c.angle;
    }
}

// The canvas starts with a translation of (5, 7), so the recorded text matrix must combine it with
// the rotation. After the call, the canvas matrix must be that translation again.
TEST(DrawUtilsRotated, DrawsAroundShiftedAnchorAndRestoresMatrix) {
    FakeCanvas canvas;
    canvas.matrix = ui::Matrix::translation(5, 7);
    TDrawUtils::drawRotatedText(canvas, 100, 200, 40, 270, 0xFF123456, TextAlign::Center, TextAlign::Leading,
                                "ab");
    auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    // "ab": 10 wide, 12.5 high, centred horizontally, hanging from the anchor.
    expectRect(texts[0]->rect, -5, 0, 5, 12.5f);
    const float shift = (40 - 12.5f * 0.25f) * 0.5f;
    // The origin of the text box lands on the shifted anchor (plus the outer translation).
    const ui::PointF origin = texts[0]->matrix.map({0, 0});
    EXPECT_NEAR(origin.x, 100 + shift + 5, 1e-3);
    EXPECT_NEAR(origin.y, 200 + 7, 1e-3);
    // 270 degrees turns the x axis to point up.
    const ui::PointF unitX = texts[0]->matrix.map({1, 0});
    EXPECT_NEAR(unitX.x - origin.x, 0, 1e-4);
    EXPECT_NEAR(unitX.y - origin.y, -1, 1e-4);
    EXPECT_EQ(canvas.matrix, ui::Matrix::translation(5, 7));
}

// Unlike alignedTextRect, both axes use the same direction here. Leading puts the top-left at the
// origin, Trailing puts the bottom-right there (-30, -10), and Center puts the middle there (-15,
// -5).
TEST(DrawUtilsRotated, RectForAlignments) {
    struct Case {
        TextAlign h, v;
        float l, t;
    };
    const Case cases[] = {{TextAlign::Center, TextAlign::Center, -15, -5},
                          {TextAlign::Leading, TextAlign::Leading, 0, 0},
                          {TextAlign::Trailing, TextAlign::Trailing, -30, -10}};
    for (const auto& c : cases) {
        expectRect(TDrawUtils::rotatedTextRect(30, 10, c.h, c.v), c.l, c.t, c.l + 30, c.t + 10);
    }
}

// ---- Segment polygon

TEST(SimplePolygonTest, OutlineFollowsHeightEnd) {
    struct Case {
        float heightEnd;
        float rightTop;  // y of the right top corner
    };
    // Shape 0..50 x 0..40 (no stroke), control height 40.
    for (const Case c : {Case{40, 0}, Case{0, 40}, Case{20, 20}, Case{60, -20}}) {
        // The right top corner sits at control height minus heightEnd: 40 gives 0, 0 gives 40 and
        // 20 gives 20. 60 gives -20, so the value is not clamped to the shape. The fifth point
        // repeats the first to close the outline.
        const auto p = TSimplePolygon::outline({0, 0, 50, 40}, 40, c.heightEnd);
        EXPECT_EQ(p[0], (ui::PointF{0, 40}));
        EXPECT_EQ(p[1], (ui::PointF{0, 0}));
        EXPECT_EQ(p[2], (ui::PointF{50, c.rightTop})) << c.heightEnd;
        EXPECT_EQ(p[3], (ui::PointF{50, 40}));
        EXPECT_EQ(p[4], p[0]);
    }
}

// A stroke of 2 pulls the outline in by half its thickness on every side, so 0..50 x 0..40 becomes
// 1..49 x 1..39. The fill is recorded before the outline stroke, with the control's opacity of
// 0.5.
TEST(SimplePolygonTest, FullHeightPaintsFilledRectangleAndStroke) {
    TSimplePolygon poly("seg");
    poly.setBounds(0, 0, 50, 40);
    poly.heightEnd = 40;
    poly.fill.color = 0xFF00AA00;
    poly.stroke.kind = ui::BrushKind::Solid;
    poly.stroke.thickness = 2;
    poly.opacity = 0.5f;
    FakeCanvas canvas;
    poly.paint(canvas);
    ASSERT_EQ(canvas.records.size(), 2u);
    EXPECT_EQ(canvas.records[0].op, RecordingCanvas::Op::FillPolygon);
    EXPECT_EQ(canvas.records[1].op, RecordingCanvas::Op::DrawPolygon);
    EXPECT_FLOAT_EQ(canvas.records[0].opacity, 0.5f);
    EXPECT_EQ(canvas.records[0].fill.color, 0xFF00AA00u);
    // Shrunk by half the stroke: a rectangle from (1, 1) to (49, 39).
    const auto& pts = canvas.records[0].points;
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[1], (ui::PointF{1, 1}));
    EXPECT_EQ(pts[2], (ui::PointF{49, 1}));
    EXPECT_EQ(pts[3], (ui::PointF{49, 39}));
}

// heightEnd is left at its default, and the points are in the control's own coordinates, not
// offset by (5, 5). The right top corner drops to the bottom (30, 20) and merges with the bottom
// right. With no stroke, only the fill is recorded.
TEST(SimplePolygonTest, ZeroHeightEndWithoutStrokeIsTriangle) {
    TSimplePolygon poly("seg");
    poly.setBounds(5, 5, 30, 20);
    poly.stroke.kind = ui::BrushKind::None;
    FakeCanvas canvas;
    poly.paint(canvas);
    ASSERT_EQ(canvas.records.size(), 1u);
    const auto& pts = canvas.records[0].points;
    EXPECT_EQ(pts[2], (ui::PointF{30, 20}));
    EXPECT_EQ(pts[2], pts[3]);
    // FPoints holds the outline used by the last paint.
    EXPECT_EQ(poly.FPoints[2], pts[2]);
}
