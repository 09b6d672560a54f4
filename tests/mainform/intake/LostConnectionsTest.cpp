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
    EXPECT_EQ(manager->withLists([](TBleManagerLists& l) { return l.bleUpdateConnectList.size(); }), 1u);
}

TEST_F(LostConnections, ALossDuringARunStartsReconnectSomeAtOnce) {
    bindStrap();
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
    const Case cases[] = {{"other device", -1, "5A:17:00:00:00:09"}, {"fresh data", clock->now(), ""}};
    for (const Case& c : cases) {
        si().checkLastCon(c.time, c.device);
        EXPECT_EQ(manager->updateConnectBPMDevices, 0) << c.what;
    }
}

}  // namespace
