/*
 * Drives the connections page's Search New flow end to end against a simulated Bluetooth LE
 * manager and checks what the user would see. Each test ticks the rider checkbox, picks a target
 * by index with chooseTarget and clicks through searchNew. deliver lets the simulator report the
 * devices in range, and tickAfter runs the BLE timer. Results are read from the device list, the
 * slot and founds combos, the button captions held in tagString, the log and the bleTimerEnabled
 * flag. The manager's search flags decide which service UUIDs a target seeks, and processNewDevice
 * is also called directly to check how a found device is classified.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mainform/connections/Connections.h"
#include "mainform/questions/AnswerTable.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

namespace sv = mainform::services;

// Reuses the connections fixture's form, manager, simulator and log; the helpers wrap the Search
// New click, turn a target index into its device kind and read the founds combo.
class ConnectionsSearch : public ConnectionsFixture {
protected:
    // The page has a rider: without one Search New stays disabled.
    void SetUp() override {
        ConnectionsFixture::SetUp();
        // rider1 gets the same pointer that riderList received, so the page and the list refer to
        // one rider.
        auto* rider = new TRider();
        rider->riderID = "{00000000-0000-0000-0000-0000000000R1}";
        form->riderList->add(rider);
        form->connections.rider1 = rider;
    }
    // Sends the main button as sender; the same handler also takes a slot's reconnect button, and
    // a stop through that button takes no device.
    void searchNew() { form->connections.btConnectionsSearchNewClick(button("btConnectionsSearchNew")); }
    // Indexes the same target table that chooseTarget selects from, so a test can look up a found
    // device by the kind its target searches for.
    static TDeviceType searchTargetKind(int target) { return mainform::searchTargets()[target].kind; }
    // The selected entry reads as kind, then the device ID in parentheses, for example HRM (SIM
    // HRM [5A:17:00:00:00:04]).
    std::string foundsText() { return control<ui::ComboBox>("cbConnectionsSearchFounds").selectedText(); }
};

// Runs one heart-rate cycle in three parts: a first search that finds and binds the strap, a
// second after the slot is released that only recognises it and keeps running, and a stop by the
// user.
TEST_F(ConnectionsSearch, HeartRateSearchAddsTheStrapTakesItIntoTheSlotAndKnowsItTheNextTime) {
    check("cbConnectionsRider1", true);
    chooseTarget(0);
    searchNew();
    // While a search runs, both the main button and the BPM1 slot button offer the stop, and the
    // other reconnect buttons are disabled.
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Stop Search New");
    EXPECT_EQ(button("btConnectionsBPM1Reconnect")->tagString, "Stop Search New");
    EXPECT_FALSE(button("btConnectionsTrainer1Reconnect")->enabled);
    EXPECT_FALSE(button("btConnectionsReconnectAll")->enabled);
    EXPECT_TRUE(form->bleTimerEnabled);
    // Target 0 seeks the heart-rate service alone.
    EXPECT_EQ(uuidList(), std::vector<ble::Uuid>{sv::heartRate()});
    EXPECT_TRUE(hasLine("Discover HR-Service-Devices"));

    // The simulator reports the strap; a new device ends the search at once, so the caption is
    // back to Search New below.
    deliver();
    ASSERT_EQ(form->deviceList->count(), 1);
    const TDevice* strap = form->deviceList->items(0);
    EXPECT_EQ(strap->deviceType, TDeviceType::HEARTBEAT);
    // The device ID joins the advertised name and the address in brackets; the slot combo shows
    // only the name.
    EXPECT_EQ(strap->deviceID, "SIM HRM [5A:17:00:00:00:04]");
    EXPECT_EQ(foundsText(), "HRM (SIM HRM [5A:17:00:00:00:04])");
    EXPECT_TRUE(hasLine("Found new device: SIM HRM [5A:17:00:00:00:04]"));
    auto& slot = control<ui::ComboEdit>("eConnectionsBPM1");
    ASSERT_EQ(slot.count(), 1);
    EXPECT_EQ(slot.text, "SIM HRM");
    EXPECT_TRUE(hasLine("eConnectionsBPM1ChangeProc"));
    EXPECT_EQ(control<ui::ComboBox>("cbConnectionsSearchFor").itemIndex(), 0);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    // The search has just seen the strap: the pick goes into the slot and is bound at once
    // (the binding's request is filed).
    EXPECT_EQ(currentText("lConnectionsBPM1"), "5A:17:00:00:00:04");
    // The pending request carries the bare address and is marked as a first contact; the test
    // clears it so the later search starts without it.
    ASSERT_TRUE(form->sensorIntake.hasDeviceRequest());
    EXPECT_EQ(form->sensorIntake.pendingDeviceRequest().identifier, "5A:17:00:00:00:04");
    EXPECT_TRUE(form->sensorIntake.pendingDeviceRequest().firstContact);
    form->sensorIntake.clearDeviceRequest();
    EXPECT_FALSE(form->bleTimerEnabled);

    // Released and searched again: the strap is known, the search goes on through the timer.
    form->sensorIntake.removeSlotClick("BPM1", nullptr);
    EXPECT_EQ(button("btConnectionsBPM1Reconnect")->tagString, "Search New");
    searchNew();
    deliver();
    // A second find of the same address is logged as known and adds no device, so this search does
    // not end by itself.
    EXPECT_TRUE(hasLineStarting("Know SIM HRM [5A:17:00:00:00:04] as "));
    EXPECT_EQ(form->deviceList->count(), 1);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Stop Search New");
    EXPECT_TRUE(form->bleTimerEnabled);
    // Eight ticks 6000 ms apart pass with the search still running and no question queued.
    for (int run = 0; run < 8; ++run) tickAfter(6000);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Stop Search New");
    EXPECT_TRUE(form->bleTimerEnabled);
    EXPECT_FALSE(form->questions.takeQuestion());

    // The user stops it: no new device.
    searchNew();
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_TRUE(hasLine("Stop Search"));
    EXPECT_EQ(form->deviceList->count(), 1);
}

// Searches three targets in turn, each ending at its first new device; the list keeps the order of
// the searches, so trainer, power meter and strap sit at 0, 1 and 2.
TEST_F(ConnectionsSearch, TrainerPowerMeterAndStrapOneSearchEach) {
    check("cbConnectionsRider1", true);
    // With only the cycling-power flag set, the power meter comes in without the fitness-machine
    // flag, as checked below.
    manager->searchCyclingPWPowerMeter = true;
    for (int target : {8, 4, 0}) {
        chooseTarget(target);
        searchNew();
        deliver();
        EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New") << target;
    }
    ASSERT_EQ(form->deviceList->count(), 3);
    const TDevice* trainer = form->deviceList->items(0);
    EXPECT_EQ(trainer->deviceType, TDeviceType::TRAINER);
    EXPECT_EQ(trainer->deviceID, "SIM Trainer [5A:17:00:00:00:01]");
    EXPECT_TRUE(trainer->hasTrainerServiceStandard);
    EXPECT_TRUE(hasLine("new Trainer device marked as FTMS"));
    const TDevice* power = form->deviceList->items(1);
    EXPECT_EQ(power->deviceType, TDeviceType::POWER);
    EXPECT_EQ(power->deviceID, "SIM Power [5A:17:00:00:00:02]");
    EXPECT_FALSE(power->useFitnessMachine);
    EXPECT_EQ(form->deviceList->items(2)->deviceType, TDeviceType::HEARTBEAT);
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsTrainer1").text, "SIM Trainer");
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsPower1").text, "SIM Power");
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsBPM1").text, "SIM HRM");
    // The second rider's combos list the same devices, nothing chosen.
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsTrainer2").count(), 1);
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsTrainer2").itemIndex(), -1);
}

// Which UUIDs a target seeks, by the flags the caller set.
TEST_F(ConnectionsSearch, UuidsOfTheTargetByTheSearchFlags) {
    // Each case names a target index, the flags it sets, the UUIDs the search must seek in that
    // order, and a log line that shows which branch chose them.
    struct Case {
        const char* name;
        int target;
        std::function<void(TMyBluetoothManager&)> flags;
        std::vector<ble::Uuid> uuids;
        const char* line;
    };
    // Examples: with all three trainer flags set, target 9 seeks only cycling power; with no flag,
    // targets 5 and 8 seek all their services and log that; with both Zwift Click and core flags,
    // target 2 seeks only the Nordic UART service.
    const std::vector<Case> cases = {
        {"power, both flags", 4, [](TMyBluetoothManager& m) { m.searchFitnessMachinePowerMeter = m.searchCyclingPWPowerMeter = true; },
         {sv::fitnessMachine(), sv::cyclingPower()}, "Discover PW-Service-Devices (true/true)"},
        {"power, CP only", 6, [](TMyBluetoothManager& m) { m.searchCyclingPWPowerMeter = true; }, {sv::cyclingPower()},
         "Discover PW-Service-Devices (false/true)"},
        {"power, no flag: all", 5, [](TMyBluetoothManager&) {}, {sv::fitnessMachine(), sv::cyclingPower()},
         "SearchNew: no service flags set, search all"},
        {"trainer, Wahoo wins", 9, [](TMyBluetoothManager& m) { m.searchWahooTrainer = m.searchFTMSTrainer = m.searchOtherTrainer = true; },
         {sv::cyclingPower()}, "Discover TRAINER-Service-Devices"},
        {"trainer, no flag: all", 8, [](TMyBluetoothManager&) {}, {sv::fitnessMachine(), sv::tacx(), sv::cycleOps()},
         "SearchNew: no service flags set, search all"},
        {"trainer, FTMS only", 8, [](TMyBluetoothManager& m) { m.searchFTMSTrainer = true; }, {sv::fitnessMachine()},
         "Discover TRAINER-Service-Devices"},
        {"RPM, Zwift Click before core", 2, [](TMyBluetoothManager& m) { m.searchZwiftClick = m.searchCore = true; },
         {sv::nordicUart()}, "Discover ZwiftClick-Service-Devices"},
        {"RPM, muscle oxygen", 10, [](TMyBluetoothManager& m) { m.searchMoxy = m.searchTrainRed = true; },
         {sv::trainRed(), sv::moxy()}, "Discover SmO²-Service-Devices (true/true)"},
        {"RPM, plain", 11, [](TMyBluetoothManager&) {}, {sv::speedCadence()}, "Discover RPM-Service-Devices"},
    };
    check("cbConnectionsRider1", true);
    for (const Case& c : cases) {
        // All nine flags are cleared first, so no case inherits the flags of the one before.
        for (auto* flag : {&manager->searchWahooTrainer, &manager->searchFTMSTrainer, &manager->searchOtherTrainer,
                           &manager->searchFitnessMachinePowerMeter, &manager->searchCyclingPWPowerMeter,
                           &manager->searchZwiftClick, &manager->searchCore, &manager->searchMoxy,
                           &manager->searchTrainRed})
            *flag = false;
        c.flags(*manager);
        // Trainer and power meter are out of range, so the stop and deliver below add no device
        // that a later case would then know.
        sim->setInRange(ble::sim::kTrainerId, false);
        sim->setInRange(ble::sim::kPowerMeterId, false);
        // Addresses held here from an earlier case are dropped, so each case starts from the same
        // state.
        form->connections.checkedNewBLE.clear();
        chooseTarget(c.target);
        searchNew();
        EXPECT_EQ(uuidList(), c.uuids) << c.name;
        EXPECT_TRUE(hasLine(c.line)) << c.name;
        // The stop must leave the main caption at Search New even after the simulator delivers.
        searchNew();  // stops it
        deliver();
        EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New") << c.name;
    }
}

// With every simulated device out of range, the trainer target cycles through its three services
// on each timer tick and never treats the empty steps as retries.
TEST_F(ConnectionsSearch, SearchStepRotatesTheUuidsAndNeverCountsRetries) {
    check("cbConnectionsRider1", true);
    for (const char* id : {ble::sim::kTrainerId, ble::sim::kPowerMeterId, ble::sim::kHeartRateId})
        sim->setInRange(id, false);
    chooseTarget(8);
    searchNew();
    // The search starts on the first UUID of fitness machine, Tacx, CycleOps.
    EXPECT_EQ(manager->searchBluetoothLEDeviceTypeIndex, 0);
    std::vector<int> positions;
    for (int run = 0; run < 7; ++run) {
        tickAfter(6000);
        positions.push_back(manager->searchBluetoothLEDeviceTypeIndex);
    }
    // Each 6000 ms tick moves the index one step and wraps after the third: 0, 1, 2, 0 and so on,
    // so seven ticks end on 1.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(manager->reconnectAllRetries, 0);
    EXPECT_FALSE(form->questions.takeQuestion());
    // Index 1 is the Tacx service, which the status label names.
    EXPECT_EQ(currentText("lConnectionsStatus"), "BluetoothLE enabled - Search Trainer (Bike) - TACX");
    // Brought in range, the trainer is found through the service of the step that sees it.
    sim->setInRange(ble::sim::kTrainerId, true);
    tickAfter(6000);  // position 2: CycleOps, nothing
    tickAfter(6000);  // position 0: fitness machine
    ASSERT_EQ(form->deviceList->count(), 1);
    EXPECT_TRUE(form->deviceList->items(0)->hasTrainerServiceStandard);
}

// With a known trainer, a trainer search first raises a question instead of starting; the question
// comes once per target in a run.
TEST_F(ConnectionsSearch, KnownDevicesQuestionComesOncePerTargetAndNotForAHeartRateTarget) {
    check("cbConnectionsRider1", true);
    addDevice(TDeviceType::TRAINER, "Old Trainer [AA:BB]");
    addDevice(TDeviceType::HEARTBEAT, "Old Strap [CC:DD]");
    // The combos are refilled so the page lists both added devices before the search looks for
    // known ones.
    form->connections.FillConnectionsCombos();
    chooseTarget(8);
    searchNew();
    // The question takes the place of the start, so the caption stays at Search New.
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    EXPECT_TRUE(hasLine("ModalResultObject (20)"));
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    // The first known device goes with the question: its answer offers it.
    EXPECT_EQ(form->questions.modalResultString(), "Old Trainer");
    // Yes and No both carry 26, the value the New Search test below looks up in the answer table.
    EXPECT_EQ(question->yes, 26);
    EXPECT_EQ(question->no, 26);
    EXPECT_NE(question->text.find("Old Trainer"), std::string::npos);
    // Asked once in this run: the next click starts.
    searchNew();
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Stop Search New");
    searchNew();
    // A heart-rate target asks only for a slot's own search (follow-up 51).
    EXPECT_TRUE(form->connections.checkExistingDevicesBeforeSearch(nullptr, 0, 26));
    EXPECT_FALSE(form->connections.checkExistingDevicesBeforeSearch(nullptr, 1, 51));
    // searchNewQuestion skips the question once.
    form->connections.searchNewQuestion = 1;
    // The skip holds for target 9 and is spent by the call, back to 0.
    EXPECT_TRUE(form->connections.checkExistingDevicesBeforeSearch(nullptr, 9, 26));
    EXPECT_EQ(form->connections.searchNewQuestion, 0);
}

// Runs the Yes row of the answer table directly to show that it starts the search without another
// click of the button.
TEST_F(ConnectionsSearch, NewSearchAnswerStartsTheSearchAtOnce) {
    check("cbConnectionsRider1", true);
    addDevice(TDeviceType::TRAINER, "Old Trainer [AA:BB]");
    form->connections.FillConnectionsCombos();
    chooseTarget(8);
    searchNew();
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    ASSERT_EQ(question->yes, 26);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    // "New Search": the search runs without a second click.
    const mainform::AnswerRow* yes = form->answerTable.find(26, mainform::Answer::Yes);
    ASSERT_NE(yes, nullptr);
    (*yes)(nullptr, 26);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Stop Search New");
    EXPECT_EQ(form->connections.searchNewQuestion, 0);
    searchNew();
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
}

// A known power meter and no meter in range: stopping through the slot button takes nothing,
// stopping through the main button fills the first power slot with the known meter, and stopping
// the second-power target takes nothing.
TEST_F(ConnectionsSearch, StoppingBySlotButtonOrForASecondPowerSlotTakesNoDevice) {
    check("cbConnectionsRider1", true);
    manager->searchCyclingPWPowerMeter = true;
    addDevice(TDeviceType::POWER, "Old Power [AA:01]");
    form->connections.FillConnectionsCombos();
    // Set so the known-device question does not hold back the first start.
    form->connections.searchNewQuestion = 1;
    chooseTarget(4);
    // The simulated meter is out of range, so only the known meter can end up in the slot.
    sim->setInRange(ble::sim::kPowerMeterId, false);
    searchNew();
    ui::Control* slotButton = button("btConnectionsPower1Reconnect");
    EXPECT_EQ(slotButton->tagString, "Stop Search New");
    // The slot button as sender stops the search and restores that button's caption and hint.
    form->connections.btConnectionsSearchNewClick(slotButton);
    EXPECT_EQ(slotButton->tagString, "Search New");
    EXPECT_EQ(slotButton->hint,
              "Search for a new powermeter (this can be also a non smart turbo traineras Elite Turno or Elite Turbo Muin)");
    // The slot change is logged under this name, so its count shows whether a device was taken.
    EXPECT_EQ(countLines("eConnectionsBPM1ChangeProc"), 0);
    // A main-button stop of the first power slot takes the newest known meter.
    searchNew();
    searchNew();
    EXPECT_EQ(countLines("eConnectionsBPM1ChangeProc"), 1);
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsPower1").text, "Old Power");
    // A stop of the "(2nd)" target takes nothing.
    chooseTarget(5);
    // Skips the question again so this start is not held back.
    form->connections.searchNewQuestion = 1;
    searchNew();
    searchNew();
    EXPECT_EQ(countLines("eConnectionsBPM1ChangeProc"), 1);
}

// With the main button at Search New no search runs, so a reported device is logged and not added.
TEST_F(ConnectionsSearch, FoundDeviceOutsideASearchIsOnlyLogged) {
    // A heart-rate UUID list gives the report a service to match.
    manager->withLists([](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = {sv::heartRate()}; });
    form->connections.processNewDevice("5A:17:00:00:00:04", "SIM HRM", -1);
    EXPECT_EQ(form->deviceList->count(), 0);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    EXPECT_FALSE(form->bleTimerEnabled);
    EXPECT_TRUE(hasLine("Found SIM HRM [5A:17:00:00:00:04] outside a search"));
}

// The kind of the new device by target, search flags and service position.
TEST_F(ConnectionsSearch, NewDeviceClassification) {
    struct Case {
        const char* name;
        int target;
        std::vector<ble::Uuid> uuids;
        int index;
        int position;
        bool wahoo;
        std::function<bool(const TDevice&)> expect;
    };
    // For example, target 4 at index 0 of fitness machine, cycling power gives a power meter that
    // uses the fitness machine, and index 1 one that does not; target 8 at index 1 of fitness
    // machine, Tacx, CycleOps marks Tacx; position 2 or 3 marks CycleOps or Bkool; the Wahoo flag
    // marks a Wahoo trainer on the cycling-power UUID.
    const std::vector<Case> cases = {
        {"power via FTMS", 4, {sv::fitnessMachine(), sv::cyclingPower()}, 0, 0, false,
         [](const TDevice& d) { return d.deviceType == TDeviceType::POWER && d.useFitnessMachine; }},
        {"power via CP", 4, {sv::fitnessMachine(), sv::cyclingPower()}, 1, -1, false,
         [](const TDevice& d) { return d.deviceType == TDeviceType::POWER && !d.useFitnessMachine; }},
        {"trainer Tacx", 8, {sv::fitnessMachine(), sv::tacx(), sv::cycleOps()}, 1, -1, false,
         [](const TDevice& d) { return d.hasTrainerServiceTacx && !d.hasTrainerServiceStandard; }},
        {"trainer CycleOps", 8, {sv::fitnessMachine(), sv::tacx(), sv::cycleOps()}, 0, 2, false,
         [](const TDevice& d) { return d.hasTrainerServiceCycleOps; }},
        {"trainer Bkool", 9, {sv::fitnessMachine()}, 0, 3, false, [](const TDevice& d) { return d.hasTrainerServiceBkool; }},
        {"trainer Wahoo", 8, {sv::cyclingPower()}, 0, -1, true, [](const TDevice& d) { return d.hasTrainerServiceWahoo; }},
        {"Zwift Click", 2, {sv::nordicUart()}, 0, -1, false,
         [](const TDevice& d) { return d.deviceType == TDeviceType::RPM && d.isZwiftClickSensor; }},
        {"core sensor", 11, {sv::core()}, 5, -1, false, [](const TDevice& d) { return d.isCoreSensor; }},
    };
    check("cbConnectionsRider1", true);
    int n = 0;
    for (const Case& c : cases) {
        // Addresses run from AA:00:00:00:00:10 upward, one per case, so none is known yet; the
        // Zwift Click case, the seventh, gets :16.
        const std::string id = "AA:00:00:00:00:" + std::to_string(10 + n++);
        chooseTarget(c.target);
        // Setting the caption makes processNewDevice treat the call as part of a search.
        button("btConnectionsSearchNew")->tagString = "Stop Search New";
        manager->searchFitnessMachinePowerMeter = manager->searchCyclingPWPowerMeter = true;
        manager->searchWahooTrainer = c.wahoo;
        manager->withLists([&](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = c.uuids; });
        manager->searchBluetoothLEDeviceTypeIndex = c.index;
        form->connections.processNewDevice(id, "", c.position);
        // The device is looked up by the kind its target searches for and by its address.
        TDevice* found = form->deviceList->getDevice(searchTargetKind(c.target), id, true);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->deviceID, id) << c.name;
        EXPECT_TRUE(c.expect(*found)) << c.name;
    }
    // The same Zwift Click found again is known.
    chooseTarget(2);
    button("btConnectionsSearchNew")->tagString = "Stop Search New";
    manager->searchWahooTrainer = false;
    manager->withLists([](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = {sv::nordicUart()}; });
    // Finding :16 again under the Zwift Click target must add nothing and log it as known.
    const int before = form->deviceList->count();
    form->connections.processNewDevice("AA:00:00:00:00:16", "", -1);
    EXPECT_EQ(form->deviceList->count(), before);
    EXPECT_TRUE(hasLineStarting("Know AA:00:00:00:00:16 as"));
}

// Two widths on either side of 1400 are tried, each with its own address so a new entry is
// appended and back() is the one just added: 1280 gives font size 9, 1600 gives 12.
TEST_F(ConnectionsSearch, NewFoundEntryFontSizeFollowsTheWorkingWidth) {
    check("cbConnectionsRider1", true);
    for (float width : {1280.0f, 1600.0f}) {
        form->xwidth = width;
        chooseTarget(0);
        button("btConnectionsSearchNew")->tagString = "Stop Search New";
        manager->withLists([](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = {sv::heartRate()}; });
        const std::string id = width < 1400 ? "AA:01" : "AA:02";
        form->connections.processNewDevice(id, "Strap", -1);
        auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
        EXPECT_EQ(founds.items.back().fontSize, width < 1400 ? 9 : 12);
    }
}

// The counts depend on the start values the fixture's manager holds; the wait value drops from
// 5000 back to 200 on the next click.
TEST_F(ConnectionsSearch, DiscoveryTimeHandlersWrapAround) {
    for (int i = 0; i < 17; ++i) form->connections.lConnectionsDiscoveryMsClick(nullptr);
    EXPECT_EQ(manager->discoveryMs, 4000);
    form->connections.lConnectionsDiscoveryMsClick(nullptr);
    EXPECT_EQ(manager->discoveryMs, 5000);
    for (int i = 0; i < 15; ++i) form->connections.lConnectionsDiscoveryMsWaitClick(nullptr);
    EXPECT_EQ(manager->discoveryMsWait, 5000);
    form->connections.lConnectionsDiscoveryMsWaitClick(nullptr);
    EXPECT_EQ(manager->discoveryMsWait, 200);
}

// The adapter stays off; bluetoothWait replaces the real pause and must be asked for 1000 ms each
// time, and the search gives up after ten waits without starting.
TEST_F(ConnectionsSearch, BluetoothThatStaysOffEndsWithTheErrorAfterTenTries) {
    sim->setAdapterState(ble::AdapterState::Off);
    int waits = 0;
    form->connections.bluetoothWait = [&](int ms) {
        EXPECT_EQ(ms, 1000);
        ++waits;
    };
    check("cbConnectionsRider1", true);
    chooseTarget(0);
    searchNew();
    EXPECT_EQ(waits, 10);
    EXPECT_EQ(button("btConnectionsSearchNew")->tagString, "Search New");
    EXPECT_FALSE(form->bleTimerEnabled);
}

}  // namespace
