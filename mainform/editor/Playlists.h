#pragma once
// The editor's two playlists on the window: playlist 1 (music, grid sgPlayList) and
// playlist 2 (video, grid sgPlayList2), their grids, alignment buttons and time fields, the
// leg buttons that work against them (leg end to a playlist end, fill to the playlist), the
// diagram bar click, the course of a sequence, the metronome fill and the strength climb.
// The arithmetic is media/EditorPlaylists; this part moves it between model and controls.

#include <cstdint>
#include <memory>
#include <string>

#include "mainform/shell/Hook.h"
#include "media/PlayList.h"

class TPedalzonF;
class WorkoutEditor;
namespace ui {
class Control;
class Grid;
}  // namespace ui

class MediaPlaylists;

class EditorPlaylistGrids : public std::enable_shared_from_this<EditorPlaylistGrids> {
public:
    EditorPlaylistGrids(TPedalzonF& form, WorkoutEditor& editor);
    ~EditorPlaylistGrids();
    EditorPlaylistGrids(const EditorPlaylistGrids&) = delete;
    EditorPlaylistGrids& operator=(const EditorPlaylistGrids&) = delete;
    // Creates the window's editor playlists (the editor holds them as `playlistGrids`) and
    // binds the buttons, grids and the hooks of the editor, library, diagram and courses to them.
    static void attach(TPedalzonF& form, WorkoutEditor& editor);

    TPlayList playList1;
    TPlayList playList2;
    // 0: playlist 1, otherwise playlist 2.
    TPlayList& playlist(int grid) { return grid == 0 ? playList1 : playList2; }
    // Length in seconds of a known media file, -1 when unknown (the media services' lists).
    mainform::Hook<std::int32_t(const std::string& path)> knownMediaDuration;
    // The media player's part that fills these playlists from the media list.
    std::weak_ptr<MediaPlaylists> mediaPlaylists;

    // ---- Grids
    // Rows from the playlist: name, beats, type, start, duration, running end, file.
    void fillPlaylistGrid(int grid);
    // Grid 0 or 1 (both while the timeline view is on); realign pads the grid heights.
    void refreshPlaylistGrids(int grid, bool realign);
    void resetEditorPlaylistTimes(bool playlist1);
    void clearEditorPlaylists();
    void sgPlayListSelectCell(ui::Grid* grid, int row);
    // Writes an entry into a grid row (row r shows entry r - 1).
    void setPlaylistGridRow(int row, const TPlayEntry& entry, int grid);
    // The selected entry's index of a grid (beyond the last: the last), -1 for none.
    int selectedEntry(int grid) const;

    // ---- Alignments: with a button they only decide its enabled state
    bool adjustPlaylistStart(ui::Control* button);
    bool setPlaylistToNextEnd(ui::Control* button, bool down, bool realign);
    bool alignLegToPlaylistEnd(ui::Control* button, bool down, bool realign);
    void btEditorPlaylist2AdjustStartClick(ui::Control* sender);
    void btEditorPlaylist2ToNextEndClick(ui::Control* sender);
    void btLegToNextEndClick(ui::Control* sender);
    void btLegFillToPlaylistClick(ui::Control* sender);
    // 1 when the typed start and duration were taken into the selected entry.
    int saveStartPosDurationChange(int kind, ui::Grid* grid, ui::Control* startField, ui::Control* durationField);

    // ---- Diagram, course, metronome, climb
    void btRectClick(ui::Control* bar);
    void btEditorSeqGPXClick(ui::Control* sender);
    void fillPlaylistWithMetronome();
    void generateStrengthClimb(ui::Control* sender);

private:
    void bind();
    TPedalzonF& form;
    WorkoutEditor& editor;
    // Name of the highlighted diagram bar.
    std::string highlightedBar;
    ui::Control* find(const char* name) const;
    ui::Grid* gridOf(int grid) const;
    void setEnabled(const char* name, bool on);
    void setTimeField(const char* name, double seconds);
    void afterPlaylistEdit();
};
