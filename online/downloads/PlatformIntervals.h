#pragma once
// Intervals: its planned events cut out of the events answer and read by plain text search,
// its requests (two headers, the athlete id in every path) and the texts of its grid rows.

#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::intervals {

// The event texts of an answer: each begins with {"id": after "[" or ","; an object whose
// id is a quoted text does not start a new event. The last runs to the end.
std::vector<std::string> cutEvents(const std::string& answer);
// One event; throws std::runtime_error when its planned day cannot be read.
TTrainingPeaksExercise readEvent(const std::string& event);

// Every backslash-quote pair of an answer as an apostrophe.
std::string withoutEscapedQuotes(std::string text);

// The requests, with "Authorization" and "Accept" only.
HttpRequest athleteRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer);
HttpRequest eventsRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer,
                          TDateTime firstDay, TDateTime lastDay);
// workoutId: the event id with "/download.zwo" or "/download.json".
HttpRequest eventRequest(const oauth::PlatformSettings& s, const std::string& athleteId, const std::string& bearer,
                         const std::string& workoutId);

// The grid's date texts ("DD.MM.YYYY hh:mm") and duration (short, empty when not above 0).
std::string gridDate(TDateTime d);
std::string gridDuration(double seconds);

}  // namespace online::downloads::intervals
