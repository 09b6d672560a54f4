#pragma once
// The description of the workout shown on the riding screen, with the course time of each
// active rider at an average power for a workout that follows one course.

#include <string>

class WorkoutLibrary;
namespace ui {
class Control;
}

namespace workoutlibrary {

struct WorkoutDescription {
    std::string text;
    // Asked as a question with an input for another power; else shown as information.
    bool asQuestion = false;
    int power = 0;
};

// The text for the current workout and the power typed into the question's input field.
WorkoutDescription describeWorkout(WorkoutLibrary& library, const std::string& typedPower);
void btExerciseDescriptionClick(WorkoutLibrary& library, ui::Control* sender);
void bindDescriptionControls(WorkoutLibrary& library);

}  // namespace workoutlibrary
