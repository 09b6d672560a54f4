#pragma once
// A media centre that records what the window asks of it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "media/MediaCenter.h"

class FakeMediaCenter : public media::IMediaCenter {
public:
    // Commands in the order they arrived; tests clear it before the calls they check.
    std::vector<std::string> calls;
    ui::Image* view = nullptr;
    ui::Image* muteIcon = nullptr;
    // Overwritten by setVolume and returned by getVolume.
    double volume = 0.7;
    // Returned by getVideoScreenWidth whatever its arguments.
    float screenWidth = 640;
    // Returned by allowOpenGLAndSDL.
    bool allow = false;
    // Returned by getImageCurrentTime and divided by 1e7 for getImageCurrentPos.
    // setImageCurrentTime writes it; setImageCurrentTimeBefore does not.
    std::int64_t imageTime = 0;
    std::int64_t videoTime = 0;
    std::string imageFile;
    // Files that do not open.
    std::vector<std::string> unopenable;
    // startPassThrough and stopPassThrough log here as "start <device>" and "stop", keeping them
    // out of calls.
    std::vector<std::string> passThrough;
    // Returned by defaultAudioDeviceIndex; audioDeviceIndex always answers -1.
    int defaultDevice = -1;
    double imageSpeed = 1;

    void note(const std::string& call) { calls.push_back(call); }
    // Formats through std::to_string, which always writes six decimals, then drops trailing zeros
    // and a bare point: 0.85 gives "0.850000" then "0.85"; 640 gives "640." then "640"; true gives
    // "1"; -1 gives "-1". Integers and bools reach it converted to double.
    static std::string n(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    void initCodecs() override { note("initCodecs"); }
    bool allowOpenGLAndSDL() const override { return allow; }
    void setVideoHWAccelerated(bool on) override { note("setVideoHWAccelerated " + n(on)); }
    void setClockOnTick(bool on) override { note("setClockOnTick " + n(on)); }
    // Stores both images and logs which of them were non-null, e.g. "setControls view mute".
    void setControls(ui::Image* v, ui::Image* m) override {
        view = v;
        muteIcon = m;
        note(std::string("setControls") + (v ? " view" : "") + (m ? " mute" : ""));
    }
    void showMediaControl() override { note("showMediaControl"); }
    // hideMediaControl(-1, false) logs "hideMediaControl -1 0".
    void hideMediaControl(std::int64_t t, bool force) override { note("hideMediaControl " + n(t) + " " + n(force)); }
    bool isMediaControlVisible() const override { return false; }
    void setMediaControlMediaVideo() override { note("setMediaControlMediaVideo"); }
    void setMediaControlMediaImage() override { note("setMediaControlMediaImage"); }
    bool isMediaControlMediaVideo() const override { return false; }
    // Fixed answers: the media control always reports image media, never video.
    bool isMediaControlMediaImage() const override { return true; }
    void resize(float w, float h, float scale) override { note("resize " + n(w) + " " + n(h) + " " + n(scale)); }
    void windowsRepos(ui::Control*, float x, float y) override { note("windowsRepos " + n(x) + " " + n(y)); }
    void stretchVideo(bool course) override { note("stretchVideo " + n(course)); }
    void recreateView() override { note("recreateView"); }
    void logSizeAndPos() override { note("logSizeAndPos"); }
    float getVideoScreenWidth(float, float) const override { return screenWidth; }
    void controlBeginUpdate() override {}
    void controlEndUpdate() override {}
    double getVolume() const override { return volume; }
    void setVolume(double v) override {
        volume = v;
        note("setVolume " + n(v));
    }
    void muteImage() override { note("muteImage"); }
    void initAlarmSound(const std::string& file) override { note("initAlarmSound " + file); }
    void playAlarm() override { note("playAlarm"); }
    std::vector<std::string> getAudioDeviceNameList() override { return {"One"}; }
    // Logs the index and always reports success.
    bool setAudioDevice(int index) override {
        note("setAudioDevice " + n(index));
        return true;
    }
    int audioDeviceIndex() const override { return -1; }
    int defaultAudioDeviceIndex() override { return defaultDevice; }
    bool setRecordingLevel(double level) override {
        note("setRecordingLevel " + n(level));
        return true;
    }
    bool startPassThrough(const std::string& device) override {
        passThrough.push_back("start " + device);
        return true;
    }
    void stopPassThrough() override { passThrough.push_back("stop"); }
    int videoPlayerInitialised() const override { return 0; }
    bool setVideoFileWithStart(const std::string& f, double s) override {
        note("setVideoFileWithStart " + f + " " + n(s));
        // The call is logged whether or not the file is in unopenable.
        return std::find(unopenable.begin(), unopenable.end(), f) == unopenable.end();
    }
    void playVideo() override { note("playVideo"); }
    void pauseVideo() override { note("pauseVideo"); }
    void clearVideoFile() override { note("clearVideoFile"); }
    bool isVideoPlaying() const override { return false; }
    std::string getVideoFile() const override { return {}; }
    std::int64_t getVideoCurrentTime() const override { return videoTime; }
    double getVideoDuration() const override { return 0; }
    std::string getVideoStateStrX() const override { return "STOPPED"; }
    bool setImageFile(const std::string& f) override {
        note("setImageFile " + f);
        imageFile = f;
        return true;
    }
    void playImage() override { note("playImage"); }
    void pauseImage() override { note("pauseImage"); }
    void clearImageFile() override { note("clearImageFile"); }
    bool isImagePlaying() const override { return false; }
    std::string getImageFile() const override { return imageFile; }
    std::int64_t getImageCurrentTime() const override { return imageTime; }
    // With imageTime 12340000 this gives 1.234.
    double getImageCurrentPos() const override { return static_cast<double>(imageTime) / 1e7; }
    double getImageDuration() const override { return 0; }
    std::string getImageStateStrX() const override { return "STOPPED"; }
    void setImageCurrentTime(std::int64_t t) override {
        imageTime = t;
        note("setImageCurrentTime " + n(t));
    }
    void setImageCurrentTimeBefore(std::int64_t t) override { note("setImageCurrentTimeBefore " + n(t)); }
    double getImageSpeed() const override { return imageSpeed; }
    void changeSpeedForImage(double f) override {
        imageSpeed = f;
        note("changeSpeedForImage " + n(f));
    }
    // Resets the stored speed to 1, the same value it starts with.
    void resetSpeedForImage() override {
        imageSpeed = 1;
        note("resetSpeedForImage");
    }
    void activateImageForSpeedChanges(bool on) override { note("activateImageForSpeedChanges " + n(on)); }
    std::string getImageSpeedFilter() const override { return {}; }
    // Reports at once that frames are due, without logging.
    bool waitForDueFrames(int) override { return true; }
};
