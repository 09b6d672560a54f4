/*
 * Carries out the actions on the ride shown on the results page: deleting it with its sibling
 * files, exporting its tcx and fit files to a folder or by mail, opening a platform page or
 * queueing an upload, the manual hand-overs to Garmin Connect and Polar Flow, header edits that
 * arm the save button, and CSV export. bindControls ties the page's buttons, icons, edits and lap
 * table to these methods. registerAnswers ties the answers to the questions asked here to their
 * follow-ups, so each question is finished by its registered handler. Sibling files are found by
 * swapping ".pdzt" in the ride's filename. The uploadedToPlatform bit mask records which platforms
 * have the ride, and it is read and changed only under the ride's lock.
 */
#include "mainform/history/RideHistoryActions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Clock.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "mainform/connections/Connections.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryActionsCsv.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/Urls.h"
#include "mainform/uploads/Uploads.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "platform/Folders.h"
#include "platform/Shell.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "ui/Control.h"

namespace fs = std::filesystem;

namespace mainform::results {

namespace {

// Passes each byte through unsigned char, because std::tolower on a negative char is undefined.
// Only ASCII letters are changed, so the length stays the same.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The error_code overload makes a missing or unreadable path give false instead of throwing. An
// empty path is false without touching the file system.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// An empty folder stays empty, so `withSlash(folder) + name` becomes the bare name.
std::string withSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
    return folder + "/";
}

// Keeps the trailing separator: "a/b/c.pdzt" gives "a/b/", and a path with no separator gives "".
std::string folderOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// "a/b/c.pdzt" gives "c.pdzt", and a path with no separator is returned whole.
std::string nameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Replaces the first occurrence, letter case as given.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// A missing control is ignored. When no bitmap of that name exists, the name is still stored but
// the old bitmap stays shown.
void setImage(TPedalzonF& form, const char* control, const std::string& image) {
    if (auto* picture = form.findChildAs<ui::Image>(control)) {
        picture->bitmapName = image;
        if (ui::BitmapPtr bitmap = form.getBitmap(image)) picture->bitmap = bitmap;
        picture->repaint();
    }
}

bool checked(TPedalzonF& form, const char* name) { return mainform::isCheckedBox(form.findChild(name)); }

// A missing control counts as not checked.
bool radioOn(TPedalzonF& form, const char* name) {
    const auto* r = form.findChildAs<ui::RadioButton>(name);
    return r && r->isChecked();
}

struct PlatformName {
    const char* text;
    std::int64_t bit;
};
// Maps a lower-case platform name to its bit in uploadedToPlatform. platformBitOfName needs an
// exact match after lowering; any other name maps to 0.
constexpr PlatformName kPlatformNames[] = {
    {"strava", 1},         {"trainingpeaks", 4},  {"garmin", 8},        {"polar", 16},       {"todaysplan", 32},
    {"tredict", 64},       {"intervals", 128},    {"speedville", 512},  {"runalyze", 1024},  {"pushinglimits", 2048},
    {"2peak", 4096},       {"suunto", 8192},      {"finalsurge", 16384}, {"trainerday", 32768}, {"athletica", 65536},
    {"wahoo", 131072},     {"coros", 262144},     {"humango", 524288},  {"xert", 1048576},   {"mapmytracks", 2097152}};

// Platform code -> icon image and page path.
struct PlatformPage {
    const char* image;
    const char* path;
};
// A function-local static, built once on first use. The keys are the codes kept in the upload
// button's tagString. `image` is the icon name, to which hover adds "H", and `path` is appended to
// the host that defaultUrl gives for the code.
const std::map<std::string, PlatformPage>& platformPages() {
    static const std::map<std::string, PlatformPage> pages = {
        {"TP", {"TrainingPeaks", "/#calendar"}},
        {"STRAVA", {"Strava", ""}},
        {"GC", {"GarminConnect", ""}},
        {"PL", {"PolarFlow", ""}},
        {"TD", {"TodaysPlan", ""}},
        {"IT", {"Intervals", ""}},
        {"TR", {"Tredict", "/app/training"}},
        {"SV", {"SpeedVille", "/category/app/"}},
        {"RU", {"Runalyze", "/dashboard"}},
        {"PU", {"PushingLimits", ""}},
        {"2P", {"2Peak", "/calendar/#/week"}},
        {"SU", {"Suunto", "/"}},
        {"FS", {"FinalSurge", "/calendar"}},
        {"TX", {"TrainerDay", "/"}},
        {"AT", {"Athletica", "/athlete#/dashboard"}},
        {"WA", {"Wahoo", "/"}},
        {"CO", {"Coros", "/admin/views/dash-board"}},
        {"HU", {"Humango", "/home"}},
        {"XE", {"Xert", "/my-fitness"}},
        {"MM", {"MapMyTracks", "/"}}};
    return pages;
}

// An unknown code gives "", and callers then show the plain "Upload" icon.
std::string platformImage(const std::string& code) {
    const auto it = platformPages().find(code);
    return it == platformPages().end() ? std::string() : it->second.image;
}

// An empty URL does nothing. Each error line from the shell is logged.
void openPage(const std::string& url) {
    if (url.empty()) return;
    mlog::info("Shell::open " + url);
    platform::Shell::open(url, [](const std::string& line) { mlog::error(line); });
}

}  // namespace

// Finds ".pdzt" in a lowered copy, so any letter case matches, but splices the original string, so
// the rest keeps its case; the lengths agree because lowering keeps them. Example: "R/Ride.PDZT"
// with ".tcx" gives "R/Ride.tcx". Only the first occurrence is replaced. A name without it gives
// "", which isFile rejects.
std::string siblingOf(const std::string& rideFile, const std::string& ext) {
    const auto at = lower(rideFile).find(".pdzt");
    if (at == std::string::npos) return {};
    return rideFile.substr(0, at) + ext + rideFile.substr(at + 5);
}

// Example: "Garmin" gives 8 and "Polar" gives 16. A name not in the table gives 0, which callers
// take as "no platform".
std::int64_t platformBitOfName(const std::string& text) {
    const std::string key = lower(text);
    for (const PlatformName& p : kPlatformNames)
        if (key == p.text) return p.bit;
    return 0;
}

// An unknown code, or a code without a default URL, gives "". Tredict with the language "DE" uses
// the "TR.de" URL key. Trailing slashes are trimmed because every path starts with one: host "h/"
// with "/calendar" gives "h/calendar".
std::string platformPage(const std::string& code, const std::string& language) {
    const auto it = platformPages().find(code);
    if (it == platformPages().end()) return {};
    const std::string key = code == "TR" && language == "DE" ? "TR.de" : code;
    std::string host = mainform::defaultUrl(key);
    if (host.empty()) return {};
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + it->second.path;
}

// ---- RideActions

RideActions::RideActions(TPedalzonF& form, RideHistory& history) : form_(form), history_(history) {
    // The default hand-over folders, in order: the app's shared downloads path, then
    // $HOME/Downloads/. The second is "" when HOME is unset or empty. The Garmin hand-over tries
    // them in order and skips a folder that does not exist.
    handoverFolders = [] {
        const char* home = std::getenv("HOME");
        return std::vector<std::string>{TFileUtils::getAppSharedDownloadsPath(std::string()),
                                        home && *home ? std::string(home) + "/Downloads/" : std::string()};
    };
}

// Returns the first hand-over folder as it is, even "". The shared path of appPathRef is used only
// when the hook is unset or gives no folders.
std::string RideActions::downloadsFolder() const {
    const std::vector<std::string> folders = handoverFolders ? handoverFolders() : std::vector<std::string>();
    return folders.empty() ? TFileUtils::getAppSharedDownloadsPath(form_.appPathRef) : folders.front();
}

// Rider 1's radio button is checked before rider 2's. A radio button whose rider has no ride falls
// through to the loaded ride, which may be null.
std::shared_ptr<TTraining> RideActions::chosenRide() const {
    WorkoutRun& run = form_.workoutRun;
    if (radioOn(form_, "rbTrainingRider1X") && run.trainingRider1Set) return run.trainingRider1.load();
    if (radioOn(form_, "rbTrainingRider2X") && run.trainingRider2Set) return run.trainingRider2.load();
    return history_.loadedTraining;
}

// Controls that are not found are skipped. Each icon click calls its button's handler with the
// button as sender, so the handler sees the same sender as for a button click. A second call
// replaces all handlers except the lap table's, which is bound only while it has none.
void RideActions::bindControls() {
    const auto click = [this](const char* name, std::function<void(ui::Control*)> handler) {
        if (ui::Control* c = form_.findChild(name)) c->onClick = std::move(handler);
    };
    click("btTrainingsDelete", [this](ui::Control* s) { btTrainingsDeleteClick(s); });
    click("btTrainingsShare", [this](ui::Control* s) { btTrainingsShareClick(s); });
    click("btTrainingsToDownload", [this](ui::Control* s) { btTrainingsToDownloadClick(s); });
    click("btTrainingsUpload", [this](ui::Control* s) { btTrainingsUploadClick(s); });
    click("iTrainingsDelete", [this](ui::Control*) { btTrainingsDeleteClick(form_.findChild("btTrainingsDelete")); });
    click("iTrainingsSave", [this](ui::Control*) {
        if (form_.rideHistory.storage) form_.rideHistory.storage->btTrainingsSaveClick(form_.findChild("btTrainingsSave"));
    });
    click("iTrainingsShare", [this](ui::Control*) { btTrainingsShareClick(form_.findChild("btTrainingsShare")); });
    click("iTrainingsToDownload",
          [this](ui::Control*) { btTrainingsToDownloadClick(form_.findChild("btTrainingsToDownload")); });
    click("iTrainingsUpload", [this](ui::Control*) { btTrainingsUploadClick(form_.findChild("btTrainingsUpload")); });

    // Hover images: the save icon by its own state, the others by their button's.
    struct Hover {
        const char* image;
        const char* button;
        const char* on;
        const char* off;
    };
    const Hover hovers[] = {{"iTrainingsSave", nullptr, "SaveH", "SaveA"},
                            {"iTrainingsShare", "btTrainingsShare", "shareFacebookH", "shareFacebookA"},
                            {"iTrainingsToDownload", "btTrainingsToDownload", "tcxH", "tcxA"}};
    for (const Hover& h : hovers) {
        ui::Control* image = form_.findChild(h.image);
        if (!image) continue;
        // Reads the enabled state at each mouse event, not at binding, so the hover image follows
        // the button's current state.
        const auto enabled = [this, h, image] {
            const ui::Control* owner = h.button ? form_.findChild(h.button) : image;
            return owner && owner->enabled;
        };
        image->onMouseEnter = [this, h, enabled](ui::Control*) {
            if (enabled()) setImage(form_, h.image, h.on);
        };
        image->onMouseLeave = [this, h, enabled](ui::Control*) {
            if (enabled()) setImage(form_, h.image, h.off);
        };
    }
    // The upload icon's name comes from the button's tag at hover time: tag "GC" gives
    // "GarminConnectH" on enter and "GarminConnect" on leave. An empty or unknown tag gives
    // "UploadH" and "Upload".
    if (ui::Control* image = form_.findChild("iTrainingsUpload")) {
        const auto hover = [this](bool on) {
            const ui::Control* button = form_.findChild("btTrainingsUpload");
            if (!button || !button->enabled) return;
            const std::string base = platformImage(button->tagString);
            setImage(form_, "iTrainingsUpload", (base.empty() ? std::string("Upload") : base) + (on ? "H" : ""));
        };
        image->onMouseEnter = [hover](ui::Control*) { hover(true); };
        image->onMouseLeave = [hover](ui::Control*) { hover(false); };
    }

    // Header edits: every key arms the save button; the number fields filter their keys.
    const auto filtered = [this](const char* name, std::string allowed) {
        auto* edit = form_.findChild(name);
        if (!edit) return;
        edit->onKeyDown = [this, allowed](ui::Control*, std::uint16_t&, char32_t& keyChar, ui::ShiftState) {
            if (!allowed.empty() && keyChar >= 32 &&
                (keyChar > 127 || allowed.find(static_cast<char>(keyChar)) == std::string::npos))
                keyChar = 0;
            armSave();
        };
        // Only Edit controls have change tracking. For them, a change that is tracked arms the
        // save button as well.
        if (auto* e = dynamic_cast<ui::Edit*>(edit)) {
            e->onChangeTracking = [this](ui::Control*) { armSave(); };
        }
    };
    filtered("eTrainingsExercise", "");
    filtered("eTrainingsFTP", "0123456789:");
    filtered("eTrainingsMaxBPM", "0123456789");
    filtered("eTrainingsRiderName", "");
    // Leaving the name field checks whether a platform name was typed into it; see
    // eTrainingsRiderNameExit.
    if (ui::Control* name = form_.findChild("eTrainingsRiderName"))
        name->onExit = [this](ui::Control* s) { eTrainingsRiderNameExit(s); };
    // The lap table's right click opens the export menu while it is enabled (its item is made
    // at start-up, after the binding).
    if (auto* laps = form_.findChildAs<ui::Grid>("sgTrainingLaps"); laps && !laps->onMouseDown)
        laps->onMouseDown = [this](ui::Control* sender, ui::MouseButton button, ui::ShiftState, float x, float y) {
            // Left clicks are ignored. The menu's first item is bound again at each right click
            // because it is made after bindControls runs. The menu opens at the click point
            // converted to absolute coordinates.
            auto* menu = form_.findChildAs<ui::PopupMenu>("exportTrainingCSVPopup");
            if (button != ui::MouseButton::Right || !menu || !menu->enabled || menu->items.empty()) return;
            menu->items[0].onClick = [this](ui::Control*) { exportTrainingCSV(); };
            const ui::PointF at = sender->localToAbsolute({x, y});
            menu->popup(at.x, at.y);
        };
}

void RideActions::registerAnswers() {
    using mainform::Answer;
    // The question carries the filename in its context, and deleteLoadedTraining compares it with
    // the ride loaded now.
    form_.registerAnswer({5}, Answer::Yes,
                         [this](ui::Control*, int) { deleteLoadedTraining(form_.questions.modalResultString()); });
    // Yes saves the screenshot and then shares it with the text of the question's edit field. Both
    // Yes and No drop the kept screenshot and its filename.
    form_.registerAnswer({77}, Answer::Yes, [this](ui::Control*, int) {
        saveShareScreenshot(false);
        shareSocial(history_.shareScreenshotFilename, mainform::textOf(form_.findChild("eQuestion")),
                    translation::get(1521, mainform::defaultUrl("web")));
        history_.shareScreenshot.reset();
        history_.shareScreenshotFilename.clear();
    });
    form_.registerAnswer({77}, Answer::No, [this](ui::Control*, int) {
        history_.shareScreenshot.reset();
        history_.shareScreenshotFilename.clear();
    });
    // Clears startUploadTraining so the upload queue can take its next step. Then it opens the
    // folder that handOver put in the question's context, followed by the import page of Garmin
    // Connect.
    form_.registerAnswer({38}, Answer::Yes, [this](ui::Control*, int) {
        form_.uploads.startUploadTraining = false;
        const std::string folder = form_.questions.modalResultString();
        mlog::info("Open explorer.exe " + folder);
        if (!folder.empty()) platform::Shell::open(folder, [](const std::string& line) { mlog::error(line); });
        const std::string host = platformPage("GC", "");
        if (!host.empty()) form_.settingsHelp.requestURLinDefaultBrowser(host + "/modern/import-data");
    });
    // The Polar answer has no folder to open: it frees the queue and opens the favourites page.
    form_.registerAnswer({60}, Answer::Yes, [this](ui::Control*, int) {
        form_.uploads.startUploadTraining = false;
        const std::string host = platformPage("PL", "");
        if (!host.empty()) form_.settingsHelp.requestURLinDefaultBrowser(host + "/favorites");
    });
}

// ---- Delete

void RideActions::btTrainingsDeleteClick(ui::Control*) {
    // Only a loaded ride with a filename can be deleted. The question passes the filename on so
    // the answer can check it.
    const std::shared_ptr<TTraining> ride = history_.loadedTraining;
    if (!ride || ride->filename.empty()) {
        mlog::info("btTrainingsDeleteClick: no ride");
        return;
    }
    form_.showQuestion(translation::get(3001, "Should I delete the training") + " " + ride->filename + " " +
                           translation::get(3002, "?"),
                       5, 0, TModalContext{{}, ride->filename});
}

void RideActions::deleteLoadedTraining(const std::string& filename) {
    const std::shared_ptr<TTraining> ride = history_.loadedTraining;
    // The answer deletes the ride it asked about, not one loaded since.
    if (!ride || ride->filename.empty() || ride->filename != filename) {
        mlog::info("deleteTraining: no ride");
        return;
    }
    std::error_code ec;
    // Removes the ride file and its .tcx and .gpx siblings. Empty names and missing files are
    // skipped, and a failed removal is logged without stopping the others.
    for (const std::string& file : {ride->filename, siblingOf(ride->filename, ".tcx"), siblingOf(ride->filename, ".gpx")}) {
        if (file.empty() || !isFile(file)) continue;
        if (!fs::remove(file, ec)) mlog::error("Can´t delete " + file + ": " + ec.message());
    }
    // Frees the storage's loaded ride, clears the pointer and runs ResetLoadedTraining. When that
    // hook loads another ride, that ride is shown.
    if (history_.storage) history_.storage->freeLoadTraining();
    history_.loadedTraining.reset();
    history_.ResetLoadedTraining();
    if (history_.loadedTraining) history_.displayTraining(history_.loadedTraining, true, false, false, "b");
    // Greys out the "loaded" radio button. Clearing StyledFontColor makes the white font set here
    // win over the style's colour.
    if (auto* loaded = form_.findChildAs<ui::TextControl>("rbTrainingLoaded")) {
        loaded->enabled = false;
        loaded->textSettings.fontColor = 0xFFFFFFFF;
        loaded->styledSettings &= ~ui::StyledFontColor;
        loaded->repaint();
    }
}

// ---- To-download and upload

void RideActions::storeLoadedFirst(const char* sender) {
    // Saves the loaded ride first only when it is unsaved and the save button is enabled. The
    // calling button is passed as sender.
    const ui::Control* save = form_.findChild("btTrainingsSave");
    const std::shared_ptr<TTraining> loaded = history_.loadedTraining;
    if (save && save->enabled && loaded && !loaded->isStored && history_.storage)
        history_.storage->btTrainingsSaveClick(form_.findChild(sender));
}

void RideActions::btTrainingsToDownloadClick(ui::Control*) {
    storeLoadedFirst("btTrainingsToDownload");
    const std::shared_ptr<TTraining> ride = chosenRide();
    if (!ride || ride->filename.empty()) {
        mlog::info("btTrainingsToDownloadClick: no ride");
        return;
    }
    const std::string tcx = siblingOf(ride->filename, ".tcx");
    const std::string fit = siblingOf(ride->filename, ".fit");
    const std::string garmin = siblingOf(ride->filename, "_garmin.fit");
    std::string reworked;
    try {
        // The reworked tcx is a separate file. On an exception or an empty result the original tcx
        // is used, and at the end the reworked file is deleted only when it differs from the
        // original.
        reworked = TTraining::reworkTcxFile(tcx, "", form_.myFormatSettings, 0);
    } catch (const std::exception& e) {
        mlog::error("reworkTcxFile: " + std::string(e.what()));
    }
    if (reworked.empty()) reworked = tcx;

    // By mail, the rider, an email address and a mailer are all needed. The attachments are the
    // tcx, plus the fit and Garmin fit when they exist. The result is shown later through the
    // callback, which keeps a plain pointer to the form.
    if (checked(form_, "cbConfigTcxByMail")) {
        const TRider* rider = form_.riderList ? form_.riderList->getRider(ride->riderID) : nullptr;
        if (!rider) {
            form_.showInfo(translation::get(2387, "I can´t find the following user:") + " " + ride->riderID, mtError);
            return;
        }
        if (rider->email.empty()) {
            form_.showInfo(
                translation::get(2388, "You have to input an email address for the following user first:") + " " +
                    rider->name,
                mtError);
            return;
        }
        if (!form_.settingsHelp.sendEmail) {
            mlog::info("TCXByMail: no mailer");
            return;
        }
        mainform::MailRequest mail;
        mail.to = rider->email;
        mail.replyTo = mainform::defaultUrl("support");
        mail.subject = "FIT/TCX-File " + ride->exercise + " (" + rider->name + ")";
        mail.htmlBody = translation::get(
            2389, "Attached you find the tcx-file for your training to import it to your platform manually.");
        mail.attachmentPaths.push_back(reworked);
        if (isFile(fit)) mail.attachmentPaths.push_back(fit);
        if (isFile(garmin)) mail.attachmentPaths.push_back(garmin);
        const std::string to = rider->email;
        TPedalzonF* form = &form_;
        form_.settingsHelp.sendEmail(mail, [form, to](bool ok, const std::string& error) {
            if (ok)
                form->showInfo(translation::get(2390, "mail send successfully:") + " " + to, mtInformation);
            else
                form->showInfo(translation::get(2391, "mail can´t be sent to:") + " " + to +
                                   (error.empty() ? std::string() : " (" + error + ")"),
                               mtError);
        });
        return;
    }

    // Without mail, a save dialog proposes the fit file's name in the downloads folder. Example:
    // ride "R/Ride.pdzt" saved as "D/x.fit" gives the tcx "D/Ride.tcx" and the fit "D/x.fit", and
    // the Garmin fit goes to the downloads folder. The ".pdzt" swap here is case-sensitive.
    const std::string downloads = withSlash(downloadsFolder());
    const std::string chosen = form_.getSaveFileName(translation::get(2310, "Store the tcx-File"), downloads,
                                                     nameOf(fit), "FIT-Files (*.fit)|*.fit");
    if (chosen.empty()) return;
    const std::string tcxTarget = withSlash(folderOf(chosen)) + replaceFirst(nameOf(ride->filename), ".pdzt", ".tcx");
    std::error_code ec;
    // A fresh home may have no downloads folder yet.
    fs::create_directories(folderOf(chosen), ec);
    if (isFile(garmin)) fs::create_directories(downloads, ec);
    mlog::info("copy " + reworked + " to " + tcxTarget);
    // Copying a file onto itself is skipped. Existing targets are overwritten, and each failure is
    // logged with the shared error code.
    const auto copy = [&ec](const std::string& from, const std::string& to) {
        if (from == to) return;
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
            mlog::error("Can´t copy " + from + " to " + to + ": " + ec.message());
    };
    if (isFile(reworked)) copy(reworked, tcxTarget);
    if (isFile(fit)) copy(fit, chosen);
    if (isFile(garmin)) copy(garmin, downloads + nameOf(garmin));
    if (reworked != tcx) fs::remove(reworked, ec);
}

void RideActions::btTrainingsUploadClick(ui::Control* sender) {
    storeLoadedFirst("btTrainingsUpload");
    const std::shared_ptr<TTraining> ride = chosenRide();
    if (!ride) {
        mlog::info("btTrainingsUploadClick: no ride");
        return;
    }
    // A platform code in the button's tag, set when a hand-over finishes, makes the click open
    // that platform's page instead of uploading. The language is the combo box's selected text;
    // only "DE" changes the result, and only for Tredict.
    const ui::Control* button = sender ? sender : form_.findChild("btTrainingsUpload");
    const std::string code = button ? button->tagString : std::string();
    if (!code.empty() && platformPages().count(code)) {
        const auto* language = form_.findChildAs<ui::ComboBox>("cbConfigLanguage");
        const std::string lang = language && language->itemIndex() >= 0 ? language->selectedText() : std::string();
        openPage(platformPage(code, lang));
        return;
    }
    const TRider* rider = form_.riderList ? form_.riderList->getRider(ride->riderID) : nullptr;
    if (!rider) {
        form_.showInfo(translation::get(2108, "Rider unknown") + ": " + ride->riderID, mtError);
        return;
    }
    // When the list's count is zero or unchanged after addTraining, the ride was not queued. The
    // user is then shown the rider's platform mask and the ride's uploaded mask.
    history_.finishStoreTrainings = true;
    if (!form_.trainingUploadList) form_.trainingUploadList = std::make_unique<TTrainingUploadList>();
    const int before = form_.trainingUploadList->count();
    form_.trainingUploadList->addTraining(ride, rider);
    if (form_.trainingUploadList->count() == 0 || form_.trainingUploadList->count() == before) {
        std::int64_t uploaded = 0;
        {
            auto guard = ride->lock();
            uploaded = ride->uploadedToPlatform;
        }
        form_.showInfo(translation::get(2647, "You need to activate the platform to upload to in the user profile "
                                              "first:|Strava/TrainingPeaks/GarminConnect/TodaysPlan/Tredict|"
                                              "Intervals/SpeedVille/Runalyze/PushingLimits/2Peak|"
                                              "Suunto/FinalSurge/TrainerDay/Athletica") +
                           "|" + std::to_string(rider->useTrainingDataPlatform) + "/" + std::to_string(uploaded),
                       mtInformation);
    }
}

// ---- Hand-overs

void RideActions::setUploadIcon(const std::string& code) {
    // An empty code shows the plain "Upload" icon; otherwise the platform's icon. The tag read by
    // btTrainingsUploadClick is set to the code.
    if (ui::Control* button = form_.findChild("btTrainingsUpload")) button->tagString = code;
    setImage(form_, "iTrainingsUpload", code.empty() ? std::string("Upload") : platformImage(code));
}

namespace {

struct Handover {
    const char* name;  // log name
    std::int64_t bit;
    const char* code;
    const char* ext;  // sibling handed over
    const char* kind;  // "fit" / "tcx" in the log lines
    int followUp;
};

}  // namespace

// Used for Garmin (bit 8) and Polar (bit 16). It copies the sibling file into a downloads folder,
// marks the ride as uploaded to that platform, saves the ride and asks whether to open the
// platform. It stops early when there is no ride, the bit is already set, there is no filename or
// sibling, the rider is unknown, no folder exists, or the copy fails; each early stop clears
// startUploadTraining. On success only a Yes answer clears it.
static void handOver(TPedalzonF& form, RideActions& actions, const std::shared_ptr<TTraining>& ride, const Handover& h,
                     const std::vector<std::string>& folders, const std::function<void(const std::string&)>& setIcon) {
    mlog::info(std::string(h.name));
    // Every early exit frees the upload queue for its next step.
    const auto leave = [&form] { form.uploads.startUploadTraining = false; };
    if (!ride) {
        mlog::info(std::string(h.name) + ": no ride");
        return leave();
    }
    std::string filename;
    std::string riderID;
    {
        // Copies the filename and rider ID under the lock so the file work below runs without
        // holding it.
        auto guard = ride->lock();
        if ((ride->uploadedToPlatform & h.bit) != 0 || ride->filename.empty()) return leave();
        filename = ride->filename;
        riderID = ride->riderID;
    }
    const std::string sibling = siblingOf(filename, h.ext);
    if (!isFile(sibling)) {
        mlog::info(std::string(h.kind) + "-File don´t exists");
        return leave();
    }
    const TRider* rider = form.riderList ? form.riderList->getRider(riderID) : nullptr;
    if (!rider) {
        form.showInfo(translation::get(2108, "Rider unknown") + ": " + riderID, mtError);
        return leave();
    }
    std::string source = sibling;
    // Garmin prefers the "_garmin.fit" sibling when it exists.
    if (h.bit == 8) {
        const std::string garmin = siblingOf(filename, "_garmin.fit");
        if (isFile(garmin)) source = garmin;
    }
    // Set before the folder search and the copy, so the name stays even when a later step stops.
    actions.dragDropFileName = source;
    std::string folder;
    if (h.bit == 8) {
        // Garmin takes the first folder that exists. Polar takes the first folder unchecked, and
        // "" then makes the target the bare file name.
        for (std::size_t i = 0; i < folders.size() && folder.empty(); ++i) {
            if (isDir(folders[i]))
                folder = withSlash(folders[i]);
            else
                mlog::info("DownloadsPath won´t exists: " + folders[i]);
        }
        if (folder.empty()) {
            // There is no public downloads folder here.
            mlog::info("PublicDownloadsPath won´t exists");
            form.showInfo(translation::get(2350, "Unfortunately we can't find any System-Download-Directory to store "
                                                 "the Garmin-File before the upload."),
                          mtInformation);
            return leave();
        }
    } else {
        folder = folders.empty() ? std::string() : withSlash(folders.front());
    }
    const std::string target = folder + nameOf(source);
    mlog::info(std::string("search ") + h.kind + "-file " + target);
    // An existing target is reused and never overwritten; the copy itself uses copy_options::none.
    if (isFile(target)) {
        mlog::info(std::string("found ") + h.kind + "-file " + target);
    } else {
        if (h.bit != 8) mlog::info("copy to " + target);
        std::error_code ec;
        if (!fs::copy_file(source, target, fs::copy_options::none, ec)) {
            mlog::error("Can´t copy " + source + " to " + target + ": " + ec.message());
            return leave();
        }
    }
    bool all = false;
    {
        // Sets the bit, checks whether every platform the rider uses is now done, and saves the
        // file, all under one lock. A failed save is only logged, and the bit stays set in memory.
        auto guard = ride->lock();
        ride->uploadedToPlatform |= h.bit;
        all = allUploadsDone(ride->uploadedToPlatform, rider->useTrainingDataPlatform);
        try {
            ride->save(ride->filename, form.myFormatSettings, false, false, form.majorVersion, form.minorVersion, -1,
                       form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        } catch (const std::exception& e) {
            mlog::error(std::string(h.name) + ": " + e.what());
        }
    }
    if (h.bit == 8) {
        form.connections.addConnectionProgress(100, translation::get(1614, "Training-result uploaded"));
    }
    // The button gets the platform's icon and code only when all the rider's platforms are done.
    if (all) setIcon(h.code);
    if (ui::Control* button = form.findChild("btTrainingsUpload")) button->enabled = true;
    std::string text;
    if (h.bit == 8)
        text = translation::get(2164, "The fit-file for the manual import to GarminConnect is stored in Download-Folder:") +
               "\r\n" + target + "\r\n\r\n" +
               translation::get(2351, "Unfortunatley there is no possibility for an automatic import into GarminConnect "
                                      "(until now).|Should I open GarminConnect in browser to open the file manually "
                                      "(Search or Drag&Drop from Explorer-Windows)?");
    else
        text = translation::get(2218, "The tcx-file for the manual import to Polar-Flow is stored in Download-Folder:") +
               "\r\n" + target + "\r\n\r\n" +
               translation::get(2219, "Unfortunatley there is no possibility for an automatic import into Polar-Flow "
                                      "(until now).|Should I open Polar-Flow in browser to open the file manually "
                                      "(Import route+Search)?");
    // Yes and No both use the same follow-up number. Garmin's question carries the target's folder
    // for its answer to open.
    form.showQuestion(text, h.followUp, h.followUp, TModalContext{{}, h.bit == 8 ? folderOf(target) : std::string()});
}

void RideActions::uploadTrainingGarmin(const std::shared_ptr<TTraining>& ride) {
    // Garmin searches every hand-over folder in order. Polar below gets only downloadsFolder.
    handOver(form_, *this, ride, {"uploadTrainingGarmin", 8, "GC", ".fit", "fit", 38}, handoverFolders(),
             [this](const std::string& code) { setUploadIcon(code); });
}

void RideActions::uploadTrainingPolar(const std::shared_ptr<TTraining>& ride) {
    const std::vector<std::string> folders{downloadsFolder()};
    handOver(form_, *this, ride, {"uploadTrainingPolar", 16, "PL", ".tcx", "tcx", 60}, folders,
             [this](const std::string& code) { setUploadIcon(code); });
}

// ---- Header edits

void RideActions::armSave() {
    // Nothing is armed while no ride is loaded.
    if (!history_.loadedTraining) return;
    if (ui::Control* save = form_.findChild("btTrainingsSave")) save->enabled = true;
    setImage(form_, "iTrainingsSave", "SaveA");
}

std::string RideActions::riderNameFor(const TTraining& ride) const {
    const TRider* rider = form_.riderList ? form_.riderList->getRider(ride.riderID) : nullptr;
    // An unknown rider shows the rider ID instead.
    return rider ? rider->name : ride.riderID;
}

// Typing a platform name into the rider field and leaving it, for example "Garmin", clears that
// platform's bit (8). The field gets the rider's name back in both cases. Only when the bit was
// set is the ride saved, the upload button enabled and the plain icon shown again. Other text is
// left as typed.
void RideActions::eTrainingsRiderNameExit(ui::Control* sender) {
    ui::Control* field = sender ? sender : form_.findChild("eTrainingsRiderName");
    const std::int64_t bit = platformBitOfName(mainform::textOf(field));
    const std::shared_ptr<TTraining> ride = history_.loadedTraining;
    if (bit == 0 || !ride) return;
    bool set = false;
    {
        auto guard = ride->lock();
        set = (ride->uploadedToPlatform & bit) != 0;
    }
    if (!set) {
        mlog::info("Nothing to remove uploaded info for id: " + std::to_string(bit));
        mainform::setTextOf(field, riderNameFor(*ride));
        return;
    }
    mlog::info("Remove uploaded info for id: " + std::to_string(bit));
    mainform::setTextOf(field, riderNameFor(*ride));
    {
        auto guard = ride->lock();
        ride->uploadedToPlatform &= ~bit;
    }
    if (history_.storage) history_.storage->btTrainingsSaveClick(form_.findChild("btTrainingsSave"));
    if (ui::Control* button = form_.findChild("btTrainingsUpload")) button->enabled = true;
    setUploadIcon("");
}

// ---- CSV export

void RideActions::exportTrainingCSV() {
    // Chooses in order: the "loaded" radio button with a loaded ride, rider 1's ride, rider 2's
    // ride, then the loaded ride anyway.
    WorkoutRun& run = form_.workoutRun;
    const std::shared_ptr<TTraining> r1 = run.trainingRider1Set ? run.trainingRider1.load() : nullptr;
    const std::shared_ptr<TTraining> r2 = run.trainingRider2Set ? run.trainingRider2.load() : nullptr;
    std::shared_ptr<TTraining> ride;
    int which = 0;
    if (radioOn(form_, "rbTrainingLoadedX") && history_.loadedTraining) {
        ride = history_.loadedTraining;
    } else if (radioOn(form_, "rbTrainingRider1X") && r1) {
        ride = r1;
        which = 1;
    } else if (radioOn(form_, "rbTrainingRider2X") && r2) {
        ride = r2;
        which = 2;
    } else if (history_.loadedTraining) {
        ride = history_.loadedTraining;
    }
    if (!ride) {
        mlog::info("exportTrainingCSV: no ride");
        return;
    }
    std::string name;
    const std::string today = TStringUtils::myDateToStr(core::Clock::now(), form_.myFormatSettings);
    // A ride with a file proposes its name with ".pdzt" changed to ".csv". A running ride without
    // a file uses its exercise file's name with "_<date>.csv", or "TrainingRider1_<date>" when it
    // has none.
    if (which == 0 || !ride->filename.empty())
        name = replaceFirst(nameOf(ride->filename), ".pdzt", ".csv");
    else if (ride->exerciseFilename.empty())
        name = std::string(which == 1 ? "TrainingRider1_" : "TrainingRider2_") + today;
    else
        name = replaceFirst(nameOf(ride->exerciseFilename), ".pdzx", "_" + today + ".csv");
    const std::string file = form_.getSaveFileName(
        translation::get(2256, "Choose a filename to export this training result grid to CSV"),
        withSlash(downloadsFolder()), name, "CSV-Files (*.csv)|*.csv");
    if (file.empty()) return;
    // For a running ride the other rider's running ride, if there is one, goes into the CSV too; a
    // loaded ride is exported alone.
    const std::shared_ptr<TTraining> other = which == 1 ? r2 : which == 2 ? r1 : nullptr;
    const auto riderOf = [this](const std::shared_ptr<TTraining>& r) -> const TRider* {
        return r && form_.riderList ? form_.riderList->getRider(r->riderID) : nullptr;
    };
    // A failure while building or writing the lines is shown to the user, not thrown on.
    try {
        const std::vector<std::string> lines =
            trainingCSV(*ride, riderOf(ride), other.get(), riderOf(other), form_.deviceList.get());
        TFileUtils::writeFile2(file, lines);
    } catch (const std::exception& e) {
        form_.showInfo(translation::get(2265, "Can´t writ file:") + " " + e.what(), mtError);
    }
}

}  // namespace mainform::results
