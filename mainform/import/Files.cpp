// Importing workout files: the import command and the dispatch of one file.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"

namespace {

// Reads a rider's connection check box: when the form has an enable check-box list and the box
// exists, the list's current state decides; otherwise mainform::isCheckedBox is asked with the
// box, which may be null here.
bool riderTicked(TPedalzonF& form, const char* name) {
    const ui::Control* box = form.findChild(name);
    if (form.enableCheckBoxList && box) return form.enableCheckBoxList->getCurrentState(box);
    return mainform::isCheckedBox(box);
}

}  // namespace

WorkoutImport::WorkoutImport(TPedalzonF& owner) : FormPart(owner) {}

// Both import buttons run the same handler; the answers to question 107 are bound here, so the
// question asked by btWizardImportERGClick leads back into the import or into the GPX reading.
void WorkoutImport::bindControls() {
    for (const char* name : {"btExerciseImport", "btWizardImportERG"})
        if (ui::Control* button = control<ui::Control>(name))
            button->onClick = [this](ui::Control* sender) { btWizardImportERGClick(sender); };
    if (ui::Control* zwo = control<ui::Control>("sgExercisesZWO"))
        zwo->onClick = [this](ui::Control* sender) { sgExercisesZWOClick(sender); };
    // The Yes answer calls the handler with a null sender, which skips the question and goes
    // straight to the file dialog.
    form.registerAnswer({107}, mainform::Answer::Yes, [this](ui::Control*, int) { btWizardImportERGClick(nullptr); });
    form.registerAnswer({107}, mainform::Answer::OK,
                        [this](ui::Control*, int) { form.rideDisplay.btWizardGPXReadClick(nullptr); });
    // Saving the edited workout: its buttons, panel actions and answers.
    WorkoutSave::create(form);
}

// Example: an empty setting gives the program path plus "myExercises/"; a stored folder that
// resolvedFolder cannot resolve (empty result) is used as written, and either way adjustDir
// supplies the trailing separator.
std::string WorkoutImport::myExerciseDirectory() const {
    std::string stored = form.configList.getStringValue("MyExerciseDirectory", "");
    if (stored.empty()) return TFileUtils::adjustDir(form.appPathRef) + "myExercises/";
    const std::string resolved = form.resolvedFolder(stored);
    return TFileUtils::adjustDir(resolved.empty() ? stored : resolved);
}

// Built fresh on each call, so readers see the current FTPs, sport type and download state;
// showError captures this, so the context must not outlive this object.
TWorkoutImportContext WorkoutImport::importContext() {
    TWorkoutImportContext context;
    context.myExerciseDirectory = myExerciseDirectory();
    context.importExerciseDate = importExerciseDate;
    context.ftp1 = form.workoutRun.ftp1;
    context.ftp2 = form.workoutRun.ftp2;
    context.sportType = form.workoutLibrary.getActiveRiderSportType().value_or(std::string());
    context.showError = [this](const std::string& text) { form.showInfo(text, mtError); };
    context.inTrainingPeaksBulk = form.workoutEditor.workoutSave->inTrainingPeaksBulk;
    context.lastWorkoutImportID = lastWorkoutImportID;
    context.tpEntryList = tpEntryList;
    return context;
}

// The reader chosen by importWorkoutFileInto drives the import through the host callbacks set up
// here; it decides when a new workout is made and when it is shown.
void WorkoutImport::importWorkoutFile(const std::string& fileName) {
    WorkoutRun& run = form.workoutRun;
    TWorkoutImportHost host;
    // Clears the previous workout and its skip and group-session state, then installs a new empty
    // workout as the current one and hands the reader a reference to it.
    host.newExercise = [this, &run]() -> TExercise& {
        form.workoutLibrary.freeExercise();
        run.skipCurSeqNr = -1;
        run.skipCurGPXZoom = -1;
        run.skipCurGPXTime = 0;
        form.groupRemote.setGroupSession(false, false);
        run.simpleExercise = false;
        form.workoutLibrary.exercise = std::make_shared<TExercise>();
        return *form.workoutLibrary.exercise;
    };
    host.showWorkout = [this](TExercise& workout) {
        selectEditorMaxRatio(workout, -1);
        form.media.resetMediaPlayer();
        // Shown as an opened workout is: the riding screen with diagram, values and Play.
        form.workoutRun.displayInitExercise(true, false, false);
        form.showExercise(nullptr);
        // This runs inside importWorkoutFileInto, before lastOutcome receives the reader's result,
        // so the kind tested here is the one set just before the call.
        if (lastOutcome.kind == TWorkoutFileKind::JSON)
            if (auto* name = control<ui::Edit>("eEditorName")) name->setText(workout.name);
    };
    const bool json = isJsonWorkoutPath(fileName);
    // A platform workout is shown a moment before the media selector offers itself; a bulk
    // download of planned workouts offers none.
    host.offerMediaSelector = [this, json] {
        // Workouts that are not JSON get the media selector at once, without the pause.
        if (!json) {
            showMediaSelector();
            return;
        }
        // Pending UI messages are handled first so the shown workout is drawn before the
        // one-second wait; the form's uiSleep hook is preferred over blocking the thread.
        TPedalzonF::processMessages();
        if (form.workoutEditor.workoutSave->inTrainingPeaksBulk) return;
        if (form.uiSleep)
            form.uiSleep(1000);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        showMediaSelector();
    };
    host.rider1 = run.rider1;
    host.rider2 = run.rider2;
    // The ZWO threshold is the FTP of the first rider who exists and whose connection box is
    // ticked; with neither, the host keeps its own default.
    if (run.rider1 && riderTicked(form, "cbConnectionsRider1"))
        host.zwoThreshold = run.rider1->getFTP(0);
    else if (run.rider2 && riderTicked(form, "cbConnectionsRider2"))
        host.zwoThreshold = run.rider2->getFTP(0);
    // Reset before the reader runs so that callbacks never see the previous file's outcome.
    lastOutcome = {};
    lastOutcome.kind = json ? TWorkoutFileKind::JSON : TWorkoutFileKind::UNKNOWN;
    // The busy indicator of a platform import goes on every way out.
    if (json) form.showHourglass();
    // The destructor runs on every return and on an exception from the reader, and hides the
    // hourglass only when this call showed it.
    struct HideHourglass {
        TPedalzonF& f;
        bool on;
        ~HideHourglass() {
            if (on) f.hideHourglass();
        }
    } hide{form, json};
    lastOutcome = importWorkoutFileInto(fileName, host, importContext());
    // Any file the reader could at least open brings up the quick panel, even when its import
    // failed.
    if (lastOutcome.kind != TWorkoutFileKind::UNREADABLE) form.rideDisplay.showQuickPanel();
}

// With highest at 0 or above, the free function sets the maximum and returns the index; otherwise
// the workout's current maximum is looked up in the entries, the last equal entry winning. A
// missing match or a workout other than the current one leaves the combo box untouched.
void WorkoutImport::selectEditorMaxRatio(TExercise& workout, std::int32_t highest) {
    // With -1 the workout keeps the maximum its reader chose.
    const auto& entries = editorMaxRatioEntries();
    int index = -1;
    if (highest >= 0) {
        index = ::selectEditorMaxRatio(workout, highest);
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == workout.maxLevelRatioDisplay) index = static_cast<int>(i);
    }
    if (index < 0 || form.workoutLibrary.exercise.get() != &workout) return;
    if (auto* combo = control<ui::ComboBox>("cbEditorMaxRatio")) combo->setItemIndex(index);
}

// Success needs a reader that ran, a non-negative result and a current workout with at least one
// leg.
bool WorkoutImport::importSucceeded() const {
    return lastOutcome.readerRan && lastOutcome.result >= 0 && form.workoutLibrary.exercise &&
           form.workoutLibrary.exercise->getLegCount() > 0;
}

// Expects a current workout, which importSucceeded guarantees. The folder test is an exact string
// comparison with myExerciseDirectory, so a file name pointing anywhere else is only logged.
void WorkoutImport::storeImported(std::vector<std::string>& entries, const std::string& file) {
    TExercise& workout = *form.workoutLibrary.exercise;
    const std::string folder = TFileUtils::getPath(workout.filename);
    const std::string name = TFileUtils::removePath(workout.filename);
    // Only the own-workouts folder plus a name without separator is written.
    if (name.empty() || folder != myExerciseDirectory()) {
        mlog::error("import: not stored outside the own-workouts folder: " + workout.filename);
        return;
    }
    // A failed write has shown its message; the file is not listed.
    if (!form.workoutEditor.workoutSave->saveExercise(name, folder)) return;
    // The summary entry reads like "Name (file.zwo)", the source file shown without its path.
    entries.push_back(workout.name + " (" + TFileUtils::removePath(file) + ")");
    // The list shows the new entry at once.
    if (form.workoutLibrary.updateExerciseDisplay) form.workoutLibrary.refreshExerciseGrid(nullptr);
}

// Imports one or more chosen files; each file replaces the current workout, and each successful
// one is saved to the own-workouts folder.
void WorkoutImport::btWizardImportERGClick(ui::Control* sender) {
    WorkoutRun& run = form.workoutRun;
    const ui::Control* stop = control<ui::Control>("btStop");
    // A training counts as crashed only when its set flag is on and the pointer is not null.
    const auto crashed = [](const std::shared_ptr<TTraining>& t, bool set) { return set && t && t->isCrashed; };
    // The import is refused while the Stop button is enabled, unless a set training of either
    // rider has crashed.
    if (stop && stop->enabled && !crashed(run.trainingRider1.load(), run.trainingRider1Set) &&
        !crashed(run.trainingRider2.load(), run.trainingRider2Set)) {
        form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
        return;
    }
    const ui::Control* gpxRead = control<ui::Control>("btWizardGPXRead");
    // A click asks question 107 unless the GPX read button is visible; the answer returns through
    // the handlers bound in bindControls.
    if (sender && !(gpxRead && gpxRead->visible)) {
        form.showQuestion(translation::get(3131, "Would you to import a real course (GPX) or|a structured workout "
                                                 "(ZWO/ERG/MRC)?"),
                          107, 107);
        return;
    }
    form.planDownloads.resetDownloadCode();
    const std::vector<std::string> files =
        form.getOpenFileNames(translation::get(4019, "Choose a erg/mrc/zwo/json-file"), myExerciseDirectory(),
                              "ERG-Files (*.txt;*.erg;*.mrc;*.zwo;*.json)|*.txt;*.erg;*.mrc;*.zwo;*.json", true);
    if (files.empty()) return;
    // A single file gets no summary message; its entry list is thrown away after the save.
    if (files.size() == 1) {
        importWorkoutFile(files.front());
        // Stored at once, so that every imported workout is in the library.
        std::vector<std::string> entries;
        if (importSucceeded()) storeImported(entries, files.front());
        return;
    }
    // Each file is imported into a newly created current workout, so only the last stays current;
    // a failed file skips the save and the list.
    std::vector<std::string> entries;
    for (const std::string& file : files) {
        importWorkoutFile(file);
        // A file whose reader failed is neither stored nor listed.
        if (importSucceeded()) storeImported(entries, file);
    }
    std::string list;
    // Entries are joined with leading "|" line separators, e.g. "...:|A (a.zwo)|B (b.erg)"; if
    // none succeeded only the heading is shown.
    for (const std::string& e : entries) list += "|" + e;
    form.showInfo(translation::get(2335, "Following workouts was imported:") + list, mtInformation);
}
