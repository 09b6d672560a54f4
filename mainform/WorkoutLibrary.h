#pragma once
// Workout library, editor and imports: what the window shell calls and reads. The
// operations are hooks until the library lands.

#include <memory>
#include <string>
#include <vector>

#include "mainform/FormPart.h"

class TDisplayExerciseBase;
class TExercise;
class TTraining;
class TMySpeedCalculator;
class TRider;
class TStatusF;

class WorkoutLibrary : public mainform::FormPart {
public:
    explicit WorkoutLibrary(TPedalzonF& form);

    // ---- The workout list
    mainform::Hook<void(TStatusF* status)> readAllExercises;
    mainform::Hook<void()> migrateMyExercises;
    mainform::Hook<void(ui::Control* sender)> refreshExerciseGrid;
    mainform::Hook<void(ui::Control* sender)> btExercisesClearFilterClick;
    mainform::Hook<void(ui::Control* sender)> btExerciseDescriptionClick;
    mainform::Hook<void(const std::string& rowText, bool flag)> readExerciseInfo;
    // Deletes the info rows under a clicked workout; the row they stood under, or -1.
    mainform::Hook<int(bool refilter)> removeExerciseInfoRows;
    mainform::Hook<void(ui::Control* sender)> sgExercisesApplyStyleLookup;
    mainform::Hook<void(int row, bool flag)> sgExercisesCellButtonClickInner;
    mainform::Hook<void(int row)> sgExercisesCellClickInner;
    // Moves the list's selection up (iExercisesUp) or down (iExercisesDown).
    mainform::Hook<void(ui::Control* sender)> sgExercisesUpClick;
    mainform::Hook<void()> showExerciseDownloadProgress;
    mainform::Hook<void()> myResizeExercises;
    mainform::Hook<void()> resizeExerciseFilter;
    mainform::Hook<TDisplayExerciseBase*(const std::string& index)> getDisplayExerciseByIndex;
    mainform::Hook<int(TDisplayExerciseBase* exercise)> getExerciseScreenshotMaxWidth;
    mainform::Hook<float()> getScrollBarWidth;

    // ---- The current workout
    mainform::Hook<void()> freeExercise;
    mainform::Hook<std::unique_ptr<TMySpeedCalculator>()> createSpeedCalculator;
    mainform::Hook<std::string()> getActiveRiderSportType;
    mainform::Hook<void(ui::Control* sender)> generateStrengthClimb;
    mainform::Hook<void(ui::Control* sender)> btWizardImportERGClick;
    mainform::Hook<void(TExercise* exercise, const std::string& file, const std::string& namePrefix,
                        const std::vector<std::string>& jsonLines, bool constantWarmUp, bool flag2, bool flag3,
                        TRider* rider)>
        importTrainingPeaksJson;
    mainform::Hook<std::string(const std::string& folder, const std::string& file)> resolveSaveDirectory;

    // ---- The editor
    mainform::Hook<void(ui::Control* sender)> btEditorAutoMusicClick;
    mainform::Hook<void(ui::Control* sender)> btEditorProModeClick;
    mainform::Hook<void(ui::Control* sender)> btPlayListSaveClick;
    mainform::Hook<void(int a, int b)> buildLegGrid;
    mainform::Hook<void(int followUp)> convertLegPercentToAbsolute;
    mainform::Hook<void(int followUp)> convertLegAbsoluteToPercent;
    mainform::Hook<void()> fillPlaylistWithMetronome;
    mainform::Hook<void()> layoutEditorProMode;
    mainform::Hook<void(bool a, bool b, bool c, bool d, bool e)> refreshEditor;
    mainform::Hook<void(int grid, bool flag)> refreshPlaylistGrids;
    mainform::Hook<void(bool playlist1)> resetEditorPlaylistTimes;
    mainform::Hook<void(TExercise* exercise)> setCadenceButtonsForSport;
    mainform::Hook<void(bool show)> showLegEditDetails;
    mainform::Hook<void(bool beginUpdate)> sizeLegGridColumns;

    // ---- State the shell reads and sets
    std::shared_ptr<TExercise> exercise;
    std::shared_ptr<TExercise> simpleExercise;
    bool updateExerciseList = false;
    int currContentType = 0;
    // The workout list has been read once.
    bool firstReadExercisesDone = false;
    int editorMode = -1;

    // ---- Read by the page clicks
    // The workout grid is to be built again when the list is shown next.
    bool updateExerciseDisplay = false;

    // ---- Distance legs of the run
    // Marks whether the current leg ends by distance; rider 1, 2 or 0 (each ride) notes
    // the ride's distance at the leg start.
    void checkForTargetMeter(std::int32_t rider, bool showLabels);
    mainform::Hook<void()> checkLegLevelRatio;
    mainform::Hook<void()> updateSimpleEditorButtons;
    mainform::Hook<void(bool showTargetDistance)> showLegTargetLabels;
    mainform::Hook<std::string(const std::string& description)> getGpxSummaryText;
    // ---- Called by the ride display tick
    mainform::Hook<void(const std::string& file, const std::string& selection, bool a, bool b, bool c, bool d,
                        bool e, bool f)>
        readExerciseFromFilename;
    // The workout grid for the workout of the current download.
    mainform::Hook<void()> updateExerciseGrid;

    // ---- Called by the run's start and stop
    mainform::Hook<void(TExercise* exercise)> setExerciseSportFromRider;
    mainform::Hook<void(TTraining* ride)> storeExercise;
    // Saves the workout under a file name in a folder.
    mainform::Hook<void(const std::string& name, const std::string& folder)> saveExercise;
    // Loads the workout of a file name or code ("0": the free training).
    mainform::Hook<void(const std::string& name)> readExercise;
};
