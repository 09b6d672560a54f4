/*
 * Checks the start-up status form: a background filling the client area, a track a third wide and
 * 30 high centred in it, a value bar inside the track and a label covering the track. Layout is
 * checked over several client sizes and with an offset, design values and a rendered picture pixel
 * by pixel. The progress handler maps value over maximum onto the value bar's width and sets the
 * label text, also when reports come from a worker thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "QtTestSupport.h"
#include "mainform/shell/StatusForm.h"
#include "ui/App.h"

namespace {

class StatusFormTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApp(); }
};

// Positions are compared as stored, so the label's 0,0 is relative to its parent, the track.
void expectBounds(const ui::Control& c, float x, float y, float w, float h) {
    EXPECT_NEAR(c.x, x, 1e-3) << c.name;
    EXPECT_NEAR(c.y, y, 1e-3) << c.name;
    EXPECT_NEAR(c.width, w, 1e-3) << c.name;
    EXPECT_NEAR(c.height, h, 1e-3) << c.name;
}

}  // namespace

TEST_F(StatusFormTest, BarIsAThirdWide30HighAndCentred) {
    struct Case {
        float w, h;
        float barX, barY, barW;
    };
    // Bar x and width are w / 3 and y is (h - 30) / 2: 1200 x 800 gives 400 and 385, 418 x 48
    // gives y 9, and 900 x 30 gives y 0 with the bar filling the height.
    const Case cases[] = {
        {1200, 800, 400, 385, 400},
        {418, 48, 418.0f / 3, 9, 418.0f / 3},
        {900, 30, 300, 0, 300},
    };
    for (const auto& c : cases) {
        TStatusF form;
        form.setClientSize(c.w, c.h);
        expectBounds(*form.rBackground, 0, 0, c.w, c.h);
        expectBounds(*form.pbStatus, c.barX, c.barY, c.barW, 30);
        // The label covers the bar exactly.
        expectBounds(*form.lStatus, 0, 0, c.barW, 30);
        EXPECT_EQ(form.lStatus->parent(), form.pbStatus);
    }
}

TEST_F(StatusFormTest, MyResizeAtOffset) {
    TStatusF form;
    form.MyResize(600, 300, 10, 20);
    expectBounds(*form.rBackground, 10, 20, 600, 300);
    // The offset moves only the background: the bar stays at 600 / 3 = 200 and (300 - 30) / 2 =
    // 135.
    expectBounds(*form.pbStatus, 200, 135, 200, 30);
}

TEST_F(StatusFormTest, DesignAndInitialText) {
    TStatusF form;
    EXPECT_EQ(form.caption, "Pedalzon - Start");
    EXPECT_EQ(form.borderStyle, ui::BorderStyle::None);
    EXPECT_EQ(form.pbStatus->fill.color, 0xFF272727u);
    EXPECT_EQ(form.pbStatusValue->fill.color, 0xFFDF2D8Eu);
    EXPECT_FLOAT_EQ(form.pbStatus->xRadius, 3);
    EXPECT_EQ(form.lStatus->text, "...");
    EXPECT_FLOAT_EQ(form.lStatus->effectiveFont().size, 14);
    EXPECT_EQ(form.lStatus->effectiveFontColor(), 0xFFFFFFFFu);
    ASSERT_NE(form.myProgressHandler, nullptr);
    EXPECT_EQ(form.myProgressHandler->maxValue(), 100);
    EXPECT_EQ(form.myProgressHandler->value(), 0);
}

TEST_F(StatusFormTest, ScreenshotShowsBarAndText) {
    TStatusF form;
    form.rBackground->fill.color = 0xFF000000;
    form.setClientSize(1200, 800);
    form.setProgress(50, "Initialize Pedalzon");
    EXPECT_EQ(form.lStatus->text, "Initialize Pedalzon");
    // 50 of the default maximum 100 on a 400-wide track gives 200.
    EXPECT_NEAR(form.pbStatusValue->width, 200, 1e-3);

    const ui::Bitmap shot = ui::qt::renderControl(form);
    ASSERT_EQ(shot.width(), 1200);
    ASSERT_EQ(shot.height(), 800);
    // Background, value bar (x 400..600) and the rest of the track (600..800).
    EXPECT_EQ(shot.pixel(100, 100) & 0x00FFFFFF, 0x000000u);
    // The track spans x 400..800 and y 385..415, so x 410 falls in the value part and x 790 in the
    // unfilled rest.
    EXPECT_EQ(shot.pixel(410, 390) & 0x00FFFFFF, 0xDF2D8Eu);
    EXPECT_EQ(shot.pixel(790, 410) & 0x00FFFFFF, 0x272727u);
    // The white text stands over the bar's centre.
    EXPECT_GT(shareNear(shot, 520, 385, 680, 415, 0xFFFFFFFF, 40), 0.02);
    // ... and nowhere else.
    EXPECT_EQ(shareNear(shot, 0, 0, 1200, 380, 0xFFFFFFFF, 40), 0.0);
}

// ---- Progress handler

class ProgressHandlerTest : public StatusFormTest {
protected:
    void SetUp() override {
        StatusFormTest::SetUp();
        form = std::make_unique<TStatusF>();
        form->setClientSize(300, 90);  // track 100 x 30
        // The handler is owned by the form and stays valid while form lives.
        h = form->myProgressHandler.get();
    }
    std::unique_ptr<TStatusF> form;
    TMyProgressHandler* h = nullptr;
    float bar() const { return form->pbStatusValue->width; }
};

TEST_F(ProgressHandlerTest, NewHandlerDrawsNothing) {
    EXPECT_FLOAT_EQ(bar(), 0);
    EXPECT_EQ(form->lStatus->text, "...");
}

TEST_F(ProgressHandlerTest, ValueAndMaximum) {
    struct Step {
        std::function<void(TMyProgressHandler&)> act;
        float width;
    };
    // Width is value / max times the 100-wide track: 50/100 gives 50, 50/200 gives 25, 99/100
    // gives 99, 15/10 gives 150 (not capped), and a maximum of 0 gives 0. The info text survives
    // the later steps.
    const Step steps[] = {
        {[](TMyProgressHandler& p) { p.setValue(50); }, 50},
        {[](TMyProgressHandler& p) { p.setMaxValue(200); }, 25},
        {[](TMyProgressHandler& p) { p.setMaxAndValue(100, 100); }, 100},
        {[](TMyProgressHandler& p) { p.setToMaxValueMinus1(); }, 99},
        {[](TMyProgressHandler& p) { p.setMaxAndValueAndInfo(10, 15, "over"); }, 150},
        {[](TMyProgressHandler& p) { p.setToMaxValue(); }, 100},
        {[](TMyProgressHandler& p) { p.setMaxValue(0); }, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act(*h);
        EXPECT_NEAR(bar(), steps[i].width, 1e-3) << "step " << i;
    }
    EXPECT_EQ(form->lStatus->text, "over");
}

TEST_F(ProgressHandlerTest, WidthAndHeightRedrawForNewWidth) {
    // At value 50 of 100, widening the track to 300 gives a 150-wide value bar while the track
    // keeps its place.
    h->setValue(50);
    h->setWidthAndHeight(300, 30);
    expectBounds(*form->pbStatus, form->pbStatus->x, form->pbStatus->y, 300, 30);
    expectBounds(*form->lStatus, 0, 0, 300, 30);
    expectBounds(*form->pbStatusValue, 0, 0, 150, 30);
}

TEST_F(ProgressHandlerTest, WithoutLabelInfoIsIgnored) {
    // A second handler on the same track but without a label: value 20 on a 200-wide track gives
    // 40, and the label keeps its text.
    TMyProgressHandler plain(form->pbStatus, form->pbStatusValue, nullptr);
    plain.setValueAndInfo(20, "text");
    plain.setWidthAndHeight(200, 20);
    EXPECT_NEAR(bar(), 40, 1e-3);
    EXPECT_EQ(form->lStatus->text, "...");
}

TEST_F(ProgressHandlerTest, ReportsFromWorkerThreadReachUiThread) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int v = 0; v <= 80; v += 20) h->setValueAndInfo(v, "step " + std::to_string(v));
        done = true;
    });
    // The test thread pumps messages until the worker finishes, then once more after join, so
    // reports made after the last pump are handled before the checks.
    while (!done) {
        ui::App::instance().processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ui::App::instance().processMessages();
    EXPECT_EQ(h->value(), 80);
    EXPECT_NEAR(bar(), 80, 1e-3);
    EXPECT_EQ(form->lStatus->text, "step 80");
}
