/*
 * Tests core::ObjectList, an indexed list of pointers that deletes its entries only when
 * constructed as owning. Also tests the small string value classes and TStringScoredPairList,
 * whose comparer sorts by score and then by text only when sort is called. Tracked raises a shared
 * counter in its destructor, so each test can count exactly which entries a list deleted.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/StringLists.h"

namespace {

// Counts destructions so that ownership can be checked.
struct Tracked {
    explicit Tracked(int* counter) : destroyed(counter) {}
    ~Tracked() { ++*destroyed; }
    int* destroyed;
};

// Four entries are added. deleteAt frees one (count 1). extract hands one back without freeing it
// (still 1) until the test deletes it (2). clear frees the remaining two (4), and destroying the
// list frees the one added after clear (5).
TEST(ObjectList, OwningListFreesOnDeleteClearAndDestruction) {
    int destroyed = 0;
    {
        core::ObjectList<Tracked> list(true);
        for (int i = 0; i < 4; ++i) list.add(new Tracked(&destroyed));
        list.deleteAt(1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(list.count(), 3);
        Tracked* taken = list.extract(0);
        EXPECT_EQ(destroyed, 1);
        delete taken;
        EXPECT_EQ(destroyed, 2);
        list.clear();  // the two left
        EXPECT_EQ(destroyed, 4);
        EXPECT_TRUE(list.empty());
        list.add(new Tracked(&destroyed));
    }
    EXPECT_EQ(destroyed, 5);
}

// The entries live on the stack. A non-owning list that deleted them would raise the counter, or
// worse, so 0 shows that deleteAt, clear and the destructor leave them alone.
TEST(ObjectList, NonOwningListLeavesEntriesAlone) {
    int destroyed = 0;
    Tracked a(&destroyed);
    Tracked b(&destroyed);
    {
        core::ObjectList<Tracked> list(false);
        list.add(&a);
        list.add(&b);
        list.deleteAt(0);
        list.clear();
        list.add(&a);
    }
    EXPECT_EQ(destroyed, 0);
}

// items and deleteAt reject an index outside 0 to count - 1. insert also accepts index count, so 5
// fails on a list of one. The final count shows that the failed calls changed nothing.
TEST(ObjectList, IndexOutsideTheListRaises) {
    core::ObjectList<TStringObject> list;
    list.add(new TStringObject("x"));
    EXPECT_EQ(list[0]->val, "x");
    EXPECT_THROW(list.items(1), std::out_of_range);
    EXPECT_THROW(list.items(-1), std::out_of_range);
    EXPECT_THROW(list.deleteAt(3), std::out_of_range);
    EXPECT_THROW(list.insert(5, nullptr), std::out_of_range);
    EXPECT_EQ(list.count(), 1);
}

// The moved-from list ends up empty, so the single entry is deleted exactly once, when second
// leaves scope. The count is checked right after that.
TEST(ObjectList, MoveTransfersOwnership) {
    int destroyed = 0;
    core::ObjectList<Tracked> first;
    first.add(new Tracked(&destroyed));
    {
        core::ObjectList<Tracked> second(std::move(first));
        EXPECT_EQ(second.count(), 1);
        EXPECT_EQ(first.count(), 0);  // NOLINT(bugprone-use-after-move): moved-from list is empty
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ValueClasses, HoldTheirFields) {
    const TStringObject object("GROUP_SESSIONS");
    EXPECT_EQ(object.val, "GROUP_SESSIONS");
    const TStringPair pair("old.pdzx", "new.pdzx");
    EXPECT_EQ(pair.val1, "old.pdzx");
    EXPECT_EQ(pair.val2, "new.pdzx");
    const TStringScoredPair scored(-7, "text");
    EXPECT_EQ(scored.score, -7);
    EXPECT_EQ(scored.val, "text");
}

// Lower scores come first. Among equal scores the text is compared code unit by code unit: "B"
// comes before "a", the empty string comes before everything, and a prefix comes before its longer
// forms. The empty list checks that sorting nothing is allowed.
TEST(StringScoredPairList, ComparerOrdersByScoreThenOrdinalText) {
    struct Case {
        std::vector<std::pair<int, std::string>> input;
        std::vector<std::pair<int, std::string>> sorted;
    };
    const Case cases[] = {
        {{{2, "a"}, {1, "z"}}, {{1, "z"}, {2, "a"}}},
        {{{1, "a"}, {1, "B"}}, {{1, "B"}, {1, "a"}}},  // upper case before lower case
        {{{0, "b"}, {-5, "c"}, {0, "a"}, {3, ""}}, {{-5, "c"}, {0, "a"}, {0, "b"}, {3, ""}}},
        {{{1, "ab"}, {1, "a"}, {1, ""}}, {{1, ""}, {1, "a"}, {1, "ab"}}},
        // Code-unit order: U+FF21 (one unit) after U+1F600 (a surrogate pair).
        {{{1, "\xEF\xBC\xA1"}, {1, "\xF0\x9F\x98\x80"}}, {{1, "\xF0\x9F\x98\x80"}, {1, "\xEF\xBC\xA1"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TStringScoredPairList list(true);
        for (const auto& [score, val] : c.input) list.add(new TStringScoredPair(score, val));
        list.sort(list.comparer);
        std::vector<std::pair<int, std::string>> got;
        for (const TStringScoredPair* p : list) got.emplace_back(p->score, p->val);
        EXPECT_EQ(got, c.sorted);
    }
}

// add keeps insertion order. The list is sorted only by an explicit sort call.
TEST(StringScoredPairList, DoesNotSortByItself) {
    TStringScoredPairList list(true);
    list.add(new TStringScoredPair(2, "b"));
    list.add(new TStringScoredPair(1, "a"));
    EXPECT_EQ(list[0]->score, 2);
    EXPECT_EQ(list[1]->score, 1);
}

// containsValue matches the whole text and is case-sensitive. An empty value matches an entry
// whose text is empty.
TEST(StringScoredPairList, ContainsValueIsExact) {
    TStringScoredPairList list(true);
    list.add(new TStringScoredPair(1, "Recovery"));
    list.add(new TStringScoredPair(2, ""));
    struct Case {
        std::string val;
        bool expected;
    };
    const Case cases[] = {
        {"Recovery", true}, {"recovery", false}, {"Recover", false}, {"", true}, {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.val);
        EXPECT_EQ(list.containsValue(c.val), c.expected);
    }
}

TEST(StringScoredPairList, NonOwningListKeepsEntries) {
    TStringScoredPair entry(1, "kept");
    {
        TStringScoredPairList list(false);
        list.add(&entry);
        EXPECT_TRUE(list.containsValue("kept"));
    }
    EXPECT_EQ(entry.val, "kept");
}

}  // namespace
