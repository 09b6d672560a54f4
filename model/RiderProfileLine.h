#pragma once
// The cloud profile line and workout-plan line of a rider (TRider::getRiderInfo,
// TRider::getWorkoutplanInfo) and the lookup of a rider by identifier
// (TRiderList::getRider), declared with the rider model in model/Rider.h.
//
// Both lines are "|"-ended key=value items. A "|" inside a text is written as
// "&#124;" so that it cannot end its item early; every other character is
// written unchanged.

#include <string>
#include <string_view>

#include "model/Rider.h"

namespace model {

// A text as it goes into a profile or workout-plan line.
std::string profileLineText(std::string_view text);

}  // namespace model
