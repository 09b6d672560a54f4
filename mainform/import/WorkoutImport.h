#pragma once
// Workout import and export of the workout list: the import command (btExerciseImport,
// btWizardImportERG, sgExercisesZWO), the dispatch of one file to its reader and the
// ZWO/ERG export of the info rows. It owns the import's folder and date; it adds workouts
// to the library and saves them through the editor's workout saving.

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"
#include "model/WorkoutImport.h"

class TExercise;

class WorkoutImport : public mainform::FormPart {
public:
    explicit WorkoutImport(TPedalzonF& form);
    void bindControls() override;

    // "Import" of the workout list and "Import ERG" of the start page; an empty sender is
    // the Yes answer of the import question (then it is not asked again).
    void btWizardImportERGClick(ui::Control* sender);
    // Imports one file into the current workout, shows messages and the workout.
    void importWorkoutFile(const std::string& fileName);
    // The export button of the info rows: the row's workout as ZWO or ERG file.
    void sgExercisesZWOClick(ui::Control* sender);
    // A downloaded ZWO text, line by line, into the workout (made empty by the caller):
    // the reader's result; on 0 the workout is named prefix + planned day + name and
    // gets its file name in the own-workouts folder (not written). Errors are shown only
    // with showMessages below call mode 2.
    int importZwoText(TExercise& workout, const std::string& prefix, std::vector<std::string> lines,
                      bool flattenWarmupCooldown, bool showMessages, std::int32_t fromWizard,
                      std::int32_t thresholdValue);
    // As importZwoText for a ZWO text in one piece, laid out one element a line first.
    int importZwoXmlPretty(TExercise& workout, const std::string& prefix, const std::string& text,
                           bool flattenWarmupCooldown, bool showMessages, std::int32_t fromWizard,
                           std::int32_t thresholdValue);
    // Sets the workout's display maximum and, for the current workout, the editor's choice.
    void selectEditorMaxRatio(TExercise& workout, std::int32_t highest);

    // The own-workouts folder: setting "MyExerciseDirectory", else the program-data folder
    // plus "myExercises"; a real path with a trailing separator.
    std::string myExerciseDirectory() const;
    // What the readers need of the window now.
    TWorkoutImportContext importContext();

    // Planned date of the last planned-workout download (0: none yet).
    TDateTime importExerciseDate = 0;
    // Set by the planned-workout downloads before they call a reader: the platform id of
    // the workout and the listed TrainingPeaks entries (null until listed).
    std::string lastWorkoutImportID;
    std::shared_ptr<const std::vector<TTrainingPeaksExercise>> tpEntryList;
    // The outcome of the last importWorkoutFile.
    TWorkoutImportOutcome lastOutcome;
    // Offers the media selector for an imported workout (until the media selector lands).
    mainform::Hook<void()> showMediaSelector;

private:
    bool importSucceeded() const;
    void storeImported(std::vector<std::string>& entries, const std::string& file);
};
