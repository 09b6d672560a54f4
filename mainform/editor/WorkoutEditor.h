#pragma once
// The workout editor: the leg grid and the editor's refresh cycle, the leg and workout
// fields with their key filters, templates, the simple editor, Pro/Simple mode, New, the
// selector, moving and editing legs and sequences, the editor's playlist grids
// (playlistGrids) and saving the edited workout (workoutSave). The edited workout is the
// library's current workout; the editor calls the run, the library, the ride display
// (diagram) and the media part.

#include <cstdint>
#include <memory>
#include <string>

#include "mainform/shell/FormPart.h"
#include "model/EditorOps.h"
#include "model/LegGrid.h"

class TExercise;
class TLeg;
class TSequence;
class EditorPlaylistGrids;
class TFEditorSelector;
class WorkoutSave;
class TEditorSelectorHost;

class WorkoutEditor : public mainform::FormPart {
public:
    explicit WorkoutEditor(TPedalzonF& form);
    void bindControls() override;

    // Saving the edited workout (made when the workout import binds its controls) and the
    // editor's two playlist grids.
    std::shared_ptr<WorkoutSave> workoutSave;
    std::shared_ptr<EditorPlaylistGrids> playlistGrids;

    // ---- Edit position: sequence, loop and leg index; -1 and none when no leg is edited
    std::int32_t editSeqNr = -1;
    std::int32_t editLoopNr = -1;
    std::int32_t editLegNr = -1;
    TSequence* editSeq = nullptr;  // owned by the workout
    TLeg* editLeg = nullptr;       // owned by editSeq
    // The editor edits slopes rather than power targets.
    bool editorSIMMode = false;
    // Selecting a leg also selects the matching playlist row.
    bool doExerciseSelect = false;
    // Pixels per second of leg duration in the timeline view.
    double playlistHeightSize = 0;

    // ---- Leg grid and refresh
    TExercise* exercise() const;
    // The edited workout counts as a run workout.
    bool isRunExercise() const;
    editor::LegTextOptions legTextOptions() const;
    void buildLegGrid(bool selectFirstRow, bool keepEditPosition);
    void fillLegGridRow(int row, std::int32_t total, int seqIndex, int loopIndex, int legIndex, const TLeg* leg);
    void sizeLegGridColumns(bool suspendUpdates);
    void refreshEditor(bool redisplayWorkout, bool rebuildGrid, bool selectFirstRow, bool markRidePositions,
                       bool keepEditPosition);
    void updateEditorRatioSwitch();
    void updateEditorButtonImages();
    // Every edit ends here: save on, upload and group session off.
    void markExerciseChanged();
    void sgExerciseCellClick(ui::Control* sender, int col, int row);
    void sgExerciseFixedCellClick(int col, int row);
    void highlightLegInDiagram(int seqIndex, int loopIndex, int legIndex);
    // Makes the leg at this position the edited one (-1: none).
    void setEditPosition(int seqIndex, int loopIndex, int legIndex);

    // ---- Leg and workout fields
    void cbLegRatioExit(ui::Control* sender);
    void cbLegRPMExit();
    void cbLegBPMMinExit();
    void cbLegBPMmaxExit();
    void cbLegLevelExit();
    void cbEditorSeqLoopsExit();
    void cbEditorSeqLoopsSetItemIndex(const TSequence* seq);
    void cbEditorMaxRatioChange();
    void checkLegLevelRatio();
    void updateStartedRideTargets();
    // Keeps level and target of a leg in one band (levelChanged: the level was set).
    void syncLegLevelAndRatio(TLeg* leg, bool levelChanged);
    // The edited leg's heart-rate bounds from its target while they follow it.
    void setDefaultBPMFromRatio();
    // Key filter of the cadence, heart-rate and target fields: Enter runs the field's exit
    // handler; other characters are dropped unless the field takes them.
    void legFieldKeyDown(ui::Control* sender, std::uint16_t& key, char32_t& keyChar);

    // ---- New workout, legs and templates
    void newExercise(bool emptyPlaylists);
    // A leg at the edited position; with btEditorSeqNew as sender in a new sequence.
    void insertEditorLeg(ui::Control* sender, std::int32_t duration, std::int32_t rpm);
    // The nine template images.
    void iEditorS1Click(ui::Control* sender);
    void updateEditorLegButtons(ui::Control* sender);
    // Removes every sequence; with an image as sender the caller refreshes.
    void btLegClearClick(ui::Control* sender);

    // ---- Operations of other parts of the editor and the window
    mainform::Hook<void(ui::Control* button, bool down, bool alignGrids)> updatePlaylistAlignButton;
    mainform::Hook<void()> alignEditorGridHeights;
    mainform::Hook<void(ui::Control* bar)> highlightDiagramRect;
    mainform::Hook<bool()> canMoveLegUp;
    mainform::Hook<bool()> canMoveLegDown;
    mainform::Hook<bool()> canAddLeg;
    mainform::Hook<bool()> canDeleteLeg;
    // Seconds of the two editor playlists (-1 while they are empty).
    mainform::Hook<double()> playListDuration;
    mainform::Hook<double()> playList2Duration;
    // Empties both editor playlists, their file name and grids.
    mainform::Hook<void()> clearEditorPlaylists;
    // The edited sequence may lose a loop during a paused ride.
    mainform::Hook<bool()> canDecreaseSequenceLoops;

    // ---- editor operations
    // The edit and ride position as the model's operations take them, and back.
    editor::EditorPosition editorPosition() const;
    void applyEditorPosition(const editor::EditorPosition& pos);
    void btLegNewClick(ui::Control* sender);
    void btLegDeleteClick(ui::Control* sender);
    void btLegMergeClick(ui::Control* sender);
    void btEditorLoopPlusClick(ui::Control* sender);
    void btEditorPrevSeqClick(ui::Control* sender);
    void btEditorSeqDeleteClick(ui::Control* sender);
    void btEditorSeqUnloopClick(ui::Control* sender);
    void btEditorSequenceModeClick(ui::Control* sender);
    void btEditorMusicModeClick(ui::Control* sender);
    void lEditorSeqLegClick(ui::Control* sender);
    void btEditorERGSIMClick(ui::Control* sender);
    // The grid row of a leg in a pass (-1 for a sequence that does not exist).
    int getLegGridRow(int seqIndex, int loopIndex, int legIndex) const;
    void setCadenceButtonsForSport(TExercise* exercise);
    // The labels and buttons of an empty workout.
    void resetWorkoutPosition();
    void logDurationLine();
    // 80 and 82 take rider 1's threshold, any other number rider 2's.
    void convertLegPercentToAbsolute(int followUp);
    void convertLegAbsoluteToPercent(int followUp);
    // The unit switch of the simple editor follows a workout being shown: no targets change.
    void followWorkoutUnit();
    // The recalculation question asked when the user switched the unit: for which workout,
    // and its follow-up. Its Yes converts only that switch's targets.
    const TExercise* unitQuestionWorkout = nullptr;
    int unitQuestionFollowUp = 0;
    void migrateMyExercises();
    void registerEditorAnswers();
    // ---- editor selector and fields
    // The editor selector, created on its first opening.
    std::shared_ptr<TFEditorSelector> editorSelectorForm;
    std::shared_ptr<TEditorSelectorHost> editorSelectorHost;
    void showEditorSelector();
    // Hands the selector's choice to the new-workout operation of the editor.
    mainform::Hook<void(bool thisRatioExercise, bool bpmERG, bool simMode, ui::Control* sender)> createNewExerciseX;
    mainform::Hook<void(ui::Control* sender)> btEditorUploadClick;
    // Applies start and duration of the selected entry of playlist 0 or 1; 1 when applied.
    mainform::Hook<int(int kind, ui::Grid* grid, ui::Control* startField, ui::Control* durationField)>
        saveStartPosDurationChange;
    void bindTextFields();
    void cbLegRPMClosePopup();
    void eEditorAuthorKeyDown(std::uint16_t& key, char32_t& keyChar);
    void eEditorSeqNameExit();
    void eEditorSeqCommentExit();
    void eLegCommentExit();
    void eLegPositionExit();
    void teLegDurationExit();
    // The editor's playlist time fields (playlist 0 or 1) and the player's pair.
    void editorPlaylistTimesExit(int kind);
    void teStartPosExit();
    // Hover look of a toolbar picture while its button is enabled.
    void toolbarImageHover(const char* button, const char* image, const char* look);
    void iEditorFoldSimpleClick(ui::Control* sender);

private:
    void bindEditorOperations();
    // Selects a grid row and makes its leg the edited one.
    void selectLegRow(int row);
    ui::Control* find(const char* name) const;
    bool enabled(const char* name) const;
    void setEnabled(const char* name, bool on);
    std::string fieldText(const ui::Control* field) const;
    void closeLegEdit(bool redisplay, bool rebuild, bool keep, bool updateRides);
    void rideDurationsGrow(double difference);
    void heartRateExit(bool isMax);
    // The target of the simple editor's "60" value button.
    std::int32_t sixtyButtonTarget() const;
};
