/*
 * Tests the connections page's slot buttons, each of which starts or stops a reconnect or a new
 * search for one sensor slot. click() sends every named button through the BPM1 reconnect handler,
 * so the sender's name picks the slot and its tag string picks the action. With a "Reconnect" tag,
 * a running ANT+ search is stopped; otherwise a reconnect run seeks the slot's device through one
 * service UUID. With a "Search New" tag, the button either starts a search or opens the sensor
 * selector. Results are checked on the reconnect and UUID lists, the manager, the log and the
 * buttons' tags, captions and enabled states.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/SensorSelector.h"
#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

namespace sv = mainform::services;

class SlotButtons : public ConnectionsFixture {
protected:
    void click(const char* name) { form->connections.btConnectionsBPM1ReconnectClick(button(name)); }
    void setTag(const char* name, const char* tag) { button(name)->tagString = tag; }
};

// For every slot button with the Reconnect tag, an active ANT+ search is only stopped. The flag
// and BLE timer go off, the modal result resets to 0, the button turns back to Search New, and no
// reconnect is queued.
TEST_F(SlotButtons, AnySlotButtonOnlyStopsARunningStrapSearch) {
    for (const mainform::SlotButtonInfo& b : mainform::slotButtons()) {
        SCOPED_TRACE(b.button);
        // Set again each round because the previous click cleared them.
        form->connections.antPlusSearchActivated = true;
        form->modalResultGiven = 11;
        form->bleTimerEnabled = true;
        setTag(b.button, "Reconnect");
        click(b.button);
        EXPECT_FALSE(form->connections.antPlusSearchActivated);
        EXPECT_EQ(form->modalResultGiven, 0);
        EXPECT_EQ(caption(b.button), "Search New");
        EXPECT_EQ(button(b.button)->tagString, "Search New");
        EXPECT_EQ(caption("lConnectionsStatus"), "Stopped ANT+ search");
        EXPECT_FALSE(form->bleTimerEnabled);
        EXPECT_TRUE(reconnectList().empty());
    }
}

// A strap read through the trainer (useFitnessMachine) is not sought on its own: only a log line
// appears. The reconnect-all button stays enabled, both lists stay empty, the timer stays off, and
// the tag remains Reconnect.
TEST_F(SlotButtons, ReconnectOfAStrapReadThroughTheTrainerStartsNothing) {
    addDevice(TDeviceType::HEARTBEAT, "5A:17:00:00:00:01")->useFitnessMachine = true;
    setLabel("lConnectionsBPM2", "5A:17:00:00:00:01");
    setTag("btConnectionsBPM2Reconnect", "Reconnect");
    button("btConnectionsReconnectAll")->enabled = true;
    click("btConnectionsBPM2Reconnect");
    EXPECT_TRUE(hasLine("Connect for BPM 5A:17:00:00:00:01 via FTMS-Power/Trainer"));
    EXPECT_TRUE(button("btConnectionsReconnectAll")->enabled);
    EXPECT_TRUE(reconnectList().empty());
    EXPECT_TRUE(uuidList().empty());
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_EQ(button("btConnectionsBPM2Reconnect")->tagString, "Reconnect");
}

// Rider 1's power reconnect seeks both of its power slots in one run. Both filled gives both texts
// in the list; one filled gives only that one, and the logged line differs per case. Each run adds
// only the cycling-power UUID and sets target 4. It also relabels the button Stop Reconnect and
// disables the trainer button.
TEST_F(SlotButtons, ReconnectOfAPowerSlotSeeksThePairOnce) {
    struct Case {
        const char* first;
        const char* second;
        const char* line;
        std::vector<std::string> list;
    } cases[] = {
        {"SIM Power [5A:17:00:00:00:02]", "P2 [5A:17:00:00:00:07]",
         "Start Reconnect (9) for SIM Power [5A:17:00:00:00:02], P2 [5A:17:00:00:00:07]",
         {"SIM Power [5A:17:00:00:00:02]", "P2 [5A:17:00:00:00:07]"}},
        {"SIM Power [5A:17:00:00:00:02]", "", "Start Reconnect (10) for SIM Power [5A:17:00:00:00:02]",
         {"SIM Power [5A:17:00:00:00:02]"}},
        {"", "P2 [5A:17:00:00:00:07]", "Start Reconnect (11) for P2 [5A:17:00:00:00:07]",
         {"P2 [5A:17:00:00:00:07]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        setLabel("lConnectionsPower1", c.first);
        setLabel("lConnectionsPower1II", c.second);
        setTag("btConnectionsPower1Reconnect", "Reconnect");
        // Reset so each case sees the power search count rise from 0 to 1.
        manager->searchPowerDevices = 0;
        click("btConnectionsPower1Reconnect");
        EXPECT_TRUE(hasLine(c.line));
        EXPECT_TRUE(hasLine("Add PW-CP in Reconnect (1) to search for"));
        EXPECT_EQ(reconnectList(), c.list);
        EXPECT_EQ(uuidList(), std::vector<ble::Uuid>{sv::cyclingPower()});
        EXPECT_EQ(manager->searchPowerDevices.load(), 1);
        EXPECT_EQ(form->connections.searchTarget(), 4);
        EXPECT_EQ(button("btConnectionsPower1Reconnect")->tagString, "Stop Reconnect");
        EXPECT_FALSE(button("btConnectionsTrainer1Reconnect")->enabled);
        EXPECT_TRUE(form->bleTimerEnabled);
        // A second click stops the run.
        click("btConnectionsPower1Reconnect");
        EXPECT_FALSE(form->bleTimerEnabled);
    }
}

// Each kind is sought through its own service UUID, which the manager also keeps as the last
// reconnect UUID. The device's flags choose the service: an RPM device with isShimanoSensor gets
// the shimano service, and a trainer with hasTrainerServiceWahoo gets cycling power.
TEST_F(SlotButtons, ReconnectSeeksEachKindThroughItsService) {
    struct Case {
        const char* button;
        const char* label;
        TDeviceType kind;
        void (*setup)(TDevice&);
        ble::Uuid uuid;
        const char* line;
        int target;
    } cases[] = {
        {"btConnectionsBPM1Reconnect", "lConnectionsBPM1", TDeviceType::HEARTBEAT, [](TDevice&) {}, sv::heartRate(),
         "Start Reconnect (2) for 5A:17:00:00:00:04", 0},
        {"btConnectionsRPM2IIReconnect", "lConnectionsRPM2II", TDeviceType::RPM,
         [](TDevice& d) { d.isShimanoSensor = true; }, sv::shimano(), "Start Reconnect (8) for 5A:17:00:00:00:04", 11},
        {"btConnectionsRPM1Reconnect", "lConnectionsRPM1", TDeviceType::RPM, [](TDevice&) {}, sv::speedCadence(),
         "Start Reconnect (5) for 5A:17:00:00:00:04", 2},
        {"btConnectionsTrainer2Reconnect", "lConnectionsTrainer2", TDeviceType::TRAINER,
         [](TDevice& d) { d.hasTrainerServiceTacx = true; }, sv::tacx(), "Start Reconnect (16) for 5A:17:00:00:00:04",
         9},
        {"btConnectionsTrainer1Reconnect", "lConnectionsTrainer1", TDeviceType::TRAINER,
         [](TDevice& d) { d.hasTrainerServiceWahoo = true; }, sv::cyclingPower(),
         "Add Trainer-Wahoo in Reconnect (1) to search for", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The device list and every slot label are cleared per case, so only this case's record is
        // found under the shared address.
        form->deviceList->clear();
        c.setup(*addDevice(c.kind, "5A:17:00:00:00:04"));
        for (const mainform::SlotButtonInfo& b : mainform::slotButtons()) setLabel(b.label, "");
        setLabel(c.label, "5A:17:00:00:00:04");
        setTag(c.button, "Reconnect");
        click(c.button);
        EXPECT_TRUE(hasLine(c.line));
        EXPECT_EQ(uuidList(), std::vector<ble::Uuid>{c.uuid});
        EXPECT_EQ(manager->lastReconnectUUID, c.uuid);
        EXPECT_EQ(form->connections.searchTarget(), c.target);
        // The second click stops the run before the next case starts.
        click(c.button);
    }
}

// With a Search New tag, power and trainer buttons start the search at once with themselves as
// sender and set the target. RPM and heart-rate buttons open the selector instead, as kinds 0, 3
// and 5.
TEST_F(SlotButtons, SearchNewGoesStraightToTheSearchOrAsksTheKindFirst) {
    std::vector<std::string> searches;
    form->connections.btConnectionsSearchNewClick = [&](ui::Control* s) { searches.push_back(s->name); };
    struct Case {
        const char* button;
        int target;      // -1: the selector opens
        int selectorKind;
    } cases[] = {
        {"btConnectionsPower2Reconnect", 6, -1},   {"btConnectionsTrainer1Reconnect", 8, -1},
        {"btConnectionsRPM1Reconnect", -1, 0},     {"btConnectionsRPM2IIReconnect", -1, 3},
        {"btConnectionsBPM1Reconnect", -1, 5},
    };
    form->modalResultGiven = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        searches.clear();
        // Target 5 first, so a target the click sets shows up as a change.
        chooseTarget(5);
        setTag(c.button, "Search New");
        click(c.button);
        if (c.target >= 0) {
            EXPECT_EQ(searches, std::vector<std::string>{c.button});
            EXPECT_EQ(form->connections.searchTarget(), c.target);
        } else {
            EXPECT_TRUE(searches.empty());
            ASSERT_NE(form->connections.sensorSelectorForm, nullptr);
            EXPECT_EQ(form->connections.sensorSelectorForm->sensorType, c.selectorKind);
            EXPECT_TRUE(form->connections.sensorSelectorForm->pSensorSelector->visible);
        }
    }
}

// With searchNewQuestion at 1 and no answer yet (-1), a heart-rate Search New opens the selector
// as kind 4 for rider 2. After answer 11, the next click sets the stop tag and disables the other
// slot buttons and reconnect-all.
TEST_F(SlotButtons, FirstHeartRateSearchAsksForTheKindOfStrap) {
    form->modalResultGiven = -1;
    form->connections.searchNewQuestion = 1;
    setTag("btConnectionsBPM2Reconnect", "Search New");
    click("btConnectionsBPM2Reconnect");
    ASSERT_NE(form->connections.sensorSelectorForm, nullptr);
    EXPECT_EQ(form->connections.sensorSelectorForm->sensorType, 4);
    EXPECT_FALSE(form->connections.sensorSelectorForm->isRider1);
    // A strap chosen as ANT+ starts the receiver's search.
    form->modalResultGiven = 11;
    click("btConnectionsBPM2Reconnect");
    EXPECT_TRUE(form->connections.antPlusSearchActivated);
    EXPECT_TRUE(hasLine("startOrResetAntPlus (9)"));
    EXPECT_EQ(button("btConnectionsBPM2Reconnect")->tagString, "Stop Search New");
    EXPECT_FALSE(button("btConnectionsBPM1Reconnect")->enabled);
    EXPECT_FALSE(button("btConnectionsTrainer1Reconnect")->enabled);
    EXPECT_FALSE(button("btConnectionsReconnectAll")->enabled);
}

// Each row flips one condition of the first row. That row has both power reads, no forced cycling
// power, checked balance, and neither balance nor crank RPM. Only the first row switches to FTMS,
// and the log count grows only on a switch.
TEST_F(SlotButtons, APowerMeterIsSwitchedToFtmsOnlyWhenNothingSpeaksAgainstIt) {
    struct Case {
        bool cp, ftms, use, force, checked, balance, crank;
        bool switched;
    } cases[] = {
        {true, true, false, false, true, false, false, true},
        {false, true, false, false, true, false, false, false},
        {true, false, false, false, true, false, false, false},
        {true, true, false, true, true, false, false, false},
        {true, true, false, false, false, false, false, false},
        {true, true, false, false, true, true, false, false},
        {true, true, false, false, true, false, true, false},
    };
    int switches = 0;
    for (const Case& c : cases) {
        // The list is cleared so each row gets a fresh record under the same address, and
        // connectionsChanged is reset too.
        form->deviceList->clear();
        form->sensorIntake.connectionsChanged = false;
        TDevice* d = addDevice(TDeviceType::POWER, "5A:17:00:00:00:02");
        d->hasPowerReadServiceCP = c.cp;
        d->hasPowerReadServiceFTMS = c.ftms;
        d->useFitnessMachine = c.use;
        d->forceCyclingPower = c.force;
        d->checkedRPMBalance = c.checked;
        d->hasBalance = c.balance;
        d->hasCPRPM = c.crank;
        form->connections.checkOverwriteWithFTMS("SIM Power", "SIM Power [5A:17:00:00:00:02]");
        EXPECT_EQ(d->useFitnessMachine, c.switched);
        switches += c.switched ? 1 : 0;
        EXPECT_EQ(countLines("Overwrite SIM Power with FTMS"), switches);
    }
    // With no power record under the address, only a not-found line is logged.
    form->deviceList->clear();
    form->connections.checkOverwriteWithFTMS("SIM Power", "SIM Power [5A:17:00:00:00:02]");
    EXPECT_TRUE(hasLine("Check for overwrite with FTMS: not found power"));
}

}  // namespace
