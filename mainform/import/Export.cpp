// The ZWO/ERG export of the info rows.

#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/WorkoutExport.h"

// Exports the workout of the clicked info row: the sender's tag names the workout, selecting it
// makes it the current workout, its export lines and file name come from the model, and the
// extension of that name picks the ERG or the ZWO save dialog before the lines are written.
void WorkoutImport::sgExercisesZWOClick(ui::Control* sender) {
    const std::string key = sender ? sender->tagString : std::string();
    if (key.empty()) {
        mlog::info("sgExercisesZWOClick: Should never happen");
        return;
    }
    // Selecting makes the row's workout the library's current workout, which is then read back
    // from form.workoutLibrary.exercise.
    form.workoutLibrary.selectExercise(key, -1, false, true);
    const TExercise* workout = form.workoutLibrary.exercise.get();
    if (!workout) return;
    const std::vector<std::string> lines = getExportLines(*workout);
    const std::string name = exportFileName(*workout, lines);
    const std::string folder = TFileUtils::adjustDir(TFileUtils::getAppSharedDownloadsPath(form.appPathRef));
    // The check is a case-sensitive match on the last four characters, so "Ride.erg" opens the ERG
    // dialog while "Ride.ERG" or "Ride.zwo" opens the ZWO one.
    const bool erg = name.size() >= 4 && name.compare(name.size() - 4, 4, ".erg") == 0;
    const std::string target =
        erg ? form.getSaveFileName(translation::get(2356, "Store the erg-File"), folder, name, "ERG-Files (*.erg)|*.erg")
            : form.getSaveFileName(translation::get(2348, "Store the zwo-File"), folder, name, "ZWO-Files (*.zwo)|*.zwo");
    // An empty name from the save dialog ends the export without writing anything.
    if (target.empty()) return;
    // A failed write is logged and shown to the rider; the exception goes no further.
    try {
        TFileUtils::writeFile2(target, lines);
    } catch (const std::exception& e) {
        mlog::error("sgExercisesZWOClick: " + std::string(e.what()));
        form.showInfo(translation::get(2089, "Can´t write the file") + " " + target + " " +
                          translation::get(2090, "Please check the folder and its rights."),
                      mtError);
    }
}
