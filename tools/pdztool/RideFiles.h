#pragma once
// Storing a ride as the program does: the ride file and, when the ride has
// data, its TCX and FIT exports beside it.

#include <memory>
#include <ostream>
#include <string>

#include "ride/Training.h"

namespace pdztool {

// Reads the ride file `path` whole, as the program does. On failure the result
// is null and `error` tells why.
std::unique_ptr<TTraining> readRideFile(const std::string& path, std::string& error);

// Saves `ride` as the ride file `target` with its exports and prints
// "written NAME" for each file that is there afterwards. Storing a ride
// removes its crash journal, as in the program. Errors raise.
void storeRideFiles(TTraining& ride, const std::string& target, std::ostream& out);

}  // namespace pdztool
