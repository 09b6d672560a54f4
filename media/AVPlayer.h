#pragma once
// A media player on FFmpeg. A read thread demuxes and decodes (as many decoder threads as
// the machine has logical processors) into bounded queues: 8 pictures and half a second
// of sound. A presenter thread shows the picture that is due on the player's clock and
// lets late pictures go. The clock counts the samples the mixer took from the player;
// without sound (or when told to) it runs on core::Clock::tickMs() times the speed.
//
// A player may slow down or speed up its pictures: a presentation-time filter
// ("setpts=a/b*PTS") multiplies the presentation times by a factor r, so the video runs at
// 1/r of its speed. The filter is rebuilt on the read thread at its next picture; the clock
// takes the new speed from the call on, without a jump.
//
// Times: positions are seconds of the source; media times are 100-ns units.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/Bitmap.h"

namespace media {

class AudioOut;

enum class PlayerState { STOPPED, PLAY, PAUSED };
const char* playerStateText(PlayerState state);

// How the pictures are scaled: to width x height pixels (0: the video's own size), the
// video fitted with black bars or stretched over the whole picture; fast bilinear or
// bicubic.
struct PictureTarget {
    int width = 0;
    int height = 0;
    bool stretch = false;
    bool fast = false;
    // No pictures at all (the player is not on the view).
    bool none = false;
    friend bool operator==(const PictureTarget&, const PictureTarget&) = default;
};

struct PlayerStats {
    // Pictures shown and pictures that were late and skipped.
    std::int64_t presented = 0;
    std::int64_t late = 0;
    std::size_t queuedFrames = 0;
    double queuedSoundSeconds = 0;
    // Time of the picture shown last (seconds), -1 before the first.
    double shownTime = -1;
};

class AVPlayer {
public:
    // name: "Video" or "Image" (logs); sound: the player plays the file's sound through the
    // audio output (which may be null or closed: then it plays silently).
    AVPlayer(std::string name, bool sound, AudioOut* audio);
    ~AVPlayer();
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    const std::string& name() const;

    // Events, queued to the UI thread (ui::App::queue); dropped when the player is gone.
    // End of the file reached while playing (once per play-through); a file that cannot be
    // opened or read.
    std::function<void()> onEnd;
    std::function<void(const std::string& reason)> onFailure;
    // Each picture shown, on the presenter thread.
    std::function<void(const ui::BitmapPtr& picture, double time)> onPicture;

    // Options taken at the next open.
    // Blocking: the file is opened on the calling thread (else on the read thread).
    void setOpenBlocking(bool blocking);
    void setHardwareDecoding(bool on);
    // Sound files play through the mixer's music player instead of the decoder.
    void setMusicThroughMixer(bool on);
    // The clock runs on core::Clock even with sound.
    void setTickClock(bool on);
    // Start of the error line of a seek that fails ("setImageCurrentTime: ").
    void setSeekErrorText(const std::string& text);
    // Sound volume, 0 to 1 (0: mute).
    void setVolume(double volume);

    // Opens a file or web address; stops what played. STOPPED at its start. False (logged
    // "Can´t open media file: ", a failure event) when it cannot be opened; with the
    // non-blocking open the answer is true and a failure comes as the event.
    bool open(const std::string& file);
    void close();
    bool isOpen() const;
    const std::string& file() const;

    void play();
    void pause();
    // Halts and goes back to the start.
    void stop();
    PlayerState state() const;

    // Seconds of the source at the clock.
    double position() const;
    // position() in media time (whole milliseconds times 10,000).
    std::int64_t currentTime() const;
    // Seeks to the exact picture shown at `seconds` (the last one that starts at or before
    // it). False when nothing is open.
    bool seek(double seconds);
    // Seconds; 0 when unknown.
    double duration() const;
    int videoWidth() const;
    int videoHeight() const;
    bool hasVideo() const;
    bool hasSound() const;

    // ---- Speed
    // The factor r in hundredths (100: normal, no filter). Values below 1 are ignored.
    void setSpeedHundredths(int hundredths);
    int speedHundredths() const;
    // The filter for the factor set ("" at 1).
    std::string speedFilter() const;

    // ---- Pictures
    void setPictureTarget(const PictureTarget& target);
    PictureTarget pictureTarget() const;

    // Waits (at most timeoutMs of real time) until the player caught up with its clock:
    // the picture due now is shown and the next one is decoded (or the file ended, or it
    // is still opening when the time is up). True when caught up.
    bool waitForDueFrame(int timeoutMs);

    PlayerStats stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace media
