#pragma once
// The editor's simple panel: its level, value, cadence, heart-rate and duration buttons,
// its three small fields and the captions of its value buttons. Bound by the editor part.

#include <cstdint>

#include "model/SimpleEditor.h"

class WorkoutEditor;
namespace ui {
class Control;
}

namespace workouteditor {

void btSEXSClick(WorkoutEditor& editor, ui::Control* sender);
void btSEWatt55Click(WorkoutEditor& editor, ui::Control* sender);
void btSERPM60Click(WorkoutEditor& editor, ui::Control* sender);
void btSEBPM50Click(WorkoutEditor& editor, ui::Control* sender);
void btSEMinMinus300Click(WorkoutEditor& editor, ui::Control* sender);
void eSEBPMExit(WorkoutEditor& editor);
void eSERPMExit(WorkoutEditor& editor);
void eSETargetMeterExit(WorkoutEditor& editor);
void eSETargetMeterKeyDown(WorkoutEditor& editor, ui::Control* sender, std::uint16_t& key, char32_t& keyChar);
void setSimpleEditorInclineCaptions(WorkoutEditor& editor);
void setSimpleEditorPercentCaptions(WorkoutEditor& editor);
void setSimpleEditorAbsoluteCaptions(WorkoutEditor& editor);
// A value or the unit switch chosen in the target field's list.
void cbLegRatioClosePopup(WorkoutEditor& editor, ui::Control* sender);
// The simple editor's unit switch: the target field's switch entry, then the tag remembers
// the chosen mode.
void btSEFTP2WattClick(WorkoutEditor& editor, ui::Control* sender);
// The unit button's mark and the value captions follow the edited workout's unit.
void followWorkoutUnit(WorkoutEditor& editor);
// Moves a leg within its sequence or into another one (toSeq -1: a new first sequence,
// toSeq = the sequence count: a new last one); the moved leg becomes the edited one.
void moveLeg(WorkoutEditor& editor, int fromSeq, int fromLeg, int toSeq, int toLeg);
// Up and Down of the simple panel.
void btSEUpClick(WorkoutEditor& editor, ui::Control* sender);
// Row drag of the leg grid: only while no sequence repeats, never the header row.
bool sgExerciseCanDragRow(const WorkoutEditor& editor, int row);
// The row a drop lands on (a drop on the header lands on row 1); -1 refuses the drop.
int sgExerciseBeforeRowDrop(const WorkoutEditor& editor, int toRow);
void sgExerciseRowDragged(WorkoutEditor& editor, int fromRow, int toRow);
// The guards of a paused ride for the edited leg.
editor::EditGuard editGuard(const WorkoutEditor& editor);
// Disables the buttons whose guard fails; the templates follow the ride position.
void updateSimpleEditorButtons(WorkoutEditor& editor);
// Binds the panel's buttons and fields and fills the editor's guards.
void bindSimpleEditor(WorkoutEditor& editor);

}  // namespace workouteditor
