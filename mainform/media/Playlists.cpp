// The window's playlists: media list, known media, adding files, playlist files, automatic
// music and the editor's own playlist buttons.

#include "mainform/media/Playlists.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <unordered_set>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/Modes.h"
#include "mainform/editor/Playlists.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/RideStorage.h"
#include "mainform/media/Player.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "media/MediaInfo.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace {

// Font colour for rows in the play-file grid whose full path matches an entry in either playlist;
// the cell-layout callback in bind applies it.
constexpr ui::Color kUsedFileColor = ui::makeColor(255, 0x7C, 0xC5, 0xFF);
// addFileToPlaylist reads a "file" that starts with this prefix as a pause, with its length in
// seconds after it. For example, "Pause.p|90" becomes a 90-second pause entry, capped at
// kMaxPauseSeconds.
constexpr const char* kPausePrefix = "Pause.p|";
// Question id for the auto-music question; its Yes answer is registered in bind and runs the
// auto-fill.
constexpr int kAutoMusicQuestion = 44;
// Question id used when a user's own video is double-clicked without Ctrl held.
constexpr int kAddVideoQuestion = 3;
// Question id used instead of kAddVideoQuestion when Ctrl is held during the double-click.
constexpr int kAddVideoAfterQuestion = 4;
constexpr int kClimbQuestion = 56;

// Sort key for the play-file list: only the file name, lowercased, so files sort by name
// regardless of folder or case. The cast to unsigned char keeps tolower defined for bytes above
// 127.
std::string lowerName(const std::string& path) {
    std::string s = TFileUtils::removePath(path);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns false when the control is missing or is not a CheckBox, so a missing option reads as
// unchecked.
bool isChecked(const TPedalzonF& form, const char* name) {
    const auto* box = dynamic_cast<const ui::CheckBox*>(form.findChild(name));
    return box && box->isChecked();
}

// Saving reads and writes the editor's pair through this.
class PlaylistFilesOf : public WorkoutSave::PlaylistFiles {
public:
    PlaylistFilesOf(TPedalzonF& form, EditorPlaylistGrids& grids) : form_(form), grids_(grids) {}
    // Saving numbers the playlists from 1: playlist 1 maps to grid 0, and any other number,
    // including 0, maps to grid 1.
    std::vector<std::string> fileNames(int playlist) const override {
        std::vector<std::string> names;
        for (const TPlayEntry* e : grids_.playlist(playlist == 1 ? 0 : 1)) names.push_back(e->filename);
        return names;
    }
    // Returns a reference into the playlist so the caller can read or set the flag in place.
    bool& containsVideo(int playlist) override { return grids_.playlist(playlist == 1 ? 0 : 1).containsVideo; }
    bool& containsAudio(int playlist) override { return grids_.playlist(playlist == 1 ? 0 : 1).containsAudio; }
    // Writes both playlists to one file: the first list saves and is handed the second list as an
    // extra argument.
    void saveAs(const std::string& file) override {
        grids_.playList1.saveAs(file, form_.appPath, form_.appPathRef, form_.externalDevice1, form_.externalDevice2,
                                &grids_.playList2);
    }

private:
    TPedalzonF& form_;
    EditorPlaylistGrids& grids_;
};

}  // namespace

// Keeps references only, so the form and the grids must outlive this object.
MediaPlaylists::MediaPlaylists(TPedalzonF& f, EditorPlaylistGrids& g) : form(f), grids(g) {}

MediaPlaylists::~MediaPlaylists() = default;

// Created through make_shared because bind calls shared_from_this. The grids hold the owning
// pointer, and bind runs after creation so every callback it installs can capture a live shared
// pointer.
void MediaPlaylists::attach(TPedalzonF& form, EditorPlaylistGrids& grids) {
    auto part = std::make_shared<MediaPlaylists>(form, grids);
    grids.mediaPlaylists = part;
    part->bind();
    MediaPlayer::attach(form);
}

// The four search folders, in the same order the TFileUtils and TPlayList calls below take them.
TPlayListUtils::Folders MediaPlaylists::folders() const {
    return {form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2};
}

// Each installed callback captures self, so this object stays alive for as long as any of those
// callbacks is held by the form, the grids or the controls.
void MediaPlaylists::bind() {
    const std::shared_ptr<MediaPlaylists> self = shared_from_this();
    Media& media = form.media;
    media.readKnownMediaFiles = [this, self] { readKnownMediaFiles(); };
    media.writeKnownMediaFiles = [this, self] { writeKnownMediaFiles(); };
    media.readBeatEntries = [this, self](const std::string& path) {
        mlog::info("readBeatEntries " + std::to_string(TPlayListUtils::readBeatEntries(path, folders())));
    };
    media.readPlayFiles = [this, self](ui::Control* sender) { readPlayFiles(sender); };
    media.sgPlayFilesApplyStyleLookup = [this, self](ui::Control*) { showPlayFiles(); };
    media.markPlayFilesInPlaylists = [this, self] { markPlayFilesInPlaylists(); };
    // Any grid number other than 0 selects the second grid.
    media.fillPlaylistGrid = [this, self](int grid) { grids.fillPlaylistGrid(grid == 0 ? 0 : 1); };
    media.setPlaylistGridRow = [this, self](int row, TPlayEntry* entry, int grid) {
        if (entry) grids.setPlaylistGridRow(row, *entry, grid == 0 ? 0 : 1);
    };
    media.initPlaylistGrid = [this, self](int playlist, bool keep) { initPlaylistGrid(playlist, keep); };
    media.clearPlaylist = [this, self](int playlist) { clearPlaylist(playlist); };
    media.openPlaylistFile = [this, self](const std::string& file) { openPlaylistFile(file); };
    // Selects the grid row two past mediaIndex, so mediaIndex 0 selects row 2. Rows outside 1 to
    // rowCount-1 are ignored.
    media.selectNextPlaylistRows = [this, self] {
        auto* grid = form.findChildAs<ui::Grid>("sgPlayList");
        const int row = form.media.mediaIndex + 2;
        if (grid && row >= 1 && row < grid->rowCount()) grid->selectRow(row);
    };
    // The argument is ignored; both grids are always refilled.
    media.sizePlaylistGrids = [this, self](int) {
        grids.fillPlaylistGrid(0);
        grids.fillPlaylistGrid(1);
    };
    media.computeTimelineScale = [this, self] {
        // The default row height over the shortest leg or entry; the leg grid and both
        // playlist grids then draw their rows in proportion to time. Without playlist
        // entries the grids keep their plain rows.
        double shortest = 0;
        // No entries in either list means no time scale, and the grids fall back to plain rows.
        if (grids.playList1.empty() && grids.playList2.empty()) {
            form.workoutEditor.playlistHeightSize = 0;
            return;
        }
        // Keeps the smallest positive duration; zero and negative durations are skipped. For
        // example, legs of 300 and 120 and entries of 240 and 0 give 120; with a default row
        // height of 24, the scale is 0.2 per second.
        const auto take = [&shortest](double d) {
            if (d > 0 && (shortest <= 0 || d < shortest)) shortest = d;
        };
        if (const TExercise* ex = form.workoutEditor.exercise())
            for (const TLeg* leg : ex->getAllLegs()) take(leg->duration);
        for (int g = 0; g < 2; ++g)
            for (const TPlayEntry* e : grids.playlist(g)) take(e->duration);
        const auto* grid = form.findChildAs<ui::Grid>("sgExercise");
        // Stays 0 when nothing had a positive duration or the exercise grid is missing.
        form.workoutEditor.playlistHeightSize = shortest > 0 && grid ? grid->defaultRowHeight / shortest : 0;
    };
    media.playlistHasVideo = [this, self] { return playlistHasVideo(); };
    // Both callbacks give the same answer: whether either playlist holds a video file.
    media.playlistsHoldVideo = [this, self] { return playlistHasVideo(); };
    // Works on the first playlist only; an index out of range returns nullptr. A pause entry gets
    // its maximum reset to kMaxPauseSeconds.
    media.setPlayListEntryFilename = [this, self](int index, const std::string& filename) -> TPlayEntry* {
        if (index < 0 || index >= grids.playList1.count()) return nullptr;
        TPlayEntry* e = grids.playList1[index];
        e->filename = filename;
        if (e->isPause()) e->maxDuration = kMaxPauseSeconds;
        return e;
    };
    media.addFileToPlaylist = [this, self](ui::Control* sender, int afterSelected, const std::string& file,
                                           bool toPlaylist2, bool reportOnScreen) {
        addFileToPlaylist(sender, afterSelected, file, toPlaylist2, reportOnScreen);
    };
    // Returns -1 for a file not in the known-media list.
    grids.knownMediaDuration = [this, self](const std::string& path) { return knownDuration(path); };

    WorkoutLibrary& lib = form.workoutLibrary;
    // Resolves the file against the four folders, opens it into the first list and returns
    // whatever open returns.
    lib.openPlayList = [this, self](TPlayList& first, const std::string& file, const std::string& language) {
        const std::string path = TFileUtils::searchFilename(file, form.appPath, form.appPathRef, form.externalDevice1,
                                                            form.externalDevice2);
        return first.open(path, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2, language);
    };
    lib.btEditorAutoMusicClick = [this, self](ui::Control* sender) { btEditorAutoMusicClick(sender, true); };
    form.workoutImport.showMediaSelector = [this, self] { showMediaSelector(); };
    // A Yes answer calls the auto-fill with selector false, so answering the question cannot open
    // the media selector again.
    form.registerAnswer({kAutoMusicQuestion}, TPedalzonF::Answer::Yes, [this, self](ui::Control*, int) {
        btEditorAutoMusicClick(form.findChild("btEditorAutoMusic"), false);
    });
    // Courses get a plain pointer to this object, not a shared one.
    if (const std::shared_ptr<Courses>& courses = form.rideDisplay.courses) courses->mediaServices = this;
    media.playlistFiles = std::make_shared<PlaylistFilesOf>(form, grids);
    // Playlists can be saved from ride storage only when storage exists at bind time.
    if (form.rideHistory.storage)
        form.rideHistory.storage->savePlaylistsAs = [this, self](const std::string& file) {
            grids.playList1.saveAs(file, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2,
                                   &grids.playList2);
        };

    if (auto* files = form.findChildAs<ui::Grid>("sgPlayFiles")) {
        files->onCellDblClick = [this, self](ui::Grid*, int, int row) { sgPlayFilesDblClick(row); };
        // Row 0 is the header. Column 2 holds the full path, hidden at width 0, and is compared
        // with every entry of both playlists; the first match colours the row.
        files->onGetCellLayout = [this, self](ui::Grid* grid, int, int row, ui::CellLayout& layout, unsigned) {
            if (row < 1) return;
            const std::string file = grid->cellText(2, row);
            for (int g = 0; g < 2; ++g)
                for (const TPlayEntry* e : grids.playlist(g))
                    if (e->filename == file) {
                        layout.fontColor = kUsedFileColor;
                        return;
                    }
        };
    }
    // Skips controls that are not found. Each handler holds self, while fn itself captures only
    // this.
    const auto click = [&](const char* name, std::function<void()> fn) {
        if (ui::Control* c = form.findChild(name)) c->onClick = [fn = std::move(fn), self](ui::Control*) { fn(); };
    };
    click("btEditorPlaylist1AddPause", [this] { addPause(0); });
    click("btEditorPlaylist2AddPause", [this] { addPause(1); });
    click("btEditorPlaylist1Delete", [this] { deleteSelected(0); });
    click("btEditorPlaylist2Delete", [this] { deleteSelected(1); });
    // The general delete button acts on the first playlist, like btEditorPlaylist1Delete.
    click("btPlaylistDelete", [this] { deleteSelected(0); });
    click("btEditorPlaylist1Clear", [this] { clearList(0); });
    click("btEditorPlaylist2Clear", [this] { clearList(1); });
    click("btPlaylistShuffle", [this] { shuffle(); });
    // Passes its own control as sender, so btEditorAutoMusicClick may open the media selector.
    if (ui::Control* c = form.findChild("btEditorAutoMusic"))
        c->onClick = [this, self](ui::Control* sender) { btEditorAutoMusicClick(sender, true); };
    // Passes btEditorAutoMusic rather than itself, so this second button also takes the selector
    // path in btEditorAutoMusicClick.
    if (ui::Control* c = form.findChild("btEditorAutoMusic2"))
        c->onClick = [this, self](ui::Control*) { btEditorAutoMusicClick(form.findChild("btEditorAutoMusic"), true); };
    bindOpenList();
}

// ---- Known media and the media list

void MediaPlaylists::readKnownMediaFiles() {
    // Rebuilds the path-to-position index from scratch. If a path appears twice in the file, the
    // index keeps the later position.
    knownMedia = TPlayListUtils::readKnownMedia(form.appPathRef + "Pedalzon.pdzf", folders());
    knownIndex.clear();
    for (std::size_t i = 0; i < knownMedia.size(); ++i) knownIndex[knownMedia[i].file] = i;
    mlog::info("readKnownMediaFiles " + std::to_string(knownMedia.size()));
}

void MediaPlaylists::writeKnownMediaFiles() {
    // Without appPathRef there is no file location, so nothing is written.
    if (form.appPathRef.empty()) return;
    // A write failure is logged and not passed on to the caller.
    try {
        TPlayListUtils::writeKnownMedia(form.appPathRef + "Pedalzon.pdzf", knownMedia, folders());
    } catch (const std::exception& e) {
        mlog::exception("writeKnownMediaFiles", e);
    }
}

std::int32_t MediaPlaylists::knownDuration(const std::string& file) const {
    const auto it = knownIndex.find(file);
    return it == knownIndex.end() ? -1 : knownMedia[it->second].seconds;
}

// A beat from TPlayListUtils::beatOf overrides the probed bpm when it is positive. emplace leaves
// an existing index untouched, so a known path is replaced at its old position and positions stay
// valid.
void MediaPlaylists::updateKnown(const media::MediaFacts& facts) {
    TKnownMedia m{facts.file, facts.seconds, facts.bpm, facts.title};
    if (const std::int32_t tapped = TPlayListUtils::beatOf(facts.file); tapped > 0) m.bpm = tapped;
    const auto [it, added] = knownIndex.emplace(facts.file, knownMedia.size());
    if (added)
        knownMedia.push_back(std::move(m));
    else
        knownMedia[it->second] = std::move(m);
}

void MediaPlaylists::readPlayFiles(ui::Control*) {
    mlog::info("Start read playfiles");
    // Folders are searched in this order: the app's downloads/media folder, then each external
    // device's, then the user's own media directory. Empty settings are skipped.
    std::vector<std::string> dirs = {form.appPathRef + "downloads/media"};
    for (const std::string* device : {&form.externalDevice1, &form.externalDevice2})
        if (!device->empty()) dirs.push_back(TFileUtils::adjustDir(*device) + "downloads/media");
    const std::string own = mainform::textOf(form.findChild("eConfigMyMediaDirectory"));
    if (!own.empty()) dirs.push_back(TFileUtils::adjustFilenameToOS(own));
    readPlayFilesIn(dirs);
}

// The second folder is optional; an empty string adds nothing.
void MediaPlaylists::readPlayFilesFrom(const std::string& folder, const std::string& second, ui::Control*) {
    mlog::info("Start read playfiles from " + folder);
    std::vector<std::string> dirs = {TFileUtils::adjustFilenameToOS(folder)};
    if (!second.empty()) dirs.push_back(TFileUtils::adjustFilenameToOS(second));
    readPlayFilesIn(dirs);
}

// Missing folders are skipped, and an iteration error ends the walk of that folder only. seen
// drops a path already found through an overlapping folder, so each path is listed once.
void MediaPlaylists::readPlayFilesIn(const std::vector<std::string>& dirs) {
    std::vector<std::string> found;
    std::unordered_set<std::string> seen;
    for (const std::string& dir : dirs) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 dir, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string path = it->path().string();
            if (media::isMediaFile(path) && seen.insert(path).second) found.push_back(path);
        }
    }
    // stable_sort keeps folder order among files with the same lowercase name.
    std::stable_sort(found.begin(), found.end(),
                     [](const std::string& a, const std::string& b) { return lowerName(a) < lowerName(b); });
    playFiles = std::move(found);
    for (const std::string& file : playFiles) {
        // Known files and files already awaiting a probe are not requested again, so rereading a
        // folder does not queue duplicates.
        if (knownIndex.count(file) || probing.count(file)) continue;
        // The probe is created once, on the first unknown file. Its result callback touches
        // nothing directly: it queues work on the app and holds only a weak pointer, so a result
        // that arrives after this object is gone is dropped.
        if (!probe) {
            probe = std::make_unique<media::MediaInfo>();
            std::weak_ptr<MediaPlaylists> weak = weak_from_this();
            probe->onResult = [weak] {
                ui::App::instance().queue([weak] {
                    if (auto part = weak.lock()) part->takeProbeResults();
                });
            };
        }
        probing[file] = true;
        probe->request(file);
    }
    mlog::info("Read playfiles: " + std::to_string(playFiles.size()) + ", probing " + std::to_string(probing.size()));
    showPlayFiles();
}

// Takes every pending result, clears each file from probing and records it. The grid is redrawn
// only when something arrived.
void MediaPlaylists::takeProbeResults() {
    if (!probe) return;
    const std::vector<media::MediaFacts> results = probe->takeResults();
    if (results.empty()) return;
    for (const media::MediaFacts& facts : results) {
        probing.erase(facts.file);
        updateKnown(facts);
    }
    showPlayFiles();
}

// Row 0 is the header and row i+1 shows playFiles[i]. A file with no known duration gets an empty
// duration cell until its probe result arrives.
void MediaPlaylists::showPlayFiles() {
    auto* grid = form.findChildAs<ui::Grid>("sgPlayFiles");
    if (!grid) return;
    grid->beginUpdate();
    if (grid->colCount() < 3) grid->setColCount(3);
    grid->setCellText(0, 0, "File");
    grid->setCellText(1, 0, "Duration");
    grid->setCellText(2, 0, "Filename");
    grid->setRowCount(static_cast<int>(playFiles.size()) + 1);
    for (std::size_t i = 0; i < playFiles.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const std::int32_t seconds = knownDuration(playFiles[i]);
        grid->setCellText(0, row, TFileUtils::removePath(playFiles[i]));
        grid->setCellText(1, row, seconds >= 0 ? TStringUtils::getInMinSecs(seconds) : std::string());
        grid->setCellText(2, row, playFiles[i]);
    }
    const float duration = 56;
    // The name column takes the rest of the width but never less than 40; a grid 300 wide gives
    // 300 - 56 - 4 = 240.
    grid->setColumnWidth(0, std::max(grid->width - duration - 4, 40.0f));
    grid->setColumnWidth(1, duration);
    // The path column is hidden but still read by the cell-layout callback and the colour match.
    grid->setColumnWidth(2, 0);
    grid->endUpdate();
    grid->repaint();
}

void MediaPlaylists::markPlayFilesInPlaylists() {
    // A repaint re-runs the cell-layout callback, which recolours the files used in the playlists.
    if (ui::Control* grid = form.findChild("sgPlayFiles")) grid->repaint();
}

void MediaPlaylists::sgPlayFilesDblClick(int row) {
    // Double-clicking the header or a row past the list does nothing; row r shows playFiles[r-1].
    if (row < 1 || row > static_cast<int>(playFiles.size())) return;
    const std::string file = playFiles[static_cast<std::size_t>(row - 1)];
    ui::Control* sender = form.findChild("sgPlayFiles");
    // Pictures go to the second playlist and non-video media to the first. Videos are offered as a
    // climb training, asked about when they are the user's own, or added to the first playlist
    // when their path contains freeMedia.
    if (media::isPictureFile(file)) {
        addFileToPlaylist(sender, 0, file, true, true);
    } else if (!media::isVideoFile(file)) {
        addFileToPlaylist(sender, 0, file, false, true);
    } else if (climbVideoOffered(file)) {
        form.showQuestion(translation::get(3063, "Should I use the video for a realistic "
                                                 "Strength-Intervals-Training-With-Climb?"),
                          kClimbQuestion, kClimbQuestion, TModalContext{{}, file});
    } else if (TFileUtils::adjustFilenameToOS(file).find("freeMedia") == std::string::npos) {
        // A video of the user's own: with sound (Yes) or as course video (No).
        const int n = TPedalzonF::isControlKeyPressed() ? kAddVideoAfterQuestion : kAddVideoQuestion;
        form.showQuestion(translation::get(3007, "Add to Playlist Video/Audio or Video(m)/Image?"), n, n,
                          TModalContext{{}, file});
    } else {
        // A free-media training video goes with its sound, after the selection with Ctrl.
        addFileToPlaylist(sender, TPedalzonF::isControlKeyPressed() ? 1 : 0, file, false, true);
    }
}

// Offered only when all of these hold: the parent folder's name contains "climb" in any case, the
// matching climb course file exists, the second playlist is empty, the exercise allows K3, and no
// planned exercise time has passed.
bool MediaPlaylists::climbVideoOffered(const std::string& file) const {
    const std::filesystem::path path(TFileUtils::adjustFilenameToOS(file));
    std::string folder = path.parent_path().filename().string();
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folder.find("climb") == std::string::npos) return false;
    std::error_code ec;
    if (!std::filesystem::exists(editor::climbCourseFile(path.string()), ec)) return false;
    const TExercise* exercise = form.workoutEditor.exercise();
    return grids.playList2.empty() && exercise && exercise->isK3possible() &&
           form.workoutRun.exerciseDurationGonePlanned.load() <= 0;
}

// ---- Playlists

void MediaPlaylists::report(const std::string& text, bool onScreen) {
    // The same text goes either to an on-screen warning or only to the log.
    if (onScreen)
        form.showInfo(text, mtWarning);
    else
        mlog::info(text);
}

void MediaPlaylists::addFileToPlaylist(ui::Control*, int afterSelected, const std::string& file, bool toPlaylist2,
                                       bool reportOnScreen) {
    const int grid = toPlaylist2 ? 1 : 0;
    TPlayList& list = grids.playlist(grid);
    auto entry = std::make_unique<TPlayEntry>();
    // A number that cannot be parsed gives 0, and !(seconds > 0) also rejects NaN, so every such
    // pause is refused.
    if (file.rfind(kPausePrefix, 0) == 0) {
        double seconds = 0;
        try {
            seconds = std::stod(file.substr(std::string(kPausePrefix).size()));
        } catch (const std::exception&) {
            seconds = 0;
        }
        if (!(seconds > 0)) {
            report("Pause without duration: " + file, reportOnScreen);
            return;
        }
        entry->filename = kPauseFilename;
        entry->duration = std::min(seconds, kMaxPauseSeconds);
        entry->maxDuration = kMaxPauseSeconds;
    } else {
        // Pictures get a fixed duration. Other files use the known duration, and if that is
        // unknown the file is read here and now; the result is stored only when a duration was
        // found.
        std::int32_t seconds = media::isPictureFile(file) ? media::kPictureSeconds : knownDuration(file);
        std::int32_t bpm = 0;
        if (const auto it = knownIndex.find(file); it != knownIndex.end()) bpm = knownMedia[it->second].bpm;
        if (seconds < 0) {
            const media::MediaFacts facts = media::readMediaFacts(file);
            if (facts.seconds >= 0) updateKnown(facts);
            seconds = facts.seconds;
            bpm = facts.bpm;
        }
        // Files with zero or no duration are refused, so no zero-length entry reaches a list.
        if (seconds <= 0) {
            report("Can´t read the duration of the following file unfortunately:\n" + file, reportOnScreen);
            return;
        }
        // A repeated file in the first playlist is only reported; it is still added.
        if (!toPlaylist2)
            for (const TPlayEntry* e : list)
                if (e->filename == file) {
                    report("You've added the file " + TFileUtils::removePath(file) + " a second time to Audio-Playlist",
                           reportOnScreen);
                    break;
                }
        // A tapped beat overrides both the known and the probed bpm.
        if (const std::int32_t tapped = TPlayListUtils::beatOf(file); tapped > 0) bpm = tapped;
        entry->filename = file;
        entry->duration = seconds;
        entry->maxDuration = seconds;
        entry->bpm = bpm;
        // The flags are only ever set here. Pauses leave them alone, and pictures set neither.
        if (media::isVideoFile(file))
            list.containsVideo = true;
        else if (!media::isPictureFile(file))
            list.containsAudio = true;
    }
    // Inserts after the selection only when asked and the selection is not the last row. With 5
    // entries and row 2 selected, the new entry goes to index 3; with row 4 selected it is
    // appended, which gives the same place.
    const int selected = grids.selectedEntry(grid);
    if (afterSelected == 1 && selected >= 0 && selected < list.count() - 1)
        list.insert(selected + 1, entry.release());
    else
        list.add(entry.release());
    mlog::info("addFileToPlaylist " + std::to_string(grid + 1) + " " + file);
    afterEdit(grid);
    // When the second playlist's start adjustment is enabled, it is re-run so the new entry is
    // taken into account.
    if (const ui::Control* adjust = form.findChild("btEditorPlaylist2AdjustStart"); adjust && adjust->enabled)
        grids.btEditorPlaylist2AdjustStartClick(nullptr);
}

void MediaPlaylists::openPlaylistFile(const std::string& file) {
    const std::string path = TFileUtils::searchFilename(file, form.appPath, form.appPathRef, form.externalDevice1,
                                                        form.externalDevice2);
    // open returns the second list separately; its entries are extracted one by one into playList2
    // after that list is cleared.
    std::unique_ptr<TPlayList> second = grids.playList1.open(path, form.appPath, form.appPathRef,
                                                             form.externalDevice1, form.externalDevice2,
                                                             form.workoutLibrary.chosenLanguage());
    grids.playList2.clear();
    while (!second->empty()) grids.playList2.add(second->extract(0));
    // Both flags are recomputed from the loaded entries. Pauses and pictures count as neither
    // audio nor video.
    for (TPlayList* list : {&grids.playList1, &grids.playList2}) {
        list->containsVideo = list->containsAudio = false;
        for (const TPlayEntry* e : *list) {
            if (e->isPause() || media::isPictureFile(e->filename)) continue;
            (media::isVideoFile(e->filename) ? list->containsVideo : list->containsAudio) = true;
        }
    }
    form.media.playListFilename = path;
    mlog::info("openPlaylistFile " + path + " " + std::to_string(grids.playList1.count()) + "/" +
               std::to_string(grids.playList2.count()));
    grids.fillPlaylistGrid(0);
    grids.fillPlaylistGrid(1);
    markPlayFilesInPlaylists();
}

void MediaPlaylists::clearPlaylist(int playlist) {
    // Playlists are numbered from 1 here: 2 is the second list and any other number is the first.
    TPlayList& list = grids.playlist(playlist == 2 ? 1 : 0);
    list.clear();
    list.containsAudio = list.containsVideo = false;
    grids.fillPlaylistGrid(playlist == 2 ? 1 : 0);
    markPlayFilesInPlaylists();
}

// Refills the grid from the list when keep is true; otherwise the list is cleared first.
void MediaPlaylists::initPlaylistGrid(int playlist, bool keep) {
    if (!keep) {
        clearPlaylist(playlist);
        return;
    }
    grids.fillPlaylistGrid(playlist == 2 ? 1 : 0);
}

bool MediaPlaylists::playlistHasVideo() const {
    for (int g = 0; g < 2; ++g)
        for (const TPlayEntry* e : grids.playlist(g))
            if (media::isVideoFile(e->filename)) return true;
    return false;
}

// ---- Automatic music

bool MediaPlaylists::autoFillPlaylist(TPlayList& playlist, const TLegList& legs, int contentType, bool atBegin,
                                      const std::string& sportType, bool importedExercise, bool longWorkout) {
    // Candidates are audio files with a positive duration and no "metronome" in the path. A tapped
    // beat is applied to the copy only, so knownMedia keeps its own bpm.
    std::vector<TKnownMedia> songs;
    for (const TKnownMedia& m : knownMedia)
        if (m.seconds > 0 && media::isAudioFile(m.file) && m.file.find("metronome") == std::string::npos) {
            songs.push_back(m);
            if (const std::int32_t tapped = TPlayListUtils::beatOf(m.file); tapped > 0) songs.back().bpm = tapped;
        }
    return playlist.autoFillPlaylist(songs, legs, contentType, atBegin, sportType, importedExercise, longWorkout);
}

void MediaPlaylists::btEditorAutoMusicClick(ui::Control* sender, bool selector) {
    TExercise* exercise = form.workoutEditor.exercise();
    if (!exercise) return;
    // The selector replaces the fill only when all of these hold: a selector is allowed, the
    // sender is btEditorAutoMusic, Ctrl is not held, videos are enabled and the second playlist is
    // empty. Holding Ctrl always fills directly.
    if (selector && sender == form.findChild("btEditorAutoMusic") && !TPedalzonF::isControlKeyPressed() &&
        isChecked(form, "cbConfigShowVideos") && grids.playList2.empty()) {
        showMediaSelector();
        return;
    }
    form.showHourglass();
    const bool wasEmpty = grids.playList1.empty();
    try {
        editor::EditorLog log;
        // A failed fill still refreshes the grids below, since the playlist may have been partly
        // filled.
        const bool ok = editor::autoFillMusic(*this, *exercise, grids.playList1, log);
        for (const std::string& line : log) mlog::info(line);
        if (!ok)
            form.showInfo("There aren´t enough songs to auto-fill this exercise.|You can download our song library with "
                          "code ´music´ on startpage (~300 songs, 2GB).",
                          mtError);
        mlog::info("displayPlaylist");
        // The time scale is recomputed before the grids are refilled, so their rows use the new
        // scale.
        form.media.computeTimelineScale();
        grids.fillPlaylistGrid(0);
        grids.fillPlaylistGrid(1);
        mlog::info("exerciseToGrid");
        form.workoutEditor.buildLegGrid(false, true);
        mlog::info("enable some buttons");
        form.workoutEditor.markExerciseChanged();
        // Enabled only when the playlist runs more than 60 seconds past the exercise; 3700 against
        // 3600 is over 3660, so the button is enabled.
        if (ui::Control* fill = form.findChild("btLegFillToPlaylist"))
            fill->enabled = grids.playList1.getDuration() > exercise->getDuration() + 60;
        mlog::info("adjustEditorButtons");
        mlog::info("recolorPlayfiles");
        markPlayFilesInPlaylists();
        // The editor's button layout is refreshed only when the playlist was empty before the
        // fill.
        if (wasEmpty) {
            mlog::info("checkFormyResizeEditorSimple");
            workouteditor::refreshEditorButtonLayout(form.workoutEditor);
        }
        mlog::info("Finished: btEditorAutoMusicClick (1)");
    } catch (const std::exception& e) {
        mlog::exception("btEditorAutoMusicClick", e);
    }
    form.hideHourglass();
    mlog::info("Finished: btEditorAutoMusicClick");
}

void MediaPlaylists::showMediaSelector() {
    // When the selector panel is not shown, the question is asked; its Yes answer, registered in
    // bind, runs the fill.
    if (isChecked(form, "cbConfigShowVideos") && showSelectorPanel()) return;
    // Without videos to offer the question alone remains.
    form.showQuestion("Should I auto-fill the Music-Playlist for this workout?|I use songs meeting the target-RPM only.",
                      kAutoMusicQuestion, 0);
}

// ---- The editor's own playlist buttons

void MediaPlaylists::afterEdit(int grid) {
    // Every edit through the editor's buttons ends here: the grid is redrawn, used files are
    // recoloured, saving is enabled and the exercise is marked changed when there is one.
    grids.fillPlaylistGrid(grid);
    markPlayFilesInPlaylists();
    if (ui::Control* save = form.findChild("btPlayListSave")) save->enabled = true;
    if (form.workoutEditor.exercise()) form.workoutEditor.markExerciseChanged();
}

void MediaPlaylists::addPause(int grid) {
    TPlayList& list = grids.playlist(grid);
    const int selected = grids.selectedEntry(grid);
    // Unlike addFileToPlaylist, a selected last row still uses insert, and nothing selected
    // appends the pause.
    auto* pause = new TPlayEntry{kPauseFilename, 60, 0, kMaxPauseSeconds, 0};
    if (selected >= 0)
        list.insert(selected + 1, pause);
    else
        list.add(pause);
    afterEdit(grid);
}

void MediaPlaylists::deleteSelected(int grid) {
    TPlayList& list = grids.playlist(grid);
    const int selected = grids.selectedEntry(grid);
    // With no selection nothing changes, and saving is not enabled.
    if (selected < 0) return;
    list.deleteAt(selected);
    afterEdit(grid);
}

void MediaPlaylists::clearList(int grid) {
    // An empty list is left alone. clearPlaylist numbers playlists from 1, hence grid + 1;
    // afterEdit then redraws and marks the change.
    if (grids.playlist(grid).empty()) return;
    clearPlaylist(grid + 1);
    afterEdit(grid);
}

void MediaPlaylists::shuffle() {
    TPlayList& list = grids.playList1;
    // Only the first playlist is shuffled; fewer than two entries leaves it unchanged.
    if (list.count() < 2) return;
    std::vector<TPlayEntry*> entries;
    while (!list.empty()) entries.push_back(list.extract(0));
    // A fresh seed on every call gives a different order each time.
    std::mt19937 random{std::random_device{}()};
    std::shuffle(entries.begin(), entries.end(), random);
    for (TPlayEntry* e : entries) list.add(e);
    afterEdit(0);
}
