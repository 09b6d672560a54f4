#pragma once
// Reference for the best-mean-power search: the plain item-by-item walk with
// its resume cache, kept apart from the library so that both can be compared.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/PowerValues.h"

namespace ridetest {

struct WalkCache {
    std::map<std::string, std::int32_t> lastFoundI;
    std::map<std::string, std::int32_t> lastFound;
};

// Ridden time of every item: its time less the pauses before it, a pause
// lasting from a pause mark (a watt below 0 other than the stretch mark) to
// the next item.
inline std::vector<std::int64_t> riddenTimes(const std::vector<TPowerValue>& items) {
    std::vector<std::int64_t> out;
    std::int64_t paused = 0;
    std::optional<std::int64_t> pauseStart;
    for (const TPowerValue& v : items) {
        const std::int64_t ms = std::llround(v.time * core::kMSecsPerDay);
        if (pauseStart) paused += std::max<std::int64_t>(0, ms - *pauseStart);
        pauseStart.reset();
        out.push_back(ms - paused);
        if (v.watt < 0 && v.watt != TPowerValueList::kStretchMark) pauseStart = ms;
    }
    return out;
}

// Every start from the resume index on: the window ends at the first later
// item at least `millis` of ridden time away and counts when it holds two
// samples or more.
inline std::int32_t walkBestPower(const std::vector<TPowerValue>& items, std::int32_t millis,
                                  WalkCache& cache) {
    const std::string key = std::to_string(millis);
    std::int32_t s = 0;
    std::int32_t best = 0;
    if (cache.lastFoundI.count(key)) {
        s = cache.lastFoundI[key];
        best = cache.lastFound.count(key) ? cache.lastFound[key] : 0;
    }
    const std::vector<std::int64_t> ridden = riddenTimes(items);
    const auto apart = [&](std::int32_t a, std::int32_t b) { return std::llabs(ridden[a] - ridden[b]); };
    const auto n = static_cast<std::int32_t>(items.size());
    for (std::int32_t i = s; i <= n - 2; ++i) {
        if (apart(i, n - 1) < millis) break;
        std::int64_t sum = 0;
        std::int64_t count = 0;
        for (std::int32_t k = i; k <= n - 1; ++k) {
            if (items[k].watt >= 0) {
                sum += items[k].watt;
                ++count;
            }
            if (k == i || apart(k, i) < millis) continue;
            cache.lastFoundI[key] = i + 1;
            if (count >= 2) {
                const auto mean = static_cast<std::int32_t>(sum / count);
                if (mean >= best) {
                    cache.lastFound[key] = mean;
                    best = mean;
                }
            }
            break;
        }
    }
    return best;
}

}  // namespace ridetest
