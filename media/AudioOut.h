#pragma once
// The sound output of the media centre: one SDL2_mixer device at 44,100 Hz, 16-bit stereo.
// Each player's sound plays on a mixer channel of its own (a silent looping chunk whose
// effect hands over the player's samples), so the mixer applies the channel's volume;
// sound files may instead play through the mixer's music player. The alarm and the
// microphone pass-through have channels of their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

// A source of samples, pulled on the mixer's thread.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Fills `frames` frames of interleaved 16-bit stereo at 44,100 Hz; silence where it has
    // nothing.
    virtual void fillPcm(std::int16_t* samples, int frames) = 0;
};

class AudioOut {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the output device of that name ("" the system's default). False, logged, when
    // no device opens. Sources stay attached across close and open.
    bool open(const std::string& device = {});
    void close();
    bool isOpen();

    // The output devices' names.
    std::vector<std::string> getAudioDeviceNameList();
    // Moves the output to the device of that index of the list; the players' sound and the
    // music go on from where they were. False (logged) when it does not open.
    bool setAudioDevice(int index);
    // The index chosen last; -1 while none was chosen.
    int audioDeviceIndex();
    // The system's default output device as an index of the list; -1 when the sound system
    // names none or its name is not listed.
    int defaultAudioDeviceIndex();

    // A channel for the source; the source's fillPcm runs on the mixer's thread until it is
    // detached. -1 when no channel is free.
    int attach(PcmSource* source);
    // After this returns, fillPcm of that channel's source is not running and not called again.
    void detach(int channel);
    // 0 to 1.
    void setChannelVolume(int channel, double volume);

    // ---- Music player (sound files through the mixer): one file at a time
    // Loads the file (not playing yet); false, logged, when the mixer cannot read it.
    bool loadMusic(const std::string& file);
    void unloadMusic();
    // Plays the loaded file from that second.
    bool playMusic(double startSeconds);
    void pauseMusic();
    void resumeMusic();
    // The loaded file was started and has played to its end (or was halted).
    bool musicFinished();
    // Seconds; -1 without music.
    double musicPosition();
    double musicDuration();
    bool seekMusic(double seconds);
    void setMusicVolume(double volume);

    // ---- Alarm: a short sound played again from its start at every call
    bool loadAlarm(const std::string& file);
    void playAlarm();

    // ---- Microphone pass-through: a recording device (44,100 Hz, two channels) to the output
    std::vector<std::string> getCaptureDeviceNameList();
    bool startPassThrough(const std::string& device = {});
    void stopPassThrough();
    bool isPassThroughOn();
    // Level of the recorded sound, 0 to 1 (1 as recorded); kept for later pass-throughs.
    void setRecordingLevel(double level);
    double recordingLevel();

    // Sees the mixed output after every channel and the music (tests, level meters); called
    // on the mixer's thread.
    using Tap = std::function<void(const std::int16_t* samples, int frames)>;
    void setPostMixTap(Tap tap);

private:
    struct Slot;
    struct Capture;
    static void channelEffect(int channel, void* stream, int len, void* udata);
    static void postMix(void* udata, std::uint8_t* stream, int len);
    static void captureCallback(void* udata, std::uint8_t* stream, int len);
    bool openMixer(const std::string& device);
    void closeMixer();
    void startChannel(int channel);
    Slot* slot(int channel);

    // Guards the mixer's state against the players' threads (never held by the mixer's
    // thread).
    std::recursive_mutex mutex_;
    bool open_ = false;
    bool sdlInit_ = false;
    std::string deviceName_;
    int deviceIndex_ = -1;
    std::vector<std::uint8_t> silence_;
    void* silentChunk_ = nullptr;
    std::vector<std::unique_ptr<Slot>> slots_;
    // Loads the music file, a WAV file from `seconds` on (0: all of it).
    bool loadMusicFrom(const std::string& file, double seconds);
    void* music_ = nullptr;
    std::string musicFile_;
    bool musicStarted_ = false;
    bool musicIsWav_ = false;
    // Where the loaded WAV view starts, seconds.
    double musicOffset_ = 0;
    double musicDuration_ = -1;
    double musicVolume_ = 1.0;
    void* alarm_ = nullptr;
    std::string alarmFile_;
    bool alarmMissingLogged_ = false;
    std::uint32_t captureDevice_ = 0;
    std::unique_ptr<Capture> capture_;
    int captureChannel_ = -1;
    double recordingLevel_ = 1.0;
    std::mutex tapMutex_;
    Tap tap_;
};

}  // namespace media
