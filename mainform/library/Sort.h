#pragma once
// The workout grid's sort by header click and its cell looks; opening the selected row, the
// threshold-power check after opening, the action icons and the state of content downloads.

#include <memory>
#include <string>
#include <vector>

#include "model/DisplayExercises.h"

class WorkoutLibrary;
namespace ui {
class Control;
class Grid;
struct GestureInfo;
}  // namespace ui

namespace workoutlibrary {

// Column 7 is never sorted; columns 2 and 8 sort by the content code of column 9, which this
// brings into the form the column sorts by. The info rows are removed first.
void sgExercisesCanSortColumn(WorkoutLibrary& library, int col, bool& allow);
// Rows compared by the text of column 9 for columns 2 and 8, else the automatic order.
int sgExercisesCompareRows(const ui::Grid& grid, int col, int rowA, int rowB);
// A click on a header cell (the grid's own sort): ascending, or descending when the rows
// already stand ascending.
void sgExercisesHeaderClick(WorkoutLibrary& library, int col);

void sgExercisesDblClickInner(WorkoutLibrary& library, ui::Control* sender, bool askJoinGroupSession,
                              bool askGpxWarmUp);
TDisplayExercisePtr getSelectedDisplayExercise(WorkoutLibrary& library);
// A ratio workout opened while a shown rider has no threshold power.
void checkForBikeOrFTP(WorkoutLibrary& library);
// The action icon of every row for the media variant now chosen.
void refreshExerciseActionIcons(WorkoutLibrary& library);

// Puts the workout of a finished download in place of its offer.
void updateExerciseGrid(WorkoutLibrary& library, const TDisplayExercisePtr& offer);
// The download bars on the workouts page.
void showExerciseDownloadProgress(WorkoutLibrary& library);

// A long tap or double tap on the list acts as a double click (not over the page buttons).
void sgExercisesGesture(WorkoutLibrary& library, const ui::GestureInfo& info, bool& handled);
void bindSortControls(WorkoutLibrary& library);

}  // namespace workoutlibrary

namespace workoutlibrary {

// ---- Header filter drop-downs: a click near the right edge of a header cell opens the
// column's values instead of sorting.
bool sgExercisesNeedFilterDropDown(WorkoutLibrary& library, int col);
// The values the column's drop-down offers ("(All)" first).
std::vector<std::string> sgExercisesNeedFilterDropDownData(WorkoutLibrary& library, int col);
// Turns a chosen value (as the drop-down hands it over: "*" for "(All)", duration classes in
// double quotes) into the column's filter and applies it.
void sgExercisesFilterSelect(WorkoutLibrary& library, int col, const std::string& condition);
// Fills the drop-down menu of the column and shows it under the header cell; false when the
// column offers none.
bool showExerciseFilterDropDown(WorkoutLibrary& library, int col);

}  // namespace workoutlibrary

class TMySpeedCalculator;

namespace workoutlibrary {

// ---- Course summary and speed model of the current workout
// A speed calculator for the active rider (rider 1, else rider 2, else a 75 kg road rider).
std::unique_ptr<TMySpeedCalculator> createSpeedCalculator(WorkoutLibrary& library);
// One line of a course summary with its metric figures in the user's units (unchanged with
// metric units or without the markers).
std::string getGpxSummaryText(WorkoutLibrary& library, const std::string& line);
std::vector<std::string> getGpxSummaryLines(WorkoutLibrary& library, const std::vector<std::string>& lines);

}  // namespace workoutlibrary
