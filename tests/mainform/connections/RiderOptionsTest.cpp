// The rider page's page-wide options, the disconnect of unticked slots and the connection
// report during a race.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/MyLog.h"
#include "mainform/questions/QuestionSlots.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/connections/RiderPageFixture.h"

namespace {

class RiderOptions : public RiderPageFixture {
protected:
    // The log switches are shared flags, and mlog::noCut stays on once set. Resetting them here
    // keeps them from leaking into later tests.
    void TearDown() override {
        heartbeatLogDetails = false;
        rpmLogDetails = false;
        powerLogDetails = false;
        mlog::noCut = false;
        RiderPageFixture::TearDown();
    }
    // Shortcut to the form's sensor intake.
    SensorIntake& si() { return form->sensorIntake; }
    // A strap object in rider 1's heart-rate slot, not yet initialised.
    std::shared_ptr<TBluetoothLEHeartbeat> strapInSlot1() {
        manager->withLists([](TBleManagerLists& l) {
            ble::Advertisement found;
            found.identifier = ble::sim::kHeartRateId;
            found.name = "SIM HRM";
            l.bleDiscoveredListAll[ble::sim::kHeartRateId] = found;
        });
        auto strap = std::make_shared<TBluetoothLEHeartbeat>(manager, ble::sim::kHeartRateId, nullptr,
                                                             form->bleForm.get(), TProvider::STANDARD);
        si().bpm1BLEDevice.store(strap);
        return strap;
    }
    // The same for the simulated trainer in rider 1's trainer slot.
    std::shared_ptr<TBluetoothLETrainer> trainerInSlot1() {
        manager->withLists([](TBleManagerLists& l) {
            ble::Advertisement found;
            found.identifier = ble::sim::kTrainerId;
            found.name = "SIM Trainer";
            l.bleDiscoveredListAll[ble::sim::kTrainerId] = found;
        });
        auto trainer = std::make_shared<TBluetoothLETrainer>(manager, ble::sim::kTrainerId, nullptr,
                                                             form->bleForm.get(), TProvider::STANDARD);
        si().trainer1BLEDevice.store(trainer);
        return trainer;
    }
};

TEST_F(RiderOptions, SecondPowerMeterShowsTheSearchRow) {
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "ticked" : "unticked");
        // Reset before each toggle, so the check shows that this toggle set it.
        si().connectionsChanged = false;
        check("cbConnectionsSecondPowerDevice", on);
        for (const char* name : {"cbConnectionsSearchFor", "btConnectionsSearchNew", "btConnectionsSearchUse"})
            EXPECT_EQ(visible(name), on) << name;
        EXPECT_TRUE(si().connectionsChanged);
    }
    // The page layout keeps the row as the box says.
    check("cbConnectionsSecondPowerDevice", false);
    // Rearranging the page must keep the search row hidden while the box is unticked.
    form->connections.arrangeConnectionsPage(nullptr, false);
    EXPECT_FALSE(visible("btConnectionsSearchNew"));
}

TEST_F(RiderOptions, OverwriteDeviceTypeReachesTheManager) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "ticked" : "unticked");
        si().connectionsChanged = false;
        check("cbConnectionsOverwriteDT", on);
        // Each toggle is copied straight into the manager's atomic flag.
        EXPECT_EQ(manager->overwriteDeviceType.load(), on);
        EXPECT_TRUE(si().connectionsChanged);
    }
    // Without a sender (the manager's creation) it only copies the box.
    auto& box = control<ui::CheckBox>("cbConnectionsOverwriteDT");
    // Moving the handler out lets the box be ticked without running it; the handler is put back
    // afterwards.
    ui::NotifyEvent handler = std::move(box.onChange);
    box.setChecked(true);
    box.onChange = std::move(handler);
    si().connectionsChanged = false;
    // A call without a sender copies the box into the manager but does not mark the connections as
    // changed.
    si().cbConnectionsOverwriteDTChange(nullptr);
    EXPECT_TRUE(manager->overwriteDeviceType.load());
    EXPECT_FALSE(si().connectionsChanged);
}

TEST_F(RiderOptions, LogDetailsSwitchesTheDecodersAndKeepsLongTextsWhole) {
    check("cbConnectionsMoreLogs", true);
    EXPECT_TRUE(hasLine("Activate cbConnectionsMoreLogs: true"));
    EXPECT_TRUE(manager->logMoreInfos.load());
    EXPECT_TRUE(heartbeatLogDetails.load());
    EXPECT_TRUE(rpmLogDetails.load());
    EXPECT_TRUE(powerLogDetails.load());
    EXPECT_TRUE(mlog::noCut.load());
    check("cbConnectionsMoreLogs", false);
    EXPECT_TRUE(hasLine("Activate cbConnectionsMoreLogs: false"));
    EXPECT_FALSE(manager->logMoreInfos.load());
    EXPECT_FALSE(heartbeatLogDetails.load());
    EXPECT_FALSE(powerLogDetails.load());
    // Switched off again, long texts still stay whole for the rest of the run.
    EXPECT_TRUE(mlog::noCut.load());
}

// The found-devices list is refilled for the chosen target. It holds one entry each time, the
// rider's device of that kind.
TEST_F(RiderOptions, SearchTargetRefillsTheFoundDevices) {
    TRider* anna = addRider("Anna");
    giveSimDevices(*anna);
    auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
    chooseTarget(0);  // heart rate 1
    ASSERT_EQ(founds.count(), 1);
    EXPECT_NE(founds.items[0].text.find("SIM HRM"), std::string::npos);
    chooseTarget(8);  // trainer 1
    ASSERT_EQ(founds.count(), 1);
    EXPECT_NE(founds.items[0].text.find("SIM Trainer"), std::string::npos);
}

TEST_F(RiderOptions, ClearRunsCreateNewWithItsSender) {
    std::vector<ui::Control*> senders;
    form->connections.btConnectionsNewRiderClick = [&](ui::Control* s) { senders.push_back(s); };
    // The Clear handler forwards its sender unchanged to the new-rider handler, including nullptr.
    ui::Control* sender = button("btConnectionsSave");
    si().btConnectionsClearClick(sender);
    si().btConnectionsClearClick(nullptr);
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], sender);
    EXPECT_EQ(senders[1], nullptr);
}

TEST_F(RiderOptions, UntickedSlotsAreDisconnectedByTheirQueuedState) {
    struct Case {
        const char* name;
        bool rider;
        bool slot;
        // queueSlotOff leaves the box ticked but queues an untick. The disconnect must go by the
        // queued state, not the box.
        bool queueSlotOff;  // the box is ticked, an untick is queued
        bool strapKept;
    };
    const Case cases[] = {
        {"rider and slot ticked", true, true, false, true},
        {"slot unticked", true, false, false, false},
        {"rider unticked", false, true, false, false},
        {"slot untick queued", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* box : {"cbConnectionsRider1", "cbConnectionsBPM1", "cbConnectionsTrainer1"}) {
            auto& b = control<ui::CheckBox>(box);
            // The handler is detached while the box is set, so setting it disconnects nothing
            // before disconnectUncheckedDevices runs.
            ui::NotifyEvent handler = std::move(b.onChange);
            b.setChecked(std::string(box) == "cbConnectionsRider1" ? c.rider
                         : std::string(box) == "cbConnectionsBPM1" ? c.slot
                                                                    : true);
            b.onChange = std::move(handler);
        }
        if (c.queueSlotOff) form->enableCheckBoxList->addNewElementUnchecked(button("cbConnectionsBPM1"));
        const auto strap = strapInSlot1();
        const auto trainer = trainerInSlot1();
        // The strap is kept only when both the rider box and the slot box are effectively ticked.
        form->connections.disconnectUncheckedDevices(nullptr);
        EXPECT_EQ(si().bpm1BLEDevice.load() == strap, c.strapKept);
        // The trainer follows the rider's box only.
        EXPECT_EQ(si().trainer1BLEDevice.load() == trainer, c.rider);
        // Applying the queue empties it, and clearing the slots lets the next case start without
        // devices.
        applyQueued();
        si().bpm1BLEDevice.store(nullptr);
        si().trainer1BLEDevice.store(nullptr);
    }
}

TEST_F(RiderOptions, SlotBoxUntickedDisconnectsItsDeviceOnly) {
    check("cbConnectionsRider1", true);
    check("cbConnectionsTrainer1", true);
    check("cbConnectionsBPM1", true);
    const auto strap = strapInSlot1();
    const auto trainer = trainerInSlot1();
    // With its handler attached, unticking the slot box disconnects only the strap; the trainer
    // stays.
    check("cbConnectionsBPM1", false);
    EXPECT_EQ(si().bpm1BLEDevice.load(), nullptr);
    EXPECT_EQ(si().trainer1BLEDevice.load(), trainer);
    si().trainer1BLEDevice.store(nullptr);
}

TEST_F(RiderOptions, ConnectionReportDuringARaceOnlyOffersReconnectSome) {
    int panelRequests = 0;
    // Counts only show requests. The count carries over between the two passes, so it ends at 1
    // after the race pass.
    si().requestReconnectSomePanel = [&](bool show) { panelRequests += show ? 1 : 0; };
    for (bool race : {false, true}) {
        SCOPED_TRACE(race ? "race" : "no race");
        // A non-empty race code marks a race.
        form->groupRemote.eventRaceCode = race ? "R-17" : "";
        strapInSlot1();
        // The report lists the unconnected strap as "(BPM)" in both passes.
        const std::string names = form->connections.reportUnconnectedDevices();
        EXPECT_NE(names.find("(BPM)"), std::string::npos) << names;
        const auto info = form->questions.takeInfo();
        EXPECT_EQ(info.has_value(), !race);
        if (info) {
            EXPECT_EQ(info->number, 1);
            // rfind with position 0 checks that the text starts with this phrase.
            EXPECT_EQ(info->text.rfind("Can´t connect all devices:", 0), 0u) << info->text;
        }
        EXPECT_EQ(panelRequests, race ? 1 : 0);
        si().bpm1BLEDevice.store(nullptr);
    }
    form->groupRemote.eventRaceCode.clear();
}

}  // namespace

namespace {

TEST_F(RiderOptions, WithoutAnAntPlusReceiverOnlyActiveAntPlusStrapsAskForTheStick) {
    struct Case {
        const char* name;
        bool riderActive;
        bool slotActive;
        const char* strap;
        bool asked;
    };
    const Case cases[] = {
        {"active ANT+ strap", true, true, "ANT+ 1234", true},
        {"rider not active", false, true, "ANT+ 1234", false},
        {"slot not active", true, false, "ANT+ 1234", false},
        {"Bluetooth strap", true, true, "SIM HRM [5A:17:00:00:00:04]", false},
    };
    // Without an ANT+ connector, the status label reports the missing stick in every case.
    form->antPlusConnector.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->updateLabelList->clear();
        for (const char* box : {"cbConnectionsRider1", "cbConnectionsBPM1"}) {
            auto& b = control<ui::CheckBox>(box);
            // The handler is detached again, so setting the boxes neither connects nor disconnects
            // anything.
            ui::NotifyEvent handler = std::move(b.onChange);
            b.setChecked(std::string(box) == "cbConnectionsRider1" ? c.riderActive : c.slotActive);
            b.onChange = std::move(handler);
        }
        setLabel("lConnectionsBPM1", c.strap);
        setLabel("lConnectionsBPM1Status", "");
        si().startOrResetAntPlus();
        EXPECT_EQ(currentText("lConnectionsStatus"),
                  "Connection to ANT+ not successful. Is the ANT+ USB-stick installed?");
        // Only an ANT+ strap in an active slot of an active rider gets the stick hint. The
        // Bluetooth label, or an inactive rider or slot, leaves the status empty, and rider 2 is
        // never touched.
        EXPECT_EQ(currentText("lConnectionsBPM1Status"), c.asked ? "Check USB ANT+ Stick" : "");
        EXPECT_EQ(currentText("lConnectionsBPM2Status"), "");
    }
}

TEST_F(RiderOptions, TheBleTimerLogsOnlyAChange) {
    form->bleTimerEnabled = false;
    // Lines already in the log are counted first, so only lines from this test are compared.
    const int enabled = countLines("enable BLE-Timer");
    const int disabled = countLines("disable BLE-Timer");
    si().enableBLETimer();
    si().enableBLETimer();
    si().disableBLETimer();
    si().disableBLETimer();
    // Enabling twice and disabling twice each write one line, because only a change of state is
    // logged.
    EXPECT_EQ(countLines("enable BLE-Timer") - enabled, 1);
    EXPECT_EQ(countLines("disable BLE-Timer") - disabled, 1);
    EXPECT_FALSE(form->bleTimerEnabled);
}

}  // namespace
