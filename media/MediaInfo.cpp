/*
 * Sorts files into pictures, videos and audio by their lower-cased suffix and reads the facts the
 * playlists need for each file. Pictures get a fixed length without being opened. Other non-video
 * files are read with TagLib for title, artist, BPM and length, and any file still without a
 * length goes to probeMedia. MediaInfo runs readMediaFacts on a thread started in its constructor:
 * request queues names, run takes them one at a time, and takeResults hands over what has been
 * read. The mutex and two condition variables connect run with request, waitIdle and the
 * destructor.
 */
#include "media/MediaInfo.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "media/MediaProbe.h"

namespace media {

namespace {

// Returns the text after the last dot, but only when that dot comes after the last slash or
// backslash. For example, "a/b.MP4" gives "mp4", while "dir.v2/file" and "file." both give "".
std::string lowerSuffix(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    const std::size_t sep = file.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    std::string s = file.substr(dot + 1);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <std::size_t N>
bool suffixIn(const std::string& file, const std::array<const char*, N>& list) {
    // An empty suffix never matches, so a file without a suffix belongs to none of the lists.
    const std::string s = lowerSuffix(file);
    return !s.empty() && std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}

constexpr std::array<const char*, 6> kPictures{"png", "jpg", "jpeg", "bmp", "gif", "webp"};
constexpr std::array<const char*, 9> kVideos{"mp4", "m4v", "mov", "mkv", "avi", "wmv", "webm", "mpg", "mpeg"};
constexpr std::array<const char*, 9> kAudio{"mp3", "m4a", "aac", "wav", "ogg", "oga", "opus", "flac", "wma"};

// Rounds halves to even, so 2.5 s gives 2 and 3.5 s gives 4.
std::int32_t wholeSeconds(double seconds) { return static_cast<std::int32_t>(core::roundHalfEven(seconds)); }

}  // namespace

bool isPictureFile(const std::string& file) { return suffixIn(file, kPictures); }
bool isVideoFile(const std::string& file) { return suffixIn(file, kVideos); }
bool isAudioFile(const std::string& file) { return suffixIn(file, kAudio); }
bool isMediaFile(const std::string& file) { return isPictureFile(file) || isVideoFile(file) || isAudioFile(file); }

// On a video suffix the TagLib step is skipped and the length comes only from the probe.
MediaFacts readMediaFacts(const std::string& file) {
    MediaFacts facts;
    facts.file = file;
    if (isPictureFile(file)) {
        facts.picture = true;
        facts.seconds = kPictureSeconds;
        return facts;
    }
    facts.video = isVideoFile(file);
    if (!facts.video) {
        try {
            TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull()) {
                if (const TagLib::Tag* tag = ref.tag()) {
                    facts.title = tag->title().to8Bit(true);
                    facts.artist = tag->artist().to8Bit(true);
                }
                // The format's own tags: the common tag has no beat.
                const TagLib::PropertyMap props = ref.file()->properties();
                // The BPM text goes through atof, so text that is not a number gives 0. The value
                // is rounded half to even and negatives are clamped to 0, so "120.5" gives 120 and
                // "127.5" gives 128.
                const auto bpm = props.find("BPM");
                if (bpm != props.end() && !bpm->second.isEmpty())
                    facts.bpm = std::max(0, wholeSeconds(std::atof(bpm->second.front().to8Bit(true).c_str())));
                // A tag length ends the read here: 215499 ms gives 215.499 s, which rounds to 215,
                // and the probe is not run.
                if (const TagLib::AudioProperties* audio = ref.audioProperties();
                    audio && audio->lengthInMilliseconds() > 0) {
                    facts.seconds = wholeSeconds(audio->lengthInMilliseconds() / 1000.0);
                    return facts;
                }
            }
        } catch (const std::exception& e) {
            // A TagLib failure is only logged; the file then falls through to the probe like a
            // file without tags.
            mlog::error("Media tags of " + file + ": " + e.what());
        }
    }
    // Videos and files without a length in their tags: as the players open them.
    const ProbeResult probe = probeMedia(file);
    // A failed open, a cut-short download or an unknown length gives -1, and video keeps the value
    // taken from the suffix.
    if (!probe.ok || probe.truncated || probe.duration <= 0) {
        facts.seconds = -1;
        return facts;
    }
    facts.seconds = wholeSeconds(probe.duration);
    // After a successful probe, the streams decide video and override the suffix: any stream of
    // kind "video" makes it true.
    facts.video = std::any_of(probe.streams.begin(), probe.streams.end(),
                              [](const StreamInfo& s) { return s.kind == "video"; });
    return facts;
}

// thread_ is declared last in the class, so the mutex, the queues and the flags are constructed
// before run starts using them.
MediaInfo::MediaInfo() : thread_([this] { run(); }) {}

// Setting stop_ and clearing the queue under the lock makes run return at its next wait. The file
// being read still finishes, its result is queued and onResult is still called for it before join
// returns.
MediaInfo::~MediaInfo() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void MediaInfo::request(const std::string& file) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The waiting thread is notified after the lock is released, so it does not wake only to
        // block on the mutex.
        pending_.push_back(file);
    }
    wake_.notify_one();
}

std::vector<MediaFacts> MediaInfo::takeResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MediaFacts> out;
    // Swapping hands over all queued results at once and leaves results_ empty for the next batch.
    out.swap(results_);
    return out;
}

bool MediaInfo::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // run pops a file and sets busy_ in one locked step, so "pending empty and not busy" never
    // holds while a file is still being read.
    return idle_.wait_for(lock, timeout, [this] { return pending_.empty() && !busy_; });
}

// The lock is held only while the queue and the results are touched. readMediaFacts runs unlocked,
// so request and takeResults do not wait for a slow probe.
void MediaInfo::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        const std::string file = pending_.front();
        pending_.pop_front();
        busy_ = true;
        lock.unlock();
        MediaFacts facts = readMediaFacts(file);
        lock.lock();
        results_.push_back(std::move(facts));
        busy_ = false;
        // idle is read under the lock, before a new request can arrive while the callback runs.
        const bool idle = pending_.empty();
        // onResult is copied under the lock and called unlocked. The mutex is not recursive, so a
        // callback that calls takeResults would otherwise deadlock.
        std::function<void()> notify = onResult;
        lock.unlock();
        if (notify) notify();
        // Waiters are woken only after the callback has run, so a waitIdle that returns true sees
        // the callback's effects.
        if (idle) idle_.notify_all();
        lock.lock();
    }
}

}  // namespace media
