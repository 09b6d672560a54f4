// The leg shown by the leg info panel in the workout editor: the simple editor's buttons
// that match it are marked, and the editor's sequence and leg fields are filled from it.

#include <cmath>
#include <exception>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

namespace {

// Scales a pace per kilometre into a pace per mile; pace() uses it when the form is not metric.
constexpr double kMileKm = 1.60973;

// A marked button shows its caption in opaque black instead of the style's text colour.
void mark(ui::TextControl* button, bool marked) {
    // A null button is skipped, so callers can pass a control lookup straight in.
    if (!button) return;
    if (marked) {
        // Clearing StyledFontColor makes the control use textSettings.fontColor instead of the
        // style's colour. Unmarking only sets the flag again and leaves the stored black in place.
        button->styledSettings &= ~ui::StyledFontColor;
        button->textSettings.fontColor = 0xFF000000;
    } else {
        button->styledSettings |= ui::StyledFontColor;
    }
    button->repaint();
}

// The kinds are tried in this order: an editable combo's typed text, a combo box's selected item,
// then any other text control's text. Any other control, or null, gives an empty string.
std::string text(const ui::Control* control) {
    if (const auto* edit = dynamic_cast<const ui::ComboEdit*>(control)) return edit->text;
    if (const auto* combo = dynamic_cast<const ui::ComboBox*>(control)) return combo->selectedText();
    if (const auto* label = dynamic_cast<const ui::TextControl*>(control)) return label->text;
    return {};
}

// Sets the text of a combo edit, or selects the item of that text in a combo box.
void setComboText(ui::Control* control, const std::string& value) {
    // Controls of any other kind, and null, are left unchanged.
    if (auto* edit = dynamic_cast<ui::ComboEdit*>(control)) edit->text = value;
    else if (auto* combo = dynamic_cast<ui::ComboBox*>(control)) TPedalzonF::selectComboItemByText(*combo, value);
}

// Only text controls are written, through setText; null or any other control does nothing.
void setEditText(ui::Control* control, const std::string& value) {
    if (auto* edit = dynamic_cast<ui::TextControl*>(control)) edit->setText(value);
}

// Turns seconds per kilometre into the shown pace. For a non-metric form, 300 s becomes 300 ×
// 1.60973 = 482.919, which rounds half to even to 483, and 483 is handed to getInMinSecs.
std::string pace(std::int32_t seconds, bool metric) {
    const double s = metric ? seconds : seconds * kMileKm;
    return TStringUtils::getInMinSecs(static_cast<std::int32_t>(core::roundHalfEven(s)));
}

}  // namespace

// Each group of buttons is compared with one leg value. A matching button is marked and every
// other button in that group is unmarked, so after a leg change only the matching buttons stand
// out. Buttons missing from the form are skipped.
void RideDisplay::markSimpleEditorButtons(const TLeg& leg) {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool isRun = isRunShown();
    const bool ratio = exercise && exercise->ratioExercise;
    const auto button = [this](const char* name) { return control<ui::TextControl>(name); };
    const char* levels[] = {"btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL"};
    // The seven level buttons map by index to the level's integer value, so legLevel 2 marks
    // btSEM.
    for (int i = 0; i < 7; ++i) mark(button(levels[i]), static_cast<int>(leg.legLevel) == i);
    const char* cadences[] = {"btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90", "btSERPM100"};
    for (int i = 0; i < 5; ++i) {
        ui::TextControl* b = button(cadences[i]);
        // The cadence is read from the caption, with the button's nominal cadence 60 + 10 * i (60
        // to 100) passed as the second argument. btSERPM80 is marked when leg.rpm is 80.
        if (b) mark(b, TStringUtils::myStrToInt(b->text, 60 + 10 * i) == leg.rpm);
    }
    const char* shares[] = {"btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70",
                            "btSEWatt75", "btSEWatt80", "btSEWatt85", "btSEWatt90"};
    // In a pace run (not a ratio workout), the first six share buttons carry paces. Their captions
    // are read as durations in seconds and compared with levelRatio, which holds the pace in
    // seconds here.
    if (isRun && !ratio) {
        for (int i = 0; i < 6; ++i) {
            ui::TextControl* b = button(shares[i]);
            if (b) mark(b, TStringUtils::getDurationSeconds(b->text) == leg.levelRatio);
        }
    }
    // Runs also mark the offset buttons (-25 to +1) whose caption number equals levelResistance.
    if (isRun) {
        for (const char* name : {"btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1", "btSEWattPlus1"}) {
            ui::TextControl* b = button(name);
            if (b) mark(b, TStringUtils::getNumber(b->text) == leg.levelResistance);
        }
    }
    // Outside running sport, or in a ratio workout, all eight share buttons are compared by
    // caption number. In SIM mode the comparison is with levelResistance. Otherwise it is with
    // levelRatio, and only for a leg without an end ratio, so a ramp such as 60-80 marks none.
    if (form.sportType != "Run" || ratio) {
        for (const char* name : shares) {
            ui::TextControl* b = button(name);
            if (!b) continue;
            const std::int32_t n = TStringUtils::getNumber(b->text);
            mark(b, form.workoutEditor.editorSIMMode ? n == leg.levelResistance : n == leg.levelRatio && leg.levelRatioEnd == -1);
        }
    }
    const char* beats[] = {"btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80", "btSEBPM90", "btSEBPM100"};
    for (int i = 0; i < 6; ++i) {
        const std::int32_t v = 50 + 10 * i;
        // A heart-rate button is marked only when both bounds equal its value: btSEBPM70 for a
        // 70–70 leg, and none for a 60–80 range.
        mark(button(beats[i]), leg.bpmMin == v && leg.bpmMax == v);
    }
}

// The name and value arguments only feed the log line. Any std::exception from parsing or setting
// is logged and swallowed, so the caller goes on to fill the remaining fields.
void RideDisplay::setTimeEditText(ui::Control* edit, const std::string& name, double value, const std::string& text) {
    try {
        if (auto* time = dynamic_cast<ui::TimeEdit*>(edit)) {
            // A time edit takes a fraction of a day, so the parsed seconds are divided by 86400;
            // for example, 5400 s becomes 0.0625.
            time->setTime(TStringUtils::parseDurationStr(text) / 86400.0);
        } else if (auto* label = dynamic_cast<ui::TextControl*>(edit)) {
            label->setText(text);
        }
    } catch (const std::exception& e) {
        mlog::error("todo: Can´t set " + name + " with " + core::floatToStr(value, core::fileFormatSettings()) + " " +
                    text + ": " + e.what());
    }
}

// Nothing is shown unless both editor.editLeg and editor.editSeq are set. Several fields copy the
// text their combo shows after it was set, so the combo must be filled first.
void RideDisplay::displayEditLeg() {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    WorkoutEditor& editor = form.workoutEditor;
    if (!editor.editLeg || !editor.editSeq) return;
    const TLeg& leg = *editor.editLeg;
    const TSequence& seq = *editor.editSeq;
    const int editSeqNr = editor.editSeqNr;
    const int sequences = exercise ? exercise->sequenceList.count() : 0;
    if (auto* combo = control<ui::ComboBox>("cbLegSequence")) {
        // An out-of-range sequence number leaves the combo's previous selection.
        if (editSeqNr < combo->count()) combo->setItemIndex(editSeqNr);
    }
    if (ui::Control* prev = control<ui::Control>("btEditorPrevSeq")) prev->enabled = editSeqNr > 0;
    // With 3 sequences, number 0 disables Previous and number 2 disables Next.
    if (ui::Control* next = control<ui::Control>("btEditorNextSeq")) next->enabled = editSeqNr < sequences - 1;
    ui::Control* skipFirst = control<ui::Control>("cbEditorSkipFirstLeg");
    ui::Control* skipLast = control<ui::Control>("cbEditorSkipLastLeg");
    auto* loopLabel = control<ui::TextControl>("lEditorLoop");
    // The skip boxes only apply to repeated sequences. They are shown for these unless the editor
    // is in low-height layout.
    if (seq.loops > 1) {
        if (loopLabel) loopLabel->setText(std::to_string(seq.loops) + " " + translation::get(1567, "repetitions"));
        for (ui::Control* box : {skipFirst, skipLast})
            if (box) box->visible = !form.editorLowHeight;
    } else {
        if (loopLabel) loopLabel->setText(translation::get(1566, "no repetition"));
        for (ui::Control* box : {skipFirst, skipLast})
            if (box) box->visible = false;
    }
    setEditText(control<ui::Control>("eEditorSeqName"), seq.name);
    if (ui::Control* minus = control<ui::Control>("btEditorLoopMinus"))
        minus->enabled = seq.loops > 1 && editor.canDecreaseSequenceLoops().value_or(true);
    // Sets the loops combo and both skip boxes without firing the boxes' change handlers.
    editor.cbEditorSeqLoopsSetItemIndex(&seq);
    setEditText(control<ui::Control>("eEditorSeqComment"), seq.comment);
    setEditText(control<ui::Control>("eLegPosition"), leg.position);
    setEditText(control<ui::Control>("eLegComment"), leg.comment);
    setTimeEditText(control<ui::Control>("teLegDuration"), "teLegDuration in displayLegInfo", leg.duration,
                    TStringUtils::getDurationStr(leg.duration, false));
    if (auto* level = control<ui::ComboBox>("cbLegLevel")) {
        const int index = level->indexOf(TLeg::legLevelStr(leg.legLevel));
        level->setItemIndex(index);
    }
    ui::Control* rpm = control<ui::Control>("cbLegRPM");
    setComboText(rpm, std::to_string(leg.rpm));
    // eSERPM mirrors whatever cbLegRPM shows after the set, not leg.rpm itself.
    setEditText(control<ui::Control>("eSERPM"), text(rpm));
    ui::Control* meterLabel = control<ui::Control>("lSETargetMeter");
    ui::Control* meterEdit = control<ui::Control>("eSETargetMeter");
    // The distance fields are shown only for a leg with a positive target in metres; otherwise
    // they are emptied and hidden.
    if (leg.targetMeter > 0) {
        setEditText(meterEdit, std::to_string(leg.targetMeter));
        for (ui::Control* c : {meterLabel, meterEdit})
            if (c) c->visible = true;
    } else {
        setEditText(meterEdit, "");
        for (ui::Control* c : {meterLabel, meterEdit})
            if (c) c->visible = false;
    }
    ui::Control* ratioCombo = control<ui::Control>("cbLegRatio");
    ui::Control* ftpEdit = control<ui::Control>("eSEFTPWatt");
    // Runs show the target in the workout's own unit, plus "+N%" for a positive resistance offset.
    // For example, ratio 85, end 95 and offset 5 in a ratio workout gives "85-95+5%".
    if (isRunShown()) {
        std::string share;
        if (exercise && exercise->ratioExercise) {
            share = std::to_string(leg.levelRatio);
            if (leg.levelRatioEnd > -1) share += "-" + std::to_string(leg.levelRatioEnd);
        } else {
            share = pace(leg.levelRatio, form.metricSystem);
            if (leg.levelRatioEnd > -1) share += "-" + pace(leg.levelRatioEnd, form.metricSystem);
        }
        if (leg.levelResistance > 0) share += "+" + std::to_string(leg.levelResistance) + "%";
        setComboText(ratioCombo, share);
        setEditText(ftpEdit, text(ratioCombo));
    } else if (leg.levelResistance > -99) {
        setEditText(ftpEdit, std::to_string(leg.levelResistance) + "%");
    } else {
        // Otherwise the ratio is shown with at most one suffix, in this priority: end ratio,
        // 5-second value, 1-minute value, alternative resistance. Ratio 120 with levelRatio5s 150
        // and no end ratio gives "120/150s".
        std::string share = std::to_string(leg.levelRatio);
        if (leg.levelRatioEnd > -1) share += "-" + std::to_string(leg.levelRatioEnd);
        else if (leg.levelRatio5s > -1) share += "/" + std::to_string(leg.levelRatio5s) + "s";
        else if (leg.levelRatio1m > -1) share += "/" + std::to_string(leg.levelRatio1m) + "m";
        else if (leg.levelResistanceAlt1 > -1) share += "/" + std::to_string(leg.levelResistanceAlt1) + "%";
        setComboText(ratioCombo, share);
        setEditText(ftpEdit, text(ratioCombo));
    }
    if (auto* bpmMin = control<ui::ComboBox>("cbLegBPMMin")) bpmMin->setItemIndex(bpmMin->indexOf(std::to_string(leg.bpmMin)));
    if (auto* bpmMax = control<ui::ComboBox>("cbLegBPMmax")) bpmMax->setItemIndex(bpmMax->indexOf(std::to_string(leg.bpmMax)));
    // The edit shows only the minimum heart rate.
    setEditText(control<ui::Control>("eSEBPM"), std::to_string(leg.bpmMin));
    if (ui::Control* unloop = control<ui::Control>("btEditorSeqUnloop")) unloop->enabled = seq.loops > 1;
    // Merging needs a following leg in the sequence: leg 2 of 4 enables the button, leg 3 disables
    // it.
    if (ui::Control* merge = control<ui::Control>("btLegMerge")) merge->enabled = editor.editLegNr < seq.legList.count() - 1;
}
