// Sharing the current workout in the cloud store: the key fields, the texts and their content
// rows, and the steps of the upload that the workout store's answers run.

#include "mainform/cloud/SharedWorkouts.h"

#include <exception>
#include <filesystem>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsIds.h"
#include "core/Utf16.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/editor/Playlists.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/DownloadListEntry.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ui/App.h"

namespace oc = online::cloud;
using State = TCSZivoderDSTable;

namespace sharedworkouts {

// Separator between the lines of every text stored in the cloud. joinLines puts it between lines
// and splitLines cuts on it.
const std::string kLineJoin = "&|#13;";

// Puts kLineJoin only between lines, never at the end. {} gives "", {"a"} gives "a", and {"a","b"}
// gives "a" + kLineJoin + "b".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += kLineJoin;
        out += lines[i];
    }
    return out;
}

// Inverse of joinLines, and it always returns at least one element. "" gives {""}, and a text that
// ends with kLineJoin gives a trailing empty line. A non-empty list whose lines don't contain the
// separator survives joinLines then splitLines unchanged.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(kLineJoin, from)) != std::string::npos; from = at + kLineJoin.size())
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

// Cuts UTF-8 text into pieces of at most `units` UTF-16 code units without splitting a code point,
// with the piece size taken from the lead byte. Empty text or zero units gives no pieces. With
// units 3, "abcd" gives "abc" and "d", and "ab" plus a four-byte character gives "ab" then the
// character.
std::vector<std::string> cutContent(const std::string& text, std::size_t units) {
    std::vector<std::string> pieces;
    if (units == 0) return pieces;
    std::size_t start = 0, pos = 0, count = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t weight = bytes == 4 ? 2 : 1;  // a code point above U+FFFF is a pair
        // The code point that would overflow the piece opens the next piece, and its weight starts
        // the new count.
        if (count + weight > units) {
            pieces.push_back(text.substr(start, pos - start));
            start = pos;
            count = 0;
        }
        pos += bytes;
        count += weight;
    }
    // The rest after the last cut is the final piece.
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

// One row per piece, with type 0 to 3 for pdzx, pdzp, dlst and gpx in that order. The order
// numbers run on across all four texts, so sorting by contentOrder rebuilds them. An empty text
// adds no rows. With two pdzx pieces, no pdzp and one dlst piece, the rows are (0,0), (0,1) and
// (2,2), and the workout id is left empty.
TExerciseContentList contentRows(const std::string& pdzx, const std::string& pdzp, const std::string& dlst,
                                 const std::string& gpx) {
    TExerciseContentList rows;
    int order = 0;
    const std::string* texts[] = {&pdzx, &pdzp, &dlst, &gpx};
    for (int type = 0; type < 4; ++type)
        for (std::string& piece : cutContent(*texts[type]))
            rows.push_back({"", std::to_string(type), std::move(piece), std::to_string(order++)});
    return rows;
}

namespace {

// Replaces only the first occurrence. The text is unchanged when `from` isn't found.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

// Scans left to right and replaces non-overlapping matches. The inserted text is never scanned
// again.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size())
        out.append(text, pos, at - pos).append(to);
    return out.append(text, pos);
}

}  // namespace

// Double-quotes the first single-quoted version, encoding and standalone attributes. Removes every
// <extensions> block with its tags. Then, for run lengths 1 to 11, shrinks separator, spaces,
// separator to one separator. Matches don't overlap, so J␣␣J␣␣J becomes J␣␣J: two lines of only
// spaces in a row come out as one.
std::string normalizeGpxText(std::string text) {
    replaceFirst(text, "version='1.0'", "version=\"1.0\"");
    replaceFirst(text, "encoding='UTF-8'", "encoding=\"UTF-8\"");
    replaceFirst(text, "standalone='yes'", "standalone=\"yes\"");
    static const std::string open = "<extensions>", close = "</extensions>";
    for (std::size_t from; (from = text.find(open)) != std::string::npos;) {
        const std::size_t end = text.find(close, from);
        if (end == std::string::npos) break;  // an unclosed block is kept as it is
        text.erase(from, end + close.size() - from);
    }
    for (std::size_t n = 1; n <= 11; ++n) text = replaceAll(text, kLineJoin + std::string(n, ' ') + kLineJoin, kLineJoin);
    return text;
}

// True only for a non-empty name other than "." and "..", containing no '/', '\\' or ':'. A name
// that passes has no folder or drive part.
bool isBareCloudName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// ASCII digits and letters, space, and _ - + : ( ) only. The key-down handler drops every other
// character.
bool isAllowedKeyChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' ||
           c == '+' || c == ':' || c == '(' || c == ')' || c == ' ';
}

bool passesKeyRule(const std::string& key) { return TStringUtils::checkForLowercaseUppercaseNumber(key); }

// Five UTF-16 units long and starting with 'q'. The length test comes first, so an empty key never
// reads key[0].
bool isGroupCode(const std::string& key) { return core::utf16Length(key) == 5 && key[0] == 'q'; }

}  // namespace sharedworkouts

using namespace sharedworkouts;

namespace {

// Table of shared-workout rows: key, file names, author, admin key.
const std::string kExercises = "cloudExercises";
// Table of the content pieces of each shared workout.
const std::string kExercisesContent = "cloudExercisesContent";
// An admin key equal to this value doesn't enable saving the settings (see the key-exit handler).
const std::string kGroupSessionKey = "GROUP_SESSION";

// Strips bytes up to and including space, so ASCII controls too, at both ends. Bytes from 0x80 up
// are kept, so UTF-8 characters are never cut. An all-blank string gives "".
std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Translated rule text that is appended to both key-failure messages.
std::string keyRuleText() {
    return translation::get(2083,
                            "Minimum one lower case, one upper case one number and beside the space only the following "
                            "special characters _-+:() are allowed.");
}

// Untranslated base of the upload progress texts; percentages are appended to it.
std::string uploadText() { return "Upload in Pedalzon-Cloud"; }

}  // namespace

// Keeps references only; the part and the window must outlive this object.
SharedWorkouts::SharedWorkouts(CloudStorePart& p, TPedalzonF& f) : part(p), form(f) {}

// Dereferences the part's sharedWorkouts, so bindSharedWorkouts must have run before this is
// called.
SharedWorkouts& sharedWorkouts(TPedalzonF& form) { return *cloudStore(form.contentCloud).sharedWorkouts; }

// ---- Keys

void SharedWorkouts::eDownloadsCloudKeyKeyDown(ui::Control*, std::uint16_t&, char32_t& keyChar, ui::ShiftState) {
    // Setting keyChar to 0 discards the typed character, and a 0 already stands for no character.
    if (keyChar != 0 && !isAllowedKeyChar(keyChar)) keyChar = 0;
}

// The edit shows only stars, and the real key lives in form.adminKey or, for any other edit name,
// form.cloudKey. A null or non-text sender returns at once; the upload relies on this when an edit
// is missing.
void SharedWorkouts::eDownloadsCloudKeyExit(ui::Control* sender) {
    auto* edit = dynamic_cast<ui::TextControl*>(sender);
    if (!edit) return;
    std::string& key = edit->name == "eDownloadsAdminKey" ? form.adminKey : form.cloudKey;
    const std::string text = trimmed(edit->text);
    const std::string stars(core::utf16Length(text), '*');
    // Leaving with the same number of stars as the key's length counts as no change. A key shown
    // as 10 stars and left alone is kept. Typing "Xyz12345ab" stores it and shows 10 stars.
    const bool changed = text != stars || stars.size() != core::utf16Length(key);
    if (!changed) return;
    key = text;
    edit->setText(stars);
    if (form.adminKey != kGroupSessionKey) form.settingsHelp.configSaveEnabled(1);
}

// ---- Sharing

bool SharedWorkouts::failShare(const std::string& text) {
    // The false is for callers that return it; the upload itself ignores it.
    form.showInfo(text, mtError);
    return false;
}

// Searches the stored name in the app, reference and two external-device folders. An empty name, a
// missing file or a non-regular file gives "", which contentRows turns into no rows for that type.
std::string SharedWorkouts::readJoined(const std::string& storedName) const {
    if (storedName.empty()) return {};
    const std::string file =
        TFileUtils::searchFilename(storedName, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
    const std::string path = TFileUtils::adjustFilenameToOS(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    return joinLines(TFileUtils::readFileUTF8(path));
}

// Saves a copy named GP_<code>.pdzx in the my-workouts folder, then reads it back as the current
// workout. Returns false only when the playlist save throws. A failed workout save returns true
// and the original is shared.
bool SharedWorkouts::makeGroupSessionCopy(const std::string& code) {
    const std::shared_ptr<TExercise> ex = form.workoutLibrary.exercise;
    // Without the editor's saving part the workout is shared as it is.
    if (!form.workoutEditor.workoutSave) return true;
    WorkoutSave& save = *form.workoutEditor.workoutSave;
    const std::string folder = save.myWorkoutsFolder();
    std::error_code ec;
    // Folder-creation errors are caught in ec and ignored; a failure then shows up as a failed
    // save.
    std::filesystem::create_directories(TFileUtils::adjustFilenameToOS(folder), ec);
    auto& grids = form.workoutEditor.playlistGrids;
    // The playlist is saved only when a grid has entries and the playlists part exists. The
    // workout then keeps pointing at the saved list, and this change is not undone below.
    if (grids && (!grids->playList1.empty() || !grids->playList2.empty()) && save.playlists) {
        const std::string list = folder + "GP_" + code + ".pdzp";
        try {
            save.playlists->saveAs(list);
            ex->playlist = list;
        } catch (const std::exception& e) {
            form.showInfo(translation::get(2091, "Can´t save playlist") + " " + list + " " + translation::get(2090, "."),
                          mtError);
            mlog::error(std::string("Can´t save playlist: ") + e.what());
            // The page stays usable for another try.
            form.planDownloads.enabledDownloadButtons(true);
            return false;
        }
    }
    // The copy's name is read from ex->filename after the save, so name, code and comment are
    // restored only after that read.
    const std::string oldName = ex->filename, oldCode = ex->code, oldComment = ex->comment;
    ex->originalCode = ex->code;
    ex->originalComment = ex->comment;
    TFormatSettings fs;
    // The planned date comes from the invitation's session time; without an invitation it is
    // empty.
    ex->plannedDate = invitation ? core::formatDateTime("yyyy-mm-dd hh:nn", invitation->sessionTime, fs) : "";
    ex->code = code;
    const bool saved = save.saveExercise("GP_" + code + ".pdzx", folder);
    const std::string copy = ex->filename;
    ex->filename = oldName;
    ex->code = oldCode;
    ex->comment = oldComment;
    ex->originalCode.clear();
    ex->plannedDate.clear();
    if (!saved) return true;
    // The saved copy becomes the current workout and joins the list of the library.
    TExerciseList read(false);
    read.read(copy, form.configList.getStringValue("Language", ""), form.appPath, form.appPathRef,
              form.externalDevice1, form.externalDevice2, "");
    WorkoutLibrary& lib = form.workoutLibrary;
    // Every workout read from the copy joins the displayed list under "My\\Group". The first
    // becomes the current one. If nothing is read, the current workout stays as it was.
    for (int i = 0; i < read.count(); ++i) {
        std::shared_ptr<TExercise> workout(read[i]);
        workout->group = "My\\Group";
        if (i == 0) lib.exercise = workout;
        lib.displayExerciseList.addEntry(workout);
    }
    lib.updateExerciseDisplay = true;
    lib.updateExerciseList = false;
    lib.buildExerciseGrid();
    lib.updateExerciseCountHeader();
    return true;
}

// Checks, in order: a workout, at most one external gpx part, and for a manual share both keys and
// their rules. It then builds the four texts, the record and its content rows, and starts the
// request cycle. The store's answers run the later steps. Failures up to the key checks only show
// a message; after that, exceptions are logged and the buttons come back.
void SharedWorkouts::downloadUploadToCloudClick(ui::Control*, const InvitationShare* fromInvitation) {
    TMyCloudHelper& h = *part.myCloudHelper;
    // Start time of this share, stored as the record's upload time.
    uploadTime_ = core::Clock::now();
    const std::shared_ptr<TExercise> ex = form.workoutLibrary.exercise;
    const std::string noWorkout = translation::get(2067, "You need an active and stored workout first.");
    if (!ex) {
        failShare(noWorkout);
        return;
    }
    std::string gpxStr;
    const int external = ex->containsExternalGPXParts();
    if (external > 1) {
        failShare(translation::get(2227, "Sorry but you can upload only structured workouts and gpx-workouts with "
                                         "Pedalzon-gpx/media-files or maximum one external gpx-file to cloud."));
        return;
    }
    // A failed zip read is logged and the share goes on with an empty gpx text.
    if (external == 1) {
        const std::string stored = ex->getExternalGPXPart();
        const std::string path = TFileUtils::adjustFilenameToOS(
            TFileUtils::searchFilename(stored, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2));
        std::optional<std::vector<std::string>> lines;
        try {
            lines = TFileUtils::readFileUTF8FromZip(path);
        } catch (const std::exception& e) {
            mlog::error("Error during upload to Pedalzon-Cloud: " + std::string(e.what()));
        }
        if (lines) gpxStr = normalizeGpxText(joinLines(*lines));
    }
    auto* cloudEdit = form.findChildAs<ui::TextControl>("eDownloadsCloudKey");
    auto* adminEdit = form.findChildAs<ui::TextControl>("eDownloadsAdminKey");
    // The helper's flag is read when the upload finishes, to start the group session.
    h.fromInvitation = fromInvitation != nullptr;
    if (fromInvitation) {
        // The invitation is copied, so makeGroupSessionCopy and the finishing step can read it
        // after the caller's object is gone.
        invitation = *fromInvitation;
    } else {
        invitation.reset();
        if (ex->filename.empty()) {
            failShare(noWorkout);
            return;
        }
        // Length is counted in UTF-16 units after trimming, and must be at least 10.
        if (!cloudEdit || core::utf16Length(trimmed(cloudEdit->text)) < 10) {
            failShare(translation::get(2066, "You have to input a Cloud-Key with minimum 10 characters first to upload "
                                             "the current workout (minimum one lower case, one upper case and one "
                                             "number)."));
            return;
        }
        if (!adminEdit || core::utf16Length(trimmed(adminEdit->text)) < 10) {
            failShare(translation::get(2082, "You have to input a Admin-Key with minimum 10 characters first to upload "
                                             "the current workout (minimum one lower case, one upper case and one "
                                             "number)."));
            return;
        }
    }
    // Commits the edit's text to form.cloudKey before the rule check. In an invitation share only
    // the cloud key is committed, and neither key is checked.
    eDownloadsCloudKeyExit(cloudEdit);
    if (!fromInvitation) {
        if (!passesKeyRule(form.cloudKey)) {
            failShare(translation::get(2084, "Cloud-key isn´t matching the requirements:") + " " + keyRuleText());
            return;
        }
        eDownloadsCloudKeyExit(adminEdit);
        if (!passesKeyRule(form.adminKey)) {
            failShare(translation::get(2085, "Admin-key isn´t matching the requirements:") + " " + keyRuleText());
            return;
        }
    }
    try {
        // Buttons stay disabled until the upload finishes, an exception is caught, or the group
        // copy fails. processMessages lets the progress text paint.
        form.planDownloads.enabledDownloadButtons(false);
        part.setDownloadStep(0, uploadText());
        if (form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(0);
        ui::App::instance().processMessages();
        // The cloud key becomes the group workout's code. On failure, makeGroupSessionCopy has
        // already re-enabled the buttons.
        if (fromInvitation && !makeGroupSessionCopy(form.cloudKey)) return;
        // Read again because the group copy may have replaced the current workout.
        const std::shared_ptr<TExercise> current = form.workoutLibrary.exercise;
        // The texts.
        const std::string pdzxStr = readJoined(current->filename);
        std::string playlist = current->playlist;
        // A path starting with '.' is taken relative to the reference folder, dropping its first
        // two characters. ".\\x.pdzp" becomes that folder plus "x.pdzp".
        if (!playlist.empty() && playlist[0] == '.')
            playlist = TFileUtils::adjustDir(form.appPathRef) + (playlist.size() > 2 ? playlist.substr(2) : "");
        const std::string pdzpStr = readJoined(playlist);
        // The download list is built in memory: header lines, one entry for the workout, then the
        // closing tags.
        std::vector<std::string> dlst = {"<?xml version=\"1.0\" ?>", "<Pedalzon>", "  <PedalzonDownloadlist>"};
        TDownloadEntryMedia media;
        if (const auto& save = form.workoutEditor.workoutSave; save && save->playlists) {
            media.playList1 = save->playlists->fileNames(1);
            media.playList2 = save->playlists->fileNames(2);
        }
        const TDownloadEntryFolders folders{form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2};
        writeDownloadListEntry(&dlst, *current, media, folders, false, core::Clock::now());
        dlst.push_back("  </PedalzonDownloadlist>");
        dlst.push_back("</Pedalzon>");
        const std::string dlstStr = joinLines(dlst);
        part.setDownloadStep(10, uploadText() + " (10%)");
        ui::App::instance().processMessages();
        ui::App::instance().processMessages();
        if (fromInvitation) form.showHourglass();
        // The record: the one of an earlier share of this file under this key, else a new one.
        const std::string fileName = TFileUtils::removePath(TFileUtils::adjustFilenameToOS(current->filename));
        // Keyed by cloud key plus bare file name. A repeat share of the same file under the same
        // key reuses the record and its row id.
        std::shared_ptr<TCloudExercise>& record = cloudDict[form.cloudKey + fileName];
        if (!record) {
            record = std::make_shared<TCloudExercise>();
            record->cloudKey = form.cloudKey;
            record->pdzxFilename = fileName;
        }
        record->originalFilename = current->filename;
        record->uploaded = uploadTime_;
        record->pdzpFilename = TFileUtils::removePath(TFileUtils::adjustFilenameToOS(playlist));
        record->author = current->author;
        record->adminKey = form.adminKey;
        record->pdzxStr = pdzxStr;
        record->pdzpStr = pdzpStr;
        record->dlstStr = dlstStr;
        record->gpxStr = gpxStr;
        h.exerciseToInsert = record;
        // No row id yet means the row is new and is inserted rather than updated.
        h.exerciseToInsertProcess = record->id.empty();
        h.exerciseContentListToInsert = contentRows(pdzxStr, pdzpStr, dlstStr, gpxStr);
        mlog::info("Insert to exerciseContent-Entries " + std::to_string(h.exerciseContentListToInsert.size()));
        // The state is set before the cycle, since the store's handlers read it to pick the next
        // step. An unknown table throws, and the catch below reports it.
        h.curZivoderDSTable = State::WRITE_EXERCISE_STEP1;
        if (!h.requestCycle(*part.csZivoderDS, h.connectedZivoderDS, kExercises, [this] { queryCloudExerciseForUpload(); }))
            throw std::runtime_error("unknown table " + kExercises);
    } catch (const std::exception& e) {
        mlog::error(std::string("Error during upload to Pedalzon-Cloud: ") + e.what());
        part.setDownloadStep(0, translation::get(2074, "Error during upload to Pedalzon-Cloud") + ": " + e.what());
        form.planDownloads.enabledDownloadButtons(true);
    }
}

// With a known row id it goes straight to writing the row. Otherwise it queries by key and file
// name for an existing row, and the store's answer carries on. Without a record it does nothing.
void SharedWorkouts::queryCloudExerciseForUpload() {
    TMyCloudHelper& h = *part.myCloudHelper;
    if (!h.exerciseToInsert) return;
    if (!h.exerciseToInsert->id.empty()) {
        writeCloudExerciseRow();
        return;
    }
    // The store binds the values as parameters: they are compared as they are.
    h.csZivoderDSFilter = {{"uploadDownloadKey", h.exerciseToInsert->cloudKey},
                           {"pdzxFilename", h.exerciseToInsert->pdzxFilename}};
    part.csZivoderDS->Query(h.csZivoderDSFilter, {});
}

void SharedWorkouts::writeCloudExerciseRow() {
    TMyCloudHelper& h = *part.myCloudHelper;
    if (!h.exerciseToInsert) return;
    const TCloudExercise& e = *h.exerciseToInsert;
    TFormatSettings fs;
    // The upload time is stamped again here, to the minute, rather than taken from uploadTime_.
    const std::vector<std::string> lines = {"uploadDownloadKey=" + e.cloudKey,
                                            "pdzxFilename=" + e.pdzxFilename,
                                            "pdzpFilename=" + e.pdzpFilename,
                                            "author=" + e.author,
                                            "adminKey=" + e.adminKey,
                                            "originalFilename=" + e.originalFilename,
                                            "uploaded=" + core::formatDateTime("yyyy-mm-dd hh:nn", core::Clock::now(), fs)};
    // Updates only a known row that isn't flagged as new; every other case inserts.
    if (!e.id.empty() && !h.exerciseToInsertProcess)
        part.csZivoderDS->Update({e.id}, lines);
    else
        part.csZivoderDS->Insert(lines);
}

// A new row has no old content, so it goes straight to inserting. Known content ids are split on
// commas and deleted first. Without them, the row's content rows are queried by workout id, and
// that query's answer carries on.
void SharedWorkouts::replaceCloudExerciseContent() {
    TMyCloudHelper& h = *part.myCloudHelper;
    if (!h.exerciseToInsert) return;
    TCloudExercise& e = *h.exerciseToInsert;
    const std::string step = uploadText() + " (update, ";
    if (h.exerciseToInsertProcess) {
        e.contentIds.clear();
        part.setDownloadStep(70, step + "70%)");
        processExerciseContentInsert();
        return;
    }
    if (!e.contentIds.empty()) {
        part.setDownloadStep(60, step + "60%)");
        h.exerciseContentDeleteList.clear();
        std::size_t from = 0;
        // "12,13,14" gives {"12","13","14"}; a trailing comma gives an empty last id.
        for (std::size_t at; (at = e.contentIds.find(',', from)) != std::string::npos; from = at + 1)
            h.exerciseContentDeleteList.push_back(e.contentIds.substr(from, at - from));
        h.exerciseContentDeleteList.push_back(e.contentIds.substr(from));
        // Cleared so that a later call doesn't queue the same ids for deletion again.
        e.contentIds.clear();
        part.deleteNextExerciseContent();
        return;
    }
    part.setDownloadStep(50, step + "50%)");
    h.csZivoderDSFilter = {{"cloudExercisesID", e.id}};
    part.csZivoderDS->Query(h.csZivoderDSFilter, {});
}

// Each call sends one batch of up to 100 rows taken from the front of the queue. The call that
// finds the queue empty finishes the upload. 250 rows go out as 100, 100 and 50, and the fourth
// call finishes.
void SharedWorkouts::processExerciseContentInsert() {
    TMyCloudHelper& h = *part.myCloudHelper;
    auto& queue = h.exerciseContentListToInsert;
    std::vector<std::vector<std::string>> batch;
    while (!queue.empty() && batch.size() < 100) {
        TExerciseContent& r = queue.front();
        // The piece's text is moved out, since the row is popped right after.
        batch.push_back({"cloudExercisesID=" + r.cloudExercisesId, "contentType=" + r.contentType,
                         "contentString=" + std::move(r.contentString), "contentOrder=" + r.contentOrder});
        queue.pop_front();
    }
    if (batch.empty()) {
        finishCloudExerciseUpload();
        return;
    }
    part.csZivoderDS->InsertAll(batch);
}

// The log tells insert from update by the new-row flag. An invitation share then opens the group
// session with the invitation's time, video-chat choice and inviter.
void SharedWorkouts::finishCloudExerciseUpload() {
    TMyCloudHelper& h = *part.myCloudHelper;
    part.setDownloadStep(100, translation::get(2075, "Workout stored in Pedalzon-Cloud"));
    form.planDownloads.enabledDownloadButtons(true);
    mlog::info(h.exerciseToInsertProcess ? "Workout inserted in Pedalzon-Cloud" : "Workout updated in Pedalzon-Cloud");
    if (h.fromInvitation && invitation)
        createGroupSessionX(invitation->sessionTime, invitation->withVideoChat, true, invitation->inviter);
}

// ---- Other buttons

void SharedWorkouts::btDownloadsChangeTPMembershipClick(ui::Control* sender) {
    // The rider chosen for download loses its premium state (-1) and refresh token. The
    // connections are saved even when no rider is chosen.
    TRider* rider = form.planDownloads.login.riderToDownload;
    if (rider) {
        rider->tpAccountPremium = -1;
        rider->tokens()->tpPlatformRefreshToken.clear();
    }
    form.connections.btConnectionsSaveClick(sender);
    if (ui::Control* button = form.findChild("btDownloadsChangeTPMembership")) button->visible = false;
}

// ---- Binding

void SharedWorkouts::bind() {
    CloudStorePart& c = part;
    c.queryCloudExercises = [this] { queryCloudExercises(); };
    c.showCloudExercises = [this] { showCloudExercises(); };
    c.reportNoCloudExercises = [this] { reportNoCloudExercises(); };
    c.queryCloudExerciseForUpload = [this] { queryCloudExerciseForUpload(); };
    c.writeCloudExerciseRow = [this] { writeCloudExerciseRow(); };
    c.replaceCloudExerciseContent = [this] { replaceCloudExerciseContent(); };
    c.finishCloudExerciseUpload = [this] { finishCloudExerciseUpload(); };
    c.myCloudHelper->processExerciseContentInsert = [this] { processExerciseContentInsert(); };
    ContentCloud& content = form.contentCloud;
    content.btDownloadsDownloadFromCloudClick = [this](ui::Control* sender) { btDownloadsDownloadFromCloudClick(sender); };
    content.deleteCloudData = [this](const std::string& id, int row) { deleteCloudData(id, row); };
    form.registerAnswer({49}, TPedalzonF::Answer::Yes, [this](ui::Control*, int) { downloadGroupWorkout(); });
    const auto click = [this](const char* name, ui::NotifyEvent event) {
        if (ui::Control* control = form.findChild(name)) control->onClick = std::move(event);
    };
    click("btDownloadUploadToCloud", [this](ui::Control* sender) { btDownloadUploadToCloudClick(sender); });
    click("btDownloadsDownloadFromCloud", [this](ui::Control* sender) { btDownloadsDownloadFromCloudClick(sender); });
    click("btDownloadsInfo", [this](ui::Control* sender) { btDownloadsDownloadFromCloudClick(sender); });
    click("btDownloadsChangeTPMembership", [this](ui::Control* sender) { btDownloadsChangeTPMembershipClick(sender); });
    for (const char* name : {"eDownloadsCloudKey", "eDownloadsAdminKey"})
        if (ui::Control* edit = form.findChild(name)) {
            edit->onExit = [this](ui::Control* sender) { eDownloadsCloudKeyExit(sender); };
            edit->onKeyDown = [this](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift) {
                eDownloadsCloudKeyKeyDown(sender, key, keyChar, shift);
            };
        }
}

// The object is created only once; binding runs on each call and assigns the handlers again.
void bindSharedWorkouts(CloudStorePart& part) {
    if (!part.sharedWorkouts) part.sharedWorkouts = std::make_shared<SharedWorkouts>(part, part.form);
    part.sharedWorkouts->bind();
}
