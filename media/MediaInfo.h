#pragma once
// What the playlists need to know of a media file: its length in whole seconds, title,
// artist and beats per minute. Audio tags are read with TagLib; videos, and files whose tags
// give no length, are probed as the players open them. A picture lasts 60 s; a file that
// cannot be read has the length -1. MediaInfo probes on one thread of its own and queues
// the results for the caller to take.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

inline constexpr std::int32_t kPictureSeconds = 60;

struct MediaFacts {
    std::string file;
    // Whole seconds; -1 when the file cannot be read.
    std::int32_t seconds = -1;
    std::string title;
    std::string artist;
    // The tag "BPM", 0 for none.
    std::int32_t bpm = 0;
    bool video = false;
    bool picture = false;
};

// By the suffix, ignoring case.
bool isPictureFile(const std::string& file);
bool isVideoFile(const std::string& file);
bool isAudioFile(const std::string& file);
// A picture, video or audio file.
bool isMediaFile(const std::string& file);

// Reads the facts of one file now.
MediaFacts readMediaFacts(const std::string& file);

class MediaInfo {
public:
    MediaInfo();
    // Stops after the file being probed; the files still waiting are dropped.
    ~MediaInfo();
    MediaInfo(const MediaInfo&) = delete;
    MediaInfo& operator=(const MediaInfo&) = delete;

    // Queues a file for the probe thread.
    void request(const std::string& file);
    // The results probed since the last call, in the order requested.
    std::vector<MediaFacts> takeResults();
    // Waits until every requested file has a result; false on time-out.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Called on the probe thread after each result was queued (set before the first request).
    std::function<void()> onResult;

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> pending_;
    std::vector<MediaFacts> results_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace media
