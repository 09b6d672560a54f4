#pragma once
// The known-media files (".pdzf"): one line per media file, "storedName|seconds" with an
// optional "|bpm|title"; the stored name carries the folder placeholders. A name listed
// twice takes its last line. "Pedalzon.pdzf" in the program-data folder remembers the
// lengths of the user's media; "freeMedia.pdzf" lists what the media selector offers.
// The beat cache "Pedalzon.beats" holds "storedName|bpm" lines of beats tapped by the user.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/PlayList.h"

namespace TPlayListUtils {

// The folders stored names are resolved against and made with.
struct Folders {
    std::string appPath;
    std::string programData;
    std::string externalDevice1;
    std::string externalDevice2;
};

// The known media in the order first listed, names resolved; a missing file gives none,
// lines without a number are skipped.
std::vector<TKnownMedia> readKnownMedia(const std::string& path, const Folders& folders);
// Writes them with stored names (UTF-8, CR LF) through a temporary file; throws on failure.
void writeKnownMedia(const std::string& path, const std::vector<TKnownMedia>& media, const Folders& folders);

// Reads the beat cache into the program-wide beat list (replacing it); the entries read.
int readBeatEntries(const std::string& path, const Folders& folders);
// The cached beat of a resolved file name, 0 when none.
std::int32_t beatOf(const std::string& file);
void clearBeatEntries();
// Sets (bpm above 0) or forgets (0) the beat of a resolved file name.
void setBeat(const std::string& file, std::int32_t bpm);
// Writes the beat list as the beat cache, stored names, through a temporary file; throws on failure.
void writeBeatEntries(const std::string& path, const Folders& folders);

}  // namespace TPlayListUtils
