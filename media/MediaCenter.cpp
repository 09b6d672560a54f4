/*
 * Drives two media players and one audio output: a training-video player that plays sound through
 * the audio output, and a course-video (image) player without sound. Settings such as hardware
 * decoding and the tick clock are stored, and preparePlayer pushes them to a player before it
 * opens a file. Decoded pictures of the player selected for the view pass through a shared
 * PictureSlot, which keeps only the newest and posts at most one UI-thread task to show it.
 * checkAudio opens the audio output lazily, before anything that needs sound.
 */
#include "media/MediaCenter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "media/AVPlayer.h"
#include "media/AudioOut.h"
#include "media/MediaTime.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace media {

namespace {

// Splits a packed library version number into major.minor.micro with the library's own macros.
std::string versionText(unsigned v) {
    return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
           std::to_string(AV_VERSION_MICRO(v));
}

std::string num(float v) { return std::to_string(core::roundHalfEven(v)); }

}  // namespace

// The newest picture of the player on the view, handed to the UI thread; a picture that
// was not shown yet is replaced by a newer one.
struct TMyMediaCenter::PictureSlot {
    // Guards every field below; put takes it on the caller's thread and apply on the UI thread.
    std::mutex mutex;
    // The view to paint into; null drops all pictures, which the destructor relies on.
    ui::Image* view = nullptr;
    // Which player's pictures are accepted: true for the training video.
    bool fromVideo = false;
    ui::BitmapPtr newest;
    // True while a UI task is pending, so a burst of pictures queues only one task.
    bool queued = false;

    // Takes the shared pointer so it can hand the UI task a weak reference.
    static void put(const std::shared_ptr<PictureSlot>& slot, bool video, const ui::BitmapPtr& picture) {
        {
            std::lock_guard lock(slot->mutex);
            // Pictures from the player that is not on the view are dropped.
            if (!slot->view || video != slot->fromVideo) return;
            slot->newest = picture;
            // A task that is already queued will show this newer picture in place of the older
            // one.
            if (slot->queued) return;
            slot->queued = true;
        }
        // The UI task holds only a weak reference and does nothing if the slot is gone by then;
        // queueing happens outside the lock.
        std::weak_ptr<PictureSlot> weak = slot;
        ui::App::instance().queue([weak] {
            if (auto s = weak.lock()) s->apply();
        });
    }

    void apply() {
        ui::BitmapPtr picture;
        ui::Image* target = nullptr;
        {
            std::lock_guard lock(mutex);
            // Taking the picture and clearing queued in one step lets the next put queue a new
            // task.
            picture = std::move(newest);
            newest.reset();
            queued = false;
            target = view;
        }
        // After the view was cleared, or when an earlier task already took the picture, nothing is
        // painted.
        if (!target || !picture) return;
        // Painting happens outside the lock, so pictures can keep arriving.
        target->bitmap = std::move(picture);
        target->repaint();
    }
};

// The training player gets the audio output and the course player none. Interpolation is off only
// for the exact setting "Standard-".
TMyMediaCenter::TMyMediaCenter(bool hwAccelerated, bool ffmpegAudio, const std::string& videoPlayer)
    : audio_(std::make_unique<AudioOut>()),
      video_(std::make_unique<AVPlayer>("Video", true, audio_.get())),
      image_(std::make_unique<AVPlayer>("Image", false, nullptr)),
      pictures_(std::make_shared<PictureSlot>()),
      hwAccelerated_(hwAccelerated) {
    useFFMPEGAudioPlayer = ffmpegAudio;
    interpolation = videoPlayer != "Standard-";
    // Prefixes for seek error messages, telling the two players apart.
    video_->setSeekErrorText("setVideoCurrentTime: ");
    image_->setSeekErrorText("setImageCurrentTime: ");
    std::weak_ptr<PictureSlot> weak = pictures_;
    // Both players get the same callbacks, tagged with which player sent them. The picture
    // callback holds only a weak slot; end and failure forward to this object's handlers when set.
    for (const bool video : {true, false}) {
        AVPlayer& p = video ? *video_ : *image_;
        p.onPicture = [weak, video](const ui::BitmapPtr& picture, double) {
            if (auto slot = weak.lock()) PictureSlot::put(slot, video, picture);
        };
        p.onEnd = [this, video] {
            if (onEnd) onEnd(video);
        };
        p.onFailure = [this, video](const std::string& reason) {
            if (onFailure) onFailure(video, reason);
        };
    }
    mlog::info("MediaCenter created");
}

// Clearing the view first makes queued and later pictures fall through; the players are then
// destroyed before the audio output that the training player was given.
TMyMediaCenter::~TMyMediaCenter() {
    {
        std::lock_guard lock(pictures_->mutex);
        pictures_->view = nullptr;
    }
    image_.reset();
    video_.reset();
    audio_.reset();
}

// Only logs the versions of the linked codec libraries.
void TMyMediaCenter::initCodecs() {
    mlog::info("Media codecs: libavformat " + versionText(avformat_version()) + ", libavcodec " +
               versionText(avcodec_version()) + ", libavfilter " + versionText(avfilter_version()) +
               ", libswscale " + versionText(swscale_version()));
}

// Takes effect through preparePlayer when the next file is opened.
void TMyMediaCenter::setVideoHWAccelerated(bool on) {
    hwAccelerated_ = on;
    mlog::info(std::string("Video hardware acceleration: ") + (on ? "on" : "off"));
}

// Applied to both players at once and stored for later opens.
void TMyMediaCenter::setClockOnTick(bool on) {
    clockOnTick_ = on;
    video_->setTickClock(on);
    image_->setTickClock(on);
}

// The slot is updated under its lock and the targets are recomputed for the new view; a null view
// stops pictures from being shown.
void TMyMediaCenter::setControls(ui::Image* view, ui::Image* muteIcon) {
    view_ = view;
    muteIcon_ = muteIcon;
    {
        std::lock_guard lock(pictures_->mutex);
        pictures_->view = view;
        pictures_->fromVideo = viewOnVideo_;
    }
    if (view_) view_->wrapMode = ui::WrapMode::Fit;
    updateTargets();
}

// Called before each open, so the player uses the settings current at that moment; music through
// the mixer is the opposite of the ffmpeg audio flag.
void TMyMediaCenter::preparePlayer(AVPlayer& player) {
    player.setOpenBlocking(openMovieBlock);
    player.setHardwareDecoding(hwAccelerated_);
    player.setMusicThroughMixer(!useFFMPEGAudioPlayer);
    player.setTickClock(clockOnTick_);
}

void TMyMediaCenter::checkAudio() {
    // videoPlayerInitialised_ is 0 when untried, 1 when open and 2 when failed; opening is tried
    // only once, and setAudioDevice can set the state later.
    if (videoPlayerInitialised_ != 0) return;
    videoPlayerInitialised_ = audio_->open() ? 1 : 2;
    if (videoPlayerInitialised_ == 2) mlog::error("Video player: no sound output, videos play silently");
    // The stored volume is pushed to the training player once the output is decided.
    applyVolume();
}

// ---- View

void TMyMediaCenter::updateTargets() {
    PictureTarget shown;
    if (view_) {
        // Target size in device pixels: view size times scale, rounded. Example: 640×360 at scale
        // 1.5 gives 960×540; a side of 0 or below means no picture.
        shown.width = std::max(0, static_cast<int>(std::lround(view_->width * viewScale_)));
        shown.height = std::max(0, static_cast<int>(std::lround(view_->height * viewScale_)));
        shown.none = shown.width <= 0 || shown.height <= 0;
    }
    // fast is set whenever interpolation is off.
    shown.fast = !interpolation;
    PictureTarget hidden;
    // With a view, the player not shown gets a target of none; without a view, both players get
    // the default target.
    hidden.none = view_ != nullptr;
    PictureTarget v = viewOnVideo_ ? shown : hidden;
    PictureTarget i = viewOnVideo_ ? hidden : shown;
    // Stretch is set per player, whichever one is shown.
    v.stretch = stretchVideo_;
    i.stretch = stretchImage_;
    video_->setPictureTarget(v);
    image_->setPictureTarget(i);
}

void TMyMediaCenter::showMediaControl() {
    if (!view_) return;
    view_->visible = true;
    view_->bringToFront();
    view_->repaint();
}

// Both parameters are ignored; the view is only hidden.
void TMyMediaCenter::hideMediaControl(std::int64_t, bool) {
    if (!view_) return;
    view_->visible = false;
    view_->repaint();
}

bool TMyMediaCenter::isMediaControlVisible() const { return view_ && view_->visible; }

void TMyMediaCenter::setMediaControlMediaVideo() {
    // The slot's filter switches at the same time, so pictures of the other player stop reaching
    // the view.
    viewOnVideo_ = true;
    {
        std::lock_guard lock(pictures_->mutex);
        pictures_->fromVideo = true;
    }
    updateTargets();
}

void TMyMediaCenter::setMediaControlMediaImage() {
    viewOnVideo_ = false;
    {
        std::lock_guard lock(pictures_->mutex);
        pictures_->fromVideo = false;
    }
    updateTargets();
}

void TMyMediaCenter::resize(float width, float height, float scale) {
    // A scale of 0 or below counts as 1, and negative sizes become 0.
    viewScale_ = scale > 0 ? scale : 1;
    if (view_) view_->setBounds(0, 0, std::max(0.0f, width), std::max(0.0f, height));
    updateTargets();
}

void TMyMediaCenter::windowsRepos(ui::Control* parent, float x, float y) {
    if (!view_ || !parent) return;
    // Reparents only when needed, then moves the view and keeps it on top.
    if (view_->parent() != parent) view_->setParent(parent);
    view_->setPosition(x, y);
    view_->bringToFront();
}

void TMyMediaCenter::stretchVideo(bool courseVideo) {
    (courseVideo ? stretchImage_ : stretchVideo_) = true;
    updateTargets();
}

void TMyMediaCenter::logSizeAndPos() {
    if (!view_) {
        mlog::info("MediaView: none");
        return;
    }
    mlog::info("MediaView " + num(view_->width) + "*" + num(view_->height) + " " + num(view_->x) + "x" +
               num(view_->y) + (view_->visible ? " visible" : " hidden") + (viewOnVideo_ ? " Video" : " Image"));
}

float TMyMediaCenter::getVideoScreenWidth(float width, float height) const {
    // The course player's size wins when it has one. The width keeps the video's aspect within the
    // area: a 1920×1080 video in 1000×400 gives 400·1920/1080 ≈ 711; unknown sizes or a height of
    // 0 or below return width.
    AVPlayer* player = image_->videoWidth() > 0 ? image_.get() : video_.get();
    const int vw = player->videoWidth();
    const int vh = player->videoHeight();
    if (vw <= 0 || vh <= 0 || height <= 0) return width;
    return std::min(width, height * static_cast<float>(vw) / static_cast<float>(vh));
}

void TMyMediaCenter::controlBeginUpdate() {
    if (view_) view_->beginUpdate();
    // Nesting count; an end without a matching begin is ignored.
    ++updating_;
}

void TMyMediaCenter::controlEndUpdate() {
    if (updating_ == 0) return;
    --updating_;
    if (view_) view_->endUpdate();
}

// ---- Sound

void TMyMediaCenter::applyVolume() { video_->setVolume(volume_); }

// Volume is clamped to 0..1 and applied only to the training player; the mute icon follows it.
void TMyMediaCenter::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    applyVolume();
    muteImage();
}

void TMyMediaCenter::muteImage() {
    // Only a volume of 0 shows the muted icon.
    if (muteIcon_) muteIcon_->setBitmapName(volume_ <= 0 ? "VolumeMuteD" : "VolumeMuteA");
}

void TMyMediaCenter::initAlarmSound(const std::string& file) {
    // The output is opened first, so an alarm works even before any video.
    checkAudio();
    audio_->loadAlarm(file);
}

void TMyMediaCenter::playAlarm() {
    checkAudio();
    audio_->playAlarm();
}

std::vector<std::string> TMyMediaCenter::getAudioDeviceNameList() { return audio_->getAudioDeviceNameList(); }

bool TMyMediaCenter::setAudioDevice(int index) {
    const bool ok = audio_->setAudioDevice(index);
    // An explicit device choice sets the state directly, so checkAudio will not open the output
    // again.
    videoPlayerInitialised_ = ok ? 1 : 2;
    return ok;
}

int TMyMediaCenter::audioDeviceIndex() const { return audio_->audioDeviceIndex(); }

int TMyMediaCenter::defaultAudioDeviceIndex() { return audio_->defaultAudioDeviceIndex(); }

bool TMyMediaCenter::setRecordingLevel(double level) {
    // Always reports success.
    audio_->setRecordingLevel(level);
    return true;
}

bool TMyMediaCenter::startPassThrough(const std::string& device) {
    checkAudio();
    return audio_->startPassThrough(device);
}

void TMyMediaCenter::stopPassThrough() { audio_->stopPassThrough(); }

// ---- Training video

bool TMyMediaCenter::setVideoFileWithStart(const std::string& file, double startSeconds) {
    // Sound is checked first, then the settings, stretch reset and targets are applied before the
    // file is opened; on failure nothing more happens.
    checkAudio();
    preparePlayer(*video_);
    stretchVideo_ = false;
    updateTargets();
    if (!video_->open(file)) return false;
    // The volume is reapplied to the newly opened file; a start of 0 or below plays from the
    // beginning.
    applyVolume();
    if (startSeconds > 0) video_->seek(startSeconds);
    return true;
}

void TMyMediaCenter::playVideo() { video_->play(); }
void TMyMediaCenter::pauseVideo() { video_->pause(); }

void TMyMediaCenter::clearVideoFile() {
    // Logs only when a file was open; close is called either way.
    if (video_->isOpen()) mlog::info("ClearVideoFile");
    video_->close();
}

bool TMyMediaCenter::isVideoPlaying() const { return video_->state() == PlayerState::PLAY; }
std::string TMyMediaCenter::getVideoFile() const { return video_->file(); }
std::int64_t TMyMediaCenter::getVideoCurrentTime() const { return video_->currentTime(); }
double TMyMediaCenter::getVideoDuration() const { return video_->duration(); }
std::string TMyMediaCenter::getVideoStateStrX() const { return playerStateText(video_->state()); }

// ---- Course video

bool TMyMediaCenter::setImageFile(const std::string& file) {
    // No audio check, because the course player has no sound output.
    preparePlayer(*image_);
    stretchImage_ = false;
    updateTargets();
    return image_->open(file);
}

void TMyMediaCenter::playImage() { image_->play(); }
void TMyMediaCenter::pauseImage() { image_->pause(); }

// The speed returns to normal even when no file was open; errors are logged and not passed on.
void TMyMediaCenter::clearImageFile() {
    try {
        if (image_->isOpen()) {
            mlog::info("ClearImageFile");
            image_->close();
        }
        resetSpeedForImage();
    } catch (const std::exception& e) {
        mlog::error(std::string("Can't clear image-file: ") + e.what());
    }
}

bool TMyMediaCenter::isImagePlaying() const { return image_->state() == PlayerState::PLAY; }
std::string TMyMediaCenter::getImageFile() const { return image_->file(); }
std::int64_t TMyMediaCenter::getImageCurrentTime() const { return image_->currentTime(); }
double TMyMediaCenter::getImageCurrentPos() const { return image_->position(); }
double TMyMediaCenter::getImageDuration() const { return image_->duration(); }
std::string TMyMediaCenter::getImageStateStrX() const { return playerStateText(image_->state()); }

void TMyMediaCenter::setImageCurrentTime(std::int64_t mediaTime) {
    // Media time is converted to seconds; a refused seek is logged as no course video being open.
    if (!image_->seek(mediaTimeToSeconds(mediaTime))) mlog::error("setImageCurrentTime: no course video is open");
}

// Performs the same seek as setImageCurrentTime.
void TMyMediaCenter::setImageCurrentTimeBefore(std::int64_t mediaTime) { setImageCurrentTime(mediaTime); }

// Speed is held in hundredths, so 100 is 1.0.
double TMyMediaCenter::getImageSpeed() const { return image_->speedHundredths() / 100.0; }

void TMyMediaCenter::changeSpeedForImage(double factor) {
    // Ignored until activateImageForSpeedChanges(true).
    if (!speedChangesActive_) return;
    const int wanted = speedHundredths(factor);
    // Speeds below 0.01 are skipped, and so are changes that speedChangeWanted rejects against the
    // current speed.
    if (wanted < 1 || !speedChangeWanted(image_->speedHundredths(), wanted)) return;
    image_->setSpeedHundredths(wanted);
    if (mlog::debugLevel > 0) mlog::debug("Image Speed: " + speedFilterText(wanted));
}

void TMyMediaCenter::resetSpeedForImage() {
    mlog::info("Reset Image Speed");
    image_->setSpeedHundredths(100);
}

void TMyMediaCenter::activateImageForSpeedChanges(bool on) {
    // Turning speed changes off first restores normal speed.
    if (!on) resetSpeedForImage();
    speedChangesActive_ = on;
}

std::string TMyMediaCenter::getImageSpeedFilter() const { return image_->speedFilter(); }

bool TMyMediaCenter::waitForDueFrames(int timeoutMs) {
    // One deadline is shared, so a player waits only for the time the earlier one left. Example:
    // with 100 ms, if the training player takes 70, the course player gets about 30, never less
    // than 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool all = true;
    for (AVPlayer* p : {video_.get(), image_.get()}) {
        if (!p->isOpen()) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The wait is called before && all, so every open player still waits after an earlier one
        // failed; the result is true only when every open player has its frame.
        all = p->waitForDueFrame(static_cast<int>(std::max<std::int64_t>(0, left.count()))) && all;
    }
    return all;
}

}  // namespace media
