/*
 * Checks how TRiderZoneList orders training zones and fills in their lower bounds. Zones are built
 * on the heap by makeZone and added to a list constructed with true, and the results of Comparer,
 * sort and setMinValue are read back through names and bounds. Both the ordering and the filling
 * depend on isRunDisplay, which is read at the time of each call. Throughout, -1 marks a bound as
 * unset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/RiderZones.h"

namespace {

// The four bounds of one zone in the field order of TRiderZone, so that expected results can be
// written as brace lists and compared field by field.
struct Bounds {
    int min;
    int max;
    int minAbs;
    int maxAbs;
};

// min and minAbs default to -1, the value a freshly constructed zone gives every bound, so tests
// only pass what they need. The zone is heap-allocated and goes into a list built with true, which
// reports ownsObjects().
TRiderZone* makeZone(const std::string& name, int max, int maxAbs, int min = -1, int minAbs = -1) {
    auto* zone = new TRiderZone();
    zone->name = name;
    zone->min = min;
    zone->max = max;
    zone->minAbs = minAbs;
    zone->maxAbs = maxAbs;
    return zone;
}

// Zone names in list order, so the result of sort can be compared as one vector of strings.
std::vector<std::string> names(const TRiderZoneList& list) {
    std::vector<std::string> result;
    for (const TRiderZone* zone : list) result.push_back(zone->name);
    return result;
}

// Copies each zone's bounds in list order; setMinValue changes zones in place, and this snapshot
// is what gets checked.
std::vector<Bounds> bounds(const TRiderZoneList& list) {
    std::vector<Bounds> result;
    for (const TRiderZone* zone : list) result.push_back({zone->min, zone->max, zone->minAbs, zone->maxAbs});
    return result;
}

}  // namespace

// A default zone has an empty name and -1 for every bound, and the list's constructor argument
// alone decides ownsObjects().
TEST(RiderZone, CreateLeavesEveryBoundUnset) {
    TRiderZone zone;
    EXPECT_EQ(zone.name, "");
    EXPECT_EQ(zone.min, -1);
    EXPECT_EQ(zone.max, -1);
    EXPECT_EQ(zone.minAbs, -1);
    EXPECT_EQ(zone.maxAbs, -1);

    TRiderZoneList list(true);
    EXPECT_FALSE(list.isRunDisplay);
    EXPECT_EQ(list.source, "");
    EXPECT_TRUE(list.ownsObjects());
    EXPECT_FALSE(TRiderZoneList(false).ownsObjects());
}

TEST(RiderZoneComparer, OrdersByAbsoluteBoundsOnlyWhenBothAreSet) {
    struct Case {
        const char* what;
        int aMax, aMaxAbs, bMax, bMaxAbs;
        bool run;
        // Only the sign of the comparer's result is defined: positive means a sorts after b.
        int expected;  // sign
    };
    const Case cases[] = {
        {"both absolute, smaller first", 90, 200, 50, 150, false, 1},
        {"both absolute, equal", 10, 150, 99, 150, false, 0},
        {"absolute zero counts as set", 90, 0, 50, 150, false, -1},
        {"one absolute missing: per cent decides", 50, -1, 90, 100, false, -1},
        {"per cent only", 75, -1, 55, -1, false, 1},
        {"run list reverses absolute", 0, 300, 0, 360, true, 1},
        {"run list reverses per cent", 80, -1, 90, -1, true, 1},
        {"run list, equal stays equal", 80, 300, 10, 300, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRiderZoneList list(true);
        list.isRunDisplay = c.run;
        list.add(makeZone("a", c.aMax, c.aMaxAbs));
        list.add(makeZone("b", c.bMax, c.bMaxAbs));
        const int result = list.Comparer(list[0], list[1]);
        // Maps any int to -1, 0 or 1, e.g. a result of 50 gives (1) - (0) = 1, so the test does
        // not depend on the comparer's magnitude.
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
        // The static compareZones, given the same run flag, must agree exactly with the list's own
        // Comparer.
        EXPECT_EQ(TRiderZoneList::compareZones(list[0], list[1], c.run), result);
    }
}

// Comparer reads isRunDisplay on every call, not when the list is built. slow (360) after fast
// (300) gives a positive result until the flag is set; after that the order reverses.
TEST(RiderZoneComparer, FollowsTheListsRunFlagAfterCreation) {
    TRiderZoneList list(true);
    list.add(makeZone("slow", -1, 360));
    list.add(makeZone("fast", -1, 300));
    EXPECT_GT(list.Comparer(list[0], list[1]), 0);
    list.isRunDisplay = true;
    EXPECT_LT(list.Comparer(list[0], list[1]), 0);
}

TEST(RiderZoneSort, SortsWithTheListsComparer) {
    struct Case {
        const char* what;
        bool run;
        // Each pair is (max, maxAbs) and becomes zone z<index>, so expected names point back to
        // input positions.
        std::vector<std::pair<int, int>> zones;  // max, maxAbs; named z0, z1, ... by position
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"power zones, open top zone last", false, {{-1, 9999}, {-1, 150}, {-1, 200}}, {"z1", "z2", "z0"}},
        {"pace zones, slow to fast", true, {{-1, 300}, {-1, 0}, {-1, 360}}, {"z2", "z0", "z1"}},
        {"per-cent zones", false, {{105, -1}, {55, -1}, {75, -1}}, {"z1", "z2", "z0"}},
        {"equal keys keep their order", false, {{60, 150}, {10, 150}, {99, 100}}, {"z2", "z0", "z1"}},
    };
    // In the last case z0 and z1 tie on maxAbs 150 and still come out as z0 then z1, so sort keeps
    // insertion order for equal keys, at least here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRiderZoneList list(true);
        list.isRunDisplay = c.run;
        for (std::size_t i = 0; i < c.zones.size(); ++i) {
            list.add(makeZone("z" + std::to_string(i), c.zones[i].first, c.zones[i].second));
        }
        list.sort();
        EXPECT_EQ(names(list), c.expected);
    }
}

TEST(RiderZoneSort, MixedBoundsStillGiveEveryZoneOnce) {
    // Zones with and without absolute bounds make the comparer inconsistent
    // (a < b by maxAbs, b < c by max, c < a by max); the sort must neither fail
    // nor lose or repeat a zone.
    TRiderZoneList list(true);
    // Every fourth or so zone lacks maxAbs, and maxAbs 0 and 9999 are mixed in, so pairs fall back
    // to max inconsistently.
    const int maxs[] = {90, 10, 50, 70, 20, 80, 30, 60, 40, 100, 5, 95};
    const int maxAbss[] = {100, 300, -1, 150, -1, 50, 250, -1, 200, -1, 9999, 0};
    for (int i = 0; i < 12; ++i) list.add(makeZone("z" + std::to_string(i), maxs[i], maxAbss[i]));
    list.sort();
    std::vector<std::string> sorted = names(list);
    // Both sides are sorted by name, so the check compares the zones as a multiset and ignores
    // whatever order sort chose.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) expected.push_back("z" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(list.count(), 12);
}

TEST(RiderZoneSort, ComparisonAgainstAZoneWithoutAbsoluteBoundUsesPerCent) {
    // 'mid' has no maxAbs: against it both others compare by max, although
    // their own maxAbs would order them the other way round.
    TRiderZoneList list(true);
    list.add(makeZone("high", 90, 100));
    list.add(makeZone("mid", 50, -1));
    list.add(makeZone("low", 10, 300));
    list.sort();
    // Read by max alone the order is 10, 50, 90. Read by maxAbs, high (100) would come before low
    // (300).
    EXPECT_EQ(names(list), (std::vector<std::string>{"low", "mid", "high"}));
}

// The cases show the rule: a zone's lower bound is one past the previous zone's upper bound.
// minAbs goes up by one for power zones and down by one for pace zones, starting at 0 or at 9999
// respectively. min always goes up from 0.
TEST(RiderZoneMinValue, FillsLowerBoundsFromTheZoneBefore) {
    struct Case {
        const char* what;
        bool run;
        std::vector<Bounds> input;  // min, max, minAbs, maxAbs
        std::vector<Bounds> expected;
    };
    const Case cases[] = {
        {"power zones",
         false,
         {{-1, 55, -1, 150}, {-1, 75, -1, 200}, {-1, -1, -1, 9999}},
         {{-1, 55, 0, 150}, {-1, 75, 151, 200}, {-1, -1, 201, 9999}}},
        {"pace zones",
         true,
         {{-1, -1, -1, 360}, {-1, -1, -1, 300}, {-1, -1, -1, 0}},
         {{-1, -1, 9999, 360}, {-1, -1, 359, 300}, {-1, -1, 299, 0}}},
        {"per-cent zones",
         false,
         {{-1, 55, -1, -1}, {-1, 75, -1, -1}, {-1, 90, -1, -1}},
         {{0, 55, -1, -1}, {56, 75, -1, -1}, {76, 90, -1, -1}}},
        {"per-cent zones in a run list are not reversed",
         true,
         {{-1, 55, -1, -1}, {-1, 75, -1, -1}},
         {{0, 55, -1, -1}, {56, 75, -1, -1}}},
        {"first zone without any bound",
         false,
         {{-1, -1, -1, -1}, {-1, 60, -1, -1}},
         {{-1, -1, -1, -1}, {-1, 60, -1, -1}}},
        {"single pace zone", true, {{-1, -1, -1, 0}}, {{-1, -1, 9999, 0}}},
        {"after an open top zone",
         false,
         {{-1, -1, -1, 9999}, {-1, -1, -1, 150}},
         {{-1, -1, 0, 9999}, {-1, -1, 10000, 150}}},
        {"absolute bound wins, per-cent lower bound untouched",
         false,
         {{7, 55, -1, 150}, {8, 75, -1, 200}},
         {{7, 55, 0, 150}, {8, 75, 151, 200}}},
        {"previous zone without absolute bound: per cent",
         false,
         {{-1, 60, -1, -1}, {-1, 80, -1, 250}},
         {{0, 60, -1, -1}, {61, 80, -1, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRiderZoneList list(true);
        list.isRunDisplay = c.run;
        // All zones share the name "z" because setMinValue works in list order and ignores names.
        for (const Bounds& b : c.input) list.add(makeZone("z", b.max, b.maxAbs, b.min, b.minAbs));
        // Zones are not sorted first. In "after an open top zone", 9999 comes before 150 and the
        // second zone still gets 9999 + 1 = 10000.
        list.setMinValue();
        const std::vector<Bounds> got = bounds(list);
        // ASSERT stops the case before the loop could index past a short result.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].min, c.expected[i].min);
            EXPECT_EQ(got[i].max, c.expected[i].max);
            EXPECT_EQ(got[i].minAbs, c.expected[i].minAbs);
            EXPECT_EQ(got[i].maxAbs, c.expected[i].maxAbs);
        }
    }
}

// An empty list needs no previous zone, and setMinValue must add nothing.
TEST(RiderZoneMinValue, EmptyListStaysEmpty) {
    TRiderZoneList list(true);
    list.setMinValue();
    EXPECT_EQ(list.count(), 0);
}
