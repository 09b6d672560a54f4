/*
 * Deletes a library workout file in two steps. A click on the delete button resolves the key in
 * its tag to a local workout and asks a question that carries that workout's filename. The
 * registered Yes answer then reads the question's result string as a path and removes that file.
 * Afterwards the library is read again, and the storage page may check for removable files.
 * bindDeleteControls wires both steps and needs the form's controls to exist already.
 */
#include "mainform/library/Delete.h"

#include <filesystem>
#include <system_error>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/history/StoragePage.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"

namespace workoutlibrary {

namespace {

// Question id that links showQuestion in the click to registerAnswer in bindDeleteControls. Both
// must use the same value, or Yes deletes nothing.
constexpr int kDeleteYes = 8;

}  // namespace

void btExerciseDeleteClick(WorkoutLibrary& library, ui::Control* sender) {
    // A null sender or an empty tag ends here, and no question is asked.
    const std::string key = sender ? sender->tagString : std::string();
    if (key.empty()) return;
    // The file is resolved now, for the media choice of this moment, and travels with the
    // question: the answer deletes this file and no other.
    const TDisplayExercisePtr entry = library.getDisplayExerciseByCode(key, 1);
    // Only a TExercise with a filename can be deleted. Any other kind of entry is logged and
    // skipped.
    const auto* local = dynamic_cast<const TExercise*>(entry.get());
    if (!local || local->filename.empty()) {
        mlog::info("Delete workout: no local workout for " + key);
        return;
    }
    library.form.questions.setModalResultString(key);
    library.form.showQuestion(translation::get(3010, "Should I delete exercise") + " " + local->filename + " " +
                                  translation::get(3011, "?"),
                              kDeleteYes, 0, TModalContext{{}, local->filename});
}

void deleteAskedWorkout(WorkoutLibrary& library) {
    TPedalzonF& form = library.form;
    const std::string file = form.questions.modalResultString();
    if (file.empty()) return;
    library.removeExerciseInfoRows(true);
    mlog::info("Delete File: " + file);
    std::error_code ec;
    // The error_code overloads keep both calls from throwing. A path that is not a regular file
    // counts as a failure and is only logged. The reason is appended only when ec was set.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::remove(file, ec))
        mlog::info("Deleted File: " + file);
    else
        mlog::info("Delete File failed: " + file + (ec ? " (" + ec.message() + ")" : std::string()));
    // The library is read again whether or not the removal succeeded.
    library.readAllExercises(nullptr);
    // With no rider list at all, the removable-files check still runs.
    if (!form.riderList || !form.riderList->hasDifferentTypeOfRider()) {
        mlog::info("Check for removable files");
        form.rideHistory.storagePage->checkForRemovableFiles();
    }
}

void bindDeleteControls(WorkoutLibrary& library) {
    WorkoutLibrary* lib = &library;
    if (ui::Control* del = library.form.findChild("sgExercisesDelete"))
        del->onClick = [lib](ui::Control* sender) { btExerciseDeleteClick(*lib, sender); };
    library.form.registerAnswer({kDeleteYes}, TPedalzonF::Answer::Yes,
                                [lib](ui::Control*, int) { deleteAskedWorkout(*lib); });
}

}  // namespace workoutlibrary
