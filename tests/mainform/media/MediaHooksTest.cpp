// The window's media operations on the media centre: what each one asks of it, what they
// answer without one, the course video of the speed check, and the real centre's pictures
// in the window's video view.

#include <gtest/gtest.h>

#include <memory>

#include "core/Clock.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/Resources.h"
#include "media/MediaCenter.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/media/MediaFiles.h"

namespace {

class MediaHooksTest : public ShellFormFixture {
protected:
    // Installs a new fake, then clears calls so whatever setMediaCenter asks while taking it is
    // not counted. The returned reference stays valid only while form->media owns the fake.
    FakeMediaCenter& useFake() {
        auto fake = std::make_unique<FakeMediaCenter>();
        FakeMediaCenter& f = *fake;
        form->media.setMediaCenter(std::move(fake));
        f.calls.clear();
        return f;
    }
    Media& media() { return form->media; }
};

TEST_F(MediaHooksTest, EachOperationGoesToTheCentre) {
    // Set before the centre is installed; the fake's volume then reads 0.4 instead of its own 0.7,
    // showing the last volume is handed over.
    form->media.lastVolume = 0.4;
    auto fake = std::make_unique<FakeMediaCenter>();
    FakeMediaCenter& f = *fake;
    form->media.setMediaCenter(std::move(fake));
    // Taking the centre hands it the view, the mute image and the volume.
    EXPECT_EQ(f.view, &control<ui::Image>("mediaView"));
    EXPECT_EQ(f.muteIcon, &control<ui::Image>("iPlayLMute"));
    EXPECT_DOUBLE_EQ(f.volume, 0.4);
    f.calls.clear();

    auto& video = control<ui::Control>("pVideo");
    // Sizes the video panel so resizeMediaCenter is expected to send "resize 640 360 1".
    video.setSize(640, 360);
    const struct {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[&] { media().initCodecs(); }, "initCodecs"},
        {[&] { media().showMediaControl(); }, "showMediaControl"},
        {[&] { media().hideMediaControl(-1, false); }, "hideMediaControl -1 0"},
        {[&] { media().logSizeAndPos(); }, "logSizeAndPos"},
        {[&] { media().muteImage(); }, "muteImage"},
        {[&] { media().recreateView(); }, "recreateView"},
        {[&] { media().windowsRepos(&video, 0, 0); }, "windowsRepos 0 0"},
        {[&] { media().activateImageForSpeedChanges(false); }, "activateImageForSpeedChanges 0"},
        {[&] { media().clearImageFile(); }, "clearImageFile"},
        {[&] { media().resizeMediaCenter(); }, "resize 640 360 1"},
        {[&] { media().stretchVideo(true); }, "stretchVideo 1"},
    };
    // Each operation must produce exactly one logged line, so calls are cleared before each.
    for (const auto& c : cases) {
        f.calls.clear();
        c.call();
        EXPECT_EQ(f.calls, std::vector<std::string>{c.expected});
    }
    // Answers are read through *. The width comes from the fake's screenWidth (640), not from the
    // 800 passed in.
    EXPECT_FLOAT_EQ(*media().getVideoScreenWidth(800, 360), 640);
    EXPECT_FLOAT_EQ(*media().getVolume(), 0.4f);
    EXPECT_FALSE(*media().allowOpenGLAndSDL());
    f.allow = true;
    EXPECT_TRUE(*media().allowOpenGLAndSDL());
    // Seconds to whole milliseconds without rounding up: 1.2345 gives "1234" and 90.5 gives
    // "90500".
    EXPECT_EQ(*media().toMillisecondsStr(1.2345), "1234");
    EXPECT_EQ(*media().toMillisecondsStr(90.5), "90500");
}

// With the video on the second screen the hide request never reaches the centre; without it the
// request is passed on once.
TEST_F(MediaHooksTest, TheVideoOnTheSecondScreenStaysShown) {
    FakeMediaCenter& f = useFake();
    media().videoOnSecondScreen = true;
    media().hideMediaControl(-1, false);
    EXPECT_TRUE(f.calls.empty());
    media().videoOnSecondScreen = false;
    media().hideMediaControl(-1, false);
    EXPECT_EQ(f.calls.size(), 1u);
}

// Only the first playAlarm loads the sound from the resources folder; the second only plays it.
TEST_F(MediaHooksTest, TheAlarmIsLoadedOnceFromTheResources) {
    FakeMediaCenter& f = useFake();
    media().playAlarm();
    media().playAlarm();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"initAlarmSound " + mainform::resourcesDir() + "/media/alarm.wav",
                                                 "playAlarm", "playAlarm"}));
}

// With no centre, getVideoScreenWidth answers its first argument (800), getVolume answers
// lastVolume, and OpenGL/SDL is refused.
TEST_F(MediaHooksTest, WithoutACentreNothingIsAskedAndAnswersStayPlain) {
    ASSERT_FALSE(media().MyMediaCenter);
    media().lastVolume = 0.3;
    EXPECT_FLOAT_EQ(*media().getVideoScreenWidth(800, 360), 800);
    EXPECT_FLOAT_EQ(*media().getVolume(), 0.3f);
    EXPECT_FALSE(*media().allowOpenGLAndSDL());
    // Each of these operations still reports success when there is no centre.
    for (auto call : {&Media::initCodecs, &Media::showMediaControl, &Media::logSizeAndPos, &Media::muteImage,
                      &Media::clearImageFile, &Media::resizeMediaCenter, &Media::playAlarm})
        EXPECT_TRUE((media().*call)());
    // Called without checks to show they return without a centre.
    media().hideMediaControl(-1, false);
    media().stretchVideo(false);
}

// The course video reads and writes image time and speed through the media centre, so its answers
// come from the fake: 12340000 reads back as position 1.234.
TEST_F(MediaHooksTest, TheSpeedCheckDrivesTheCourseVideo) {
    FakeMediaCenter& f = useFake();
    f.imageTime = 12340000;
    ICourseVideo* video = form->rideDisplay.courses->courseVideo.get();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getImageCurrentTime(), 12340000);
    EXPECT_DOUBLE_EQ(video->getImageCurrentPos(), 1.234);
    video->changeSpeedForImage(0.85);
    EXPECT_DOUBLE_EQ(video->getImageSpeed(), 0.85);
    video->setImageCurrentTime(50000000);
    video->resetSpeedForImage();
    EXPECT_EQ(f.calls,
              (std::vector<std::string>{"changeSpeedForImage 0.85", "setImageCurrentTime 50000000", "resetSpeedForImage"}));
    // Once the centre is gone the course video answers plainly.
    media().freeMediaCenter();
    EXPECT_EQ(video->getImageCurrentTime(), 0);
    EXPECT_DOUBLE_EQ(video->getImageSpeed(), 1);
}

TEST_F(MediaHooksTest, TheRealCentreShowsItsPicturesInTheVideoView) {
    // The dummy SDL audio driver is set for this test's scope.
    testsupport::EnvVar driver("SDL_AUDIODRIVER", std::string("dummy"));
    // The fake clock lets playback time move only by the explicit advance below.
    core::FakeClock clock;
    // The flag is static, so it is reset right after creation and does not carry over to other
    // tests.
    Media::centreClocksOnTick = true;
    media().createMediaCenter(false, false, "Standard+");
    Media::centreClocksOnTick = false;
    media::IMediaCenter& c = *media().MyMediaCenter;
    auto& video = control<ui::Control>("pVideo");
    video.setSize(400, 200);
    media().resizeMediaCenter();
    auto& view = control<ui::Image>("mediaView");
    // The view fills the 400 × 200 video panel from its origin.
    EXPECT_EQ(view.boundsRect(), ui::RectF::fromXYWH(0, 0, 400, 200));
    ASSERT_TRUE(c.setImageFile(mediatest::mediaFile("redblue.mp4")));
    c.setMediaControlMediaImage();
    media().showMediaControl();
    EXPECT_TRUE(view.visible);
    c.playImage();
    clock.advanceMs(1200);
    ASSERT_TRUE(c.waitForDueFrames(5000));
    // Runs the app's pending work before the view's bitmap is checked.
    ui::App::instance().runPending();
    ASSERT_TRUE(view.bitmap);
    EXPECT_EQ(view.bitmap->width(), 400);
    EXPECT_EQ(view.bitmap->height(), 200);
    // The centre pixel is compared within a tolerance of 40, while the pixel at x = 10 must be
    // exactly black.
    EXPECT_TRUE(mediatest::near(view.bitmap->pixel(200, 100), 0xFF0000FF, 40)) << std::hex << view.bitmap->pixel(200, 100);
    EXPECT_EQ(view.bitmap->pixel(10, 100), ui::kBlack);
    // 1200 ms after play the image time reads 12000000.
    EXPECT_EQ(c.getImageCurrentTime(), 12000000);

    // The shut-down frees the centre with its players.
    form->destroyAllElements();
    EXPECT_FALSE(media().MyMediaCenter);
    EXPECT_EQ(form->rideDisplay.courses->courseVideo->getImageCurrentTime(), 0);
}

}  // namespace
