#pragma once
// Reference for the best-mean-power search: the plain item-by-item walk with
// its resume cache, kept apart from the library so that both can be compared.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/PowerValues.h"

namespace ridetest {

struct WalkCache {
    std::map<std::string, std::int32_t> lastFoundI;
    std::map<std::string, std::int32_t> lastFound;
};

// Every start from the resume index on: a window starts at a sample or a
// stretch mark, ends at the first later item at least `millis` away and counts
// when it holds two samples or more; a pause mark on the way ends the walk and
// moves the resume index behind it.
inline std::int32_t walkBestPower(const std::vector<TPowerValue>& items, std::int32_t millis,
                                  WalkCache& cache) {
    const std::string key = std::to_string(millis);
    std::int32_t s = 0;
    std::int32_t best = 0;
    if (cache.lastFoundI.count(key)) {
        s = cache.lastFoundI[key];
        best = cache.lastFound.count(key) ? cache.lastFound[key] : 0;
    }
    const auto ms = [&](std::int32_t i) { return std::llround(items[i].time * core::kMSecsPerDay); };
    const auto apart = [&](std::int32_t a, std::int32_t b) { return std::llabs(ms(a) - ms(b)); };
    const auto n = static_cast<std::int32_t>(items.size());
    for (std::int32_t i = s; i <= n - 2; ++i) {
        if (apart(i, n - 1) < millis) break;
        if (TPowerValueList::isPauseMark(items[i].watt)) continue;
        std::int64_t sum = std::max(items[i].watt, 0);
        std::int64_t count = items[i].watt >= 0 ? 1 : 0;
        for (std::int32_t k = i + 1; k <= n - 1; ++k) {
            if (TPowerValueList::isPauseMark(items[k].watt)) {
                cache.lastFoundI[key] = k + 1;
                if (!cache.lastFound.count(key)) cache.lastFound[key] = 0;
                break;
            }
            if (items[k].watt >= 0) {
                sum += items[k].watt;
                ++count;
            }
            if (apart(k, i) < millis) continue;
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
