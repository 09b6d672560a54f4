#include "media/AudioOut.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "core/MyLog.h"
#include "core/Numbers.h"

namespace media {

namespace {

constexpr int kMixerChannels = 16;
constexpr int kAlarmChannel = 0;
constexpr int kChunkFrames = 1024;
constexpr int kFrameBytes = AudioOut::kChannels * 2;
// The pass-through keeps at most this many frames waiting (a quarter second).
constexpr std::size_t kCaptureMaxFrames = AudioOut::kRate / 4;

int mixVolume(double volume) { return core::roundHalfEvenIntOr(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME, 0); }

std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

}  // namespace

struct AudioOut::Slot {
    // Read on the mixer's thread; set before the channel's effect is registered and cleared
    // after it is removed.
    std::atomic<PcmSource*> source{nullptr};
    double volume = 1.0;
};

// Samples of the recording device waiting for the output.
struct AudioOut::Capture : PcmSource {
    std::mutex mutex;
    std::deque<std::int16_t> samples;

    void push(const std::int16_t* data, int frames) {
        std::lock_guard lock(mutex);
        samples.insert(samples.end(), data, data + frames * kChannels);
        const std::size_t max = kCaptureMaxFrames * kChannels;
        if (samples.size() > max) samples.erase(samples.begin(), samples.begin() + (samples.size() - max));
    }
    void fillPcm(std::int16_t* out, int frames) override {
        std::lock_guard lock(mutex);
        const std::size_t wanted = static_cast<std::size_t>(frames) * kChannels;
        const std::size_t n = std::min(wanted, samples.size());
        std::copy(samples.begin(), samples.begin() + n, out);
        samples.erase(samples.begin(), samples.begin() + n);
        std::fill(out + n, out + wanted, 0);
    }
};

AudioOut::AudioOut() : silence_(kChunkFrames * kFrameBytes, 0) {
    for (int i = 0; i < kMixerChannels; ++i) slots_.push_back(std::make_unique<Slot>());
}

AudioOut::~AudioOut() {
    close();
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOut::Slot* AudioOut::slot(int channel) {
    if (channel < 0 || channel >= kMixerChannels) return nullptr;
    return slots_[static_cast<std::size_t>(channel)].get();
}

bool AudioOut::open(const std::string& device) {
    std::lock_guard lock(mutex_);
    if (open_) return true;
    return openMixer(device);
}

bool AudioOut::openMixer(const std::string& device) {
    if (!sdlInit_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            mlog::error("Audio output not available: " + sdlError());
            return false;
        }
        sdlInit_ = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kChunkFrames, device.empty() ? nullptr : device.c_str(),
                            0) != 0) {
        mlog::error("Can´t open audio device " + (device.empty() ? std::string("(default)") : device) + ": " +
                    sdlError());
        return false;
    }
    open_ = true;
    deviceName_ = device;
    Mix_AllocateChannels(kMixerChannels);
    silentChunk_ = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
    Mix_SetPostMix(&AudioOut::postMix, this);
    for (int ch = 0; ch < kMixerChannels; ++ch) {
        if (slots_[static_cast<std::size_t>(ch)]->source) startChannel(ch);
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    mlog::info("Audio output opened: " + (device.empty() ? std::string("(default)") : device));
    return true;
}

void AudioOut::startChannel(int channel) {
    Slot* s = slot(channel);
    if (!open_ || !s || !s->source || !silentChunk_) return;
    Mix_Volume(channel, mixVolume(s->volume));
    Mix_RegisterEffect(channel, &AudioOut::channelEffect, nullptr, s);
    Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(silentChunk_), -1);
}

void AudioOut::close() {
    std::lock_guard lock(mutex_);
    stopPassThrough();
    closeMixer();
    if (alarm_) {
        Mix_FreeChunk(static_cast<Mix_Chunk*>(alarm_));
        alarm_ = nullptr;
    }
}

void AudioOut::closeMixer() {
    if (!open_) return;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (int ch = 0; ch < kMixerChannels; ++ch) Mix_UnregisterAllEffects(ch);
    unloadMusic();
    if (silentChunk_) {
        Mix_FreeChunk(static_cast<Mix_Chunk*>(silentChunk_));
        silentChunk_ = nullptr;
    }
    Mix_CloseAudio();
    open_ = false;
}

std::vector<std::string> AudioOut::getAudioDeviceNameList() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (!sdlInit_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
        sdlInit_ = true;
    }
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool AudioOut::setAudioDevice(int index) {
    std::lock_guard lock(mutex_);
    const std::vector<std::string> names = getAudioDeviceNameList();
    if (index < 0 || index >= static_cast<int>(names.size())) {
        mlog::error("No audio device " + std::to_string(index));
        return false;
    }
    // The music goes on from its position on the new device.
    const std::string music = music_ ? musicFile_ : std::string();
    const bool musicStarted = music_ && musicStarted_ && Mix_PlayingMusic();
    const bool musicPaused = musicStarted && Mix_PausedMusic();
    const double position = music_ ? std::max(0.0, Mix_GetMusicPosition(static_cast<Mix_Music*>(music_))) : 0;
    const bool passThrough = captureDevice_ != 0;
    const bool alarmLoaded = alarm_ != nullptr;
    close();
    deviceIndex_ = index;
    if (!openMixer(names[static_cast<std::size_t>(index)])) return false;
    mlog::info("Audio device: " + names[static_cast<std::size_t>(index)]);
    if (alarmLoaded) loadAlarm(alarmFile_);
    if (passThrough) startPassThrough();
    if (!music.empty() && loadMusic(music) && musicStarted && playMusic(position) && musicPaused) pauseMusic();
    return true;
}

int AudioOut::attach(PcmSource* source) {
    std::lock_guard lock(mutex_);
    for (int ch = 1; ch < kMixerChannels; ++ch) {
        Slot* s = slot(ch);
        if (s->source) continue;
        s->source = source;
        s->volume = 1.0;
        startChannel(ch);
        return ch;
    }
    mlog::error("No free audio channel");
    return -1;
}

void AudioOut::detach(int channel) {
    std::lock_guard lock(mutex_);
    Slot* s = slot(channel);
    if (!s || channel == kAlarmChannel) return;
    if (open_) {
        Mix_HaltChannel(channel);
        // Removing the effect waits for the mixer's call to end.
        Mix_UnregisterAllEffects(channel);
        s->source = nullptr;
    } else {
        s->source = nullptr;
    }
}

void AudioOut::setChannelVolume(int channel, double volume) {
    std::lock_guard lock(mutex_);
    Slot* s = slot(channel);
    if (!s) return;
    s->volume = volume;
    if (open_) Mix_Volume(channel, mixVolume(volume));
}

void AudioOut::channelEffect(int, void* stream, int len, void* udata) {
    auto* s = static_cast<Slot*>(udata);
    if (PcmSource* source = s->source.load()) source->fillPcm(static_cast<std::int16_t*>(stream), len / kFrameBytes);
    else std::memset(stream, 0, static_cast<std::size_t>(len));
}

void AudioOut::postMix(void* udata, std::uint8_t* stream, int len) {
    auto* self = static_cast<AudioOut*>(udata);
    std::lock_guard lock(self->tapMutex_);
    if (self->tap_) self->tap_(reinterpret_cast<const std::int16_t*>(stream), len / kFrameBytes);
}

void AudioOut::setPostMixTap(Tap tap) {
    std::lock_guard lock(tapMutex_);
    tap_ = std::move(tap);
}

// ---- Music

bool AudioOut::loadMusic(const std::string& file) {
    std::lock_guard lock(mutex_);
    unloadMusic();
    if (!open_ && !openMixer(deviceName_)) return false;
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music) {
        mlog::error("Can´t open media file: " + file + ": " + Mix_GetError());
        return false;
    }
    music_ = music;
    musicFile_ = file;
    musicStarted_ = false;
    return true;
}

void AudioOut::unloadMusic() {
    std::lock_guard lock(mutex_);
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
    musicFile_.clear();
    musicStarted_ = false;
}

bool AudioOut::playMusic(double startSeconds) {
    std::lock_guard lock(mutex_);
    if (!music_) return false;
    Mix_VolumeMusic(mixVolume(musicVolume_));
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music_), 0) != 0) {
        mlog::error("Can´t play " + musicFile_ + ": " + Mix_GetError());
        return false;
    }
    musicStarted_ = true;
    if (startSeconds > 0) seekMusic(startSeconds);
    return true;
}

void AudioOut::pauseMusic() {
    std::lock_guard lock(mutex_);
    if (music_) Mix_PauseMusic();
}

void AudioOut::resumeMusic() {
    std::lock_guard lock(mutex_);
    if (music_) Mix_ResumeMusic();
}

bool AudioOut::musicFinished() {
    std::lock_guard lock(mutex_);
    return music_ && musicStarted_ && !Mix_PlayingMusic();
}

double AudioOut::musicPosition() {
    std::lock_guard lock(mutex_);
    if (!music_) return -1;
    return Mix_GetMusicPosition(static_cast<Mix_Music*>(music_));
}

double AudioOut::musicDuration() {
    std::lock_guard lock(mutex_);
    if (!music_) return -1;
    return Mix_MusicDuration(static_cast<Mix_Music*>(music_));
}

bool AudioOut::seekMusic(double seconds) {
    std::lock_guard lock(mutex_);
    if (!music_) return false;
    if (Mix_SetMusicPosition(seconds) != 0) {
        mlog::error("Can´t seek " + musicFile_ + ": " + Mix_GetError());
        return false;
    }
    return true;
}

void AudioOut::setMusicVolume(double volume) {
    std::lock_guard lock(mutex_);
    musicVolume_ = volume;
    if (open_) Mix_VolumeMusic(mixVolume(volume));
}

bool AudioOut::isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
}

int AudioOut::audioDeviceIndex() {
    std::lock_guard lock(mutex_);
    return deviceIndex_;
}

bool AudioOut::isPassThroughOn() {
    std::lock_guard lock(mutex_);
    return captureDevice_ != 0;
}

// ---- Alarm

bool AudioOut::loadAlarm(const std::string& file) {
    std::lock_guard lock(mutex_);
    alarmFile_ = file;
    if (!open_ && !open(deviceName_)) return false;
    if (alarm_) {
        Mix_HaltChannel(kAlarmChannel);
        Mix_FreeChunk(static_cast<Mix_Chunk*>(alarm_));
        alarm_ = nullptr;
    }
    alarm_ = Mix_LoadWAV(file.c_str());
    if (!alarm_ && !alarmMissingLogged_) {
        alarmMissingLogged_ = true;
        mlog::error("Can´t load the alarm sound " + file + ": " + Mix_GetError());
    }
    return alarm_ != nullptr;
}

void AudioOut::playAlarm() {
    std::lock_guard lock(mutex_);
    if (!alarm_) {
        if (!alarmFile_.empty() && !alarmMissingLogged_) loadAlarm(alarmFile_);
        if (!alarm_) return;
    }
    Mix_PlayChannel(kAlarmChannel, static_cast<Mix_Chunk*>(alarm_), 0);
}

// ---- Microphone pass-through

std::vector<std::string> AudioOut::getCaptureDeviceNameList() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (!sdlInit_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
        sdlInit_ = true;
    }
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name ? name : "");
    }
    return names;
}

void AudioOut::captureCallback(void* udata, std::uint8_t* stream, int len) {
    static_cast<Capture*>(udata)->push(reinterpret_cast<const std::int16_t*>(stream), len / kFrameBytes);
}

bool AudioOut::startPassThrough(const std::string& device) {
    std::lock_guard lock(mutex_);
    if (captureDevice_ != 0) return true;
    if (!open_ && !open(deviceName_)) return false;
    capture_ = std::make_unique<Capture>();
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kChunkFrames;
    want.callback = &AudioOut::captureCallback;
    want.userdata = capture_.get();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, nullptr, 0);
    if (id == 0) {
        mlog::error("Can´t open the recording device: " + sdlError());
        capture_.reset();
        return false;
    }
    captureDevice_ = id;
    captureChannel_ = attach(capture_.get());
    SDL_PauseAudioDevice(id, 0);
    mlog::info("Microphone pass-through on");
    return true;
}

void AudioOut::stopPassThrough() {
    std::lock_guard lock(mutex_);
    if (captureDevice_ == 0) return;
    SDL_CloseAudioDevice(captureDevice_);
    captureDevice_ = 0;
    detach(captureChannel_);
    captureChannel_ = -1;
    capture_.reset();
    mlog::info("Microphone pass-through off");
}

}  // namespace media
