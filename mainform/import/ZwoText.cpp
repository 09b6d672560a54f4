// ZWO texts of the planned-workout downloads: read into a workout, named with the
// platform's prefix and the planned day, and shown when it is the editor's workout.

#include <chrono>
#include <thread>

#include "core/StringUtilsText.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/WorkoutReaders.h"

// Reads the lines with the table's ZWO reader, then names the workout; a missing reader or a
// failed naming returns -1, and a reader result other than 0 is returned unchanged before any
// naming.
int WorkoutImport::importZwoText(TExercise& workout, const std::string& prefix, std::vector<std::string> lines,
                                 bool flattenWarmupCooldown, bool showMessages, std::int32_t fromWizard,
                                 std::int32_t thresholdValue) {
    const TWorkoutImportContext context = importContext();
    const TWorkoutReaderTable& readers = workoutReaderTable();
    if (!readers.importZwo) return -1;
    // Messages are passed on only when showMessages is set and fromWizard is below 2.
    int result = readers.importZwo(workout, "", lines, flattenWarmupCooldown, showMessages && fromWizard < 2,
                                   fromWizard, thresholdValue, context);
    if (result != 0) return result;
    TWorkoutReadContext naming;
    naming.myExerciseDirectory = context.myExerciseDirectory;
    // Naming uses the planned date of the last download and the bulk flag, and fills the file name
    // within the own-workouts folder.
    if (!nameZwoTextWorkout(workout, prefix, importExerciseDate, context.inTrainingPeaksBulk, naming)) return -1;
    TPedalzonF::processMessages();
    // The editor, the media selector and the hourglass are touched only when the filled workout is
    // the current one.
    if (form.workoutLibrary.exercise.get() == &workout) {
        if (auto* name = control<ui::Edit>("eEditorName")) name->setText(workout.name);
        if (!context.inTrainingPeaksBulk) {
            if (form.uiSleep)
                form.uiSleep(1000);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            // A bulk download skips the pause and the media selector, though the hourglass is
            // still hidden.
            showMediaSelector();
        }
        form.hideHourglass();
    }
    return result;
}

int WorkoutImport::importZwoXmlPretty(TExercise& workout, const std::string& prefix, const std::string& text,
                                      bool flattenWarmupCooldown, bool showMessages, std::int32_t fromWizard,
                                      std::int32_t thresholdValue) {
    // The whole text starts as a single line; prettyXMLFull splits it into one element per line
    // before the lines are moved into importZwoText.
    std::vector<std::string> lines{text};
    TStringUtils::prettyXMLFull(lines);
    return importZwoText(workout, prefix, std::move(lines), flattenWarmupCooldown, showMessages, fromWizard,
                         thresholdValue);
}
