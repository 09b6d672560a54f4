#pragma once
// The rule of the new auto pause, shared by the run start and the settings page.

#include <string>

namespace mainform::run {

// Whether a rider's ride watches for the new auto pause: its power sensor is ready, the new
// auto pause is not switched off, the workout is no run (any letter case) and no group
// session is running.
bool autoPauseRule(bool powerReady, bool newAutoPauseDeactivated, const std::string& sportType, bool groupSession);

}  // namespace mainform::run
