/*
 * Checks the painting layer. A fake text-metrics object gives fixed text sizes, and a recording
 * canvas stores each draw call together with the clip, matrix, stroke and opacity in force at that
 * moment. paintTree walks a control tree onto that canvas, and the tests read the stored records
 * back by operation kind. The expected numbers follow from the fake metrics and from the control
 * geometry.
 */
#include <gtest/gtest.h>

#include "ui/Canvas.h"
#include "ui/Control.h"
#include "ui/TextMetrics.h"

namespace {

using namespace ui;
using Op = RecordingCanvas::Op;

TEST(FakeMetrics, WidthsAndHeightsAreDeterministic) {
    FakeTextMetrics m;
    Font f;
    f.size = 10;
    // With size 10, four characters give 20, so the fake metrics count each character as half the
    // font size wide. Bold makes text a tenth wider (22).
    EXPECT_FLOAT_EQ(m.textWidth("abcd", f), 20);
    EXPECT_FLOAT_EQ(m.textWidth("\xC3\xA4\xF0\x9F\x9A\xB2", f), 15);  // 1 + 2 UTF-16 units
    f.bold = true;
    EXPECT_FLOAT_EQ(m.textWidth("abcd", f), 22);
    // Each line is 1.25 times the size high. The CRLF pair counts as one break, so three lines
    // give 3 * 12.5.
    EXPECT_FLOAT_EQ(m.textHeight("a\r\nb\nc", f), 3 * 12.5f);
    f.bold = false;
    // The block width is that of the widest line: six characters at 5 each.
    EXPECT_FLOAT_EQ(m.blockWidth("ab\r\nabcdef", f), 30);
    const auto lines = m.wrapLines("one two three four", f, 50);  // 10 characters fit
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three four"}));
    EXPECT_EQ(m.wrapLines("unbreakableword", f, 20), (std::vector<std::string>{"unbreakableword"}));
}

TEST(Recording, SaveRestoreClipAndMatrixAreRecordedWithEachOperation) {
    RecordingCanvas c;
    c.stroke.color = 0xFF112233;
    c.save();
    c.matrix = Matrix::rotation(90, 10, 20);
    c.clipRect({0, 0, 5, 5});
    c.stroke.thickness = 4;
    c.drawLine({0, 0}, {1, 0});
    c.restore();
    c.drawLine({0, 0}, {1, 0});
    ASSERT_EQ(c.records.size(), 2u);
    const auto& rotated = c.records[0];
    const PointF end = rotated.matrix.map({1, 0});
    EXPECT_NEAR(end.x, 10, 1e-5);
    EXPECT_NEAR(end.y, 21, 1e-5);
    // The clip is stored after mapping through the matrix in force when it was set. (0,0) goes to
    // (10,20) and (0,5) to (5,20), so the mapped box spans x from 5 to 10.
    EXPECT_NEAR(rotated.clip.left, 5, 1e-5);
    EXPECT_NEAR(rotated.clip.right, 10, 1e-5);
    EXPECT_FLOAT_EQ(rotated.stroke.thickness, 4);
    // Restore brings back the thickness and matrix held at save. The colour, set before save,
    // survives.
    EXPECT_FLOAT_EQ(c.records[1].stroke.thickness, 1);
    EXPECT_EQ(c.records[1].matrix, Matrix{});
    EXPECT_EQ(c.records[1].stroke.color, 0xFF112233u);
    c.restore();  // unbalanced restore is harmless
}

TEST(Painting, TreePaintsThroughScaleClipAndOpacity) {
    Form f("TPaintF");
    f.setClientSize(200, 200);
    f.fill.kind = BrushKind::None;
    auto* layout = f.add<Layout>("layout");
    layout->setBounds(10, 10, 50, 50);
    layout->scaleX = layout->scaleY = 2;
    layout->opacity = 0.5f;
    auto* r = layout->add<Rectangle>("rBox");
    r->setBounds(5, 5, 20, 10);
    r->fill = Fill{BrushKind::Solid, 0xFFDF2D8E, 0xFFDF2D8E, false};
    r->stroke.kind = BrushKind::None;
    r->xRadius = r->yRadius = 3;
    auto* hidden = layout->add<Rectangle>("rHidden");
    hidden->visible = false;
    RecordingCanvas c;
    paintTree(f, c);
    const auto fills = c.of(Op::FillRect);
    // The form's fill is None, the box has no stroke and the hidden rectangle is skipped, so one
    // fill remains.
    ASSERT_EQ(fills.size(), 1u);
    const RectF onScreen = fills[0]->matrix.mapRect(fills[0]->rect);
    // The layout at (10,10) doubles the box's (5,5, 20 x 10). The box therefore runs from 10+2*5
    // to 10+2*25 across and from 10+2*5 to 10+2*15 down.
    EXPECT_EQ(onScreen, (RectF{20, 20, 60, 40}));
    EXPECT_FLOAT_EQ(fills[0]->opacity, 0.5f);
    EXPECT_FLOAT_EQ(fills[0]->xRadius, 3);
    // The clip is the layout's 50 x 50 area after the doubling.
    EXPECT_EQ(fills[0]->clip, (RectF{10, 10, 110, 110}));
}

TEST(Painting, ProgressRingDrawsTheDoneShareFromTwelveOClock) {
    ProgressRing ring("pRider1Out");
    ring.setBounds(0, 0, 100, 100);
    ring.thickness = 10;
    ring.unfinishedThickness = 4;
    ring.margin = 5;
    ring.value = 25;
    RecordingCanvas c;
    paintTree(ring, c);
    const auto arcs = c.of(Op::Arc);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_FLOAT_EQ(arcs[0]->radius.width, 43);  // 50 - 5 - 4/2
    EXPECT_FLOAT_EQ(arcs[0]->stroke.thickness, 4);
    // The done arc sits on the centre line of the thicker stroke: 50 - 5 - 10/2.
    EXPECT_FLOAT_EQ(arcs[1]->radius.width, 40);
    EXPECT_FLOAT_EQ(arcs[1]->startAngle, -90);
    // A start of -90 is twelve o'clock, and a value of 25 sweeps a quarter turn.
    EXPECT_FLOAT_EQ(arcs[1]->sweepAngle, 90);
}

TEST(Painting, DateEditShowsNothingForNoDate) {
    DateEdit d("eBirthday");
    d.setBounds(0, 0, 120, 30);
    RecordingCanvas empty;
    paintTree(d, empty);
    EXPECT_TRUE(empty.of(Op::Text).empty());
    // The field's frame shows where a date goes, with a date or without.
    ASSERT_EQ(empty.of(Op::DrawRect).size(), 1u);
    // The frame's corners lie half a unit inside the 120 x 30 bounds.
    EXPECT_EQ(empty.of(Op::DrawRect)[0]->rect, (RectF{0.5f, 0.5f, 119.5f, 29.5f}));
    d.setDate(45000);  // 2023-03-15
    RecordingCanvas shown;
    paintTree(d, shown);
    const auto texts = shown.of(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "2023-03-15");
    EXPECT_EQ(shown.of(Op::DrawRect).size(), 1u);
}

TEST(Painting, LabelTextUsesItsSettingsAndAutoSizeFitsTheText) {
    Label l("lStatus");
    l.textSettings.font.size = 14;
    l.textSettings.fontColor = 0xFFFFFFFF;
    l.textSettings.hAlign = TextAlign::Center;
    l.autoSize = true;
    l.setText("...");
    // Autosize: three characters at 14/2 = 7 give 21, and one line at 14 * 1.25 gives 17.5.
    EXPECT_FLOAT_EQ(l.width, 21);
    EXPECT_FLOAT_EQ(l.height, 17.5f);
    RecordingCanvas c;
    paintTree(l, c);
    const auto texts = c.of(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "...");
    EXPECT_EQ(texts[0]->fill.color, 0xFFFFFFFFu);
    EXPECT_EQ(texts[0]->textOptions.hAlign, TextAlign::Center);
    l.textSettings.wordWrap = true;
    l.width = 30;
    l.setText("aaaa bbbb cccc");  // 4 characters (28) fit per line
    EXPECT_FLOAT_EQ(l.width, 30);
    // With wrapping the width stays and the height grows. "aaaa bbbb" would need 63 of the 30, so
    // each word takes its own line: three lines of 17.5.
    EXPECT_FLOAT_EQ(l.height, 3 * 17.5f);
}

}  // namespace
