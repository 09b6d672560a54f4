#pragma once
// Power samples of a ride: the 3.5-second current-power window and the store of
// every sample with its best-mean-power search.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"

// One power sample. In the best-power store a watt below 0 is a mark:
// TPowerValueList::kPauseMark at a pause start, kStretchMark where a ridden
// stretch begins or ends (the ride's start, a resume, the stop). A window never
// holds a pause mark; a stretch mark may open or close one.
class TPowerValue {
public:
    TPowerValue() = default;
    TPowerValue(std::int32_t pwatt, TDateTime ptime) : watt(pwatt), time(ptime) {}

    std::int32_t watt = 0;
    TDateTime time = 0;
};

// A list of power samples in time order. Every operation takes the list's lock,
// so the service thread may append while another thread reads or searches.
class TPowerValueList {
public:
    TPowerValueList() = default;
    virtual ~TPowerValueList() = default;
    TPowerValueList(const TPowerValueList&) = delete;
    TPowerValueList& operator=(const TPowerValueList&) = delete;

    // Window of the current power, in milliseconds.
    static constexpr std::int64_t kCurrentWindowMs = 3500;
    // Marks of the best-power store.
    static constexpr std::int32_t kPauseMark = -1;
    static constexpr std::int32_t kStretchMark = -2;

    // The "Log details" switch of the connections page: adds a log line per sample.
    static inline std::atomic<bool> logDetails{false};

    // Appends the sample (when 0 W or more), drops the samples older than 3.5 s
    // and returns the rounded mean of the rest; the given watt when none is left.
    std::int32_t addValue(std::int32_t watt, TDateTime time);
    // Mean of all items, fraction dropped; 0 when empty.
    std::int32_t getValue() const;
    // Appends an item, nothing else.
    void addAllValues(std::int32_t watt, TDateTime time);
    // Best mean power over windows of `millis` ms, resuming behind the windows
    // searched before for the same length; 0 when there is none. A window
    // starts at a sample or a stretch mark and ends at the first later item at
    // least `millis` away; one that would hold a pause mark does not exist (a
    // later search resumes behind the mark). Its value is the mean (fraction
    // dropped) of the at least two samples between its ends, both included.
    std::int32_t getValueForTime(std::int32_t millis);

    // An independent copy of the items; the search caches are not carried.
    std::unique_ptr<TPowerValueList> deepCopy() const;

    std::int32_t count() const;
    // A copy of item `index`; throws std::out_of_range outside the list.
    TPowerValue items(std::int32_t index) const;
    // A copy of all items.
    std::vector<TPowerValue> values() const;
    void clear();

    // The search cache of one window length: the index where the next search
    // resumes and the best mean so far; empty when that length was never cached.
    struct CacheEntry {
        std::optional<std::int32_t> resumeIndex;
        std::optional<std::int32_t> best;
    };
    CacheEntry cacheFor(std::int32_t millis) const;

    // Whole milliseconds between two date-times, each taken to the nearest millisecond.
    static std::int64_t millisBetween(TDateTime a, TDateTime b);

    static bool isPauseMark(std::int32_t watt) { return watt < 0 && watt != kStretchMark; }

private:
    using Cache = std::map<std::string, std::int32_t>;

    void appendLocked(std::int32_t watt, TDateTime time);
    void invalidatePrefixLocked();
    void extendPrefixLocked();
    std::int32_t searchPrefixLocked(std::int32_t millis, const std::string& key, std::int32_t start,
                                    std::int32_t best, std::int32_t n);
    std::int32_t searchWalkLocked(std::int32_t millis, const std::string& key, std::int32_t start,
                                  std::int32_t best, std::int32_t n);
    bool isPauseAtLocked(std::int32_t i) const { return pausePrefix_[i + 1] != pausePrefix_[i]; }
    // The first item at least `millis` after item `i`, in a store in time order.
    std::int32_t windowEndLocked(std::int32_t i, std::int32_t millis, std::int32_t n) const;
    // The first pause mark after item `i`; n when none.
    std::int32_t nextPauseLocked(std::int32_t i, std::int32_t n) const;

    mutable std::mutex mutex_;
    std::vector<TPowerValue> items_;
    // Per window length (decimal text of the milliseconds): where the next search
    // resumes, and the best mean found so far. Created by the first search.
    std::unique_ptr<Cache> lastFoundI;
    std::unique_ptr<Cache> lastFound;

    // Prefix data over the items: sums of the watts of samples, counts of
    // samples and of pause marks, each item's time in whole milliseconds, and
    // the indexes of the pause marks.
    std::vector<std::int64_t> wattPrefix_{0};
    std::vector<std::int32_t> samplePrefix_{0};
    std::vector<std::int32_t> pausePrefix_{0};
    std::vector<std::int64_t> itemMs_;
    std::vector<std::int32_t> pauseIndexes_;
    // Times never decrease (else the search walks item by item).
    bool ordered_ = true;
};
