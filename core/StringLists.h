#pragma once
// Small value classes carried through lists and combo boxes, the scored list,
// and the owning object list they are kept in.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/MergeSort.h"

namespace core {

// An ordered list of objects that frees its entries when `ownsObjects` is
// true (on delete, clear and destruction). Indices outside the list raise
// std::out_of_range.
template <class T>
class ObjectList {
public:
    // <0, 0 or >0, as a comparer of two entries.
    using Compare = std::function<int(const T*, const T*)>;

    explicit ObjectList(bool ownsObjects = true) : owns_(ownsObjects) {}
    virtual ~ObjectList() { clear(); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ObjectList(ObjectList&& other) noexcept : items_(std::move(other.items_)), owns_(other.owns_) {
        other.items_.clear();
    }
    ObjectList& operator=(ObjectList&& other) noexcept {
        if (this != &other) {
            clear();
            items_ = std::move(other.items_);
            owns_ = other.owns_;
            other.items_.clear();
        }
        return *this;
    }

    bool ownsObjects() const { return owns_; }
    void setOwnsObjects(bool owns) { owns_ = owns; }

    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }

    T* items(int index) const { return items_.at(checked(index)); }
    T* operator[](int index) const { return items(index); }
    T* first() const { return items(0); }
    T* last() const { return items(count() - 1); }

    // Appends the entry and returns its index.
    int add(T* item) {
        items_.push_back(item);
        return count() - 1;
    }
    void insert(int index, T* item) {
        if (index < 0 || index > count()) throw std::out_of_range("list index out of bounds");
        items_.insert(items_.begin() + index, item);
    }
    // Removes the entry at `index` and frees it when the list owns its entries.
    void deleteAt(int index) {
        T* item = items_.at(checked(index));
        items_.erase(items_.begin() + index);
        if (owns_) delete item;
    }
    // Removes the entry at `index` without freeing it and hands it to the caller.
    T* extract(int index) {
        T* item = items_.at(checked(index));
        items_.erase(items_.begin() + index);
        return item;
    }
    void exchange(int i, int j) { std::swap(items_.at(checked(i)), items_.at(checked(j))); }
    int indexOf(const T* item) const {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    void clear() {
        std::vector<T*> old;
        old.swap(items_);
        if (owns_) {
            for (T* item : old) delete item;
        }
    }
    void sort(const Compare& compare) {
        // Comparers of the program are not always strict weak orderings.
        mergeSort(items_, [&compare](const T* a, const T* b) { return compare(a, b) < 0; });
    }

    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::size_t checked(int index) const {
        if (index < 0 || index >= count()) throw std::out_of_range("list index out of bounds");
        return static_cast<std::size_t>(index);
    }

    std::vector<T*> items_;
    bool owns_;
};

}  // namespace core

// A text attached as the object of a list or combo-box entry.
class TStringObject {
public:
    explicit TStringObject(std::string pval = {}) : val(std::move(pval)) {}
    std::string val;
};

// Two related texts.
class TStringPair {
public:
    TStringPair(std::string pval1 = {}, std::string pval2 = {})
        : val1(std::move(pval1)), val2(std::move(pval2)) {}
    std::string val1;
    std::string val2;
};

// A text with a sort key.
class TStringScoredPair {
public:
    TStringScoredPair(std::int32_t pscore = 0, std::string pval = {}) : score(pscore), val(std::move(pval)) {}
    std::int32_t score;
    std::string val;
};

// Scored texts; sorted only on request, with `comparer` (score ascending, then
// the text in ordinal UTF-16 code-unit order).
class TStringScoredPairList : public core::ObjectList<TStringScoredPair> {
public:
    explicit TStringScoredPairList(bool ownsObjects = true);

    static int compareScoredPairs(const TStringScoredPair* a, const TStringScoredPair* b);

    // True when an entry's text equals `val` exactly.
    bool containsValue(const std::string& val) const;

    Compare comparer;
};
