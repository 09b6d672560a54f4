// The race view and the second-screen window painted through the Qt canvas: blue buoys
// around this computer's lane, red and white ones elsewhere, and the video frame filling
// the second-screen window.

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "forms/Second.h"
#include "mainform/remote/RaceView.h"
#include "ui/qt/QtBackend.h"

namespace {

// The colour at the middle of a control of the view, in the shot of `root`.
ui::Color centreOf(const ui::Bitmap& shot, const ui::Control& c) {
    // Maps the control's centre from its own units to window coordinates and truncates to whole
    // pixels, so the shot must be rendered at the window's client size for the lookup to land on
    // the control.
    const ui::PointF p = c.localToAbsolute({c.width / 2, c.height / 2});
    return shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

// Channels must each lie within 24 of the expected colour, and alpha is ignored; for example
// 0xFF1090F0 matches 0xFF0094FF, since the differences are 16, 4 and 15.
bool near(ui::Color a, ui::Color b) {
    const auto d = [](int x, int y) { return std::abs(x - y) <= 24; };
    return d(ui::redOf(a), ui::redOf(b)) && d(ui::greenOf(a), ui::greenOf(b)) && d(ui::blueOf(a), ui::blueOf(b));
}

TEST(RaceViewShot, BuoysAroundTheOwnLaneAreBlue) {
    ensureQtApp();
    ui::Form window("shot");
    window.setClientSize(1280, 720);
    auto* player = window.add<ui::Rectangle>("rPlayer");
    player->setBounds(0, 0, 1280, 720);
    TRaceView view;
    view.targetMeter = 500;
    RaceEventLanes e;
    e.maxLanes = 6;
    e.myRole = 2;
    e.athletes = {{1, 1, "Tom", "Tom", ""}, {2, 2, "Eva", "Eva", ""}, {3, 4, "Ana", "Ana", ""}};
    view.event = e;
    view.build(*player, nullptr, {}, false);
    const ui::Bitmap shot = ui::qt::renderControl(window);
    keepShot(shot, "race-view.png");
    struct Case {
        const char* tag;
        ui::Color colour;
    };
    // Each tag must exist in the built view, because the result of byTag is dereferenced without a
    // check.
    for (const Case c : {Case{"BUOY1-3", 0xFF0094FF}, Case{"BUOY2-5", 0xFF0026FF}, Case{"BUOY1-10", 0xFF0094FF},
                         Case{"BUOY0-3", 0xFFFF0000}, Case{"BUOY3-3", 0xFFFFFFFF}, Case{"BUOY4-5", 0xFF9B0000}}) {
        const ui::Color got = centreOf(shot, *view.byTag(c.tag));
        // On failure, prints the tag and the colour actually found, in hex.
        EXPECT_TRUE(near(got, c.colour)) << c.tag << " " << std::hex << got;
    }
    // The water between the lines.
    EXPECT_TRUE(near(shot.pixel(640, 200), 0xFF00FFFF)) << std::hex << shot.pixel(640, 200);
}

// Hands TSecond the video panel and, by name, its "ImageControl" child; the other callbacks do
// nothing. `video` must not be null, because imageControl dereferences it.
class Host : public TSecondHost {
public:
    explicit Host(ui::Control* v) : video(v) {}
    void pVideoDblClick(ui::Control*) override {}
    ui::Control* mainFormControl() override { return nullptr; }
    ui::Control* videoPanel() override { return video; }
    ui::Control* imageControl() override { return video->findChild("ImageControl"); }
    bool videoShown() override { return true; }
    void showMediaControlX() override {}
    void resizeMedia(float, float) override {}
    void logMediaSizeAndPos() override {}
    ui::Control* video;
};

TEST(SecondShot, TheVideoFrameFillsTheWindow) {
    ensureQtApp();
    TSecond second;
    auto* video = second.add<ui::Rectangle>("pVideo");
    auto* image = video->add<ui::ImageControl>("ImageControl");
    // The frame is 64x36, with the left half blue and the right orange; stretched to 800x450,
    // pixel x=200 falls in the blue half and x=600 in the orange.
    auto frame = std::make_shared<ui::Bitmap>(64, 36, 0xFFE0A020);
    frame->fillRect(0, 0, 32, 36, 0xFF2040C0);
    image->bitmap = frame;
    Host host(video);
    second.mainForm = &host;
    // With noResize cleared, setClientSize sizes the video panel and its image to the window, as
    // the two checks below confirm.
    second.noResize = false;
    second.setClientSize(800, 450);
    EXPECT_EQ(video->width, 800);
    EXPECT_EQ(image->height, 450);
    const ui::Bitmap shot = ui::qt::renderControl(second);
    keepShot(shot, "second-screen.png");
    EXPECT_TRUE(near(shot.pixel(200, 225), 0xFF2040C0)) << std::hex << shot.pixel(200, 225);
    EXPECT_TRUE(near(shot.pixel(600, 225), 0xFFE0A020)) << std::hex << shot.pixel(600, 225);
}

}  // namespace
