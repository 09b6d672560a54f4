// The leg and workout fields of the editor: reading what was typed or chosen into the
// edited leg, sequence or workout, the key filters and the passing on to started rides.

#include <algorithm>
#include <string>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/LegGrid.h"
#include "ride/Training.h"

// Reads the same three field kinds, in the same order, as the leg panel's reader; anything else,
// or null, gives an empty string.
std::string WorkoutEditor::fieldText(const ui::Control* field) const {
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(field)) return e->text;
    if (const auto* c = dynamic_cast<const ui::ComboBox*>(field)) return c->selectedText();
    if (const auto* t = dynamic_cast<const ui::TextControl*>(field)) return t->text;
    return {};
}

// Every leg-field commit ends here. It refreshes the editor without selecting the first row or
// marking ride positions, enables saving, and optionally hands the changed targets to started
// rides.
void WorkoutEditor::closeLegEdit(bool redisplay, bool rebuild, bool keep, bool updateRides) {
    refreshEditor(redisplay, rebuild, false, false, keep);
    markExerciseChanged();
    if (updateRides) updateStartedRideTargets();
}

// The difference is in seconds and may be negative. All three run durations move together, and the
// next leg number is recomputed so a running ride follows the changed loops.
void WorkoutEditor::rideDurationsGrow(double difference) {
    WorkoutRun& run = form.workoutRun;
    run.exerciseDurationRest += difference;
    run.exerciseDurationPlanned += difference;
    run.exerciseDurationReal += difference;
    form.rideDisplay.displayLegTimes();
    run.initNextNr();
}

void WorkoutEditor::cbLegRatioExit(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!editLeg || !ex) return;
    editor::TargetReadOptions options;
    options.simMode = editorSIMMode;
    options.isRun = isRunExercise();
    options.isRatio = ex->isRatioExercise();
    options.metric = form.metricSystem;
    options.sportIsRun = form.sportType == "Run";
    // A text that readLegTarget rejects leaves the leg, the editor and the save state untouched.
    if (!editor::readLegTarget(*editLeg, fieldText(sender), options)) return;
    syncLegLevelAndRatio(editLeg, false);
    checkLegLevelRatio();
    setDefaultBPMFromRatio();
    // A target change can alter levels, maximum ratio and colours, so the grid is rebuilt while
    // keeping the edit position.
    closeLegEdit(true, true, true, true);
}

void WorkoutEditor::cbLegRPMExit() {
    if (!editLeg) return;
    const std::string text = fieldText(find("cbLegRPM"));
    // The caption and an empty text leave the cadence as it is.
    std::int32_t rpm = 0;
    // Text that is not an integer, such as "9x", returns without a change.
    if (text.empty() || !TStringUtils::isIntNumber(text) || !core::tryStrToInt(text, rpm)) return;
    // An unchanged cadence returns early, so the save button is not enabled by merely leaving the
    // field.
    if (rpm == editLeg->rpm) return;
    editLeg->rpm = rpm;
    closeLegEdit(false, false, false, false);
}

void WorkoutEditor::heartRateExit(bool isMax) {
    auto* own = control<ui::ComboBox>(isMax ? "cbLegBPMmax" : "cbLegBPMMin");
    auto* other = control<ui::ComboBox>(isMax ? "cbLegBPMMin" : "cbLegBPMmax");
    // Index 0 is never taken as a value.
    if (!editLeg || !own || own->itemIndex() < 1) return;
    std::int32_t value = 0;
    if (!core::tryStrToInt(own->selectedText(), value)) return;
    std::int32_t& bound = isMax ? editLeg->bpmMax : editLeg->bpmMin;
    if (value == bound) return;
    // An explicit choice clears bpmDefault, so setDefaultBPMFromRatio no longer overwrites the
    // bounds.
    editLeg->bpmDefault = false;
    bound = value;
    if (other) {
        const int maxIndex = isMax ? own->itemIndex() : other->itemIndex();
        const int minIndex = isMax ? other->itemIndex() : own->itemIndex();
        // If the max combo's index falls below the min combo's, the other combo is moved to the
        // same entry and the other bound takes the same value. For example, min 140 with a new max
        // of 120 makes min 120 too, and eSEBPM shows 120.
        if (maxIndex < minIndex) {
            other->setItemIndex(own->itemIndex());
            if (isMax) {
                editLeg->bpmMin = value;
                if (auto* e = control<ui::TextControl>("eSEBPM")) e->setText(std::to_string(value));
            } else {
                editLeg->bpmMax = value;
            }
        }
    }
    closeLegEdit(false, false, false, true);
}

void WorkoutEditor::cbLegBPMMinExit() { heartRateExit(false); }

void WorkoutEditor::cbLegBPMmaxExit() { heartRateExit(true); }

void WorkoutEditor::cbLegLevelExit() {
    const auto* level = control<ui::ComboBox>("cbLegLevel");
    if (!editLeg || !level) return;
    const int index = level->itemIndex();
    // Only indexes 0 to XXXL that differ from the current level are taken.
    if (index < 0 || index > static_cast<int>(TLegLevel::XXXL) || index == static_cast<int>(editLeg->legLevel)) return;
    editLeg->legLevel = static_cast<TLegLevel>(index);
    // With levelChanged true, the ratio follows the new level in ratio workouts.
    syncLegLevelAndRatio(editLeg, true);
    closeLegEdit(true, false, false, false);
}

void WorkoutEditor::cbEditorSeqLoopsSetItemIndex(const TSequence* seq) {
    auto* loops = control<ui::ComboBox>("cbEditorSeqLoops");
    if (!seq) return;
    if (loops) {
        // The field has no entry for a skipped first leg: it shows its caption.
        const int index = seq->skipFirstLeg ? 0 : loops->indexOf(editor::sequenceLoopsText(*seq));
        // A loops text with no entry in the list leaves the current selection.
        if (index >= 0) loops->setItemIndex(index);
    }
    for (const auto& [name, value] : {std::pair{"cbEditorSkipFirstLeg", seq->skipFirstLeg},
                                      std::pair{"cbEditorSkipLastLeg", seq->skipLastLeg}}) {
        auto* box = control<ui::CheckBox>(name);
        if (!box) continue;
        // The handler is taken off while the box is set, so showing a sequence's state does not
        // run it as if the user had clicked. It is moved back afterwards.
        auto handler = std::move(box->onChange);
        box->onChange = nullptr;
        box->setChecked(value);
        box->onChange = std::move(handler);
    }
}

void WorkoutEditor::cbEditorSeqLoopsExit() {
    const auto* field = control<ui::ComboBox>("cbEditorSeqLoops");
    // Index 0 is ignored, as is any entry that parseLoopsEntry rejects.
    if (!editSeq || !field || field->itemIndex() < 1) return;
    int loops = 0;
    bool skipFirst = false;
    bool skipLast = false;
    if (!editor::parseLoopsEntry(field->selectedText(), loops, skipFirst, skipLast)) return;
    // An entry that changes nothing returns before any duration or save-state update.
    if (loops == editSeq->loops && skipFirst == editSeq->skipFirstLeg && skipLast == editSeq->skipLastLeg) return;
    const std::int32_t oldDuration = editSeq->getDuration();
    mlog::info("oldSeqDur " + std::to_string(oldDuration) + " " + std::to_string(editSeq->loops));
    editSeq->loops = loops;
    editSeq->skipFirstLeg = skipFirst;
    editSeq->skipLastLeg = skipLast;
    const std::int32_t newDuration = editSeq->getDuration();
    // If the sequence's duration goes from 600 to 900 s, 300 is added to the run's durations;
    // going back adds -300.
    const std::int32_t difference = newDuration - oldDuration;
    mlog::info("nwSeqDur->diffDur " + std::to_string(newDuration) + "->" + std::to_string(difference));
    rideDurationsGrow(difference);
    closeLegEdit(true, true, true, true);
    logDurationLine();
}

void WorkoutEditor::cbEditorMaxRatioChange() {
    markExerciseChanged();
    updateEditorRatioSwitch();
}

void WorkoutEditor::checkLegLevelRatio() {
    TExercise* ex = exercise();
    if (!ex) return;
    std::int32_t highest = ex->getMaxLevelRatio();
    // Running sport keeps the maximum entry at 150 or more, even for easier workouts.
    if (form.sportType == "Run") highest = std::max(highest, 150);
    form.workoutImport.selectEditorMaxRatio(*ex, highest);
}

void WorkoutEditor::syncLegLevelAndRatio(TLeg* leg, bool levelChanged) {
    const TExercise* ex = exercise();
    if (!leg || !ex || !ex->ratioExercise) return;
    // In the run display, legs of workouts with GPX parts and legs with a positive resistance
    // offset keep their own level and ratio.
    if (form.runDisplay && (ex->containsGPXParts() || leg->levelResistance > 0)) return;
    editor::syncLevelAndRatio(*leg, levelChanged, isRunExercise());
}

void WorkoutEditor::setDefaultBPMFromRatio() {
    const TExercise* ex = exercise();
    // The heart rate follows the ratio only while bpmDefault is still set, that is, until
    // heartRateExit records a choice.
    if (!editLeg || !ex || !editLeg->bpmDefault || !ex->ratioExercise) return;
    editLeg->bpmMin = editLeg->bpmMax = editor::defaultBpmFromRatio(editLeg->levelRatio);
}

void WorkoutEditor::updateStartedRideTargets() {
    const TExercise* ex = exercise();
    if (!ex) return;
    // Only rider slots 1 and 2 exist; a slot counts only when its set flag is on and its ride has
    // started.
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? form.workoutRun.trainingRider1Set.load() : form.workoutRun.trainingRider2Set.load();
        if (!set) continue;
        const auto ride = form.workoutRun.ride(r);
        if (ride && ride->isStarted) ride->updateTargetLevelLists(ex);
    }
}

void WorkoutEditor::legFieldKeyDown(ui::Control* sender, std::uint16_t& key, char32_t& keyChar) {
    if (!sender) return;
    const std::string& name = sender->name;
    // Enter (key 13) commits the sender through its exit handler and lets the key through
    // unchanged.
    if (key == 13) {
        if (name == "cbLegRatio" || name == "eSEFTPWatt")
            cbLegRatioExit(sender);
        else if (name == "cbLegRPM")
            cbLegRPMExit();
        else if (name == "cbLegBPMMin")
            cbLegBPMMinExit();
        else if (name == "cbLegBPMmax")
            cbLegBPMmaxExit();
        return;
    }
    // A key without a character, such as an arrow key, is never filtered.
    if (keyChar == 0) return;
    const TExercise* ex = exercise();
    // Any field that is neither a target field nor a cadence field is filtered as a heart-rate
    // field.
    const editor::LegField field = name == "cbLegRatio" || name == "eSEFTPWatt" ? editor::LegField::Target
                                   : name == "cbLegRPM" || name == "eSERPM"    ? editor::LegField::Cadence
                                                                                : editor::LegField::HeartRate;
    // Setting keyChar to 0 makes the control drop the refused character.
    if (!editor::keyAllowed(field, isRunExercise(), ex && ex->isRatioExercise(), keyChar)) keyChar = 0;
}
