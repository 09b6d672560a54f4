// The media centre on a settable clock: its view, the course video's speed and times,
// its state texts, end events and log lines.

#include "media/MediaCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "media/AVPlayer.h"
#include "media/MediaTime.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace {

using mediatest::grey;
using mediatest::mediaFile;
using mediatest::near;

// ARGB values with full alpha in the top byte.
constexpr ui::Color kRed = 0xFFFF0000;
constexpr ui::Color kBlue = 0xFF0000FF;

class CenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        center = std::make_unique<media::TMyMediaCenter>(false, true, "Standard+");
        // The fixture's FakeClock drives playback. Only advance() or settle() moves the players,
        // which keeps the times below exact.
        center->setClockOnTick(true);
        // Counts end events per player; the flag picks the counter. onFailure ignores its
        // arguments and only counts.
        center->onEnd = [this](bool video) { (video ? videoEnds : imageEnds)++; };
        center->onFailure = [this](bool, const std::string&) { ++failures; };
    }
    void TearDown() override {
        center.reset();
        ui::App::instance().reset();
    }

    // Lets the players catch up and the pictures reach the view.
    void settle() {
        ASSERT_TRUE(center->waitForDueFrames(20000));
        ui::App::instance().runPending();
    }
    void advance(int ms) {
        clock.advanceMs(ms);
        settle();
    }
    // Returns 0 until a picture has reached the view.
    ui::Color viewAt(int x, int y) { return view.bitmap ? view.bitmap->pixel(x, y) : 0; }

    testsupport::EnvVar driver{"SDL_AUDIODRIVER", std::string("dummy")};
    core::FakeClock clock;
    ui::Image view{"mediaView"};
    ui::Image mute{"iPlayLMute"};
    ui::Control parent{"pVideo"};
    std::unique_ptr<media::TMyMediaCenter> center;
    int videoEnds = 0;
    int imageEnds = 0;
    int failures = 0;
};

TEST_F(CenterTest, TheViewShowsTheAttachedPlayerFittedOrStretched) {
    center->setControls(&view, &mute);
    // Arguments are width, height and scale. At scale 1 the view's bounds equal the size given.
    center->resize(200, 100, 1);
    EXPECT_EQ(view.boundsRect(), ui::RectF::fromXYWH(0, 0, 200, 100));
    center->setMediaControlMediaImage();
    ASSERT_TRUE(center->setImageFile(mediaFile("redblue.mp4")));
    ASSERT_TRUE(center->setVideoFileWithStart(mediaFile("redblue.mp4"), 1.5));
    settle();
    ASSERT_TRUE(view.bitmap);
    EXPECT_EQ(view.bitmap->width(), 200);
    EXPECT_EQ(view.bitmap->height(), 100);
    EXPECT_TRUE(near(viewAt(100, 50), kRed, 40)) << std::hex << viewAt(100, 50);
    // 4:3 in 2:1: black bars left and right.
    EXPECT_EQ(viewAt(5, 50), ui::kBlack);
    EXPECT_TRUE(center->isMediaControlMediaImage());

    center->stretchVideo(true);
    settle();
    // Stretched to the full width, the picture covers x = 5.
    EXPECT_TRUE(near(viewAt(5, 50), kRed, 40)) << std::hex << viewAt(5, 50);

    // The training video (blue at 1.5 s) takes the view.
    center->setMediaControlMediaVideo();
    settle();
    EXPECT_TRUE(center->isMediaControlMediaVideo());
    EXPECT_TRUE(near(viewAt(100, 50), kBlue, 40)) << std::hex << viewAt(100, 50);
    // The training video is fitted again, with black at x = 5. The stretch set for the course
    // video does not carry over to it.
    EXPECT_EQ(viewAt(5, 50), ui::kBlack);

    // Twice the pixels at scale 2.
    center->resize(100, 100, 2);
    settle();
    // 100 × 100 at scale 2 gives a 200 × 200 bitmap.
    EXPECT_EQ(view.bitmap->width(), 200);
    EXPECT_EQ(view.bitmap->height(), 200);

    center->windowsRepos(&parent, 3, 4);
    EXPECT_EQ(view.parent(), &parent);
    EXPECT_FLOAT_EQ(view.x, 3);
    EXPECT_FLOAT_EQ(view.y, 4);
    // parent is declared after view, so it is destroyed before it. Detaching here keeps view from
    // pointing at it.
    view.setParent(nullptr);
    center->hideMediaControl(-1, false);
    EXPECT_FALSE(center->isMediaControlVisible());
    center->showMediaControl();
    EXPECT_TRUE(center->isMediaControlVisible());
    // Detaches both images before TearDown destroys the centre.
    center->setControls(nullptr, nullptr);
}

TEST_F(CenterTest, CourseVideoSpeedFollowsOnlyChangesAboveAHundredth) {
    ASSERT_TRUE(center->setImageFile(mediaFile("counter.mp4")));
    const struct {
        double factor;
        const char* filter;
        double speed;
    } steps[] = {
        {0.85, "setpts=17/20*PTS", 0.85}, {0.86, "setpts=17/20*PTS", 0.85}, {1.02, "setpts=51/50*PTS", 1.02},
        {1.0, "", 1.0},                   {1.004, "", 1.0},                 {0.99, "", 1.0},
        {0.5, "setpts=1/2*PTS", 0.5},     {0.0, "setpts=1/2*PTS", 0.5},
    };
    // Only a change of more than 0.01 from the current speed is applied. From 0.85, 0.86 is
    // ignored. From 1.0, both 1.004 and 0.99 are ignored. A factor of 0 leaves 0.5 in place. The
    // filter writes the speed as a reduced fraction: 0.85 is 17/20 and 1.02 is 51/50.
    for (const auto& s : steps) {
        center->changeSpeedForImage(s.factor);
        EXPECT_EQ(center->getImageSpeedFilter(), s.filter) << s.factor;
        EXPECT_DOUBLE_EQ(center->getImageSpeed(), s.speed) << s.factor;
    }
    testsupport::LogCapture log;
    center->resetSpeedForImage();
    EXPECT_TRUE(log.contains("Reset Image Speed"));
    EXPECT_EQ(center->getImageSpeedFilter(), "");

    // Switched off, the video keeps its normal speed until switched on again.
    center->changeSpeedForImage(0.5);
    // Deactivating drops the speed back to 1.0 and ignores later changes. After reactivating, a
    // new change is needed; the earlier 0.5 is not restored.
    center->activateImageForSpeedChanges(false);
    EXPECT_DOUBLE_EQ(center->getImageSpeed(), 1.0);
    center->changeSpeedForImage(0.7);
    EXPECT_DOUBLE_EQ(center->getImageSpeed(), 1.0);
    center->activateImageForSpeedChanges(true);
    center->changeSpeedForImage(0.7);
    EXPECT_DOUBLE_EQ(center->getImageSpeed(), 0.7);
}

TEST_F(CenterTest, CourseVideoTimesAndSeeks) {
    center->setControls(&view, &mute);
    center->resize(64, 64, 1);
    ASSERT_TRUE(center->setImageFile(mediaFile("counter.mp4")));
    EXPECT_EQ(center->getImageStateStrX(), "STOPPED");
    // 10400000 units are 1.04 s, which getImageCurrentPos reports in seconds.
    center->setImageCurrentTime(10400000);
    settle();
    EXPECT_EQ(center->getImageCurrentTime(), 10400000);
    EXPECT_DOUBLE_EQ(center->getImageCurrentPos(), 1.04);
    EXPECT_TRUE(near(viewAt(32, 32), grey(72), 2)) << std::hex << viewAt(32, 32);

    center->playImage();
    EXPECT_TRUE(center->isImagePlaying());
    EXPECT_EQ(center->getImageStateStrX(), "PLAY");
    center->changeSpeedForImage(2);
    advance(800);
    // 0.8 s at half speed.
    EXPECT_EQ(center->getImageCurrentTime(), 14400000);
    EXPECT_TRUE(near(viewAt(32, 32), grey(92), 2)) << std::hex << viewAt(32, 32);
    center->pauseImage();
    EXPECT_EQ(center->getImageStateStrX(), "PAUSED");
    center->setImageCurrentTimeBefore(media::toMediaTime(3.9));
    center->playImage();
    // The factor 2 still applies, so ten 40 ms steps move the video about 0.2 s past 3.9 s. That
    // passes the roughly 4 s end, so the course video's end event fires exactly once.
    for (int t = 0; t < 400; t += 40) advance(40);
    EXPECT_EQ(imageEnds, 1);
    EXPECT_EQ(videoEnds, 0);
    EXPECT_EQ(center->getImageStateStrX(), "STOPPED");
    EXPECT_NEAR(center->getImageDuration(), 4.0, 0.05);
}

TEST_F(CenterTest, ClearingTheCourseVideoLogsAndResetsItsSpeed) {
    testsupport::LogCapture log;
    // With no file open, seeking still writes its log line.
    center->setImageCurrentTime(10000000);
    EXPECT_TRUE(log.contains("setImageCurrentTime: "));
    ASSERT_TRUE(center->setImageFile(mediaFile("counter.mp4")));
    center->changeSpeedForImage(0.8);
    center->clearImageFile();
    const std::string text = log.text();
    EXPECT_NE(text.find("ClearImageFile"), std::string::npos) << text;
    EXPECT_NE(text.find("Reset Image Speed"), std::string::npos) << text;
    EXPECT_EQ(center->getImageFile(), "");
    EXPECT_DOUBLE_EQ(center->getImageSpeed(), 1.0);
    // Nothing open: nothing to close.
    center->clearImageFile();
    EXPECT_FALSE(log.contains("ClearImageFile"));
}

TEST_F(CenterTest, VideoScreenWidthKeepsTheAspect) {
    // With nothing open, the full width comes back. The next results, 300 and then 400 at height
    // 300, match a 1:1 and a 4:3 picture. The last call is capped by the smaller width of 300.
    EXPECT_FLOAT_EQ(center->getVideoScreenWidth(1000, 300), 1000);
    ASSERT_TRUE(center->setVideoFileWithStart(mediaFile("counter.mp4"), 0));
    EXPECT_FLOAT_EQ(center->getVideoScreenWidth(1000, 300), 300);
    ASSERT_TRUE(center->setImageFile(mediaFile("redblue.mp4")));
    EXPECT_FLOAT_EQ(center->getVideoScreenWidth(1000, 300), 400);
    EXPECT_FLOAT_EQ(center->getVideoScreenWidth(300, 1000), 300);
}

TEST_F(CenterTest, MuteImageFollowsTheVolume) {
    center->setControls(&view, &mute);
    const struct {
        double volume;
        const char* image;
        double kept;
    } cases[] = {{0.5, "VolumeMuteA", 0.5}, {0, "VolumeMuteD", 0}, {1.7, "VolumeMuteA", 1}, {-1, "VolumeMuteD", 0}};
    for (const auto& c : cases) {
        center->setVolume(c.volume);
        EXPECT_EQ(mute.bitmapName, c.image) << c.volume;
        EXPECT_DOUBLE_EQ(center->getVolume(), c.kept) << c.volume;
    }
}

TEST_F(CenterTest, HardwareDecodingFallsBackToSoftwareWhereThereIsNone) {
    // Asks for hardware decoding with "Standard-". The seek must still land on the same time and
    // frame as in software.
    media::TMyMediaCenter hw(true, true, "Standard-");
    hw.setClockOnTick(true);
    EXPECT_FALSE(hw.interpolation);
    ASSERT_TRUE(hw.setImageFile(mediaFile("counter.mp4")));
    hw.setImageCurrentTime(10400000);
    ASSERT_TRUE(hw.waitForDueFrames(20000));
    EXPECT_EQ(hw.getImageCurrentTime(), 10400000);
    EXPECT_DOUBLE_EQ(hw.imagePlayer().stats().shownTime, 1.04);
}

TEST_F(CenterTest, FailuresComeAsEventsWithTheStateStopped) {
    // A missing training video fails at once. With openMovieBlock off, the course video's open
    // returns true and fails only after settle(). Both failures arrive as events, which makes 2.
    EXPECT_FALSE(center->setVideoFileWithStart("/no/such.mp4", 0));
    center->openMovieBlock = false;
    EXPECT_TRUE(center->setImageFile("/no/such.mp4"));
    settle();
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(center->getVideoStateStrX(), "STOPPED");
    EXPECT_EQ(center->getImageStateStrX(), "STOPPED");
}

}  // namespace
