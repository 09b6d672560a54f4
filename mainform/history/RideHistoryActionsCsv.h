#pragma once
// The CSV export of a ride's results: one block of eight columns per ride, with spreadsheet
// formulas, and two blocks side by side when two riders rode together. Headless.

#include <string>
#include <vector>

class TDeviceList;
class TRider;
class TTraining;

namespace mainform::results {

// The column letters a block's formulas use: NP value, watts, weight, threshold and heart-rate
// column, maximum heart rate.
struct CsvColumns {
    char v, w, k, t, h;
};
inline constexpr CsvColumns kFirstBlock{'B', 'C', 'D', 'F', 'H'};
inline constexpr CsvColumns kSecondBlock{'K', 'L', 'M', 'O', 'Q'};

// A text cell in double quotes: quotes doubled, a leading =, +, -, @, tab or CR guarded by "'".
std::string csvQuoted(const std::string& text);
// A cell written bare unless it holds a separator, a quote or a line end, or looks like a
// formula: then csvQuoted.
std::string csvBare(const std::string& text);

// The lines of one ride's block. `rider` may be null (not in the rider list).
std::vector<std::string> trainingCSVLines(TTraining& ride, const TRider* rider, const TDeviceList* devices,
                                          const CsvColumns& columns);

// The whole file's lines ("sep=," first); `other` is the other rider's ride when both rode.
std::vector<std::string> trainingCSV(TTraining& chosen, const TRider* chosenRider, TTraining* other,
                                     const TRider* otherRider, const TDeviceList* devices);

}  // namespace mainform::results
