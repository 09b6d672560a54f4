#pragma once
// A rider's individual training zones (power, pace or heart rate), their
// ordering and the rule that makes them contiguous.

#include <cstdint>
#include <functional>
#include <string>

#include "core/StringLists.h"

class TRiderZone {
public:
    std::string name;
    std::int32_t min = -1;  // per cent of the reference value; -1 = not set
    std::int32_t max = -1;
    std::int32_t minAbs = -1;  // watts, beats per minute or seconds per kilometre; -1 = not set
    std::int32_t maxAbs = -1;
};

class TRiderZoneList : public core::ObjectList<TRiderZone> {
public:
    explicit TRiderZoneList(bool ownObjects = true);
    // Comparer is bound to this list, so the list stays where it was made.
    TRiderZoneList(const TRiderZoneList&) = delete;
    TRiderZoneList& operator=(const TRiderZoneList&) = delete;
    TRiderZoneList(TRiderZoneList&&) = delete;
    TRiderZoneList& operator=(TRiderZoneList&&) = delete;

    // By maxAbs when both are set, else by max; reversed for pace zones.
    static int compareZones(const TRiderZone* a, const TRiderZone* b, bool isRunDisplay);

    // Stable sort with Comparer (or the given comparer). The ordering is not a
    // strict weak ordering when bounds are missing, so a merge sort is used.
    void sort();
    void sort(const Compare& compare);

    // Fills the lower bounds from the upper bounds of the zone before, walking
    // the list in its order.
    void setMinValue();

    Compare Comparer;           // compareZones with this list's isRunDisplay
    bool isRunDisplay = false;  // pace zones: a larger absolute value is a lower zone
    std::string source;
};
