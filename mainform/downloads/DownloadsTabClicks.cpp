// Clicks in the downloads grid, the start of a content download and the download-times file.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/editor/Playlists.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/DisplayExercises.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace {

// These tags mark a platform's workout list in sgDownloads.tagString. The index of a tag here
// selects its ETokenPlatform in the parallel kPlatformOfCode array, and both arrays hold 12
// entries.
const char* const kPlatformCodes[] = {"TP", "TD", "TR", "IT", "SV", "PU", "2P", "FS", "TX", "AT", "HU", "XE"};
const ETokenPlatform kPlatformOfCode[] = {
    ETokenPlatform::TP,         ETokenPlatform::TodaysPlan, ETokenPlatform::Tredict,    ETokenPlatform::Intervals,
    ETokenPlatform::SpeedVille, ETokenPlatform::PushingLimits, ETokenPlatform::TwoPeak, ETokenPlatform::FinalSurge,
    ETokenPlatform::TrainerDay, ETokenPlatform::Athletica,  ETokenPlatform::Humango,    ETokenPlatform::Xert};

// Returns -1 for any other tag, for example "DW" or "INFO".
int platformIndex(const std::string& tag) {
    for (int i = 0; i < 12; ++i)
        if (tag == kPlatformCodes[i]) return i;
    return -1;
}

const char* boolText(bool b) { return b ? "true" : "false"; }

// The whole string must parse as a number. For example, "12x" or "" returns the fallback, because
// stoi either stops early or throws invalid_argument or out_of_range.
int toInt(const std::string& text, int fallback) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        return used == text.size() ? v : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

// Only the third-to-last and second-to-last columns react to clicks. A content entry with a local
// workout file is opened from its filename. A row that names a library code opens that workout.
// Every other case is queued to clickAction.
void DownloadsTab::sgDownloadsCellClick(ui::Grid* grid, int col, int row) {
    if (!grid) return;
    const int n = grid->colCount();
    if (col != n - 3 && col != n - 2) return;
    const std::string tag = grid->tagString;
    const bool full = fullFeatureSet();
    // For a "DW" grid, the column n - 3 path hands "workoutfilename|sportType" to rideDisplay
    // through its request flag and returns.
    if (tag == "DW" && (col == n - 3 || (!full && col == n - 4))) {
        const int index = toInt(grid->cellText(n - 1, row), -1);
        auto& list = form.contentCloud.DownloadList.downloadExerciseList;
        if (index >= 0 && index < static_cast<int>(list.size()) && list[index] &&
            !list[index]->workoutfilename.empty()) {
            RideDisplay& rd = form.rideDisplay;
            rd.doReadExerciseFromFilenameValue = list[index]->workoutfilename + "|" + list[index]->sportType;
            rd.doReadExerciseFromFilename = true;
            return;
        }
    }
    // Queuing through App lets clickAction run after this handler returns. clickAction looks the
    // grid up again by name.
    const auto action = [this, col, row] { ui::App::instance().queue([this, col, row] { clickAction(col, row); }); };
    if (platformIndex(tag) >= 0) {
        action();
        return;
    }
    const std::string first = grid->cellText(0, row);
    // A "[CODE:...]" in column 0 marks a workout that is already in the library. For example,
    // "Ride [CODE:AB12]" yields the code "AB12".
    const std::size_t at = first.find("[CODE:");
    if (at == std::string::npos) {
        action();
        return;
    }
    std::string code = first.substr(at + 6);
    if (const std::size_t end = code.find(']'); end != std::string::npos) code.erase(end);
    WorkoutLibrary& lib = form.workoutLibrary;
    auto* exercises = form.findChildAs<ui::Grid>("sgExercises");
    if (!exercises) {
        action();
        return;
    }
    exercises->removeFilter();
    exercises->filter.clear();
    exercises->filter.push_back(ui::FilterCondition{exercises->colCount() - 2, code, false, true});
    exercises->unhideAllRows();
    exercises->applyFilter();
    lib.updateExerciseCountHeader();
    if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = true;
    lib.sgExercisesApplyStyleLookup(nullptr);
    // The header row is counted here, so a value below 2 means no library row matched, and the
    // click is passed to clickAction instead.
    if (exercises->visibleRowCount() < 2) {
        action();
        return;
    }
    if (form.needResizeExercises) lib.myResizeExercises();
    lib.freeExercise();
    if (form.pWorkouts) form.pWorkouts->visible = true;
    form.rideDisplay.showDownloadCode = code;
    form.tiExercisesClick(nullptr);
    int last = -1;
    // The last visible row is opened. Only when the selection turns out to be a TExercise is the
    // media player reset and the exercise displayed.
    for (int r = exercises->rowCount() - 1; r >= 1 && last < 0; --r)
        if (!exercises->isRowHidden(r)) last = r;
    if (last > 0) exercises->selectRow(last);
    workoutlibrary::sgExercisesDblClickInner(lib, nullptr, true, false);
    if (dynamic_cast<TExercise*>(workoutlibrary::getSelectedDisplayExercise(lib).get())) {
        form.media.resetMediaPlayer();
        form.workoutRun.displayInitExercise(true, true, false);
    }
}

// Handles three kinds of grid. In a platform list, column n - 3 shows the description and the
// other column starts a download through the platform's hook. In an "INFO" grid, column 6 deletes
// cloud data and column 7 reads the file named in column 8. In any other grid, the click acts on
// the content-cloud download list.
void DownloadsTab::clickAction(int col, int row) {
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    if (!grid) return;
    const int n = grid->colCount();
    const std::string tag = grid->tagString;
    mlog::info("sgDownloadsCellClick " + tag + " " + std::to_string(col) + " " + std::to_string(n));
    const int platform = platformIndex(tag);
    if (platform >= 0) {
        WorkoutRun& run = form.workoutRun;
        const ui::Control* stop = form.findChild("btStop");
        // A training blocks the click only when it is set and has not crashed.
        const auto crashed = [](const std::shared_ptr<TTraining>& t, bool set) { return set && t && t->isCrashed; };
        // The click is refused while Stop is enabled, unless one of the set trainings has crashed.
        if (stop && stop->enabled && !crashed(run.trainingRider1.load(), run.trainingRider1Set) &&
            !crashed(run.trainingRider2.load(), run.trainingRider2Set)) {
            form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
            return;
        }
        const int index = toInt(grid->cellText(n - 1, row), -1);
        grid->selectRow(row);
        const auto& entries = form.workoutImport.tpEntryList;
        if (!entries || index < 0 || index >= static_cast<int>(entries->size())) return;
        const TTrainingPeaksExercise& entry = (*entries)[static_cast<std::size_t>(index)];
        if (col == n - 3) {
            std::string text = entry.description;
            // Literal "\n" sequences in the description become real line breaks.
            for (std::size_t p = 0; (p = text.find("\\n", p)) != std::string::npos;) text.replace(p, 2, "\n");
            form.showInfo(text, mtInformation);
            return;
        }
        // The import date is set before the download call is made.
        form.workoutImport.importExerciseDate = entry.workoutDay;
        // Nothing happens when the platform has no download hook.
        if (PlanDownloads::Download* download = form.planDownloads.downloadHook(kPlatformOfCode[platform]))
            (*download)(form.planDownloads.login.riderToDownload, entry.id, "", 0);
        return;
    }
    if (tag == "INFO") {
        if (col == 6) {
            form.contentCloud.deleteCloudData(grid->cellText(0, row), row);
            return;
        }
        if (col == 7) {
            form.workoutLibrary.readExerciseFromFilename(grid->cellText(8, row), form.sportType, false, true,
                                                         false, true, true, true);
            grid->selectRow(row);
        }
        return;
    }
    grid->selectRow(row);
    const int index = toInt(grid->cellText(n - 1, row), -1);
    auto& list = form.contentCloud.DownloadList.downloadExerciseList;
    // The counter is reset on every click, before the index is checked. startExerciseDownload then
    // counts each extra file it writes.
    additionalDownloaded = 0;
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return;
    TDownloadExercise& entry = *list[index];
    const bool full = fullFeatureSet();
    const bool infoClick = full && col == n - 4;
    // With the full feature set, column n - 4 shows info and n - 3 downloads. Without it, both
    // columns download. For example, with n = 10 in full mode, column 6 shows info and column 7
    // downloads.
    const bool downloadClick = full ? col == n - 3 : (col == n - 4 || col == n - 3);
    mlog::info("sgDownloadsCellClick " + std::to_string(col) + " " + std::to_string(col) + " " + std::to_string(n) +
               " 0 " + boolText(infoClick) + "/" + boolText(downloadClick) + "/" + boolText(full));
    if (infoClick) {
        std::string text = entry.name;
        if (!entry.author.empty()) text += " (" + entry.author + ")";
        if (!entry.comment.empty()) text += "\n" + entry.comment;
        if (!entry.description.empty()) text += "\n" + entry.description;
        // The summary lists the number of files and their total size, followed by one line per
        // file.
        text += "\n\n" + TStringUtils::IntToStrFormated(entry.necessaryFileList.count()) + " " +
                translation::get(2054, "new/updates files with") + " " +
                TStringUtils::getFileSizeStringExt(entry.necessaryFileList.getSize(), 1);
        for (const TNecessaryFile* file : entry.necessaryFileList)
            text += "\n   " + file->filename + " (" + TStringUtils::getFileSizeStringExt(file->filesize, 1) + ")";
        form.showInfo(text, mtInformation);
        return;
    }
    if (!downloadClick) return;
    const ui::Control* pause = form.findChild("btPause");
    // A download is refused while Pause is enabled and a playlist contains a web entry.
    if (pause && pause->enabled && hasWebMediaPlaylist()) {
        form.showInfo(translation::get(2134, "You can´t start a download when an exercise with web-media-content is "
                                             "activated. Please stop the training first."),
                      mtInformation);
        return;
    }
    form.planDownloads.enabledDownloadButtons(false);
    startExerciseDownload(&entry);
}

// Returns false when playlists are deactivated or the grids are missing. Otherwise it returns true
// on the first http: or https: filename found in either playlist.
bool DownloadsTab::hasWebMediaPlaylist() const {
    if (form.workoutRun.playlistsDeactivated) return false;
    const auto& grids = form.workoutEditor.playlistGrids;
    if (!grids) return false;
    for (const TPlayList* list : {&grids->playList1, &grids->playList2})
        for (const TPlayEntry* e : *list)
            if (e->filename.find("http:") != std::string::npos || e->filename.find("https:") != std::string::npos)
                return true;
    return false;
}

// A relative name is resolved against appPathRef. An empty name, or a path outside the program
// folders, is refused. An error from create_directories is ignored here, but a missing folder then
// shows up as a stream failure.
bool DownloadsTab::writeContent(const std::string& storedName, const std::vector<std::string>& lines) {
    namespace fs = std::filesystem;
    fs::path path(TFileUtils::adjustFilenameToOS(storedName));
    if (path.is_relative()) path = fs::path(form.appPathRef) / path;
    if (storedName.empty() || !TFileUtils::isInsideProgramFolders(path.string())) {
        mlog::error("startExerciseDownload: " + storedName + " lies outside the program's folders, not written");
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Binary mode writes each "\n" unchanged on every OS, and trunc replaces any older file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    if (!out) {
        mlog::error("startExerciseDownload: " + path.string() + " could not be written");
        return false;
    }
    return true;
}

// Refuses to start while another download is running. Otherwise it resets both progress handlers,
// writes any embedded pdzx, pdzp and gpx content, and records the pdzx name for the cloud and
// rideDisplay. It then starts downloading the necessary files.
void DownloadsTab::startExerciseDownload(TDownloadExercise* entry) {
    if (!entry) return;
    ContentCloud& cloud = form.contentCloud;
    if (cloud.inDownloadFiles) {
        form.showInfo(translation::get(2315, "Please wait until the current download is finished to start the next "
                                             "download"),
                      mtInformation);
        return;
    }
    if (form.pWorkouts && form.pWorkouts->visible) form.workoutLibrary.showExerciseDownloadProgress();
    const int files = entry->necessaryFileList.count();
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setMaxAndValue(files, 0);
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setMaxAndValue(100, 0);
    std::string downloaded;
    if (entry->pdzxContent) {
        mlog::info("Write " + entry->pdzxFilename + " " + boolText(cloud.askForOpenDownload));
        if (writeContent(entry->pdzxFilename, *entry->pdzxContent)) {
            form.workoutLibrary.updateExerciseList = true;
            ++additionalDownloaded;
        }
        downloaded = entry->pdzxFilename;
    } else {
        downloaded = entry->pdzxFilename;
        // The list is searched from the end, so the last .pdzx wins. If there is none,
        // pdzxFilename is kept.
        for (int i = files - 1; i >= 0; --i) {
            const std::string& name = entry->necessaryFileList[i]->filename;
            if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".pdzx") == 0) {
                downloaded = name;
                break;
            }
        }
    }
    cloud.downloadICTXFilename = downloaded;
    form.rideDisplay.setRequestText(&RideDisplay::downloadPDZXFilename, downloaded);
    if (entry->pdzpContent && writeContent(entry->pdzpFilename, *entry->pdzpContent)) ++additionalDownloaded;
    if (entry->gpxContent && writeContent(entry->gpxFilename, *entry->gpxContent)) ++additionalDownloaded;
    // The third argument is true only when the pdzx was not embedded and therefore has to come
    // from the file list.
    downloadFiles(entry->necessaryFileList, entry, !entry->pdzxContent, true);
}

void DownloadsTab::sgDownloadMusicAndVideoClick(ui::Control* sender) {
    if (!sender) return;
    SensorIntake& intake = form.sensorIntake;
    // Passes true only while reconnect-all runs outside the pre-BLE search.
    intake.requestReconnectSomePanel(intake.inReconnectAll && !intake.inPreBLESearch);
    WorkoutLibrary& lib = form.workoutLibrary;
    const std::string key = sender->tagString;
    // The sender's tagString holds the exercise code. A local TExercise is read, and a
    // TDownloadExercise is downloaded. Any other result still has its info rows removed.
    const TDisplayExercisePtr entry = lib.getDisplayExerciseByCode(key, 2);
    if (dynamic_cast<TExercise*>(entry.get()))
        lib.readExercise(key, true, false, !lib.inviteForGroupSession, true, true);
    else if (auto* offer = dynamic_cast<TDownloadExercise*>(entry.get()))
        startExerciseDownload(offer);
    lib.removeExerciseInfoRows(true);
}

// Reads "key|value" lines from Pedalzon.dwlt in the app folder. A missing file gives an empty map.
std::map<std::string, std::string> DownloadsTab::readDownloadTimes() const {
    std::map<std::string, std::string> times;
    std::ifstream in(std::filesystem::path(TFileUtils::adjustDir(form.appPathRef) + "Pedalzon.dwlt"));
    std::string line;
    while (std::getline(in, line)) {
        // Strips a trailing CR so that files with CRLF line endings parse the same as files with
        // LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        const std::string key = TStringUtils::replaceSpecialCharactersFromXML(line.substr(0, bar));
        // emplace keeps the first value for a key that appears more than once.
        times.emplace(key, line.substr(bar + 1));
    }
    return times;
}
