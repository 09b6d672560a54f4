// The target field's list: a chosen value, or the switch between per-cent and absolute
// targets with the question whether to convert the workout's targets.

#include <exception>
#include <string>

#include "core/Clock.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/editor/Simple.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"

namespace workouteditor {

namespace {

// Multiplies a run threshold when metricSystem is off, before it is shown as minutes and seconds.
constexpr double kMileFactor = 1.60973;

// rider2 tells whether rider 2's threshold is used; threshold is the chosen rider's FTP now, and
// threshold2 is always rider 2's (0 without rider 2).
struct RiderChoice {
    bool rider2 = false;
    std::int32_t threshold = 0;
    std::int32_t threshold2 = 0;
};

// Rider 2 when rider 1 is missing or has no threshold, or is not ticked while rider 2 is.
RiderChoice chooseRider(const WorkoutEditor& ed) {
    const TDateTime now = core::Clock::now();
    const TRider* r1 = ed.form.workoutRun.rider1;
    const TRider* r2 = ed.form.workoutRun.rider2;
    const auto ftpOf = [now](const TRider* r) { return r ? r->getFTP(now) : 0; };
    const bool r1Ticked = ed.form.connections.currentChecked("cbConnectionsRider1");
    const bool r2Ticked = ed.form.connections.currentChecked("cbConnectionsRider2");
    RiderChoice c;
    // For example, rider 1 with FTP 250 unticked and rider 2 with FTP 200 ticked gives rider 2 and
    // 200. If rider 1's FTP is 0, rider 2 is chosen even when absent, and the threshold is 0.
    c.rider2 = !r1 || ftpOf(r1) <= 0 || (!r1Ticked && r2 && ftpOf(r2) > 0 && r2Ticked);
    c.threshold = c.rider2 ? ftpOf(r2) : ftpOf(r1);
    c.threshold2 = ftpOf(r2);
    return c;
}

}  // namespace

// The list's last entry is the unit switch; every earlier index, including -1, is a value.
void cbLegRatioClosePopup(WorkoutEditor& ed, ui::Control* sender) {
    auto* field = dynamic_cast<ui::ComboBox*>(ed.form.findChild("cbLegRatio"));
    TExercise* ex = ed.exercise();
    if (!field) return;
    const int n = field->count();
    const int i = field->itemIndex();
    const bool run = ed.isRunExercise();
    if (i < n - 1) {
        auto* edit = dynamic_cast<ui::ComboEdit*>(field);
        if (i > 0) {
            if (edit) edit->text = field->selectedText();
            if (!ed.editorSIMMode)
                if (auto* simple = dynamic_cast<ui::TextControl*>(ed.form.findChild("eSEFTPWatt")))
                    simple->setText(field->selectedText());
        }
        // For item 0 or no selection the text is not copied, so the value comes from what was
        // typed into the edit.
        const std::string text = edit ? edit->text : field->selectedText();
        std::int32_t value = 0;
        // Ratio or non-run workouts need an integer. Absolute run targets are read as a duration,
        // and a parse failure aborts without a message.
        if (!run || (ex && ex->ratioExercise)) {
            if (!TStringUtils::isIntNumber(text) || !core::tryStrToInt(text, value)) return;
        } else {
            try {
                value = TStringUtils::getDurationSeconds(text);
            } catch (const std::exception&) {
                return;
            }
        }
        // Nothing changes without an edited leg, for a non-positive value, or when the value
        // equals the current one.
        if (!ed.editLeg || value <= 0 || value == ed.editLeg->levelRatio) return;
        ed.editLeg->levelRatio = value;
        ed.checkLegLevelRatio();
        ed.setDefaultBPMFromRatio();
        ed.refreshEditor(true, false, false, false, false);
        ed.markExerciseChanged();
        ed.updateStartedRideTargets();
        return;
    }
    // The switch entry: the workout changes its unit at once.
    WorkoutRun& runState = ed.form.workoutRun;
    // The run's flag is toggled and copied into the workout, and the combo goes back to item 0 so
    // the switch entry does not stay selected.
    runState.ratioExercise = !runState.ratioExercise;
    if (ex) ex->ratioExercise = runState.ratioExercise;
    ed.markExerciseChanged();
    ed.updateEditorRatioSwitch();
    field->setItemIndex(0);
    if (!ed.editorSIMMode) {
        if (runState.ratioExercise)
            setSimpleEditorPercentCaptions(ed);
        else
            setSimpleEditorAbsoluteCaptions(ed);
    }
    const RiderChoice rider = chooseRider(ed);
    // Only btSEFTP2Watt asks the question. The unit has already switched, so when the threshold is
    // 0 or less nothing is asked and no targets are converted.
    if (sender && sender == ed.form.findChild("btSEFTP2Watt")) {
        if (rider.threshold <= 0) return;
        std::string value = std::to_string(rider.threshold);
        if (run)
            value = TStringUtils::getInMinSecs(ed.form.metricSystem ? rider.threshold
                                                                     : core::roundHalfEvenInt(rider.threshold * kMileFactor));
        const bool ratio = runState.ratioExercise;
        std::string first;
        std::string second;
        if (ratio && run) {
            first = translation::get(3128, "Should we recalculate the duration on base of your T-Pace of");
            second = translation::get(3129, "in percentage-values?");
        } else if (ratio) {
            first = translation::get(3099, "Should we recalculate the Watt-values on base of your FTP of");
            second = translation::get(3100, "in percentage-values?");
        } else if (run) {
            first = translation::get(3126, "Should we recalculate the T-Pace-percentage-values on base of your T-Pace of");
            second = translation::get(3127, "in duration?");
        } else {
            first = translation::get(3097, "Should we recalculate the FTP-percentage-values on base of your FTP of");
            second = translation::get(3098, "in watt-values?");
        }
        // 80 converts to absolute and 82 to per-cent, plus 1 for rider 2. The workout and
        // follow-up are kept so the answer converts only this switch's targets.
        const int followUp = (ratio ? 82 : 80) + (rider.rider2 ? 1 : 0);
        ed.unitQuestionWorkout = ex;
        ed.unitQuestionFollowUp = followUp;
        ed.form.showQuestion(first + " " + value + " " + second, followUp, followUp);
        return;
    }
    // The wizard converts without asking. Per-cent conversion prefers rider 1 whenever its FTP is
    // positive and ignores the ticks, while absolute conversion follows chooseRider. Any other
    // sender converts nothing.
    if (sender && sender == ed.form.findChild("btWizardOpenNew")) {
        const std::int32_t ftp1 = runState.rider1 ? runState.rider1->getFTP(core::Clock::now()) : 0;
        if (runState.ratioExercise) {
            if (ftp1 > 0)
                ed.convertLegAbsoluteToPercent(82);
            else if (rider.threshold2 > 0)
                ed.convertLegAbsoluteToPercent(83);
        } else if (!rider.rider2) {
            ed.convertLegPercentToAbsolute(80);
        } else if (rider.threshold2 > 0) {
            ed.convertLegPercentToAbsolute(81);
        }
    }
}

// Brings the button's tag and the simple editor's captions in line with the shown workout, without
// touching the run or any targets.
void followWorkoutUnit(WorkoutEditor& ed) {
    const TExercise* ex = ed.exercise();
    ui::Control* unit = ed.form.findChild("btSEFTP2Watt");
    if (!ex || !unit) return;
    const bool ratio = ex->ratioExercise;
    // "RATIO" (or none yet) stands for per-cent targets, "NORATIO" for absolute ones.
    const bool shownRatio = unit->tagString != "NORATIO";
    if (shownRatio == ratio) return;
    unit->tagString = ratio ? "RATIO" : "NORATIO";
    if (!ed.editorSIMMode) {
        if (ratio)
            setSimpleEditorPercentCaptions(ed);
        else
            setSimpleEditorAbsoluteCaptions(ed);
    }
}

// Selecting the last entry makes a click act like choosing the switch entry. Afterwards the tag
// flips: "RATIO" or empty becomes "NORATIO", and anything else becomes "RATIO". With an empty list
// nothing happens.
void btSEFTP2WattClick(WorkoutEditor& ed, ui::Control* sender) {
    auto* field = dynamic_cast<ui::ComboBox*>(ed.form.findChild("cbLegRatio"));
    if (!field || field->count() == 0) return;
    field->setItemIndex(field->count() - 1);
    cbLegRatioClosePopup(ed, sender);
    if (!sender) return;
    sender->tagString = sender->tagString == "RATIO" || sender->tagString.empty() ? "NORATIO" : "RATIO";
}

}  // namespace workouteditor
