/*
 * Checks how workout durations and scores are put into drop-down classes, which filter condition
 * library::filterConditionFor builds for a chosen class and column, and that
 * ui::GridFilter::matches accepts exactly the rows of each class in the cell texts the grid
 * writes. A final table pins down the filter language itself: wildcards, quotes, empty and
 * non-empty tests, negation, and & and | with number and time comparisons.
 */
#include <gtest/gtest.h>

#include "model/LibraryFilters.h"
#include "ui/GridFilter.h"

// The drop-down classes and the conditions they become, checked against the grid's filter
// language on the cell texts the workout grid writes.
TEST(LibraryFilters, DurationClassesSelectTheirOwnRows) {
    const struct {
        int seconds;
        const char* cell;
        const char* klass;
    } cases[] = {{0, "0:00:00", "-"},          {1800, "0:30:00", "<=030 min"},  {1801, "0:30:01", "<=040 min"},
                 {3600, "1:00:00", "<=060 min"}, {10800, "3:00:00", "<=180 min"}, {10801, "3:00:01", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(library::durationClass(c.seconds), c.klass) << c.seconds;
        // The class above 180 minutes is an empty string; it is chosen as the quoted ">180 min",
        // the form in which every choice is passed.
        const std::string chosen = *c.klass ? "\"" + std::string(c.klass) + "\"" : "\">180 min\"";
        const std::string condition = library::filterConditionFor(5, chosen);
        // Zero seconds only has its class checked.
        if (c.seconds > 0) {
            EXPECT_TRUE(ui::GridFilter::matches(c.cell, condition, false)) << condition;
        }
    }
    // The bounds are exclusive on one side only: 3:00:00 is not above 180 minutes, and 3:00:01 is
    // not at or below it.
    EXPECT_FALSE(ui::GridFilter::matches("3:00:00", library::filterConditionFor(5, "\">180 min\""), false));
    EXPECT_FALSE(ui::GridFilter::matches("3:00:01", library::filterConditionFor(5, "\"<=180 min\""), false));
    // The drop-down starts with "(All)" and lists each class found once, in class order rather
    // than input order.
    EXPECT_EQ(library::durationDropDown({10800, 600}),
              (std::vector<std::string>{"(All)", "<=030 min", "<=180 min"}));
    EXPECT_EQ(library::durationDropDown({10801, 0, 600}),
              (std::vector<std::string>{"(All)", "-", "<=030 min", ">180 min"}));
}

// Scores fall into classes of 20 up to 100; column 6 turns a class into a range with & or a single
// comparison.
TEST(LibraryFilters, ScoreClasses) {
    const struct {
        int score;
        const char* klass;
        const char* condition;
    } cases[] = {{0, "-", "="},         {20, "<=20", "<=20"},      {21, "<=40", ">20&<=40"},
                 {100, "<=100", ">80&<=100"}, {101, ">100", ">100"}};
    for (const auto& c : cases) {
        EXPECT_EQ(library::scoreClass(c.score), c.klass);
        EXPECT_EQ(library::filterConditionFor(6, c.klass), c.condition);
        if (c.score > 0) {
            EXPECT_TRUE(ui::GridFilter::matches(std::to_string(c.score), c.condition, false));
        }
    }
    // The "-" class becomes "=", which matches an empty cell.
    EXPECT_TRUE(ui::GridFilter::matches("", library::filterConditionFor(6, "-"), false));
    // Column 1 wraps its text in stars, so it matches anywhere in the cell; a bare "*" passes
    // through unchanged.
    EXPECT_EQ(library::filterConditionFor(1, "My"), "*My*");
    EXPECT_EQ(library::filterConditionFor(5, "*"), "*");
}

// With the last argument false, case is ignored. A text without stars must match the whole cell,
// quotes ask for an exact match and keep | as text, and "=" / "!=" test for empty.
TEST(GridFilterLanguage, Conditions) {
    const struct {
        const char* cell;
        const char* condition;
        bool match;
    } cases[] = {{"Ramp Test", "*ramp*", true},       {"Ramp Test", "ramp", false},
                 {"Ramp Test", "ramp test", true},     {"Ramp", "\"Ramp\"", true},
                 {"Ramp 2", "\"Ramp\"", false},        {"", "=", true},
                 {"x", "=", false},                    {"x", "!=", true},
                 {"Ramp", "!*am*", false},             {"1:20:00", ">1:00:00&<=1:20:00", true},
                 {"1:20:01", ">1:00:00&<=1:20:00", false}, {"0:45:00", "<=0:30:00|>0:40:00", true},
                 {"0:35:00", "<=0:30:00|>0:40:00", false}, {"9", "<=10", true},
                 {"10", ">9", true},                   {"abc", ">9", false},
                 {"/C:4P:X/", "*P:X/", true},          {"a|b", "\"a|b\"", true}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::GridFilter::matches(c.cell, c.condition, false), c.match) << c.cell << " ~ " << c.condition;
    // With the last argument true, case counts, and "ramp" no longer matches "Ramp".
    EXPECT_FALSE(ui::GridFilter::matches("Ramp", "ramp", true));
}
