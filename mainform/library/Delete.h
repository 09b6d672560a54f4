#pragma once
// Deleting a workout file of the library: the question names the file, its Yes deletes it.

class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

// Asks whether to delete the local workout that the sender's tag (a library key) names.
void btExerciseDeleteClick(WorkoutLibrary& library, ui::Control* sender);
// Yes of that question: deletes the file the question named, then reads the library again.
void deleteAskedWorkout(WorkoutLibrary& library);
void bindDeleteControls(WorkoutLibrary& library);

}  // namespace workoutlibrary
