#pragma once
// Reference for the best-mean-power search: the plain sample-by-sample walk with
// its resume cache, kept apart from the library so that both can be compared.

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

inline std::int64_t walkMillis(TDateTime a, TDateTime b) {
    return std::llabs(std::llround(a * core::kMSecsPerDay) - std::llround(b * core::kMSecsPerDay));
}

inline std::int32_t walkBestPower(const std::vector<TPowerValue>& items, std::int32_t millis,
                                  WalkCache& cache) {
    const std::string key = std::to_string(millis);
    std::int32_t s = 0;
    std::int32_t best = 0;
    if (cache.lastFoundI.count(key)) {
        s = cache.lastFoundI[key];
        best = cache.lastFound[key];
    }
    const auto n = static_cast<std::int32_t>(items.size());
    for (std::int32_t i = s; i <= n - 2; ++i) {
        if (walkMillis(items[i].time, items[n - 1].time) < millis) break;
        if (items[i].watt < 0) continue;
        std::int64_t sum = items[i].watt;
        std::int64_t count = 1;
        for (std::int32_t k = i + 1; k <= n - 1; ++k) {
            if (items[k].watt < 0) {
                cache.lastFoundI[key] = k + 1;
                if (!cache.lastFound.count(key)) cache.lastFound[key] = 0;
                break;
            }
            sum += items[k].watt;
            ++count;
            if (walkMillis(items[k].time, items[i].time) < millis) continue;
            cache.lastFoundI[key] = i + 1;
            const auto mean = static_cast<std::int32_t>(sum / count);
            if (mean >= best) {
                cache.lastFound[key] = mean;
                best = mean;
            }
            break;
        }
    }
    return best;
}

}  // namespace ridetest
