// The grids of the tab "Extra": the known devices with their delete cell and the rider
// profiles with their use as profile 1 or 2.

#include <algorithm>
#include <exception>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "sensors/Device.h"
#include "ui/Style.h"
#include "ui/TextMetrics.h"

namespace {

// Columns auto-sized to their content with a margin of 5 (at least the given minimum),
// fixed ones as given; the spare width is spread over the visible columns.
void sizeColumns(ui::Grid& grid, const std::vector<float>& minimum, const std::vector<float>& fixed) {
    // Widths are measured with this default-constructed font and the current text metrics.
    const ui::Font font;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    float sum = 0;
    const int cols = grid.colCount();
    for (int c = 0; c < cols; ++c) {
        // A negative entry in fixed means auto-size. Both vectors need at least colCount()
        // entries, since they are indexed without a check.
        float width = fixed[c];
        if (width < 0) {
            width = 0;
            // Every row is measured, header row 0 included, so a long header widens its column
            // just as a long cell does.
            for (int r = 0; r < grid.rowCount(); ++r)
                width = std::max(width, metrics.textWidth(grid.cellText(c, r), font) + 5);
            width = std::max(width, minimum[c]);
        }
        grid.setColumnWidth(c, width);
        sum += width;
    }
    // 30 of the grid width is held back; e.g. width 600 and columns summing to 400 leave 170
    // spare.
    const float spare = grid.width - sum - 30;
    if (spare <= 0) return;
    // Each column gains at most 20: with 170 spare over 5 columns, 170 / 5 - 2 = 32, capped to 20.
    const float extra = std::min(spare / cols - 2, 20.0f);
    if (extra <= 0) return;
    // The last column, which holds the row's list index in both grids, gains nothing and keeps its
    // width (0 from both callers).
    for (int c = 0; c < cols - 1; ++c) grid.setColumnWidth(c, grid.columnWidth(c) + extra);
}

}  // namespace

void Connections::fillDevicesGridImpl() {
    auto* grid = dynamic_cast<ui::Grid*>(find("sgDevices"));
    if (!grid) return;
    // The search-for combo loses its selection before the found-devices combo is refilled.
    if (auto* searchFor = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFor"))) searchFor->setItemIndex(-1);
    fillSearchFoundsCombo();
    // Without a device list the grid keeps only its header row.
    const int count = form.deviceList ? form.deviceList->count() : 0;
    // Texts, bitmaps and widths are all set between beginUpdate and endUpdate.
    grid->beginUpdate();
    grid->setColCount(5);
    // Row 0 is the header, so device i of the list lands in row i + 1.
    grid->setRowCount(count + 1);
    grid->setCellText(0, 0, translation::get(1587, "ID"));
    grid->setCellText(1, 0, translation::get(1019, "Name"));
    grid->setCellText(2, 0, translation::get(1023, "Type"));
    grid->setCellText(3, 0, translation::get(1051, "Delete"));
    grid->setCellText(4, 0, "");
    const ui::BitmapPtr remove = ui::ImageBook::shared().find("DeleteA");
    for (int i = 0; i < count; ++i) {
        const TDevice* device = form.deviceList->items(i);
        grid->setCellText(0, i + 1, SensorIntake::parseIdentifier(device->deviceID));
        grid->setCellText(1, i + 1, device->deviceDescription);
        grid->setCellText(2, i + 1, device->getDeviceTypeDisplay());
        // The delete cell shows only the bitmap; its empty text leaves its width to the fixed 70.
        grid->setCellText(3, i + 1, "");
        grid->setCellBitmap(3, i + 1, remove);
        // The hidden last column keeps the list index as text; deleteDeviceOfGridRow reads it back
        // with std::stoi.
        grid->setCellText(4, i + 1, std::to_string(i));
    }
    // ID and name are auto-sized with at least 120 each, type is auto-sized, delete is fixed at 70
    // and the index column at 0.
    sizeColumns(*grid, {120, 120, 0, 0, 0}, {-1, -1, -1, 70, 0});
    grid->endUpdate();
}

void Connections::fillProfilesGridImpl() {
    auto* grid = dynamic_cast<ui::Grid*>(find("sgProfiles"));
    // Without a rider list the grid is left as it was.
    if (!grid || !form.riderList) return;
    const int count = form.riderList->count();
    grid->beginUpdate();
    grid->setColCount(6);
    grid->setRowCount(count + 1);
    grid->setCellText(0, 0, translation::get(1019, "Name"));
    grid->setCellText(1, 0, translation::get(1023, "Type"));
    grid->setCellText(2, 0, translation::get(1588, "as Profile 1"));
    grid->setCellText(3, 0, translation::get(1589, "as Profile 2"));
    grid->setCellText(4, 0, translation::get(1051, "Delete"));
    grid->setCellText(5, 0, "");
    ui::ImageBook& images = ui::ImageBook::shared();
    for (int i = 0; i < count; ++i) {
        const TRider* rider = form.riderList->items(i);
        grid->setCellText(0, i + 1, rider->name);
        grid->setCellText(1, i + 1, rider->typeStr);
        for (int position = 0; position < 2; ++position) {
            // Column 2 marks rider1 and column 3 rider2. The match is by riderID, so another
            // object with the same ID is checked too.
            const TRider* active = position == 0 ? rider1 : rider2;
            const bool used = active && active->riderID == rider->riderID;
            grid->setCellText(2 + position, i + 1, "");
            grid->setCellBitmap(2 + position, i + 1, images.find(used ? "Checked" : "Unchecked"));
        }
        grid->setCellText(4, i + 1, "");
        grid->setCellBitmap(4, i + 1, images.find("DeleteA"));
        // As in the device grid, the last column holds the list index as text.
        grid->setCellText(5, i + 1, std::to_string(i));
    }
    // Name, type and both profile columns are auto-sized with no minimum; delete is fixed at 70,
    // the index column at 0.
    sizeColumns(*grid, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, 70, 0});
    grid->endUpdate();
}

void Connections::sgDevicesCellClick(ui::Control* sender, int col, int row) {
    auto* grid = dynamic_cast<ui::Grid*>(sender);
    // Only a click on the delete column (colCount() - 2, column 3 here) of a data row counts.
    if (!grid || row < 1 || col != grid->colCount() - 2) return;
    // The click does not delete: it stores the row and raises doDeleteDevice for rideDisplay. The
    // grid stays disabled until deleteDeviceOfGridRow enables it again.
    form.rideDisplay.doDeleteDeviceRow = row;
    grid->enabled = false;
    form.rideDisplay.doDeleteDevice = true;
}

void Connections::deleteDeviceOfGridRow(int row) {
    auto* grid = dynamic_cast<ui::Grid*>(find("sgDevices"));
    if (!grid) return;
    try {
        // The index comes from the hidden last column. Text that is not a number makes std::stoi
        // throw, and the catch below logs it.
        const int index = std::stoi(grid->cellText(grid->colCount() - 1, row));
        // The list index selects the entry in the found-devices combo before the remove handler
        // runs with the grid as sender.
        if (auto* founds = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFounds"))) founds->setItemIndex(index);
        btConnectionsRemoveDeviceClick(grid);
        // Save is enabled before the save handler is called.
        form.sensorIntake.enableConnectionsSave();
        btConnectionsSaveClick(grid);
        fillDevicesGrid();
        FillConnectionsCombos();
    } catch (const std::exception& e) {
        mlog::error(std::string("deleteDeviceOfGridRow: ") + e.what());
    }
    // Reached both after success and after a logged exception.
    grid->enabled = true;
}
