/*
 * Runs one SDL_mixer output device. Channel 0 plays the alarm, and attached sources take channels
 * 1 to 15; each such channel loops a silent chunk whose registered effect overwrites it with the
 * source's samples. Sound files can also play through the mixer's music player, where WAV files
 * are seeked through a synthesized RWops view. The microphone pass-through is a capture device
 * whose callback fills a queue, and that queue is itself attached as a source. The slots and their
 * sources outlive close and open, so openMixer restarts every channel that still has a source.
 */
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

// Passed to Mix_AllocateChannels; slots_ has one Slot per channel.
constexpr int kMixerChannels = 16;
// attach never hands out this channel and detach ignores it, so the alarm never collides with a
// source.
constexpr int kAlarmChannel = 0;
// Frames per mixer buffer. It is also the length of the silent chunk and the capture buffer size.
constexpr int kChunkFrames = 1024;
// Bytes per stereo 16-bit frame (4). Mixer and capture callbacks divide their byte lengths by it,
// so 4096 bytes become 1024 frames.
constexpr int kFrameBytes = AudioOut::kChannels * 2;
// The pass-through keeps at most this many frames waiting (a quarter second).
constexpr std::size_t kCaptureMaxFrames = AudioOut::kRate / 4;

// Maps 0..1 to the mixer's 0..MIX_MAX_VOLUME after clamping. With MIX_MAX_VOLUME 128, 0.5 gives
// 64, and 1.7 clamps to 1 and gives 128.
int mixVolume(double volume) { return core::roundHalfEvenIntOr(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME, 0); }

// SDL leaves an empty string when no error is set, so the logs get a fixed text instead.
std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

// SDL_mixer 2.6 seeks WAV music to whole seconds only. A WAV file therefore plays from a
// second through a view of the file: its header, then the samples from that second on.
struct WavView {
    // The real file; wavClose closes it together with the view.
    SDL_RWops* file = nullptr;
    // A synthesized RIFF/fmt/data header whose sizes describe only the samples in the view.
    std::vector<std::uint8_t> header;
    Sint64 dataStart = 0;  // in the file, of the first sample in the view
    // Bytes of samples from dataStart to the end of the data chunk.
    Sint64 dataLength = 0;
    // Read position within header plus samples, kept between 0 and size() by wavSeek.
    Sint64 pos = 0;

    Sint64 size() const { return static_cast<Sint64>(header.size()) + dataLength; }
};

// Reads a little-endian 32-bit value as RIFF stores it; the top byte is widened first so the shift
// does not go through a signed int.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Sint64 SDLCALL wavSize(SDL_RWops* rw) { return static_cast<WavView*>(rw->hidden.unknown.data1)->size(); }

// Seeks over the virtual stream. A target past the end is clamped to size(); a target before 0
// fails with SDL_SetError's -1.
Sint64 SDLCALL wavSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* v = static_cast<WavView*>(rw->hidden.unknown.data1);
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? v->pos : v->size();
    const Sint64 to = base + offset;
    if (to < 0) return SDL_SetError("seek before the start");
    v->pos = std::min(to, v->size());
    return v->pos;
}

// Serves the bytes still due from the header, then the sample bytes from the real file at
// dataStart plus the offset into the data. It re-seeks the real file on every call, so the view's
// pos alone decides what is read.
size_t SDLCALL wavRead(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
    auto* v = static_cast<WavView*>(rw->hidden.unknown.data1);
    if (size == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(ptr);
    std::size_t wanted = size * count;
    std::size_t done = 0;
    const auto headerSize = static_cast<Sint64>(v->header.size());
    if (v->pos < headerSize) {
        const auto n = static_cast<std::size_t>(std::min<Sint64>(headerSize - v->pos, static_cast<Sint64>(wanted)));
        std::memcpy(out, v->header.data() + v->pos, n);
        done += n;
        v->pos += static_cast<Sint64>(n);
    }
    // A read that crosses from header to samples fills both parts in one call.
    if (done < wanted && v->pos < v->size()) {
        const Sint64 at = v->pos - headerSize;
        const auto n = static_cast<std::size_t>(std::min<Sint64>(v->dataLength - at, static_cast<Sint64>(wanted - done)));
        // When this seek fails, only the header bytes already copied are returned.
        if (SDL_RWseek(v->file, v->dataStart + at, RW_SEEK_SET) >= 0) {
            const std::size_t got = SDL_RWread(v->file, out + done, 1, n);
            done += got;
            v->pos += static_cast<Sint64>(got);
        }
    }
    // SDL counts whole objects of `size` bytes, so a trailing partial object is not counted.
    return done / size;
}

// The view is read-only; writes always report nothing written.
size_t SDLCALL wavWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

// Installed as the RWops close, so whoever owns the RWops (Mix_LoadMUS_RW with freesrc, or
// loadMusic's probe) frees the file, the view and the RWops together.
int SDLCALL wavClose(SDL_RWops* rw) {
    auto* v = static_cast<WavView*>(rw->hidden.unknown.data1);
    if (v->file) SDL_RWclose(v->file);
    delete v;
    SDL_FreeRW(rw);
    return 0;
}

// A view of a PCM WAV file from `seconds` on; null when the file is no WAV file it can read.
// `start` gets the second the view starts at (a whole sample).
SDL_RWops* openWavFrom(const std::string& path, double seconds, double& start) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    auto view = std::make_unique<WavView>();
    view->file = file;
    std::uint8_t riff[12];
    std::vector<std::uint8_t> fmt;
    Sint64 dataStart = -1, dataLength = 0;
    const Sint64 fileSize = SDL_RWsize(file);
    // Walks the RIFF chunks after the 12-byte "RIFF....WAVE" preamble until it reaches the data
    // chunk.
    if (SDL_RWread(file, riff, 1, 12) == 12 && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0) {
        std::uint8_t chunk[8];
        while (SDL_RWread(file, chunk, 1, 8) == 8) {
            const std::uint32_t size = le32(chunk + 4);
            const Sint64 body = SDL_RWtell(file);
            // A fmt chunk is kept only when it is 16 to 256 bytes long; other lengths are skipped
            // like unknown chunks.
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size <= 256) {
                fmt.resize(size);
                if (SDL_RWread(file, fmt.data(), 1, size) != size) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                dataStart = body;
                // The declared length is capped at the bytes actually left in the file.
                dataLength = std::min<Sint64>(size, fileSize - body);
                break;
            }
            // RIFF chunks are padded to even length, so an odd size skips one more byte.
            if (SDL_RWseek(file, body + size + (size & 1), RW_SEEK_SET) < 0) break;
        }
    }
    if (fmt.size() < 16 || dataStart < 0) {
        SDL_RWclose(file);
        view->file = nullptr;
        return nullptr;
    }
    // In the fmt body, the sample rate sits at byte 4 and the block align (bytes per frame for all
    // channels) at byte 12.
    const std::uint32_t rate = le32(fmt.data() + 4);
    const std::uint32_t blockAlign = fmt[12] | (fmt[13] << 8);
    if (rate == 0 || blockAlign == 0) {
        SDL_RWclose(file);
        view->file = nullptr;
        return nullptr;
    }
    // Truncates to a whole frame inside the data. Example: 2.5 s at 44,100 Hz is frame 110,250,
    // and with a block align of 4 the view starts 441,000 bytes into the data, so `start` is
    // exactly 2.5.
    const Sint64 frames = std::clamp<Sint64>(static_cast<Sint64>(seconds * rate), 0, dataLength / blockAlign);
    start = static_cast<double>(frames) / rate;
    view->dataStart = dataStart + frames * blockAlign;
    view->dataLength = dataLength - frames * blockAlign;
    auto& h = view->header;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts "WAVE", the fmt chunk header and body, and the data chunk header and
    // body. A 16-byte fmt body makes a 44-byte header in all.
    putLe32(h, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + view->dataLength));
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe32(h, static_cast<std::uint32_t>(fmt.size()));
    h.insert(h.end(), fmt.begin(), fmt.end());
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    putLe32(h, static_cast<std::uint32_t>(view->dataLength));
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_RWclose(file);
        view->file = nullptr;
        return nullptr;
    }
    rw->size = &wavSize;
    rw->seek = &wavSeek;
    rw->read = &wavRead;
    rw->write = &wavWrite;
    rw->close = &wavClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    // From here the RWops owns the view; the early returns above let the unique_ptr delete it
    // after closing the file.
    rw->hidden.unknown.data1 = view.release();
    return rw;
}

}  // namespace

// One per mixer channel. It is passed as the effect's user data, so the mixer thread reads only
// `source`, while `volume` is read and written under mutex_.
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

    // Runs on SDL's capture thread. Past a quarter second (11,025 frames) the oldest samples are
    // dropped, so latency stays bounded when the output pulls too slowly.
    void push(const std::int16_t* data, int frames) {
        std::lock_guard lock(mutex);
        samples.insert(samples.end(), data, data + frames * kChannels);
        const std::size_t max = kCaptureMaxFrames * kChannels;
        if (samples.size() > max) samples.erase(samples.begin(), samples.begin() + (samples.size() - max));
    }
    // Runs on the mixer thread. It hands out what is queued and pads the rest of the buffer with
    // silence.
    void fillPcm(std::int16_t* out, int frames) override {
        std::lock_guard lock(mutex);
        const std::size_t wanted = static_cast<std::size_t>(frames) * kChannels;
        const std::size_t n = std::min(wanted, samples.size());
        std::copy(samples.begin(), samples.begin() + n, out);
        samples.erase(samples.begin(), samples.begin() + n);
        std::fill(out + n, out + wanted, 0);
    }
};

// silence_ backs the silent chunk: 1024 frames × 4 bytes of zeros.
AudioOut::AudioOut() : silence_(kChunkFrames * kFrameBytes, 0) {
    for (int i = 0; i < kMixerChannels; ++i) slots_.push_back(std::make_unique<Slot>());
}

// The audio subsystem is quit only when this object initialized it.
AudioOut::~AudioOut() {
    close();
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOut::Slot* AudioOut::slot(int channel) {
    if (channel < 0 || channel >= kMixerChannels) return nullptr;
    return slots_[static_cast<std::size_t>(channel)].get();
}

bool AudioOut::open(const std::string& device) {
    // The mutex is recursive because public methods call one another under it, such as
    // setAudioDevice → close → stopPassThrough, and startPassThrough → attach.
    std::lock_guard lock(mutex_);
    if (open_) return true;
    return openMixer(device);
}

bool AudioOut::openMixer(const std::string& device) {
    // The audio subsystem is initialized lazily and only once. Device listing may have done so
    // already.
    if (!sdlInit_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            mlog::error("Audio output not available: " + sdlError());
            return false;
        }
        sdlInit_ = true;
    }
    // The return value is ignored, so a missing decoder shows only when a file fails to load.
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
    // Mix_QuickLoad_RAW uses silence_ without copying it; the vector lives as long as the object.
    silentChunk_ = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
    // Registered after the device opens; closeMixer removes it before anything else.
    Mix_SetPostMix(&AudioOut::postMix, this);
    // Restarts every channel whose source stayed attached across a close, as after a device
    // change.
    for (int ch = 0; ch < kMixerChannels; ++ch) {
        if (slots_[static_cast<std::size_t>(ch)]->source) startChannel(ch);
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    mlog::info("Audio output opened: " + (device.empty() ? std::string("(default)") : device));
    return true;
}

// Does nothing while closed; openMixer calls it again for each attached source.
void AudioOut::startChannel(int channel) {
    Slot* s = slot(channel);
    if (!open_ || !s || !s->source || !silentChunk_) return;
    Mix_Volume(channel, mixVolume(s->volume));
    // The slot is the effect's user data, so channelEffect finds the source without taking mutex_.
    Mix_RegisterEffect(channel, &AudioOut::channelEffect, nullptr, s);
    // Loops = -1 keeps the silent chunk, and with it the effect, playing until the channel is
    // halted.
    Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(silentChunk_), -1);
}

// Pass-through goes first because its capture source is attached to a mixer channel.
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
    // Removing the post-mix first keeps the tap from being called during the teardown.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    // Effects are unregistered, but the slots keep their sources, so a later open re-attaches
    // them.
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
        // A name SDL cannot give still takes its place, so indices match SDL's device indices.
        names.emplace_back(name ? name : "");
    }
    return names;
}

int AudioOut::defaultAudioDeviceIndex() {
    std::lock_guard lock(mutex_);
    const std::vector<std::string> names = getAudioDeviceNameList();
    char* name = nullptr;
    SDL_AudioSpec format{};
    // -1 also when SDL cannot name a default device.
    if (names.empty() || SDL_GetDefaultAudioInfo(&name, &format, 0) != 0 || !name) return -1;
    const std::string defaultName = name;
    SDL_free(name);
    const auto it = std::find(names.begin(), names.end(), defaultName);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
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
    const double position = music_ ? std::max(0.0, musicPosition()) : 0;
    const bool passThrough = captureDevice_ != 0;
    const bool alarmLoaded = alarm_ != nullptr;
    close();
    // Set before the open, so it records the choice even when the open fails.
    deviceIndex_ = index;
    if (!openMixer(names[static_cast<std::size_t>(index)])) return false;
    mlog::info("Audio device: " + names[static_cast<std::size_t>(index)]);
    if (alarmLoaded) loadAlarm(alarmFile_);
    if (passThrough) startPassThrough();
    // The music is reloaded always, played only if it had been playing, and paused again if it had
    // been paused.
    if (!music.empty() && loadMusic(music) && musicStarted && playMusic(position) && musicPaused) pauseMusic();
    return true;
}

int AudioOut::attach(PcmSource* source) {
    std::lock_guard lock(mutex_);
    // The search starts at channel 1 because channel 0 is the alarm's. The first free slot wins.
    for (int ch = 1; ch < kMixerChannels; ++ch) {
        Slot* s = slot(ch);
        if (s->source) continue;
        s->source = source;
        // A reused slot starts at full volume, not at the previous source's volume.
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
        // The source is cleared only after the halt and unregister, so the caller may free the
        // source once this returns.
        s->source = nullptr;
    } else {
        s->source = nullptr;
    }
}

void AudioOut::setChannelVolume(int channel, double volume) {
    std::lock_guard lock(mutex_);
    Slot* s = slot(channel);
    if (!s) return;
    // Stored even while closed; startChannel applies it at the next open.
    s->volume = volume;
    if (open_) Mix_Volume(channel, mixVolume(volume));
}

// Replaces the silent chunk's samples in place with the source's frames, len / 4 frames per call.
void AudioOut::channelEffect(int, void* stream, int len, void* udata) {
    auto* s = static_cast<Slot*>(udata);
    if (PcmSource* source = s->source.load()) source->fillPcm(static_cast<std::int16_t*>(stream), len / kFrameBytes);
    else std::memset(stream, 0, static_cast<std::size_t>(len));
}

void AudioOut::postMix(void* udata, std::uint8_t* stream, int len) {
    auto* self = static_cast<AudioOut*>(udata);
    // tapMutex_ is used instead of mutex_, which the mixer thread never takes.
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
    // Any previous music, including its WAV flag, offset and duration, is dropped first.
    unloadMusic();
    if (!loadMusicFrom(file, 0)) return false;
    // The duration is taken from the full file here and is not updated when a WAV file is later
    // reloaded as a view.
    musicDuration_ = Mix_MusicDuration(static_cast<Mix_Music*>(music_));
    double start = 0;
    // Probes for a WAV that openWavFrom can read; closing the probe frees it through wavClose.
    SDL_RWops* probe = openWavFrom(file, 0, start);
    musicIsWav_ = probe != nullptr;
    if (probe) SDL_RWclose(probe);
    return true;
}

bool AudioOut::loadMusicFrom(const std::string& file, double seconds) {
    // Opens the last device lazily when the mixer is closed.
    if (!open_ && !openMixer(deviceName_)) return false;
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(static_cast<Mix_Music*>(music_));
        music_ = nullptr;
    }
    Mix_Music* music = nullptr;
    musicOffset_ = 0;
    // Only a WAV start past 0 uses a view; anything else, or a view that fails, falls back to
    // loading the whole file.
    if (seconds > 0) {
        double start = 0;
        if (SDL_RWops* view = openWavFrom(file, seconds, start)) {
            // freesrc = 1 hands the view to the music, which closes it when freed.
            music = Mix_LoadMUS_RW(view, 1);
            if (music) musicOffset_ = start;
        }
    }
    if (!music) music = Mix_LoadMUS(file.c_str());
    if (!music) {
        mlog::info("The mixer's music player can´t play " + file + ": " + Mix_GetError());
        // music_ is null at this point, so clearing the name leaves no half-loaded state.
        musicFile_.clear();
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
    musicIsWav_ = false;
    musicOffset_ = 0;
    musicDuration_ = -1;
}

bool AudioOut::playMusic(double startSeconds) {
    std::lock_guard lock(mutex_);
    if (!music_) return false;
    // A WAV file is reloaded when it must start somewhere other than the file's start, or when a
    // view from an earlier seek has to be replaced. startSeconds 0 reloads the whole file with
    // offset 0.
    if (musicIsWav_ && (startSeconds > 0 || musicOffset_ > 0)) {
        // A WAV file starts over on a view from that second.
        const std::string file = musicFile_;
        if (!loadMusicFrom(file, startSeconds)) return false;
        startSeconds = 0;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    // Loops = 0 plays once, so musicFinished becomes true at the end.
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music_), 0) != 0) {
        mlog::error("Can´t play " + musicFile_ + ": " + Mix_GetError());
        return false;
    }
    musicStarted_ = true;
    // A failed seek is only logged; the music keeps playing from the start and the call still
    // returns true.
    if (startSeconds > 0 && Mix_SetMusicPosition(startSeconds) != 0)
        mlog::error("Can´t seek " + musicFile_ + ": " + Mix_GetError());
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
    const double p = Mix_GetMusicPosition(static_cast<Mix_Music*>(music_));
    // The mixer reports time within the view, so the view's start is added. A view from 2.5 s
    // reporting 1.0 gives 3.5; negative error values are passed through.
    return p < 0 ? p : p + musicOffset_;
}

double AudioOut::musicDuration() {
    std::lock_guard lock(mutex_);
    return music_ ? musicDuration_ : -1;
}

bool AudioOut::seekMusic(double seconds) {
    std::lock_guard lock(mutex_);
    if (!music_) return false;
    if (musicIsWav_) {
        // Replaying unpauses the music, so the paused state is restored afterwards.
        const bool paused = Mix_PausedMusic();
        if (!playMusic(seconds)) return false;
        if (paused) Mix_PauseMusic();
        return true;
    }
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
    // The file is remembered even when it fails to load, so playAlarm can retry.
    alarmFile_ = file;
    if (!open_ && !open(deviceName_)) return false;
    if (alarm_) {
        Mix_HaltChannel(kAlarmChannel);
        Mix_FreeChunk(static_cast<Mix_Chunk*>(alarm_));
        alarm_ = nullptr;
    }
    alarm_ = Mix_LoadWAV(file.c_str());
    // The failure is logged once per object; the flag is never reset.
    if (!alarm_ && !alarmMissingLogged_) {
        alarmMissingLogged_ = true;
        mlog::error("Can´t load the alarm sound " + file + ": " + Mix_GetError());
    }
    return alarm_ != nullptr;
}

void AudioOut::playAlarm() {
    std::lock_guard lock(mutex_);
    if (!alarm_) {
        // The load is retried lazily only until a failure has been logged; after that, playAlarm
        // stays silent.
        if (!alarmFile_.empty() && !alarmMissingLogged_) loadAlarm(alarmFile_);
        if (!alarm_) return;
    }
    // Reusing channel 0 cuts off a still-playing alarm and starts it again.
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

// Runs on SDL's capture thread, apart from the mixer's.
void AudioOut::captureCallback(void* udata, std::uint8_t* stream, int len) {
    static_cast<Capture*>(udata)->push(reinterpret_cast<const std::int16_t*>(stream), len / kFrameBytes);
}

bool AudioOut::startPassThrough(const std::string& device) {
    std::lock_guard lock(mutex_);
    if (captureDevice_ != 0) return true;
    if (!open_ && !open(deviceName_)) return false;
    // The queue exists before the device opens, because the device's callback gets it as user
    // data.
    capture_ = std::make_unique<Capture>();
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kChunkFrames;
    want.callback = &AudioOut::captureCallback;
    want.userdata = capture_.get();
    // No allowed changes and no obtained spec, so SDL converts whatever the device records to
    // 44,100 Hz stereo 16-bit.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, nullptr, 0);
    if (id == 0) {
        mlog::error("Can´t open the recording device: " + sdlError());
        capture_.reset();
        return false;
    }
    captureDevice_ = id;
    // The capture queue plays like any other source, on a channel whose volume is the recording
    // level.
    captureChannel_ = attach(capture_.get());
    setChannelVolume(captureChannel_, recordingLevel_);
    // SDL opens the device paused; unpausing starts the callbacks.
    SDL_PauseAudioDevice(id, 0);
    mlog::info("Microphone pass-through on");
    return true;
}

void AudioOut::setRecordingLevel(double level) {
    std::lock_guard lock(mutex_);
    // Clamped and stored even without a pass-through, so a later startPassThrough uses it.
    recordingLevel_ = std::clamp(level, 0.0, 1.0);
    if (captureChannel_ >= 0) setChannelVolume(captureChannel_, recordingLevel_);
}

double AudioOut::recordingLevel() {
    std::lock_guard lock(mutex_);
    return recordingLevel_;
}

void AudioOut::stopPassThrough() {
    std::lock_guard lock(mutex_);
    if (captureDevice_ == 0) return;
    // The capture device is closed first so no callback pushes into capture_; the detach then
    // stops fillPcm, and only after both is the queue freed.
    SDL_CloseAudioDevice(captureDevice_);
    captureDevice_ = 0;
    detach(captureChannel_);
    captureChannel_ = -1;
    capture_.reset();
    mlog::info("Microphone pass-through off");
}

}  // namespace media
