// The editor's text and time fields (workout, sequence and leg texts, the leg duration,
// the playlist times), the toolbar pictures' hover looks, the cadence popup and the
// folding of the simple editor.

#include <cmath>
#include <exception>
#include <string_view>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

namespace {

// The key code that onEnterKey compares against to run a field's exit action.
constexpr std::uint16_t kEnter = 13;

// Null or any control that is not a text control reads as an empty string, so a missing field
// compares as empty text in the exit handlers below.
std::string textOf(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    return {};
}

// Whole seconds of a time field.
double secondsOf(const ui::Control* c) {
    // A TimeEdit holds a fraction of a day, so the value is multiplied by 86400 to get seconds;
    // the 1e-6 keeps a value such as 89.9999999 for a typed 1:30 from flooring to 89. Other
    // controls are parsed from their text and truncated toward zero.
    if (const auto* t = dynamic_cast<const ui::TimeEdit*>(c)) return std::floor(t->time() * 86400.0 + 1e-6);
    return std::trunc(TStringUtils::timeEditToDouble(textOf(c)));
}

// Replaces any earlier onKeyDown of the control. Keys other than Enter pass through untouched, and
// Enter itself is not cleared.
void onEnterKey(ui::Control* c, std::function<void()> run) {
    if (!c) return;
    c->onKeyDown = [run = std::move(run)](ui::Control*, std::uint16_t& key, char32_t&, ui::ShiftState) {
        if (key == kEnter) run();
    };
}

}  // namespace

// Every control is looked up by name and silently skipped when absent, so a form without some of
// these fields still binds the rest.
void WorkoutEditor::bindTextFields() {
    for (const char* name : {"eEditorName", "eEditorComment", "eEditorStartImage", "eEditorAuthor", "eEditorSeqName",
                             "eEditorSeqComment"}) {
        // These fields mark the workout changed on each edit. The sequence name and comment are
        // copied into the sequence only by their exit handlers.
        if (ui::Control* c = find(name))
            if (auto* edit = dynamic_cast<ui::Edit*>(c)) edit->onChange = [this](ui::Control*) { markExerciseChanged(); };
    }
    // The author field's key filter; it is not in the exit list below, so onEnterKey never
    // replaces it.
    if (ui::Control* c = find("eEditorAuthor"))
        c->onKeyDown = [this](ui::Control*, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
            eEditorAuthorKeyDown(key, keyChar);
        };
    // Pairs a control name with a member-function pointer so the exit and Enter bindings share one
    // loop.
    struct ExitField {
        const char* name;
        void (WorkoutEditor::*exit)();
    };
    for (const ExitField& f : {ExitField{"eEditorSeqName", &WorkoutEditor::eEditorSeqNameExit},
                               ExitField{"eEditorSeqComment", &WorkoutEditor::eEditorSeqCommentExit},
                               ExitField{"eLegComment", &WorkoutEditor::eLegCommentExit},
                               ExitField{"eLegPosition", &WorkoutEditor::eLegPositionExit},
                               ExitField{"teLegDuration", &WorkoutEditor::teLegDurationExit}}) {
        ui::Control* c = find(f.name);
        if (!c) continue;
        // Enter runs the same handler as leaving the field, so pressing Enter and then leaving
        // runs it twice. Each handler returns early when the value equals the stored one, so the
        // work is done once.
        c->onExit = [this, exit = f.exit](ui::Control*) { (this->*exit)(); };
        onEnterKey(c, [this, exit = f.exit] { (this->*exit)(); });
    }
    // Both fields of the first editor playlist apply through kind 0; the next loop routes the
    // second playlist through kind 1.
    for (const char* name : {"teEditorPlaylist1Start", "teEditorPlaylist1Duration"}) {
        if (ui::Control* c = find(name)) {
            c->onExit = [this](ui::Control*) { editorPlaylistTimesExit(0); };
            onEnterKey(c, [this] { editorPlaylistTimesExit(0); });
        }
    }
    for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"}) {
        if (ui::Control* c = find(name)) {
            c->onExit = [this](ui::Control*) { editorPlaylistTimesExit(1); };
            onEnterKey(c, [this] { editorPlaylistTimesExit(1); });
        }
    }
    // The player's start and duration fields react only on exit; teStartPosExit picks the playlist
    // from the play-video radio button.
    for (const char* name : {"teStartPos", "teDuration"})
        if (ui::Control* c = find(name)) c->onExit = [this](ui::Control*) { teStartPosExit(); };
    if (auto* c = control<ui::ComboBox>("cbLegRPM")) c->onClosePopup = [this](ui::Control*) { cbLegRPMClosePopup(); };

    // The toolbar: the picture inside a button, or the button showing the picture itself.
    struct Tool {
        const char* button;
        const char* image;
        const char* look;
    };
    for (const Tool& t : {Tool{"btEditorSave", "iEditorSave", "Save"}, Tool{"btEditorSaveAs", "iEditorSaveAs", "SaveAs"},
                          Tool{"btEditorUpload", "iEditorUpload", "UploadCloud"},
                          Tool{"btEditorAutoMusic2", "iEditorAutoMusic2", "AutoMusic"},
                          Tool{"btEditorGroupSession", "iEditorGroupSession", "GroupSession"},
                          Tool{"btEditorOpen", "iEditorOpen", "Open"}}) {
        // The hover handlers go on the picture when it exists, otherwise on the button itself.
        ui::Control* target = find(t.image);
        if (!target) target = find(t.button);
        if (!target) continue;
        // The look name gets "H" on hover and "A" on leave, so "Save" becomes "SaveH" or "SaveA".
        const std::string look = t.look;
        target->onMouseEnter = [this, t, look](ui::Control*) {
            toolbarImageHover(t.button, t.image, (look + "H").c_str());
        };
        target->onMouseLeave = [this, t, look](ui::Control*) {
            toolbarImageHover(t.button, t.image, (look + "A").c_str());
        };
    }
    // The handler is attached to the picture or the button, but the action always receives the
    // button as found at click time, which may be null.
    const auto click = [this](const char* image, const char* button, std::function<void(ui::Control*)> run) {
        ui::Control* target = find(image);
        if (!target) target = find(button);
        if (target) target->onClick = [this, button, run = std::move(run)](ui::Control*) { run(find(button)); };
    };
    click("iEditorUpload", "btEditorUpload", [this](ui::Control* b) { btEditorUploadClick(b); });

    // The fold control's look depends on the simple panel at hover time: visible gives the Forward
    // pictures, hidden gives the Backward ones.
    if (ui::Control* fold = find("rEditorFoldSimple")) {
        fold->onClick = [this](ui::Control* sender) { iEditorFoldSimpleClick(sender); };
        fold->onMouseEnter = [this](ui::Control*) {
            const ui::Control* panel = find("pEditorSimple");
            toolbarImageHover("rEditorFoldSimple", "iEditorFoldSimple",
                              panel && panel->visible ? "BrowserForwardH" : "BrowserBackwardH");
        };
        fold->onMouseLeave = [this](ui::Control*) {
            const ui::Control* panel = find("pEditorSimple");
            toolbarImageHover("rEditorFoldSimple", "iEditorFoldSimple",
                              panel && panel->visible ? "BrowserForwardA" : "BrowserBackwardA");
        };
    }
}

// Nothing changes while the button is missing or disabled. A picture control wins over the button;
// the bitmap name and the bitmap are set together before repainting.
void WorkoutEditor::toolbarImageHover(const char* button, const char* image, const char* look) {
    const ui::Control* b = find(button);
    if (!b || !b->enabled) return;
    if (auto* i = control<ui::Image>(image)) {
        i->bitmapName = look;
        i->bitmap = form.getBitmap(look);
        i->repaint();
    } else if (auto* bt = control<ui::Button>(button)) {
        bt->bitmapName = look;
        bt->bitmap = form.getBitmap(look);
        bt->repaint();
    }
}

// Without a selection nothing happens. The chosen text is copied into the combo's edit and the
// simple editor's cadence field even for item 0, but only item 1 or later with a parsable integer
// changes the leg. For example, picking "90" when the leg has 85 stores 90 and closes the leg edit
// with every flag false.
void WorkoutEditor::cbLegRPMClosePopup() {
    auto* field = control<ui::ComboBox>("cbLegRPM");
    if (!field || field->itemIndex() < 0) return;
    const std::string text = field->selectedText();
    if (auto* edit = dynamic_cast<ui::ComboEdit*>(field)) edit->text = text;
    if (auto* rpmEdit = control<ui::Edit>("eSERPM")) rpmEdit->setText(text);
    std::int32_t rpm = 0;
    if (!editLeg || field->itemIndex() < 1 || !core::tryStrToInt(text, rpm) || rpm == editLeg->rpm) return;
    editLeg->rpm = rpm;
    closeLegEdit(false, false, false, false);
}

// A zero keyChar carries no character. Setting it to zero drops the key.
void WorkoutEditor::eEditorAuthorKeyDown(std::uint16_t&, char32_t& keyChar) {
    static constexpr std::string_view kAllowed =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-+:() ";
    if (keyChar == 0) return;
    // Characters above 0x7f are rejected before the narrowing cast, so a wide character cannot
    // match an allowed byte.
    if (keyChar > 0x7f || kAllowed.find(static_cast<char>(keyChar)) == std::string_view::npos) keyChar = 0;
}

// Returns early without a sequence or when the text is unchanged. The change mark already came
// from onChange, so only a refresh with every flag false follows. Exceptions are logged and
// swallowed so they do not leave the event handler.
void WorkoutEditor::eEditorSeqNameExit() {
    try {
        const std::string text = textOf(find("eEditorSeqName"));
        if (!editSeq || editSeq->name == text) return;
        editSeq->name = text;
        refreshEditor(false, false, false, false, false);
    } catch (const std::exception& e) {
        mlog::error(std::string("Ignore Exception: eEditorSeqNameExit ") + e.what());
    }
}

void WorkoutEditor::eEditorSeqCommentExit() {
    try {
        const std::string text = textOf(find("eEditorSeqComment"));
        if (!editSeq || editSeq->comment == text) return;
        editSeq->comment = text;
        refreshEditor(false, false, false, false, false);
    } catch (const std::exception& e) {
        mlog::error(std::string("Ignore Exception: eEditorSeqCommentExit ") + e.what());
    }
}

// Also stores the text as the translation for the library's chosen language. The workout is marked
// changed here because eLegComment has no onChange binding above.
void WorkoutEditor::eLegCommentExit() {
    try {
        const std::string text = textOf(find("eLegComment"));
        if (!editLeg || editLeg->comment == text) return;
        editLeg->comment = text;
        editLeg->commentTrans.setText(text, form.workoutLibrary.chosenLanguage());
        markExerciseChanged();
        refreshEditor(false, false, false, false, false);
    } catch (const std::exception& e) {
        mlog::error(std::string("Ignore Exception: eLegCommentExit ") + e.what());
    }
}

// Same steps as eLegCommentExit, applied to the leg's position and its translation.
void WorkoutEditor::eLegPositionExit() {
    try {
        const std::string text = textOf(find("eLegPosition"));
        if (!editLeg || editLeg->position == text) return;
        editLeg->position = text;
        editLeg->positionTrans.setText(text, form.workoutLibrary.chosenLanguage());
        markExerciseChanged();
        refreshEditor(false, false, false, false, false);
    } catch (const std::exception& e) {
        mlog::error(std::string("Ignore Exception: eLegPositionExit ") + e.what());
    }
}

void WorkoutEditor::teLegDurationExit() {
    if (!editLeg || !editSeq) return;
    const double seconds = secondsOf(find("teLegDuration"));
    // Negative values or values above 1e7 seconds are ignored, leaving the leg as it was.
    if (seconds < 0 || seconds > 1e7) return;
    const auto newDuration = static_cast<std::int32_t>(seconds);
    if (newDuration == editLeg->duration) return;
    // The grid's selected row and scroll position are remembered because refreshEditor rebuilds
    // the grid below; without a grid the row is -1 and nothing is restored.
    auto* grid = control<ui::Grid>("sgExercise");
    const int row = grid ? grid->selectedRow() : -1;
    const int top = grid ? grid->topRow : 1;
    const std::int32_t oldDuration = editLeg->duration;
    const std::int32_t oldSeqDuration = editSeq->getDuration();
    WorkoutRun& run = form.workoutRun;
    // When the edited leg is the one being ridden, its remaining time shifts by the same amount.
    // For example, shortening 300 to 240 with 100 left leaves 40.
    if (editLeg == run.curLeg) {
        run.legDurationRest += newDuration - oldDuration;
        run.legDuration = newDuration;
    }
    editLeg->duration = newDuration;
    // The difference is taken from the sequence's duration before and after the change, not from
    // the leg's own change, so it follows whatever getDuration counts.
    const double difference = editSeq->getDuration() - oldSeqDuration;
    markExerciseChanged();
    refreshEditor(true, true, false, false, true);
    // Added after the refresh to the run's remaining, planned and real totals, before the leg
    // times and ride targets are redrawn.
    run.exerciseDurationRest += difference;
    run.exerciseDurationPlanned += difference;
    run.exerciseDurationReal += difference;
    form.rideDisplay.displayLegTimes();
    updateStartedRideTargets();
    // The old row is restored only if it still exists. The cell click makes its leg the edited one
    // again, and topRow is set last because selecting can scroll the grid.
    if (grid && row >= 0 && row < grid->rowCount()) {
        grid->selectRow(row);
        sgExerciseCellClick(grid, 0, row);
        grid->topRow = top;
    }
    logDurationLine();
}

// Kind 0 uses sgPlayList with the first playlist's fields; any other kind uses sgPlayList2 with
// the second's. The hook's result is not used.
void WorkoutEditor::editorPlaylistTimesExit(int kind) {
    const bool first = kind == 0;
    saveStartPosDurationChange(kind, control<ui::Grid>(first ? "sgPlayList" : "sgPlayList2"),
                               find(first ? "teEditorPlaylist1Start" : "teEditorPlaylist2Start"),
                               find(first ? "teEditorPlaylist1Duration" : "teEditorPlaylist2Duration"));
}

void WorkoutEditor::teStartPosExit() {
    const auto* video = dynamic_cast<const ui::RadioButton*>(find("rbPlayVideo"));
    // A checked video radio button selects playlist 0; when it is unchecked or missing, playlist 1
    // is used.
    const int kind = video && video->isChecked() ? 0 : 1;
    saveStartPosDurationChange(kind, control<ui::Grid>(kind == 0 ? "sgPlayList" : "sgPlayList2"), find("teStartPos"),
                               find("teDuration"));
}

void WorkoutEditor::iEditorFoldSimpleClick(ui::Control* sender) {
    ui::Control* panel = find("pEditorSimple");
    if (!panel) return;
    panel->visible = !panel->visible;
    if (panel->visible) panel->bringToFront();
    form.arrangeEditorPlaylist2();
    // A sender gives the hover look "H", a call without one gives "A"; for example, a click that
    // shows the panel gives "BrowserForwardH".
    const std::string look = std::string(panel->visible ? "BrowserForward" : "BrowserBackward") + (sender ? "H" : "A");
    if (auto* image = control<ui::Image>("iEditorFoldSimple")) {
        image->bitmapName = look;
        image->bitmap = form.getBitmap(look);
        image->repaint();
    }
    // The duration field is laid out only when the panel has just been shown and all four
    // reference controls exist.
    if (!panel->visible) return;
    ui::Control* duration = find("teLegDuration");
    const ui::Control* bpm = find("eSEBPM");
    const ui::Control* minLabel = find("lSEMin");
    const ui::Control* minus60 = find("btSEMinMinus60");
    if (!duration || !bpm || !minLabel || !minus60) return;
    // Width rule: 100 stays 100, 40 becomes 85, and 30 becomes 65 and is then raised to the
    // minimum of 80. The field moves to eSEBPM's x and lSEMin's y and keeps its height.
    float width = minus60->width >= 80 ? minus60->width : 2 * minus60->width + 5;
    if (width < 80) width = 80;
    duration->setBounds(bpm->x, minLabel->y, width, duration->height);
}
