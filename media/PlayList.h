#pragma once
// The playlist data of a workout: an owning list of entries, each a file (or the pause
// entry "Pause.p") played from a start position for a duration.

#include <cstdint>
#include <string>

#include "core/StringLists.h"

inline constexpr const char* kPauseFilename = "Pause.p";

class TPlayEntry {
public:
    std::string filename;
    // Seconds played, seconds into the file where play starts, length of the file.
    double duration = 0;
    double startPos = 0;
    double maxDuration = 0;
    // Beats per minute, 0 for none.
    std::int32_t bpm = 0;

    bool isPause() const { return filename == kPauseFilename; }
};

class TPlayList : public core::ObjectList<TPlayEntry> {
public:
    TPlayList() : core::ObjectList<TPlayEntry>(true) {}

    bool containsVideo = false;
    bool containsAudio = false;

    // Sum of the entries' durations, seconds.
    double getDuration() const;
    // Entries that are not pause entries.
    int getNotPauseCount() const;
    TPlayEntry* addEntry(const std::string& filename, double startPos, double duration, double maxDuration,
                         std::int32_t bpm = 0);
    TPlayEntry* addPause(double duration);
};
