#pragma once
// Xert: the rider's workout library answer (format 11) ranked by advisor score and cut to
// 50, and the requests on its host (the bearer alone).

#include <string>
#include <vector>

#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::xert {

inline constexpr std::size_t kListedWorkouts = 50;

// The workouts of a list answer (escaped quotes already marked): ranked by advisor score
// (unscored first, equal scores by their text), the first 50 kept (logged "List <n>
// XERT-Workouts" with the count before the cut), selected ones first, then by score; reading
// stops at the first unreadable one (logged, hasError set).
void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError);
// One workout; throws std::runtime_error when a number or its date cannot be read.
TTrainingPeaksExercise readEntry(const std::string& entry);

HttpRequest trainingInfoRequest(const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest workoutsRequest(const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest workoutRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& id);
// The library file of a workout: folder (with its separator) + "Xert_" + id + ".pdzx".
std::string workoutFile(const std::string& folder, const std::string& id);

}  // namespace online::downloads::xert
