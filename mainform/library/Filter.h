#pragma once
// The workout grid's filters: type, duration and media buttons (and the combo boxes standing
// for them), clearing all filters and the grid's scroll buttons.

#include <string>
#include <vector>

class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

// Type filter of the buttons and of the combo items standing for them; null is "all".
void btExercisesOpenMyClick(WorkoutLibrary& library, ui::Control* sender);
// Type filter of a text item of the type combo box: "GROUP_SESSIONS", "FAVORITS" or a plan's name.
void typeFilterItem(WorkoutLibrary& library, const std::string& value);
void btExercises45minClick(WorkoutLibrary& library, ui::Control* sender);
// Media buttons: combine with the media choice already active.
void btExercisesWithMusicClick(WorkoutLibrary& library, ui::Control* sender);
// Media combo box: each choice replaces the previous one; the box itself is "video and music".
void btExercisesWithMusicClick2(WorkoutLibrary& library, ui::Control* sender);
void btExercisesClearFilterClick(WorkoutLibrary& library, ui::Control* sender);
void resetExerciseFilterButtons(WorkoutLibrary& library);
void updateExerciseScrollButtons(WorkoutLibrary& library);
// The grid's scroll event: the info panel follows its rows, the page buttons follow the top row.
void sgExercisesTopLeftChanged(WorkoutLibrary& library, int topRow);
// Pages the grid for iExercisesUp or iExercisesDown, two rows of overlap.
void sgExercisesUpClick(WorkoutLibrary& library, ui::Control* sender);
// Wheel over the grid: scrolls it and updates the page buttons.
void sgExercisesMouseWheel(WorkoutLibrary& library, int wheelDelta, bool& handled);
// The hint below a list of rows that leaves the grid mostly empty; own: the "My" type filter.
void checkForExercisesDownloadInfo(WorkoutLibrary& library, bool own);
// The type combo box's own text items, after the grid was built.
void fillTypeFilterItems(WorkoutLibrary& library, bool groupSessions, const std::vector<std::string>& plans);
void bindFilterControls(WorkoutLibrary& library);

}  // namespace workoutlibrary
