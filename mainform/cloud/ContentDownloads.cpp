// The window's side of the content file downloads: starting the engine on its thread or on
// the UI thread, its progress on the two bars, and the requests it leaves for the tick.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/cloud/StartPages.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "online/HttpClients.h"
#include "online/content/FileDownloads.h"
#include "ui/App.h"

// What one download run carries from the UI thread to the loop.
struct FileDownloadRun {
    // The run's own copies of the caller's files, added one by one in downloadFiles; the loop
    // reads only these.
    TNecessaryFileList list{true};
    // Held as a shared pointer so the offer stays alive for the whole run; null when sharedOffer
    // finds no match, which also skips the grid update at the end of the run.
    TDisplayExercisePtr offer;
    // Compared at the end of the run with "music", "video" and "metro" to decide whether the media
    // files are read again.
    std::string offerCode;
    // When true the end of the run asks for the download list; when false the library's current
    // exercise is read again instead.
    bool requestDownloadList = false;
    // The thread's record; null in main-thread mode.
    std::shared_ptr<TDownloadInfo> record;
    // The stored download times, read on the UI thread and handed to downloadFileList.
    std::map<std::string, std::string> times;
    std::string proxySetting;
    // Copied into the request hook, which passes it to downloadAuthEvent for each request.
    online::DownloadAccount account;
    int serverIndex = 0;
    bool h265 = false;
    // Maximum of the overall bar; the file count when the window has no overall handler.
    int overallMax = 0;
    std::string programData;
    // Made on the UI thread before the loop; doDownloadFiles wraps its option with the cancel
    // check.
    std::unique_ptr<online::DownloadProgress> progress;
    // Step bar maximum; stays 100 when the window has no step handler.
    int stepMax = 100;
    // Files the caller wrote itself (embedded workout, playlist, course).
    int additional = 0;
};

namespace {

// Reads a check box by name; a missing control gives `fallback`, so without
// cbConfigDownloadInThread downloads run in thread mode.
bool checked(const TPedalzonF& form, const char* name, bool fallback) {
    const ui::Control* box = form.findChild(name);
    return box ? mainform::isCheckedBox(box) : fallback;
}

// The shared offer behind a raw one: in the download list or in the library's groups.
TDisplayExercisePtr sharedOffer(TPedalzonF& form, const TDownloadExercise* offer) {
    // Matches by address: first in the download list, then in each library group's four media
    // slots; a null or unknown offer gives null.
    if (!offer) return nullptr;
    for (const auto& entry : form.contentCloud.DownloadList.downloadExerciseList)
        if (entry.get() == offer) return entry;
    auto& groups = form.workoutLibrary.displayExerciseList;
    for (int i = 0; i < groups.count(); ++i) {
        TDisplayExercise& e = *groups[i];
        for (const TDisplayExercisePtr* slot : {&e.audioExercise, &e.audioVideoExercise, &e.videoExercise, &e.exerciseOnly})
            if (slot->get() == offer) return *slot;
    }
    return nullptr;
}

// The windows' objects.
std::mutex gObjectsMutex;
// One object per window, keyed by the window's address; the mutex guards only the map, not the
// objects.
std::map<const TPedalzonF*, std::unique_ptr<ContentDownloads>> gObjects;

}  // namespace

ContentDownloads::ContentDownloads(TPedalzonF& owner) : form(owner) {}

ContentDownloads::~ContentDownloads() { stopDownloads(); }

// operator[] adds an empty slot for a new window, which is then filled; later calls return the
// same object.
ContentDownloads& ContentDownloads::of(TPedalzonF& form) {
    std::lock_guard lock(gObjectsMutex);
    auto& kept = gObjects[&form];
    if (!kept) kept = std::make_unique<ContentDownloads>(form);
    return *kept;
}

void ContentDownloads::release(TPedalzonF& form) {
    // The object is taken out under the lock and stopped after the lock is released, so waiting
    // for the thread never holds gObjectsMutex; it is destroyed when `gone` leaves scope, after
    // the hooks are cleared.
    std::unique_ptr<ContentDownloads> gone;
    {
        std::lock_guard lock(gObjectsMutex);
        const auto it = gObjects.find(&form);
        if (it == gObjects.end()) return;
        gone = std::move(it->second);
        gObjects.erase(it);
    }
    gone->stopDownloads();
    // The hooks must not reach the freed object.
    ContentCloud& c = form.contentCloud;
    c.syncDownloadProgress = nullptr;
    c.btDownloadCheckForUpdatesClick = nullptr;
    c.btDownloadUpdateToolClick = nullptr;
    c.migrateFilenames = nullptr;
    c.migrateFilenames2 = nullptr;
    c.downloadFreeMediaPdzf = nullptr;
    form.groupRemote.startGroupSessionFromCode = nullptr;
}

// The hooks capture the object by reference, so they stay valid only until release clears them.
void ContentDownloads::bind(TPedalzonF& form) {
    ContentDownloads& d = of(form);
    ContentCloud& c = form.contentCloud;
    c.syncDownloadProgress = [&d] { d.syncDownloadProgress(); };
    c.btDownloadCheckForUpdatesClick = [&d](ui::Control* sender) { d.btDownloadCheckForUpdatesClick(sender); };
    c.btDownloadUpdateToolClick = [&d](ui::Control* sender) { d.btDownloadUpdateToolClick(sender); };
    c.migrateFilenames = [&d] { return d.migrateFilenames(); };
    c.migrateFilenames2 = [&d] { return d.migrateFilenames2(); };
    c.downloadFreeMediaPdzf = [&d](std::map<std::string, std::string>& times) { d.downloadFreeMediaPdzf(times); };
    form.groupRemote.startGroupSessionFromCode = [&d] { d.startGroupSessionFromCode(); };
    // Only buttons with no click handler yet get one, and it calls through the cloud's hook rather
    // than the object itself.
    for (const char* name : {"btDownloadCheckForUpdates", "btDownloadExerciseType"})
        if (ui::Control* button = form.findChild(name); button && !button->onClick)
            button->onClick = [&c](ui::Control* sender) { c.btDownloadCheckForUpdatesClick(sender); };
}

ContentCloud& ContentDownloads::cloud() const { return form.contentCloud; }

// The start-up registers the program, program-data and device folders.
bool ContentDownloads::mayWrite(const std::string& path) const { return TFileUtils::isInsideProgramFolders(path); }

// The thread clears threadBusy_ as its last step, so a joinable thread that is not busy has
// finished and is joined here; assigning a new std::thread to a joinable one would call
// std::terminate.
bool ContentDownloads::threadFree() {
    if (threadBusy_) return false;
    if (thread_.joinable()) thread_.join();
    return true;
}

// On the UI thread the current record, if any, takes the update; on any other thread the record is
// null and the update is queued to the UI thread.
void ContentDownloads::setDownloadStepDone(const std::string& text, bool withPercent) {
    stepDone(ui::App::instance().isUiThread() ? cloud().downloadInfo.get() : nullptr, text, withPercent);
}

void ContentDownloads::stepDone(TDownloadInfo* record, const std::string& text, bool withPercent) {
    // For example "clip.mp4" becomes "clip.mp4 (100%)" when withPercent is set.
    const std::string shown = withPercent ? text + " (100%)" : text;
    if (record) {
        // The step bar's maximum, or 100 without a step handler, so the tick shows the bar full.
        const float max = form.myDownloadStepHandler ? static_cast<float>(form.myDownloadStepHandler->maxValue()) : 100;
        record->update([&](TDownloadInfo::Values& v) {
            v.downloadStepValue = max;
            v.downloadStepText = shown;
        });
        return;
    }
    // Without a record the window pointer and a copy of the text are queued, so the bars change
    // only on the UI thread.
    TPedalzonF* owner = &form;
    ui::App::instance().queue([owner, shown] {
        if (owner->myDownloadStepHandler) owner->myDownloadStepHandler->setToMaxValue();
        if (auto* label = owner->findChildAs<ui::TextControl>("lDownloadStep")) label->setText(shown);
    });
}

void ContentDownloads::downloadFiles(const TNecessaryFileList& list, TDownloadExercise* offer, bool requestDownloadList) {
    // Only one threaded run at a time; a finished thread is joined by threadFree before this run
    // starts.
    if (!threadFree()) {
        mlog::info("Download refused: another download runs");
        return;
    }
    // Clears a cancel left by an earlier stopDownloads, which would otherwise end this run's
    // transfers at once.
    downloadCancel = false;
    auto run = std::make_shared<FileDownloadRun>();
    for (const TNecessaryFile* f : list) run->list.add(new TNecessaryFile(*f));
    run->offer = sharedOffer(form, offer);
    if (offer) run->offerCode = offer->code;
    run->requestDownloadList = requestDownloadList;
    run->times = DownloadsTab::of(form).readDownloadTimes();
    // Takes the caller's count of files it wrote itself and zeroes the shared counter, so a later
    // run does not count them again.
    run->additional = DownloadsTab::of(form).additionalDownloaded.exchange(0);
    run->proxySetting = form.configList.getStringValue("HttpProxy", "");
    run->account = cloud().downloadAccount();
    if (const auto* box = form.findChildAs<ui::ComboBox>("cbConfigDownloadURL")) run->serverIndex = box->itemIndex();
    run->h265 = checked(form, "cbConfigVideoH265", false);
    run->overallMax = form.myDownloadAllHandler ? form.myDownloadAllHandler->maxValue() : list.count();
    if (form.myDownloadStepHandler) run->stepMax = form.myDownloadStepHandler->maxValue();
    run->programData = form.appPathRef;
    // Whatever `list` belonged to may go while the copy downloads; the offer is held.
    const bool inThread = checked(form, "cbConfigDownloadInThread", true);
    if (inThread) {
        mlog::info("Download in multi-thread");
        // The record is published before the thread starts so the ride display tick can copy it to
        // the bars.
        run->record = std::make_shared<TDownloadInfo>();
        cloud().downloadInfo = run->record;
        // Idle mode is switched only when not already deactivated; in thread mode the tick may
        // switch it back when the run asked for the download list.
        if (!form.isIdleDeactivated) form.changeIdleMode(true);
        run->progress = cloud().makeDownloadProgress();
        cloud().inDownloadFiles = true;
        // Set before the thread starts so threadFree and stopDownloads see the run at once; the
        // thread clears it after the loop returns.
        threadBusy_ = true;
        // The lambda holds `run`, keeping the copied list, offer and record alive for the whole
        // loop.
        thread_ = std::thread([this, run] {
            doDownloadFiles(run);
            threadBusy_ = false;
        });
        return;
    }
    mlog::info("Download in main-thread");
    // Idle mode is restored only if this call switched it on; the panels stay disabled during the
    // blocking loop.
    const bool switched = !form.isIdleDeactivated;
    if (switched) form.changeIdleMode(true);
    form.enablePanels(false);
    run->progress = cloud().makeDownloadProgress();
    doDownloadFiles(run);
    form.enablePanels(true);
    if (switched) form.changeIdleMode(false);
}

void ContentDownloads::doDownloadFiles(const std::shared_ptr<FileDownloadRun>& run) {
    const TDateTime begin = core::Clock::now();
    cloud().inDownloadFiles = true;
    RideDisplay& display = form.rideDisplay;
    display.hasDownloadErrors = false;
    TDownloadInfo* record = run->record.get();
    TPedalzonF* owner = &form;
    online::content::FileDownloadResult result;
    // An empty list counts as success even though nothing is fetched.
    result.success = run->list.count() == 0;
    // Starts from the files the caller wrote itself, so the summary counts them too.
    int count = run->additional;
    try {
        online::PreparedClient prepared = online::setupDownloadHttpClient(run->proxySetting);
        online::setupHttpRequest(prepared.options);
        online::DownloadProgress* progress = run->progress.get();
        if (progress) {
            auto option = progress->option();
            const std::atomic<bool>* cancel = &downloadCancel;
            // Returning false ends the transfer, so a cancel stops the current file as well as the
            // loop; otherwise the progress option decides, or true without one.
            prepared.options.progress = [option, cancel](std::int64_t received, std::int64_t total) {
                if (*cancel) return false;
                return option ? option(received, total) : true;
            };
        }
        const online::Http client(prepared.options);
        online::content::FileDownloadSetup setup;
        setup.client = &client;
        const online::DownloadAccount account = run->account;
        setup.prepareRequest = [account](online::HttpRequest& request) { online::downloadAuthEvent(request, account); };
        setup.proxyText = prepared.proxyNote;
        setup.serverIndex = run->serverIndex;
        setup.h265 = run->h265;
        setup.overallMax = run->overallMax;
        setup.programData = run->programData;
        setup.now = [] { return core::Clock::now(); };
        setup.cancel = &downloadCancel;
        setup.mayWrite = [this](const std::string& path) { return mayWrite(path); };
        // Each file start resets the step bar; e.g. n=2, m=5 gives "run step 2 of 5". In thread
        // mode only the record changes; in main-thread mode the bars change directly and
        // processMessages keeps the window painting during the blocking loop.
        setup.fileStarted = [record, owner](int n, int m, const std::string& stepText) {
            const std::string all = "run step " + TStringUtils::IntToStrFormated(n) + " of " + TStringUtils::IntToStrFormated(m);
            if (record) {
                record->update([&](TDownloadInfo::Values& v) {
                    v.downloadStepValue = 0;
                    v.downloadAllText = all;
                    v.downloadStepText = stepText;
                });
                return;
            }
            if (owner->myDownloadStepHandler) owner->myDownloadStepHandler->setValueAndInfo(0, stepText);
            if (auto* label = owner->findChildAs<ui::TextControl>("lDownloadAll")) label->setText(all);
            TPedalzonF::processMessages();
        };
        setup.stepDone = [this, record](const std::string& text) { stepDone(record, text, true); };
        // Moves the overall bar to the count of finished files, through the record or directly.
        setup.fileDone = [record, owner](int n) {
            if (record)
                record->setAllValue(static_cast<float>(n));
            else if (owner->myDownloadAllHandler)
                owner->myDownloadAllHandler->setValue(n);
        };
        // Each attempt at a file starts with a reset progress.
        setup.beforeAttempt = [progress] {
            if (progress) progress->reset();
        };
        result = online::content::downloadFileList(run->list, setup, run->times);
    } catch (const std::exception& e) {
        // Any exception ends the whole run as a failure with a translated error text.
        result.success = false;
        result.errorText = translation::get(2013, "Can´t download file:") + " " + e.what();
        mlog::error("Can´t download files (4): " + std::string(e.what()));
    }
    count += result.count;
    // In thread mode the error goes into the record, which the tick shows only when the run asked
    // for the download list; in main-thread mode it is shown at once.
    if (!result.errorText.empty()) {
        display.hasDownloadErrors = true;
        if (record)
            record->setErrorText(result.errorText);
        else
            form.showInfo(result.errorText, mtError);
    }
    const TDateTime end = core::Clock::now();
    // Media files are read again after media offers and after the media selector's pair.
    const std::string& code = run->offerCode;
    // E.g. the media selector's pair, two files with the second a video, rereads the media even
    // without an offer code.
    if (code == "music" || code == "video" || code == "metro" ||
        (run->list.count() == 2 && TFileUtils::isVideo(run->list[1]->filename)))
        display.doReadAllPlayfiles = true;
    // The grid row is updated only when the offer was found and the run yielded a workout or
    // course; the pointer is set under requestMutex because the tick reads it.
    if (run->offer && (result.workout || result.course)) {
        {
            std::lock_guard lock(display.requestMutex);
            curDownloadExercise = run->offer;
        }
        display.doUpdateExerciseGrid = true;
    }
    // Uses the total count, including the caller's own files, and the run's start and end times.
    const std::string summary = online::content::downloadSummary(count, begin, end, !result.success);
    const bool requestList = run->requestDownloadList;
    if (record) {
        // All end-of-run requests go into one update so the tick sees them together;
        // freeDownloadInfo tells it to drop the record and join the thread.
        record->update([&](TDownloadInfo::Values& v) {
            v.downloadAllText = summary;
            v.requestUpdateList = requestList;
            if (!requestList) v.rereadExercise = true;
            v.freeDownloadInfo = true;
        });
    } else {
        if (auto* label = form.findChildAs<ui::TextControl>("lDownloadAll")) label->setText(summary);
        display.doEnableDownloadButtons = true;
        auto& library = form.workoutLibrary;
        if (!requestList && library.exercise)
            library.readExerciseFromFilename(library.exercise->filename, form.sportType, false, false, false, false,
                                             false, false);
        const auto visible = [this](const char* name) {
            const ui::Control* c = form.findChild(name);
            return c && c->visible;
        };
        // The download list flag is set from the request unless the download tab, its panel and
        // the cloud button are all visible, in which case it is left as it is.
        if (!(visible("tiDownload") && visible("pDownload3") && visible("btDownloadsDownloadFromCloud")))
            display.showDownloadList = requestList;
    }
    // Cleared before the finish so downloadPendingFiles can start the next run.
    cloud().inDownloadFiles = false;
    // The bars and play buttons change on the UI thread.
    const auto finish = [owner, this] {
        TPedalzonF& f = *owner;
        ui::Control* all = f.myDownloadAllHandler ? f.myDownloadAllHandler->pbConnections : nullptr;
        // The bars and exercise label are hidden only while the overall bar sits in pWorkouts.
        if (all && all->parent() && all->parent()->name == "pWorkouts") {
            all->visible = false;
            if (f.myDownloadStepHandler && f.myDownloadStepHandler->pbConnections)
                f.myDownloadStepHandler->pbConnections->visible = false;
            if (ui::Control* label = f.findChild("lExercises")) label->visible = false;
        }
        // exchange(false) re-enables the play buttons once, and only for a run that
        // greyPlayForDownload marked.
        if (inDownloadForBrokenExercise.exchange(false)) enablePlayAfterDownload();
    };
    // On the UI thread the finish runs at once; from the thread it is handed to the UI thread
    // unless the run was cancelled, in which case the bars and play buttons stay as they are.
    if (ui::App::instance().isUiThread())
        finish();
    else if (!downloadCancel)
        ui::App::instance().synchronize(finish);
}

void ContentDownloads::greyPlayForDownload() {
    // Set first so the finish of the next run re-enables the play buttons.
    inDownloadForBrokenExercise = true;
    WorkoutRun& run = form.workoutRun;
    for (ui::Control* c : {static_cast<ui::Control*>(run.c.btPlay), run.c.rPlay, run.c.btPlayerPlay})
        if (c) c->enabled = false;
    run.setImage(run.c.btPlay, "PlayRoundG");
    run.setImage(form.findChildAs<ui::Image>("iPlayerPlay"), "PlayRoundG");
}

void ContentDownloads::enablePlayAfterDownload() {
    WorkoutRun& run = form.workoutRun;
    // The main play buttons are re-enabled only when no event race code is set.
    if (form.groupRemote.eventRaceCode.empty()) {
        run.setPlayButtons(true);
        run.setImage(run.c.btPlay, "PlayRound");
    }
    if (run.c.rPlay) run.c.rPlay->visible = true;
    if (run.c.rPause) run.c.rPause->visible = false;
    if (ui::Control* play = run.c.btPlayerPlay) {
        play->enabled = true;
        const auto* all = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities");
        // The player's play button shows only when the all-functionalities box exists and is
        // checked and the window is not in full screen.
        play->visible = all && all->isChecked() && !form.inFullscreenMode;
    }
    run.setImage(form.findChildAs<ui::Image>("iPlayerPlay"), "PlayRound");
    if (run.c.btPlayerPause) run.c.btPlayerPause->visible = false;
    mlog::info("enabledPlay (downloadFiles)");
}

void ContentDownloads::syncDownloadProgress() {
    const std::shared_ptr<TDownloadInfo> record = cloud().downloadInfo;
    if (!record) return;
    // takeForTick gives the values to show now; they are rounded with lround, e.g. a step value of
    // 42.5 shows as 43.
    const TDownloadInfo::Values v = record->takeForTick();
    if (form.myDownloadAllHandler)
        form.myDownloadAllHandler->setValueAndInfo(static_cast<std::int32_t>(std::lround(v.downloadAllValue)),
                                                   v.downloadAllText);
    if (form.myDownloadStepHandler)
        form.myDownloadStepHandler->setValueAndInfo(static_cast<std::int32_t>(std::lround(v.downloadStepValue)),
                                                    v.downloadStepText);
    // freeDownloadInfo is set before the thread clears threadBusy_, so the thread can still be
    // busy here; threadFree or stopDownloads then joins it later.
    if (v.freeDownloadInfo) {
        cloud().downloadInfo.reset();
        // The thread has ended its work with the record; it is joined here.
        if (!threadBusy_ && thread_.joinable()) thread_.join();
    }
    auto& library = form.workoutLibrary;
    if (v.rereadExercise && library.exercise)
        library.readExerciseFromFilename(library.exercise->filename, form.sportType, false, false, false, false, false,
                                         false);
    // Idle mode ends when no exercise is loaded or the play button is enabled.
    if (v.requestUpdateList) {
        form.planDownloads.enabledDownloadButtons(true);
        const ui::Control* play = form.findChild("btPlay");
        if (!library.exercise || (play && play->enabled)) form.changeIdleMode(false);
        form.rideDisplay.showDownloadList = true;
        if (!v.errorText.empty()) form.showInfo(v.errorText, mtError);
    }
}

void ContentDownloads::stopDownloads() {
    // Set even without a thread; it stays set until the next downloadFiles clears it.
    downloadCancel = true;
    if (!thread_.joinable()) return;
    ui::App& app = ui::App::instance();
    const bool uiThread = app.isUiThread();
    // Waits in 1 ms steps until the thread clears threadBusy_, then joins it.
    while (threadBusy_) {
        // A step waiting for the window is let through.
        if (uiThread) app.runSynchronized();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

void ContentDownloads::downloadPendingFiles() {
    std::vector<std::string> names;
    // Swapping empties the workout's pending list, so the names are dropped even when the download
    // is refused below.
    names.swap(form.workoutRun.pendingDownloads);
    if (names.empty()) return;
    if (cloud().inDownloadFiles) {
        form.showInfo(translation::get(2315, "Please wait until the current download is finished to start the next "
                                             "download"),
                      mtInformation);
        return;
    }
    // The chosen download server wins; otherwise the base is built from DefaultContentServer as
    // httpSuffix + "//" + host + "/".
    const ContentServer server = contentServerOf(form.configList.getStringValue("DefaultContentServer", ""));
    std::string base = cloud().chosenDownloadServer();
    if (base.empty() && !server.host.empty()) base = server.httpSuffix + "//" + server.host + "/";
    TNecessaryFileList files(true);
    for (const std::string& stored : names) {
        auto* file = new TNecessaryFile;
        file->originalFilename = stored;
        // The local name replaces the first placeholder of each kind with the program-data or app
        // folder.
        std::string local = stored;
        for (const char* mark : {"{programData}\\", "{programDataPath}\\"})
            if (const auto at = local.find(mark); at != std::string::npos)
                local.replace(at, std::string(mark).size(), TFileUtils::adjustDir(form.appPathRef));
        if (const auto at = local.find("{appPath}\\"); at != std::string::npos)
            local.replace(at, std::string("{appPath}\\").size(), TFileUtils::adjustDir(form.appPath));
        file->filename = TFileUtils::adjustFilenameToOS(local);
        // The remote name drops the placeholders and uses forward slashes, e.g.
        // "{programData}\downloads\a.mp4" becomes "downloads/a.mp4", appended to the base.
        std::string remote = stored;
        for (const char* mark : {"{programData}\\", "{programDataPath}\\", "{appPath}\\"})
            if (const auto at = remote.find(mark); at != std::string::npos) remote.replace(at, std::string(mark).size(), "");
        for (char& c : remote)
            if (c == '\\') c = '/';
        file->ftpFilename = base.empty() ? std::string() : base + remote;
        files.add(file);
    }
    // With no server every remote name is empty, so nothing is downloaded.
    if (base.empty()) {
        form.showInfo(translation::get(2013, "Can´t download file:") + " no content server set", mtError);
        return;
    }
    form.planDownloads.tiDownloadClick(nullptr);
    if (ui::Control* grid = form.findChild("sgDownloads")) grid->visible = false;
    // Greys the play buttons and sets the flag so the run's finish re-enables them.
    greyPlayForDownload();
    // The overall bar counts files, the step bar counts percent.
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setMaxAndValue(files.count(), 0);
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setMaxAndValue(100, 0);
    // No offer and no list request, so the run ends by reading the current exercise again.
    downloadFiles(files, nullptr, false);
}
