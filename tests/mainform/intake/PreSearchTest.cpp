/*
 * Checks the pre-search for BLE devices before a workout: when CheckStartPreBLESearch starts it
 * and how stopPreBLESearch ends it. It also checks how a found device or a minute past the mark
 * moves or ends it, and how the sensor-selection answer stops it and opens the connections page.
 * The fixture replaces the form's check for devices waiting to connect, so each test decides
 * whether devices wait and can count the calls. Most cases configure rider 1, start the search and
 * pump queued work with deliver(). They then stop the search so the next case begins with none
 * running.
 */
#include <gtest/gtest.h>

#include <string>
#include <memory>

#include "model/Rider.h"
#include "model/RiderList.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

class PreSearch : public BindingFixture {
protected:
    void SetUp() override {
        BindingFixture::SetUp();
        // Ask-only calls add 1 and all other calls add 100, so a total of exactly 1 proves one
        // ask-only call and no full check.
        form->workoutRun.checkDevicesToConnectFirst = [this](bool askOnly) {
            asked += askOnly ? 1 : 100;
            return waiting;
        };
    }
    int asked = 0;
    // Defaults to true, so tests that never set it find devices waiting and the search can start.
    bool waiting = true;
};

TEST_F(PreSearch, StartsOnlyWhenDevicesWaitAndItIsNotDisabled) {
    struct Case {
        const char* what;
        bool waiting;
        bool disabled;
        const char* lastLine;
        bool starts;
    };
    // Each case pairs the two inputs with the log line that explains the outcome; only the last
    // has devices waiting without the disable box ticked.
    const Case cases[] = {
        {"nothing waits", false, false, "StartPreBLESearch not necessary/possible", false},
        {"disabled", true, true, "StartPreBLESearch disabled", false},
        {"starts", true, false, "Start StartPreBLESearch", true},
    };
    for (const Case& c : cases) {
        configureRider1();
        waiting = c.waiting;
        check("cbConfigDisablePreBLESearch", c.disabled);
        // Reset per case because the counter keeps adding across iterations.
        asked = 0;
        si().CheckStartPreBLESearch();
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_TRUE(hasLine(c.lastLine)) << c.what;
        EXPECT_EQ(si().inPreBLESearch, c.starts) << c.what;
        EXPECT_EQ(form->preBLESearch, c.starts) << c.what;
        if (c.starts) {
            EXPECT_TRUE(hasLine("Checked-StartPreBLESearch"));
            // Starting stamps the empty-search mark with the current clock time; the one-minute
            // time-out later measures from this mark.
            EXPECT_EQ(form->rideDisplay.startPreBLESearchEmpty.load(), clock->now());
            // A second call while it runs starts nothing.
            si().CheckStartPreBLESearch();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(countLines("Start StartPreBLESearch"), 1);
            si().stopPreBLESearch();
            EXPECT_FALSE(si().inPreBLESearch);
            EXPECT_FALSE(form->preBLESearch);
            EXPECT_TRUE(hasLine("Stop BLE-Presearch"));
            EXPECT_TRUE(hasLine("Finished Stop BLE-Presearch at all"));
            EXPECT_TRUE(reconnectList().empty());
        }
        // Pumps queued work so that a finished case leaves nothing pending for the next one.
        deliver();
    }
}

TEST_F(PreSearch, StoppingWhenNothingRunsOnlyLogs) {
    si().stopPreBLESearch();
    EXPECT_TRUE(hasLine("Stop BLE-Presearch: stopped before yet"));
    EXPECT_FALSE(hasLine("Cancel Discovery"));
}

TEST_F(PreSearch, AFoundDeviceMovesTheTimeLimit) {
    configureRider1();
    si().CheckStartPreBLESearch();
    deliver();
    ASSERT_TRUE(si().inPreBLESearch);
    ASSERT_TRUE(si().hasDeviceRequest());
    const TDateTime mark = form->rideDisplay.startPreBLESearchEmpty;
    // The run reports a found device, which pushes the mark forward. TDateTime counts days, so the
    // difference times 86400000 is in milliseconds and must be 60000 within 1 ms.
    runTask();
    EXPECT_NEAR((form->rideDisplay.startPreBLESearchEmpty - mark) * 86400000.0, 60000.0, 1.0);
}

TEST_F(PreSearch, TheRiderTwoRowLiesBelowTheRiderOneRow) {
    // A rider list is created only when the form has none; the two riders are added to whatever
    // list exists.
    if (!form->riderList) form->riderList = std::make_unique<TRiderList>();
    for (const char* name : {"Anna", "Ben"}) {
        auto* rider = new TRider();
        rider->riderID = std::string("{") + name + "}";
        rider->name = name;
        form->riderList->add(rider);
    }
    si().arrangeReconnectSomeButton();
    const auto& one = control<ui::Control>("cbRSRider1");
    const auto& two = control<ui::Control>("cbRSRider2");
    // Row two starts one pixel below the bottom of row one, and each trainer box shares the y of
    // its rider box.
    EXPECT_EQ(two.y, one.y + one.height + 1);
    EXPECT_EQ(control<ui::Control>("cbRSTrainer2").y, two.y);
    EXPECT_EQ(control<ui::Control>("cbRSTrainer1").y, one.y);
    const auto& area = control<ui::Control>("rExercise");
    const auto& button = control<ui::Control>("btReconnectSome");
    // The button spans the exercise area and is 30 high, the height the lost-connection test takes
    // off the diagram.
    EXPECT_EQ(button.width, area.width);
    EXPECT_EQ(button.height, 30);
}

}  // namespace

namespace {

TEST_F(PreSearch, StopsAMinuteAfterItsMarkUnlessTheMarkIsCleared) {
    struct Case {
        const char* what;
        std::int64_t afterMs;
        bool clearMark;
        bool stops;
    };
    // 59 s and exactly 60 s keep the search and 60.05 s ends it. A cleared mark (0.0) disables the
    // limit even after 120 s.
    const Case cases[] = {
        {"within the minute", 59000, false, false},
        {"the minute exactly", 60000, false, false},
        {"past the minute", 60050, false, true},
        {"no mark (a Reconnect Some rider ticked)", 120000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configureRider1();
        si().CheckStartPreBLESearch();
        deliver();
        ASSERT_TRUE(si().inPreBLESearch);
        if (c.clearMark) form->rideDisplay.startPreBLESearchEmpty = 0.0;
        const int before = countLines("Stop PreBLESearch because of time");
        clock->advanceMs(c.afterMs);
        // step43PreSearchTimeOut returns true while the search may go on and false when it stopped
        // it, hence the comparison with the negated flag.
        EXPECT_EQ(form->rideDisplay.step43PreSearchTimeOut(), !c.stops);
        // The count is taken before the clock moves, so only a stop caused by this case's time
        // step is counted.
        EXPECT_EQ(countLines("Stop PreBLESearch because of time") - before, c.stops ? 1 : 0);
        EXPECT_EQ(si().inPreBLESearch, !c.stops);
        // A search the time-out left running is stopped here so the next case can start a fresh
        // one.
        if (si().inPreBLESearch) si().stopPreBLESearch();
        deliver();
    }
}

}  // namespace

namespace {

TEST_F(PreSearch, AdjustSensorSelectionStopsThePreSearchAndOpensTheRider) {
    struct Case {
        const char* what;
        bool rider1Active;
        bool hasProfile;
        const char* shown;  // the rider panel the rider page shows alone, or none
    };
    const Case cases[] = {
        {"rider 1 alone", true, true, "pConnections1"},
        {"no profile", true, false, nullptr},
        {"no active rider", false, true, nullptr},
    };
    // One profile object serves every case. rider1 points at it only where a profile is wanted and
    // is reset to null after the loop, so the form keeps no pointer to this local.
    TRider rider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configureRider1();
        si().CheckStartPreBLESearch();
        deliver();
        ASSERT_TRUE(si().inPreBLESearch);
        check("cbConnectionsRider1", c.rider1Active);
        check("cbConnectionsRider2", false);
        form->workoutRun.rider1 = c.hasProfile ? &rider : nullptr;
        form->workoutRun.trainingDevicesCheckYet = true;
        form->showPanel(form->pWizard);
        // Panel 2 is made visible first, so the later check shows that configuring rider 1 hides
        // it.
        if (ui::Control* p2 = form->findChild("pConnections2")) p2->visible = true;
        // The handler for answer id 1 with OK is looked up in the form's table and called
        // directly, as a dialog answer would call it.
        const mainform::AnswerRow* row = form->answerTable.find(1, mainform::Answer::OK);
        ASSERT_NE(row, nullptr);
        (*row)(nullptr, 1);
        EXPECT_FALSE(si().inPreBLESearch);
        EXPECT_FALSE(form->preBLESearch);
        // The handler also clears trainingDevicesCheckYet, which was set to true above.
        EXPECT_FALSE(form->workoutRun.trainingDevicesCheckYet);
        deliver();
        // The rider page is shown; configuring rider 1 shows its panel alone.
        ASSERT_NE(form->TabControl->activeTab(), nullptr);
        EXPECT_EQ(form->TabControl->activeTab()->name, "tiConnections");
        // Only the case with an active rider 1 and a profile names a panel; the other cases check
        // just the tab.
        if (c.shown) {
            EXPECT_TRUE(form->findChild(c.shown)->visible);
            EXPECT_FALSE(form->findChild("pConnections2")->visible);
        }
        deliver();
    }
    form->workoutRun.rider1 = nullptr;
}

}  // namespace
