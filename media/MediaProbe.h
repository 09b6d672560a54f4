#pragma once
// What a media file holds, read as the players read it (the same demuxers and protocols).

#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct StreamInfo {
    std::string kind;  // "video", "audio", "other"
    std::string codec;
    int width = 0;
    int height = 0;
    double fps = 0;
    int sampleRate = 0;
    int channels = 0;
};

struct ProbeResult {
    bool ok = false;
    std::string error;
    std::string format;
    double duration = 0;  // seconds, 0 when unknown
    // The file's index points past its end (a download cut short).
    bool truncated = false;
    std::vector<StreamInfo> streams;
};

ProbeResult probeMedia(const std::string& file);

}  // namespace media
