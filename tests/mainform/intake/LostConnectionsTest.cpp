/*
 * Checks how the main form reacts when a bound heart-rate strap stops reporting: the connection
 * status label, the Reconnect Some caption, the rider grid cell and the manager's update counter.
 * With Play enabled, which stands for no run in progress, the loss is only offered for
 * reconnecting. With Play disabled, the automatic Reconnect Some starts at once. The last test
 * applies the ride display's show requests and checks how the button and the panel share room with
 * the exercise diagram.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/RiderGrid.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

class LostConnections : public BindingFixture {
protected:
    void SetUp() override {
        BindingFixture::SetUp();
    }
    // Reconnect Some started without a sender (the automatic one).
    int reconnectSomeRuns() { return countLines("AutoReconnect active"); }
};

TEST_F(LostConnections, ADroppedStrapWhilePlayIsEnabledOffersReconnectSomeOnce) {
    bindStrap();
    ASSERT_TRUE(si().bpm1BLEDevice.load());
    form->updateLabelList->clear();
    button("btPlay")->enabled = true;
    TRiderGrid& grid = form->workoutRun.riderGrid1;
    // A live value in the heart-rate cell, so the loss visibly replaces it with a dash in the grey
    // colour.
    grid.setCellText(2, 0, "120");
    sim->dropLink(ble::sim::kHeartRateId);
    deliver();
    EXPECT_TRUE(hasLine("lost connection to BPM1 false") || hasLine("lost connection to BPM1 true"));
    const auto status = queued("lConnectionsBPM1Status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, "disconnected");
    EXPECT_EQ(status->color, 0xFFA95DE4u);
    const auto caption = queued("btReconnectSome");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text, "Click for reconnect some (0/0/1/0)");
    EXPECT_EQ(grid.getCellText(2, 0), "-");
    EXPECT_EQ(grid.getCell(2, 0).color, 0xFFD3D3D3u);
    EXPECT_EQ(manager->updateConnectBPMDevices, 1);
    EXPECT_EQ(reconnectSomeRuns(), 0);
    // A second report of the same loss counts nothing more.
    si().checkLastCon(-1, ble::sim::kHeartRateId);
    EXPECT_EQ(manager->updateConnectBPMDevices, 1);
    // The update list holds one entry, so the device was not queued a second time either.
    EXPECT_EQ(manager->withLists([](TBleManagerLists& l) { return l.bleUpdateConnectList.size(); }), 1u);
}

TEST_F(LostConnections, ALossDuringARunStartsReconnectSomeAtOnce) {
    bindStrap();
    // Play disabled is taken as a ride in progress, so the same kind of report that only offered
    // reconnecting above now starts Reconnect Some.
    button("btPlay")->enabled = false;
    si().checkLastCon(-1, ble::sim::kHeartRateId);
    EXPECT_TRUE(hasLine("AutoReconnect active"));
    EXPECT_EQ(reconnectSomeRuns(), 1);
}

TEST_F(LostConnections, AnotherDeviceOrAFreshSlotIsNotLost) {
    bindStrap();
    button("btPlay")->enabled = true;
    struct Case {
        const char* what;
        TDateTime time;
        std::string device;
    };
    // Fresh data 1 s before the report.
    manager->bpm1LastCon = clock->now() - 1000.0 / 86400000.0;
    // The first case names a device other than the bound strap; the second passes the current time
    // with no device. Neither may count as a lost connection.
    const Case cases[] = {{"other device", -1, "5A:17:00:00:00:09"}, {"fresh data", clock->now(), ""}};
    for (const Case& c : cases) {
        si().checkLastCon(c.time, c.device);
        EXPECT_EQ(manager->updateConnectBPMDevices, 0) << c.what;
    }
}

// The ride display tick applies the requests: the highlighted button or the panel takes
// room below the workout diagram; applying a request again changes nothing.
TEST_F(LostConnections, ReconnectSomeButtonAndPanelTakeRoomBelowTheDiagram) {
    // Sizes are set before binding so the expected heights follow: 300 minus the 30-high button
    // gives 270, and 300 minus the 34-high panel gives 266.
    form->rExerciseHeight = 300;
    auto& area = control<ui::Control>("rExercise");
    auto& panel = control<ui::Control>("pReconnectSome");
    auto* reconnect = dynamic_cast<ui::TextControl*>(button("btReconnectSome"));
    ASSERT_NE(reconnect, nullptr);
    reconnect->visible = false;
    panel.visible = false;
    reconnect->height = 30;
    panel.height = 34;
    area.height = 300;

    bindStrap();
    button("btPlay")->enabled = true;
    sim->dropLink(ble::sim::kHeartRateId);
    deliver();
    ASSERT_EQ(form->rideDisplay.doShowReconnectSome, 1);
    // Two passes: the second application must leave the height at 270 rather than shrinking the
    // diagram again.
    for (int run = 0; run < 2; ++run) {
        si().showReconnectSomeButton(form->rideDisplay.doShowReconnectSome == 1);
        EXPECT_TRUE(reconnect->visible) << run;
        EXPECT_FLOAT_EQ(area.height, 270) << run;
        EXPECT_FLOAT_EQ(reconnect->y, area.y + area.height) << run;
    }
    EXPECT_TRUE(reconnect->textSettings.font.bold);
    EXPECT_EQ(reconnect->textSettings.fontColor, 0xFFA95DE4u);
    // The font-colour bit must be cleared from the styled settings, otherwise the style would take
    // over from the colour checked above.
    EXPECT_EQ(reconnect->styledSettings & ui::StyledFontColor, 0);

    // The panel asks the button away and takes its own room; then the button goes.
    si().showReconnectSomePanel(true);
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(form->rideDisplay.doShowReconnectSome, 2);
    si().showReconnectSomeButton(form->rideDisplay.doShowReconnectSome == 1);
    EXPECT_FALSE(reconnect->visible);
    EXPECT_FLOAT_EQ(area.height, 266);
    EXPECT_FLOAT_EQ(panel.y, area.y + area.height);

    // Reconnected: the panel goes and the diagram has its full height again.
    si().requestReconnectSomePanel(false);
    ASSERT_EQ(form->rideDisplay.doShowReconnectInfo, 2);
    si().showReconnectSomePanel(false);
    EXPECT_FALSE(panel.visible);
    // Hiding the panel gives back its 34 pixels, so the diagram returns to the 300 set at the
    // start.
    EXPECT_FLOAT_EQ(area.height, 300);
}

}  // namespace
