/*
 * Orders a rider's zones and fills each zone's lower bound from the zone before it. The
 * constructor binds Comparer to this list's own isRunDisplay, so sort() uses the flag's value at
 * sort time. setMinValue only gives contiguous bounds when the list is already in that order.
 */
#include "model/RiderZones.h"

#include "core/MergeSort.h"

namespace {

int compareInts(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

TRiderZoneList::TRiderZoneList(bool ownObjects) : core::ObjectList<TRiderZone>(ownObjects) {
    Comparer = [this](const TRiderZone* a, const TRiderZone* b) { return compareZones(a, b, isRunDisplay); };
}

int TRiderZoneList::compareZones(const TRiderZone* a, const TRiderZone* b, bool isRunDisplay) {
    const int result =
        (a->maxAbs >= 0 && b->maxAbs >= 0) ? compareInts(a->maxAbs, b->maxAbs) : compareInts(a->max, b->max);
    // Pace zones get faster as the number falls, so the numeric order is reversed for them.
    return isRunDisplay ? -result : result;
}

void TRiderZoneList::sort() { sort(Comparer); }

void TRiderZoneList::sort(const Compare& compare) { core::mergeSort(*this, compare); }

void TRiderZoneList::setMinValue() {
    for (int i = 0; i < count(); ++i) {
        TRiderZone* zone = items(i);
        if (i == 0) {
            if (zone->maxAbs >= 0) {
                zone->minAbs = isRunDisplay ? 9999 : 0;
            } else if (zone->max >= 0) {
                zone->min = 0;
            }
            continue;
        }
        const TRiderZone* previous = items(i - 1);
        if (previous->maxAbs >= 0) {
            // Example: bike zones with maxAbs 150 and then 200 get minAbs 0 and 151. In run
            // display the first zone gets 9999 and each later zone gets the previous maxAbs minus
            // 1.
            zone->minAbs = isRunDisplay ? previous->maxAbs - 1 : previous->maxAbs + 1;
        } else if (previous->max >= 0) {
            zone->min = previous->max + 1;
        }
    }
}
