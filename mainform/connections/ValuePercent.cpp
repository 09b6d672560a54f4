// A sensor value's grid cells with the zone colours against its targets.

#include "core/Numbers.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/shell/PedalzonF.h"
#include "model/RiderGrid.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kPurple = 0xFF9C23C2;

}  // namespace

// Picks one of seven colours by rounded percent of target. Each band's upper bound is inclusive,
// so 105 still gets the fourth colour and 106 the fifth. Anything at or below 75, negatives
// included, gets the first, and anything above 125 gets the last.
std::uint32_t Connections::zoneColor(std::int64_t p) {
    if (p <= 75) return 0xFFFF4500;
    if (p <= 85) return 0xFFFFA500;
    if (p <= 95) return 0xFFFFFF00;
    if (p <= 105) return 0xFF32CD32;
    if (p <= 115) return 0xFF00BFFF;
    if (p <= 125) return 0xFF1E90FF;
    return 0xFF4169E1;
}

void Connections::displaySensorValuePercent(TRiderGrid& grid, const TTraining* ride, const TTrainingResult& result,
                                            int column, std::int32_t curTarget, std::int32_t lapTarget) {
    // A hidden grid is left untouched, cells and change flags alike.
    if (!grid.visible) return;
    std::uint32_t curColor = kWhite;
    std::uint32_t lapColor = kWhite;
    // Without a current target both cells stay white, even when the lap has a target.
    if (curTarget > 0) {
        // Rounded half-even, e.g. value 190 against target 200 gives 95.0, which is 95 and the
        // third colour; 201 against 200 gives 100.5, which rounds to 100.
        const std::int64_t curPercent = core::roundHalfEven(result.curValueInt * 100.0 / curTarget);
        const bool paused = ride && ride->isPause;
        // During a pause only the current cell is forced white; the lap colour below is still
        // worked out. Outside the table view and the group session grid the current cell is
        // purple.
        if (paused)
            curColor = kWhite;
        else if (grid.tableVisible || groupSessionGridShown)
            curColor = zoneColor(curPercent);
        else
            curColor = kPurple;
        // A lap without a target of its own stays white.
        if (lapTarget <= 0)
            lapColor = kWhite;
        else if (grid.tableVisible)
            lapColor = zoneColor(core::roundHalfEven(result.lapValueInt * 100.0 / lapTarget));
        else
            lapColor = kPurple;
    }
    // Row 0 is rewritten on every call and sets no change flag, unlike rows 1 to 3.
    TRiderGridCell cur = grid.getCell(column, 0);
    cur.color = curColor;
    cur.textX = result.curValue;
    cur.value = result.curValueInt;
    grid.setCell(column, 0, cur);
    // In column 0 the current colour is also copied to cell (3, 0).
    if (column == 0) grid.setCellColor(3, 0, curColor);

    const TRiderGridCell lap = grid.getCell(column, 2);
    // Rows 1 and 2 are touched only when the lap colour or text differs from what row 2 holds,
    // which keeps their change flags down on repeated equal values.
    if (lap.color != lapColor || lap.textX != result.lapValue) {
        // In run display mode the lap row is left as it is, and row 1 shows the ride distance (0
        // without a ride) in the user's units instead.
        if (form.runDisplay) {
            grid.setCellText(column, 1,
                             mainform::getDistanceWithUnit(ride ? ride->distance : 0, form.metricSystem,
                                                           form.myFormatSettings));
            grid.hasRow1Changes = true;
        } else {
            TRiderGridCell cell = lap;
            cell.color = lapColor;
            cell.textX = result.lapValue;
            cell.value = result.lapValueInt;
            grid.setCell(column, 2, cell);
            grid.hasRow2Changes = true;
        }
    }
    const TRiderGridCell total = grid.getCell(column, 3);
    if (total.textX != result.totalValue) {
        TRiderGridCell cell = total;
        cell.textX = result.totalValue;
        // The total cell carries no numeric value, only its text.
        cell.value = -1;
        grid.setCell(column, 3, cell);
        grid.hasRow3Changes = true;
    }
}
