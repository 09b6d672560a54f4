/*
 * Links the form's media part to a replaceable media centre. The constructor fills the hooks with
 * lambdas that fetch the current centre on every call, so they do nothing, or return a fallback,
 * while there is none. setMediaCenter frees the old centre; connectCenter then gives the new one
 * the view, the mute image, the volume and the end and failure callbacks, and gives the ride
 * display's courses a course-video adapter. freeMediaCenter detaches the controls before
 * destroying the centre. A centre connected before bindControls gets null controls and resizes
 * only once pVideo is bound.
 */
#include "mainform/media/Media.h"

#include "core/MyLog.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/courses/Courses.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "media/MediaCenter.h"
#include "media/MediaTime.h"
#include "ui/App.h"

namespace {

// The course video as the ride display's speed check sees it: the centre's "Image" player.
class CentreCourseVideo : public ICourseVideo {
public:
    // Forwards each call to whatever centre the part holds at that moment. Without one, time and
    // position are 0, speed is 1, and setters do nothing.
    explicit CentreCourseVideo(Media& media) : media_(media) {}
    std::int64_t getImageCurrentTime() override { return c() ? c()->getImageCurrentTime() : 0; }
    double getImageCurrentPos() override { return c() ? c()->getImageCurrentPos() : 0; }
    double getImageSpeed() override { return c() ? c()->getImageSpeed() : 1; }
    void setImageCurrentTime(std::int64_t time) override {
        if (c()) c()->setImageCurrentTime(time);
    }
    void changeSpeedForImage(double ratio) override {
        if (c()) c()->changeSpeedForImage(ratio);
    }
    void resetSpeedForImage() override {
        if (c()) c()->resetSpeedForImage();
    }

private:
    // Read on every call, so a centre replaced later is used without a new adapter.
    media::IMediaCenter* c() const { return media_.MyMediaCenter.get(); }
    Media& media_;
};

}  // namespace

Media::Media(TPedalzonF& owner) : FormPart(owner) {
    // Looks up MyMediaCenter at call time, so every hook below follows setMediaCenter and
    // freeMediaCenter.
    auto center = [this] { return MyMediaCenter.get(); };
    initCodecs = [center] {
        if (auto* c = center()) c->initCodecs();
    };
    getVideoScreenWidth = [center](float width, float height) {
        auto* c = center();
        return c ? c->getVideoScreenWidth(width, height) : width;
    };
    getVolume = [this, center] {
        auto* c = center();
        // Without a centre, the last stored volume is reported.
        return static_cast<float>(c ? c->getVolume() : lastVolume);
    };
    showMediaControl = [center] {
        if (auto* c = center()) c->showMediaControl();
    };
    hideMediaControl = [this, center](std::int64_t mediaTime, bool forceStart) {
        // While the video runs on the second screen, hiding the control is skipped.
        if (videoOnSecondScreen) return;
        if (auto* c = center()) c->hideMediaControl(mediaTime, forceStart);
    };
    logSizeAndPos = [center] {
        if (auto* c = center()) c->logSizeAndPos();
    };
    muteImage = [center] {
        if (auto* c = center()) c->muteImage();
    };
    recreateView = [center] {
        if (auto* c = center()) c->recreateView();
    };
    windowsRepos = [center](ui::Control* parent, float x, float y) {
        if (auto* c = center()) c->windowsRepos(parent, x, y);
    };
    activateImageForSpeedChanges = [center](bool follow) {
        if (auto* c = center()) c->activateImageForSpeedChanges(follow);
    };
    allowOpenGLAndSDL = [center] {
        auto* c = center();
        return c && c->allowOpenGLAndSDL();
    };
    clearImageFile = [center] {
        if (auto* c = center()) c->clearImageFile();
    };
    resizeMediaCenter = [this, center] {
        auto* c = center();
        // Resizing needs both a centre and the bound video panel.
        if (!c || !pVideo) return;
        c->resize(pVideo->width, pVideo->height, videoScale());
    };
    stretchVideo = [center](bool courseVideo) {
        if (auto* c = center()) c->stretchVideo(courseVideo);
    };
    playAlarm = [this, center] {
        auto* c = center();
        if (!c) return;
        // The alarm sound is loaded once per centre; freeMediaCenter clears the flag so a new
        // centre loads it again.
        if (!alarmLoaded) {
            alarmLoaded = true;
            c->initAlarmSound(mainform::resourcesDir() + "/media/alarm.wav");
        }
        c->playAlarm();
    };
    toMillisecondsStr = [](double seconds) { return media::toMillisecondsStr(seconds); };
}

Media::~Media() { freeMediaCenter(); }

void Media::bindControls() {
    mediaView = control<ui::Image>("mediaView");
    iPlayLMute = control<ui::Image>("iPlayLMute");
    pVideo = form.findChild("pVideo");
}

float Media::videoScale() const {
    if (!pVideo) return 1;
    const ui::App& app = ui::App::instance();
    // Uses the scale of the display that shows the form, and 1 when that scale is not positive. A
    // panel width scale of 1.5 on a display scale of 2 gives 3.
    const float display = app.display(app.displayIndexOf(form)).scale;
    return pVideo->absoluteScale().width * (display > 0 ? display : 1);
}

void Media::createMediaCenter(bool hwAccelerated, bool ffmpegAudio, const std::string& videoPlayer) {
    auto center = std::make_unique<media::TMyMediaCenter>(hwAccelerated, ffmpegAudio, videoPlayer);
    // The static flag is read when a centre is made, so setting it later leaves existing centres
    // as they are.
    if (centreClocksOnTick) center->setClockOnTick(true);
    setMediaCenter(std::move(center));
}

void Media::setMediaCenter(std::unique_ptr<media::IMediaCenter> center) {
    freeMediaCenter();
    MyMediaCenter = std::move(center);
    connectCenter();
}

void Media::connectCenter() {
    media::IMediaCenter* c = MyMediaCenter.get();
    if (!c) return;
    c->setControls(mediaView, iPlayLMute);
    c->setVolume(lastVolume);
    // onPlayerEnd is checked at each end, so it may be set or changed after connecting.
    c->onEnd = [this](bool video) {
        if (onPlayerEnd) onPlayerEnd(video);
    };
    c->onFailure = [](bool video, const std::string& reason) {
        mlog::info(std::string(video ? "Video" : "Image") + " player failed: " + reason);
    };
    // Each connect replaces the courses' course video with a new adapter on this part.
    if (auto courses = form.rideDisplay.courses) courses->courseVideo = std::make_shared<CentreCourseVideo>(*this);
    resizeMediaCenter();
}

void Media::freeMediaCenter() {
    if (!MyMediaCenter) return;
    // The view and mute image are detached before the centre is destroyed.
    MyMediaCenter->setControls(nullptr, nullptr);
    MyMediaCenter.reset();
    alarmLoaded = false;
}
