// The window's side of the update check, the update page, the start page's picture and the
// first activation's look at the version file.

#include <chrono>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/cloud/StartPages.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPageState.h"
#include "mainform/shell/Urls.h"
#include "platform/Shell.h"
#include "ui/App.h"

namespace fs = std::filesystem;
using online::content::UpdateSender;

namespace {

// A missing language box and an empty selection both give "EN"; the same text later picks the
// start page archive and is sent with the update check.
std::string languageOf(const TPedalzonF& form) {
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage");
    const std::string text = box ? box->selectedText() : std::string();
    return text.empty() ? std::string("EN") : text;
}

// True only for an existing regular file of nonzero size; a missing file or any filesystem error
// gives false instead of throwing, so callers treat absent and empty files alike.
bool hasContent(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec) && fs::file_size(fs::path(path), ec) > 0 && !ec;
}

// The reference path stands in when no separate program data directory is configured.
std::string programDataOf(const TPedalzonF& form) {
    return form.programDataDirectory.empty() ? form.appPathRef : form.programDataDirectory;
}

}  // namespace

// The form itself is matched by identity, other controls by name; null or any other control is
// None, which, like every non-button kind, gets no error dialog for a missing server and an
// overall maximum of 1.
UpdateSender ContentDownloads::updateSenderOf(const ui::Control* sender) const {
    if (!sender) return UpdateSender::None;
    if (sender == &form) return UpdateSender::MainForm;
    if (sender->name == "sgDownloads") return UpdateSender::Downloads;
    if (sender->name == "eWizardCode") return UpdateSender::WizardCode;
    if (sender->name == "btDownloadCheckForUpdates" || sender->name == "btDownloadExerciseType")
        return UpdateSender::Button;
    return UpdateSender::None;
}

void ContentDownloads::btDownloadCheckForUpdatesClick(ui::Control* sender) {
    mlog::info("btDownloadCheckforUpdatesClick");
    const UpdateSender kind = updateSenderOf(sender);
    form.planDownloads.clearDownloadInfoMessage();
    // A check started from the wizard code field keeps the code the user typed; every other
    // trigger clears it.
    if (kind != UpdateSender::WizardCode) form.planDownloads.resetDownloadCode();
    // A device folder is tested only when one of the two download device choices points at it; a
    // missing folder stops the check with an error before any state changes or a thread starts.
    for (int device = 1; device <= 2; ++device) {
        const std::string& folder = device == 1 ? form.externalDevice1 : form.externalDevice2;
        if (form.downloadDeviceE != device && form.downloadDeviceM != device) continue;
        std::error_code ec;
        if (!fs::is_directory(fs::path(TFileUtils::adjustFilenameToOS(folder)), ec)) {
            form.showInfo(translation::get(2043, "Connect the following device first:") + " " + folder, mtError);
            return;
        }
    }
    // This guard comes after the device test, so a missing device is reported even while a
    // download runs.
    if (!threadFree()) {
        mlog::info("Update check refused: a download runs");
        return;
    }
    downloadCancel = false;
    // Either a chosen download server or the default content server must be known; with neither,
    // only a button press shows an error, while automatic checks just log.
    const ContentServer server = contentServerOf(form.configList.getStringValue("DefaultContentServer", ""));
    const std::string chosen = cloud().chosenDownloadServer();
    if (chosen.empty() && server.host.empty()) {
        mlog::info("Check for updates: no content server set");
        if (kind == UpdateSender::Button)
            form.showInfo(translation::get(2013, "Can´t download file ") + " no content server set", mtError);
        return;
    }
    // Button checks run three overall steps and other triggers one; the same number goes into
    // setup->overallMax so the worker's steps match the bar.
    const int max = kind == UpdateSender::Button ? 3 : 1;
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setMaxAndValue(max, 0);
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setValue(0);

    // The setup is shared with the worker lambda, so it and the pointers inside it stay valid
    // until the thread ends.
    auto setup = std::make_shared<online::content::UpdateCheckSetup>();
    setup->proxySetting = form.configList.getStringValue("HttpProxy", "");
    const online::DownloadAccount account = cloud().downloadAccount();
    setup->prepareRequest = [account](online::HttpRequest& r) { online::downloadAuthEvent(r, account); };
    setup->serverBase = chosen.empty() ? server.httpSuffix + "//" + server.host + "/" : chosen;
    // The "https:" fallback applies only to this field; serverBase above is built from the raw
    // suffix.
    setup->httpSuffix = server.httpSuffix.empty() ? std::string("https:") : server.httpSuffix;
    if (const auto* box = form.findChildAs<ui::ComboBox>("cbConfigDownloadURL")) setup->serverIndex = box->itemIndex();
    setup->windowsStore = form.windowsStore;
    setup->appPathRef = form.appPathRef;
    setup->installedVersionFile = TFileUtils::adjustDir(TFileUtils::adjustDir(form.appPath) + "docs") + "Pedalzon.version";
    setup->programData = programDataOf(form);
    setup->language = languageOf(form);
    setup->overallMax = max;
    setup->versions = &cloud().programVersion;
    setup->cancel = &downloadCancel;
    // The record is published to cloud().downloadInfo, and the worker lambda and stepDone each
    // hold their own shared_ptr, so setup->record stays valid for the thread even if downloadInfo
    // is replaced.
    auto record = std::make_shared<TDownloadInfo>();
    cloud().downloadInfo = record;
    setup->record = record.get();
    TPedalzonF* owner = &form;
    const std::atomic<bool>* cancel = &downloadCancel;
    // Saving is skipped once a cancel was requested; otherwise it runs through the application's
    // synchronize call because it touches form controls.
    setup->saveConfig = [owner, cancel] {
        if (*cancel) return;
        ui::App::instance().synchronize([owner] {
            owner->settingsHelp.configSaveEnabled(1);
            owner->settingsHelp.btConfigSaveClick(owner->findChild("btConfigSave"));
        });
    };
    // Errors are queued to the UI loop, so the worker goes on without waiting for the message.
    setup->showError = [owner](const std::string& text) {
        ui::App::instance().queue([owner, text] { owner->showInfo(text, mtError); });
    };
    setup->stepDone = [this, record](const std::string& text) { stepDone(record.get(), text, true); };
    // The buttons come back only through the doEnableDownloadButtons flag that the worker sets
    // when it finishes.
    form.planDownloads.enabledDownloadButtons(false);
    // Set before the thread starts, so threadFree refuses a second check at once; the worker
    // clears it as its last step.
    threadBusy_ = true;
    thread_ = std::thread([this, setup, record, kind] {
        const online::content::UpdateCheckResult result = online::content::runUpdateCheck(updateCheckState, *setup, kind);
        RideDisplay& display = form.rideDisplay;
        // The worker draws nothing itself: a fetched list only queues a flag for the workout
        // library, and the other results are left as RideDisplay flags and request texts.
        if (result.listFetched) {
            TPedalzonF* f = &form;
            ui::App::instance().queue([f] { f->workoutLibrary.updateExerciseList = true; });
        }
        if (result.showDownloadList) display.showDownloadList = true;
        if (result.showUpdateInfo) {
            display.setRequestText(&RideDisplay::programVersion, cloud().programVersion.programVersion);
            display.setRequestText(&RideDisplay::programDate, cloud().programVersion.programDate);
            display.showUpdateInfo = true;
        }
        display.doEnableDownloadButtons = true;
        threadBusy_ = false;
    });
}

// With Alt held, the release notes open instead of the update page; the translation table may
// replace the default notes address.
void ContentDownloads::btDownloadUpdateToolClick(ui::Control*) {
    if (TPedalzonF::isAltKeyPressed()) {
        const std::string notes = translation::get(1684, mainform::defaultUrl("releaseNotes"));
        mlog::info("Open release notes " + notes);
        platform::Shell::open(notes);
        return;
    }
    // The update is installed from the update page; nothing is fetched or started here.
    const std::string page = form.configList.getStringValue("UpdatePageURL", mainform::defaultUrl("updatePage"));
    mlog::info("Open update page " + page);
    platform::Shell::open(page);
}

void ContentDownloads::checkVersionAtStartUp() {
    try {
        // The ".next" version file in the reference path is left by the last check, so its
        // modification time is when that check ran.
        const std::string next = TFileUtils::adjustDir(form.appPathRef) + "Pedalzon.version.next";
        std::error_code ec;
        // A missing or empty file counts as outdated and forces a fresh check.
        bool old = !hasContent(next);
        TDateTime changed = 0;
        if (!old) {
            const auto written = fs::last_write_time(fs::path(next), ec);
            const auto age = fs::file_time_type::clock::now() - written;
            // seconds / 86400 counts whole days, so 36 hours gives 1 and is still fresh, while 48
            // hours gives 2 and triggers a check.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
            // Whole days since the last check greater than 1.
            old = seconds / 86400 > 1;
            // TDateTime counts days, so the age is turned into a day fraction and subtracted from
            // now; the result is used only for the log line.
            changed = core::Clock::now() - static_cast<double>(seconds) / 86400.0;
        }
        if (old) {
            mlog::info("time to check version again");
            // The form as sender maps to MainForm, so this check runs one overall step and shows
            // no dialog when no server is set.
            cloud().btDownloadCheckForUpdatesClick(&form);
            return;
        }
        mlog::info("Last Version check: " + core::formatDateTime("yyyy-mm-dd hh:nn:ss", changed, form.myFormatSettings));
        const std::string downloads = TFileUtils::adjustDir(TFileUtils::adjustDir(programDataOf(form)) + "downloads");
        const std::string startPage = online::content::startPageFileName(languageOf(form));
        // Zeroing the current version of a missing local file makes the comparisons below ask for
        // that file again.
        if (!hasContent(downloads + "Pedalzon.dlst.zip")) cloud().programVersion.setCurrentDownloadVersion(0);
        if (!hasContent(downloads + startPage)) cloud().programVersion.setCurrentStartPageVersion(0);
        cloud().programVersion.read(next, TFileUtils::adjustDir(TFileUtils::adjustDir(form.appPath) + "docs") + "Pedalzon.version",
                            languageOf(form));
        const int dv = cloud().programVersion.downloadVersion();
        const int cdv = cloud().programVersion.currentDownloadVersion();
        // The list counts as current only when both versions are nonzero and the installed one is
        // not older: 5/5 and 6/5 need nothing, 5/6 needs a download, and 0 on either side always
        // does.
        const bool needList = !(cdv >= dv && dv != 0 && cdv != 0);
        mlog::info(std::string(needList ? "need new" : "Don´t need new") + " Pedalzon.dlst.zip download (" +
                   std::to_string(dv) + "/" + std::to_string(cdv) + ")");
        bool needStartPage = false;
        // The start page is compared only when the list is current, since either need leads to the
        // same call below.
        if (!needList) {
            const int sv = cloud().programVersion.startPageVersion();
            const int csv = cloud().programVersion.currentStartPageVersion();
            needStartPage = csv < sv;
            mlog::info(std::string(needStartPage ? "need new " : "Don´t need new ") + startPage + " download (" +
                       std::to_string(sv) + "/" + std::to_string(csv) + ")");
        }
        // The downloads grid as sender makes this a Downloads check, again with one step and no
        // dialog for a missing server.
        if (needList || needStartPage) cloud().btDownloadCheckForUpdatesClick(form.findChild("sgDownloads"));
    } catch (const std::exception& e) {
        mlog::info("Can´t check version number during FormActivation: " + std::string(e.what()));
    }
}

// The form's "StartPageDefault" bitmap is handed to the list as the fallback page picture.
void ContentDownloads::initStartPage() {
    const std::string archive = TFileUtils::adjustDir(TFileUtils::adjustDir(programDataOf(form)) + "downloads") +
                                online::content::startPageFileName(languageOf(form));
    std::shared_ptr<const ui::Bitmap> builtIn;
    if (ui::BitmapPtr b = form.getBitmap("StartPageDefault")) builtIn = b;
    startPageList = std::make_unique<TStartPageList>(archive, languageOf(form), builtIn);
    const TStartPage& page = startPageList->getStartPage();
    // The wizard picture is replaced only by a non-default page that has a bitmap, and then with a
    // copy of it; the link is stored in every case.
    if (auto* picture = form.findChildAs<ui::Image>("iWizardPic"); picture && page.bitmap && !page.defaultPage)
        picture->bitmap = std::make_shared<ui::Bitmap>(*page.bitmap);
    mainform::startpage::state(form).iWizardPicLink = page.link;
}
