#pragma once
// The layout of the workout page: filter rows, search box, command buttons, grid and its
// scroll buttons, by the grid's width.

class WorkoutLibrary;

namespace workoutlibrary {

// Lays the page out while it is visible; otherwise marks the layout as pending.
void myResizeExercises(WorkoutLibrary& library);
// The three filter combo boxes with their labels, between the page's left and the search box.
void resizeExerciseFilter(WorkoutLibrary& library);
void bindLayout(WorkoutLibrary& library);

}  // namespace workoutlibrary
