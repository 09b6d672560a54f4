/*
 * Checks the Reconnect All flow of the connections page against the simulated trainer, power meter
 * and heart-rate strap. It covers which checked slots are sought with which counters, UUIDs and
 * identifiers, how discovery, retries and skip questions proceed under the fake clock, and how a
 * run is stopped or finished, including from another thread. A run starts with
 * btConnectionsReconnectAllClick, and its first discovery is delivered only by deliver(). Each
 * later retry needs tickAfter to advance clock and simulator together before the tool timer fires.
 * Further tests cover the searched-devices text, progress, button dots, slot names and the ANT+
 * strap search inside bleTimerTimer.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

namespace sv = mainform::services;

// Full device IDs: a name followed by the bare identifier in brackets. The reconnect list is
// expected to hold only the bracketed part.
const char* const kTrainer = "SIM Trainer [5A:17:00:00:00:01]";
const char* const kPower = "SIM Power [5A:17:00:00:00:02]";
const char* const kStrap = "SIM HRM [5A:17:00:00:00:04]";

class ConnectionsReconnect : public ConnectionsFixture {
protected:
    // The page has a rider: without one Search New stays disabled.
    void SetUp() override {
        ConnectionsFixture::SetUp();
        auto* rider = new TRider();
        rider->riderID = "{00000000-0000-0000-0000-0000000000R1}";
        form->riderList->add(rider);
        form->connections.rider1 = rider;
    }
    // Rider 1's trainer, power and strap slots name the simulated devices.
    void configureRider1() {
        // Only the trainer gets the standard service flag, which makes it sought as a fitness
        // machine (FTMS), as the log line and UUID below show.
        addDevice(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
        addDevice(TDeviceType::POWER, kPower);
        addDevice(TDeviceType::HEARTBEAT, kStrap);
        form->connections.FillConnectionsCombos();
        for (const char* combo : {"eConnectionsTrainer1", "eConnectionsPower1", "eConnectionsBPM1"})
            control<ui::ComboEdit>(combo).selectItem(0);
        // Rider 1 and each of its three slot boxes must be checked for the slots to be sought.
        for (const char* box : {"cbConnectionsRider1", "cbConnectionsTrainer1", "cbConnectionsPower1", "cbConnectionsBPM1"})
            check(box, true);
        setLabel("lConnectionsTrainer1", kTrainer);
        setLabel("lConnectionsPower1", kPower);
        setLabel("lConnectionsBPM1", kStrap);
        // Refreshes the Reconnect and Remove buttons from the state set above, so Reconnect All is
        // enabled before the first click.
        form->sensorIntake.enableReconnectRemoveButtons();
    }
    // The same button toggles: a first click starts a run, and a click during a run stops it.
    void reconnectAll() { form->connections.btConnectionsReconnectAllClick(button("btConnectionsReconnectAll")); }
};

TEST_F(ConnectionsReconnect, ReconnectAllSeeksTheSlotDevicesAndFilesTheTrainerFirst) {
    configureRider1();
    ASSERT_TRUE(button("btConnectionsReconnectAll")->enabled);
    reconnectAll();
    EXPECT_TRUE(hasLine("Add Trainer-Service-FTMS (1) to search for"));
    EXPECT_TRUE(hasLine("Add Power-Service-CP (1) to search for"));
    EXPECT_TRUE(hasLine("Add BPM (1) to search for"));
    // The caption counts the slots sought, three here; the tag keeps the caption without the
    // count.
    EXPECT_EQ(caption("btConnectionsReconnectAll"), "Stop Reconnect All (3)");
    EXPECT_EQ(button("btConnectionsReconnectAll")->tagString, "Stop Reconnect All");
    // Identifiers and UUIDs follow slot order: trainer, power, strap.
    EXPECT_EQ(reconnectList(),
              (std::vector<std::string>{"5A:17:00:00:00:01", "5A:17:00:00:00:02", "5A:17:00:00:00:04"}));
    EXPECT_EQ(uuidList(), (std::vector<ble::Uuid>{sv::fitnessMachine(), sv::cyclingPower(), sv::heartRate()}));
    EXPECT_TRUE(form->sensorIntake.inReconnectAll);
    EXPECT_FALSE(button("btConnectionsSearchNew")->enabled);
    EXPECT_TRUE(hasLine("BluetoothLE enabled - Start Reconnect All for " + std::string(kTrainer) + ", " + kPower +
                        ", " + kStrap));
    // The first discovery starts after the click returned.
    EXPECT_FALSE(form->bleTimerEnabled);
    // Before deliver the click has only queued work; afterwards the first device request is
    // pending.
    deliver();
    EXPECT_TRUE(hasLine("set processNewDeviceRunning to true for processNewDevice"));
    const auto request = form->sensorIntake.pendingDeviceRequest();
    EXPECT_TRUE(request.addNewDevice);
    EXPECT_FALSE(request.firstContact);
    EXPECT_EQ(request.identifier, "5A:17:00:00:00:01");
    EXPECT_EQ(request.name, kTrainer);
    // The trainer's identifier leaves the reconnect list once its request is made, leaving power
    // and strap.
    EXPECT_EQ(reconnectList(), (std::vector<std::string>{"5A:17:00:00:00:02", "5A:17:00:00:00:04"}));
    EXPECT_TRUE(manager->processNewDeviceRunning);
    // Discovery must not be running while a new device is processed, and the BLE timer must be
    // off.
    EXPECT_FALSE(manager->discoveryRuns && sim->isDiscovering());
    EXPECT_FALSE(form->bleTimerEnabled);
}

TEST_F(ConnectionsReconnect, OutOfRangeTheSixthCountedRunAsksWhetherToSkip) {
    configureRider1();
    for (const char* id : {ble::sim::kTrainerId, ble::sim::kPowerMeterId, ble::sim::kHeartRateId})
        sim->setInRange(id, false);
    reconnectAll();
    deliver();
    // After the first discovery the BLE timer is on and drives the retries.
    ASSERT_TRUE(form->bleTimerEnabled);
    // Runs 1 to 5, one 6 s tick each, raise reconnectAllRetries by one without asking anything.
    for (int run = 1; run <= 5; ++run) {
        tickAfter(6000);
        EXPECT_FALSE(form->questions.takeQuestion()) << run;
        EXPECT_EQ(manager->reconnectAllRetries, run);
    }
    EXPECT_TRUE(hasLine("continue search for 1/1/1/0/0/0/0/0/0"));
    // The status names the slot's combo text.
    EXPECT_EQ(currentText("lConnectionsStatus"), "Search for SIM Trainer");
    // The sixth counted run, 36 s in, asks instead of retrying and stops the BLE timer.
    tickAfter(6000);
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 2);
    EXPECT_EQ(question->no, 2);
    // The kind being sought is the fitness machine's: the power meter and the trainer.
    const std::string names = "SIM Power SIM Trainer ";
    // Each name is followed by one space and the text adds another before the question mark, hence
    // the double space.
    EXPECT_EQ(question->text, "Should I skip the following devices " + names + " ?");
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_EQ(currentText("lConnectionsStatus"), "Can´t find " + names + " .");
}

TEST_F(ConnectionsReconnect, SkippedUnknownIdentifiersAskWithTheOtherIdFollowUp) {
    configureRider1();
    // Two unexpected devices seen twice in a step leave skipped identifiers.
    setLabel("lConnectionsPower1", "");
    sim->setInRange(ble::sim::kTrainerId, false);
    reconnectAll();
    deliver();
    // AA:22 becomes a known device, while AA:11 stays unknown.
    addDevice(TDeviceType::RPM, "AA:22");
    manager->withLists([](TBleManagerLists& l) { l.skippedInThisSearch = {"AA:11", "AA:22"}; });
    // With five retries already counted, the next tick is the sixth counted run, the one that
    // asks.
    manager->reconnectAllRetries = 5;
    tickAfter(6000);
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 94);
    EXPECT_NE(question->text.find("? We found other Bluetooth-IDs, should we use this??"), std::string::npos);
    // Known identifiers leave the skipped list.
    EXPECT_EQ(manager->withLists([](TBleManagerLists& l) { return l.skippedInThisSearch; }),
              std::vector<std::string>{"AA:11"});
}

TEST_F(ConnectionsReconnect, APreSearchNeverAsks) {
    configureRider1();
    sim->setInRange(ble::sim::kTrainerId, false);
    form->preBLESearch = true;
    // The form itself is passed as sender instead of the button, and preBLESearch marks the run as
    // a pre-search.
    form->connections.btConnectionsReconnectAllClick(form.get());
    form->sensorIntake.inPreBLESearch = true;
    deliver();
    // Ten 6 s ticks, more than the six after which a normal run asks.
    for (int run = 0; run < 10; ++run) tickAfter(6000);
    EXPECT_FALSE(form->questions.takeQuestion());
    // A pre-search does not count retries, so the count stays 0 and the BLE timer keeps running.
    EXPECT_EQ(manager->reconnectAllRetries, 0);
    EXPECT_TRUE(form->bleTimerEnabled);
    // A pre-search keeps the connection log and does not ask for the Reconnect Some panel.
    EXPECT_EQ(form->rideDisplay.doShowReconnectInfo, 0);
}

TEST_F(ConnectionsReconnect, StopByTheButtonFinishesTheRun) {
    configureRider1();
    reconnectAll();
    deliver();
    // A value of 1 asks for training to start after the run; stopping is expected to move it to 2.
    form->rideDisplay.startAfterReconnectAll = 1;
    // Second click, with the run active: it stops the run and resets its state.
    reconnectAll();
    EXPECT_TRUE(hasLine("start finishConnectionsReconnect for Stop Reconnect All!"));
    EXPECT_EQ(button("btConnectionsReconnectAll")->tagString, "Reconnect All");
    EXPECT_EQ(caption("btConnectionsReconnectAll"), "Reconnect All");
    EXPECT_FALSE(form->sensorIntake.inReconnectAll);
    EXPECT_TRUE(manager->cancelledManual);
    // Stopping clears identifiers, UUIDs and search counters, and enables Search New again.
    EXPECT_TRUE(reconnectList().empty());
    EXPECT_TRUE(uuidList().empty());
    EXPECT_EQ(manager->remainSearchNumber(), 0);
    EXPECT_TRUE(button("btConnectionsSearchNew")->enabled);
    EXPECT_EQ(form->rideDisplay.startAfterReconnectAll, 2);
    EXPECT_TRUE(hasLine("Prepare start Training after found all connections (finish BLETimer)"));
}

// Which counter and UUID a slot device is sought with.
TEST_F(ConnectionsReconnect, SlotPassKindsCountersAndUuids) {
    // Tacx One has both Tacx and Wahoo services but is counted as Tacx, as the counters below
    // show.
    auto* tacx1 = addDevice(TDeviceType::TRAINER, "Tacx One [T1]");
    tacx1->hasTrainerServiceTacx = true;
    tacx1->hasTrainerServiceWahoo = true;
    addDevice(TDeviceType::TRAINER, "Tacx Two [T2]")->hasTrainerServiceTacx = true;
    // A power meter that uses the fitness machine service counts under both searchPowerDevicesFTMS
    // and searchPowerDevices.
    addDevice(TDeviceType::POWER, "Ftms Power [P1]")->useFitnessMachine = true;
    addDevice(TDeviceType::RPM, "Core [C1]")->isCoreSensor = true;
    // Both riders are on; the Power2 and BPM slots stay unchecked.
    for (const char* box : {"cbConnectionsRider1", "cbConnectionsRider2", "cbConnectionsTrainer1", "cbConnectionsTrainer2",
                            "cbConnectionsPower1", "cbConnectionsRPM1", "cbConnectionsRPM2"})
        check(box, true);
    setLabel("lConnectionsTrainer1", "Tacx One [T1]");
    setLabel("lConnectionsTrainer2", "Tacx Two [T2]");
    setLabel("lConnectionsPower1", "Ftms Power [P1]");
    setLabel("lConnectionsPower1II", "Ftms Power [P1]");  // the same text once in the names
    setLabel("lConnectionsRPM1", "Core [C1]");
    // A label naming no known device is still sought, as RPM, by its bracketed identifier U1.
    setLabel("lConnectionsRPM2", "Unknown [U1]");
    // Rider 2's power check box is off: its slot contributes nothing.
    setLabel("lConnectionsPower2", "Other [P2]");
    reconnectAll();
    // Both Tacx trainers count, giving 2, but the Tacx UUID is added once and only slot 1 logs its
    // Tacx line.
    EXPECT_EQ(manager->searchTrainerDevicesTacx, 2);
    EXPECT_EQ(manager->searchPowerDevicesFTMS, 1);
    EXPECT_EQ(manager->searchPowerDevices, 1);
    EXPECT_EQ(manager->searchCoreDevices, 1);
    EXPECT_EQ(manager->searchRPMDevices, 1);
    EXPECT_EQ(uuidList(), (std::vector<ble::Uuid>{sv::tacx(), sv::fitnessMachine(), sv::cyclingPower(), sv::core(),
                                                  sv::speedCadence()}));
    EXPECT_TRUE(hasLine("Add Trainer-Service-Tacx (1) to search for"));
    EXPECT_FALSE(hasLine("Add Trainer-Service-Tacx (2) to search for"));
    EXPECT_TRUE(hasLine("Add Power-Service-CP (1II) to search for"));
    EXPECT_TRUE(hasLine("Add Core (1) to search for"));
    EXPECT_TRUE(hasLine("Add RPM (2) to search for"));
    // P1 appears once although two slots name it, so five identifiers come from six slots.
    EXPECT_EQ(reconnectList(), (std::vector<std::string>{"T1", "T2", "P1", "C1", "U1"}));
    // The caption counts slots, not identifiers: Trainer1, Trainer2, Power1, Power1II, RPM1 and
    // RPM2 make 6.
    EXPECT_EQ(caption("btConnectionsReconnectAll"), "Stop Reconnect All (6)");
    EXPECT_TRUE(hasLine(
        "BluetoothLE enabled - Start Reconnect All for Tacx One [T1], Tacx Two [T2], Ftms Power [P1], Core [C1], Unknown [U1]"));
}

TEST_F(ConnectionsReconnect, NothingSoughtOnlyChangesTheReconnectSomeCaption) {
    // The tag supplies the caption's base text.
    control<ui::Control>("btReconnectSome").tagString = "Reconnect Some";
    // A pre-search with no slot checked seeks nothing, so no run starts and the BLE timer stays
    // off.
    form->preBLESearch = true;
    form->connections.btConnectionsReconnectAllClick(form.get());
    EXPECT_EQ(caption("btReconnectSome"), " Reconnect Some (0/0/0/0)");
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_FALSE(form->sensorIntake.inReconnectAll);
}

TEST_F(ConnectionsReconnect, CountersAtZeroDropTheExpectedIdentifiersAndFinish) {
    configureRider1();
    reconnectAll();
    deliver();
    // With every search counter at zero and one identifier still expected, continuing the run
    // drops the leftover identifier and finishes.
    manager->resetSearchNumbers();
    manager->withLists([](TBleManagerLists& l) { l.bleReconnectList = {"5A:17:00:00:00:02"}; });
    form->connections.continueReconnectAll();
    EXPECT_TRUE(reconnectList().empty());
    EXPECT_TRUE(hasLine("start finishConnectionsReconnect for Finish Reconnect!"));
    EXPECT_EQ(button("btConnectionsReconnectAll")->tagString, "Reconnect All");
}

TEST_F(ConnectionsReconnect, ExpectedDeviceWhileAnotherWaitsForItsBindingStaysExpected) {
    configureRider1();
    reconnectAll();
    deliver();
    // deliver() left the trainer's request pending.
    ASSERT_TRUE(form->sensorIntake.hasDeviceRequest());
    // The backend still reports the power meter after the cancel.
    manager->withLists([](TBleManagerLists& l) { l.bleDiscoveredListStep.push_back("5A:17:00:00:00:02"); });
    // The power meter arrives while the trainer's request is still pending, so it cannot be taken
    // now.
    form->connections.processNewDevice("5A:17:00:00:00:02", "SIM Power", -1);
    // A later discovery of the run reports it again.
    EXPECT_TRUE(manager->withLists([](TBleManagerLists& l) {
        return std::find(l.bleDiscoveredListStep.begin(), l.bleDiscoveredListStep.end(), "5A:17:00:00:00:02") ==
               l.bleDiscoveredListStep.end();
    }));
    EXPECT_EQ(form->sensorIntake.pendingDeviceRequest().identifier, "5A:17:00:00:00:01");
    // It stays expected but moves behind the strap: 04, then 02.
    EXPECT_EQ(reconnectList(), (std::vector<std::string>{"5A:17:00:00:00:04", "5A:17:00:00:00:02"}));
    EXPECT_TRUE(hasLine("Keep 5A:17:00:00:00:02 expected: no run takes it now"));
    // An unexpected device keeps its identifier and the discovery's UUID.
    form->connections.processNewDevice("AA:BB", "Other", -1);
    EXPECT_EQ(manager->lastDeviceIdentifier, "AA:BB");
    EXPECT_EQ(form->connections.lastDeviceIdentifierUUID, sv::fitnessMachine());
}

TEST_F(ConnectionsReconnect, SearchedDevicesText) {
    addDevice(TDeviceType::TRAINER, "Trainer A [A1]")->hasTrainerServiceStandard = true;
    // Both devices answer to the fitness machine UUID: the trainer through its standard service,
    // the power meter through its FTMS read service.
    addDevice(TDeviceType::POWER, "Power B [B2]")->hasPowerReadServiceFTMS = true;
    for (const char* box : {"cbConnectionsRider1", "cbConnectionsRider2", "cbConnectionsTrainer1", "cbConnectionsPower2"})
        check(box, true);
    setLabel("lConnectionsTrainer1", "Trainer A [A1]");
    setLabel("lConnectionsPower2", "Power B [B2]");
    control<ui::ComboEdit>("eConnectionsTrainer1").text = "Trainer A";
    control<ui::ComboEdit>("eConnectionsPower2").text = "Power B";
    // The combo texts of the matching checked slots, joined with a comma and a space.
    EXPECT_EQ(form->connections.getSearchedDevicesText(sv::fitnessMachine()), "Trainer A, Power B");
    // No checked slot matches these UUIDs, so the general text is returned.
    EXPECT_EQ(form->connections.getSearchedDevicesText(sv::tacx()), "additional devices");
    EXPECT_EQ(form->connections.getSearchedDevicesText(sv::heartRate()), "additional devices");
}

TEST_F(ConnectionsReconnect, ProgressAndButtonDots) {
    auto& c = form->connections;
    form->myConnectionsProgressHandler->setValue(90);
    // 90 + 20 = 110 passes 100, so the bar restarts at the added 20 rather than stopping at 100.
    c.addConnectionProgress(20, "");
    EXPECT_EQ(form->myConnectionsProgressHandler->value(), 20);
    form->myConnectionsProgressHandler->setValue(90);
    // 90 + 10 = 100 is kept, and a non-empty text also sets the status label.
    c.addConnectionProgress(10, "x");
    EXPECT_EQ(form->myConnectionsProgressHandler->value(), 100);
    EXPECT_EQ(currentText("lConnectionsStatus"), "x");
    // 100 + 100 = 200 passes 100, so the bar restarts at the added 100.
    c.addConnectionProgress(100, "");
    EXPECT_EQ(form->myConnectionsProgressHandler->value(), 100);

    ui::Control* some = button("btReconnectSome");
    some->visible = true;
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        // Each call adds one dot up to three, then shows the base text alone, a cycle of four.
        c.animateButtonDots(some, "Base");
        seen.push_back(currentText("btReconnectSome"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Base .", "Base ..", "Base ...", "Base", "Base ."}));
    some->visible = false;
    // A hidden button is left as it was, even when given a different base text.
    c.animateButtonDots(some, "Other");
    EXPECT_EQ(currentText("btReconnectSome"), "Base .");
}

TEST_F(ConnectionsReconnect, SlotDeviceNames) {
    auto& combo = control<ui::ComboEdit>("eConnectionsBPM1");
    auto& label = control<ui::Label>("lConnectionsBPM1");
    struct Case {
        const char* combo;
        const char* label;
        const char* name;
    };
    // Each expected name ends in one space. Strap [AA] with label AA gives the combo text; a
    // padded AA gives it trimmed; Strap with label Band [BB] gives Band [BB]-Strap; St with label
    // Strap [AA] gives St alone.
    for (const Case& c : {Case{"Strap [AA]", "AA", "Strap [AA] "}, Case{" AA ", "AA", "AA "},
                          Case{"Strap", "Band [BB]", "Band [BB]-Strap "}, Case{"St", "Strap [AA]", "St "}}) {
        combo.text = c.combo;
        label.setText(c.label);
        EXPECT_EQ(form->connections.getSlotDeviceName(&combo, &label), c.name) << c.combo;
    }
}

TEST_F(ConnectionsReconnect, FinishFromAnotherThreadRunsOnTheUiThread) {
    configureRider1();
    reconnectAll();
    deliver();
    // The finish is called from a worker thread and is expected to reach the UI thread as queued
    // work.
    std::thread worker([this] { form->connections.finishConnectionsReconnect("Finish Reconnect!"); });
    while (button("btConnectionsReconnectAll")->tagString != "Reconnect All") ui::App::instance().processMessages();
    worker.join();
    EXPECT_EQ(caption("lConnectionsStatus"), "Finish Reconnect!");
    EXPECT_FALSE(form->sensorIntake.inReconnectAll);
}

// A strap is known only by its own number, not because a longer number contains it.
TEST_F(ConnectionsReconnect, AntPlusRunAddsStrapsNotHiddenByLongerNumbers) {
    // The connector gets a library name that does not exist on disk; the strap table is filled by
    // hand below.
    form->antPlusConnector = std::make_unique<TAntPlusConnector>("libpedalzon-no-such-ant.so");
    auto& ant = *form->antPlusConnector;
    addDevice(TDeviceType::HEARTBEAT, "ANT+ 1234");
    // Three strap numbers: 1234 is already known, and 123 is a prefix of 1234 but must still count
    // as new.
    ant.hrmID[0] = 1234;
    ant.hrmID[1] = 123;
    ant.hrmID[2] = 77;
    ant.hrmCount = 3;
    // lastInit is set to now, so the 31 s advance later puts it more than 30 s back.
    ant.lastInit = clock->now();
    check("cbConnectionsRider1", true);
    form->connections.antPlusSearchActivated = true;
    form->bleTimerEnabled = true;
    // One BLE timer pass with the ANT+ search on processes the three numbers.
    form->connections.bleTimerTimer(nullptr);
    EXPECT_TRUE(hasLine("Found 3 ANT+ devices"));
    EXPECT_TRUE(hasLine("ANT+ 1234 known yet"));
    ASSERT_EQ(form->deviceList->count(), 3);
    // New devices are named ANT+ followed by the number and are appended after the known one.
    EXPECT_EQ(form->deviceList->items(1)->deviceID, "ANT+ 123");
    EXPECT_EQ(form->deviceList->items(2)->deviceID, "ANT+ 77");
    EXPECT_TRUE(form->deviceList->items(2)->isAntPlus);
    // The last new strap goes to the first rider whose strap search button is enabled.
    EXPECT_EQ(caption("lConnectionsBPM1"), "ANT+ 77");
    EXPECT_TRUE(control<ui::CheckBox>("cbConnectionsBPM1").isChecked());
    EXPECT_EQ(caption("lConnectionsBPM1Status"), "connected");
    EXPECT_TRUE(form->rideDisplay.riderGridDisplayEnabled);
    EXPECT_TRUE(control<ui::Control>("btConnectionsSave").enabled);
    // The found strap ends the search through its slot button.
    EXPECT_FALSE(form->connections.antPlusSearchActivated);
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_EQ(caption("lConnectionsStatus"), "Stopped ANT+ search");
    // In a new search, a run without new straps starts the receiver again after more than 30 s.
    form->connections.antPlusSearchActivated = true;
    form->bleTimerEnabled = true;
    int resets = 0;
    // Counts restarts of the receiver instead of performing them.
    form->sensorIntake.startOrResetAntPlus = [&] { ++resets; };
    clock->advanceMs(31000);
    ASSERT_EQ(ant.hrmCount, 3);
    // All three straps are already in the list and 31 s have passed since lastInit, more than 30
    // s, so there is one restart and no new device.
    form->connections.bleTimerTimer(nullptr);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(form->deviceList->count(), 3);
}

}  // namespace
