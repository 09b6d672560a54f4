// The editor's operations on legs and sequences, the ERG/SIM switch, the cadence buttons by
// sport, the target conversions and the migration of old workouts: the model functions of
// model/EditorOps with the window's position, labels and buttons around them.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/editor/Modes.h"
#include "mainform/editor/Playlists.h"
#include "mainform/editor/Simple.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "model/Rider.h"

namespace {

// Writes each line the model functions collected to the log, in their order.
void logAll(const editor::EditorLog& log) {
    for (const std::string& line : log) mlog::info(line);
}

}  // namespace

// Takes a snapshot of the edit position and the ride's position and clocks, the form in which the
// editor:: model functions read and change them.
editor::EditorPosition WorkoutEditor::editorPosition() const {
    const WorkoutRun& r = form.workoutRun;
    editor::EditorPosition p;
    p.editSeqNr = editSeqNr;
    p.editLegNr = editLegNr;
    p.editLoopNr = editLoopNr;
    p.curSeqNr = r.curSeqNr;
    p.curLegNr = r.curLegNr;
    p.curLoopNr = r.curLoopNr;
    p.legDuration = r.legDuration;
    p.legDurationRest = r.legDurationRest;
    p.legDurationGone = r.legDurationGone;
    p.legDurationGoneReal = r.legDurationGoneReal;
    p.exerciseDurationPlanned = r.exerciseDurationPlanned;
    p.exerciseDurationReal = r.exerciseDurationReal;
    p.exerciseDurationRest = r.exerciseDurationRest;
    p.isTargetDistance = r.isTargetDistance;
    return p;
}

// Writes a snapshot back, then resolves the four sequence and leg pointers anew from its numbers,
// so no pointer survives a change of the lists. Without an exercise all four are nullptr.
void WorkoutEditor::applyEditorPosition(const editor::EditorPosition& p) {
    WorkoutRun& r = form.workoutRun;
    editSeqNr = p.editSeqNr;
    editLegNr = p.editLegNr;
    editLoopNr = p.editLoopNr;
    r.curSeqNr = p.curSeqNr;
    r.curLegNr = p.curLegNr;
    r.curLoopNr = p.curLoopNr;
    r.legDuration = p.legDuration;
    r.legDurationRest = p.legDurationRest;
    r.legDurationGone = p.legDurationGone;
    r.legDurationGoneReal = p.legDurationGoneReal;
    r.exerciseDurationPlanned = p.exerciseDurationPlanned;
    r.exerciseDurationReal = p.exerciseDurationReal;
    r.exerciseDurationRest = p.exerciseDurationRest;
    r.isTargetDistance = p.isTargetDistance;
    const TExercise* ex = exercise();
    editSeq = ex ? editor::editedSequence(*ex, p) : nullptr;
    editLeg = ex ? editor::editedLeg(*ex, p) : nullptr;
    r.curSeq = ex ? editor::currentSequence(*ex, p) : nullptr;
    r.curLeg = ex ? editor::currentLeg(*ex, p) : nullptr;
}

// Gives -1 without an exercise.
int WorkoutEditor::getLegGridRow(int seqIndex, int loopIndex, int legIndex) const {
    const TExercise* ex = exercise();
    return ex ? editor::legGridRow(*ex, seqIndex, loopIndex, legIndex) : -1;
}

// Logs the planned time gone over the planned total.
void WorkoutEditor::logDurationLine() {
    const WorkoutRun& r = form.workoutRun;
    mlog::info("Duration Line after change: " + TStringUtils::getDurationStr(r.exerciseDurationGonePlanned) + "/" +
               TStringUtils::getDurationStr(r.exerciseDurationPlanned));
}

// Row 0 and rows beyond the grid are ignored. A valid row is selected and the cell click runs for
// column 0, so the leg fields follow as after a real click.
void WorkoutEditor::selectLegRow(int row) {
    auto* grid = control<ui::Grid>("sgExercise");
    if (!grid || row < 1 || row >= grid->rowCount()) return;
    grid->selectRow(row);
    sgExerciseCellClick(grid, 0, row);
}

// reset() clears the snapshot. The window then shows a zero leg time and no repetition, disables
// the loop buttons and hides the skip boxes.
void WorkoutEditor::resetWorkoutPosition() {
    editor::EditorPosition p = editorPosition();
    p.reset();
    applyEditorPosition(p);
    if (auto* t = control<ui::TextControl>("lTimeLeg")) t->setText(TStringUtils::getDurationStr(0));
    if (auto* t = control<ui::TextControl>("lEditorLoop")) t->setText(translation::get(1566, "no repetition"));
    setEnabled("btEditorLoopPlus", false);
    setEnabled("btEditorLoopMinus", false);
    for (const char* box : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
        if (ui::Control* c = find(box)) c->visible = false;
}

void WorkoutEditor::btLegNewClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex) return;
    auto* grid = control<ui::Grid>("sgExercise");
    // The new leg's row is the one after the selection, or row 1 when the grid is empty.
    const int target = grid && grid->rowCount() > 0 ? grid->selectedRow() + 1 : 1;
    const bool seqNew = sender && sender == find("btEditorSeqNew");
    const double before = form.workoutRun.exerciseDurationPlanned;
    // The GPX sequence button passes 0 as the second argument; every other sender passes -1.
    insertEditorLeg(sender, sender && sender == find("btEditorSeqGPX") ? 0 : -1, -1);
    if (editLeg) editLeg->comment.clear();
    form.workoutRun.initNextNr();
    // A new sequence keeps the refresh's selection; other adds select the new leg's row.
    refreshEditor(true, true, false, false, seqNew);
    if (!seqNew) selectLegRow(target);
    markExerciseChanged();
    // The totals grow by the new leg once per pass.
    if (editLeg && form.workoutRun.exerciseDurationPlanned == before) {
        // Fewer than 2 loops count once. Example: a 60 s leg in a sequence of 3 loops adds 180 s,
        // but only when the insert left the planned total unchanged.
        const double loops = editSeq && editSeq->loops >= 2 ? editSeq->loops : 1;
        editor::EditorPosition p = editorPosition();
        p.addToTotals(editLeg->duration * loops);
        applyEditorPosition(p);
    }
    form.rideDisplay.displayLegTimes();
    // The first leg makes the workout playable: Play is enabled, the play icon shows and the pause
    // icon hides.
    if (!enabled("btPlay")) {
        setEnabled("btPlay", true);
        setEnabled("rPlay", true);
        if (ui::Control* c = find("rPlay")) c->visible = true;
        if (ui::Control* c = find("rPause")) c->visible = false;
        mlog::info("enabledPlay (btLegNewClick)");
    }
    const bool repeats = editSeq && editSeq->loops > 1;
    // Minus needs a repeated sequence; a canDecreaseSequenceLoops without a value counts as
    // allowed.
    setEnabled("btEditorLoopMinus", repeats && canDecreaseSequenceLoops().value_or(true));
    setEnabled("btEditorLoopPlus", true);
    setEnabled("cbEditorSkipFirstLeg", repeats);
    setEnabled("cbEditorSkipLastLeg", repeats);
    logDurationLine();
}

void WorkoutEditor::btLegDeleteClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex) return;
    auto* grid = control<ui::Grid>("sgExercise");
    // The selected row is taken before the delete, for the selection afterwards.
    const int row = grid ? grid->selectedRow() : -1;
    editor::EditorPosition p = editorPosition();
    editor::EditorLog log;
    const editor::LegDeleteResult r = editor::deleteEditedLeg(*ex, p, log);
    logAll(log);
    // Nothing deleted leaves the position and the window unchanged.
    if (!r.deleted) return;
    applyEditorPosition(p);
    // A workout left without legs gets its whole position reset.
    if (r.empty) resetWorkoutPosition();
    // When the ride's leg moved, checkForTargetMeter runs for the new current leg.
    if (r.currentMoved && form.workoutRun.curLeg) form.workoutLibrary.checkForTargetMeter(0, true);
    form.rideDisplay.displayLegTimes();
    refreshEditor(true, true, false, false, true);
    // The same row is selected again, clamped to the leg count. Example: deleting the last of 3
    // legs at row 3 selects row 2.
    selectLegRow(std::min(row, ex->getLegCount()));
    markExerciseChanged();
    updateEditorLegButtons(sender);
    // With only the fixed row left, both delete buttons and Play are disabled, and Play gets the
    // PlayRoundG bitmap.
    if (!grid || grid->rowCount() <= 1) {
        setEnabled("btLegDelete", false);
        setEnabled("btSEDelete", false);
        if (enabled("btPlay")) {
            setEnabled("btPlay", false);
            setEnabled("rPlay", false);
            if (auto* b = control<ui::Button>("btPlay")) {
                b->bitmapName = "PlayRoundG";
                b->bitmap = form.getBitmap("PlayRoundG");
            }
            mlog::info("disaabledPlay (btLegDeleteClick)");
        }
    }
    form.workoutRun.initNextNr();
    logDurationLine();
}

void WorkoutEditor::btLegMergeClick(ui::Control*) {
    TExercise* ex = exercise();
    if (!ex) return;
    auto* grid = control<ui::Grid>("sgExercise");
    // An empty grid reselects row 1 after the merge.
    const int row = grid && grid->rowCount() > 0 ? grid->selectedRow() : 1;
    editor::EditorPosition p = editorPosition();
    editor::EditorLog log;
    const bool merged = editor::mergeEditedLeg(*ex, p, log);
    logAll(log);
    // A failed merge leaves everything unchanged.
    if (!merged) return;
    applyEditorPosition(p);
    refreshEditor(true, true, false, false, false);
    selectLegRow(row);
    markExerciseChanged();
    form.workoutRun.initNextNr();
}

void WorkoutEditor::btEditorLoopPlusClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex || !editSeq) return;
    const auto checked = [this](const char* name) {
        const auto* box = control<ui::CheckBox>(name);
        return box && box->isChecked();
    };
    // The sender picks the change: Minus, one of the skip boxes, or Plus. Any other sender,
    // nullptr included, does nothing.
    editor::LoopChange change = editor::LoopChange::Plus;
    if (sender == find("btEditorLoopMinus")) change = editor::LoopChange::Minus;
    else if (sender == find("cbEditorSkipFirstLeg")) change = editor::LoopChange::SkipFirst;
    else if (sender == find("cbEditorSkipLastLeg")) change = editor::LoopChange::SkipLast;
    else if (!sender || sender != find("btEditorLoopPlus")) return;
    editor::EditorPosition p = editorPosition();
    editor::EditorLog log;
    // The states of both skip boxes go along with every change, not only with the skip changes.
    editor::changeLoops(*ex, p, change, checked("cbEditorSkipFirstLeg"), checked("cbEditorSkipLastLeg"), log);
    logAll(log);
    applyEditorPosition(p);
    // After the change, Minus needs at least two loops and the model's consent.
    const bool canMinus = editSeq && editSeq->loops >= 2 && canDecreaseSequenceLoops().value_or(true);
    setEnabled("btEditorLoopMinus", canMinus);
    form.rideDisplay.displayLegTimes();
    form.workoutRun.initNextNr();
    refreshEditor(true, true, false, false, true);
    markExerciseChanged();
    logDurationLine();
}

void WorkoutEditor::btEditorPrevSeqClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex) return;
    editor::EditorPosition p = editorPosition();
    // Steps to the next sequence when the sender is btEditorNextSeq, and to the previous one for
    // any other sender.
    editor::selectSequence(*ex, p, sender == find("btEditorNextSeq"));
    applyEditorPosition(p);
    refreshEditor(true, true, false, false, true);
    const bool repeats = editSeq && editSeq->loops > 1;
    setEnabled("cbEditorSkipFirstLeg", repeats);
    setEnabled("cbEditorSkipLastLeg", repeats);
}

void WorkoutEditor::btEditorSeqDeleteClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex) return;
    editor::EditorPosition p = editorPosition();
    editor::EditorLog log;
    const editor::SequenceDeleteResult r = editor::deleteEditedSequence(*ex, p, log);
    logAll(log);
    if (!r.deleted) return;
    applyEditorPosition(p);
    // Deleting the last sequence leaves an empty workout and resets the position.
    if (r.empty) resetWorkoutPosition();
    // When the ride's leg moved, the leg time label shows the new leg duration.
    if (r.currentMoved && form.workoutRun.curLeg)
        if (auto* t = control<ui::TextControl>("lTimeLeg"))
            t->setText(TStringUtils::getDurationStr(form.workoutRun.legDuration));
    form.rideDisplay.displayLegTimes();
    updateEditorLegButtons(sender);
    refreshEditor(true, true, false, false, true);
    // With no sequence left, Merge is disabled.
    if (ex->sequenceList.empty()) setEnabled("btLegMerge", false);
    markExerciseChanged();
    logDurationLine();
}

void WorkoutEditor::btEditorSeqUnloopClick(ui::Control*) {
    TExercise* ex = exercise();
    if (!ex) return;
    auto* grid = control<ui::Grid>("sgExercise");
    const int row = grid ? grid->selectedRow() : -1;
    editor::EditorPosition p = editorPosition();
    editor::EditorLog log;
    const bool done = editor::unloopEditedSequence(*ex, p, log);
    logAll(log);
    // When nothing was written out, nothing changes.
    if (!done) return;
    applyEditorPosition(p);
    // A ride standing in the sequence goes on from its leg in the written-out order.
    form.workoutRun.initNextNr();
    refreshEditor(true, true, false, false, false);
    // The old row is selected again; a row of -1 is skipped.
    if (row >= 0) selectLegRow(row);
    markExerciseChanged();
}

void WorkoutEditor::btEditorSequenceModeClick(ui::Control*) {
    // The two panels exclude each other: each mode shows its own panel and hides the other.
    if (ui::Control* c = find("pEditorMusic")) c->visible = false;
    if (ui::Control* c = find("pEditorSequence")) c->visible = true;
}

void WorkoutEditor::btEditorMusicModeClick(ui::Control*) {
    if (ui::Control* c = find("pEditorMusic")) c->visible = true;
    if (ui::Control* c = find("pEditorSequence")) c->visible = false;
}

void WorkoutEditor::lEditorSeqLegClick(ui::Control*) {
    form.setQuestionMemoHeight(true, false);
    form.showInfo(translation::getX(2322, "A workout basically consists of consecutive segments.|You can create, "
                                          "delete, change and adjust the order of all of these on the right-hand "
                                          "side.|"),
                  mtInformation);
}

void WorkoutEditor::btEditorERGSIMClick(ui::Control* sender) {
    ui::Control* button = find("btEditorERGSIM");
    // Only a click on the switch itself toggles. Any other sender, nullptr included, re-applies
    // the current mode to the picture, the captions and the edited leg.
    if (sender && sender == button) editorSIMMode = !editorSIMMode;
    const auto picture = [this, button](const char* name) {
        if (auto* image = dynamic_cast<ui::Image*>(button)) {
            image->bitmapName = name;
            image->bitmap = form.getBitmap(name);
            image->repaint();
        }
    };
    const auto label = [this](const char* text) {
        if (auto* t = control<ui::TextControl>("lSEFTPWatt")) t->setText(text);
    };
    // In SIM mode the captions are inclines, the leg is set to SIM, the label reads %SIM and the
    // FTP-to-Watt button is hidden.
    if (editorSIMMode) {
        picture("SIMERG_H");
        workouteditor::setSimpleEditorInclineCaptions(*this);
        if (editLeg) editor::applySimModeToLeg(*editLeg, true);
        label("%SIM");
        if (ui::Control* c = find("btSEFTP2Watt")) c->visible = false;
    } else {
        picture("ERGSIM_H");
        if (editLeg) editor::applySimModeToLeg(*editLeg, false);
        // In ERG mode the captions and label follow the ratio choice: %FTP for percent, Watt for
        // absolute. FTP-to-Watt shows only in an editor that is not low.
        if (form.workoutRun.ratioExercise) {
            workouteditor::setSimpleEditorPercentCaptions(*this);
            label("%FTP");
        } else {
            workouteditor::setSimpleEditorAbsoluteCaptions(*this);
            label("Watt");
        }
        if (ui::Control* c = find("btSEFTP2Watt")) c->visible = !form.editorLowHeight;
    }
    refreshEditor(true, true, false, true, true);
}

void WorkoutEditor::setCadenceButtonsForSport(TExercise* ex) {
    // The labels come from the workout's sport (an empty sport without a workout), the window's
    // sport and the run display.
    const editor::CadenceLabels labels =
        editor::cadenceLabelsForSport(ex ? ex->sportType : std::string(), form.sportType, form.runDisplay);
    auto* first = control<ui::TextControl>("btSERPM60");
    // When the first button already shows the wanted label, the rest is taken as set and nothing
    // changes.
    if (first && first->text == labels.buttons.front()) return;
    const char* names[] = {"btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90", "btSERPM100", "btSERPM110"};
    // labels.buttons is indexed 0 to 5 for the six cadence buttons.
    for (int i = 0; i < 6; ++i)
        if (auto* b = control<ui::TextControl>(names[i])) b->setText(labels.buttons[i]);
    if (auto* b = control<ui::TextControl>("btSERPMMinus5")) b->setText(labels.minus);
    if (auto* b = control<ui::TextControl>("btSERPMPlus5")) b->setText(labels.plus);
    // The switch is visible only when the sport has one and the editor is not low.
    if (ui::Control* sw = find("btEditorERGSIM")) sw->visible = labels.ergSimSwitch && !form.editorLowHeight;
    // With a switch, the nullptr call re-applies the current mode without toggling. Without one,
    // SIM mode is forced off and the ERG captions are set.
    if (labels.ergSimSwitch) {
        btEditorERGSIMClick(nullptr);
        return;
    }
    editorSIMMode = false;
    if (form.workoutRun.ratioExercise) workouteditor::setSimpleEditorPercentCaptions(*this);
    else workouteditor::setSimpleEditorAbsoluteCaptions(*this);
}

namespace {

std::int32_t thresholdFor(const TPedalzonF& form, int followUp) {
    // Follow-ups 80 and 82 use rider 1; any other uses rider 2. The threshold is that rider's FTP
    // now, or 0 without a rider.
    const TRider* rider = followUp == 80 || followUp == 82 ? form.workoutRun.rider1 : form.workoutRun.rider2;
    return rider ? rider->getFTP(core::Clock::now()) : 0;
}

}  // namespace

void WorkoutEditor::convertLegPercentToAbsolute(int followUp) {
    TExercise* ex = exercise();
    if (!ex) return;
    editor::EditorLog log;
    const bool done = editor::convertLegPercentToAbsolute(*ex, thresholdFor(form, followUp), isRunExercise(), log);
    logAll(log);
    // A conversion that changed nothing skips the level ratio check and the refresh.
    if (!done) return;
    checkLegLevelRatio();
    refreshEditor(true, true, false, true, true);
}

void WorkoutEditor::convertLegAbsoluteToPercent(int followUp) {
    TExercise* ex = exercise();
    if (!ex) return;
    editor::EditorLog log;
    const bool done = editor::convertLegAbsoluteToPercent(*ex, thresholdFor(form, followUp), isRunExercise(), log);
    logAll(log);
    if (!done) return;
    // After converting to percent, the max-ratio box goes back to its first entry.
    if (auto* box = control<ui::ComboBox>("cbEditorMaxRatio")) box->setItemIndex(0);
    checkLegLevelRatio();
    refreshEditor(true, true, false, true, true);
}

void WorkoutEditor::followWorkoutUnit() { workouteditor::followWorkoutUnit(*this); }

void WorkoutEditor::migrateMyExercises() {
    auto* label = control<ui::TextControl>("lWizardOther1");
    // The label's text is kept so it can be restored after the progress texts.
    const std::string former = label ? label->text : std::string();
    form.showHourglass();
    editor::EditorLog log;
    // Each workout in the displayed list goes through the save callback. The progress callback
    // writes count and total into the label and processes messages, so the window repaints during
    // the run.
    editor::migrateExercises(
        form.workoutLibrary.displayExerciseList,
        [this](TExercise& ex) { ex.saveAs(form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2); },
        [label](int count, int total) {
            if (label) label->setText(editor::migrationProgressText(count, total));
            TPedalzonF::processMessages();
        },
        log);
    logAll(log);
    if (label) label->setText(former);
    // The menu panel is brought to the front before the hourglass goes.
    if (ui::Control* menu = find("pMenu")) menu->bringToFront();
    form.hideHourglass();
}

void WorkoutEditor::registerEditorAnswers() {
    using Answer = TPedalzonF::Answer;
    // Yes converts the targets of the switch that asked, when that workout is still edited.
    const auto asked = [this](int followUp) {
        // The conversion runs only when the question was asked for this same workout with this
        // follow-up. The pending question is cleared either way, so a second Yes converts nothing.
        const bool same = unitQuestionWorkout && unitQuestionWorkout == exercise() && unitQuestionFollowUp == followUp;
        unitQuestionWorkout = nullptr;
        unitQuestionFollowUp = 0;
        if (!same) mlog::info("Recalculation of the targets skipped: the workout's unit was not switched (" +
                              std::to_string(followUp) + ")");
        return same;
    };
    // Answers 80 and 81 convert percent to absolute, and 82 and 83 absolute to percent. 80 and 82
    // take rider 1's FTP; 81 and 83 take rider 2's.
    form.registerAnswer({80, 81}, Answer::Yes, [this, asked](ui::Control*, int followUp) {
        if (asked(followUp)) convertLegPercentToAbsolute(followUp);
    });
    form.registerAnswer({82, 83}, Answer::Yes, [this, asked](ui::Control*, int followUp) {
        if (asked(followUp)) convertLegAbsoluteToPercent(followUp);
    });
    // Yes to question 79 migrates the listed workouts and then resets the question memo height.
    form.registerAnswer({79}, Answer::Yes, [this](ui::Control*, int) {
        migrateMyExercises();
        form.setQuestionMemoHeight(false, false);
    });
}

void WorkoutEditor::bindEditorOperations() {
    // Binds a member handler to a named control's click; a missing control is skipped.
    const auto click = [this](const char* name, void (WorkoutEditor::*handler)(ui::Control*)) {
        if (ui::Control* c = find(name)) c->onClick = [this, handler](ui::Control* sender) { (this->*handler)(sender); };
    };
    for (const char* name : {"btLegNew", "btSEAdd", "btEditorSeqNew"}) click(name, &WorkoutEditor::btLegNewClick);
    for (const char* name : {"btLegDelete", "btSEDelete"}) click(name, &WorkoutEditor::btLegDeleteClick);
    click("btLegMerge", &WorkoutEditor::btLegMergeClick);
    for (const char* name : {"btEditorLoopPlus", "btEditorLoopMinus"}) click(name, &WorkoutEditor::btEditorLoopPlusClick);
    // The skip boxes call the same handler on change, and the sender tells which box it was.
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
        if (auto* box = control<ui::CheckBox>(name))
            box->onChange = [this](ui::Control* sender) { btEditorLoopPlusClick(sender); };
    for (const char* name : {"btEditorPrevSeq", "btEditorNextSeq"}) click(name, &WorkoutEditor::btEditorPrevSeqClick);
    click("btEditorSeqDelete", &WorkoutEditor::btEditorSeqDeleteClick);
    click("btEditorSeqUnloop", &WorkoutEditor::btEditorSeqUnloopClick);
    click("btEditorSequenceMode", &WorkoutEditor::btEditorSequenceModeClick);
    click("btEditorMusicMode", &WorkoutEditor::btEditorMusicModeClick);
    click("lEditorSeqLeg", &WorkoutEditor::lEditorSeqLegClick);
    click("btEditorERGSIM", &WorkoutEditor::btEditorERGSIMClick);
    if (ui::Control* sw = find("btEditorERGSIM")) {
        // Hovering shows the _H picture of the current mode and leaving shows the _A one; the mode
        // itself never changes here.
        sw->onMouseEnter = [this](ui::Control* c) {
            if (auto* image = dynamic_cast<ui::Image*>(c)) {
                image->bitmapName = editorSIMMode ? "SIMERG_H" : "ERGSIM_H";
                image->bitmap = form.getBitmap(image->bitmapName);
                image->repaint();
            }
        };
        sw->onMouseLeave = [this](ui::Control* c) {
            if (auto* image = dynamic_cast<ui::Image*>(c)) {
                image->bitmapName = editorSIMMode ? "SIMERG_A" : "ERGSIM_A";
                image->bitmap = form.getBitmap(image->bitmapName);
                image->repaint();
            }
        };
    }
    // The mode buttons, the question answers and the playlist grids are bound after the operation
    // buttons.
    workouteditor::bindEditorModes(*this);
    registerEditorAnswers();
    EditorPlaylistGrids::attach(form, *this);
}
