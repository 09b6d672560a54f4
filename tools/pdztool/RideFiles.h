#pragma once
// Storing a ride as the program does: the ride file and, when the ride has
// data, its TCX and FIT exports beside it.

#include <ostream>
#include <string>

#include "ride/Training.h"

namespace pdztool {

// Saves `ride` as the ride file `target` with its exports and prints
// "written NAME" for each file that is there afterwards. Storing a ride
// removes its crash journal, as in the program. Errors raise.
void storeRideFiles(TTraining& ride, const std::string& target, std::ostream& out);

}  // namespace pdztool
