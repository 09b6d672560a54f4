#pragma once
// Queries on one rider and on the rider list: sport types, emptiness and device
// tests, the setup-details flag, the download platform and the achievement
// report (declared with the rider model in model/Rider.h).

#include <array>
#include <cstdint>

#include "model/Rider.h"

namespace model {

// Platform bit of the rider's own plan of library workouts.
inline constexpr std::int64_t kOwnPlanPlatform = 256;

// Platforms planned workouts can come from, in the order a rider without a
// valid choice falls back to them.
inline constexpr std::array<std::int64_t, 12> kDownloadPlatformOrder{
    4,        // TrainingPeaks
    32,       // Today's Plan
    64,       // Tredict
    128,      // Intervals
    512,      // SpeedVille
    2048,     // Pushing Limits
    4096,     // 2Peak
    16384,    // Final Surge
    32768,    // TrainerDay
    65536,    // Athletica
    524288,   // Humango
    1048576,  // Xert
};

}  // namespace model
