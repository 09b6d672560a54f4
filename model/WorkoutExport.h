#pragma once
// A workout as a file for other training programs: a ratio workout as a ZWO file, any
// other as an ERG file with watts.

#include <string>
#include <vector>

class TExercise;

// The lines of the export (written with a byte-order mark and CR LF after each line).
std::vector<std::string> getExportLines(const TExercise& workout);
// The proposed file name: the workout file's name without folder with its first ".pdzx"
// made ".erg" for ERG lines, else ".zwo"; a name without ".pdzx" stays as it is.
std::string exportFileName(const TExercise& workout, const std::vector<std::string>& lines);
