// The editor's simple panel: one click changes the edited leg.

#include "mainform/editor/Simple.h"

#include <string>

#include "core/Clock.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"

namespace workouteditor {

namespace {

// Drives the simple editor panel. bindSimpleEditor wires every button in the name tables to one
// handler per group. Each handler finds the button's position in its table by the sender's name,
// changes the edited leg and ends with markButtonChange. Three text fields commit their value on
// exit or Enter, and the caption writers relabel the value buttons for each mode. editGuard
// collects the edit and ride position, so the editor's guard callbacks and
// updateSimpleEditorButtons can decide which leg and loop buttons stay enabled. The bound lambdas
// hold a raw pointer to the editor, so the editor has to outlive the controls.
ui::Control* find(const WorkoutEditor& ed, const char* name) { return ed.form.findChild(name); }

void setEnabled(WorkoutEditor& ed, const char* name, bool on) {
    if (ui::Control* c = find(ed, name)) c->enabled = on;
}

// A control that is not a text control gives an empty caption.
std::string captionOf(const ui::Control* sender) {
    const auto* t = dynamic_cast<const ui::TextControl*>(sender);
    return t ? t->text : std::string();
}

// The closing steps of a button: refresh, the leg's bar and the change mark.
void markButtonChange(WorkoutEditor& ed) {
    ed.refreshEditor(true, false, false, false, true);
    ed.highlightLegInDiagram(ed.editSeqNr, ed.editLoopNr, ed.editLegNr);
    ed.markExerciseChanged();
}

void writeCaptions(WorkoutEditor& ed, const std::vector<editor::ButtonCaption>& captions) {
    for (const editor::ButtonCaption& b : captions) {
        // Buttons that are missing from the form, or are not text controls, are skipped.
        auto* button = dynamic_cast<ui::TextControl*>(ed.form.findChild(b.button));
        if (!button) continue;
        button->setText(b.caption);
        // An empty hint keeps the button's current hint rather than clearing it.
        if (!b.hint.empty()) button->hint = b.hint;
    }
}

// Handlers use the position of a name in these tables. Level positions 0 to 6 are cast to
// TLegLevel, and cadence and heart positions 0 to 5 are fixed values while 6 and 7 are the minus
// and plus steps, so the order must not change.
const char* const kLevelButtons[] = {"btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL"};
const char* const kValueButtons[] = {
    "btSEWatt55",      "btSEWatt60",      "btSEWatt65",     "btSEWatt70",     "btSEWatt75",    "btSEWatt80",
    "btSEWatt85",      "btSEWatt90",      "btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1",
    "btSEWattPlus1",   "btSEWattPlus5",   "btSEWattPlus10", "btSEWattPlus25"};
const char* const kCadenceButtons[] = {"btSERPM60", "btSERPM70",  "btSERPM80",     "btSERPM90",
                                       "btSERPM100", "btSERPM110", "btSERPMMinus5", "btSERPMPlus5"};
const char* const kHeartButtons[] = {"btSEBPM50", "btSEBPM60",  "btSEBPM70",     "btSEBPM80",
                                     "btSEBPM90", "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5"};
const char* const kDurationButtons[] = {"btSEMinMinus300", "btSEMinMinus60", "btSEMinMinus10", "btSEMinMinus1",
                                        "btSEMinPlus1",    "btSEMinPlus10",  "btSEMinPlus60",  "btSEMinPlus300"};

// Returns -1 for a name that is not in the table, and every handler then does nothing.
int indexOf(const char* const* names, int count, const std::string& name) {
    for (int i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

}  // namespace

void btSEXSClick(WorkoutEditor& ed, ui::Control* sender) {
    // The count 7 is the size of kLevelButtons; for example, btSEM sits at position 2 and sets
    // level 2.
    const int level = sender ? indexOf(kLevelButtons, 7, sender->name) : -1;
    if (!ed.editLeg || level < 0) return;
    ed.editLeg->legLevel = static_cast<TLegLevel>(level);
    ed.syncLegLevelAndRatio(ed.editLeg, true);
    ed.checkLegLevelRatio();
    markButtonChange(ed);
}

void btSEWatt55Click(WorkoutEditor& ed, ui::Control* sender) {
    if (!ed.editLeg || !sender) return;
    editor::IntensityContext context;
    context.isRun = ed.isRunExercise();
    context.ratio = ed.form.workoutRun.ratioExercise;
    context.metric = ed.form.metricSystem;
    context.simMode = ed.editorSIMMode;
    editor::applyIntensityButton(*ed.editLeg, sender->name, captionOf(sender), context);
    // In SIM mode, only what applyIntensityButton wrote changes; otherwise the default heart rate
    // and the level are derived again from the new value.
    if (!ed.editorSIMMode) {
        ed.setDefaultBPMFromRatio();
        ed.syncLegLevelAndRatio(ed.editLeg, false);
        ed.checkLegLevelRatio();
    }
    markButtonChange(ed);
}

void btSERPM60Click(WorkoutEditor& ed, ui::Control* sender) {
    const int i = sender ? indexOf(kCadenceButtons, 8, sender->name) : -1;
    if (!ed.editLeg || i < 0) return;
    TLeg& leg = *ed.editLeg;
    // For example, btSERPM80 is position 2 and takes cadenceButtonValue(2, ...), while
    // btSERPMPlus5 is position 7 and calls cadenceStep with up set to true.
    if (i < 6)
        leg.rpm = editor::cadenceButtonValue(i, ed.isRunExercise(), ed.form.sportType);
    else
        leg.rpm = editor::cadenceStep(leg.rpm, i == 7, ed.form.sportType);
    markButtonChange(ed);
}

void btSEBPM50Click(WorkoutEditor& ed, ui::Control* sender) {
    const int i = sender ? indexOf(kHeartButtons, 8, sender->name) : -1;
    if (!ed.editLeg || i < 0) return;
    TLeg& leg = *ed.editLeg;
    // For example, btSEBPM70 is position 2 and sets both bounds to 50 + 10 * 2 = 70.
    if (i < 6)
        leg.bpmMin = leg.bpmMax = 50 + 10 * i;
    else
        editor::heartRateStep(leg, i == 7);
    markButtonChange(ed);
    // The single-value field shows only when both bound boxes exist and have the same item index;
    // a missing box hides it.
    const auto* low = dynamic_cast<ui::ComboBox*>(find(ed, "cbLegBPMMin"));
    const auto* high = dynamic_cast<ui::ComboBox*>(find(ed, "cbLegBPMmax"));
    if (ui::Control* field = find(ed, "eSEBPM"))
        field->visible = low && high && low->itemIndex() == high->itemIndex();
}

void btSEMinMinus300Click(WorkoutEditor& ed, ui::Control* sender) {
    if (!ed.editLeg || !ed.editSeq || !sender || indexOf(kDurationButtons, 8, sender->name) < 0) return;
    // With Control held, the click changes no duration and only reveals the target distance field
    // and its label.
    if (TPedalzonF::isControlKeyPressed()) {
        for (const char* name : {"eSETargetMeter", "lSETargetMeter"})
            if (ui::Control* c = find(ed, name)) c->visible = true;
        return;
    }
    TLeg& leg = *ed.editLeg;
    // Both durations are read before the change, so the ride counters can move by the differences.
    // For example, a leg going from 300 to 360 moves the ridden leg's rest by 60, while the
    // exercise counters move by the change in the sequence's getDuration.
    const std::int32_t d0 = leg.duration;
    const std::int32_t seq0 = ed.editSeq->getDuration();
    leg.duration = editor::durationStep(d0, captionOf(sender));
    const std::int32_t seq1 = ed.editSeq->getDuration();
    ed.refreshEditor(true, true, false, false, true);
    ed.highlightLegInDiagram(ed.editSeqNr, ed.editLoopNr, ed.editLegNr);
    WorkoutRun& run = ed.form.workoutRun;
    // The running leg counters change only when the edited leg is the one being ridden.
    if (ed.editLeg == run.curLeg) {
        run.legDurationRest += leg.duration - d0;
        run.legDuration = leg.duration;
    }
    run.exerciseDurationRest += seq1 - seq0;
    run.exerciseDurationPlanned += seq1 - seq0;
    run.exerciseDurationReal += seq1 - seq0;
    ed.form.rideDisplay.displayLegTimes();
    ed.markExerciseChanged();
    ed.logDurationLine();
}

void eSEBPMExit(WorkoutEditor& ed) {
    auto* field = dynamic_cast<ui::TextControl*>(find(ed, "eSEBPM"));
    if (!ed.editLeg || !field) return;
    // Text that is not a number gives -1, and -1 is stored as both bounds.
    const std::int32_t v = TStringUtils::myStrToInt(field->text, -1);
    TLeg& leg = *ed.editLeg;
    // An unchanged value returns early, so no change mark is set.
    if (v == leg.bpmMin) return;
    leg.bpmDefault = false;
    leg.bpmMin = leg.bpmMax = v;
    // For example, entering 120 stores 100, rewrites the field to "100" and shows the error; a
    // value of 100 or less, including a negative one, is stored as typed.
    if (leg.bpmMin > 100) {
        leg.bpmMin = leg.bpmMax = 100;
        field->setText("100");
        ed.form.showInfo(translation::get(2392, "The value entered here is as a percentage of your maximum heart "
                                                "rate, so a maximum of 100% is possible."),
                         mtError);
    }
    ed.refreshEditor(false, true, false, false, true);
    ed.markExerciseChanged();
    ed.updateStartedRideTargets();
}

void eSERPMExit(WorkoutEditor& ed) {
    const auto* field = dynamic_cast<ui::TextControl*>(find(ed, "eSERPM"));
    if (!ed.editLeg || !field) return;
    const std::int32_t v = TStringUtils::myStrToInt(field->text, -1);
    if (v == ed.editLeg->rpm) return;
    ed.editLeg->rpm = v;
    ed.refreshEditor(false, true, false, false, true);
    ed.markExerciseChanged();
}

void eSETargetMeterExit(WorkoutEditor& ed) {
    const auto* field = dynamic_cast<ui::TextControl*>(find(ed, "eSETargetMeter"));
    if (!ed.editLeg || !field) return;
    // An empty field stores -1 and skips the ride's distance check.
    if (field->text.empty()) {
        ed.editLeg->targetMeter = -1;
    } else {
        // A text that is no whole number that fits leaves the distance as it is.
        std::int32_t metres = 0;
        if (!TStringUtils::isIntNumber(field->text) || !core::tryStrToInt(field->text, metres)) return;
        ed.editLeg->targetMeter = metres;
        // The distance check runs only for the leg that is being ridden.
        if (ed.editLeg == ed.form.workoutRun.curLeg) ed.form.workoutLibrary.checkForTargetMeter(0, true);
    }
    ed.refreshEditor(false, true, false, false, true);
    ed.form.workoutRun.setValueCombineInterval();
    // After any accepted entry, Save becomes available while upload and group session are turned
    // off.
    setEnabled(ed, "btEditorSave", true);
    setEnabled(ed, "btEditorUpload", false);
    setEnabled(ed, "btEditorGroupSession", false);
}

void eSETargetMeterKeyDown(WorkoutEditor& ed, ui::Control* sender, std::uint16_t& key, char32_t& keyChar) {
    // Enter (13) on the distance field commits it. Every other character goes through the cadence
    // filter, which sets keyChar to 0 to drop a character it refuses.
    if (key == 13 && sender && sender->name == "eSETargetMeter") {
        eSETargetMeterExit(ed);
        return;
    }
    if (keyChar != 0 && !editor::keyAllowed(editor::LegField::Cadence, false, false, keyChar)) keyChar = 0;
}

void setSimpleEditorInclineCaptions(WorkoutEditor& ed) { writeCaptions(ed, editor::inclineCaptions()); }

void setSimpleEditorPercentCaptions(WorkoutEditor& ed) {
    writeCaptions(ed, editor::percentCaptions(ed.isRunExercise()));
}

void setSimpleEditorAbsoluteCaptions(WorkoutEditor& ed) {
    // The threshold of the rider the unit switch takes; 200 when that is rider 2 without one.
    const TDateTime now = core::Clock::now();
    const TRider* r1 = ed.form.workoutRun.rider1;
    const TRider* r2 = ed.form.workoutRun.rider2;
    const auto ftpOf = [now](const TRider* r) { return r ? r->getFTP(now) : 0; };
    const bool r1Ticked = ed.form.connections.currentChecked("cbConnectionsRider1");
    const bool r2Ticked = ed.form.connections.currentChecked("cbConnectionsRider2");
    // For example, a ticked rider 1 with threshold 250 gives 250. If rider 1 is unticked and rider
    // 2 is ticked with 230, the result is 230. With no rider 1 and a rider 2 without a threshold,
    // the result is 200.
    const bool useRider2 = !r1 || ftpOf(r1) <= 0 || (!r1Ticked && r2 && ftpOf(r2) > 0 && r2Ticked);
    std::int32_t t = useRider2 ? ftpOf(r2) : ftpOf(r1);
    // Rider 1's value is never replaced, because choosing rider 1 already needs a threshold above
    // 0.
    if (useRider2 && t <= 0) t = 200;
    writeCaptions(ed, editor::absoluteCaptions(ed.isRunExercise(), ed.form.metricSystem, t));
}

editor::EditGuard editGuard(const WorkoutEditor& ed) {
    const WorkoutRun& run = ed.form.workoutRun;
    editor::EditGuard g;
    const ui::Control* pause = find(ed, "btPause");
    // Riding is taken from whether the Pause button is enabled; a missing button counts as not
    // riding.
    g.riding = pause && pause->enabled;
    g.editSeqNr = ed.editSeqNr;
    g.editLegNr = ed.editLegNr;
    g.curSeqNr = run.curSeqNr;
    g.curLegNr = run.curLegNr;
    g.curLoopNr = run.curLoopNr;
    // A missing ridden sequence counts as no ride position.
    if (!run.curSeq) g.riding = false;
    g.curSeqLoops = run.curSeq ? run.curSeq->loops : 0;
    return g;
}

void updateSimpleEditorButtons(WorkoutEditor& ed) {
    const editor::EditGuard g = editGuard(ed);
    // These only disable buttons; a guard that passes leaves its buttons as they are.
    if (!g.canMoveLegDown()) setEnabled(ed, "btSEDown", false);
    if (!g.canMoveLegUp()) setEnabled(ed, "btSEUp", false);
    if (!g.canAddLeg()) {
        setEnabled(ed, "btLegNew", false);
        setEnabled(ed, "btSEAdd", false);
    }
    if (!g.canDeleteLeg()) {
        setEnabled(ed, "btLegDelete", false);
        setEnabled(ed, "btSEDelete", false);
    }
    if (!g.canDecreaseSequenceLoops()) setEnabled(ed, "btEditorLoopMinus", false);
    // For example, editing sequence 1 while sequence 2 is ridden disables all six template images.
    const bool templates = ed.editSeqNr >= ed.form.workoutRun.curSeqNr;
    for (const char* name : {"iEditorS1", "iEditorS2", "iEditorS3", "iEditorS4", "iEditorS5", "iEditorS6"})
        setEnabled(ed, name, templates);
}

void bindSimpleEditor(WorkoutEditor& ed) {
    WorkoutEditor* e = &ed;
    // Each bind replaces any earlier onClick, and names missing from the form are skipped.
    const auto bind = [e](const char* name, void (*handler)(WorkoutEditor&, ui::Control*)) {
        if (ui::Control* c = find(*e, name)) c->onClick = [e, handler](ui::Control* sender) { handler(*e, sender); };
    };
    for (const char* name : kLevelButtons) bind(name, &btSEXSClick);
    for (const char* name : kValueButtons) bind(name, &btSEWatt55Click);
    for (const char* name : kCadenceButtons) bind(name, &btSERPM60Click);
    for (const char* name : kHeartButtons) bind(name, &btSEBPM50Click);
    for (const char* name : kDurationButtons) bind(name, &btSEMinMinus300Click);
    if (ui::Control* c = find(ed, "eSEBPM")) {
        c->onExit = [e](ui::Control*) { eSEBPMExit(*e); };
        // Enter commits the heart value; every other key goes to the editor's shared leg field
        // filter.
        c->onKeyDown = [e](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
            if (key == 13) {
                eSEBPMExit(*e);
                return;
            }
            e->legFieldKeyDown(sender, key, keyChar);
        };
    }
    if (ui::Control* c = find(ed, "eSERPM")) {
        c->onExit = [e](ui::Control*) { eSERPMExit(*e); };
        c->onKeyDown = [e](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
            if (key == 13) {
                eSERPMExit(*e);
                return;
            }
            e->legFieldKeyDown(sender, key, keyChar);
        };
    }
    if (ui::Control* c = find(ed, "eSETargetMeter")) {
        c->onExit = [e](ui::Control*) { eSETargetMeterExit(*e); };
        c->onKeyDown = [e](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
            eSETargetMeterKeyDown(*e, sender, key, keyChar);
        };
    }
    // Up and Down share one handler, which receives the pressed control as sender.
    for (const char* name : {"btSEUp", "btSEDown"}) bind(name, &btSEUpClick);
    if (ui::Control* c = find(ed, "btSEFTP2Watt"))
        c->onClick = [e](ui::Control* sender) { btSEFTP2WattClick(*e, sender); };
    if (auto* c = dynamic_cast<ui::ComboBox*>(find(ed, "cbLegRatio")))
        c->onClosePopup = [e](ui::Control* sender) { cbLegRatioClosePopup(*e, sender); };
    // Each query builds a fresh EditGuard, so the answer follows the edit and ride position at the
    // moment of the call.
    ed.form.workoutLibrary.updateSimpleEditorButtons = [e] { updateSimpleEditorButtons(*e); };
    ed.canMoveLegUp = [e] { return editGuard(*e).canMoveLegUp(); };
    ed.canMoveLegDown = [e] { return editGuard(*e).canMoveLegDown(); };
    ed.canAddLeg = [e] { return editGuard(*e).canAddLeg(); };
    ed.canDeleteLeg = [e] { return editGuard(*e).canDeleteLeg(); };
    ed.canDecreaseSequenceLoops = [e] { return editGuard(*e).canDecreaseSequenceLoops(); };
}

}  // namespace workouteditor
