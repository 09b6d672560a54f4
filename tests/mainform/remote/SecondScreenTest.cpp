// The video's second-screen window: out to the second display (or the only one), resizes
// that follow the window but not the move, and the ways back (Ctrl+F, closing, the display
// going away).

#include <gtest/gtest.h>

#include "forms/Second.h"
#include "mainform/remote/SecondScreen.h"
#include "tests/mainform/run/RunFixture.h"

namespace runtest {
namespace {

ui::Display display(float left, float w, float h) {
    ui::Display d;
    d.bounds = {left, 0, left + w, h};
    d.workArea = d.bounds;
    return d;
}

class SecondScreenTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->finishedFormActivated = true;
        ui::App::instance().hooks.displays = [this] { return displays; };
        video = form->findChild("pVideo");
        player = form->findChild("rPlayer");
        ASSERT_NE(video, nullptr);
        ASSERT_NE(player, nullptr);
    }
    // The display watch's next turn.
    void raceCheck() {
        clock->advanceMs(1100);
        ui::App::instance().runPending();
    }
    TSecond* window() {
        for (ui::Control* p = video->parent(); p; p = p->parent())
            if (auto* s = dynamic_cast<TSecond*>(p)) return s;
        return nullptr;
    }
    std::vector<ui::Display> displays{display(0, 1920, 1080), display(1920, 1280, 1024)};
    ui::Control* video = nullptr;
    ui::Control* player = nullptr;
    Log log;
};

TEST_F(SecondScreenTest, ADoubleClickMovesTheVideoToTheSecondDisplayAndCtrlFBringsItBack) {
    form->media.pVideoDblClick(video);
    TSecond* s = window();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(form->media.videoOnSecondScreen);
    EXPECT_EQ(s->caption, "Pedalzon-Video");
    EXPECT_EQ(s->left, 1920);
    EXPECT_EQ(s->windowState, ui::WindowState::Maximized);
    EXPECT_FALSE(s->noResize);
    EXPECT_TRUE(log.has("myResizeVideo2nd "));
    EXPECT_EQ(video->width, s->clientWidth());

    // A resize of the window fits the video and the course image; none during a move.
    s->setClientSize(1000, 700);
    EXPECT_EQ(video->width, 1000);
    EXPECT_EQ(video->findChild("ImageControl")->height, 700);
    EXPECT_EQ(log.count("myResizeVideo2nd(Resize) "), 1);
    s->noResize = true;
    s->setClientSize(800, 600);
    EXPECT_EQ(video->width, 1000);
    EXPECT_EQ(log.count("myResizeVideo2nd(Resize) "), 1);
    s->noResize = false;

    // Ctrl+Shift+F does nothing; Ctrl+F (or keypad 6) brings the video back.
    struct Key {
        std::uint16_t key;
        ui::ShiftState shift;
        bool back;
    };
    for (const Key k : {Key{70, ui::CtrlKey | ui::ShiftKey, false}, Key{70, 0, false}, Key{71, ui::CtrlKey, false},
                        Key{102, ui::CtrlKey, true}}) {
        if (!form->media.videoOnSecondScreen) form->media.pVideoDblClick(video);
        std::uint16_t key = k.key;
        char32_t ch = 0;
        window()->keyUp(key, ch, k.shift);
        EXPECT_EQ(form->media.videoOnSecondScreen, !k.back) << k.key << " " << k.shift;
    }
    EXPECT_EQ(video->parent(), player);
}

TEST_F(SecondScreenTest, OneDisplayTakesTheWindowAndClosingOrLosingTheDisplayBringsItBack) {
    displays.resize(1);
    form->media.pVideoDblClick(video);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->left, 0);
    TSecond* s = window();
    s->close();
    EXPECT_FALSE(form->media.videoOnSecondScreen);
    EXPECT_EQ(video->parent(), player);
    EXPECT_FALSE(s->isShown());
    // Without a sender nothing moves out.
    form->media.pVideoDblClick(nullptr);
    EXPECT_FALSE(form->media.videoOnSecondScreen);

    displays.push_back(display(1920, 1280, 1024));
    form->media.pVideoDblClick(video);
    EXPECT_EQ(window()->left, 1920);
    raceCheck();
    displays.resize(1);
    raceCheck();
    EXPECT_FALSE(form->media.videoOnSecondScreen);
    EXPECT_TRUE(log.has("The second screen's display is gone"));
}

}  // namespace
}  // namespace runtest
