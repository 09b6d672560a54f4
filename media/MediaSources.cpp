/*
 * Defines the demuxer and protocol whitelists that probeMedia passes to FFmpeg, the test for web
 * addresses and the URL built for a local file. It also sorts out the sound files that the music
 * player plays by their extension.
 */
#include "media/MediaSources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace media {

const char* const kFormatWhitelist =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,mpegvideo,m4v,h264,hevc,flv,asf,wav,w64,aiff,mp3,ogg,"
    "flac,aac";
const char* const kFileProtocols = "file";
const char* const kWebProtocols = "http,https,tcp,tls";

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

bool isWebMedia(const std::string& name) {
    const std::string l = lower(name.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

std::string mediaUrl(const std::string& name) {
    if (isWebMedia(name)) return name;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(name, ec);
    // The "file:" prefix makes FFmpeg use the file protocol even when the path contains a colon.
    // If the absolute path cannot be formed, the name is used as given.
    return "file:" + (ec ? name : path.string());
}

bool isMusicFile(const std::string& name) {
    if (isWebMedia(name)) return false;
    // extension() includes the dot, so ".MP3" becomes ".mp3" and matches.
    const std::string ext = lower(std::filesystem::path(name).extension().string());
    return ext == ".mp3" || ext == ".wav" || ext == ".ogg" || ext == ".flac";
}

}  // namespace media
