/*
 * Implements the scored list: the comparer orders by score, then by UTF-16 text, so (1,"b")
 * precedes (2,"a"), and containsValue scans every entry comparing texts exactly.
 */
#include "core/StringLists.h"

#include "core/Utf16.h"

TStringScoredPairList::TStringScoredPairList(bool ownsObjects)
    : core::ObjectList<TStringScoredPair>(ownsObjects),
      comparer(&TStringScoredPairList::compareScoredPairs) {}

int TStringScoredPairList::compareScoredPairs(const TStringScoredPair* a, const TStringScoredPair* b) {
    if (a->score != b->score) return a->score < b->score ? -1 : 1;
    return core::utf16Compare(a->val, b->val);
}

bool TStringScoredPairList::containsValue(const std::string& val) const {
    for (const TStringScoredPair* pair : *this) {
        if (pair->val == val) return true;
    }
    return false;
}
