/*
 * Checks the connections page's slot handlers on a rider fixture: removing one slot whose
 * connection another slot shares, the remove question and both of its answers, answers that arrive
 * after the device is gone, devices another rider still uses, clearing every slot, the sport rule
 * for two active riders, the pre-search mark, sport-dependent captions and the power-match
 * question. Each case builds riders with the fixture, drives controls by their names, and flushes
 * queued work with deliver and applyQueued. Only then does it read captions, ticks, the device
 * list or the question queue. Queued questions are taken from form->questions and answered through
 * the form's answer table, which is keyed by follow-up id and answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mainform/questions/QuestionSlots.h"
#include "mainform/shell/ShellControls.h"
#include "model/UpdateLists.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/connections/RiderPageFixture.h"

namespace {

using mainform::Answer;

// Adds three helpers to the rider fixture: answering a queued question by its follow-up id,
// clicking a control by name, and showing a rider with simulated devices on a panel.
class SlotHandlers : public RiderPageFixture {
protected:
    // Finds the row registered for this follow-up id and answer and runs it with a null sender. A
    // failed fatal assertion leaves only this helper, so the calling test goes on; the id is
    // printed to show which follow-up had no row.
    void answer(int followUp, Answer a) {
        const mainform::AnswerRow* row = form->answerTable.find(followUp, a);
        ASSERT_NE(row, nullptr) << followUp;
        (*row)(nullptr, followUp);
    }
    // Passes the control to its own onClick as the sender, the way a real click reports itself.
    void clickButton(const char* name) { control<ui::Control>(name).onClick(&control<ui::Control>(name)); }
    // A rider with the three simulated devices on panel 1 and the slot boxes applied.
    TRider* riderWithDevices(int index = 0, const std::string& name = "Anna") {
        TRider* rider = addRider(name);
        giveSimDevices(*rider);
        // Index 0 drives the controls ending in 1 and index 1 those ending in 2, as the BPM
        // captions in NoQuestionWhenTheOtherRiderUsesTheDevice show.
        display(rider, index);
        return rider;
    }
};

TEST_F(SlotHandlers, RemovingThePowerMeterKeepsTheSharedTrainerConnection) {
    riderWithDevices();
    // An active rider with the trainer slot in use: the untick of the power box leaves it.
    check("cbConnectionsRider1", true);
    check("cbConnectionsTrainer1", true);
    applyQueued();
    sim->setEnabled(true);
    // Puts a discovery entry for the simulated trainer id into the manager's list, so the trainer
    // made next finds its device and connects.
    manager->withLists([](TBleManagerLists& l) {
        ble::Advertisement found;
        found.identifier = ble::sim::kTrainerId;
        found.name = "SIM Trainer";
        l.bleDiscoveredListAll[ble::sim::kTrainerId] = found;
    });
    auto trainer = std::make_shared<TBluetoothLETrainer>(manager, ble::sim::kTrainerId, nullptr, form->bleForm.get(),
                                                         TProvider::STANDARD);
    // The power device is built on the same id and takes the trainer object, so both slots use one
    // connection.
    auto power = std::make_shared<TBluetoothLEPower>(manager, ble::sim::kTrainerId, *trainer, nullptr,
                                                     form->bleForm.get(), TProvider::STANDARD);
    // Lets the simulated connection events arrive; without this, isConnected would not yet hold.
    deliver();
    form->sensorIntake.trainer1BLEDevice.store(trainer);
    form->sensorIntake.power1BLEDevice.store(power);
    ASSERT_TRUE(trainer->isConnected());
    form->sensorIntake.removeSlotClick("Power1", nullptr);
    // Device events are delivered first and queued page updates applied after, so the captions and
    // ticks read below show the removal.
    deliver();
    applyQueued();
    EXPECT_EQ(form->sensorIntake.power1BLEDevice.load(), nullptr);
    EXPECT_EQ(form->sensorIntake.trainer1BLEDevice.load(), trainer);
    EXPECT_TRUE(trainer->isConnected());
    EXPECT_EQ(caption("lConnectionsPower1"), "");
    EXPECT_EQ(caption("btConnectionsPower1Reconnect"), "Search New");
    EXPECT_EQ(control<ui::Control>("btConnectionsPower1Reconnect").tagString, "Search New");
    EXPECT_FALSE(checked("cbConnectionsPower1"));
    EXPECT_NE(caption("lConnectionsTrainer1"), "");
}

TEST_F(SlotHandlers, RemoveQuestionReleasesOrRemovesTheDevice) {
    // Yes releases the device only and No removes it. Yes runs first because the file checked at
    // the end is written only by No; the reverse order would leave it on disk for the Yes round.
    for (Answer a : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(a == Answer::Yes ? "Release only" : "Remove");
        form->deviceList->clear();
        riderWithDevices();
        clickButton("btConnectionsBPM1Remove");
        const auto q = form->questions.takeQuestion();
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->yes, 67);
        // rfind from position 0 matches only at the start, so this checks that the text begins
        // with the phrase.
        EXPECT_EQ(q->text.rfind("I have released the device from rider", 0), 0u);
        answer(67, a);
        // The returned pointer is read as a bool: the device is still listed or not.
        const bool known = form->deviceList->getDevice(TDeviceType::HEARTBEAT, ble::sim::kHeartRateId, true);
        EXPECT_EQ(known, a == Answer::Yes);
        EXPECT_EQ(std::filesystem::exists(form->programDataDirectory + "Pedalzon.pzcc"), a == Answer::No);
        EXPECT_EQ(caption("lConnectionsBPM1"), "");
    }
}

TEST_F(SlotHandlers, RemoveAnswerAfterTheDeviceWentFreesNothing) {
    riderWithDevices();
    clickButton("btConnectionsTrainer1Remove");
    ASSERT_TRUE(form->questions.takeQuestion().has_value());
    // The devices grid deletes the trainer meanwhile.
    form->deviceList->removeDevice(TDeviceType::TRAINER, std::string("SIM Trainer [") + ble::sim::kTrainerId + "]");
    const int left = form->deviceList->count();
    // Answering No would remove the device, but it is already gone: the count stays and the log
    // line checked below is written instead.
    answer(67, Answer::No);
    EXPECT_EQ(form->deviceList->count(), left);
    EXPECT_TRUE(hasLine("ModalResultObject (43)"));
}

TEST_F(SlotHandlers, NoQuestionWhenTheOtherRiderUsesTheDevice) {
    riderWithDevices(0, "Anna");
    TRider* ben = addRider("Ben");
    ben->bpmDeviceID = std::string("SIM HRM [") + ble::sim::kHeartRateId + "]";
    display(ben, 1);
    clickButton("btConnectionsBPM1Remove");
    // processShowQuestion is false when nothing is queued, so the shared device raises no question
    // and panel 2 keeps its caption.
    EXPECT_FALSE(form->questions.processShowQuestion());
    EXPECT_EQ(caption("lConnectionsBPM2"), ben->bpmDeviceID);
}

TEST_F(SlotHandlers, DeleteAllDevicesRunsOnlyEnabledRemoves) {
    TRider* anna = riderWithDevices();
    check("cbConnectionsRider1", true);
    // applyQueued lets these enable states take effect before Clear All reads them.
    form->sensorIntake.enableReconnectRemoveButtons();
    applyQueued();
    clickButton("btConnectionsClearAll");
    const auto q = form->questions.takeQuestion();
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->yes, 62);
    EXPECT_EQ(q->no, 0);
    // The log line is counted as a difference so lines written during setup are left out.
    const int before = countLines("cbConnectionsBPM1Change TCheckBox");
    answer(62, Answer::Yes);
    applyQueued();
    // Trainer, power and heart rate of rider 1 had a device; no other Remove button was enabled.
    EXPECT_EQ(countLines("cbConnectionsBPM1Change TCheckBox") - before, 3);
    EXPECT_EQ(form->deviceList->count(), 0);
    EXPECT_EQ(anna->trainerDeviceID, "");
    EXPECT_EQ(anna->bpmDeviceID, "");
    EXPECT_EQ(caption("lConnectionsTrainer1"), "");
    EXPECT_FALSE(form->questions.processShowQuestion());
}

TEST_F(SlotHandlers, TwoActiveRidersMustShareASport) {
    struct Case {
        const char* type1;
        const char* type2;
        bool phone;
        bool rider1Stays;
    };
    // Road with MTB and Rower with Rower keep rider 1 ticked; Rower with Run and Road with Run
    // untick it, and phone mode unticks it even for Road with Road.
    const Case cases[] = {
        {"Road", "MTB", false, true},  {"Rower", "Run", false, false}, {"Road", "Run", false, false},
        {"Rower", "Rower", false, true}, {"Road", "Road", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type1) + "/" + c.type2 + (c.phone ? " phone" : ""));
        form->settingsHelp.isPhoneMode = c.phone;
        // Each round adds two new riders and shows them on panels 0 and 1, in place of the last
        // round's pair.
        display(addRider(std::string("A") + c.type1, c.type1), 0);
        display(addRider(std::string("B") + c.type2, c.type2), 1);
        // The starting ticks are set without check, so the tick of rider 2 below is the only
        // change the rule sees.
        mainform::setCheckedQuietly(&control<ui::Control>("cbConnectionsRider1"), true);
        mainform::setCheckedQuietly(&control<ui::Control>("cbConnectionsRider2"), false);
        form->enableCheckBoxList->clear();
        check("cbConnectionsRider2", true);
        applyQueued();
        EXPECT_EQ(checked("cbConnectionsRider1"), c.rider1Stays);
        EXPECT_TRUE(checked("cbConnectionsRider2"));
        EXPECT_TRUE(checked("cbRSRider2"));
    }
}

TEST_F(SlotHandlers, PreSearchMarkFollowsTheActiveRiders) {
    display(addRider("Anna"), 0);
    // The mark stays 0 while a rider is active and takes this clock value once the rider is
    // unticked.
    clock->set(46054.5);
    check("cbConnectionsRider1", true);
    EXPECT_EQ(form->rideDisplay.startPreBLESearchEmpty.load(), 0);
    check("cbConnectionsRider1", false);
    EXPECT_EQ(form->rideDisplay.startPreBLESearchEmpty.load(), 46054.5);
}

TEST_F(SlotHandlers, SportTypeSwitchesTheRunWording) {
    display(addRider("Anna"), 0);
    // Item 7 gives the run wording and item 1 the bike wording; item 4 disables the trainer box.
    control<ui::ComboBox>("cbConnectionsRiderType1").setItemIndex(7);
    EXPECT_EQ(caption("lConnectionsFTP1"), "FTPa");
    EXPECT_EQ(caption("cbConnectionsTrainer1"), "Treadmill (control)");
    EXPECT_EQ(caption("cbConnectionsPower1"), "Treadmill (read)");
    control<ui::ComboBox>("cbConnectionsRiderType1").setItemIndex(1);
    EXPECT_EQ(caption("lConnectionsFTP1"), "FTP");
    EXPECT_EQ(caption("cbConnectionsTrainer1"), "Trainer (Bike)");
    EXPECT_EQ(caption("cbConnectionsPower1"), "Power (Watt)");
    control<ui::ComboBox>("cbConnectionsRiderType1").setItemIndex(4);
    EXPECT_FALSE(enabled("cbConnectionsTrainer1"));
}

TEST_F(SlotHandlers, PowerMatchAsksOnlyWhenTicked) {
    // Unticking asks nothing. Ticking queues a question whose Yes and No both lead to follow-up
    // 91, and answering No unticks the box again without a further question.
    check("cbConnectionsRenewWatt", false);
    EXPECT_FALSE(form->questions.processShowQuestion());
    check("cbConnectionsRenewWatt", true);
    const auto q = form->questions.takeQuestion();
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->yes, 91);
    EXPECT_EQ(q->no, 91);
    answer(91, Answer::No);
    EXPECT_FALSE(checked("cbConnectionsRenewWatt"));
    EXPECT_FALSE(form->questions.processShowQuestion());
}

}  // namespace
