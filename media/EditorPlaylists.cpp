/*
 * Moves playlist-entry and leg boundaries onto each other's ends, and builds legs or playlist
 * entries from the other side. Most functions add up entry durations into running end times and
 * act on the first end strictly after a chosen point. They write the clamped index or row back to
 * the caller, and checkOnly calls only report whether a change would apply. Separate builders make
 * metronome, looping-video and automatic-music playlists. generateStrengthClimb splits the first
 * sequence into alternating climb and relax sequences, each with matching playlist-2 entries, and
 * resets the editor position.
 */
#include "media/EditorPlaylists.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/Exercises.h"

namespace editor {

namespace {

// An index outside 0..count-1 on either side selects the last entry: with count 5, both 7 and -1
// become 4; count 0 gives -1, so callers test for emptiness first.
int clampToLast(int index, int count) { return index < 0 || index >= count ? count - 1 : index; }

// Only the first match is replaced; text without it comes back unchanged.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

bool adjustPlaylistStart(TPlayList& playList2, int& index, bool checkOnly) {
    if (playList2.empty()) return false;
    // An index past the end is pulled back to the last entry and written back to the caller; a
    // negative index is rejected just after, not clamped.
    if (index >= playList2.count()) index = playList2.count() - 1;
    if (index < 0) return false;
    TPlayEntry* entry = playList2[index];
    // Pause entries have no file position to continue.
    if (entry->isPause()) return false;
    const TPlayEntry* previous = nullptr;
    // Scanning backwards makes the nearest earlier entry of the same file win.
    for (int i = index - 1; i >= 0 && !previous; --i)
        if (playList2[i]->filename == entry->filename) previous = playList2[i];
    if (!previous) return false;
    const double end = previous->startPos + previous->duration;
    // Nothing to do when the entry already starts at or after the point where that earlier entry
    // stops.
    if (entry->startPos >= end) return false;
    if (!checkOnly) {
        // Example: an earlier entry with start 10 and duration 50 gives end 60; an entry with
        // start 0 and duration 120 becomes start 60, duration 120 - 60 = 60.
        entry->startPos = end;
        entry->duration = entry->duration - end;
    }
    return true;
}

bool setPlaylistToNextEnd(TPlayList& playList2, const TPlayList& playList1, int& index, bool down, bool checkOnly) {
    if (playList2.empty() || playList1.empty()) return false;
    // The clamped index is written back through the reference.
    index = clampToLast(index, playList2.count());
    TPlayEntry* entry = playList2[index];
    double before = 0;
    // before is the entry's start on the playlist-2 timeline: the summed durations of all earlier
    // entries.
    for (int i = 0; i < index; ++i) before += playList2[i]->duration;
    // down measures from the entry's start, otherwise from its end.
    const double s = down ? before : before + entry->duration;
    double end = 0;
    // end runs through playlist 1's cumulative entry ends; only the first end strictly after s is
    // used, and the function returns on it whether or not the change applies.
    for (const TPlayEntry* e : playList1) {
        end += e->duration;
        if (end <= s) continue;
        const double gap = end - s;
        bool applies;
        double duration;
        if (down) {
            // Shortening needs a gap that differs from the present duration and fits in what
            // remains of the file after startPos.
            applies = gap != entry->duration && entry->maxDuration - entry->startPos >= gap;
            duration = gap;
        } else {
            // Growing needs the gap to fit in the file after the current start and duration.
            // Example: playlist-2 durations 30 and 40, index 1, up: s = 70; playlist-1 durations
            // 50 and 50 end at 50 and 100, so gap = 30 and the entry grows to 70 when maxDuration
            // - 40 - startPos >= 30.
            applies = entry->maxDuration - entry->duration - entry->startPos >= gap;
            duration = entry->duration + gap;
        }
        if (applies && !checkOnly) {
            // A negative result is replaced by the whole rest of the file after startPos.
            if (duration < 0) duration = entry->maxDuration - entry->startPos;
            entry->duration = duration;
        }
        return applies;
    }
    // No playlist-1 end lies after s.
    return false;
}

bool alignLegToPlaylistEnd(TExercise& exercise, const TPlayList& playList1, const TPlayList& playList2, int& row,
                           std::int32_t editSeqLoops, bool down, bool checkOnly) {
    // Playlist 1 is the reference; playlist 2 is used only when playlist 1 has no entries.
    const TPlayList& playlist = playList1.empty() ? playList2 : playList1;
    const TLegList legs = exercise.getAllLegs();
    if (legs.empty() || playlist.empty()) return false;
    // row is 1-based; out of range, it becomes the last leg and is written back, even when the
    // loop check below then refuses.
    if (row > legs.count() || row < 1) row = legs.count();
    // Legs of a sequence looped two or more times are never aligned.
    if (editSeqLoops >= 2) return false;
    TLeg* leg = legs[row - 1];
    double s = 0;
    // s is the leg's start in the workout (its end when not down): the summed durations of the
    // legs before it.
    for (int i = 0; i < row - 1; ++i) s += legs[i]->duration;
    if (!down) s += leg->duration;
    double end = 0;
    for (const TPlayEntry* e : playlist) {
        end += e->duration;
        if (end <= s) continue;
        // The gap is truncated to whole seconds. Example, up: legs 60 and 90, row 2, s = 150;
        // playlist ends 100 and 200.5 give gap 50, and the leg grows to 140.
        const auto gap = static_cast<std::int32_t>(std::trunc(end - s));
        // Down applies only when the untruncated distance differs from the leg's duration; growing
        // always applies once an end lies beyond s.
        const bool applies = down ? end - s != leg->duration : true;
        if (applies && !checkOnly) leg->duration = down ? gap : leg->duration + gap;
        return applies;
    }
    return false;
}

std::vector<FillLeg> legsToFillPlaylist(TExercise& exercise, const TPlayList& playList1, const TPlayList& playList2) {
    const TPlayList& playlist = playList1.empty() ? playList2 : playList1;
    // The workout's current length, compared with the truncated running sums of entry durations.
    const std::int32_t workout = exercise.getDuration();
    std::vector<FillLeg> legs;
    double sum = 0;
    int start = -1;
    std::int32_t firstPart = 0;
    for (int i = 0; i < playlist.count(); ++i) {
        sum += playlist[i]->duration;
        const auto end = static_cast<std::int64_t>(std::trunc(sum));
        // A playlist end falling exactly on the workout's end: filling starts with the next whole
        // entry.
        if (end == workout) {
            start = i + 1;
            break;
        }
        // The entry spanning the workout's end: only its part beyond the workout becomes the first
        // leg. Example: workout 100, entries 60, 70, 30 end at 60 and 130, so start = 1, firstPart
        // = 30, and the legs last 30 and 30.
        if (end > workout) {
            start = i;
            firstPart = static_cast<std::int32_t>(end - workout);
            break;
        }
    }
    // A playlist no longer than the workout, or one without entries, gives nothing to add.
    if (start < 0) return legs;
    for (int i = start; i < playlist.count(); ++i) {
        FillLeg leg;
        leg.duration = i == start && firstPart > 0 ? firstPart
                                                   : static_cast<std::int32_t>(std::trunc(playlist[i]->duration));
        // Entries without a cadence (bpm below 1) give -1, the FillLeg value that keeps the copied
        // cadence.
        leg.rpm = playlist[i]->bpm < 1 ? -1 : playlist[i]->bpm;
        legs.push_back(leg);
    }
    return legs;
}

int fillLegsToPlaylist(TExercise& exercise, EditorPosition& pos, const TPlayList& playList1,
                       const TPlayList& playList2) {
    // The legs are computed before any leg is added, so they are based on the workout length
    // before filling.
    const std::vector<FillLeg> legs = legsToFillPlaylist(exercise, playList1, playList2);
    // New legs follow the workout's last leg.
    for (int s = exercise.sequenceList.count() - 1; s >= 0; --s) {
        if (exercise.sequenceList[s]->legList.empty()) continue;
        pos.editSeqNr = s;
        // The last leg of the last sequence that has legs, in its last loop (0 when loops is 0 or
        // less); with every sequence empty, pos stays as it was.
        pos.editLegNr = exercise.sequenceList[s]->legList.count() - 1;
        pos.editLoopNr = std::max(exercise.sequenceList[s]->loops - 1, 0);
        break;
    }
    // Each FillLeg becomes one newLeg call at the edit position; the return value counts the
    // FillLegs.
    for (const FillLeg& leg : legs) newLeg(exercise, pos, false, leg.duration, leg.rpm);
    return static_cast<int>(legs.size());
}

StartDurationCheck checkStartDuration(double start, double duration, double maxDuration) {
    StartDurationCheck check;
    // Message texts come from the translation table by number, with the English text passed
    // alongside.
    const std::string longer = translation::get(2038, "longer as max duration");
    const std::string max = " (" + TStringUtils::getDurationStr(maxDuration) + ")";
    // The cases are tested in order, so only the first match sets a message; ok stays false for
    // every error.
    if (start > maxDuration) {
        check.error = translation::get(2035, "StartPos later as max duration") + max;
    } else if (start + duration > maxDuration && start > 0) {
        // A start that would fit is offered only when the duration is shorter than the file.
        // Example: max 200, start 150, duration 100 gives newStart 100; with duration 250 none is
        // offered.
        if (maxDuration - duration > 0) check.newStart = maxDuration - duration;
        check.error = translation::get(2036, "StartPos+Duration") + " " +
                      TStringUtils::getDurationStr(start + duration, false, true, true) + " " + longer + max;
    } else if (start + duration > maxDuration) {
        check.error = translation::get(2037, "Duration") + " " +
                      TStringUtils::getDurationStr(duration, false, true, true) + " " + longer + max;
    } else {
        check.ok = true;
    }
    return check;
}

// ---- Metronome ------------------------------------------------------------------------------

std::int32_t metronomeCadence(std::int32_t rpm) {
    // No cadence gives no metronome.
    if (rpm <= 0) return 0;
    // Cadences outside 53..107 are pinned to the slowest and fastest files, 50 and 110, so results
    // run from 50 to 110 in steps of 5.
    if (rpm >= 108) return 110;
    if (rpm <= 52) return 50;
    // 53..57 -> 55, 58..62 -> 60, ...: the nearest multiple of 5.
    return (rpm + 2) / 5 * 5;
}

std::string metronomeFolder(const std::string& programData) {
    std::filesystem::path folder(programData);
    // The /= operator of std::filesystem::path inserts the platform's separator between parts.
    folder /= "downloads";
    folder /= "media";
    folder /= "freeMedia";
    folder /= "metronome";
    return folder.string();
}

std::string metronomeFile(const std::string& folder, std::int32_t cadence) {
    return (std::filesystem::path(folder) / (TStringUtils::IntToStr3(cadence) + "-bpm-Pedalzon.mp3")).string();
}

void fillPlaylistWithMetronome(TExercise& exercise, TPlayList& playList1, const std::string& folder) {
    const TLegList legs = exercise.getAllLegs();
    // The exercise's leg cadences are overwritten with metronome cadences before entries are
    // built, so each file name matches a leg's stored rpm.
    for (TLeg* leg : legs)
        if (leg->rpm > 0) leg->rpm = metronomeCadence(leg->rpm);
    for (const TLeg* leg : legs) {
        if (leg->rpm < 1) {
            // Legs without a cadence become silent pauses of their full duration.
            playList1.addPause(leg->duration);
            continue;
        }
        const std::string file = metronomeFile(folder, leg->rpm);
        double rest = leg->duration;
        while (rest > 0) {
            // Long legs are split into pieces of at most 300 seconds, each playing the metronome
            // file from its start. Example: a 700-second leg gives 300, 300 and 100.
            const double part = std::min(rest, 300.0);
            playList1.addEntry(file, 0, part, 300, leg->rpm);
            rest -= core::roundHalfEven(part);
        }
    }
}

// ---- A video for the whole workout ----------------------------------------------------------

int fillWithVideo(TPlayList& playList1, const std::string& video, double videoSeconds, double workoutSeconds) {
    // The negated comparisons also reject NaN, and more than 100000 repeats are refused; in these
    // cases playlist 1 is left untouched and 0 is returned.
    if (!(videoSeconds > 0) || !(workoutSeconds > 0) || workoutSeconds / videoSeconds > 100000) return 0;
    playList1.clear();
    int added = 0;
    // The small tolerance keeps floating-point leftovers from adding a near-empty last entry.
    // Example: video 600, workout 1500 gives entries of 600, 600 and 300.
    for (double covered = 0; workoutSeconds - covered > 0.0005; ++added) {
        const double length = std::min(videoSeconds, workoutSeconds - covered);
        playList1.add(new TPlayEntry{video, length, 0, videoSeconds, 0});
        covered += length;
    }
    // Only video entries are added, so the audio flag is cleared.
    playList1.containsVideo = added > 0;
    playList1.containsAudio = false;
    return added;
}

// ---- Automatic music ------------------------------------------------------------------------

bool autoFillMusic(MediaServices& media, TExercise& exercise, TPlayList& playList1, EditorLog& log) {
    const TLegList legs = exercise.getAllLegs();
    // Workouts over two hours (7200 seconds) ask for long-workout media on the first try.
    const bool longWorkout = exercise.getDuration() > 7200;
    bool ok = media.autoFillPlaylist(playList1, legs, 0, false, exercise.sportType, exercise.importedExercise,
                                     longWorkout);
    // A failed first try is repeated with the long flag set; for a long workout that is the same
    // request again.
    if (!ok) ok = media.autoFillPlaylist(playList1, legs, 0, false, exercise.sportType, exercise.importedExercise, true);
    if (ok) {
        log.push_back("autoFillPlaylist: successful");
        exercise.containsAudio = true;
        // An empty playlist name is taken from the workout file's name with its first .pdzx
        // replaced by .pdzp; without .pdzx, the name equals the file name.
        if (exercise.playlist.empty()) exercise.playlist = replaceFirst(exercise.filename, ".pdzx", ".pdzp");
    } else {
        log.push_back("Not enough songs for " + exercise.name + " " + exercise.filename);
    }
    return ok;
}

// ---- Strength climb -------------------------------------------------------------------------

std::int32_t knownMediaDuration(const std::string& path, const std::vector<std::string>& toolFiles,
                                const std::vector<std::int32_t>& toolDurations, const std::vector<std::string>& files,
                                const std::vector<std::int32_t>& durations) {
    // Each list pair is searched only up to the shorter of its two vectors; the tool's list is
    // searched first, and the first matching path wins.
    for (std::size_t i = 0; i < toolFiles.size() && i < toolDurations.size(); ++i)
        if (toolFiles[i] == path) return toolDurations[i];
    for (std::size_t i = 0; i < files.size() && i < durations.size(); ++i)
        if (files[i] == path) return durations[i];
    return -1;
}

// A name without .mp4 comes back unchanged.
std::string climbCourseFile(const std::string& video) { return replaceFirst(video, ".mp4", ".mp4.gpx.zip"); }

bool generateStrengthClimb(TExercise& exercise, TPlayList& playList2, const std::string& video,
                           std::int32_t videoLength, EditorPosition& pos, EditorLog& log) {
    log.push_back("generateStrengthClimb start");
    // A negative length or no sequences returns before any change, apart from the log line.
    if (videoLength < 0 || exercise.sequenceList.empty()) return false;
    const double v = videoLength;
    TSequence* first = exercise.sequenceList.first();
    std::vector<std::unique_ptr<TLeg>> work;
    // The first sequence's legs are copied and then all deleted from it, so the copies can be
    // spread over new sequences; other sequences are not touched.
    for (const TLeg* leg : first->legList) work.push_back(leg->copyLeg());
    for (int l = first->legList.count() - 1; l >= 0; --l) first->legList.deleteAt(l);

    // Each new sequence plays once and is named after its position in the list.
    const auto newSequence = [&exercise]() {
        auto* seq = new TSequence();
        seq->loops = 1;
        exercise.sequenceList.add(seq);
        seq->name = "Seq " + std::to_string(exercise.sequenceList.count());
        return seq;
    };
    TSequence* current = first;
    TPlayEntry* entry = nullptr;
    // climb is the summed duration of the hard legs so far: the video position where the next
    // climb starts. Relax legs do not advance it.
    double climb = 0;
    bool previousHard = false;
    for (std::size_t i = 0; i < work.size(); ++i) {
        log.push_back("generateStrengthClimb " + std::to_string(i));
        TLeg* leg = work[i].get();
        // Legs at level L or above are climbs; all others are relax.
        const bool hard = leg->legLevel >= TLegLevel::L;
        if (!hard) {
            // A relax leg after a climb opens a new sequence with a new pause entry, and
            // consecutive relax legs extend that one pause. Leading relax legs stay in the first
            // sequence.
            if (previousHard) {
                log.push_back("generateStrengthClimb new relax");
                current = newSequence();
                entry = nullptr;
            } else {
                log.push_back("generateStrengthClimb enlarge relax");
            }
            if (!entry) entry = playList2.addEntry(kPauseFilename, 0, 0, 86400);
            // release hands the copy to the leg list, so work no longer deletes it.
            current->legList.add(work[i].release());
            entry->duration += leg->duration;
            previousHard = false;
            continue;
        }
        if (previousHard) {
            log.push_back("generateStrengthClimb enlarge XL");
        } else {
            log.push_back("generateStrengthClimb new XL");
            current = newSequence();
            // A new climb starts a sequence whose course offset and video entry begin at climb;
            // once the video is used up, climbs get pause entries.
            if (climb < v) {
                current->gpxFilename = climbCourseFile(video);
                current->gpxOffset = static_cast<std::int32_t>(climb);
                entry = playList2.addEntry(video, climb, 0, v);
                playList2.containsVideo = true;
            } else {
                entry = playList2.addEntry(kPauseFilename, 0, 0, 86400);
            }
        }
        current->legList.add(work[i].release());
        // A climb leg running past the video's end cuts the entry at that end, and the rest of the
        // leg becomes a pause. Example: v = 300, entry start 200, duration 0, leg 200: covered =
        // 100, duration = 100, pause 100.
        if (!entry->isPause() && entry->startPos + entry->duration + leg->duration > v) {
            const double covered = v - core::roundHalfEven(entry->startPos + entry->duration);
            entry->duration = v - core::roundHalfEven(entry->startPos);
            log.push_back("generateStrengthClimb setDur to " + std::to_string(core::roundHalfEven(entry->duration)) +
                          " and addPause in XL");
            entry = playList2.addEntry(kPauseFilename, 0, leg->duration - covered, 86400);
        } else {
            log.push_back("generateStrengthClimb enlarge XL-Duration");
            // This also extends a pause entry, so later legs of the same climb, after the video
            // ran out, lengthen that pause.
            entry->duration += leg->duration;
        }
        climb += leg->duration;
        previousHard = true;
    }
    log.push_back("generateStrengthClimb finished");
    // A workout that starts hard leaves the first sequence empty: it goes.
    if (first->legList.empty() && exercise.sequenceList.count() > 1) {
        exercise.sequenceList.deleteAt(0);
        // The remaining sequences are renamed by their new positions.
        for (int s = 0; s < exercise.sequenceList.count(); ++s)
            exercise.sequenceList[s]->name = "Seq " + std::to_string(s + 1);
    }
    // The ride and edit positions restart at the first loop of the first leg of the first
    // sequence.
    pos.curSeqNr = 0;
    pos.curLegNr = 0;
    pos.curLoopNr = 0;
    pos.editSeqNr = 0;
    pos.editLegNr = 0;
    pos.editLoopNr = 0;
    const TLeg* start = currentLeg(exercise, pos);
    pos.legDurationGone = pos.legDurationGoneReal = 0;
    // Leg timing starts fresh from the current leg's duration, or 0 when currentLeg finds none.
    pos.legDuration = pos.legDurationRest = start ? start->duration : 0;
    return true;
}

}  // namespace editor
