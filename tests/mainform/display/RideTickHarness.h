/*
 * Runs the ride display tick on the headless main window with a settable fake clock, with a
 * recording lambda in place of each operation the tick calls. SetUp creates the clock, the
 * performance info, the group session info and the three update lists the tick reads, disables
 * pause and stop, and then installs the recorders. Each test sets requests on the form, calls
 * tick() and compares the names it returns. tick() clears calls first and drops the names recorded
 * in every tick, so only the requested steps remain. The rider grids are re-armed after every tick
 * through the download-progress hook, so a grid draw shows up as that model's change flag having
 * been cleared.
 */
#pragma once
// The ride display tick on the headless main window with a settable clock and a recording
// fake in every operation the tick calls: each records its name in `calls`.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/shell/ShellFormFixture.h"

// Builds on the shell form fixture, whose form and control lookup it uses. The clock is created
// here and destroyed in TearDown before the shell is torn down.
class RideTickHarness : public ShellFormFixture {
protected:
    using Calls = std::vector<std::string>;

    void SetUp() override {
        ShellFormFixture::SetUp();
        // Starts at a fixed time, so time-based steps behave the same in every run.
        clock = std::make_unique<core::FakeClock>(46054.375, 5000000);
        // New objects for each test, so no queued label or check-box entry, and no upload, carries
        // over from an earlier test.
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>();
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>();
        form->trainingUploadList = std::make_unique<TTrainingUploadList>();
        // No workout runs.
        form->findChild("btPause")->enabled = false;
        form->findChild("btStop")->enabled = false;
        recordAll();
    }
    void TearDown() override {
        clock.reset();
        ShellFormFixture::TearDown();
    }

    // A recording fake for every callee of the tick.
    void recordAll() {
        RideDisplay& rd = form->rideDisplay;
        // rec makes a generic lambda that ignores any arguments, so one helper fits callees with
        // different signatures. The name is kept as a pointer, so only string literals are passed.
        auto rec = [this](const char* name) { return [this, name](auto&&...) { calls.push_back(name); }; };
        form->settingsHelp.bVideoChatReloadClick = rec("bVideoChatReloadClick");
        form->sensorIntake.CheckStartPreBLESearch = rec("CheckStartPreBLESearch");
        form->groupRemote.displayRaceBackground = rec("displayRaceBackground");
        form->groupRemote.doSendRemoteInfo = rec("doSendRemoteInfo");
        rd.recreateRGPXZoom = rec("recreateRGPXZoom");
        form->media.readPlayFiles = rec("readPlayFiles");
        form->workoutRun.btPlayClickX = rec("btPlayClickX");
        // The code is recorded with the name, so a test can tell which queued code arrived.
        form->settingsHelp.processCode = [this](ui::Control*, int, const std::string& code) {
            calls.push_back("processCode " + code);
        };
        // The show argument is recorded as 1 or 0, so a test can tell a show from a hide.
        form->sensorIntake.showReconnectSomePanel = [this](bool show) {
            calls.push_back(std::string("showReconnectSomePanel ") + (show ? "1" : "0"));
        };
        form->sensorIntake.showReconnectSomeButton = [this](bool show) {
            calls.push_back(std::string("showReconnectSomeButton ") + (show ? "1" : "0"));
        };
        form->workoutRun.hideGearRect = rec("hideGearRect");
        form->sensorIntake.processANTHRM = rec("processANTHRM");
        rd.resetWattButtonColors = rec("resetWattButtonColors");
        form->planDownloads.enabledDownloadButtons = rec("enabledDownloadButtons");
        rd.requestMapScreenshot = rec("requestMapScreenshot");
        rd.displayCourseMarkers = rec("displayCourseMarkers");
        form->rideHistory.tiTrainingsClick = rec("tiTrainingsClick");
        rd.checkCourseVideoSpeed = rec("checkCourseVideoSpeed");
        rd.processCourseStep = rec("processCourseStep");
        form->workoutRun.changeWattForRamp = rec("changeWattForRamp");
        form->media.tiPlayerClick = rec("tiPlayerClick");
        // The riders' grids are drawn for real: both models carry a change before every tick,
        // and a change the tick took (step 40, just before step 42) is recorded as that
        // rider's draw.
        armGrids();
        form->contentCloud.syncDownloadProgress = [this] {
            // The draws are recorded before "syncDownloadProgress", which keeps them in step order
            // in calls. armGrids then sets both change flags again for the next tick.
            if (!form->workoutRun.riderGrid1.hasRow2Changes) calls.push_back("displayRiderGridVal 1");
            if (!form->workoutRun.riderGrid2.hasRow2Changes) calls.push_back("displayRiderGridVal 2");
            armGrids();
            calls.push_back("syncDownloadProgress");
        };
        form->sensorIntake.stopPreBLESearch = [this] {
            calls.push_back("stopPreBLESearch");
            // Clearing the flag means the next tick sees no search running, so a time-out ends
            // only one tick.
            form->sensorIntake.inPreBLESearch = false;
        };
        form->connections.btConnectionsSearchNewClick = rec("btConnectionsSearchNewClick");
        form->uploads.uploadTraining = rec("uploadTraining");
        form->planDownloads.btWizardDownloadRider1TPClick = rec("btWizardDownloadRider1TPClick");
        form->workoutRun.btPlayClickInner = rec("btPlayClickInner");
        form->workoutRun.btStopClickX = rec("btStopClickX");
        form->workoutRun.startGroupSessionThread = rec("startGroupSessionThread");
        form->groupRemote.displayRaceLanes = rec("displayRaceLanes");
        form->settingsHelp.btHelpLocaleClick = rec("btHelpLocaleClick");
        form->workoutLibrary.updateExerciseGrid = rec("updateExerciseGrid");
        form->workoutRun.processProfile = rec("processProfile");
        form->contentCloud.displayDownloadList = rec("displayDownloadList");
        form->media.showMediaControl = rec("showMediaControl");
        form->settingsHelp.updateTime = rec("updateTime");
        form->sensorIntake.processBLEInitialisation = rec("processBLEInitialisation");
        form->rideHistory.doDisplaySaveOpenGrid = rec("doDisplaySaveOpenGrid");
        form->settingsHelp.tiWizardClick = rec("tiWizardClick");
        form->planDownloads.resetDownloadCode = rec("resetDownloadCode");
        form->planDownloads.clearDownloadInfoMessage = rec("clearDownloadInfoMessage");
    }

    void armGrids() {
        form->workoutRun.riderGrid1.hasRow2Changes = true;
        form->workoutRun.riderGrid2.hasRow2Changes = true;
    }

    // The operations that run in every tick without a request.
    static bool everyTick(const std::string& call) {
        static const char* const names[] = {"displayCourseMarkers", "checkCourseVideoSpeed",
                                            "processCourseStep", "syncDownloadProgress"};
        return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return call == n; });
    }

    // One tick after ms; returns the calls of that tick without the every-tick ones.
    std::vector<std::string> tick(std::int64_t ms = 500) {
        clock->advanceMs(ms);
        calls.clear();
        form->rideDisplay.riderDisplayTimer(nullptr);
        std::vector<std::string> requested;
        for (const std::string& call : calls)
            if (!everyTick(call)) requested.push_back(call);
        return requested;
    }

    // The tick's performance counter. It rises once for each tick that reaches its end, including
    // one in which a step threw.
    std::int64_t displayRuns() const { return form->performanceInfo->entry("RiderDisplay-Timer").counter; }

    // TDateTime counts days, so ms is divided by 86,400,000; for example, 1000 ms adds 1/86400 of
    // a day.
    TDateTime msFromNow(std::int64_t ms) const { return clock->now() + ms / 86400000.0; }

    std::unique_ptr<core::FakeClock> clock;
    // Everything the fakes recorded in the last tick, the every-tick calls included.
    std::vector<std::string> calls;
};
