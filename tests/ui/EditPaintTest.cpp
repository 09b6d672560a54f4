// An edit draws the frame and fill of its style even while it holds no text.

#include <gtest/gtest.h>

#include "ui/Canvas.h"
#include "ui/Control.h"
#include "ui/Style.h"
#include "BuildPaths.h"

namespace {

using namespace ui;
using Op = RecordingCanvas::Op;

// Relative to the test data directory, so it points at the shipped style books, not test copies.
const std::string kStyles = std::string(PEDALZON_TEST_DATA) + "/../../resources/styles/";

class EditPaint : public ::testing::Test {
protected:
    // Clears the process-wide current book, so one test's style cannot leak into the next.
    void TearDown() override { StyleBook::setCurrent(nullptr); }
    RecordingCanvas painted(Edit& e) {
        RecordingCanvas c;
        // paintTree records the edit and any children, so the test sees everything the edit would
        // draw.
        paintTree(e, c);
        return c;
    }
};

// Both shipped books must give one fill and one rounded frame (radius 2) inside the 120 x 30
// control, each book with its own fill colour. An empty edit must record no text at all.
TEST_F(EditPaint, EmptyEditShowsTheFrameOfItsStyle) {
    struct Case {
        const char* book;
        Color fill;
    } cases[] = {{"Dark", 0xFF272727}, {"Light", 0xFFFFFFFF}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.book);
        StyleBook::setCurrent(StyleBook::loadFile(kStyles + k.book + ".style"));
        Edit e("eConnectionsFTP1");
        e.setBounds(10, 10, 120, 30);
        e.setStyleLookup("");  // the book's "editstyle"
        const RecordingCanvas c = painted(e);
        const auto fills = c.of(Op::FillRect);
        const auto frames = c.of(Op::DrawRect);
        ASSERT_EQ(fills.size(), 1u);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(fills[0]->fill.color, k.fill);
        EXPECT_EQ(frames[0]->stroke.color, 0xFF808080u);
        EXPECT_FLOAT_EQ(frames[0]->xRadius, 2);
        // Inside the control's own rectangle.
        EXPECT_GE(frames[0]->rect.left, 0);
        EXPECT_LE(frames[0]->rect.right, 120);
        EXPECT_LE(frames[0]->rect.bottom, 30);
        EXPECT_TRUE(c.of(Op::Text).empty());
    }
}

// No book is current here, because TearDown cleared it, so the edit draws only a frame and no
// fill.
TEST_F(EditPaint, WithoutAStyleAPlainFrame) {
    Edit e("eName");
    e.setBounds(0, 0, 90, 30);
    const RecordingCanvas c = painted(e);
    ASSERT_EQ(c.of(Op::DrawRect).size(), 1u);
    EXPECT_TRUE(c.of(Op::FillRect).empty());
}

// The prompt shows only while the text is empty. The password form shows one bullet per character,
// so "abc" gives three. With neither text nor prompt, no Text record is made at all.
TEST_F(EditPaint, TextPromptAndPassword) {
    struct Case {
        const char* name;
        std::string text;
        std::string prompt;
        bool password;
        std::string shown;
    } cases[] = {
        {"text", "250", "FTP", false, "250"},
        {"prompt while empty", "", "E-Mail", false, "E-Mail"},
        {"password", "abc", "", true, "\u2022\u2022\u2022"},
        {"nothing", "", "", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Edit e("eField");
        e.setBounds(0, 0, 120, 30);
        e.text = k.text;
        e.textPrompt = k.prompt;
        e.password = k.password;
        const RecordingCanvas c = painted(e);
        const auto texts = c.of(Op::Text);
        // An empty expected string means no Text operation may be recorded, so the loop skips the
        // content checks.
        if (k.shown.empty()) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, k.shown);
        // The text stands inside the frame.
        EXPECT_GE(texts[0]->rect.left, 4);
    }
}

}  // namespace
