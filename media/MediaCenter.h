#pragma once
// The media centre: the training video player "Video" (playlist 1, with sound), the course
// video player "Image" (playlist 2, silent), the sound output and the video view. The main
// window holds it behind media::IMediaCenter; TMyMediaCenter is the real one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Control;
class Image;
}  // namespace ui

namespace media {

class AVPlayer;
class AudioOut;

class IMediaCenter {
public:
    virtual ~IMediaCenter() = default;

    // ---- Set-up
    virtual void initCodecs() = 0;
    virtual bool allowOpenGLAndSDL() const = 0;
    virtual void setVideoHWAccelerated(bool on) = 0;
    // Both players clock on core::Clock (tests, scenarios), also with sound.
    virtual void setClockOnTick(bool on) = 0;
    // The view that shows the pictures and the mute button's image.
    virtual void setControls(ui::Image* view, ui::Image* muteIcon) = 0;

    // ---- View
    virtual void showMediaControl() = 0;
    virtual void hideMediaControl(std::int64_t mediaTime, bool forceStart) = 0;
    virtual bool isMediaControlVisible() const = 0;
    virtual void setMediaControlMediaVideo() = 0;
    virtual void setMediaControlMediaImage() = 0;
    virtual bool isMediaControlMediaVideo() const = 0;
    virtual bool isMediaControlMediaImage() const = 0;
    // Sizes the view to its parent (logical units; scale: pixels per unit).
    virtual void resize(float width, float height, float scale) = 0;
    virtual void windowsRepos(ui::Control* parent, float x, float y) = 0;
    // Stretches the course video's (true) or the training video's pictures over the view.
    virtual void stretchVideo(bool courseVideo) = 0;
    virtual void recreateView() = 0;
    virtual void logSizeAndPos() = 0;
    virtual float getVideoScreenWidth(float width, float height) const = 0;
    virtual void controlBeginUpdate() = 0;
    virtual void controlEndUpdate() = 0;

    // ---- Sound
    virtual double getVolume() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void muteImage() = 0;
    virtual void initAlarmSound(const std::string& file) = 0;
    virtual void playAlarm() = 0;
    virtual std::vector<std::string> getAudioDeviceNameList() = 0;
    virtual bool setAudioDevice(int index) = 0;
    virtual int audioDeviceIndex() const = 0;
    // The system's default output device in the list; -1 when unknown.
    virtual int defaultAudioDeviceIndex() = 0;
    // Level of the microphone pass-through, 0 to 1; false when it cannot be set.
    virtual bool setRecordingLevel(double level) = 0;
    virtual bool startPassThrough(const std::string& device) = 0;
    virtual void stopPassThrough() = 0;
    // 0 not checked, 1 the sound output opened, 2 it did not.
    virtual int videoPlayerInitialised() const = 0;

    // ---- Training video ("Video")
    virtual bool setVideoFileWithStart(const std::string& file, double startSeconds) = 0;
    virtual void playVideo() = 0;
    virtual void pauseVideo() = 0;
    virtual void clearVideoFile() = 0;
    virtual bool isVideoPlaying() const = 0;
    virtual std::string getVideoFile() const = 0;
    virtual std::int64_t getVideoCurrentTime() const = 0;
    virtual double getVideoDuration() const = 0;
    virtual std::string getVideoStateStrX() const = 0;

    // ---- Course video ("Image")
    virtual bool setImageFile(const std::string& file) = 0;
    virtual void playImage() = 0;
    virtual void pauseImage() = 0;
    virtual void clearImageFile() = 0;
    virtual bool isImagePlaying() const = 0;
    virtual std::string getImageFile() const = 0;
    virtual std::int64_t getImageCurrentTime() const = 0;
    virtual double getImageCurrentPos() const = 0;
    virtual double getImageDuration() const = 0;
    virtual std::string getImageStateStrX() const = 0;
    virtual void setImageCurrentTime(std::int64_t mediaTime) = 0;
    // Seeks before playing: the position the next play starts from.
    virtual void setImageCurrentTimeBefore(std::int64_t mediaTime) = 0;
    virtual double getImageSpeed() const = 0;
    virtual void changeSpeedForImage(double factor) = 0;
    virtual void resetSpeedForImage() = 0;
    virtual void activateImageForSpeedChanges(bool on) = 0;
    // The speed filter the course video uses ("" without one).
    virtual std::string getImageSpeedFilter() const = 0;

    // Waits (real time) until each playing player shows its due picture; true when all do.
    virtual bool waitForDueFrames(int timeoutMs) = 0;

    // End of file and failures of the players, on the UI thread; video: the training video.
    std::function<void(bool video)> onEnd;
    std::function<void(bool video, const std::string& reason)> onFailure;

    bool openMovieBlock = true;
    bool openMovieBlockOSDefault = true;
    bool useFFMPEGAudioPlayer = false;
    // Bicubic scaling ("Standard+"); fast bilinear for "Standard-".
    bool interpolation = true;
};

class TMyMediaCenter : public IMediaCenter {
public:
    // videoPlayer: "Standard+", "Standard-", "OpenGL" or "SDL" (the last two play as the first).
    TMyMediaCenter(bool hwAccelerated, bool ffmpegAudio, const std::string& videoPlayer);
    ~TMyMediaCenter() override;

    void initCodecs() override;
    bool allowOpenGLAndSDL() const override { return false; }
    void setVideoHWAccelerated(bool on) override;
    void setClockOnTick(bool on) override;
    void setControls(ui::Image* view, ui::Image* muteIcon) override;

    void showMediaControl() override;
    void hideMediaControl(std::int64_t mediaTime, bool forceStart) override;
    bool isMediaControlVisible() const override;
    void setMediaControlMediaVideo() override;
    void setMediaControlMediaImage() override;
    bool isMediaControlMediaVideo() const override { return viewOnVideo_; }
    bool isMediaControlMediaImage() const override { return !viewOnVideo_; }
    void resize(float width, float height, float scale) override;
    void windowsRepos(ui::Control* parent, float x, float y) override;
    void stretchVideo(bool courseVideo) override;
    void recreateView() override {}
    void logSizeAndPos() override;
    float getVideoScreenWidth(float width, float height) const override;
    void controlBeginUpdate() override;
    void controlEndUpdate() override;

    double getVolume() const override { return volume_; }
    void setVolume(double volume) override;
    void muteImage() override;
    void initAlarmSound(const std::string& file) override;
    void playAlarm() override;
    std::vector<std::string> getAudioDeviceNameList() override;
    bool setAudioDevice(int index) override;
    int audioDeviceIndex() const override;
    int defaultAudioDeviceIndex() override;
    bool setRecordingLevel(double level) override;
    bool startPassThrough(const std::string& device) override;
    void stopPassThrough() override;
    int videoPlayerInitialised() const override { return videoPlayerInitialised_; }

    bool setVideoFileWithStart(const std::string& file, double startSeconds) override;
    void playVideo() override;
    void pauseVideo() override;
    void clearVideoFile() override;
    bool isVideoPlaying() const override;
    std::string getVideoFile() const override;
    std::int64_t getVideoCurrentTime() const override;
    double getVideoDuration() const override;
    std::string getVideoStateStrX() const override;

    bool setImageFile(const std::string& file) override;
    void playImage() override;
    void pauseImage() override;
    void clearImageFile() override;
    bool isImagePlaying() const override;
    std::string getImageFile() const override;
    std::int64_t getImageCurrentTime() const override;
    double getImageCurrentPos() const override;
    double getImageDuration() const override;
    std::string getImageStateStrX() const override;
    void setImageCurrentTime(std::int64_t mediaTime) override;
    void setImageCurrentTimeBefore(std::int64_t mediaTime) override;
    double getImageSpeed() const override;
    void changeSpeedForImage(double factor) override;
    void resetSpeedForImage() override;
    void activateImageForSpeedChanges(bool on) override;
    std::string getImageSpeedFilter() const override;

    bool waitForDueFrames(int timeoutMs) override;

    // The players and the sound output (tests, tools).
    AVPlayer& videoPlayer() { return *video_; }
    AVPlayer& imagePlayer() { return *image_; }
    AudioOut& audioOut() { return *audio_; }

private:
    struct PictureSlot;
    // Opens the sound output once; 1 or 2 afterwards.
    void checkAudio();
    void preparePlayer(AVPlayer& player);
    void updateTargets();
    void applyVolume();

    std::unique_ptr<AudioOut> audio_;
    std::unique_ptr<AVPlayer> video_;
    std::unique_ptr<AVPlayer> image_;
    std::shared_ptr<PictureSlot> pictures_;
    ui::Image* view_ = nullptr;
    ui::Image* muteIcon_ = nullptr;
    bool viewOnVideo_ = false;
    bool stretchVideo_ = false;
    bool stretchImage_ = false;
    float viewScale_ = 1;
    int updating_ = 0;
    bool hwAccelerated_ = false;
    bool clockOnTick_ = false;
    bool speedChangesActive_ = true;
    double volume_ = 1.0;
    int videoPlayerInitialised_ = 0;
    int videoChannel_ = -1;
};

}  // namespace media
