// The leg grid: building it, its rows and columns, the refresh after an edit, the unit
// switch, the button images and the row click.

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/editor/Modes.h"
#include "mainform/editor/Simple.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/LegGrid.h"
#include "model/Rider.h"
#include "ui/GridSpan.h"

namespace {

// Opaque white text on the coloured leg cells and on the selection.
constexpr ui::Color kWhiteFont = 0xFFFFFFFF;

// The level colour a leg row's cells carry.
struct LegCellColor {
    ui::Color color;
};

}  // namespace

WorkoutEditor::WorkoutEditor(TPedalzonF& owner) : FormPart(owner) {}

// Each control is looked up by name and skipped if it is absent, so it must run once the form's
// controls exist. A missing control simply gets no handler.
void WorkoutEditor::bindControls() {
    if (auto* grid = control<ui::Grid>("sgExercise")) {
        grid->onCellClick = [this](ui::Grid* g, int col, int row) { sgExerciseCellClick(g, col, row); };
        // Cells have no border. Header rows use the gradient, and selected cells use the plain
        // selection fill. Because those two cases return early, selection overrides a leg's level
        // colour. Untagged body cells keep the grid's default look.
        grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
            layout.stroke.thickness = 0;
            if (row < g->fixedRows) {
                layout.fontColor = form.gridHeaderFontColor;
                layout.fill = ui::Fill{ui::BrushKind::Gradient, form.gridHeaderColor, form.gridHeaderColor1, false};
                return;
            }
            if (state & ui::CellSelected) {
                layout.fill = ui::Fill{ui::BrushKind::Solid, form.gridSelectionColor, form.gridSelectionColor, false};
                layout.fontColor = kWhiteFont;
                layout.font.bold = false;
                layout.font.italic = false;
                return;
            }
            // The help row under a new workout's first leg.
            if (ui::rowSpansAllColumns(*g, row)) layout.wordWrap = true;
            const ui::GridCell* cell = g->cellIf(col, row);
            if (!cell) return;
            if (const auto* c = std::any_cast<LegCellColor>(&cell->data)) {
                layout.fill = ui::Fill{ui::BrushKind::Solid, c->color, c->color, false};
                layout.fontColor = kWhiteFont;
            }
        };
    }
    for (const char* name : {"cbLegRatio", "eSEFTPWatt"}) {
        if (ui::Control* c = find(name)) {
            // Both fields commit through the same handler and pass themselves, so the text of
            // whichever was left is read.
            c->onExit = [this](ui::Control* sender) { cbLegRatioExit(sender); };
            c->onKeyDown = [this](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
                legFieldKeyDown(sender, key, keyChar);
            };
        }
    }
    for (const char* name : {"cbLegRPM", "cbLegBPMMin", "cbLegBPMmax"}) {
        if (ui::Control* c = find(name))
            c->onKeyDown = [this](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
                legFieldKeyDown(sender, key, keyChar);
            };
    }
    if (ui::Control* c = find("cbLegRPM")) c->onExit = [this](ui::Control*) { cbLegRPMExit(); };
    // These combos commit on exit and on popup close. Their handlers return early on an unchanged
    // value, so the second call makes no second change.
    if (auto* c = control<ui::ComboBox>("cbLegBPMMin")) {
        c->onExit = [this](ui::Control*) { cbLegBPMMinExit(); };
        c->onClosePopup = [this](ui::Control*) { cbLegBPMMinExit(); };
    }
    if (auto* c = control<ui::ComboBox>("cbLegBPMmax")) {
        c->onExit = [this](ui::Control*) { cbLegBPMmaxExit(); };
        c->onClosePopup = [this](ui::Control*) { cbLegBPMmaxExit(); };
    }
    if (auto* c = control<ui::ComboBox>("cbLegLevel")) {
        c->onExit = [this](ui::Control*) { cbLegLevelExit(); };
        c->onClosePopup = [this](ui::Control*) { cbLegLevelExit(); };
    }
    if (auto* c = control<ui::ComboBox>("cbEditorSeqLoops")) {
        c->onExit = [this](ui::Control*) { cbEditorSeqLoopsExit(); };
        c->onClosePopup = [this](ui::Control*) { cbEditorSeqLoopsExit(); };
    }
    for (const char* name : {"cbEditorLevel", "cbEditorType", "cbLegSequence"}) {
        // These combos only mark the workout changed; their values are read elsewhere.
        if (auto* c = control<ui::ComboBox>(name)) c->onChange = [this](ui::Control*) { markExerciseChanged(); };
    }
    if (auto* c = control<ui::ComboBox>("cbEditorMaxRatio"))
        c->onChange = [this](ui::Control*) { cbEditorMaxRatioChange(); };
    for (const char* name : {"iEditorW1", "iEditorW2", "iEditorW3", "iEditorS1", "iEditorS2", "iEditorS3", "iEditorS4",
                             "iEditorS5", "iEditorS6"}) {
        // All nine images share one handler, which gets the clicked image as sender.
        if (ui::Control* c = find(name)) c->onClick = [this](ui::Control* sender) { iEditorS1Click(sender); };
    }
    workouteditor::bindSimpleEditor(*this);
    bindEditorOperations();
    if (auto* grid = control<ui::Grid>("sgExercise")) {
        grid->onCanDragRow = [this](ui::Grid*, int row) { return workouteditor::sgExerciseCanDragRow(*this, row); };
        grid->onBeforeRowDrop = [this](ui::Grid*, int, int& toRow, bool& allow) {
            toRow = workouteditor::sgExerciseBeforeRowDrop(*this, toRow);
            // sgExerciseBeforeRowDrop may move the drop target; a negative result refuses the
            // drop.
            allow = toRow >= 0;
        };
        grid->onRowDragged = [this](ui::Grid*, int fromRow, int toRow) {
            workouteditor::sgExerciseRowDragged(*this, fromRow, toRow);
        };
    }
    bindTextFields();
}

ui::Control* WorkoutEditor::find(const char* name) const { return form.findChild(name); }

bool WorkoutEditor::enabled(const char* name) const {
    const ui::Control* c = find(name);
    // A control that is missing counts as disabled.
    return c && c->enabled;
}

void WorkoutEditor::setEnabled(const char* name, bool on) {
    if (ui::Control* c = find(name)) c->enabled = on;
}

TExercise* WorkoutEditor::exercise() const { return form.workoutLibrary.exercise.get(); }

bool WorkoutEditor::isRunExercise() const { return editor::isRunWorkout(exercise(), form.runDisplay); }

editor::LegTextOptions WorkoutEditor::legTextOptions() const {
    // Aggregate initialisation follows the field order of editor::LegTextOptions: run, ratio,
    // metric, low height.
    return {isRunExercise(), form.workoutRun.ratioExercise, form.metricSystem, form.editorLowHeight};
}

void WorkoutEditor::setEditPosition(int seqIndex, int loopIndex, int legIndex) {
    TExercise* ex = exercise();
    // Both pointers are cleared first, so a failed lookup never leaves a pointer from an earlier
    // position.
    editSeq = nullptr;
    editLeg = nullptr;
    if (ex && seqIndex >= 0 && seqIndex < ex->sequenceList.count()) {
        TSequence* seq = ex->sequenceList[seqIndex];
        if (legIndex >= 0 && legIndex < seq->legList.count()) {
            editSeq = seq;
            editLeg = seq->legList[legIndex];
        }
    }
    // An out-of-range index resets all three numbers to -1. For example, (0, 1, 5) on a sequence
    // of 3 legs gives no leg. loopIndex itself is stored without a check.
    if (!editLeg) {
        editSeqNr = editLoopNr = editLegNr = -1;
        return;
    }
    editSeqNr = seqIndex;
    editLoopNr = loopIndex;
    editLegNr = legIndex;
}

// A changed workout can be saved, but it cannot be uploaded or used for a group session until it
// has been saved.
void WorkoutEditor::markExerciseChanged() {
    setEnabled("btEditorSave", true);
    setEnabled("btEditorUpload", false);
    setEnabled("btEditorGroupSession", false);
    updateEditorButtonImages();
}

void WorkoutEditor::updateEditorButtonImages() {
    struct Pair {
        const char* button;
        const char* image;
        const char* on;
        const char* off;
    };
    for (const Pair& p : {Pair{"btEditorSave", "iEditorSave", "SaveA", "SaveD"},
                          Pair{"btEditorGroupSession", "iEditorGroupSession", "GroupSessionA", "GroupSessionD"},
                          Pair{"btEditorUpload", "iEditorUpload", "UploadCloudA", "UploadCloudD"},
                          Pair{"btPlayListSave", "iPlayListSave", "SaveA", "SaveD"}}) {
        // The image follows the button's enabled state: the "A" picture when enabled, the "D"
        // picture when disabled.
        const std::string name = enabled(p.button) ? p.on : p.off;
        // The image inside the button, or the button's own picture.
        if (auto* image = control<ui::Image>(p.image)) {
            image->bitmapName = name;
            image->bitmap = form.getBitmap(name);
            image->repaint();
        } else if (auto* button = control<ui::Button>(p.button)) {
            button->bitmapName = name;
            button->bitmap = form.getBitmap(name);
            button->repaint();
        }
    }
}

void WorkoutEditor::buildLegGrid(bool selectFirstRow, bool keepEditPosition) {
    auto* grid = control<ui::Grid>("sgExercise");
    if (!grid) return;
    // A build never changes whether the workout counts as changed.
    const bool saveEnabled = enabled("btEditorSave");
    setEnabled("btEditorUpload", !saveEnabled);
    setEnabled("btEditorGroupSession", !saveEnabled);
    updateEditorButtonImages();

    grid->beginUpdate();
    grid->setColCount(editor::kLegGridColumns);
    grid->setRowCount(1);
    const editor::LegTextOptions options = legTextOptions();
    const editor::LegGridCells headers = editor::legGridHeaders(options);
    for (int c = 0; c < editor::kLegGridColumns; ++c) grid->setCellText(c, 0, headers[static_cast<std::size_t>(c)]);
    // Column 7 holds each row's leg key and is kept hidden at width 0.
    grid->setColumnWidth(7, 0);
    auto* sequences = control<ui::ComboBox>("cbLegSequence");
    if (sequences) sequences->clear();

    TExercise* ex = exercise();
    if (ex) {
        std::int32_t total = 0;
        int row = 0;
        std::vector<editor::LegRowPos> rows;
        for (int s = 0; s < ex->sequenceList.count(); ++s) {
            if (sequences) sequences->addItem(std::to_string(s + 1));
            rows.clear();
            editor::appendSequenceRows(*ex->sequenceList[s], s, rows);
            // The row count grows before a sequence's rows are filled, so fillLegGridRow's range
            // check passes.
            grid->setRowCount(row + 1 + static_cast<int>(rows.size()));
            for (const editor::LegRowPos& p : rows) {
                const TLeg* leg = ex->sequenceList[s]->legList[p.leg];
                // The total grows before its row is filled, so each row carries the elapsed time
                // at its end: legs of 60 and 120 s give 60 and 180.
                total += leg->duration;
                ++row;
                fillLegGridRow(row, total, p.seq, p.loop, p.leg, leg);
            }
        }
        sizeLegGridColumns(false);
        if (!selectFirstRow) {
            // Keeping selects the edit position; otherwise the running ride's current leg is
            // selected. Any negative number falls back to the first row.
            const int s = keepEditPosition ? editSeqNr : form.workoutRun.curSeqNr;
            const int l = keepEditPosition ? editLoopNr : form.workoutRun.curLoopNr;
            const int g = keepEditPosition ? editLegNr : form.workoutRun.curLegNr;
            if (s < 0 || l < 0 || g < 0) {
                selectFirstRow = true;
            } else {
                // The row that carries the position's key; the counted row only when none does.
                const std::string key = editor::legKeyText(s, l, g);
                int found = -1;
                for (int r = 1; r < grid->rowCount() && found < 0; ++r)
                    if (grid->cellText(7, r) == key) found = r;
                // The counted row is used only when no row carries the key.
                if (found < 0) found = getLegGridRow(s, l, g);
                if (found >= 1 && found < grid->rowCount()) {
                    grid->selectRow(found);
                    // The simulated click loads the leg's info and updates the buttons as a user
                    // click would.
                    sgExerciseCellClick(grid, 0, found);
                }
            }
        }
        // The first row is selected only when at least one leg row exists.
        if (selectFirstRow && grid->rowCount() > 1) {
            grid->selectRow(1);
            sgExerciseCellClick(grid, 0, 1);
        }
    }
    grid->endUpdate();
    updateEditorLegButtons(nullptr);

    const int selected = grid->selectedRow();
    // Without a valid selected leg row, both delete buttons are disabled.
    if (selected < 1 || selected >= grid->rowCount()) {
        setEnabled("btLegDelete", false);
        setEnabled("btSEDelete", false);
    }
    // A playlist longer than the workout by more than a minute can be filled up to.
    if (ex) {
        // A value of -1 means no playlist, so the second playlist is used only when the first has
        // none. A playlist of 1500 s against a workout of 1400 s differs by 100, which enables the
        // button; this path only ever enables it.
        double playlist = playListDuration().value_or(-1);
        if (playlist < 0) playlist = playList2Duration().value_or(-1);
        if (playlist >= 0 && playlist - ex->getDuration() > 60) setEnabled("btLegFillToPlaylist", true);
    }
    setEnabled("btEditorSave", saveEnabled);
    setEnabled("btEditorUpload", !saveEnabled);
    setEnabled("btEditorGroupSession", !saveEnabled);
    updateEditorButtonImages();
}

// A negative total marks an in-place update from refreshEditor. Cells are then computed with 0,
// and columns 5 and 6 keep their text.
void WorkoutEditor::fillLegGridRow(int row, std::int32_t total, int seqIndex, int loopIndex, int legIndex,
                                   const TLeg* leg) {
    auto* grid = control<ui::Grid>("sgExercise");
    if (!grid || !leg || row < 1 || row >= grid->rowCount() || grid->colCount() < editor::kLegGridColumns) return;
    const editor::LegGridCells cells =
        editor::legGridCells(*leg, seqIndex, loopIndex, legIndex, std::max(total, 0), legTextOptions());
    for (int c = 0; c < editor::kLegGridColumns; ++c) {
        if ((c == 5 || c == 6) && total < 0) continue;
        grid->setCellText(c, row, cells[static_cast<std::size_t>(c)]);
    }
    const LegCellColor color{leg->getLegLevelColor()};
    // Only columns 0 to 6 get the level colour; the hidden key column does not.
    for (int c = 0; c < 7; ++c) grid->cell(c, row).data = color;
    // The timeline view lines the rows up with the playlist grids beside it.
    const bool playlists = playListDuration().value_or(-1) >= 0 || playList2Duration().value_or(-1) >= 0;
    const auto* noHeight = control<ui::CheckBox>("cbConfigDisableEditorHeight");
    // The row height is proportional to the leg's duration, for example 120 s × 0.5 = 60, but only
    // when a playlist is loaded, playlistHeightSize is positive and the config box is not ticked.
    if (playlists && playlistHeightSize > 0 && !(noHeight && noHeight->isChecked()))
        grid->setRowHeight(row, static_cast<float>(leg->duration * playlistHeightSize));
    else
        grid->setRowHeight(row, grid->defaultRowHeight);
}

void WorkoutEditor::sizeLegGridColumns(bool suspendUpdates) {
    auto* grid = control<ui::Grid>("sgExercise");
    if (!grid || grid->colCount() < editor::kLegGridColumns) return;
    if (suspendUpdates) grid->beginUpdate();
    // Widths start from the grid's default column width, adjusted for run workouts and for
    // workouts with target distances.
    const float d = grid->defaultColumnWidth;
    float w[7];
    const TExercise* ex = exercise();
    if (isRunExercise()) {
        w[0] = w[1] = w[3] = w[4] = d - 4;
        w[2] = d + 18;
        w[5] = w[6] = d - 2;
    } else if (ex && ex->containsTargetDistance()) {
        for (float& x : w) x = 0.93f * d;
        w[5] = d + 0.35f * d;
    } else {
        for (float& x : w) x = d;
    }
    float sum = 0;
    for (float x : w) sum += x;
    alignEditorGridHeights();
    // The spare width is the grid width minus the columns and a margin of 25. With default width
    // 50 (7 × 50 = 350) and a grid 400 wide, 25 is left, and each column gains 25/7, about 3.6.
    const float s = grid->width - sum - 25;
    if (s > 0) {
        for (float& x : w) x += s / 7;
    } else {
        // A shortfall is taken in stages. Columns 0 to 2 give up to 20 (12, 4, 4), then columns 3
        // and 4 give up to 14, then columns 5 and 6 give up to 6. Whatever remains comes off every
        // column as rest/8 - 1. A shortfall of 10 takes 6, 2 and 2 from columns 0 to 2. A
        // shortfall of 30 takes 20 there and 5 each from columns 3 and 4.
        float rest = s;
        if (rest < -20) {
            w[0] -= 12;
            w[1] -= 4;
            w[2] -= 4;
            rest += 20;
        } else {
            w[0] += 0.6f * rest;
            w[1] += 0.2f * rest;
            w[2] += 0.2f * rest;
            rest = 0;
        }
        if (rest < 0) {
            if (rest < -14) {
                w[3] -= 7;
                w[4] -= 7;
                rest += 14;
            } else {
                w[3] += 0.5f * rest;
                w[4] += 0.5f * rest;
                rest = 0;
            }
        }
        if (rest < 0) {
            if (rest < -6) {
                w[5] -= 4;
                w[6] -= 2;
                rest += 6;
            } else {
                w[5] += 0.67f * rest;
                w[6] += 0.33f * rest;
                rest = 0;
            }
        }
        if (rest < 0)
            for (float& x : w) x += rest / 8 - 1;
    }
    for (int c = 0; c < 7; ++c) grid->setColumnWidth(c, w[c]);
    grid->setColumnWidth(7, 0);
    if (suspendUpdates) grid->endUpdate();
}

// Updates the fill-to-playlist button or the leg info. It then redraws the diagram if asked, and
// either rebuilds the grid or refreshes only the edited row.
void WorkoutEditor::refreshEditor(bool redisplayWorkout, bool rebuildGrid, bool selectFirstRow,
                                  bool markRidePositions, bool keepEditPosition) {
    TExercise* ex = exercise();
    const double exDuration = ex ? ex->getDuration() : 0;
    if (!ex || ex->isEmpty()) {
        // Without a workout the playlist is compared with a duration of 0.
        const double one = playListDuration().value_or(-1);
        const double two = playList2Duration().value_or(-1);
        if (!ex)
            setEnabled("btLegFillToPlaylist", false);
        else if (one >= 0 && one > exDuration)
            setEnabled("btLegFillToPlaylist", true);
        else if (two < 0)
            setEnabled("btLegFillToPlaylist", false);
        else
            setEnabled("btLegFillToPlaylist", two > exDuration);
    } else {
        RideDisplay& rd = form.rideDisplay;
        const WorkoutRun& run = form.workoutRun;
        rd.displayLegInfo(editSeqNr, editLoopNr, editLegNr, false, false, false, false, true, true);
        // Ride positions are all marked when asked. Otherwise the current or next position is
        // marked only when the edit position coincides with it.
        if (markRidePositions) {
            rd.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, true, true, false);
            rd.displayLegInfo(run.nextSeqNr, run.nextLoopNr, run.nextLegNr, false, true, false, true, true, false);
        } else if (editSeqNr == run.curSeqNr && editLoopNr == run.curLoopNr && editLegNr == run.curLegNr) {
            rd.displayLegInfo(editSeqNr, editLoopNr, editLegNr, true, false, false, true, true, true);
        } else if (editSeqNr == run.nextSeqNr && editLoopNr == run.nextLoopNr && editLegNr == run.nextLegNr) {
            rd.displayLegInfo(editSeqNr, editLoopNr, editLegNr, false, true, false, true, true, true);
        }
    }
    if (redisplayWorkout) {
        // The full diagram: its bars select their legs.
        form.rideDisplay.displayExercise(ex, true);
        // A rebuild resets the loaded training itself after building, so the reset here only
        // covers the path without one.
        if (!rebuildGrid) form.rideHistory.ResetLoadedTraining();
    }
    if (rebuildGrid) {
        form.workoutLibrary.refreshPlaylistGrids(0, false);
        buildLegGrid(selectFirstRow, keepEditPosition);
        alignEditorGridHeights();
        form.rideHistory.ResetLoadedTraining();
        return;
    }
    // An edit position of a workout that is gone names no leg.
    if (!ex || editSeqNr < 0 || editSeqNr >= ex->sequenceList.count() || ex->sequenceList[editSeqNr] != editSeq)
        setEditPosition(-1, -1, -1);
    if (!editLeg || !editSeq) return;
    // A repeated sequence shows its legs in several rows, so refilling one row is not enough and
    // the whole grid is rebuilt.
    if (editSeq->loops > 1) {
        buildLegGrid(false, keepEditPosition);
        return;
    }
    // A single row is refilled with total -1, which keeps its time columns.
    if (auto* grid = control<ui::Grid>("sgExercise"))
        fillLegGridRow(grid->selectedRow(), -1, editSeqNr, editLoopNr, editLegNr, editLeg);
}

void WorkoutEditor::updateEditorRatioSwitch() {
    // The threshold of rider 1, or of rider 2 when rider 1 has none or is not ticked.
    const TDateTime now = core::Clock::now();
    const TRider* r1 = form.workoutRun.rider1;
    const TRider* r2 = form.workoutRun.rider2;
    const auto ftpOf = [now](const TRider* r) { return r ? r->getFTP(now) : 0; };
    const bool r1Ticked = form.connections.currentChecked("cbConnectionsRider1");
    const bool r2Ticked = form.connections.currentChecked("cbConnectionsRider2");
    // Rider 2 is used when rider 1 is missing or has no FTP, or when rider 1 is not ticked while a
    // ticked rider 2 has one. A missing FTP for rider 2 falls back to 240; rider 1 is used only
    // when its FTP is positive.
    const bool useRider2 =
        !r1 || ftpOf(r1) <= 0 || (!r1Ticked && r2 && ftpOf(r2) > 0 && r2Ticked);
    std::int32_t t = useRider2 ? ftpOf(r2) : ftpOf(r1);
    if (useRider2 && t <= 0) t = 240;

    auto* field = control<ui::ComboBox>("cbLegRatio");
    auto* fieldEdit = dynamic_cast<ui::ComboEdit*>(field);
    // The typed text of an editable combo is saved so the refill does not lose it.
    const std::string kept = fieldEdit ? fieldEdit->text : (field ? field->selectedText() : std::string());
    if (field) field->clear();

    const bool run = isRunExercise();
    const bool ratio = form.workoutRun.ratioExercise;
    struct Texts {
        const char* caption;
        int hintId;
        const char* hint;
        const char* unit;
        int authorId;
        const char* author;
        const char* last;
    };
    const Texts texts =
        run ? (ratio ? Texts{"%FTPa->Tempo", 7499,
                             "The workout is planned currently in % of your FTPa, you can switch here to an workout "
                             "planned in Tempo/km",
                             "%FTPa", 1096, "Author/max %FTPa", "-> Tempo"}
                     : Texts{"Tempo->%FTPa", 7500,
                             "The workout is planned currently in Tempo/km, you can switch here to an workout planned "
                             "in % of your FTPa",
                             "Tempo", 1286, "Author/max Tempo", "-> %FTPa"})
            : (ratio ? Texts{"%FTP->Watt", 7260,
                             "The workout is planned currently in % of your FTP, you can switch here to an exercise "
                             "planned in Watt",
                             "%FTP", 1096, "Author/max %FTP", "-> Watt"}
                     : Texts{"Watt->%FTP", 7261,
                             "The workout is planned currently in Watt, you can switch here to an exercise planned in "
                             "% of your FTP",
                             "Watt", 1286, "Author/max Watt", "-> %FTP"});
    if (auto* b = control<ui::TextControl>("btSEFTP2Watt")) {
        b->text = texts.caption;
        b->hint = translation::get(texts.hintId, texts.hint);
        workouteditor::fitCaptionFont(b, mainform::layout::fontSize(find("btSEWatt60")));
        b->repaint();
    }
    if (auto* l = control<ui::TextControl>("lSEFTPWatt")) {
        l->text = texts.unit;
        l->repaint();
    }
    if (auto* l = control<ui::TextControl>("lEditorAuthor")) {
        l->text = translation::get(texts.authorId, texts.author);
        l->repaint();
    }
    // Column 2 of the grid header shows the same unit as the label.
    if (auto* grid = control<ui::Grid>("sgExercise"); grid && grid->colCount() > 2) grid->setCellText(2, 0, texts.unit);

    const auto* maxRatio = control<ui::ComboBox>("cbEditorMaxRatio");
    std::int32_t m = 20;
    // The step base stays 20 when nothing is selected.
    if (maxRatio && maxRatio->itemIndex() >= 0) core::tryStrToInt(maxRatio->selectedText(), m);
    if (field) {
        field->addItem(texts.unit);
        for (int e = 1; e <= 10; ++e) {
            // Ten steps follow the unit entry. Paces in running sport are t/2 + m/10 × e seconds,
            // so t 240 and m 20 give 122 to 140 s. Other workouts get round(m/10) × e, so m 150
            // gives 15, 30, …, 150. A final "->" entry follows the steps.
            if (run && !ratio && form.sportType == "Run")
                field->addItem(TStringUtils::getInMinSecs(core::roundHalfEvenInt(t / 2.0 + m / 10.0 * e)));
            else
                field->addItem(std::to_string(core::roundHalfEvenInt(m / 10.0) * e));
        }
        field->addItem(texts.last);
    }
    if (fieldEdit) fieldEdit->text = kept;
}

void WorkoutEditor::highlightLegInDiagram(int seqIndex, int loopIndex, int legIndex) {
    ui::Control* diagram = find("rExercise");
    if (!diagram) return;
    // The diagram's bars are named "RECT_" plus the leg key. The first match is highlighted; with
    // no match nothing happens.
    const std::string name = "RECT_" + editor::legKeyText(seqIndex, loopIndex, legIndex);
    for (ui::Control* child : diagram->children()) {
        if (child->name == name) {
            highlightDiagramRect(child);
            return;
        }
    }
}

void WorkoutEditor::sgExerciseCellClick(ui::Control* sender, int, int row) {
    TExercise* ex = exercise();
    // Header clicks are ignored for a workout with legs. Only for an empty or absent workout do
    // they clear the edit position and disable the delete buttons.
    if (row <= 0) {
        if (ex && !ex->isEmpty()) return;
        editSeqNr = editLegNr = editLoopNr = -1;
        editSeq = nullptr;
        editLeg = nullptr;
        setEnabled("btLegDelete", false);
        setEnabled("btSEDelete", false);
        setEnabled("btEditorSeqDelete", false);
        return;
    }
    auto* grid = control<ui::Grid>("sgExercise");
    if (!grid) return;
    // Clicks relayed from the diagram skip the key step and keep the edit position already set.
    if (sender != find("rExercise")) {
        const std::string key = grid->cellText(7, row);
        if (!key.empty()) {
            int s = -1, l = -1, g = -1;
            // A key that does not parse, or names a sequence or leg out of range, returns before
            // any button is updated.
            if (!ex || !editor::parseLegKey(key, s, l, g) || s >= ex->sequenceList.count() ||
                g >= ex->sequenceList[s]->legList.count())
                return;
            setEditPosition(s, l, g);
            form.rideDisplay.displayLegInfo(s, l, g, false, false, false, true, true, true);
            highlightLegInDiagram(s, l, g);
            const TLeg* leg = ex->sequenceList[s]->legList[g];
            // A bike leg with a resistance target while not in SIM mode, or one without (-99)
            // while in SIM mode, toggles the mode so the editor matches the leg.
            if (!isRunExercise() && ((!editorSIMMode && leg->levelResistance >= -98) ||
                                     (editorSIMMode && leg->levelResistance == -99)))
                btEditorERGSIMClick(nullptr);
        }
    }
    updatePlaylistAlignButton(find("btLegToNextEnd"), false, false);
    updatePlaylistAlignButton(find("btLegDownToNextEnd"), true, false);

    const bool moveUp = canMoveLegUp().value_or(true);
    const bool repeats = editSeq && editSeq->loops > 1;
    const bool firstEmpty = ex && ex->sequenceList.count() > 1 && ex->sequenceList[0]->legList.count() == 0;
    // Up is allowed from row 2 on. On row 1 it needs an empty first sequence among several, or a
    // repeated sequence. A can-helper giving no answer counts as allowed.
    setEnabled("btSEUp", moveUp && (row >= 2 || firstEmpty || repeats));
    setEnabled("btSEDown", row + 1 < grid->rowCount() && canMoveLegDown().value_or(true));
    const bool canDelete = canDeleteLeg().value_or(true);
    setEnabled("btLegDelete", canDelete);
    setEnabled("btSEDelete", canDelete);
    const bool canAdd = canAddLeg().value_or(true);
    setEnabled("btLegNew", canAdd);
    setEnabled("btSEAdd", canAdd);

    // doExerciseSelect is cleared while a playlist row is selected, so that selection does not act
    // on this grid in turn.
    if (doExerciseSelect) {
        for (const char* name : {"sgPlayList", "sgPlayList2"}) {
            auto* list = control<ui::Grid>(name);
            if (!list || list->rowCount() <= 1) continue;
            int target = -1;
            if (row == 1) {
                target = 1;
            } else {
                // For row 1 the playlist's first row is chosen. Otherwise the target is the
                // playlist row after the one whose column 5 equals the previous leg row's column
                // 5.
                const std::string above = grid->cellText(5, row - 1);
                for (int r = 1; r + 1 < list->rowCount() && target < 0; ++r)
                    if (list->cellText(5, r) == above) target = r + 1;
            }
            if (target < 0) continue;
            doExerciseSelect = false;
            list->selectRow(target);
            doExerciseSelect = true;
            // The first playlist with a match ends the method, before the skip boxes below are
            // updated.
            return;
        }
    }
    setEnabled("cbEditorSkipFirstLeg", repeats);
    setEnabled("cbEditorSkipLastLeg", repeats);
}

void WorkoutEditor::sgExerciseFixedCellClick(int col, int row) {
    auto* grid = control<ui::Grid>("sgExercise");
    // Header rows and rows out of range are ignored; any other fixed-cell click selects the row
    // and is handled as a normal click.
    if (!grid || row < 1 || row >= grid->rowCount()) return;
    grid->selectRow(row);
    sgExerciseCellClick(grid, col, row);
}
