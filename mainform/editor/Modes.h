#pragma once
// The editor's Simple-Mode and Pro-Mode, new workouts with the help row, and the upload
// entry: operations on the editor part and the window; bindEditorModes fills the hooks
// that the window, the editor selector and the tab click call.

#include <string>

class WorkoutEditor;
namespace ui {
class Control;
}

namespace workouteditor {

// New of the library and the start page: the selector, with Ctrl a folder of workouts
// (with Ctrl and Alt the whole library again); refused while a ride is under way.
void btExerciseNewClick(WorkoutEditor& editor, ui::Control* sender);
void btExerciseOpenClick(WorkoutEditor& editor);
void openExerciseListFrom(WorkoutEditor& editor, const std::string& path);
// The selector's choice: an empty workout of that kind with one standard leg.
void createNewExerciseX(WorkoutEditor& editor, bool thisRatioExercise, bool bpmERG, bool simMode,
                        ui::Control* sender);
// Simple-Mode: a row under the single leg of a new workout holds the editor's help.
void addEditorHelpRow(WorkoutEditor& editor);
// The upload of the edited workout opens the downloads page with the cloud key.
void btEditorUploadClick(WorkoutEditor& editor, ui::Control* sender);
// Pro-Mode and Simple-Mode (editorMode 1 and 0), their layout and the leg detail fields.
void btEditorProModeClick(WorkoutEditor& editor, ui::Control* sender);
void layoutEditorProMode(WorkoutEditor& editor);
void refreshEditorButtonLayout(WorkoutEditor& editor);
void showLegEditDetails(WorkoutEditor& editor, bool show);
// The workout's start image from the open dialog; a cancelled dialog clears it.
void btEditorStartImageClick(WorkoutEditor& editor, ui::Control* sender);
// A caption wider than its button gets a smaller font than `size` (not below 8).
void fitCaptionFont(ui::Control* button, float size);
void bindEditorModes(WorkoutEditor& editor);

}  // namespace workouteditor
