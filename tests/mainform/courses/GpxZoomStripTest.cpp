// The GPX zoom strip of the riding screen and the GPX tab layout.

#include <gtest/gtest.h>

#include "core/Numbers.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/GpxZoomElements.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/FakeMapView.h"
#include "ui/Style.h"

namespace {

class GpxZoomStripTest : public ShellFormFixture {
protected:
    // The strip is set to 200 by 80 after the elements exist, so the bars' widths and heights
    // below are derived from these numbers.
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The start-up makes the bars and the position line.
        mainform::createRGPXZoomElements(*form);
        strip().setSize(200, 80);
    }
    CourseMap& map() { return *form->rideDisplay.courseMap; }
    ui::Control& strip() { return control<ui::Control>("rGPXZoom"); }
    // The element list alternates bar and label: bar i sits at 2i and its label at 2i+1. A cast to
    // a reference throws std::bad_cast if the type differs.
    ui::Rectangle& bar(int i) { return dynamic_cast<ui::Rectangle&>(*form->rGPXZoomElements[2 * i]); }
    ui::TextControl& label(int i) { return dynamic_cast<ui::TextControl&>(*form->rGPXZoomElements[2 * i + 1]); }
    int visibleElements() {
        int n = 0;
        for (ui::Control* c : form->rGPXZoomElements) n += c->visible ? 1 : 0;
        return n;
    }
    // A current course sequence with the given gradients.
    void setCourse(std::vector<double> gradients, int maxStep = 10) {
        seq = std::make_unique<TSequence>();
        seq->maxGpxStepDur = maxStep;
        seq->gpxList = std::make_unique<TGPXList>();
        for (double g : gradients) {
            auto* p = new TGPXData();
            p->gradient = g;
            seq->gpxList->add(p);
        }
        form->workoutRun.curSeq = seq.get();
    }
    std::unique_ptr<TSequence> seq;
};

// maxStep values 1 to 5 give setting 5, while 0, 6 and -1 give 15. The bar count grows with
// xwidth: for setting 15, 1199 gives 3, 1200 and 1300 give 4, and 1400 gives 5. For setting 5,
// those steps give 5, 6 and 8. Each bar comes with one visible label.
TEST_F(GpxZoomStripTest, StepSettingAndBarCount) {
    struct Case {
        int maxStep;
        float xwidth;
        int setting;
        int bars;
    } cases[] = {
        {0, 1199, 15, 3}, {6, 1200, 15, 4}, {6, 1400, 15, 5},  {1, 1199, 5, 5},
        {5, 1200, 5, 6},  {3, 1400, 5, 8},  {-1, 1300, 15, 4},
    };
    for (const Case& c : cases) {
        setCourse({1, 2, 3}, c.maxStep);
        form->xwidth = c.xwidth;
        map().setRGPXZoomSize(true);
        EXPECT_EQ(map().lastGPXZoomSetting, c.setting) << c.maxStep << " " << c.xwidth;
        EXPECT_EQ(form->curGPXZoomCount, c.bars) << c.maxStep << " " << c.xwidth;
        EXPECT_EQ(visibleElements(), 2 * c.bars) << c.maxStep << " " << c.xwidth;
    }
}

TEST_F(GpxZoomStripTest, StripWidthFromTheDiagram) {
    control<ui::Control>("rExercise").setSize(1200, 160);
    form->xwidth = 1100;
    setCourse({1, 2, 3}, 3);
    map().setRGPXZoomSize(true);
    // 1200 / 3.6 over five bars exceeds 60 each: the larger of 240 and 300.
    EXPECT_FLOAT_EQ(strip().width, 300);
    // maxStep 10 switches the setting to 15 and the strip narrows to 240, which forced
    // recomputation allows.
    setCourse({1, 2, 3}, 10);
    map().setRGPXZoomSize(true);
    EXPECT_FLOAT_EQ(strip().width, 240);
    // Unchanged setting without force: nothing changes, not even the width.
    strip().setSize(100, 80);
    map().setRGPXZoomSize(false);
    EXPECT_FLOAT_EQ(strip().width, 100);
}

// Bar heights run linearly from 20 at the lowest gradient to the full 80 at the highest, among the
// three shown. With 0 and 10 as the range, 5 gives 50, and the fourth gradient, 50, lies outside.
// Bars sit on the bottom edge, so the tallest starts at y 0, and each bar is 200/3 wide at x =
// i·200/3.
TEST_F(GpxZoomStripTest, BarsScaleBetweenTwentyAndTheFullHeight) {
    form->curGPXZoomCount = 3;
    setCourse({0, 5, 10, 50});
    map().recreateRGPXZoom(0, true);
    EXPECT_FLOAT_EQ(bar(0).height, 20);
    EXPECT_FLOAT_EQ(bar(1).height, 50);
    EXPECT_FLOAT_EQ(bar(2).height, 80);
    EXPECT_FLOAT_EQ(bar(2).y, 0);
    EXPECT_FLOAT_EQ(bar(1).width, 200.0f / 3);
    EXPECT_FLOAT_EQ(bar(1).x, 200.0f / 3);
    EXPECT_EQ(bar(0).fill.color, (*seq->gpxList)[0]->getGradientColorTrans());
    EXPECT_FLOAT_EQ(label(0).y, 60);
    EXPECT_FLOAT_EQ(label(0).textSettings.font.size, 15);
    // Flat: every bar 20 high.
    setCourse({3, 3.05, 3});
    map().recreateRGPXZoom(0, false);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(bar(i).height, 20) << i;
}

// The labels round 9.99 to "10" and -10 shows as "-10", but -9.99 goes through floatToStr with the
// form's settings. The position line fills the 80-high strip at position 0, and the second call,
// with start 1 and false, changes its colour.
TEST_F(GpxZoomStripTest, LabelsAndPositionLine) {
    form->curGPXZoomCount = 3;
    setCourse({9.99, -9.99, -10});
    map().recreateRGPXZoom(0, true);
    EXPECT_EQ(label(0).text, "10");
    EXPECT_EQ(label(1).text, core::floatToStr(-9.99, form->myFormatSettings));
    EXPECT_EQ(label(2).text, "-10");
    EXPECT_EQ(form->distanceLineGPX.load()->stroke.color, 0xFF8520D3u);
    EXPECT_FLOAT_EQ(form->distanceLineGPX.load()->height, 80);
    EXPECT_FLOAT_EQ(form->workoutRun.newDistanceLineGPXPos, 0);
    map().recreateRGPXZoom(1, false);
    EXPECT_EQ(form->distanceLineGPX.load()->stroke.color, 0xFFFED702u);
}

// Starting at index 1 of a two-point course, the first bar shows gradient 2. Bars beyond the list
// turn white and take zero height at the bottom edge, with empty labels. Without a current
// sequence, every bar is empty and the line colour is not touched.
TEST_F(GpxZoomStripTest, PastTheEndAndWithoutCourseTheBarsAreEmpty) {
    form->curGPXZoomCount = 3;
    setCourse({1, 2});
    map().recreateRGPXZoom(1, true);
    EXPECT_EQ(label(0).text, "2");
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(bar(i).fill.color, 0xFFFFFFFFu) << i;
        EXPECT_FLOAT_EQ(bar(i).height, 0) << i;
        EXPECT_FLOAT_EQ(bar(i).y, 80) << i;
        EXPECT_EQ(label(i).text, "") << i;
    }
    const ui::Color lineColor = form->distanceLineGPX.load()->stroke.color;
    form->workoutRun.curSeq = nullptr;
    map().recreateRGPXZoom(2, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar(i).fill.color, 0xFFFFFFFFu) << i;
        EXPECT_FLOAT_EQ(bar(i).height, 0) << i;
        EXPECT_EQ(label(i).text, "") << i;
    }
    EXPECT_EQ(form->distanceLineGPX.load()->stroke.color, lineColor);
}

// A click on a bar folds the strip into its button, and a click on the image restores it. Hover
// swaps between the "GPXZoom" and "GPXZoomH" bitmaps. The container pointer is reset because the
// ImageBook is local to this test.
TEST_F(GpxZoomStripTest, ClicksSwitchStripButtonAndDiagram) {
    auto& button = control<ui::Control>("rGPXZoomBT");
    strip().visible = true;
    button.visible = false;
    bar(1).onClick(&bar(1));
    EXPECT_FALSE(strip().visible);
    EXPECT_TRUE(button.visible);
    auto& image = control<ui::Image>("btGPXZoom");
    image.onClick(&image);
    EXPECT_TRUE(strip().visible);
    EXPECT_FALSE(button.visible);
    ui::ImageBook images;
    const auto normal = std::make_shared<ui::Bitmap>(4, 4), hover = std::make_shared<ui::Bitmap>(4, 4);
    images.add("GPXZoom", normal);
    images.add("GPXZoomH", hover);
    form->bitmapContainer = &images;
    image.onMouseEnter(&image);
    EXPECT_EQ(image.bitmap, hover);
    image.onMouseLeave(&image);
    EXPECT_EQ(image.bitmap, normal);
    form->bitmapContainer = nullptr;
    auto& profile = control<ui::Control>("gpxRect");
    auto& diagram = control<ui::Control>("rExercise");
    profile.visible = true;
    diagram.visible = false;
    profile.onClick(&profile);
    EXPECT_FALSE(profile.visible);
    EXPECT_TRUE(diagram.visible);
}

class GpxTabLayoutTest : public ShellFormFixture {
protected:
    void activate(const char* tab) { form->TabControl->setActiveTab(&control<ui::TabItem>(tab)); }
    ui::Control& area() { return control<ui::Control>("rGPX"); }
};

// On another tab, the resize only sets needResizeGPX and leaves the area at its old bounds. On the
// GPX tab it clears the flag and stretches the area to the tab's width.
TEST_F(GpxTabLayoutTest, LaysOutOnlyOnTheActiveGpxTab) {
    form->TabControl->visible = true;
    activate("tiTrainings");
    area().setBounds(5, 5, 10, 10);
    form->rideDisplay.courseMap->myResizeGPX();
    EXPECT_TRUE(form->needResizeGPX);
    EXPECT_FLOAT_EQ(area().x, 5);

    struct Case {
        const char* name;
        bool fullScreen;
        bool panelShown;
    } cases[] = {{"panel above", false, true}, {"panel hidden", false, false}, {"full screen", true, true}};
    for (const Case& c : cases) {
        control<ui::TabItem>("tiGPX").visible = true;
        activate("tiGPX");
        form->inFullscreenMode = c.fullScreen;
        ui::Control* oldParent = form->pExercise->parent();
        form->pExercise->visible = c.panelShown;
        form->rideDisplay.courseMap->myResizeGPX();
        EXPECT_FALSE(form->needResizeGPX) << c.name;
        EXPECT_FLOAT_EQ(area().width, form->TabControl->width) << c.name;
        // In full screen the panel keeps its parent and the area starts at the top. Otherwise the
        // panel moves into the GPX tab, and the area starts below it when the panel is shown. In
        // every case the area fills the rest of the tab height.
        if (c.fullScreen) {
            EXPECT_EQ(form->pExercise->parent(), oldParent) << c.name;
            EXPECT_FLOAT_EQ(area().y, 0) << c.name;
        } else {
            EXPECT_EQ(form->pExercise->parent()->name, "tiGPX") << c.name;
            EXPECT_EQ(form->pExerciseParent, "GPX") << c.name;
            EXPECT_FLOAT_EQ(area().y, c.panelShown ? form->pExercise->height : 0) << c.name;
        }
        EXPECT_FLOAT_EQ(area().height, form->getTabHeight() - area().y) << c.name;
    }
}

TEST_F(GpxTabLayoutTest, ResizesTheMapAndRecentresOnlyACourseWorkout) {
    ui::FakeMapView* fake = nullptr;
    // The factory keeps a pointer to each map view it creates, so the test can inspect the view
    // that redisplayMap built.
    ui::setMapViewFactory([&](ui::NativeView& view, const ui::MapOptions& options) -> std::unique_ptr<ui::MapView> {
        auto map = std::make_unique<ui::FakeMapView>(view, options);
        fake = map.get();
        return map;
    });
    form->TabControl->visible = true;
    control<ui::TabItem>("tiGPX").visible = true;
    activate("tiGPX");
    for (bool course : {false, true}) {
        auto exercise = std::make_shared<TExercise>();
        auto* seq = new TSequence();
        // Only the course workout gets a GPX file name, and that alone decides whether the resize
        // recentres with zoomToBounds.
        if (course) seq->gpxFilename = "course.gpx";
        seq->gpxBounds = std::make_unique<TGPXBounds>();
        seq->gpxBounds->latMiddle = 45;
        exercise->sequenceList.add(seq);
        form->workoutLibrary.exercise = exercise;
        form->rideDisplay.courseMap->redisplayMap();
        ASSERT_NE(fake, nullptr);
        form->rideDisplay.courseMap->mapSeg = 0;
        // Clearing the record leaves only the resize's own calls to count.
        fake->calls.clear();
        form->rideDisplay.courseMap->myResizeGPX();
        ui::NativeView& view = fake->view();
        EXPECT_FLOAT_EQ(view.width, form->TabControl->width);
        EXPECT_FLOAT_EQ(view.height, area().height - view.y);
        EXPECT_EQ(fake->count("zoomToBounds"), course ? 1 : 0) << course;
    }
    ui::setMapViewFactory(nullptr);
}

}  // namespace
