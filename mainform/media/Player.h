#pragma once
// The player of the window's two playlists: playlist 1 on the centre's "Video" player (with
// sound; pictures in the picture control), playlist 2 on its "Image" player (the course video,
// silent). Entries start, run out and follow each other on the player tick; with "Media follow
// the workout" the playlists follow the workout position and the other way round. Also the
// volume, mute and alarm buttons, the microphone pass-through and the beat page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"

class TPedalzonF;
class TPlayList;
class TPlayEntry;
class TSequence;
class TIntegerPairList;
namespace media {
class IMediaCenter;
}
namespace ui {
class Control;
}

class MediaPlayer : public std::enable_shared_from_this<MediaPlayer> {
public:
    explicit MediaPlayer(TPedalzonF& form);
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;
    // Creates the window's one and fills the media part's player hooks with it.
    static std::shared_ptr<MediaPlayer> attach(TPedalzonF& form);

    // ---- Playing entries
    // Plays an entry of playlist 1 (player 0) or 2 (player 1): `index`, or with -1 the one
    // before (-1), at (0) or after (1) the playing one, from startSeconds into it; paused in
    // place when play is false.
    void playEntry(int player, std::int32_t direction, std::int32_t index, double startSeconds, bool play);
    void playlistEndReached(int player);
    void startPlayer(ui::Control* sender);
    void pausePlayer(ui::Control* sender);
    void resetMediaPlayer();
    // The double-click on a playlist grid: its entry plays and the workout moves to it.
    void playOrReplacePlaylistEntry(ui::Control* sender);
    void playerTimerTimer(ui::Control* sender);
    // Restarts the course video at its position (the tick when it stood still, the debug page).
    void replayImage(bool countIt);
    // Restarts the training video or music at its position (the debug page).
    void replayVideo(bool countIt);

    // ---- Workout and media positions
    void syncExercise(bool play, bool useCourse);
    void syncMedia();
    void mapPlaylistToLegs();
    // legPlaylist of a sequence: (leg index, playlist entry) from leg `firstLeg` on.
    static void mapLegs(const TSequence& seq, const TPlayList& list, int firstLeg, TIntegerPairList& out);
    // Seconds of the same file that the entries directly before `index` play.
    static double precedingSameFile(const TPlayList& list, int index);

    // ---- Sound
    void remoteVolume(double delta);
    void tbPlayVolumeChange();
    void btPlayLMuteClick(ui::Control* sender);
    void btPlayLUnmuteClick(ui::Control* sender);
    void btPlayerAlarmClick(ui::Control* sender);
    void updateVolumeDisplay();
    void applyVolume(double volume);

    // ---- Microphone
    bool initMicroPlayback();
    bool initMicroRecording();
    void btMicroClick(ui::Control* sender);

    // ---- Beat page: taps of the song's beat
    void beatTap();
    // 60 / the mean of the last 8 tap intervals; 0 before two taps.
    double tappedBpm() const;
    void btBeatSaveClick(bool half);
    void btBeatResetClick();

    // ---- The player page (PlayerPage.cpp)
    void bindPage();
    void tiPlayerClick(ui::Control* sender);
    void tiAudioClick(ui::Control* sender);
    void tiBeatClick(ui::Control* sender);
    void myResizePlayer();
    void layoutPlayerPanel();
    // The shell's video panel, then moved under the bar.
    void resizeVideoPanel();
    void alignPlaylistColumn();
    void layoutPlayerInfoButtons();
    void layoutPlaylistGrid();
    void layoutOverlayRect();
    void updatePlayerControls();
    void foldPlayerMediaList(ui::Control* sender, bool unfold);
    void btPlayerOpenListFoldClick(ui::Control* sender);
    void btPlayPlayListFoldClick(ui::Control* sender);
    void rbPlayImageChange(ui::Control* sender);
    void applyDynamicVideoSpeed(ui::Control* sender);
    bool dynamicVideoSpeedWanted() const;
    void placeGroupSessionPanel();
    void setGroupSessionGridFontSizes();
    // The info buttons: tags of the song, facts of the video, the lyrics "name.LANG.txt".
    void displayAudioInfo();
    void displayVideoInfo();
    void displayLyrics();
    // Font sizes of the group-session grid: its rows and its header.
    float groupGridFontSize = 14;
    float groupGridHeaderFontSize = 11;

    // ---- State of the two players (0: playlist 1, 1: playlist 2)
    // Seconds into the playing entry where a pause left it.
    double pauseValue = 0;
    double pauseValue2 = 0;
    // The playing entry is a pause entry.
    bool isPause = false;
    bool isPause2 = false;
    // Ticks in a row that found the course video at the same position.
    std::int32_t sameImageMediaTime = 0;
    std::int32_t sameVideoMediaTime = 0;
    // The volume before muting.
    double volumeBeforeMute = -1;
    // Tap times of the beat page, ms.
    std::vector<std::int64_t> beatTaps;

private:
    void bind();
    TPlayList* list(int player) const;
    media::IMediaCenter* center() const;
    bool syncChecked() const;
    bool runRunning() const;
    // Seconds played of the playing entry of a player.
    double entrySeconds(int player) const;
    void setPlayingLook(bool playing);
    void showPicture(const std::string& file);
    void updatePositionDisplay();
    TDateTime& entryStart(int player);
    TPedalzonF& form;
    // Clock time minus the seconds into the entry when player 1's entry (re)started.
    TDateTime entryStart1 = 0;
    // The players play (not paused).
    bool playing[2] = {false, false};
    // The centre reported the end of the file.
    bool endSeen[2] = {false, false};
    std::int64_t lastImageMediaTime = -1;
};
