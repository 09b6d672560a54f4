#pragma once
// The editor's arithmetic between legs and playlists: a playlist-2 entry continuing its
// file, entry and leg ends moved to a playlist end, legs filling the workout up to its
// playlist, typed start and duration checked against the file, the metronome playlist,
// automatic music through the media services and the strength climb.

#include <cstdint>
#include <string>
#include <vector>

#include "media/PlayList.h"
#include "model/EditorOps.h"

class TExercise;
class TLegList;

namespace editor {

// Playlist 2's entry `index` (beyond the last: the last) continues its file where the
// nearest earlier entry of the same file stops. checkOnly: only tells whether it would.
bool adjustPlaylistStart(TPlayList& playList2, int& index, bool checkOnly);
// Playlist 2's entry `index` (none or beyond the last: the last) ends where a playlist-1
// entry ends: down shortens it to the first end after its start, otherwise it grows to the
// first end after its own end while the file allows.
bool setPlaylistToNextEnd(TPlayList& playList2, const TPlayList& playList1, int& index, bool down, bool checkOnly);
// The leg of leg-grid row `row` (beyond the legs: the last) ends where an entry of playlist
// 1 (playlist 2 when 1 is empty) ends; never in a sequence of two or more loops.
bool alignLegToPlaylistEnd(TExercise& exercise, const TPlayList& playList1, const TPlayList& playList2, int& row,
                           std::int32_t editSeqLoops, bool down, bool checkOnly);

struct FillLeg {
    std::int32_t duration = 0;
    // -1: the copied cadence stays.
    std::int32_t rpm = -1;
};
// The legs that make the workout last as long as playlist 1 (playlist 2 when 1 is empty).
std::vector<FillLeg> legsToFillPlaylist(TExercise& exercise, const TPlayList& playList1, const TPlayList& playList2);
// Adds them after the workout's last leg; returns how many.
int fillLegsToPlaylist(TExercise& exercise, EditorPosition& pos, const TPlayList& playList1,
                       const TPlayList& playList2);

struct StartDurationCheck {
    bool ok = false;
    std::string error;
    // A start the start field gets (seconds), -1 for none.
    double newStart = -1;
};
// Typed start s and duration d of a file of length maxDuration.
StartDurationCheck checkStartDuration(double start, double duration, double maxDuration);

// ---- Metronome

// The metronome file's cadence for a leg cadence (0 for none).
std::int32_t metronomeCadence(std::int32_t rpm);
// programData + downloads/media/freeMedia/metronome with the system's separator.
std::string metronomeFolder(const std::string& programData);
std::string metronomeFile(const std::string& folder, std::int32_t cadence);
// Rounds the legs' cadences to the metronome files and appends their entries to playlist 1.
void fillPlaylistWithMetronome(TExercise& exercise, TPlayList& playList1, const std::string& folder);

// ---- Automatic music through the media services

class MediaServices {
public:
    virtual ~MediaServices() = default;
    // Fills the playlist with known media for the legs; true when it could.
    virtual bool autoFillPlaylist(TPlayList& playlist, const TLegList& legs, int contentType, bool atBegin,
                                  const std::string& sportType, bool importedExercise, bool longWorkout) = 0;
};
// Fills playlist 1: first with the long flag for workouts over two hours, then once more
// with it. True on success (the workout then contains audio and gets its playlist name).
bool autoFillMusic(MediaServices& media, TExercise& exercise, TPlayList& playList1, EditorLog& log);

// ---- A video for the whole workout

// Replaces playlist 1 by the video played from its start again and again until the entries
// cover the workout; the last entry is cut. Entries added; none for lengths of 0 or below.
int fillWithVideo(TPlayList& playList1, const std::string& video, double videoSeconds, double workoutSeconds);

// ---- Strength climb

// Length of a known media file (the tool's list first), -1 when unknown.
std::int32_t knownMediaDuration(const std::string& path, const std::vector<std::string>& toolFiles,
                                const std::vector<std::int32_t>& toolDurations, const std::vector<std::string>& files,
                                const std::vector<std::int32_t>& durations);
// The climb course beside a video: its first ".mp4" becomes ".mp4.gpx.zip".
std::string climbCourseFile(const std::string& video);
// Rewrites the first sequence's legs into climb sequences and playlist-2 entries for a
// video of videoLength seconds; false (nothing changed) for a length below 0. The ride
// position becomes the first leg of the first sequence.
bool generateStrengthClimb(TExercise& exercise, TPlayList& playList2, const std::string& video,
                           std::int32_t videoLength, EditorPosition& pos, EditorLog& log);

}  // namespace editor
