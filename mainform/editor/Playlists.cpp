// The editor's playlists on the window: grids, time fields and the alignment buttons.

#include "mainform/editor/Playlists.h"

#include <cmath>
#include <string>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/shell/PedalzonF.h"
#include "media/EditorPlaylists.h"
#include "model/Exercises.h"

namespace {

// Text written into the start and duration fields by resetEditorPlaylistTimes, always together
// with the value 0 so the shown text and the stored seconds agree.
constexpr const char* kResetTime = "0:00:00,0";

// Only 0 selects sgPlayList; any other number selects sgPlayList2, so gridOf(1) and gridOf(7) find
// the same grid.
const char* gridName(int grid) { return grid == 0 ? "sgPlayList" : "sgPlayList2"; }

std::string entryType(const TPlayEntry& e) {
    if (e.isPause()) return "P";
    // The extension tests compare against this lowercased copy, built once, so upper-case
    // extensions match too.
    const std::string lower = [&] {
        std::string s = e.filename;
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }();
    for (const char* ext : {".mp4", ".mov", ".avi", ".mkv", ".m4v", ".wmv"})
        if (lower.size() >= std::string(ext).size() && lower.ends_with(ext)) return "V";
    for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp"})
        if (lower.ends_with(ext)) return "I";
    return "A";
}

// Reads a time field as seconds. A TimeEdit holds a fraction of a day, which is scaled by 86400
// and rounded to a tenth: 0.0001 day gives 8.64 s, then 86.4, rounded to 86, so 8.6 s. A text
// control is parsed by timeEditToDouble. Any other control, or null, gives 0.
double fieldSeconds(const ui::Control* field) {
    if (const auto* time = dynamic_cast<const ui::TimeEdit*>(field))
        return std::round(time->time() * 86400.0 * 10) / 10;
    if (const auto* text = dynamic_cast<const ui::TextControl*>(field))
        return TStringUtils::timeEditToDouble(text->text);
    return 0;
}

}  // namespace

// Looks a control up by name on the form. Callers handle a null result, so a missing control is
// skipped rather than used.
ui::Control* EditorPlaylistGrids::find(const char* name) const { return form.findChild(name); }

ui::Grid* EditorPlaylistGrids::gridOf(int grid) const { return dynamic_cast<ui::Grid*>(find(gridName(grid))); }

// An unknown name is ignored, so callers can pass buttons that may be absent.
void EditorPlaylistGrids::setEnabled(const char* name, bool on) {
    if (ui::Control* c = find(name)) c->enabled = on;
}

// Hands over both the seconds and their duration string, so the field's value and its text are set
// from the same number.
void EditorPlaylistGrids::setTimeField(const char* name, double seconds) {
    form.rideDisplay.setTimeEditText(find(name), name, seconds, TStringUtils::getDurationStr(seconds));
}

// Row 0 is the header, so row r shows entry r - 1. No grid, no selection, the header row or a row
// past the end all fall back to the last entry. With 3 entries, row 2 gives 1 and row 5 gives 2.
// An empty list gives -1.
int EditorPlaylistGrids::selectedEntry(int grid) const {
    // playlist() has no const overload; the list is only read here.
    const TPlayList& list = const_cast<EditorPlaylistGrids*>(this)->playlist(grid);
    const ui::Grid* g = gridOf(grid);
    if (list.empty()) return -1;
    const int row = g ? g->selectedRow() : -1;
    return row < 1 || row > list.count() ? list.count() - 1 : row - 1;
}

// ---- Grids

void EditorPlaylistGrids::fillPlaylistGrid(int grid) {
    ui::Grid* g = gridOf(grid);
    if (!g) return;
    const TPlayList& list = playlist(grid);
    // The selected row is remembered so it can be selected again after the rows are rebuilt.
    const int selected = g->selectedRow();
    g->beginUpdate();
    // The column count only grows to 7 and is never reduced here.
    if (g->colCount() < 7) g->setColCount(7);
    // Name and duration show; beats, type, start, running end and file are kept for lookups.
    const char* headers[] = {grid == 0 ? "Playlist 1" : "Playlist 2", "B", "T", "S", "Duration", "G", "Filename"};
    for (int c = 0; c < 7; ++c) g->setCellText(c, 0, headers[c]);
    // One row per entry plus the header row.
    g->setRowCount(list.count() + 1);
    const auto* noHeight = dynamic_cast<const ui::CheckBox*>(find("cbConfigDisableEditorHeight"));
    // Timeline view needs a positive height size and the disabling checkbox not checked. A missing
    // checkbox counts as unchecked.
    const bool timeline = editor.playlistHeightSize > 0 && !(noHeight && noHeight->isChecked());
    for (int i = 0; i < list.count(); ++i) {
        setPlaylistGridRow(i + 1, *list[i], grid);
        // In the timeline view a row is as high as its entry lasts.
        g->setRowHeight(i + 1, timeline ? static_cast<float>(list[i]->duration * editor.playlistHeightSize)
                                        : g->defaultRowHeight);
    }
    // The name column takes what is left after 80 pixels, but at least 60. A 300-pixel grid gives
    // 220, and a 100-pixel grid gives 60.
    const float name = std::max(g->width - 80.0f, 60.0f);
    // The columns of width 0 stay hidden but still hold their text for lookups; the duration
    // column is 76 wide.
    const float widths[] = {name, 0, 0, 0, 76, 0, 0};
    for (int c = 0; c < 7; ++c) g->setColumnWidth(c, widths[c]);
    // The old selection is restored only if it is still a data row after the row count changed.
    if (selected >= 1 && selected < g->rowCount()) g->selectRow(selected);
    g->endUpdate();
    g->repaint();
}

void EditorPlaylistGrids::setPlaylistGridRow(int row, const TPlayEntry& e, int grid) {
    ui::Grid* g = gridOf(grid);
    const TPlayList& list = playlist(grid);
    // The header row and rows beyond the grid are never written.
    if (!g || row < 1 || row >= g->rowCount()) return;
    double end = 0;
    // The running end sums the durations of entries 0 through row - 1, so it includes this row's
    // entry. With durations 30, 45 and 20, row 2 shows 75.
    for (int i = 0; i < row && i < list.count(); ++i) end += list[i]->duration;
    g->setCellText(0, row, e.isPause() ? "Pause" : TFileUtils::removePath(e.filename));
    // The beats cell stays blank when bpm is 0 or negative.
    g->setCellText(1, row, e.bpm > 0 ? std::to_string(e.bpm) : std::string());
    g->setCellText(2, row, entryType(e));
    g->setCellText(3, row, TStringUtils::getDurationStr(e.startPos));
    g->setCellText(4, row, TStringUtils::getDurationStr(e.duration));
    g->setCellText(5, row, TStringUtils::getDurationStr(end));
    g->setCellText(6, row, e.filename);
}

void EditorPlaylistGrids::refreshPlaylistGrids(int grid, bool realign) {
    const auto* noHeight = dynamic_cast<const ui::CheckBox*>(find("cbConfigDisableEditorHeight"));
    const bool timeline = editor.playlistHeightSize > 0 && !(noHeight && noHeight->isChecked());
    // With the timeline on, both grids are refilled whatever grid is passed. Otherwise only grid 0
    // is refilled for 0, or grid 1 for any other number.
    if (timeline || grid == 0) fillPlaylistGrid(0);
    if (timeline || grid != 0) fillPlaylistGrid(1);
    // Heights are aligned only in timeline view, and only when asked.
    if (timeline && realign) editor.alignEditorGridHeights();
    form.media.markPlayFilesInPlaylists();
}

void EditorPlaylistGrids::resetEditorPlaylistTimes(bool playlist1) {
    const char* start = playlist1 ? "teEditorPlaylist1Start" : "teEditorPlaylist2Start";
    const char* duration = playlist1 ? "teEditorPlaylist1Duration" : "teEditorPlaylist2Duration";
    for (const char* name : {start, duration}) {
        // Each field is reset in its own try, so an error on the start field still lets the
        // duration field reset. The error is logged and dropped.
        try {
            form.rideDisplay.setTimeEditText(find(name), name, 0, kResetTime);
        } catch (const std::exception& e) {
            mlog::info(std::string("ignore error: ") + e.what());
        }
    }
    // Delete, Clear and both time fields stay disabled until sgPlayListSelectCell enables them
    // again for a selected entry.
    for (const char* name : {playlist1 ? "btEditorPlaylist1Delete" : "btEditorPlaylist2Delete",
                             playlist1 ? "btEditorPlaylist1Clear" : "btEditorPlaylist2Clear", start, duration})
        setEnabled(name, false);
}

void EditorPlaylistGrids::clearEditorPlaylists() {
    playList1.clear();
    playList2.clear();
    // The audio and video flags are cleared with the entries so they never describe a list that is
    // now empty.
    playList1.containsAudio = playList1.containsVideo = false;
    playList2.containsAudio = playList2.containsVideo = false;
    form.media.playListFilename.clear();
    // Both grids are refilled so they show only their header rows.
    fillPlaylistGrid(0);
    fillPlaylistGrid(1);
    resetEditorPlaylistTimes(true);
    resetEditorPlaylistTimes(false);
}

void EditorPlaylistGrids::sgPlayListSelectCell(ui::Grid* grid, int row) {
    // Any grid other than grid 0, including null, is taken as playlist 2.
    const int which = grid == gridOf(0) ? 0 : 1;
    const TPlayList& list = playlist(which);
    const bool entry = row >= 1 && row <= list.count();
    const char* prefix = which == 0 ? "btEditorPlaylist1" : "btEditorPlaylist2";
    setEnabled((std::string(prefix) + "Delete").c_str(), entry);
    // Clear depends only on the list having entries, not on which row is selected.
    setEnabled((std::string(prefix) + "Clear").c_str(), !list.empty());
    const char* start = which == 0 ? "teEditorPlaylist1Start" : "teEditorPlaylist2Start";
    const char* duration = which == 0 ? "teEditorPlaylist1Duration" : "teEditorPlaylist2Duration";
    setEnabled(start, entry);
    setEnabled(duration, entry);
    // The time fields are filled only for a real entry; the header row leaves their old text in
    // place.
    if (entry) {
        setTimeField(start, list[row - 1]->startPos);
        setTimeField(duration, list[row - 1]->duration);
    }
    // The three alignment buttons always work on playlist 2. They are re-checked here with their
    // button passed, so only their enabled state changes, even when a row of playlist 1 was
    // selected.
    adjustPlaylistStart(find("btEditorPlaylist2AdjustStart"));
    setPlaylistToNextEnd(find("btEditorPlaylist2ToNextEnd"), false, false);
    setPlaylistToNextEnd(find("btEditorPlaylist2DownToNextEnd"), true, false);
}

// ---- Alignments

bool EditorPlaylistGrids::adjustPlaylistStart(ui::Control* button) {
    // The button starts disabled and is enabled again only when the adjustment would apply.
    if (button) button->enabled = false;
    if (playList2.empty()) return false;
    ui::Grid* grid = gridOf(1);
    int index = selectedEntry(1);
    // selectedEntry may have fallen back to the last entry, so the grid selection is moved to it
    // to show the entry that is checked or changed.
    if (grid && grid->selectedRow() != index + 1) grid->selectRow(index + 1);
    // Passing a button makes this a check only; with nullptr the entry is changed.
    const bool applies = editor::adjustPlaylistStart(playList2, index, button != nullptr);
    if (!applies) return false;
    if (button) {
        button->enabled = true;
        return true;
    }
    // In apply mode, the entry's new start and duration are written into the fields and grid 1 is
    // refilled.
    const TPlayEntry& e = *playList2[index];
    form.rideDisplay.setTimeEditText(find("teEditorPlaylist2Start"), "teEditorPlaylist2Start in adjustStart",
                                     e.startPos, TStringUtils::getDurationStr(e.startPos));
    form.rideDisplay.setTimeEditText(find("teEditorPlaylist2Duration"), "teEditorPlaylist2Duration in adjustStart",
                                     e.duration, TStringUtils::getDurationStr(e.duration));
    fillPlaylistGrid(1);
    return true;
}

bool EditorPlaylistGrids::setPlaylistToNextEnd(ui::Control* button, bool down, bool realign) {
    if (button) button->enabled = false;
    // This needs both lists, because the playlist 2 entry is aligned to the ends in playlist 1.
    if (playList2.empty() || playList1.empty()) return false;
    ui::Grid* grid = gridOf(1);
    int index = selectedEntry(1);
    if (grid && grid->selectedRow() != index + 1) grid->selectRow(index + 1);
    const bool applies = editor::setPlaylistToNextEnd(playList2, playList1, index, down, button != nullptr);
    if (applies && button) button->enabled = true;
    if (applies && !button) {
        const TPlayEntry& e = *playList2[index];
        form.rideDisplay.setTimeEditText(find("teEditorPlaylist2Duration"),
                                         "teEditorPlaylist2Duration in setPlaylistToNextEnd", e.duration,
                                         TStringUtils::getDurationStr(e.duration));
        fillPlaylistGrid(1);
        // After a change, both end buttons and the start button are re-checked. These calls pass a
        // button, so they do not change anything again and do not realign.
        setPlaylistToNextEnd(find("btEditorPlaylist2ToNextEnd"), false, false);
        setPlaylistToNextEnd(find("btEditorPlaylist2DownToNextEnd"), true, false);
        adjustPlaylistStart(find("btEditorPlaylist2AdjustStart"));
    }
    // Realignment runs whether or not anything applied.
    if (realign) editor.alignEditorGridHeights();
    return applies;
}

bool EditorPlaylistGrids::alignLegToPlaylistEnd(ui::Control* button, bool down, bool realign) {
    if (button) button->enabled = false;
    TExercise* ex = editor.exercise();
    auto* grid = dynamic_cast<ui::Grid*>(find("sgExercise"));
    bool applies = false;
    // This needs an exercise, the exercise grid and at least one non-empty playlist; otherwise
    // applies stays false.
    if (ex && grid && (!playList1.empty() || !playList2.empty())) {
        // row is passed by reference, and the helper may move it to another leg.
        int row = grid->selectedRow();
        const int before = row;
        // Without an edited sequence, 0 loops are passed.
        const std::int32_t loops = editor.editSeq ? editor.editSeq->loops : 0;
        applies = editor::alignLegToPlaylistEnd(*ex, playList1, playList2, row, loops, down, button != nullptr);
        // The selection follows a moved row only while that row lies inside the grid.
        if (row != before && row >= 1 && row < grid->rowCount()) grid->selectRow(row);
        if (applies && button) button->enabled = true;
        if (applies && !button) {
            // After a change, the editor is refreshed and the row is clicked again so the leg
            // fields show the new leg. Then both leg buttons are re-checked in check mode.
            editor.refreshEditor(true, true, false, false, true);
            if (row >= 1 && row < grid->rowCount()) {
                grid->selectRow(row);
                editor.sgExerciseCellClick(grid, 0, row);
            }
            alignLegToPlaylistEnd(find("btLegToNextEnd"), false, false);
            alignLegToPlaylistEnd(find("btLegDownToNextEnd"), true, false);
        }
    }
    if (realign) editor.alignEditorGridHeights();
    return applies;
}

void EditorPlaylistGrids::afterPlaylistEdit() {
    // Any playlist change enables saving the playlist and marks the exercise as changed.
    setEnabled("btPlayListSave", true);
    editor.markExerciseChanged();
}

void EditorPlaylistGrids::btEditorPlaylist2AdjustStartClick(ui::Control*) {
    // nullptr means apply, not check.
    adjustPlaylistStart(nullptr);
    afterPlaylistEdit();
}

void EditorPlaylistGrids::btEditorPlaylist2ToNextEndClick(ui::Control* sender) {
    // One handler serves both buttons. Only the down button as sender aligns downward; a null
    // sender aligns up.
    setPlaylistToNextEnd(nullptr, sender && sender == find("btEditorPlaylist2DownToNextEnd"), true);
    afterPlaylistEdit();
}

void EditorPlaylistGrids::btLegToNextEndClick(ui::Control* sender) {
    // The duration is captured before the edit, so the change can be added to the running workout.
    const double before = editor.editLeg ? editor.editLeg->duration : 0;
    TLeg* leg = editor.editLeg;
    alignLegToPlaylistEnd(nullptr, sender && sender == find("btLegDownToNextEnd"), true);
    editor.markExerciseChanged();
    // The edit may have rebuilt the grid; the leg object stays the same.
    const double difference = leg ? leg->duration - before : 0;
    WorkoutRun& run = form.workoutRun;
    // The leg's remaining time changes only when the edited leg is the running one, but the
    // exercise totals always change. A leg going from 120 to 150 s adds 30 to each of the three
    // exercise figures.
    if (leg && leg == run.curLeg) run.legDurationRest += difference;
    run.exerciseDurationRest += difference;
    run.exerciseDurationPlanned += difference;
    run.exerciseDurationReal += difference;
    form.rideDisplay.displayLegTimes();
    editor.logDurationLine();
}

void EditorPlaylistGrids::btLegFillToPlaylistClick(ui::Control*) {
    TExercise* ex = editor.exercise();
    if (!ex) return;
    if (auto* grid = dynamic_cast<ui::Grid*>(find("sgExercise"))) {
        const int last = grid->rowCount() - 1;
        // A trailing row whose first cell is blank is removed before the fill.
        if (last >= 1 && grid->cellText(0, last).empty()) grid->deleteRow(last);
        // The row numbered by the leg count is selected and clicked, so the editor position the
        // fill starts from is that row.
        const int row = ex->getLegCount();
        if (row >= 1 && row < grid->rowCount()) {
            grid->selectRow(row);
            editor.sgExerciseCellClick(grid, 0, row);
        }
    }
    // The helper may change the position; it is applied back before the refresh.
    editor::EditorPosition pos = editor.editorPosition();
    const int added = editor::fillLegsToPlaylist(*ex, pos, playList1, playList2);
    editor.applyEditorPosition(pos);
    mlog::info("btLegFillToPlaylistClick " + std::to_string(added));
    editor.refreshEditor(true, true, true, false, false);
    // The run's next-item numbering is rebuilt because the fill adds legs.
    form.workoutRun.initNextNr();
    editor.markExerciseChanged();
}

int EditorPlaylistGrids::saveStartPosDurationChange(int kind, ui::Grid* grid, ui::Control* startField,
                                                    ui::Control* durationField) {
    // Kind 0 edits playlist 1, and any other kind edits playlist 2.
    const bool second = kind != 0;
    TPlayList& list = playlist(second ? 1 : 0);
    int row = grid ? grid->selectedRow() : -1;
    // With no selection and a single entry, that entry is taken.
    if (row < 1 && list.count() == 1) row = 1;
    // Otherwise a row outside the entries changes nothing and returns 0.
    if (row < 1 || row > list.count()) return 0;
    mlog::info(std::string("saveStartPosDurationChange ") + (second ? "true" : "false") + " " +
               (grid ? grid->name : std::string()) + " " + std::to_string(row - 1) + " " +
               std::to_string(list.count()));
    TPlayEntry& e = *list[row - 1];
    const double s = fieldSeconds(startField);
    const double d = fieldSeconds(durationField);
    // Start and duration are checked against the entry's maximum duration before either is stored.
    const editor::StartDurationCheck check = editor::checkStartDuration(s, d, e.maxDuration);
    if (!check.ok) {
        // On failure, a non-negative newStart is written back into the start field. The error is
        // shown and the entry stays unchanged.
        if (check.newStart >= 0)
            form.rideDisplay.setTimeEditText(startField, startField ? startField->name : std::string(),
                                             check.newStart, TStringUtils::getDurationStr(check.newStart));
        form.showInfo(check.error, mtError);
        return 0;
    }
    e.startPos = s;
    e.duration = d;
    // Realign is passed as true so grid heights match after the durations change.
    refreshPlaylistGrids(second ? 1 : 0, true);
    afterPlaylistEdit();
    // Refilling may have changed the selection, so the edited row is selected again while it still
    // exists.
    if (grid && row < grid->rowCount()) grid->selectRow(row);
    return 1;
}
