/*
 * Opens the device setup subpage for rider 1 and goes back, checking how the trainer and power
 * meter fields are shown on open and written on return. open clicks the page's setup button, which
 * shows pConnectionsSetup, hides pConnections and fills the controls from the rider's devices.
 * back clicks Back, which stores the choices into those devices and shows the main page again. The
 * fixture adds any setup controls the form lacks and keeps the rider as a member, pointed to by
 * rider1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

class DeviceSetup : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        // The preset radios, the shifter section and the limit lists of the manual trainer
        // control, where the form does not hold them.
        ui::Control* panel = button("pConnectionsSetup");
        // Each control is added only when the form has none by that name; the radios share one
        // group name per choice.
        for (const char* name : {"rbConnectionsSetupTrainerVirtShiftOff", "rbConnectionsSetupTrainerVirtShiftEasy",
                                 "rbConnectionsSetupTrainerVirtShiftMedium", "rbConnectionsSetupTrainerVirtShiftHard"})
            if (!form->findChild(name)) panel->add<ui::RadioButton>(name)->groupName = "virtShift";
        for (const char* name : {"rbConnectionsSetupShifterPaging", "rbConnectionsSetupShifterShift"})
            if (!form->findChild(name)) panel->add<ui::RadioButton>(name)->groupName = "shifter";
        if (!form->findChild("lConnectionsSetupShifter")) panel->add<ui::Label>("lConnectionsSetupShifter");
        if (!form->findChild("eConnectionsSetupTrainerVirtualShifter"))
            panel->add<ui::Edit>("eConnectionsSetupTrainerVirtualShifter");
        for (const char* name : {"cbConnectionsSetupTrainerLevelERGmax", "cbConnectionsSetupTrainerLevelSIMmax"})
            if (!form->findChild(name)) panel->add<ui::ComboBox>(name);
        // Road is the type that shows the sections; the runner test switches to Run.
        rider.name = "Anna";
        rider.typeStr = "Road";
        rider.trainerDeviceID = "5A:17:00:00:00:01";
        rider.powerDeviceID = "5A:17:00:00:00:02";
        // The page shows the rider's devices, as Save Connections copies the page back.
        setLabel("lConnectionsTrainer1", rider.trainerDeviceID);
        setLabel("lConnectionsPower1", rider.powerDeviceID);
        form->connections.rider1 = &rider;
        // The devices carry the rider's IDs so the setup page finds them; the returned pointers
        // let the tests set and read their fields.
        trainer = addDevice(TDeviceType::TRAINER, "5A:17:00:00:00:01");
        power = addDevice(TDeviceType::POWER, "5A:17:00:00:00:02");
    }
    void open() { form->connections.btConnections1DevicesSetupClick(button("btConnections1DevicesSetup")); }
    void back() { form->connections.btConnectionsSetupBackClick(button("btConnectionsSetupBack")); }
    bool radio(const char* name) { return control<ui::RadioButton>(name).isChecked(); }
    std::string edit() { return control<ui::TextControl>("eConnectionsSetupTrainerVirtualShifter").text; }

    // Lives in the fixture rather than in the rider list; rider1 points here for the whole test.
    TRider rider;
    TDevice* trainer = nullptr;
    TDevice* power = nullptr;
};

TEST_F(DeviceSetup, StoredPresetsOpenAndAreStoredBackAsTyped) {
    // Each case stores a preset string, opens the page, checks the radio and the numbers shown,
    // may type new numbers, and checks what Back stores. OFF with SIM emulation opens as MEDIUM
    // with 14/6/120 and is stored back in full; EASY/13/5/120 with 15/5/120 typed comes back as
    // EASY+/15/5/120; HARD+/20/8/120 with 18/8/120 typed comes back as HARD/18/8/120.
    struct Case {
        const char* stored;
        bool sim;
        const char* radio;
        const char* typed;   // the edit's text before Back (nullptr: unchanged)
        const char* shown;
        const char* result;
    } cases[] = {
        {"OFF", true, "rbConnectionsSetupTrainerVirtShiftMedium", nullptr, "14/6/120", "MEDIUM/14/6/120"},
        {"EASY/13/5/120", false, "rbConnectionsSetupTrainerVirtShiftEasy", "15/5/120", "13/5/120", "EASY+/15/5/120"},
        {"EASY+/15/5/120", false, "rbConnectionsSetupTrainerVirtShiftEasy", nullptr, "15/5/120", "EASY+/15/5/120"},
        {"HARD+/20/8/120", false, "rbConnectionsSetupTrainerVirtShiftHard", "18/8/120", "20/8/120", "HARD/18/8/120"},
        {"OFF", false, "rbConnectionsSetupTrainerVirtShiftOff", nullptr, "", "OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        trainer->trainerVirtShifter = c.stored;
        trainer->trainerSIMModeEmulation = c.sim;
        // The same SIM limit for every case, so it does not vary with the preset.
        trainer->trainerSIMModeMax = 100;
        open();
        EXPECT_TRUE(button("pConnectionsSetup")->visible);
        EXPECT_FALSE(button("pConnections")->visible);
        EXPECT_TRUE(radio(c.radio));
        EXPECT_EQ(edit(), c.shown);
        if (c.typed) control<ui::TextControl>("eConnectionsSetupTrainerVirtualShifter").setText(c.typed);
        back();
        EXPECT_EQ(trainer->trainerVirtShifter, c.result);
        EXPECT_FALSE(button("pConnectionsSetup")->visible);
        EXPECT_TRUE(button("pConnections")->visible);
    }
}

// ERG max 0 matches no entry and SIM max 150 shows as max 15%; with both combos unselected, Back
// stores 500 and 100.
TEST_F(DeviceSetup, LimitsAreReadAndStoredByTheirDigits) {
    trainer->trainerVirtShifter = "OFF";
    trainer->trainerSIMModeEmulation = true;
    trainer->trainerSIMModeMax = 150;
    trainer->trainerERGModeEmulation = true;
    trainer->trainerERGModeMax = 0;
    open();
    auto& erg = control<ui::ComboBox>("cbConnectionsSetupTrainerLevelERGmax");
    auto& sim = control<ui::ComboBox>("cbConnectionsSetupTrainerLevelSIMmax");
    EXPECT_EQ(erg.count(), 21);
    EXPECT_EQ(sim.count(), 16);
    EXPECT_EQ(erg.itemIndex(), -1);
    ASSERT_GE(sim.itemIndex(), 0);
    EXPECT_EQ(sim.items[sim.itemIndex()].text, "max 15%");
    // Clearing the SIM choice shows what Back stores when nothing is selected.
    sim.setItemIndex(-1);
    back();
    EXPECT_EQ(trainer->trainerERGModeMax, 500);
    EXPECT_EQ(trainer->trainerSIMModeMax, 100);
    // The changed limits reach the trainer's gears once.
    int printed = 0;
    // rfind at position 0 only matches lines that start with the prefix.
    for (const std::string& line : log->lines()) printed += line.rfind("print virt-gears for ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(printed, 1);
}

// A power meter with both protocols offers the choice; picking CP clears useFitnessMachine and
// sets forceCyclingPower, and picking FTMS again sets useFitnessMachine but leaves
// forceCyclingPower set.
TEST_F(DeviceSetup, PowerProtocolChoiceForcesCyclingPower) {
    power->hasPowerReadServiceCP = true;
    power->hasPowerReadServiceFTMS = true;
    power->useFitnessMachine = true;
    // Without a trainer ID the trainer section stays hidden, as the Off radio shows.
    rider.trainerDeviceID.clear();
    open();
    EXPECT_TRUE(button("rbConnectionsSetupPowerCP")->visible);
    EXPECT_TRUE(radio("rbConnectionsSetupPowerFTMS"));
    EXPECT_EQ(control<ui::TextControl>("lConnectionsSetupPower").text,
              "Your power meter supports two power transfer protocols. Which one should we use?\nYour powermeter "
              "returns no cadence in CP-Mode.");
    EXPECT_FALSE(button("rbConnectionsSetupTrainerVirtShiftOff")->visible);
    control<ui::RadioButton>("rbConnectionsSetupPowerCP").setChecked(true);
    back();
    EXPECT_FALSE(power->useFitnessMachine);
    EXPECT_TRUE(power->forceCyclingPower);
    open();
    control<ui::RadioButton>("rbConnectionsSetupPowerFTMS").setChecked(true);
    back();
    EXPECT_TRUE(power->useFitnessMachine);
    EXPECT_TRUE(power->forceCyclingPower);
}

// For a runner none of the trainer, power or shifter controls are shown, and Back leaves the
// preset and connectionsChanged as they were.
TEST_F(DeviceSetup, ARunnerSeesNoSectionAndBackChangesNothing) {
    rider.typeStr = "Run";
    trainer->trainerVirtShifter = "EASY/13/5/120";
    power->hasPowerReadServiceCP = power->hasPowerReadServiceFTMS = true;
    form->sensorIntake.connectionsChanged = false;
    open();
    for (const char* name : {"lConnectionsSetupTrainerVirtualShifter", "cbConnectionsSetupTrainerLevelERG",
                             "rbConnectionsSetupTrainerFTMS", "rbConnectionsSetupPowerCP", "rbConnectionsSetupShifterPaging"})
        EXPECT_FALSE(button(name)->visible) << name;
    back();
    EXPECT_EQ(trainer->trainerVirtShifter, "EASY/13/5/120");
    EXPECT_FALSE(form->sensorIntake.connectionsChanged);
}

// A Wahoo trainer that also reads FTMS gets a provider radio captioned WAHOO, checked on open;
// choosing FTMS sets the standard service and clears the Wahoo one.
TEST_F(DeviceSetup, AWahooTrainerWithFtmsOffersTheProtocol) {
    trainer->deviceDescription = "KICKR wahoo";
    trainer->hasPowerReadServiceFTMS = true;
    trainer->hasTrainerServiceWahoo = true;
    trainer->trainerVirtShifter = "OFF";
    open();
    EXPECT_TRUE(button("rbConnectionsSetupTrainerFTMS")->visible);
    EXPECT_EQ(caption("rbConnectionsSetupTrainerProvider"), "WAHOO");
    EXPECT_TRUE(radio("rbConnectionsSetupTrainerProvider"));
    control<ui::RadioButton>("rbConnectionsSetupTrainerFTMS").setChecked(true);
    back();
    EXPECT_TRUE(trainer->hasTrainerServiceStandard);
    EXPECT_FALSE(trainer->hasTrainerServiceWahoo);
}

}  // namespace
