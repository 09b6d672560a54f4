// The media centre's sound on SDL's silent drivers, heard through a tap after the mixer:
// volume and mute, the device switch, the alarm, the microphone pass-through, the sound
// queue on a jumping clock and many open and close cycles.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "media/AVPlayer.h"
#include "media/AudioOut.h"
#include "media/MediaCenter.h"
#include "media/MediaTime.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

using mediatest::mediaFile;

// Built from the test data directory by climbing two levels to the resources folder. Only the
// alarm-restart test uses it.
const std::string kAlarm = std::string(PEDALZON_TEST_DATA) + "/../../resources/media/alarm.wav";

// What the mixer put out, frame by frame (left channel).
class Tap {
public:
    // The callback runs on the mixer's thread while the test thread reads the recording, so on_
    // and samples_ are only touched under mutex_. Frames that arrive while on_ is false are
    // dropped.
    explicit Tap(media::AudioOut& out) : out_(out) {
        out_.setPostMixTap([this](const std::int16_t* s, int frames) {
            std::lock_guard lock(mutex_);
            if (!on_) return;
            // Samples come interleaved as stereo pairs, so frame i's left sample is s[2 * i]. The
            // right channel is never looked at.
            for (int i = 0; i < frames; ++i) samples_.push_back(s[2 * i]);
        });
    }
    // The installed lambda captures this, so the tap is removed before the Tap dies. A Tap must
    // therefore be destroyed before the AudioOut it was given.
    ~Tap() { out_.setPostMixTap(nullptr); }

    // Records `frames` frames after skipping `skip` frames; empty when the mixer stalls.
    std::vector<std::int16_t> record(std::size_t frames, std::size_t skip = 0) {
        start();
        return collect(frames, skip);
    }
    // Clears what an earlier recording left behind before arming. Tests that must start listening
    // before an action (the alarm restart) call start() and collect() separately instead of
    // record().
    void start() {
        std::lock_guard lock(mutex_);
        samples_.clear();
        on_ = true;
    }
    // What was recorded since start(), once there is that much.
    std::vector<std::int16_t> collect(std::size_t frames, std::size_t skip = 0) {
        // Polls every 5 ms for up to 10 s. For example, record(8192, 2048) waits until 10240
        // frames exist and returns frames 2048 to 10239, so audio mixed before a change has
        // drained out of the buffers.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                if (samples_.size() >= frames + skip) {
                    // Switching off here means frames arriving after the window no longer grow
                    // samples_ until the next start().
                    on_ = false;
                    return std::vector<std::int16_t>(samples_.begin() + static_cast<std::ptrdiff_t>(skip),
                                                     samples_.begin() + static_cast<std::ptrdiff_t>(skip + frames));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // On timeout the result is empty. rms() and peak() both give 0 for it.
        return {};
    }

private:
    media::AudioOut& out_;
    std::mutex mutex_;
    bool on_ = false;
    std::vector<std::int16_t> samples_;
};

// Root mean square of the samples. An empty vector gives 0 instead of dividing by zero.
double rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

int peak(const std::vector<std::int16_t>& s) {
    int p = 0;
    // Widening to int before std::abs lets -32768 count as 32768.
    for (std::int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

// Counts samples above magnitude 64. Dividing the count by 44100 turns it into seconds of audible
// sound.
std::size_t loud(const std::vector<std::int16_t>& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](std::int16_t v) { return std::abs(v) > 64; }));
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class AudioTest : public ::testing::Test {
protected:
    // Each test starts from a fresh App with this thread as its UI thread.
    void SetUp() override {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
    }
    void TearDown() override {
        // The centre goes before the App is reset, so it is torn down while the App it was built
        // with still exists.
        center.reset();
        ui::App::instance().reset();
    }
    media::TMyMediaCenter& make() {
        // Replacing center destroys the previous centre first. In the route loops, the Tap from
        // the previous iteration is already gone by then.
        center = std::make_unique<media::TMyMediaCenter>(false, true, "Standard+");
        return *center;
    }
    // Waits (real time) until the training video's position passed `seconds`.
    bool waitForVideoAt(double seconds) {
        // 1000 tries of 5 ms give the player at least 5 s of real time.
        for (int i = 0; i < 1000; ++i) {
            if (center->getVideoCurrentTime() >= media::toMediaTime(seconds)) return true;
            sleepMs(5);
        }
        return false;
    }

    // As a member, the variable is set when the fixture is constructed, before SetUp and before
    // any make(). Every centre in these tests is therefore built with the dummy driver unless a
    // test sets another.
    testsupport::EnvVar driver{"SDL_AUDIODRIVER", std::string("dummy")};
    std::unique_ptr<media::TMyMediaCenter> center;
};

struct Route {
    const char* name;
    bool ffmpeg;
};
// The loops run each test once through the decoder route (useFFMPEGAudioPlayer true) and once
// through the mixer's music route.
const Route kRoutes[] = {{"decoder", true}, {"mixer music", false}};

TEST_F(AudioTest, VolumeScalesTheSoundAndMuteSilencesIt) {
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        media::TMyMediaCenter& c = make();
        c.useFFMPEGAudioPlayer = route.ffmpeg;
        Tap tap(c.audioOut());
        ASSERT_TRUE(c.setVideoFileWithStart(mediaFile("tone.wav"), 0));
        EXPECT_EQ(c.videoPlayerInitialised(), 1);
        EXPECT_NEAR(c.getVideoDuration(), 3.0, 0.01);
        c.playVideo();
        ASSERT_TRUE(waitForVideoAt(0.1));
        // The half recording skips 4096 frames rather than 2048, so the 0.5 volume is fully in
        // effect. rms(half)/rms(full) must then be 0.5 within 0.01.
        const auto full = tap.record(8192, 2048);
        c.setVolume(0.5);
        const auto half = tap.record(8192, 4096);
        c.setVolume(0);
        // Volume 0 must give exact digital silence: a peak of 0, not just a small one.
        const auto mute = tap.record(4096, 4096);
        ASSERT_FALSE(full.empty());
        // A loud reference rules out comparing two near-silent recordings, where the ratio would
        // mean nothing.
        ASSERT_GT(rms(full), 1000);
        EXPECT_NEAR(rms(half) / rms(full), 0.5, 0.01);
        EXPECT_EQ(peak(mute), 0);
        EXPECT_DOUBLE_EQ(c.getVolume(), 0);
        EXPECT_EQ(c.getVideoStateStrX(), "PLAY");
    }
}

TEST_F(AudioTest, AnotherDeviceKeepsThePosition) {
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        media::TMyMediaCenter& c = make();
        c.useFFMPEGAudioPlayer = route.ffmpeg;
        const std::vector<std::string> names = c.getAudioDeviceNameList();
        ASSERT_FALSE(names.empty());
        // -1 means no device has been chosen yet.
        EXPECT_EQ(c.audioDeviceIndex(), -1);
        ASSERT_TRUE(c.setVideoFileWithStart(mediaFile("tone.wav"), 0));
        c.playVideo();
        ASSERT_TRUE(waitForVideoAt(0.4));
        const std::int64_t before = c.getVideoCurrentTime();
        ASSERT_TRUE(c.setAudioDevice(0));
        EXPECT_EQ(c.audioDeviceIndex(), 0);
        const std::int64_t after = c.getVideoCurrentTime();
        // Switching may move the position back by at most 0.03 s and forward by less than 0.2 s.
        EXPECT_GE(after, before - media::toMediaTime(0.03));
        EXPECT_LT(after, before + media::toMediaTime(0.2));
        // It plays on from there.
        ASSERT_TRUE(waitForVideoAt(media::mediaTimeToSeconds(after) + 0.2));
        EXPECT_EQ(c.getVideoStateStrX(), "PLAY");
        Tap tap(c.audioOut());
        EXPECT_GT(rms(tap.record(4096, 1024)), 1000);
        // An index equal to the list size is one past the last device and must be refused.
        EXPECT_FALSE(c.setAudioDevice(static_cast<int>(names.size())));
    }
}

TEST_F(AudioTest, TheAlarmStartsAgainAtASecondCall) {
    media::TMyMediaCenter& c = make();
    c.initAlarmSound(kAlarm);
    Tap tap(c.audioOut());
    // One alarm alone: 0.4 s.
    c.playAlarm();
    // 44100 frames is one second at 44.1 kHz. A single alarm is audible for about 0.4 s of it.
    const auto once = tap.record(44100);
    const std::size_t onceLoud = loud(once);
    EXPECT_NEAR(static_cast<double>(onceLoud) / 44100, 0.4, 0.03);
    // A second call 0.2 s into the first starts it again on the same channel: 0.6 s, no louder.
    tap.start();
    c.playAlarm();
    sleepMs(200);
    c.playAlarm();
    const auto twice = tap.collect(44100);
    // A restart at 0.2 s keeps sound going for about 0.2 + 0.4 = 0.6 s. Staying within 5 % of one
    // alarm's peak shows the two were not mixed on top of each other.
    EXPECT_GT(static_cast<double>(loud(twice)) / 44100, 0.5);
    EXPECT_LE(peak(twice), peak(once) * 105 / 100);
}

TEST_F(AudioTest, AMissingAlarmIsLoggedOnce) {
    media::TMyMediaCenter& c = make();
    // The capture starts before initAlarmSound, so any line written while loading counts too.
    testsupport::LogCapture log;
    c.initAlarmSound("/no/alarm.wav");
    c.playAlarm();
    c.playAlarm();
    const std::vector<std::string> lines = log.lines();
    // Over the load and both plays, exactly one line may name the missing file.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("/no/alarm.wav") != std::string::npos; }),
              1);
}

TEST_F(AudioTest, PassThroughPlaysTheRecordingDevice) {
    testsupport::TempDir dir("pdz-audio");
    // One second of a 500 Hz tone as the recording device's input.
    std::string input;
    // Writes 16-bit little-endian samples with amplitude 8000, the same value on both channels.
    // 44100 frames make one second of stereo input.
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 500 * i / 44100.0));
        for (int ch = 0; ch < 2; ++ch) {
            input.push_back(static_cast<char>(v & 0xFF));
            input.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    const std::string in = dir.write("in.raw", input);
    // These overrides are constructed before make(), so the centre built there uses the disk
    // driver. That driver reads SDL_DISKAUDIOFILEIN as the recording device and writes its output
    // to SDL_DISKAUDIOFILE.
    testsupport::EnvVar disk("SDL_AUDIODRIVER", std::string("disk"));
    testsupport::EnvVar source("SDL_DISKAUDIOFILEIN", in);
    testsupport::EnvVar sink("SDL_DISKAUDIOFILE", dir.file("out.raw"));
    media::TMyMediaCenter& c = make();
    Tap tap(c.audioOut());
    ASSERT_TRUE(c.startPassThrough(""));
    EXPECT_TRUE(c.audioOut().isPassThroughOn());
    const auto full = tap.record(8192, 2048);
    // A peak above 4000 means at least half the input amplitude of 8000 reaches the mixer.
    EXPECT_GT(peak(full), 4000);
    // The recording level scales what passes through, now and at the next start.
    ASSERT_TRUE(c.setRecordingLevel(0.25));
    EXPECT_NEAR(rms(tap.record(8192, 2048)) / rms(full), 0.25, 0.02);
    c.stopPassThrough();
    ASSERT_TRUE(c.startPassThrough(""));
    // After stop and start, the 0.25 level still applies without being set again.
    EXPECT_NEAR(rms(tap.record(8192, 2048)) / rms(full), 0.25, 0.02);
    c.stopPassThrough();
    EXPECT_FALSE(c.audioOut().isPassThroughOn());
    EXPECT_EQ(peak(tap.record(4096, 2048)), 0);
}

TEST_F(AudioTest, AClockJumpKeepsTheSoundQueueBounded) {
    core::FakeClock clock;
    media::TMyMediaCenter& c = make();
    c.setClockOnTick(true);
    ASSERT_TRUE(c.setVideoFileWithStart(mediaFile("long.mp4"), 0));
    c.playVideo();
    clock.advanceMs(200);
    ASSERT_TRUE(c.waitForDueFrames(20000));
    // A single 10 s jump. The loop then samples the player's statistics in 10 ms waits, at most
    // 400 times, while frames are still due, and keeps the largest sound and frame queues seen.
    clock.advanceMs(10000);
    double mostSound = 0;
    std::size_t mostFrames = 0;
    for (int i = 0; i < 400 && !c.videoPlayer().waitForDueFrame(10); ++i) {
        const media::PlayerStats s = c.videoPlayer().stats();
        mostSound = std::max(mostSound, s.queuedSoundSeconds);
        mostFrames = std::max(mostFrames, s.queuedFrames);
    }
    ASSERT_TRUE(c.waitForDueFrames(20000));
    EXPECT_LE(mostSound, 0.55);
    EXPECT_LE(mostFrames, 8u);
    // The clock moved 200 + 10000 ms, and 10.2 s is 102000000 media-time units here (1e7 per
    // second).
    EXPECT_EQ(c.getVideoCurrentTime(), 102000000);
    EXPECT_NEAR(c.videoPlayer().stats().shownTime, 10.2, 1e-6);
    c.clearVideoFile();
}

TEST_F(AudioTest, HundredOpenAndCloseCyclesWithSpeedChanges) {
    media::TMyMediaCenter& c = make();
    for (int i = 0; i < 100; ++i) {
        // Every third cycle opens counter.mp4 as the course video. Odd cycles start the training
        // video at 0.5 s and close both files. Speeds cycle through 0.5, 0.8, 1.1, 1.4 and 1.7,
        // and every fourth cycle seeks. Even cycles leave the files open, so the next open
        // replaces them.
        ASSERT_TRUE(c.setImageFile(mediaFile(i % 3 == 0 ? "counter.mp4" : "redblue.mp4")));
        ASSERT_TRUE(c.setVideoFileWithStart(mediaFile("redblue.mp4"), i % 2 ? 0.5 : 0));
        c.playImage();
        c.playVideo();
        c.changeSpeedForImage(0.5 + (i % 5) * 0.3);
        if (i % 4 == 0) c.setImageCurrentTime(media::toMediaTime(0.04 * (i % 25)));
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (i % 2) {
            c.clearImageFile();
            c.clearVideoFile();
        }
    }
    c.clearImageFile();
    c.clearVideoFile();
    EXPECT_EQ(c.getImageStateStrX(), "STOPPED");
    EXPECT_EQ(c.getVideoStateStrX(), "STOPPED");
    EXPECT_EQ(c.getImageFile(), "");
    EXPECT_DOUBLE_EQ(c.getImageSpeed(), 1.0);
    // Runs the UI work the cycles queued while the centre still exists.
    ui::App::instance().runPending();
}

}  // namespace
