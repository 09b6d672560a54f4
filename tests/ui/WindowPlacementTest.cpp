// Displays in physical pixels, the display under a form, and window state and bounds set
// by the model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/App.h"
#include "ui/Control.h"

namespace {

using namespace ui;

// Each test starts from a reset App bound to the calling thread, with two displays: the first at
// scale 1.5, the second at scale 1, right of the first and 200 units higher. TearDown resets again
// so hooks set by one test do not reach the next.
class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        App::instance().reset();
        App::instance().attachUiThread();
        App::instance().hooks.displays = [] {
            return std::vector<Display>{
                {RectF::fromXYWH(0, 0, 1280, 720), RectF::fromXYWH(0, 0, 1280, 693.3333f), 1.5f, true},
                {RectF::fromXYWH(1280, -200, 1920, 1080), RectF::fromXYWH(1280, -200, 1920, 1040), 1, false}};
        };
    }
    void TearDown() override { App::instance().reset(); }
};

// Scale 1.5 turns the first display's 1280x720 into 1920x1080 and its 693.3333 work-area height
// into about 1040, hence the tolerance; at scale 1 the second display's work area is unchanged.
TEST_F(WindowPlacement, PhysicalRectanglesAreTheLogicalOnesTimesTheScale) {
    const Display d = App::instance().display(0);
    EXPECT_EQ(d.physicalBounds(), RectF::fromXYWH(0, 0, 1920, 1080));
    EXPECT_NEAR(d.physicalWorkArea().height(), 1040, 1e-3);
    EXPECT_EQ(App::instance().display(1).physicalWorkArea(), RectF::fromXYWH(1280, -200, 1920, 1040));
}

TEST_F(WindowPlacement, TheDisplayUnderAFormByItsMiddleOrTheBackend) {
    struct Case {
        float left, top, width, height;
        int backend;  // -2: no backend answer
        int index;
    };
    // With no backend answer, the display holding the form's centre wins. Left 900 plus half of
    // 800 gives 1300, past the second display's start at 1280, while left 700 gives 1100 on the
    // first; a centre at 5400 lies on neither display and gives index 0. A backend answer of 1
    // overrides a centre on the first display, while answers of 7 and -1 leave the centre's
    // choice.
    const Case cases[] = {{0, 0, 1280, 700, -2, 0},    {1300, 0, 800, 600, -2, 1},  {900, 0, 800, 600, -2, 1},
                          {700, 0, 800, 600, -2, 0},   {5000, 0, 800, 600, -2, 0},  {0, 0, 800, 600, 1, 1},
                          {1300, 0, 800, 600, 7, 1},   {1300, 0, 800, 600, -1, 1}};
    for (const Case& k : cases) {
        Form form("TPlacedF");
        form.left = k.left;
        form.top = k.top;
        form.setClientSize(k.width, k.height);
        if (k.backend == -2) App::instance().hooks.displayOf = nullptr;
        else App::instance().hooks.displayOf = [&k](const Form&) { return k.backend; };
        EXPECT_EQ(App::instance().displayIndexOf(form), k.index) << k.left << " " << k.backend;
    }
}

TEST_F(WindowPlacement, StateAndBoundsGoToTheBackendAndComeBackFromIt) {
    std::vector<std::string> calls;
    App::instance().hooks.formChanged = [&](Form& f) {
        calls.push_back("changed " + std::to_string(static_cast<int>(f.windowState)) + " " +
                        std::to_string(static_cast<int>(f.clientWidth())));
    };
    App::instance().hooks.moveForm = [&](Form& f) {
        calls.push_back("move " + std::to_string(static_cast<int>(f.left)) + "," + std::to_string(static_cast<int>(f.top)));
    };
    Form form("TPlacedF");
    int resized = 0;
    form.onResize = [&](Control*) { ++resized; };
    // Setting bounds reports the move before one change and fires onResize once; the state change
    // then reports again, with the state's integer going from 0 to 3.
    form.setWindowBounds(1280, -200, 1000, 700);
    EXPECT_EQ(form.left, 1280);
    EXPECT_EQ(form.top, -200);
    EXPECT_EQ(form.clientWidth(), 1000);
    EXPECT_EQ(resized, 1);
    form.setWindowState(WindowState::FullScreen);
    EXPECT_EQ(calls, (std::vector<std::string>{"move 1280,-200", "changed 0 1000", "changed 3 1000"}));
    // What the window system reports is taken without a call back.
    calls.clear();
    form.windowStateChanged(WindowState::Maximized);
    form.windowMoved(10, 20);
    EXPECT_EQ(form.windowState, WindowState::Maximized);
    EXPECT_EQ(form.left, 10);
    EXPECT_EQ(form.top, 20);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
