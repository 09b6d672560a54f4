#pragma once
// The download-list entry of a workout: the <entry> element that describes a
// workout with its texts, classification and the files a download must fetch.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Clock.h"

class TExercise;

struct TDownloadEntryFolders {
    std::string appPath;     // program folder
    std::string appPathRef;  // program-data folder, ending in the path delimiter
    std::string externalDevice1;
    std::string externalDevice2;
};

struct TDownloadEntryMedia {
    // File names of the entries of the two playlists (PlayList, playList2).
    std::vector<std::string> playList1;
    std::vector<std::string> playList2;
    // Seconds the known-media list holds for a file; -1 when unknown. May be empty.
    std::function<std::int32_t(const std::string&)> knownMediaDuration;
};

// Appends the element of `exercise` to `list`; without a list the lines replace
// the clipboard's text. With `withWorkoutFiles` the file list starts with the
// workout file and its playlist file. `now` dates the free-media line.
void writeDownloadListEntry(std::vector<std::string>* list, TExercise& exercise, const TDownloadEntryMedia& media,
                            const TDownloadEntryFolders& folders, bool withWorkoutFiles, TDateTime now);
