// The search for shared workouts: the workouts of a cloud key (or a group code) offered as
// download entries, the owner's listing of an admin key, and the deletes from that listing.

#include <cmath>
#include <filesystem>

#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "core/Utf16.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"

namespace oc = online::cloud;
using State = TCSZivoderDSTable;
using namespace sharedworkouts;

namespace {

// Table names passed to requestCycle: the search reads kExercises, while the deletes in
// deleteCloudData work on kExercisesContent first.
const std::string kExercises = "cloudExercises";
const std::string kExercisesContent = "cloudExercisesContent";
// An admin key with this value marks a group session's share, and queryCloudExercises then filters
// on the admin key in a normal search as well.
const std::string kGroupSessionKey = "GROUP_SESSION";

// The rule text is shared by the cloud-key and admin-key error messages, so both show the same
// requirements.
std::string keyRuleText() {
    return translation::get(2083,
                            "Minimum one lower case, one upper case one number and beside the space only the following "
                            "special characters _-+:() are allowed.");
}

std::string boolText(bool b) { return b ? "true" : "false"; }

// The error_code overload makes a failing check return false instead of throwing, so an unreadable
// path counts as absent.
bool exists(const std::string& storedName) {
    std::error_code ec;
    return std::filesystem::exists(TFileUtils::adjustFilenameToOS(storedName), ec);
}

// Only the text is lower-cased, so `tail` must be given in lower case; for example "Route.GPX"
// ends with ".gpx", but nothing ends with ".GPX".
bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

// A label missing from the window is skipped without a message.
void setLabel(TPedalzonF& form, const char* name, const std::string& text) {
    if (auto* label = form.findChildAs<ui::TextControl>(name)) label->setText(text);
}

}  // namespace

// The sender named btDownloadsInfo starts the owner's listing, checked against the admin key; any
// other sender (or null) starts the search by cloud key. A key of five UTF-16 units, or one
// starting with 'q', counts as a code: then the key edits' exit handlers are not run and the
// cloud-key rule is not applied.
void SharedWorkouts::btDownloadsDownloadFromCloudClick(ui::Control* sender) {
    TMyCloudHelper& h = *part.myCloudHelper;
    const bool listing = sender && sender->name == "btDownloadsInfo";
    const auto codeLike = [this] {
        return core::utf16Length(form.cloudKey) == 5 || (!form.cloudKey.empty() && form.cloudKey[0] == 'q');
    };
    if (!codeLike()) {
        eDownloadsCloudKeyExit(form.findChild("eDownloadsCloudKey"));
        eDownloadsCloudKeyExit(form.findChild("eDownloadsAdminKey"));
    }
    // With both keys empty, the message names the admin key when its edit is visible, otherwise
    // the cloud key.
    if (form.cloudKey.empty() && form.adminKey.empty()) {
        const ui::Control* adminEdit = form.findChild("eDownloadsAdminKey");
        form.showInfo(adminEdit && adminEdit->visible
                          ? translation::get(2666, "You have to input a Admin-Key first to download data.")
                          : translation::get(2665, "You have to input a Cloud-Key first to download data."),
                      mtError);
        return;
    }
    if (!listing) {
        if (!codeLike() && !passesKeyRule(form.cloudKey)) {
            form.showInfo(translation::get(2084, "Cloud-key isn´t matching the requirements:") + " " + keyRuleText(),
                          mtError);
            return;
        }
    } else if (!passesKeyRule(form.adminKey)) {
        form.showInfo(translation::get(2085, "Admin-key isn´t matching the requirements:") + " " + keyRuleText(),
                      mtError);
        return;
    }
    // The list is cleared and the buttons disabled until showCloudExercises or
    // reportNoCloudExercises enables them again.
    form.contentCloud.DownloadList.doClearList();
    form.planDownloads.enabledDownloadButtons(false);
    // The flag is set before the request because queryCloudExercises and showCloudExercises both
    // read it later.
    exerciseIsDownloadInfo = listing;
    h.curZivoderDSTable = State::READ_EXERCISES;
    h.requestCycle(*part.csZivoderDS, h.connectedZivoderDS, kExercises, [this] { queryCloudExercises(); });
}

// Builds the query filters: a search filters on the cloud key when one is given, and the listing
// never does. The admin key is filtered on for the listing and for a group session's search. Rows
// come newest first, and progress moves from 0 to 30 percent.
void SharedWorkouts::queryCloudExercises() {
    TMyCloudHelper& h = *part.myCloudHelper;
    exerciseInfo = exerciseIsDownloadInfo ? translation::get(2086, "Search for your cloud-content")
                                          : translation::get(2081, "Check cloud for news");
    part.setDownloadStep(0, exerciseInfo);
    // Ids queued by an earlier listing are dropped so they cannot be deleted by a new one.
    h.exerciseDeleteList.clear();
    h.csZivoderDSFilter.clear();
    // Keys are secrets: the log shows them masked.
    if (!exerciseIsDownloadInfo && !form.cloudKey.empty()) {
        mlog::info("cloudKey " + core::maskSecret(form.cloudKey));
        h.csZivoderDSFilter.push_back({"uploadDownloadKey", form.cloudKey});
    } else if (exerciseIsDownloadInfo) {
        mlog::info("btDownloadsDownloadFromCloudClick: btDownloadsInfo - Skip CloudKey");
    }
    if (form.adminKey == kGroupSessionKey || exerciseIsDownloadInfo) {
        mlog::info("adminKey " + core::maskSecret(form.adminKey));
        h.csZivoderDSFilter.push_back({"adminKey", form.adminKey});
    }
    h.csZivoderDSSort = {{"uploaded", oc::CloudOrder::soDescending}};
    part.csZivoderDS->Query(h.csZivoderDSFilter, h.csZivoderDSSort);
    part.setDownloadStep(30, exerciseInfo + " (30%)");
}

// Fills the downloads grid from exerciseList. The listing shows one row per stored workout; the
// search turns each workout into a download entry and counts those that differ from the local
// files.
void SharedWorkouts::showCloudExercises() {
    TMyCloudHelper& h = *part.myCloudHelper;
    ContentCloud& content = form.contentCloud;
    DownloadsTab& tab = DownloadsTab::of(form);
    std::map<std::string, std::string> times = tab.readDownloadTimes();
    std::vector<std::string> ignore;
    std::string language;
    // The chosen language is passed to the reader, and every other language becomes an ignore
    // pattern: with items "en", "de" and "de" chosen, ignore is {".en."}.
    if (const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage")) {
        const int chosen = box->itemIndex();
        if (chosen >= 0 && chosen < static_cast<int>(box->items.size())) language = box->items[chosen].text;
        for (int i = 0; i < static_cast<int>(box->items.size()); ++i)
            if (i != chosen) ignore.push_back("." + box->items[i].text + ".");
    }
    form.planDownloads.clearDownloadInfoMessage();
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    if (grid) grid->beginUpdate();
    // The listing grid has 9 columns: 0–5 data, 6 a delete image, 7 an open image only when the
    // original file exists locally, and 8 the original name. Row 0 is the header, so the row count
    // is the list size + 1.
    if (exerciseIsDownloadInfo) {
        form.planDownloads.clearDownloadsGrid();
        if (grid) {
            grid->clearRows();
            grid->tagString = "INFO";
            grid->setColCount(9);
            grid->setRowCount(static_cast<int>(h.exerciseList.size()) + 1);
            grid->setColumnWidth(0, grid->defaultColumnWidth);
            const char* headers[] = {"ID", "CloudKey", "Uploaded", "pdzxFilename", "pdzpFilename"};
            for (int c = 0; c < 5; ++c) grid->setCellText(c, 0, headers[c]);
            grid->setCellText(5, 0, translation::get(1021, "Author"));
            for (int c = 6; c < 9; ++c) grid->setCellText(c, 0, "");
            const ui::BitmapPtr deleteImage = form.getFNCBitmap("DeleteA");
            const ui::BitmapPtr openImage = form.getFNCBitmap("Choose");
            TFormatSettings fs;
            int row = 1;
            for (const TCloudExercise& e : h.exerciseList) {
                grid->setCellText(0, row, e.id);
                grid->setCellText(1, row, e.cloudKey);
                grid->setCellText(2, row, core::formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", e.uploaded, fs));
                grid->setCellText(3, row, e.pdzxFilename);
                grid->setCellText(4, row, e.pdzpFilename);
                grid->setCellText(5, row, e.author);
                grid->setCellText(6, row, "");
                if (deleteImage) grid->setCellBitmap(6, row, deleteImage);
                grid->setCellText(7, row, "");
                if (openImage && exists(e.originalFilename)) grid->setCellBitmap(7, row, openImage);
                grid->setCellText(8, row, e.originalFilename);
                ++row;
            }
        }
    } else {
        // The save part's folder is preferred; the configured directory edit is the fallback.
        std::string workoutFolder;
        if (const auto& save = form.workoutEditor.workoutSave)
            workoutFolder = save->myWorkoutsFolder();
        else if (const auto* edit = form.findChildAs<ui::TextControl>("eConfigMyExerciseDirectory"))
            workoutFolder = TFileUtils::adjustDir(edit->text);
        const int count = static_cast<int>(h.exerciseList.size());
        int newCount = 0, n = 0;
        for (const TCloudExercise& e : h.exerciseList) {
            ++n;
            // The stored names choose where the download writes: only bare names are taken.
            bool refused = false;
            // The workout name is always checked, so an empty one is refused; the playlist name is
            // checked only when present.
            for (const std::string* name : {&e.pdzxFilename, &e.pdzpFilename})
                if ((name == &e.pdzxFilename || !name->empty()) && !isBareCloudName(*name)) {
                    mlog::info("Refused cloud file name: " + *name);
                    refused = true;
                }
            if (refused) continue;
            std::string folder = workoutFolder;
            // A workout with course data is written into a "GPX" subfolder of the workout folder.
            if (!e.gpxStr.empty()) folder = TFileUtils::adjustDir(folder + "GPX");
            std::error_code ec;
            std::filesystem::create_directories(TFileUtils::adjustFilenameToOS(folder), ec);
            const std::string target = folder + e.pdzxFilename;
            // A playlist counts only when it has both a name and content.
            const bool withPlaylist = !e.pdzpFilename.empty() && !e.pdzpStr.empty();
            const std::string playlistTarget = withPlaylist ? folder + e.pdzpFilename : std::string();
            const bool targetExists = exists(target);
            const bool playlistExists = withPlaylist && exists(playlistTarget);
            bool isNew = true;
            // A workout is new unless all of its local files exist and match: the workout file is
            // compared after prepareForPdzxCompare, the playlist exactly. If the workout file
            // exists but the playlist is missing, isNew stays true.
            if (targetExists && (!withPlaylist || playlistExists)) {
                const std::string local = joinLines(TFileUtils::readFileUTF8(TFileUtils::adjustFilenameToOS(target)));
                isNew = TStringUtils::prepareForPdzxCompare(local) != TStringUtils::prepareForPdzxCompare(e.pdzxStr);
                if (!isNew && withPlaylist)
                    isNew = joinLines(TFileUtils::readFileUTF8(TFileUtils::adjustFilenameToOS(playlistTarget))) !=
                            e.pdzpStr;
            }
            mlog::info("check for cloud pdzx: " + target + " " + boolText(targetExists) + "/" + boolText(!withPlaylist) +
                       "/" + boolText(playlistExists) + "->" + boolText(isNew));
            if (isNew) ++newCount;
            TDownloadList::ReadArgs a = content.downloadReadArgs();
            a.filename.clear();
            // Removing each kLineJoin runs the stored lines together, so "a" + kLineJoin + "b" is
            // read as "ab".
            std::string document = e.dlstStr;
            for (std::size_t at; (at = document.find(kLineJoin)) != std::string::npos;) document.erase(at, kLineJoin.size());
            a.xmlStream = document;
            a.code.clear();
            a.ignoreList = ignore;
            a.downloadedFiles = &times;
            if (!language.empty()) a.language = language;
            a.myFormatSettings = form.myShortFormatSettings;
            a.hideVideo = false;
            a.filterExisting = true;
            a.sort = false;
            a.filterMode = 0;
            a.exerciseMode = 0;
            // Each read clears the reader's list, but the count taken just before it still shows
            // whether this read added an entry; the contents are attached only to that new entry.
            a.clearList = true;
            TDownloadExerciseList& list = content.DownloadList.downloadExerciseList;
            const std::size_t before = list.size();
            content.DownloadList.read(a);
            if (list.size() > before && list.back()) {
                TDownloadExercise& entry = *list.back();
                entry.pdzxContent = std::make_unique<std::vector<std::string>>(splitLines(e.pdzxStr));
                entry.pdzxFilename = target;
                entry.uploaded = e.uploaded;
                if (withPlaylist) {
                    entry.pdzpContent = std::make_unique<std::vector<std::string>>(splitLines(e.pdzpStr));
                    entry.pdzpFilename = playlistTarget;
                }
                if (!e.gpxStr.empty()) {
                    entry.gpxContent = std::make_unique<std::vector<std::string>>(splitLines(e.gpxStr));
                    std::string gpx = target;
                    // Only the first ".pdzx" is replaced, so "Ride.pdzx" becomes "Ride.gpx".
                    if (const auto at = gpx.find(".pdzx"); at != std::string::npos) gpx.replace(at, 5, ".gpx");
                    entry.gpxFilename = gpx;
                    // The course comes with the workout, so GPX files listed as needed are
                    // dropped, except those under \media\freeMedia\gpx. Walking backwards keeps
                    // deleteAt from shifting entries not yet visited.
                    for (int i = entry.necessaryFileList.count() - 1; i >= 0; --i) {
                        const std::string& name = entry.necessaryFileList[i]->originalFilename;
                        if ((endsWithNoCase(name, ".gpx") || endsWithNoCase(name, ".gpx.zip")) &&
                            name.find("\\media\\freeMedia\\gpx") == std::string::npos)
                            entry.necessaryFileList.deleteAt(i);
                    }
                }
            }
            // An unchanged workout is pointed at its existing local file.
            if (!isNew && !list.empty() && list.back()) list.back()->workoutfilename = target;
            // Progress runs from 30 to 90 percent across the workouts: 2 of 4 gives 2/4*60+30 =
            // 60. Since the loop runs, count is never zero.
            const int percent = static_cast<int>(std::lround(static_cast<double>(n) / count * 60)) + 30;
            part.setDownloadStep(percent, exerciseInfo + " (" + std::to_string(percent) + "%)");
        }
        content.initDownloadGridHeader();
        content.fillDownloadGrid();
        // The header row is not counted; without a grid this gives 0.
        const int rows = grid ? grid->rowCount() : 1;
        mlog::info("Found new " + std::to_string(newCount) + " of " + std::to_string(rows - 1));
        std::string summary = exerciseInfo + ": ";
        if (newCount == 0)
            summary += translation::get(1247, "no new workouts found.");
        else if (newCount == 1)
            summary += translation::get(1248, "one new workout found.");
        else
            summary += TStringUtils::IntToStrFormated(newCount) + " " + translation::get(1249, "new workouts found.");
        setLabel(form, "lDownloadAll", summary);
    }
    if (grid) grid->endUpdate();
    form.planDownloads.sgDownloadsApplyStyleLookup(grid);
    form.planDownloads.enabledDownloadButtons(true);
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setToMaxValue();
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
    setLabel(form, "lDownloadStep", exerciseInfo);
    // A group code that yields exactly one data row asks question 49; a Yes answer goes to
    // downloadGroupWorkout.
    if (!exerciseIsDownloadInfo && isGroupCode(form.cloudKey) && grid && grid->rowCount() == 2)
        form.showQuestion(translation::get(3057, "Should I download this group-workout?"), 49, 0);
}

// Acts as a click on the download cell of the first data row, then flags the workout library's
// exercise list for an update.
void SharedWorkouts::downloadGroupWorkout() {
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    if (!grid || grid->rowCount() < 2) return;
    // The grid has no hidden columns: the download cell is the third from the end.
    form.planDownloads.sgDownloadsCellClick(grid, grid->colCount() - 3, 1);
    form.workoutLibrary.updateExerciseList = true;
}

// Called when the query returns nothing. For a group code it shows an error, adds a profile hint
// when riders of different types exist, and returns to the wizard panel; otherwise only the
// summary and progress are finished.
void SharedWorkouts::reportNoCloudExercises() {
    if (isGroupCode(form.cloudKey)) {
        std::string text = translation::get(2103, "The code") + " " + form.cloudKey + " " +
                           translation::get(2104, " is not existing in our database.");
        if (form.riderList && form.riderList->hasDifferentTypeOfRider())
            text += "|" + translation::get(2746, "Hint: Perhaps you need to select the user profil with the correct "
                                                 "type of sport first.");
        form.showInfo(text, mtError);
        // The page is usable again when the user comes back to it.
        form.planDownloads.enabledDownloadButtons(true);
        form.settingsHelp.checkForShowAction(false);
        if (TMyMenuItemList* menu = form.sideMenu()) menu->unfoldMenu();
        form.tabControlChange(nullptr);
        form.showPanel(form.pWizard);
        return;
    }
    setLabel(form, "lDownloadAll", translation::get(2086, "Search for your cloud-content") + ": " +
                                       translation::get(1247, "no new workouts found."));
    form.planDownloads.enabledDownloadButtons(true);
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setToMaxValue();
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

// Deletes the listing row `id`: its content rows first, then the workout row. An id missing from
// exerciseList does nothing; with duplicate ids the last match is used.
void SharedWorkouts::deleteCloudData(const std::string& id, int row) {
    TMyCloudHelper& h = *part.myCloudHelper;
    if (id.empty()) {
        setLabel(form, "lDownloadStep", "Nothing to delete");
        return;
    }
    const TCloudExercise* found = nullptr;
    for (const TCloudExercise& e : h.exerciseList)
        if (e.id == id) found = &e;
    if (!found) return;
    h.exerciseDeleteList = {id};
    h.exerciseContentDeleteList.clear();
    std::size_t from = 0;
    const std::string& ids = found->contentIds;
    // contentIds is split on commas: "a,b,c" gives a, b and c, and "a,,b" gives an empty middle
    // id. An empty text gives no ids.
    if (!ids.empty()) {
        for (std::size_t at; (at = ids.find(',', from)) != std::string::npos; from = at + 1)
            h.exerciseContentDeleteList.push_back(ids.substr(from, at - from));
        h.exerciseContentDeleteList.push_back(ids.substr(from));
    }
    // The row and state are kept for the later delete steps run by the cloud part.
    h.exerciseDeleteRow = row;
    h.curZivoderDSTable = State::DELETE_EXERCISE_STEP1;
    oc::TCloudDataStore& z = *part.csZivoderDS;
    // When the store is already connected to the content table, the deletes start at once;
    // otherwise requestCycle switches tables first and then starts them.
    if (h.connectedZivoderDS && z.Table == kExercisesContent) {
        // A workout without content rows goes on with its row.
        if (h.exerciseContentDeleteList.empty())
            part.exerciseContentDeleted();
        else
            part.deleteNextExerciseContent();
        return;
    }
    h.requestCycle(z, h.connectedZivoderDS, kExercisesContent, [this] { part.deleteNextExerciseContent(); });
}
