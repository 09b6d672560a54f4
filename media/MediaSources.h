#pragma once
// What the players may open. A media file is read by the file protocol alone and only by
// the demuxers of media containers: a "video" that holds a stream playlist or a concat
// list cannot make the demuxer read other files or addresses. Web media (http and https
// addresses) may use the network protocols, with the server's certificate verified.

#include <string>

namespace media {

// Demuxers a player may use.
extern const char* const kFormatWhitelist;
// Protocols for local files and for web media.
extern const char* const kFileProtocols;
extern const char* const kWebProtocols;

// An http or https address.
bool isWebMedia(const std::string& name);
// What the demuxer is given: web addresses as they are, files as "file:" + the path.
std::string mediaUrl(const std::string& name);

// File name extensions of sound files the mixer's music player plays (lower case, with dot).
bool isMusicFile(const std::string& name);

}  // namespace media
