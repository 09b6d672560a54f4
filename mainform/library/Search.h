#pragma once
// The search field of the workout list: the text is searched in the names, else as a code.

class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

void eExerciseSearchExit(WorkoutLibrary& library, ui::Control* sender);

}  // namespace workoutlibrary
