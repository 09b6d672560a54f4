#include "ride/PowerValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"

namespace {

// Best mean of the windows starting at [from, to), each ending at the first
// item at least `millis` after its start, at `last` at the latest; `q` is the
// end of the previous window and moves forward. `ms` are the items' times,
// `sums` and `counts` prefix sums of the samples' watts and of the samples
// (marks add nothing), `pauses` of the pause marks. A window of fewer than two
// samples, or one that holds a pause mark, does not count. True when a mean
// reached `best` (which it raises).
//
// Items come at a nearly even pace, so a window's end lies about as many items
// behind its start as the previous window's did. While that offset is off by
// at most one item, the end is counted from it without a data-dependent loop;
// elsewhere the end pointer walks forward. Long windows are taken in blocks of
// starts: a block whose largest sum over its fewest samples stays below the
// best is passed over, as none of its windows can reach the best.
bool scanWindows(const std::int64_t* ms, const std::int64_t* sums, const std::int32_t* counts,
                 const std::int32_t* pauses, std::int32_t millis, std::int32_t from, std::int32_t to,
                 std::int32_t last, std::int32_t& q, std::int32_t& best) {
    constexpr std::int32_t kLongWindow = 256;  // items
    bool reached = false;
    std::int32_t end = q;
    const auto take = [&](std::int32_t k) {
        if (pauses[end + 1] != pauses[k]) return;
        // sum div count >= best exactly when sum >= best * count (neither is negative).
        const std::int64_t cnt = counts[end + 1] - counts[k];
        if (cnt < 2) return;
        const std::int64_t sum = sums[end + 1] - sums[k];
        if (sum >= static_cast<std::int64_t>(best) * cnt) {
            best = static_cast<std::int32_t>(sum / cnt);
            reached = true;
        }
    };
    std::int32_t k = from;
    while (k < to) {
        const std::int64_t reach = ms[k] + millis;
        end = std::max(end, k + 1);
        while (ms[end] < reach) ++end;
        const std::int32_t offset = end - k;
        std::int32_t blockEnd = to;
        if (offset >= kLongWindow) {
            const std::int32_t size = std::min(offset / 32, to - k);
            if (size >= 2) {
                const std::int32_t lastStart = k + size - 1;
                const std::int64_t lastReach = ms[lastStart] + millis;
                std::int32_t lastEnd = std::min(end + size - 1, last);
                while (lastEnd > end && ms[lastEnd - 1] >= lastReach) --lastEnd;
                while (ms[lastEnd] < lastReach) ++lastEnd;
                const std::int64_t most = sums[lastEnd + 1] - sums[k];
                const std::int64_t fewest = counts[end + 1] - counts[lastStart];
                if (most < static_cast<std::int64_t>(best) * fewest) {
                    k += size;
                    end = lastEnd;
                    continue;
                }
                blockEnd = k + size;
            }
        }
        take(k);
        ++k;
        if (offset < 3) continue;
        // Within [end - 2, end + 1] of the offset, reading stays before `last`.
        const std::int32_t limit = std::min(blockEnd, last - offset);
        while (k < limit) {
            const std::int64_t r = ms[k] + millis;
            const std::int32_t b = k + offset;
            if (!((ms[b - 2] < r) & (ms[b + 1] >= r))) break;
            end = b - 1 + (ms[b - 1] < r ? 1 : 0) + (ms[b] < r ? 1 : 0);
            take(k);
            ++k;
        }
    }
    q = end;
    return reached;
}

}  // namespace

std::int64_t TPowerValueList::millisBetween(TDateTime a, TDateTime b) {
    const auto ms = [](TDateTime t) { return std::llround(t * core::kMSecsPerDay); };
    return std::llabs(ms(a) - ms(b));
}

std::int32_t TPowerValueList::addValue(std::int32_t watt, TDateTime time) {
    std::int64_t sum = 0;
    std::int64_t cnt = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int newest = static_cast<int>(items_.size()) - 1;
        if (watt >= 0) {
            appendLocked(watt, time);
            sum = watt;
            cnt = 1;
        }
        for (int i = newest; i >= 0; --i) {
            if (millisBetween(items_[i].time, time) <= kCurrentWindowMs) {
                sum += items_[i].watt;
                ++cnt;
            } else {
                items_.erase(items_.begin(), items_.begin() + i + 1);
                invalidatePrefixLocked();
                break;
            }
        }
    }
    if (logDetails.load()) {
        mlog::connectionsInfo("TPowerValueList.addValue: " + std::to_string(sum) + "/" + std::to_string(cnt));
    }
    if (cnt == 0) return watt;
    return core::roundHalfEvenInt(static_cast<double>(sum) / static_cast<double>(cnt));
}

std::int32_t TPowerValueList::getValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return 0;
    std::int64_t sum = 0;
    for (const TPowerValue& v : items_) sum += v.watt;
    return static_cast<std::int32_t>(sum / static_cast<std::int64_t>(items_.size()));
}

void TPowerValueList::addAllValues(std::int32_t watt, TDateTime time) {
    std::lock_guard<std::mutex> lock(mutex_);
    appendLocked(watt, time);
}

std::int32_t TPowerValueList::getValueForTime(std::int32_t millis) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        const std::string key = std::to_string(millis);
        if (!lastFoundI) {
            lastFoundI = std::make_unique<Cache>();
            lastFound = std::make_unique<Cache>();
        }
        std::int32_t start = 0;
        std::int32_t best = 0;
        auto it = lastFoundI->find(key);
        if (it != lastFoundI->end()) {
            start = it->second;
            auto bestIt = lastFound->find(key);
            if (bestIt != lastFound->end()) best = bestIt->second;
        }
        const auto n = static_cast<std::int32_t>(items_.size());
        extendPrefixLocked();
        if (ordered_ && millis > 0) return searchPrefixLocked(millis, key, start, best, n);
        return searchWalkLocked(millis, key, start, best, n);
    } catch (const std::exception& e) {
        mlog::error("getValueForTime-Error for " + std::to_string(millis) + ": " + e.what());
        return 0;
    }
}

// The same best mean and cache as the walk below. The starts whose window can
// be complete are found by a binary search over the times; their window ends
// by a pointer that only moves forward and their sums by prefix sums. The cache
// is what the walk leaves: its last start decides where the next search resumes.
std::int32_t TPowerValueList::searchPrefixLocked(std::int32_t millis, const std::string& key,
                                                 std::int32_t start, std::int32_t best, std::int32_t n) {
    start = std::max(start, 0);
    if (n < 2 || start > n - 2) return best;
    const std::int64_t* ms = itemMs_.data();
    // The first start whose window cannot be complete yet.
    const auto stop =
        static_cast<std::int32_t>(std::upper_bound(ms + start, ms + (n - 1), ms[n - 1] - millis) - ms);
    // The last start the walk looks at: pause marks start nothing.
    std::int32_t lastStart = stop - 1;
    while (lastStart >= start && isPauseAtLocked(lastStart)) --lastStart;
    if (lastStart < start) return best;
    std::int32_t q = start + 1;
    const bool improved = scanWindows(ms, wattPrefix_.data(), samplePrefix_.data(), pausePrefix_.data(), millis,
                                      start, stop, n - 1, q, best);
    const std::int32_t lastPause = nextPauseLocked(lastStart, n);
    (*lastFoundI)[key] = lastPause <= windowEndLocked(lastStart, millis, n) ? lastPause + 1 : lastStart + 1;
    if (improved) {
        (*lastFound)[key] = best;
    } else if (!lastFound->count(key)) {
        // A walk that met a pause mark leaves a best of 0 behind.
        for (auto p = std::upper_bound(pauseIndexes_.begin(), pauseIndexes_.end(), start);
             p != pauseIndexes_.end() && *p < n; ++p) {
            std::int32_t i = std::min(*p, stop) - 1;
            while (i >= start && isPauseAtLocked(i)) --i;
            if (i < start) continue;
            if (*p <= windowEndLocked(i, millis, n)) {
                (*lastFound)[key] = 0;
                break;
            }
            if (i == lastStart) break;  // later marks lie further behind every window
        }
    }
    return best;
}

std::int32_t TPowerValueList::windowEndLocked(std::int32_t i, std::int32_t millis, std::int32_t n) const {
    const std::int64_t* ms = itemMs_.data();
    return static_cast<std::int32_t>(std::lower_bound(ms + i + 1, ms + n, ms[i] + millis) - ms);
}

std::int32_t TPowerValueList::nextPauseLocked(std::int32_t i, std::int32_t n) const {
    const auto p = std::upper_bound(pauseIndexes_.begin(), pauseIndexes_.end(), i);
    return p != pauseIndexes_.end() && *p < n ? *p : n;
}

// Item by item, for times that are not in order.
std::int32_t TPowerValueList::searchWalkLocked(std::int32_t millis, const std::string& key,
                                               std::int32_t start, std::int32_t best, std::int32_t n) {
    const auto ms = [this](std::int32_t a, std::int32_t b) { return std::llabs(itemMs_[a] - itemMs_[b]); };
    for (std::int32_t i = std::max(start, 0); i <= n - 2; ++i) {
        if (ms(i, n - 1) < millis) break;
        if (isPauseMark(items_[i].watt)) continue;
        std::int64_t sum = std::max(items_[i].watt, 0);
        std::int64_t cnt = items_[i].watt >= 0 ? 1 : 0;
        for (std::int32_t k = i + 1; k < n; ++k) {
            if (isPauseMark(items_[k].watt)) {
                // Any later search resumes behind the pause.
                (*lastFoundI)[key] = k + 1;
                lastFound->try_emplace(key, 0);
                break;
            }
            if (items_[k].watt >= 0) {
                sum += items_[k].watt;
                ++cnt;
            }
            if (ms(k, i) < millis) continue;
            (*lastFoundI)[key] = i + 1;
            if (cnt >= 2) {
                const auto mean = static_cast<std::int32_t>(sum / cnt);
                if (mean >= best) {
                    best = mean;
                    (*lastFound)[key] = mean;
                }
            }
            break;
        }
    }
    return best;
}

std::unique_ptr<TPowerValueList> TPowerValueList::deepCopy() const {
    auto copy = std::make_unique<TPowerValueList>();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TPowerValue& v : items_) copy->appendLocked(v.watt, v.time);
    return copy;
}

std::int32_t TPowerValueList::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::int32_t>(items_.size());
}

TPowerValue TPowerValueList::items(std::int32_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<std::int32_t>(items_.size())) {
        throw std::out_of_range("list index out of bounds");
    }
    return items_[index];
}

std::vector<TPowerValue> TPowerValueList::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

void TPowerValueList::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    invalidatePrefixLocked();
}

TPowerValueList::CacheEntry TPowerValueList::cacheFor(std::int32_t millis) const {
    std::lock_guard<std::mutex> lock(mutex_);
    CacheEntry entry;
    const std::string key = std::to_string(millis);
    if (lastFoundI) {
        if (auto it = lastFoundI->find(key); it != lastFoundI->end()) entry.resumeIndex = it->second;
    }
    if (lastFound) {
        if (auto it = lastFound->find(key); it != lastFound->end()) entry.best = it->second;
    }
    return entry;
}

void TPowerValueList::appendLocked(std::int32_t watt, TDateTime time) {
    items_.emplace_back(watt, time);
    // Keeps the prefix data of a growing store current; a pruned window builds it on demand.
    if (itemMs_.size() + 1 == items_.size()) extendPrefixLocked();
}

void TPowerValueList::invalidatePrefixLocked() {
    wattPrefix_.assign(1, 0);
    samplePrefix_.assign(1, 0);
    pausePrefix_.assign(1, 0);
    itemMs_.clear();
    pauseIndexes_.clear();
    ordered_ = true;
}

void TPowerValueList::extendPrefixLocked() {
    for (std::size_t j = itemMs_.size(); j < items_.size(); ++j) {
        const TPowerValue& v = items_[j];
        const std::int64_t ms = std::llround(v.time * core::kMSecsPerDay);
        if (j > 0 && ms < itemMs_.back()) ordered_ = false;
        itemMs_.push_back(ms);
        wattPrefix_.push_back(wattPrefix_.back() + (v.watt >= 0 ? v.watt : 0));
        samplePrefix_.push_back(samplePrefix_.back() + (v.watt >= 0 ? 1 : 0));
        const bool pause = isPauseMark(v.watt);
        pausePrefix_.push_back(pausePrefix_.back() + (pause ? 1 : 0));
        if (pause) pauseIndexes_.push_back(static_cast<std::int32_t>(j));
    }
}
