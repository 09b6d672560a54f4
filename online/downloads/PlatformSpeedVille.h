#pragma once
// SpeedVille: its calendar read by plain text search (one entry per object opening with
// "trainingsessionId"), the workout file's Base64 ZWO text, and its requests.

#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::speedville {

// The entries of a calendar answer (escaped quotes already apostrophes), in answer order;
// reading stops at the first unreadable one (logged, hasError set).
void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError);
// One entry; throws std::runtime_error when its date or a duration cannot be read.
TTrainingPeaksExercise readEntry(const std::string& entry);

// "from=YYYY-MM-DD&until=YYYY-MM-DD&withSteps=false".
std::string calendarQuery(TDateTime firstDay, TDateTime lastDay);
// The decoded "fileContents" of a workout-file answer; empty (and a log line) when the key is
// missing or its value is not Base64.
std::string fileContents(const std::string& answer);

HttpRequest calendarRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& query);
HttpRequest fileRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId);

}  // namespace online::downloads::speedville
