#pragma once
// Activating the training plan the workout list is filtered by, for the riders on the machine.

class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

// Asks whether to activate the plan: follow-up 85 rider 1, 86 rider 2, 87 both.
void btExercisesActivatePlanClick(WorkoutLibrary& library, ui::Control* sender);
// Yes of that question: the riders the follow-up names follow the plan from now on.
void activatePlan(WorkoutLibrary& library, int followUp);
void bindPlanControls(WorkoutLibrary& library);

}  // namespace workoutlibrary
