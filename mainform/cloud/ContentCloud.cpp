/*
 * Wires the content and cloud side of the main window: bindControls points the hooks at this
 * object's implementations, fills the exercise-type combo box and binds the cloud store and the
 * downloads. The workout-of-the-day path runs from updateWizardPlatformDownloadImpl through the
 * readWorkoutOfTheDay hook into readWorkoutOfTheDayImpl. That method either starts a background
 * Worker download or draws the rider's known workout into the start-page tile. Workers live in a
 * mutex-guarded std::list. Finished ones are joined at the next read, and the destructor stops and
 * joins every worker before the downloads and the cloud store are released.
 */
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/cloud/WorkoutOfTheDayTile.h"

#include <chrono>

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/downloads/DownloadPlatforms.h"
#include "ui/App.h"

// The cloud store exists before bindControls runs, because bindControls reaches it through
// cloudStore(*this), which dereferences the pointer without a check.
ContentCloud::ContentCloud(TPedalzonF& owner) : FormPart(owner) { makeCloudStore(*this, owner); }

ContentCloud::~ContentCloud() {
    // Runs first because the worker lambdas capture this and form; they must have ended before
    // ContentDownloads and the cloud store go away.
    stopWorkoutOfTheDayThreads();
    ContentDownloads::release(form);
    dropCloudStore(*this);
}

void ContentCloud::downloadRequestError(const std::string& message) {
    mlog::info("Error during download: " + message);
    // The text is written before the atomic flag is raised, so once the flag reads true the text
    // is already in place.
    httpRequestHasErrorText = "Error during download: " + message;
    httpRequestHasError = true;
}

void ContentCloud::bindControls() {
    // Set only when empty, so a handler bound earlier is kept; the two workout hooks below are
    // overwritten on every call.
    if (!displayDownloadList) displayDownloadList = [this] { displayDownloadListImpl(); };
    programVersion.currentVersion = form.currentVersion;
    programVersion.translationsLoaded = true;
    // Items are added only when the box is empty, so binding again does not duplicate the list.
    if (auto* types = form.findChildAs<ui::ComboBox>("btDownloadExerciseTypeList"); types && types->count() == 0)
        for (const std::string& item : TDownloadList::exerciseTypeItems()) types->addItem(item);
    cloudStore(*this).bindHooks();
    ContentDownloads::bind(form);
    readWorkoutOfTheDay = [this](bool isRider1, TRider* rider) { readWorkoutOfTheDayImpl(isRider1, rider); };
    updateWizardPlatformDownload = [this](TRider* rider, bool isRider1) {
        updateWizardPlatformDownloadImpl(rider, isRider1);
    };
}

namespace {

// The platforms whose planned workouts the start page offers to download.
constexpr std::int64_t kDownloadPlatforms =
    4 | 8 | 32 | 64 | 128 | 512 | 2048 | 4096 | 16384 | 32768 | 65536 | 524288 | 1048576;

// Scans the token table for an entry with exactly this bit. On a match it writes the platform into
// out and returns &out; otherwise it returns nullptr and leaves out untouched.
ETokenPlatform* platformOfBit(std::int64_t bit, ETokenPlatform& out) {
    for (const TPlatformTokenInfo& info : platformTokenTable())
        if (info.bit == bit) {
            out = info.platform;
            return &out;
        }
    return nullptr;
}

}  // namespace

void ContentCloud::updateWizardPlatformDownloadImpl(TRider*, bool isRider1) {
    // The rider argument is ignored; the rider comes from workoutRun by isRider1, and a missing
    // rider changes nothing.
    TRider* rider = isRider1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
    if (!rider) return;
    // Shown when any use bit overlaps the mask or the download platform equals 256; for example
    // useTrainingDataPlatform 8 gives 8 & mask = 8, while 1 gives 0 and then depends on the 256
    // test alone.
    const bool shown =
        (rider->useTrainingDataPlatform & kDownloadPlatforms) != 0 || rider->downloadTrainingDataPlatform == 256;
    ui::Control* button = form.findChild(isRider1 ? "btWizardDownloadRider1TP" : "btWizardDownloadRider2TP");
    if (button) button->visible = shown;
    // Goes through the hook rather than the Impl, so a replaced handler is the one called.
    if (shown) readWorkoutOfTheDay(isRider1, rider);
}

void mainform::clearWorkoutOfTheDayTile(TPedalzonF& form, bool isRider1) {
    const std::string n = isRider1 ? "1" : "2";
    ui::Control* tile = form.findChild("iWizardWorkoutRider" + n);
    if (!tile) return;
    // Read before hiding: the labels are rearranged only when the tile was actually visible.
    const bool wasShown = tile->visible;
    while (tile->childCount() > 0) delete tile->child(tile->childCount() - 1);
    tile->visible = false;
    for (const std::string& name : {"iWizardWorkoutRider" + n + "X", "iWizardWorkoutChoose" + n})
        if (ui::Control* c = form.findChild(name)) c->visible = false;
    // The rider's labels take the place of the tile.
    if (wasShown) form.settingsHelp.arrangeWizardRider(isRider1);
}

void ContentCloud::readWorkoutOfTheDayImpl(bool isRider1, TRider* rider) {
    if (!rider) return;
    // Joins the finished downloads first, so the worker list does not grow across calls.
    reapWorkoutOfTheDayThreads();
    // The tile shows only the rider's current workout of the day: one that was let go (a
    // platform changed or logged in anew, a reload) leaves the tile empty until the next arrives.
    if (!rider->workoutOfTheDay) mainform::clearWorkoutOfTheDayTile(form, isRider1);
    // Passed to downloadInWindow: 2 for rider 1, 3 for rider 2.
    const int fromWizard = isRider1 ? 2 : 3;
    // While a download runs, the tile stays cleared; the flag is set here on the UI thread and
    // cleared by the worker.
    if (rider->inRequestingWorkoutOfTheDay) return;
    const std::string n = isRider1 ? "1" : "2";
    if (!rider->workoutOfTheDay) {
        const std::int64_t bit = rider->getDownloadTrainingDataPlatform();
        ETokenPlatform platform{};
        // Returns for a non-positive bit, for 256, or for a bit not in the token table.
        if (bit <= 0 || bit == 256 || !platformOfBit(bit, platform)) return;
        if (auto* date = form.findChildAs<ui::DateEdit>("eDownloadsTPDate"))
            date->setDate(core::Clock::now() - 72.0 / 24.0);
        if (auto* range = form.findChildAs<ui::ComboBox>("cbDownloadsTPRange")) range->setItemIndex(7);
        // The requesting flag is not yet set, so a later call tries again.
        if (!online::downloads::downloadPlatform(platform)) {
            mlog::info("No planned-workout download for platform " + std::to_string(bit));
            return;
        }
        // Read on the UI thread and captured by value into the worker.
        const DownloadWindow window = form.planDownloads.currentWindow();
        // Set before the thread starts, so a second call stops at the check above.
        rider->inRequestingWorkoutOfTheDay = true;
        // The lock stays held until the thread is assigned, so reap and stop never see a Worker
        // whose thread is still empty.
        std::lock_guard lock(workersMutex_);
        // std::list keeps w at a fixed address while other workers are erased, so the thread's
        // reference stays valid until reap erases it after done.
        Worker& w = workers_.emplace_back();
        w.thread = std::thread([this, &w, rider, platform, fromWizard, window, isRider1] {
            try {
                form.planDownloads.downloadInWindow(platform, rider, fromWizard, window);
            } catch (const std::exception& e) {
                mlog::info(std::string("workout of the day: ") + e.what());
            }
            // Cleared even after a failure, so the next call can request again.
            rider->inRequestingWorkoutOfTheDay = false;
            // The tile shows what the download found.
            if (!workoutOfTheDayCutOff)
                ui::App::instance().synchronize([this, rider, isRider1] {
                    if (rider->workoutOfTheDay) readWorkoutOfTheDay(isRider1, rider);
                });
            // Last statement, so a thread marked done has finished touching rider and form, and
            // joining it returns promptly.
            w.done = true;
        });
        return;
    }
    auto* tile = form.findChildAs<ui::Control>("iWizardWorkoutRider" + n);
    auto* area = form.findChild("rWizardRider" + n);
    auto* button = form.findChild("btWizardDownloadRider" + n + "TP");
    auto* choose = form.findChild("iWizardWorkoutChoose" + n);
    auto* picture = form.findChild("iWizardWorkoutRider" + n + "X");
    if (!tile || !area) return;
    tile->visible = true;
    // Fills the area's remaining width; for example area 800, x 20, button 100, choose 60 gives
    // 800 - 20 - 100 - 60 - 40 = 580.
    tile->width = area->width - tile->x - (button ? button->width : 0) - (choose ? choose->width : 0) - 40;
    try {
        // A TExercise is drawn as a diagram. Any other offer empties the tile and shows its
        // picture instead.
        if (auto* workout = dynamic_cast<TExercise*>(rider->workoutOfTheDay)) {
            form.rideDisplay.drawExerciseDiagram(*workout, tile, false);
            if (picture) picture->visible = false;
        } else {
            while (tile->childCount() > 0) delete tile->child(0);
            showOffer(picture, rider->workoutOfTheDay->image);
        }
    } catch (const std::exception& e) {
        // The image is read before the workout is dropped; the dropped workout makes the next call
        // clear the tile and request again.
        const std::string image = rider->workoutOfTheDay ? rider->workoutOfTheDay->image : std::string();
        rider->workoutOfTheDay = nullptr;
        showOffer(picture, image);
        mlog::info(std::string("ignore workoutof the day usage error: ") + e.what());
    }
    if (choose) choose->visible = true;
    // Runs after the tile and the choose control are made visible, so the arrangement sees them.
    form.settingsHelp.arrangeWizardRider(isRider1);
}

void ContentCloud::showOffer(ui::Control* picture, const std::string& image) {
    if (!picture) return;
    picture->visible = true;
    form.settingsHelp.showWizardRiderImage(picture, image);
}

// Takes the same lock as reap and stop; true as soon as one worker is not done.
bool ContentCloud::workoutOfTheDayRunning() const {
    std::lock_guard lock(workersMutex_);
    for (const Worker& w : workers_)
        if (!w.done) return true;
    return false;
}

void ContentCloud::reapWorkoutOfTheDayThreads() {
    std::lock_guard lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            // Only done workers are joined and erased, so this never blocks on a running download.
            if (it->thread.joinable()) it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void ContentCloud::stopWorkoutOfTheDayThreads() {
    // Set first, so workers finishing from now on skip their UI step.
    workoutOfTheDayCutOff = true;
    ui::App& app = ui::App::instance();
    const bool uiThread = app.isUiThread();
    // Polls every millisecond; off the UI thread it only sleeps.
    while (workoutOfTheDayRunning()) {
        // A download waiting for the window is let through (its step is skipped).
        if (uiThread) app.runSynchronized();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Every worker is done here, so the joins return promptly and the list is empty on return.
    std::lock_guard lock(workersMutex_);
    for (Worker& w : workers_)
        if (w.thread.joinable()) w.thread.join();
    workers_.clear();
}
