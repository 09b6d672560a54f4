#pragma once
// Final Surge: its upcoming-workouts answer read by plain text search, the workout links on
// its host, and its requests (bearer plus the client id in a header of its own).

#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/WorkoutImport.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::downloads::finalsurge {

// The list's fixed query: the page's date window is not sent.
inline constexpr const char* kListQuery = "?NumDays=7&NumWorkouts=21";

// The entries of an upcoming-workouts answer (one per object opening with "WorkoutKey"), each
// logged; entries after lastDay (when above 0) are dropped; reading stops at the first
// unreadable one (logged, hasError set).
void readList(const std::string& answer, TDateTime lastDay, std::vector<TTrainingPeaksExercise>& items,
              bool& hasError);
// One entry; throws std::runtime_error when its date or planned time cannot be read.
TTrainingPeaksExercise readEntry(const std::string& entry);

HttpRequest listRequest(const oauth::PlatformSettings& s, const std::string& bearer);
// The request of a workout link: none unless the link parses with the scheme, host and port
// of the Final Surge host (the bearer goes nowhere else).
std::optional<HttpRequest> workoutRequest(const oauth::PlatformSettings& s, const std::string& bearer,
                                          const std::string& link);
// The key a link names: the text after its first "&id=" up to the next "&".
std::string linkKey(const std::string& link);
// The library file of a workout key: folder (with its separator) + "FinalSurge_" + key + ".pdzx".
std::string workoutFile(const std::string& folder, const std::string& key);

}  // namespace online::downloads::finalsurge
