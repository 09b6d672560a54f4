/*
 * Drives two playlists side by side on the ride form: player 0 plays audio, video or pictures
 * through the media center's video channel, and player 1 plays the course video through its image
 * channel. playEntry opens an entry and stamps its start on the clock. playerTimerTimer runs while
 * playerTimerEnabled, compares each player's elapsed seconds and media position with the entry's
 * duration, and then advances with playEntry or ends the list with playlistEndReached. When cbSync
 * is checked, syncExercise moves the playlists to the workout's planned position and syncMedia
 * moves the workout to the playlist's position. bind must run on a shared_ptr-owned instance, as
 * attach ensures, because every hook it installs keeps that pointer alive; the rest handles
 * volume, microphone pass-through and tapped beats.
 */
#include "mainform/media/Player.h"

#include <algorithm>
#include <cmath>

#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/courses/Courses.h"
#include "mainform/history/CrashResume.h"
#include "mainform/history/RideStorage.h"
#include "mainform/questions/AnswerTable.h"
#include "mainform/editor/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "media/AudioOut.h"
#include "media/MediaCenter.h"
#include "media/MediaInfo.h"
#include "media/MediaTime.h"
#include "media/PlayList.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "media/PlayListUtils.h"
#include "ui/App.h"
#include "ui/Bitmap.h"

namespace {

// Ids passed to form.showQuestion so the form can tell the questions apart; only
// kDeactivateQuestion gets an answer handler, registered in bind.
constexpr int kUnopenableQuestion = 22;
constexpr int kDeactivateQuestion = 23;
// Ticks at which a still course video is restarted.
constexpr int kStillTicks = 60;
// A song or video the player does not report the end of ends on the clock this much later.
constexpr double kEndSlackSeconds = 2;
// Seconds the day fractions of the clock may be off.
constexpr double kClockEpsilon = 0.001;

// TDateTime counts in days, so the difference is scaled to milliseconds by kMSecsPerDay and then
// to seconds: a difference of half a day becomes half of kMSecsPerDay milliseconds, divided by
// 1000.
double secondsSince(TDateTime start) { return (core::Clock::now() - start) * core::kMSecsPerDay / 1000.0; }

// Inverse of the scaling in secondsSince: moves t back by the given seconds, so now minus 90
// stamps an entry as begun 90 s ago.
TDateTime minusSeconds(TDateTime t, double seconds) { return t - seconds * 1000.0 / core::kMSecsPerDay; }

// Formats as m:ss, or as h:mm:ss from one hour on; negatives show as 0 and fractions are dropped.
// Example: 3725.9 floors to 3725, h=1, m=2, s=5, giving 1:02:05; 65 gives 1:05.
std::string secondsText(double seconds) {
    const auto total = static_cast<std::int64_t>(std::max(0.0, std::floor(seconds)));
    const std::int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
    auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

}  // namespace

// Keeps only a reference to the form; every member reads and changes the form's media state and
// controls.
MediaPlayer::MediaPlayer(TPedalzonF& f) : form(f) {}

// The player is owned by a shared_ptr before bind runs, since bind calls shared_from_this;
// bindPage then runs on the same instance.
std::shared_ptr<MediaPlayer> MediaPlayer::attach(TPedalzonF& form) {
    auto player = std::make_shared<MediaPlayer>(form);
    player->bind();
    player->bindPage();
    return player;
}

// Player 0 reads the courses' playlist 1 and player 1 reads playlist 2; with no courses or no
// playlistOf callback the result is null, which every caller treats like an empty playlist.
TPlayList* MediaPlayer::list(int player) const {
    const std::shared_ptr<Courses>& courses = form.rideDisplay.courses;
    return courses && courses->playlistOf ? courses->playlistOf(player == 0 ? 1 : 2) : nullptr;
}

// Start stamp of the current entry: player 0 keeps it in this object, player 1 shares it with the
// form's media state as playDurationStart2.
TDateTime& MediaPlayer::entryStart(int player) { return player == 0 ? entryStart1 : form.media.playDurationStart2; }

media::IMediaCenter* MediaPlayer::center() const { return form.media.MyMediaCenter.get(); }

// A missing sync box counts as unchecked, so no playlist or workout position is moved.
bool MediaPlayer::syncChecked() const {
    const auto* sync = form.findChildAs<ui::CheckBox>("cbSync");
    return sync && sync->isChecked();
}

// The workout counts as running while btPause is enabled; a missing button counts as not running.
bool MediaPlayer::runRunning() const {
    const ui::Control* pause = form.findChild("btPause");
    return pause && pause->enabled;
}

// ---- Playing entries

void MediaPlayer::playEntry(int player, std::int32_t direction, std::int32_t index, double startSeconds, bool play) {
    // Opens one entry on a player and makes it current. A negative index picks the entry next to
    // the playing one by direction, starting at 0 when nothing plays; an index past the end ends
    // the playlist instead. startSeconds is the offset into the entry, and play decides whether
    // the media starts or only sits positioned. A missing or empty playlist does nothing.
    TPlayList* entries = list(player);
    if (!entries || entries->count() == 0) return;
    Media& media = form.media;
    std::int32_t& playingIndex = player == 0 ? media.mediaIndex : media.mediaIndex2;
    std::int32_t i = index;
    // Example: playing index 3 with direction 1 gives 4; direction -1 at index 0 gives -1, clamped
    // to 0.
    if (i < 0) {
        i = playingIndex < 0 ? 0 : playingIndex + direction;
        if (i < 0) i = 0;
    }
    if (i >= entries->count()) {
        playlistEndReached(player);
        return;
    }
    const TPlayEntry& entry = *(*entries)[i];
    // The index and end flags are set before the media is opened, so a failed open still leaves
    // this entry current and the tick ends it on the clock.
    playingIndex = i;
    (player == 0 ? media.endReached : media.endReached2) = false;
    endSeen[player] = false;
    // playing and pauseValue together feed entrySeconds: while not playing it reports pauseValue,
    // which takes the start offset here.
    playing[player] = play;
    (player == 0 ? pauseValue : pauseValue2) = startSeconds;
    // Backdating the start stamp by startSeconds lets entrySeconds count from the offset: starting
    // at 30 s, one second later it reports 31.
    entryStart(player) = minusSeconds(core::Clock::now(), startSeconds);
    mlog::info("PlayMedia" + std::string(player == 0 ? "" : "2") + ": " + std::to_string(i) + " at " +
               std::to_string(static_cast<std::int64_t>(std::floor(startSeconds))) + " " +
               (entry.isPause() ? std::string("Pause") : entry.filename));
    media::IMediaCenter* c = center();
    // A pause entry is neither picture nor video; for player 0 an entry that is neither counts as
    // audio.
    const bool picture = !entry.isPause() && media::isPictureFile(entry.filename);
    const bool video = !entry.isPause() && media::isVideoFile(entry.filename);
    bool& pauseFlag = player == 0 ? isPause : isPause2;
    pauseFlag = entry.isPause();
    // Player 0 plays audio and video through the video channel; pictures and pauses clear that
    // channel, and pictures go to the image control.
    if (player == 0) {
        media.displayAudio = !entry.isPause() && !picture && !video;
        media.displayVideo = video;
        media.displayImage = picture;
        if (c && (entry.isPause() || picture)) c->clearVideoFile();
        if (picture) showPicture(entry.filename);
        if (c && (video || media.displayAudio)) {
            // The entry's startPos is its starting point in the file, and the offset is added to
            // it; the tick uses the same startPos + duration as the entry's end in the file.
            if (!c->setVideoFileWithStart(entry.filename, entry.startPos + startSeconds)) {
                mlog::error("Can't open media file: " + entry.filename);
                // On a failed open the user is told about the file type and the display flags are
                // cleared, while the entry stays current.
                form.showQuestion(translation::get(3022, "There is a problem with the file type for") + " " +
                                      entry.filename +
                                      translation::get(3023, ", you should install the newest media codes."),
                                  kUnopenableQuestion, 0);
                media.displayAudio = media.displayVideo = false;
            } else {
                if (play) c->playVideo();
                // Only a real video takes the media controls, shown unstretched; audio leaves them
                // as they are.
                if (video) {
                    c->setMediaControlMediaVideo();
                    c->showMediaControl();
                    c->stretchVideo(false);
                }
            }
        }
        form.workoutRun.updatePlayerStepButtons(i, true);
    } else {
        // Player 1 only plays video, muted, through the image channel; its pictures are only shown
        // when player 0 is not showing a video.
        media.displayVideo2 = video;
        media.displayImage2 = picture;
        std::shared_ptr<Courses> courses = form.rideDisplay.courses;
        // Every non-video entry clears the image channel, so a pause or picture leaves no course
        // video of an earlier entry running.
        if (c && !video) c->clearImageFile();
        if (picture && !media.displayVideo) showPicture(entry.filename);
        if (c && video) {
            if (!c->setImageFile(entry.filename)) {
                mlog::error("Can't open media file: " + entry.filename);
                form.showQuestion(translation::get(3022, "There is a problem with the file type for") + " " +
                                      entry.filename +
                                      translation::get(3023, ", you should install the newest media codes."),
                                  kUnopenableQuestion, 0);
                media.displayVideo2 = false;
            } else {
                c->muteImage();
                // The start is converted to the media center's time unit once and used both for
                // positioning and as the courses' startImageMediaTimeX.
                const std::int64_t start = media::toMediaTime(entry.startPos + startSeconds);
                c->setImageCurrentTimeBefore(start);
                if (courses) {
                    courses->startImageMediaTimeX = start;
                    // exerciseMediaStart gets the seconds of the entries directly before this one
                    // that use the same file; see precedingSameFile.
                    courses->exerciseMediaStart = precedingSameFile(*entries, i);
                    mlog::info("set exerciseMediaStart: " + std::to_string(courses->exerciseMediaStart));
                }
                if (play) c->playImage();
                // The image channel only takes over the media controls, stretched, when player 0
                // shows no video.
                if (!media.displayVideo) {
                    c->setMediaControlMediaImage();
                    c->showMediaControl();
                    c->stretchVideo(true);
                }
            }
        }
        // Still-video detection starts over from the new entry; -1 stands for no course video
        // shown.
        sameImageMediaTime = 0;
        lastImageMediaTime = c && media.displayVideo2 ? c->getImageCurrentTime() : -1;
        form.workoutRun.updatePlayer2StepButtons(i, true);
    }
    // Stays true once any picture or video has been opened on either player.
    media.firstRealImageLoaded = media.firstRealImageLoaded || picture || video;
    // The hook is optional and is only called when set.
    if (media.selectNextPlaylistRows) media.selectNextPlaylistRows();
    updatePositionDisplay();
}

// Loads the file into ImageControl and shows it; without that control nothing happens, and a file
// that will not load is only logged, leaving the earlier picture in place.
void MediaPlayer::showPicture(const std::string& file) {
    auto* image = form.findChildAs<ui::ImageControl>("ImageControl");
    if (!image) return;
    if (auto bitmap = ui::Bitmap::load(file)) {
        image->bitmap = std::make_shared<ui::Bitmap>(std::move(*bitmap));
        image->visible = true;
        image->repaint();
    } else {
        mlog::error("Can't show picture: " + file);
    }
}

// Stops one player after its last entry: clears its channel, sets its index to -1 and its end
// flag, and zeroes its resume offset, so a later startPlayer begins at entry 0 from the start.
void MediaPlayer::playlistEndReached(int player) {
    Media& media = form.media;
    media::IMediaCenter* c = center();
    mlog::info("Playlist end reached (" + std::to_string(player + 1) + ")");
    playing[player] = false;
    endSeen[player] = false;
    if (player == 0) {
        if (c) c->clearVideoFile();
        media.endReached = true;
        media.mediaIndex = -1;
        media.displayAudio = media.displayVideo = media.displayImage = false;
        isPause = false;
        pauseValue = 0;
    } else {
        if (c) c->clearImageFile();
        media.endReached2 = true;
        form.media.mediaIndex2 = -1;
        media.displayVideo2 = media.displayImage2 = false;
        isPause2 = false;
        pauseValue2 = 0;
    }
    // The play button only comes back once both players have their end flag set.
    if (media.endReached && media.endReached2) setPlayingLook(false);
}

// Elapsed seconds in the current entry, counted from its offset: a stopped player returns its
// frozen pauseValue, a playing one the seconds since its backdated start stamp.
double MediaPlayer::entrySeconds(int player) const {
    if (!playing[player]) return player == 0 ? pauseValue : pauseValue2;
    return secondsSince(player == 0 ? entryStart1 : form.media.playDurationStart2);
}

// Playing shows the pause button and hides play, and the reverse when not playing; missing buttons
// are skipped.
void MediaPlayer::setPlayingLook(bool on) {
    if (ui::Control* play = form.findChild("btPlayerPlay")) play->visible = !on;
    if (ui::Control* pause = form.findChild("btPlayerPause")) pause->visible = on;
}

void MediaPlayer::startPlayer(ui::Control* sender) {
    // A held control key cancels the start.
    if (form.isControlKeyPressed()) return;
    ui::Control* btPlay = form.findChild("btPlay");
    // Starts from any sender but btPlay need the workout's consent; an empty answer from
    // checkStartPossible counts as allowed.
    if (sender != btPlay && !form.workoutRun.checkStartPossible().value_or(true)) return;
    mlog::info("Start Exercise");
    setPlayingLook(true);
    // Each player with entries resumes its current entry at its pauseValue; one with index -1,
    // never played or ended, starts entry 0 from the beginning.
    for (int player = 0; player < 2; ++player) {
        TPlayList* entries = list(player);
        if (!entries || entries->count() == 0) continue;
        const std::int32_t index = player == 0 ? form.media.mediaIndex : form.media.mediaIndex2;
        const double resume = index >= 0 ? (player == 0 ? pauseValue : pauseValue2) : 0;
        playEntry(player, 0, std::max(index, 0), resume, true);
    }
    form.playerTimerEnabled = true;
    // With sync on, only a start from the player's own play button also starts the workout.
    if (syncChecked() && sender && sender == form.findChild("btPlayerPlay")) form.workoutRun.btPlayClickInner(sender);
}

void MediaPlayer::pausePlayer(ui::Control* sender) {
    setPlayingLook(false);
    media::IMediaCenter* c = center();
    for (int player = 0; player < 2; ++player) {
        // The elapsed time is frozen into pauseValue before playing is cleared, so entrySeconds
        // keeps that value and startPlayer resumes at the same offset.
        if (playing[player]) (player == 0 ? pauseValue : pauseValue2) = entrySeconds(player);
        playing[player] = false;
    }
    if (c) {
        c->pauseVideo();
        c->pauseImage();
    }
    form.playerTimerEnabled = false;
    // The workout's stop: the next start begins both playlists anew.
    if (sender && sender == form.findChild("btStop")) {
        form.media.mediaIndex2 = -1;
        pauseValue = pauseValue2 = 0;
    }
    // As in startPlayer, only the player's own pause button passes the pause on to the workout.
    if (syncChecked() && sender && sender == form.findChild("btPlayerPause"))
        form.workoutRun.btPauseClickX(form.findChild("btPlayerPause"));
}

void MediaPlayer::resetMediaPlayer() {
    // Returns both players to the state before any play: channels cleared, indexes -1, end flags
    // off, timer stopped and the position labels at 0:00.
    mlog::info("Reset media player");
    if (media::IMediaCenter* c = center()) {
        c->clearVideoFile();
        c->clearImageFile();
    }
    Media& media = form.media;
    media.mediaIndex = -1;
    form.media.mediaIndex2 = -1;
    media.endReached = media.endReached2 = false;
    media.displayAudio = media.displayVideo = media.displayImage = false;
    media.displayVideo2 = media.displayImage2 = false;
    isPause = isPause2 = false;
    pauseValue = pauseValue2 = 0;
    playing[0] = playing[1] = false;
    endSeen[0] = endSeen[1] = false;
    form.playerTimerEnabled = false;
    setPlayingLook(false);
    if (auto* position = form.findChildAs<ui::TrackBar>("tbPlayPosition")) position->setValue(0);
    if (auto* label = form.findChildAs<ui::TextControl>("lPlayerPos")) label->setText("0:00");
    if (auto* label = form.findChildAs<ui::TextControl>("lPlayerDur")) label->setText("0:00");
}

void MediaPlayer::playOrReplacePlaylistEntry(ui::Control* sender) {
    // Handles a double click on either playlist grid: sgPlayList2 means player 1, any other grid
    // player 0.
    auto* grid = dynamic_cast<ui::Grid*>(sender);
    if (!grid) return;
    const int player = grid->name == "sgPlayList2" ? 1 : 0;
    TPlayList* entries = list(player);
    // Grid row r maps to entry r-1, so row 0 and rows past the list do nothing.
    const int index = grid->selectedRow() - 1;
    if (!entries || index < 0 || index >= entries->count()) return;
    const auto* edit = form.findChildAs<ui::CheckBox>("cbPlayEdit");
    // In edit mode with modalResultGiven at -1, the click opens a file dialog to replace the entry
    // instead of playing it; the grid and entry index are kept on the storage for the dialog's
    // result.
    if (edit && edit->isChecked() && form.modalResultGiven == -1) {
        if (RideStorage* storage = form.rideHistory.storage.get()) {
            storage->saveOpenObject = sender;
            storage->saveOpenString = std::to_string(index);
        }
        form.rideHistory.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Replace Playlist-Entry", "", "", "*.*",
                                      player == 0 ? 17 : 18, 0);
        return;
    }
    // With modalResultGiven at -1 the workout may refuse the jump; any other value skips that
    // check, and the value is set back to -1 either way.
    if (form.modalResultGiven == -1 && !form.workoutRun.checkGpxStepAllowed(sender).value_or(true)) return;
    form.modalResultGiven = -1;
    double start = 0;
    // The entry's planned start in the playlist is the sum of the durations before it: durations
    // 60 and 90 with index 2 give 150.
    for (int i = 0; i < index; ++i) start += (*entries)[i]->duration;
    playEntry(player, 0, index, 0, true);
    form.playerTimerEnabled = true;
    setPlayingLook(true);
    // For player 0 the workout only follows when audio or video actually opened; player 1 always
    // moves it. Jumps under one second are not passed to the workout.
    if (syncChecked() && (player == 0 ? form.media.displayVideo || form.media.displayAudio : true)) {
        const double jump = start - form.workoutRun.exerciseDurationGonePlanned;
        if (std::abs(jump) >= 1 && form.workoutRun.curSeq) form.workoutRun.processTimerStep(jump, true, true, true);
        // Both playlists are then placed again from the workout's position, so the other playlist
        // follows the clicked entry.
        syncExercise(runRunning(), false);
    }
    form.workoutRun.initPlay();
}

// ---- The tick

void MediaPlayer::playerTimerTimer(ui::Control*) {
    // Runs on each player tick while playerTimerEnabled: advances ended entries, restarts a stuck
    // course video and refreshes the position display.
    if (!form.playerTimerEnabled) return;
    media::IMediaCenter* c = center();
    for (int player = 0; player < 2; ++player) {
        TPlayList* entries = list(player);
        const std::int32_t index = player == 0 ? form.media.mediaIndex : form.media.mediaIndex2;
        // Only a playing player with a valid current entry is checked.
        if (!entries || index < 0 || index >= entries->count() || !playing[player]) continue;
        const TPlayEntry& entry = *(*entries)[index];
        const double gone = entrySeconds(player);
        // Pauses and pictures, and any entry when there is no media center, end on the clock
        // alone.
        const bool timed = entry.isPause() || media::isPictureFile(entry.filename) || !c;
        // An end reported through onPlayerEnd, or the clock passing the duration: exactly for
        // timed entries, kEndSlackSeconds later for media. Example: a 180 s song ends by the clock
        // at 182 s, unless its media position reaches startPos + 180 first.
        bool ended = endSeen[player] || gone + kClockEpsilon >= entry.duration + (timed ? 0 : kEndSlackSeconds);
        if (!timed) {
            const std::int64_t now = player == 0 ? c->getVideoCurrentTime() : c->getImageCurrentTime();
            // A media position of 0 or less counts as unknown and cannot end the entry.
            if (now > 0 && media::mediaTimeToSeconds(now) >= entry.startPos + entry.duration) ended = true;
        }
        if (ended) {
            mlog::info("Entry end (" + std::to_string(player + 1) + "): " + std::to_string(index));
            // Direction 1 with index -1 moves to the next entry, or ends the playlist after the
            // last one.
            playEntry(player, 1, -1, 0, true);
        }
    }
    // A course video standing still is restarted.
    if (c && form.media.displayVideo2 && playing[1]) {
        const std::int64_t at = c->getImageCurrentTime();
        // The same position on kStillTicks ticks in a row counts as stuck: the restart counter
        // rises and replayImage reopens the file at that position, which also resets the count.
        if (at == lastImageMediaTime) {
            if (++sameImageMediaTime >= kStillTicks) {
                ++form.workoutRun.restartCountImage;
                replayImage(true);
            }
        } else {
            sameImageMediaTime = 0;
        }
        lastImageMediaTime = at;
    }
    updatePositionDisplay();
}

void MediaPlayer::replayImage(bool countIt) {
    // Reopens the course video at its current position and plays it muted; nothing happens unless
    // player 1 is playing a shown video. countIt also counts the replay and shows both counters on
    // the debug button.
    media::IMediaCenter* c = center();
    if (!c || !playing[1] || !form.media.displayVideo2) return;
    // File and position are read before the clear and restored on the fresh open.
    const std::string file = c->getImageFile();
    const std::int64_t at = c->getImageCurrentTime();
    WorkoutRun& run = form.workoutRun;
    mlog::info(countIt ? "Replay Image " + file + " (" + std::to_string(run.replayCountImage + 1) + ")"
                       : std::string("Replay Image"));
    c->clearImageFile();
    c->setImageFile(file);
    c->setImageCurrentTimeBefore(at);
    c->muteImage();
    sameImageMediaTime = 0;
    lastImageMediaTime = at;
    c->playImage();
    if (!form.media.displayVideo) {
        c->setMediaControlMediaImage();
        // The media controls are only made visible while the player tab is active.
        const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
        if (active && active->name == "tiPlayer") c->showMediaControl();
        c->stretchVideo(true);
    }
    if (countIt) {
        ++run.replayCountImage;
        if (auto* button = form.findChildAs<ui::TextControl>("btDebugPlayImage"))
            button->setText("PL Image (" + std::to_string(run.restartCountImage) + "/" +
                            std::to_string(run.replayCountImage) + ")");
    }
}

void MediaPlayer::replayVideo(bool countIt) {
    // Reopens player 0's channel at its current position, converted to seconds; this also runs for
    // audio, but only a shown video takes the media controls.
    media::IMediaCenter* c = center();
    if (!c || !playing[0]) return;
    const std::string file = c->getVideoFile();
    const std::int64_t at = c->getVideoCurrentTime();
    WorkoutRun& run = form.workoutRun;
    mlog::info("Replay Video " + file +
               (countIt ? " (" + std::to_string(run.replayCountVideo + 1) + ")" : std::string()));
    c->clearVideoFile();
    c->setVideoFileWithStart(file, media::mediaTimeToSeconds(at));
    sameVideoMediaTime = 0;
    c->playVideo();
    if (form.media.displayVideo) {
        c->setMediaControlMediaVideo();
        const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
        if (active && active->name == "tiPlayer") c->showMediaControl();
        c->stretchVideo(false);
    }
    if (countIt) {
        ++run.replayCountVideo;
        if (auto* button = form.findChildAs<ui::TextControl>("btDebugPlayVideo"))
            button->setText("PL Video (" + std::to_string(run.restartCountVideo) + "/" +
                            std::to_string(run.replayCountVideo) + ")");
    }
}

void MediaPlayer::updatePositionDisplay() {
    // Shows player 0's progress only. The bar's maximum is the entry's duration but at least 1, so
    // an empty or zero-length entry still gives a valid range, and the elapsed time is clamped
    // into it.
    TPlayList* entries = list(0);
    const std::int32_t index = form.media.mediaIndex;
    double gone = 0, duration = 0;
    if (entries && index >= 0 && index < entries->count()) {
        duration = (*entries)[index]->duration;
        gone = std::clamp(entrySeconds(0), 0.0, duration);
    }
    if (auto* bar = form.findChildAs<ui::TrackBar>("tbPlayPosition")) {
        bar->setMax(static_cast<float>(std::max(duration, 1.0)));
        bar->setValue(static_cast<float>(gone));
    }
    if (auto* label = form.findChildAs<ui::TextControl>("lPlayerPos")) label->setText(secondsText(gone));
    if (auto* label = form.findChildAs<ui::TextControl>("lPlayerDur")) label->setText(secondsText(duration));
}

// ---- Workout and media positions

void MediaPlayer::syncExercise(bool play, bool useCourse) {
    // Moves both playlists to the workout's planned position in seconds and leaves them playing or
    // paused; without the sync box nothing happens.
    if (!syncChecked()) return;
    mlog::info("begin: syncExercise");
    WorkoutRun& run = form.workoutRun;
    double at = run.exerciseDurationGonePlanned;
    const int mode = run.useOfGPXData;
    // With useCourse, GPX mode 1 or 2 and course data on the current sequence, the position comes
    // from the distance ridden instead: the planned seconds of all earlier sequences plus the
    // course seconds up to that distance.
    if (useCourse && (mode == 1 || mode == 2) && run.curSeq && run.curSeq->gpxList) {
        double distance = 0;
        if (auto training = run.ride(mode)) {
            // distanceInSeq is read under the training's lock.
            auto guard = training->lock();
            distance = training->distanceInSeq;
        }
        double before = 0;
        if (const TExercise* exercise = form.workoutLibrary.exercise.get())
            for (std::int32_t s = 0; s < run.curSeqNr && s < exercise->sequenceList.count(); ++s) {
                const TSequence& seq = *exercise->sequenceList[s];
                double legs = 0;
                for (const TLeg* leg : seq.legList) legs += leg->duration;
                // A sequence lasts its legs' durations times its loops, with loops below 1 counted
                // once. Example: legs of 120 and 180 s with 3 loops add 900 s.
                before += legs * std::max(seq.loops, 1);
            }
        double dist = 0, secs = 0;
        // Point distances and seconds are summed until the distance is reached, so the point that
        // reaches it is included; a distance past the course gives the whole course's seconds.
        for (const TGPXData* point : *run.curSeq->gpxList) {
            dist += point->dist;
            secs += point->sec;
            if (dist >= distance) break;
        }
        at = before + secs;
    }
    // Media only starts when asked to and the workout is running.
    const bool playNow = play && runRunning();
    for (int player = 0; player < 2; ++player) {
        TPlayList* entries = list(player);
        if (!entries || entries->count() == 0) continue;
        // playlistPlace maps the position to an entry; no place means the position lies past the
        // playlist, which ends that player.
        const auto place = CrashResume::playlistPlace(*entries, at);
        if (!place) {
            playlistEndReached(player);
            continue;
        }
        // playEntry adds the entry's startPos again, so it is taken off here to get the offset
        // within the entry.
        double offset = place->startSeconds - (*entries)[place->index]->startPos;
        playEntry(player, 0, place->index, offset, playNow);
        if (!playNow) (player == 0 ? pauseValue : pauseValue2) = offset;
    }
    form.playerTimerEnabled = playNow;
    setPlayingLook(playNow);
    // A group session host updates its host entry after every move.
    if (form.groupRemote.isGroupSessionHost) form.groupRemote.updateGroupSessionHostEntry();
}

void MediaPlayer::syncMedia() {
    // The reverse of syncExercise: the workout jumps to where the current entry of the shown
    // playlist begins, and the other playlist is placed to follow. A checked rbPlayImage makes
    // player 1 the lead. A group session participant who is not the host never moves the workout.
    if (!syncChecked()) return;
    const auto* shown2 = form.findChildAs<ui::RadioButton>("rbPlayImage");
    const int player = shown2 && shown2->isChecked() ? 1 : 0;
    TPlayList* entries = list(player);
    const std::int32_t index = player == 0 ? form.media.mediaIndex : form.media.mediaIndex2;
    const bool participant = form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost;
    if (!entries || index < 0 || index >= entries->count() || participant) return;
    mlog::info("begin: syncMedia");
    double start = 0;
    // As in playOrReplacePlaylistEntry, the entry's start is the sum of the durations before it.
    for (int i = 0; i < index; ++i) start += (*entries)[i]->duration;
    WorkoutRun& run = form.workoutRun;
    const double jump = start - run.exerciseDurationGonePlanned;
    // Jumps under a millisecond are not passed to the workout.
    if (std::abs(jump) >= 0.001 && run.curSeq) run.processTimerStep(jump, true, true, true);
    // The other playlist follows the workout.
    if (TPlayList* other = list(1 - player); other && other->count() > 0) {
        const auto place = CrashResume::playlistPlace(*other, start);
        // The follower plays only if the lead is playing and is otherwise left positioned; past
        // its end it is ended.
        if (place)
            playEntry(1 - player, 0, place->index, place->startSeconds - (*other)[place->index]->startPos,
                      playing[player]);
        else
            playlistEndReached(1 - player);
    }
    if (form.groupRemote.isGroupSessionHost) form.groupRemote.updateGroupSessionHostEntry();
}

void MediaPlayer::mapLegs(const TSequence& seq, const TPlayList& list, int firstLeg, TIntegerPairList& out) {
    // Pairs each leg from firstLeg on with the entry playing at the leg's start, whose end is the
    // first to pass it; leg starts count from firstLeg at 0. Example: entries of 100 and 200 s and
    // legs of 50, 80 and 300 s put legs at 0, 50 and 130, paired with entries 0, 0 and 1. Legs
    // beginning at or after the playlist's total length get no pair; out is cleared first.
    out.clear();
    double legStart = 0;
    for (std::int32_t l = std::max(firstLeg, 0); l < seq.legList.count(); ++l) {
        double end = 0;
        for (std::int32_t e = 0; e < list.count(); ++e) {
            end += list[e]->duration;
            if (end > legStart) {
                out.add(new TIntegerPair(l, e));
                break;
            }
        }
        legStart += seq.legList[l]->duration;
    }
}

void MediaPlayer::mapPlaylistToLegs() {
    // Rebuilds the workout's leg-to-entry pairs for player 0 on the current sequence, with
    // curGpxData as first leg; the list stays empty without a sequence or entries.
    WorkoutRun& run = form.workoutRun;
    run.legPlaylist.clear();
    TPlayList* entries = list(0);
    if (!run.curSeq || !entries || entries->count() == 0) return;
    mapLegs(*run.curSeq, *entries, run.curGpxData, run.legPlaylist);
}

double MediaPlayer::precedingSameFile(const TPlayList& list, int index) {
    // Seconds of the run of entries directly before index that use the same file, stopping at the
    // first other file. Example: A 60, A 90, B 30, A 40 gives 60 at index 1 and 0 at index 3.
    // Index 0, an index out of range or a pause entry gives 0.
    if (index <= 0 || index >= list.count()) return 0;
    const std::string& file = list[index]->filename;
    if (list[index]->isPause()) return 0;
    double sum = 0;
    for (int i = index - 1; i >= 0 && list[i]->filename == file; --i) sum += list[i]->duration;
    return sum;
}

// ---- Sound

void MediaPlayer::applyVolume(double volume) {
    // Clamps to 0..1, keeps the value as lastVolume and applies it; muteImage follows each change
    // so the course channel stays muted.
    Media& media = form.media;
    media.lastVolume = std::clamp(volume, 0.0, 1.0);
    if (media::IMediaCenter* c = center()) {
        c->setVolume(media.lastVolume);
        c->muteImage();
    }
    updateVolumeDisplay();
}

void MediaPlayer::remoteVolume(double delta) {
    media::IMediaCenter* c = center();
    const double now = c ? c->getVolume() : form.media.lastVolume;
    // Steps from the media center's current volume, rounded to three decimals: 0.57 plus 0.1 gives
    // 0.67, and 0.95 plus 0.1 is clamped to 1.
    applyVolume(std::round((now + delta) * 1000) / 1000);
}

void MediaPlayer::tbPlayVolumeChange() {
    const auto* bar = form.findChildAs<ui::TrackBar>("tbPlayVolume");
    if (!bar) return;
    // The bar runs 0..100; changes of under half a step are ignored.
    const double volume = bar->value() / 100.0;
    if (std::abs(volume - form.media.lastVolume) < 0.005) return;
    // Moving the bar above 0 drops the volume kept by mute, so unmute will not restore it.
    if (volume > 0) volumeBeforeMute = -1;
    applyVolume(volume);
}

void MediaPlayer::btPlayLMuteClick(ui::Control* sender) {
    // Keeps the current volume for unmute, then mutes; while a workout runs with active playlists,
    // the user is asked whether to deactivate them for this run.
    if (form.media.lastVolume > 0) volumeBeforeMute = form.media.lastVolume;
    applyVolume(0);
    if (runRunning() && !form.workoutRun.playlistsDeactivated)
        form.showQuestion(translation::get(3024, "Should I deactivate the playlists for this workout this run?"),
                          kDeactivateQuestion, 0, TModalContext{sender, {}});
}

void MediaPlayer::btPlayLUnmuteClick(ui::Control*) {
    // When muted, restores the kept volume, or full volume if none was kept.
    if (form.media.lastVolume <= 0) {
        applyVolume(volumeBeforeMute > 0 ? volumeBeforeMute : 1.0);
        volumeBeforeMute = -1;
        return;
    }
    media::IMediaCenter* c = center();
    if (!c) return;
    const auto devices = c->getAudioDeviceNameList();
    if (devices.empty()) return;
    // Otherwise the button switches to the next audio output, wrapping around: with 3 devices,
    // index 2 goes to 0.
    const int next = (c->audioDeviceIndex() + 1) % static_cast<int>(devices.size());
    mlog::info("Audio output: " + devices[static_cast<std::size_t>(next)]);
    c->setAudioDevice(next);
}

void MediaPlayer::btPlayerAlarmClick(ui::Control*) {
    // Toggles the alarm and saves the settings at once.
    form.alarmOn = !form.alarmOn;
    mlog::info(std::string("Alarm ") + (form.alarmOn ? "on" : "off"));
    form.settingsHelp.configSaveEnabled(1);
    form.settingsHelp.saveOpenSettings(nullptr);
}

void MediaPlayer::updateVolumeDisplay() {
    const double volume = form.media.lastVolume;
    if (auto* bar = form.findChildAs<ui::TrackBar>("tbPlayVolume")) {
        // The bar is only moved when at least half a step off, so rounding differences leave it
        // alone.
        const auto value = static_cast<float>(std::round(volume * 100));
        if (std::abs(bar->value() - value) >= 0.5f) bar->setValue(value);
    }
    // Exactly one of the mute and unmute buttons is visible.
    const bool muted = volume <= 0;
    if (ui::Control* mute = form.findChild("btPlayLMute")) mute->visible = !muted;
    if (ui::Control* unmute = form.findChild("btPlayLUnmute")) unmute->visible = muted;
    TPlayList* entries = list(0);
    // With nothing playing on player 0, the duration label shows the whole playlist's length.
    if (auto* label = form.findChildAs<ui::TextControl>("lPlayerDur"); label && form.media.mediaIndex < 0)
        label->setText(secondsText(entries ? entries->getDuration() : 0));
}

// ---- Microphone

bool MediaPlayer::initMicroPlayback() {
    // Routes the microphone source selected in cbConfigMicroSource to the output; fails without a
    // media center or when pass-through does not start.
    media::IMediaCenter* c = center();
    if (!c) return false;
    std::string device;
    if (const auto* source = form.findChildAs<ui::ComboBox>("cbConfigMicroSource")) device = source->selectedText();
    if (!c->startPassThrough(device)) {
        mlog::info("Microphone pass-through did not start");
        return false;
    }
    return true;
}

bool MediaPlayer::initMicroRecording() {
    media::IMediaCenter* c = center();
    // Only the concrete media center can list capture devices; with any other center this step
    // succeeds whenever a center exists.
    auto* real = dynamic_cast<media::TMyMediaCenter*>(c);
    if (!real) return c != nullptr;
    const std::vector<std::string> names = real->audioOut().getCaptureDeviceNameList();
    if (auto* source = form.findChildAs<ui::ComboBox>("cbConfigMicroSource")) {
        // Filled quietly: the source's change handler starts the recording again itself.
        const std::string chosen = source->selectedText();
        ui::NotifyEvent handler = std::move(source->onChange);
        source->onChange = nullptr;
        source->clear();
        for (const std::string& name : names) source->addItem(name);
        // The earlier choice is kept when it is still listed, otherwise the first device is
        // chosen; an empty list leaves nothing selected.
        const int at = source->indexOf(chosen);
        source->setItemIndex(names.empty() ? -1 : std::max(at, 0));
        source->onChange = std::move(handler);
    }
    return !names.empty();
}

void MediaPlayer::btMicroClick(ui::Control*) {
    // Toggles the microphone. Switching on needs capture devices and a started pass-through;
    // playback is not tried when the device step fails, and playMicro then stays false.
    media::IMediaCenter* c = center();
    if (form.playMicro) {
        if (c) c->stopPassThrough();
        form.playMicro = false;
        mlog::info("Microphone off");
        return;
    }
    form.playMicro = initMicroRecording() && initMicroPlayback();
    mlog::info(form.playMicro ? "Microphone on" : "Microphone could not be switched on");
}

// ---- Beat page

void MediaPlayer::beatTap() {
    // Records one tap in milliseconds; a gap over 3 s starts a new count, and only the last 9 taps
    // are kept, giving up to 8 intervals.
    const std::int64_t now = core::Clock::tickMs();
    // A long gap starts a new count.
    if (!beatTaps.empty() && now - beatTaps.back() > 3000) beatTaps.clear();
    beatTaps.push_back(now);
    if (beatTaps.size() > 9) beatTaps.erase(beatTaps.begin(), beatTaps.end() - 9);
    if (auto* label = form.findChildAs<ui::TextControl>("lBeatValue")) {
        const double bpm = tappedBpm();
        label->setText(bpm > 0 ? std::to_string(static_cast<int>(std::lround(bpm))) : "-");
    }
}

double MediaPlayer::tappedBpm() const {
    // Beats per minute from the mean interval between the first and last kept tap: 5 taps spanning
    // 2000 ms give 500 ms and 120 BPM. Fewer than 2 taps give 0.
    if (beatTaps.size() < 2) return 0;
    const double span = static_cast<double>(beatTaps.back() - beatTaps.front());
    const double mean = span / static_cast<double>(beatTaps.size() - 1);
    return mean > 0 ? 60000.0 / mean : 0;
}

void MediaPlayer::btBeatSaveClick(bool half) {
    // Stores the tapped tempo, or half of it, as the beat of player 0's current file, on every
    // entry of that file, and writes the beat list; no tempo, no current entry or a pause entry
    // does nothing. A write failure is only logged, and the taps are cleared either way.
    const double bpm = tappedBpm();
    TPlayList* entries = list(0);
    const std::int32_t index = form.media.mediaIndex;
    if (bpm <= 0 || !entries || index < 0 || index >= entries->count() || (*entries)[index]->isPause()) return;
    const std::string file = (*entries)[index]->filename;
    // Example: 131 tapped BPM halved gives 65.5, which rounds to 66.
    const auto value = static_cast<std::int32_t>(std::lround(half ? bpm / 2 : bpm));
    TPlayListUtils::setBeat(file, value);
    for (TPlayEntry* e : *entries)
        if (e->filename == file) e->bpm = value;
    mlog::info("Beat of " + file + ": " + std::to_string(value));
    try {
        TPlayListUtils::writeBeatEntries(form.appPathRef + "Pedalzon.beats",
                                         {form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2});
    } catch (const std::exception& e) {
        mlog::exception("write beats", e);
    }
    beatTaps.clear();
}

void MediaPlayer::btBeatResetClick() {
    beatTaps.clear();
    if (auto* label = form.findChildAs<ui::TextControl>("lBeatValue")) label->setText("-");
}

// ---- Hooks and controls

void MediaPlayer::bind() {
    // Every hook captures self, so the player lives as long as any hook does; shared_from_this
    // throws if no shared_ptr owns the object.
    const std::shared_ptr<MediaPlayer> self = shared_from_this();
    Media& media = form.media;
    media.playMedia = [this, self](std::int32_t direction, std::int32_t index, double start) {
        playEntry(0, direction, index, start, true);
    };
    media.playMedia2 = [this, self](std::int32_t direction, std::int32_t index, double start) {
        playEntry(1, direction, index, start, true);
    };
    // Any nonzero player number means player 1.
    media.playlistEndReached = [this, self](std::int32_t player) { playlistEndReached(player == 0 ? 0 : 1); };
    media.startPlayer = [this, self](ui::Control* sender) { startPlayer(sender); };
    media.pausePlayer = [this, self](ui::Control* sender) { pausePlayer(sender); };
    media.resetMediaPlayer = [this, self] { resetMediaPlayer(); };
    media.playOrReplacePlaylistEntry = [this, self](ui::Control* sender) { playOrReplacePlaylistEntry(sender); };
    media.syncExercise = [this, self](bool play, bool useCourse) { syncExercise(play, useCourse); };
    media.syncMedia = [this, self] { syncMedia(); };
    media.mapPlaylistToLegs = [this, self] { mapPlaylistToLegs(); };
    media.playerTimerTimer = [this, self](ui::Control* sender) { playerTimerTimer(sender); };
    media.replayImage = [this, self](bool countIt) { replayImage(countIt); };
    media.replayVideo = [this, self](bool countIt) { replayVideo(countIt); };
    media.updateVolumeDisplay = [this, self] { updateVolumeDisplay(); };
    media.btPlayerAlarmClick = [this, self](ui::Control* sender) { btPlayerAlarmClick(sender); };
    media.btMicroClick = [this, self](ui::Control* sender) { btMicroClick(sender); };
    media.remoteVolumeMinus10 = [this, self] { remoteVolume(-0.1); };
    media.remoteVolumeMinus1 = [this, self] { remoteVolume(-0.01); };
    media.remoteVolumePlus1 = [this, self] { remoteVolume(0.01); };
    media.remoteVolumePlus10 = [this, self] { remoteVolume(0.1); };
    // The end callback names the channel: true for player 0's video channel, false for player 1's
    // image channel; the next tick then ends the entry.
    media.onPlayerEnd = [this, self](bool video) { endSeen[video ? 0 : 1] = true; };
    media.clearHighlightDiagramRect = [this, self] { form.workoutEditor.highlightDiagramRect(nullptr); };

    // Each button handler also holds self; controls not found are skipped.
    const auto click = [&](const char* name, std::function<void(ui::Control*)> fn) {
        if (ui::Control* c = form.findChild(name)) c->onClick = [fn = std::move(fn), self](ui::Control* s) { fn(s); };
    };
    click("btPlayerPlay", [this](ui::Control* s) { startPlayer(s); });
    click("btPlayerPause", [this](ui::Control* s) { pausePlayer(s); });
    click("btPlayLMute", [this](ui::Control* s) { btPlayLMuteClick(s); });
    click("btPlayLUnmute", [this](ui::Control* s) { btPlayLUnmuteClick(s); });
    click("lBeatHelp", [this](ui::Control*) { beatTap(); });
    click("btBeatSave1", [this](ui::Control*) { btBeatSaveClick(false); });
    click("btBeatSave2", [this](ui::Control*) { btBeatSaveClick(true); });
    click("btBeatReset", [this](ui::Control*) { btBeatResetClick(); });
    if (auto* volume = form.findChildAs<ui::TrackBar>("tbPlayVolume"))
        volume->onChange = [this, self](ui::Control*) { tbPlayVolumeChange(); };
    for (const char* name : {"sgPlayList", "sgPlayList2"})
        if (auto* grid = form.findChildAs<ui::Grid>(name))
            grid->onCellDblClick = [this, self](ui::Grid* sender, int, int) {
                form.modalResultGiven = -1;
                playOrReplacePlaylistEntry(sender);
            };
    // Yes marks the playlists deactivated for this run and disables the grids and info buttons;
    // only the Yes answer has a handler here.
    form.registerAnswer({kDeactivateQuestion}, TPedalzonF::Answer::Yes, [this, self](ui::Control*, int) {
        form.workoutRun.playlistsDeactivated = true;
        for (const char* name : {"sgPlayList", "sgPlayList2", "btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo",
                                 "btPlayer_DisplayLyrics"})
            if (ui::Control* c = form.findChild(name)) c->enabled = false;
        updateVolumeDisplay();
    });
}
