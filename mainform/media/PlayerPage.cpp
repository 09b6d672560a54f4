// The player page: the riding panel over it, the bar (steps, play, position, times, sound),
// the media list and playlist grids with their folds, the info buttons, the group-session
// panel, the dynamic video switch, and the audio and beat pages.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/courses/Courses.h"
#include "mainform/media/Player.h"
#include "mainform/shell/PedalzonF.h"
#include "media/MediaCenter.h"
#include "media/MediaInfo.h"
#include "media/PlayList.h"
#include "model/Exercises.h"

namespace {

// Gap between neighbouring controls of the bar, and between the three info buttons under the
// playlist.
constexpr float kGap = 4;
// Width given to each time label (position and length); the sound group's sizing also reserves it
// twice.
constexpr float kTimeLabelWidth = 72;
// The volume slider's width is clamped between this and kMaxVolumeWidth, whatever room the bar
// has.
constexpr float kMinVolumeWidth = 100;
constexpr float kMaxVolumeWidth = 250;
// Below this form width the group grid uses its smaller fonts.
constexpr float kWideForm = 1400;

// Sets the bitmap of a named image control; a missing control is skipped.
void setImage(TPedalzonF& form, const char* image, const std::string& bitmap) {
    if (auto* i = form.findChildAs<ui::Image>(image)) i->setBitmapName(bitmap);
}

// Formats seconds as minutes:seconds, with negatives read as 0 and fractions cut off: 125.7 gives
// "2:05" and 3725 gives "62:05", since minutes never roll over into hours.
std::string minutesText(double seconds) {
    const auto total = static_cast<long long>(std::max(0.0, seconds));
    std::string s = std::to_string(total % 60);
    return std::to_string(total / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

}  // namespace

// shared_from_this needs the object to be owned by a shared_ptr already, as attach makes it. Every
// hook below captures that pointer, so the player lives as long as the hooks do.
void MediaPlayer::bindPage() {
    const std::shared_ptr<MediaPlayer> self = shared_from_this();
    Media& media = form.media;
    media.tiPlayerClick = [this, self](ui::Control* sender) { tiPlayerClick(sender); };
    media.tiAudioClick = [this, self](ui::Control* sender) { tiAudioClick(sender); };
    media.tiBeatClick = [this, self](ui::Control* sender) { tiBeatClick(sender); };
    media.myResizePlayer = [this, self] { myResizePlayer(); };
    media.layoutPlayerPanel = [this, self] { layoutPlayerPanel(); };
    media.layoutPlayerInfoButtons = [this, self] { layoutPlayerInfoButtons(); };
    media.layoutPlaylistGrid = [this, self] { layoutPlaylistGrid(); };
    media.layoutOverlayRect = [this, self] { layoutOverlayRect(); };
    media.updatePlayerControls = [this, self] { updatePlayerControls(); };
    media.foldPlayerMediaList = [this, self](ui::Control* sender, bool unfold) { foldPlayerMediaList(sender, unfold); };
    media.btPlayerOpenListFoldClick = [this, self](ui::Control* sender) { btPlayerOpenListFoldClick(sender); };
    media.btPlayPlayListFoldClick = [this, self](ui::Control* sender) { btPlayPlayListFoldClick(sender); };
    media.rbPlayImageChange = [this, self](ui::Control* sender) { rbPlayImageChange(sender); };
    media.applyDynamicVideoSpeed = [this, self](ui::Control* sender) { applyDynamicVideoSpeed(sender); };
    media.dynamicVideoSpeedWanted = [this, self] { return dynamicVideoSpeedWanted(); };
    media.placeGroupSessionPanel = [this, self] { placeGroupSessionPanel(); };

    // Looks up a control by name and sets its click handler, wrapped so that it also holds the
    // player. Names that are not found are skipped.
    const auto click = [&](const char* name, std::function<void(ui::Control*)> fn) {
        if (ui::Control* c = form.findChild(name)) c->onClick = [fn = std::move(fn), self](ui::Control* s) { fn(s); };
    };
    click("btPlayerOpenListFold", [this](ui::Control* s) { btPlayerOpenListFoldClick(s); });
    click("btPlayPlayListFold", [this](ui::Control* s) { btPlayPlayListFoldClick(s); });
    click("cbPlayDynamicVideoSpeed", [this](ui::Control* s) { applyDynamicVideoSpeed(s); });
    click("btPlayer_DisplayAudioInfo", [this](ui::Control*) { displayAudioInfo(); });
    click("btPlayer_DisplayVideoInfo", [this](ui::Control*) { displayVideoInfo(); });
    click("btPlayer_DisplayLyrics", [this](ui::Control*) { displayLyrics(); });
    // Both radio buttons go to the same handler, which reads the state of rbPlayImage itself.
    for (const char* name : {"rbPlayVideo", "rbPlayImage"})
        if (auto* radio = form.findChildAs<ui::RadioButton>(name))
            radio->onChange = [this, self](ui::Control* s) { rbPlayImageChange(s); };
}

// ---- Pages

void MediaPlayer::tiPlayerClick(ui::Control*) {
    // Owner 0 hands the playlist grids to the player page (otherwise the editor's "rEditor" is
    // used). It must be set before the layout below.
    form.playListOwner = 0;
    // Goes through the hook, which bindPage points at myResizePlayer.
    form.media.myResizePlayer();
    if (form.groupRemote.isGroupSession) placeGroupSessionPanel();
    updatePlayerControls();
    updateVolumeDisplay();
    updatePositionDisplay();
    media::IMediaCenter* c = center();
    // When both players are shown, the "Video" player (playlist 1) wins.
    if (c && (form.media.displayVideo || form.media.displayVideo2)) {
        if (form.media.displayVideo)
            c->setMediaControlMediaVideo();
        else
            c->setMediaControlMediaImage();
        c->showMediaControl();
        form.media.resizeMediaCenter();
    }
}

void MediaPlayer::tiAudioClick(ui::Control*) {
    // Without a media centre the audio page does nothing.
    if (!center()) return;
    // The settings page's refresh fills the output list (the default marked) quietly.
    if (ui::Control* refresh = form.findChild("btConfigAudioDeviceRefresh"); refresh && refresh->onClick)
        refresh->onClick(refresh);
    // Runs after the refresh, so the output list is filled first.
    initMicroRecording();
}

void MediaPlayer::tiBeatClick(ui::Control*) {
    // The page and its help label are both required; without them even the file label stays
    // unchanged.
    auto* page = form.findChildAs<ui::TabItem>("tiBeat");
    ui::Control* help = form.findChild("lBeatHelp");
    if (!page || !help) return;
    TPlayList* entries = list(0);
    const std::int32_t index = form.media.mediaIndex;
    std::string song;
    // A song name is shown only for a valid playlist 1 index that is not a pause entry; otherwise
    // "-" is shown and the save buttons are disabled.
    if (entries && index >= 0 && index < entries->count() && !(*entries)[index]->isPause())
        song = TFileUtils::removePath(TFileUtils::adjustFilenameToOS((*entries)[index]->filename));
    if (auto* file = form.findChildAs<ui::TextControl>("lBeatCurrentFile"))
        file->setText(song.empty() ? std::string("-") : song);
    const ui::RectF area = page->localRect();
    const float w = area.width(), h = area.height();
    if (ui::Control* back = form.findChild("rBeat")) back->setBounds(0, 0, w, h);
    const float buttonW = 160, buttonH = 40;
    if (ui::Control* file = form.findChild("lBeatCurrentFile")) file->setBounds(10, 10, w - 20, 30);
    // The help text is at least 100 high: with h = 400 it gets 400 - 50 - 40 - 80 = 230.
    help->setBounds(10, 50, w - 20, std::max(100.0f, h - 50 - buttonH - 80));
    if (ui::Control* value = form.findChild("lBeatValue"))
        value->setBounds(10, help->y + help->height + 10, w - 20 - 3 * (buttonW + 10), buttonH + 20);
    float x = w - 10 - buttonW;
    // Buttons go from right to left: Reset at w - 170, then Save2, then Save1, each 170 further
    // left.
    for (const char* name : {"btBeatReset", "btBeatSave2", "btBeatSave1"}) {
        if (ui::Control* b = form.findChild(name)) b->setBounds(x, help->y + help->height + 20, buttonW, buttonH);
        x -= buttonW + 10;
    }
    const bool songPlays = !song.empty();
    for (const char* name : {"btBeatSave1", "btBeatSave2"})
        if (ui::Control* b = form.findChild(name)) b->enabled = songPlays;
}

// ---- Layout

void MediaPlayer::myResizePlayer() {
    ui::TabControl* tabs = form.TabControl;
    auto* tab = form.findChildAs<ui::TabItem>("tiPlayer");
    ui::Control* page = form.findChild("rPlayer");
    // Layout happens only while the player tab is the visible active tab. Otherwise
    // needResizePlayer marks it as due, and the flag is cleared only after a full layout.
    if (!tabs || !tab || !page || !tabs->visible || tabs->activeTab() != tab) {
        form.needResizePlayer = true;
        return;
    }
    ui::Control* riding = form.pExercise;
    // The riding panel is pulled into this tab unless full screen is on or it already sits here.
    if (riding && !form.inFullscreenMode && form.pExerciseParent != "PLAYER") form.moveExerciseIntoTab("player");
    // The page starts under the riding panel only when that panel really sits visible in this tab;
    // otherwise the page fills the tab from the top.
    const bool above = riding && form.pExerciseParent == "PLAYER" && riding->parent() == tab && riding->visible;
    if (above) riding->setPosition(0, 0);
    const float top = above ? riding->y + riding->height : 0;
    const ui::RectF area = tab->localRect();
    page->setBounds(0, top, area.width(), std::max(0.0f, area.height() - top));
    // The order matters: the bar comes first, then the grids and the column shift, then the video
    // panel (it needs the bar's bottom), and last the playlist grid (it needs the shifted
    // buttons).
    layoutPlayerPanel();
    form.arrangePlayListGrids();
    form.arrangePlayFileGrids();
    alignPlaylistColumn();
    resizeVideoPanel();
    layoutPlaylistGrid();
    form.needResizePlayer = false;
}

void MediaPlayer::alignPlaylistColumn() {
    // The playlists' column keeps to the page's right edge, so the video beside it never runs
    // under its buttons however wide the page is.
    ui::Control* page = form.findChild("rPlayer");
    ui::Control* list2 = form.findChild("sgPlayList2");
    if (!page || !list2 || list2->parent() != page) return;
    // The column's right edge is matched to the page's: with page width 1200 and sgPlayList2 at x
    // 900, width 250, all the listed controls move 50 to the right. Shifts under half a unit are
    // ignored.
    const float dx = page->width - (list2->x + list2->width);
    if (std::abs(dx) < 0.5f) return;
    for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                             "btPlaylistShuffle", "cbPlayEdit", "cbSync", "rbPlayVideo", "rbPlayImage",
                             "cbPlayDynamicVideoSpeed", "sgPlayList", "sgPlayList2", "btPlayer_DisplayAudioInfo",
                             "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"}) {
        ui::Control* c = form.findChild(name);
        // Only controls that sit on the page move; reparented ones stay where they are.
        if (c && c->parent() == page) c->setPosition(c->x + dx, c->y);
    }
}

void MediaPlayer::resizeVideoPanel() {
    // The form sizes the panel first; the code below only pushes its top below the bar.
    form.myResizeVideoPanel(form.groupRemote.isGroupSession);
    // The video starts under the bar.
    ui::Control* page = form.findChild("rPlayer");
    ui::Control* video = form.findChild("pVideo");
    if (!page || !video || form.media.videoOnSecondScreen || video->parent() != page) return;
    const ui::Control* play = form.findChild("btPlayerPlay");
    // The bar ends 3 below the play button. Without that button the limit is 0, so the video never
    // moves.
    const float barBottom = play ? play->y + play->height + 3 : 0;
    if (video->y >= barBottom) return;
    // The bottom edge is kept and only the top moves: y 20 with height 500 and a bar bottom of 43
    // becomes y 43 with height 477.
    video->setBounds(video->x, barBottom, video->width, std::max(0.0f, video->y + video->height - barBottom));
    // The picture control and the media view take the panel's new size before the centre is
    // resized.
    if (ui::Control* image = form.findChild("ImageControl")) image->setSize(video->width, video->height);
    if (ui::Control* view = form.findChild("mediaView")) view->setSize(video->width, video->height);
    form.media.resizeMediaCenter();
}

void MediaPlayer::layoutPlayerPanel() {
    ui::Control* page = form.findChild("rPlayer");
    ui::Control* play = form.findChild("btPlayerPlay");
    if (!page || !play) return;
    // Every bar button is square, with the play button's height as its side.
    const float side = play->height;
    float x = 5;
    // Buttons are placed left to right; missing ones take no room, so x is where the free space
    // starts.
    for (const char* name : {"btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay", "btPlayerStepForward",
                             "btPlayOpenList"}) {
        ui::Control* c = form.findChild(name);
        if (!c) continue;
        c->setBounds(x, 0, side, side);
        // Pause shares play's slot; updatePlayerControls shows only one of the two.
        if (std::string(name) == "btPlayerPlay")
            if (ui::Control* pause = form.findChild("btPlayerPause")) pause->setBounds(x, 0, side, side);
        x += side + kGap;
    }
    // The right side of the bar fills from the right edge inward, and right shrinks with each
    // control placed.
    float right = page->width - 5;
    if (ui::Control* fold = form.findChild("btPlayPlayListFold")) {
        fold->setBounds(right - side, 0, side, side);
        right = fold->x - kGap;
    }
    ui::Control* sound = form.findChild("rSound");
    // The sound group is placed in the bar only when rSoundParent is 0 and it is a child of the
    // page. Example: right 1000, x 150, side 40 gives room 1000 - 150 - 144 - 120 = 586, a volume
    // of clamp(542, 100, 250) = 250, and a width of 40 + 4 + 250 + 4 = 298.
    if (sound && form.media.rSoundParent == 0 && sound->parent() == page) {
        const float room = right - x - 2 * kTimeLabelWidth - 120;
        const float volume = std::clamp(room - side - kGap, kMinVolumeWidth, kMaxVolumeWidth);
        const float width = side + kGap + volume + kGap;
        sound->setBounds(right - width, 0, width, side);
        right = sound->x - kGap;
    }
    // The mute buttons and the slider are laid out inside the group wherever the group sits.
    if (sound) {
        for (const char* name : {"btPlayLMute", "btPlayLUnmute"})
            if (ui::Control* c = form.findChild(name)) c->setBounds(0, 0, side, side);
        if (ui::Control* bar = form.findChild("tbPlayVolume"))
            bar->setBounds(side + kGap, (sound->height - bar->height) / 2, std::max(0.0f, sound->width - side - 2 * kGap),
                           bar->height);
    }
    // Edit mode: the entry's start and length stand right of the times.
    const ui::Control* start = form.findChild("teStartPos");
    // Edit mode is read from whether the start field is visible.
    const bool editing = start && start->visible;
    if (editing) {
        // The duration field goes rightmost, and the start field to its left.
        for (const char* name : {"teDuration", "teStartPos"}) {
            ui::Control* c = form.findChild(name);
            c->setBounds(right - c->width, (side - c->height) / 2, c->width, c->height);
            right = c->x - kGap;
        }
    }
    // The duration label goes right of the position label; both are centred vertically in the bar.
    for (const char* name : {"lPlayerDur", "lPlayerPos"}) {
        ui::Control* c = form.findChild(name);
        if (!c) continue;
        c->setBounds(right - kTimeLabelWidth, (side - c->height) / 2, kTimeLabelWidth, c->height);
        right = c->x - kGap;
    }
    if (ui::Control* position = form.findChild("tbPlayPosition")) {
        // The position slider gets whatever is left between the left buttons and the right-hand
        // controls, and it is hidden when that is under 40.
        const float width = std::max(0.0f, right - x);
        position->setBounds(x, (side - position->height) / 2, width, position->height);
        position->visible = width >= 40;
    }
}

void MediaPlayer::layoutPlayerInfoButtons() {
    // The buttons sit on the editor's page while it owns the playlists, and on the player page
    // otherwise.
    const ui::Control* page = form.findChild(form.playListOwner != 0 ? "rEditor" : "rPlayer");
    const ui::Control* list1 = form.findChild("sgPlayList");
    if (!page || !list1) return;
    const char* names[] = {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"};
    // Three equal widths share the grid's width less two gaps: a width of 300 gives 97.33 each.
    const float each = (list1->width - 2 * kGap) / 3;
    float x = list1->x;
    for (const char* name : names) {
        ui::Control* b = form.findChild(name);
        if (!b) continue;
        b->setParent(form.findChild(form.playListOwner != 0 ? "rEditor" : "rPlayer"));
        // The buttons line up 3 above the bottom of the owning page.
        b->setBounds(x, page->height - b->height - 3, each, b->height);
        // They are visible only on the player page with the playlist side unfolded.
        b->visible = form.media.displayRight && form.playListOwner == 0;
        x += each + kGap;
    }
}

void MediaPlayer::layoutPlaylistGrid() {
    ui::Control* list1 = form.findChild("sgPlayList");
    if (!list1 || !list1->parent()) return;
    // The grid starts under the playlist buttons, the sync box, the view choice and the
    // dynamic-video switch of its column that are shown.
    float below = list1->y;
    for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                             "btPlaylistShuffle", "cbPlayEdit", "cbSync", "rbPlayVideo", "rbPlayImage",
                             "cbPlayDynamicVideoSpeed"}) {
        const ui::Control* c = form.findChild(name);
        // Only visible controls are counted, and only those on the grid's parent that overlap the
        // grid horizontally.
        if (!c || !c->visible || c->parent() != list1->parent() || c->x + c->width <= list1->x ||
            c->x >= list1->x + list1->width)
            continue;
        // Among controls starting above the grid's bottom, the lowest bottom plus 3 becomes the
        // new top.
        if (c->y <= list1->y + list1->height && c->y + c->height + 3 > below) below = c->y + c->height + 3;
    }
    // When nothing overlaps, the grid stays as it is; otherwise its bottom is kept. Example: grid
    // y 40, height 400, with cbSync ending at 70 becomes y 73, height 367.
    if (below <= list1->y) return;
    const float bottom = list1->y + list1->height;
    list1->setBounds(list1->x, below, list1->width, std::max(0.0f, bottom - below));
}

void MediaPlayer::layoutOverlayRect() {
    ui::Control* logo = form.findChild("rRaceLogo");
    const ui::Control* reconnect = form.findChild("pReconnectSome");
    const ui::Control* area = form.findChild("rExercise");
    if (!logo || !reconnect) return;
    const ui::Control* clock = form.findChild("rGroupSessionTime");
    // The logo spans the reconnect panel less the group clock's width. Its height is that of
    // "rExercise", or its own height without that control.
    const float width = reconnect->width - (clock ? clock->width : 0);
    logo->setBounds(reconnect->x, 0, std::max(0.0f, width), area ? area->height : logo->height);
}

void MediaPlayer::updatePlayerControls() {
    Media& media = form.media;
    // Simple mode means the wizard's "all functionalities" box exists and is unchecked; without
    // the box the mode is full.
    const bool simple = [&] {
        const auto* all = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities");
        return all && !all->isChecked();
    }();
    // Group participants (in a session but not its host) get no transport buttons.
    const bool participant = form.groupRemote.isGroupSession && !form.groupRemote.isGroupSessionHost;
    // Playlist counts that are not known count as empty.
    const bool anyEntries = media.playListCount().value_or(0) > 0 || media.playList2Count().value_or(0) > 0;
    // Play and pause swap by whether the player timer runs.
    const bool playingNow = form.playerTimerEnabled;
    const auto show = [&](const char* name, bool on) {
        if (ui::Control* c = form.findChild(name)) c->visible = on;
    };
    // Full screen hides the player's buttons until it ends.
    const bool buttons = !participant && !form.inFullscreenMode;
    show("btPlayerPlay", buttons && !playingNow);
    show("btPlayerPause", buttons && playingNow);
    show("btPlayerStepBackward", buttons && anyEntries);
    show("btPlayerStepForward", buttons && anyEntries);
    show("tbPlayPosition", !simple && anyEntries);
    show("lPlayerPos", anyEntries);
    show("lPlayerDur", true);
    // A volume of 0 or below counts as muted and shows the unmute button.
    const bool muted = media.lastVolume <= 0;
    show("btPlayLMute", !form.inFullscreenMode && !muted);
    show("btPlayLUnmute", !form.inFullscreenMode && muted);
    // The playlist side stands beside the video only while it is unfolded.
    if (form.playListOwner == 0)
        for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                                 "btPlaylistShuffle", "cbPlayEdit", "cbSync"})
            show(name, media.displayRight);
    // Playlist 2's grid and the view choice show only when playlist 2 has entries.
    const bool second = media.playList2Count().value_or(0) > 0;
    show("sgPlayList2", media.displayRight && second);
    show("sgPlayList", media.displayRight);
    show("rbPlayImage", media.displayRight && second);
    show("rbPlayVideo", media.displayRight && second);
    // Relaid because the visibilities above, and the edit fields, change what the bar holds.
    layoutPlayerPanel();
}

void MediaPlayer::foldPlayerMediaList(ui::Control*, bool unfold) {
    Media& media = form.media;
    // displayLeft keeps the fold state that btPlayerOpenListFoldClick toggles.
    media.displayLeft = unfold;
    setImage(form, "iPlayerOpenListFold", unfold ? "SongListFoldA" : "SongListUnfoldA");
    if (ui::Control* files = form.findChild("sgPlayFiles"))
        files->visible = unfold && !(form.groupRemote.isGroupSession && form.playListOwner == 0);
    // Folding hides the info text; unfolding does not bring it back.
    if (ui::Control* info = form.findChild("mMediaInfo"); info && !unfold) info->visible = false;
    if (form.playListOwner == 0) resizeVideoPanel();
}

void MediaPlayer::btPlayerOpenListFoldClick(ui::Control* sender) { foldPlayerMediaList(sender, !form.media.displayLeft); }

void MediaPlayer::btPlayPlayListFoldClick(ui::Control*) {
    Media& media = form.media;
    media.displayRight = !media.displayRight;
    setImage(form, "iPlayPlayListFold", media.displayRight ? "PlayListFoldA" : "PlayListUnfoldA");
    for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                             "btPlaylistShuffle", "cbPlayEdit", "cbSync"})
        if (ui::Control* c = form.findChild(name)) c->visible = media.displayRight;
    // The dynamic switch shows only when the right side is open and dynamicVideoSpeedWanted holds.
    if (ui::Control* dynamic = form.findChild("cbPlayDynamicVideoSpeed"))
        dynamic->visible = media.displayRight && dynamicVideoSpeedWanted();
    updatePlayerControls();
    // The grids and the video are rearranged only when the player page owns the playlists.
    if (form.playListOwner == 0) {
        form.arrangePlayFileGrids();
        layoutPlayerInfoButtons();
        layoutPlaylistGrid();
        resizeVideoPanel();
    }
}

void MediaPlayer::rbPlayImageChange(ui::Control*) {
    const auto* image = form.findChildAs<ui::RadioButton>("rbPlayImage");
    const bool second = image && image->isChecked();
    // The player shows one playlist at a time when both have entries; the editor both.
    if (form.playListOwner == 0 && form.media.displayRight) {
        const bool both = form.media.playList2Count().value_or(0) > 0;
        if (ui::Control* list1 = form.findChild("sgPlayList")) list1->visible = !both || !second;
        if (ui::Control* list2 = form.findChild("sgPlayList2")) {
            list2->visible = both && second;
            // The second grid takes the first's place, stretched over both heights plus 4: 200 +
            // 150 + 4 = 354.
            if (ui::Control* list1 = form.findChild("sgPlayList"); list1 && list2->visible)
                list2->setBounds(list1->x, list1->y, list1->width, list1->height + list2->height + 4);
        }
    }
    // The step buttons follow the chosen playlist; an index of -1 (nothing playing) is passed as
    // 0.
    const std::int32_t index = second ? form.media.mediaIndex2 : form.media.mediaIndex;
    if (second)
        form.workoutRun.updatePlayer2StepButtons(std::max(index, 0), true);
    else
        form.workoutRun.updatePlayerStepButtons(std::max(index, 0), true);
}

void MediaPlayer::applyDynamicVideoSpeed(ui::Control* sender) {
    Media& media = form.media;
    auto* button = form.findChildAs<ui::PackButton>("cbPlayDynamicVideoSpeed");
    // Only a click on the switch itself toggles it and saves the settings. Other callers, such as
    // a null sender, only sync the button and the centre with the stored flag.
    if (sender && sender == button) {
        button->isDown = !button->isDown;
        media.useDynamicVideoSpeed = button->isDown;
        mlog::info(std::string("DynamicVideo: ") + (media.useDynamicVideoSpeed ? "true" : "false"));
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.saveOpenSettings(nullptr);
    }
    if (button) {
        button->isDown = media.useDynamicVideoSpeed;
        button->repaint();
    }
    if (media::IMediaCenter* c = center()) {
        // The course video follows speed changes only while the switch is on and the workout uses
        // GPX data (useOfGPXData above 0).
        const bool follow = media.useDynamicVideoSpeed && form.workoutRun.useOfGPXData > 0;
        c->activateImageForSpeedChanges(follow);
        // Switching it off also resets the course video's speed.
        if (!media.useDynamicVideoSpeed) c->resetSpeedForImage();
    }
}

bool MediaPlayer::dynamicVideoSpeedWanted() const {
    // Wanted only for an exercise with GPX parts, a non-empty playlist 2 and an unfolded right
    // side.
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    return exercise && exercise->containsGPXParts() && form.media.playList2Count().value_or(0) > 0 &&
           form.media.displayRight;
}

void MediaPlayer::placeGroupSessionPanel() {
    ui::Control* page = form.findChild("rPlayer");
    auto* grid = form.findChildAs<ui::Grid>("sgGroupSession");
    ui::Control* display = form.findChild("cbGroupSessionDisplay");
    ui::Control* clock = form.findChild("rGroupSessionTime");
    const ui::Control* files = form.findChild("sgPlayFiles");
    // All five controls are needed; missing any one leaves the layout unchanged.
    if (!page || !grid || !display || !clock || !files) return;
    for (ui::Control* c : {static_cast<ui::Control*>(grid), display, clock}) {
        c->setParent(page);
        c->visible = true;
    }
    // The panel takes over the file grid's area. The clock sits at the right of the top row with
    // the display box to its left, and the grid fills the rest down to 8 above the page's bottom.
    const float top = files->y;
    const float width = files->width;
    clock->setBounds(width - clock->width, top, clock->width, display->height);
    display->setBounds(0, top, width - clock->width, display->height);
    grid->setBounds(0, top + display->height + 5, width, std::max(0.0f, page->height - top - display->height - 8));
    if (ui::Control* list = form.findChild("sgPlayFiles")) list->visible = false;
    setGroupSessionGridFontSizes();
    resizeVideoPanel();
}

void MediaPlayer::setGroupSessionGridFontSizes() {
    // A form 1200 wide gets fonts 14 and 11, and one 1600 wide gets 16 and 12.
    const bool narrow = form.width < kWideForm;
    groupGridFontSize = narrow ? 14 : 16;
    groupGridHeaderFontSize = narrow ? 11 : 12;
    auto* grid = form.findChildAs<ui::Grid>("sgGroupSession");
    if (!grid) return;
    // A weak pointer keeps the grid's callback from holding the player alive; once the player is
    // gone, cells keep their own layout.
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    grid->onGetCellLayout = [weak](ui::Grid* g, int, int row, ui::CellLayout& layout, unsigned) {
        if (auto self = weak.lock())
            layout.font.size = row < g->fixedRows ? self->groupGridHeaderFontSize : self->groupGridFontSize;
    };
    // Rows are twice the font size: 28 or 32.
    grid->defaultRowHeight = groupGridFontSize * 2;
    grid->repaint();
}

// ---- Info buttons

void MediaPlayer::displayAudioInfo() {
    TPlayList* entries = list(0);
    const std::int32_t index = form.media.mediaIndex;
    // Only a valid, non-pause entry of playlist 1 is described.
    if (!entries || index < 0 || index >= entries->count() || (*entries)[index]->isPause()) return;
    const std::string file = TFileUtils::adjustFilenameToOS((*entries)[index]->filename);
    const media::MediaFacts facts = media::readMediaFacts(file);
    // The title, or the file name without one, comes first. Artist, length and bpm each follow on
    // their own line when known; a negative length counts as unknown.
    std::string text = facts.title.empty() ? TFileUtils::removePath(file) : facts.title;
    if (!facts.artist.empty()) text += "\n" + facts.artist;
    if (facts.seconds >= 0) text += "\n" + minutesText(facts.seconds);
    if (facts.bpm > 0) text += "\n" + std::to_string(facts.bpm) + " bpm";
    // Clearing the lyrics flag makes the next lyrics click show lyrics instead of hiding the text.
    form.media.isDisplayedLyrics = false;
    form.showMediaInfo(text, 10);
}

void MediaPlayer::displayVideoInfo() {
    media::IMediaCenter* c = center();
    std::string file;
    double duration = 0;
    // The training video wins over the course video. Without a file nothing is shown.
    if (c && form.media.displayVideo) {
        file = c->getVideoFile();
        duration = c->getVideoDuration();
    } else if (c && form.media.displayVideo2) {
        file = c->getImageFile();
        duration = c->getImageDuration();
    }
    if (file.empty()) return;
    std::string text = TFileUtils::removePath(file) + "\n" + minutesText(duration);
    if (form.media.displayVideo2) {
        if (const std::shared_ptr<Courses>& courses = form.rideDisplay.courses; courses && courses->courseVideo)
            text += "\n" + std::to_string(static_cast<int>(courses->courseVideo->getImageSpeed() * 100)) + " %";
    }
    form.media.isDisplayedLyrics = false;
    form.showMediaInfo(text, 10);
}

void MediaPlayer::displayLyrics() {
    Media& media = form.media;
    // A second click on the lyrics button hides the shown lyrics.
    if (media.isDisplayedLyrics) {
        media.isDisplayedLyrics = false;
        if (ui::Control* memo = form.findChild("mMediaInfo")) memo->visible = false;
        return;
    }
    TPlayList* entries = list(0);
    const std::int32_t index = media.mediaIndex;
    if (!entries || index < 0 || index >= entries->count() || (*entries)[index]->isPause()) return;
    const std::string file = TFileUtils::adjustFilenameToOS((*entries)[index]->filename);
    const std::filesystem::path path(file);
    const std::string language = form.workoutLibrary.chosenLanguage();
    std::string found;
    // The chosen language is tried first, then EN; an empty language is skipped. For "/m/a.mp3"
    // with DE the files tried are "/m/a.DE.txt" and then "/m/a.EN.txt".
    for (const std::string& lang : {language, std::string("EN")}) {
        const std::filesystem::path lyrics = path.parent_path() / (path.stem().string() + "." + lang + ".txt");
        if (!lang.empty() && std::filesystem::is_regular_file(lyrics)) {
            found = lyrics.string();
            break;
        }
    }
    // Without a lyrics file, the file name and "-" are shown and the flag stays false, so the next
    // click searches again.
    if (found.empty()) {
        form.showMediaInfo(TFileUtils::removePath(file) + "\n-", 10);
        return;
    }
    // The whole file is read as raw bytes and shown without any conversion.
    std::ifstream in(found, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    media.isDisplayedLyrics = true;
    form.showMediaInfo(text.str(), 10);
}
