// A new workout, inserting a leg at the edited position, the nine template images, clearing
// all legs and the leg and sequence buttons.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

namespace {

// Builds workouts in the editor. newExercise replaces the library's exercise with an empty one.
// insertEditorLeg adds a leg after the edit position, copied from the edited leg or built as a
// default, and when no ride position exists it makes that leg the start. iEditorS1Click turns a
// template image into sequences through templateBlocks and insertEditorLeg, then resets or extends
// the ride's duration counters. btLegClearClick deletes every sequence, and updateEditorLegButtons
// sets the button states and the edit position from what remains. The fields editSeqNr,
// editLoopNr, editLegNr, editSeq and editLeg are shared by all of these and must match the
// exercise's lists.
constexpr double kMileFactor = 1.60973;

// One leg of a template: duration, level, cadence, heart rate, bike and run target; a ramp
// end of -1 is steady.
struct TemplateLeg {
    std::int32_t duration;
    TLegLevel level;
    std::int32_t rpm;
    std::int32_t bpm;
    std::int32_t bike;
    std::int32_t run;
    // For example, rampWarmUp's leg ramps from 50 to 60 on a bike and from 80 to 85 in a run.
    std::int32_t bikeEnd = -1;
    std::int32_t runEnd = -1;
};

// name, loops and skipLast are copied into the sequence's name, loops and skipLastLeg.
struct TemplateSequence {
    std::string name;
    std::int32_t loops = 1;
    bool skipLast = false;
    std::vector<TemplateLeg> legs;
};

using L = TLegLevel;

TemplateSequence rampWarmUp() { return {"WarmUp", 1, false, {{300, L::S, 80, 60, 50, 80, 60, 85}}}; }
TemplateSequence rampCoolDown() { return {"CoolDown", 1, false, {{300, L::S, 80, 60, 60, 85, 50, 80}}}; }
TemplateSequence steady(const std::string& name, std::int32_t duration) {
    return {name, 1, false, {{duration, L::S, 80, 60, 60, 80}}};
}
// ninety picks a 600 s L leg at 90 instead of a 300 s XL leg at 105, and both kinds follow it with
// a 300 s S recovery leg; the block repeats three times.
TemplateSequence intervals(bool ninety, bool skipLast) {
    TemplateSequence s{translation::get(1574, "Main-Part (Loop)"), 3, skipLast, {}};
    if (ninety)
        s.legs.push_back({600, L::L, 80, 70, 90, 90});
    else
        s.legs.push_back({300, L::XL, 80, 80, 105, 105});
    s.legs.push_back({300, L::S, 80, 60, 60, 85});
    return s;
}
TemplateSequence pyramid() {
    // The block has 13 legs: five 60 s legs alternating M and S, then eight 180 s legs alternating
    // S with L three times and ending with XL, 1740 s in all.
    const TemplateLeg m{60, L::M, 100, 70, 80, 100};
    const TemplateLeg s{60, L::S, 80, 60, 60, 85};
    const TemplateLeg s3{180, L::S, 80, 60, 60, 85};
    const TemplateLeg l3{180, L::L, 70, 75, 90, 105};
    const TemplateLeg xl3{180, L::XL, 70, 80, 105, 120};
    return {translation::get(1573, "Main-Part"), 1, false, {m, s, m, s, m, s3, l3, s3, l3, s3, l3, s3, xl3}};
}

// The blocks a template image builds, in order.
std::vector<TemplateSequence> templateBlocks(const std::string& image) {
    std::vector<TemplateSequence> out;
    const auto is = [&image](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (image == n) return true;
        return false;
    };
    // For example, iEditorW1 gives a ramp warm-up, three-loop 300 s XL intervals that skip the
    // last leg, and a ramp cool-down. iEditorS3 gives only an unnamed steady 300 s block, and an
    // unknown name gives an empty list.
    if (is({"iEditorS1", "iEditorW1"})) out.push_back(rampWarmUp());
    if (image == "iEditorS3") out.push_back(steady("", 300));
    if (image == "iEditorW2") out.push_back(steady("WarmUp", 300));
    if (image == "iEditorW3") out.push_back(steady("WarmUp", 600));
    if (is({"iEditorS4", "iEditorW1", "iEditorW2"})) out.push_back(intervals(false, true));
    if (image == "iEditorS6") out.push_back(intervals(false, false));
    if (image == "iEditorS5") out.push_back(intervals(true, true));
    if (is({"iEditorS2", "iEditorW1"})) out.push_back(rampCoolDown());
    if (image == "iEditorW3") out.push_back(pyramid());
    if (image == "iEditorW2") {
        TemplateSequence cool = steady("CoolDown", 300);
        // This cool-down differs from steady only in its run target, 85 instead of 80.
        cool.legs[0].run = 85;
        out.push_back(cool);
    }
    if (image == "iEditorW3") out.push_back({"CoolDown", 1, false, {{600, L::XS, 80, 60, 50, 75}}});
    return out;
}

}  // namespace

void WorkoutEditor::newExercise(bool emptyPlaylists) {
    // The ride pointers are cleared together with the old exercise, so they never point into its
    // legs.
    form.workoutLibrary.freeExercise();
    form.workoutRun.curSeq = nullptr;
    form.workoutRun.curLeg = nullptr;
    auto ex = std::make_shared<TExercise>();
    // The new workout is ratio-based when either rider has a threshold above 0.
    ex->ratioExercise = form.workoutRun.ftp1 > 0 || form.workoutRun.ftp2 > 0;
    ex->name = translation::get(1802, "New workout (please change this name)");
    ex->exerciseLevel = TExerciseLevel::BEGINNER;
    ex->exerciseType = TExerciseType::ENDURANCE;
    if (form.runDisplay) ex->maxLevelRatioDisplay = 150;
    form.workoutLibrary.exercise = ex;
    form.workoutRun.ratioExercise = ex->ratioExercise;
    setEditPosition(-1, -1, -1);
    refreshEditor(true, true, true, false, false);
    if (emptyPlaylists) clearEditorPlaylists();
    if (auto* name = control<ui::TextControl>("eEditorName")) name->setText(ex->name);
    for (const char* field : {"eEditorAuthor", "eEditorComment", "eEditorStartImage", "eEditorSeqName",
                              "eEditorSeqComment"})
        if (auto* t = control<ui::TextControl>(field)) t->setText("");
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) {
        auto* box = control<ui::CheckBox>(name);
        if (!box) continue;
        // The handler is detached while unticking, so the reset does not fire onChange, and is put
        // back afterwards.
        auto handler = std::move(box->onChange);
        box->onChange = nullptr;
        box->setChecked(false);
        box->onChange = std::move(handler);
    }
    for (const char* name : {"cbEditorLevel", "cbEditorType"})
        if (auto* c = control<ui::ComboBox>(name)) c->setItemIndex(0);
    if (auto* c = control<ui::ComboBox>("cbEditorMaxRatio")) {
        // Selects the entry whose text equals the value, such as "150" with a run display; if no
        // entry matches, the box keeps its index.
        const int index = c->indexOf(std::to_string(ex->maxLevelRatioDisplay));
        if (index >= 0) c->setItemIndex(index);
    }
}

void WorkoutEditor::insertEditorLeg(ui::Control* sender, std::int32_t duration, std::int32_t rpm) {
    TExercise* ex = exercise();
    if (!ex) return;
    // What the editor playlist holds beyond the workout, when that is more than 10 s.
    const auto playlistRest = [this, ex]() -> std::int32_t {
        const double playlist = playListDuration().value_or(-1);
        if (playlist < 0) return -1;
        const double difference = playlist - ex->getDuration();
        return difference > 10 ? core::roundHalfEvenInt(difference) : -1;
    };
    std::unique_ptr<TLeg> leg;
    // A copied leg takes the duration argument if it is 1 or more, else the playlist rest, else it
    // keeps its own duration; the cadence is replaced only when above 0.
    if (editLeg) {
        leg = editLeg->copyLeg();
        leg->bpmDefault = true;
        if (duration >= 1) {
            leg->duration = duration;
        } else if (const std::int32_t rest = playlistRest(); rest > 0) {
            leg->duration = rest;
        }
        if (rpm > 0) leg->rpm = rpm;
    } else {
        leg = std::make_unique<TLeg>();
        leg->legLevel = TLegLevel::S;
        leg->rpm = rpm < 1 ? 80 : rpm;
        leg->bpmMin = leg->bpmMax = 60;
        leg->bpmDefault = true;
        leg->levelRatio = sixtyButtonTarget();
        leg->levelRatio5s = -1;
        leg->levelRatio1m = -1;
        leg->levelResistance = isRunExercise() ? 0 : -99;
        // Unlike the copy branch, a duration of 0 is accepted here; a negative duration takes the
        // playlist rest, or 180.
        if (duration >= 0) {
            leg->duration = duration;
        } else {
            const std::int32_t rest = playlistRest();
            leg->duration = rest > 0 ? rest : 180;
        }
    }
    // A new sequence is made when none is edited or when the sender is the new-sequence button.
    // With three sequences, editing 0 inserts it at 1, while editing 2 or none appends it as 3.
    if (!editSeq || sender == find("btEditorSeqNew")) {
        auto* seq = new TSequence();
        seq->loops = 1;
        seq->name = "Seq " + std::to_string(ex->sequenceList.count() + 1);
        if (editSeqNr < 0 || editSeqNr >= ex->sequenceList.count() - 1) {
            ex->sequenceList.add(seq);
            editSeqNr = ex->sequenceList.count() - 1;
        } else {
            ex->sequenceList.insert(editSeqNr + 1, seq);
            ++editSeqNr;
        }
        editSeq = seq;
        editLoopNr = 0;
        // editLegNr -1 makes the new leg below the first leg of the new sequence.
        editLegNr = -1;
    }
    // editLeg is taken before release hands the leg to the list, which then owns it; the same
    // after-the-edit-position rule as for sequences applies.
    editLeg = leg.get();
    if (editLegNr < 0 || editLegNr >= editSeq->legList.count() - 1) {
        editSeq->legList.add(leg.release());
        editLegNr = editSeq->legList.count() - 1;
    } else {
        editSeq->legList.insert(editLegNr + 1, leg.release());
        ++editLegNr;
    }
    if (editLoopNr < 0) editLoopNr = 0;
    setEnabled("btEditorSeqNew", true);
    WorkoutRun& run = form.workoutRun;
    // When no ride position exists, as after btLegClearClick, the inserted leg becomes the start
    // with its full duration as rest.
    if (run.curLegNr == -1 && run.curSeqNr == -1) {
        run.curLegNr = run.curSeqNr = run.curLoopNr = 0;
        run.curLeg = editLeg;
        run.curSeq = editSeq;
        run.legDurationGone = run.legDurationGoneReal = 0;
        run.legDurationRest = editLeg->duration;
    }
}

// Falls back to 60 when the button is missing, its caption has no positive value, or parsing
// throws. For example, a pace caption of 300 s outside the metric system returns
// roundHalfEvenInt(300 / 1.60973) = 186.
std::int32_t WorkoutEditor::sixtyButtonTarget() const {
    // The simple editor's "60" value button: a number, or a pace in a pace run workout.
    const auto* button = control<ui::TextControl>("btSEWatt60");
    const std::string caption = button ? button->text : std::string();
    try {
        if (isRunExercise() && !form.workoutRun.ratioExercise) {
            const std::int32_t seconds = TStringUtils::getDurationSeconds(caption);
            if (seconds > 0) return form.metricSystem ? seconds : core::roundHalfEvenInt(seconds / kMileFactor);
        } else if (TStringUtils::hasIntNumber(caption)) {
            const std::int32_t n = TStringUtils::getNumber(caption);
            if (n > 0) return n;
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("insertEditorLeg: caption ") + e.what());
    }
    return 60;
}

void WorkoutEditor::btLegClearClick(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!ex) return;
    // The ride position named legs that are gone: the next inserted leg becomes the start.
    WorkoutRun& run = form.workoutRun;
    run.curSeq = nullptr;
    run.curLeg = nullptr;
    run.curSeqNr = run.curLoopNr = run.curLegNr = -1;
    // Sequences are removed from the last one backwards, and the edit position and buttons are
    // reset after each removal.
    while (ex->sequenceList.count() > 0) {
        ex->sequenceList.deleteAt(ex->sequenceList.count() - 1);
        setEditPosition(-1, -1, -1);
        updateEditorLegButtons(sender);
    }
    markExerciseChanged();
    logDurationLine();
    // A template image click returns here, because iEditorS1Click refreshes the display itself
    // after inserting.
    if (dynamic_cast<ui::Image*>(sender)) return;
    form.rideDisplay.displayLegTimes();
    refreshEditor(true, true, true, false, false);
}

void WorkoutEditor::updateEditorLegButtons(ui::Control*) {
    TExercise* ex = exercise();
    auto* grid = control<ui::Grid>("sgExercise");
    if (ex && ex->getLegCount() > 0) {
        // The delete buttons need a selected row from 1 upwards, and the add buttons are only
        // updated when such a row is selected; an empty guard answer counts as allowed.
        const int row = grid ? grid->selectedRow() : -1;
        if (!grid || row < 1 || row >= grid->rowCount()) {
            setEnabled("btLegDelete", false);
            setEnabled("btSEDelete", false);
        } else {
            const bool canDelete = canDeleteLeg().value_or(true);
            setEnabled("btLegDelete", canDelete);
            setEnabled("btSEDelete", canDelete);
            const bool canAdd = canAddLeg().value_or(true);
            setEnabled("btLegNew", canAdd);
            setEnabled("btSEAdd", canAdd);
        }
        setEnabled("btEditorSeqDelete", editSeqNr >= 0);
        setEnabled("btLegClear", true);
        return;
    }
    setEnabled("btLegDelete", false);
    setEnabled("btSEDelete", false);
    setEnabled("btLegClear", false);
    // With no legs, nothing is edited; the first sequence, if any, becomes the edited one.
    editLeg = nullptr;
    editLegNr = -1;
    editLoopNr = -1;
    auto* seqName = control<ui::TextControl>("eEditorSeqName");
    auto* seqComment = control<ui::TextControl>("eEditorSeqComment");
    if (ex && ex->sequenceList.count() > 0) {
        editSeq = ex->sequenceList[0];
        editSeqNr = 0;
        setEnabled("btEditorSeqDelete", true);
        if (seqName) seqName->setText(editSeq->name);
        if (seqComment) seqComment->setText(editSeq->comment);
        cbEditorSeqLoopsSetItemIndex(editSeq);
        setEnabled("btEditorSeqNew", false);
    } else {
        editSeq = nullptr;
        editSeqNr = -1;
        setEnabled("btEditorSeqDelete", false);
        if (seqName) seqName->setText("");
        if (seqComment) seqComment->setText("");
        if (auto* loops = control<ui::ComboBox>("cbEditorSeqLoops")) loops->setItemIndex(1);
        for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) {
            auto* box = control<ui::CheckBox>(name);
            if (!box) continue;
            auto handler = std::move(box->onChange);
            box->onChange = nullptr;
            box->setChecked(false);
            box->onChange = std::move(handler);
        }
        setEnabled("btEditorSeqNew", true);
    }
    sgExerciseCellClick(grid, 0, 0);
}

void WorkoutEditor::iEditorS1Click(ui::Control* sender) {
    TExercise* ex = exercise();
    if (!sender || !ex) return;
    const std::string image = sender->name;
    const bool run = isRunExercise();
    auto* grid = control<ui::Grid>("sgExercise");
    // The grid's cell click handler is taken out while the blocks are built, so refreshes do not
    // trigger it, and it is restored once the build has been refreshed.
    auto click = grid ? std::move(grid->onCellClick) : nullptr;
    if (grid) grid->onCellClick = nullptr;

    // A workout of one single-run sequence with one 180 s leg, the default leg insertEditorLeg
    // makes, is replaced rather than extended; the W images always replace.
    const bool initial = ex->sequenceList.count() == 1 && ex->sequenceList[0]->loops < 2 &&
                         ex->sequenceList[0]->legList.count() == 1 &&
                         ex->sequenceList[0]->legList[0]->duration == 180;
    const bool whole = image == "iEditorW1" || image == "iEditorW2" || image == "iEditorW3";
    const bool emptied = initial || whole;
    if (emptied) btLegClearClick(sender);

    ui::Control* seqNew = find("btEditorSeqNew");
    for (const TemplateSequence& block : templateBlocks(image)) {
        const TemplateLeg& first = block.legs.front();
        // Passing the new-sequence button as sender forces one new sequence per block.
        insertEditorLeg(seqNew, first.duration, first.rpm);
        // Stops if insertEditorLeg could not add the block's first leg.
        if (!editSeq || !editLeg) break;
        editSeq->name = block.name;
        editSeq->loops = block.loops;
        editSeq->skipLastLeg = block.skipLast;
        editLeg->legLevel = first.level;
        editLeg->levelRatio = run ? first.run : first.bike;
        editLeg->levelRatioEnd = run ? first.runEnd : first.bikeEnd;
        // The remaining legs are appended directly with fixed defaults, so the edit position stays
        // on the block's first leg.
        for (std::size_t i = 1; i < block.legs.size(); ++i) {
            const TemplateLeg& t = block.legs[i];
            auto* leg = new TLeg();
            leg->duration = t.duration;
            leg->legLevel = t.level;
            leg->rpm = t.rpm;
            leg->bpmMin = leg->bpmMax = t.bpm;
            leg->levelRatio = run ? t.run : t.bike;
            leg->levelRatioEnd = run ? t.runEnd : t.bikeEnd;
            leg->levelRatio5s = -1;
            leg->levelRatio1m = -1;
            leg->levelResistance = -99;
            editSeq->legList.add(leg);
        }
    }
    // The first leg of the last added sequence stays the edited one.
    if (editSeqNr >= 0 && editSeqNr < ex->sequenceList.count()) {
        editSeq = ex->sequenceList[editSeqNr];
        editLeg = editLegNr >= 0 && editLegNr < editSeq->legList.count() ? editSeq->legList[editLegNr] : nullptr;
    }
    refreshEditor(true, true, false, false, true);
    highlightLegInDiagram(editSeqNr, editLoopNr, editLegNr);
    if (grid) grid->onCellClick = std::move(click);

    markExerciseChanged();
    setEnabled("btEditorLoopPlus", true);
    const bool repeats = editSeq && editSeq->loops > 1;
    // Loop minus is enabled only when the edited sequence repeats and its guard allows it.
    setEnabled("btEditorLoopMinus", repeats && canDecreaseSequenceLoops().value_or(true));
    setEnabled("cbEditorSkipFirstLeg", repeats);
    setEnabled("cbEditorSkipLastLeg", repeats);

    WorkoutRun& r = form.workoutRun;
    // After emptying, the counters restart from the whole workout. Otherwise each S image adds a
    // single block, so the edited sequence's duration is the whole addition.
    if (emptied) {
        const double total = ex->getDuration();
        r.exerciseDurationGoneReal = 0;
        r.exerciseDurationRest = r.exerciseDurationPlanned = r.exerciseDurationReal = total;
        r.legDurationGone = r.legDurationGoneReal = 0;
        r.legDurationRest = r.legDuration = editLeg ? editLeg->duration : 0;
    } else if (editSeq) {
        const double added = editSeq->getDuration();
        r.exerciseDurationRest += added;
        r.exerciseDurationPlanned += added;
        r.exerciseDurationReal += added;
    }
    form.rideDisplay.displayLegTimes();
    r.initNextNr();
    logDurationLine();
    // If Play is disabled, it is enabled and shown, and Pause is hidden.
    if (ui::Control* play = find("btPlay"); play && !play->enabled) {
        play->enabled = true;
        if (ui::Control* rPlay = find("rPlay")) {
            rPlay->enabled = true;
            rPlay->visible = true;
        }
        if (ui::Control* rPause = find("rPause")) rPause->visible = false;
        mlog::info("enabledPlay (iEditorS1Click)");
    }
}
