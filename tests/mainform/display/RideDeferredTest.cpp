// Work the ride display tick does one piece at a time or after a delay: uploads and the
// reload of the workouts of the day, browser navigation, group-session commands and time
// corrections, the download list's code filter, finished downloads and the update offer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tests/mainform/display/RideTickHarness.h"
#include "tests/support/TestSupport.h"

namespace {

using RideDeferred = RideTickHarness;

// Uploads wait until the rides are stored, start one per tick, and never overlap. Emptying the
// list schedules the reload of the workouts of the day.
TEST_F(RideDeferred, UploadsStartOneAtATimeAndTheWorkoutsOfTheDayReloadLater) {
    testsupport::LogCapture log(1);
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    form->trainingUploadList->add(new TTrainingUpload(ride, 1));
    form->trainingUploadList->add(new TTrainingUpload(ride, 4));
    TRider anna;
    TExercise workoutOfTheDay;
    anna.workoutOfTheDay = &workoutOfTheDay;
    form->connections.rider1 = &anna;
    std::vector<std::pair<TRider*, bool>> reloaded;
    form->contentCloud.updateWizardPlatformDownload = [&](TRider* r, bool first) { reloaded.emplace_back(r, first); };

    EXPECT_EQ(tick(), Calls{});  // not before the rides are stored
    form->rideHistory.finishStoreTrainings = true;
    EXPECT_EQ(tick(), Calls{"uploadTraining"});
    EXPECT_TRUE(log.contains("startUploadTraining"));
    EXPECT_EQ(tick(), Calls{});  // the first upload still runs
    form->uploads.startUploadTraining = false;
    EXPECT_EQ(tick(), Calls{"uploadTraining"});
    EXPECT_EQ(form->trainingUploadList->count(), 0);
    // The reload comes later: nothing after 29 s, done after 30.5 s in total. It calls the
    // download once for rider 1 with the first flag set and removes the rider's workout of the
    // day.
    EXPECT_TRUE(form->rideDisplay.doReloadWorkoutOfTheDay);

    tick(29000);
    EXPECT_TRUE(reloaded.empty());
    tick(1500);
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0], std::make_pair(&anna, true));
    EXPECT_EQ(anna.workoutOfTheDay, nullptr);
    EXPECT_TRUE(log.contains("Reload WorkoutOfTheDay"));
    form->connections.rider1 = nullptr;
}

// Each browser navigates once its time has passed and then clears its check flag. An empty address
// is still loaded into the video chat but skipped by the browser.
TEST_F(RideDeferred, BrowsersNavigateOnceTheirTimeHasCome) {
    testsupport::LogCapture log(1);
    ui::NativeView chat("videoChat"), browser("browser");
    chat.url = "about:start";
    browser.url = "about:start";
    form->groupRemote.videoChat = &chat;
    form->settingsHelp.browser = &browser;
    RideDisplay& rd = form->rideDisplay;
    // Both with empty addresses: the video chat navigates all the same, the browser does not.
    rd.doNavigateToVideoChatUrlTime = msFromNow(300);
    rd.checkNavigateToVideoChatUrlTime = true;
    rd.doNavigateToBrowserUrlTime = msFromNow(300);
    rd.checkNavigateToBrowserUrlTime = true;
    // 200 ms is before the 300 ms deadline, so nothing changes. The second step of 200 ms passes
    // it.
    tick(200);
    EXPECT_EQ(chat.url, "about:start");
    tick(200);
    EXPECT_EQ(chat.url, "");
    EXPECT_EQ(browser.url, "about:start");
    EXPECT_FALSE(rd.checkNavigateToBrowserUrlTime);
    EXPECT_FALSE(rd.checkNavigateToVideoChatUrlTime);

    // A browser address due now is loaded on the next tick. The request text is then cleared and
    // the navigation logged.
    rd.setRequestText(&RideDisplay::doNavigateToBrowserUrl, "https://example.org/plan");
    rd.doNavigateToBrowserUrlTime = clock->now();
    rd.checkNavigateToBrowserUrlTime = true;
    tick();
    EXPECT_EQ(browser.url, "https://example.org/plan");
    EXPECT_EQ(rd.requestText(&RideDisplay::doNavigateToBrowserUrl), "");
    EXPECT_TRUE(log.contains("Navigate to https://example.org/plan"));
    form->groupRemote.videoChat = nullptr;
    form->settingsHelp.browser = nullptr;
}

TEST_F(RideDeferred, GroupCommandsAndTimeCorrections) {
    testsupport::LogCapture log(1);
    TGroupSessionInfo& gs = *form->gs;
    int synced = 0;
    form->media.syncExercise = [&](bool, bool) { ++synced; };
    form->rideDisplay.nextGroupSessionInfo = msFromNow(60000);
    EXPECT_EQ(tick(), Calls{});  // no session
    gs.isGroupSession = true;
    struct Case {
        int todo;
        Calls calls;
    };
    for (const Case& c : {Case{3, {"btPlayClickInner"}}, Case{4, {}}, Case{5, {"btStopClickX"}},
                          Case{7, {}}}) {
        SCOPED_TRACE(c.todo);
        gs.nextGroupSessionTodo = c.todo;
        EXPECT_EQ(tick(), c.calls);
        EXPECT_EQ(gs.nextGroupSessionTodo, c.todo == 7 ? 7 : 0);
    }
    // After the loop the user is marked ready and exactly one stop was asked for.
    EXPECT_TRUE(gs.isGroupSessionUserReady);
    EXPECT_EQ(form->workoutRun.askForStop, 1);

    gs.nextGroupSessionTodo = 0;
    // A time step of 0.001 stays pending and triggers no sync. A step of -0.25 is applied after
    // 500 ms with one sync and then cleared.
    gs.nextGroupSessionTimeStep = 0.001;
    gs.nextGroupSessionTimeStepAt = clock->now();
    tick();
    EXPECT_DOUBLE_EQ(gs.nextGroupSessionTimeStep, 0.001);  // stays pending
    EXPECT_EQ(synced, 0);
    gs.nextGroupSessionTimeStep = -0.25;
    gs.nextGroupSessionTimeStepAt = clock->now();
    tick(500);
    EXPECT_EQ(gs.nextGroupSessionTimeStep, 0);
    EXPECT_EQ(synced, 1);
    EXPECT_TRUE(log.contains("sync group session: -0.25 0.25"));

    // The worker's schedule and the race lanes.
    form->rideDisplay.nextGroupSessionInfo = clock->now();
    gs.diffNextInfo = 10;
    gs.gsGrid.readyToPaint = true;
    EXPECT_EQ(tick(), (Calls{"startGroupSessionThread", "displayRaceLanes"}));
    EXPECT_EQ(tick(9000), Calls{});
    EXPECT_EQ(tick(1100), Calls{"startGroupSessionThread"});
}

class DownloadCode : public RideTickHarness {
protected:
    // Builds a download grid of 8 columns of 50 each (400 in total) and 600 wide. Row 0 is the
    // header. Column 0 holds the name, column 5 the variant and column 6 the code.
    void fillDownloads(const std::vector<std::pair<std::string, std::string>>& codesAndVariants) {
        ui::Grid& g = control<ui::Grid>("sgDownloads");
        g.removeFilter();
        g.setColCount(8);
        g.setRowCount(1 + static_cast<int>(codesAndVariants.size()));
        g.width = 600;
        for (int col = 0; col < 8; ++col) g.setColumnWidth(col, 50);
        int r = 1;
        for (const auto& [code, variant] : codesAndVariants) {
            g.setCellText(0, r, "Workout " + code);
            g.setCellText(5, r, variant);
            g.setCellText(6, r, code);
            ++r;
        }
    }
    // Collects the names of rows that are not hidden, skipping the header row.
    std::vector<std::string> shownFirstColumn() {
        ui::Grid& g = control<ui::Grid>("sgDownloads");
        std::vector<std::string> out;
        for (int r = 1; r < g.rowCount(); ++r)
            if (!g.isRowHidden(r)) out.push_back(g.cellText(0, r));
        return out;
    }
    // Requests the download list filtered by a code. The filter runs on the next tick.
    void showCode(const std::string& code) {
        form->rideDisplay.setRequestText(&RideDisplay::showDownloadCode, code);
        form->rideDisplay.showDownloadList = true;
    }
};

// "A*" matches only the code "A*", not AB or A1, so the asterisk is compared as a literal
// character. The match is followed by a row that spells out its variant.
TEST_F(DownloadCode, TheCodeFilterMatchesTheWholeCode) {
    fillDownloads({{"A*", "A+V"}, {"AB", "V"}, {"A1", "A"}, {"B2", ""}});
    showCode("A*");
    const Calls c = tick();
    EXPECT_EQ(shownFirstColumn(), (std::vector<std::string>{"Workout A*", "A+V: with road video and music"}));
    EXPECT_EQ(control<ui::Grid>("sgDownloads").tagString, "CODE");
    EXPECT_NE(std::find(c.begin(), c.end(), "clearDownloadInfoMessage"), c.end());
    // The first column takes the free width.
    EXPECT_FLOAT_EQ(control<ui::Grid>("sgDownloads").columnWidth(0), 50 + (600 - 40 - 400));
}

// Each of the two K7 rows is followed by its variant row. An empty variant reads as the workout
// with its files only.
TEST_F(DownloadCode, TwoMatchesShowFourRowsWithTheirVariants) {
    fillDownloads({{"K7", "V"}, {"X", "A"}, {"K7", ""}});
    showCode("K7");
    tick();
    EXPECT_EQ(shownFirstColumn(),
              (std::vector<std::string>{"Workout K7", "V: with road video", "Workout K7",
                                        "only the workout with all necessary files (e.g. gpx-data)"}));
}

// An unknown code always resets the code, but the error is shown only when no event race code is
// set.
TEST_F(DownloadCode, AnUnknownCodeIsReportedUnlessAnEventIsJoined) {
    for (const bool event : {false, true}) {
        SCOPED_TRACE(event);
        form->groupRemote.eventRaceCode = event ? "RACE-77" : "";
        fillDownloads({{"AB", "V"}});
        showCode("ZZ");
        const Calls c = tick();
        EXPECT_NE(std::find(c.begin(), c.end(), "resetDownloadCode"), c.end());
        EXPECT_EQ(form->questions.processShowInfo(), !event);
        if (!event) {
            auto info = form->questions.takeInfo();
            ASSERT_TRUE(info);
            EXPECT_EQ(info->text, "The code ZZ  is not existing in our database.");
            EXPECT_EQ(info->type, mtError);
        }
    }
}

// A finished download is shown in the list. Music during a run keeps the tick going, so
// showMediaControl also runs. Music while stopped gives info 2327 and opens the wizard. A workout
// asks question 31 and keeps the file name. A workout for an event starts the group session and
// keeps the name without asking. A workout not to be asked about is forgotten.
TEST_F(RideDeferred, AFinishedDownloadIsOfferedOrForgotten) {
    RideDisplay& rd = form->rideDisplay;
    struct Case {
        const char* name;
        const char* file;
        bool running;
        bool ask;
        const char* eventCode;
        bool endsTick;
        bool nameKept;
        int info;      // text id of an information, 0 none
        int question;  // follow-up of a question, 0 none
        Calls calls;
    };
    const Case cases[] = {
        {"music during a run", "C:\\x\\AllMusic.pdzx", true, true, "", false, false, 0, 0, {"displayDownloadList"}},
        {"music", "C:\\x\\AllMusic.pdzx", false, true, "", true, false, 2327, 0,
         {"displayDownloadList", "tiWizardClick"}},
        {"workout", "Ramp.pdzx", false, true, "", true, true, 0, 31, {"displayDownloadList"}},
        {"workout for an event", "Ramp.pdzx", false, true, "RACE-9", true, true, 0, 0, {"displayDownloadList"}},
        {"workout not to ask", "Ramp.pdzx", false, false, "", true, false, 0, 0, {"displayDownloadList"}},
    };
    int groupStarts = 0;
    form->groupRemote.startGroupSessionFromCode = [&] { ++groupStarts; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any info or question left from the row before, so each row checks only its own.
        form->questions.takeInfo();
        form->questions.takeQuestion();
        form->findChild("btStop")->enabled = c.running;
        form->contentCloud.askForOpenDownload = c.ask;
        form->groupRemote.eventRaceCode = c.eventCode;
        rd.setRequestText(&RideDisplay::downloadPDZXFilename, c.file);
        rd.showDownloadList = true;
        rd.showPlayerControl = true;  // step 59: runs only when the tick goes on
        const Calls calls = tick();
        Calls expected = c.calls;
        if (!c.endsTick) expected.push_back("showMediaControl");
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(rd.requestText(&RideDisplay::downloadPDZXFilename).empty(), !c.nameKept);
        auto info = form->questions.takeInfo();
        EXPECT_EQ(info.has_value(), c.info != 0);
        if (info && c.info == 2327) {
            EXPECT_EQ(info->text, "Music downloaded successfully - enjoy your training!");
        }
        EXPECT_EQ(form->questions.processShowQuestion(), c.question != 0);
        if (c.question) {
            EXPECT_EQ(form->questions.lastRecordedQuestion().yes, c.question);
        }
        rd.showPlayerControl = false;
    }
    // Only the event row starts a group session, and the event download flag is left cleared
    // afterwards.
    EXPECT_EQ(groupStarts, 1);
    EXPECT_FALSE(form->contentCloud.inEventDownloadFiles);
}

// The update offer is shown once with the version and date inserted into the question. Its flag is
// cleared, and the question's yes and no both carry id 21.
TEST_F(RideDeferred, TheUpdateOfferAsksWithVersionAndDate) {
    form->rideDisplay.programVersion = "2.4.1";
    form->rideDisplay.programDate = "2026-12-01";
    form->rideDisplay.showUpdateInfo = true;
    tick();
    EXPECT_FALSE(form->rideDisplay.showUpdateInfo);
    const auto q = form->questions.lastRecordedQuestion();
    EXPECT_EQ(q.text, "There is a new program version (2.4.1 from 2026-12-01). Should I start the update?");
    EXPECT_EQ(q.yes, 21);
    EXPECT_EQ(q.no, 21);
}

}  // namespace
