#pragma once
// The workout file (".pdzx"): a UTF-8 XML text with a byte-order mark and CR LF
// lines, one root element holding one or more workout elements. The file
// operations themselves are TExercise::saveAs and TExerciseList::read
// (model/Exercises.h); these are their pieces.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Clock.h"

class TExercise;

namespace exercisefile {

// The folders that stored media paths are made relative to.
struct MediaFolders {
    std::string appPath;
    std::string programData;
    std::string externalDevice1;
    std::string externalDevice2;
};

// The lines of one workout element (indented by two blanks), as saveAs writes
// them; uses the workout's current workoutStruct and lastUpdate.
std::vector<std::string> exerciseLines(const TExercise& exercise, const MediaFolders& folders);

// A leg duration as stored: mm:ss below one hour, h:mm:ss from one hour on;
// a negative duration is stored as 0.
std::string durationText(std::int32_t seconds);

// The heart-rate bounds as stored: one number when equal, "-1" when both are
// unset, only the upper bound when the lower one is unset, else min-max.
std::string bpmText(std::int32_t bpmMin, std::int32_t bpmMax);
// Reads a stored heart-rate text (also the form "-1-150"); throws EConvertError
// for a text that is not made of numbers.
void parseBpmText(const std::string& text, std::int32_t& bpmMin, std::int32_t& bpmMax);

// "YYYY-MM-DD hh:mm".
std::string lastUpdateText(TDateTime value);
// The date of a 16-character text (throws when it is none); 0 for other lengths.
TDateTime parseLastUpdate(const std::string& text);

// Deletes a file only when it resolves inside the program's folders; a file
// elsewhere is logged and left alone. True when the file was deleted.
bool deleteOwnFile(const std::string& path);

}  // namespace exercisefile
