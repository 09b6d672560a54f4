#pragma once
// The text a device slot of the rider page shows for a stored device ID.

#include <string>

class TPedalzonF;
enum class TDeviceType;

// The ID when the device is known to the window, empty while it is not (not yet found).
std::string riderDeviceText(const TPedalzonF& form, TDeviceType type, const std::string& id);
