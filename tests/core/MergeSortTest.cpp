/*
 * Verifies core::mergeSort on vectors and on ObjectList. Items carry their original position, so
 * equality with std::stable_sort shows the order is stable for both three-way and less-than
 * comparers. Further tests feed comparers that are no ordering and check the result is still a
 * permutation, bound the comparisons by n times ceil(log2 n), and confirm an ObjectList keeps its
 * ownership flag through sorting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/MergeSort.h"

namespace {

using Item = std::pair<int, int>;  // key, original position

// Pairs each key with its index; the index is what exposes any reordering of equal keys.
std::vector<Item> numbered(const std::vector<int>& keys) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < keys.size(); ++i) items.emplace_back(keys[i], static_cast<int>(i));
    return items;
}

// Compares keys only and ignores the position, so ties must come out in input order.
int threeWay(const Item& a, const Item& b) { return a.first < b.first ? -1 : (a.first > b.first ? 1 : 0); }

TEST(MergeSortTest, MatchesStableSortForProperOrderings) {
    std::mt19937 rng(7);
    std::vector<std::vector<int>> inputs = {
        {}, {1}, {2, 1}, {1, 1, 1}, {3, 1, 2, 1, 3, 2, 1}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8},
    };
    for (int n : {17, 64, 100, 1000}) {
        std::vector<int> keys(static_cast<std::size_t>(n));
        // Keys come from 0 to n/4, so larger inputs contain many ties.
        std::uniform_int_distribution<int> dist(0, n / 4);
        for (int& k : keys) k = dist(rng);
        inputs.push_back(keys);
    }
    for (const auto& keys : inputs) {
        SCOPED_TRACE(keys.size());
        std::vector<Item> expected = numbered(keys);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item& a, const Item& b) { return a.first < b.first; });

        std::vector<Item> byThreeWay = numbered(keys);
        core::mergeSort(byThreeWay, threeWay);
        EXPECT_EQ(byThreeWay, expected);

        std::vector<Item> byLess = numbered(keys);
        // A bool less-than comparer must give the same stable result as the three-way one.
        core::mergeSort(byLess, [](const Item& a, const Item& b) { return a.first < b.first; });
        EXPECT_EQ(byLess, expected);
    }
}

TEST(MergeSortTest, StaysAPermutationForComparersThatAreNoOrdering) {
    struct Case {
        const char* name;
        std::function<int(const Item&, const Item&)> cmp;
    };
    std::mt19937 rng(11);
    const std::vector<Case> cases = {
        // a < b < c < a
        {"cyclic",
         [](const Item& a, const Item& b) { return ((b.first - a.first) % 3 + 3) % 3 == 1 ? -1 : 1; }},
        {"always before", [](const Item&, const Item&) { return -1; }},
        {"always after", [](const Item&, const Item&) { return 1; }},
        {"random", [&rng](const Item&, const Item&) { return static_cast<int>(rng() % 3) - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> keys(333);
        // Multiplying by 7919 modulo 101 scatters 333 keys over 0 to 100 with repeats.
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>((i * 7919) % 101);
        std::vector<Item> items = numbered(keys);
        core::mergeSort(items, c.cmp);
        std::vector<Item> sortedResult = items;
        std::vector<Item> sortedInput = numbered(keys);
        // Sorting both copies by key and position turns the permutation check into plain equality:
        // a lost or doubled item would differ.
        std::sort(sortedResult.begin(), sortedResult.end());
        std::sort(sortedInput.begin(), sortedInput.end());
        EXPECT_EQ(sortedResult, sortedInput);
    }
}

TEST(MergeSortTest, ComparesAtMostNLogNTimes) {
    for (std::size_t n : {2u, 3u, 10u, 255u, 256u, 257u, 4096u}) {
        std::vector<int> items(n);
        for (std::size_t i = 0; i < n; ++i) items[i] = static_cast<int>((n - i) * 31 % 97);
        std::size_t comparisons = 0;
        core::mergeSort(items, [&comparisons](int a, int b) {
            ++comparisons;
            return a - b;
        });
        // For n = 257, ceil(log2 257) is 9, allowing 2313 comparisons; n = 256 allows 2048.
        const auto bound = static_cast<std::size_t>(n * std::ceil(std::log2(static_cast<double>(n))));
        EXPECT_LE(comparisons, bound) << n;
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << n;
    }
}

TEST(MergeSortTest, SortsObjectListsAndKeepsOwnership) {
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns);
        std::vector<std::string*> keep;
        core::ObjectList<std::string> list(owns);
        for (const char* s : {"pear", "Apple", "fig", "apple", "Fig"}) {
            auto* entry = new std::string(s);
            list.add(entry);
            if (!owns) keep.push_back(entry);
        }
        // compare orders bytewise, so capitals come first: Apple and Fig precede apple and fig.
        core::mergeSort(list, [](const std::string* a, const std::string* b) { return a->compare(*b); });
        std::vector<std::string> texts;
        for (const std::string* s : list) texts.push_back(*s);
        EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "Fig", "apple", "fig", "pear"}));
        EXPECT_EQ(list.ownsObjects(), owns);
        // The list is cleared before the test deletes the strings it kept for the non-owning case.
        list.clear();
        for (std::string* s : keep) delete s;
    }
}

}  // namespace
