// Places of the riding screen that the ride display lays out itself once it lands: the
// upcoming-segment values beside their units. Used only while that operation is not there.

#include <cmath>
#include <string>
#include <vector>

#include "mainform/LayoutSupport.h"
#include "mainform/PedalzonF.h"

using namespace mainform::layout;

void TPedalzonF::placeNextInfoLabelsStandIn() {
    const char* const rows[][2] = {
        {"lNextLegType", "lNextLegInfo"}, {"lNextWattType", "lNextWattLeg"}, {"lNextTimeType", "lNextTimeLeg"}};
    for (const auto& row : rows) {
        const ui::Control* unit = findChild(row[0]);
        ui::Control* value = findChild(row[1]);
        value->setPosition(unit->x + unit->width + 3, value->y);
    }
}
