/*
 * Checks how the connections page fills its slot combos, the found-devices combo and the devices
 * and profiles grids from the form's device and rider lists, and how deleting a device from the
 * grid spreads to slots and riders. Each test adds devices or riders through fixture helpers,
 * calls a fill method, then reads named controls back through control<T>(name).
 * FillConnectionsCombos and fillDevicesGrid are separate calls, so a test must call the one whose
 * output it checks. Deleting takes two steps: a cell click that only marks the row, then
 * deleteDeviceOfGridRow, which acts on the marked row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

// Adds nothing to ConnectionsFixture; it only gives these tests their own suite name.
class ConnectionsCombos : public ConnectionsFixture {};

TEST_F(ConnectionsCombos, EmptyDeviceListLeavesOnlyTheSearchButtonsAndTheGridHeader) {
    form->connections.FillConnectionsCombos();
    // Four slots of different kinds and riders stand for all of them: with no devices, each must
    // be empty, disabled and hidden.
    for (const char* combo : {"eConnectionsBPM1", "eConnectionsPower2", "eConnectionsTrainer1", "eConnectionsRPM2II"}) {
        EXPECT_EQ(control<ui::ComboBox>(combo).count(), 0) << combo;
        EXPECT_FALSE(control<ui::ComboBox>(combo).enabled) << combo;
        EXPECT_FALSE(control<ui::ComboBox>(combo).visible) << combo;
    }
    // With its combo hidden, the trainer reconnect button is expected to take the combo's
    // horizontal position.
    EXPECT_EQ(control<ui::Control>("btConnectionsTrainer1Reconnect").x, control<ui::Control>("eConnectionsTrainer1").x);
    EXPECT_FALSE(control<ui::Control>("btConnectionsTrainer1Remove").visible);
    form->connections.fillDevicesGrid();
    // Only the header row is left, with ID in its first cell.
    EXPECT_EQ(control<ui::Grid>("sgDevices").rowCount(), 1);
    EXPECT_EQ(control<ui::Grid>("sgDevices").cellText(0, 0), "ID");
}

TEST_F(ConnectionsCombos, DevicesByKindInTheCombosAndTheGrid) {
    addDevice(TDeviceType::HEARTBEAT, "Strap [AA:01]");
    addDevice(TDeviceType::POWER, "Meter [AA:02]");
    addDevice(TDeviceType::RPM, "()");  // no bare identifier
    form->connections.FillConnectionsCombos();
    EXPECT_EQ(control<ui::ComboBox>("eConnectionsBPM2").count(), 1);
    EXPECT_EQ(control<ui::ComboBox>("eConnectionsPower1").count(), 1);
    // The RPM device has no bracketed identifier, so it is left out of the RPM combo, while the
    // grid and the found-devices combo below still list it.
    EXPECT_EQ(control<ui::ComboBox>("eConnectionsRPM1").count(), 0);
    EXPECT_TRUE(control<ui::ComboBox>("eConnectionsPower1").enabled);
    // A combo for a kind with no devices stays disabled.
    EXPECT_FALSE(control<ui::ComboBox>("eConnectionsTrainer1").enabled);
    // No target: every device in the found-devices combo, the use button off.
    form->connections.fillDevicesGrid();
    auto& founds = control<ui::ComboBox>("cbConnectionsSearchFounds");
    EXPECT_EQ(founds.count(), 3);
    EXPECT_FALSE(control<ui::Control>("btConnectionsSearchUse").enabled);
    auto& grid = control<ui::Grid>("sgDevices");
    // One header row plus one row per device: 1 + 3 = 4.
    ASSERT_EQ(grid.rowCount(), 4);
    // cellText takes column then row. Row 1, column 0 shows the bare identifier taken from inside
    // the brackets of Strap [AA:01].
    EXPECT_EQ(grid.cellText(0, 1), "AA:01");
    EXPECT_EQ(grid.cellText(2, 2), "POWER");
    // Column 4 has zero width but still holds text; for the third device row it reads 2.
    EXPECT_EQ(grid.cellText(4, 3), "2");
    EXPECT_EQ(grid.columnWidth(4), 0);
    EXPECT_GE(grid.columnWidth(0), 120);
    // A target lists its kind and enables the use button.
    control<ui::ComboBox>("cbConnectionsSearchFor").setItemIndex(4);
    EXPECT_EQ(founds.count(), 1);
    // Each entry reads the kind, two spaces, then the full device ID in parentheses.
    EXPECT_EQ(founds.items[0].text, "POWER  (Meter [AA:02])");
    EXPECT_TRUE(control<ui::Control>("btConnectionsSearchUse").enabled);
}

TEST_F(ConnectionsCombos, DeletingAPowerMeterFromTheGridClearsBothRidersAndSavesAtOnce) {
    addDevice(TDeviceType::TRAINER, "Trainer [AA:01]");
    addDevice(TDeviceType::POWER, "Meter [AA:02]");
    auto* anna = new TRider();
    anna->riderID = "{A}";
    anna->name = "Anna";
    // Anna names the meter by its full device ID and Ben by the bare identifier, so both matching
    // forms are checked.
    anna->powerDeviceID = "Meter [AA:02]";
    auto* ben = new TRider();
    ben->riderID = "{B}";
    ben->name = "Ben";
    ben->power2ndDeviceID = "AA:02";
    form->riderList->add(anna);
    form->riderList->add(ben);
    setLabel("lConnectionsPower1", "Meter [AA:02]");
    setLabel("lConnectionsPower2", "Meter [AA:02]");
    setLabel("lConnectionsPower2II", "AA:02");
    check("cbConnectionsPower1", true);
    form->connections.fillDevicesGrid();
    auto& grid = control<ui::Grid>("sgDevices");
    // Column 3 is the delete column. Row 2 is the power meter and row 1 the trainer. A click in
    // any other column, or on header row 0, must not mark a deletion.
    form->connections.sgDevicesCellClick(&grid, 1, 2);  // not the delete column
    EXPECT_FALSE(form->rideDisplay.doDeleteDevice);
    form->connections.sgDevicesCellClick(&grid, 3, 0);  // the header
    EXPECT_FALSE(form->rideDisplay.doDeleteDevice);
    form->connections.sgDevicesCellClick(&grid, 3, 2);
    EXPECT_TRUE(form->rideDisplay.doDeleteDevice);
    // The click only marks the row and disables the grid. The deletion itself runs later from
    // doDeleteDeviceRow and enables the grid again.
    EXPECT_FALSE(grid.enabled);
    form->connections.deleteDeviceOfGridRow(form->rideDisplay.doDeleteDeviceRow);
    EXPECT_TRUE(grid.enabled);
    EXPECT_EQ(form->deviceList->count(), 1);
    // Header plus the trainer leaves 2 rows.
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(currentText("lConnectionsPower1"), "");
    EXPECT_EQ(currentText("lConnectionsPower2"), "");
    // The second power slot naming the meter is emptied too.
    EXPECT_EQ(currentText("lConnectionsPower2II"), "");
    EXPECT_FALSE(form->enableCheckBoxList->getCurrentState(&control<ui::Control>("cbConnectionsPower1")));
    EXPECT_EQ(anna->powerDeviceID, "");
    EXPECT_EQ(ben->power2ndDeviceID, "");
    // The deletion writes the connections file at once, which is why the save button ends
    // disabled.
    EXPECT_TRUE(std::filesystem::exists(form->programDataDirectory + "Pedalzon.pzcc"));
    EXPECT_FALSE(control<ui::Control>("btConnectionsSave").enabled);
}

TEST_F(ConnectionsCombos, ProfilesGridMarksTheActiveRiders) {
    auto* anna = new TRider();
    anna->riderID = "{A}";
    anna->name = "Anna";
    anna->typeStr = "Road";
    auto* ben = new TRider();
    ben->riderID = "{B}";
    ben->name = "Ben";
    form->riderList->add(anna);
    form->riderList->add(ben);
    // Anna is set as the page's second rider, while Ben is in neither slot.
    form->connections.rider2 = anna;
    form->connections.fillProfilesGrid();
    auto& grid = control<ui::Grid>("sgProfiles");
    // Header plus one row per rider, in list order.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cellText(0, 1), "Anna");
    EXPECT_EQ(grid.cellText(1, 1), "Road");
    EXPECT_EQ(grid.cellText(5, 2), "1");
    EXPECT_EQ(grid.cellText(2, 0), "as Profile 1");
}

}  // namespace
