// The media list's folder button, its popup menu, the answers of the media questions
// (3, 4, 6, 12, 22, 56) and the save/open panel's media actions (OK 6, 16, 17, 18).

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/editor/Playlists.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/RideStorage.h"
#include "mainform/media/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "media/MediaCenter.h"
#include "media/MediaInfo.h"

namespace {

using Answer = TPedalzonF::Answer;

// Follow-up numbers passed to ShowSaveOpen and matched again in saveOpenOK and in the cancel
// handler below. The missing-folder number is used both as the question and as its answer number.
constexpr int kChooseFolderFollowUp = 6;
constexpr int kOpenPlaylistFollowUp = 16;
constexpr int kReplaceEntry1FollowUp = 17;
constexpr int kReplaceEntry2FollowUp = 18;
constexpr int kMissingMediaFolderQuestion = 12;

// The save/open panel's folder label, adjusted by adjustDir.
std::string panelFolder(const TPedalzonF& form) {
    return TFileUtils::adjustDir(mainform::textOf(form.findChild("lSaveOpenDir")));
}

std::string panelName(const TPedalzonF& form) { return mainform::textOf(form.findChild("eSaveOpenFilename")); }

std::string chooseFolderTitle() { return translation::get(4000, "Choose a folder to read all media files"); }

}  // namespace

// Refreshes the player page only while the tab control is visible and the player tab is the active
// one.
void MediaPlaylists::refreshPlayer(ui::Control* sender) {
    if (form.TabControl && form.TabControl->visible && form.TabControl->activeTab() == form.pageTab("player"))
        form.media.tiPlayerClick(sender);
}

// A non-empty own media folder from the settings wins; otherwise the folder is
// programDataDirectory/downloads/media, ending in the platform separator.
std::string MediaPlaylists::mediaFolder() const {
    const std::string own = mainform::textOf(form.findChild("eConfigMyMediaDirectory"));
    if (!own.empty()) return TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(own));
    return TFileUtils::adjustDir(TFileUtils::adjustDir(form.programDataDirectory) + "downloads") + "media" +
           std::string(1, std::filesystem::path::preferred_separator);
}

void MediaPlaylists::btPlayOpenListClick(ui::Control* sender) {
    const std::string folder = mediaFolder();
    std::error_code ec;
    // The error_code form does not throw, so an unreadable path is treated like a missing one and
    // leads to the create question.
    if (!std::filesystem::is_directory(folder, ec)) {
        form.showQuestion(translation::get(1008, "MyMedia-Directory") + " " + folder + " " +
                              translation::get(3004, "does not exists, should I´ve create it?"),
                          kMissingMediaFolderQuestion, kMissingMediaFolderQuestion);
        return;
    }
    // The sender is kept so that saveOpenOK can pass it on when the folder is chosen.
    if (form.rideHistory.storage) form.rideHistory.storage->saveOpenObject = sender;
    form.rideHistory.ShowSaveOpen(TSaveOpenMode::SELECTDIR, chooseFolderTitle(), folder, "", "*.*",
                                  kChooseFolderFollowUp, 0);
}

// Tag 3 stops the video and needs no selection. Tags 1 and 2 add the selected file to playlist 1
// or 2, and any other tag plays it. Grid row r stands for playFiles[r-1], so row 0 and rows past
// the list end do nothing.
void MediaPlaylists::playfilesPopupClick(int tag) {
    if (tag == 3) {
        mlog::info("playfilesPopup: stop");
        if (form.media.MyMediaCenter) form.media.MyMediaCenter->clearVideoFile();
        return;
    }
    const auto* grid = form.findChildAs<ui::Grid>("sgPlayFiles");
    const int row = grid ? grid->selectedRow() : -1;
    if (row < 1 || row > static_cast<int>(playFiles.size())) return;
    const std::string file = playFiles[static_cast<std::size_t>(row - 1)];
    ui::Control* sender = form.findChild("sgPlayFiles");
    if (tag == 1 || tag == 2) {
        addFileToPlaylist(sender, 0, file, tag == 2, true);
        return;
    }
    mlog::info("playfilesPopup: play " + file);
    if (!form.media.MyMediaCenter) return;
    // A file the centre cannot set raises question 22, whose Yes answer only logs.
    if (form.media.MyMediaCenter->setVideoFileWithStart(file, 0)) {
        form.media.MyMediaCenter->playVideo();
        form.media.MyMediaCenter->showMediaControl();
    } else {
        form.showQuestion(translation::get(3022, "There is a problem with the file type for") + " " + file +
                              translation::get(3023, ", you should install the newest media codes."),
                          22, 0);
    }
}

// Returns true for the four media follow-ups and false for any other, so that the chained handler
// can take over those.
bool MediaPlaylists::saveOpenOK(int followUp) {
    RideStorage* storage = form.rideHistory.storage.get();
    const std::string folder = panelFolder(form);
    switch (followUp) {
        case kChooseFolderFollowUp:
            readPlayFilesFrom(folder, "", storage ? storage->saveOpenObject : nullptr);
            refreshPlayer(nullptr);
            return true;
        case kOpenPlaylistFollowUp:
            openPlaylistFile(folder + panelName(form));
            return true;
        case kReplaceEntry1FollowUp:
        case kReplaceEntry2FollowUp: {
            // Follow-up 17 edits grid 0 (playlist 1), and 18 edits grid 1.
            const int grid = followUp == kReplaceEntry1FollowUp ? 0 : 1;
            TPlayList& list = grids.playlist(grid);
            int index = -1;
            try {
                // saveOpenString holds the entry index; no storage, or text that is not a number,
                // gives -1, which is logged below and still counts as handled.
                index = storage ? std::stoi(storage->saveOpenString) : -1;
            } catch (const std::exception&) {
                index = -1;
            }
            if (index < 0 || index >= list.count()) {
                mlog::error("replace playlist entry: no entry " + (storage ? storage->saveOpenString : std::string()));
                return true;
            }
            // The chosen folder and file name replace the entry's file, and the grid is refilled
            // before the playlists are saved.
            list[index]->filename = folder + panelName(form);
            grids.fillPlaylistGrid(grid);
            try {
                // playList1 is saved together with playList2 under the current playlist file name;
                // a failure is only logged, and the steps below still run.
                grids.playList1.saveAs(form.media.playListFilename, form.appPath, form.appPathRef,
                                       form.externalDevice1, form.externalDevice2, &grids.playList2);
            } catch (const std::exception& e) {
                mlog::exception("replace playlist entry", e);
            }
            form.media.playOrReplacePlaylistEntry(storage ? storage->saveOpenObject : nullptr);
            // After saving, the save button is disabled and its image set to the "SaveD" bitmap.
            if (ui::Control* save = form.findChild("btPlayListSave")) save->enabled = false;
            if (auto* image = form.findChildAs<ui::Image>("iPlayListSave")) image->bitmap = form.getBitmap("SaveD");
            markPlayFilesInPlaylists();
            refreshPlayer(nullptr);
            return true;
        }
        default: return false;
    }
}

void MediaPlaylists::bindOpenList() {
    // Each handler holds self, which keeps this part alive as long as the handlers exist;
    // shared_from_this requires the part to be held by a shared_ptr already.
    const std::shared_ptr<MediaPlaylists> self = shared_from_this();
    if (ui::Control* button = form.findChild("btPlayOpenList"))
        button->onClick = [this, self](ui::Control* sender) { btPlayOpenListClick(sender); };
    if (ui::Control* button = form.findChild("btPlayListOpen"))
        button->onClick = [this, self](ui::Control*) {
            // Opens at the folder of the current playlist file, or at the media folder when no
            // playlist file is set.
            std::string folder = form.media.playListFilename.empty() ? mediaFolder()
                                                                    : TFileUtils::getPath(form.media.playListFilename);
            form.rideHistory.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Playlist", TFileUtils::adjustDir(folder), "",
                                          "*.pdzp", kOpenPlaylistFollowUp, 0);
        };
    if (auto* menu = form.findChildAs<ui::PopupMenu>("playfilesPopup")) {
        for (ui::MenuItem& item : menu->items)
            item.onClick = [this, self, tag = item.tag](ui::Control*) { playfilesPopupClick(tag); };
        if (auto* files = form.findChildAs<ui::Grid>("sgPlayFiles"))
            files->onMouseDown = [menu, self](ui::Control* sender, ui::MouseButton button, ui::ShiftState, float x,
                                              float y) {
                // Only a right click opens the menu; a data row under the pointer (row 1 or more)
                // is selected first, so the popup acts on it.
                if (button != ui::MouseButton::Right) return;
                auto* grid = static_cast<ui::Grid*>(sender);
                int col = 0, row = 0;
                if (grid->cellAt({x, y}, col, row) && row >= 1) grid->selectRow(row);
                const ui::PointF at = grid->localToAbsolute({x, y});
                menu->popup(at.x, at.y);
            };
    }

    // 3/4: Yes adds a video with its sound to playlist 1 (4: after the selection), No to 2.
    for (const int n : {3, 4})
        for (const Answer answer : {Answer::Yes, Answer::No})
            form.registerAnswer({n}, answer, [this, self, n, answer](ui::Control* sender, int) {
                // For questions 3 and 4, Yes adds the question's file to playlist 1 and No to
                // playlist 2; question 4 adds after the selected row.
                addFileToPlaylist(sender, n == 4 ? 1 : 0, form.questions.modalResultString(), answer == Answer::No,
                                  true);
                refreshPlayer(sender);
            });
    // No to question 56 appends the file to playlist 2.
    form.registerAnswer({56}, Answer::No, [this, self](ui::Control* sender, int) {
        addFileToPlaylist(sender, 0, form.questions.modalResultString(), true, true);
        refreshPlayer(sender);
    });
    form.registerAnswer({6}, Answer::Yes, [this, self](ui::Control* sender, int) {
        // Yes to question 6 saves the playlist through the editor's save part, when it exists.
        if (form.workoutEditor.workoutSave) form.workoutEditor.workoutSave->btPlayListSaveClick(form.findChild("cbPlayEdit"));
        refreshPlayer(sender);
    });
    form.registerAnswer({kMissingMediaFolderQuestion}, Answer::Yes, [this, self](ui::Control* sender, int) {
        const std::string folder = mediaFolder();
        // Creates the missing media folder before offering it for selection.
        TFileUtils::checkDirSequence(folder);
        if (form.rideHistory.storage) form.rideHistory.storage->saveOpenObject = sender;
        form.rideHistory.ShowSaveOpen(TSaveOpenMode::SELECTDIR, chooseFolderTitle(), folder, "", "*.*",
                                      kChooseFolderFollowUp, 0);
    });
    form.registerAnswer({kMissingMediaFolderQuestion}, Answer::No, [this, self](ui::Control* sender, int) {
        if (form.rideHistory.storage) form.rideHistory.storage->saveOpenObject = sender;
        // No opens the selector at the default downloads/media folder, even when an own folder is
        // set, and creates nothing.
        const std::string folder = TFileUtils::adjustDir(TFileUtils::adjustDir(form.programDataDirectory) + "downloads") +
                                   "media";
        form.rideHistory.ShowSaveOpen(TSaveOpenMode::SELECTDIR, chooseFolderTitle(), TFileUtils::adjustDir(folder), "",
                                      "*.*", kChooseFolderFollowUp, 0);
    });
    // The decoders are built in: there is no codec pack to fetch.
    form.registerAnswer({22}, Answer::Yes, [](ui::Control*, int) { mlog::info("Media decoders are built in"); });

    // The panel's media actions; other numbers go on to whoever handled them before.
    if (RideStorage* storage = form.rideHistory.storage.get()) {
        // The handler already installed is kept and receives every follow-up that saveOpenOK does
        // not handle.
        auto previousOK = storage->otherSaveOpenActionOK;
        storage->otherSaveOpenActionOK = [this, self, previousOK](int followUp) {
            if (!saveOpenOK(followUp) && previousOK) previousOK(followUp);
        };
        auto previousCancel = storage->otherSaveOpenActionCancel;
        // Cancelling one of the four media follow-ups only refreshes the player; other numbers go
        // to the earlier cancel handler, if there is one.
        storage->otherSaveOpenActionCancel = [this, self, previousCancel](int followUp) {
            if (followUp == kChooseFolderFollowUp || followUp == kOpenPlaylistFollowUp ||
                followUp == kReplaceEntry1FollowUp || followUp == kReplaceEntry2FollowUp)
                refreshPlayer(nullptr);
            else if (previousCancel)
                previousCancel(followUp);
        };
    }
}
