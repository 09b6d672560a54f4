/*
 * Tests the search page's use action, which puts the device picked in the found-devices combo into
 * a rider's connection slot. The fixture adds two riders at positions 0 and 1 and ticks the first
 * rider's checkbox, so every test starts with rider 1 active and rider 2 not. offer() registers a
 * device and remembers it as the picked one. use() then chooses a search target, which refills the
 * combo, picks that same device again and calls the click procedure directly with the assign-only
 * flag. Results are read from slot labels, queued info messages, the log and the saved connections
 * file.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "mainform/questions/QuestionSlots.h"
#include "model/UpdateLists.h"
#include "tests/mainform/connections/RiderPageFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class SearchUse : public RiderPageFixture {
protected:
    // Riders must exist before display() places them. applyQueued() flushes the change the
    // checkbox queued, so rider 1 counts as active before any test body runs; the bind-or-assign
    // test depends on this.
    void SetUp() override {
        RiderPageFixture::SetUp();
        anna = addRider("Anna");
        ben = addRider("Ben");
        display(anna, 0);
        display(ben, 1);
        check("cbConnectionsRider1", true);
        applyQueued();
    }
    // Offers one found device in the found-devices combo.
    TDevice* offer(TDeviceType kind, const std::string& deviceID) {
        // The combo is emptied first so the offered device is its only item and index 0 selects
        // it. offered is kept because use() must find the device again after chooseTarget refills
        // the list.
        TDevice* device = addDevice(kind, deviceID);
        auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
        founds.clear();
        founds.addItem(device->myToString(true), device);
        founds.setItemIndex(0);
        offered = device;
        return device;
    }
    // Chooses the target (which refills the found devices) and the offered device again.
    void use(int target, bool assignOnly = true) {
        chooseTarget(target);
        auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
        // Matches items by pointer identity in each item's std::any payload. An item holding
        // another type gives a null any_cast and is skipped. If the device is absent, the
        // selection stays as chooseTarget left it.
        for (int i = 0; i < founds.count(); ++i) {
            TDevice* const* held = std::any_cast<TDevice*>(&founds.items[i].object);
            if (held && *held == offered) founds.setItemIndex(i);
        }
        // Called directly rather than through onClick so the assign-only flag can be passed. True
        // only assigns; false may also bind the device for an active rider.
        form->sensorIntake.btConnectionsSearchUseClickProc(&control<ui::Control>("btConnectionsSearchUse"), assignOnly);
    }
    std::string savedFile() { return testsupport::readFile(form->programDataDirectory + "Pedalzon.pzcc"); }

    TRider* anna = nullptr;
    TRider* ben = nullptr;
    TDevice* offered = nullptr;
    const std::string powerID = std::string("SIM Power [") + ble::sim::kPowerMeterId + "]";
};

// Each case puts the device into one power slot while the other slot of the same rider already
// shows it. The message names the occupied slot, and no label update may be queued.
TEST_F(SearchUse, PowerSlotsKeepTheirOrder) {
    struct Case {
        int target;
        const char* occupied;
        const char* error;
    };
    const Case cases[] = {
        {5, "lConnectionsPower1", "Remove this device from Rider 1 as first power device first."},
        {7, "lConnectionsPower2", "Remove this device from Rider 2 as first power device first."},
        {4, "lConnectionsPower1II", "Remove this device from Rider 1 as second power device first."},
        {6, "lConnectionsPower2II", "Remove this device from Rider 2 as second power device first."},
    };
    offer(TDeviceType::POWER, powerID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // All four labels and the pending label updates are reset each round, so only this case's
        // occupied slot is in play and the final count sees only this attempt.
        for (const char* l : {"lConnectionsPower1", "lConnectionsPower2", "lConnectionsPower1II", "lConnectionsPower2II"})
            setLabel(l, "");
        form->updateLabelList->clear();
        setLabel(c.occupied, powerID);
        use(c.target);
        const auto info = form->questions.takeInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->text, c.error);
        EXPECT_EQ(info->type, mtError);
        EXPECT_EQ(form->updateLabelList->count(), 0);
    }
}

// The target is chosen before offer() here, so the combo keeps the offered item without a refill.
// The real onClick is the assign-only path: the slot shows the ID as not connected with its
// checkbox ticked and enabled, no BLE device is bound, the rider gets the ID, and exactly one save
// writes it to the file.
TEST_F(SearchUse, UseButtonAssignsWithoutConnecting) {
    chooseTarget(4);
    offer(TDeviceType::POWER, powerID);
    control<ui::Control>("btConnectionsSearchUse").onClick(&control<ui::Control>("btConnectionsSearchUse"));
    applyQueued();
    EXPECT_EQ(caption("lConnectionsPower1"), powerID);
    EXPECT_EQ(caption("lConnectionsPower1Status"), "not connected");
    EXPECT_TRUE(checked("cbConnectionsPower1"));
    EXPECT_TRUE(enabled("cbConnectionsPower1"));
    EXPECT_EQ(form->sensorIntake.power1BLEDevice.load(), nullptr);
    EXPECT_EQ(anna->powerDeviceID, powerID);
    EXPECT_NE(savedFile().find(ble::sim::kPowerMeterId), std::string::npos);
    EXPECT_EQ(countLines("Saved Connections"), 1);
}

TEST_F(SearchUse, SecondPowerSlotsTakeTheirTexts) {
    // The texts as Save Connections finds them (the save shows the stored records again).
    std::vector<std::string> atSave;
    // The save handler is replaced by a recorder of both second power labels. use(5) then yields
    // one entry with only rider 1's slot filled, and use(7) a second entry with both filled.
    form->connections.btConnectionsSaveClick = [&](ui::Control*) {
        atSave.push_back(currentText("lConnectionsPower1II") + "|" + currentText("lConnectionsPower2II"));
    };
    offer(TDeviceType::POWER, powerID);
    use(5);
    use(7);
    const std::string id = ble::sim::kPowerMeterId;
    EXPECT_EQ(atSave, (std::vector<std::string>{id + "|", id + "|" + powerID}));
}

// A trainer with the FTMS power-read flag also fills the power slot of the same rider. Target 8
// puts it into both of rider 1's slots, and two saves are logged.
TEST_F(SearchUse, TrainerThatReadsPowerFillsThePowerSlotToo) {
    const std::string trainerID = std::string("SIM Trainer [") + ble::sim::kTrainerId + "]";
    TDevice* trainer = offer(TDeviceType::TRAINER, trainerID);
    trainer->hasPowerReadServiceFTMS = true;
    use(8);
    applyQueued();
    EXPECT_EQ(caption("lConnectionsTrainer1"), trainerID);
    EXPECT_EQ(caption("lConnectionsPower1"), trainerID);
    EXPECT_EQ(caption("lConnectionsPower1Status"), "not connected");
    EXPECT_TRUE(checked("cbConnectionsPower1"));
    EXPECT_EQ(countLines("Saved Connections"), 2);
    // Rider 2 gets it once rider 1 no longer holds it (else it is taken over from rider 1);
    // with the power slot taken, only the trainer is assigned.
    setLabel("lConnectionsTrainer1", "");
    setLabel("lConnectionsPower1", "");
    use(9);
    applyQueued();
    EXPECT_EQ(caption("lConnectionsTrainer2"), trainerID);
    EXPECT_EQ(caption("lConnectionsPower2"), trainerID);
    setLabel("lConnectionsPower2", "Other [01]");
    use(9);
    applyQueued();
    EXPECT_EQ(caption("lConnectionsPower2"), "Other [01]");
}

TEST_F(SearchUse, SearchPickBindsForAnActiveRiderAndAssignsForAnInactiveOne) {
    // Only a device the search has seen can be bound at once.
    manager->withLists([](TBleManagerLists& l) {
        // An empty advertisement stored under the simulated ID is enough for the device to count
        // as seen.
        l.bleDiscoveredListAll.emplace(ble::sim::kPowerMeterId, ble::Advertisement{});
    });
    SensorIntake& intake = form->sensorIntake;
    offer(TDeviceType::POWER, powerID);
    // Not assign-only, with rider 1 active: a device request with the bare identifier and first
    // contact is queued, and the label shows the bare identifier. Nothing is saved yet.
    use(4, false);
    ASSERT_TRUE(intake.hasDeviceRequest());
    EXPECT_EQ(intake.pendingDeviceRequest().identifier, ble::sim::kPowerMeterId);
    EXPECT_TRUE(intake.pendingDeviceRequest().firstContact);
    EXPECT_EQ(currentText("lConnectionsPower1"), ble::sim::kPowerMeterId);
    EXPECT_EQ(countLines("Saved Connections"), 0);
    intake.clearDeviceRequest();
    // Rider 2 is not active: the pick is only assigned.
    use(6, false);
    EXPECT_FALSE(intake.hasDeviceRequest());
    EXPECT_EQ(currentText("lConnectionsPower2"), powerID);
    EXPECT_EQ(countLines("Saved Connections"), 1);
    // The use button never binds.
    use(4, true);
    EXPECT_FALSE(intake.hasDeviceRequest());
}

// With nothing picked, the slot stays empty. A combo item that carries no device payload only logs
// a line; the sender is null here and the slot still stays empty.
TEST_F(SearchUse, NothingChosenOrNoKnownDevice) {
    use(4);
    EXPECT_EQ(currentText("lConnectionsPower1"), "");
    auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
    founds.addItem("stray");
    founds.setItemIndex(0);
    form->sensorIntake.btConnectionsSearchUseClickProc(nullptr, true);
    EXPECT_TRUE(hasLine("Don´t know why the device is not found: nil"));
    EXPECT_EQ(currentText("lConnectionsPower1"), "");
}

}  // namespace
