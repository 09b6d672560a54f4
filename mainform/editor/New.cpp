// New workouts: the New button, the workout the editor selector's choice creates, with
// its help row in Simple-Mode, and the library list read from a chosen folder.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/editor/Modes.h"
#include "mainform/editor/Simple.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/Training.h"
#include "ui/GridSpan.h"

namespace {

// True only for a set rider whose training has crashed; such a training does not block New.
bool crashedRide(const std::shared_ptr<TTraining>& t, bool set) { return set && t && t->isCrashed; }

// Finds a named child of the window; it is nullptr when missing or of another type.
template <class T = ui::Control>
T* get(const WorkoutEditor& ed, const char* name) {
    return dynamic_cast<T*>(ed.form.findChild(name));
}

}  // namespace

namespace workouteditor {

void btExerciseNewClick(WorkoutEditor& ed, ui::Control*) {
    TPedalzonF& form = ed.form;
    WorkoutRun& run = form.workoutRun;
    const ui::Control* stop = get(ed, "btStop");
    // A running ride (Stop enabled) refuses New unless either rider's training has crashed.
    if (stop && stop->enabled && !crashedRide(run.trainingRider1.load(), run.trainingRider1Set) &&
        !crashedRide(run.trainingRider2.load(), run.trainingRider2Set)) {
        form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
        return;
    }
    // Ctrl opens a folder of workouts instead of the selector, after the side menu loses its
    // selection.
    if (TPedalzonF::isControlKeyPressed()) {
        if (auto* menu = form.sideMenu()) menu->unselectAll();
        btExerciseOpenClick(ed);
    } else {
        ed.showEditorSelector();
    }
}

void btExerciseOpenClick(WorkoutEditor& ed) {
    TPedalzonF& form = ed.form;
    // Alt reads the whole library again instead of asking for a folder.
    if (TPedalzonF::isAltKeyPressed()) {
        form.workoutLibrary.readAllExercises(nullptr);
        return;
    }
    openExerciseListFrom(ed, form.selectDirectory(translation::get(4021, "Choose a folder to read workouts"), "", false));
}

void openExerciseListFrom(WorkoutEditor& ed, const std::string& path) {
    TPedalzonF& form = ed.form;
    WorkoutLibrary& library = form.workoutLibrary;
    auto* grid = get<ui::Grid>(ed, "sgExercises");
    // beginUpdate and endUpdate bracket the rebuild. The list is emptied first, so the folder's
    // workouts replace the shown ones rather than adding to them.
    if (grid) grid->beginUpdate();
    library.displayExerciseList.clear();
    library.readExercises(path, true, false, false);
    library.buildExerciseGrid();
    library.updateExerciseCountHeader();
    if (grid) {
        grid->endUpdate();
        grid->selectRow(0);
    }
    const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    // With the player tab open, its click handler runs again so that it shows the new list.
    if (active && active->name == "tiPlayer") form.media.tiPlayerClick(get(ed, "tiPlayer"));
}

void createNewExerciseX(WorkoutEditor& ed, bool thisRatioExercise, bool bpmERG, bool simMode, ui::Control* sender) {
    TPedalzonF& form = ed.form;
    WorkoutRun& run = form.workoutRun;
    if (auto* menu = form.sideMenu()) menu->unselectAll();
    const ui::Control* editorTab = get(ed, "tiEditor");
    // The editor tab is shown first when the tab control or the editor tab is hidden.
    if (!form.TabControl || !form.TabControl->visible || !editorTab || !editorTab->visible)
        form.showTabControl("editor", "editor", true);
    ed.newExercise(true);
    TExercise* ex = ed.exercise();
    if (!ex) return;
    run.ratioExercise = thisRatioExercise;
    ex->ratioExercise = thisRatioExercise;
    ex->bpmErg = bpmERG;
    ex->sportType = form.sportType;
    // When the wanted mode equals the current one, the captions are set here. Otherwise the toggle
    // at the end switches the mode and sets them.
    if (simMode == ed.editorSIMMode) {
        ed.updateEditorRatioSwitch();
        if (thisRatioExercise)
            setSimpleEditorPercentCaptions(ed);
        else
            setSimpleEditorAbsoluteCaptions(ed);
    }
    run.forceSIMMode1 = false;
    run.forceSIMMode2 = false;
    run.displayERGSIMButtons(1);
    run.displayERGSIMButtons(2);
    form.planDownloads.resetDownloadCode();

    // No leg is current afterwards: numbers -1, pointers null, every duration 0.
    run.legDurationGone = 0;
    run.legDurationGoneReal = 0;
    run.legDurationRest = 0;
    run.legDuration = 0;
    run.isTargetDistance = false;
    run.curLegNr = run.curSeqNr = run.curLoopNr = -1;
    run.curLeg = nullptr;
    run.curSeq = nullptr;
    run.useLevelResistanceAlt = -1;
    run.exerciseDurationPlanned = run.exerciseDurationReal = run.exerciseDurationRest = 0;
    form.rideDisplay.displayLegTimes();

    const auto pick = [&ed](const char* name, int index) {
        if (auto* c = get<ui::ComboBox>(ed, name)) c->setItemIndex(index);
    };
    // The leg fields get fixed start choices for the standard leg added below.
    pick("cbLegLevel", 1);
    pick("cbLegRPM", 8);
    pick("cbLegRatio", 6);
    pick("cbLegBPMMin", 3);
    pick("cbLegBPMmax", 3);
    // The time edit takes a fraction of a day, so 180/86400 is 180 seconds.
    if (auto* duration = get<ui::TimeEdit>(ed, "teLegDuration")) duration->setTime(180 / 86400.0);
    if (ui::Control* merge = get(ed, "btLegMerge")) merge->enabled = false;

    run.clearGpxRect(true);
    if (ui::Control* zoom = get(ed, "rGPXZoom")) zoom->visible = false;
    form.workoutLibrary.simpleExercise.reset();
    form.resizeTimer1();
    form.arrangeRiderValueLabels();

    // A new workout has nothing to upload yet: the button is disabled and the image shows the
    // UploadCloudD bitmap.
    if (ui::Control* upload = get(ed, "btEditorUpload")) upload->enabled = false;
    if (auto* image = get<ui::Image>(ed, "iEditorUpload")) {
        image->bitmapName = "UploadCloudD";
        image->bitmap = form.getBitmap(image->bitmapName);
        image->repaint();
    }
    if (form.playListOwner == 1) {
        form.workoutLibrary.resetEditorPlaylistTimes(true);
        form.workoutLibrary.resetEditorPlaylistTimes(false);
    }
    form.tiEditorClick(get(ed, "tiEditor"));
    form.selectTab(get<ui::TabItem>(ed, "tiEditor"));
    form.media.resetMediaPlayer();

    // Adds the single standard leg after the reset, so its duration goes into zeroed totals.
    ed.btLegNewClick(sender);
    // Passing the switch as sender toggles editorSIMMode, so the workout ends in the requested
    // simMode.
    if (simMode != ed.editorSIMMode) ed.btEditorERGSIMClick(get(ed, "btEditorERGSIM"));
    // editorMode 0 or below is Simple-Mode, which gets the help row under the leg.
    if (form.workoutLibrary.editorMode <= 0) addEditorHelpRow(ed);
    mlog::info("btExerciseNewClick Finished");
}

void addEditorHelpRow(WorkoutEditor& ed) {
    TPedalzonF& form = ed.form;
    auto* grid = get<ui::Grid>(ed, "sgExercise");
    // Only a grid of exactly two rows, the fixed row and the single leg, gets the help row; any
    // other count leaves the grid as it is.
    if (!grid || grid->rowCount() != 2) return;
    grid->beginUpdate();
    grid->setRowCount(3);
    // The help row fills the grid's height left below rows 0 and 1, less 5.
    grid->setRowHeight(2, grid->height - grid->rowHeight(0) - grid->rowHeight(1) - 5);
    ui::setRowSpansAllColumns(*grid, 2, true);
    // The text sits in column 0 of a row spanning all columns; a low editor leaves it empty.
    grid->setCellText(
        0, 2,
        form.editorLowHeight
            ? std::string()
            : translation::get(2272,
                               "Your are in the Editor here to create your own exercise step by step with the buttons "
                               "on the right. You can add also music and videos. You have more functionalities in the "
                               "Pro-Mode but it´s more complex to use it. Sometimes it makes sense to switch for one "
                               "functionality in the Pro-Mode and switch back again."));
    grid->endUpdate();
    // The leg row stays selected, not the help row.
    grid->selectRow(1);
}

}  // namespace workouteditor
