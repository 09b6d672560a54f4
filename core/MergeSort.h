#pragma once
// Stable merge sort that stays defined for any comparer.
//
// std::sort and std::stable_sort require a strict weak ordering; a comparer
// that is not one (for example one that mixes keys by case) is undefined
// behaviour there and may read outside the range. This sort only ever
// compares two elements inside the range, does at most n * ceil(log2 n)
// comparisons, and always returns a permutation of its input. For a proper
// ordering it gives the same result as std::stable_sort.
//
// The comparer is either three-way (any integral result: below 0 when a comes
// before b) or a "less" predicate (bool result). An element of the right half
// is taken before one of the left half only when it compares strictly before
// it, so equal elements keep their order.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/StringLists.h"


namespace core {

template <class T>
class ObjectList;

namespace detail {

template <class Cmp, class T>
bool mergeSortBefore(Cmp& cmp, const T& a, const T& b) {
    using R = std::invoke_result_t<Cmp&, const T&, const T&>;
    if constexpr (std::is_same_v<std::decay_t<R>, bool>) {
        return std::invoke(cmp, a, b);
    } else {
        return std::invoke(cmp, a, b) < 0;
    }
}

}  // namespace detail

template <class T, class Cmp>
void mergeSort(std::vector<T>& items, Cmp cmp) {
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<T> buffer(items.size());
    std::vector<T>* src = &items;
    std::vector<T>* dst = &buffer;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            std::size_t k = lo;
            while (i < mid && j < hi) {
                if (detail::mergeSortBefore(cmp, (*src)[j], (*src)[i])) {
                    (*dst)[k++] = std::move((*src)[j++]);
                } else {
                    (*dst)[k++] = std::move((*src)[i++]);
                }
            }
            while (i < mid) (*dst)[k++] = std::move((*src)[i++]);
            while (j < hi) (*dst)[k++] = std::move((*src)[j++]);
        }
        std::swap(src, dst);
    }
    if (src != &items) items.swap(*src);
}

// Sorts the entries of an object list in place; ownership is unchanged.
template <class T, class Cmp>
void mergeSort(ObjectList<T>& list, Cmp cmp) {
    std::vector<T*> entries(list.begin(), list.end());
    mergeSort(entries, std::move(cmp));
    const bool owns = list.ownsObjects();
    list.setOwnsObjects(false);
    list.clear();
    for (T* entry : entries) list.add(entry);
    list.setOwnsObjects(owns);
}

}  // namespace core
