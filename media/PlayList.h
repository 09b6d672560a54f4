#pragma once
// The playlist data of a workout: an owning list of entries, each a file (or the pause
// entry "Pause.p") played from a start position for a duration. A workout's two playlists
// are stored together in one ".pdzp" file (docs/formats/pdzp.md).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/StringLists.h"
#include "model/TranslationList.h"

inline constexpr const char* kPauseFilename = "Pause.p";
// The longest pause entry, seconds.
inline constexpr double kMaxPauseSeconds = 86400;

class TLegList;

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

// A media file the automatic fill may choose: its path, length in seconds, beats per
// minute (0 for none) and title.
struct TKnownMedia {
    std::string file;
    std::int32_t seconds = 0;
    std::int32_t bpm = 0;
    std::string title;
};

class TPlayList : public core::ObjectList<TPlayEntry> {
public:
    TPlayList() : core::ObjectList<TPlayEntry>(true) {}

    bool containsVideo = false;
    bool containsAudio = false;
    // A description of the playlists, per language.
    TTranslationList info;
    // Why the last open left the lists empty; empty after a good read.
    std::string readResult;

    // Sum of the entries' durations, seconds.
    double getDuration() const;
    // Entries that are not pause entries.
    int getNotPauseCount() const;
    TPlayEntry* addEntry(const std::string& filename, double startPos, double duration, double maxDuration,
                         std::int32_t bpm = 0);
    TPlayEntry* addPause(double duration);

    // Reads a ".pdzp" file: its first playlist into this list (emptied first), its second
    // into the list returned. File names other than "Pause.p" are resolved against the
    // folders. An unreadable file leaves both empty with the reason in readResult; a file
    // holding a web page is logged and, inside the program's folders, deleted.
    std::unique_ptr<TPlayList> open(const std::string& filename, const std::string& appPath,
                                    const std::string& programData, const std::string& externalDevice1,
                                    const std::string& externalDevice2, const std::string& language);
    // Writes this list as playlist 1 and `second` (may be null) as playlist 2; throws when
    // the file cannot be written, which then keeps its former content.
    void saveAs(const std::string& filename, const std::string& appPath, const std::string& programData,
                const std::string& externalDevice1, const std::string& externalDevice2,
                const TPlayList* second) const;
    // The ".pdzp" text of saveAs.
    std::string saveText(const std::string& appPath, const std::string& programData,
                         const std::string& externalDevice1, const std::string& externalDevice2,
                         const TPlayList* second) const;

    // Adds songs of `media` for the legs, taken in the order given, beyond the time the list
    // covers already: appended, or with atBegin each put in front (the legs then come from
    // the workout's end). `media` holds audio files only. A leg with a cadence takes songs whose beat, or half beat,
    // lies within 5 of it, nearest first, each song once (longWorkout: again once all are
    // used), the last one cut to the leg; a leg without cadence gets a pause (imported
    // workouts: any songs). False, the list unchanged, when a leg cannot be covered.
    bool autoFillPlaylist(const std::vector<TKnownMedia>& media, const TLegList& legs, int contentType, bool atBegin,
                          const std::string& sportType, bool importedWorkout, bool longWorkout);
};
