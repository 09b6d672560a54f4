/*
 * Exercises the number containers and helpers from IntegerUtils with table-driven cases.
 * TIntegerList is checked as a moving window, as a parser of delimited text, and for indexed
 * access, averaging, sorting and in-place shuffling. TDoubleList is checked for its sign tests,
 * the pair lists for lookup and appending, and TIntegerUtils for distances and rounded percentage
 * differences. SCOPED_TRACE tags each failure with its case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/IntegerUtils.h"
#include "core/Numbers.h"

namespace {

// Copies the values in index order through getValue, so a list can be compared with a plain vector
// in EXPECT_EQ.
std::vector<std::int64_t> valuesOf(const TIntegerList& list) {
    std::vector<std::int64_t> values;
    for (int i = 0; i < list.count(); ++i) values.push_back(list.getValue(i));
    return values;
}

// ------------------------------------------------------------------ TIntegerList

TEST(IntegerList, MovingWindowKeepsTheNewestValues) {
    struct Case {
        std::int32_t maxSize;
        std::vector<std::int64_t> added;
        std::vector<std::int64_t> kept;
    };
    // A positive maxSize drops the oldest value once full: with 3 and inputs 1 to 4 the 1 goes and
    // 2, 3, 4 stay. Zero and negative sizes keep everything.
    const Case cases[] = {
        {3, {1, 2, 3, 4}, {2, 3, 4}},     {3, {1, 2}, {1, 2}}, {1, {5, 6, 7}, {7}},
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}},   // no limit
        {-1, {1, 2, 3, 4}, {1, 2, 3, 4}},  // no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSize);
        TIntegerList list(c.maxSize);
        for (std::int64_t v : c.added) list.addValue(v);
        EXPECT_EQ(valuesOf(list), c.kept);
    }
    TIntegerList unlimited;
    EXPECT_EQ(unlimited.maxSize, -1);
}

TEST(IntegerList, CreatedFromText) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::int64_t> values;
    };
    // Parsing accepts a sign, a leading space and hex written with $ or 0x, so $10 is 16 and 0x1F
    // is 31; both int64 limits must come through exactly.
    const Case cases[] = {
        {"40-30-22", '-', {40, 30, 22}},
        {"38", '-', {38}},
        {"1,-2,+3", ',', {1, -2, 3}},
        {" 7;$10;0x1F", ';', {7, 16, 31}},
        {"9223372036854775807", ',', {std::numeric_limits<std::int64_t>::max()}},
        {"-9223372036854775808", ',', {std::numeric_limits<std::int64_t>::min()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIntegerList list(c.text, c.delimiter);
        EXPECT_EQ(valuesOf(list), c.values);
        // The text constructor sets maxSize to the number of parsed values, which makes the new
        // list a full window.
        EXPECT_EQ(list.maxSize, static_cast<std::int32_t>(c.values.size()));
    }
}

TEST(IntegerList, TextListDropsTheOldestOnceFull) {
    // Three parsed values fix maxSize at 3, so adding 18 pushes out the 40.
    TIntegerList list("40-30-22", '-');
    list.addValue(18);
    EXPECT_EQ(valuesOf(list), (std::vector<std::int64_t>{30, 22, 18}));
}

TEST(IntegerList, TextThatIsNoIntegerRaises) {
    // Each text breaks one rule: a non-digit, an empty field between or after delimiters, a
    // fraction, a trailing space, one past the int64 maximum, and a hex prefix without digits.
    const std::string bad[] = {"1-x-3", "1--3", "1-2-", "1.5", "12 ", "9223372036854775808", "0x"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TIntegerList(text, '-'), EConvertError);
    }
}

TEST(IntegerList, AccessUpdateAndContains) {
    TIntegerList list;
    list.addValue(5);
    list.addValue(-9);
    // update overwrites index 1, so -9 is no longer found afterwards.
    list.update(1, 12);
    EXPECT_EQ(list.getValue(1), 12);
    EXPECT_TRUE(list.containsValue(5));
    EXPECT_TRUE(list.containsValue(12));
    EXPECT_FALSE(list.containsValue(-9));
    // Index 2 equals count and -1 is negative; both lie outside and raise std::out_of_range for
    // reads and updates alike.
    EXPECT_THROW(list.getValue(2), std::out_of_range);
    EXPECT_THROW(list.getValue(-1), std::out_of_range);
    EXPECT_THROW(list.update(2, 1), std::out_of_range);
}

TEST(IntegerList, Average) {
    struct Case {
        std::vector<std::int64_t> values;
        double average;
    };
    // The empty list averages to 0; {-4, 4, 3} sums to 3 over three values, giving 1.
    const Case cases[] = {{{1, 2}, 1.5}, {{}, 0}, {{-4, 4, 3}, 1}, {{7}, 7}};
    for (const Case& c : cases) {
        TIntegerList list;
        for (std::int64_t v : c.values) list.addValue(v);
        EXPECT_DOUBLE_EQ(list.getAverage(), c.average);
    }
}

TEST(IntegerList, ComparerSortsAscending) {
    TIntegerList list;
    for (std::int64_t v : {3, -1, 10, 3, 0}) list.addValue(v);
    // The list's own comparer is handed to sort; both 3s stay, giving -1, 0, 3, 3, 10.
    list.sort(list.comparer);
    EXPECT_EQ(valuesOf(list), (std::vector<std::int64_t>{-1, 0, 3, 3, 10}));
}

TEST(IntegerList, RandomSwapKeepsTheValues) {
    for (int n : {0, 1, 2, 3, 10}) {
        SCOPED_TRACE(n);
        TIntegerList list;
        for (int i = 0; i < n; ++i) list.addValue(i * 10);
        // The entry pointers are recorded before shuffling, to show afterwards that the same
        // objects sit in the same places.
        std::vector<const TInteger*> entries(list.begin(), list.end());
        list.randomSwap();
        std::vector<std::int64_t> values = valuesOf(list);
        // Sorting the shuffled values and comparing with 0, 10, 20 and so on proves nothing was
        // lost or doubled, whatever order the shuffle chose.
        std::sort(values.begin(), values.end());
        std::vector<std::int64_t> expected;
        for (int i = 0; i < n; ++i) expected.push_back(i * 10);
        EXPECT_EQ(values, expected);
        // The entries stay in place; only their values move.
        EXPECT_EQ(std::vector<const TInteger*>(list.begin(), list.end()), entries);
    }
}

TEST(IntegerList, RandomSwapDrawsPartnersBelowTheLastIndex) {
    // The last index is only ever swapped with a lower one, so its value moves
    // away; with two values they always change places.
    TIntegerList two;
    two.addValue(1);
    two.addValue(2);
    two.randomSwap();
    EXPECT_EQ(valuesOf(two), (std::vector<std::int64_t>{2, 1}));
    // Fifty rounds with five values: the 4 at the last index must never stay there.
    for (int round = 0; round < 50; ++round) {
        TIntegerList list;
        for (int i = 0; i < 5; ++i) list.addValue(i);
        list.randomSwap();
        EXPECT_NE(list.getValue(4), 4);
    }
}

// ------------------------------------------------------------------- TDoubleList

TEST(DoubleList, Last3PosNegative) {
    struct Case {
        std::vector<double> values;
        bool expected;
    };
    // True only with at least three values whose last three are all below zero: {-1, -2} is too
    // short, and a trailing 0 or a positive among the last three gives false.
    const Case cases[] = {
        {{-1, -2}, false},    {{1, -1, -2, -3}, true},  {{-1, -2, -3}, true},
        {{-1, -2, 0}, false}, {{-1, 2, -3, -4}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        TDoubleList list;
        for (double v : c.values) list.addValue(v);
        EXPECT_EQ(list.last3PosNegative(), c.expected);
    }
}

TEST(DoubleList, PosAverage) {
    struct Case {
        std::vector<double> values;
        double expected;
    };
    // Only values above zero are averaged, so {-1, 2, 4} gives 3. With no positive value the
    // result is -1, zeros not counting as positive, yet an empty list gives 1.
    const Case cases[] = {
        {{-1, -2}, -1}, {{}, 1}, {{-1, 2, 4}, 3}, {{0, 0}, -1}, {{0.5, 1.5, 0}, 1},
    };
    for (const Case& c : cases) {
        TDoubleList list;
        for (double v : c.values) list.addValue(v);
        EXPECT_DOUBLE_EQ(list.getPosAverage(), c.expected);
    }
}

TEST(DoubleList, GetValueOutsideRaises) {
    TDoubleList list;
    list.addValue(2.5);
    EXPECT_DOUBLE_EQ(list.getValue(0), 2.5);
    EXPECT_THROW(list.getValue(1), std::out_of_range);
}

// -------------------------------------------------------------------- pair lists

TEST(PairLists, IntegerPairLookupTakesTheFirstMatch) {
    TIntegerPairList list;
    list.add(new TIntegerPair(1, 10));
    list.add(new TIntegerPair(2, 20));
    list.add(new TIntegerPair(1, 30));
    struct Case {
        std::int64_t value1;
        std::int64_t value2;
    };
    // Key 1 occurs twice and the first pair's 10 wins; a missing key, or any key in an empty list,
    // gives -1.
    const Case cases[] = {{1, 10}, {2, 20}, {3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value1);
        EXPECT_EQ(list.getValue2For(c.value1), c.value2);
    }
    EXPECT_EQ(TIntegerPairList().getValue2For(1), -1);
}

TEST(PairLists, DoublePairListAppends) {
    TDoublePairList list;
    list.addValue(1.5, -2.5);
    list.addValue(3, 4);
    ASSERT_EQ(list.count(), 2);
    // Indexing yields a pointer to the stored pair, in the order the pairs were added.
    EXPECT_DOUBLE_EQ(list[0]->value1, 1.5);
    EXPECT_DOUBLE_EQ(list[0]->value2, -2.5);
    EXPECT_DOUBLE_EQ(list[1]->value1, 3);
}

TEST(BoxedValues, HoldTheirValues) {
    EXPECT_EQ(TInteger(std::numeric_limits<std::int64_t>::min()).value,
              std::numeric_limits<std::int64_t>::min());
    const TIntegerPair pair(5, -6);
    EXPECT_EQ(pair.value1, 5);
    EXPECT_EQ(pair.value2, -6);
    EXPECT_DOUBLE_EQ(TDouble(0.25).value, 0.25);
    const TDoublePair dp(1.25, 2.5);
    EXPECT_DOUBLE_EQ(dp.value1, 1.25);
    EXPECT_DOUBLE_EQ(dp.value2, 2.5);
}

// --------------------------------------------------------------------- distance

TEST(Distance, KnownDistances) {
    struct Case {
        double lat1, lat2, lon1, lon2;
        double metres;
        double tolerance;
    };
    // Reference values: geodesic lengths on WGS-84; the approximation stays
    // within a few metres of them.
    const Case cases[] = {
        {0, 0, 0, 1, 111319.49, 0.5},   // one degree of longitude on the equator
        {0, 1, 0, 0, 110574.39, 3.0},   // one degree of latitude from the equator
        {1, 0, 0, 0, 110574.39, 3.0},   // either direction
        {45, 45, 7, 8, 78846.33, 1.0},  // one degree of longitude at 45 degrees
        {52.52, 48.1374, 13.405, 11.5755, 504560.47, 10.0},
        {-33.8688, -37.8136, 151.2093, 144.9631, 713857.67, 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat1) + "," + std::to_string(c.lon1));
        // The argument order is lat1, lat2, lon1, lon2, not point by point; each tolerance grows
        // with the distance.
        EXPECT_NEAR(TIntegerUtils::distance(c.lat1, c.lat2, c.lon1, c.lon2), c.metres, c.tolerance);
    }
}

TEST(Distance, IdenticalPointsAreZeroApart) {
    struct Case {
        double lat, lon;
    };
    const Case cases[] = {{0, 0}, {47.3769, 8.5417}, {-33.9, 151.2}, {89.9, -179.9}};
    for (const Case& c : cases) {
        // The same point is passed twice; the result must be exactly 0.0, neither NaN nor a
        // rounding residue.
        const double d = TIntegerUtils::distance(c.lat, c.lat, c.lon, c.lon);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_EQ(d, 0.0);
    }
}

TEST(Distance, NearbyPointsGiveSmallFiniteDistances) {
    // About 1.1 cm apart: consecutive course points can be this close.
    const double d = TIntegerUtils::distance(47.0, 47.0000001, 8.0, 8.0);
    EXPECT_TRUE(std::isfinite(d));
    // One ten-millionth of a degree of latitude at about 110.6 km per degree is 0.011 m, hence
    // 0.0111 within a millimetre.
    EXPECT_NEAR(d, 0.0111, 0.001);
}

// ------------------------------------------------------------- getDiffInPercent

TEST(DiffInPercent, RoundsHalfToEven) {
    struct Case {
        std::int32_t value1;
        std::int32_t value2;
        std::int32_t expected;
    };
    // The difference is taken relative to value1 and rounded half to even: 8 against 7 is 12.5%
    // and becomes 12, 8 against 5 is 37.5% and becomes 38, 3 against 1 is 66.7% and becomes 67. A
    // zero value1 gives 0, the sign follows value1, and a result beyond int32 is expected to stop
    // at its maximum.
    const Case cases[] = {
        {200, 150, 25},
        {200, 250, 25},
        {3, 2, 33},
        {3, 1, 67},
        {8, 7, 12},  // 12.5 -> 12
        {8, 5, 38},  // 37.5 -> 38
        {100, 100, 0},
        {0, 5, 0},  // no base to compare with
        {-200, -150, -25},
        {1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value1) + " " + std::to_string(c.value2));
        EXPECT_EQ(TIntegerUtils::getDiffInPercent(c.value1, c.value2), c.expected);
    }
}

}  // namespace
