#pragma once
// Tredict: its planned-training list read by plain text search (entries in reverse answer
// order, never completed) and its requests, each with the application id in its path.

#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::tredict {

// The entries of a list answer, the last one first; reading stops at the first unreadable
// one (logged, hasError set).
void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError);
// One entry; throws std::runtime_error when its date or duration cannot be read.
TTrainingPeaksExercise readEntry(const std::string& entry);

// "running" for a runner, else "cycling".
std::string sportType(const std::string& riderType);
// The list query: "startDate=...T00:00:00.000Z&endDate=...T23:59:59.999Z&sportType=...".
std::string listQuery(TDateTime firstDay, TDateTime lastDay, const std::string& riderType);

// The paths without the application id, as logged.
std::string zonesPath();
std::string capacityPath();
HttpRequest zonesRequest(const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest capacityRequest(const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest listRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& query);
HttpRequest fetchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId);

// The file a fetched workout is converted to: folder (with its separator) + "TredictImport_"
// + id + ".pdzx".
std::string importFileName(const std::string& folder, const std::string& workoutId);

}  // namespace online::downloads::tredict
