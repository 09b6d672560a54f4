#pragma once
// Today's Plan: its search answer cut into entries and read by plain text search, the search
// body over a window of epoch milliseconds, the zones answer scanned for power and heart-rate
// zones, the fetched ZWO text made one line, and its requests ("Api-Key" on each).

#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::todaysplan {

// The entries of a search answer, in answer order; reading stops at the first unreadable one
// (logged, hasError set).
void readList(const std::string& answer, std::vector<TTrainingPeaksExercise>& items, bool& hasError);
// One entry; throws std::runtime_error when its start or a number cannot be read.
TTrainingPeaksExercise readEntry(const std::string& entry);

// The window's first moment and its last millisecond: the first day read as UTC, the day
// after the last day less one millisecond.
std::int64_t fromTs(TDateTime firstDay);
std::int64_t toTs(TDateTime lastDay);
std::string searchBody(TDateTime firstDay, TDateTime lastDay);

struct Zone {
    std::string name;
    std::int32_t min = 0;
    std::int32_t max = 0;
};
struct Zones {
    std::vector<Zone> power;
    std::vector<Zone> heartRate;
    bool powerFound = false;  // a power entry: the rider's power zones are replaced
    bool heartRateFound = false;
};
// Scans a zones answer; maxBpm above 0 turns the heart-rate threshold into the zones'
// factor. Throws std::runtime_error when a number does not convert.
Zones scanZones(const std::string& answer, std::int32_t maxBpm);

// The fetched ZWO text: its description's line breaks made ", " (U+0013 a blank), then every
// line break and tab removed.
std::string oneLineZwo(std::string answer);

HttpRequest zonesRequest(const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest searchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& body);
HttpRequest fetchRequest(const oauth::PlatformSettings& s, const std::string& bearer, const std::string& workoutId);

}  // namespace online::downloads::todaysplan
