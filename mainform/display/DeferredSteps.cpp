// Work the ride display tick does one piece at a time or after a delay: uploads, the reload
// of the workouts of the day, the start once all devices are connected, the first
// navigation of the in-window browsers, the group-session commands and the download list
// with its code filter.

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/GroupSessionInfo.h"
#include "ride/RideTime.h"
#include "ride/TrainingUpload.h"
#include "ui/App.h"

namespace {

constexpr std::int64_t kReloadWorkoutOfTheDayMs = 30000;

// Null for a missing rider and for a workout of the day that is not a TExercise.
TExercise* fullWorkoutOfTheDay(const TRider* rider) {
    return rider ? dynamic_cast<TExercise*>(rider->workoutOfTheDay) : nullptr;
}

std::string shortest(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

// Stores the address on the view before sending the navigate request; a null view is ignored.
void navigate(ui::NativeView* view, const std::string& address) {
    if (!view) return;
    view->url = address;
    view->request("navigate", address);
}

}  // namespace

void RideDisplay::step45Uploads() {
    TTrainingUploadList* list = form.trainingUploadList.get();
    Uploads& uploads = form.uploads;
    // Starts at most one upload per call, only once trainings are stored and while
    // startUploadTraining is unset; this call sets it.
    if (!form.rideHistory.finishStoreTrainings || uploads.startUploadTraining || !list || list->empty()) return;
    mlog::info("startUploadTraining");
    uploads.startUploadTraining = true;
    const TTrainingUpload* entry = list->first();
    // The entry holds the training weakly, so lock() gives null if it is gone.
    uploads.uploadTraining(entry->training.lock(), entry->uploadType);
    list->deleteAt(0);
    // Only the call that empties the list schedules the reload, and only when a rider has a full
    // workout of the day.
    if (!list->empty()) return;
    for (const TRider* rider : {form.connections.rider1, form.connections.rider2}) {
        if (!fullWorkoutOfTheDay(rider)) continue;
        reloadWorkoutOfTheDayTime = ride::plusMs(ui::App::now(), kReloadWorkoutOfTheDayMs);
        doReloadWorkoutOfTheDay = true;
    }
}

void RideDisplay::step46ReloadWorkoutOfTheDay() {
    // Runs once the scheduled time has passed. The flag and time are cleared first, so it does not
    // repeat.
    if (!doReloadWorkoutOfTheDay || !(ui::App::now() > reloadWorkoutOfTheDayTime.load())) return;
    mlog::info("Reload WorkoutOfTheDay");
    doReloadWorkoutOfTheDay = false;
    reloadWorkoutOfTheDayTime = 0;
    TRider* riders[] = {form.connections.rider1, form.connections.rider2};
    for (int i = 0; i < 2; ++i) {
        TRider* rider = riders[i];
        TExercise* workout = fullWorkoutOfTheDay(rider);
        if (!workout) continue;
        try {
            // The rider does not own its workout of the day: an imported one that is loaded
            // is unloaded, the list that owns it frees it.
            if (workout->importedExercise && form.workoutLibrary.exercise.get() == workout) {
                form.workoutRun.curSeq = nullptr;
                form.workoutRun.curLeg = nullptr;
                form.workoutLibrary.exercise.reset();
            }
        } catch (const std::exception& e) {
            mlog::info("Ignore free workoutOfTheDay-exception (" + std::to_string(i + 1) + "): " + e.what());
        }
        // The download step runs and the pointer is cleared even when the unload above threw.
        form.planDownloads.freeDownloadedWorkoutOfTheDay(i, rider);
        rider->workoutOfTheDay = nullptr;
        form.contentCloud.updateWizardPlatformDownload(rider, i == 0);
    }
}

void RideDisplay::step48StartAfterReconnectAll(ui::Control* sender) {
    std::int32_t expected = 2;
    // Fires only when the value is 2 and resets it to 0 in the same atomic step, so the start runs
    // once.
    if (!startAfterReconnectAll.compare_exchange_strong(expected, 0)) return;
    mlog::connectionsInfo("Start Training after found all connections (finish BLETimer)");
    form.workoutRun.btPlayClickInner(c.btPlay);
    if (form.TabControl && c.tiTrainings && form.TabControl->activeTab() == c.tiTrainings)
        form.rideHistory.tiTrainingsClick(sender);
}

void RideDisplay::step49Navigate() {
    // Each navigation waits until the tick passes its set time. The address is swapped out under
    // requestMutex, which leaves the request empty.
    if (checkNavigateToVideoChatUrlTime && tickTime > doNavigateToVideoChatUrlTime.load()) {
        std::string address;
        {
            std::lock_guard lock(requestMutex);
            address.swap(doNavigateToVideoChatUrl);
        }
        mlog::info("Navigate to " + address);
        checkNavigateToVideoChatUrlTime = false;
        // The video chat navigates even to an empty address; the browser below skips one.
        navigate(form.groupRemote.videoChat, address);
    }
    if (checkNavigateToBrowserUrlTime && tickTime > doNavigateToBrowserUrlTime.load()) {
        std::string address;
        {
            std::lock_guard lock(requestMutex);
            address.swap(doNavigateToBrowserUrl);
        }
        checkNavigateToBrowserUrlTime = false;
        if (!address.empty()) {
            mlog::info("Navigate to " + address);
            navigate(form.settingsHelp.browser, address);
        }
    }
}

void RideDisplay::step51GroupSession() {
    TGroupSessionInfo* session = form.gs.get();
    if (!session || !session->isGroupSession) return;
    WorkoutRun& run = form.workoutRun;
    const int todo = session->nextGroupSessionTodo;
    // Codes 3, 4 and 5 play, pause and stop; each is reset to 0. Pause also marks the user ready
    // and clears the start time. Stop sets askForStop to 1 when it was 0.
    if (todo == 3) {
        session->nextGroupSessionTodo = 0;
        run.btPlayClickInner(c.btPlay);
    } else if (todo == 4) {
        session->nextGroupSessionTodo = 0;
        run.btPauseClickX(c.sgGroupSession);
        session->isGroupSessionUserReady = true;
        session->groupSessionStartAt = 0;
    } else if (todo == 5) {
        session->nextGroupSessionTodo = 0;
        if (run.askForStop == 0) run.askForStop = 1;
        run.btStopClickX(c.btStop);
    }

    const double step = session->nextGroupSessionTimeStep;
    if (std::abs(step) > 0.001) {
        const TDateTime now = ui::App::now();
        // The step grows by the seconds since it was recorded: a step of 2.0 s recorded 1500 ms
        // ago gives p = 3.5.
        const double p =
            step + static_cast<double>(ride::dateTimeToMs(now) - ride::dateTimeToMs(session->nextGroupSessionTimeStepAt)) /
                       1000.0;
        mlog::info("sync group session: " + shortest(step) + " " + shortest(p));
        session->nextGroupSessionTimeStep = 0;
        run.processTimerStep(p, true, true, true);
        form.media.syncExercise(true, false);
    }

    // Once the tick reaches the due time, the next one is set diffNextInfo seconds later (5 gives
    // 5000 ms) and the info thread starts.
    if (!(tickTime < nextGroupSessionInfo.load())) {
        nextGroupSessionInfo = ride::plusMs(tickTime, session->diffNextInfo * 1000.0);
        run.startGroupSessionThread();
    }
    if (session->gsGrid.readyToPaint.exchange(false)) form.groupRemote.displayRaceLanes();
}

bool RideDisplay::step56DownloadList() {
    // Returns true when there is nothing to show. Otherwise it shows the list, filters it by a
    // pending code, and returns what offerFinishedDownload returns.
    if (!showDownloadList.exchange(false)) return true;
    form.contentCloud.displayDownloadList();
    if (const std::string code = requestText(&RideDisplay::showDownloadCode); !code.empty())
        filterDownloadsByCode(code);
    return offerFinishedDownload();
}

void RideDisplay::filterDownloadsByCode(const std::string& code) {
    ui::Grid* grid = c.sgDownloads;
    // The code is matched in the second-to-last column, so the grid needs at least two columns.
    if (!grid || grid->colCount() < 2) return;
    grid->removeFilter();
    grid->filter.clear();
    // The Part's quotes mean the whole code: "*" and "?" in a code are plain characters.
    grid->filter.push_back(ui::FilterCondition{grid->colCount() - 2, code, false, true});
    grid->applyFilter();

    std::vector<int> found;
    for (int r = grid->fixedRows; r < grid->rowCount(); ++r)
        if (!grid->isRowHidden(r)) found.push_back(r);
    if (found.empty()) {
        // With no event race code, the user gets an error, with a hint when riders of other sport
        // types exist, and the wizard panel opens. The download code is reset either way.
        if (form.groupRemote.eventRaceCode.empty()) {
            std::string text = translation::get(2103, "The code") + " " + code + " " +
                               translation::get(2104, " is not existing in our database.");
            if (form.riderList && form.riderList->hasDifferentTypeOfRider())
                text += "|" + translation::get(2746, "Hint: Perhaps you need to select the user profil with the "
                                                     "correct type of sport first.");
            form.showInfo(text, mtError);
            form.settingsHelp.checkForShowAction(false);
            form.settingsHelp.unfoldMenu();
            form.tabControlChange(nullptr);
            form.showPanel(form.pWizard);
        }
        form.planDownloads.resetDownloadCode();
        return;
    }

    form.planDownloads.clearDownloadInfoMessage();
    // Each found workout followed by the text of its variant.
    std::vector<std::vector<ui::GridCell>> rows;
    for (int r : found) {
        std::vector<ui::GridCell> row;
        // Rows are copied out first because the grid is then rewritten in place from its first
        // non-fixed row.
        for (int col = 0; col < grid->colCount(); ++col) row.push_back(grid->cell(col, r));
        // Column 5 holds the variant; anything but A+V, V or A gets the workout-only text.
        const std::string variant = grid->cellText(5, r);
        std::string description;
        if (variant == "A+V") description = translation::get(1362, "A+V: with road video and music");
        else if (variant == "V") description = translation::get(1363, "V: with road video");
        else if (variant == "A") description = translation::get(1364, "A: with music");
        else description = translation::get(1365, "only the workout with all necessary files (e.g. gpx-data)");
        rows.push_back(std::move(row));
        std::vector<ui::GridCell> descriptionRow(static_cast<std::size_t>(grid->colCount()));
        descriptionRow[0].text = description;
        rows.push_back(std::move(descriptionRow));
    }
    grid->beginUpdate();
    grid->removeFilter();
    grid->filter.clear();
    grid->tagString = "CODE";
    // Two rows per found workout: 3 matches give 6 rows after the fixed ones, with no filter left
    // on.
    grid->setRowCount(grid->fixedRows + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int col = 0; col < grid->colCount(); ++col)
            grid->cell(col, grid->fixedRows + static_cast<int>(i)) = rows[i][static_cast<std::size_t>(col)];
    grid->endUpdate();

    float sum = 0;
    for (int col = 0; col < grid->colCount(); ++col) sum += grid->columnWidth(col);
    // Spare width beyond a 40 px margin goes to the first column. An 800 px grid whose columns sum
    // to 600 px widens column 0 by 160 px.
    if (grid->width - 40 > sum) {
        grid->beginUpdate();
        grid->setColumnWidth(0, grid->columnWidth(0) + (grid->width - 40 - sum));
        grid->endUpdate();
    }
}

bool RideDisplay::offerFinishedDownload() {
    const std::string name = requestText(&RideDisplay::downloadPDZXFilename);
    // Returns true when no name is pending, or when it is dropped because btStop is enabled or
    // downloads failed. Every other path returns false.
    if (name.empty()) return true;
    if ((c.btStop && c.btStop->enabled) || hasDownloadErrors) {
        setRequestText(&RideDisplay::downloadPDZXFilename, {});
        return true;
    }
    struct Collection {
        const char* suffix;
        int textId;
        const char* text;
    };
    static const Collection collections[] = {
        {"AllMetronome.pdzx", 2361, "Metronome-files downloaded successfully - enjoy your training!"},
        {"AllMusic.pdzx", 2327, "Music downloaded successfully - enjoy your training!"},
        {"AllVideos.pdzx", 2328, "Videos downloaded successfully - enjoy your training!"},
    };
    for (const Collection& collection : collections) {
        const std::string suffix = collection.suffix;
        // Ends-with test: a name ending in AllMusic.pdzx clears the request, opens the wizard and
        // shows the music message.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        setRequestText(&RideDisplay::downloadPDZXFilename, {});
        form.showPanel(form.pWizard);
        form.settingsHelp.tiWizardClick(c.tiWizard);
        form.showInfo(translation::get(collection.textId, collection.text), mtInformation);
        return false;
    }
    // The name stays pending when an open is offered or a group session starts; it is cleared only
    // when no open is asked for.
    if (form.contentCloud.askForOpenDownload) {
        if (!form.groupRemote.eventRaceCode.empty()) {
            form.groupRemote.startGroupSessionFromCode();
            form.contentCloud.inEventDownloadFiles = false;
        } else {
            form.showQuestion(translation::get(3031, "The download is finished. Should we open this exercise now?"),
                              31, 31);
        }
    } else {
        setRequestText(&RideDisplay::downloadPDZXFilename, {});
    }
    return false;
}
