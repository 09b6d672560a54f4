#pragma once
// Video and music playback: what the window shell and the other parts call and read of the
// media player, playlists and the media centre. It owns the media centre (the two players,
// the sound output and the video view `mediaView` over `ImageControl` in `pVideo`) and the
// centre's operations below; the playlists and the player page are hooks, filled in part by
// the editor's playlist grids, until they are built.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/shell/FormPart.h"

class TPlayEntry;
namespace media {
class IMediaCenter;
}
namespace ui {
class Image;
}

class Media : public mainform::FormPart {
public:
    explicit Media(TPedalzonF& form);
    ~Media() override;
    void bindControls() override;

    // ---- The media centre: made by the start-up, freed after the shut-down's joins.
    std::unique_ptr<media::IMediaCenter> MyMediaCenter;
    // Makes the centre: hardware decoding, sound through the decoder instead of the mixer's
    // music player, the video player's name ("Standard+", "Standard-", "OpenGL", "SDL").
    void createMediaCenter(bool hwAccelerated, bool ffmpegAudio, const std::string& videoPlayer);
    // Takes a centre (tests hand in a fake): the view, the mute image and the course video
    // of the speed check go to it.
    void setMediaCenter(std::unique_ptr<media::IMediaCenter> center);
    void freeMediaCenter();
    // Centres made from now on clock both players on core::Clock (the scenario runner).
    static inline bool centreClocksOnTick = false;
    // The volume the player uses, 0 to 1.
    double lastVolume = 1.0;

    // The player tick, run by the tool timer tick.
    mainform::Hook<void(ui::Control* sender)> playerTimerTimer;

    // ---- Playlists
    // The first playlist's entry at an index gets a file name; the changed entry, or null
    // when there is none. (Stands for the playlist's own entry access until it lands.)
    mainform::Hook<TPlayEntry*(int index, const std::string& filename)> setPlayListEntryFilename;
    // Adds a file to playlist 1 or 2 (after the selected row when afterSelected is 1);
    // without report its messages go to the log.
    mainform::Hook<void(ui::Control* sender, int afterSelected, const std::string& file, bool toPlaylist2,
                        bool report)>
        addFileToPlaylist;
    mainform::Hook<void(int grid)> fillPlaylistGrid;
    mainform::Hook<void(int playlist, bool keep)> initPlaylistGrid;
    mainform::Hook<void(int row, TPlayEntry* entry, int grid)> setPlaylistGridRow;
    mainform::Hook<void()> selectNextPlaylistRows;
    mainform::Hook<void()> markPlayFilesInPlaylists;
    mainform::Hook<void(ui::Control* sender)> playOrReplacePlaylistEntry;
    mainform::Hook<void(int kind)> sizePlaylistGrids;
    mainform::Hook<void()> computeTimelineScale;
    mainform::Hook<void(const std::string& path)> readBeatEntries;
    mainform::Hook<void()> readKnownMediaFiles;
    mainform::Hook<void()> writeKnownMediaFiles;
    mainform::Hook<void(ui::Control* sender)> readPlayFiles;

    // ---- Player page
    mainform::Hook<void()> myResizePlayer;
    mainform::Hook<void()> arrangePlayFileGrids;
    mainform::Hook<void()> layoutOverlayRect;
    mainform::Hook<void()> layoutPlayerInfoButtons;
    mainform::Hook<void()> layoutPlayerPanel;
    mainform::Hook<void()> layoutPlaylistGrid;
    mainform::Hook<void()> updatePlayerControls;
    mainform::Hook<void()> updateVolumeDisplay;
    mainform::Hook<void()> resizeMediaCenter;
    // ---- Stretches the course video (true) or the main video over the video panel
    mainform::Hook<void(bool courseVideo)> stretchVideo;
    mainform::Hook<void(ui::Control* sender, bool unfold)> foldPlayerMediaList;
    mainform::Hook<void(ui::Control* sender)> btPlayerOpenListFoldClick;
    mainform::Hook<void(ui::Control* sender)> btPlayPlayListFoldClick;
    mainform::Hook<void(ui::Control* sender)> sgPlayFilesApplyStyleLookup;
    mainform::Hook<void(ui::Control* sender)> rbPlayImageChange;
    mainform::Hook<void(ui::Control* sender)> tiPlayerClick;
    mainform::Hook<void(ui::Control* sender)> tiBeatClick;
    mainform::Hook<void(ui::Control* sender)> tiAudioClick;
    // Moves the video to the second-screen window or back.
    mainform::Hook<void(ui::Control* sender)> pVideoDblClick;
    mainform::Hook<void(ui::Control* sender)> applyDynamicVideoSpeed;
    mainform::Hook<void(ui::Control* sender)> btMicroClick;
    mainform::Hook<std::string(double seconds)> toMillisecondsStr;

    // ---- The media centre
    mainform::Hook<float(float width, float height)> getVideoScreenWidth;
    mainform::Hook<float()> getVolume;
    mainform::Hook<void(std::int64_t mediaTime, bool forceStart)> hideMediaControl;
    mainform::Hook<void()> initCodecs;
    mainform::Hook<void()> logSizeAndPos;
    mainform::Hook<void()> muteImage;
    mainform::Hook<void()> recreateView;
    mainform::Hook<void(ui::Control* parent, float x, float y)> windowsRepos;
    mainform::Hook<void(bool follow)> activateImageForSpeedChanges;
    mainform::Hook<bool()> allowOpenGLAndSDL;

    // ---- Full screen
    // The player's first or second playlist holds a video.
    mainform::Hook<bool()> playlistsHoldVideo;
    // The dynamic-video switch belongs on the player page: the workout uses course data, the
    // second playlist has entries and the playlists are unfolded.
    mainform::Hook<bool()> dynamicVideoSpeedWanted;

    // ---- State the shell reads
    // Music or video is shown.
    bool displayAudio = false;
    bool displayVideo = false;
    // Fold state of the player's media list and playlist grids.
    bool displayLeft = false;
    bool displayRight = false;
    // The course video's speed follows the rider ("DynamicVideo").
    bool useDynamicVideoSpeed = true;
    // The training video runs in the second-screen window.
    bool videoOnSecondScreen = false;

    // ---- Read and called by the pages and the side menu
    // Entry counts of the two playlists; none while a playlist does not exist.
    mainform::Hook<int()> playListCount;
    mainform::Hook<int()> playList2Count;
    // The embedded panel of the media selector; none while that form does not exist.
    ui::Control* pMediaSelector = nullptr;
    // Where the sound controls stand: 1 on the video-chat page.
    int rSoundParent = 0;
    mainform::Hook<void(ui::Control* sender)> btPlayerAlarmClick;
    // The remote's volume steps: -0.1, -0.01, +0.01, +0.1.
    mainform::Hook<void()> remoteVolumeMinus10;
    mainform::Hook<void()> remoteVolumeMinus1;
    mainform::Hook<void()> remoteVolumePlus1;
    mainform::Hook<void()> remoteVolumePlus10;
    // Restarts the course video at its position; countIt: a counted restart of the player tick.
    mainform::Hook<void(bool countIt)> replayImage;
    // Restarts the main player at its position.
    mainform::Hook<void(bool countIt)> replayVideo;
    // The centre's end of file (video: the training video), handed to the player.
    std::function<void(bool video)> onPlayerEnd;

    // ---- Playback with the workout run
    mainform::Hook<void()> playAlarm;
    mainform::Hook<void(std::int32_t direction, std::int32_t index, double startSeconds)> playMedia;
    mainform::Hook<void(std::int32_t direction, std::int32_t index, double startSeconds)> playMedia2;
    mainform::Hook<void(bool play, bool useCourse)> syncExercise;
    mainform::Hook<void()> syncMedia;
    mainform::Hook<void(std::int32_t player)> playlistEndReached;
    // Restores the highlighted bar of the workout diagram.
    mainform::Hook<void()> clearHighlightDiagramRect;
    mainform::Hook<void()> mapPlaylistToLegs;
    // The playing entries of playlist 1 and 2; -1 for none.
    std::int32_t mediaIndex = -1;
    std::int32_t mediaIndex2 = -1;
    // ---- leg info and diagram
    // The beats per minute of a playlist entry; none while the playlist does not exist.
    mainform::Hook<std::int32_t(std::int32_t index)> playEntryBPM;
    // Seconds of the music playlist; none while it does not exist.
    mainform::Hook<double()> playListDuration;
    bool displayImage = false;
    bool displayImage2 = false;
    bool displayVideo2 = false;
    bool endReached = false;
    bool endReached2 = false;
    TDateTime playDurationStart2 = 0;
    // ---- Called and read by the ride display tick
    // An entry of the first or second playlist is a video file.
    mainform::Hook<bool()> playlistHasVideo;
    mainform::Hook<void()> placeGroupSessionPanel;
    mainform::Hook<void()> showMediaControl;
    bool isDisplayedLyrics = false;

    // ---- Called by the run's play, pause and stop
    mainform::Hook<void(ui::Control* sender)> startPlayer;
    mainform::Hook<void(ui::Control* sender)> pausePlayer;
    mainform::Hook<void()> resetMediaPlayer;
    mainform::Hook<void()> clearImageFile;
    bool firstRealImageLoaded = false;
    // The stored file names of the entries of playlist 1 or 2.
    mainform::Hook<std::vector<std::string>(int playlist)> playListFileNames;
    // ---- Showing a loaded workout
    // Empties playlist 1 (music) or 2 (video).
    mainform::Hook<void(int playlist)> clearPlaylist;
    // Reads a workout's playlist file into both playlists.
    mainform::Hook<void(const std::string& file)> openPlaylistFile;
    std::string playListFilename;
    // The playlists as saving reads and writes them (WorkoutSave::playlists).
    std::shared_ptr<WorkoutSave::PlaylistFiles> playlistFiles;

private:
    void connectCenter();
    // The pixels per logical unit of the video panel.
    float videoScale() const;
    ui::Image* mediaView = nullptr;
    ui::Image* iPlayLMute = nullptr;
    ui::Control* pVideo = nullptr;
    bool alarmLoaded = false;
};
