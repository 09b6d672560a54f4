#pragma once
// The window's playlists as the media player owns them: the media list (sgPlayFiles) read
// from the media folders with the known lengths ("Pedalzon.pdzf") and a probe thread for
// new files, the beat cache, adding files to playlist 1 or 2, the playlist file of a
// workout, automatic music over the media list, and the editor's own playlist buttons. The
// playlists themselves are the editor's pair (EditorPlaylistGrids::playList1/2).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mainform/shell/Hook.h"
#include "media/EditorPlaylists.h"
#include "media/PlayList.h"
#include "media/PlayListUtils.h"

class TPedalzonF;
class EditorPlaylistGrids;
class TfMediaSelector;
class TMediaSelectorHost;
struct TMediaOffer;
namespace media {
class MediaInfo;
struct MediaFacts;
}  // namespace media
namespace ui {
class Control;
class Grid;
}  // namespace ui

class MediaPlaylists : public std::enable_shared_from_this<MediaPlaylists>, public editor::MediaServices {
public:
    MediaPlaylists(TPedalzonF& form, EditorPlaylistGrids& grids);
    ~MediaPlaylists() override;
    MediaPlaylists(const MediaPlaylists&) = delete;
    MediaPlaylists& operator=(const MediaPlaylists&) = delete;
    // Creates the window's one and binds the media, library, course and saving hooks to it.
    static void attach(TPedalzonF& form, EditorPlaylistGrids& grids);

    // ---- Known media and the media list
    // Lengths and beats of media files by path (the known-media file, then the probes).
    std::vector<TKnownMedia> knownMedia;
    // The media list's files in the order shown.
    std::vector<std::string> playFiles;
    void readKnownMediaFiles();
    void writeKnownMediaFiles();
    void readPlayFiles(ui::Control* sender);
    // Reads the media files of a folder (and a second one when given) into the media list.
    void readPlayFilesFrom(const std::string& folder, const std::string& second, ui::Control* sender);
    // The media-folder button: the panel to choose a folder, or the question whether to
    // create the missing one (12).
    void btPlayOpenListClick(ui::Control* sender);
    // The user's media folder, else the program data's downloads/media.
    std::string mediaFolder() const;
    // The media list's popup menu: tag 3 stops the video, the others take the selected file.
    void playfilesPopupClick(int tag);
    // Takes the probe thread's results into the known media and the media list.
    void takeProbeResults();
    // Length in seconds, -1 when unknown.
    std::int32_t knownDuration(const std::string& file) const;
    void markPlayFilesInPlaylists();
    void sgPlayFilesDblClick(int row);
    // A climb video (56) or a video outside the free media (3/4): asked instead of added.
    bool climbVideoOffered(const std::string& file) const;

    // ---- The save/open panel's media actions (OK 6, 16, 17, 18)
    bool saveOpenOK(int followUp);

    // ---- Playlists
    // Adds a file ("Pause.p|" + seconds: a pause) to playlist 1 or 2, after the selected
    // row when afterSelected is 1; messages go to the log instead of the screen without report.
    void addFileToPlaylist(ui::Control* sender, int afterSelected, const std::string& file, bool toPlaylist2,
                           bool report);
    void openPlaylistFile(const std::string& file);
    void clearPlaylist(int playlist);
    void initPlaylistGrid(int playlist, bool keep);
    bool playlistHasVideo() const;

    // ---- Automatic music
    bool autoFillPlaylist(TPlayList& playlist, const TLegList& legs, int contentType, bool atBegin,
                          const std::string& sportType, bool importedExercise, bool longWorkout) override;
    // With `selector`, the media selector may come first (the button without Ctrl).
    void btEditorAutoMusicClick(ui::Control* sender, bool selector);
    void showMediaSelector();
    // The selector's panel over the dimmed window; false when it has no video to offer.
    bool showSelectorPanel();
    // The selector's OK with a video: playlist 1 holds it up to the workout's length.
    void fillWithVideo(const TMediaOffer& video);
    std::shared_ptr<TfMediaSelector> selectorForm;
    // The content download: whether one runs, and fetching stored names (the selector's
    // free-media list and a video) without an offer and without refreshing the library.
    mainform::Hook<bool()> contentDownloadRunning;
    mainform::Hook<void(const std::vector<std::string>& storedNames)> downloadMediaFiles;

    // ---- The editor's own playlist buttons
    void addPause(int grid);
    void deleteSelected(int grid);
    void clearList(int grid);
    void shuffle();

private:
    void bind();
    void bindOpenList();
    void readPlayFilesIn(const std::vector<std::string>& dirs);
    void refreshPlayer(ui::Control* sender);
    TPlayListUtils::Folders folders() const;
    void afterEdit(int grid);
    void report(const std::string& text, bool onScreen);
    void updateKnown(const media::MediaFacts& facts);
    void showPlayFiles();
    TPedalzonF& form;
    EditorPlaylistGrids& grids;
    std::unordered_map<std::string, std::size_t> knownIndex;
    std::unique_ptr<media::MediaInfo> probe;
    std::shared_ptr<TMediaSelectorHost> selectorHost;
    // The files sent to the probe thread and not back yet.
    std::unordered_map<std::string, bool> probing;
};
