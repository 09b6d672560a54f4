// The result page's choice of ride: the empty page, opening a stored ride, the planned ride
// of the current workout, the rider buttons and the refresh rule of a relayout while riding.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/MyMenuItemList.h"
#include "model/RiderList.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Canvas.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace runtest {
namespace {

// Each test drives the ride history's result page on the run fixture's form and reads the outcome
// back from named controls and from the captured log lines.
class RideChoiceTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The tab control is shown and the trainings tab is made active before each test, so the
        // page's display code runs as if the result tab were open.
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
        // Number formatting is pinned to core::fileFormatSettings(), so the texts the tests
        // compare come out in that form.
        form->myFormatSettings = core::fileFormatSettings();
    }
    void TearDown() override {
        // The page's ride is released here, before the base fixture tears down the form that holds
        // the rest of the run state.
        form->rideHistory.loadedTraining.reset();
        RunFixture::TearDown();
    }
    mainform::results::ResultPage& page() { return *form->rideHistory.resultPage; }
    // Reads the checked state of a radio button found by its control name.
    bool radio(const char* name) { return control<ui::RadioButton>(name).isChecked(); }
    // A stored ride copied into the temporary folder, with a FIT file beside it when asked.
    std::string storedRide(bool withFit) {
        const std::string file = (dir.path() / "two-laps.pdzt").string();
        // overwrite_existing lets a test call this more than once in the same temporary folder, as
        // the FIT loop below does.
        fs::copy_file(std::string(PEDALZON_TEST_DATA) + "/rides/two-laps.pdzt", file,
                      fs::copy_options::overwrite_existing);
        const std::string fit = (dir.path() / "two-laps.fit").string();
        // The FIT file is written or removed on every call, so a second call with false drops the
        // file that an earlier call left.
        if (withFit)
            testsupport::writeFile(fit, "fit");
        else
            fs::remove(fit);
        return file;
    }
    std::shared_ptr<TTraining> runningRide(int rider) {
        auto ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 75, 180, nullptr, true,
                                                nullptr);
        // The ride is started at the fake clock's present and then published as the rider's
        // current ride together with its set flag; the caller keeps the returned pointer to change
        // the ride later, such as its pause state.
        ride->start(core::Clock::now(), false);
        (rider == 1 ? run().trainingRider1 : run().trainingRider2).store(ride);
        (rider == 1 ? run().trainingRider1Set : run().trainingRider2Set) = true;
        return ride;
    }
    testsupport::TempDir dir{"pedalzon-choice"};
    Log log;
};

TEST_F(RideChoiceTest, WithNothingToShowTheTabShowsTheExplainingPicture) {
    form->rideHistory.tiTrainingsClick(nullptr);
    EXPECT_TRUE(log.has("Display EmptyTraining"));
    auto& image = control<ui::Image>("iTraining");
    const auto& grid = control<ui::Grid>("sgTrainingLaps");
    ASSERT_TRUE(image.onPaint);
    EXPECT_TRUE(image.visible);
    // The picture fills the tab width left beside the lap grid, less 10 and floored to whole
    // units, and it takes the grid's height.
    EXPECT_FLOAT_EQ(image.width, std::floor(form->TabControl->width - grid.width - 10));
    EXPECT_FLOAT_EQ(image.height, std::floor(grid.height));

    ui::RecordingCanvas canvas;
    image.onPaint(&image, canvas, image.localRect());
    bool box = false, text = false;
    // Each record of the painted picture is scanned for a filled rectangle as wide as the picture
    // in the expected colour, and for the text drawn at size 20 within the picture's width less
    // 10.
    for (const auto& r : canvas.records) {
        if (r.op == ui::RecordingCanvas::Op::FillRect && r.fill.color == 0xFF272727 && r.rect.width() == image.width)
            box = true;
        if (r.op == ui::RecordingCanvas::Op::Text) {
            text = r.text.find("Currently there is nor a processed training") != std::string::npos;
            EXPECT_EQ(r.font.size, 20);
            EXPECT_LE(r.rect.width(), image.width - 10);
        }
    }
    EXPECT_TRUE(box);
    EXPECT_TRUE(text);

    // A ride shown afterwards replaces the picture.
    form->rideHistory.loadedTraining = runningRide(1);
    // Clears the rider-1 flag that runningRide set, so the second click has only the assigned ride
    // to show, and the picture's paint handler is then removed.
    run().trainingRider1Set = false;
    form->rideHistory.tiTrainingsClick(nullptr);
    EXPECT_FALSE(image.onPaint);
}

TEST_F(RideChoiceTest, AStoredRideOpensWithItsButtonsByTheFilesBesideIt) {
    // Both rounds load the same stored ride and differ only in the FIT file beside it; the
    // download button and its icon follow that file: enabled with tcxA when the file is there,
    // disabled with tcxD when it is not.
    for (const bool fit : {false, true}) {
        // Cleared each round so the log expectations see only this round's load.
        log.clear();
        form->rideHistory.storage->loadTraining(storedRide(fit));
        const auto loaded = form->rideHistory.loadedTraining;
        ASSERT_TRUE(loaded) << fit;
        EXPECT_EQ(loaded->filename, (dir.path() / "two-laps.pdzt").string());
        EXPECT_TRUE(radio("rbTrainingLoadedX")) << fit;
        EXPECT_EQ(control<ui::TextControl>("rbTrainingLoaded").text, "Loaded Training");
        EXPECT_EQ(control<ui::Grid>("sgTrainingLaps").cellText(0, 1), "Total") << fit;
        EXPECT_TRUE(control<ui::Control>("btTrainingsDelete").enabled) << fit;
        EXPECT_TRUE(control<ui::Control>("btTrainingsShare").enabled) << fit;
        EXPECT_EQ(control<ui::Control>("btTrainingsToDownload").enabled, fit);
        EXPECT_EQ(control<ui::Image>("iTrainingsToDownload").bitmapName, fit ? "tcxA" : "tcxD");
        if (!fit) EXPECT_FALSE(control<ui::Control>("btTrainingsUpload").enabled);
        EXPECT_TRUE(control<ui::Control>("eTrainingsFTP").enabled);
        // The ride's workout is no longer there: the ride is shown all the same.
        EXPECT_TRUE(log.has("Can\xc2\xb4t find exercise for this training: ")) << fit;
        EXPECT_TRUE(log.has("Loaded training: " + loaded->filename)) << fit;
    }
}

TEST_F(RideChoiceTest, AStoredRideOpenedWhileRidingLeavesTheWorkoutAlone) {
    // A one-step workout is loaded and 30 s of it are counted as ridden, so a ride is under way
    // when the stored ride is opened.
    load(workout({{{{600, 100}}}}));
    TExercise* riding = form->workoutLibrary.exercise.get();
    run().exerciseDurationGoneReal = 30;
    form->rideHistory.storage->loadTraining(storedRide(false));
    // The running workout object stays the same pointer, and no exercise lookup message for the
    // stored ride is logged.
    EXPECT_EQ(form->workoutLibrary.exercise.get(), riding);
    EXPECT_FALSE(log.has("Can\xc2\xb4t find exercise"));
    EXPECT_TRUE(radio("rbTrainingLoadedX"));
}

TEST_F(RideChoiceTest, AnUnreadableRideShowsItsErrorAndKeepsTheChoice) {
    const std::string file = (dir.path() / "gone.pdzt").string();  // deleted meanwhile
    runningRide(1);
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    log.clear();
    // No file exists at this path in the fresh temporary folder, so the load fails; the rider-1
    // choice made before it stays checked.
    form->rideHistory.storage->loadTraining(file);
    EXPECT_TRUE(radio("rbTrainingRider1X"));
    EXPECT_FALSE(radio("rbTrainingLoadedX"));
    bool errorLine = false;
    // "displayTrainingPage: " is 21 characters long, so a line longer than its position plus 21
    // has error text after the prefix.
    for (const std::string& l : log.lines())
        if (l.find("displayTrainingPage: ") != std::string::npos && l.size() > l.find("displayTrainingPage: ") + 21)
            errorLine = true;
    EXPECT_TRUE(errorLine);
}

TEST_F(RideChoiceTest, AResetWithTwoUsableRidersChoosesRider1AndPlansTheWorkout) {
    // A workout of two steps with both riders active, so a reset has two usable riders to choose
    // from.
    load(workout({{{{600, 100}, {300, 50}}}}));
    activate(1);
    activate(2);
    form->rideHistory.ResetLoadedTraining();
    EXPECT_TRUE(radio("rbTrainingRider1X"));
    EXPECT_TRUE(control<ui::Control>("rbTrainingRider1").enabled);
    EXPECT_TRUE(control<ui::Control>("rbTrainingRider2").enabled);
    const auto loaded = form->rideHistory.loadedTraining;
    ASSERT_TRUE(loaded);
    // A started value of 0 marks a planned ride that has not begun; this one is built for rider
    // 1's id.
    EXPECT_EQ(loaded->started, 0);
    EXPECT_EQ(loaded->riderID, riders[0].riderID);
    EXPECT_TRUE(log.has("ResetLoadedTraining finished"));

    // Switching to the loaded choice relabels it as a workout, because the planned ride has no
    // stored file behind it.
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);
    EXPECT_EQ(control<ui::TextControl>("rbTrainingLoaded").text, "Loaded Workout");
    // No file: no delete, share or header edits.
    EXPECT_FALSE(control<ui::Control>("btTrainingsDelete").enabled);
    EXPECT_FALSE(control<ui::Control>("eTrainingsRiderName").enabled);
}

TEST_F(RideChoiceTest, ResetWithoutUsableRidersShowsTheLoadedChoice) {
    struct Case {
        const char* name;
        bool active1, active2;
        std::int32_t ftp1, bpm1;
        const char* rider;  // whose planned ride, "" for none
        bool button1, button2;
    };
    // Thresholds of -1 make rider 1 unusable even when active; the "only rider 1" case shows that
    // an FTP without a heart-rate maximum is enough.
    const Case cases[] = {
        {"nobody active", false, false, 250, 190, "", false, false},
        {"rider 1 without thresholds", true, false, -1, -1, "", false, false},
        {"only rider 1", true, false, 250, -1, "{rider-1}", true, false},
        {"only rider 2", false, true, 250, 190, "{rider-2}", false, true},
    };
    load(workout({{{{600, 100}}}}));
    for (const Case& c : cases) {
        // Each case sets both riders' connection boxes and rider 1's thresholds on the shared run
        // state, then unchecks all three choices so the result shows only what the reset picks.
        run().c.cbConnectionsRider[0]->setChecked(c.active1);
        run().c.cbConnectionsRider[1]->setChecked(c.active2);
        run().ftp1 = c.ftp1;
        run().maxBPM1 = c.bpm1;
        for (const char* x : {"rbTrainingRider1X", "rbTrainingRider2X", "rbTrainingLoadedX"})
            control<ui::RadioButton>(x).setChecked(false);
        form->rideHistory.ResetLoadedTraining();
        ASSERT_TRUE(form->rideHistory.loadedTraining) << c.name;
        EXPECT_EQ(form->rideHistory.loadedTraining->riderID, c.rider) << c.name;
        EXPECT_EQ(control<ui::Control>("rbTrainingRider1").enabled, c.button1) << c.name;
        EXPECT_EQ(control<ui::Control>("rbTrainingRider2").enabled, c.button2) << c.name;
        // The loaded choice is checked exactly when neither rider button is enabled, as in the
        // first two cases.
        EXPECT_EQ(radio("rbTrainingLoadedX"), !c.button1 && !c.button2) << c.name;
    }
}

TEST_F(RideChoiceTest, Rider2sButtonWithOnlyRider1sRideShowsAPlannedRide) {
    // Both riders are active but only rider 1 is riding, so the click on rider 2's button must
    // build a planned ride for rider 2.
    load(workout({{{{600, 100}}}}));
    activate(1);
    activate(2);
    runningRide(1);
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    form->rideHistory.rbTrainingRider2Click(nullptr);
    EXPECT_TRUE(radio("rbTrainingRider2X"));
    EXPECT_TRUE(log.has("rbTrainingRider2Click"));
    const auto loaded = form->rideHistory.loadedTraining;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->started, 0);
    // The rider buttons show their state through bitmaps: the chosen one gets CheckedL and the
    // other gets UncheckedL.
    EXPECT_EQ(control<ui::Button>("rbTrainingRider2").bitmapName, "CheckedL");
    EXPECT_EQ(control<ui::Button>("rbTrainingRider1").bitmapName, "UncheckedL");
    // A planned ride has no file, so delete is disabled and the share icon takes its disabled
    // bitmap.
    EXPECT_FALSE(control<ui::Control>("btTrainingsDelete").enabled);
    EXPECT_EQ(control<ui::Image>("iTrainingsShare").bitmapName, "shareFacebookD");
}

TEST_F(RideChoiceTest, ARelayoutWhileRidingRefreshesOnlyAwayFromTheNextRegularRefresh) {
    auto ride = runningRide(1);
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    // The sender for a relayout is the side menu's switch item, and the tab click tells it apart
    // from other senders.
    TMyMenuItemList* menu = form->sideMenu();
    ASSERT_NE(menu, nullptr);
    ui::Control* split = menu->getSwitchItem();
    ASSERT_NE(split, nullptr);
    // A refresh interval of 1000 ms, so half of it is 500 ms and twice it is 2000 ms for the cases
    // below.
    run().trainingRefresh = 1000;
    // The table's display names its caller in a debug line.
    struct DebugOn {
        // The previous debug level is saved and put back on scope exit, so raising it to 1 here
        // does not reach other tests.
        std::int32_t before = mlog::debugLevel.load();
        DebugOn() { mlog::debugLevel = 1; }
        ~DebugOn() { mlog::debugLevel = before; }
    } debugOn;
    struct Case {
        std::int64_t sinceMs;
        bool paused;
        bool refreshed;
    };
    // 1000 ms or less, or between half and twice the refresh interval: the next refresh comes soon.
    const Case cases[] = {{400, false, false}, {1000, false, false}, {1500, false, false}, {2000, false, false},
                          {2001, false, true}, {400, true, true}};
    // Traced with 1000 ms: 400 and 1000 are at most 1000 ms, and 1500 and 2000 lie between 500 and
    // 2000, so none of them refreshes; 2001 lies beyond twice the interval and refreshes; a paused
    // ride refreshes even at 400 ms.
    for (const Case& c : cases) {
        ride->isPause = c.paused;
        // The last value time is set to now before the fake clock moves, so the gap the click sees
        // is exactly sinceMs.
        run().lastTrainingValueCombinationX = core::Clock::now();
        clock->advanceMs(c.sinceMs);
        log.clear();
        form->rideHistory.tiTrainingsClick(split);
        EXPECT_TRUE(log.has("Display TrainingRider 1 true")) << c.sinceMs;
        // The table's debug line for the relayout caller carries (K), and it is expected only in
        // the refreshing cases.
        EXPECT_EQ(log.has("(K)"), c.refreshed) << c.sinceMs << " paused " << c.paused;
    }
    // Any other click refreshes at once.
    ride->isPause = false;
    run().lastTrainingValueCombinationX = core::Clock::now();
    log.clear();
    form->rideHistory.tiTrainingsClick(nullptr);
    // A click from any other sender, here nullptr, logs the (L) tag even right after the last
    // value.
    EXPECT_TRUE(log.has("(L)"));
}

TEST_F(RideChoiceTest, AMissingRideIsLoggedAndTheLogsGoToSupportOnce) {
    int mails = 0;
    std::string note;
    // The send-logs action is replaced, so the test counts the requests and reads the note
    // attached to them instead of sending anything.
    form->settingsHelp.btDownloadSendLogsClickInner = [&](ui::Control*, bool showInfo) {
        ++mails;
        note = form->rideHistory.storage->sendLogsAddOn;
        EXPECT_FALSE(showInfo);
    };
    // A null ride is passed twice with different caller tags, and each call is logged with its
    // tag.
    form->rideHistory.displayTraining(nullptr, true, false, false, "T");
    form->rideHistory.displayTraining(nullptr, true, false, false, "U");
    EXPECT_TRUE(log.has("Training not assigned (T)"));
    EXPECT_TRUE(log.has("Training not assigned (U)"));
    // Only the first null ride sends the logs, and its note names caller T.
    EXPECT_EQ(mails, 1);
    EXPECT_EQ(note, "(displayTraining-Nil-Error T)");
}

}  // namespace
}  // namespace runtest
