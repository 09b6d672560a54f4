/*
 * Gives each platform's own download steps the window work they share, bound to one DownloadCall.
 * onUi moves work to the UI thread, setInfo writes the info line, sendLogs mails the logs once per
 * window and restart repeats a refused call once. openConverted places an imported workout either
 * in the editor or as the rider's workout of the day. The helpers match PlanDownloads' own, and
 * restart goes back through PlanDownloads::run.
 */
#include "mainform/downloads/CallSteps.h"

#include <cassert>

#include "core/MyLog.h"
#include "mainform/history/RideStorage.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/downloads/DownloadPlatforms.h"
#include "ui/App.h"

// PlanDownloads.cpp: true the first time in a window's life.
bool takeLogMailTurn();

CallSteps::CallSteps(PlanDownloads& downloads, std::shared_ptr<DownloadCall> call)
    : d(downloads), form(downloads.form), call(std::move(call)) {}

void CallSteps::onUi(const std::function<void()>& fn) {
    ui::App& app = ui::App::instance();
    // On the UI thread fn runs at once. Elsewhere it is skipped with a log line once the workout
    // of the day is cut off, so values that fn would set keep what they had.
    if (app.isUiThread())
        fn();
    else if (form.contentCloud.workoutOfTheDayCutOff)
        mlog::info("Download cut off: the window closes");
    else
        app.synchronize(fn);
}

void CallSteps::setInfo(const std::string& text) {
    assert(ui::App::instance().isUiThread());
    if (form.myDownloadAllHandler)
        form.myDownloadAllHandler->setInfo(text);
    else if (auto* label = form.findChildAs<ui::TextControl>("lDownloadAll"))
        label->setText(text);
}

void CallSteps::saveConnections() {
    onUi([this] { form.connections.btConnectionsSaveClick(nullptr); });
}

void CallSteps::sendLogs(const std::string& marker) {
    if (!takeLogMailTurn()) {
        mlog::info("Logs sent already " + marker);
        return;
    }
    onUi([this, marker] {
        if (form.rideHistory.storage) form.rideHistory.storage->sendLogsAddOn = marker;
        form.settingsHelp.btDownloadSendLogsClickInner(form.findChild("btHelpSendLogs"), false);
    });
}

void CallSteps::restart() {
    // restarts allows only one repetition: the first refusal makes a copy with restarts 1, and a
    // refusal of that copy stops here. setInfo needs the UI thread, hence the onUi wrapper.
    if (call->restarts > 0) {
        if (call->interactive()) onUi([this] { setInfo(online::downloads::kNewAuthorization.get()); });
        return;
    }
    auto again = std::make_shared<DownloadCall>(*call);
    // The copy drops the authorization code and the fetched lines, so the repeated run starts
    // again from the stored tokens or the login.
    again->authCode.clear();
    again->restarts = call->restarts + 1;
    again->helpList.clear();
    d.run(again);
}

void CallSteps::openConverted(std::int32_t platformSource, const std::function<int(TExercise&)>& import) {
    TRider* rider = call->rider;
    if (call->interactive()) {
        form.showHourglass();
        form.workoutLibrary.freeExercise();
        form.workoutLibrary.exercise = std::make_shared<TExercise>();
        TExercise& workout = *form.workoutLibrary.exercise;
        workout.platformSource = platformSource;
        const int result = import(workout);
        if (TExercise* open = form.workoutLibrary.exercise.get()) {
            open->sportType = rider->typeStr;
            // import may replace the library's exercise, so the editor opens only when the result
            // is 0 and the exercise is still the one made here.
            if (result == 0 && open == &workout) {
                form.workoutImport.selectEditorMaxRatio(workout, -1);
                form.workoutRun.displayInitExercise(true, false, false);
                form.showExercise(nullptr);
            }
        }
        form.hideHourglass();
        return;
    }
    onUi([&] {
        const int index = riderIndex();
        if (call->listed) form.workoutImport.importExerciseDate = call->listed->workoutDay;
        d.freeDownloadedWorkoutOfTheDay(index, rider);
        auto workout = std::make_shared<TExercise>();
        workout->platformSource = platformSource;
        d.downloadedWorkoutOfTheDay[index] = workout;
        rider->workoutOfTheDay = workout.get();
        const int result = import(*workout);
        // Result 1 points the rider at the library's exercise; any other result, negative ones
        // included, points at the selected display exercise. Only results 0 to 2 are then read as
        // the workout of the day.
        if (result == 0)
            workout->sportType = rider->typeStr;
        else if (result == 1)
            rider->workoutOfTheDay = form.workoutLibrary.exercise.get();
        else
            rider->workoutOfTheDay = workoutlibrary::getSelectedDisplayExercise(form.workoutLibrary).get();
        if (result >= 0 && result <= 2) form.contentCloud.readWorkoutOfTheDay(index == 0, rider);
    });
}
