#pragma once
// The Done and favourite buttons of the workout info panel.

#include <string>

class TDisplayExerciseBase;
class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

// Whether the ","-separated codes hold `code` as a whole item.
bool hasCodeItem(const std::string& codes, const std::string& code);
// Tags and looks of both buttons for the described variant of the entry `key`; shows the Done
// button for a workout of a taking-part rider's current plan, else the favourite button.
void setDoneAndFavoriteButtons(WorkoutLibrary& library, const TDisplayExerciseBase& described, const std::string& key);
void sgExercisesDoneClick(WorkoutLibrary& library, ui::Control* sender);
void sgExercisesFavoritsClick(WorkoutLibrary& library, ui::Control* sender);
void bindDoneControls(WorkoutLibrary& library);

}  // namespace workoutlibrary
