/*
 * Covers how the main window closes and shuts down. FormCloseQuery refuses with a question while a
 * ride or download runs, and FormClose saves state in a fixed order only after the first
 * activation. FormDestroy stops threads and frees parts once, the keep-awake switch logs its
 * calls, and the window goes through repeated start and close cycles. Collaborators are replaced
 * by recording lambdas on the form's hooks, and LogCapture checks what the form logs and in which
 * order. StartUpFixture builds forms that run their real start-up, while ShellFormFixture provides
 * an unactivated one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mainform/shell/ToolTimer.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEService.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/mainform/shell/StartUpFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogCapture;

// A training whose started flag and durationBrutto in milliseconds are set directly, so each close
// case controls both.
std::shared_ptr<TTraining> ride(bool started, std::int64_t durationBrutto) {
    auto training = std::make_shared<TTraining>("ride.pdzt");
    training->isStarted = started;
    training->durationBrutto = durationBrutto;
    return training;
}

// Records every waitForProcessNewDevice call as caller plus flag, so each close query can be
// checked for one wait with true.
class CloseQuery : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sensorIntake.waitForProcessNewDevice = [this](const std::string& caller, bool flag) {
            waits.push_back(caller + (flag ? " true" : " false"));
        };
    }
    // Stores the training in the rider's slot and sets the matching Set flag from it, so the two
    // agree; nullptr clears both.
    void setRide(int rider, std::shared_ptr<TTraining> training) {
        WorkoutRun& run = form->workoutRun;
        (rider == 1 ? run.trainingRider1 : run.trainingRider2).store(training);
        (rider == 1 ? run.trainingRider1Set : run.trainingRider2Set) = training != nullptr;
    }
    std::vector<std::string> waits;
};

// followUp is the value both answers of the question must carry, and 0 means the close is allowed.
// A download alone has its own value, and an unstarted ride object or no ride at all lets the
// window close.
TEST_F(CloseQuery, RideOrDownloadRefusesTheCloseWithAQuestion) {
    const struct {
        const char* name;
        std::shared_ptr<TTraining> rider1, rider2;
        bool download;
        int followUp;  // 0: allowed
    } cases[] = {
        {"20-minute ride and an unstarted one", ride(true, 20 * 60000), ride(false, 0), false, 54},
        {"exactly 10000 ms", ride(true, 10000), nullptr, false, 53},
        {"9999 ms", ride(true, 9999), nullptr, false, 54},
        {"rider 2 rides", nullptr, ride(true, 3600000), false, 53},
        {"download", nullptr, nullptr, true, 114},
        {"ride and download", ride(true, 60000), nullptr, true, 53},
        {"ride object not started", ride(false, 60000), nullptr, false, 0},
        {"neither", nullptr, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        setRide(1, c.rider1);
        setRide(2, c.rider2);
        form->contentCloud.inDownloadFiles = c.download;
        form->willCloseApp = false;
        // canClose starts opposite to the expected outcome, so the check proves FormCloseQuery
        // wrote it.
        bool canClose = c.followUp != 0;
        form->FormCloseQuery(nullptr, canClose);
        EXPECT_EQ(canClose, c.followUp == 0);
        EXPECT_EQ(form->willCloseApp, c.followUp == 0);
        const auto question = form->questions.takeQuestion();
        ASSERT_EQ(question.has_value(), c.followUp != 0);
        if (question) {
            EXPECT_EQ(question->yes, c.followUp);
            EXPECT_EQ(question->no, c.followUp);
        }
        // Busy while the window closes, not when it stays.
        EXPECT_EQ(ui::App::instance().cursor() == ui::Cursor::Wait, c.followUp == 0);
        // The device wait is requested with true on every query, whether the close goes ahead or
        // not.
        EXPECT_EQ(waits, (std::vector<std::string>{"FormCloseQuery true"}));
        // Restores the cursor so the next row starts from Default.
        form->hideHourglass();
    }
    // Clears both riders so teardown sees no ride in progress.
    setRide(1, nullptr);
    setRide(2, nullptr);
}

// Before the first activation FormClose only sets startClose. Afterwards it saves settings, stores
// trainings with flags 1, 1, 0, disconnects and writes the media list, going back from the shown
// setup page first and calling the microphone button last when playing. A throwing disconnect is
// logged and the remaining steps still run, and the close action stays Hide.
TEST_F(ShellFormFixture, CloseStoresAndSwitchesOffOnlyAfterTheFirstActivation) {
    std::vector<std::string> calls;
    form->settingsHelp.saveOpenSettings = [&](ui::Control*) { calls.push_back("save"); };
    form->rideHistory.storeTrainingsOnExit = [&](bool store, bool stop, bool race) {
        calls.push_back(std::string("store ") + (store ? "1" : "0") + (stop ? "1" : "0") + (race ? "1" : "0"));
    };
    form->connections.disconnectDevices = [&](ui::Control*) {
        calls.push_back("disconnect");
        throw std::runtime_error("adapter gone");
    };
    form->media.writeKnownMediaFiles = [&] { calls.push_back("media"); };
    form->media.btMicroClick = [&](ui::Control*) { calls.push_back("micro"); };
    form->connections.btConnectionsSetupBackClick = [&](ui::Control*) { calls.push_back("setup back"); };
    const struct {
        bool activated, setupShown, micro;
        std::vector<std::string> expected;
    } cases[] = {
        {false, true, true, {}},
        {true, false, false, {"save", "store 110", "disconnect", "media"}},
        {true, true, true, {"setup back", "save", "store 110", "disconnect", "media", "micro"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        LogCapture log;
        form->finishedFormActivated = c.activated;
        form->startClose = false;
        form->playMicro = c.micro;
        control<ui::Control>("pConnectionsSetup").visible = c.setupShown;
        ui::CloseAction action = ui::CloseAction::Hide;
        form->FormClose(nullptr, action);
        EXPECT_TRUE(form->startClose);
        EXPECT_EQ(action, ui::CloseAction::Hide);
        EXPECT_EQ(calls, c.expected);
        const std::string text = log.text();
        EXPECT_NE(text.find("FormClose"), std::string::npos);
        EXPECT_EQ(text.find("FormDestroy: error while disconnect devices: adapter gone") != std::string::npos,
                  c.activated);
    }
    // Leaves the form unactivated so its destruction in teardown does nothing more.
    form->finishedFormActivated = false;
}

// FormActivate starts the tool timer and the BLE service and queue. FormDestroy then logs its
// start before destroyAllElements and that before the end line, puts the app into shutdown, and
// clears the timer, performance info, BLE manager, service and queue.
TEST_F(StartUpFixture, DestructionStopsTheThreadsThenFreesInOrder) {
    prepareStart();
    TPedalzonF& f = makeForm();
    f.FormActivate();
    ASSERT_TRUE(f.toolTimer && f.toolTimer->started());
    ASSERT_NE(bluetoothLEService(), nullptr);
    ASSERT_NE(bleQueue(), nullptr);
    LogCapture log;
    f.FormDestroy();
    const std::string text = log.text();
    const auto at = [&text](const char* line) { return text.find(line); };
    ASSERT_NE(at("FormDestroy"), std::string::npos) << text;
    EXPECT_LT(at("FormDestroy"), at("destroyAllElements"));
    EXPECT_LT(at("destroyAllElements"), at("Destroyed all elements"));
    EXPECT_TRUE(f.formDestroyReached);
    EXPECT_TRUE(ui::App::instance().isShuttingDown());
    EXPECT_EQ(f.toolTimer, nullptr);
    EXPECT_EQ(f.performanceInfo, nullptr);
    EXPECT_EQ(f.sensorIntake.bluetoothManager, nullptr);
    EXPECT_EQ(bluetoothLEService(), nullptr);
    EXPECT_EQ(bleQueue(), nullptr);
    EXPECT_FALSE(f.riderDisplayEnabled);
    // A tick that still arrives touches nothing.
    f.toolTimerTimer(nullptr);
    // Only once.
    f.FormDestroy();
    // The earlier read found FormDestroy and this one does not, so the second call logged nothing
    // new.
    EXPECT_EQ(log.text().find("FormDestroy"), std::string::npos);
}

// An unactivated form skips the whole shutdown: no flag, no shutdown state and no log line.
TEST_F(ShellFormFixture, DestructionBeforeTheFirstActivationDoesNothing) {
    LogCapture log;
    form->FormDestroy();
    EXPECT_FALSE(form->formDestroyReached);
    EXPECT_FALSE(ui::App::instance().isShuttingDown());
    EXPECT_TRUE(log.text().empty());
}

// Every call logs, even a repeated true, so two true lines are counted; the flag follows the last
// call.
TEST_F(ShellFormFixture, KeepAwakeSwitchLogsEachCall) {
    LogCapture log;
    form->changeIdleMode(true);
    form->changeIdleMode(true);
    EXPECT_TRUE(form->isIdleDeactivated);
    form->changeIdleMode(false);
    EXPECT_FALSE(form->isIdleDeactivated);
    const std::string text = log.text();
    std::size_t count = 0;
    for (std::size_t p = text.find("Change IdleMode: true"); p != std::string::npos;
         p = text.find("Change IdleMode: true", p + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(text.find("Change IdleMode: false"), std::string::npos);
}

// The window started, ticking on the UI thread of the test, then closed the normal way
// and destroyed, twenty times: no report of the sanitizers, no hang.
TEST_F(StartUpFixture, StartCloseThreadTwentyTimes) {
    prepareStart(true);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round resets the App and rebinds its UI thread to the test, as the fixture's SetUp
        // does.
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        TPedalzonF& f = makeForm();
        f.FormActivate();
        f.show();
        // Ticks until the second start-up step has run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Pending UI work is run by hand, for up to 20 s, until the exercise library's first read
        // is done.
        while (!f.workoutLibrary.firstReadExercisesDone && std::chrono::steady_clock::now() < until) {
            ui::App::instance().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(f.workoutLibrary.firstReadExercisesDone);
        f.close();
        EXPECT_TRUE(f.willCloseApp);
        const auto before = std::chrono::steady_clock::now();
        // Destroying the form joins its threads, and the two-second bound turns a hang into a
        // failure.
        form.reset();
        // The joins end within an interval and a tick.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    }
}

}  // namespace
