// Spaces around "|" and "&" belong to no operand; letter case counts when asked to.
#include <gtest/gtest.h>

#include "ui/GridFilter.h"

TEST(GridFilterJoins, SpacesAroundJoinsAreIgnored) {
    // '!' negates an operand and '&' needs all of them, so 'Test' fails the second condition. A
    // quoted operand keeps its inner spaces, so it misses 'a b'.
    const struct {
        const char* cell;
        const char* condition;
        bool match;
    } cases[] = {{"60min", "*min | Standard", true},          {"Standard", "*min | Standard", true},
                 {"Standards", "*min | Standard", false},     {"Intervals", "!*GPX* & !Free & !Test", true},
                 {"GPX Alps", "!*GPX* & !Free & !Test", false}, {"Test", "!*GPX* & !Free & !Test", false},
                 {"/C:2P:X/", "*4* | *2*", true},             {"/C:3P:X/", "*4* | *2*", false},
                 {"a b", "\" a b \"", false},                 {"my stuff", "My*", false}};
    // With the true argument, 'my stuff' fails 'My*' on letter case alone.
    for (const auto& c : cases)
        EXPECT_EQ(ui::GridFilter::matches(c.cell, c.condition, true), c.match) << c.cell << " ~ " << c.condition;
}
