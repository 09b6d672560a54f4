/*
 * Tests of how a strap is kept to one rider: checkDeviceOfOtherRider, when rider 1 claims the
 * strap configured on rider 2's slot, and checkRiderDevicesUnique over all slots. The fixture
 * registers the strap, labels it on rider 2 as connected and ticks both heart-rate boxes. It also
 * replaces the rider change hook with a counter, so each test can see whether a rider was
 * deactivated.
 */
#include <gtest/gtest.h>

#include "mainform/shell/ShellControls.h"

#include <memory>
#include <string>

#include "mainform/shell/PedalzonBleForm.h"
#include "model/Rider.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

class DeviceUnique : public BindingFixture {
protected:
    void SetUp() override {
        BindingFixture::SetUp();
        // Every call of the hook adds one to riderChanges instead of running the rider page's
        // handler.
        form->sensorIntake.cbConnectionsRider1Change = [this](ui::Control*) { ++riderChanges; };
        addDevice(TDeviceType::HEARTBEAT, kStrap);
        setLabel("lConnectionsBPM2", kStrap);
        setLabel("lConnectionsBPM2Status", "connected");
        check("cbConnectionsBPM1", true);
        check("cbConnectionsBPM2", true);
    }
    // A live strap object in rider 2's slot.
    std::shared_ptr<TBluetoothLEHeartbeat> liveStrapOfRider2() {
        // Discovery first, so the manager knows the simulated strap before an object is built for
        // its address.
        discover();
        auto strap = std::make_shared<TBluetoothLEHeartbeat>(manager, "5A:17:00:00:00:04", nullptr,
                                                             form->bleForm.get(), TProvider::STANDARD);
        si().bpm2BLEDevice.store(strap);
        return strap;
    }
    int riderChanges = 0;
};

TEST_F(DeviceUnique, BothRidersActiveTheOtherIsDeactivatedAndTheStrapMoves) {
    check("cbConnectionsRider1", true);
    check("cbConnectionsRider2", true);
    const auto strap = liveStrapOfRider2();
    bool switched = false;
    // Both riders active: the call returns true and reports the switch. The live object moves from
    // bpm2 to bpm1, rider 2's box is unticked through the hook once, and both status labels are
    // queued with their own text and colour.
    EXPECT_TRUE(si().checkDeviceOfOtherRider(true, false, false, "", kStrap, switched));
    EXPECT_TRUE(switched);
    EXPECT_EQ(si().bpm1BLEDevice.load(), strap);
    EXPECT_FALSE(si().bpm2BLEDevice.load());
    EXPECT_FALSE(form->enableCheckBoxList->getCurrentState(button("cbConnectionsRider2")));
    EXPECT_EQ(riderChanges, 1);
    const auto other = queued("lConnectionsBPM2Status");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text, "Disconnected (Switched)");
    EXPECT_EQ(other->color, 0xFFA95DE4u);
    const auto own = queued("lConnectionsBPM1Status");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text, "connected");
    EXPECT_EQ(own->color, 0xFF006400u);
    // The status line starts with the strap's address and names rider 2 as deactivated.
    EXPECT_EQ(currentText("lConnectionsStatus").rfind("Device 5A:17:00:00:00:04 ", 0), 0u);
    EXPECT_NE(currentText("lConnectionsStatus").find("so I deactivate Rider 2"), std::string::npos);
}

TEST_F(DeviceUnique, EdgeCasesThatChangeNobodysState) {
    struct Case {
        const char* what;
        bool rider1, rider2, bpm1, bpm2;
        std::string identifier;
        bool expectDeactivate;
    };
    // In each case nothing is deactivated, switched or handed to the hook: one heart-rate box is
    // off, the identifier is empty, or the identifier is one rider 2 is not labelled with.
    const Case cases[] = {
        {"one heart-rate box unchecked", true, true, true, false, kStrap, false},
        {"empty identifier", true, true, true, true, "", false},
        {"not configured for the other rider", true, true, true, true, "5A:17:00:00:00:09", false},
    };
    for (const Case& c : cases) {
        check("cbConnectionsRider1", c.rider1);
        check("cbConnectionsRider2", c.rider2);
        check("cbConnectionsBPM1", c.bpm1);
        check("cbConnectionsBPM2", c.bpm2);
        bool switched = false;
        EXPECT_EQ(si().checkDeviceOfOtherRider(true, false, true, "", c.identifier, switched), c.expectDeactivate)
            << c.what;
        EXPECT_FALSE(switched) << c.what;
        EXPECT_EQ(riderChanges, 0) << c.what;
    }
}

TEST_F(DeviceUnique, RiderTwoInactiveNobodyIsDeactivatedButTheLiveStrapStillMoves) {
    check("cbConnectionsRider1", true);
    check("cbConnectionsRider2", false);
    const auto strap = liveStrapOfRider2();
    bool switched = false;
    // With rider 2 inactive, the call returns false and the hook stays silent, but the live object
    // still moves to bpm1.
    EXPECT_FALSE(si().checkDeviceOfOtherRider(true, false, true, "", kStrap, switched));
    EXPECT_TRUE(switched);
    EXPECT_EQ(si().bpm1BLEDevice.load(), strap);
    EXPECT_EQ(riderChanges, 0);
}

// checkRiderDevicesUnique returns false while skipCheckDeviceUsage is set, and false while neither
// rider is ticked. It returns true once both are ticked with the same strap labelled on both
// slots.
TEST_F(DeviceUnique, TheCheckOfAllSlotsIsSkippedWhileAProfileIsActivatedOrNoRiderIsActive) {
    check("cbConnectionsRider2", true);
    si().form.workoutRun.skipCheckDeviceUsage = true;
    setLabel("lConnectionsBPM1", kStrap);
    check("cbConnectionsRider1", true);
    EXPECT_FALSE(si().checkRiderDevicesUnique(true, false));
    si().form.workoutRun.skipCheckDeviceUsage = false;
    check("cbConnectionsRider1", false);
    check("cbConnectionsRider2", false);
    EXPECT_FALSE(si().checkRiderDevicesUnique(true, false));
    // Ticked without their change handler, which would run the check itself.
    mainform::setCheckedQuietly(button("cbConnectionsRider1"), true);
    mainform::setCheckedQuietly(button("cbConnectionsRider2"), true);
    EXPECT_TRUE(si().checkRiderDevicesUnique(true, false));
}

}  // namespace
